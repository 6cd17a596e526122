// The page view widget: its properties, events, frames and the answers it
// gives its controller.
#include "pageview/uNXHCornice.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHundo.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/WKoSplit.h"
#include "foundation/uNXHsplit.h"
#include "pageview/uNXHvisu_floating.h"
#include "textengine/uNXHbox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>

TNXHCustomFrameSet::TNXHCustomFrameSet(QWidget* parent)
    : TNXHFramePanel(parent), m_controller(std::make_unique<TPageViewController>(static_cast<TPageViewHost&>(*this)))
{
    m_controller->SetAdvanceSource(this);
    // No tab stop: the keyboard goes round the text boxes of its pages,
    // which show where it is; a click on the view itself still gives it
    // the scrolling keys.
    setFocusPolicy(Qt::ClickFocus);
    // The menu is a child of the view and goes with it; BoxMenu hands it out for the Drop case.
    m_dragPopup = new QMenu(this);
    m_dragPopup->addAction(QStringLiteral("&Mover"));
    m_dragPopup->addAction(QStringLiteral("&Copiar"));
    m_dragPopup->addSeparator();
    m_dragPopup->addAction(QStringLiteral("&Anular"));
}

TNXHCustomFrameSet::~TNXHCustomFrameSet()
{
    // Pages and frames go first, while the view still answers their calls.
    if (m_rootFrame)
        delete m_rootFrame.data();
    // The frames are already deleted here, so the book loses its view only after the pages have
    // closed. The number's slot is set to nil so that the numbering keeps no pointer to a
    // destroyed view.
    if (TNXHset* book = m_controller->Book()) {
        book->RemoveView(this);
        if (m_controlNumber >= 0)
            book->ViewNumbering().PutControl(nullptr, m_controlNumber);
    }
}

// --- properties --------------------------------------------------------------

void TNXHCustomFrameSet::SetLinkedNXHset(TNXHset* book)
{
    // The old book is released in full before the new one is taken: its view list and numbering
    // let go of this view, and the two fields are reset so that neither a later call nor the
    // destructor releases them again.
    if (TNXHset* old = m_controller->Book()) {
        if (m_registered)
            old->RemoveView(this);
        if (m_controlNumber >= 0)
            old->ViewNumbering().PutControl(nullptr, m_controlNumber);
        m_registered = false;
        m_controlNumber = -1;
    }
    m_controller->SelectControl(nullptr);
    if (!book)
        m_controller->SetLastTextBox(nullptr);
    if (m_controller->ErrorLatch())
        m_controller->TearDown();
    // The page is left while the controller still names the old book; after SetBook the pages
    // being closed would belong to a book the controller no longer has.
    m_controller->SetMainPageNumber(-1);
    m_controller->SetBook(book);
    if (book) {
        // The book's list of the views that show it, and its numbering of
        // them, by which undo steps find the view again.
        book->AddView(this);
        m_registered = true;
        m_controlNumber = book->ViewNumbering().AddControl(this);
    }
}

void TNXHCustomFrameSet::SetLinkedSpellChecker(QObject* checker)
{
    if (m_controller->ReadingBuild())
        return;
    m_spellChecker = checker;
}

void TNXHCustomFrameSet::SetReadOnly(bool on)
{
    // An editable view never shows the temporary frame-set display.
    if (!on && IsShowingTmpFrameSet())
        SetIsShowingTmpFrameSet(false);
    // This comparison comes after the temporary display has ended, because leaving it calls
    // SetReadOnly itself with the saved mode. A view that was editable before the display is
    // editable again by now, and the call stops here.
    if (on == ReadOnly())
        return;
    m_controller->SetReadOnly(on);
    // A slide's timed advance started in one mode never runs on in the
    // other: editing never moves on by itself.
    m_controller->StopAdvance();
    // In reading mode the arrow and page keys scroll the page of the last text box, so the control
    // selected while editing is handed over as that box.
    if (on)
        m_controller->SetLastTextBox(m_controller->SelectedControl());
    TNXHFramePanel::SetReadOnly(on);
    m_controller->Refocus();
}

void TNXHCustomFrameSet::SetAnimated(bool on) { TNXHFramePanel::SetAnimated(on); }

void TNXHCustomFrameSet::SetShowNested(bool on)
{
    if (on == m_controller->ShowNested())
        return;
    m_controller->SetShowNested(on);
    // The frames on screen were built with the old setting and are built anew. A page number below
    // 0 means that no page is shown, and then the setting simply waits for the next one.
    if (m_controller->MainPageNumber() >= 0)
        m_controller->BuildPageFrames(m_controller->MainPageNumber());
}

void TNXHCustomFrameSet::SetSaveOnExit(bool on)
{
    // What the temporary frame-set display shows is never stored.
    if (on && IsShowingTmpFrameSet())
        SetIsShowingTmpFrameSet(false);
    // Leaving the display has just put back the value saved on entry, so the value asked for must
    // be set after it. EnterTmpFrameSet sets false directly on the controller and does not come
    // through here.
    m_controller->SetSaveOnExit(on);
}

void TNXHCustomFrameSet::SetShowBoundaries(bool on)
{
    if (on == m_showBoundaries)
        return;
    m_showBoundaries = on;
    update();
    for (TNXHpage* page : GetPageList())
        if (TNXHbox* box = page->TextBox())
            box->update();
}

void TNXHCustomFrameSet::SetMainPageNumber(int32_t page) { m_controller->SetMainPageNumber(page); }

void TNXHCustomFrameSet::SetSplitMode(int) { BookServices::Messages().ShowInfo("err"); }

void TNXHCustomFrameSet::SetBarWidth(int width)
{
    TNXHFramePanel::SetBarWidth(width);
    TopBar()->SetTrucco(width);
}

void TNXHCustomFrameSet::SetHintMoveToCreate(const std::string& hint)
{
    m_hintMoveToCreate = hint;
    TopDragPanel()->setToolTip(QString::fromStdString(hint));
}

QMenu* TNXHCustomFrameSet::Popup(TPopupSlot slot) const
{
    return slot >= 0 && slot < PopupCount ? m_popups[slot].data() : nullptr;
}

QMenu* TNXHCustomFrameSet::BoxMenu(TBoxMenu which) const
{
    switch (which) {
    case TBoxMenu::Spell:
        return Popup(PopupSpell);
    case TBoxMenu::SpecLink:
        return Popup(PopupSpecLink);
    case TBoxMenu::GenLink:
        return Popup(PopupGenLink);
    case TBoxMenu::Drop:
        return DragPopup();
    case TBoxMenu::Inactive:
        return Popup(PopupInactive);
    }
    return nullptr;
}

void TNXHCustomFrameSet::SetPopup(TPopupSlot slot, QMenu* menu)
{
    if (slot < 0 || slot >= PopupCount)
        return;
    m_popups[slot] = menu;
    // The PopupMenu slot's menu is left without the property. For the others it is false in the
    // slots before PopupInactive and true from that slot on.
    if (menu && slot != PopupMenu)
        menu->setProperty("AutoPopup", slot >= PopupInactive);
}

// --- showing pages -----------------------------------------------------------

void TNXHCustomFrameSet::ClearView() { m_controller->ClearView(); }

// The reload waits for the event loop, so code running inside a page can ask for it without having
// that page cleared under its feet. The view is the context of the call, and Qt drops the call if
// the view is destroyed first.
void TNXHCustomFrameSet::PostReload(int32_t page)
{
    QMetaObject::invokeMethod(
        this,
        [this, page]() {
            // With -1 the page is the one shown when the call arrives, not when it was posted. It
            // is read before ClearView, which takes the current page away.
            const int32_t target = page == -1 ? MainPageNumber() : page;
            ClearView();
            SetMainPageNumber(target);
        },
        Qt::QueuedConnection);
}

// Entries are gathered over the pages in the order of GetPageList, and the list is not emptied
// here first.
void TNXHCustomFrameSet::CollectObjects(uint8_t type, std::vector<std::pair<std::string, TNXHoggetto*>>& list)
{
    for (TNXHpage* page : GetPageList())
        page->GetNamedObjects(type, list);
}

void TNXHCustomFrameSet::GoToPageStart()
{
    // The active box may be a cell inside a table; going through its page leads to the page's own
    // text box, and the caret lands at the start of the page, not of the cell.
    TNXHbox* active = GetActiveTextBox();
    auto* page = active ? dynamic_cast<TNXHpage*>(active->Page()) : nullptr;
    if (TNXHbox* main = page ? page->TextBox() : nullptr)
        main->FocusAtStart();
}

bool TNXHCustomFrameSet::GoToAnchor(int number)
{
    TNXHFrame* root = m_rootFrame.data();
    TNXHpage* page = root ? root->PageSurface() : nullptr;
    // A split view has no page in its root frame, so the page with the main text box is asked
    // instead. The result is false when there is none.
    if (!page) {
        TNXHbox* box = GetMainTextBox();
        page = box ? dynamic_cast<TNXHpage*>(box->Page()) : nullptr;
    }
    return page && page->GoToAnchor(number);
}

void TNXHCustomFrameSet::LeaveAllPages(bool store)
{
    std::vector<TNXHFrame*> stack = SubFrames();
    while (!stack.empty()) {
        TNXHFrame* f = stack.back();
        stack.pop_back();
        // A page that fails to leave must not keep the others from leaving, so the error ends here
        // and the walk goes on to that frame's children.
        try {
            f->LeavePage(store);
        } catch (...) {
        }
        for (TNXHFrame* c : f->SubFrames())
            stack.push_back(c);
    }
}

void TNXHCustomFrameSet::CloseAllPages()
{
    // Same walk as LeaveAllPages, but an error from ClosePage is not held back: it ends the walk
    // and reaches the caller.
    std::vector<TNXHFrame*> stack = SubFrames();
    while (!stack.empty()) {
        TNXHFrame* f = stack.back();
        stack.pop_back();
        f->ClosePage();
        for (TNXHFrame* c : f->SubFrames())
            stack.push_back(c);
    }
}

void TNXHCustomFrameSet::FreeRootFrame()
{
    m_frameMap = nullptr;
    m_frameMapIndex = -1;
    if (m_rootFrame)
        delete m_rootFrame.data();
    // The list holds plain pointers to pages that went with the root frame, so it is emptied at
    // once; GetPageList fills it again on demand.
    m_pageList.clear();
    update();
}

void TNXHCustomFrameSet::BeginBuild()
{
    // The setting is kept in one field, so each BeginBuild needs its EndBuild before the next. A
    // second call in between would save the false set below, and animation would stay off
    // afterwards.
    m_animatedBeforeBuild = Animated();
    TNXHFramePanel::SetAnimated(false);
    if (!m_parentForm)
        m_parentForm = window();
}

void TNXHCustomFrameSet::EndBuild() { TNXHFramePanel::SetAnimated(m_animatedBeforeBuild); }

void TNXHCustomFrameSet::PageChanging()
{
    if (OnPageChanging)
        OnPageChanging(this);
}

void TNXHCustomFrameSet::PageChanged()
{
    if (OnPageChanged)
        OnPageChanged(this);
}

// The list is a member filled anew by each call, and the reference returned leads to it. A loop
// over the result must not cause another call, which would clear the list it is walking. The pages
// still belong to their frames.
const std::vector<TNXHpage*>& TNXHCustomFrameSet::GetPageList()
{
    m_pageList.clear();
    std::vector<TNXHFrame*> stack = SubFrames();
    // The stack gives back its last entry first, so frames go on it in reverse. For a frame A with
    // children B and C the pages come out as A, B, C.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        TNXHFrame* f = stack.back();
        stack.pop_back();
        if (TNXHpage* page = f->PageSurface())
            m_pageList.push_back(page);
        std::vector<TNXHFrame*> children = f->SubFrames();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return m_pageList;
}

// --- selection and editing ---------------------------------------------------

void TNXHCustomFrameSet::SelectControl(QWidget* control)
{
    m_controller->SelectControl(control);
    // The controller already holds the new selection when the handler runs. Clearing the selection
    // with nil raises no event.
    if (control && OnSelectionChange)
        OnSelectionChange(this, control);
}

void TNXHCustomFrameSet::DoEditStart(QWidget* control)
{
    m_controller->DoEditStart(control);
    if (OnEditStart)
        OnEditStart(this, control);
}

void TNXHCustomFrameSet::DoEditStop(QWidget* control)
{
    if (OnEditStop)
        OnEditStop(this, control);
}

// The choice goes from the nearest to the loosest: the first text box found from the selected
// control upwards, then the box of the page in the root frame, then, in a split view, a box found
// through the page numbering. A selected picture inside a text box thus gives that box. Nil means
// that no page with a text box was found.
TNXHbox* TNXHCustomFrameSet::GetActiveTextBox()
{
    for (QWidget* w = m_controller->SelectedControl(); w && w != this; w = w->parentWidget())
        if (auto* box = dynamic_cast<TNXHbox*>(w))
            return box;
    if (TNXHFrame* root = m_rootFrame.data())
        if (TNXHpage* page = root->PageSurface())
            if (TNXHbox* box = page->TextBox())
                return box;
    // A split view: the page surface registered last that shows a page.
    if (TNXHundoIndiciList* surfaces = m_controller->PageNumbering())
        for (int32_t n = surfaces->LastNumber(); n >= 0; --n)
            if (auto* page = dynamic_cast<TNXHpage*>(surfaces->GetControl(n)))
                if (TNXHbox* box = page->TextBox())
                    return box;
    return nullptr;
}

TNXHbox* TNXHCustomFrameSet::GetMainTextBox() const
{
    TNXHFrame* root = m_rootFrame.data();
    if (!root)
        return nullptr;
    if (TNXHpage* page = root->PageSurface())
        return page->TextBox();
    TNXHoggetto* main = GetMainPageObject();
    std::vector<TNXHFrame*> stack = root->SubFrames();
    while (!stack.empty()) {
        TNXHFrame* f = stack.back();
        stack.pop_back();
        if (TNXHpage* page = f->PageSurface())
            if (main && page->StoredPage() == main)
                return page->TextBox();
        for (TNXHFrame* c : f->SubFrames())
            stack.push_back(c);
    }
    return nullptr;
}

QWidget* TNXHCustomFrameSet::GetFormActiveControl() const
{
    if (!m_parentForm)
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window of the program counts as none, as it does before the first build has
    // recorded the view's own window.
    return focus && focus->window() == m_parentForm.data() ? focus : nullptr;
}

void TNXHCustomFrameSet::NoteKeyPressed()
{
    if (!m_controller->ReadingBuild())
        m_firstKeyPending = false;
}

void TNXHCustomFrameSet::DoDropFile(const QStringList& files, QObject* box)
{
    if (OnDropFile)
        OnDropFile(this, files, box);
}

void TNXHCustomFrameSet::DoImageFromClip(QObject* control, TNXHoggetto*& object)
{
    // When one of these refuses, the object passed in stays as the caller set it; otherwise the
    // handler may replace it, since it is passed by reference.
    if (m_controller->ReadingBuild() || Wrapper() || ReadOnly())
        return;
    if (OnImageFromClip)
        OnImageFromClip(this, control, object);
}

void TNXHCustomFrameSet::DoRulerPosChanged(QWidget* box)
{
    if (OnRulerPosChanged)
        OnRulerPosChanged(this, box);
}

void TNXHCustomFrameSet::DoAddStyle()
{
    if (OnAddStyle)
        OnAddStyle(this);
}

void TNXHCustomFrameSet::DoClick()
{
    if (OnClick)
        OnClick(this);
}

void TNXHCustomFrameSet::DoProperties(QObject* object)
{
    if (OnProperties)
        OnProperties(this, object);
}

void TNXHCustomFrameSet::DoGetHint(TNXHoggetto* object, std::string& text)
{
    // The text is emptied first, so without a handler the caller gets an empty hint and not what
    // the string held before.
    text.clear();
    if (OnGetHint)
        OnGetHint(this, object, text);
}

TSelectedKind TNXHCustomFrameSet::KindOf(QWidget* control)
{
    // The text box test comes first, so a control that is both a text box and routable counts as a
    // text box. RunEditAction asks in the opposite order and lets such a control route the action
    // itself.
    if (dynamic_cast<TNXHbox*>(control))
        return TSelectedKind::TextBox;
    if (auto* routable = dynamic_cast<TEditRoutable*>(control))
        return routable->RoutingKind();
    return TSelectedKind::None;
}

void TNXHCustomFrameSet::RunEditAction(TEditAction action, QWidget* control)
{
    if (auto* routable = dynamic_cast<TEditRoutable*>(control)) {
        routable->RunEditAction(action);
        return;
    }
    // A text box cuts, copies and pastes itself.
    if (auto* box = dynamic_cast<TNXHbox*>(control)) {
        switch (action) {
        case TEditAction::BoxCut:
            box->CutToClipboard();
            break;
        case TEditAction::BoxCopy:
            box->CopyToClipboard();
            break;
        case TEditAction::BoxPaste:
            box->PasteFromClipboard();
            break;
        // Actions other than the three box ones do nothing in a plain text box.
        default:
            break;
        }
    }
}

QWidget* TNXHCustomFrameSet::ActiveTextBox() { return GetActiveTextBox(); }

bool TNXHCustomFrameSet::IsTextBox(QWidget* control) const { return dynamic_cast<TNXHbox*>(control) != nullptr; }

void TNXHCustomFrameSet::ClearBoxSelection(QWidget* box)
{
    if (auto* b = dynamic_cast<TNXHbox*>(box))
        b->ClearSelection();
}

void TNXHCustomFrameSet::SelectAllInBox(QWidget* box)
{
    if (auto* b = dynamic_cast<TNXHbox*>(box))
        b->SelectAll();
}

bool TNXHCustomFrameSet::CanFocus(QWidget* control)
{
    // The control must not be nil; this holds for HasFocus, TryFocus and DefocusControl as well.
    return control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

bool TNXHCustomFrameSet::HasFocus(QWidget* control) { return control->hasFocus(); }

bool TNXHCustomFrameSet::TryFocus(QWidget* control)
{
    control->setFocus(Qt::OtherFocusReason);
    // The request alone proves nothing: in a window that is not active Qt only notes the wish, and
    // hasFocus is still false.
    return control->hasFocus();
}

void TNXHCustomFrameSet::DefocusControl(QWidget* control) { control->clearFocus(); }

bool TNXHCustomFrameSet::IsPageView(QObject* source) const
{
    return dynamic_cast<TNXHCustomFrameSet*>(source) != nullptr;
}

// A box or dialog shown modally over the window that holds the view; a
// view inside the modal dialog itself (its preview) is not held.
bool TNXHCustomFrameSet::HeldByModalWindow() const
{
    // The controller asks this when a page view's posted link arrives, and while it is true tries
    // again after a pause.
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window();
}

bool TNXHCustomFrameSet::PageHoldsView(int32_t page) const
{
    // Only the inner view of an independent frame has pages around it.
    const auto* frame = qobject_cast<const TMyyFloating*>(parentWidget());
    return frame && frame->InnerView() == this && frame->PageHoldsThis(page);
}

void TNXHCustomFrameSet::SelectFrame(QWidget* widget)
{
    auto* frame = dynamic_cast<TNXHFrame*>(widget);
    // The old frame gets its normal colour before the new one is darkened. In the other order,
    // selecting the same frame twice would leave it unmarked. Nil takes the mark away, and the
    // handler is called with nil too.
    if (TNXHFrame* old = m_selectedFrame.data())
        old->InnerPanel()->SetColor(palette().color(QPalette::Button));
    m_selectedFrame = frame;
    if (frame)
        frame->InnerPanel()->SetColor(palette().color(QPalette::Dark));
    if (OnClickFrame)
        OnClickFrame(frame);
}

bool TNXHCustomFrameSet::SelectFrameByName(const std::string& name)
{
    if (m_controller->ReadingBuild())
        return false;
    auto* frame = dynamic_cast<TNXHFrame*>(FindFrame(name));
    // The frame is marked only while the view shows bare frames, but the result tells whether the
    // name was found in either case.
    if (frame && ShowFramesOnly())
        SelectFrame(frame);
    return frame != nullptr;
}

void TNXHCustomFrameSet::RebuildAllPages()
{
    if (m_controller->ReadingBuild())
        return;
    // The texts themselves are laid out anew here, while InvalidatePages only asks for a repaint.
    for (TNXHpage* page : GetPageList())
        if (TNXHbox* box = page->TextBox())
            box->Model().RebuildAllParagraphs();
}

void TNXHCustomFrameSet::InvalidatePages()
{
    for (TNXHpage* page : GetPageList())
        if (TNXHbox* box = page->TextBox())
            box->update();
}

QWidget* TNXHCustomFrameSet::SelectedBeforeUndo() const { return m_selectedBeforeUndo.data(); }
void TNXHCustomFrameSet::SetSelectedBeforeUndo(QWidget* control) { m_selectedBeforeUndo = control; }

// --- keys and wheel ----------------------------------------------------------

void TNXHCustomFrameSet::ScrollPageOf(TNXHbox* box, int dx, int dy)
{
    // The steps are added to the present position, and an error while scrolling ends here, so it
    // does not escape into Qt's event handling.
    try {
        TPageSurfaceServices* page = box ? box->Page() : nullptr;
        if (!page)
            return;
        if (dx)
            page->SetHorzPosition(page->HorzPosition() + dx);
        if (dy)
            page->SetVertPosition(page->VertPosition() + dy);
    } catch (...) {
    }
}

void TNXHCustomFrameSet::keyPressEvent(QKeyEvent* event)
{
    // Keys scroll the page of the last text box, while the wheel scrolls that of the active one.
    // Without such a page the key goes to the base class.
    auto* box = dynamic_cast<TNXHbox*>(m_controller->LastTextBox());
    TPageSurfaceServices* page = box ? box->Page() : nullptr;
    if (!page) {
        TNXHFramePanel::keyPressEvent(event);
        return;
    }
    const int height = page->ClientHeight();
    // A page step leaves 20 of the old view in sight: a height of 400 moves by 380. Below 30 the
    // step is fixed at 10, since height minus 20 would shrink to nothing or turn negative at 20
    // and less.
    const int pageStep = height < 30 ? 10 : height - 20;
    switch (event->key()) {
    case Qt::Key_PageUp: ScrollPageOf(box, 0, -pageStep); break;
    case Qt::Key_PageDown: ScrollPageOf(box, 0, pageStep); break;
    case Qt::Key_Up: ScrollPageOf(box, 0, -20); break;
    case Qt::Key_Down: ScrollPageOf(box, 0, 20); break;
    case Qt::Key_Left: ScrollPageOf(box, -20, 0); break;
    case Qt::Key_Right: ScrollPageOf(box, 20, 0); break;
    default: TNXHFramePanel::keyPressEvent(event); return;
    }
    event->accept();
}

void TNXHCustomFrameSet::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        TNXHFramePanel::contextMenuEvent(event);
        return;
    }
    // The selected control is asked before the last text box, and the first that opens its menu
    // ends the search. It must be visible and inside this view, so the menu does not open for a
    // control that is out of sight.
    for (QWidget* w : {SelectedControl(), m_controller->LastTextBox()}) {
        auto* control = dynamic_cast<TDragCustomControl*>(w);
        if (control && control->isVisible() && isAncestorOf(control) && control->PopupFromKeyboard()) {
            event->accept();
            return;
        }
    }
    // Nobody opened a menu, so the event is left to the parent widget.
    event->ignore();
}

void TNXHCustomFrameSet::wheelEvent(QWheelEvent* event)
{
    // Two steps move the page by -200, and a negative count moves it the other way. When no step
    // comes out, nothing scrolls, but the event is still accepted, so a parent does not scroll
    // instead.
    const int steps = m_wheel.Take(event->angleDelta().y());
    if (steps != 0)
        ScrollPageOf(GetActiveTextBox(), 0, -100 * steps);
    event->accept();
}

// --- the published view ------------------------------------------------------

TInsiemeCornici::TInsiemeCornici(QWidget* parent) : TNXHCustomFrameSet(parent) {}

bool TInsiemeCornici::HasFrames() const
{
    TNXHFrame* root = RootFrame();
    return !Controller().ReadingBuild() && root && root->HasChildFrames();
}

// The hint is stored as UTF-8: this call and its setter convert through Qt's std::string
// functions, which use that encoding.
QString TInsiemeCornici::HintMoveToCreateText() const { return QString::fromStdString(HintMoveToCreate()); }

void TInsiemeCornici::SetHintMoveToCreateText(const QString& hint) { SetHintMoveToCreate(hint.toStdString()); }
