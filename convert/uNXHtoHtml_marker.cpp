// Reading back the page marker that the HTML writer puts into every page.
#include "convert/uNXHtoHtml.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <charconv>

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
        std::string extension = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        bookFile = extension == ".NXH" ? name : std::string();
        return true;
    }
    return false;
}
