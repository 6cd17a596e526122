#pragma once
// The HTML formatting state: the character, paragraph and link formatting in
// force at a point of an HTML document, and the stack of such states that
// the HTML writer and the HTML import keep. Also the font-tag and closing-tag
// writers and the HTML font size table that both directions share.
#include "platform/Persistent.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TNXHoggetto;

// Points of the HTML font sizes 1 to 7.
constexpr std::array<int, 7> kHtmlFontSizes{8, 10, 12, 14, 19, 27, 34};

class THt2State : public TPersistent {
public:
    // The bytes copied from a named style's record: its first 100 bytes.
    static constexpr int kBlockSize = 100;

    THt2State() = default;
    THt2State(const THt2State&) = delete;
    THt2State& operator=(const THt2State&) = delete;

    void Reset();
    // From another state: the attribute block, numbering and P value,
    // position, font-tag flag and the import fields.
    void Assign(const TPersistent& source) override;
    std::string ClassName() const override { return "THt2State"; }

    // Takes the formatting of a named style (type 17): its first 100 record
    // bytes, its numbering word and its vertical position.
    void LoadFromStyle(const TNXHoggetto& style);

    std::array<uint8_t, kBlockSize>& Block() { return m_block; }
    const std::array<uint8_t, kBlockSize>& Block() const { return m_block; }

    // Fields of the attribute block (named-style record layout).
    std::string FontName() const;
    void SetFontName(const std::string& name);
    int16_t FontSize() const { return Get16(72); }
    void SetFontSize(int16_t v) { Set16(72, v); }
    uint32_t Color() const { return static_cast<uint32_t>(Get32(74)); }
    void SetColor(uint32_t v) { Set32(74, static_cast<int32_t>(v)); }
    uint8_t Style() const { return m_block[78]; }
    void SetStyle(uint8_t bits) { m_block[78] = bits; }
    int16_t LinkSize() const { return Get16(79); }
    void SetLinkSize(int16_t v) { Set16(79, v); }
    uint32_t LinkColor() const { return static_cast<uint32_t>(Get32(81)); }
    void SetLinkColor(uint32_t v) { Set32(81, static_cast<int32_t>(v)); }
    uint8_t LinkStyle() const { return m_block[85]; }
    void SetLinkStyle(uint8_t bits) { m_block[85] = bits; }
    int16_t LeftMargin() const { return Get16(86); }
    void SetLeftMargin(int16_t v) { Set16(86, v); }
    int16_t RightMargin() const { return Get16(88); }
    void SetRightMargin(int16_t v) { Set16(88, v); }
    int16_t TopMargin() const { return Get16(90); }
    void SetTopMargin(int16_t v) { Set16(90, v); }
    int16_t BottomMargin() const { return Get16(92); }
    void SetBottomMargin(int16_t v) { Set16(92, v); }
    int16_t LineHeight() const { return Get16(94); }
    void SetLineHeight(int16_t v) { Set16(94, v); }
    int16_t FirstIndent() const { return Get16(96); }
    void SetFirstIndent(int16_t v) { Set16(96, v); }
    uint8_t Unit() const { return m_block[98]; }
    void SetUnit(uint8_t v) { m_block[98] = v; }
    uint8_t Alignment() const { return m_block[99]; }
    void SetAlignment(uint8_t v) { m_block[99] = v; }

    uint8_t Numbering = 0;      // 0 none, 6 numbered, 10 bullet
    uint8_t PValue = 0;         // the style's P byte, kept with the numbering
    uint8_t Position = 0;       // 0 normal, 1 subscript, 2 superscript
    bool FontTagOpen = false;   // a font tag written for this state is open
    // Kept for the HTML import: the paragraph style id, whether a style
    // sheet class chose the style, the table being built.
    int32_t ImportStyleId = 0;
    uint8_t ImportClassStyle = 0;
    TNXHoggetto* ImportTable = nullptr;

    // Copies the character formatting of another state: colour, font name,
    // size, style bits and the link size, colour and style.
    void CopyCharacterFormat(const THt2State& from);

private:
    int16_t Get16(int at) const;
    int32_t Get32(int at) const;
    void Set16(int at, int16_t v);
    void Set32(int at, int32_t v);

    std::array<uint8_t, kBlockSize> m_block{};
};

// The stack of formatting states. The writer pushes and pops plainly; the
// import pushes with a tag kind (0 table, 1 cell, 2 paragraph block,
// 3 character formatting, 4 vertical position) and pops to a kind.
class THt2StateList : public TPersistent {
public:
    THt2StateList();
    ~THt2StateList() override;
    THt2StateList(const THt2StateList&) = delete;
    THt2StateList& operator=(const THt2StateList&) = delete;
    std::string ClassName() const override { return "THt2StateList"; }

    // The state in force; null only after Clear until the next push.
    THt2State* Current() const { return m_current.get(); }
    int SavedCount() const { return static_cast<int>(m_saved.size()); }
    bool TagMode() const { return m_tagMode; }

    void Push();
    bool Pop();
    void Clear();
    void PushTag(int kind);
    bool PopTag(int kind);

private:
    void SaveCurrent();
    void Restore(size_t entry);
    std::unique_ptr<THt2State> TakeSaved(size_t entry);

    bool m_tagMode = false;
    std::vector<std::unique_ptr<THt2State>> m_saved; // oldest first
    std::vector<int> m_kinds;                        // parallel to m_saved
    std::unique_ptr<THt2State> m_current;
};

// The relative HTML size text ("-2" to "+4") of a point size; "34" above 34.
std::string HtmlFontSizeText(int points);
// Points of an HTML size text ("+1", "-2", "5"...).
int HtmlFontSizeToPoints(const std::string& text);
// Points of the heading digit "1" to "6".
int HeadingPointSize(char digit);
// The largest table size below the points; the points when there is none.
int SmallerHtmlFontSize(int points);

// A font as the tag writers compare it.
struct THtmlFont {
    std::string Name;
    int Size = 12;
    uint32_t Color = 0;
    uint8_t Style = 0;
};

// Text for the inside of a quoted CSS string, in a style sheet or in a
// style attribute: quotes, backslashes, "&", "<", ">" and control
// characters become CSS escapes, so the text can end neither the string
// nor the attribute.
std::string CssStringValue(const std::string& text);

bool IsNonDefaultFont(const THtmlFont& font);
// The font start tag that changes BaseFont into RunFont, or empty.
std::string FontOpenTag(const THtmlFont& baseFont, const THtmlFont& runFont, bool compatible, bool noStyle);
// End tags of the state's inline formatting: sub/sup, italic, bold, and the
// open font tag unless strict.
std::string CloseInlineTags(const THt2State& state, bool strict);
// End tags of a paragraph ("</li>" outside the e-book mode 3 for a numbered
// or bulleted paragraph, then "</div>" and a line break).
std::string CloseParagraphTags(const THt2State& state, int mode);
