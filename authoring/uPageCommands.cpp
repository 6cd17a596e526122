/*
 * Carries out the main window's commands on pages and frames: navigation by number or step,
 * headers and footers, page dialogs, templates, searches, frame layouts and printing. The
 * constructor sets up the page number box, ties the items to handlers and hooks the event for a
 * new book. Navigation reads the box, computes a live target page and ends in ShowPageTarget. A
 * page exists as a stored object and as the copy in the view, so handlers choose one deliberately,
 * and RefreshCurrentPage brings an edited copy into the book before dialogs read it. The keyword
 * and search windows are created once and kept.
 */
#include "authoring/uPageCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/u3Start.h"
#include "authoring/uCommandScope.h"
#include "authoring/uFileDialogs.h"
#include "authoring/uPageStep.h"
#include "authoring/uParagraphCommands.h"
#include "authoring/uSecondaryWindows.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/u3separatoF.h"
#include "dialogs/uFrameSetRules.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "platform/ModalFront.h"
#include "platform/ToolWindow.h"
#include "pageview/uNXHpag.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "dialogs/u3ricerca.h"

#include <QAction>
#include <QDialog>
#include <QMetaObject>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QSaveFile>
#include <QVariant>

#include <memory>

namespace {

// These names are keys in the dialog factory registry. The same constant enables the menu items
// and creates the dialog, so the two cannot drift apart.
const char* const kPagePropsDialog = "TFpropTesto";
const char* const kKeywordsDialog = "TFKeywords";
const char* const kPageLinkDialog = "TFCollega";
const char* const kPageAlbumDialog = "TFalbum";
const char* const kLinkExplorerDialog = "TFricerca";
const char* const kFrameSetDialog = "TFpropCorn";
const char* const kNoSelectionForTemplate = "Primero seleccione una imágen o un bloque de texto!";
const char* const kTemplateUndoCaption = "Copio pagina per salvare template";
const char* const kTemplateFilter =
    "Guarde Tomescribe ebook (*.nxh)|*.nxh";
const char* const kFrameLayoutFilter = "Diseño del conjunto de marcos (*.frm)|*.frm";
const char* const kFrameLayoutError = "Errore in salvataggio frames.";

// The tab of the page properties dialog for the Tag of an item: 0 code,
// 1 frame, 2 page, 3 header and footer, 4 slides.
int PagePropsStartTab(int tag)
{
    // Tags 2 and 3 are swapped because the dialog's tabs are in a different order from the tags:
    // tag 2 opens tab 3 and tag 3 opens tab 2. Tags 0, 1 and 4 are already tab numbers.
    switch (tag) {
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return tag;
    }
}

// The folder of page templates beside the program, else three levels up.
std::string PageTemplatesFolder()
{
    // The folder name is appended directly, so ProgramFolder has to return a path that ends in a
    // separator.
    const std::string beside = ProgramFolder() + "Templates/";
    if (QFileInfo(QString::fromStdString(beside)).isDir())
        return beside;
    // This second place is returned without testing that it exists.
    return UpThreeFolders(ProgramFolder()) + "Templates/";
}

} // namespace

// Builds the whole layout in memory first, so a frame tree that cannot be written fails before any
// file is opened. Returns false for a missing root frame, a failed record or a file error; the
// caller does the reporting.
bool WriteFrameLayoutFile(TNXHCustomFrameSet& view, const std::string& file)
{
    TNXHFrame* root = view.RootFrame();
    if (!root)
        return false;
    TMemoryStream stream;
    // The marker and the record size come before the frame tree, so the file states its kind and
    // the size of its records.
    stream.WriteInteger(kFrameLayoutMagic);
    stream.WriteInteger(TFrameRecord::kSize);
    if (!WriteFrameRecord(*root, stream, 0))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure on
    // the way leaves an existing layout file as it was.
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const std::string& bytes = stream.Bytes();
    // A short write counts as a failure, and cancelling keeps the incomplete data from ever
    // replacing the target.
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

TPageCommands::TPageCommands(TMainForm& form) : TCommandGroup(form)
{
    // The box belongs to the form and may be absent, so the methods here that use it test the
    // pointer first.
    m_pageBox = m_form.findChild<TKoSpinEdit*>(QStringLiteral("PageNumber"));
    if (m_pageBox) {
        m_pageBox->setToolTip(QStringLiteral("Navegar por las páginas por número"));
        m_pageBox->SetMinValue(0);
        m_pageBox->SetMaxValue(0);
        m_pageBox->OnReturn = [this](TKoSpinEdit*) {
            // Return is ignored while a preview link is pending, so a typed number does not
            // interrupt that jump. PageNumberBtnClick makes the same test for the button.
            if (m_form.Editor() && !m_form.Editor()->PreviewLinkPending())
                GoToPageNumber();
        };
        m_pageBox->OnBtnClick = [this](TKoSpinEdit*) { PageNumberBtnClick(); };
        if (QAction* box = m_form.Item("PageNumber"))
            box->setEnabled(true);
    }
    ConnectItems();
    // The callback captures this object, so it must not be called after this object is gone.
    m_form.mainNXHset().OnAfterNew = [this](TNXHset*) { mainNXHsetAfterNew(); };
}

TKoSpinEdit* TPageCommands::PageBox() const { return m_pageBox.data(); }

TPageCommands::~TPageCommands() = default;

void TPageCommands::ConnectItems()
{
    // Both step items share StepPage; the argument is the direction in which it looks for a page.
    Connect({"Pagina11"}, [this](QAction*) { StepPage(1); });
    Connect({"Pagina12"}, [this](QAction*) { StepPage(-1); });
    ConnectDialog({"Sceglidaanteprima1", "Paginedellipertesto1", "MenuItem1"}, kPageLinkDialog,
                  [this](QAction*) { ScegliDaAnteprima1Click(); });
    Connect({"Ricaricapagina1"}, [this](QAction*) { Ricaricapagina1Click(); });
    Connect({"VaiATestata1", "MenuItem6"}, [this](QAction*) { GoToHeaderOrFooter(false); });
    Connect({"VaiAPie1", "MenuItem7"}, [this](QAction*) { GoToHeaderOrFooter(true); });
    Connect({"Nessunaintestazione1", "Nessunaintestazione2"}, [this](QAction*) { RemoveHeaderOrFooter(false); });
    Connect({"Nessunpidipagina1", "Nessunpidipagina2"}, [this](QAction*) { RemoveHeaderOrFooter(true); });
    // The number passed on is the item's tag, not a tab index. PagePropsStartTab turns it into the
    // tab to open.
    ConnectDialog({"Meta1", "JavascriptVBscriptadiniziopagina1", "Adiniziopagina1"}, kPagePropsDialog,
                  [this](QAction*) { DiPagina1Click(0); });
    ConnectDialog({"PscegliPag1"}, kPagePropsDialog, [this](QAction*) { DiPagina1Click(1); });
    ConnectDialog({"BpropPagina", "Proprietpagina1", "Proprietpagina3", "Proprietpagina4", "ProprietPagina2",
                   "MenuItem8", "MenuItem25"},
                  kPagePropsDialog, [this](QAction*) { DiPagina1Click(2); });
    ConnectDialog({"Testataepidipagina1", "Testata1"}, kPagePropsDialog, [this](QAction*) { DiPagina1Click(3); });
    ConnectDialog({"Diapositive1"}, kPagePropsDialog, [this](QAction*) { DiPagina1Click(4); });
    ConnectDialog({"KeyPageButton", "Parolechiave1"}, kKeywordsDialog, [this](QAction*) { KeyPageButtonClick(); });
    ConnectDialog({"NuovaPagina", "Nuovapagina1", "Nuovapagina2"}, kPageLinkDialog,
                  [this](QAction*) { NuovaPaginaClick(); });
    ConnectDialog({"Incollapaginada1"}, kPageLinkDialog, [this](QAction*) { Incollapaginada1Click(10); });
    ConnectDialog({"Pastefromtemplate1"}, kPageLinkDialog, [this](QAction*) { Incollapaginada1Click(11); });
    Connect({"Copytotemplate1"}, [this](QAction*) { CopyToTemplate(); });
    Connect({"Selezionabrano1"}, [this](QAction*) { Selezionabrano1Click(); });
    Connect({"Selezionatutto1", "Selezionatutto3", "Selezionatutto4", "SelezionaTutto2", "MenuItem16", "MenuItem28"},
            [this](QAction*) { Selezionatutto3Click(); });
    Connect({"CopiaSfondoincartellaappunti", "Copiasfondoincartellaappunti1", "CopiaSfondoInCartellaAppunti3",
             "MenuItem17", "MenuItem29"},
            [this](QAction*) { CopiaSfondoincartellaappuntiClick(); });
    // An argument of -1 leaves the dialog on its own starting tab, while the item below asks for
    // tab 3.
    ConnectDialog({"Albumimmaginiefiles1"}, kPageAlbumDialog, [this](QAction*) { Albumimmaginiefiles1Click(-1); });
    ConnectDialog({"Cancellapagine1", "Listapagine1"}, kPageAlbumDialog,
                  [this](QAction*) { Albumimmaginiefiles1Click(3); });
    ConnectDialog({"Ricercheipertestualiecancellazioni1"}, kLinkExplorerDialog,
                  [this](QAction*) { SearchWindow("TScerca", true); });
    ConnectDialog({"Diagrammadeicollegamenti1"}, kLinkExplorerDialog,
                  [this](QAction*) { SearchWindow("TSdiag", false); });
    // NestedButtonClick reads the checked state, and an action that is not checkable never reports
    // itself checked, so this has to be set for the toggles to work.
    if (QAction* nested = m_form.Item("NestedButton"))
        nested->setCheckable(true);
    if (QAction* shown = m_form.Item("Mostracornici1"))
        shown->setCheckable(true);
    Connect({"NestedButton"}, [this](QAction*) { NestedButtonClick(); });
    Connect({"Mostracornici1"}, [this](QAction*) { Mostracornici1Click(); });
    ConnectDialog({"PropCorn", "Gestionecorniciavanzata1"}, kFrameSetDialog,
                  [this](QAction*) { PropCornClick(nullptr); });
    Connect({"Editacornicedasola1"}, [this](QAction*) { EditFrameAlone(); });
    Connect({"SalvaDispCornici"}, [this](QAction*) { SaveFrameLayout(); });
    ConnectDialog({"Caricadisposizionecornici1"}, kFrameSetDialog,
                  [this](QAction*) { Caricadisposizionecornici1Click(); });
    ConnectDialog({"Caricadisposizionecornici2", "Caricadisposizionecornici3", "MenuItem14", "MenuItem26"},
                  kFrameSetDialog, [this](QAction*) { PropCornClick("TSmodello"); });
    Connect({"Stampacorrentecornice1"}, [this](QAction*) { Stampacorrentecornice1Click(); });
    // The frame properties item starts hidden and appears only while frames are shown;
    // NestedButtonClick switches it.
    if (QAction* prop = m_form.Item("PropCorn"))
        prop->setVisible(false);
}

// --- the page box ---------------------------------------------------------------------------

void TPageCommands::ShowPageNumber(int32_t page)
{
    if (m_pageBox)
        m_pageBox->setText(QString::number(page));
}

int32_t TPageCommands::BoxValue(bool& isNumber) const
{
    // The flag is cleared first so that it is also right when there is no box. " 12 " gives 12,
    // while "12a" or an empty box gives 0 with isNumber false.
    isNumber = false;
    if (!m_pageBox)
        return 0;
    const int value = m_pageBox->text().trimmed().toInt(&isNumber);
    return isNumber ? value : 0;
}

bool TPageCommands::PageSlotLive(int32_t index) const
{
    // A slot can hold an object that is marked free after a deletion; such a slot is no target for
    // navigation.
    TNXHoggetto* page = m_form.mainNXHset().FindObject(0, index);
    return page && !page->IsFree();
}

void TPageCommands::ShowPageTarget(int32_t page, bool pastEnd)
{
    // The number and its colour are set before the editor changes page, so the box already shows
    // the target while the page loads. Red marks a target past the end; any other target takes the
    // window's text colour again, which undoes an earlier red.
    ShowPageNumber(page);
    if (m_pageBox) {
        QPalette palette = m_pageBox->palette();
        palette.setColor(QPalette::Text, pastEnd ? QColor(Qt::red) : m_form.palette().color(QPalette::WindowText));
        m_pageBox->setPalette(palette);
    }
    if (TInsiemeCornici* editor = m_form.Editor())
        editor->SetMainPageNumber(page);
}

void TPageCommands::GoToPageNumber()
{
    TInsiemeCornici* editor = m_form.Editor();
    // Leaving early while a page change is in progress keeps this from starting a second change
    // inside the first.
    if (!editor || editor->InPageChanged() || !m_form.CommandReady)
        return;
    TCommandGuard guard(m_form.CommandReady, m_form.SaveReminderAllowed);
    bool isNumber = false;
    // Only the value is used afterwards, so text that is no number goes on as 0.
    const int32_t value = BoxValue(isNumber);
    // The rule for the target gets the page now shown, the number of page slots and a test for
    // live slots, so it needs no access to the book or the window.
    const TPageTarget target = TypedPageTarget(value, editor->MainPageNumber(), m_form.mainNXHset().ObjectCount(0),
                                               [this](int32_t i) { return PageSlotLive(i); });
    ShowPageTarget(target.page, target.pastEnd);
}

void TPageCommands::StepPage(int tag)
{
    TInsiemeCornici* editor = m_form.Editor();
    // Stepping is refused in a read-only editor, a test that GoToPageNumber does not make.
    if (!editor || editor->ReadOnly() || editor->InPageChanged() || !m_form.CommandReady)
        return;
    TCommandGuard guard(m_form.CommandReady, m_form.SaveReminderAllowed);
    bool isNumber = false;
    const int32_t value = BoxValue(isNumber);
    // The step starts from the number in the box, not from the page the editor shows. With 7 typed
    // but not yet confirmed, a step of 1 looks forward from 7.
    const TPageTarget target = SteppedPageTarget(value, tag, m_form.mainNXHset().ObjectCount(0),
                                                 [this](int32_t i) { return PageSlotLive(i); });
    ShowPageTarget(target.page, target.pastEnd);
}

void TPageCommands::PageNumberBtnClick()
{
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor || editor->ReadOnly() || !m_pageBox)
        return;
    // The box is disabled during the jump so that a further click cannot start another one. Both
    // ways out must enable it again, hence the catch that restores it and passes the exception on.
    m_pageBox->setEnabled(false);
    try {
        if (!editor->PreviewLinkPending())
            GoToPageNumber();
    } catch (...) {
        m_pageBox->setEnabled(true);
        throw;
    }
    m_pageBox->setEnabled(true);
}

void TPageCommands::ScegliDaAnteprima1Click()
{
    TCommandScope scope(m_form, TCommandScope::kNoDescribe);
    if (!scope)
        return;
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kPageLinkDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    dialog->setProperty("Mode", 6);
    // The dialog starts on the page now shown; without a main page object the property stays
    // unset.
    if (TNXHoggetto* shown = m_form.Editor()->GetMainPageObject())
        dialog->setProperty("InitialTarget", ObjectValue(shown));
    if (dialog->exec() != QDialog::Accepted)
        return;
    // An accepted dialog may still return no object, in which case the page stays as it is.
    if (TNXHoggetto* chosen = ObjectOf(dialog->property("ResultObject")))
        m_form.Editor()->SetMainPageNumber(chosen->Index());
}

void TPageCommands::Ricaricapagina1Click()
{
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor)
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    // The number has to be read before the page is left, because the next call changes it. Leaving
    // for -1 and coming back makes the editor load the page afresh, even though the number ends up
    // the same.
    const int32_t page = editor->MainPageNumber();
    editor->SetMainPageNumber(-1);
    editor->SetMainPageNumber(page);
}

// --- header and footer ------------------------------------------------------------------------

TNXHpage* TPageCommands::ActivePageSurface() const
{
    // Follows the chain from editor to active text box to page surface, any link of which may be
    // missing; null then means that no page is active.
    TInsiemeCornici* editor = m_form.Editor();
    TNXHbox* box = editor ? editor->GetActiveTextBox() : nullptr;
    TPageSurfaceServices* surface = box ? box->Page() : nullptr;
    return surface ? surface->ControlPage() : nullptr;
}

TNXHtesto* TPageCommands::ActivePageObject() const
{
    TNXHpage* page = ActivePageSurface();
    if (!page)
        return nullptr;
    // The stored page comes first here, and the view's copy is used only without one. Use
    // EditedPageObject when the changes have to survive the next storing of the copy.
    return page->StoredPage() ? page->StoredPage() : page->PageInstance();
}

TNXHtesto* TPageCommands::EditedPageObject() const
{
    TNXHpage* surface = ActivePageSurface();
    // The opposite preference to ActivePageObject: the view's copy first, then the stored page.
    return surface && surface->PageInstance() ? surface->PageInstance() : ActivePageObject();
}

void TPageCommands::GoToHeaderOrFooter(bool footer)
{
    if (m_form.HelpViewerMode())
        return;
    TInsiemeCornici* editor = m_form.Editor();
    TNXHtesto* page = ActivePageObject();
    if (!editor || !page)
        return;
    TNXHtesto* side = footer ? page->FooterInstance() : page->HeaderInstance();
    TNXHpage* surface = ActivePageSurface();
    // The stored page may not know a header or footer that was set in the view's copy and not
    // stored yet, so the copy is asked second.
    if (!side && surface && surface->PageInstance())
        side = footer ? surface->PageInstance()->FooterInstance() : surface->PageInstance()->HeaderInstance();
    if (!side) {
        editor->Refocus();
        return;
    }
    editor->JumpToPage(side->Index());
}

void TPageCommands::RemoveHeaderOrFooter(bool footer)
{
    if (m_form.HelpViewerMode())
        return;
    TInsiemeCornici* editor = m_form.Editor();
    TNXHpage* surface = ActivePageSurface();
    if (!editor || !surface)
        return;
    const RecInt32 field = footer ? RecPage::FooterPage : RecPage::HeaderPage;
    // Both the stored page and the view's copy are changed. If only the stored one were, the copy
    // would bring the old value back when it is stored.
    for (TNXHtesto* page : {surface->StoredPage(), surface->PageInstance()})
        if (page)
            page->Rec().Set(field, -2);
    // The reload makes the view drop the header or footer it still shows, and the book counts as
    // modified from here on.
    editor->PostReload(editor->MainPageNumber());
    editor->SetModified(true);
}

// --- dialogs of the page and the book ---------------------------------------------------------

void TPageCommands::DiPagina1Click(int tag)
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources | TCommandScope::kNoDescribe);
    if (!scope)
        return;
    TNXHpage* surface = ActivePageSurface();
    TNXHoggetto* page = EditedPageObject();
    if (!page)
        return;
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kPagePropsDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    auto* frame = surface ? dynamic_cast<TNXHFrame*>(surface->GetFrame()) : nullptr;
    // A frame without a parent is the root, that is, a page shown on its own. Only a frame inside
    // a frame set is passed to the dialog; otherwise HostFrame is null.
    const bool inFrameSet = frame && frame->ParentFrame();
    dialog->setProperty("PageObject", ObjectValue(page));
    dialog->setProperty("HostFrame", QVariant::fromValue(static_cast<QObject*>(inFrameSet ? frame : nullptr)));
    // The frame tab makes no sense outside a frame set, so tag 1 is then treated as tag 2 and
    // opens tab 3. Inside a frame set tag 1 opens tab 1.
    dialog->setProperty("StartTab", tag == 1 && !inFrameSet ? PagePropsStartTab(2) : PagePropsStartTab(tag));
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The dialog is destroyed before the page is reloaded, because it was working on the very page
    // copy that the reload replaces.
    dialog.reset();
    // The dialog edited the page the view shows: stored into the book, its
    // name (a new title) is what the window shows of it.
    RefreshCurrentPage();
    m_form.ShowPageNames();
}

void TPageCommands::KeyPageButtonClick()
{
    if (m_form.HelpViewerMode() || CheckResources(true))
        return;
    if (!m_keywords) {
        // The window is created on first use and kept for later calls. If the factory returns
        // nothing, the pointer stays null and the next click tries again.
        m_keywords = DialogFactories::Create(kKeywordsDialog, nullptr, m_form.Editor());
        if (m_keywords)
            new platform::TToolWindow(m_keywords.get(), &m_form, platform::TToolWindow::TButtons::Usual);
    }
    if (!m_keywords)
        return;
    // Keywords go into the page copy the view shows, as the page
    // properties dialog puts them: a slot written into the stored page
    // would be overwritten when the copy is stored.
    if (TNXHtesto* page = EditedPageObject()) {
        m_keywords->setProperty("Page", ObjectValue(page));
        platform::TToolWindow::Present(m_keywords.get());
    }
}

void TPageCommands::EditStarted()
{
    // A hidden window is left alone, as the next click on the keyword item gives it the current
    // page anyway.
    if (!m_keywords || !m_keywords->isVisible())
        return;
    m_keywords->setProperty("Page", ObjectValue(EditedPageObject()));
}

void TPageCommands::BookReplaced()
{
    // The method is called by its name as text, so it has to stay invokable as "Reload" in the
    // window; renaming it there would still compile but would stop the reload.
    if (m_keywords)
        QMetaObject::invokeMethod(m_keywords.get(), "Reload");
}

// --- pages, templates and lists ---------------------------------------------------------------

void TPageCommands::NuovaPaginaClick()
{
    TCommandScope scope(m_form, TCommandScope::kNoDescribe);
    if (!scope)
        return;
    // Edits still held in the view are stored first, so the dialog works on the current state of
    // the page.
    RefreshCurrentPage();
    // The live pages are noted before the dialog runs. The chapter tree gets this earlier list
    // afterwards, and pages missing from it are the new ones.
    const std::vector<bool> pages = m_form.LivePages();
    if (std::unique_ptr<QDialog> dialog = DialogFactories::Create(kPageLinkDialog, &m_form, m_form.Editor())) {
        dialog->setProperty("Mode", 9);
        dialog->exec();
    }
    m_form.AddNewPagesToChapterTree(pages);
}

void TPageCommands::Incollapaginada1Click(int mode)
{
    // Modes 10 and 11 take this same path and differ only in what the page dialog offers. As with
    // new pages, the list of live pages has to be taken before the dialog opens.
    TCommandScope scope(m_form, TCommandScope::kNoDescribe);
    if (!scope)
        return;
    const std::vector<bool> pages = m_form.LivePages();
    if (std::unique_ptr<QDialog> dialog = DialogFactories::Create(kPageLinkDialog, &m_form, m_form.Editor())) {
        dialog->setProperty("Mode", mode);
        dialog->exec();
    }
    m_form.AddNewPagesToChapterTree(pages);
}

void TPageCommands::CopyToTemplate()
{
    TNXHbox* box = SelectedBox();
    // Start and end at the same paragraph and character mean a bare cursor with nothing selected,
    // for example both at paragraph 3, character 5. There is nothing to copy then, and the user is
    // told so.
    if (!box || (box->GetSelStart().paragraph == box->GetSelEnd().paragraph &&
                 box->GetSelStart().character == box->GetSelEnd().character)) {
        ShowInfo(kNoSelectionForTemplate);
        return;
    }
    TReminderPause pause(m_form.SaveReminderAllowed);
    TMemoryStream background;
    TMemoryStream selection;
    // Background and selection are taken from the main book before the temporary one is created,
    // and travel between the two as streams only.
    box->WriteBackground(background);
    if (TNXHTextAttributes* text = box->GetTextAttributes())
        text->WriteSelection(selection, kSelectionCopy);

    // The temporary book is declared before its view, so the view, which is linked to it, is also
    // destroyed first when an exception ends the method early.
    TNXHset book;
    book.NewBook();
    // A view of its own, never shown.
    std::unique_ptr<TInsiemeCornici> view = std::make_unique<TInsiemeCornici>();
    view->SetLinkedNXHset(&book);
    view->SetMainPageNumber(0);
    if (selection.Size() > 0) {
        if (TNXHbox* target = view->GetMainTextBox()) {
            // Writing left the stream position at the end, so it has to go back to the start
            // before reading. The same holds for the background stream below.
            selection.SetPosition(0);
            if (TNXHTextAttributes* text = target->GetTextAttributes())
                text->InsertSelection(selection, kTemplateUndoCaption, true);
            // The background is read after the text was inserted, so the box ends up with the
            // background of the source box.
            background.SetPosition(0);
            target->ReadBackground(background);
            // The page record takes the background the box was given.
            TPageSurfaceServices* surface = target->Page();
            if (TNXHpage* page = surface ? surface->ControlPage() : nullptr)
                if (TNXHtesto* instance = page->PageInstance()) {
                    TNXHoggetto* picture = target->BackPicture();
                    // The picture is looked up in the box after the background was read into it,
                    // so the id stored is that of the object in the new book; without a picture
                    // the field gets -1.
                    instance->Rec().Set(RecPage::BackgroundImage, picture ? picture->GetId() : -1);
                    instance->Rec().Set(RecPage::BackgroundColor, static_cast<int32_t>(target->BackColor()));
                }
        }
    }
    // Leaving the page is what stores the view's copy into the temporary book, and the flag has to
    // be set before that. Without these two steps the file would be saved without the inserted
    // content.
    view->SetSaveOnExit(true);
    view->SetMainPageNumber(-1);

    TFileDialogRequest request;
    request.save = true;
    request.defaultExt = "nxh";
    request.filter = kTemplateFilter;
    request.overwritePrompt = true;
    request.initialDir = PageTemplatesFolder();
    // The proposed name comes from the open book: "guide.nxh" gives "Template_guide.nxh". A book
    // without a file name uses the untitled name below.
    std::string shown = QFileInfo(QString::fromStdString(m_form.mainNXHset().NXHFileName())).fileName().toStdString();
    if (shown.empty())
        shown = "Sin Título_1.nxh";
    request.fileName = "Template_" + shown;
    const TFileDialogAnswer answer = RunFileDialog(request);
    if (answer.ok && !answer.fileName.empty()) {
        std::string file = answer.fileName;
        // Only the book format is offered: a name of another format takes
        // the book's extension.
        const QFileInfo chosen(QString::fromStdString(file));
        // "lesson.txt" becomes "lesson.nxh" and "a.b.txt" becomes "a.b.nxh", since only the last
        // suffix is replaced. "lesson.NXH" stays as typed because the comparison ignores case.
        if (chosen.suffix().compare(QStringLiteral("nxh"), Qt::CaseInsensitive) != 0)
            file = (chosen.path() + QLatin1Char('/') + chosen.completeBaseName() + QStringLiteral(".nxh")).toStdString();
        if (!SaveBook(book, file, 2, false))
            ShowError("Error al escribir el archivo:" + file);
    }
    // The view is cleared and destroyed while its book still exists. This also runs after a
    // cancelled file dialog.
    view->ClearView();
    view.reset();
}

void TPageCommands::Selezionabrano1Click()
{
    TInsiemeCornici* editor = m_form.Editor();
    TNXHbox* box = editor ? editor->GetActiveTextBox() : nullptr;
    if (!box)
        return;
    // Focus is requested only from a box that can take it; the selection is made in either case.
    if (box->isEnabled() && box->isVisible())
        box->setFocus();
    box->SelectAll();
    box->ShowSelection();
    // The help viewer can select text too, but there the window does not describe the selection.
    if (!m_form.HelpViewerMode())
        m_form.DescribeSelection();
}

void TPageCommands::Selezionatutto3Click()
{
    // Works on the box that SelectedBox finds, whereas Selezionabrano1Click takes the active text
    // box and also moves the focus to it.
    TNXHbox* box = SelectedBox();
    if (!box)
        return;
    box->SelectAll();
    box->ShowSelection();
    if (!m_form.HelpViewerMode())
        m_form.DescribeSelection();
}

void TPageCommands::CopiaSfondoincartellaappuntiClick()
{
    TNXHtesto* page = ActivePageObject();
    // The background picture is the page's auxiliary object. A page without one, or no active
    // page, leaves the clipboard untouched.
    if (TNXHoggetto* picture = page ? page->GetAuxObject() : nullptr)
        picture->CopyImageToClipboard();
}

void TPageCommands::Albumimmaginiefiles1Click(int tab)
{
    TCommandScope scope(m_form, TCommandScope::kNoDescribe);
    if (!scope)
        return;
    // The lists in the dialog are read from the book, so pending edits of the page are stored
    // first.
    RefreshCurrentPage();
    try {
        std::unique_ptr<QDialog> dialog = DialogFactories::Create(kPageAlbumDialog, &m_form, m_form.Editor());
        if (!dialog)
            return;
        // A negative tab sets nothing, which leaves the dialog on the tab it chooses for itself.
        if (tab >= 0)
            dialog->setProperty("TabControl1", tab);
        dialog->exec();
    } catch (const std::exception&) {
        // What the dialog raised was its own to report.
    }
}

void TPageCommands::SearchWindow(const char* tab, bool readStayOnTop)
{
    if (m_form.HelpViewerMode() || CheckResources(true))
        return;
    // The window is built once and reused, so the option and the signal connections below are
    // handled only at that first creation. Later calls just change the sheet and show the window.
    if (!m_search) {
        m_search = DialogFactories::Create(kLinkExplorerDialog, nullptr, m_form.Editor());
        if (!m_search)
            return;
        // The flag is set before the window is first shown, because in Qt changing the flags of a
        // visible window hides it.
        if (readStayOnTop && ReadOption("CercaTop") == "1")
            m_search->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        new platform::TToolWindow(m_search.get(), &m_form, platform::TToolWindow::TButtons::Usual);
        ConnectSearchWindow();
    }
    m_search->setProperty("ActivePage", QString::fromUtf8(tab));
    platform::TToolWindow::Present(m_search.get());
    // If the search window does not stay on top, the main window is brought back from a minimized
    // or maximized state to its normal size.
    if (!(m_search->windowFlags() & Qt::WindowStaysOnTopHint))
        m_form.setWindowState(m_form.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void TPageCommands::ConnectSearchWindow()
{
    // The factory returns a plain QDialog. If it is of another class, the window still works but
    // its signals stay unconnected.
    auto* explorer = qobject_cast<TFricerca*>(m_search.get());
    if (!explorer)
        return;
    // The handlers capture the form and use it as the receiver, so Qt drops the connections when
    // the form is destroyed, and they do not depend on this object.
    TMainForm* form = &m_form;
    QObject::connect(explorer, &TFricerca::OpenLinkedBook, form, [form](const QString& address) {
        const QByteArray bytes = address.toLatin1();
        form->OpenLinkedBook(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
    QObject::connect(explorer, &TFricerca::FollowFileLink, form, [form](int32_t id) {
        // Only an id arrives, which may have become outdated while the window was open, so the
        // object is looked up again and skipped if it is missing or free.
        TNXHoggetto* link = form->mainNXHset().FindObjectById(id);
        if (link && !link->IsFree())
            form->FollowFileLink(link);
    });
    QObject::connect(explorer, &TFricerca::DeleteObjects, form, [form](const QList<int>& ids) {
        // Ids that no longer lead to a live object are left out, and if none remains the delete
        // dialog does not open.
        std::vector<TNXHoggetto*> objects;
        for (int id : ids)
            if (TNXHoggetto* object = form->mainNXHset().FindObjectById(id); object && !object->IsFree())
                objects.push_back(object);
        auto* windows = form->findChild<TSecondaryWindows*>();
        if (windows && !objects.empty())
            windows->ShowDeleteObjectsDialog(objects, false);
    });
}

void TPageCommands::SearchResultsStale()
{
    if (m_search)
        QMetaObject::invokeMethod(m_search.get(), "MarkResultsStale", Qt::DirectConnection);
}

void TPageCommands::CloseSearchWindow()
{
    // Closing does not reset the pointer here; a later SearchWindow call can present the same
    // window again.
    if (m_search && m_search->isVisible())
        m_search->close();
}

void TPageCommands::ApplyStayOnTopOption()
{
    if (!m_search)
        return;
    const bool onTop = ReadOption("CercaTop") == "1";
    // Nothing is done when the window already has the wanted state, which avoids changing the
    // flags of a visible window for no reason.
    if (m_search->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    platform::setStaysOnTop(m_search.get(), onTop);
}

// --- frames -----------------------------------------------------------------------------------

void TPageCommands::NestedButtonClick()
{
    TInsiemeCornici* editor = m_form.Editor();
    QAction* button = m_form.Item("NestedButton");
    if (!editor || !button)
        return;
    // The button's checked state decides; the menu item, the frame properties item and the editor
    // are all set from it. Callers that want another state therefore change the button first.
    const bool down = button->isChecked();
    editor->SetShowNested(down);
    if (QAction* item = m_form.Item("Mostracornici1"))
        item->setChecked(down);
    if (QAction* prop = m_form.Item("PropCorn"))
        prop->setVisible(down);
    editor->Refocus();
}

void TPageCommands::Mostracornici1Click()
{
    // The item's check mark was toggled by the click: the button follows.
    QAction* item = m_form.Item("Mostracornici1");
    QAction* button = m_form.Item("NestedButton");
    if (!item || !button)
        return;
    // Setting a check mark from code does not emit the action's triggered signal, so the button's
    // handler is called directly.
    button->setChecked(item->isChecked());
    NestedButtonClick();
}

void TPageCommands::PropCornClick(const char* tab)
{
    if (m_form.HelpViewerMode())
        return;
    TCommandScope scope(m_form, TCommandScope::kNoDescribe);
    if (!scope)
        return;
    if (std::unique_ptr<QDialog> dialog = DialogFactories::Create(kFrameSetDialog, &m_form, m_form.Editor())) {
        // A null tab leaves the dialog on its own starting sheet.
        if (tab)
            dialog->setProperty("ActivePage", QString::fromUtf8(tab));
        dialog->exec();
    }
}

void TPageCommands::Caricadisposizionecornici1Click()
{
    if (m_form.HelpViewerMode())
        return;
    // This item asks for confirmation before it opens the layout sheet; the other items for the
    // same sheet go there directly.
    if (AskYesNo("Sei sicuro?") == idYes)
        PropCornClick("TSmodello");
}

void TPageCommands::EditFrameAlone()
{
    if (m_form.HelpViewerMode())
        return;
    // Both pointers are guarded because the surface and its frame are destroyed once frames stop
    // being shown. What is needed from them is read before that point.
    QPointer<TNXHpage> surface = ActivePageSurface();
    if (!surface)
        return;
    QPointer<TNXHFrame> frame = dynamic_cast<TNXHFrame*>(surface->GetFrame());
    if (!frame || !surface->StoredPage())
        return;
    // The record names the frame's page once the tree was stored; before,
    // the page the frame shows is the one.
    int32_t page = frame->Record().PageRef();
    // A negative reference means that the record names no page yet. If the surface has no stored
    // index either, frames are still switched off but no jump follows.
    if (page < 0)
        page = surface->StoredPageIndex();
    // Frames stop showing: the frame and its surface go with them.
    if (QAction* button = m_form.Item("NestedButton"))
        button->setChecked(false);
    NestedButtonClick();
    // The editor is fetched again after the switch, and the jump uses only the page number saved
    // above.
    if (TInsiemeCornici* editor = m_form.Editor(); editor && page >= 0)
        editor->JumpToPage(page);
}

void TPageCommands::SaveFrameLayout()
{
    if (m_form.HelpViewerMode())
        return;
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor)
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    // The root frame is checked before the file dialog, so the user is not asked for a name when
    // there is no layout to save.
    if (!editor->RootFrame()) {
        ShowError(kFrameLayoutError);
        return;
    }
    TFileDialogRequest request;
    request.save = true;
    request.defaultExt = "frm";
    request.filter = kFrameLayoutFilter;
    request.overwritePrompt = true;
    request.initialDir = FrameTemplates::UserFolder();
    const TFileDialogAnswer answer = RunFileDialog(request);
    if (!answer.ok || answer.fileName.empty())
        return;
    // A failed write is the only outcome reported here; the file name was already confirmed in the
    // dialog.
    if (!WriteFrameLayoutFile(*editor, answer.fileName))
        ShowError(kFrameLayoutError);
}

void TPageCommands::Stampacorrentecornice1Click()
{
    if (CheckResources(true))
        return;
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor)
        return;
    {
        // The inner block ends the pause as soon as printing is done, before the focus returns to
        // the editor.
        TReminderPause pause(m_form.SaveReminderAllowed);
        editor->PrintCurrentPage(true, nullptr);
    }
    editor->Refocus();
}

// --- book events and the shared step ----------------------------------------------------------

void TPageCommands::mainNXHsetAfterNew()
{
    // The style box belongs to another command group, which may not exist, so it is refreshed only
    // if the form has one.
    if (TParagraphCommands* paragraphs = m_form.ParagraphCommands())
        paragraphs->RefreshStyleBox();
    if (auto* windows = m_form.findChild<TSecondaryWindows*>(QStringLiteral("SecondaryWindows")))
        for (TFseparato* window : windows->Windows()) {
            try {
                window->AfterMainBookChange();
            } catch (const std::exception&) {
                // One window's failure leaves the others to follow.
            }
        }
}

void TPageCommands::RefreshCurrentPage()
{
    TInsiemeCornici* editor = m_form.Editor();
    // Without changes there is nothing to store, so the page is not reloaded and the view is left
    // undisturbed. Ricaricapagina1Click reloads regardless.
    if (m_form.HelpViewerMode() || !editor || !editor->Modified())
        return;
    const int32_t page = editor->MainPageNumber();
    // Leaving the page stores the edited copy into the book, and returning to the saved number
    // shows it again. Pointers to the old copy must not be used after this.
    editor->SetMainPageNumber(-1);
    editor->SetMainPageNumber(page);
}
