/*
 * Saves a stretch of a text box as paragraph markup, together with embedded objects filed under
 * their control numbers, and puts it back on undo. Both restores take the same path: remove the
 * paragraphs now standing there while their objects live on, remake the objects that are gone,
 * read the saved paragraphs in, hand the remade objects over to them and reflow. The order
 * matters, because a paragraph finds its objects by number while it is read. Until the handover,
 * remade objects belong to a local list that deletes whatever nobody adopted.
 */
#include "textengine/uNXHundo_steps.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <algorithm>

namespace {

// A place whose paragraph is -1 (an empty box) stands for the start.
TNXHcharPos Valid(TNXHcharPos place)
{
    // The constructors loop from this paragraph index; in an empty box the last index is -1 too,
    // so an unchanged -1 would ask for Paragraph(-1).
    if (place.paragraph < 0)
        return {0, 0};
    return place;
}

// Removes paragraphs last down to first; their embedded objects survive
// (the paragraphs let go of them first).
void DeleteKeepingObjects(TNXHboxModel& model, int first, int last)
{
    auto& paragraphs = model.Paragraphs();
    // Both bounds are clamped to the list, so an empty or outlying range removes nothing. Going
    // backwards keeps the indexes still to be visited valid after each erase.
    last = std::min(last, static_cast<int>(paragraphs.size()) - 1);
    for (int i = last; i >= std::max(first, 0); --i) {
        auto it = paragraphs.begin() + i;
        (*it)->Objects().clear();
        paragraphs.erase(it);
    }
}

// Reads paragraphs from the stream into the box from index `at` on, as
// long as reads go on; the first one starts at y `top`. The count read.
int InsertParagraphs(TNXHboxModel& model, TMemoryStream& stream, int at, int mode, uint8_t kind, int32_t top)
{
    auto& paragraphs = model.Paragraphs();
    at = std::clamp(at, 0, static_cast<int>(paragraphs.size()));
    int count = 0;
    TMarkupDamageScope oneReport;
    for (;;) {
        const int64_t before = stream.Position();
        auto p = std::make_unique<TNXHparag>(&model);
        p->kind = kind;
        // Only the first paragraph gets a y here; the callers run ReflowRange once all of them are
        // in.
        if (count == 0)
            p->top = top;
        const bool ended = p->ReadMarkup(stream, mode);
        // A paragraph that read no records is dropped and not counted, so at + count remains the
        // next insertion index and the result matches what was really inserted.
        if (!p->Records().empty()) {
            paragraphs.insert(paragraphs.begin() + at + count, std::move(p));
            ++count;
        }
        // The position test ends the loop when a read consumed nothing, which would otherwise
        // repeat for good on markup the reader cannot advance through.
        if (ended || stream.Position() == before || stream.Remaining() <= 0)
            break;
    }
    return count;
}

// Frees an embedded object that an undone command had added: the book
// keeps a registered object, a page object goes with its control.
void FreeEmbeddedObject(TNXHoggetto* object)
{
    if (!object)
        return;
    if (object->Registered())
        delete object->Control();
    else
        delete object;
}

// The paragraphs from `at` on (`count` of them) own the page objects they
// took in; a made object that no paragraph took goes with its control.
void HandOverToParagraphs(TNXHboxModel& model, std::vector<std::unique_ptr<TNXHoggetto>>& made, int at, int count)
{
    std::vector<int32_t> adopted;
    // The model is asked which numbers its new paragraphs really hold, not the saved list, since
    // an object may have been remade without any paragraph taking it in.
    for (int i = at; i < at + count && i < model.ParagraphCount(); ++i)
        model.Paragraph(i).CollectObjectUndoIndexes(adopted, 0, -1);
    HandOverRemade(made, adopted);
}

} // namespace

void HandOverRemade(std::vector<std::unique_ptr<TNXHoggetto>>& made, const std::vector<int32_t>& adopted)
{
    for (auto& object : made) {
        const int32_t number = object->GetControlNumber();
        // Releasing gives up ownership without deleting, as the paragraph now holds the object.
        // Whatever is still owned, including objects with a negative number, is deleted by the
        // clear below.
        if (number >= 0 && std::find(adopted.begin(), adopted.end(), number) != adopted.end())
            object.release();
    }
    made.clear();
}

// --- embedded objects kept by a step ----------------------------------------------

void WriteEmbeddedObjects(TNXHboxModel& model, const std::vector<int32_t>& numbers, TMemoryStream& stream)
{
    for (int32_t number : numbers) {
        TNXHoggetto* object = model.GetIndexedControlObject(number);
        if (!object)
            continue;
        stream.WriteInteger(number);
        stream.WriteInteger(object->Type());
        object->SaveToStream(stream);
        // A table entry has a size field after the object even when it has no table control: the 0
        // keeps the reader in step, because it expects a size for every table.
        if (object->Type() == T(TOggettiHel::tabellaHtml)) {
            if (TTableControl* table = TableControlOf(object))
                WriteTableCellIds(*table, stream);
            else
                stream.WriteInteger(0);
        }
    }
    // A deletion step writes its paragraph markup right behind this list in the same stream, so
    // the reader needs this mark to stop at the right byte.
    stream.WriteInteger(-1); // the end of the objects
}

// Each entry is read to its end before anything is decided about it, so that skipping an object or
// failing to create its control leaves the stream at the next entry. An object without a control
// is still returned to the caller.
std::vector<std::unique_ptr<TNXHoggetto>> RemakeEmbeddedObjects(TNXHboxModel& model, TMemoryStream& saved)
{
    TPageSurfaceServices* page = model.Page();
    TNXHundoIndiciList* numbering = page ? page->ControlNumbering() : nullptr;
    std::vector<std::unique_ptr<TNXHoggetto>> made;
    while (saved.Remaining() >= 4) {
        const int32_t number = saved.ReadInteger();
        if (number < 0)
            break;
        const int32_t type = saved.ReadInteger();
        auto object = std::make_unique<TNXHoggetto>();
        object->SetOwner(model.Book());
        object->SetType(static_cast<uint8_t>(type));
        object->LoadFromStream(saved);
        // A table's cell numbers follow it; each entry is read whole.
        const int64_t cellIds = saved.Position();
        if (type == T(TOggettiHel::tabellaHtml)) {
            const int32_t size = saved.ReadInteger();
            // The size is clamped to what remains, so a negative or too large value cannot move
            // the position backwards or past the end.
            saved.Seek(std::clamp<int64_t>(size, 0, saved.Remaining()), TSeekOrigin::soCurrent);
        }
        if (model.GetIndexedControlObject(number))
            continue; // the control lived on; its own object stays
        QObject* control = page ? object->CreateControl(page->ControlPage()) : nullptr;
        if (control) {
            if (numbering) {
                // A new control may already have a number of its own. If it was given 12 and the
                // saved number is 5, slot 12 is emptied and the control goes under 5. Slot 12 is
                // cleared only while it holds this very control, so another one's entry is not
                // lost.
                const int32_t given = object->GetControlNumber();
                if (given != number && numbering->GetControl(given) == control)
                    numbering->PutControl(nullptr, given);
                numbering->PutControl(control, number);
            }
            if (auto* numbered = dynamic_cast<TUndoNumbered*>(control))
                numbered->SetUndoIndex(number);
            if (type == T(TOggettiHel::tabellaHtml))
                if (TTableControl* table = TableControlOf(object.get())) {
                    // The cell numbers can be applied only now that the control and its cells
                    // exist, so the stream goes back to the block passed over earlier and then
                    // returns to the next entry.
                    const int64_t after = saved.Position();
                    saved.SetPosition(cellIds);
                    ReadTableCellIds(*table, saved, page);
                    saved.SetPosition(after);
                }
        }
        made.push_back(std::move(object));
    }
    return made;
}

// --- table cell numbers ----------------------------------------------------------

void WriteTableCellIds(TTableControl& table, TStream& stream)
{
    const int rows = table.GetRowCount();
    const int cols = table.GetColCount();
    // The size is in bytes: a table of 2 rows and 3 columns writes 24, followed by six numbers. A
    // cell without a box writes -1 to hold its place.
    stream.WriteInteger(rows * cols * 4);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            TNXHbox* cell = TNXHbox::BoxOf(table.GetCell(r, c));
            stream.WriteInteger(cell ? cell->GetUndoIndex() : -1);
        }
}

void ReadTableCellIds(TTableControl& table, TMemoryStream& stream, TPageSurfaceServices* page)
{
    if (stream.Remaining() < 4)
        return;
    const int32_t size = stream.ReadInteger();
    const int rows = table.GetRowCount();
    const int cols = table.GetColCount();
    // With an impossible size the end of the block is unknown, so the rest of the stream is given
    // up; a plausible size that does not match the grid is just stepped over.
    if (size < 0 || size > stream.Remaining()) {
        stream.Seek(0, TSeekOrigin::soEnd);
        return;
    }
    if (size != rows * cols * 4) {
        stream.Seek(size, TSeekOrigin::soCurrent);
        return;
    }
    TNXHundoIndiciList* numbering = page ? page->ControlNumbering() : nullptr;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The number is read before the cell is looked at, so a missing cell does not shift
            // the numbers of those after it.
            const int32_t number = stream.ReadInteger();
            TNXHbox* cell = TNXHbox::BoxOf(table.GetCell(r, c));
            if (!cell || number < 0)
                continue;
            cell->SetUndoIndex(number);
            if (numbering)
                numbering->PutControl(cell, number);
        }
}

// --- paragraphs of a box -------------------------------------------------------------

TboBackup* TboBackup::Record(TNXHbox& box, uint8_t kind, const std::string& caption)
{
    return Add(std::make_unique<TboBackup>(box, kind, caption));
}

TboBackup::TboBackup(TNXHbox& box, uint8_t kind, std::string caption) : TNXHbackup(kind, std::move(caption))
{
    RecordPath(&box);
    m_savedStart = Valid(box.GetSelStart());
    m_savedEnd = Valid(box.GetSelEnd());
    m_restoreStart = m_savedStart;
    m_restoreEnd = m_savedEnd;
    TNXHboxModel& model = box.Model();
    TMemoryStream& stream = FirstStream();
    // Paragraphs are saved whole even when the selection covers only part of them, because the
    // undo replaces whole paragraphs. The end is clipped to the paragraphs that exist; in an empty
    // box only the closing 0 byte is written.
    const int last = std::min(m_savedEnd.paragraph, model.ParagraphCount() - 1);
    for (int i = m_savedStart.paragraph; i <= last; ++i)
        model.Paragraph(i).WriteMarkup(stream, kMarkupWhole);
    stream.WriteByte(0);
}

void TboBackup::SetRestoreSelection(TNXHcharPos start, TNXHcharPos end)
{
    m_restoreStart = start;
    m_restoreEnd = end;
}

void TboBackup::SaveObjects(TNXHbox& box, int paragraph, int from, int to)
{
    TNXHparag* p = box.Model().ParagraphAt(paragraph);
    // Objects are kept once per step: after a call that saved some, later calls do nothing. A call
    // that finds none leaves the second stream untouched, so a later one can still save.
    if (!p || SavedSecond())
        return;
    std::vector<int32_t> numbers;
    p->CollectObjectUndoIndexes(numbers, from, to);
    if (!numbers.empty())
        WriteEmbeddedObjects(box.Model(), numbers, SecondStream());
}

QObject* TboBackup::Restore()
{
    auto* box = dynamic_cast<TNXHbox*>(FindTarget());
    TMemoryStream* saved = SavedFirst();
    if (!box || !saved)
        return nullptr;
    TNXHboxModel& model = box->Model();
    TBoxUpdate update(model);

    // The range to remove is the restore range, which can differ from the saved one when the
    // command changed the number of paragraphs. It is empty when its end lies before its start.
    const int first = std::clamp(m_restoreStart.paragraph, 0, std::max(model.ParagraphCount() - 1, 0));
    const int last = std::min(m_restoreEnd.paragraph, model.ParagraphCount() - 1);
    int32_t oldBottom = -1;
    int32_t top = 0;
    uint8_t kind = kParagBody;
    std::vector<int32_t> numbers;
    if (first <= last) {
        oldBottom = model.Paragraph(last).bottom;
        top = model.Paragraph(first).top;
        kind = model.Paragraph(first).kind;
        // The numbers must be collected before the paragraphs go, as they are the only way left to
        // reach the objects afterwards.
        for (int i = first; i <= last; ++i)
            model.Paragraph(i).CollectObjectUndoIndexes(numbers, 0, -1);
        DeleteKeepingObjects(model, first, last);
    } else if (first > 0 && first - 1 < model.ParagraphCount()) {
        // Nothing is removed here, so the saved paragraphs start just below the one before. If
        // that one ends at y 99, top is 100 and oldBottom 99, a removed stretch of no height.
        top = model.Paragraph(first - 1).bottom + 1;
        oldBottom = top - 1;
    }

    // Objects that the command freed come back first, so that the saved
    // paragraphs find them under their numbers.
    std::vector<std::unique_ptr<TNXHoggetto>> made;
    if (TMemoryStream* objects = SavedSecond()) {
        objects->Seek(0, TSeekOrigin::soBeginning);
        made = RemakeEmbeddedObjects(model, *objects);
    }

    saved->Seek(0, TSeekOrigin::soBeginning);
    const int at = std::clamp(m_savedStart.paragraph, 0, model.ParagraphCount());
    const int read = InsertParagraphs(model, *saved, at, kMarkupWhole, kind, top);
    // Numbers that the restored paragraphs hold are struck from the list. If the removed
    // paragraphs held 4 and 7 and the saved ones hold 4, only 7 remains to be freed.
    for (int i = at; i < at + read; ++i)
        model.Paragraph(i).RemoveObjectUndoIndexes(numbers);
    HandOverToParagraphs(model, made, at, read);

    // What is left was added by the undone command.
    for (int32_t number : numbers)
        FreeEmbeddedObject(model.GetIndexedControlObject(number));

    // The reflow uses the saved range, not the restore range, since the saved paragraphs stand
    // there again. With nothing above or removed, oldBottom is -1 and both y values are 0.
    model.ReflowRange(m_savedStart, m_savedEnd, true, oldBottom + 1, top);
    model.ContentWidthChanged();
    box->RefreshEditState();
    return box;
}

// --- a deletion ------------------------------------------------------------------------

TcancelBackup* TcancelBackup::Record(TNXHbox& box, uint8_t kind, const std::string& caption)
{
    return Add(std::make_unique<TcancelBackup>(box, kind, caption));
}

TcancelBackup::TcancelBackup(TNXHbox& box, uint8_t kind, std::string caption)
    : TNXHbackup(kind, std::move(caption))
{
    RecordPath(&box);
    m_savedStart = Valid(box.GetSelStart());
    m_savedEnd = Valid(box.GetSelEnd());
    TNXHboxModel& model = box.Model();
    const int first = m_savedStart.paragraph;
    const int last = std::min(m_savedEnd.paragraph, model.ParagraphCount() - 1);

    for (int i = first; i <= last; ++i) {
        // For a selection from character 5 of paragraph 2 to character 3 of paragraph 4, this
        // gives 5 to the end, all of paragraph 3, and 0 to 3. When the end paragraph was clipped
        // away, its character does not apply and the last paragraph counts to its end.
        const int from = i == first ? m_savedStart.character : 0;
        const int to = i == last && i == m_savedEnd.paragraph ? m_savedEnd.character : -1;
        model.Paragraph(i).CollectObjectUndoIndexes(m_numbers, from, to);
    }

    TMemoryStream& stream = FirstStream();
    // Only objects inside the selection are written. Those in the unselected parts of the first
    // and last paragraph live on, and the restored paragraphs find them under their numbers.
    WriteEmbeddedObjects(model, m_numbers, stream);
    for (int i = first; i <= last; ++i)
        model.Paragraph(i).WriteMarkup(stream, i == first || i == last ? kMarkupDeletion : kMarkupStored);
    stream.WriteByte(0);
}

// At least one paragraph is counted, which keeps the range that Restore removes from being empty
// while the box has paragraphs.
void TcancelBackup::SetLeftParagraphs(int count) { m_leftParagraphs = std::max(count, 1); }

QObject* TcancelBackup::Restore()
{
    auto* box = dynamic_cast<TNXHbox*>(FindTarget());
    TMemoryStream* saved = SavedFirst();
    if (box && saved) {
        TNXHboxModel& model = box->Model();
        {
            TBoxUpdate update(model);
            box->HideSelection();

            // The paragraphs the deletion left where the selected ones
            // stood go, their objects kept.
            const int at = std::clamp(m_savedStart.paragraph, 0, std::max(model.ParagraphCount() - 1, 0));
            int32_t oldBottom = -1;
            int32_t top = 0;
            uint8_t kind = kParagBody;
            if (at < model.ParagraphCount()) {
                // The count is cut to what the box holds: with at 2, two left paragraphs and three
                // in the box, last is min(4, 3) - 1 = 2.
                const int last = std::min(at + m_leftParagraphs, model.ParagraphCount()) - 1;
                oldBottom = model.Paragraph(last).bottom;
                top = model.Paragraph(at).top;
                kind = model.Paragraph(at).kind;
                DeleteKeepingObjects(model, at, last);
            }

            saved->Seek(0, TSeekOrigin::soBeginning);
            std::vector<std::unique_ptr<TNXHoggetto>> made = RemakeEmbeddedObjects(model, *saved);
            // Reading goes on where the object list ended, so there must be no rewind between
            // these two calls.
            const int read = InsertParagraphs(model, *saved, at, kMarkupStored, kind, top);
            HandOverToParagraphs(model, made, at, read);

            model.ReflowRange(m_savedStart, m_savedEnd, true, oldBottom + 1, top);

            // An undone deletion of a single character, say from 5 to 6 in one paragraph, puts the
            // caret at its start instead of showing a selection.
            const bool oneCharacter = m_savedStart.paragraph == m_savedEnd.paragraph
                                      && m_savedEnd.character == m_savedStart.character + 1;
            // The same goes for a lone paragraph break, such as from the end of paragraph 2 to
            // character 0 of paragraph 3. The length is that of the restored paragraph, so this
            // test must follow the insertion.
            const bool paragraphBreak = m_savedEnd.paragraph == m_savedStart.paragraph + 1
                                        && m_savedEnd.character == 0
                                        && m_savedStart.paragraph < model.ParagraphCount()
                                        && m_savedStart.character
                                               == model.Paragraph(m_savedStart.paragraph).TextLength();
            if (oneCharacter || paragraphBreak) {
                box->StoreSelection(m_savedStart, m_savedStart);
                if (!box->ReadOnly() && box->hasFocus())
                    box->Caret().SetCaretVisible(true);
            } else {
                box->ShowSelection();
                box->Caret().EnsureVisible();
            }
        }
        // These calls stand outside the inner block so that the update counter is already down
        // again when they run.
        box->RefreshEditState();
        box->PostCellDropped(false);
    }
    // The step gives up its numbers and streams even when no box was found, so ObjectNumbers is
    // empty after a restore.
    m_numbers.clear();
    DropStreams();
    return box;
}
