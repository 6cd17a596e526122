/*
 * Turns paragraph and character indices into screen places and back, moves a caret between them,
 * and works out which pixels and lines a selection covers. Places travel by value. Horizontal and
 * paragraph movements change the indices and go through Resolve, which finds the line and has
 * PlaceOnLine add up the pixels; line movements use PlaceInLine, which finds the character from an
 * x instead. Widths and line tops come from the paragraphs' records and lines, so a paragraph
 * without lines yields no geometry. Besides its box, the navigator remembers only the boundary
 * code and table paragraph, which Mark writes and the next caret movement overwrites.
 */
#include "textengine/uNXHtextPos.h"

#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

#include <algorithm>
#include <exception>

namespace {

// Letters, digits, control characters and signs such as # $ % & @ _ fall outside these ranges, so
// the word movements take them as parts of a word: "a_b@c" is one word, "a-b" is two.
bool IsDelimiter(unsigned char c)
{
    return (c >= 0x20 && c <= 0x22) || (c >= 0x27 && c <= 0x2F) || (c >= 0x3A && c <= 0x3F) ||
           (c >= 0x7B && c <= 0x7E) || c == 0x93 || c == 0x94;
}

// The character at i; the paragraph end counts as no delimiter.
bool DelimiterAt(const std::string& text, int i)
{
    // The range test lets the word scans ask about an index equal to the text length without
    // reading past the text.
    return i >= 0 && i < static_cast<int>(text.size()) && IsDelimiter(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
}

// A line's top is counted from below the paragraph's top margin, so this is the base to add it to
// for box coordinates.
int32_t TextTop(const TNXHparag& p) { return p.top + p.Style().GetTopMargin(); }

int32_t LineLeft(const TNXHline& line) { return line.alignOffset + line.indent; }

int LineCount(const TNXHparag& p) { return static_cast<int>(p.Lines().size()); }

const TNXHline& LineOf(const TNXHparag& p, int index) { return *p.Lines()[static_cast<size_t>(index)]; }

// An index without a record counts as zero wide, so callers can add up widths to a line's end
// without testing the record count themselves.
int32_t DrawnWidth(const TNXHparag& p, int index)
{
    const auto& recs = p.Records();
    return index >= 0 && index < static_cast<int>(recs.size()) ? recs[static_cast<size_t>(index)].drawnWidth : 0;
}

// The index after a line's last character place: the next line's first
// character, or the text length on the last line.
int LineLimit(const TNXHparag& p, int line)
{
    return line + 1 < LineCount(p) ? LineOf(p, line + 1).first : p.TextLength();
}

} // namespace

// --- resolving and geometry

TNXHparag* TTextNavigator::ParagraphAt(int index) const
{
    // Null stands for an index outside the box. Resolve passes it on in paragraphRef, which is how
    // its callers see that a place does not exist.
    return index >= 0 && index < m_box.ParagraphCount() ? &m_box.Paragraph(index) : nullptr;
}

int TTextNavigator::FirstEditable() const { return m_box.HeaderCount(); }

// With 5 paragraphs, 1 header and 1 footer this gives 3, so paragraphs 1 to 3 are editable. It
// falls below FirstEditable() when headers and footers take up the whole box, which HitTest checks
// for.
int TTextNavigator::LastEditable() const { return m_box.ParagraphCount() - m_box.FooterCount() - 1; }

// Checks the indices and sets paragraphRef from them, whatever the pointer held before. A
// character equal to the text length is valid, being the place at the paragraph end. A bad
// character clears only the pointer and leaves the indices as they came; a bad line becomes -1.
void TTextNavigator::ValidatePosition(TNXHtextPos& place) const
{
    TNXHparag* p = ParagraphAt(place.paragraph);
    if (p && (place.character < 0 || place.character > p->TextLength()))
        p = nullptr;
    place.paragraphRef = p;
    if (p && (place.line < 0 || place.line >= LineCount(*p)))
        place.line = -1;
}

// Works out the geometry from the character and the given line, without checking that the
// character lies on that line. The caller must have set paragraphRef. The place stays as it was
// when the paragraph has no lines, and xEnd is not touched in any case.
void TTextNavigator::PlaceOnLine(TNXHtextPos& place, int lineIndex) const
{
    const TNXHparag& p = *place.paragraphRef;
    if (LineCount(p) == 0)
        return;
    lineIndex = std::clamp(lineIndex, 0, LineCount(p) - 1);
    const TNXHline& line = LineOf(p, lineIndex);
    // Stops the sum before the last record, so with 6 records a character of 5 or more gets the
    // left edge of record 5.
    const int last = std::min(place.character, static_cast<int>(p.Records().size()) - 1);
    int32_t x = LineLeft(line);
    for (int i = line.first; i < last; ++i)
        x += DrawnWidth(p, i);
    place.line = lineIndex;
    place.x = x;
    place.y = TextTop(p) + line.top;
    place.lineHeight = line.height;
}

// Ignores the line the caller passed in and derives it from the character alone. A place that does
// not exist comes back with a null paragraphRef and a line height of -1.
TNXHtextPos TTextNavigator::Resolve(TNXHtextPos place) const
{
    place.lineHeight = -1;
    place.line = 0;
    ValidatePosition(place);
    if (!place.paragraphRef)
        return place;
    const TNXHparag& p = *place.paragraphRef;
    int line = 0;
    for (int i = 0; i < LineCount(p); ++i)
        if (LineOf(p, i).first <= place.character)
            line = i;
    PlaceOnLine(place, line);
    return place;
}

TNXHtextPos TTextNavigator::Resolve(TNXHcharPos place) const
{
    TNXHtextPos pos;
    pos.paragraph = place.paragraph;
    pos.character = place.character;
    return Resolve(pos);
}

// Goes from a column to a character, the reverse of PlaceOnLine. It needs only the paragraph index
// and line of the place and fills in the rest apart from xEnd.
void TTextNavigator::PlaceInLine(TNXHtextPos& place, int32_t x) const
{
    TNXHparag* p = ParagraphAt(place.paragraph);
    if (!p || LineCount(*p) == 0)
        return;
    place.paragraphRef = p;
    const int lineIndex = std::clamp(place.line, 0, LineCount(*p) - 1);
    const TNXHline& line = LineOf(*p, lineIndex);
    const int limit = LineLimit(*p, lineIndex);
    int ch = line.first;
    int32_t edge = LineLeft(line);
    // Rounds to the right: with a left edge of 10 and widths of 8, x = 11 gives the second place
    // at 18, and x = 18 gives the same one. On a wrapped line the walk may end on the next line's
    // first index while place.line stays here; calling Resolve on that place would move it down a
    // line.
    while (edge < x && ch < limit)
        edge += DrawnWidth(*p, ch++);
    place.line = lineIndex;
    place.character = ch;
    place.x = edge;
    place.y = TextTop(*p) + line.top;
    place.lineHeight = line.height;
}

// Meant for places from HitTest, the one method here that fills in xEnd. All four edges count as
// inside, and a line height of -1 makes the vertical test impossible to meet, so a failed hit
// never matches.
bool TTextNavigator::IsPointOnPosition(int32_t x, int32_t y, const TNXHtextPos& place)
{
    return x >= place.x && x <= place.xEnd && y >= place.y && y <= place.y + place.lineHeight;
}

int32_t TTextNavigator::GetLinkIdAt(const TNXHtextPos& place) const
{
    const TNXHparag* p = ParagraphAt(place.paragraph);
    if (!p || p->IsTableParagraph() || place.character < 0)
        return -1;
    int i = place.character;
    if (i >= p->TextLength())
        i = p->TextLength() - 1;
    // An empty paragraph has no last character to fall back on, and the index has become -1.
    if (i < 0)
        return -1;
    return p->Records()[static_cast<size_t>(i)].linkId;
}

// --- hit testing

TNXHtextPos TTextNavigator::HitTest(int mode, int32_t x, int32_t y) const
{
    // This one value answers each kind of miss. Its paragraphRef is null and its line height -1,
    // so it also reads as a place without geometry.
    TNXHtextPos failed;
    failed.paragraph = -1;
    failed.character = -1;
    int first, last;
    if (mode == kHitAll) {
        first = 0;
        last = m_box.ParagraphCount() - 1;
    } else if (mode == 0 || mode == 3 || mode == 4) {
        first = FirstEditable();
        last = LastEditable();
    } else {
        return failed;
    }
    if (first > last)
        return failed;

    try {
        // A paragraph's band is the height it takes on the page, its
        // margins included: the bands of neighbours meet, so a point on a
        // line's pixels always lands in that line's paragraph (a band that
        // ran on by the top margin would reach into the lines below).
        auto bandTop = [&](int i) { return m_box.Paragraph(i).top; };
        auto bandBottom = [&](int i) { return m_box.Paragraph(i).bottom; };
        auto inBand = [&](int i) { return y >= bandTop(i) && y <= bandBottom(i); };

        // Narrows lo and hi like a binary search, relying on the paragraphs lying in order from
        // top to bottom. A point above the first band ends at first and one below the last band at
        // last, both in the opening tests.
        int lo = first, hi = last, found = -1;
        while (found < 0) {
            if (y <= bandBottom(lo)) {
                found = lo;
            } else if (y >= bandTop(hi)) {
                // Taking an end at once is sound because each narrowing step has already ruled out
                // the paragraphs beyond it.
                found = hi;
            } else if ((hi - lo + 1) / 2 < 3) {
                // The band that holds y; in a gap between bands, the
                // paragraph below the gap.
                found = last;
                for (int i = first; i <= last; ++i)
                    if (y <= bandBottom(i)) {
                        found = i;
                        break;
                    }
            } else {
                // At least six paragraphs are left here, so both ends can move in without
                // crossing: for 0 to 5, mid is 3, and a point below it leaves 4 to 4. The ends
                // themselves were ruled out by the tests above.
                const int mid = lo + (hi - lo + 1) / 2;
                if (inBand(mid)) {
                    found = mid;
                } else if (y > bandBottom(mid)) {
                    lo = mid + 1;
                    hi = hi - 1;
                } else {
                    hi = mid;
                    lo = lo + 1;
                }
            }
        }

        TNXHparag& p = m_box.Paragraph(found);
        TNXHtextPos place;
        place.paragraph = found;
        place.paragraphRef = &p;
        // The paragraph was hit but has no line to search, so its index and pointer are kept and
        // only the character reports the miss.
        if (LineCount(p) == 0) {
            place.character = -1;
            return place;
        }
        const int32_t ry = y - TextTop(p);
        // The line whose rows hold the point: the last one starting at or
        // above it (line 0 in the top margin, the last in the bottom one).
        int lineIndex = 0;
        for (int i = 0; i < LineCount(p); ++i)
            if (LineOf(p, i).top <= ry)
                lineIndex = i;
        const TNXHline& line = LineOf(p, lineIndex);
        // The last line reaches one past its characters: the paragraph end.
        const int lineEnd = line.first + line.count + (lineIndex == LineCount(p) - 1 ? 1 : 0);
        const int records = static_cast<int>(p.Records().size());
        // Starting on the first character, with its edges already filled in, gives a point left of
        // the line a complete answer without entering the loop.
        int ch = line.first;
        int hit = line.first;
        int32_t edge = LineLeft(line);
        int32_t left = edge;
        int32_t right = edge + DrawnWidth(p, line.first);
        // The point names the pixel column x, which runs from x to x + 1:
        // a character takes the columns from its left edge up to, not
        // including, its right one, so the column on a left edge is the
        // character's own first one.
        while (edge <= x && ch < lineEnd) {
            if (ch >= records) {
                hit = 0;
                break;
            }
            // Unlike PlaceInLine this keeps the character that holds x, not the nearest edge to
            // the right. With a left edge of 10 and widths of 8 and 6, x = 17 gives the first
            // character (10 to 18) and x = 18 the second (18 to 24).
            left = edge;
            edge += DrawnWidth(p, ch);
            right = edge;
            hit = ch++;
        }
        place.line = lineIndex;
        place.character = hit;
        place.y = TextTop(p) + line.top;
        place.lineHeight = line.height;
        place.x = left;
        place.xEnd = right;
        return place;
    } catch (const std::exception&) {
        return failed;
    }
}

// --- movements

void TTextNavigator::Mark(TBoundary code, int tableParagraph)
{
    // Each caret movement first calls this with None, which also resets the table paragraph to -1
    // through the default argument, so the pair describes the latest movement alone.
    m_boundary = code;
    m_tableParagraph = tableParagraph;
}

TNXHtextPos TTextNavigator::ParagraphStart(int index) const { return Resolve(TNXHcharPos{index, 0}); }

// An index outside the box goes on to Resolve with character 0 and comes back as a place without a
// paragraph.
TNXHtextPos TTextNavigator::ParagraphEnd(int index) const
{
    const TNXHparag* p = ParagraphAt(index);
    return Resolve(TNXHcharPos{index, p ? p->TextLength() : 0});
}

// Steps back one character, or to the end of the paragraph before. A table paragraph is not walked
// through: the place stays put and the code tells the caller to enter the table.
TNXHtextPos TTextNavigator::CharLeft(TNXHtextPos place)
{
    Mark(TBoundary::None);
    const TNXHparag* p = ParagraphAt(place.paragraph);
    if (!p)
        return place;
    if (place.character > 0) {
        if (p->IsTableParagraph()) {
            Mark(TBoundary::TableLeft, place.paragraph);
            return place;
        }
        // The upper limit repairs a place beyond the text: character 20 in a paragraph of 12 lands
        // on 12, not 19.
        place.character = std::min(place.character - 1, p->TextLength());
        return Resolve(place);
    }
    if (place.paragraph <= FirstEditable()) {
        Mark(TBoundary::Left);
        return place;
    }
    const int previous = place.paragraph - 1;
    // Stepping back onto a table reports it and still returns the end of its paragraph, whereas
    // LineUp leaves the place where it was.
    if (m_box.Paragraph(previous).IsTableParagraph())
        Mark(TBoundary::TableLeft, previous);
    return ParagraphEnd(previous);
}

TNXHtextPos TTextNavigator::CharRight(TNXHtextPos place)
{
    Mark(TBoundary::None);
    const TNXHparag* p = ParagraphAt(place.paragraph);
    if (!p)
        return place;
    // Tested before the table case, so a caret standing after a table goes on to the next
    // paragraph and does not enter the table again.
    if (place.character >= p->TextLength()) {
        if (place.paragraph >= LastEditable()) {
            Mark(TBoundary::Right);
            return place;
        }
        const int next = place.paragraph + 1;
        if (m_box.Paragraph(next).IsTableParagraph())
            Mark(TBoundary::TableRight, next);
        return ParagraphStart(next);
    }
    if (p->IsTableParagraph()) {
        Mark(TBoundary::TableRight, place.paragraph);
        return place;
    }
    ++place.character;
    return Resolve(place);
}

// Finds the start of a word to the left. In "one two", the end (7) gives 4. Word mode serves
// selection and stays inside the paragraph; otherwise the move may go on to the paragraph before.
// No table code is set, even when the result lies in a table paragraph.
TNXHtextPos TTextNavigator::WordLeft(TNXHtextPos place, bool wordMode)
{
    Mark(TBoundary::None);
    const TNXHparag* p = ParagraphAt(place.paragraph);
    if (!p)
        return place;
    const std::string& s = p->text;
    int i = std::min(place.character, p->TextLength());
    if (wordMode) {
        // Steps back only inside or right after a word. A place already at a word's start has a
        // delimiter before it and must stay, or the word before would be selected.
        if (i > 0 && !DelimiterAt(s, i - 1))
            --i;
    } else if (i > 0) {
        --i;
    }
    while (i > 0 && DelimiterAt(s, i))
        --i;
    if (i == 0 && wordMode) {
        // A word selected by a double click starts at its paragraph's
        // first character, never before it.
        place.character = 0;
        return Resolve(place);
    }
    if (i == 0) {
        if (place.paragraph <= FirstEditable()) {
            Mark(TBoundary::Left);
            return place;
        }
        return ParagraphEnd(place.paragraph - 1);
    }
    while (i > 0 && !DelimiterAt(s, i))
        --i;
    // The scan stops on the delimiter in front of the word, so the word starts one further on,
    // unless the scan ran to the start of the text.
    place.character = i > 0 ? i + 1 : 0;
    return Resolve(place);
}

TNXHtextPos TTextNavigator::WordRight(TNXHtextPos place, bool wordMode)
{
    Mark(TBoundary::None);
    const TNXHparag* p = ParagraphAt(place.paragraph);
    if (!p)
        return place;
    const std::string& s = p->text;
    const int length = p->TextLength();
    int i = std::max(place.character, 0);
    if (!wordMode) {
        while (i < length && DelimiterAt(s, i))
            ++i;
        if (i < length)
            ++i;
    }
    if (i < length) {
        while (i < length && !DelimiterAt(s, i))
            ++i;
        // Word mode takes in only the spaces after the word, the plain movement every delimiter:
        // from 0 in "one, two" the first stops at 3, before the comma, and the second at 5, before
        // "two".
        if (wordMode)
            while (i < length && s[static_cast<size_t>(i)] == ' ')
                ++i;
        else
            while (i < length && DelimiterAt(s, i))
                ++i;
        place.character = i;
        return Resolve(place);
    }
    if (wordMode) // a word selection ends with its paragraph
        return place;
    if (place.paragraph >= LastEditable()) {
        Mark(TBoundary::Right);
        return place;
    }
    return ParagraphStart(place.paragraph + 1);
}

// Needs a resolved place, since its line and x steer the move. The column comes from place.x, and
// the result carries the character edge it landed on as the x for the next move.
TNXHtextPos TTextNavigator::LineUp(TNXHtextPos place)
{
    Mark(TBoundary::None);
    const int32_t x = place.x;
    if (place.line > 0) {
        --place.line;
        PlaceInLine(place, x);
        return place;
    }
    if (place.paragraph <= FirstEditable()) {
        place.paragraph = FirstEditable();
        Mark(TBoundary::Top);
        return place;
    }
    const int previous = place.paragraph - 1;
    // A table above is only reported: the place stays on its line and the caller decides about
    // entering.
    if (m_box.Paragraph(previous).IsTableParagraph()) {
        Mark(TBoundary::TableUp, previous);
        return place;
    }
    TNXHtextPos up;
    up.paragraph = previous;
    // A paragraph without lines would give -1 here. With 0 PlaceInLine simply returns, and the
    // result has the paragraph index but no geometry.
    up.line = std::max(LineCount(m_box.Paragraph(previous)) - 1, 0);
    PlaceInLine(up, x);
    return up;
}

TNXHtextPos TTextNavigator::LineDown(TNXHtextPos place)
{
    Mark(TBoundary::None);
    const TNXHparag* p = ParagraphAt(place.paragraph);
    if (!p)
        return place;
    const int32_t x = place.x;
    // A paragraph without lines passes this test too (0 >= -1), so the caret can leave it
    // downwards.
    if (place.line >= LineCount(*p) - 1) {
        if (place.paragraph >= LastEditable()) {
            Mark(TBoundary::Bottom);
            return place;
        }
        const int next = place.paragraph + 1;
        if (m_box.Paragraph(next).IsTableParagraph()) {
            Mark(TBoundary::TableDown, next);
            return place;
        }
        TNXHtextPos down;
        down.paragraph = next;
        down.line = 0;
        PlaceInLine(down, x);
        return down;
    }
    ++place.line;
    PlaceInLine(place, x);
    return place;
}

TNXHtextPos TTextNavigator::ParagraphUp(TNXHtextPos place)
{
    Mark(TBoundary::None);
    if (place.paragraph <= FirstEditable()) {
        Mark(TBoundary::Top);
        return place;
    }
    // Goes to the paragraph before even from the middle of one: paragraph 4, character 9 gives
    // paragraph 3, character 0.
    return ParagraphStart(place.paragraph - 1);
}

TNXHtextPos TTextNavigator::ParagraphDown(TNXHtextPos place)
{
    Mark(TBoundary::None);
    if (place.paragraph >= LastEditable()) {
        Mark(TBoundary::Bottom);
        return place;
    }
    return ParagraphStart(place.paragraph + 1);
}

TNXHtextPos TTextNavigator::LineStart(TNXHtextPos place) const
{
    // A place that already has its paragraph keeps its line. Resolving it again would move a caret
    // at the end of a wrapped line to the line below, and the wrong line's start would be found.
    place = place.paragraphRef ? place : Resolve(place);
    if (!ParagraphAt(place.paragraph) || LineCount(m_box.Paragraph(place.paragraph)) == 0)
        return place;
    place.paragraphRef = &m_box.Paragraph(place.paragraph);
    const int line = std::clamp(place.line, 0, LineCount(*place.paragraphRef) - 1);
    place.character = LineOf(*place.paragraphRef, line).first;
    PlaceOnLine(place, line);
    return place;
}

TNXHtextPos TTextNavigator::LineEnd(TNXHtextPos place) const
{
    place = place.paragraphRef ? place : Resolve(place);
    if (!ParagraphAt(place.paragraph) || LineCount(m_box.Paragraph(place.paragraph)) == 0)
        return place;
    place.paragraphRef = &m_box.Paragraph(place.paragraph);
    const int line = std::clamp(place.line, 0, LineCount(*place.paragraphRef) - 1);
    const TNXHline& l = LineOf(*place.paragraphRef, line);
    place.character = l.first + l.count;
    // Sets the line explicitly, because an end index equal to the next line's first character
    // would be resolved to that next line.
    PlaceOnLine(place, line);
    return place;
}

TNXHtextPos TTextNavigator::TextStart() const { return ParagraphStart(FirstEditable()); }

// These two stay within the editable paragraphs, while FirstPlace and LastPlace also take in
// headers and footers. The floor of 0 keeps the index from going negative in an empty box; the
// place then simply has no paragraph.
TNXHtextPos TTextNavigator::TextEnd() const { return ParagraphEnd(std::max(LastEditable(), 0)); }

TNXHtextPos TTextNavigator::FirstPlace() const { return ParagraphStart(0); }

TNXHtextPos TTextNavigator::LastPlace() const { return ParagraphEnd(std::max(m_box.ParagraphCount() - 1, 0)); }

// --- selection ranges

std::vector<TInvalidRect> TTextNavigator::RangeRects(TNXHtextPos a, TNXHtextPos b, int32_t visibleTop,
                                                     int32_t visibleHeight) const
{
    std::vector<TInvalidRect> rects;
    if (IsBefore(b.CharPos(), a.CharPos()))
        std::swap(a, b);
    // Both ends are resolved anew, so the lines and pixels the caller's places carried are not
    // relied on.
    a = Resolve(a);
    b = Resolve(b);
    if (!a.paragraphRef || !b.paragraphRef || a.paragraphRef->Lines().empty() || b.paragraphRef->Lines().empty())
        return rects;
    auto add = [&](int32_t left, int32_t right, int32_t top, int32_t height) {
        rects.push_back({left - 1, top, right + 1, top + height});
    };
    auto lineRight = [](const TNXHline& l) { return LineLeft(l) + l.usedWidth; };
    const TNXHparag& pa = *a.paragraphRef;
    const TNXHparag& pb = *b.paragraphRef;
    if (a.paragraph == b.paragraph && a.line == b.line) {
        add(a.x, b.x, a.y, a.lineHeight);
        return rects;
    }
    add(a.x, lineRight(LineOf(pa, a.line)), a.y, a.lineHeight);
    const int aLastLine = a.paragraph == b.paragraph ? b.line - 1 : LineCount(pa) - 1;
    for (int i = a.line + 1; i <= aLastLine; ++i) {
        const TNXHline& l = LineOf(pa, i);
        add(LineLeft(l), lineRight(l), TextTop(pa) + l.top, l.height);
    }
    for (int k = a.paragraph + 1; k < b.paragraph; ++k) {
        const TNXHparag& p = m_box.Paragraph(k);
        const int32_t margin = p.Style().GetTopMargin();
        // Only whole paragraphs in the middle are skipped when out of view; the lines of the two
        // end paragraphs are added wherever they lie.
        if (p.bottom + margin < visibleTop || p.top + margin > visibleTop + visibleHeight)
            continue;
        for (const auto& l : p.Lines())
            add(LineLeft(*l), lineRight(*l), TextTop(p) + l->top, l->height);
    }
    if (a.paragraph != b.paragraph)
        for (int i = 0; i < b.line; ++i) {
            const TNXHline& l = LineOf(pb, i);
            add(LineLeft(l), lineRight(l), TextTop(pb) + l.top, l.height);
        }
    add(LineLeft(LineOf(pb, b.line)), b.x, b.y, b.lineHeight);
    return rects;
}

int TTextNavigator::LineSelectionState(int paragraph, int line, TNXHcharPos end, TNXHcharPos start) const
{
    const TNXHparag* p = ParagraphAt(paragraph);
    if (!p || line < 0 || line >= LineCount(*p))
        return 0;
    const TNXHline& l = LineOf(*p, line);
    const TNXHcharPos lineStart{paragraph, l.first};
    const TNXHcharPos lineEnd{paragraph, l.first + l.count};
    // Line and selection both exclude their end, so merely touching is no overlap. For a line of
    // characters 10 to 19, a selection from 12 to 15 gives 2, 5 to 15 gives 3, 12 to 40 gives 4,
    // and 10 to 20 gives 1. Note that end comes before start in the parameters.
    if (!IsBefore(lineStart, end) || !IsBefore(start, lineEnd))
        return 0;
    const bool startsHere = IsBefore(lineStart, start);
    const bool endsHere = IsBefore(end, lineEnd);
    if (startsHere && endsHere)
        return 2;
    if (endsHere)
        return 3;
    if (startsHere)
        return 4;
    return 1;
}
