/*
 * Draws one paragraph at a time from the records and lines that layout left behind. The painter
 * first resets its per-paragraph state and draws hatching and number, then walks the lines in
 * order, because the current font run, link and highlight carry over from one line into the next.
 * Within a line, characters go out in the longest pieces that share one look; font, link,
 * selection or object changes are handled at the single character where they occur. Horizontal
 * positions come from the stored drawn widths, so text, controls and spelling marks follow the
 * layout rather than fresh canvas measurements.
 */
#include "textengine/uNXHparag_paint.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uAImage.h" // PaletteScreen
#include "foundation/uKoTransCustom_borders.h"
#include "textengine/u3MyFont.h"
#include "textengine/uDragCustomControl.h"
#include "textengine/uInlineControl.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"
#include "textengine/uTextCanvas.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The limit is inclusive: with stored widths adding up to 100, a canvas width of 104 is still
// drawn in one piece, 105 is not.
constexpr int kRemeasureTolerance = 4; // pixels a run may differ before it is re-measured

// Strict order of two places; equal places give false, which lets LineSelectionState reject an
// empty selection with the same test as a reversed one.
bool PlaceBefore(int pa, int ca, int pb, int cb) { return pa < pb || (pa == pb && ca < cb); }

} // namespace

int LineOfChar(const TNXHparag& paragraph, int charIndex)
{
    const auto& lines = paragraph.Lines();
    int line = 0;
    for (int i = 1; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<size_t>(i)]->first <= charIndex)
            line = i;
    return line;
}

TLineSelection LineSelectionState(const TNXHparag& paragraph, int paragraphIndex, int lineIndex,
                                  const TPaintSelection& sel)
{
    if (lineIndex < 0 || lineIndex >= static_cast<int>(paragraph.Lines().size()))
        return lsNone;
    if (!PlaceBefore(sel.startParagraph, sel.startChar, sel.endParagraph, sel.endChar))
        return lsNone;
    // Lines compare as (paragraph, line) pairs.
    const int startLine = paragraphIndex == sel.startParagraph ? LineOfChar(paragraph, sel.startChar) : 0;
    // The 0 for another paragraph is only a filler: each use of startLine and endLine below also
    // requires the matching paragraph index.
    const int endLine = paragraphIndex == sel.endParagraph ? LineOfChar(paragraph, sel.endChar) : 0;
    const bool afterStart = paragraphIndex > sel.startParagraph ||
                            (paragraphIndex == sel.startParagraph && lineIndex > startLine);
    const bool atStart = paragraphIndex == sel.startParagraph && lineIndex == startLine;
    const bool beforeEnd = paragraphIndex < sel.endParagraph ||
                           (paragraphIndex == sel.endParagraph && lineIndex < endLine);
    const bool atEnd = paragraphIndex == sel.endParagraph && lineIndex == endLine;
    // Must come before the two tests for a single boundary. A selection ending exactly at a line's
    // first character still yields lsEnds for that line; PaintLine then takes the highlight off
    // before drawing anything.
    if (atStart && atEnd)
        return lsStartsEnds;
    if (atStart && beforeEnd)
        return lsStarts;
    if (atEnd && afterStart)
        return lsEnds;
    if (afterStart && beforeEnd)
        return lsWhole;
    return lsNone;
}

// The absolute value matters because font heights can be negative: position 1 with height -16
// gives 8 pixels down.
int32_t VerticalPositionOffset(uint8_t position, int32_t fontHeight)
{
    return position == 1 ? std::abs(fontHeight) / 2 : 0;
}

TParagraphPainter::TParagraphPainter(TParagraphBox& box, TTextCanvas& canvas) : m_box(box), m_canvas(canvas) {}

TColor TParagraphPainter::TextColor(TColor color) const
{
    return PaletteScreen() ? PaletteRelative(color) : color;
}

// The font of a run, or of the paragraph when run is null: zoomed, in the
// book's character set; the vertical offset follows its position.
void TParagraphPainter::SelectFontOf(const TNXHFontStyle* run)
{
    TMyFont font;
    if (run)
        font.Assign(*run);
    else
        font.Assign(m_paragraph->Style());
    TMeasureFont mf;
    mf.Name = font.Name;
    mf.Size = ZoomFontSize(font.Size);
    mf.Style = font.Style;
    mf.Color = TextColor(font.Color);
    // Character set 1 is the default set and leaves the one in the measuring font untouched.
    if (TNXHset* book = m_box.Book())
        if (const uint8_t cs = book->GetFontCharSet(); cs != 1)
            mf.Charset = cs;
    m_canvas.SelectFont(mf);
    // Reads the height of the font just selected, so it has to follow SelectFont.
    m_verticalOffset = VerticalPositionOffset(font.Position, m_canvas.FontHeight());
    // Kerning must not be measured across a font change, so the next character counts as having no
    // predecessor.
    m_previousChar = -1;
}

// Relies on m_currentRun being kept up to date even while a link look hides the run's font; an
// index out of range falls back to the paragraph's own font.
void TParagraphPainter::RestoreFont()
{
    const auto& runs = m_paragraph->FontRuns();
    const bool inRun = m_currentRun >= 0 && m_currentRun < static_cast<int>(runs.size());
    SelectFontOf(inRun ? runs[static_cast<size_t>(m_currentRun)].get() : nullptr);
}

void TParagraphPainter::ApplyLinkLook()
{
    TMeasureFont font = m_canvas.Font();
    // The link style toggles bits instead of adding them: text style bits 3 with link bits 1 leave
    // 2. Applying it twice would cancel it, so the caller selects a plain font again before a
    // second application.
    font.Style = TFontStyles::FromBits(uint8_t(font.Style.Bits() ^ m_linkStyle));
    font.Color = TextColor(m_linkColorInUse);
    if (m_linkSize > 0)
        font.Size = ZoomFontSize(m_linkSize);
    m_canvas.SelectFont(font);
    m_previousChar = -1;
}

// Solid brush in the highlight colour and the highlight text colour; the
// colour of the text is kept for the end of the highlight.
void TParagraphPainter::HighlightOn()
{
    // The highlight may already be on from the previous line. Saving again then would store the
    // highlight text colour as the text's own.
    if (!m_highlight)
        m_savedColor = m_canvas.Font().Color;
    m_highlight = true;
    m_canvas.SetBrush({clHighlight, TBrushStyle::bsSolid});
    m_canvas.SetFontColor(clHighlightText);
}

void TParagraphPainter::HighlightOff()
{
    m_highlight = false;
    // A clear brush lets the following text be drawn without a filled background.
    m_canvas.SetBrush({m_canvas.Brush().Color, TBrushStyle::bsClear});
    m_canvas.SetFontColor(TextColor(m_savedColor));
}

// A font selected while the highlight is on keeps its colour for later and
// shows the highlight text colour now.
void TParagraphPainter::AfterFontChange()
{
    if (!m_highlight)
        return;
    m_savedColor = m_canvas.Font().Color;
    m_canvas.SetFontColor(clHighlightText);
}

// Width of c including its kerning with the previous character: if "A" is 10 wide and "AV" is 18,
// V gets 8.
int32_t TParagraphPainter::RemeasureChar(char c)
{
    int32_t width;
    if (m_previousChar < 0) {
        width = m_canvas.TextWidth(&c, 1);
    } else {
        const char pair[2] = {static_cast<char>(m_previousChar), c};
        width = m_canvas.TextWidth(pair, 2) - m_canvas.TextWidth(pair, 1);
    }
    // Going through unsigned char keeps bytes above 127 from turning negative and being taken for
    // the "none" value -1.
    m_previousChar = static_cast<unsigned char>(c);
    return width;
}

void TParagraphPainter::PaintParagraph(TNXHparag& paragraph, int paragraphIndex)
{
    m_paragraph = &paragraph;
    m_paragraphIndex = paragraphIndex;
    const TNXHParaStyle& style = paragraph.Style();
    m_textTop = paragraph.top + style.GetTopMargin();

    // Header and footer paragraphs of an editable page are hatched.
    if (!m_box.ReadOnly() && !m_box.IsCellBox() &&
        (paragraph.kind == kParagHeader || paragraph.kind == kParagFooter)) {
        // Reaches slightly beyond the paragraph: top 100 and bottom 140 give a band from 98 to
        // 141. The two opposite diagonals are laid over each other.
        const TRect band{0, paragraph.top - 2, m_box.Width(), paragraph.bottom + 1};
        m_canvas.SetPen({m_canvas.Pen().Color, m_canvas.Pen().Width, TPenStyle::psClear});
        m_canvas.SetBrush({clBtnHighlight, TBrushStyle::bsFDiagonal});
        m_canvas.FillRect(band);
        m_canvas.SetBrush({clBtnShadow, TBrushStyle::bsBDiagonal});
        m_canvas.FillRect(band);
        m_canvas.SetPen({clWhite, 1, TPenStyle::psSolid});
    }

    m_currentRun = -1;
    // Selected before PaintNumber, which draws in the paragraph's font and not in that of its
    // first run.
    SelectFontOf(nullptr);

    m_linkColor = style.GetLinkColor();
    m_linkSize = style.GetLinkSize();
    m_linkStyle = style.GetLinkStyle().Bits();
    m_linkColorInUse = m_linkColor;

    m_highlight = false;
    m_selectionCounts = false;
    if (m_selection) {
        m_savedColor = m_canvas.Font().Color;
        // Equal start and end places are a bare caret, for which no line needs its selection state
        // worked out.
        m_selectionCounts = m_selection->startParagraph != m_selection->endParagraph ||
                            m_selection->startChar != m_selection->endChar;
    }

    m_canvas.SetBrush({m_canvas.Brush().Color, TBrushStyle::bsClear});

    if (!paragraph.Lines().empty())
        PaintNumber();

    m_currentLink = -1;
    m_previousLink = -1;
    m_currentRun = -1;
    // Comes after the number, so an empty paragraph that has a line still shows its number or
    // bullet.
    if (paragraph.text.empty())
        return;
    try {
        for (int i = 0; i < static_cast<int>(paragraph.Lines().size()); ++i)
            PaintLine(i);
    } catch (const std::exception&) {
        // The rest of this paragraph stays unpainted; the box goes on.
    }
    // A selection that runs to the paragraph's end or beyond never meets its end character in the
    // loop, and an exception can also leave the highlight on.
    if (m_highlight)
        HighlightOff();
}

void TParagraphPainter::PaintNumber()
{
    const TNXHParaStyle& style = m_paragraph->Style();
    const uint8_t numbering = style.GetNumbering();
    if (numbering != 6 && numbering != 10)
        return;
    // The style's own values: the paragraph's rules for numbered indents
    // and the cell padding do not apply to the number.
    const int32_t f = style.GetFirstIndent();
    const int32_t m = style.GetLeftMargin();
    const TNXHline& first = *m_paragraph->Lines().front();
    // Puts the number on the first line's base line, using the first record's ascent. The closing
    // record makes front() valid even without text.
    const int32_t y = m_textTop + first.top + first.ascent - m_paragraph->Records().front().ascent;
    if (numbering == 6) {
        const std::string text = std::to_string(m_paragraph->listNumber) + ". ";
        const int width = m_canvas.TextWidth(text.data(), static_cast<int>(text.size()));
        // A negative indent hangs the number in the indent; otherwise it sits at the margin if it
        // fits the indent, or ends at the margin if not. With margin 40 and width 18: indent -20
        // gives 20, indent 0 gives 22, indent 30 gives 40.
        const int32_t x = f < 0 ? m + f : (width > f ? m - width : m);
        m_canvas.TextOut(x, y, text);
    } else {
        const int32_t x = f < 0 ? m + f : (f < 10 ? m - 10 : m);
        TMeasureFont font = m_canvas.Font();
        const std::string name = font.Name;
        font.Name = "Wingdings";
        m_canvas.SelectFont(font);
        m_canvas.TextOut(x, y, "w");
        // The font goes back to its former name, since the first characters may start no run and
        // rely on the paragraph font still being selected.
        font.Name = name;
        m_canvas.SelectFont(font);
    }
}

void TParagraphPainter::PaintLine(int lineIndex)
{
    TNXHparag& p = *m_paragraph;
    const TNXHline& line = *p.Lines()[static_cast<size_t>(lineIndex)];
    auto& records = p.Records();
    const std::string& text = p.text;
    int x = line.alignOffset + line.indent;
    const int baseLine = m_textTop + line.top + line.ascent;
    const int first = std::max(0, line.first);
    // The text length keeps the closing record out, as it has no character to draw.
    const int end = std::min({line.first + line.count, static_cast<int>(records.size()), p.TextLength()});

    TLineSelection state =
        m_selectionCounts ? LineSelectionState(p, m_paragraphIndex, lineIndex, *m_selection) : lsNone;
    if (state == lsWhole || state == lsEnds)
        HighlightOn();

    const auto& runs = p.FontRuns();
    int i = first;
    while (i < end) {
        // The three tests run in this order so one character can pass through several states. For
        // a selection from 5 to 8 inside the line, character 5 switches the highlight on and moves
        // to lsEnds, and character 8 switches it off and moves to lsNone.
        if (state == lsStartsEnds && i >= m_selection->startChar) {
            HighlightOn();
            state = lsEnds;
        }
        if (state == lsEnds && i >= m_selection->endChar) {
            HighlightOff();
            state = lsNone;
        }
        if (state == lsStarts && i >= m_selection->startChar) {
            HighlightOn();
            state = lsWhole;
        }

        // A plain run: characters that change nothing, drawn in one piece.
        if (state == lsNone || state == lsWhole) {
            int j = i;
            int sum = 0;
            while (j < end) {
                const TNXHcharRec& r = records[static_cast<size_t>(j)];
                // A blank ends the piece because justification may have stretched its drawn width.
                // A character that starts a font run ends it too, and is handled singly below
                // before its followers form the next piece.
                if (r.fontRun >= 0 || r.linkId != m_currentLink || r.object >= 0 || text[static_cast<size_t>(j)] == ' ')
                    break;
                sum += r.drawnWidth;
                ++j;
            }
            if (j > i) {
                const int y = baseLine + m_verticalOffset - records[static_cast<size_t>(i)].ascent;
                const int measured = m_canvas.TextWidth(text.data() + i, j - i);
                if (std::abs(measured - sum) <= kRemeasureTolerance) {
                    m_canvas.TextOut(x, y, std::string_view(text).substr(static_cast<size_t>(i), static_cast<size_t>(j - i)));
                } else {
                    int cx = x;
                    for (int k = i; k < j; ++k) {
                        const char c = text[static_cast<size_t>(k)];
                        m_canvas.TextOut(cx, y, std::string_view(&c, 1));
                        const int32_t w = RemeasureChar(c);
                        records[static_cast<size_t>(k)].width = w;
                        // Both widths may take the same value here, since a piece contains no
                        // blank and only blanks carry spread space.
                        records[static_cast<size_t>(k)].drawnWidth = w;
                        cx += w;
                    }
                }
                x += sum; // the widths layout and hit testing used
                i = j;
                continue;
            }
        }

        const TNXHcharRec& r = records[static_cast<size_t>(i)];
        const bool startsRun = r.fontRun >= 0 && r.fontRun < static_cast<int>(runs.size());
        if (startsRun) {
            // Inside a link with a size of 0 or more, the link look stays as it is and the new run
            // is merely remembered for RestoreFont. With a negative size the run's font is
            // selected and the link look applied on top of it.
            if (!(m_currentLink != -1 && m_linkSize >= 0)) {
                SelectFontOf(runs[static_cast<size_t>(r.fontRun)].get());
                m_currentRun = r.fontRun;
                AfterFontChange();
            } else {
                m_currentRun = r.fontRun;
            }
        }
        if (r.linkId != m_currentLink || (startsRun && (m_currentLink == -1 || m_linkSize < 0))) {
            m_currentLink = r.linkId;
            if (m_currentLink == -1) {
                RestoreFont();
                m_linkColorInUse = m_linkColor;
            } else {
                // Moving straight from one link to another needs the plain font first, or the
                // second toggle would act on the first link's look.
                if (m_previousLink != -1 && m_previousLink != m_currentLink)
                    RestoreFont();
                ApplyLinkLook();
            }
            m_previousLink = m_currentLink;
            AfterFontChange();
        }

        if (TNXHoggetto* object = p.ObjectOf(i)) {
            QObject* control = object->Control();
            if (!control)
                return; // the rest of the line waits for its control
            // A table stands below the room its line keeps above it.
            const TTableControl* table = TableControlOf(object);
            PlaceControl(*object, *control, x,
                         m_textTop + line.top + line.ascent - r.ascent + (table ? table->RoomAbove() : 0));
        } else {
            m_canvas.TextOut(x, baseLine + m_verticalOffset - r.ascent, std::string_view(text).substr(static_cast<size_t>(i), 1));
        }
        x += r.drawnWidth;
        ++i;
    }

    if (!p.spelling.empty())
        PaintSpelling(line, first, end, baseLine);
}

void TParagraphPainter::PlaceControl(TNXHoggetto& object, QObject& control, int x, int top)
{
    auto* widget = qobject_cast<QWidget*>(&control);
    const bool hidden = widget && widget->isHidden();
    // Controls are not moved on every paint: only on request, or when hidden while no border is
    // being dragged.
    if (object.FocusWhenPlaced() || object.PlaceControl() || (hidden && !DragBorderSizing())) {
        object.SetPlaceControl(false);
        if (widget) {
            // Qt hides a widget and moves it to the origin when its parent changes, so the move
            // and the later show() must follow.
            if (m_host && widget->parentWidget() != m_host)
                widget->setParent(m_host);
            widget->move(x, top);
        }
        const TControlKind kind = ControlKindFor(object.Type(), object.Subtype());
        if (kind == TControlKind::Floating || kind == TControlKind::Memo)
            if (auto* inline_ = dynamic_cast<TInlineControl*>(&control))
                inline_->ApplyObject();
        if (widget)
            widget->show();
        // A form field placed for typing takes the focus, once the painting
        // is over: a focus change selects and unselects controls, which
        // shows and takes away their handles, and the widgets being painted
        // must stay as they are until they are flushed to the screen.
        auto* visual = dynamic_cast<TDragCustomControl*>(&control);
        if (visual && kind != TControlKind::Table && object.FocusWhenPlaced() &&
            visual->focusPolicy() != Qt::NoFocus && visual->isEnabled() && visual->isVisible()) {
            QMetaObject::invokeMethod(
                visual,
                [placed = QPointer<QWidget>(visual)] {
                    // The call runs later from the event queue. The QPointer is null if the widget
                    // was destroyed meanwhile, and its state may have changed, so both are tested
                    // again.
                    if (placed && placed->isVisible() && placed->isEnabled())
                        placed->setFocus();
                },
                Qt::QueuedConnection);
            visual->move(x, visual->y());
            object.SetPlaceControl(false);
            object.SetFocusWhenPlaced(false);
        }
    }
    // Done on every paint, moved or not, so the control's borders follow the selection.
    if (auto* drag = dynamic_cast<TDragCustomControl*>(&control))
        drag->Borders().SetMarked(m_highlight);
}

// Every stretch of characters flagged "!" is underlined by two dotted red
// lines, one and two pixels below the base line.
void TParagraphPainter::PaintSpelling(const TNXHline& line, int first, int end, int baseLine)
{
    const TNXHparag& p = *m_paragraph;
    const auto& records = p.Records();
    auto underline = [&](int from, int to) {
        m_canvas.SetPen({TextColor(clRed), 1, TPenStyle::psDot});
        m_canvas.MoveTo(from, baseLine + 2);
        m_canvas.LineTo(to, baseLine + 2);
        m_canvas.MoveTo(from + 2, baseLine + 1);
        m_canvas.LineTo(to, baseLine + 1);
    };
    // Starts where PaintLine starts and advances by the same drawn widths, which keeps the marks
    // under their characters.
    int x = line.alignOffset + line.indent;
    int stretchStart = 0;
    bool inStretch = false;
    for (int i = first; i < end; ++i) {
        // The flags may be shorter than the text; characters past their end count as unflagged.
        const bool flagged = i < static_cast<int>(p.spelling.size()) && p.spelling[static_cast<size_t>(i)] == '!';
        if (flagged && !inStretch) {
            stretchStart = x;
            inStretch = true;
        } else if (!flagged && inStretch) {
            underline(stretchStart, x);
            inStretch = false;
        }
        x += records[static_cast<size_t>(i)].drawnWidth;
    }
    // Closes a stretch that reaches the line's end. A flagged word broken over two lines gets one
    // underline on each.
    if (inStretch)
        underline(stretchStart, x);
}
