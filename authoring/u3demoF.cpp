/*
 * Runs a window, modal to the main window, that shows one book of its own and answers the links
 * clicked in it. A click reaches PreviewDoLink, which has PlanLink choose a step and then carries
 * it out in the own view or hands it to the main window. ShowTarget takes objects that may belong
 * to another copy of a book: it loads that copy's file first, then finds the matching object by
 * id. The closing flag is set by done and cleared by showEvent; in between, link clicks, name
 * lookups and raising the window do nothing.
 */
#include "authoring/u3demoF.h"

#include "authoring/u3MainForm.h"
#include "authoring/uActivatedLink.h"
#include "pageview/uBookLinkOpen.h"
#include "pageview/uLinkPlan.h"
#include "authoring/uSearchCommands.h"
#include "authoring/uSecondaryWindows.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "foundation/uAImage.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uLinkSources.h"
#include "pageview/uLinkViewPause.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "platform/CodePage.h"
#include "textengine/uNXHbox.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// The view starts without a book; LoadBook links it to m_book. Qt's parent chain deletes the child
// objects, while m_book is a plain member and goes earlier, which the destructor has to allow for.
TFdemo::TFdemo(TMainForm& main, QWidget* parent)
    : QDialog(parent), m_main(main), m_book(std::make_unique<TNXHset>())
{
    setObjectName("Fdemo");
    setWindowTitle(QStringLiteral("Demo"));
    // Modal to the main window only: the secondary windows and popups that
    // its links open take input while it is up.
    setWindowModality(Qt::WindowModal);
    m_placement = new TFormPlacement(this, "Fdemo");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Preview = new TInsiemeCornici(this);
    Preview->setObjectName("Preview");
    Preview->SetReadOnly(true);
    Preview->SetRecordHistory(true);
    layout->addWidget(Preview, 1);
    resize(800, 600);
    Preview->OnDoLink = [this](QObject* sender, QObject* obj, TNXHoggetto* object) {
        PreviewDoLink(sender, obj, object);
    };
    // Brings the window to the front once, a moment after it showed.
    m_frontTimer = new QTimer(this);
    m_frontTimer->setSingleShot(true);
    m_frontTimer->setInterval(600);
    connect(m_frontTimer, &QTimer::timeout, this, [this] { BringToFront(); });
}

TFdemo::~TFdemo()
{
    // The handler captures this, so it goes first: nothing the view does while clearing can call
    // into a half-destroyed window.
    Preview->OnDoLink = nullptr;
    // The members, m_book among them, are destroyed before the base class deletes the child view,
    // so the view must drop its book here or keep a dangling pointer. An exception leaving a
    // destructor would end the program, hence the catch.
    try {
        Preview->ClearView();
        Preview->SetLinkedNXHset(nullptr);
    } catch (...) {
    }
}

bool TFdemo::LoadBook(const std::string& file)
{
    // A link into the book already on view returns here, which keeps the current page and avoids a
    // reload.
    if (Preview->LinkedNXHset() == m_book.get() && !m_book->NXHFileName().empty()
        && SameFile(m_book->NXHFileName(), file))
        return true;
    // Checked before the view is cleared, so a wrong file name leaves the present book on show.
    if (!IsBookFile(file)) {
        ShowError(LinkTexts::NotFound(file));
        return false;
    }
    // The view lets go before SetNXHFileName replaces the objects it displays. It is linked again
    // even when loading fails; only the result tells the caller.
    Preview->ClearView();
    Preview->SetLinkedNXHset(nullptr);
    const bool loaded = m_book->SetNXHFileName(file);
    Preview->SetLinkedNXHset(m_book.get());
    return loaded;
}

void TFdemo::OpenBookLink(const std::string& link)
{
    OpenBookLinkInView(*Preview, *m_book, link, [this](const std::string& file) { return LoadBook(file); });
}

QObject* TFdemo::FindTargetByName(const std::string& name)
{
    if (m_closing)
        return nullptr;
    if (name == kWindowName)
        return Preview;
    return Preview->FindFrame(name);
}

TNXHoggetto* TFdemo::OwnObject(TNXHoggetto* object) const
{
    // Null and the book's own objects pass through. The id lookup makes sense only when both
    // copies hold the same file, so ShowTarget calls LoadBook first; the result can be null.
    if (!object || object->Owner() == m_book.get())
        return object;
    return m_book->FindObjectById(object->GetId());
}

// Returns true on every path, also when nothing could be shown, so the result says nothing about
// success.
bool TFdemo::ShowTarget(QObject* frame, TNXHoggetto* target, int32_t anchor, int nested)
{
    if (!target)
        return true;
    auto* ownFrame = dynamic_cast<TNXHFrame*>(frame);
    if (ownFrame && ownFrame->View() == Preview) {
        if (TNXHset* book = target->Owner(); book && !LoadBook(book->NXHFileName()))
            return true;
        if (TNXHoggetto* own = OwnObject(target))
            Preview->ShowObjectInFrame(ownFrame, own, anchor, nested);
        return true;
    }
    // Set before the page number, so that the page about to be shown already follows it. Only the
    // value 1 turns nested display on.
    Preview->SetShowNested(nested == 1);
    if (target->IsPage()) {
        try {
            TNXHset* book = target->Owner();
            if (!book || !LoadBook(book->NXHFileName()))
                return true;
        } catch (const std::exception&) {
            ShowInfo("u3demo");
            return true;
        }
        // Looked up after LoadBook, because loading may have replaced the objects of the own book.
        TNXHoggetto* own = OwnObject(target);
        if (!own || !own->IsPage())
            return true;
        Preview->SetMainPageNumber(own->Index());
        if (anchor >= 0)
            Preview->GoToAnchor(anchor);
        BringToFront();
    } else if (target->Type() == T(TOggettiHel::internetLink)) {
        if (target->IsBookLink()) {
            OpenBookLink(LinkAddress(*target));
            BringToFront();
        } else {
            // An address leaves the book through the one link policy; the
            // window closes after.
            CarryOut(DecidePlainLink(LinkAddress(*target), BookFolderOf(*m_book)));
            close();
        }
    }
    return true;
}

void TFdemo::ShowPage(QObject* sender, TNXHoggetto* page, int32_t anchor)
{
    // A page's index counts only within its own book, so a page of another copy is ignored rather
    // than shown as whatever page has that number here.
    if (!page || page->Type() != T(TOggettiHel::testoHtml) || page->IsFree() || page->Owner() != m_book.get())
        return;
    auto* view = dynamic_cast<TNXHCustomFrameSet*>(sender);
    if (!view)
        view = Preview;
    view->SetMainPageNumber(page->Index());
    if (anchor != -1)
        view->GoToAnchor(anchor);
}

std::string TFdemo::LinkAddress(TNXHoggetto& link) const
{
    // Decodes with the code page of the link's own book, which need not be m_book when the link
    // comes from another copy.
    return platform::CodePageToUtf8(link.Rec().Get(RecLink::Address), BookCodePage(link.Owner()));
}

void TFdemo::FollowTextLink(TNXHoggetto& link)
{
    // The address is classified as decoded text. Plain addresses go through the same policy as in
    // ShowTarget, but here the window stays open.
    const std::string text = LinkAddress(link);
    const TLinkText kind = ClassifyLinkText(text);
    if (kind.kind == TLinkTextKind::Book)
        OpenBookLink(text);
    else if (kind.kind != TLinkTextKind::Plain)
        // Programs and files start only through the main window's confirmed
        // path, in this book's folder.
        m_main.ExecuteProgramLink(text, &link, *m_book, Preview);
    else
        CarryOut(DecidePlainLink(text, BookFolderOf(*m_book)));
}

void TFdemo::PreviewDoLink(QObject* sender, QObject* obj, TNXHoggetto* object)
{
    if (m_closing || !object || !IsLinkSource(obj))
        return;
    TLinkViewPause pause(Preview);
    // The window only shows its pages: it reads them as a reader does.
    const TActivatedLink activated = DescribeActivatedLink(obj, *object, true, sender == Preview, m_book.get());
    TNXHbox* box = activated.box;
    TPageSurfaceServices* surface = activated.surface;
    TNXHoggetto* target = activated.target;
    const bool frameSet = activated.frameSet;

    const TLinkPlan plan = PlanLink(activated.facts, kAuthoringLinks);
    switch (plan.step) {
    case TLinkStep::Nothing:
    case TLinkStep::AskStorePage: // the window never edits its pages
    case TLinkStep::AutoImport:
    case TLinkStep::PluginLink:
        break;
    case TLinkStep::Unsupported:
        ShowInfo("Sin definir o sin apoyo.");
        break;
    case TLinkStep::FollowPage:
        ShowPage(sender, object, -1);
        break;
    case TLinkStep::FollowTarget:
        // A target that is itself an address link is run through this method again as the clicked
        // object, so it gets a plan of its own. A null target or one of another type does nothing.
        if (target && target->Type() == T(TOggettiHel::testoHtml))
            ShowPage(sender, target, plan.anchor);
        else if (target && target->Type() == T(TOggettiHel::internetLink))
            PreviewDoLink(sender, obj, target);
        else if (target && target->Type() == T(TOggettiHel::genLink))
            m_main.FollowFileLink(target);
        break;
    case TLinkStep::TextLink:
        FollowTextLink(*object);
        break;
    case TLinkStep::FileLink:
        m_main.FollowFileLink(object);
        break;
    case TLinkStep::ShortReference:
        // The marker holds only an id, which the surface of the clicked source resolves. Anything
        // but a speclink, or no result, ends the click quietly.
        if (surface)
            if (TNXHoggetto* referenced = surface->ResolveId(object->Rec().Get(RecMarker::Reference));
                referenced && referenced->Type() == T(TOggettiHel::speclink))
                PreviewDoLink(sender, obj, referenced);
        break;
    case TLinkStep::ShowInPageFrame:
        if (box && surface)
            if (TNXHpage* page = surface->ControlPage())
                Preview->ShowObjectInPageFrame(page, target, plan.anchor, frameSet ? 1 : 0);
        break;
    case TLinkStep::ShowInTargetWindow:
        m_main.ShowInTargetWindow(plan.name, target, plan.anchor, frameSet);
        break;
    case TLinkStep::SecondaryWindow:
    case TLinkStep::NewWindow:
    case TLinkStep::Popup:
        // Found among the main window's children at each click; without one the link has no
        // effect.
        if (auto* windows = m_main.findChild<TSecondaryWindows*>())
            windows->ShowLinkTarget(*object, target, box);
        break;
    case TLinkStep::GoToAnchor:
        Preview->GoToAnchor(plan.anchor, obj);
        break;
    case TLinkStep::CloseMainWindow:
        // The whole window: here, the presentation window.
        close();
        break;
    case TLinkStep::CloseWindow:
        m_main.CloseOrPrintNamedTarget(plan.name, 2);
        break;
    case TLinkStep::KeywordSearch:
        if (TSearchCommands* search = m_main.SearchCommands())
            search->KeywordSearch(nullptr);
        break;
    case TLinkStep::PreviousPage:
    case TLinkStep::NextPage: {
        // Turning starts from the stored page that holds the clicked box, not from the view's main
        // page. If that page gives 5 as its next index, the main page becomes 5; a negative index
        // leaves the view as it is.
        TPageSurfaceServices* boxSurface = box ? box->Page() : nullptr;
        TNXHpage* page = boxSurface ? boxSurface->ControlPage() : nullptr;
        TNXHtesto* stored = page ? page->StoredPage() : nullptr;
        if (!stored || stored->IsFree() || stored->Owner() != m_book.get())
            break;
        const int32_t index =
            plan.step == TLinkStep::PreviousPage ? stored->PreviousPageIndex() : stored->NextPageIndex();
        if (index >= 0)
            Preview->SetMainPageNumber(index);
        break;
    }
    case TLinkStep::PrintFrame:
        Preview->PrintCurrentPage(true, box);
        break;
    case TLinkStep::PrintNamed:
        m_main.CloseOrPrintNamedTarget(plan.name, 9);
        break;
    }
}

void TFdemo::BringToFront()
{
    // Without this test a late call would find the window hidden and show it again, and showEvent
    // would then clear the closing flag.
    if (m_closing)
        return;
    if (!isVisible())
        show();
    if (BlockedByAnotherModal(*this))
        return;
    raise();
    activateWindow();
}

void TFdemo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The same window object can be shown again after done, so the flag is reset at each showing.
    m_closing = false;
    // A caller's "FTP error" title survives; any other, the constructor's "Demo" included, becomes
    // "Welcome".
    if (windowTitle() != QStringLiteral("FTP error"))
        setWindowTitle(QStringLiteral("Welcome"));
    // Starting a running timer restarts it: shows at 0 and 400 ms give one raise, at 1000 ms.
    m_frontTimer->start();
}

void TFdemo::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // On a palette screen the pages are painted again whenever the window
    // becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && PaletteScreen())
        Preview->InvalidatePages();
}

void TFdemo::done(int result)
{
    // Set before the view is cleared, so links or lookups arriving during the teardown are
    // refused.
    m_closing = true;
    m_frontTimer->stop();
    // The view releases its page before the book is emptied under it. Failures are swallowed so
    // that QDialog::done still runs and the window does close.
    try {
        Preview->ClearView();
        m_book->NewBook();
    } catch (...) {
    }
    QDialog::done(result);
}
