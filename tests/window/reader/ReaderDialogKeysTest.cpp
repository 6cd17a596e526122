// The reading window used with the keyboard only, as a keyboard user does:
// real key presses on the X display (xdotool). Every dialog its menus open
// goes round by keys (the first focus, Tab and Shift+Tab in screen order,
// Return to Ok, Escape), one program start per menu, and the book file is
// left as it was; Alt and the letter of each menu the bar shows opens that
// menu, and no hidden or disabled menu takes a letter. The main window
// itself goes round by Tab and Shift+Tab under a window manager, on a page
// of objects and on a split page, wherever a click put the keyboard.
#include "Xdotool.h"
#include "BookPieces.h"
#include "DialogByKeys.h"
#include "KeyboardMenus.h"
#include "MainWindowByKeys.h"
#include "MainWindowWalkBook.h"
#include "MenuBarKeys.h"
#include "ReaderTestUtil.h"
#include "RealKeys.h"
#include "TablePages.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "WindowManager.h"
#include "WordClicks.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHfile.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"

#include "convert/uRegisterConvert.h"
#include "dialogs/uRegisterAbout.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "dialogs/uRegisterTools.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderHistory.h"
#include "textengine/uNXHbox.h"

#include <QComboBox>
#include <QCursor>
#include <QProcess>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace readerDialogKeysTest {

using namespace dialogbykeys;
using namespace mainwindowbykeys;
using namespace walkbook;

class ReaderDialogKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        platform::setProgramKind(platform::ProgramKind::Reading);
        dir = tometest::newScratchSubdir("readerdialogkeys");
        // The dialogs the reading program registers when it starts.
        const std::vector<std::string> before = DialogFactories::Names();
        RegisterConvertServices();
        RegisterLinkDialogs();
        RegisterAboutBox();
        RegisterReaderFileDialogs();
        RegisterToolDialogs();
        RegisterEmailDialog();
        for (const std::string& name : DialogFactories::Names())
            if (std::find(before.begin(), before.end(), name) == before.end())
                registered.push_back(name);
    }
    void TearDown() override
    {
        for (const std::string& name : registered)
            DialogFactories::Unregister(name);
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    // The window on a book of three pages, shown and active.
    std::unique_ptr<TMainForm> Open()
    {
        readertest::TBookPlan plan;
        plan.pages = {"Hola mundo claro", "segunda hoja", "tercera hoja"};
        readertest::WriteBook(book, plan);
        std::unique_ptr<TMainForm> form = readertest::OpenWindow({book.toStdString()});
        EXPECT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
        return form;
    }

    QString dir;
    QString book;
    std::vector<std::string> registered;
    // A dialog stays open while Tab goes round it key by key, which takes
    // longer than the watchdog's usual margin on a busy machine.
    tometest::ScopedModalMargin margin{120000};
};

// The only entry that ends with "..." but that the table does not open.
const char* SkipReason(const QAction* entry)
{
    return entry->objectName() == QLatin1String("FileOpenItem") ? "a file dialog that replaces the open book" : nullptr;
}

class ReaderDialogTableTest : public ReaderDialogKeysTest, public ::testing::WithParamInterface<const char*> {};

// Every dialog that an entry of the menu opens is checked by keys; the
// book file is the same at the end.
TEST_P(ReaderDialogTableTest, EveryDialogOfTheMenuGoesRoundByKeys)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    book = dir + "/tabla.nxh";
    std::unique_ptr<TMainForm> form = Open();
    const QByteArray before = FileBytes(book);
    ASSERT_FALSE(before.isEmpty());

    QMenu* menu = nullptr;
    for (QAction* a : form->menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String(GetParam()))
            menu = a->menu();
    ASSERT_TRUE(menu) << GetParam();
    const std::vector<Outcome> outcomes = OpenEveryDialog(
        form.get(), menu,
        {SkipReason, 0, 1, [&form] { return QStringLiteral("the page ") + QString::number(form->Editor->MainPageNumber()); },
         nullptr});
    std::cout << "[ table ] " << GetParam() << "\n";
    for (const Outcome& o : outcomes)
        std::cout << "[ table ]   " << o.entry.toStdString() << ": " << o.what.toStdString() << "\n";
    EXPECT_TRUE(std::any_of(outcomes.begin(), outcomes.end(),
                            [](const Outcome& o) { return o.what.startsWith(QLatin1String("checked")); }))
        << "no dialog of the menu was checked";
    EXPECT_EQ(FileBytes(book), before) << "the dialogs closed by Escape changed the book";
}

// Every window that an entry of the menu opens lies whole on the screen,
// its frame and title bar too, with its buttons in sight, under a window
// manager: on the usual screen, and on 1024 x 768 and 800 x 600 (the runs
// named after those screens).
TEST_P(ReaderDialogTableTest, EveryWindowOfTheMenuFitsTheScreen)
{
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    book = dir + "/pantalla.nxh";
    std::unique_ptr<TMainForm> form = Open();
    QMenu* menu = nullptr;
    for (QAction* a : form->menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String(GetParam()))
            menu = a->menu();
    ASSERT_TRUE(menu) << GetParam();
    TableRules rules{SkipReason, 0, 1, nullptr, nullptr};
    rules.placesOnly = true;
    rules.framed = true;
    const std::vector<Outcome> outcomes = OpenEveryDialog(form.get(), menu, rules);
    const QSize screen = form->screen()->size();
    std::cout << "[ table ] " << GetParam() << " on " << screen.width() << "x" << screen.height() << "\n";
    for (const Outcome& o : outcomes)
        std::cout << "[ table ]   " << o.entry.toStdString() << ": " << o.what.toStdString() << "\n";
    EXPECT_TRUE(std::any_of(outcomes.begin(), outcomes.end(),
                            [](const Outcome& o) { return o.what.startsWith(QLatin1String("on the screen")); }))
        << "no window of the menu was looked at";
}

// The other menus open no dialog: "Buscar" opens the find window, which
// is not modal and has no Ok, and the entries of "Ebook / elibro" that ask
// something are disabled in this program.
INSTANTIATE_TEST_SUITE_P(Menus, ReaderDialogTableTest, ::testing::Values("FileMenu", "HelpMenu"));

// Alt and the letter of each menu the bar shows opens it, at every press
// ("&Buscar" and "&Brightmoor" share theirs), with nothing and with a
// word selected; the hidden "&Herramientas" and the disabled "C&opiar"
// take no letter, and Escape gives the keyboard back to the page. A letter
// that entries of an open menu share moves among those that can be chosen.
TEST_F(ReaderDialogKeysTest, AltAndTheLetterOfEachShownMenuOpensIt)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    book = dir + "/letras.nxh";
    std::unique_ptr<TMainForm> form = Open();
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    // A click in the page puts the keyboard there, as a reader starts.
    QTest::mouseClick(box, Qt::LeftButton, {}, tometest::PointOfWord(box, "claro"));
    ASSERT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == box; }, 5000))
        << tometest::NameOf(QApplication::focusWidget()).toStdString();
    const std::string text = readertest::ShownText(*form);

    QStringList wrong = tometest::UseMenuLetters(form.get(), QStringLiteral("nothing selected"));
    // A double click hands the keyboard to the page view, which gives it
    // to the page's text box at the next activation of the window (a menu
    // that closes is one): the letters are pressed from there.
    tometest::DoubleClickWord(box, "mundo");
    box->setFocus();
    ASSERT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == box; }, 5000))
        << tometest::NameOf(QApplication::focusWidget()).toStdString();
    wrong << tometest::UseMenuLetters(form.get(), QStringLiteral("a word selected"));
    // Within each menu: "&Contenidos" shares its letter with the disabled
    // "Propiedades del Hipertexto &Corriente...".
    wrong << tometest::UseEntryLetters(form.get(), QStringLiteral("in the menus"));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
    EXPECT_EQ(readertest::ShownText(*form), text);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}


// The page setup ("Configuración de los márgenes..."), a form of boxes in
// rows, under a window manager: the keys start on its first control as it
// stands on the screen (the units, top left) and Tab goes round its controls
// top to bottom, each row left to right (the orientation's choice one stop,
// on its checked button), Ok and Cancelar last; Shift+Tab the other way.
TEST_F(ReaderDialogKeysTest, ThePageSetupStartsAtItsFirstControlAndGoesRoundInScreenOrder)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    book = dir + "/margenes.nxh";
    std::unique_ptr<TMainForm> form = Open();
    QString first;
    QStringList expected;
    QStringList forward;
    QStringList backward;
    const auto named = [](const std::vector<QWidget*>& round) {
        QStringList names;
        for (const QWidget* w : round)
            names << ButtonName(w);
        return names;
    };
    tometest::ModalAnswer answer(tometest::modalOf<QPageSetupDialog>(), [&](QWidget* shown) {
        waitUntil([&] { return Focus() && Focus()->window() == shown && Focus()->isVisible(); }, 10000);
        // Let the dialog settle: what it does once shown is done.
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(30);
            QCoreApplication::processEvents();
        }
        first = ButtonName(Focus());
        // The controls as they stand, rows from the top (a row: controls
        // whose middles lie within each other's height), each row from
        // the left; of a choice of radio buttons, the checked one.
        struct TPlaced {
            QWidget* w;
            QRect r;
        };
        std::vector<TPlaced> placed;
        for (QWidget* w : shown->findChildren<QWidget*>()) {
            const auto* radio = qobject_cast<const QRadioButton*>(w);
            if (TakesTab(w, shown) || (radio && radio->isChecked() && radio->isVisible() && radio->isEnabled()))
                if (!radio || radio->isChecked())
                    placed.push_back({w, PlaceIn(w, shown)});
        }
        std::sort(placed.begin(), placed.end(), [](const TPlaced& a, const TPlaced& b) {
            const bool sameRow = std::abs(a.r.center().y() - b.r.center().y()) * 2 < std::max(a.r.height(), b.r.height());
            return sameRow ? a.r.x() < b.r.x() : a.r.y() < b.r.y();
        });
        for (const TPlaced& p : placed)
            expected << ButtonName(p.w);
        forward = named(GoRound(true));
        backward = named(GoRound(false));
        CloseByEscape(shown);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Configuración de los márgenes"}));
    ASSERT_TRUE(waitUntil([&] { return answer.answered(); }, 20000)) << "the page setup did not open";
    ASSERT_GE(expected.size(), 4) << expected.join(", ").toStdString();
    std::cout << "[ page setup ] first " << first.toStdString() << "; Tab " << forward.join(", ").toStdString()
              << "; the screen " << expected.join(", ").toStdString() << "\n";
    EXPECT_EQ(first.toStdString(), expected.front().toStdString()) << "the keys do not start at the first control";
    EXPECT_EQ(forward.join(", ").toStdString(), expected.join(", ").toStdString()) << "Tab";
    // Shift+Tab goes the other way from the same start.
    QStringList reversed = expected;
    std::reverse(reversed.begin() + 1, reversed.end());
    EXPECT_EQ(backward.join(", ").toStdString(), reversed.join(", ").toStdString()) << "Shift+Tab";
}

// --- the main window -----------------------------------------------------

class ReaderWindowWalkTest : public ReaderDialogKeysTest {
protected:
    void SetUp() override
    {
        ReaderDialogKeysTest::SetUp();
        std::string why;
        if (!tometest::WindowManager::shared(why))
            GTEST_SKIP() << "no window manager: " << why;
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed";
    }

    // The window on the walk book, with the remarks and the chapter tree
    // shown; at `startingSize`, at the size the window opens with.
    std::unique_ptr<TMainForm> OpenWalkBook(bool onSplitPage = false, TSplitShape shape = TSplitShape::Columns,
                                            const std::function<void(TNXHset&)>& adjust = {},
                                            bool startingSize = false)
    {
        book = dir + "/ejemplos.nxh";
        const TWalkBook pages = WriteWalkBook(book, shape, adjust);
        split = pages.split;
        notes = pages.notes;
        std::vector<std::string> args{book.toStdString()};
        // The split page shows its frames when a link leads to it.
        if (onSplitPage)
            args.push_back("/PAGE=" + std::to_string(split));
        std::unique_ptr<TMainForm> form = readertest::OpenWindow(args);
        EXPECT_TRUE(tometest::showAndActivate(form.get()));
        // Room for the whole page of objects.
        if (!startingSize)
            form->resize(1200, 860);
        readertest::Settle(*form);
        for (const char* name : {"AddShowremarks1", "SeeTree1"}) {
            QAction* item = form->findChild<QAction*>(QLatin1String(name));
            EXPECT_TRUE(item && item->isEnabled()) << name;
            if (item && !item->isChecked())
                item->trigger();
        }
        readertest::Settle(*form);
        return form;
    }
    // The window as the walker of main windows sees it.
    static TMainWindow Main(TMainForm& form) { return {&form, form.Editor, QStringLiteral("the reader's window")}; }
    void ShowPage(TMainForm& form, int32_t page)
    {
        form.Editor->SetMainPageNumber(page);
        readertest::Settle(form);
        ASSERT_EQ(form.Editor->MainPageNumber(), page);
    }

    int32_t split = -1;
    int32_t notes = -1;
};

// On the page of objects, from the page's text, from its picture, from
// the form's field and from its check box, each clicked: Tab and Shift+Tab
// go round the window.
TEST_F(ReaderWindowWalkTest, TabAndShiftTabGoRoundTheWindowFromWhereAClickPutTheKeyboard)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook();
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, 5));
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);

    RealClick(box, tometest::PointOfWord(box, "formulario"));
    ASSERT_TRUE(waitUntil([&] { return KeyboardAt(box); }, 10000)) << NameOf(Focus()).toStdString();
    WalkRound(Main(*form), QStringLiteral("the page's text"));

    TMyyImage* picture = nullptr;
    for (TMyyImage* p : box->findChildren<TMyyImage*>())
        if (p->isVisible())
            picture = p;
    ASSERT_TRUE(picture);
    // Between the two zones.
    RealClick(picture, QPoint(picture->width() / 2, picture->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return KeyboardAt(box); }, 10000)) << FocusChain();
    WalkRound(Main(*form), QStringLiteral("the picture"));

    TMyyEdit* field = box->findChild<TMyyEdit*>();
    ASSERT_TRUE(field);
    BringIntoView(box, field);
    RealClick(&field->Edit(), field->Edit().rect().center());
    ASSERT_TRUE(waitUntil([&] { return Focus() == &field->Edit(); }, 10000)) << FocusChain();
    WalkRound(Main(*form), QStringLiteral("the field"));

    TMyyCheckBox* check = box->findChild<TMyyCheckBox*>();
    ASSERT_TRUE(check);
    BringIntoView(box, check);
    const bool was = check->Checked();
    RealClick(check, QPoint(6, check->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return check->Checked() != was; }, 10000)) << "the click did not tick the box";
    WalkRound(Main(*form), QStringLiteral("the check box"));
}

// At the size the window opens with: on the page of objects, with a cell
// of its table and its picture chosen in turn, Tab and Shift+Tab reach
// every control that the toolbars hold (those behind a toolbar's overflow
// button too) in screen order. (The page's field lies out of sight at
// that size.)
TEST_F(ReaderWindowWalkTest, TabAndShiftTabReachEveryToolbarControlAtTheStartingSize)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook(false, TSplitShape::Columns, {}, true);
    const QSize starting = form->size();
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, 5));
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    const auto overflowing = [&] {
        QStringList names;
        for (QWidget* w : WalkStops(form.get()))
            if (OverflowBarOf(w))
                names << NameOf(w);
        return names;
    };

    TMyyTable* table = box->findChild<TMyyTable*>();
    ASSERT_TRUE(table);
    TNXHbox* cell = table->CellBox(0, 0);
    ASSERT_TRUE(cell);
    BringIntoView(box, cell);
    RealClick(cell, QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return KeyboardAt(cell); }, 10000)) << FocusChain();
    std::cout << "[ overflow ] " << starting.width() << "x" << starting.height() << ", a cell: "
              << overflowing().join(", ").toStdString() << "\n";
    WalkRound(Main(*form), QStringLiteral("the starting size, a cell of the table"));

    TMyyImage* picture = nullptr;
    for (TMyyImage* p : box->findChildren<TMyyImage*>())
        if (p->isVisible())
            picture = p;
    ASSERT_TRUE(picture);
    BringIntoView(box, picture);
    RealClick(picture, QPoint(picture->width() / 2, picture->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return KeyboardAt(box); }, 10000)) << FocusChain();
    WalkRound(Main(*form), QStringLiteral("the starting size, the picture"));
    EXPECT_EQ(form->size(), starting) << "the walk changed the window's size";
}

// A split page whose right frame holds a floating frame, opened by the
// page switch as a user starts the program on it: from each frame and
// from the floating frame, Tab and Shift+Tab go round the window, the page
// stays shown split and the history names it.
class ReaderSplitPageWalkTest : public ReaderWindowWalkTest, public ::testing::WithParamInterface<TSplitShape> {};

TEST_P(ReaderSplitPageWalkTest, TabAndShiftTabGoRoundASplitPageFromEachFrame)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook(true, GetParam());
    ASSERT_EQ(form->Editor->MainPageNumber(), split);
    std::vector<QWidget*> pages = PageBoxes(form->Editor);
    QStringList all;
    for (TNXHbox* b : form->Editor->findChildren<TNXHbox*>())
        all << NameOf(b) + (b->isVisible() ? "" : "(hidden)") + " in " + NameOf(b->parentWidget()) + "/"
                   + NameOf(b->parentWidget()->parentWidget());
    const size_t shown = GetParam() == TSplitShape::NestedRows ? 4u : 3u;
    ASSERT_EQ(pages.size(), shown) << "the frames and a floating frame: " << all.join(", ").toStdString();
    const std::string entry = TReaderHistory::Entry(book.toStdString(), split);
    // Each frame in turn, found again each time: a floating frame builds
    // its page afresh whenever its line is laid out again.
    for (size_t i = 0; i < shown; ++i) {
        pages = PageBoxes(form->Editor);
        ASSERT_EQ(pages.size(), shown);
        auto* pageBox = static_cast<TNXHbox*>(pages[i]);
        RealClick(pageBox, QPoint(4, 6));
        ASSERT_TRUE(waitUntil([&] { return KeyboardAt(pageBox); }, 10000)) << FocusChain();
        EXPECT_EQ(form->Editor->MainPageNumber(), split) << "after the click";
        WalkRound(Main(*form), QStringLiteral("a frame of the split page"));
        EXPECT_EQ(form->Editor->MainPageNumber(), split);
        EXPECT_EQ(PageBoxes(form->Editor).size(), shown) << "the page is no longer shown split";
        EXPECT_EQ(form->HistoryCombo->currentText().toStdString(), entry);
    }
    // From the split page to the cover, and back by "Página Previa".
    form->Item("Copertina1")->trigger();
    readertest::Settle(*form);
    ASSERT_NE(form->Editor->MainPageNumber(), split);
    QAction* back = form->Item("Indietro1");
    ASSERT_TRUE(back->isEnabled()) << "\"Página Previa\" is grey on the cover";
    back->trigger();
    readertest::Settle(*form);
    EXPECT_EQ(form->Editor->MainPageNumber(), split);
    // The floating frame shows its page as the page paints it.
    EXPECT_TRUE(waitUntil([&] { return PageBoxes(form->Editor).size() == shown; }, 10000))
        << "back on the split page, " << PageBoxes(form->Editor).size() << " pages show";
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReaderSplitPageWalkTest,
                         ::testing::Values(TSplitShape::Columns, TSplitShape::PixelColumn, TSplitShape::NestedRows));

// The window after the contents tree has shown a page, by keys (Tab to the
// tree, End) and by a click on a node, and on a split page that the tree
// showed: from where the keys are then, and from each frame the user
// clicks, Tab and Shift+Tab go round the whole window, the tree included,
// each control keeping the keys once it has them.
TEST_F(ReaderWindowWalkTest, TabAndShiftTabGoRoundTheWindowAfterTheTreeShowedAPage)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook();
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, 1));
    auto* tree = form->findChild<TNXHorderedTree*>(QStringLiteral("ChapterTree"));
    ASSERT_TRUE(tree && tree->isVisible());
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    RealClick(box, QPoint(4, 6));
    ASSERT_TRUE(waitUntil([&] { return KeyboardAt(box); }, 10000)) << FocusChain();

    // The page a node shows, once the keys have settled after it.
    const auto shows = [&](int32_t page) {
        return waitUntil([&] { return form->Editor->MainPageNumber() == page; }, 10000)
            && HoldsSteadily([&] { return form->Editor->MainPageNumber() == page; });
    };
    const auto clickNode = [&](int32_t page) {
        QTreeWidgetItem* node = TreeNodeOf(*tree, page);
        if (!node)
            return false;
        tree->scrollToItem(node);
        RealClick(tree->viewport(), tree->visualItemRect(node).center());
        return shows(page);
    };
    struct TState {
        const char* name;
        std::function<bool()> reach;
        bool eachFrame; // walked again from each frame clicked
    };
    const std::vector<TState> states = {
        {"the tree showed the last page by keys",
         [&] {
             QStringList problems;
             WalkUntilAllMet("Tab", {tree}, problems, true);
             if (!problems.isEmpty() || Focus() != tree)
                 return false;
             if (!Key("End"))
                 return false;
             return waitUntil([&] { return tree->SelectedPage() != nullptr; }, 10000)
                 && shows(tree->SelectedPage()->Index());
         },
         false},
        {"a click on the node of a plain page", [&] { return clickNode(2); }, false},
        {"a click on the node of the split page", [&] { return clickNode(split); }, true},
    };
    for (const TState& state : states) {
        SCOPED_TRACE(state.name);
        ASSERT_TRUE(state.reach()) << "could not reach the state: page " << form->Editor->MainPageNumber()
                                   << ", keys in " << FocusChain();
        WalkRound(Main(*form), QString::fromLatin1(state.name), true);
        if (!state.eachFrame)
            continue;
        const size_t shown = PageBoxes(form->Editor).size();
        ASSERT_EQ(shown, 3u) << "the split page shows its two frames and its floating frame";
        for (size_t i = 0; i < shown; ++i) {
            auto* pageBox = static_cast<TNXHbox*>(PageBoxes(form->Editor)[i]);
            RealClick(pageBox, QPoint(4, 6));
            ASSERT_TRUE(waitUntil([&] { return KeyboardAt(pageBox); }, 10000)) << FocusChain();
            WalkRound(Main(*form), QString::fromLatin1(state.name) + QStringLiteral(", frame %1 clicked").arg(i), true);
        }
    }
}

// A slide show running in the window, its slides waiting long: from the
// slide's text clicked, Tab and Shift+Tab go round the whole window, the
// show still runs on the same slide, and Shift+F10 opens the menu that a
// right click on the slide's text opens.
TEST_F(ReaderWindowWalkTest, TabAndShiftTabGoRoundTheWindowWhileASlideShowRuns)
{
    int32_t firstSlide = -1;
    std::unique_ptr<TMainForm> form = OpenWalkBook(false, TSplitShape::Columns, [&](TNXHset& made) {
        TNXHoggetto* one = tometest::AddTitledPage(made, "diapositiva uno", "<Z S0 >primera diapositiva del pase");
        TNXHoggetto* two = tometest::AddTitledPage(made, "diapositiva dos", "<Z S0 >segunda diapositiva del pase");
        for (const auto& [page, next] : {std::pair{one, two}, std::pair{two, one}}) {
            page->Rec().Set(RecPage::SlideDelay, static_cast<int16_t>(3000));
            page->Rec().Set(RecPage::NextSlide, next->GetId());
        }
        firstSlide = one->Index();
    });
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, firstSlide));
    ASSERT_TRUE(waitUntil([&] { return form->Editor->Controller().AdvanceTimerActive(); }, 10000))
        << "the show did not start";
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    const QPoint word = tometest::PointOfWord(box, "primera");
    const auto click = [&] {
        RealClick(box, word);
        return waitUntil([&] { return KeyboardAt(box); }, 10000);
    };
    ASSERT_TRUE(click()) << FocusChain();
    const auto show = [&] {
        return QStringLiteral("page %1, %2")
            .arg(form->Editor->MainPageNumber())
            .arg(form->Editor->Controller().AdvanceTimerActive() ? "the show runs" : "the show stopped");
    };
    WalkRound(Main(*form), QStringLiteral("a running slide show"), true, show);
    MenuKeyOpensTheClickMenu(Main(*form), QStringLiteral("a running slide show"), box->mapToGlobal(word), click);
    EXPECT_TRUE(form->Editor->Controller().AdvanceTimerActive()) << "the show stopped";
    EXPECT_EQ(form->Editor->MainPageNumber(), firstSlide);
}

// The chapter tree: what a double click on a node does, Return on that
// node chosen by keys does too, each time from page 1 with the node of the
// split page chosen in the tree.
TEST_F(ReaderWindowWalkTest, ReturnOnATreeNodeDoesWhatItsDoubleClickDoes)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook();
    auto* tree = form->findChild<TNXHorderedTree*>(QStringLiteral("ChapterTree"));
    ASSERT_TRUE(tree && tree->isVisible());
    TableRules rules;
    rules.mainPlace = [&] { return QStringLiteral("the page ") + QString::number(form->Editor->MainPageNumber()); };
    rules.restore = [&] {
        ShowPage(*form, 1);
        if (QTreeWidgetItem* node = TreeNodeOf(*tree, split))
            tree->setCurrentItem(node);
        if (TNXHbox* box = form->Editor->GetMainTextBox())
            box->setFocus();
    };
    QString notes;
    const QStringList problems = ListOfWindowProblems(form.get(), tree, rules, notes);
    std::cout << "[ tree ] " << notes.toStdString() << "\n";
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// The remarks opened by their menu letters, a click in them: Tab and
// Ctrl+Tab move on to the next control and type nothing, Shift+Tab comes
// back.
TEST_F(ReaderWindowWalkTest, TabMovesOnFromTheRemarksWithoutTypingATab)
{
    book = dir + "/notas.nxh";
    std::unique_ptr<TMainForm> form = Open();
    QWidget* memoWidget = form->findChild<QWidget*>(QStringLiteral("RemarksMemo"));
    auto* memo = qobject_cast<QPlainTextEdit*>(memoWidget);
    ASSERT_TRUE(memo);
    ASSERT_TRUE(Key("alt+e") && Key("o"));
    ASSERT_TRUE(waitUntil([&] { return memo->isVisible(); }, 10000)) << "Alt+E, o did not show the remarks";
    RealClick(memo, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return Focus() == memo; }, 10000)) << NameOf(Focus()).toStdString();
    tometest::WindowManager::typeKeys(QStringLiteral("nota"));
    ASSERT_TRUE(waitUntil([&] { return memo->toPlainText() == QLatin1String("nota"); }, 10000))
        << memo->toPlainText().toStdString();
    for (const char* keys : {"Tab", "ctrl+Tab"}) {
        ASSERT_TRUE(Key(keys));
        EXPECT_TRUE(waitUntil([&] { return Focus() != memo; }, 10000)) << keys << " stayed in the remarks";
        EXPECT_EQ(memo->toPlainText().toStdString(), "nota") << keys;
        ASSERT_TRUE(Key("shift+Tab"));
        EXPECT_TRUE(waitUntil([&] { return Focus() == memo; }, 10000))
            << "Shift+Tab did not come back to the remarks: " << NameOf(Focus()).toStdString();
    }
    EXPECT_EQ(memo->toPlainText().toStdString(), "nota");
}

// At the size the window opens with, the quick-search box shows on its
// toolbar (not behind the toolbar's overflow button), and Tab from the
// page reaches it.
TEST_F(ReaderWindowWalkTest, TabReachesTheQuickSearchBoxAtTheSizeTheWindowOpensWith)
{
    book = dir + "/tamano.nxh";
    std::unique_ptr<TMainForm> form = Open();
    const QSize opened = form->size();
    auto* search = form->findChild<QLineEdit*>(QStringLiteral("QuickSearch"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(waitUntil([&] { return search->isVisible() && !search->visibleRegion().isEmpty(); }, 5000))
        << "the box is hidden at " << opened.width() << "x" << opened.height();
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    RealClick(box, tometest::PointOfWord(box, "claro"));
    ASSERT_TRUE(waitUntil([&] { return KeyboardAt(box); }, 10000)) << FocusChain();
    QStringList problems;
    WalkUntilAllMet("Tab", {search}, problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    EXPECT_EQ(form->size(), opened);
}

// A field of several lines on a page, clicked and typed in: Tab and
// Shift+Tab move on from it, as from the other fields of several lines,
// and type nothing into it.
TEST_F(ReaderWindowWalkTest, TabAndShiftTabMoveOnFromAFieldOfSeveralLinesOnThePage)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook();
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, notes));
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    // The page shows its fields as it paints them.
    TMyyMemo* field = nullptr;
    waitUntil(
        [&] {
            for (TMyyMemo* m : box->findChildren<TMyyMemo*>())
                if (m->isVisible())
                    field = m;
            return field != nullptr;
        },
        10000);
    ASSERT_TRUE(field) << "the page shows no field of several lines";
    QPlainTextEdit* memo = &field->Memo();
    RealClick(memo->viewport(), QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return Focus() == memo; }, 10000)) << FocusChain();
    tometest::WindowManager::typeKeys(QStringLiteral("hola"));
    ASSERT_TRUE(waitUntil([&] { return memo->toPlainText() == QLatin1String("hola"); }, 10000))
        << memo->toPlainText().toStdString();
    for (const char* key : {"Tab", "shift+Tab"}) {
        ASSERT_TRUE(Key(key));
        EXPECT_TRUE(waitUntil([&] { return Focus() != memo; }, 10000)) << key << " stayed in the field";
        EXPECT_EQ(memo->toPlainText().toStdString(), "hola") << key;
        if (std::string(key) == "Tab") {
            RealClick(memo->viewport(), QPoint(60, 10));
            ASSERT_TRUE(waitUntil([&] { return Focus() == memo; }, 10000)) << FocusChain();
        }
    }
}

// Shift+F10 and the Menu key open the menu a right click opens on the
// page's text, a selected word, a table cell and a form's field, at that
// place and not at the pointer.
TEST_F(ReaderWindowWalkTest, ShiftF10AndTheMenuKeyOpenTheMenuOfThePlaceAtThatPlace)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook();
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, 5));
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    TMyyTable* table = box->findChild<TMyyTable*>();
    ASSERT_TRUE(table);
    TNXHbox* cell = table->CellBox(0, 0);
    ASSERT_TRUE(cell);
    TMyyEdit* field = box->findChild<TMyyEdit*>();
    ASSERT_TRUE(field);
    BringIntoView(box, field);
    ASSERT_FALSE(cell->visibleRegion().isEmpty() || field->visibleRegion().isEmpty()) << "the page does not show whole";

    const QPoint word = box->mapToGlobal(tometest::PointOfWord(box, "objetos"));
    const QPoint selected = box->mapToGlobal(tometest::PointOfWord(box, "imagen"));
    const QPoint inCell = cell->mapToGlobal(tometest::PointOfWord(cell, "Objeto"));
    const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    const QPoint inField = fieldRect.center();
    // A move onto where the pointer already is makes no motion for --sync
    // to wait for: it is not made.
    const auto click = [](QPoint at, int button, int times) {
        return (QCursor::pos() == at
                || tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                        QString::number(at.y())}))
            && tometest::xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times), QStringLiteral("--delay"),
                    QStringLiteral("80"), QString::number(button)});
    };
    const auto focusOn = [](QWidget* w) { return waitUntil([w] { return KeyboardAt(w); }, 10000); };
    struct TPlace {
        const char* name;
        std::function<bool()> put;
        QPoint click;
        std::function<bool(const QRect&)> at;
        const char* menu;
    };
    const std::vector<TPlace> places = {
        {"text", [&] { return click(word, 1, 1) && focusOn(box); }, word,
         [&](const QRect& m) { return tometest::StandsAt(m, word); }, "PopupMenuTabella"},
        {"selection", [&] { return click(selected, 1, 2) && waitUntil([&] { return box->Selection().hasSelection; }, 10000); },
         selected, [&](const QRect& m) { return tometest::StandsAt(m, selected); }, "PopupMenuTabella"},
        // The keyboard stays with the page; the click picks the cell for it.
        {"cell", [&] { return click(inCell, 1, 1) && waitUntil([&] { return form->Editor->SelectedControl() == cell; }, 10000); }, inCell,
         [&](const QRect& m) { return tometest::StandsAt(m, inCell); }, "PopupMenuTabella"},
        {"field", [&] { return click(inField, 1, 1) && focusOn(&field->Edit()); }, inField,
         [&](const QRect& m) { return tometest::StandsAt(m, fieldRect); }, "PopupMenuInput"},
    };
    const QPoint away = form->mapToGlobal(QPoint(form->width() - 4, form->height() - 4));
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.name);
        for (const char* keys : {"shift+F10", "Menu"}) {
            ASSERT_TRUE(place.put()) << "the keyboard did not get to the " << place.name << ": " << FocusChain();
            ASSERT_TRUE(tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(away.x()),
                             QString::number(away.y())}));
            const tometest::TShownMenu byKeys = tometest::MenuOpenedByKeys(keys);
            const tometest::TShownMenu byClick = tometest::MenuOpenedBy([&] { return click(place.click, 3, 1); });
            std::cout << "[ menus ] " << place.name << " " << keys << ": " << byKeys.name.toStdString() << " ("
                      << byKeys.entries.join(QStringLiteral(", ")).toStdString() << ")\n";
            EXPECT_EQ(byKeys.name.toStdString(), place.menu) << keys;
            EXPECT_EQ(byClick.name.toStdString(), place.menu) << "right click";
            EXPECT_EQ(byKeys.entries, byClick.entries) << keys;
            EXPECT_TRUE(byKeys.name == QLatin1String("(none)") || place.at(byKeys.place))
                << keys << " opened the menu at " << byKeys.place.x() << "," << byKeys.place.y();
        }
    }
}

// Shift+F10 and the Menu key open the menu a right click opens, where the
// keys are: in each frame of a split page and in its floating frame,
// whether a click or Tab put the keys there; and on a picture clicked
// after a table cell, the picture's menu, with its "Guardar como...".
TEST_F(ReaderWindowWalkTest, TheMenuKeysOpenTheMenuOfTheFrameOrPictureThatHasTheKeys)
{
    std::unique_ptr<TMainForm> form = OpenWalkBook(true);
    ASSERT_EQ(form->Editor->MainPageNumber(), split);
    ASSERT_EQ(PageBoxes(form->Editor).size(), 3u) << "the split page shows its two frames and its floating frame";
    // The window's far corner on the screen (the window may reach past the
    // screen's edge, where the pointer cannot go).
    const QRect shown = QRect(form->mapToGlobal(QPoint(0, 0)), form->size()) & form->screen()->geometry();
    ASSERT_FALSE(shown.isEmpty()) << "the window is off the screen";
    const QPoint away = shown.bottomRight() - QPoint(3, 3);
    // A move onto where the pointer already is (the second keys of a place
    // reached by Tab) makes no motion for --sync to wait for: it is not made.
    const auto pointerAway = [&] {
        return QCursor::pos() == away
            || tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(away.x()),
                                  QString::number(away.y())});
    };
    const auto rightClick = [](QWidget* w, QPoint at) {
        return tometest::MenuOpenedBy([w, at] {
            const QPoint global = w->mapToGlobal(at);
            return tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                                      QString::number(global.y())})
                && tometest::xdotool({QStringLiteral("click"), QStringLiteral("3")});
        });
    };
    // The menus the keys open where the keys are, against the menu of a
    // right click at the place.
    // A menu opened by keys stands where the keys are: on the page (or
    // control) that has them, not on another frame's.
    const auto checkKeys = [&](const QString& place, QWidget* clicked, QPoint at, const char* wanted,
                               const QString& entry, QWidget* holder) {
        // The right click is made once, after the keys have been tried
        // where the user's click left them.
        std::optional<tometest::TShownMenu> byClick;
        for (const char* keys : {"shift+F10", "Menu"}) {
            ASSERT_TRUE(pointerAway());
            const tometest::TShownMenu byKeys = tometest::MenuOpenedByKeys(keys);
            // Where the frame stood when its menu opened (a busy machine
            // may still have been laying the page out before).
            const QRect there(holder->mapToGlobal(QPoint(0, 0)), holder->size());
            std::cout << "[ menus ] " << place.toStdString() << " " << keys << ": " << byKeys.name.toStdString() << " ("
                      << byKeys.entries.join(QStringLiteral(", ")).toStdString() << ")\n";
            EXPECT_NE(byKeys.name.toStdString(), "(none)") << place.toStdString() << ": " << keys << " opened nothing";
            EXPECT_TRUE(byKeys.name == QLatin1String("(none)") || tometest::StandsAt(byKeys.place, there))
                << place.toStdString() << ": " << keys << " opened the menu at " << byKeys.place.x() << ","
                << byKeys.place.y() << ", away from " << there.x() << "," << there.y() << " " << there.width() << "x"
                << there.height();
            if (wanted) {
                EXPECT_EQ(byKeys.name.toStdString(), wanted) << place.toStdString() << ": " << keys;
            }
            if (!entry.isEmpty()) {
                EXPECT_TRUE(byKeys.entries.contains(entry))
                    << place.toStdString() << ": " << keys << " offers no " << entry.toStdString();
            }
            if (clicked) {
                if (!byClick)
                    byClick = rightClick(clicked, at);
                EXPECT_EQ(byKeys.name.toStdString(), byClick->name.toStdString()) << place.toStdString() << ": " << keys;
                EXPECT_EQ(byKeys.entries.join(QStringLiteral(", ")).toStdString(),
                          byClick->entries.join(QStringLiteral(", ")).toStdString())
                    << place.toStdString() << ": " << keys;
            }
        }
    };

    // Each frame clicked, then reached by Tab from the frame before it.
    for (size_t i = 0; i < 3; ++i) {
        auto* pageBox = static_cast<TNXHbox*>(PageBoxes(form->Editor)[i]);
        const QString place = QStringLiteral("frame %1").arg(i);
        // The frame stands still under the point to click (a busy machine
        // may still be laying the resized window out) before the click.
        QRect was;
        const auto under = [&] { return QApplication::widgetAt(pageBox->mapToGlobal(QPoint(4, 6))); };
        ASSERT_TRUE(HoldsSteadily([&] {
            const QRect now(pageBox->mapToGlobal(QPoint(0, 0)), pageBox->size());
            const bool same = now == was;
            was = now;
            return same && under() && (under() == pageBox || pageBox->isAncestorOf(under()));
        })) << place.toStdString() << ": under its corner lies " << (under() ? NameOf(under()).toStdString() : "nothing");
        RealClick(pageBox, QPoint(4, 6));
        ASSERT_TRUE(waitUntil([&] { return KeyboardAt(pageBox); }, 10000)) << FocusChain();
        ASSERT_NO_FATAL_FAILURE(checkKeys(place + QStringLiteral(" clicked"), pageBox, QPoint(4, 6), nullptr, {}, pageBox));
        // A right click leaves the keys where it was made.
        RealClick(pageBox, QPoint(4, 6));
        ASSERT_TRUE(waitUntil([&] { return KeyboardAt(pageBox); }, 10000)) << FocusChain();
        auto* next = static_cast<TNXHbox*>(PageBoxes(form->Editor)[(i + 1) % 3]);
        QStringList problems;
        WalkUntilAllMet("Tab", {next}, problems, true);
        ASSERT_TRUE(problems.isEmpty() && KeyboardAt(next)) << problems.join('\n').toStdString() << FocusChain();
        const auto nextIndex = (i + 1) % 3;
        ASSERT_NO_FATAL_FAILURE(checkKeys(QStringLiteral("frame %1 reached by Tab").arg(nextIndex), nullptr, {}, nullptr, {}, next));
    }

    // The picture of the page of objects, clicked after a table cell.
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, 5));
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    TMyyTable* table = box->findChild<TMyyTable*>();
    ASSERT_TRUE(table);
    TNXHbox* cell = table->CellBox(0, 0);
    ASSERT_TRUE(cell);
    BringIntoView(box, cell);
    RealClick(cell, tometest::PointOfWord(cell, "Objeto"));
    ASSERT_TRUE(waitUntil([&] { return form->Editor->SelectedControl() == cell; }, 10000)) << "the click picked no cell";
    TMyyImage* picture = nullptr;
    for (TMyyImage* p : box->findChildren<TMyyImage*>())
        if (p->isVisible())
            picture = p;
    ASSERT_TRUE(picture);
    BringIntoView(box, picture);
    // Between the two zones.
    const QPoint middle(picture->width() / 2, picture->height() / 2);
    RealClick(picture, middle);
    ASSERT_TRUE(HoldsSteadily([&] { return KeyboardAt(picture); })) << "the keys are not at the picture: " << FocusChain();
    ASSERT_NO_FATAL_FAILURE(
        checkKeys(QStringLiteral("the picture"), picture, middle, "PopupMenuImmagine", QStringLiteral("Guardar como..."), picture));
}

// A selected word scrolled out of sight: Shift+F10 opens its menu inside
// the page view, where the user looks, not past the window's edge.
TEST_F(ReaderWindowWalkTest, ShiftF10OpensTheMenuInsideThePageWhenThePlaceIsScrolledAway)
{
    book = dir + "/ejemplos.nxh";
    WriteWalkBook(book, TSplitShape::Columns);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({book.toStdString()});
    // A window smaller than the page, so the page scrolls.
    form->resize(480, 360);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_NO_FATAL_FAILURE(ShowPage(*form, 5));
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box && box->Page());
    const QRect view(form->Editor->mapToGlobal(QPoint(0, 0)), form->Editor->size());

    const QPoint selected = box->mapToGlobal(tometest::PointOfWord(box, "objetos"));
    ASSERT_TRUE(tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(selected.x()),
                                   QString::number(selected.y())})
                && tometest::xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                      QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return box->Selection().hasSelection; }, 10000))
        << "no word selected at " << selected.x() << "," << selected.y() << "; view " << view.x() << "," << view.y() << " "
        << view.width() << "x" << view.height() << "; shown " << box->visibleRegion().boundingRect().y() << "+"
        << box->visibleRegion().boundingRect().height();
    // Page Down, as a reader scrolls on, until the word is out of sight.
    const QPoint word = tometest::PointOfWord(box, "objetos");
    for (int i = 0; i < 10 && box->visibleRegion().contains(word); ++i) {
        const int before = box->Page()->VertPosition();
        ASSERT_TRUE(Key("Next"));
        waitUntil([&] { return box->Page()->VertPosition() != before; }, 5000);
    }
    ASSERT_FALSE(box->visibleRegion().contains(word)) << "the page does not scroll the word away: at " << box->Page()->VertPosition() << ", keys in " << FocusChain() << "; window " << form->width() << "x" << form->height() << ", view " << view.width() << "x" << view.height() << ", page " << box->height();
    ASSERT_TRUE(box->Selection().hasSelection);
    const tometest::TShownMenu byKeys = tometest::MenuOpenedByKeys("shift+F10");
    EXPECT_EQ(byKeys.name.toStdString(), "PopupMenuTabella");
    EXPECT_TRUE(view.contains(byKeys.place.topLeft()))
        << "the menu opened at " << byKeys.place.x() << "," << byKeys.place.y() << ", the page view stands at "
        << view.x() << "," << view.y() << " " << view.width() << "x" << view.height();
}

} // namespace readerDialogKeysTest
