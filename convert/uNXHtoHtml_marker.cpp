// Reading back the page marker that the HTML writer puts into every page,
// and the pages a start page leads to.
#include "convert/uNXHtoHtml.h"

#include "book/uNXHtext.h"
#include "convert/uNXHtoHtml_attr.h"
#include "platform/AsciiText.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

bool TNXHtoHtml::ReadPageMarker(const std::string& file, int32_t& page, std::string& bookFile)
{
    page = -1;
    bookFile.clear();
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    for (int line = 0; line < 100 && !in.atEnd(); ++line) {
        const QByteArray bytes = in.readLine(1 << 20);
        const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
        size_t at = std::string::npos;
        size_t length = 0;
        for (const char* opening : {"<!--pageVorta=\"", "<!-- pagVorta=\""}) {
            if (const size_t found = text.find(opening); found != std::string::npos) {
                at = found;
                length = std::char_traits<char>::length(opening);
                break;
            }
        }
        if (at == std::string::npos)
            continue;
        // The writer always starts the line with the marker.
        const size_t from = at + length;
        const size_t semicolon = text.find(';', from);
        const size_t quote = semicolon == std::string::npos ? std::string::npos : text.find('"', semicolon + 1);
        if (semicolon == std::string::npos || quote == std::string::npos)
            return false;
        int32_t value = 0;
        const char* first = text.data() + from;
        const char* last = text.data() + semicolon;
        const auto [end, ec] = std::from_chars(first, last, value);
        page = ec == std::errc() && end == last ? value : 0;
        std::string name = text.substr(semicolon + 1, quote - semicolon - 1);
        const std::string extension =
            tome::text::asciiUpper(name.size() >= 4 ? name.substr(name.size() - 4) : std::string());
        // Older markers hold the book's whole path where it was exported:
        // only its file name counts, the book lying beside the page.
        const size_t folder = name.find_last_of("/\\");
        if (folder != std::string::npos)
            name.erase(0, folder + 1);
        bookFile = extension == ".NXH" ? name : std::string();
        return true;
    }
    return false;
}

void TNXHtoHtml::CollectLinkedFiles(const std::string& startFile, std::vector<std::string>& files,
                                    const std::function<void()>& step, int levels)
{
    // Every file is known by its canonical path (the one the resolution
    // gives), so the start page named by another path is not met again.
    const QString canonicalStart = QFileInfo(QString::fromStdString(startFile)).canonicalFilePath();
    const std::string start = canonicalStart.isEmpty() ? startFile : canonicalStart.toStdString();
    std::unordered_set<std::string> seen(files.begin(), files.end());
    seen.insert(start);
    // The same reference from the same folder resolves once.
    std::unordered_map<std::string, std::string> resolved;
    std::vector<std::string> level{start};
    for (int depth = 0; depth < levels && !level.empty(); ++depth) {
        std::vector<std::string> next;
        for (const std::string& file : level) {
            if (depth > 0)
                files.push_back(file);
            if (step)
                step();
            // The links of the last level lead to nothing that is imported.
            if (depth + 1 >= levels)
                continue;
            QFile in(QString::fromStdString(file));
            if (!in.open(QIODevice::ReadOnly))
                continue;
            const std::string text = in.readAll().toStdString();
            const std::string folder = QFileInfo(in).absolutePath().toStdString();
            std::string base;
            THtmlAttributes attrs;
            for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
                const size_t close = attrs.Scan(text, at + 1);
                if (close == at + 1)
                    continue;
                // "a&amp;b.htm" names the file "a&b.htm" (file names are UTF-8).
                attrs.DecodeValues([](char32_t ch) { return QString::fromUcs4(&ch, 1).toStdString(); });
                if (BookText::StartsWithNoCase(text.substr(at + 1, 5), "base ")) {
                    const std::string href = attrs.GetAttr("HREF");
                    if (href.find("http:") == std::string::npos)
                        base = href;
                    continue;
                }
                std::string value = attrs.HasAttr("HREF") ? attrs.GetAttr("HREF") : attrs.GetAttr("SRC");
                value = value.substr(0, value.find_first_of("#?"));
                const std::string extension = BookText::Lower(BookText::Extension(value));
                if (extension != ".htm" && extension != ".html" && extension != ".txt")
                    continue;
                std::string reference = base;
                if (!reference.empty() && reference.back() != '/' && reference.back() != '\\')
                    reference += '/';
                reference += value;
                const auto [entry, isNew] = resolved.try_emplace(folder + '\n' + reference);
                if (isNew)
                    entry->second = ResolveImportPath(file, reference);
                const std::string& found = entry->second;
                if (!found.empty() && seen.insert(found).second)
                    next.push_back(found);
            }
        }
        level = std::move(next);
    }
}
