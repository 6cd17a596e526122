// The page view's links: follow-link calls and their host answers, frames
// found by name, objects shown in target frames, the temporary frame-set
// display and printing a link's page.
#include "pageview/uNXHCornice.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/u3Utils_entities.h"
#include "pageview/uMyyVisual.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "platform/AsciiText.h"

#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {
constexpr int32_t kLocalLinkBase = 0x6F000000;
constexpr int32_t kLocalLinkLimit = 0xFFFFFF;
// Special link kinds that lead to a page of the host page's sequence.
constexpr uint8_t kPreviousPage = 4;
constexpr uint8_t kNextPage = 5;

constexpr const char* kTmpFrameSetTwice = "Error: this property must be set true with IsShowingTmpFrameSet false";

TPagePrinter* g_pagePrinter = nullptr;

bool EqualNoCase(const std::string& a, const std::string& b) { return tome::text::asciiEqualNoCase(a, b); }

// The page surface that holds a control, walking up its parents.
TPageSurfaceServices* PageSurfaceOf(QObject* control)
{
    for (QObject* o = control; o; o = o->parent())
        if (auto* page = dynamic_cast<TPageSurfaceServices*>(o))
            return page;
    if (auto* box = dynamic_cast<TNXHbox*>(control))
        return box->Page();
    return nullptr;
}

// The text box that hosts a link's source: the source itself (a text box),
// its parent (a control on the page) or its parent's parent (a zone of a
// picture).
TNXHbox* HostTextBox(QObject* source)
{
    QObject* o = source;
    for (int up = 0; up < 3 && o; ++up, o = o->parent())
        if (auto* box = dynamic_cast<TNXHbox*>(o))
            return box;
    return nullptr;
}

// A live page of the book.
bool IsLivePage(const TNXHoggetto* object, const TNXHset* book)
{
    return object && book && object->Owner() == book && object->IsPage() && !object->IsFree();
}

bool HasLivePage(const TNXHset* book, int32_t index)
{
    return book && index >= 0 && IsLivePage(book->FindObject(0, index), book);
}
} // namespace

void SetPagePrinter(TPagePrinter* printer) { g_pagePrinter = printer; }
TPagePrinter* PagePrinter() { return g_pagePrinter; }

// --- follow-link calls -------------------------------------------------------

void TNXHCustomFrameSet::PostLink(QObject* sender, TNXHoggetto* link)
{
    if (isEnabled())
        m_controller->PostLink(sender, link);
}

bool TNXHCustomFrameSet::LinkInFlight() const { return m_controller->LinksInFlight() > 0; }

void TNXHCustomFrameSet::DoLink(QObject* source, TNXHoggetto* object)
{
    if (OnDoLink)
        OnDoLink(this, source, object);
}

int32_t TNXHCustomFrameSet::ResolveSpecialLinkPage(QObject* source, TNXHoggetto& link)
{
    TNXHbox* host = HostTextBox(source);
    TPageSurfaceServices* surface = host ? host->Page() : nullptr;
    TNXHset* book = LinkedNXHset();
    if (!surface || !book)
        return -1;
    const uint8_t kind = link.Rec().Get(RecCommand::Kind);
    if (kind == RecCommand::GoToPage) {
        TNXHoggetto* target = surface->ResolveId(link.Rec().Get(RecCommand::Target));
        return IsLivePage(target, book) ? target->Index() : -1;
    }
    if (kind == kPreviousPage || kind == kNextPage) {
        // The sequence is the stored page's; a page never stored has none.
        TNXHpage* page = surface->ControlPage();
        TNXHtesto* stored = page ? page->StoredPage() : nullptr;
        if (!IsLivePage(stored, book))
            return -1;
        return kind == kPreviousPage ? stored->PreviousPageIndex() : stored->NextPageIndex();
    }
    return -1;
}

TNXHoggetto* TNXHCustomFrameSet::FindLocalLink(QObject* source, const TNXHoggetto* link)
{
    // A control that posts the object it shows (an anchor clicked in a
    // preview) names its page's own copy of it.
    if (auto* control = dynamic_cast<TMyyVisual*>(source); control && control->Object() == link)
        return control->Object();
    TPageSurfaceServices* page = PageSurfaceOf(source);
    if (!page)
        return nullptr;
    for (int32_t k = 0; k <= kLocalLinkLimit; ++k) {
        TNXHoggetto* entry = page->ResolveId(kLocalLinkBase + k);
        if (!entry)
            break;
        if (entry == link)
            return entry;
    }
    return nullptr;
}

bool TNXHCustomFrameSet::GoToAnchor(int number, QObject* source)
{
    if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(source))
        return view->GoToAnchor(number);
    TPageSurfaceServices* surface = number >= 0 ? PageSurfaceOf(source) : nullptr;
    if (TNXHpage* page = surface ? surface->ControlPage() : nullptr)
        return page->GoToAnchor(number);
    return GoToAnchor(number);
}

void TNXHCustomFrameSet::PrintForLink(QObject* source) { PrintCurrentPage(true, source); }

TNXHbox* TNXHCustomFrameSet::PageBoxForSource(QObject* source)
{
    if (auto* sourceBox = dynamic_cast<TNXHbox*>(source)) {
        TPageSurfaceServices* surface = sourceBox->Page();
        TNXHpage* page = surface ? surface->ControlPage() : nullptr;
        return page && page->TextBox() ? page->TextBox() : sourceBox;
    }
    if (dynamic_cast<TMyyVisual*>(source)) {
        TPageSurfaceServices* surface = PageSurfaceOf(source);
        TNXHpage* page = surface ? surface->ControlPage() : nullptr;
        return page ? page->TextBox() : nullptr;
    }
    return GetActiveTextBox();
}

void TNXHCustomFrameSet::PrintCurrentPage(bool withDialog, QObject* source)
{
    if (!ReadOnly())
        return;
    TNXHbox* box = PageBoxForSource(source);
    if (box && g_pagePrinter)
        g_pagePrinter->PrintPage(*this, *box, withDialog);
}

void TNXHCustomFrameSet::SavePageAsText(TStream& stream)
{
    if (!ReadOnly())
        return;
    TNXHbox* box = PageBoxForSource(LastLinkSource());
    if (!box)
        return;
    platform::TWaitCursor hourglass;
    // The selection the user sees comes back after the whole page was
    // selected for the converter.
    auto* selected = qobject_cast<TNXHbox*>(SelectedControl());
    TMemoryStream state;
    if (selected)
        selected->SaveSelectionState(state);
    box->SelectAll();
    box->GetTextAttributes()->SaveSelectionAsText(stream);
    box->ClearSelection();
    if (selected) {
        state.SetPosition(0);
        selected->RestoreSelectionState(state);
    }
}

// --- frames found by name ----------------------------------------------------

void TNXHFrame::FreeChildFrames()
{
    std::vector<QPointer<TNXHFrame>> children;
    children.swap(m_childFrames);
    for (auto& child : children)
        if (child)
            delete child.data();
}

void TNXHCustomFrameSet::NameRootAfterHolder()
{
    // The inner view of an independent frame answers to the name of its
    // object, so that links can target the independent frame itself.
    TNXHFrame* root = m_rootFrame.data();
    if (!root)
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* holder = dynamic_cast<TMyyVisual*>(w)) {
            if (TNXHoggetto* object = holder->Object())
                root->SetFrameName(object->GetName());
            return;
        }
    }
}

QObject* TNXHCustomFrameSet::FindFrame(const std::string& name)
{
    if (Embedded())
        NameRootAfterHolder();
    // Depth first, a frame before its children, the children in order; a
    // leaf also asks the inner views of the independent frames on its page.
    std::vector<TNXHFrame*> stack = SubFrames();
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        TNXHFrame* f = stack.back();
        stack.pop_back();
        if (EqualNoCase(f->FrameName(), name))
            return f;
        std::vector<TNXHFrame*> children = f->SubFrames();
        if (children.empty()) {
            if (TNXHpage* page = f->PageSurface())
                if (QObject* inner = page->FindFrameInEmbeddedViews(name))
                    return inner;
            continue;
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// --- target frames -----------------------------------------------------------

bool TNXHCustomFrameSet::ShowInTargetFrame(const std::string& name, TNXHoggetto* object, int anchor, int mode)
{
    if (EqualNoCase(name, "_root")) {
        // The whole view shows pages only; any other object is ignored.
        if (IsLivePage(object, LinkedNXHset())) {
            SetMainPageNumber(object->Index());
            GoToAnchor(anchor);
        }
        return true;
    }
    return ShowObjectInFrame(dynamic_cast<TNXHFrame*>(FindFrame(name)), object, anchor, mode);
}

bool TNXHCustomFrameSet::ShowObjectInPageFrame(TNXHpage* page, TNXHoggetto* object, int anchor, int mode)
{
    auto* frame = page ? dynamic_cast<TNXHFrame*>(page->GetFrame()) : nullptr;
    return ShowObjectInFrame(frame, object, anchor, mode);
}

bool TNXHCustomFrameSet::ShowObjectInLinkFrame(TNXHpage* page, TNXHoggetto* object, int anchor, int mode)
{
    auto* frame = page ? dynamic_cast<TNXHFrame*>(page->GetFrame()) : nullptr;
    if (frame && frame == RootFrame() && IsLivePage(object, LinkedNXHset()) && !ErrorLatch()) {
        SetMainPageNumber(object->Index());
        GoToAnchor(anchor);
        return true;
    }
    return ShowObjectInFrame(frame, object, anchor, mode);
}

bool TNXHCustomFrameSet::ShowObjectInFrame(TNXHFrame* frame, TNXHoggetto* object, int anchor, int mode)
{
    if (!frame)
        return false;
    // A frame of another view (the inner view of an independent frame)
    // shows the object in that view.
    if (TNXHCustomFrameSet* owner = frame->View(); owner && owner != this)
        return owner->ShowObjectInFrame(frame, object, anchor, mode);
    TNXHset* book = LinkedNXHset();
    if (!object || !book || object->Owner() != book || object->IsFree())
        return false;
    // In the error state the view shows nothing new.
    if (ErrorLatch())
        return false;
    // Nor a page inside a frame of itself.
    if (object->IsPage() && PageHoldsView(object->Index()))
        return true;

    QPointer<TNXHFrame> target(frame);
    if (!IsShowingTmpFrameSet())
        SetIsShowingTmpFrameSet(true);
    if (!target)
        return false; // entering rebuilt the frames of an editable view
    target->FreeChildFrames();
    if (!object->IsPage()) {
        ShowGeneratedPage(*target, *object);
        return true;
    }
    // Mode 1 shows the page's frame map inside the frame; a page without
    // one shows alone, as in mode 0.
    if (mode == 1 && target->ShowFrameMap(book->GetPageFrameMap(object->Index())))
        return true;
    target->ShowPage(object);
    if (TNXHpage* page = target->PageSurface())
        page->GoToAnchor(anchor);
    return true;
}

void TNXHCustomFrameSet::ShowGeneratedPage(TNXHFrame& frame, TNXHoggetto& object)
{
    TNXHset* book = LinkedNXHset();
    TNXHoggetto* page = book ? book->NewObject(TOggettiHel::testoHtml) : nullptr;
    if (!page)
        return;
    char id[9];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(object.GetId()));
    std::string text =
        ProgramTextIn(book, "<Z S0 >Presentaci\xF3n de un objeto. Haga click aqu\xED para revisar el objeto:<Z S0 ><$");
    text += id;
    text += ">";
    text += TextToHtml(object.GetName());
    text += "<%>";
    text += '\0';
    page->SetMemoryData(std::make_unique<TMemoryStream>(text));
    try {
        frame.ShowPage(page);
    } catch (...) {
    }
    // The page is in the book only while its instance is made. Its text
    // goes first: a page deletes the objects its text embeds, and the
    // object presented is not the page's to delete.
    page->SetMemoryData(std::make_unique<TMemoryStream>(std::string(1, '\0')));
    page->Delete();
}

// --- temporary frame-set display ---------------------------------------------

void TNXHCustomFrameSet::SetTmpFrameSetMode(bool on)
{
    m_tmpFrameSetMode = on;
    SetIsShowingTmpFrameSet(on);
}

void TNXHCustomFrameSet::SetIsShowingTmpFrameSet(bool on)
{
    if (on) {
        if (IsShowingTmpFrameSet()) {
            BookServices::Messages().ShowInfo(kTmpFrameSetTwice);
            return;
        }
        EnterTmpFrameSet();
    } else if (IsShowingTmpFrameSet()) {
        LeaveTmpFrameSet();
    }
}

void TNXHCustomFrameSet::EnterTmpFrameSet()
{
    QScopedValueRollback<bool> switching(m_tmpSwitching, true);
    TNXHset* book = LinkedNXHset();
    if (book)
        book->BeginTemporaryDisplay();
    m_tmpReadOnly = ReadOnly();
    m_tmpSaveOnExit = SaveOnExit();
    m_tmpPage = MainPageNumber();
    m_controller->BeginTmpFrameSet();
    if (!m_tmpReadOnly || m_tmpFrameSetMode) {
        // Edits made so far are stored (or dropped) as the view's mode says.
        ClearView();
        SetReadOnly(true);
        if (HasLivePage(book, m_tmpPage))
            SetMainPageNumber(m_tmpPage);
    }
    m_controller->SetSaveOnExit(false);
}

void TNXHCustomFrameSet::LeaveTmpFrameSet()
{
    QScopedValueRollback<bool> switching(m_tmpSwitching, true);
    m_controller->SetSaveOnExit(false);
    ClearView();
    TNXHset* book = LinkedNXHset();
    if (book)
        book->EndTemporaryDisplay();
    m_controller->EndTmpFrameSet();
    // The view's modes come back whatever the book holds now (a new book
    // that replaced the old one has no page yet); a page that went
    // meanwhile is not made again.
    SetReadOnly(m_tmpReadOnly);
    if (HasLivePage(book, m_tmpPage))
        SetMainPageNumber(m_tmpPage);
    SetSaveOnExit(m_tmpSaveOnExit);
}

bool TNXHCustomFrameSet::ShowPageEndingTmpDisplay(int32_t page)
{
    // The display that an owner switched on lasts until it is switched off.
    if (m_tmpFrameSetMode || m_tmpSwitching || !IsShowingTmpFrameSet())
        return false;
    QScopedValueRollback<bool> switching(m_tmpSwitching, true);
    // What the display showed goes unstored, and the back history stays.
    m_controller->SetSaveOnExit(false);
    m_controller->SetMainPageNumber(-1);
    if (TNXHset* book = LinkedNXHset())
        book->EndTemporaryDisplay();
    m_controller->EndTmpFrameSet();
    SetReadOnly(m_tmpReadOnly);
    m_controller->SetMainPageNumber(page);
    SetSaveOnExit(m_tmpSaveOnExit);
    return true;
}
