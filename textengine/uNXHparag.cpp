/*
 * Gives a paragraph its measurements, its margins and its dealings with embedded objects.
 * Characters and their records share one index; a record may name an entry of the object list, and
 * ObjectOf follows that path for the methods that ask what stands at a character. Widths come from
 * the box's shared measurer, so SelectMeasureFont has to run before MeasureChar. The collecting
 * methods walk a range or the object list and call themselves on the paragraphs inside table
 * cells, which brings in nested tables too.
 */
#include "textengine/uNXHparag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uParagraphBox.h"
#include "textengine/uTextMeasurer.h"

#include <QObject>
#include <algorithm>

namespace {

bool Contains(const std::vector<TNXHoggetto*>& list, const TNXHoggetto* o)
{
    return std::find(list.begin(), list.end(), o) != list.end();
}

// Null is dropped here, so callers can pass the result of a lookup unchecked. The list keeps the
// order of first appearance.
void AppendOnce(std::vector<TNXHoggetto*>& list, TNXHoggetto* o)
{
    if (o && !Contains(list, o))
        list.push_back(o);
}

} // namespace

// Null for no object, for an object of another type and for a table without a table control, so
// callers need to test the result alone.
TTableControl* TableControlOf(const TNXHoggetto* object)
{
    if (!object || object->Type() != T(TOggettiHel::tabellaHtml))
        return nullptr;
    return dynamic_cast<TTableControl*>(object->Control());
}

// Goes row by row and skips positions without a cell. It does not enter tables nested in the
// cells; a callback that needs them has to recurse itself.
void ForEachCellParagraph(TTableControl& table, const std::function<void(TNXHparag&)>& f)
{
    const int rows = table.GetRowCount();
    const int cols = table.GetColCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (TParagraphBox* cell = table.GetCell(r, c))
                for (int i = 0; i < cell->ParagraphCount(); ++i)
                    f(cell->Paragraph(i));
}

// Leaves the font selected in the box's measurer, and later widths depend on it until another font
// is selected.
TTextMetrics SelectMeasureFont(TParagraphBox& box, const TMyFont& font)
{
    TMeasureFont mf;
    mf.Name = font.Name;
    mf.Size = ZoomFontSize(font.Size);
    mf.Style = font.Style;
    mf.Color = font.Color;
    if (TNXHset* book = box.Book())
        if (const uint8_t cs = book->GetFontCharSet(); cs != 1)
            mf.Charset = cs;
    TTextMeasurer& m = box.Measurer();
    m.SelectFont(mf);
    TTextMetrics tm = m.GetTextMetrics();
    // With a height of 16, position 1 gives a height of 24; position 2 keeps 16 and adds 8 to the
    // ascent.
    if (font.Position == 1)
        tm.tmHeight += tm.tmHeight / 2;
    else if (font.Position == 2)
        tm.tmAscent += tm.tmHeight / 2;
    return tm;
}

// --- TNXHline ----------------------------------------------------------------

TNXHline::TNXHline(TNXHparag* owner) : paragraph(owner)
{
    if (owner)
        indent = owner->GetLeftMargin();
}

// --- TNXHparag ---------------------------------------------------------------

TNXHparag::TNXHparag(TParagraphBox* box) : m_box(box), m_style(std::make_unique<TNXHParaStyle>()) {}

// Frees what the anchored objects own or are. The search for an earlier entry compares addresses
// and never reads an object that may already be deleted.
TNXHparag::~TNXHparag()
{
    for (size_t i = 0; i < m_objects.size(); ++i) {
        TNXHoggetto* o = m_objects[i];
        // An object anchored twice is freed once.
        if (!o || std::find(m_objects.begin(), m_objects.begin() + static_cast<std::ptrdiff_t>(i), o) !=
                      m_objects.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        if (o->Registered())
            delete o->Control(); // the book keeps the object
        else
            delete o;            // its control goes with it
    }
}

// Lines are held by pointer, so the returned reference stays valid while more lines are added; the
// markup reader relies on this. A left margin of 30 and a first indent of -10 start the line at
// 20.
TNXHline& TNXHparag::AddLine()
{
    auto line = std::make_unique<TNXHline>(this);
    line->indent = GetLeftMargin() + GetFirstIndent();
    m_lines.push_back(std::move(line));
    return *m_lines.back();
}

int32_t TNXHparag::WithPadding(int32_t value) const
{
    return m_box && m_box->IsCellBox() ? value + m_box->CellPadding() : value;
}

int32_t TNXHparag::GetLeftMargin() const { return WithPadding(m_style->GetLeftMargin()); }
int32_t TNXHparag::GetRightMargin() const { return WithPadding(m_style->GetRightMargin()); }

// A negative indent is dropped when the paragraph is numbered: -20 gives 0 with numbering and
// stays -20 without. AddLine and GetFirstLineWidth both use this value, so start and width of the
// first line agree.
int32_t TNXHparag::GetFirstIndent() const
{
    const int32_t indent = m_style->GetFirstIndent();
    if (indent < 0 && m_style->GetNumbering() != 0)
        return 0;
    return indent;
}

// A layout width of 500 with margins of 40 and 30 and an indent of 20 leaves 410. Nothing is
// clamped, so a narrow layout can give a negative width.
int32_t TNXHparag::GetFirstLineWidth() const
{
    return layoutWidth - GetLeftMargin() - GetRightMargin() - GetFirstIndent();
}

// In a cell the style's top margin plus the padding counts. Elsewhere a top margin set in the
// style gives 0 here, and without one the book's global margin is used; -1 stands for no such
// margin and gives 8, while a global margin of 0 stays 0.
int32_t TNXHparag::GetTopSpace() const
{
    if (m_box && m_box->IsCellBox())
        return WithPadding(m_style->GetTopMargin());
    if (m_style->GetTopMargin() != 0)
        return 0;
    int32_t margin = -1;
    if (m_box)
        if (TNXHset* book = m_box->Book())
            margin = book->GetGlobalMargin();
    return margin == -1 ? 8 : margin;
}

// Needs a box. It changes the measurer's font as a side effect, so characters measured afterwards
// need their own font selected again.
TTextMetrics TNXHparag::UpdateDefaultLineHeight()
{
    TMyFont font;
    font.Assign(*m_style);
    font.Position = 0; // the plain height of the font
    const TTextMetrics tm = SelectMeasureFont(*m_box, font);
    defaultLineHeight = tm.tmHeight;
    return tm;
}

// The width is what the character adds after its predecessor, so kerning is included: if a pair
// measures 19 and its first character 10, the result is 9. Pass a negative `previous` at the start
// of a run or after a change of font.
int32_t TNXHparag::MeasureChar(char c, int& previous)
{
    TTextMeasurer& m = m_box->Measurer();
    int32_t width;
    if (previous < 0) {
        width = m.TextWidth(&c, 1);
    } else {
        const char pair[2] = {static_cast<char>(previous), c};
        width = m.TextWidth(pair, 2) - m.TextWidth(pair, 1);
    }
    // Stored unsigned, or a byte above 127 would turn negative where char is signed and be taken
    // for "no previous character".
    previous = static_cast<unsigned char>(c);
    return width;
}

void TNXHparag::Invalidate()
{
    if (m_box)
        m_box->InvalidateTransparent(0, top, m_box->Width(), bottom + 1);
}

// Shifts the paragraph's own band and has its objects placed anew; the lines are not touched.
void TNXHparag::MoveBy(int32_t delta)
{
    if (delta == 0)
        return;
    top += delta;
    bottom += delta;
    for (TNXHoggetto* o : m_objects) {
        if (!o)
            continue;
        o->SetPlaceControl(true);
        if (m_box && o->Control())
            m_box->ParkControl(*o);
    }
}

// Both indexes are checked, so a position outside the records or a record that names no entry
// gives null. An entry of the list may itself be null.
TNXHoggetto* TNXHparag::ObjectOf(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return nullptr;
    const int32_t o = m_records[static_cast<size_t>(index)].object;
    if (o < 0 || o >= static_cast<int32_t>(m_objects.size()))
        return nullptr;
    return m_objects[static_cast<size_t>(o)];
}

// True only when the table is anchored at the very first character; one further along does not
// count.
bool TNXHparag::IsTableParagraph() const
{
    const TNXHoggetto* o = ObjectOf(0);
    return o && !text.empty() && text[0] == ' ' && o->Type() == T(TOggettiHel::tabellaHtml);
}

TTableControl* TNXHparag::GetTable() const
{
    return IsTableParagraph() ? TableControlOf(ObjectOf(0)) : nullptr;
}

bool TNXHparag::HasObjectAt(int index) const
{
    return ObjectOf(index) != nullptr;
}

// With link ids -1, 7, 7, 7, -1, index 2 gives start 1, end 4 and returns 7. Neighbouring links
// with the same id come out as one range. When -1 is returned, `start` and `end` are left unset.
int32_t TNXHparag::GetLinkRange(int index, int& start, int& end) const
{
    const int length = TextLength();
    if (index < 0 || index >= length || index >= static_cast<int>(m_records.size()))
        return -1;
    const int32_t id = m_records[static_cast<size_t>(index)].linkId;
    if (id == -1)
        return -1;
    int s = index;
    while (s > 0 && m_records[static_cast<size_t>(s - 1)].linkId == id)
        --s;
    int e = index + 1;
    while (e < length && e < static_cast<int>(m_records.size()) && m_records[static_cast<size_t>(e)].linkId == id)
        ++e;
    start = s;
    end = e;
    return id;
}

// An object's number comes before those of its table's cells, and repeats are kept. The range
// applies to this paragraph; cell paragraphs are taken whole.
void TNXHparag::CollectObjectUndoIndexes(std::vector<int32_t>& list, int from, int to) const
{
    const int records = static_cast<int>(m_records.size());
    if (to == -1)
        to = TextLength();
    to = std::min(to, records);
    for (int i = std::max(from, 0); i < to; ++i) {
        TNXHoggetto* o = ObjectOf(i);
        if (!o)
            continue;
        list.push_back(o->GetControlNumber());
        if (TTableControl* table = TableControlOf(o))
            ForEachCellParagraph(*table, [&](TNXHparag& p) { p.CollectObjectUndoIndexes(list, 0, -1); });
    }
}

// Walks the object list, not a range of characters, and takes out one occurrence per entry;
// numbers missing from the list are passed over.
void TNXHparag::RemoveObjectUndoIndexes(std::vector<int32_t>& list) const
{
    for (TNXHoggetto* o : m_objects) {
        if (!o)
            continue;
        auto it = std::find(list.begin(), list.end(), o->GetControlNumber());
        if (it != list.end())
            list.erase(it);
        if (TTableControl* table = TableControlOf(o))
            ForEachCellParagraph(*table, [&](TNXHparag& p) { p.RemoveObjectUndoIndexes(list); });
    }
}

// Objects are listed at each anchor, repeats included, while pictures and links are listed once.
void TNXHparag::CollectReferencedObjects(TReferencedObjects& refs, int from, int to) const
{
    const int length = TextLength();
    if (to == -1 || to > length)
        to = length;
    to = std::min(to, static_cast<int>(m_records.size()));
    for (int i = std::max(from, 0); i < to; ++i) {
        const TNXHcharRec& r = m_records[static_cast<size_t>(i)];
        if (TNXHoggetto* o = ObjectOf(i)) {
            refs.objects.push_back(o);
            if (TTableControl* table = TableControlOf(o)) {
                AppendOnce(refs.pictures, table->BackgroundPicture());
                const int rows = table->GetRowCount();
                const int cols = table->GetColCount();
                // The pictures belong to the cell boxes, which the walk over cell paragraphs does
                // not hand out, hence this separate loop.
                for (int row = 0; row < rows; ++row)
                    for (int col = 0; col < cols; ++col)
                        if (TParagraphBox* cell = table->GetCell(row, col))
                            AppendOnce(refs.pictures, cell->BackgroundPicture());
                ForEachCellParagraph(*table, [&](TNXHparag& p) { p.CollectReferencedObjects(refs, 0, -1); });
            }
        }
        // The top byte of an id is its kind, and 111 is the kind the reader translates through its
        // id maps: 0x6F000005 shifted by 24 gives 111. The cast keeps the shift from dragging the
        // sign along.
        if (r.linkId != -1 && (static_cast<uint32_t>(r.linkId) >> 24) == 111 && m_box)
            AppendOnce(refs.links, m_box->ResolveId(r.linkId));
    }
}

// Enters cells through GetTable, so a table counts when it stands first in its paragraph.
void TNXHparag::CollectStyles(std::vector<TNXHoggetto*>& list) const
{
    AppendOnce(list, m_style->Base());
    if (TTableControl* table = GetTable())
        ForEachCellParagraph(*table, [&](TNXHparag& p) { p.CollectStyles(list); });
}
