/*
 * Builds the argument list for a plug-in program. PluginLookOf reads font and colours from a text
 * box, PluginTextSwitches turns such a look into switches, and PluginArguments puts them behind
 * the user's own parameters.
 */
#include "dialogs/uPluginArguments.h"

#include "foundation/u3Utils_text.h"
#include "platform/QtText.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QProcess>
#include <QString>

std::vector<std::string> PluginTextSwitches(const TPluginTextLook& look)
{
    // The mask drops the top byte of a colour, so only its 24 colour bits reach ColorToHex.
    return {"/Icaption=" + look.text,
            "/Ifont=" + look.font,
            "/Isize=" + std::to_string(look.size),
            "/Icolor=#" + ColorToHex(look.color & 0xFFFFFF),
            "/Ibg=#" + ColorToHex(look.background & 0xFFFFFF),
            std::string("/Ib=") + (look.bold ? "1" : "0"),
            std::string("/Ii=") + (look.italic ? "1" : "0")};
}

std::vector<std::string> PluginArguments(const std::string& fixedParameters, const std::vector<std::string>& switches)
{
    std::vector<std::string> arguments;
    // Only the fixed parameters are split; the switches are added whole afterwards, so a caption
    // with blanks or quotes remains one argument.
    for (const QString& part : QProcess::splitCommand(tome::text::qs(fixedParameters)))
        arguments.push_back(tome::text::ss(part));
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return arguments;
}

TPluginTextLook PluginLookOf(TNXHbox* box)
{
    TPluginTextLook look;
    // Without a box the defaults are returned: no font, size 0, colours 0.
    if (!box)
        return look;
    look.background = box->BackColor();
    if (TNXHTextAttributes* text = box->GetTextAttributes()) {
        look.font = text->GetFontName();
        look.size = text->GetSize();
        look.color = text->GetColor();
        const uint8_t style = text->GetStyle();
        // Bit 0 of the style is bold and bit 1 italic, so a style of 3 sets both.
        look.bold = (style & 1) != 0;
        look.italic = (style & 2) != 0;
    }
    return look;
}

bool IsPluginDebugProgram(const std::string& program) { return tome::text::asciiLower(program) == "debug"; }

std::string PluginDebugText(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string text = program + " | ";
    // The first argument follows the program on its line; a line break precedes each later one, so
    // none trails at the end.
    for (size_t i = 0; i < arguments.size(); ++i)
        text += (i ? "\n" : "") + arguments[i];
    return text;
}
