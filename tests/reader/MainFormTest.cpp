// The reading main window offscreen: the book found and shown read-only,
// pages changed through the chapter tree, the layout a book asks for,
// recent books and closing.
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "convert/PageSetup.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uRegisterPageView.h"
#include "platform/FileFaults.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "foundation/uTB97ext.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderStart.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QAction>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace mainFormTest {

namespace {

std::string S(const QString& q) { return q.toStdString(); }

// Joins the paragraphs of a box, each closed by "|". A page with the one paragraph dos gives
// "dos|", an empty paragraph gives "|", and a missing box gives its own text, so it cannot be
// mistaken for an empty page.
std::string Texts(TNXHbox* box)
{
    if (!box)
        return "(no box)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

// Starts from the default plan and applies the caller's change, so a test names just the settings
// it cares about.
template <typename F>
readertest::TBookPlan Plan(F change)
{
    readertest::TBookPlan plan;
    change(plan);
    return plan;
}

class MainFormTest : public ::testing::Test {
protected:
    // Registers the page view's services once for the whole suite, before the first window is
    // built.
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        // The settings hold the last file, the recent books and the window placement; kept from
        // another test, they would decide what a new window opens.
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("mainform");
    }
    // A window with these arguments, shown (its first showing finds the
    // book) and with its layout pass run.
    std::unique_ptr<TMainForm> Open(const std::vector<std::string>& args)
    {
        auto form = std::make_unique<TMainForm>(ParseReaderSwitches(args), args);
        form->show();
        // The layout pass normally waits for a timer. Calling its handler directly gives a
        // finished window without waiting, and the check skips it when no pass was scheduled.
        if (form->LayoutPending())
            form->LayoutTimerFired();
        return form;
    }
    std::string Shown(TMainForm& form) { return Texts(form.Editor->GetMainTextBox()); }

    platform::MessageBoxAnswerer boxes;
    QString dir;
};

TEST_F(MainFormTest, ShowsTheBookReadOnlyAndTypingChangesNothing)
{
    const QString book = dir + "/libro.nxh";
    // The cover is given as a place in the list of pages, counted from 0, so 1 means the second
    // page, the one with the text dos.
    const std::vector<int> pages = readertest::WriteBook(book, Plan([](readertest::TBookPlan& b) { b.cover = 1; }));
    // Read before the window opens the book, to be compared once the window is gone.
    const QByteArray before = tometest::readFile(book);
    auto form = Open({S(book)});
    EXPECT_EQ(form->CurrentFile(), S(book));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("libro.nxh - Tomescribe"));
    EXPECT_TRUE(form->Editor->ReadOnly());
    // One page-setup dialog, handed to the page view for printing.
    auto* pageSetup = qobject_cast<TPageSetupDialog*>(form->Editor->PageSetupDialog());
    // Asserted before use: the cast gives null when the view has no dialog or one of another type.
    ASSERT_NE(pageSetup, nullptr);
    EXPECT_EQ(form->findChildren<TPageSetupDialog*>().size(), 1);
    EXPECT_EQ(pageSetup->RegString, "\\Software\\BM\\printerProfiles");
    EXPECT_EQ(pageSetup->Options(), (TPageOptions{TPageSetupFlags::poDefaultMinMargins, TPageSetupFlags::poMargins,
                                                  TPageSetupFlags::poHundredthsOfMillimeters}));
    // With the unit set to hundredths of a millimetre, 1000 is a margin of 10 mm on every side.
    for (int32_t margin : {pageSetup->MarginLeft(), pageSetup->MarginTop(), pageSetup->MarginRight(),
                           pageSetup->MarginBottom()})
        EXPECT_EQ(margin, 1000);
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[1]) << "the cover page";
    EXPECT_EQ(Shown(*form), "dos|");

    // The reader types, pastes and deletes: nothing reaches the page.
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, "hola");
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    // Pasting is also tried through the view's own command, which does not pass through the key
    // handling tested above.
    form->Editor->PasteClipboard();
    EXPECT_EQ(Shown(*form), "dos|");
    // Leaves the page, so that a change held back in the text box would have its chance to be
    // stored before the page's bytes are read.
    form->Editor->SetMainPageNumber(pages[0]);
    // Page text ends with a zero byte. It is added as a string of length 1, because a zero inside
    // a plain literal would end the text early and drop out of the comparison.
    EXPECT_EQ(form->mainNXHset().FindObject(0, pages[1])->ReadDataBytes(), "<Z S0 >dos" + std::string(1, '\0'));
    // Destroys the window first, so anything it might write on closing is included in the
    // comparison.
    form.reset();
    EXPECT_EQ(tometest::readFile(book), before) << "the book file is never written";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainFormTest, ChapterTreePagesThroughTheBook)
{
    const QString book = dir + "/arbol.nxh";
    const std::vector<int> pages = readertest::WriteBook(book);
    auto form = Open({S(book)});
    QAction* see = form->Item("SeeTree1");
    ASSERT_NE(see, nullptr);
    EXPECT_TRUE(see->isVisible());
    ASSERT_TRUE(see->isEnabled()) << "the book shows its chapter tree";
    EXPECT_FALSE(form->ChapterTree()->isVisible());
    see->trigger();
    EXPECT_TRUE(form->ChapterTree()->isVisible());
    TNXHorderedTree* tree = form->ChapterTree();
    // Each step in this order leads to a different page than the one before, so a click that does
    // nothing is noticed. The loop ends on the second page, where the key test below begins.
    for (int i : {2, 0, 1}) {
        TNXHoggetto* page = form->mainNXHset().FindObject(0, pages[static_cast<std::size_t>(i)]);
        ASSERT_EQ(tree->SelectPage(page->GetId()), page);
        // The click just notes the choice; the page appears when the selection timer fires. The
        // test sends the signal and runs the timer's handler itself, so it does not depend on real
        // time.
        emit tree->itemClicked(tree->currentItem(), 0);
        form->SelectionTimerFired();
        EXPECT_EQ(form->Editor->MainPageNumber(), pages[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(Shown(*form), "dos|");
    // Keys move through the tree; the released key shows the page.
    tree->setFocus();
    // keyClick sends both the press and the release. From dos, one step down in the tree is tres.
    QTest::keyClick(tree, Qt::Key_Down);
    form->SelectionTimerFired();
    EXPECT_EQ(Shown(*form), "tres|");
    // A chapter node shows nothing new.
    tree->setCurrentItem(tree->topLevelItem(0));
    emit tree->itemClicked(tree->currentItem(), 0);
    form->SelectionTimerFired();
    EXPECT_EQ(Shown(*form), "tres|");
    // Cover and summary buttons.
    form->Item("CoverButton")->trigger();
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[0]);
    // The same command works both ways: a second trigger hides the tree.
    see->trigger();
    EXPECT_FALSE(form->ChapterTree()->isVisible());
}

TEST_F(MainFormTest, EditingAndUnbuiltCommandsAreOutOfReach)
{
    const QString book = dir + "/libro.nxh";
    readertest::WriteBook(book);
    auto form = Open({S(book)});
    for (const char* hidden : {"Mostracornici1", "Opzioni1", "Vaiapagina1", "Emailoptions1", "Skin1",
                               "AutomaticUpdate1", "SemiAutomaticUpdate1"}) {
        // Asserted first, because a command missing from the window comes back as null, which is a
        // different failure from one that is visible.
        ASSERT_NE(form->Item(hidden), nullptr) << hidden;
        EXPECT_FALSE(form->Item(hidden)->isVisible()) << hidden;
    }
    // The search and the about box wait for their dialogs; the history has
    // nowhere to go yet.
    for (const char* disabled : {"Cercasostituisci1", "BPrecedente", "Bseguente", "CercaKeyButton", "HelpAboutItem",
                                 "Indietro1", "Avanti1"}) {
        ASSERT_NE(form->Item(disabled), nullptr) << disabled;
        EXPECT_FALSE(form->Item(disabled)->isEnabled()) << disabled;
    }
    // The print dialog's commands wait for it (another test may have
    // registered it in this run).
    if (!DialogFactories::Registered("TFprint")) {
        for (const char* disabled : {"FilePrintItem", "Stampatutte1", "PrintButton", "Printoptions1", "FilePrintItem5"})
            EXPECT_FALSE(form->Item(disabled)->isEnabled()) << disabled;
    }
    for (const char* enabled : {"FileOpenItem", "EditCopyItem", "NestedButton", "Resetpasswords1", "Naumenta",
                                "AddShowremarks1", "Impostastampante1", "Impostamargini1", "Stampacorrente1", "Resize1",
                                "Saveas1"}) {
        ASSERT_NE(form->Item(enabled), nullptr) << enabled;
        EXPECT_TRUE(form->Item(enabled)->isEnabled()) << enabled;
    }
    // Several commands appear in more than one menu under names of their own. Item has to find
    // each of them.
    for (const char* name : {"Resize1", "Resize5", "exit1", "Exit5", "Info6", "Resetpasswords7", "printoptions5",
                             "FilePrintItem5", "Brightmoor6"})
        EXPECT_NE(form->Item(name), nullptr) << name;
    EXPECT_NE(form->PopupMenu("PopupSpecLink"), nullptr);
    // The view must hold the very menu the window built, since commands are looked up and changed
    // through the window.
    EXPECT_EQ(form->Editor->Popup(TNXHCustomFrameSet::PopupTable), form->PopupMenu("PopupMenuTabella"));
    // The status bar carries the promotional text, the toolbar the quick search.
    EXPECT_EQ(form->findChild<QLabel*>("StatusPanel2")->text().toStdString(), TMainForm::PromotionalText());
    EXPECT_NE(form->QuickSearch(), nullptr);
}

TEST_F(MainFormTest, NoBookGivesAnUntitledWindow)
{
    // With no argument and with the settings cleared there is neither a named book nor a last one
    // to fall back on; -1 stands for no page.
    auto form = Open({});
    EXPECT_EQ(form->TitleText(), "Sin Título");
    EXPECT_EQ(form->Editor->MainPageNumber(), -1);
    EXPECT_TRUE(form->CurrentFile().empty());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainFormTest, LastFileReopensUnlessStartBlank)
{
    const QString book = dir + "/ultimo.nxh";
    readertest::WriteBook(book);
    WriteOption("LastFile", S(book));
    // The window is a temporary and is destroyed at the end of this statement, so the next window
    // starts after this one has closed.
    EXPECT_EQ(Open({})->CurrentFile(), S(book));
    // Written again because the first window may have changed it. The second window must stay
    // blank because of AtStartBlank, not for want of a last file.
    WriteOption("LastFile", S(book));
    WriteOption("AtStartBlank", "1");
    EXPECT_EQ(Open({})->TitleText(), "Sin Título");
}

TEST_F(MainFormTest, MissingBookIsReportedAndChangesNothing)
{
    const QString book = dir + "/libro.nxh";
    readertest::WriteBook(book);
    auto form = Open({S(book)});
    // Queued before the call, because the message is answered while OpenBook is still running.
    boxes.answerNext(platform::msgresult::Ok);
    form->OpenBook(S(dir) + "/no-existe.nxh");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "No se encontró el archivo: " + S(dir) + "/no-existe.nxh");
    EXPECT_EQ(form->CurrentFile(), S(book));
    // A failed opening must not schedule a layout pass, which would arrange the window for a book
    // that was not loaded.
    EXPECT_FALSE(form->LayoutPending());
}

TEST_F(MainFormTest, BookSwitchesAfterTheName)
{
    const QString book = dir + "/claves.nxh";
    const std::vector<int> pages = readertest::WriteBook(book);
    // The message appears while the window is being shown, inside Open, so its answer has to be
    // ready beforehand.
    boxes.answerNext(platform::msgresult::Ok);
    // The number after "/page=" is the page's own number as WriteBook returned it, not its
    // position in the book.
    auto form = Open({S(book), "/page=" + std::to_string(pages[2]), "/PASS1=Secreto"});
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[2]);
    EXPECT_EQ(GetPagePassword(1, form->mainNXHset()), "") << "no password is taken from the command line";
    ASSERT_EQ(boxes.shown().size(), 1u) << "the reader is told that it is not taken";
    EXPECT_EQ(boxes.shown()[0].text, kCommandLinePasswordText);
}

TEST_F(MainFormTest, LayoutOfABookAtAPosition)
{
    const QString book = dir + "/ventana.nxh";
    readertest::WriteBook(book, Plan([](readertest::TBookPlan& b) {
        b.windowMode = 3;
        // The window's measures are read from this list: 640 and 480 become the size and the
        // following 10 and 10 the position, as checked below.
        b.rdwindow = "1,1,1,1,640,480,10,10,0,";
    }));
    auto form = Open({S(book)});
    // Open has already run the pass, so the layout below is final.
    EXPECT_FALSE(form->LayoutPending());
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(form->menuBar()->isVisible());
    EXPECT_FALSE(form->statusBar()->isVisible());
    EXPECT_FALSE(form->ToolbarFile->isVisible());
    EXPECT_EQ(form->QuickSearch(), nullptr) << "no toolbars, no quick search";
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_EQ(form->pos(), QPoint(10, 10));
    EXPECT_TRUE(form->Item("Resize1")->isChecked());

    const QString full = dir + "/completo.nxh";
    readertest::WriteBook(full, Plan([](readertest::TBookPlan& b) { b.windowMode = 1; }));
    // The same window now takes a book with another layout, so the fixed size and position of the
    // first book must not survive the switch.
    form->OpenBook(S(full));
    form->LayoutTimerFired();
    EXPECT_TRUE(form->FullScreenMode());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(form->menuBar()->isVisible());
    EXPECT_FALSE(form->Item("Resize1")->isChecked());
}

TEST_F(MainFormTest, RecentBooksUnderTheFileMenu)
{
    std::vector<std::string> books;
    // Six books are one more than the list keeps, so the oldest has to fall out.
    for (int i = 0; i < 6; ++i) {
        const QString book = dir + QStringLiteral("/r%1.nxh").arg(i);
        readertest::WriteBook(book);
        books.push_back(S(book));
    }
    {
        auto form = Open({books[0]});
        for (int i = 1; i < 6; ++i)
            form->OpenBook(books[static_cast<std::size_t>(i)]);
        // The order runs from oldest to newest: r0 is gone, and r1 to r5 remain.
        EXPECT_EQ(form->RecentFiles(), (std::vector<std::string>(books.begin() + 1, books.end())));
        // This book is already in the list, so it moves to the end instead of being added twice.
        // The menu still shows five items.
        form->OpenBook(books[2]);
        EXPECT_EQ(form->RecentFiles().back(), books[2]);
        const QList<QAction*> items = form->findChildren<QAction*>("RecentFile");
        EXPECT_EQ(items.size(), 5);
        // Finishes the pass that the last opening scheduled, before the end of the block destroys
        // the window. The next window then reads what this one saved.
        form->LayoutTimerFired();
    }
    // Kept for the next run, with the last book.
    auto again = Open({});
    EXPECT_EQ(again->RecentFiles().size(), 5u);
    EXPECT_EQ(again->CurrentFile(), books[2]);
}

TEST_F(MainFormTest, ClosingWhileALayoutPassIsPending)
{
    const QString book = dir + "/cierre.nxh";
    readertest::WriteBook(book);
    auto form = Open({S(book)});
    // Open has already run the first pass. Opening the book once more schedules a new one, which
    // is then still waiting when the window closes.
    form->OpenBook(S(book));
    ASSERT_TRUE(form->LayoutPending());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->LayoutPending());
    form->LayoutTimerFired(); // a late tick does nothing
    EXPECT_FALSE(form->isVisible());
    // An empty option would mean that closing during a pending pass skipped the saving, as the
    // settings were empty at the start.
    EXPECT_FALSE(ReadOption("Main_width").empty()) << "the placement is saved all the same";
}

TEST_F(MainFormTest, DroppedBookOpens)
{
    const QString book = dir + "/soltado.nxh";
    readertest::WriteBook(book);
    auto form = Open({});
    // A dropped file that is not a book is ignored: no book opens.
    form->EditorDropFile({dir + "/nota.txt"});
    EXPECT_TRUE(form->CurrentFile().empty());
    form->EditorDropFile({book});
    EXPECT_EQ(form->CurrentFile(), S(book));
}

TEST_F(MainFormTest, ABookOpenedAfterAPageFailedToShowReplacesTheBrokenView)
{
    const QString first = dir + "/primero.nxh";
    const QString second = dir + "/segundo.nxh";
    const std::vector<int> pages = readertest::WriteBook(first);
    // The second book has a single page with a different text, so the text on view tells which
    // book it comes from.
    readertest::WriteBook(second, Plan([](readertest::TBookPlan& b) { b.pages = {"otro"}; }));
    auto form = Open({S(first)});
    // A page that breaks while it is built latches the view's error state.
    const auto handler = form->Editor->OnPageChanged;
    form->Editor->OnPageChanged = [](QObject*) { throw std::runtime_error("roto"); };
    boxes.answerNext(platform::msgresult::Ok);
    form->Editor->SetMainPageNumber(pages[1]);
    form->Editor->OnPageChanged = handler;
    // Makes sure that the failure really happened; otherwise the rest would pass without testing
    // the recovery.
    ASSERT_TRUE(form->Editor->ErrorLatch());

    form->OpenBook(S(second));
    form->LayoutTimerFired();
    EXPECT_FALSE(form->Editor->ErrorLatch());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("segundo.nxh - Tomescribe"));
    EXPECT_EQ(Shown(*form), "otro|") << "the view shows the book the title names";
    // Paints at once instead of waiting for the event loop, so a view still tied to the closed
    // book would fail inside this test.
    form->Editor->repaint();
}

TEST_F(MainFormTest, ThePicturePopupFollowsTheLinkOfThePictureItWasOpenedOn)
{
    const QString file = dir + "/foto.nxh";
    // Noted while the book is being built, because its objects are gone once the block below ends.
    int32_t target = -1, shown = -1;
    {
        TNXHset book;
        book.NewBook();
        const std::string zero(1, '\0');
        book.NewObject(TOggettiHel::testoHtml)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >tapa" + zero));
        TNXHoggetto* destination = book.NewObject(TOggettiHel::testoHtml);
        destination->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >destino" + zero));
        // Two numbers are in play: the view goes to pages by index, while links and the marks in
        // the text name an object by its id.
        target = destination->Index();
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        // The picture has no image of its own, but its width and height still give it an area of
        // 80 by 40 that can be clicked.
        r.Set(RecPicture::MainImage, -1);
        r.Set(RecPicture::HoverImage, -1);
        r.Set(RecPicture::Align, 255);
        r.Set(RecPicture::Width, 80);
        r.Set(RecPicture::Height, 40);
        // The link belongs to the whole picture; the empty list stored below means there are no
        // separate zones that could lead elsewhere.
        r.Set(RecPicture::WholeLink, destination->GetId());
        ZoneRecords::Store(r, {});
        char mark[16];
        // The mark places the picture in the text by its id in eight hexadecimal digits: id 26
        // gives <$0000001A>. These are 11 characters and the closing zero, which fit into the 16
        // bytes.
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(picture->GetId()));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 f0 >" + std::string(mark) + "<Z S0 >con foto" + zero));
        shown = page->Index();
        ASSERT_TRUE(SaveBook(book, S(file), 2, false));
    }
    auto form = Open({S(file)});
    form->Editor->SetMainPageNumber(shown);
    QCoreApplication::processEvents();
    const QList<TMyyImage*> pictures = form->Editor->findChildren<TMyyImage*>();
    ASSERT_EQ(pictures.size(), 1);
    QMenu* popup = form->PopupMenu("PopupMenuImmagine");
    // The point lies inside the 80 by 40 picture. The right click opens the popup and tells it
    // which picture it belongs to, which the command below relies on.
    QTest::mouseClick(pictures[0], Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(form->Editor->MainPageNumber(), shown) << "a right click follows nothing";
    QAction* follow = form->Item("Segui1");
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->text(), "&Seguir el enlace");
    EXPECT_TRUE(follow->isEnabled());
    popup->hide();
    follow->trigger();
    // The jump may be carried out by events queued after the command, so several rounds are
    // processed before the page is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form->Editor->MainPageNumber(), target);
}

TEST_F(MainFormTest, SavingAPictureWritesItsImageAndReplacesAFileOnlyWhole)
{
    // A real PNG as the book keeps it: an image object under a picture.
    QImage drawn(6, 4, QImage::Format_RGB32);
    drawn.fill(QColor(10, 120, 200));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(drawn.save(&buffer, "PNG"));
    }
    const QString file = dir + "/foto.nxh";
    int32_t shown = -1;
    {
        TNXHset book;
        book.NewBook();
        const std::string zero(1, '\0');
        book.NewObject(TOggettiHel::testoHtml)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >tapa" + zero));
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->SetFileName("paisaje.png");
        image->SetName("paisaje");
        image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        // The image is referred to by index, unlike the mark in the text below, which takes the
        // picture's id.
        r.Set(RecPicture::MainImage, image->Index());
        r.Set(RecPicture::LowResImage, -1);
        r.Set(RecPicture::HoverImage, -1);
        r.Set(RecPicture::Align, 255);
        // The picture is shown at 60 by 40 while its image measures 6 by 4. The saved file must
        // hold the original image, not the enlarged one on the screen.
        r.Set(RecPicture::Width, 60);
        r.Set(RecPicture::Height, 40);
        r.Set(RecPicture::WholeLink, -1);
        ZoneRecords::Store(r, {});
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(picture->GetId()));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 f0 >" + std::string(mark) + "<Z S0 >con foto" + zero));
        shown = page->Index();
        ASSERT_TRUE(SaveBook(book, S(file), 2, false));
    }
    auto form = Open({S(file)});
    form->Editor->SetMainPageNumber(shown);
    QCoreApplication::processEvents();
    const QList<TMyyImage*> pictures = form->Editor->findChildren<TMyyImage*>();
    ASSERT_EQ(pictures.size(), 1);
    const QString target = dir + "/copia.png";
    // The target exists beforehand, so the first save tests replacing a file and not just creating
    // one.
    tometest::writeFile(target, "antes");
    std::vector<TReaderFileAsk> asked;
    // Stands in for the file dialog: it notes what was asked for and answers with the chosen path.
    // The captured variables outlive each call made below.
    form->AskFile = [&](const TReaderFileAsk& ask) {
        asked.push_back(ask);
        return S(target);
    };
    const auto save = [&] {
        QMenu* popup = form->PopupMenu("PopupMenuImmagine");
        // The click comes before the command in every save, because it is what ties the popup to
        // this picture.
        QTest::mouseClick(pictures[0], Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_TRUE(popup->isVisible());
        popup->hide();
        form->Item("Saveas1")->trigger();
        QCoreApplication::processEvents();
    };
    save();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fileName, "paisaje.png");
    EXPECT_EQ(asked[0].defaultExt, "png");
    EXPECT_TRUE(asked[0].overwritePrompt) << "the file dialog asks before a file is replaced";
    // Equal bytes show that the stored file is written as it is, without being decoded and encoded
    // again.
    EXPECT_EQ(tometest::readFile(target), png);
    const QImage read(target);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(6, 4));
    EXPECT_EQ(read.pixelColor(2, 2), QColor(10, 120, 200));
    EXPECT_TRUE(boxes.shown().empty());

    // A write that fails half-way leaves the old file whole and says so.
    tometest::writeFile(target, "antes");
    {
        platform::filefaults::Scope faults;
        // Writing breaks off after 10 bytes, well short of a whole PNG file. The fault ends with
        // the block, so the checks below read and list files normally.
        platform::filefaults::FailWriteAfter("copia.png", 10);
        boxes.answerNext(platform::msgresult::Ok);
        save();
    }
    EXPECT_EQ(tometest::readFile(target), QByteArray("antes"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error al escribir el archivo:" + S(target));
    // The pattern with the star, together with hidden files, also catches a half-written helper
    // file beside the target. The one name left must be the target's own.
    EXPECT_EQ(QDir(dir).entryList({"copia.png*"}, QDir::Files | QDir::Hidden), QStringList{"copia.png"});
}

TEST_F(MainFormTest, TheSpecialLinkPopupFollowsTheLinkItWasOpenedOn)
{
    const QString book = dir + "/libro.nxh";
    const std::vector<int> pages = readertest::WriteBook(book);
    auto form = Open({S(book)});
    QMenu* popup = form->PopupMenu("PopupSpecLink");
    QAction* follow = form->Item("Seguicollegamento1");
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(popup->actions().front(), follow);
    EXPECT_EQ(follow->text(), "&Seguir el enlace");
    // As the text box leaves it when it opens the popup on a link.
    popup->setProperty("PopupComponent", QVariant::fromValue(QPointer<QObject>(form->Editor->GetMainTextBox())));
    form->Editor->SetPopupLink(form->mainNXHset().FindObject(0, pages[2]));
    follow->trigger();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[2]);
    // Once followed, the item has no link left to follow.
    form->Editor->SetMainPageNumber(pages[0]);
    // The popup still names the same text box, so it is the missing link that keeps the page where
    // it is. The page was changed first, as otherwise a second jump to the same target would go
    // unnoticed.
    follow->trigger();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[0]);
}

} // namespace

} // namespace mainFormTest
