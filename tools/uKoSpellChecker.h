#pragma once
// The program's speller over Hunspell: the words of a book, in the book's
// code page, checked against the dictionary of the chosen language; the
// suggestions, the words ignored for the run, the user's own word list
// (a word file in the settings folder); and the step-by-step check of a
// text that the spelling dialog drives, with the small rules (sentence
// starts, repeated words, blanks) that the option bits switch on.
//
// Positions and lengths are always counted in the bytes of the text the
// caller gave, whatever the dictionary's own encoding.
#include "book/uKoSpellChecker.h"
#include "platform/Errors.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Hunspell;
class QDialog;
class QWidget;

class ESpellError : public ETomeError {
public:
    using ETomeError::ETomeError;
};

// --- locales -----------------------------------------------------------------------

// The language name of a locale id ("español (España)" for 3082); the id in
// decimal for a locale this system does not know.
std::string LocaleLanguageName(int locale);
// The locale's ANSI code page (1252 for the western languages, 1250 for
// Polish...); 1252 for a locale this system does not know.
int LocaleAnsiCodePage(int locale);
// The font character set of the locale's code page (1250 -> 238 ...; 0).
int LocaleCharset(int locale);
// Whether the locale id is one this system knows.
bool LocaleKnown(int locale);

// --- options and answers --------------------------------------------------------------

// Bit n of the option mask is the n-th member.
enum TSpellOption : uint16_t {
    spoSuggestFromUserDict = 1u << 0,
    spoIgnoreAllCaps = 1u << 1,
    spoIgnoreMixedDigits = 1u << 2,
    spoIgnoreRomanNumerals = 1u << 3,
    spoFindUncappedSentences = 1u << 4,
    spoFindMissingSpaces = 1u << 5,
    spoFindRepeatWord = 1u << 6,
    spoFindExtraSpaces = 1u << 7,
    spoFindSpacesBeforePunc = 1u << 8,
    spoFindSpacesAfterPunc = 1u << 9,
    spoRateSuggestions = 1u << 10,
    spoFindInitialNumerals = 1u << 11,
};
using TSpellOptions = uint16_t;
constexpr TSpellOptions kDefaultSpellOptions =
    spoSuggestFromUserDict | spoIgnoreAllCaps | spoIgnoreMixedDigits | spoIgnoreRomanNumerals;

// What a step of the buffer check found.
enum TSpellStatus : int {
    ssNoErrors = 0,
    ssUnknownWord = 1,
    ssReturningChangeAlways = 2,
    ssReturningChangeOnce = 3,
    ssInvalidHyphenation = 4,
    ssErrorCapitalization = 5,
    ssWordConsideredAbbreviation = 6,
    ssNoMoreSuggestions = 8,
    ssNoSentenceStartCap = 10,
    ssRepeatWord = 11,
    ssExtraSpaces = 12,
    ssMissingSpace = 13,
    ssInitialNumeral = 14,
};

// --- finding dictionaries -------------------------------------------------------------------

// The user's dictionary folder (the program option "SpellPath"), looked in
// before the system's folders; program-wide.
void SetSpellFolder(const std::string& folder);
const std::string& SpellFolder();
// The system's dictionary folders (/usr/share/hunspell ...); tests set
// their own.
void SetSystemDictionaryFolders(std::vector<std::string> folders);

// The affix file (the engine) and the word list (the dictionary) of the
// locale, or of its primary language when the locale has none.
bool FindSpellEngine(int locale, std::string& enginePath, std::string& dictionaryPath);
// The languages with a usable dictionary: (locale id, name of the kind:
// 0 localised, 1 English, 2 native, 3 abbreviated); their number.
int ListSpellingLanguages(std::vector<std::pair<int, std::string>>& list, int nameKind);

// The spelling dialog as the checker runs it (the dialog is registered in
// the dialog factory table as "TKoSpellerDialog" and made with the checker
// in the place of the page view).
class TKoSpellDialogRunner {
public:
    virtual ~TKoSpellDialogRunner() = default;
    // Asks the host for its first text and checks it, and the texts after
    // it, until the host has no more or the user ends the check.
    virtual void StartCheck() = 0;
};

// --- the checker --------------------------------------------------------------------------------

// A QObject, so that the page view can hold it by a guarded pointer.
class TKoHunspellChecker : public QObject, public TKoSpellChecker {
public:
    TKoHunspellChecker();
    ~TKoHunspellChecker() override;
    TKoHunspellChecker(const TKoHunspellChecker&) = delete;
    TKoHunspellChecker& operator=(const TKoHunspellChecker&) = delete;

    TSpellOptions Options() const { return m_options; }
    void SetOptions(TSpellOptions options) { m_options = options; }
    int Language() const { return m_language; }
    // Only while closed and only for a known locale; the code page of the
    // texts becomes the locale's.
    void SetLanguage(int locale);
    bool UseMS() const { return m_useMS; }
    // A change closes the checker.
    void SetUseMS(bool on);
    // The code page of the words and texts given; the language's at first.
    int TextCodePage() const { return m_codePage; }
    void SetTextCodePage(int codePage) { m_codePage = codePage; }
    // The spelling dialog shows its progress panel while checking.
    bool ShowProgressWin = true;
    // "Control de Ortografía %s" with the language's name, in UTF-8.
    std::string DialogCaption() const;

    // Loads the language's dictionary and the user's word list. Nothing
    // when already open or when no dictionary exists for the language; an
    // unusable dictionary raises ESpellError after saying so.
    void Open();
    void Close();
    void SetActive(bool open);
    bool IsOpen() const override;
    const std::string& EnginePath() const { return m_enginePath; }
    const std::string& DictionaryPath() const { return m_dictionaryPath; }
    // The user's word file ("CUSTOM.DIC" in the settings folder); empty
    // while closed or when it cannot be used.
    const std::string& UserDictionaryPath() const { return m_userPath; }

    // True while closed.
    bool CheckWord(const std::string& word) const override;
    void GetSuggestions(const std::string& word, std::vector<std::string>& list) const override;
    void IgnoreAlways(const std::string& word) override;
    void AddToUserDictionary(const std::string& word) override;

    // --- the step-by-step check of a text
    void StartBuffer(const std::string& text);
    void MarkSentenceStart() { m_sentenceStart = true; }
    // The next flagged stretch from where the check stands, or ssNoErrors
    // at the end of the text.
    int CheckBuffer();
    const std::string& Text() const { return m_text; }
    int FlaggedOffset() const { return m_flagStart; }
    int FlaggedLength() const { return m_flagLength; }
    std::string FlaggedText() const;
    // Suggestions for the flagged stretch: the replacement of a change list
    // or of a rule; empty for an unknown word (GetSuggestions gives those).
    const std::vector<std::string>& BufferSuggestions() const { return m_bufferSuggestions; }
    // Where the next step starts.
    int Position() const { return m_position; }

    void ChangeOnce(const std::string& replacement);
    void ChangeAlways(const std::string& replacement);
    void Replace(const std::string& replacement);
    void DeleteFlagged();
    void AddFlagged();
    void SkipFlagged();
    void IgnoreAllFlagged();

    // --- the spelling dialog: made on first use with the dialog owner as
    // its parent, kept until the checker goes.
    void SetDialogHost(TKoSpellHost* host) override { m_host = host; }
    TKoSpellHost* DialogHost() const { return m_host; }
    void SetDialogModes(bool modal, bool multiPage) override;
    void CheckWithDialog() override;
    bool StopRequested() const override { return m_stopRequested; }
    // The dialog's Cancel: a host checking several texts stops.
    void RequestStop() { m_stopRequested = true; }
    QDialog* Dialog() const { return m_dialog.get(); }
    QWidget* DialogOwner = nullptr;
    // The dialog runs modally: CheckWithDialog returns when the check ends.
    bool ModalDialog = true;
    // The dialog offers to go on with the host's next page.
    bool ShowSkipPage = false;
    // The dialog waits for its Start button.
    bool WaitUserStartToBegin = false;

    // The text changed: position, length replaced, new text, kind (0 once,
    // 1 always). The dialog's host hears of it too.
    std::function<void(int, int, const std::string&, int)> OnChangeText;
    std::function<void()> OnOpen;
    std::function<void()> OnClose;

private:
    struct TWord {
        int start = 0;
        int length = 0;
    };
    bool WordChar(const std::string& text, int i) const;
    bool Letter(unsigned char byte) const;
    bool Upper(unsigned char byte) const;
    bool Lower(unsigned char byte) const;
    bool Blank(unsigned char byte) const { return byte == ' ' || byte == '\t' || byte == 0xA0; }
    bool IgnoredByOptions(const std::string& word) const;
    bool SpellBytes(const std::string& word) const;
    std::string ToDictionary(const std::string& bytes) const;
    bool FromDictionary(const std::string& text, std::string& bytes) const;
    std::string Recased(const std::string& word, bool firstOnly) const;
    bool SentenceStartAt(int start) const;
    TWord PreviousWord(int start) const;
    int Flag(int start, int length, int status, std::vector<std::string> suggestions = {});
    int CheckWordAt(const TWord& w, bool atSentenceStart);
    void ReplaceFlagged(const std::string& replacement, int kind);

    TSpellOptions m_options = kDefaultSpellOptions;
    int m_language = 1033;
    int m_codePage = 1252;
    bool m_useMS = true;
    std::unique_ptr<Hunspell> m_engine;
    std::unique_ptr<QDialog> m_dialog;
    TKoSpellHost* m_host = nullptr;
    bool m_stopRequested = false;
    int m_dictionaryCodePage = 0; // 0: UTF-8
    std::string m_enginePath;
    std::string m_dictionaryPath;
    std::string m_userPath;
    mutable std::mutex m_mutex;
    std::set<std::string> m_ignored;
    std::map<std::string, std::string> m_changeOnce;
    std::map<std::string, std::string> m_changeAlways;

    std::string m_text;
    int m_position = 0;
    bool m_sentenceStart = false;
    int m_flagStart = 0;
    int m_flagLength = 0;
    std::vector<std::string> m_bufferSuggestions;
    // Where the last replacement from a change list was made: the word put
    // there is checked, never replaced again.
    int m_replacedAt = -1;
};
