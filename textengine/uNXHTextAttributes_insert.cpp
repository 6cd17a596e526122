// The commands that add to the text: paragraph breaks, typed characters,
// embedded objects, linked paragraphs and an index of linked entries.
#include "textengine/uNXHTextAttributes.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/uConvert.h"
#include "textengine/u3MyFont.h"
#include "textengine/uInlineControl.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uTextMeasurer.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// Typographic quotes of the book's code page.
constexpr unsigned char kOpenSingle = 145, kCloseSingle = 146, kOpenDouble = 147, kCloseDouble = 148;

bool AutoQuotes(TNXHbox& box)
{
    // Without a view the answer is false, and quotes go into the text as typed.
    TPageViewServices* view = box.GetFrameSet();
    return view && view->AutoEngQuote();
}

// A straight quote typed after `previous` (-1: at the paragraph start).
char TypographicQuote(char c, int previous)
{
    // At the paragraph start a double quote becomes 147; after a letter such as 'a' it becomes
    // 148. The codes compare as positive numbers, so the caller must pass the previous character
    // unsigned.
    const bool opening = previous < 0 || previous == ' ' || previous == kCloseSingle || previous == kCloseDouble;
    if (c == '"')
        return static_cast<char>(opening ? kOpenDouble : kCloseDouble);
    return static_cast<char>(opening ? kOpenSingle : kCloseSingle);
}

// A command link that opens the object's page, kept by the box's page as
// a page-local link; its page-local id.
int32_t AddIndexLink(TNXHbox& box, TNXHoggetto& target, int mode, const std::string& frameName)
{
    // -1 is the "no link" id that character records use, so a box without a page still gets its
    // index entry, as plain text.
    TPageSurfaceServices* page = box.Page();
    if (!page)
        return -1;
    TNXHoggetto link;
    link.SetOwner(target.Owner());
    link.SetType(TOggettiHel::speclink);
    link.Delete();
    link.InitAsNew();
    TObjectRecord& r = link.Rec();
    r.Set(RecCommand::Kind, RecCommand::GoToPage);
    r.Set(RecCommand::Anchor, -1);
    r.Set(RecCommand::ShowAs, 0);
    // The target is stored under its page-local id, not under the id that GetId gives.
    r.Set(RecCommand::Target, page->PageLocalId(target));
    // Frame mode names the window that opens the page: an empty name takes the default one, and
    // the name is cut to 19 characters. In other modes the name is cleared.
    if (mode == kIndexLinkFrame) {
        r.Set(RecCommand::WindowMode, 1);
        r.Set(RecCommand::WindowName, (frameName.empty() ? std::string("vorta_default") : frameName).substr(0, 19));
    } else {
        r.Set(RecCommand::WindowMode, 0);
        r.Set(RecCommand::WindowName, std::string());
    }
    return page->AddPageLocalLink(link);
}

} // namespace

// --- SplitParagraph -------------------------------------------------------------------

TNXHparag& TNXHTextAttributes::SplitParagraph(int k, int c)
{
    // Callers pass a valid k and a c within 0..TextLength, since nothing is checked here. Undo,
    // reflow and the caret are left to them as well.
    TNXHboxModel& model = m_box.Model();
    TNXHparag& p = model.Paragraph(k);
    auto made = std::make_unique<TNXHparag>(&model);
    // Taken before the unique_ptr is moved into the list. The paragraph itself stays where it is
    // on the heap, so this reference is still good when it is returned.
    TNXHparag& next = *made;
    next.kind = p.kind;
    next.Style().Assign(p.Style());
    // The font goes over the copied style, so m_font must already hold the font at the break;
    // BreakParagraphAtCaret fills it with GetFontAt just before.
    next.Style().Assign(*m_font);
    next.AddLine();

    auto& records = p.Records();
    auto& runs = p.FontRuns();
    auto& objects = p.Objects();
    // A paragraph has one record more than it has characters; the last one closes it. Both halves
    // end up with a copy of this record, so its font run is dropped first: a run has a single
    // owner and could not serve two paragraphs.
    TNXHcharRec& closing = records.back();
    if (closing.fontRun >= 0) {
        if (closing.fontRun < static_cast<int32_t>(runs.size()))
            runs[static_cast<size_t>(closing.fontRun)].reset();
        closing.fontRun = -1;
    }
    // The characters from c on take their runs and objects along, under
    // the same slot numbers.
    next.FontRuns().resize(runs.size());
    // With equal slot counts the copied records need no renumbering. Slots whose content belongs
    // to the other half stay null on either side, so a slot number may lead to an empty slot.
    next.Objects().assign(objects.size(), nullptr);
    const int length = p.TextLength();
    for (int i = c; i < length; ++i) {
        const TNXHcharRec& r = records[static_cast<size_t>(i)];
        if (r.fontRun >= 0 && r.fontRun < static_cast<int32_t>(runs.size()))
            next.FontRuns()[static_cast<size_t>(r.fontRun)] = std::move(runs[static_cast<size_t>(r.fontRun)]);
        if (r.object >= 0 && r.object < static_cast<int32_t>(objects.size())) {
            next.Objects()[static_cast<size_t>(r.object)] = objects[static_cast<size_t>(r.object)];
            objects[static_cast<size_t>(r.object)] = nullptr;
        }
    }
    // Copy first, then erase. Breaking "abcd" at 1 gives the new paragraph the records of b, c, d
    // and the closing one; the old keeps a and its own closing record, because the erase stops one
    // short of the end.
    next.Records().assign(records.begin() + c, records.end());
    records.erase(records.begin() + c, records.end() - 1);
    next.text = p.text.substr(static_cast<size_t>(c));
    p.text.resize(static_cast<size_t>(c));
    p.spelling.clear();

    auto& paragraphs = model.Paragraphs();
    paragraphs.insert(paragraphs.begin() + k + 1, std::move(made));

    return next;
}

// --- InsertParagraphBreak ------------------------------------------------------------

void TNXHTextAttributes::InsertParagraphBreak()
{
    if (m_box.Selection().hasSelection)
        DeleteSelection();
    // Saved before the break, while the paragraph is still whole. The returned step is kept
    // because the places to select again are known only afterwards.
    TboBackup* step = SaveUndoStep(OwnWords(m_box, "Inserci\xF3n del p\xE1rrafo "));
    const TNXHcharPos at = BreakParagraphAtCaret();
    // A break at {2, 5} records {2, 5} and {3, 0}, the caret places before and after it. A
    // negative paragraph means that nothing was split.
    if (at.paragraph >= 0)
        TextUndo::SetRestoreSelection(step, at, {at.paragraph + 1, 0});
}

// Splits at the caret, reflows and moves the caret to the start of the second half, but saves no
// undo step. That lets InsertLinkedParagraph and InsertIndex cover the break and their own
// paragraphs with one step. Returns the place of the split, or paragraph -1 when the caret stands
// in none.
TNXHcharPos TNXHTextAttributes::BreakParagraphAtCaret()
{
    ClearFlags();
    TNXHboxModel& model = m_box.Model();
    TBoxUpdate update(model);

    const TNXHcharPos caret = CaretPlace();
    const int k = caret.paragraph;
    TNXHparag* pp = model.ParagraphAt(k);
    if (!pp)
        return {-1, 0};
    TNXHparag& p = *pp;
    const int c = std::clamp(caret.character, 0, p.TextLength());
    int32_t link = -1;
    // Must come before SplitParagraph, which reads m_font for the new paragraph's style.
    GetFontAt(*m_font, link, kPlaceBeforeCaret);
    // The extent the paragraph had while whole; the split and the reflow change it, so it is read
    // now and handed to ReflowRange.
    const int32_t oldTop = p.top;
    const int32_t oldBottom = p.bottom;

    SplitParagraph(k, c).UpdateDefaultLineHeight();

    model.ReflowRange({k, c}, {k + 1, 0}, false, oldBottom + 1, oldTop);
    m_box.StoreSelection({k + 1, 0}, {k + 1, 0});
    m_box.Caret().SetCaretVisible(true);
    return {k, c};
}

// --- InsertChar --------------------------------------------------------------------------

bool TNXHTextAttributes::InsertChar(char c)
{
    deleting = false;
    bool newStep = false;
    // While typing is set, further characters join the undo step of the first one. Only that first
    // character deletes the selection and saves a step.
    if (!typing) {
        if (m_box.Selection().hasSelection)
            DeleteSelection();
        newStep = true;
        typing = true;
    }
    TNXHboxModel& model = m_box.Model();
    TNXHcharPos caret = CaretPlace();
    if (TNXHparag* p = model.ParagraphAt(caret.paragraph); p && p->IsTableParagraph()) {
        // Nothing is typed beside a table: a paragraph opens after it, or
        // before it when the caret stands at its start.
        const bool before = caret.character == 0;
        // The split leaves the caret in the second half. From the table's start that half is the
        // table itself and the empty paragraph lies above, hence the line up; from its end the
        // second half is already the new empty paragraph.
        InsertParagraphBreak();
        if (before)
            m_box.CaretLineUp();
        caret = CaretPlace();
    }
    if (newStep)
        SaveUndoStep(OwnWords(m_box, "Inserci\xF3n del texto "));
    TBoxUpdate update(model);

    const int k = caret.paragraph;
    TNXHparag* pp = model.ParagraphAt(k);
    if (!pp)
        return false;
    TNXHparag& p = *pp;
    const int at = std::clamp(caret.character, 0, p.TextLength());
    int32_t link = -1;
    GetFontAt(*m_font, link, kPlaceBeforeCaret);
    auto& records = p.Records();
    TNXHcharRec rec;
    // A new character continues the link of the one before it. At the start it takes the link of
    // record 0, which in an empty paragraph is the closing record, so the index is valid there
    // too.
    rec.linkId = records[static_cast<size_t>(at > 0 ? at - 1 : 0)].linkId;

    if (AnyPending()) {
        // Run A carries the pending values for the new character; run B
        // keeps the font of the characters after it.
        auto before = std::make_unique<TNXHFontStyle>();
        // Copied before the pending values overwrite m_font, since this is the font the following
        // text has to keep.
        before->SetBase(p.Style().Base());
        before->Assign(*m_font);
        if (pendingColorSet)
            m_font->Color = pendingColor;
        if (pendingSizeSet)
            m_font->Size = pendingSize;
        if (pendingFontNameSet)
            m_font->Name = pendingFontName;
        if (pendingStyleSet)
            m_font->Style = TFontStyles::FromBits(pendingStyle);
        if (pendingPositionSet)
            m_font->Position = pendingPosition;
        auto pending = std::make_unique<TNXHFontStyle>();
        pending->SetBase(p.Style().Base());
        pending->Assign(*m_font);
        auto& runs = p.FontRuns();
        runs.push_back(std::move(pending));
        rec.fontRun = static_cast<int32_t>(runs.size() - 1);
        // This record still belongs to the character after the caret, or to the paragraph's end.
        // Typing X in "ab|cd" with a pending style starts run A at X and run B at c; without B, c
        // and d would take on X's font. If a run already starts here, none is added.
        if (records[static_cast<size_t>(at)].fontRun < 0) {
            runs.push_back(std::move(before));
            records[static_cast<size_t>(at)].fontRun = static_cast<int32_t>(runs.size() - 1);
        }
        // The values now live in run A. Left pending, they would open a new run at the next
        // character as well.
        ClearPending();
    }
    // Comes after run A is stored, so the link look affects the measuring but is not written into
    // the character's own font. A link size of 0 or less keeps the font's size.
    if (rec.linkId != -1) {
        // Measured in the paragraph's link look.
        const TNXHParaStyle& style = p.Style();
        m_font->Style = TFontStyles::FromBits(m_font->Style.Bits() | style.GetLinkStyle().Bits());
        m_font->Color = style.GetLinkColor();
        if (style.GetLinkSize() > 0)
            m_font->Size = style.GetLinkSize();
    }
    // Where char is signed, codes above 127 would turn negative and pass for the paragraph start,
    // hence the unsigned cast.
    if ((c == '"' || c == '\'') && AutoQuotes(m_box))
        c = TypographicQuote(c, at > 0 ? static_cast<unsigned char>(p.text[static_cast<size_t>(at - 1)]) : -1);

    // Record i describes character i, so both inserts use the same index.
    records.insert(records.begin() + at, rec);
    p.text.insert(p.text.begin() + at, c);
    p.spelling.clear();

    const TTextMetrics tm = SelectMeasureFont(model, *m_font);
    TTextMeasurer& measurer = model.Measurer();
    int32_t width;
    // Within one font the width includes the kerning with the previous character: if "AV" measures
    // 19 and "A" 10, V gets 9. A character that opens a run has a neighbour in another font, so it
    // is measured alone, as is the first in the paragraph.
    if (rec.fontRun < 0 && at > 0) {
        const char pair[2] = {p.text[static_cast<size_t>(at - 1)], c};
        width = measurer.TextWidth(pair, 2) - measurer.TextWidth(pair, 1);
    } else {
        width = measurer.TextWidth(&c, 1);
    }
    TNXHcharRec& added = records[static_cast<size_t>(at)];
    added.width = added.drawnWidth = width;
    added.height = tm.tmHeight;
    added.ascent = tm.tmAscent;

    Reflow(k, k);
    return true;
}

// --- InsertObject ----------------------------------------------------------------------------

bool TNXHTextAttributes::InsertObject(TNXHoggetto* object, bool takeFocus)
{
    if (!object)
        return false;
    ClearFlags();
    if (m_box.Selection().hasSelection)
        DeleteSelection();
    TNXHboxModel& model = m_box.Model();
    const bool isTable = object->Type() == T(TOggettiHel::tabellaHtml);
    if (isTable) {
        // A table stands alone in an empty paragraph.
        m_box.MarkModified();
        // With the caret in "ab|cd" the first break gives "ab" and "cd". As "cd" is not empty, a
        // second break puts an empty paragraph before it, and the line up moves the caret there.
        // Each break saves its own undo step, ahead of the object's.
        if (CaretPlace().character > 0)
            InsertParagraphBreak();
        TNXHparag* p = model.ParagraphAt(CaretPlace().paragraph);
        if (!p) {
            BookServices::Messages().ShowError("err");
            return false;
        }
        if (p->TextLength() > 0) {
            InsertParagraphBreak();
            m_box.CaretLineUp();
        }
    }
    SaveUndoStep(OwnWords(m_box, "Inserci\xF3n del objeto "));
    TBoxUpdate update(model);

    TNXHcharPos caret = CaretPlace();
    if (TNXHparag* p = model.ParagraphAt(caret.paragraph); p && p->IsTableParagraph()) {
        const bool before = caret.character == 0;
        InsertParagraphBreak();
        if (before)
            m_box.CaretLineUp();
        caret = CaretPlace();
    }
    const int k = caret.paragraph;
    TNXHparag* pp = model.ParagraphAt(k);
    if (!pp)
        return false;
    TNXHparag& p = *pp;
    const int at = std::clamp(caret.character, 0, p.TextLength());
    auto& records = p.Records();
    // A reference into the records, good only until the insert below; the ascent that reads it is
    // therefore settled first.
    const TNXHcharRec& before = records[static_cast<size_t>(at > 0 ? at - 1 : 0)];
    TNXHcharRec rec;
    rec.linkId = before.linkId;

    QObject* control = nullptr;
    // A control that cannot be created or measured does not stop the insertion: the object still
    // gets its place in the text.
    try {
        TPageSurfaceServices* page = m_box.Page();
        control = object->CreateControl(page ? page->ControlPage() : nullptr);
        const TControlKind kind = ControlKindFor(object->Type(), object->Subtype());
        if (control && (kind == TControlKind::Floating || kind == TControlKind::Multimedia))
            model.AdoptControl(*object);
        // The control is set up before its extent is asked for, so that the measures reflect the
        // object's settings.
        if (TTableControl* table = TableControlOf(object))
            table->PlaceInBox(model);
        else if (auto* inline_ = dynamic_cast<TInlineControl*>(control))
            inline_->ApplyObject();
        int width = 0;
        int height = 0;
        object->GetInlineExtent(model.ReadOnly() ? 1 : 0, width, height);
        rec.width = rec.drawnWidth = width;
        rec.height = height;
    } catch (const std::exception&) {
        // the placeholder keeps unset measures
    }
    // For a height of 40, alignment 4 puts 20 above the baseline and the default all 40, so the
    // object stands on the line. Alignment 3 borrows the ascent of the neighbouring character.
    switch (object->GetVerticalAlign()) {
    case 3: rec.ascent = before.ascent; break;
    case 4: rec.ascent = rec.height / 2; break;
    default: rec.ascent = rec.height; break;
    }

    // Appended rather than put into a free slot, so the slot numbers in the other records stay
    // valid.
    p.Objects().push_back(object);
    rec.object = static_cast<int32_t>(p.Objects().size() - 1);
    if (auto* widget = qobject_cast<QWidget*>(object->Control()))
        widget->move(widget->x(), p.top);
    records.insert(records.begin() + at, rec);
    // The space stands for the object in the text and keeps text and records in step.
    p.text.insert(p.text.begin() + at, ' ');
    p.spelling.clear();
    Reflow(k, k);
    object->SetFocusWhenPlaced(takeFocus);
    return true;
}

// --- linked paragraphs ----------------------------------------------------------------------

TNXHparag& TNXHTextAttributes::NewStyledParagraph(int at, int styleFrom)
{
    TNXHboxModel& model = m_box.Model();
    // When at equals styleFrom, the source moves one place down as the new paragraph goes in
    // before it. Its style is read before that, and m_font, laid over it, must be filled by the
    // caller.
    const TNXHparag& source = model.Paragraph(styleFrom);
    auto made = std::make_unique<TNXHparag>(&model);
    made->kind = source.kind;
    made->Style().Assign(source.Style());
    made->Style().Assign(*m_font);
    made->AddLine();
    TNXHparag& p = *made;
    auto& paragraphs = model.Paragraphs();
    paragraphs.insert(paragraphs.begin() + at, std::move(made));
    return p;
}

// Replaces the whole content of a paragraph and gives all its records, the closing one included,
// the same link id; -1 makes plain text. Positions are left to the caller's reflow.
void TNXHTextAttributes::FillLinked(TNXHparag& p, const std::string& text, int32_t linkId)
{
    const TTextMetrics tm = p.UpdateDefaultLineHeight();
    p.text = text;
    auto& records = p.Records();
    records.clear();
    int previous = -1;
    for (char c : text) {
        TNXHcharRec r;
        r.width = r.drawnWidth = p.MeasureChar(c, previous);
        r.height = tm.tmHeight;
        r.ascent = tm.tmAscent;
        r.linkId = linkId;
        records.push_back(r);
    }
    // The closing record carries the line height, so an empty text still has one. "abc" ends with
    // four records, while the line below counts three characters.
    TNXHcharRec closing;
    closing.height = tm.tmHeight;
    closing.linkId = linkId;
    records.push_back(closing);
    if (!p.Lines().empty())
        p.Lines().front()->count = static_cast<int32_t>(text.size());
}

// With the caret in "one|two" the result is "one", the linked paragraph and "two", with the caret
// at the start of "two".
void TNXHTextAttributes::InsertLinkedParagraph(const std::string& text, int32_t linkId)
{
    if (m_box.Selection().hasSelection)
        DeleteSelection();
    // One undo step for the break and the linked paragraph: one undo puts
    // the paragraph back as it was.
    TboBackup* step = SaveUndoStep(OwnWords(m_box, "Inserci\xF3n del p\xE1rrafo "));
    // InsertParagraphBreak would save a second undo step here.
    const TNXHcharPos split = BreakParagraphAtCaret();
    if (split.paragraph < 0)
        return;
    ClearFlags();
    TNXHboxModel& model = m_box.Model();
    TBoxUpdate update(model);

    const int k = CaretPlace().paragraph;
    TNXHparag* second = model.ParagraphAt(k);
    if (!second)
        return;
    int32_t link = -1;
    // Read again after the break: the caret now stands at the start of the second half, and
    // NewStyledParagraph lays this font over the style it copies.
    GetFontAt(*m_font, link, kPlaceBeforeCaret);
    const int32_t oldTop = second->top;
    const int32_t oldBottom = second->bottom;
    // The new paragraph takes index k and pushes the second half to k + 1, which is where the
    // reflow ends and the caret goes.
    FillLinked(NewStyledParagraph(k, k), text, linkId);

    model.ReflowRange({k, 0}, {k + 1, 0}, true, oldBottom + 1, oldTop);
    TextUndo::SetRestoreSelection(step, split, {k + 1, 0});
}

// Breaks the paragraph at the caret and puts one paragraph per item between the halves, reflowing
// once at the end rather than after each entry.
void TNXHTextAttributes::InsertIndex(const std::vector<TIndexItem>& items, int mode, const std::string& frameName)
{
    // No entry, no paragraph: the caret's paragraph stays whole.
    if (items.empty())
        return;
    if (m_box.Selection().hasSelection)
        DeleteSelection();
    // One undo step for the break and the entries.
    TboBackup* step = SaveUndoStep(OwnWords(m_box, "Inserci\xF3n del p\xE1rrafo "));
    const TNXHcharPos split = BreakParagraphAtCaret();
    if (split.paragraph < 0)
        return;
    ClearFlags();
    TNXHboxModel& model = m_box.Model();
    TBoxUpdate update(model);

    const int k = CaretPlace().paragraph;
    TNXHparag* second = model.ParagraphAt(k);
    if (!second)
        return;
    int32_t link = -1;
    GetFontAt(*m_font, link, kPlaceBeforeCaret);
    const int32_t oldTop = second->top;
    const int32_t oldBottom = second->bottom;

    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        const TIndexItem& item = items[static_cast<size_t>(i)];
        // "level.text"
        const size_t point = item.text.find('.');
        // "2.Chapter" gives level 2 and the text "Chapter". Only the first point divides, so
        // "1.2.3" leaves "2.3". Without a point the level is 0 and the text stays whole.
        const int level = point == std::string::npos ? 0 : std::atoi(item.text.substr(0, point).c_str());
        std::string text = point == std::string::npos ? item.text : item.text.substr(point + 1);
        // An object's name takes the place of the item's text, though the level still comes from
        // that text.
        if (item.object)
            text = item.object->GetName();
        // Every entry is styled from the paragraph the index was opened
        // before, which stands after the entries made so far.
        TNXHparag& entry = NewStyledParagraph(k + i, k + i);
        // Levels 0 and 1 are not indented; each further level adds 10 mm, so level 3 adds 20. The
        // step is converted into the unit the style keeps its margin in, with unit values beyond
        // umPixel treated as pixels.
        if (level > 1) {
            TNXHParaStyle& style = entry.Style();
            const uint8_t units = style.GetUnits();
            const TUnitOfMeasure unit = units <= umPixel ? static_cast<TUnitOfMeasure>(units) : umPixel;
            const float step10 = ConvertUnits(umMillimeters, unit, 10.0f * static_cast<float>(level - 1));
            style.SetLeftMarginInUnits(style.GetLeftMarginInUnits() + step10);
        }
        int32_t id = -1;
        if (item.object) {
            // In this mode the records hold the object's own id; in the others they hold the id of
            // a page-local link made for the entry.
            if (mode == kIndexObjectIds)
                id = item.object->GetId();
            else
                id = AddIndexLink(m_box, *item.object, mode, frameName);
        }
        FillLinked(entry, text, id);
    }

    // Three entries take k to k + 2 and the second half stands at k + 3, so the range covers the
    // entries and the paragraph after them.
    model.ReflowRange({k, 0}, {k + count, 0}, true, oldBottom + 1, oldTop);
    TextUndo::SetRestoreSelection(step, split, {k + count, 0});
}
