// The secondary book window: its history, where popups go, window records
// and the book it keeps when the main window opens another.
#include "RecordingLinkLauncher.h"
#include "DialogFixture.h"

#include "book/uNXHspecLink.h"
#include "dialogs/u3separatoF.h"
#include "dialogs/uDialogHost.h"
#include "pageview/uLinkPolicy.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QSignalSpy>
#include <QTest>

namespace secondaryWindowTest {

using namespace dialogfixture;

namespace {

// Each test gets a fresh book of ten pages, "P0" to "P9", linked to a main editor that stands on
// page 0. The secondary windows are built on that editor, so pages[n] is both the object to pass
// as a link target and the page number to expect in the preview.
class SecondaryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        book.NewBook();
        for (int i = 0; i < 10; ++i)
            pages.push_back(NewPage(book, "P" + std::to_string(i), "<Z S0 >p" + std::to_string(i)));
        editor.SetLinkedNXHset(&book);
        editor.SetMainPageNumber(0);
    }
    // The view is cleared here while editor and book both still exist. Tests that build a local
    // main editor have to clear that one themselves.
    void TearDown() override { editor.ClearView(); }
    // Takes the page number after the last '|' of each history entry, so an entry ending in "|3"
    // gives 3. The result keeps the order of the entries, which is what the insertion test
    // compares.
    std::vector<int32_t> HistoryPages(const TFseparato& w)
    {
        std::vector<int32_t> out;
        for (const std::string& e : w.HistoryEntries())
            out.push_back(std::stoi(e.substr(e.rfind('|') + 1)));
        return out;
    }
    TNXHset book;
    TInsiemeCornici editor;
    std::vector<TNXHtesto*> pages;
};

} // namespace

TEST_F(SecondaryWindow, HistoryInsertsAfterTheCurrentEntry)
{
    TFseparato w(&editor);
    for (int p : {3, 5, 7})
        w.ShowTarget(nullptr, pages[static_cast<size_t>(p)], -1, TFseparato::Normal, 0);
    ASSERT_EQ(HistoryPages(w), (std::vector<int32_t>{3, 5, 7}));
    EXPECT_FALSE(w.Bseguente->isEnabled());
    // Two steps back from the third entry reach the first one, so the current index is 0 and the
    // back button goes grey.
    w.BPrecedente->click();
    w.BPrecedente->click();
    EXPECT_EQ(w.Preview->MainPageNumber(), 3);
    EXPECT_FALSE(w.BPrecedente->isEnabled());
    EXPECT_EQ(HistoryPages(w), (std::vector<int32_t>{3, 5, 7})); // going back records nothing
    w.PreviewDoLink(nullptr, pages[9]);
    // From index 0 the new page goes in at index 1, and 5 and 7 stay behind it as forward entries
    // instead of being dropped. The combo has to follow to the same index.
    EXPECT_EQ(HistoryPages(w), (std::vector<int32_t>{3, 9, 5, 7}));
    EXPECT_EQ(w.HistoryIndex(), 1);
    EXPECT_EQ(w.HistoryCombo->currentIndex(), 1);
    EXPECT_EQ(w.Preview->MainPageNumber(), 9);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("P9; Ventana:\"") + QString::fromStdString(w.GetWindowName()) +
                                   QStringLiteral("\""));
}

// PopupPlace is called with a plain rectangle, so the expected positions don't depend on the real
// screen.
TEST(PopupPlacement, StaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    struct Case {
        QPoint click;
        QSize size;
        QPoint at;
        int height;
    };
    // In the first row x goes from 300 to 250. The same shift from 30 would give -20, beyond the
    // left edge, so x stays at 30. In the third row x is held at 1000 - 200 = 800, and since 780 +
    // 100 passes the bottom, the popup goes above the click and ends at 770. A height of 900 is
    // cut to 800 and starts at 0.
    const Case cases[] = {
        {{300, 200}, {200, 100}, {250, 200}, 100},  // a little left of the click
        {{30, 200}, {200, 100}, {30, 200}, 100},    // near the left edge: not moved
        {{950, 780}, {200, 100}, {800, 670}, 100},  // bottom right: moved left and up
        {{500, 300}, {200, 900}, {450, 0}, 800},    // taller than the screen: cut
    };
    for (const Case& c : cases) {
        // PopupPlace returns the position and hands back the height through this argument.
        // Starting from 0 shows that it is written even when nothing is cut.
        int height = 0;
        EXPECT_EQ(PopupPlace(c.click, c.size, screen, height), c.at) << c.click.x() << "," << c.click.y();
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(SecondaryWindow, WindowRecords)
{
    TFseparato w(&editor);
    TWindowData d;
    d.Left = 20;
    d.Top = 30;
    d.Width = 300;
    d.Height = 200;
    d.Resizable = 0;
    d.Toolbar = 1;
    const std::string bytes = d.ToBytes();
    w.ApplyWindowData(&bytes, "ayuda");
    EXPECT_EQ(w.GetWindowName(), "ayuda");
    EXPECT_EQ(w.SizeToApply(), QSize(300, 200));
    // A window that can't be resized has its minimum and maximum both pinned to the recorded size.
    EXPECT_EQ(w.minimumSize(), QSize(300, 200)); // not resizable
    EXPECT_EQ(w.maximumSize(), QSize(300, 200));
    // The window hasn't been shown, so isVisible would be false for both bars. isVisibleTo tells
    // whether a bar would appear together with the window.
    EXPECT_TRUE(w.ToolbarFile->isVisibleTo(&w));
    EXPECT_FALSE(w.ToolbarHistory->isVisibleTo(&w));

    d.FullScreen = 1;
    const std::string full = d.ToBytes();
    TFseparato f(&editor);
    f.ApplyWindowData(&full, "todo");
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    // With FullScreen set, the 300 by 200 still held in the same record must not be used as the
    // size.
    EXPECT_NE(f.SizeToApply(), QSize(300, 200));

    // A named window is found by its name without case once it shows a
    // link's target.
    w.ShowTarget(nullptr, pages[1], -1, TFseparato::NoToolbar, 0);
    EXPECT_EQ(w.FindTargetByName("AYUDA"), &w);
    EXPECT_EQ(w.FindTargetByName("otra"), nullptr);
}

TEST_F(SecondaryWindow, KeepsItsBookWhenTheMainBookChanges)
{
    const std::string folder = Folder("secondary");
    SaveBookFile(folder + "uno.nxh", {"U0", "U1", "U2"});
    SaveBookFile(folder + "dos.nxh", {"D0"});
    TNXHset main;
    ASSERT_TRUE(main.SetNXHFileName(folder + "uno.nxh"));
    TInsiemeCornici mainEditor;
    mainEditor.SetLinkedNXHset(&main);
    TFseparato w(&mainEditor);
    w.ShowTarget(nullptr, main.FindObject(0, 2), -1, TFseparato::Normal, 0);
    // The window starts out sharing the main book, which is what makes the coming change matter to
    // it.
    ASSERT_EQ(w.Preview->LinkedNXHset(), &main);
    // The order counts: the first call comes while uno.nxh is still loaded in the main book, the
    // second once dos.nxh has replaced it. Afterwards the preview is linked to the window's own
    // NXHset1, on uno.nxh and still at page 2. As dos.nxh has a single page, that page can't come
    // from the new book.
    w.BeforeMainBookChange();
    ASSERT_TRUE(main.SetNXHFileName(folder + "dos.nxh"));
    w.AfterMainBookChange();
    ASSERT_EQ(w.Preview->LinkedNXHset(), &w.NXHset1());
    EXPECT_EQ(w.NXHset1().NXHFileName(), folder + "uno.nxh");
    EXPECT_EQ(w.Preview->MainPageNumber(), 2);
    mainEditor.ClearView();
}

TEST_F(SecondaryWindow, AddressesGoThroughTheLinkPolicy)
{
    tometest::RecordingLinkLauncher launcher;
    SetLinkLauncher(&launcher);
    platform::MessageBoxAnswerer answers;
    TFseparato w(&editor);
    TNXHoggetto* web = book.NewObject(TOggettiHel::internetLink);
    web->SetName("http://example.org/");
    TNXHoggetto* local = book.NewObject(TOggettiHel::internetLink);
    local->SetName("file:///etc/hostname");
    w.PreviewDoLink(nullptr, web);
    // The http address goes to the launcher at once, with no answer queued for a message box.
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open http://example.org/"});
    // Anything else only after a confirmation naming it.
    answers.answerNext(platform::msgresult::No);
    w.PreviewDoLink(nullptr, local);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_NE(answers.shown()[0].text.find("/etc/hostname"), std::string::npos) << answers.shown()[0].text;
    // The count is still 1, so answering No kept the file address from the launcher.
    EXPECT_EQ(launcher.calls.size(), 1u);
    // The launcher is a local object, so it is unregistered before it goes out of scope.
    SetLinkLauncher(nullptr);
}

TEST_F(SecondaryWindow, BookLinksOpenOnlyBooks)
{
    const std::string folder = Folder("secondarybooks");
    SaveBookFile(folder + "uno.nxh", {"U0", "U1"});
    tometest::writeFile(QString::fromStdString(folder + "falso.nxh"), "no book here");
    TNXHset main;
    ASSERT_TRUE(main.SetNXHFileName(folder + "uno.nxh"));
    TInsiemeCornici mainEditor;
    mainEditor.SetLinkedNXHset(&main);
    platform::MessageBoxAnswerer answers;
    TFseparato w(&mainEditor);
    // The main book named another way is the main book.
    w.OpenBookLink("vorta://" + folder + "./uno.nxh|1");
    EXPECT_EQ(w.Preview->LinkedNXHset(), &main);
    EXPECT_EQ(w.Preview->MainPageNumber(), 1);
    // A file without the book magic is not opened.
    answers.answerNext(platform::msgresult::Ok);
    w.OpenBookLink("vorta://falso.nxh|0");
    EXPECT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(w.Preview->LinkedNXHset(), &main);
    // The refused file leaves the window on the main book, and its own NXHset1 has no file name.
    EXPECT_TRUE(w.NXHset1().NXHFileName().empty());
    mainEditor.ClearView();
}

TEST_F(SecondaryWindow, StaysOnTheScreen)
{
    TFseparato w(&editor);
    TWindowData d;
    d.Left = 30000;
    d.Top = 30000;
    d.Width = 200;
    d.Height = 100;
    const std::string bytes = d.ToBytes();
    w.ApplyWindowData(&bytes, "lejos");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Position and size are checked together, as the whole window has to fit in the available area
    // and not just its corner. ApplyWindowData alone must achieve this, since the window is never
    // shown.
    EXPECT_TRUE(screen.contains(QRect(w.pos(), w.size()))) << w.pos().x() << "," << w.pos().y();
}

TEST_F(SecondaryWindow, ClosingTellsTheMainWindowLater)
{
    TFseparato w(&editor);
    QSignalSpy closed(&w, &TFseparato::Closed);
    w.show();
    w.close();
    // Closed is not emitted inside close() but arrives with the next round of events, so its
    // handlers don't run while close() is still on the stack.
    EXPECT_EQ(closed.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
}

// Logs the three print commands in the order they are called instead of carrying them out.
class PrintRecordingHost : public TDialogHost {
public:
    void PrinterSetup() override { calls.push_back("setup"); }
    void PageMargins() override { calls.push_back("margins"); }
    void FilePrint() override { calls.push_back("print"); }
    std::vector<std::string> calls;
};

TEST_F(SecondaryWindow, PrintItemsRunTheMainWindowsCommands)
{
    PrintRecordingHost host;
    SetDialogHost(&host);
    TFseparato w(&editor);
    auto* setup = w.findChild<QAction*>("Impostastampante1");
    auto* margins = w.findChild<QAction*>("Impostamargini1");
    auto* print = w.findChild<QAction*>("FilePrintItem");
    ASSERT_TRUE(setup && margins && print);
    // The print item exists but is hidden, and it isn't triggered here. That is why the expected
    // calls hold only "setup" and "margins".
    EXPECT_FALSE(print->isVisible());
    setup->trigger();
    margins->trigger();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"setup", "margins"}));
    SetDialogHost(nullptr);
}

TEST_F(SecondaryWindow, WithItsOwnPaletteThePagesRepaintWhenTheWindowIsActivatedAgain)
{
    // Counts the paints of the page box.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            // Returning false lets the box handle the event as usual, so counting doesn't change
            // what is painted.
            return false;
        }
    };
    // The run without an own palette is the control: the same event must then cause no paint at
    // all.
    for (bool own : {false, true}) {
        SCOPED_TRACE(own);
        TFseparato w(&editor);
        w.ShowTarget(nullptr, pages[2], -1, TFseparato::Normal, 0);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        TNXHbox* box = w.Preview->GetMainTextBox();
        ASSERT_NE(box, nullptr);
        // Paints still pending from showing the window are used up before the counter is
        // installed, otherwise they would be counted too.
        QCoreApplication::processEvents();
        w.OwnPalette = own;
        PaintCounter counter;
        box->installEventFilter(&counter);
        // The event is sent by hand to a window that is already active, so the test needn't move
        // the activation away and back.
        QEvent activated(QEvent::ActivationChange);
        QCoreApplication::sendEvent(&w, &activated);
        QCoreApplication::processEvents();
        if (own)
            EXPECT_GT(counter.paints, 0);
        else
            EXPECT_EQ(counter.paints, 0);
        box->removeEventFilter(&counter);
    }
}

TEST_F(SecondaryWindow, HintsShowInItsStatusBar)
{
    TFseparato w(&editor);
    w.ApplyWindowData(nullptr, "info");
    w.show();
    w.activateWindow();
    // A hint from a control inside the window reaches the window's status bar.
    QStatusTipEvent hint(QStringLiteral("Ir a la tapa"));
    // Qt passes a status tip from the widget up through its parents until one handles it, so
    // sending it to the button tests the whole way to the window.
    QApplication::sendEvent(w.CoverButton, &hint);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Ir a la tapa"));
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(w.Preview, &none);
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

} // namespace secondaryWindowTest
