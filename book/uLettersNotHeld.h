#pragma once
// Letters that a book's code page cannot hold, wherever text comes into the
// book (an import, a paste, a field of a dialog): they become "?" and the
// user is told how many, never nothing.
#include <string>

enum class TLettersFrom { Import, Paste, Field };

// Tells the user that `count` characters of what came in do not exist in
// the book's character set and were replaced by "?"; nothing for none.
void TellLettersNotHeld(int count, TLettersFrom from);

// The text of a field (UTF-8) as bytes of the code page, for storing it in
// the book. Letters the page cannot hold become "?"; they are told once the
// program is back in its event loop, so that every field one Ok stores is
// told in one box (a text converted twice for one Ok counts once).
std::string FieldTextInCodePage(const std::string& utf8, int codePage);
