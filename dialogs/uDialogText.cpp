/*
 * Converts text between book bytes and QString, with UTF-8 as the step between; the Book functions
 * only look up the book's code page first.
 */
#include "dialogs/uDialogText.h"

#include "book/uLettersNotHeld.h"
#include "book/uNXHset.h"
#include "platform/CodePage.h"

QString CodePageQs(int codePage, const std::string& bytes)
{
    return QString::fromStdString(platform::CodePageToUtf8(bytes, codePage));
}

std::string CodePageSs(int codePage, const QString& text)
{
    return FieldTextInCodePage(text.toStdString(), codePage);
}

QString BookQs(TNXHset* book, const std::string& bytes) { return CodePageQs(BookCodePage(book), bytes); }

std::string BookSs(TNXHset* book, const QString& text) { return CodePageSs(BookCodePage(book), text); }

// Takes the plain conversion instead of CodePageSs, so it can run at each keystroke without a
// message to the user.
std::string BookLookupSs(TNXHset* book, const QString& text)
{
    return platform::Utf8ToCodePage(text.toStdString(), BookCodePage(book));
}
