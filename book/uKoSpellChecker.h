#pragma once
// What the page surfaces ask of the program's speller: whether it is ready,
// and whether a word is spelled right. Every call comes on the GUI thread,
// the background check's too.
#include <string>
#include <vector>

class TKoSpellChecker {
public:
    virtual ~TKoSpellChecker() = default;
    // A dictionary is open and words can be checked.
    virtual bool IsOpen() const = 0;
    // True when the word is spelled right.
    virtual bool CheckWord(const std::string& word) const = 0;

    // While open: the list becomes the speller's distinct suggestions for
    // the word, best first. Nothing while closed.
    virtual void GetSuggestions(const std::string& /*word*/, std::vector<std::string>& /*list*/) const {}
    // While open: the word is accepted from now on (this run).
    virtual void IgnoreAlways(const std::string& /*word*/) {}
    // While open: the word goes into the user's own dictionary.
    virtual void AddToUserDictionary(const std::string& /*word*/) {}

    // --- the spelling dialog
    // How the next dialog check runs: modally (returning when it ends) and
    // over one page or page after page.
    virtual void SetDialogModes(bool /*modal*/, bool /*multiPage*/) {}
    // Runs one check through the spelling dialog, which takes its text from
    // the page prepared for it; nothing without a dialog.
    virtual void CheckWithDialog() {}
    // The user asked the dialog to stop a check over several pages.
    virtual bool StopRequested() const { return false; }
};
