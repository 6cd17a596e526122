#pragma once
// Comparing the text that an importer reads from a document with the text
// another reader (LibreOffice) gives for it, word by word.
#include <string>
#include <vector>

namespace tometest {

// Words of letters and digits of a UTF-8 text, in the composed form, with
// the marks that belong to letters.
std::vector<std::string> LetterWords(const std::string& utf8);

// The same, with the list markers at the starts of lines left out, so that
// the bullets and numbers that one reader shows and the other keeps in the
// paragraph's format compare equal.
std::vector<std::string> TextWords(const std::string& utf8);

// Whether every word of the reference stands, in its order, among the
// words read: a reader may show more (a footer kept in the page), never
// less. An optional hyphen, which one reader keeps inside its word, is no
// letter of it. `missing` names the first word not found.
bool KeepsEveryWord(const std::string& read, const std::string& reference, std::string& missing);

// The text without a UTF-8 byte order mark at its start.
std::string WithoutBom(std::string text);

} // namespace tometest
