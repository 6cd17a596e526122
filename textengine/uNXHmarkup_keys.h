#pragma once
// The scanning and key reading that every reader of paragraph markup
// shares: a cursor over the bytes of a memory stream that never looks past
// the stream's end nor, outside the skipped blocks, past the zero byte that
// ends a text; the number, colour and font-name keys of the tags; and the
// keys of a paragraph tag and of a run tag applied to their styles.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMemoryStream;
class TMyFont;
class TNXHFontStyle;
class TNXHParaStyle;

// One key of a tag as read: absent (not at the position, or the "absent"
// number), present, or broken (its value was cut; this and every later key
// of the tag read as absent).
enum class TMarkupKey { Absent, Present, Broken };

class TMarkupCursor {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr int32_t kAbsentNumber = -10000000;

    explicit TMarkupCursor(const TMemoryStream& stream);

    const char* Bytes() const { return m_b; }
    size_t Size() const { return m_size; }
    size_t Pos() const { return m_pos; }
    void SetPos(size_t pos) { m_pos = pos < m_size ? pos : m_size; }

    bool EndAt(size_t i) const { return i >= m_size || m_b[i] == '\0'; }
    bool AtEnd() const { return EndAt(m_pos); }
    char Peek(size_t ahead = 0) const { return m_pos + ahead < m_size ? m_b[m_pos + ahead] : '\0'; }
    // The index of c from `from`, stopping at the zero byte; npos if none.
    size_t Find(char c, size_t from) const;
    // The zero byte that ends the text from `from`, or the stream's size.
    size_t EndOfText(size_t from) const;
    bool At(const char* key) const;
    // Past the ">" that ends the tag (or to the end of the text).
    void SkipTag();
    // n bytes on, stopping at the zero byte that ends the text: a tag's
    // letters never hold one.
    void Advance(size_t n);
    // The character of the entity at the position (its "&", before the end
    // of the text), decoded within the text; the position moves past the
    // entity. The scan costs the entity's own bytes only.
    char ReadEntity();

    // A link or object tag at the cursor: "<$" and eight hexadecimal digits
    // before the text ends. False, reading nothing, when the digits are cut.
    bool IdTag(uint8_t& kind, uint32_t& number, uint32_t& id) const;
    // A skipped block's end: the index just past the first closing tag of
    // `letter` ("<d>" for 'D') after `from`, looked for up to the end of the
    // stream; npos when there is none.
    size_t BlockEnd(char letter, size_t from) const;

    // A decimal number after the key, up to a blank within 12 characters.
    TMarkupKey Number(const char* key, int32_t& value);
    // Six hexadecimal digits RRGGBB after the key, as a colour $00BBGGRR.
    TMarkupKey Color(const char* key, uint32_t& value);
    // The font name of the key 'F"' up to the closing double quote.
    TMarkupKey FontName(std::string& value);

    // Once a key of the tag broke, the rest of the tag reads as absent;
    // each tag starts afresh.
    void StartTag() { m_broken = false; }
    template <class F>
    TMarkupKey Try(F&& read)
    {
        if (m_broken)
            return TMarkupKey::Absent;
        const TMarkupKey k = read();
        if (k == TMarkupKey::Broken)
            m_broken = true;
        return k;
    }

protected:
    const char* m_b;
    size_t m_size;
    size_t m_pos = 0;
    bool m_broken = false;
};

// The override keys of a paragraph tag, after its style id, applied to the
// style ("c", 'F"', "s", "y", "p", "P", "A", "N", "M", "L", "I", "l", "r",
// "t", "b", "C", "S", "Y"); the cursor stays on the tag's ">".
void ReadParagraphTagKeys(TMarkupCursor& cursor, TNXHParaStyle& style);

// The keys of a run tag ("c", 'F"', "s", "i", "g", "y", "p") applied to the
// working run style. A run tag that does not update a run already started
// at its character resets every absent key to the paragraph font's value.
void ReadRunTagKeys(TMarkupCursor& cursor, TNXHFontStyle& work, const TMyFont& paragraphFont, bool update);

// After a run tag's keys: the working style becomes the run the tag names
// (the current run when the tag updates it, else a new run, whose index
// `current` takes), and `font`, the font characters are measured in, follows
// it; inside a link (`link` not -1) only when the link's size follows the
// text, and then with the link's style bits turned over.
// The font of a link's text in a paragraph: the run in force with the
// paragraph's link colour, its style bits turned over by the link style's,
// and the link size when the style gives one (not negative).
void ApplyLinkFont(TMyFont& font, const TNXHParaStyle& style);

void StoreRunTag(std::vector<std::unique_ptr<TNXHFontStyle>>& runs, int32_t& current, bool update,
                 const TNXHFontStyle& work, const TNXHParaStyle& style, int32_t link, TMyFont& font);
