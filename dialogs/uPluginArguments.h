#pragma once
// The argument list of a plug-in program that draws a picture from a text:
// the user's fixed parameters split into arguments as a shell would split
// them (they come only from the user's own plug-in settings), then one
// argument per switch. The text, the font name and every other value stay
// whole inside their argument: no quoting, no shell.
#include <cstdint>
#include <string>
#include <vector>

class TNXHbox;

// What the picture is to look like.
struct TPluginTextLook {
    std::string text;
    std::string font;
    int32_t size = 0;
    uint32_t color = 0;      // $00BBGGRR
    uint32_t background = 0; // $00BBGGRR, only the low 24 bits count
    bool bold = false;
    bool italic = false;
};

// "/Icaption=", "/Ifont=", "/Isize=", "/Icolor=#", "/Ibg=#", "/Ib=", "/Ii="
// in that order; colours as RRGGBB.
std::vector<std::string> PluginTextSwitches(const TPluginTextLook& look);

// The fixed parameters split into arguments, then the switches.
std::vector<std::string> PluginArguments(const std::string& fixedParameters,
                                         const std::vector<std::string>& switches = {});

// The look at the caret (or of the selection) of a text box: its font,
// size, colour and style, and the box's background. The text is left empty.
TPluginTextLook PluginLookOf(TNXHbox* box);

// The text shown instead of running a program named "debug": the
// program, " | ", then each argument on a line of its own.
std::string PluginDebugText(const std::string& program, const std::vector<std::string>& arguments);
bool IsPluginDebugProgram(const std::string& program);
