#pragma once
// Book text (bytes in the book's code page) to and from what the dialogs'
// controls show.
#include <QString>
#include <string>

class TNXHset;

QString BookQs(TNXHset* book, const std::string& bytes);
QString CodePageQs(int codePage, const std::string& bytes);

// A field's text to be stored in the book: letters the code page cannot
// hold become "?" and the user is told, once for all the fields of an Ok.
std::string BookSs(TNXHset* book, const QString& text);
std::string CodePageSs(int codePage, const QString& text);

// A field's text only to look something up or check it (a frame by name,
// a name's form while it is typed): converted the same way, nothing told.
std::string BookLookupSs(TNXHset* book, const QString& text);
