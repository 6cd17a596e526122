// The text commands' state, the font and text queries, the two paragraph
// operations the commands share, and deleting and replacing the selection.
#include "textengine/uNXHTextAttributes.h"
#include "book/uNXHset.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHlayout.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uNXHundo_steps.h"

#include <algorithm>
#include <exception>

namespace {

const char* const kNoSelection = "SelectionMustExists";
const char* const kReplaceAcrossParagraphs =
    "Funzione non disponibile per parole non comprese interamente in un paragrafo.";

} // namespace

TNXHTextAttributes::TNXHTextAttributes(TNXHbox& box) : m_box(box), m_font(std::make_unique<TMyFont>()) {}

TNXHTextAttributes::~TNXHTextAttributes() = default;

// --- state --------------------------------------------------------------------

void TNXHTextAttributes::ClearPending()
{
    pendingColorSet = false;
    pendingSizeSet = false;
    pendingFontNameSet = false;
    pendingPositionSet = false;
    pendingStyleSet = false;
}

bool TNXHTextAttributes::AnyPending() const
{
    return pendingColorSet || pendingSizeSet || pendingFontNameSet || pendingPositionSet || pendingStyleSet;
}

void TNXHTextAttributes::ClearFlags()
{
    typing = false;
    // With this flag down the next DeleteSelection records an undo step of its own.
    deleting = false;
    ClearPending();
}

TNXHcharPos TNXHTextAttributes::CaretPlace() const { return m_box.Caret().GetPosition(); }

bool TNXHTextAttributes::CaretOnObject() const
{
    const TNXHcharPos caret = CaretPlace();
    const TNXHparag* p = m_box.Model().ParagraphAt(caret.paragraph);
    return p && p->HasObjectAt(caret.character);
}

// --- queries ------------------------------------------------------------------

TNXHparag* TNXHTextAttributes::GetFontAt(TMyFont& font, int32_t& linkId, int place)
{
    // The place becomes a paragraph and a character first. The character may be -1 or lie past the
    // end, which the code below allows for.
    const TNXHcharPos caret = CaretPlace();
    TNXHcharPos at;
    switch (place) {
    case kPlaceBeforeCaret: at = {caret.paragraph, caret.character - 1}; break;
    case kPlaceAtCaret: at = caret; break;
    case kPlaceAfterCaret: at = {caret.paragraph, caret.character + 1}; break;
    case kPlaceBeforeSelection: at = m_box.GetSelStart(); --at.character; break;
    case kPlaceFirstSelected: at = m_box.GetSelStart(); break;
    case kPlaceAfterSelection: at = m_box.GetSelEnd(); break;
    case kPlaceLastSelected: at = m_box.GetSelEnd(); --at.character; break;
    default: return nullptr;
    }
    TNXHboxModel& model = m_box.Model();
    // Only the paragraph falls back to the first one; the character stays as computed.
    if (at.paragraph < 0 || at.paragraph >= model.ParagraphCount())
        at.paragraph = 0;
    TNXHparag* p = model.ParagraphAt(at.paragraph);
    if (!p)
        return nullptr;
    // The paragraph's style is the starting value, and stays the answer when no run is found at or
    // before the place.
    font.Assign(p->Style());
    const auto& records = p->Records();
    const auto& runs = p->FontRuns();
    const int count = static_cast<int>(records.size());
    // A run is noted only on the record where it begins, so the search goes backwards to the
    // nearest one. With runs at 0 and 5, character 7 looks at 7, 6 and 5 and takes the run of 5.
    // Emptied slots are passed over, a place past the end starts at the last record, and -1 skips
    // the loop.
    for (int i = std::min(at.character, count - 1); i >= 0; --i) {
        const int32_t run = records[static_cast<size_t>(i)].fontRun;
        if (run >= 0 && run < static_cast<int32_t>(runs.size()) && runs[static_cast<size_t>(run)]) {
            font.Assign(*runs[static_cast<size_t>(run)]);
            break;
        }
    }
    // Unlike the font, the link is not looked for backwards: it is that of this very record, or -1
    // when the place holds no character.
    linkId = at.character >= 0 && at.character < count ? records[static_cast<size_t>(at.character)].linkId : -1;
    return p;
}

TNXHparag* TNXHTextAttributes::GetCurrentFont(TMyFont& font, int32_t& linkId)
{
    return GetFontAt(font, linkId, m_box.Selection().hasSelection ? kPlaceFirstSelected : kPlaceBeforeCaret);
}

std::string TNXHTextAttributes::GetSelectionText()
{
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    if (start.paragraph < 0 || end.paragraph < 0)
        return {};
    TNXHboxModel& model = m_box.Model();
    std::string out;
    // Paragraphs are put together with nothing between them: from character 1 of "abc" to
    // character 2 of "def" gives "bcde".
    for (int i = start.paragraph; i <= end.paragraph; ++i) {
        const TNXHparag* p = model.ParagraphAt(i);
        if (!p)
            break;
        const int length = p->TextLength();
        const int from = i == start.paragraph ? std::clamp(start.character, 0, length) : 0;
        const int to = i == end.paragraph ? std::clamp(end.character, 0, length) : length;
        if (to > from)
            out.append(p->text, static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    return out;
}

// --- paragraph operations -------------------------------------------------------

void TNXHTextAttributes::DeleteParagraphs(int first, int last, bool keepObjects)
{
    auto& paragraphs = m_box.Model().Paragraphs();
    // Going from the last to the first keeps the lower indexes valid while erasing. A range whose
    // last lies before its first removes nothing, which DeleteSelection relies on for neighbouring
    // paragraphs.
    for (int i = std::min(last, static_cast<int>(paragraphs.size()) - 1); i >= std::max(first, 0); --i) {
        try {
            // Emptying the list first takes the objects out of the paragraph's hands before it is
            // destroyed.
            if (keepObjects)
                paragraphs[static_cast<size_t>(i)]->Objects().clear();
            paragraphs.erase(paragraphs.begin() + i);
        } catch (const std::exception&) {
            // the next one is removed all the same
        }
    }
}

// Joins two paragraphs by writing both as one markup and reading it into a new paragraph.
// Everything from first to second is removed, so the two must be neighbours. Pointers to the old
// ones are dead afterwards and callers must go on with the result; when either is missing, nothing
// changes and the first is returned.
TNXHparag* TNXHTextAttributes::MergeParagraphs(int first, int second)
{
    TNXHboxModel& model = m_box.Model();
    TNXHparag* a = model.ParagraphAt(first);
    TNXHparag* b = model.ParagraphAt(second);
    if (!a || !b)
        return a;
    TMemoryStream stream;
    a->WriteMarkup(stream, kMarkupWhole);
    WriteParagraphMarkup(*b, stream, kMarkupContinuation, 0, -1);
    // The zero byte closes the markup, and the stream is rewound for ReadMarkup.
    stream.WriteByte(0);
    stream.Seek(0, TSeekOrigin::soBeginning);
    // Read now, because the paragraph is destroyed before its successor is filled.
    const int32_t top = a->top;
    const uint8_t kind = a->kind;
    DeleteParagraphs(first, second, true);
    auto joined = std::make_unique<TNXHparag>(&model);
    joined->kind = kind;
    joined->top = top;
    TNXHparag* result = joined.get();
    auto& paragraphs = model.Paragraphs();
    paragraphs.insert(paragraphs.begin() + first, std::move(joined));
    result->ReadMarkup(stream, kMarkupWhole);
    return result;
}

std::string OwnWords(const TNXHbox& box, const char* latin) { return ProgramTextIn(box.Model().Book(), latin); }

TboBackup* TNXHTextAttributes::SaveUndoStep(const std::string& caption)
{
    return TextUndo::RecordBoxStep(m_box, caption);
}

// --- helpers ---------------------------------------------------------------------

void TNXHTextAttributes::FreeAttachments(TNXHparag& p, int index)
{
    TNXHcharRec& r = p.Records()[static_cast<size_t>(index)];
    auto& runs = p.FontRuns();
    if (r.fontRun >= 0) {
        // The slot is emptied, not erased, because other records refer to runs by index.
        if (r.fontRun < static_cast<int32_t>(runs.size()))
            runs[static_cast<size_t>(r.fontRun)].reset();
        r.fontRun = -1;
    }
    FreeObject(p, index);
}

// Frees the object of one record but leaves its font run. ReplaceSelection needs just this for
// records that stay and take a new letter; FreeAttachments frees both.
void TNXHTextAttributes::FreeObject(TNXHparag& p, int index)
{
    TNXHcharRec& r = p.Records()[static_cast<size_t>(index)];
    auto& objects = p.Objects();
    if (r.object >= 0) {
        if (r.object < static_cast<int32_t>(objects.size())) {
            TNXHoggetto* o = objects[static_cast<size_t>(r.object)];
            // Every slot that holds it lets go, so that it is freed once.
            std::replace(objects.begin(), objects.end(), o, static_cast<TNXHoggetto*>(nullptr));
            if (o) {
                if (o->Registered())
                    delete o->Control(); // the book keeps the object
                else
                    delete o;            // its control goes with it
            }
        }
        r.object = -1;
    }
}

// Keeps the look of the character that follows a deletion. If "abcdef" has a run beginning at 1
// and characters 1 and 2 go, character 3 loses the run it lived on, so it gets one of its own made
// from the given font. A record that begins a run already needs nothing, nor does a deletion that
// reaches the end of the paragraph.
void TNXHTextAttributes::EndRunAt(TNXHparag& p, int index, const TMyFont& font)
{
    if (index < 0 || index >= p.TextLength())
        return;
    TNXHcharRec& r = p.Records()[static_cast<size_t>(index)];
    if (r.fontRun >= 0)
        return;
    auto run = std::make_unique<TNXHFontStyle>();
    run->SetBase(p.Style().Base());
    run->Assign(font);
    p.FontRuns().push_back(std::move(run));
    r.fontRun = static_cast<int32_t>(p.FontRuns().size() - 1);
}

void TNXHTextAttributes::Reflow(int first, int last)
{
    TBoxUpdate update(m_box.Model());
    m_box.Model().ReflowParagraphs(first, last);
    m_box.RefreshCaretPosition();
}

// --- DeleteSelection ----------------------------------------------------------------

void TNXHTextAttributes::DeleteSelection()
{
    typing = false;
    ClearPending();
    TNXHboxModel& model = m_box.Model();
    TBoxUpdate update(model);
    if (!m_box.Selection().hasSelection) {
        BookServices::Messages().ShowError(kNoSelection);
        return;
    }
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    TNXHparag* first = model.ParagraphAt(start.paragraph);
    TNXHparag* last = model.ParagraphAt(end.paragraph);
    if (!first || !last)
        return;
    const bool several = start.paragraph != end.paragraph;
    const int cs = std::clamp(start.character, 0, first->TextLength());
    const int ce = std::clamp(end.character, 0, last->TextLength());
    if (!several && ce <= cs) {
        // Nothing but the place after the text's end is selected: nothing
        // to delete, no step to record.
        m_box.StoreSelection(start, start);
        m_box.Caret().SetCaretVisible(true);
        return;
    }

    // A deletion over several paragraphs always gets its own step: a step
    // of an earlier deletion saved one paragraph only.
    const bool onObject = CaretOnObject();
    TcancelBackup* step = nullptr;
    // Further deletions within one paragraph share the step recorded by the first. The pointer
    // stays null for them, and only the branch for several paragraphs uses it.
    if (!deleting || onObject || several) {
        step = TextUndo::RecordDeletionStep(m_box, OwnWords(m_box, onObject ? "Borrado de objeto " : "Borrado de selecci\xF3n"));
        // Deleting an object leaves the flag down, so the next deletion is a separate step.
        deleting = !onObject;
    }
    int32_t link = -1;
    // The font after the selection has to be read before any run is freed, since it may come from
    // a run inside the selection.
    GetFontAt(*m_font, link, kPlaceAfterSelection);

    if (!several) {
        TNXHparag& p = *first;
        // With "abcdef", cs 1 and ce 3, records 1 and 2 are freed, record 3 gets its run, and the
        // text becomes "adef". Freeing and EndRunAt come before the erasing because they count in
        // the old indexes.
        for (int i = cs; i < ce; ++i)
            FreeAttachments(p, i);
        EndRunAt(p, ce, *m_font);
        p.Records().erase(p.Records().begin() + cs, p.Records().begin() + ce);
        p.text.erase(static_cast<size_t>(cs), static_cast<size_t>(ce - cs));
        p.spelling.clear();
        Reflow(start.paragraph, start.paragraph);
    } else {
        // The old edges are noted before anything changes: the layout starts again at firstTop,
        // and what lies below is shifted relative to lastBottom.
        const int32_t firstTop = first->top;
        const int32_t lastBottom = last->bottom;
        const int length = first->TextLength();
        for (int i = cs; i < length; ++i)
            FreeAttachments(*first, i);
        first->Records().erase(first->Records().begin() + cs, first->Records().begin() + length);
        first->text.resize(static_cast<size_t>(cs));
        first->spelling.clear();

        for (int i = 0; i < ce; ++i)
            FreeAttachments(*last, i);
        EndRunAt(*last, ce, *m_font);
        last->Records().erase(last->Records().begin(), last->Records().begin() + ce);
        last->text.erase(0, static_cast<size_t>(ce));
        last->spelling.clear();
        // The next deletion may not join this step, not even one within a single paragraph.
        deleting = false;

        const int k = start.paragraph;
        // The length is the one from before the cut: the selection began behind everything the
        // table paragraph holds.
        const bool afterTable = first->IsTableParagraph() && cs >= length;
        // Only the paragraphs strictly between go, and the last one then stands at k + 1. From 2
        // to 5, paragraphs 3 and 4 are removed and 5 becomes 3.
        DeleteParagraphs(k + 1, end.paragraph - 1, false);
        if (model.IsTableParagraph(k + 1) && ce == 0 && first->TextLength() > 0) {
            // The text before a table is not joined with it.
            const int32_t tableTop = last->top;
            // LayoutParagraph returns the top for whatever follows. If the table stood at 300 and
            // 260 comes back, everything from the table on moves up by 40.
            const int32_t y = LayoutParagraph(*first, firstTop);
            model.ContentWidthChanged();
            if (y != tableTop)
                model.ShiftParagraphsBelow(y - tableTop, k + 1);
            first->Invalidate();
            TextUndo::SetLeftParagraphs(step, 2);
        } else if (afterTable) {
            // Nor is the text after a table: the table stays alone in its
            // paragraph and what is left of the last one follows it.
            const int32_t y = LayoutParagraph(*last, first->bottom + 1);
            model.ContentWidthChanged();
            // What follows used to begin at lastBottom + 1. With lastBottom 499 and y 440 it moves
            // up by 60, counted from k + 2 because the paragraph at k + 1 has just been laid out.
            if (y != lastBottom + 1)
                model.ShiftParagraphsBelow(y - (lastBottom + 1), k + 2);
            last->Invalidate();
            TextUndo::SetLeftParagraphs(step, 2);
        } else {
            TNXHparag* joined;
            // An emptied first paragraph is dropped instead of merged, so the last one survives as
            // it is. Either way a single paragraph is left at k, and the shift below starts at k +
            // 1.
            if (first->TextLength() > 0) {
                // Both first and last are destroyed here; only the returned paragraph may be used
                // from now on.
                joined = MergeParagraphs(k, k + 1);
            } else {
                DeleteParagraphs(k, k, true);
                joined = last;
            }
            const int32_t y = LayoutParagraph(*joined, firstTop);
            model.ContentWidthChanged();
            if (y != lastBottom + 1)
                model.ShiftParagraphsBelow(y - (lastBottom + 1), k + 1);
            joined->Invalidate();
        }
    }
    m_box.StoreSelection(start, start);
    m_box.Caret().SetCaretVisible(true);
}

// --- ReplaceSelection -----------------------------------------------------------------

void TNXHTextAttributes::ReplaceSelection(const std::string& text)
{
    typing = false;
    ClearPending();
    TNXHboxModel& model = m_box.Model();
    TBoxUpdate update(model);
    if (!m_box.Selection().hasSelection)
        return;
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    if (start.paragraph != end.paragraph) {
        // Nothing is replaced, so no step is recorded.
        BookServices::Messages().ShowInfo(kReplaceAcrossParagraphs);
        m_box.StoreSelection(start, end);
        return;
    }
    TNXHparag* pp = model.ParagraphAt(start.paragraph);
    if (!pp)
        return;
    TNXHparag& p = *pp;
    const int s = std::clamp(start.character, 0, p.TextLength());
    int e = std::clamp(end.character, 0, p.TextLength());
    // Lengths are in bytes, and the paragraph keeps one record for each byte of its text.
    const int n = e - s;
    const int m = static_cast<int>(text.size());
    if (n <= 0 || p.text.compare(static_cast<size_t>(s), static_cast<size_t>(n), text) == 0) {
        // The same text again changes nothing and records no step.
        m_box.StoreSelection(start, end);
        return;
    }
    // Captions are bytes in the book's code page, as the text is.
    std::string caption = OwnWords(m_box, "Replace la selecci\xF3n con: ");
    caption += text;
    TboBackup* step = SaveUndoStep(caption);
    // The embedded objects of the selection go: the step keeps them for
    // the undo, and a record that keeps its place carries a letter now.
    if (step)
        step->SaveObjects(m_box, start.paragraph, s, e);
    // The records that old and new text have in common stay where they are with their runs and
    // links, and only lose their objects. Replacing 3 characters by 5 keeps 3 records and inserts
    // 2.
    for (int i = s; i < s + std::min(n, m); ++i)
        FreeObject(p, i);

    // The new text is built aside: p.text stays as it was until the records are adjusted, because
    // EndRunAt checks its index against the old length.
    std::string joined = p.text.substr(0, static_cast<size_t>(s));
    joined += text;
    joined += p.text.substr(static_cast<size_t>(e));
    auto& records = p.Records();
    int32_t link = -1;
    // Shorter text: with s 10, e 15 and two new bytes, records 12 to 14 go and e becomes 12.
    if (m < n) {
        GetFontAt(*m_font, link, kPlaceAfterSelection);
        for (int i = s + m; i < e; ++i)
            FreeAttachments(p, i);
        EndRunAt(p, e, *m_font);
        records.erase(records.begin() + s + m, records.begin() + e);
        e -= n - m;
    } else if (m > n) {
        // Longer text: with s 10, e 13 and five new bytes, two records go in at 13 and e becomes
        // 15. They take the link of the last selected character, so a replaced link text stays a
        // link to its end.
        GetFontAt(*m_font, link, kPlaceLastSelected);
        TNXHcharRec added;
        added.linkId = link;
        records.insert(records.begin() + e, static_cast<size_t>(m - n), added);
        e += m - n;
    }
    p.text = joined;
    p.spelling.clear();

    // The characters are measured again through a copy of the paragraph.
    TMemoryStream stream;
    // Writing the paragraph and reading it into a temporary one gives records with fresh sizes.
    p.WriteMarkup(stream, kMarkupWhole);
    stream.WriteByte(0);
    stream.Seek(0, TSeekOrigin::soBeginning);
    TNXHparag measured(&model);
    measured.ReadMarkup(stream, kMarkupWhole);
    const auto& fresh = measured.Records();
    // Only the four measures are copied. The indexes of runs and objects in the copy refer to its
    // own lists and would be wrong in this paragraph.
    for (int i = s; i < e && i < static_cast<int>(fresh.size()); ++i) {
        TNXHcharRec& r = records[static_cast<size_t>(i)];
        const TNXHcharRec& f = fresh[static_cast<size_t>(i)];
        r.width = f.width;
        r.drawnWidth = f.drawnWidth;
        r.height = f.height;
        r.ascent = f.ascent;
    }
    measured.Objects().clear(); // they belong to the paragraph

    Reflow(start.paragraph, start.paragraph);
    // The new text is left selected, as e has followed the change of length; an empty replacement
    // leaves just the place at s.
    m_box.StoreSelection({start.paragraph, s}, {start.paragraph, e});
}
