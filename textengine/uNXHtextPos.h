#pragma once
#include <cstdint>
#include <vector>

class TNXHline;
class TNXHparag;
class TParagraphBox;

// A character place: paragraph index and character index.
struct TNXHcharPos {
    int32_t paragraph = 0;
    int32_t character = 0;
};

// A place in a text box with where it sits on the screen. A line height
// below 0 means that the place has none.
struct TNXHtextPos {
    TNXHparag* paragraphRef = nullptr;
    int32_t paragraph = 0;
    int32_t line = 0;
    int32_t character = 0; // the place is before this character
    int32_t y = 0;         // top of the line, box coordinates
    int32_t lineHeight = -1;
    int32_t x = 0;         // left edge of the character
    int32_t xEnd = 0;      // right edge of the character (hit testing)

    TNXHcharPos CharPos() const { return {paragraph, character}; }
};

// a before b.
inline bool IsBefore(TNXHcharPos a, TNXHcharPos b)
{
    return a.paragraph < b.paragraph || (a.paragraph == b.paragraph && a.character < b.character);
}
inline bool operator==(TNXHcharPos a, TNXHcharPos b) { return a.paragraph == b.paragraph && a.character == b.character; }

// Where a caret movement stopped at an edge of the editable text, or ran
// into a table paragraph (which the keyboard then enters).
enum class TBoundary : uint8_t {
    None = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    TableLeft = 5,
    TableRight = 6,
    TableUp = 7,
    TableDown = 8,
};

// Hit-test modes: 0, 3 and 4 search the editable paragraphs, 5 every
// paragraph; the header and footer kinds (1, 2) find nothing.
enum : int { kHitEditable = 0, kHitAll = 5 };

// A rectangle to repaint, right and bottom excluded.
struct TInvalidRect {
    int left, top, right, bottom;
};

// Places in the paragraphs of one box: their geometry, hit testing and the
// caret movements. Every movement takes a place and gives the new one; it
// leaves the edge it met (or the table paragraph it ran into) in
// Boundary(), for the keyboard to act on.
class TTextNavigator {
public:
    explicit TTextNavigator(TParagraphBox& box) : m_box(box) {}

    // --- resolving and geometry
    TNXHtextPos Resolve(TNXHtextPos place) const;
    TNXHtextPos Resolve(TNXHcharPos place) const;
    void ValidatePosition(TNXHtextPos& place) const;
    // The character index, on the place's line, whose left edge is the
    // first one at or right of x; the place gets that edge and the line.
    void PlaceInLine(TNXHtextPos& place, int32_t x) const;
    static bool IsPointOnPosition(int32_t x, int32_t y, const TNXHtextPos& place);
    // The link of the character at the place (the last one at the
    // paragraph end); -1 for none.
    int32_t GetLinkIdAt(const TNXHtextPos& place) const;

    // The place before the character under a point; paragraph and
    // character -1 when nothing was hit.
    TNXHtextPos HitTest(int mode, int32_t x, int32_t y) const;

    // --- movements
    TNXHtextPos CharLeft(TNXHtextPos place);
    TNXHtextPos CharRight(TNXHtextPos place);
    TNXHtextPos WordLeft(TNXHtextPos place, bool wordMode);
    TNXHtextPos WordRight(TNXHtextPos place, bool wordMode);
    TNXHtextPos LineUp(TNXHtextPos place);
    TNXHtextPos LineDown(TNXHtextPos place);
    TNXHtextPos ParagraphUp(TNXHtextPos place);
    TNXHtextPos ParagraphDown(TNXHtextPos place);
    TNXHtextPos LineStart(TNXHtextPos place) const;
    TNXHtextPos LineEnd(TNXHtextPos place) const;
    TNXHtextPos TextStart() const;
    TNXHtextPos TextEnd() const;
    TNXHtextPos FirstPlace() const;
    TNXHtextPos LastPlace() const;

    TBoundary Boundary() const { return m_boundary; }
    void ClearBoundary() { m_boundary = TBoundary::None; }
    // The table paragraph a movement ran into (codes 5 to 8), else -1.
    int BoundaryTableParagraph() const { return m_tableParagraph; }

    int FirstEditable() const;
    int LastEditable() const;

    // The rectangles that show the characters between two places, each one
    // pixel wider on both sides. Paragraphs strictly between the two are
    // taken only where their band meets the visible part of the page
    // (visibleTop down by visibleHeight, box coordinates).
    std::vector<TInvalidRect> RangeRects(TNXHtextPos a, TNXHtextPos b, int32_t visibleTop,
                                         int32_t visibleHeight) const;

    // Which part of a line the selection from start up to end covers:
    // 0 none, 1 the whole line, 2 it starts and ends there, 3 it ends
    // there, 4 it starts there and goes on.
    int LineSelectionState(int paragraph, int line, TNXHcharPos end, TNXHcharPos start) const;

private:
    TNXHparag* ParagraphAt(int index) const;
    // The geometry of a place on the given line of its paragraph.
    void PlaceOnLine(TNXHtextPos& place, int line) const;
    TNXHtextPos ParagraphStart(int index) const;
    TNXHtextPos ParagraphEnd(int index) const;
    void Mark(TBoundary code, int tableParagraph = -1);

    TParagraphBox& m_box;
    TBoundary m_boundary = TBoundary::None;
    int m_tableParagraph = -1;
};
