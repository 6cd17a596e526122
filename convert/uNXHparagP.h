#pragma once
// Printable paragraphs: one paragraph of a page's markup read straight from
// the page's text, measured on the printer canvas, broken into lines at the
// printer's resolution and drawn where the print window shows it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMemoryStream;
class TMyFont;
class TNXHFontStyle;
class TNXHParaStyle;
class TNXHboxP;
class TNXHoggetto;
class TMyyTableP;
class TNXHparagP;

// The metrics and references of one character (printer pixels).
struct TPrintCharRec {
    int32_t width = 0;
    int32_t drawnWidth = 0; // the width plus any justification space
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t run = -1;    // index into Runs of the run that starts here
    int32_t object = -1; // index into Objects
    int32_t link = -1;   // the link that covers the character
    int32_t spare = 0;
};

class TNXHlineP {
public:
    explicit TNXHlineP(TNXHparagP* paragraph);
    TNXHparagP* paragraph;
    int32_t first = 0;
    int32_t count = 0;
    int32_t ascent = 0;
    int32_t height = 0;
    int32_t top = 0; // below the paragraph's top spacing
    int32_t alignOffset = 0;
    int32_t indent = 0;
};

class TNXHparagP {
public:
    explicit TNXHparagP(TNXHboxP& box);
    ~TNXHparagP();
    TNXHparagP(const TNXHparagP&) = delete;
    TNXHparagP& operator=(const TNXHparagP&) = delete;

    // Reads one paragraph from the stream's position; true when it stopped
    // at a cell end or at the end of the text.
    bool ReadMarkup(TMemoryStream& stream);
    // Lays the paragraph out with its top at y; the y of the next one.
    int32_t Layout(int32_t y);
    // Draws the number or bullet and the lines that reach into the window
    // (box coordinates).
    void Draw(int32_t windowTop, int32_t windowBottom, bool black);

    TNXHboxP& Box() const { return m_box; }
    int Index = 0;
    int32_t AvailableWidth = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Number = 1;
    std::string Text;

    TNXHParaStyle& Style() { return *m_style; }
    const TNXHParaStyle& Style() const { return *m_style; }
    std::vector<TPrintCharRec>& Records() { return m_records; }
    const std::vector<TPrintCharRec>& Records() const { return m_records; }
    std::vector<std::unique_ptr<TNXHFontStyle>>& Runs() { return m_runs; }
    std::vector<TNXHoggetto*>& Objects() { return m_objects; }
    const std::vector<TNXHoggetto*>& Objects() const { return m_objects; }
    const std::vector<std::unique_ptr<TNXHlineP>>& Lines() const { return m_lines; }

    // Lengths in printer pixels.
    int32_t LeftIndent() const;
    int32_t RightIndent() const;
    int32_t FirstIndent() const;
    int32_t TopSpacing() const;
    int32_t SpacingPair() const;
    int32_t FixedLineHeight() const;

private:
    friend class TPrintParagraphReader;
    struct TLayoutState;
    void FinishLine(TNXHlineP& line, int32_t remaining, bool last);
    // Selects the font on the printer canvas (black when asked) and gives
    // its height and ascent, grown for a sub- or superscript.
    void SelectFont(const TMyFont& font, bool black, int32_t& height, int32_t& ascent) const;
    void DrawLine(const TNXHlineP& line, int32_t contentTop, int32_t xOrigin, bool black);

    TNXHboxP& m_box;
    std::unique_ptr<TNXHParaStyle> m_style;
    std::vector<TPrintCharRec> m_records;
    std::vector<std::unique_ptr<TNXHFontStyle>> m_runs;
    std::vector<TNXHoggetto*> m_objects; // the page instance's
    std::vector<std::unique_ptr<TNXHlineP>> m_lines;
    int32_t m_defaultHeight = 0; // the paragraph font's height
};

// The table printable when the paragraph's first character is a space that
// holds a table, else nil.
TMyyTableP* IsTableParagraph(const TNXHparagP& paragraph);
// The spaces of the paragraph that hold a picture object.
int CountPictureSpaces(const TNXHparagP& paragraph);
// Half the font height for a subscript, else 0.
int32_t VerticalPositionOffset(int position, int32_t fontHeight);
