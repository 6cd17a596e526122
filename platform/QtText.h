// Text conversions between the standard strings of the book model (UTF-8)
// and Qt's strings, and the ASCII case folding of names.
#pragma once

#include <QString>
#include <string>

namespace tome::text {

inline QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string ss(const QString& s)
{
    return s.toUtf8().toStdString();
}

// ASCII letters in lower or upper case; other bytes (UTF-8 included) are
// kept.
inline std::string asciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline std::string asciiUpper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace tome::text
