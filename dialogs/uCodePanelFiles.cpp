/*
 * Converts between code text and its stream form, and finds and names template files by a mask. A
 * mask is split into patterns by MaskPatterns; saving and the search for an extension both start
 * from that list, while ListTemplates takes patterns already split. Nothing here keeps state, and
 * the functions that touch the disk are EnsureFolder and ListTemplates.
 */
#include "dialogs/uCodePanelFiles.h"

#include "platform/Folders.h"
#include "platform/QtText.h"

#include <QDir>

#include <cstdint>
#include <cstring>

namespace CodePanel {

std::optional<std::string> ReadStreamText(const std::string& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    int32_t skip = 0;
    std::memcpy(&skip, bytes.data(), 4);
    // The subtraction can't wrap, because the size is at least 4 here. A count that reaches
    // exactly to the end is accepted and gives an empty text, which the caller can tell from a
    // damaged stream.
    if (skip < 0 || static_cast<uint64_t>(skip) > bytes.size() - 4)
        return std::nullopt;
    // With count 2, "xy" and then "hi" plus a zero byte, the text starts at byte 6 and is cut to
    // "hi" below.
    std::string text = bytes.substr(4 + static_cast<size_t>(skip));
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

// "hi" becomes 7 bytes: four zeros, two letters and the ending zero. A zero byte inside the text
// would end it early when ReadStreamText reads it back.
std::string StreamBytes(const std::string& text)
{
    std::string bytes(4, '\0');
    bytes += text;
    bytes += '\0';
    return bytes;
}

std::vector<std::string> MaskPatterns(const std::string& mask)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    // For "*.a;*.b;" start runs 0, 4, 8; at 8, the size of the mask, substr still gives an empty
    // part, which is dropped, and the loop ends as no semicolon follows.
    while (start <= mask.size()) {
        const size_t semicolon = mask.find(';', start);
        const std::string part = mask.substr(start, semicolon == std::string::npos ? std::string::npos
                                                                                  : semicolon - start);
        if (!part.empty())
            patterns.push_back(part);
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    return patterns;
}

namespace {

// "*.*" needs a case of its own: as a plain wildcard it would refuse a name without a dot, such as
// "README".
bool CodePanelIsAnyFile(const std::string& pattern) { return pattern == "*.*" || pattern == "*"; }

} // namespace

std::string FirstConcreteExtension(const std::string& mask)
{
    for (const std::string& pattern : MaskPatterns(mask)) {
        if (CodePanelIsAnyFile(pattern))
            continue;
        const size_t dot = pattern.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string extension = pattern.substr(dot);
        // A lone dot or an extension with wildcards, as in "page.*", can't be appended to a name,
        // so the next pattern is tried.
        if (extension.size() > 1 && extension.find_first_of("*?") == std::string::npos)
            return extension;
    }
    return {};
}

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    if (CodePanelIsAnyFile(pattern))
        return true;
    // Wildcards as the file dialogs know them: * any run, ? one character.
    const std::string n = tome::text::asciiLower(name);
    const std::string p = tome::text::asciiLower(pattern);
    size_t ni = 0, pi = 0, starP = std::string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++ni;
            ++pi;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::string::npos) {
            // On a mismatch the last star takes one more character and matching resumes just after
            // it. For "a.b.htm" and "*.htm" the star grows over "a", "a." and "a.b" until ".htm"
            // fits.
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

std::string TemplateSaveName(const std::string& chosen, const std::string& mask)
{
    const size_t slash = chosen.find_last_of('/');
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    for (const std::string& pattern : MaskPatterns(mask))
        if (!CodePanelIsAnyFile(pattern) && MatchesPattern(name, pattern))
            return chosen;
    // With the mask "*.htm_txt;" the name "page.htm" matches no pattern and becomes
    // "page.htm.htm_txt".
    return chosen + FirstConcreteExtension(mask);
}

std::string TemplateFolder(bool dirApp, const std::string& directory)
{
    if (dirApp)
        return platform::withSlash(directory);
    return platform::withSlash(platform::withSlash(platform::programFolder()) + "HtmlTemplates/" + directory);
}

void EnsureFolder(const std::string& folder)
{
    if (!folder.empty())
        QDir().mkpath(tome::text::qs(folder));
}

std::vector<std::string> ListTemplates(const std::string& folder, const std::vector<std::string>& patterns)
{
    std::vector<std::string> names;
    const QDir dir(tome::text::qs(folder));
    // QDir takes an empty path as the current directory, so without this test an empty folder name
    // would list whatever lies there.
    if (folder.empty() || !dir.exists())
        return names;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const std::string& pattern : patterns)
        for (const QString& entry : entries)
            if (MatchesPattern(tome::text::ss(entry), pattern))
                names.push_back(tome::text::ss(entry));
    return names;
}

} // namespace CodePanel
