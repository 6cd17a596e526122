// The main window's link handler: every link activated in the page view
// comes here, since the view runs without jumping by itself. Pages, other
// books, anchors and named frames are shown here; what leaves the book
// goes through the page view's link policy.
#include "authoring/u3MainForm.h"
#include "authoring/uExportCommands.h"
#include "authoring/u3demoF.h"
#include "authoring/uPageCommands.h"

#include "authoring/uSearchCommands.h"
#include "authoring/uSecondaryWindows.h"
#include "dialogs/u3smallLinkF.h"
#include "authoring/u3MainForm_guards.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uLinkSources.h"
#include "pageview/uLinkViewPause.h"

#include "authoring/uFileDialogs.h"
#include "authoring/uActivatedLink.h"
#include "pageview/uLinkPlan.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "foundation/uMsgDir.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "platform/AsciiText.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <memory>

namespace {

// The length is passed along, so a NUL inside the text does not cut it short.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// While the page is edited, a link shown "in a frame" whose name is an
// independent frame's shows its target inside that frame: the frame's
// view is read-only, so the editor's own frames stay as they are. False
// when the name is no independent frame's.
bool ShowInIndependentFrameWhileEditing(TInsiemeCornici& editor, const std::string& name, TNXHoggetto* target,
                                        int32_t anchor, bool frameSet)
{
    // FindFrame answers for more than frames of the editor itself, so the frame's owning view
    // decides. A frame without a view, one owned by the editor, or one whose view can be edited is
    // turned down, and the caller goes on with its other ways of showing the target.
    auto* frame = dynamic_cast<TNXHFrame*>(editor.FindFrame(name));
    TNXHCustomFrameSet* owner = frame ? frame->View() : nullptr;
    if (!owner || owner == &editor || !owner->ReadOnly())
        return false;
    return editor.ShowObjectInFrame(frame, target, anchor, frameSet ? 1 : 0);
}

// Sets a flag for the length of a block and puts the former value back on every way out,
// exceptions included. Scopes nest: when EditorDoLink holds SaveReminderAllowed at false and
// SwitchToBook sets it again, the inner scope restores false and only the outer one restores the
// first value. The flag must outlive the scope, which keeps a reference to it.
class TFlagScope {
public:
    TFlagScope(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

// Works in three stages: DescribeActivatedLink gathers the facts, PlanLink picks one step from
// them, and the switch carries that step out. The handler calls itself when a link leads to
// another link, with the same sender and source but the new link as object.
void TMainForm::EditorDoLink(QObject* sender, QObject* obj, TNXHoggetto* object)
{
    TFlagScope reminder(SaveReminderAllowed, false);
    if (Closing() || !m_editor || m_editor->MainPageNumber() == -1 || !object)
        return;
    {
        // The pause covers the inner block only, so it is over before the selection is described
        // and the focus returned at the end. The returns inside the block skip that ending.
        TLinkViewPause enable(m_editor);
        if (!IsLinkSource(obj))
            return;
        TActivatedLink activated = DescribeActivatedLink(obj, *object, m_editor->ReadOnly(), sender == m_editor);
        TLinkFacts& facts = activated.facts;
        TNXHbox* box = activated.box;
        TNXHoggetto* target = activated.target;
        TPageSurfaceServices* surface = activated.surface;
        const bool frameSet = activated.frameSet;
        // Worked out here because it depends on the editor's state, not on the link: a changed
        // page in a read-only view, with no temporary frame set in use. It is set before PlanLink,
        // which reads the facts.
        if (facts.type == T(TOggettiHel::speclink))
            facts.pageUnsaved = facts.readOnly && facts.kind == 1 && m_editor->Modified()
                && !m_editor->TmpFrameSetMode() && !m_editor->IsShowingTmpFrameSet();

        // A page (of this book or another) with an anchor.
        auto followPage = [&](TNXHoggetto* page, int32_t anchor) {
            if (!page || page->Type() != T(TOggettiHel::testoHtml) || page->IsFree() || !page->Owner())
                return;
            // Index and file name are copied out first, so that nothing has to be read from the
            // page once SwitchToBook may have replaced the book.
            const int32_t index = page->Index();
            const std::string file = page->Owner()->NXHFileName();
            // A view of its own that showed the link takes the page; told
            // before the switch, which destroys the boxes of the book shown
            // (the link's own among them) and may close that view too.
            auto* ownView = dynamic_cast<TNXHCustomFrameSet*>(obj);
            // Null when the link came from the main editor or from something that is no view. It
            // also turns null by itself if the view is destroyed during the switch; the page then
            // goes to the main editor.
            const QPointer<TNXHCustomFrameSet> view(ownView != m_editor ? ownView : nullptr);
            // False does not mean failure here: SwitchToBook returns true only when the book was
            // already open. Going from a.x to b.x returns false, and the file name tells the
            // outcome: b.x now open means go on, a.x still open means the user refused. A page of
            // a book without a file name passes only while the main book has none either.
            if (!SwitchToBook(file)) {
                // The other book is loaded now: its page is shown.
                if (file.empty() || m_mainNXHset->NXHFileName() != file)
                    return;
            }
            {
                // Raised just for the page change and the page number display; the scope ends
                // before the jump to the anchor.
                TFlagScope updating(UpdatingControls, true);
                if (view) {
                    view->SetMainPageNumber(index);
                } else {
                    m_editor->SetMainPageNumber(index);
                    if (m_pageCommands)
                        m_pageCommands->ShowPageNumber(index);
                }
            }
            if (anchor != -1)
                m_editor->GoToAnchor(anchor);
        };

        // The plan carries the step with its anchor and name. Target, box and surface may still be
        // null, so the steps below test the ones they need.
        const TLinkPlan plan = PlanLink(facts, kAuthoringLinks);
        switch (plan.step) {
        case TLinkStep::Nothing:
            break;
        case TLinkStep::Unsupported:
            ShowInfo("Sin definir o sin apoyo.");
            break;
        case TLinkStep::FollowPage:
            followPage(object, -1);
            break;
        case TLinkStep::FollowTarget:
            // While editing, an independent frame of the link's target name is tried first. If
            // there is none, or it does not take the target, the link is followed as usual below.
            if (facts.type == T(TOggettiHel::speclink) && facts.kind == 1 && facts.placement == 1 && !facts.readOnly &&
                target && ShowInIndependentFrameWhileEditing(*m_editor, facts.targetName, target, plan.anchor, frameSet))
                break;
            // The target's type decides: a page is shown at the plan's anchor, an internet link
            // comes back through this handler as the link itself, and a genLink goes to the file
            // dialog. A null target or one of another type does nothing.
            if (target && target->Type() == T(TOggettiHel::testoHtml))
                followPage(target, plan.anchor);
            else if (target && target->Type() == T(TOggettiHel::internetLink))
                EditorDoLink(sender, obj, target);
            else if (target && target->Type() == T(TOggettiHel::genLink))
                FollowFileLink(target);
            break;
        case TLinkStep::TextLink: {
            // The address is stored in the book's code page; classifying, opening and the link
            // policy all work on the UTF-8 text.
            const std::string text = platform::CodePageToUtf8(object->Rec().Get(RecLink::Address),
                                                              BookCodePage(m_mainNXHset.get()));
            // Book links are taken first, then whatever else is not plain goes to the program link
            // code. Only plain text reaches DecidePlainLink, which gets the book's folder along
            // with it.
            const TLinkText kind = ClassifyLinkText(text);
            if (kind.kind == TLinkTextKind::Book)
                OpenLinkedBook(text);
            else if (kind.kind != TLinkTextKind::Plain)
                ExecuteProgramLink(text, object);
            else if (const TLinkDecision d = DecidePlainLink(text, BookFolderOf(*m_mainNXHset));
                     d.action != TLinkAction::NotFound) // only a missing "run:" file is said
                CarryOut(d);
            break;
        }
        case TLinkStep::FileLink:
            FollowFileLink(object);
            break;
        case TLinkStep::ShortReference:
            // The marker holds an id, resolved through the surface the link stands on. Only a
            // speclink is followed from here; an id that resolves to nothing or to another type is
            // ignored.
            if (surface)
                if (TNXHoggetto* referenced = surface->ResolveId(object->Rec().Get(RecMarker::Reference));
                    referenced && referenced->Type() == T(TOggettiHel::speclink))
                    EditorDoLink(sender, obj, referenced);
            break;
        case TLinkStep::AskStorePage:
            if (AskYesNo("¿Quiere guardar las modificaciones a la página?") == idYes) {
                // Yes is carried out by leaving the page for -1 and coming back to it, so the
                // number must be kept before the first call. Whatever the answer, the link itself
                // is not followed this time.
                const int32_t page = m_editor->MainPageNumber();
                m_editor->SetMainPageNumber(-1);
                m_editor->SetMainPageNumber(page);
            }
            break;
        case TLinkStep::ShowInPageFrame:
            if (box && surface)
                if (TNXHpage* page = surface->ControlPage())
                    m_editor->ShowObjectInLinkFrame(page, target, plan.anchor, frameSet ? 1 : 0);
            break;
        case TLinkStep::ShowInTargetWindow:
            ShowInTargetWindow(plan.name, target, plan.anchor, frameSet);
            break;
        case TLinkStep::SecondaryWindow:
        case TLinkStep::NewWindow:
        case TLinkStep::Popup:
            // The three kinds of window share one call, which gets the link object itself and the
            // box it was activated in. Without a TSecondaryWindows child nothing opens.
            if (auto* windows = findChild<TSecondaryWindows*>())
                windows->ShowLinkTarget(*object, target, box);
            break;
        case TLinkStep::GoToAnchor:
            m_editor->GoToAnchor(plan.anchor, obj);
            break;
        case TLinkStep::CloseMainWindow:
            ShowInfo("Cierre ventana: Programa de Lectura");
            break;
        case TLinkStep::CloseWindow:
            // The number tells PlanNamedTarget what is wanted: 2 for closing, as here, and 9 for
            // printing, as in the PrintNamed step.
            CloseOrPrintNamedTarget(plan.name, 2);
            break;
        case TLinkStep::KeywordSearch:
            if (m_searchCommands)
                m_searchCommands->KeywordSearch(nullptr);
            break;
        case TLinkStep::PreviousPage:
        case TLinkStep::NextPage: {
            // The link may stand in a view that shows another book than the main one, so the book
            // comes from the sender when it is a view.
            auto* view = dynamic_cast<TNXHCustomFrameSet*>(sender);
            TNXHset* book = view ? view->LinkedNXHset() : m_mainNXHset.get();
            // SwitchToBook is true only if that book is already the main one. Otherwise it may
            // just have opened it, and the step stops, because the box used below can be gone with
            // the pages of the book shown before.
            if (!box || !book || !SwitchToBook(book->NXHFileName()))
                break;
            TPageSurfaceServices* boxSurface = box->Page();
            TNXHpage* page = boxSurface ? boxSurface->ControlPage() : nullptr;
            TNXHtesto* stored = page ? page->StoredPage() : nullptr;
            if (stored && !stored->IsFree())
                m_editor->SetMainPageNumber(plan.step == TLinkStep::PreviousPage ? stored->PreviousPageIndex()
                                                                                  : stored->NextPageIndex());
            break;
        }
        case TLinkStep::AutoImport: {
            // A page other than the link itself means the import has a result to show. Null, or
            // the link handed back, means there is none, and the file named in the link's data is
            // imported.
            TNXHoggetto* page = object->ResolveAutoImport();
            if (page && page != object)
                followPage(page, -1);
            else if (m_exportCommands)
                m_exportCommands->ImportLinkedFile(object->ReadDataBytes());
            break;
        }
        case TLinkStep::PrintFrame:
            m_editor->PrintCurrentPage(true, box);
            break;
        case TLinkStep::PrintNamed:
            CloseOrPrintNamedTarget(plan.name, 9);
            break;
        case TLinkStep::PluginLink:
            ShowPluginLink(object, this);
            break;
        }
    }
    // Every step that breaks out of the switch ends here. The help viewer leaves both out, and
    // focus goes back only to a page that can be edited.
    if (!m_helpViewer)
        DescribeSelection();
    if (!m_helpViewer && !m_editor->ReadOnly())
        m_editor->Refocus();
}

// Returns true only when the book is already the main one. After opening another it returns false,
// just as after a refused save question or an EAbort, so a caller must either stop on false or
// compare the main book's file name, as followPage does.
bool TMainForm::SwitchToBook(const std::string& file)
{
    if (file == m_mainNXHset->NXHFileName())
        return true;
    TFlagScope reminder(SaveReminderAllowed, false);
    try {
        if (AskSaveChanges())
            OpenBook(file, false);
    } catch (const EAbort&) {
    }
    return false;
}

// Opens the book named in the link, if it is not the open one, and then shows the page asked for.
// A missing file is looked for in folders the user picks.
void TMainForm::OpenLinkedBook(const std::string& text)
{
    std::string file;
    bool thisBook = false;
    // -2 stands for no page named and leads to the cover at the end. A page from 0 up is shown,
    // and any other negative number leaves the page as it is.
    int32_t page = -2;
    if (!m_mainNXHset->ParseBookLink(text, file, thisBook, page))
        return;
    const std::string lower = tome::text::asciiLower(text);
    if (lower.find("cddrive:") != std::string::npos) {
        TBookEnvironment& env = BookServices::Environment();
        const std::string stored = env.ReadRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive");
        // A remembered drive folder that no longer exists is forgotten; "notfound" is a marker,
        // not a folder, and stays. The link has been parsed by now, so clearing the value does not
        // change the file looked for below.
        if (!stored.empty() && stored != "notfound" && !QFileInfo(Q(stored)).isDir())
            env.WriteRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive", "");
    }
    // The open book is in memory: a page of it is shown also when another
    // program has deleted its file.
    if (!file.empty() && file != m_mainNXHset->NXHFileName() && !QFileInfo(Q(file)).isFile()) {
        // Only the bare name is looked for, directly in the chosen folder. For "docs/guide.v2.x"
        // the name is "guide.v2.x" and the prompt shows "guide.v2", since completeBaseName drops
        // just the last suffix.
        const std::string name = QFileInfo(Q(file)).fileName().toStdString();
        const std::string stem = QFileInfo(Q(file)).completeBaseName().toStdString();
        std::string folder;
        while (BookServices::Environment().SelectFolder("Por favor inserte CD/DVD: " + stem, folder)) {
            // A slash is put between only where needed: "/media/cd" and "/media/cd/" give the same
            // path. The question comes again until the file is found or the choice is cancelled.
            const std::string candidate = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
            if (QFileInfo(Q(candidate)).isFile()) {
                file = candidate;
                break;
            }
        }
        // A cancelled choice leaves the file name as it was, so it is tested once more before
        // anything is opened.
        if (!QFileInfo(Q(file)).isFile()) {
            ShowWarning("No se encontró el archivo: " + file);
            return;
        }
    }
    if (!file.empty() && file != m_mainNXHset->NXHFileName()) {
        if (QFileInfo(Q(file)).fileName() == QStringLiteral("Sin Título"))
            return;
        // Asked before OpenBook, while the changes can still be saved. Yes saves and No goes on
        // without saving; any other answer drops the link, its page included.
        if (!m_helpViewer && IsModified()) {
            const int answer = AskYesNoCancel("Se carga nuevo archivo. \r¿Quiere guardar el corriente?");
            if (answer != idYes && answer != idNo)
                return;
            if (answer == idYes)
                SaveAll();
        }
        OpenBook(file, false);
    }
    TFlagScope reminder(SaveReminderAllowed, false);
    if (page >= 0) {
        if (m_editor->MainPageNumber() != page)
            m_editor->SetMainPageNumber(page);
    } else if (page == -2) {
        // Only the low 24 bits of the cover's id are compared with the page number: an id of
        // 0x01000005 gives page 5. If that page is already shown, it is not loaded again.
        const int32_t cover = m_mainNXHset->GetCoverPageId() & 0xFFFFFF;
        if (m_editor->MainPageNumber() != cover)
            m_editor->ShowCoverPage();
    }
}

// The main window's own case: its book and its editor.
void TMainForm::ExecuteProgramLink(const std::string& text, TNXHoggetto* link)
{
    ExecuteProgramLink(text, link, *m_mainNXHset, m_editor);
}

// Takes book and view as arguments, so a link can run for others than the main ones. It fills a
// context with callbacks and passes it to the free function of the same name; the "::" is needed
// there, since the member's name hides it.
void TMainForm::ExecuteProgramLink(const std::string& text, TNXHoggetto* link, TNXHset& book, TInsiemeCornici* view)
{
    TProgramLinkContext context;
    context.book = &book;
    context.link = link;
    context.writePageText = [view = QPointer<TInsiemeCornici>(view)](TStream& stream) {
        // A read-only page writes its text through the text converter, as
        // the page view writes a page shown to readers.
        if (view && view->ReadOnly()) {
            // The callback holds the view weakly: if the view is gone when the text is asked for,
            // nothing is written.
            view->SavePageAsText(stream);
            return;
        }
        TNXHbox* box = view ? view->GetMainTextBox() : nullptr;
        if (!box)
            return;
        std::string text;
        // The text comes straight from the box's model, with a line end after each paragraph, the
        // last included: "a" and "b" give "a\r\nb\r\n".
        for (int i = 0; i < box->Model().ParagraphCount(); ++i)
            text += box->Model().Paragraph(i).text + "\r\n";
        stream.Write(text.data(), static_cast<int64_t>(text.size()));
    };
    context.saveCopy = [](const std::string& source) {
        // Tested before the dialog opens, so that no target is asked for when there is nothing to
        // copy.
        if (!QFileInfo(Q(source)).isFile()) {
            ShowError("Error al leer el archivo: " + source);
            return;
        }
        TFileDialogRequest request;
        request.save = true;
        request.filter = "(*.*)|*.*;";
        request.fileName = QFileInfo(Q(source)).fileName().toStdString();
        // Just the last suffix, without its dot: "data.tar.gz" gives "gz".
        request.defaultExt = QFileInfo(Q(source)).suffix().toStdString();
        request.overwritePrompt = true;
        const TFileDialogAnswer answer = RunFileDialog(request);
        if (!answer.ok || answer.fileName.empty())
            return;
        // Made after the dialog is answered, so the wait cursor covers only the comparison and the
        // copy.
        platform::TWaitCursor wait;
        // The file itself, under whatever name: nothing to copy.
        if (platform::sameFile(source, answer.fileName))
            return;
        // A complete copy replaces the target; a failure leaves it as it was.
        if (!platform::copyFileReplacing(source, answer.fileName))
            ShowError("Error al escribir el archivo:" + answer.fileName + "; (MSWin CopyFile Fails)");
    };
    context.afterRunM = [] { ShowInfo("Se está cargando..."); };
    ::ExecuteProgramLink(text, context);
}

// Tries the places that can hold the target one after another and stops at the first that takes
// it: a frame of the page view, a secondary window, a presentation window, and at last a new
// window.
void TMainForm::ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, bool frameSet)
{
    TFlagScope reminder(SaveReminderAllowed, false);
    // A page being edited keeps its own frames: showing the target in one
    // would turn the view read-only and make the page again, that frame
    // gone and a slide page's time running. An independent frame of that
    // name, only read anyway, takes the target; "_root" shows the page.
    const bool editing = m_editor && !m_editor->ReadOnly() && tome::text::asciiLower(name) != "_root";
    // An edited page offers its independent frames alone. "_root", in any letter case, does not
    // count as editing and goes to ShowInTargetFrame below even if the page can be edited.
    if (editing && ShowInIndependentFrameWhileEditing(*m_editor, name, target, anchor, frameSet))
        return;
    if (!editing && m_editor && m_editor->ShowInTargetFrame(name, target, anchor, frameSet ? 1 : 0))
        return;
    // A secondary window of that name, or one of its frames; then the
    // presentation window; else a new window of that name.
    auto* windows = findChild<TSecondaryWindows*>();
    TFseparato* window = nullptr;
    // The window found is used only as a sign that the name is taken: the presentation windows are
    // then skipped, and ShowInNamedWindow at the end shows the target in the existing window just
    // as it would in a new one.
    if (!windows || !windows->FindTarget(name, window) || !window) {
        for (TFdemo* demo : findChildren<TFdemo*>()) {
            // An exception from one presentation window passes the search on to the next.
            try {
                if (QObject* found = demo->FindTargetByName(name)) {
                    demo->ShowTarget(found, target, anchor, frameSet ? 1 : 0);
                    return;
                }
            } catch (const std::exception&) {
            }
        }
    }
    if (windows)
        windows->ShowInNamedWindow(name, target, anchor, frameSet);
}

// PlanNamedTarget turns name and kind into a step. The other steps finish inside the switch; only
// Print leaves it, to print a frame of the page view.
void TMainForm::CloseOrPrintNamedTarget(const std::string& name, int kind)
{
    switch (PlanNamedTarget(name, kind)) {
    case TNamedTargetStep::PrintCommand:
        // File > Imprimir runs once the link's own command is over.
        QMetaObject::invokeMethod(this, [this] { FilePrint(); }, Qt::QueuedConnection);
        return;
    case TNamedTargetStep::CloseMainWindow:
        ShowInfo("Cierre ventana: Programa de Lectura");
        return;
    case TNamedTargetStep::CloseWindow:
        if (auto* windows = findChild<TSecondaryWindows*>())
            windows->CloseNamed(name);
        return;
    case TNamedTargetStep::Print:
        break;
    }
    QObject* found = m_editor ? m_editor->FindFrame(name) : nullptr;
    auto* frame = dynamic_cast<TNXHFrame*>(found);
    // Reached for an unknown name as well as for an object that is no TNXHFrame. It also covers a
    // missing editor, so m_editor can be used without a test below.
    if (!frame) {
        ShowError("Error: " + name);
        return;
    }
    TNXHpage* page = frame->PageSurface();
    m_editor->PrintCurrentPage(true, page ? static_cast<QObject*>(page->TextBox()) : nullptr);
}

// Hands an embedded-file link to the "TFFiles" dialog, made through the factory by name. A null or
// freed link, or no dialog from the factory, ends it without a message.
void TMainForm::FollowFileLink(TNXHoggetto* link)
{
    if (!link || link->IsFree())
        return;
    // The embedded-file dialog acts at once or asks.
    std::unique_ptr<QDialog> files = DialogFactories::Create("TFFiles", this, m_editor);
    if (!files)
        return;
    // The property has to be set before the call, which passes no arguments. Both names are plain
    // strings, so renaming either in the dialog breaks this with no compile error. The call runs
    // directly on this thread, so the dialog has finished before the pointer deletes it on return.
    files->setProperty("FileObject", QVariant::fromValue(static_cast<void*>(link)));
    QMetaObject::invokeMethod(files.get(), "OpenIncludedFile");
}

// Has to run while the old book is still in place. Either helper may be absent.
void TMainForm::mainNXHsetBeforeNew()
{
    // Secondary windows remember the main book's file and page before it
    // is replaced.
    if (auto* windows = findChild<TSecondaryWindows*>())
        windows->BeforeMainBookChange();
    if (m_pageCommands)
        m_pageCommands->SearchResultsStale();
}

// Puts the work off to the event loop, so a window can ask for its own deletion from inside one of
// its handlers. 0 deletes it and calls AppShowHint, 3 only deletes it, 1 warns of low resources
// and 2 does nothing. The guarded pointer turns null if the window goes first, so posting the same
// window twice deletes it once.
void TMainForm::PostRelease(QObject* window, int param)
{
    QPointer<QObject> guarded(window);
    QMetaObject::invokeMethod(
        this,
        [this, guarded, param] {
            // Runs from the event loop, and Qt does not support exceptions passing through it, so
            // none may leave this function.
            try {
                switch (param) {
                case 0:
                case 3:
                    if (guarded)
                        delete guarded.data();
                    if (param == 0)
                        AppShowHint();
                    break;
                case 1:
                    ShowWarning("Hay pocos recursos del sistema disponibles. Por favor cierre algunos programas.");
                    break;
                case 2:
                    break;
                default:
                    ShowWarning("Incorrected par in ACM_DESTROY");
                    break;
                }
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}
