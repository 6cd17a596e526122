/*
 * Runs a book's undo and redo. A step stores a path of control numbers instead of pointers, so it
 * can outlive its control: RecordPath collects the numbers on the way up to the page view and
 * takes the book from there, and Add passes the step to that book's list. UndoLast and RedoLast
 * take the newest step off the list before running its Restore, where FindTarget can turn the path
 * back into whatever control holds those numbers by then. A step needs its book before Add, or it
 * is dropped.
 */
#include "book/uNXHundo.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "book/uUndoBox.h"
#include "platform/CodePage.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// --- control numbering -----------------------------------------------------

int32_t TNXHundoIndiciList::AddControl(QObject* control)
{
    // The entry is a QPointer, so it turns null by itself when the control is destroyed, while the
    // numbers of the others stay valid. The first control gets 0.
    m_entries.emplace_back(control);
    return Count() - 1;
}

QObject* TNXHundoIndiciList::GetControl(int32_t number) const
{
    if (number < 0 || number >= Count())
        return nullptr;
    return m_entries[static_cast<size_t>(number)].data();
}

void TNXHundoIndiciList::PutControl(QObject* control, int32_t number)
{
    if (number < 0)
        return;
    // Putting number 5 into a list of 3 grows it to 6 and leaves 3 and 4 empty.
    if (number >= Count())
        m_entries.resize(static_cast<size_t>(number) + 1);
    m_entries[static_cast<size_t>(number)] = control;
}

QObject* UndoNoFocus()
{
    // One static object keeps one address for the whole run, so callers can test a result by
    // comparing pointers.
    static QObject marker;
    return &marker;
}

// --- the base step -----------------------------------------------------------

TNXHbackup::TNXHbackup(uint8_t kind, std::string caption) : m_caption(std::move(caption)), m_kind(kind) {}

TNXHbackup::~TNXHbackup() = default;

void TNXHbackup::SetBook(TNXHset* book)
{
    m_book = book;
    m_undoList = book ? &book->UndoList() : nullptr;
}

TMemoryStream& TNXHbackup::FirstStream()
{
    if (!m_first)
        m_first = std::make_unique<TMemoryStream>();
    return *m_first;
}

TMemoryStream& TNXHbackup::SecondStream()
{
    if (!m_second)
        m_second = std::make_unique<TMemoryStream>();
    return *m_second;
}

void TNXHbackup::DropStreams()
{
    m_first.reset();
    m_second.reset();
}

// A control numbered 4 on page 2 of view 0 gives the path 4, 2, 0. Numbered parents between the
// control and the page add their own entries. If the walk meets no page view, the book is not set
// here.
void TNXHbackup::RecordPath(QObject* source)
{
    m_path.clear();
    for (QObject* o = source; o; o = o->parent()) {
        TPageViewServices* view = dynamic_cast<TPageViewServices*>(o);
        if (auto* page = dynamic_cast<TPageSurfaceServices*>(o); page && !view) {
            m_path.push_back(page->NumberInView());
            page->SetModified(true);
            // The surface knows its view even where the parents between
            // them are frames the step does not number.
            view = page->GetFrameSet();
            if (!view)
                continue;
        } else if (!view) {
            if (auto* numbered = dynamic_cast<TUndoNumbered*>(o)) {
                m_path.push_back(numbered->GetUndoIndex());
                numbered->MarkModified();
            }
            continue;
        }
        m_path.push_back(view->ControlNumber());
        SetBook(view->LinkedNXHset());
        return;
    }
}

// Reads the path from its outer end: the last entry picks the view, the one before it the page,
// and the first the control on that page. Entries in between are skipped, since the page's
// numbering leads straight to the control.
QObject* TNXHbackup::FindTarget()
{
    m_view = nullptr;
    const size_t n = m_path.size();
    if (n == 0)
        return nullptr;
    QObject* viewControl = m_book ? m_book->ViewNumbering().GetControl(m_path[n - 1]) : nullptr;
    m_view = dynamic_cast<TPageViewServices*>(viewControl);
    if (n == 1)
        return viewControl;
    if (!m_view) {
        BookServices::Messages().ShowError("Errore nella catena undo list!");
        return nullptr;
    }
    TNXHundoIndiciList* pages = m_view->PageSurfaceNumbering();
    QObject* pageControl = pages ? pages->GetControl(m_path[n - 2]) : nullptr;
    // When the page is itself the target, a missing one gives null without a message; the error
    // below is for paths that still have to go through it.
    if (n == 2)
        return pageControl;
    auto* page = dynamic_cast<TPageSurfaceServices*>(pageControl);
    if (!page) {
        BookServices::Messages().ShowError("Error in undo list chain!");
        return nullptr;
    }
    TNXHundoIndiciList* controls = page->ControlNumbering();
    return controls ? controls->GetControl(m_path[0]) : nullptr;
}

// Any kind other than kUndoStep goes to the redo list. The list pointer is read before the step is
// moved away; with no list the step is freed on return.
bool TNXHbackup::AddStep(std::unique_ptr<TNXHbackup> step)
{
    TNXHundoList* list = step ? step->m_undoList : nullptr;
    if (!list)
        return false;
    if (step->m_kind == kUndoStep)
        list->AddUndoStep(std::move(step));
    else
        list->AddRedoStep(std::move(step));
    return true;
}

// --- the list of steps ---------------------------------------------------------

TNXHundoList::TNXHundoList(TNXHset* owner) : m_owner(owner) {}

TNXHundoList::~TNXHundoList()
{
    DropSteps();
}

void TNXHundoList::Changed() const
{
    if (m_owner)
        m_owner->UndoStepsChanged();
}

void TNXHundoList::DropSteps()
{
    // Taken out first: a step's destructor never meets a half-emptied list.
    TSteps undo = std::move(m_undo);
    TSteps redo = std::move(m_redo);
    // A moved-from vector has no guaranteed content, hence the clear. The steps themselves are
    // freed at the closing brace, when both lists are already empty.
    m_undo.clear();
    m_redo.clear();
}

void TNXHundoList::Clear()
{
    const bool had = CanUndo() || CanRedo();
    DropSteps();
    if (had)
        Changed();
}

void TNXHundoList::SetDepth(int32_t depth)
{
    if (depth < 2)
        return;
    m_depth = depth;
    if (static_cast<int32_t>(m_undo.size()) > depth)
        m_undo.erase(m_undo.begin(), m_undo.end() - depth);
}

void TNXHundoList::AddUndoStep(std::unique_ptr<TNXHbackup> step)
{
    if (!step)
        return;
    if (!platform::isReadingProgram())
        ClearRedo();
    // The list keeps exactly its depth: the oldest step makes room.
    while (m_depth > 0 && static_cast<int32_t>(m_undo.size()) >= m_depth)
        m_undo.erase(m_undo.begin());
    m_undo.push_back(std::move(step));
    Changed();
}

void TNXHundoList::AddRedoStep(std::unique_ptr<TNXHbackup> step)
{
    if (!step)
        return;
    m_redo.push_back(std::move(step));
    Changed();
}

void TNXHundoList::ClearRedo()
{
    if (m_redo.empty())
        return;
    while (!m_redo.empty()) {
        std::unique_ptr<TNXHbackup> newest = std::move(m_redo.back());
        m_redo.pop_back();
    }
    Changed();
}

void TNXHundoList::PageClosed()
{
    if (!BookStepsHeld()) {
        Clear();
        return;
    }
    // Taken out first, as in Clear: the steps that go are freed only once
    // the list holds what stays.
    TSteps all = std::move(m_undo);
    m_undo.clear();
    // Steps that stay keep their order. The redo steps all go, even under a hold, and Changed runs
    // while the removed steps still live in these locals.
    TSteps going;
    for (auto& step : all)
        (step->OutlivesPageClose() ? m_undo : going).push_back(std::move(step));
    TSteps redo = std::move(m_redo);
    m_redo.clear();
    if (!going.empty() || !redo.empty())
        Changed();
}

bool TNXHundoList::Discard(const TNXHbackup* step)
{
    for (TSteps* steps : {&m_undo, &m_redo}) {
        const auto it = std::find_if(steps->begin(), steps->end(),
                                     [step](const std::unique_ptr<TNXHbackup>& s) { return s.get() == step; });
        if (it != steps->end()) {
            std::unique_ptr<TNXHbackup> taken = std::move(*it);
            steps->erase(it);
            Changed();
            return true;
        }
    }
    return false;
}

TUndoBookStepsHold::TUndoBookStepsHold(TNXHset* book) : m_book(book), m_list(book ? &book->UndoList() : nullptr)
{
    if (m_list)
        m_list->HoldBookSteps();
}

TUndoBookStepsHold::~TUndoBookStepsHold()
{
    // A book gone, or one that made itself a new list, holds nothing of ours.
    auto* book = dynamic_cast<TNXHset*>(m_book.data());
    if (book && m_list && &book->UndoList() == m_list)
        m_list->ReleaseBookSteps();
}

static std::vector<std::string> CaptionsOf(const std::vector<std::unique_ptr<TNXHbackup>>& steps)
{
    std::vector<std::string> captions;
    captions.reserve(steps.size());
    for (const auto& s : steps)
        captions.push_back(s->Caption());
    return captions;
}

std::vector<std::string> TNXHundoList::UndoCaptions() const { return CaptionsOf(m_undo); }
std::vector<std::string> TNXHundoList::RedoCaptions() const { return CaptionsOf(m_redo); }

QObject* TNXHundoList::RestoreLast(TSteps& steps)
{
    if (steps.empty())
        return nullptr;
    // The step leaves the list before it runs: a restore that closes a
    // page (and so clears this list) cannot free it under itself.
    std::unique_ptr<TNXHbackup> step = std::move(steps.back());
    steps.pop_back();
    // The book hears of the shorter list before the restore runs. After Restore the list is not
    // touched again, and the step is freed once its result is taken.
    Changed();
    return step->Restore();
}

QObject* TNXHundoList::UndoLast() { return RestoreLast(m_undo); }
QObject* TNXHundoList::RedoLast() { return RestoreLast(m_redo); }

namespace {

// Lowers the flag on every way out of the scope, early returns and exceptions included.
class TBusyScope {
public:
    explicit TBusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TBusyScope() { m_flag = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

QObject* TNXHundoList::DropDownSteps(int kind, QWidget* control)
{
    if (!control)
        return nullptr;
    TBusyScope busy(m_busy);
    const TSteps& steps = kind == 0 ? m_undo : m_redo;
    if (steps.empty())
        return nullptr;

    // A pop-up window of its own, owned here alone.
    auto box = std::make_unique<TUndoBox>(nullptr);
    box->SetDropper(control);
    // Captions are bytes in the book's code page, as the commands' texts.
    const int codePage = BookCodePage(m_owner);
    // Newest first, because the choice counted from the top is used as the number of steps to run.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        box->addItem(QString::fromStdString(platform::CodePageToUtf8((*it)->Caption(), codePage)));

    const int rows = std::min(box->count(), 10);
    // At most 10 rows show. Three rows of 16 pixels make 16 * 3 + 2 = 50; the floor of 1 covers a
    // row hint of -1.
    const int height = std::max(box->sizeHintForRow(0), 1) * rows + 2;
    box->resize(box->width(), height);
    QPoint at = control->mapToGlobal(QPoint(0, control->height()));
    if (const QScreen* screen = control->screen()) {
        const QRect area = screen->geometry();
        // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919 the
        // box may end at 1920.
        if (at.x() + box->width() > area.right() + 1)
            at.setX(at.x() + control->width() - box->width());
        if (at.y() + height > area.bottom() + 1)
            at.setY(at.y() - control->height() - height);
    }

    int chosen = 0;
    {
        m_picker = box.get();
        // The box was declared earlier and so dies later: m_picker is cleared, even on an
        // exception, before the box it points to is freed.
        struct TForget {
            TUndoBox*& picker;
            ~TForget() { picker = nullptr; }
        } forget{m_picker};
        QEventLoop loop;
        box->OnClosed = [&loop] { loop.quit(); };
        box->ShowAt(at);
        // ShowAt may already have closed the box; the quit it caused would be lost on a loop not
        // yet running, and exec would then wait for ever.
        if (!box->Closed())
            loop.exec();
        box->OnClosed = nullptr;
        if (box->Accepted())
            chosen = box->SelectedFromTop();
    }
    box.reset();
    if (chosen <= 0)
        return nullptr;

    platform::TWaitCursor wait;
    QObject* result = nullptr;
    // If a step clears the list, the remaining calls find it empty and the result ends as null.
    for (int i = 0; i < chosen; ++i) {
        result = kind == 0 ? UndoLast() : RedoLast();
        // With three undo steps chosen, the selection is dropped after the first and the second;
        // the third keeps its own.
        if (kind == 0 && i + 1 < chosen && result && result != UndoNoFocus())
            if (auto* numbered = dynamic_cast<TUndoNumbered*>(result))
                numbered->ClearTextSelection();
    }
    return result;
}

// --- a whole stored object ----------------------------------------------------

TogBackup* TogBackup::Record(TNXHoggetto& object, uint8_t kind, const std::string& caption)
{
    return Add(std::make_unique<TogBackup>(object, kind, caption));
}

TogBackup::TogBackup(TNXHoggetto& object, uint8_t kind, std::string caption)
    : TNXHbackup(kind, std::move(caption))
{
    TNXHset* book = object.Owner();
    SetBook(book);
    // Without a copy the step can still enter the list; its Restore then does nothing and returns
    // null.
    if (!object.Registered() || !book)
        return;
    m_copy = object.Type() == T(TOggettiHel::testoHtml) ? std::make_unique<TNXHtesto>()
                                                           : std::make_unique<TNXHoggetto>();
    m_copy->SetOwner(book);
    m_copy->SetType(object.Type());
    book->SetModified(true);
    TMemoryStream stream;
    object.SaveToStream(stream);
    stream.Seek(0, TSeekOrigin::soBeginning);
    m_copy->LoadFromStream(stream);
    m_copy->SetRegistered(false);
}

TogBackup::~TogBackup() = default;

// An image copy moves into the book itself, while a paragraph style keeps its object and has the
// old state loaded into it. Other types are dropped with nothing restored. Each path uses up the
// copy, so a second call returns null.
QObject* TogBackup::Restore()
{
    if (!m_copy)
        return nullptr;
    TNXHset* book = Book();
    const uint8_t type = m_copy->Type();
    if (type == T(TOggettiHel::immagine)) {
        m_copy->ReleasePicture();
        // From here no unique_ptr owns the copy: a successful Register leaves it to the book, and
        // after a failed one it is deleted below.
        TNXHoggetto* copy = m_copy.release();
        copy->Register(copy->Index()); // the book takes it; the slot's object goes
        if (!copy->Registered()) {
            delete copy;
            return UndoNoFocus();
        }
        copy->GetPicture();
    } else if (type == T(TOggettiHel::stileParagrafo)) {
        TMemoryStream stream;
        m_copy->SaveToStream(stream);
        if (TNXHoggetto* style = book ? book->FindObject(type, m_copy->Index()) : nullptr) {
            stream.Seek(0, TSeekOrigin::soBeginning);
            style->LoadFromStream(stream);
        }
        m_copy.reset();
    } else {
        m_copy.reset();
        return UndoNoFocus();
    }
    if (book) {
        const TNXHundoIndiciList& views = book->ViewNumbering();
        for (int32_t i = 0; i < views.Count(); ++i)
            if (auto* view = dynamic_cast<TPageViewServices*>(views.GetControl(i)))
                view->RebuildAllPages();
    }
    return UndoNoFocus();
}
