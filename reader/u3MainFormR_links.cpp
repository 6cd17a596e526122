// The reading main window's links: every link activated in the page view
// comes here (the view jumps nowhere by itself), the history of visited
// pages, and the requests of other programs.
#include "reader/u3MainFormR.h"

#include "foundation/uDialogFactories.h"
#include "reader/uReaderFiles.h"
#include "pageview/uLinkPlan.h"
#include "reader/uReaderRequests.h"
#include "reader/uReaderSearch.h"
#include "reader/uReaderSecondaryWindows.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "dialogs/u3separatoF.h"
#include "dialogs/u3smallLinkF.h"
#include "dialogs/uShellError.h"
#include "foundation/KoTimer.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uLinkSources.h"
#include "pageview/uLinkViewPause.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/QtText.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "textengine/uNXHbox.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

// Follows links, keeps the history of visited pages and serves requests from other programs. An
// activated link enters at EditorDoLink, PlanLink turns its facts into a step, and
// ExecuteSpecialLink or FollowPlainLink carries that out in the main view, another book, a
// secondary window or a program. A page change returns through EditorPageChanged, which records
// it; HistoryGo replays an entry as a book link with recording switched off. m_pageJump is raised
// through the scope type here while the code itself changes pages or refills the history box, so
// the box does not start a second jump.
class TReaderFlagScope {
public:
    TReaderFlagScope(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    // The old value comes back, not simply false: a scope opened inside another leaves the flag
    // true until the outer one ends, also when an exception passes through.
    ~TReaderFlagScope() { m_flag = m_old; }
    // A copy would restore the flag a second time, at the wrong moment.
    TReaderFlagScope(const TReaderFlagScope&) = delete;
    TReaderFlagScope& operator=(const TReaderFlagScope&) = delete;

private:
    // Held by reference, so the flag must outlive the scope.
    bool& m_flag;
    bool m_old;
};

} // namespace

void TMainForm::EditorDoLink(QObject* sender, QObject* obj, TNXHoggetto* object)
{
    if (m_closing || !object)
        return;
    // Held until the method returns, so it covers the whole following of the link.
    TLinkViewPause enable(Editor);
    if (!IsLinkSource(obj))
        return;
    // The kind, anchor and window facts are left at their defaults here; ExecuteSpecialLink plans
    // again with those of the link's record.
    TLinkFacts facts;
    facts.type = object->Type();
    facts.readOnly = Editor->ReadOnly();
    facts.boxKnown = LinkHostBox(obj) != nullptr;
    facts.senderIsMainView = sender == Editor;
    facts.sourceIsPageSurface = dynamic_cast<TNXHpage*>(obj) != nullptr;
    const TLinkPlan plan = PlanLink(facts, kReaderLinks);
    switch (plan.step) {
    case TLinkStep::Unsupported:
        ShowInfo("Sin definir o sin apoyo.");
        break;
    case TLinkStep::FollowPage:
    case TLinkStep::TextLink:
    case TLinkStep::FileLink:
        // The three steps share one path, since FollowPlainLink tells them apart by the object's
        // type; -1 means no anchor.
        FollowPlainLink(object, -1, obj);
        break;
    case TLinkStep::ShortReference:
        // The record holds the id of another object, resolved in the page the link stands on. That
        // object must itself be a special link, or ExecuteSpecialLink drops it.
        if (TPageSurfaceServices* surface = LinkSurfaceOf(obj))
            if (TNXHoggetto* referenced = surface->ResolveId(object->Rec().Get(RecMarker::Reference)))
                ExecuteSpecialLink(sender, obj, referenced);
        break;
    default:
        if (facts.type == T(TOggettiHel::speclink))
            ExecuteSpecialLink(sender, obj, object);
        break;
    }
}

// Gathers the facts from the link's record, resolves its target, and carries out the step PlanLink
// chooses. The target may be null, which the plan learns through targetResolved.
void TMainForm::ExecuteSpecialLink(QObject* sender, QObject* obj, TNXHoggetto* link)
{
    if (!link || link->Type() != T(TOggettiHel::speclink))
        return;
    TLinkFacts facts;
    facts.type = link->Type();
    const TObjectRecord& r = link->Rec();
    facts.kind = r.Get(RecCommand::Kind);
    facts.anchor = r.Get(RecCommand::Anchor);
    facts.placement = r.Get(RecCommand::WindowMode);
    facts.targetName = r.Get(RecCommand::WindowName);
    facts.readOnly = Editor->ReadOnly();
    TNXHbox* box = LinkHostBox(obj);
    facts.boxKnown = box != nullptr;
    facts.senderIsMainView = sender == Editor;
    facts.sourceIsPageSurface = dynamic_cast<TNXHpage*>(obj) != nullptr;
    TPageSurfaceServices* surface = LinkSurfaceOf(obj);
    TNXHoggetto* target = nullptr;
    // Target is read as an object id for kind 1; for the other kinds target stays null.
    if (facts.kind == 1) {
        // The target resolves inside the link's page; a link outside any
        // page resolves among the book's objects.
        const int32_t id = r.Get(RecCommand::Target);
        target = surface ? surface->ResolveId(id) : (link->Owner() ? link->Owner()->FindObjectById(id) : nullptr);
    }
    facts.targetResolved = target != nullptr;
    const bool nested = r.Get(RecCommand::ShowAs) == 1;
    const TLinkPlan plan = PlanLink(facts, kReaderLinks);
    switch (plan.step) {
    case TLinkStep::ShowInPageFrame:
        if (TNXHpage* page = surface ? surface->ControlPage() : nullptr)
            Editor->ShowObjectInLinkFrame(page, target, plan.anchor, nested ? 1 : 0);
        break;
    case TLinkStep::ShowInTargetWindow:
        ShowInTargetWindow(plan.name, target, plan.anchor, nested);
        break;
    case TLinkStep::SecondaryWindow:
    case TLinkStep::NewWindow:
    case TLinkStep::Popup:
        // The steps share one call because the link itself is handed over, with the settings that
        // tell them apart.
        try {
            if (m_windows)
                m_windows->ShowLinkTarget(*link, target, box);
        } catch (...) {
            // A window that cannot show the target shows nothing.
        }
        break;
    case TLinkStep::FollowTarget:
        FollowPlainLink(target, plan.anchor, obj);
        break;
    case TLinkStep::GoToAnchor:
        Editor->GoToAnchor(plan.anchor, obj);
        break;
    case TLinkStep::CloseMainWindow:
        close();
        break;
    case TLinkStep::CloseWindow:
        CloseOrPrintNamedTarget(plan.name, 2);
        break;
    case TLinkStep::KeywordSearch:
        // As the toolbar's search button.
        if (m_search)
            m_search->KeywordSearch(true);
        break;
    case TLinkStep::PreviousPage:
    case TLinkStep::NextPage: {
        // The link may have been clicked in a view showing another book than the main window's.
        // SwitchToBook then opens that book and returns false, and the step ends there.
        auto* view = dynamic_cast<TNXHCustomFrameSet*>(sender);
        TNXHset* book = view ? view->LinkedNXHset() : m_book.get();
        if (!box || !book || !SwitchToBook(book->NXHFileName()))
            break;
        // The neighbours are counted from the page that holds the clicked box, which need not be
        // the page the main view shows.
        TPageSurfaceServices* boxSurface = box->Page();
        TNXHpage* page = boxSurface ? boxSurface->ControlPage() : nullptr;
        TNXHtesto* stored = page ? page->StoredPage() : nullptr;
        if (stored && !stored->IsFree()) {
            TReaderFlagScope jump(m_pageJump, true);
            Editor->SetMainPageNumber(plan.step == TLinkStep::PreviousPage ? stored->PreviousPageIndex()
                                                                               : stored->NextPageIndex());
        }
        break;
    }
    case TLinkStep::PrintFrame:
        Editor->PrintCurrentPage(true, box);
        break;
    case TLinkStep::PrintNamed:
        CloseOrPrintNamedTarget(plan.name, 9);
        break;
    case TLinkStep::PluginLink:
        ShowPluginLink(link, this);
        break;
    default:
        break;
    }
}

// Chooses by the type of the object: a page is shown, an internet link is sorted by its text, and
// an embedded file goes to its dialog. Free or null objects are ignored.
void TMainForm::FollowPlainLink(TNXHoggetto* link, int32_t anchor, QObject* obj)
{
    if (!link || link->IsFree())
        return;
    if (link->Type() == T(TOggettiHel::testoHtml)) {
        TNXHset* owner = link->Owner();
        if (!owner || !SwitchToBook(owner->NXHFileName()))
            return; // another book shows its own start page
        TReaderFlagScope jump(m_pageJump, true);
        // When the link's source is itself a frame set, the page changes there; otherwise it
        // changes in the main view.
        if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(obj))
            view->SetMainPageNumber(link->Index());
        else
            Editor->SetMainPageNumber(link->Index());
        // The anchor comes after the page, since it is looked up in what the view shows by then.
        if (anchor != -1)
            Editor->GoToAnchor(anchor);
    } else if (link->Type() == T(TOggettiHel::internetLink)) {
        // The address is stored in the book's code page and must become UTF-8 before it is sorted
        // or used as a path.
        const std::string text = platform::CodePageToUtf8(link->Rec().Get(RecLink::Address), BookCodePage(m_book.get()));
        const TLinkText kind = ClassifyLinkText(text);
        // Text naming a book stays in this window, program commands get the link's context, and
        // plain text is resolved against the book's folder.
        if (kind.kind == TLinkTextKind::Book)
            OpenLinkedBook(text, false);
        else if (kind.kind != TLinkTextKind::Plain)
            ExecuteProgramLink(text, link);
        else
            CarryOut(DecidePlainLink(text, BookFolderOf(*m_book)), {}, ReportShellExecuteError);
    } else if (link->Type() == T(TOggettiHel::genLink)) {
        FollowFileLink(link);
    }
}

// True means the book is already open and the caller may go on. False means OpenBook was called,
// whether or not it succeeded, so the caller must stop and not touch objects of the earlier book.
bool TMainForm::SwitchToBook(const std::string& file)
{
    if (file == m_book->NXHFileName())
        return true;
    OpenBook(file);
    return false;
}

// Opens the book and page a link names, for links, history entries and requests alike. withLayout
// asks for a full layout pass even when the book is already open.
void TMainForm::OpenLinkedBook(const std::string& link, bool withLayout)
{
    int32_t page = -2;
    std::string file;
    bool same = false;
    if (!m_book->ParseBookLink(link, file, same, page))
        return;
    // A remembered folder is cleared when it no longer exists or does not lead to the linked file,
    // so the second parse below starts without it. The value "notfound" is left as it is.
    if (tome::text::asciiLower(link).find("cddrive:") != std::string::npos) {
        TBookEnvironment& env = BookServices::Environment();
        const std::string stored = env.ReadRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive");
        if (!stored.empty() && stored != "notfound"
            && (!QFileInfo(QString::fromStdString(stored)).isDir() || !QFileInfo(QString::fromStdString(file)).isFile()))
            env.WriteRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive", "");
    }
    // A step up the folders is taken out of the name.
    if (file.find("/../") != std::string::npos)
        file = QDir::cleanPath(QString::fromStdString(file)).toStdString();
    // The second parse may give another file, but its page goes to a variable of its own, so the
    // page of the first parse still counts.
    if (!QFileInfo(QString::fromStdString(file)).isFile()) {
        int32_t again = -2;
        m_book->ParseBookLink(link, file, same, again);
    }
    // A book that is not there gives no message.
    if (!QFileInfo(QString::fromStdString(file)).isFile())
        return;
    // Worked out again, because the file name may have changed since the parse.
    same = file == m_book->NXHFileName();
    // A page the book does not have is no new page here: the same book
    // stays where it is, another one shows its cover page.
    if (same && page >= 0 && !IsBookPage(page))
        return;
    if (!same && !OpenBook(file))
        return;
    // A newly opened book needs its window settings applied, so the page goes through the layout
    // pass. The mask keeps the low 24 bits of the cover id: 0x01000005 gives page 5.
    if (withLayout || !same) {
        StartLayout(IsBookPage(page) ? page : m_book->GetCoverPageId() & 0xFFFFFF);
    } else if (page >= 0) {
        // A page already on view is not set again, so a history entry for the current page causes
        // no rebuild.
        if (Editor->MainPageNumber() != page)
            Editor->SetMainPageNumber(page);
    } else {
        // In the same book, a link whose page is below zero leads to the cover page.
        Editor->ShowCoverPage();
    }
}

// Supplies the window's part of a program link as callbacks, then hands over to the free function
// of the same name. The leading :: is needed there, because inside the class the plain name finds
// this method.
void TMainForm::ExecuteProgramLink(const std::string& text, TNXHoggetto* link)
{
    TProgramLinkContext context;
    context.book = m_book.get();
    context.link = link;
    context.writePageText = [this](TStream& stream) { Editor->SavePageAsText(stream); };
    context.saveCopy = [this](const std::string& source) {
        const QFileInfo info(QString::fromStdString(source));
        // The source is tested before the dialog opens, so the user is not asked for a name when
        // there is nothing to copy.
        if (!info.isFile()) {
            ShowError("Error al leer el archivo: " + source);
            return;
        }
        TReaderFileAsk ask;
        ask.save = true;
        ask.filter = "(*.*)|*.*;";
        ask.fileName = info.fileName().toStdString();
        ask.overwritePrompt = true;
        const std::string target = AskFile ? AskFile(ask) : std::string();
        if (target.empty())
            return;
        // Set up after the dialog has closed, so the wait cursor covers the copying and not the
        // user's choice.
        platform::TWaitCursor wait;
        // The file itself, under whatever name: nothing to copy.
        if (platform::sameFile(source, target))
            return;
        std::string error;
        if (!CopyFileOverTarget(source, target, error))
            ShowError("Error al escribir el archivo:" + target + "; " + error);
    };
    context.afterRunM = [] { ShowInfo("Se está cargando..."); };
    context.reportFailure = ReportShellExecuteError;
    ::ExecuteProgramLink(text, context);
}

void TMainForm::ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, bool nested)
{
    // The page view's own frames first; then a secondary window with a
    // window or frame of that name, else a new one.
    if (Editor->ShowInTargetFrame(name, target, anchor, nested ? 1 : 0))
        return;
    // The name was not among the main view's frames. An exception from the secondary windows is
    // dropped, and the link then has no effect.
    try {
        if (m_windows)
            m_windows->ShowInNamedWindow(name, target, anchor, nested);
    } catch (...) {
    }
}

// PlanNamedTarget settles most cases from the name and kind alone; kind is 2 from a closing link
// and 9 from a printing one. Only its Print step goes on to look for the target.
void TMainForm::CloseOrPrintNamedTarget(const std::string& name, int kind)
{
    switch (PlanNamedTarget(name, kind)) {
    case TNamedTargetStep::PrintCommand:
        FilePrint();
        return;
    case TNamedTargetStep::CloseMainWindow:
        close();
        return;
    case TNamedTargetStep::CloseWindow:
        try {
            if (m_windows)
                m_windows->CloseNamed(name);
        } catch (...) {
        }
        return;
    case TNamedTargetStep::Print:
        break;
    }
    // A secondary window that finds the name stands for its page view;
    // else the main view's own frame of that name. The page prints on the
    // main view's printer profile.
    QObject* found = nullptr;
    try {
        TFseparato* window = nullptr;
        // The search may give the window itself or something inside it. The window is replaced by
        // its page view, because the casts below know only frames and views.
        found = m_windows ? m_windows->FindTarget(name, window) : nullptr;
        if (found && found == window)
            found = window->Preview;
    } catch (...) {
        // A failed search counts as not found, so the main view's own frames are still tried.
        found = nullptr;
    }
    if (!found)
        found = Editor->FindFrame(name);
    if (auto* frame = dynamic_cast<TNXHFrame*>(found)) {
        TNXHpage* page = frame->PageSurface();
        // A frame is printed through the text box of its page; without a page the box is null.
        Editor->PrintCurrentPage(true, page ? static_cast<QObject*>(page->TextBox()) : nullptr);
    } else if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(found)) {
        // The main view prints with no box given. Another view is represented by its active text
        // box, and without one nothing is printed.
        if (view == Editor)
            view->PrintCurrentPage(true, nullptr);
        else if (TNXHbox* box = view->GetActiveTextBox())
            Editor->PrintCurrentPage(true, box);
    }
}

void TMainForm::FollowFileLink(TNXHoggetto* link)
{
    if (!link || link->IsFree())
        return;
    // The embedded-file dialog acts at once or asks.
    std::unique_ptr<QDialog> files = DialogFactories::Create("TFFiles", this, Editor);
    if (!files)
        return;
    // The slot takes no arguments, so the object must be in the property before the call. The
    // dialog is destroyed when this method ends, so its work must be done within the call.
    files->setProperty("FileObject", QVariant::fromValue(static_cast<void*>(link)));
    QMetaObject::invokeMethod(files.get(), "OpenIncludedFile");
}

void TMainForm::ReleaseSecondaryWindow(QObject* window)
{
    // The deletion waits for the event loop, so a window can ask for its own release and still
    // finish the code it is in. If it is destroyed earlier, the guard turns null and the delete
    // does nothing.
    QPointer<QObject> guarded(window);
    QMetaObject::invokeMethod(
        this,
        [guarded] {
            try {
                delete guarded.data();
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}

// --- history -------------------------------------------------------------------------------------

void TMainForm::EditorPageChanged()
{
    {
        // Raised for this block, so the history box stays quiet while the remark is loaded and the
        // new entry is shown.
        TReaderFlagScope jump(m_pageJump, true);
        LoadRemark();
        const int32_t page = Editor->MainPageNumber();
        // A visit counts when a real page is shown, recording is on and the view is not in a
        // temporary frame set. HistoryGo then finds the page already in place and mainly refreshes
        // the controls.
        if (page >= 0 && m_historyRecording && !Editor->IsShowingTmpFrameSet()
            && m_history.Record(TReaderHistory::Entry(m_book->NXHFileName(), page)))
            HistoryGo(m_history.Current());
    }
    UpdateCaption();
}

// Moves to a history entry by opening it as a book link. An index the history refuses changes
// nothing, so callers need not check its range.
void TMainForm::HistoryGo(int index)
{
    if (!m_history.Go(index))
        return;
    // The jump below reaches EditorPageChanged, which would otherwise record it as a new visit.
    m_historyRecording = false;
    try {
        OpenLinkedBook(m_history.At(index), false);
    } catch (...) {
        // Recording must be on again before the exception leaves, or later visits would be lost.
        m_historyRecording = true;
        throw;
    }
    RefreshHistoryControls();
    m_historyRecording = true;
}

void TMainForm::RefreshHistoryControls()
{
    TReaderFlagScope jump(m_pageJump, true);
    // Refilled in the order of the history, so an index chosen in the box is also the index
    // HistoryGo expects.
    HistoryCombo->clear();
    for (const std::string& item : m_history.Items())
        HistoryCombo->addItem(QString::fromStdString(item));
    HistoryCombo->setCurrentIndex(m_history.Current());
    HistoryCombo->setEnabled(m_history.Count() > 0);
    for (const char* name : {"BPrecedente", "Indietro1"})
        if (QAction* item = Item(name))
            item->setEnabled(m_history.CanGoBack());
    for (const char* name : {"Bseguente", "Avanti1"})
        if (QAction* item = Item(name))
            item->setEnabled(m_history.CanGoForward());
}

// At the first entry this asks for -1 and relies on the history to refuse it.
void TMainForm::BPrecedenteClick() { HistoryGo(m_history.Current() - 1); }

void TMainForm::BseguenteClick() { HistoryGo(m_history.Current() + 1); }

// --- requests ------------------------------------------------------------------------------------

bool TMainForm::StartRequestService(const QString& name)
{
    // The server is made at the first call and kept; a later call only listens again, under the
    // name given then.
    if (!m_requests) {
        m_requests = new TReaderRequestServer(this);
        m_requests->OnMacro = [this](const std::string& macro) { RequestMacro(macro); };
    }
    return m_requests->Listen(name);
}

// Turns a request into a book link and follows it as soon as the window is able to. Text that
// yields no link is ignored.
void TMainForm::RequestMacro(const std::string& macro)
{
    const std::string link = ReaderRequestLink(macro);
    if (link.empty())
        return;
    // One link is kept, so a later request before the first showing replaces the earlier one.
    if (!m_firstShowDone) {
        // Followed at the first showing, before the command line's book.
        m_pendingLink = link;
        m_layoutTimer->Reset();
        m_layoutTimer->SetEnabled(true);
        return;
    }
    if (Editor->Building()) {
        // The view is making a page's frames and waits for a password: the
        // request is followed once the page stands, never under it.
        QTimer::singleShot(100, this, [this, macro] { RequestMacro(macro); });
        return;
    }
    OpenLinkedBook(link, false);
    // The window comes forward even when the link led to no new page, so the request has a visible
    // answer.
    BringForward(*this);
}
