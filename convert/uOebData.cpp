/*
 * Moves e-book export data between the book's properties, the program's settings and the
 * structures the export works with. Load starts from the structures' defaults and replaces what is
 * stored and valid; Store and Save write the values back under the same names. Guide types and
 * metadata names come from shared tables, which decide both what is kept and the order of the text
 * lines. The last function turns the package path and the user's options into the compiler's
 * argument list.
 */
#include "convert/uOebData.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/u3Utils_settings.h"
#include "platform/QtText.h"

#include <QFileInfo>
#include <QProcess>

namespace {

std::string OebTrim(const std::string& text)
{
    // Once a first character is found, the search from the end must find one too, so the length is
    // at least 1. Line breaks are not trimmed.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole decimal number of 0 or more; -1 otherwise.
int32_t OebIndex(const std::string& text)
{
    // Nine digits at most keep the value within int32_t, as 999999999 is below 2147483647. A
    // stored "-1" fails the digit test and so also reads as no index.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return static_cast<int32_t>(std::stol(text));
}

bool OebFlag(const std::string& name, bool fallback)
{
    const std::string value = ReadSetting("export", name);
    // An absent setting reads as empty and must yield the default: with a true default anything
    // but "0" is on, with a false one only "1" is.
    return fallback ? value != "0" : value == "1";
}

bool OebIsFile(const std::string& path) { return !path.empty() && QFileInfo(tome::text::qs(path)).isFile(); }

} // namespace

TOebEbookData TOebEbookData::Load(TNXHset& book)
{
    TOebEbookData data;
    TNXHoggetto* props = book.GetPropertiesObject();
    // A book without a properties object gives the plain defaults, not an error.
    if (!props)
        return data;
    const auto text = [props](const char* name, const std::string& fallback) {
        const std::string value = props->GetProperty(name);
        // Empty counts as absent. An identifier that is cleared and stored therefore comes back as
        // the default at the next Load.
        return value.empty() ? fallback : value;
    };
    data.Identifier = text("oeb_isbn", data.Identifier);
    data.Uid = text("oeb_uid", data.Uid);
    data.Language = text("oeb_lang", data.Language);
    data.CoverIndex = OebIndex(props->GetProperty("mobi_cover"));
    data.CoverReplacesIndex = OebIndex(props->GetProperty("mobi_coverRep"));
    // Only valid page indexes enter the map, so a missing key means that the guide type has no
    // page.
    for (const std::string& type : OpfGuideTypes())
        if (const int32_t page = OebIndex(props->GetProperty("oebgs_" + type)); page >= 0)
            data.Guide[type] = page;
    for (const std::string& name : OpfMetadataKeys())
        if (const std::string value = props->GetProperty("oebms_" + name); !value.empty())
            data.Metadata[name] = value;
    return data;
}

void TOebEbookData::Store(TNXHset& book) const
{
    TNXHoggetto* props = book.GetPropertiesObject();
    if (!props)
        return;
    // Any negative index is stored as -1, the form Load reads back as none.
    props->SetProperty("mobi_cover", std::to_string(CoverIndex < 0 ? -1 : CoverIndex));
    props->SetProperty("mobi_coverRep", std::to_string(CoverReplacesIndex < 0 ? -1 : CoverReplacesIndex));
    props->SetProperty("oeb_isbn", OebTrim(Identifier));
    props->SetProperty("oeb_uid", OebTrim(Uid));
    props->SetProperty("oeb_lang", OebTrim(Language));
    // Walks the whole table and not the map, so that a type taken out of Guide also has its old
    // property emptied. A key that is not in the table is never written.
    for (const std::string& type : OpfGuideTypes()) {
        const auto found = Guide.find(type);
        props->SetProperty("oebgs_" + type,
                           found != Guide.end() && found->second >= 0 ? std::to_string(found->second) : "");
    }
    for (const std::string& name : OpfMetadataKeys()) {
        const auto found = Metadata.find(name);
        props->SetProperty("oebms_" + name, found == Metadata.end() ? "" : OebTrim(found->second));
    }
}

std::string TOebEbookData::GuideText() const
{
    std::string text;
    // Following the table instead of the map gives the table's order, not the alphabetical order
    // of the map's keys.
    for (const std::string& type : OpfGuideTypes())
        if (const auto found = Guide.find(type); found != Guide.end() && found->second >= 0)
            text += type + "=" + std::to_string(found->second) + "\r\n";
    return text;
}

std::string TOebEbookData::MetadataText() const
{
    std::string text;
    // Values are trimmed before the test, so one made of blanks alone produces no line.
    for (const std::string& name : OpfMetadataKeys())
        if (const auto found = Metadata.find(name); found != Metadata.end())
            if (const std::string value = OebTrim(found->second); !value.empty())
                text += name + "=" + value + "\r\n";
    return text;
}

TOebSettings TOebSettings::Load(const std::string& programFolder)
{
    TOebSettings settings;
    settings.MobiOptions = ReadOption("MobiOpt");
    settings.MobiCompiler = ReadOption("mobi_compiler");
    if (!OebIsFile(settings.MobiCompiler))
        settings.MobiCompiler.clear();
    // The folder and the name are joined as they stand, so programFolder must end with a slash.
    if (settings.MobiCompiler.empty() && OebIsFile(programFolder + "mobigen"))
        settings.MobiCompiler = programFolder + "mobigen";
    // Must come after the compiler path is settled: the flag stays off when no compiler was found,
    // whatever is stored.
    settings.CreateMobi = OebFlag("cbmobi", false) && !settings.MobiCompiler.empty();
    settings.UseToc = OebFlag("rbtoc", false);
    settings.TocToNcx = OebFlag("cbncx", false);
    settings.StripAddedHtml = OebFlag("cbstripaddedhtml", true);
    settings.NoScripts = OebFlag("cbstripjs", true);
    settings.Strict = OebFlag("cbstrict", false);
    settings.StripSizeFromCss = OebFlag("cbStripSizeFromCSS", false);
    settings.NoStyles = OebFlag("cbnostyle", false);
    settings.Multimedia = OebFlag("cbmultimedia", false);
    settings.FlashCustom = OebFlag("cbflashc", false);
    return settings;
}

void TOebSettings::Save() const
{
    WriteOption("mobi_compiler", MobiCompiler);
    WriteOption("MobiOpt", MobiOptions);
    const std::pair<const char*, bool> flags[] = {
        {"cbmobi", CreateMobi},         {"rbtoc", UseToc},   {"cbncx", TocToNcx},
        {"cbstripaddedhtml", StripAddedHtml}, {"cbstripjs", NoScripts}, {"cbstrict", Strict},
        {"cbStripSizeFromCSS", StripSizeFromCss}, {"cbnostyle", NoStyles}, {"cbmultimedia", Multimedia},
        {"cbflashc", FlashCustom},
    };
    // Off is written as "0" and not left out, because an absent value would turn on again those
    // flags whose default is true, such as "cbstripjs".
    for (const auto& [name, on] : flags)
        WriteSetting("export", name, on ? "1" : "0");
}

std::vector<std::string> MobiCompilerArguments(const std::string& packagePath, const std::string& options)
{
    // The path enters the list whole and is not split, so blanks in it do no harm.
    std::vector<std::string> arguments{packagePath};
    std::string trimmed = options;
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n' || trimmed.back() == ' ' ||
                                trimmed.back() == '\t'))
        trimmed.pop_back();
    // Options of -a "my file" add two arguments: -a, and my file without its quotes.
    for (const QString& part : QProcess::splitCommand(tome::text::qs(trimmed)))
        arguments.push_back(tome::text::ss(part));
    return arguments;
}
