#pragma once
// What the page surfaces ask of the program's speller: whether it is ready,
// and whether a word is spelled right. Every call comes on the GUI thread,
// the background check's too.
#include <string>
#include <vector>

// The side of the text that the spelling dialog checks: it hands out the
// texts one after another and takes back what the dialog finds and
// changes. Positions and lengths count bytes of the text handed out.
class TKoSpellHost {
public:
    virtual ~TKoSpellHost() = default;
    // The next text, empty at the end; `start` (0 when left alone) is the
    // place the check starts after.
    virtual void GetPar(std::string& text, int& start) = 0;
    // A flagged stretch of the text last handed out.
    virtual void Misspelling(int status, int position, int length) = 0;
    // The dialog replaced `length` bytes at `position` by `text` (kind 0
    // once, 1 everywhere).
    virtual void ChangeText(int position, int length, const std::string& text, int kind) = 0;
    // The check is over, however it ended.
    virtual void End() = 0;
    // The user took the check up again after working in the text.
    virtual void Resume() {}
};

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
    // Where the next dialog checks take their texts from; null: nowhere.
    virtual void SetDialogHost(TKoSpellHost* /*host*/) {}
    // How the next dialog check runs: modally (returning when it ends) and
    // over one page or page after page.
    virtual void SetDialogModes(bool /*modal*/, bool /*multiPage*/) {}
    // Runs one check through the spelling dialog, which takes its text from
    // the page prepared for it; nothing without a dialog.
    virtual void CheckWithDialog() {}
    // The user asked the dialog to stop a check over several pages.
    virtual bool StopRequested() const { return false; }
};

// Gives the speller's dialog a host for one check and takes it back however
// the check ends.
class TSpellHostScope {
public:
    TSpellHostScope(TKoSpellChecker& checker, TKoSpellHost& host) : m_checker(checker) { checker.SetDialogHost(&host); }
    ~TSpellHostScope() { m_checker.SetDialogHost(nullptr); }
    TSpellHostScope(const TSpellHostScope&) = delete;
    TSpellHostScope& operator=(const TSpellHostScope&) = delete;

private:
    TKoSpellChecker& m_checker;
};
