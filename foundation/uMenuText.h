#pragma once
// A plain text (a page title, a file name) made into a menu item's caption:
// every "&" doubled, so that it shows as it is and makes no key letter.
#include <QString>

#include <string>

inline QString PlainMenuText(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
