/*
 * Finds the remarks file of a book and reads or writes one page's text in it. A key made from
 * title or author picks the file, either one chosen earlier in the settings or one beside the
 * book. Reading and writing mirror each other in their conversion steps.
 */
#include "reader/uReaderRemarks.h"

#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace {

std::string RemarksKeyPart(const std::string& text)
{
    // Works byte by byte, so the key is as long as the text: "Parte 1.2" gives "Parte_1_2".
    std::string key = text;
    for (char& c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            c = '_';
    return key;
}

} // namespace

std::string RemarksBookKey(const std::string& title, const std::string& author)
{
    std::string key = RemarksKeyPart(title);
    if (key.empty())
        key = RemarksKeyPart(author);
    if (key.empty())
        key = "Sin Título";
    return key;
}

std::string RemarksFileFor(const std::string& bookFile, const std::string& key)
{
    if (bookFile.empty())
        return {};
    const std::string chosen = ReadSetting("remarkfiles", key);
    if (!chosen.empty())
        return chosen;
    const std::string folder = QFileInfo(QString::fromStdString(bookFile)).absolutePath().toStdString();
    // A book directly under the root gives the folder "/", which must not get a second slash.
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + key + ".rem";
}

void ChooseRemarksFile(const std::string& key, const std::string& file) { WriteSetting("remarkfiles", key, file); }

std::string ReadPageRemark(const std::string& file, int page, int codePage)
{
    try {
        const std::string stored = TIniFile(file).ReadString(std::to_string(page), "remark", "");
        // Unescaping works on the stored code page bytes, so it comes before the conversion;
        // WritePageRemark undoes the two steps in the opposite order.
        return platform::CodePageToUtf8(UnescapeLocalizedText(stored), codePage);
    } catch (...) {
        return {};
    }
}

void WritePageRemark(const std::string& file, int page, const std::string& text, int codePage)
{
    TIniFile(file).WriteString(std::to_string(page), "remark",
                               EscapeLocalizedText(platform::Utf8ToCodePage(text, codePage)));
}
