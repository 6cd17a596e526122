#pragma once
// Book text (bytes in the book's code page) to and from what the dialogs'
// controls show.
#include <QString>
#include <string>

class TNXHset;

QString BookQs(TNXHset* book, const std::string& bytes);
std::string BookSs(TNXHset* book, const QString& text);
QString CodePageQs(int codePage, const std::string& bytes);
std::string CodePageSs(int codePage, const QString& text);
