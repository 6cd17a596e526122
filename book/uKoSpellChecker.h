#pragma once
// What the page surfaces ask of the program's speller: whether it is ready,
// and whether a word is spelled right. The background check calls CheckWord
// on its worker thread, so an implementation answers it without touching
// widgets or the book.
#include <string>

class TKoSpellChecker {
public:
    virtual ~TKoSpellChecker() = default;
    // A dictionary is open and words can be checked.
    virtual bool IsOpen() const = 0;
    // True when the word is spelled right.
    virtual bool CheckWord(const std::string& word) const = 0;
};
