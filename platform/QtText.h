// Text conversions between the standard strings of the book model (UTF-8)
// and Qt's strings; the ASCII case folding of names comes with them.
#pragma once

#include "platform/AsciiText.h"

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

} // namespace tome::text
