#pragma once
// The lowest layer of the RTF reader: a cursor over the RTF bytes, the
// readers of control words and of text, the formatting state of a group and
// the stack of states that follows the braces, and the object of one import
// run. The text's bytes are read in the code page of their font and its
// "\u" characters as they are, both written in the book's code page.
#include "book/uNXHrecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TNXHoggetto;
class TNXHtesto;
class TNXHtortf;
class TRtfHeader;

// A read position in RTF data. Every read stops at the end of the data;
// Peek past the end gives a zero byte.
struct TRtfInput {
    explicit TRtfInput(const std::string& bytes, size_t at = 0) : data(bytes), pos(at) {}
    // The input refers to its bytes: they must outlive it.
    explicit TRtfInput(std::string&&, size_t = 0) = delete;
    const std::string& data;
    size_t pos;

    bool AtEnd() const { return pos >= data.size(); }
    size_t Left() const { return pos < data.size() ? data.size() - pos : 0; }
    char Peek(size_t ahead = 0) const { return pos + ahead < data.size() ? data[pos + ahead] : '\0'; }
    bool LooksAt(const char* text) const;
};

// A control word: its letters and its parameter.
struct TRtfWord {
    std::string name;
    int32_t param;
};
using TRtfWords = std::vector<TRtfWord>;

constexpr int32_t kRtfNoParam = -1000000;  // a word written without parameter
constexpr int32_t kRtfNoWord = -12345678;  // LookupParam of a word that is not there

// The formatting of one RTF group: an image of a named style's record (the
// fields of RecStyle) and what the reader keeps beside it.
class TRtfState {
public:
    TRtfState() { Reset(); }
    void Reset();
    void Assign(const TRtfState& other) { *this = other; }

    TObjectRecord Image;
    int32_t RtfStyle = 0;
    int32_t BookStyle = -1;  // the book style RtfStyle maps to; -1 until looked up
    bool Hotspot = false;    // underlined text of a WinHelp source
    bool Hidden = false;     // "\v" text
    int32_t UnicodeSkip = 1; // "\uc": fallback characters after a "\u" character
    int32_t Font = -1;       // "\f": the font of the text; -1 the default font
    // A right-to-left run ("\rtlch" after "\ltrch") takes its font from
    // "\af", the font associated with the run, when one is given: its name
    // in the image and the code page of its bytes.
    int32_t AssocFont = -1;
    bool RightToLeft = false;
    std::string LeftToRightFontName; // the image's font name while "\af" stands in it
    // The font whose bytes and name the text takes (-1 the default font).
    int32_t TextFont() const { return RightToLeft && AssocFont >= 0 ? AssocFont : Font; }
};

// The current state and the states the open groups saved.
class TRtfStateList {
public:
    TRtfStateList();
    ~TRtfStateList();
    TRtfState& Current() { return *m_current; }
    // "{": the current state is saved and a copy of it goes on.
    void Push();
    // "}": the last saved state comes back; false (and a fresh state) when
    // none was saved.
    bool Pop();
    // The state that the innermost open group saved, or null.
    TRtfState* Saved() { return m_saved.empty() ? nullptr : m_saved.back().get(); }
    int Depth() const { return static_cast<int>(m_saved.size()); }
    void Clear();

private:
    std::unique_ptr<TRtfState> m_current;
    std::vector<std::unique_ptr<TRtfState>> m_saved;
};

// One import run: the converter, its header reader, the contents page it
// builds and the objects it made for a paste.
class TRtfImp {
public:
    explicit TRtfImp(TNXHtortf& converter);
    ~TRtfImp();
    TRtfImp(const TRtfImp&) = delete;
    TRtfImp& operator=(const TRtfImp&) = delete;

    TNXHtortf& Converter() { return m_converter; }
    TRtfHeader& Header() { return *m_header; }
    // Tells the converter's progress event that one more step is done.
    void ReportStep();

    TNXHtesto* ContentsPage = nullptr;
    std::string ContentsMarkup; // written into the contents page at the run's end
    std::vector<TNXHoggetto*> ListA;
    std::vector<TNXHoggetto*> ListB;
    // Readers of footnotes and header groups open inside each other; past
    // a depth such a group is passed over.
    int NestedReaders = 0;
    static constexpr int kMaxNestedReaders = 16;
    // The objects of list B that a paste made without registering them.
    std::vector<std::unique_ptr<TNXHoggetto>> Unregistered;

private:
    TNXHtortf& m_converter;
    std::unique_ptr<TRtfHeader> m_header;
};

// --- readers --------------------------------------------------------------------

void SkipLineBreaks(TRtfInput& in);
// Line breaks, at most one blank, line breaks.
void SkipSeparator(TRtfInput& in);
// Appends the control words that follow to the list. Stops before anything
// that is not a control word, before the words that stand for text, and
// after "\page" and "\sect".
void ReadControlWords(TRtfInput& in, TRtfWords& words);
int32_t LookupParam(const std::string& name, const TRtfWords& words);
bool HasWord(const std::string& name, const TRtfWords& words);

// Which characters a symbol font's private code points (U+F020 to U+F0FF,
// its bytes moved up) stand for.
enum class TRtfSymbolFont {
    Symbol,    // the Symbol font's (any font but a dingbat font)
    Wingdings, // the bullets of Wingdings
    Dingbats,  // none: the other dingbat fonts
};
// The symbol font of a font name.
TRtfSymbolFont RtfSymbolFontOf(const std::string& fontName);
// The character a symbol font's private code point stands for; the code
// point itself when it is none of those or stands for nothing known.
char32_t RtfSymbolCharacter(char32_t code, TRtfSymbolFont font);

// How ReadText turns the few words that stand for text.
struct TRtfTextRules {
    int codePage = 1252;      // the text becomes bytes of this page
    int sourceCodePage = 0;   // the page of the text's bytes; 0: taken as they are
    int32_t unicodeSkip = 1;  // fallback characters after a "\u" character
    bool footnoteMark = false; // "\chftn" shows the counter without raising it
    int32_t* replaced = nullptr; // counts the characters the page cannot show
    TRtfSymbolFont symbolFont = TRtfSymbolFont::Symbol;
    // The first half of a character beyond 16 bits, written as two "\u"
    // characters, kept until its second half: the two may stand in two
    // texts, a "\uc" between them. Null: each half is a character.
    char32_t* highSurrogate = nullptr;
};
// Plain text up to the next brace or control word, ready for markup
// ("&", "<", ">" as entities). The footnote counter moves with "\chftn".
void ReadText(TRtfInput& in, int32_t& footnoteCounter, std::string& text, const TRtfTextRules& rules = {});
// Passes over the rest of a group (depth 1) or one whole group from its
// "{" (depth 0); "\bin" data is passed over unread.
void SkipGroup(TRtfInput& in, int depth);

// Splits a text at any of the delimiter characters; tokens lose the
// characters below "!" in front, empty tokens are dropped.
void SplitBySet(const std::string& text, std::vector<std::string>& list, const std::string& delimiters,
                bool lowerCase);

// Twips as screen pixels, to the nearest integer.
int32_t TwipsToPixels(int32_t twips);
// The margin given to paragraphs that come without one (3 mm).
int32_t DefaultRtfMargin();
