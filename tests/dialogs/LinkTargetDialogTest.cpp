// The link target dialog driven through its widgets offscreen on a small
// open book: each target tab's accept, the new-page modes, the page search,
// the live preview, book links and the factory table.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "convert/u3ScegliApriHtml.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/uRegisterDialogs.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHpag.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QListView>
#include <QToolButton>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVariant>

namespace linkTargetDialogTest {

using namespace dialogfixture;

namespace {

// Builds dialogs over the base fixture's open book and editor, and selects rows in their lists.
// Selecting is only half of a click: the tests call the list's click handler afterwards, which
// updates the preview and the OK button.
class LinkTargetDialog : public LinkDialogFixture {
protected:
    // Mode and tab are set before show, because the dialog picks its tabs while being shown: (0,
    // 1) opens on the Internet tab and (0, 2) on the file tab. The caller owns the dialog.
    // Anything set later, such as InitialTarget, needs another FormShow call.
    std::unique_ptr<TFCollega> Dialog(int mode, int preferredTab = 0)
    {
        auto d = std::make_unique<TFCollega>(nullptr, &editor);
        d->Mode = mode;
        d->PreferredTab = preferredTab;
        d->show();
        return d;
    }
    // Selects the list entry with that caption.
    static void Pick(TNXHListView* list, const QString& caption)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == caption) {
                list->setCurrentItem(list->topLevelItem(i));
                list->topLevelItem(i)->setSelected(true);
                return;
            }
        // Ends only this helper. The test carries on with whatever was selected before.
        FAIL() << caption.toStdString();
    }
    // The same for a file browser, matching the bare file name in the first column. The browser
    // must already be on the right directory, and the caller runs its click handler afterwards.
    static void PickFile(TKoFileListView* list, const std::string& name)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toStdString() == name) {
                list->setCurrentItem(list->topLevelItem(i));
                list->topLevelItem(i)->setSelected(true);
                return;
            }
        FAIL() << name;
    }
};

// Each paragraph is followed by a newline, so a searched word must lie within one paragraph to be
// found.
std::string BoxText(TNXHbox* box)
{
    std::string text;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        text += box->Model().Paragraph(i).text + "\n";
    return text;
}

} // namespace

// Builds a link from one book to another and parses it back as the first book would. The path
// comes back relative to the book's own folder and is not tidied, so it need not equal the path
// that went in.
TEST(BookLinkText, BuildThenParse)
{
    struct Case {
        const char* own;
        const char* file;
        int32_t page;
        const char* link;
        const char* parsed;
    };
    // In the first case the books share /a, and the own book lies two folders below it in /a/b/c,
    // which gives "..\\..\\name.nxh". Parsing puts that behind /a/b/c/ and keeps the dots. Page -1
    // is written as 0. In the last case /Libros and /libros count as the same folder, and the
    // parsed path takes the own book's spelling.
    const Case cases[] = {
        {"/a/b/c/libro.nxh", "/a/name.nxh", 7, "vorta://..\\..\\name.nxh|7", "/a/b/c/../../name.nxh"},
        {"/libros/casa/libro.nxh", "/libros/manuales/guia.nxh", 12, "vorta://..\\manuales\\guia.nxh|12",
         "/libros/casa/../manuales/guia.nxh"},
        {"/libros/libro.nxh", "/libros/guia.nxh", -1, "vorta://guia.nxh|0", "/libros/guia.nxh"},
        {"/Libros/libro.nxh", "/libros/sub/guia.nxh", 3, "vorta://sub\\guia.nxh|3", "/Libros/sub/guia.nxh"},
    };
    for (const Case& c : cases) {
        const std::string link = BuildBookLink(c.own, c.file, c.page);
        EXPECT_EQ(link, c.link);
        TNXHset book;
        book.SetFileNameField(c.own);
        std::string file;
        // Starts with the opposite of the expected value, as page does with -5, so a parse that
        // leaves either one unset is caught.
        bool self = true;
        int32_t page = -5;
        ASSERT_TRUE(book.ParseBookLink(link, file, self, page));
        EXPECT_EQ(file, c.parsed);
        EXPECT_EQ(page, c.page < 0 ? 0 : c.page);
        EXPECT_FALSE(self);
    }
}

// Both buttons accept and deliver the same target, through ResultObject and through OnLink. They
// differ only in whether the editor then moves to the linked page.
TEST_F(LinkTargetDialog, PageTabLinksAndJumpsOnlyWithOk)
{
    for (bool jump : {true, false}) {
        SCOPED_TRACE(jump);
        // The first round leaves the editor on the linked page, so the second has to be put back
        // on the start page for its check to mean anything.
        editor.SetMainPageNumber(indice->Index());
        auto d = Dialog(0);
        TNXHoggetto* linked = nullptr;
        d->OnLink = [&](TFCollega&, TNXHoggetto* target) { linked = target; };
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSlinkInterno);
        Pick(d->NXHListViewPag, "Mapa de capas");
        d->NXHListViewPagClick();
        ASSERT_TRUE(d->BOk->isEnabled());
        ASSERT_TRUE(d->BokNotChange->isEnabled());
        QTest::mouseClick(jump ? d->BOk : d->BokNotChange, Qt::LeftButton);
        EXPECT_EQ(d->result(), 1);
        EXPECT_EQ(d->ResultObject, mapa);
        EXPECT_EQ(linked, mapa);
        EXPECT_EQ(d->property("JumpAfterLink").toInt(), jump ? 1 : 0);
        EXPECT_EQ(editor.MainPageNumber(), jump ? mapa->Index() : indice->Index());
        EXPECT_EQ(d->InitialTarget, nullptr);
        EXPECT_EQ(d->InitialAnchor, -1);
    }
}

// The icon and list styles are a second view that takes the place of the page list. Its rows match
// the list's entries, and choosing in it must drive the list's selection, the preview and the OK
// button just as the list does.
TEST_F(LinkTargetDialog, AListShownAsIconsStillPicksPreviewsAndAccepts)
{
    auto d = Dialog(0);
    // Loads the entries before they are counted, since the count is compared with the rows of the
    // other view.
    d->NXHListViewPag->Reload();
    const int entries = d->NXHListViewPag->topLevelItemCount();
    ASSERT_GT(entries, 1);
    auto* icons = d->findChild<QToolButton*>("NXHListViewPagIcons");
    ASSERT_NE(icons, nullptr);
    QTest::mouseClick(icons, Qt::LeftButton);
    auto* view = d->findChild<QListView*>("NXHListViewPagStyle");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(d->NXHListViewPag->isVisible());
    EXPECT_EQ(view->viewMode(), QListView::IconMode);
    ASSERT_EQ(view->model()->rowCount(), entries);

    // A click in the icons chooses the page as a click in the list does.
    QModelIndex mapaIndex;
    for (int row = 0; row < entries; ++row)
        if (view->model()->index(row, 0).data().toString() == QStringLiteral("Mapa de capas"))
            mapaIndex = view->model()->index(row, 0);
    ASSERT_TRUE(mapaIndex.isValid());
    // visualRect gives viewport coordinates, so the row must be scrolled into view or the click
    // would land outside it.
    view->scrollTo(mapaIndex);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(mapaIndex).center());
    EXPECT_EQ(d->NXHListViewPag->SelectedObject(), mapa);
    EXPECT_TRUE(d->BOk->isEnabled());
    EXPECT_EQ(d->Preview->MainPageNumber(), mapa->Index());

    // The keys move on in the icons; the page under the key is previewed.
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(d->NXHListViewPag->currentIndex().row(), 0);
    // Holds only while "Mapa de capas" is not the first entry. Renaming the fixture's pages could
    // break it.
    EXPECT_NE(d->Preview->MainPageNumber(), mapa->Index());

    // The list style, then a double click accepts.
    QTest::mouseClick(d->findChild<QToolButton*>("NXHListViewPagList"), Qt::LeftButton);
    EXPECT_EQ(view->viewMode(), QListView::ListMode);
    EXPECT_TRUE(view->isVisible());
    // The position is taken again because the list style lays the rows out differently. The model
    // index still fits, as the rows have not changed.
    const QPoint at = view->visualRect(mapaIndex).center();
    // The Home key moved the selection to the first row, so this click brings it back before the
    // double click accepts.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->ResultObject, mapa);
}

// Mode 5 only picks a page: the Internet tab and the top panel are hidden, and the OK button that
// jumps in mode 0 leaves the editor where it is.
TEST_F(LinkTargetDialog, PagePickerInOtherModesNeverJumps)
{
    auto d = Dialog(5);
    EXPECT_FALSE(d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->TSinternet)));
    EXPECT_FALSE(d->PanelTopp->isVisible());
    Pick(d->NXHListViewPag, "Capa");
    d->NXHListViewPagClick();
    d->BOkClick();
    EXPECT_EQ(d->ResultObject, capa);
    EXPECT_EQ(d->JumpAfterLink, 0);
    EXPECT_EQ(editor.MainPageNumber(), indice->Index());
}

// The search ignores case and starts behind the current selection, so "cap" finds "Capa" and then
// "Mapa de capas". The third click finds nothing more and clears the selection (-1). With nothing
// selected, the fourth starts at the top and finds "Capa" again.
TEST_F(LinkTargetDialog, SearchingCapWalksTheListWithoutWrapping)
{
    auto d = Dialog(5);
    d->NXHListViewPag->Reload();
    d->Edit1->setText(QStringLiteral("cap"));
    std::vector<int32_t> found;
    for (int i = 0; i < 4; ++i) {
        d->BCercaClick();
        found.push_back(d->NXHListViewPag->SelectedObjectId());
    }
    EXPECT_EQ(found, (std::vector<int32_t>{capa->GetId(), mapa->GetId(), -1, capa->GetId()}));
    // OK follows the selection.
    EXPECT_TRUE(d->BOk->isEnabled());
}

// The address book entry and the link are separate objects. The entry stays registered under its
// name, and the result is an unregistered copy with the same address.
TEST_F(LinkTargetDialog, InternetTabAddsAnEntryAndLinksACopy)
{
    auto d = Dialog(0, 1);
    ASSERT_EQ(d->PageControl1->currentWidget(), d->TSinternet);
    // An empty address book gets an "http://" entry, registered and chosen.
    ASSERT_EQ(book.LiveObjectCount(T(TOggettiHel::internetLink)), 1);
    TNXHoggetto* entry = d->NXHListViewInt->SelectedObject();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "http://");
    EXPECT_TRUE(entry->Registered());
    entry->SetName("http://example.org/");
    // The new entry's caption is open for editing: the first OK only ends
    // the edit.
    d->BOkClick();
    EXPECT_TRUE(d->isVisible());
    d->BOkClick();
    ASSERT_EQ(d->result(), 1);
    ASSERT_NE(d->ResultObject, nullptr);
    EXPECT_NE(d->ResultObject, entry);
    EXPECT_FALSE(d->ResultObject->Registered());
    EXPECT_EQ(d->ResultObject->GetName(), "http://example.org/");
    EXPECT_EQ(d->ResultObject->Subtype(), RecLink::WebAddress);
    EXPECT_EQ(entry->GetName(), "http://example.org/");
}

// The mail entry is not made when the dialog is shown but some timer ticks later. Text put into
// the search field meanwhile becomes its address, with "mailto:" in front.
TEST_F(LinkTargetDialog, MailTabMakesAMailEntryAfterTheStartDelay)
{
    auto d = Dialog(0, 3);
    d->ECercaUrl->setText(QStringLiteral("ana@example.org"));
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::internetLink)), 0);
    Ticks(7);
    ASSERT_EQ(book.LiveObjectCount(T(TOggettiHel::internetLink)), 1);
    TNXHoggetto* entry = d->NXHListViewInt->SelectedObject();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "mailto:ana@example.org");
}

// The preselected link is a copy that is not in the address book, so it cannot be found as an
// object, only by its address. For b.org the registered twin is selected and OK is enabled; for
// c.org nothing matches, so nothing is selected and OK stays disabled.
TEST_F(LinkTargetDialog, AnUnregisteredPreselectedLinkIsFoundByItsAddress)
{
    // release gives up the test's ownership before the entry is registered. Only the copies made
    // in the loop stay with the test.
    book.CreateLinkObject("http://a.org/").release()->Register(-1);
    TNXHoggetto* b = book.CreateLinkObject("http://b.org/").release();
    b->Register(-1);
    for (const char* address : {"http://b.org/", "http://c.org/"}) {
        SCOPED_TRACE(address);
        // Declared before the dialog so that it outlives it: the dialog gets only a raw pointer.
        std::unique_ptr<TNXHoggetto> copy = book.CreateLinkObject(address);
        auto d = Dialog(2);
        d->InitialTarget = copy.get();
        // The dialog was already shown without a target, so the show handler is run again to take
        // it up.
        d->FormShow();
        Ticks(7);
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSinternet);
        const bool known = std::string(address) == "http://b.org/";
        EXPECT_EQ(d->NXHListViewInt->SelectedObject(), known ? b : nullptr);
        EXPECT_EQ(d->BOk->isEnabled(), known);
    }
}

// Choosing a file accepts the dialog at once, with no click on OK. The result is a registered file
// object, not a link to the path.
TEST_F(LinkTargetDialog, BrowsingADiskFileEmbedsItAndCloses)
{
    const std::string folder = Folder("linkfiles");
    tometest::writeFile(QString::fromStdString(folder + "nota.txt"), "hola");
    auto d = Dialog(0, 2);
    ASSERT_EQ(d->PageControl1->currentWidget(), d->TSzip);
    // Replaces the file chooser with a fixed answer, so no modal window waits for a user.
    d->BrowseFile = [&] { return folder + "nota.txt"; };
    // Must be ticked before browsing, as browsing closes the dialog. It ends up as
    // RunWithoutAsking in the file's record.
    d->CBnoask->setChecked(true);
    d->BbrowseImageClick();
    ASSERT_EQ(d->result(), 1);
    ASSERT_NE(d->ResultObject, nullptr);
    EXPECT_EQ(d->ResultObject->Type(), T(TOggettiHel::genLink));
    EXPECT_TRUE(d->ResultObject->Registered());
    EXPECT_EQ(d->ResultObject->Rec().Get(RecFile::RunWithoutAsking), 1);
}

// Registers a substitute find-file dialog and checks that each button asks for its own kind of
// file, 0 for books and 3 for HTML. The answer must go into the path field, and the browser beside
// it must move to the file's folder and select it.
TEST_F(LinkTargetDialog, TheFindFileButtonsTakeTheFoundFileIntoTheirBrowser)
{
    {
        // Without the find-file dialog the buttons stay disabled.
        auto d = Dialog(0);
        EXPECT_FALSE(d->BTrovaFile->isEnabled());
        EXPECT_FALSE(d->BTrovaHtml->isEnabled());
    }
    const std::string root = Folder("findfilebuttons");
    const std::string own = root + "casa/libro.nxh";
    SaveBookFile(own, {"Uno"});
    // Gives the open book a file name. An untitled book would ask to be saved when the other-book
    // tab is opened.
    book.SetFileNameField(own);
    const std::string other = root + "lejos/guia.nxh";
    SaveBookFile(other, {"Portada", "Anexo"});
    const std::string page = root + "web/pagina.htm";
    tometest::writeFile(QString::fromStdString(page), "<html><body><p>hola</p></body></html>");

    // A stand-in find-file dialog that answers with the file of its kind.
    struct Asked {
        int kind = -1;
    };
    // Static, like answers, so that the factory and its timer can reach both without capturing
    // anything.
    static Asked asked;
    static std::string answers[4];
    // Indexed by the FileKind that the button asks for. Kinds 1 and 2 stay empty, so a wrong kind
    // also shows up as a wrong path.
    answers[0] = other;
    answers[3] = page;
    DialogFactories::Register("TFTrovaFile", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        auto find = std::make_unique<QDialog>(parent);
        // Waits for the event loop, because the caller can set FileKind only after the factory has
        // returned the dialog. Passing the dialog as context cancels the call if it is destroyed
        // first.
        QTimer::singleShot(0, find.get(), [d = find.get()] {
            asked.kind = d->property("FileKind").toInt();
            d->setProperty("FoundFile", QString::fromStdString(answers[asked.kind]));
            d->accept();
        });
        return find;
    });
    // Unregisters the substitute even when an assertion leaves the test early. Left registered, it
    // would enable the buttons in later tests. Declared before the dialogs, it outlives them.
    struct TUnregister {
        ~TUnregister() { DialogFactories::Unregister("TFTrovaFile"); }
    } unregister;

    auto d = Dialog(0);
    d->PageControl1->setCurrentWidget(d->TSaltroIpertesto);
    ASSERT_TRUE(d->BTrovaFile->isEnabled());
    QTest::mouseClick(d->BTrovaFile, Qt::LeftButton);
    EXPECT_EQ(asked.kind, 0);
    EXPECT_EQ(d->EditFileAI->text().toStdString(), other);
    EXPECT_EQ(d->FileListAI->Directory(), root + "lejos/");
    ASSERT_NE(d->FileListAI->currentItem(), nullptr);
    EXPECT_EQ(d->FileListAI->currentItem()->text(0), QStringLiteral("guia.nxh"));
    EXPECT_EQ(d->NXHListViewAI->topLevelItemCount(), 2) << "the book found is opened";

    auto n = Dialog(9);
    n->PageControl1->setCurrentWidget(n->TShtml);
    ASSERT_TRUE(n->BTrovaHtml->isEnabled());
    QTest::mouseClick(n->BTrovaHtml, Qt::LeftButton);
    EXPECT_EQ(asked.kind, 3);
    EXPECT_EQ(n->EditHtml->text().toStdString(), page);
    EXPECT_EQ(n->HtmlFiles->Directory(), root + "web/");
    ASSERT_NE(n->HtmlFiles->currentItem(), nullptr);
    EXPECT_EQ(n->HtmlFiles->currentItem()->text(0), QStringLiteral("pagina.htm"));
}

// The link text is relative to the folder of the open book. From casa/ to manuales/guia.nxh is one
// folder up and one down, and after the bar comes the id that the chosen page has in the other
// book.
TEST_F(LinkTargetDialog, OtherBookTabLinksRelativeToTheOpenBook)
{
    const std::string root = Folder("otherbooks");
    const std::string own = root + "casa/libro.nxh";
    SaveBookFile(own, {"Uno"});
    book.SetFileNameField(own);
    const std::string other = root + "manuales/guia.nxh";
    SaveBookFile(other, {"Portada", "Anexo"});
    tometest::writeFile(QString::fromStdString(root + "manuales/falso.nxh"), "not a book at all");

    auto d = Dialog(0);
    d->PageControl1->setCurrentWidget(d->TSaltroIpertesto);
    ASSERT_EQ(d->PageControl1->currentWidget(), d->TSaltroIpertesto);
    d->FileListAI->SetDirectory(root + "manuales/");
    // A file with the extension but without the book magic is not opened.
    PickFile(d->FileListAI, "falso.nxh");
    d->FileListAIClick();
    EXPECT_EQ(d->NXHListViewAI->topLevelItemCount(), 0);
    EXPECT_FALSE(d->BOk->isEnabled());
    PickFile(d->FileListAI, "guia.nxh");
    d->FileListAIClick();
    ASSERT_EQ(d->NXHListViewAI->topLevelItemCount(), 2);
    Pick(d->NXHListViewAI, "Anexo");
    d->NXHListViewAIClick();
    ASSERT_TRUE(d->BOk->isEnabled());
    const int32_t anexo = d->NXHListViewAI->SelectedObjectId();
    EXPECT_EQ(d->ElinkAI->text().toStdString(), "vorta://..\\manuales\\guia.nxh|" + std::to_string(anexo));
    d->BOkClick();
    ASSERT_EQ(d->result(), 1);
    ASSERT_NE(d->ResultObject, nullptr);
    EXPECT_EQ(d->ResultObject->GetName(), "vorta://..\\manuales\\guia.nxh|" + std::to_string(anexo));
    EXPECT_EQ(d->ResultObject->Subtype(), RecLink::BookLink);
    // The open book itself is never another book.
    auto again = Dialog(0);
    again->PageControl1->setCurrentWidget(again->TSaltroIpertesto);
    again->FileListAI->SetDirectory(root + "casa/");
    PickFile(again->FileListAI, "libro.nxh");
    again->FileListAIClick();
    // The click is ignored as it was for the false book: no pages are listed and OK stays
    // disabled.
    EXPECT_EQ(again->NXHListViewAI->topLevelItemCount(), 0);
    EXPECT_FALSE(again->BOk->isEnabled());
}

// A relative link needs a folder to start from, which an untitled book does not have.
TEST_F(LinkTargetDialog, UntitledBookAsksToSaveBeforeLinkingAnotherBook)
{
    platform::MessageBoxAnswerer answers;
    // Queued before the tab is changed, because the question comes up during that call.
    answers.answerNext(platform::msgresult::Yes);
    auto d = Dialog(0);
    d->PageControl1->setCurrentWidget(d->TSaltroIpertesto);
    ASSERT_EQ(answers.shown().size(), 1u);
    // Here 2 means the dialog ended without a link, while accepting gives 1. Callers have to
    // compare with 1 and not just test for non-zero.
    EXPECT_EQ(d->result(), 2);
    EXPECT_EQ(d->ResultObject, nullptr);
}

// Mode 9 starts on the blank-page tab, while mode 0 must be switched to it. Either way OK adds one
// page to the book and moves the editor there.
TEST_F(LinkTargetDialog, BlankPageInLinkAndNewPageModes)
{
    for (int mode : {0, 9}) {
        SCOPED_TRACE(mode);
        const int before = book.LiveObjectCount(0);
        auto d = Dialog(mode);
        TNXHoggetto* linked = nullptr;
        d->OnLink = [&](TFCollega&, TNXHoggetto* target) { linked = target; };
        if (mode == 0)
            d->PageControl1->setCurrentWidget(d->TSvuota);
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSvuota);
        ASSERT_TRUE(d->BOk->isEnabled());
        d->BOkClick();
        ASSERT_EQ(d->result(), 1);
        // Stays null although the dialog was accepted. The new page is handed over through OnLink
        // and the LinkedObject property, so a caller that reads only ResultObject misses it.
        EXPECT_EQ(d->ResultObject, nullptr);
        EXPECT_EQ(book.LiveObjectCount(0), before + 1);
        ASSERT_NE(linked, nullptr);
        EXPECT_EQ(d->property("LinkedObject").value<void*>(), linked);
        EXPECT_TRUE(linked->IsPage());
        EXPECT_EQ(editor.MainPageNumber(), linked->Index());
    }
}

// Mode 10 puts the chosen page's text into the page being edited and links nothing. The number of
// pages stays the same, and the box then holds the old text as well as the new.
TEST_F(LinkTargetDialog, PasteModeInsertsTheChosenPageAtTheCaret)
{
    const int before = book.LiveObjectCount(0);
    auto d = Dialog(10);
    ASSERT_EQ(d->PageControl1->currentWidget(), d->TSlinkInternoC);
    Pick(d->NXHListViewPag, "Capa");
    d->NXHListViewPagClick();
    ASSERT_TRUE(d->BOk->isEnabled());
    TNXHbox* box = editor.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    // Selecting all and then clearing leaves a caret with nothing selected, so the insertion
    // replaces none of the existing text.
    box->SelectAll();
    box->ClearSelection();
    d->BOkClick();
    ASSERT_EQ(d->result(), 1);
    EXPECT_EQ(book.LiveObjectCount(0), before);
    EXPECT_NE(BoxText(box).find("capa"), std::string::npos);
    EXPECT_NE(BoxText(box).find("indice"), std::string::npos);
}

// The page open in the editor is previewed from a copy in the dialog's scratch book, since its
// current text may not be in the book yet. The book must gain no page, no slot and no undo step
// from this.
TEST_F(LinkTargetDialog, LivePreviewOfTheEditedPageLeavesTheBookAlone)
{
    TNXHbox* box = editor.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    box->SelectAll();
    box->ClearSelection();
    const int pages = book.LiveObjectCount(0);
    // Counts slots, including emptied ones. A temporary page added and removed again could leave
    // the live count unchanged but still show up here.
    const int slotCount = book.ObjectCount(0);
    const int undo = book.UndoList().UndoCount();
    auto d = Dialog(5);
    // The caption is "Índice", with its first letter written as UTF-8 bytes.
    Pick(d->NXHListViewPag, "\xC3\x8Dndice");
    d->NXHListViewPagClick();
    EXPECT_TRUE(d->LabelSame->isVisibleTo(d.get()));
    EXPECT_TRUE(d->PreviewTmp->isVisibleTo(d.get()));
    ASSERT_NE(d->PreviewTmp->GetMainTextBox(), nullptr);
    EXPECT_NE(BoxText(d->PreviewTmp->GetMainTextBox()).find("indice"), std::string::npos);
    EXPECT_EQ(d->PreviewTmp->LinkedNXHset(), &d->ScratchBook());
    EXPECT_EQ(book.LiveObjectCount(0), pages);
    EXPECT_EQ(book.ObjectCount(0), slotCount);
    EXPECT_EQ(book.UndoList().UndoCount(), undo);
    // Another page: the plain preview, the scratch page gone.
    Pick(d->NXHListViewPag, "Capa");
    d->NXHListViewPagClick();
    EXPECT_FALSE(d->LabelSame->isVisibleTo(d.get()));
    EXPECT_FALSE(d->PreviewTmp->isVisibleTo(d.get()));
    EXPECT_EQ(d->ScratchBook().LiveObjectCount(0), 0);
}

// In mode 3 a page alone is not enough. With anchor -1 OK stays disabled; with 4 typed in it is
// enabled, and the EditAncor property returns that number.
TEST_F(LinkTargetDialog, AnchorModeNeedsANumber)
{
    auto d = Dialog(3);
    d->InitialTarget = indice;
    d->InitialAnchor = -1;
    d->FormShow();
    EXPECT_TRUE(d->PanelAncor->isVisibleTo(d.get()));
    EXPECT_FALSE(d->BOk->isEnabled());
    d->EditAncor->setText(QStringLiteral("4"));
    d->UpdateOkState();
    EXPECT_TRUE(d->BOk->isEnabled());
    EXPECT_EQ(d->property("EditAncor").toInt(), 4);
}

// The hint appears twice, in parentheses on the label and bare as the tool tip. Both still stand
// after eight ticks and are cleared together on the ninth.
TEST_F(LinkTargetDialog, TabHintsClearAfterTheirDelay)
{
    auto d = Dialog(0);
    d->PageControl1TabTrack(d->PageControl1->indexOf(d->TSinternet));
    EXPECT_EQ(d->LabelLAb->text(), QStringLiteral("(Dirección del Internet - lanzar programa)"));
    EXPECT_EQ(d->toolTip(), QStringLiteral("Dirección del Internet - lanzar programa"));
    Ticks(8);
    EXPECT_FALSE(d->LabelLAb->text().isEmpty());
    Ticks(1);
    EXPECT_TRUE(d->LabelLAb->text().isEmpty());
    EXPECT_TRUE(d->toolTip().isEmpty());
}

// Drives the dialog as a caller that knows only its registered name and its Qt properties. Objects
// travel as void pointers, so both sides must agree on that exact type.
TEST_F(LinkTargetDialog, RegisteredAndDrivenThroughProperties)
{
    RegisterLinkDialogs();
    for (const char* name : {"TFCollega", "TFeditLink", "TFancora", "TFlinkPlugin"})
        EXPECT_TRUE(DialogFactories::Registered(name)) << name;
    auto d = DialogFactories::Create("TFCollega", nullptr, &editor);
    // Stops the test if the factory built some other class, because the static_cast further down
    // relies on this.
    ASSERT_NE(dynamic_cast<TFCollega*>(d.get()), nullptr);
    d->setProperty("Mode", 5);
    d->setProperty("InitialTarget", QVariant::fromValue(static_cast<void*>(mapa)));
    d->setProperty("InitialAnchor", 2);
    d->show();
    Ticks(7);
    auto* dialog = static_cast<TFCollega*>(d.get());
    EXPECT_EQ(dialog->NXHListViewPag->SelectedObjectId(), mapa->GetId());
    dialog->BOkClick();
    EXPECT_EQ(d->property("ResultObject").value<void*>(), mapa);
    // Accepting clears the preselection, so the target and anchor set above do not carry over to
    // the next use of the dialog.
    EXPECT_EQ(d->property("InitialTarget").value<void*>(), nullptr);
    EXPECT_EQ(d->property("InitialAnchor").toInt(), -1);
}

// The slides form the chain Índice, Capa, Mapa de capas, each page's record holding the id of the
// next. The menu follows it from the page being previewed and does not move the editor.
TEST_F(LinkTargetDialog, NextSlideMenuShowsTheSlideThatFollows)
{
    capa->Rec().Set(RecPage::NextSlide, mapa->GetId());
    indice->Rec().Set(RecPage::NextSlide, capa->GetId());
    auto d = Dialog(0);
    auto* next = d->findChild<QAction*>("Prossimaslide1");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), QString::fromUtf8("Próxima diapositiva..."));
    Pick(d->NXHListViewPag, "Capa");
    d->NXHListViewPagClick();
    ASSERT_EQ(d->Preview->GetMainPageObject(), capa);
    next->trigger();
    EXPECT_EQ(d->Preview->GetMainPageObject(), mapa);
    // The last slide has none after it: the preview stays.
    next->trigger();
    EXPECT_EQ(d->Preview->GetMainPageObject(), mapa);
    // The live copy of the page open in the editor stands for that page.
    Pick(d->NXHListViewPag, "\xC3\x8Dndice");
    d->NXHListViewPagClick();
    ASSERT_TRUE(d->PreviewTmp->isVisibleTo(d.get()));
    auto* nextTmp = d->findChild<QAction*>("Prossimaslide2");
    ASSERT_NE(nextTmp, nullptr);
    // The scratch copy has to follow the slide link of the page it stands for. Índice leads to
    // Capa, which is a stored page, so the plain preview takes over again.
    nextTmp->trigger();
    EXPECT_FALSE(d->PreviewTmp->isVisibleTo(d.get()));
    EXPECT_EQ(d->Preview->GetMainPageObject(), capa);
}

// Ctrl+C and Ctrl+Insert must both take the text selected in the preview, even while the page list
// has the focus.
TEST_F(LinkTargetDialog, CtrlCCopiesThePreviewsSelection)
{
    // The programs register the text converters at start.
    RegisterConvertServices();
    for (Qt::Key key : {Qt::Key_C, Qt::Key_Insert}) {
        SCOPED_TRACE(key);
        auto d = Dialog(0);
        Pick(d->NXHListViewPag, "Mapa de capas");
        d->NXHListViewPagClick();
        TNXHbox* box = d->Preview->GetMainTextBox();
        ASSERT_NE(box, nullptr);
        // The first four characters of the page's text, "mapa", which is what the clipboard must
        // hold at the end.
        box->SetSelection({0, 0}, {0, 4});
        // Overwrites the clipboard in each round. Otherwise the "mapa" copied by the first key
        // would let the second pass without copying anything.
        QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
        // From the page list, which would otherwise copy its own entry.
        d->NXHListViewPag->setFocus();
        QTest::keyClick(d->NXHListViewPag, key, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("mapa"));
    }
}

} // namespace linkTargetDialogTest
