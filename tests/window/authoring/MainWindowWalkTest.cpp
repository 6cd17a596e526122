// The authoring window used with the keyboard only, under a window manager,
// with real keys: in each state a user puts it in (a plain page, the page
// of objects with its picture, a field and a check box clicked, a split
// page with a floating frame from each frame, after the chapter tree showed
// a page by keys and by a click, the preview, and a running slide show in
// the preview), from where the keys are, Tab and Shift+Tab go round the
// whole window and come back, meet every control the window shows (at the
// size it opens with, those behind a toolbar's overflow button too), stop on
// none drawn on the page, give the keys to no hidden control, keep the
// layout and change nothing in the book; and Shift+F10 opens the menu that
// a right click opens at the same place.
#include "AuthoringWindow.h"
#include "MainWindowByKeys.h"
#include "MainWindowWalkBook.h"
#include "RealKeys.h"
#include "WindowManager.h"
#include "WordClicks.h"

#include "book/uNXHorderedTree.h"
#include "book/uNXHrecord.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"

#include <QAction>
#include <QApplication>

#include <functional>
#include <iostream>
#include <utility>
#include <string>
#include <vector>

namespace mainWindowWalkTest {

using namespace authwin;
using namespace mainwindowbykeys;

class MainWindowWalkTest : public AuthoringWindowTest {
protected:
    MainWindowWalkTest() : AuthoringWindowTest("mainwalk") {}

    void SetUp() override
    {
        std::string why;
        if (!tometest::WindowManager::shared(why))
            GTEST_SKIP() << "no window manager: " << why;
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed";
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // The window on the walk book, with the remarks and the chapter tree
    // shown, large enough for the whole page of objects.
    // At `startingSize`, the window keeps the size it opens with.
    void OpenWalkBook(const std::function<void(TNXHset&)>& adjust = {}, bool startingSize = false)
    {
        const QString path = env.dir + "/ejemplos.nxh";
        const walkbook::TWalkBook pages = walkbook::WriteWalkBook(path, walkbook::TSplitShape::Columns, adjust);
        split = pages.split;
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(authtest::S(path)));
        if (!startingSize)
            form->resize(1200, 860);
        for (const char* name : {"AddShowremarks1", "Seetree1"}) {
            QAction* item = form->Item(name);
            ASSERT_TRUE(item && item->isEnabled()) << name;
            if (!item->isChecked())
                item->trigger();
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }, 10000)) << "the window is not active";
    }
    TMainWindow Main() { return {form.get(), form->Editor(), QStringLiteral("the authoring window")}; }
    void ShowPage(int32_t page)
    {
        form->Editor()->SetMainPageNumber(page);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor()->MainPageNumber(), page);
    }
    bool Preview() { return form->Editor()->ReadOnly(); }
    // F11, as the user presses it, until the window is in the mode asked.
    void SwitchTo(bool preview)
    {
        ASSERT_TRUE(Key("F11"));
        ASSERT_TRUE(waitUntil([&] { return Preview() == preview; }, 10000))
            << "F11 did not switch to " << (preview ? "the preview" : "editing");
    }
    // A real click on a word of the box, until the keys are there.
    bool ClickWord(TNXHbox* box, const char* word)
    {
        const QPoint at = tometest::PointOfWord(box, word);
        if (at.x() < 0)
            return false;
        RealClick(box, at);
        return waitUntil([&] { return KeyboardAt(box); }, 10000);
    }
    // What the walk must leave as it was: the page shown, every page's
    // stored text and the text of each page shown, the undo steps and the
    // changed marks.
    QString Book()
    {
        QStringList state;
        TNXHset& book = form->mainNXHset();
        state << QStringLiteral("page %1, steps %2%3%4")
                     .arg(form->Editor()->MainPageNumber())
                     .arg(book.UndoList().UndoCount())
                     .arg(form->IsModified() ? ", book changed" : "")
                     .arg(form->Editor()->Modified() ? ", page changed" : "");
        for (int32_t i = 0; i < book.ObjectCount(0); ++i)
            if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree())
                state << QString::number(i) + ": " + QString::fromLatin1(ReadPageMarkup(*page, false));
        for (QWidget* box : PageBoxes(form->Editor()))
            state << QString::fromLatin1(authtest::Texts(static_cast<TNXHbox*>(box)));
        return state.join(QLatin1Char('\n'));
    }
    void Walk(const QString& state)
    {
        WalkRound(Main(), state, true, [this] { return Book(); });
    }

    int32_t split = -1;
};

// A plain page and the page of objects in the editor, one state after the
// other in one start of the window.
TEST_F(MainWindowWalkTest, TabAndShiftTabGoRoundAPlainPageAndThePageOfObjects)
{
    ASSERT_NO_FATAL_FAILURE(OpenWalkBook());

    // A plain page, its text clicked.
    ASSERT_NO_FATAL_FAILURE(ShowPage(2));
    TNXHbox* box = Box();
    ASSERT_TRUE(box);
    ASSERT_TRUE(ClickWord(box, "nombre")) << FocusChain();
    Walk(QStringLiteral("a plain page"));
    const QPoint word = box->mapToGlobal(tometest::PointOfWord(box, "nombre"));
    MenuKeyOpensTheClickMenu(Main(), QStringLiteral("a plain page"), word, [&] { return ClickWord(box, "nombre"); });

    // The page of objects: its picture, the form's field and its check
    // box, each clicked.
    ASSERT_NO_FATAL_FAILURE(ShowPage(5));
    box = Box();
    ASSERT_TRUE(box);
    TMyyImage* picture = box->findChild<TMyyImage*>();
    ASSERT_TRUE(picture && picture->isVisible());
    // The middle panel, between the two zones.
    const auto clickPicture = [&] {
        RealClick(picture, QPoint(picture->width() / 2, picture->height() / 2));
        return waitUntil([&] { return form->Editor()->SelectedControl() == picture; }, 10000);
    };
    ASSERT_TRUE(clickPicture()) << FocusChain();
    Walk(QStringLiteral("page 5, the picture clicked"));
    MenuKeyOpensTheClickMenu(Main(), QStringLiteral("page 5, the picture clicked"),
                             picture->mapToGlobal(QPoint(picture->width() / 2, picture->height() / 2)), clickPicture);

    TMyyEdit* field = box->findChild<TMyyEdit*>();
    ASSERT_TRUE(field);
    BringIntoView(box, field);
    const auto clickField = [&] {
        RealClick(&field->Edit(), field->Edit().rect().center());
        return waitUntil([&] { return KeyboardAt(&field->Edit()); }, 10000);
    };
    ASSERT_TRUE(clickField()) << FocusChain();
    Walk(QStringLiteral("page 5, the field clicked"));
    MenuKeyOpensTheClickMenu(Main(), QStringLiteral("page 5, the field clicked"),
                             field->Edit().mapToGlobal(field->Edit().rect().center()), clickField);

    TMyyCheckBox* check = box->findChild<TMyyCheckBox*>();
    ASSERT_TRUE(check);
    BringIntoView(box, check);
    RealClick(check, QPoint(6, check->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return form->Editor()->SelectedControl() == check || KeyboardAt(check); }, 10000))
        << FocusChain();
    Walk(QStringLiteral("page 5, the check box clicked"));

}

// At the size the window opens with, too narrow for every toolbar of the
// page of objects: with a cell of its table, its picture and its field
// chosen in turn, Tab and Shift+Tab reach every control that the toolbars
// hold, those behind a toolbar's overflow button too.
TEST_F(MainWindowWalkTest, TabAndShiftTabReachEveryToolbarControlAtTheStartingSize)
{
    ASSERT_NO_FATAL_FAILURE(OpenWalkBook({}, true));
    const QSize starting = form->size();
    ASSERT_NO_FATAL_FAILURE(ShowPage(5));
    TNXHbox* box = Box();
    ASSERT_TRUE(box);
    // The controls out of sight behind an overflow button, which the walk
    // must reach.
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
    ASSERT_TRUE(waitUntil([&] { return form->Editor()->SelectedControl() == cell && KeyboardAt(cell); }, 10000))
        << FocusChain();
    std::cout << "[ overflow ] a cell: " << overflowing().join(", ").toStdString() << "\n";
    Walk(QStringLiteral("the starting size, a cell of the table chosen"));

    TMyyImage* picture = box->findChild<TMyyImage*>();
    ASSERT_TRUE(picture);
    BringIntoView(box, picture);
    RealClick(picture, QPoint(picture->width() / 2, picture->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return form->Editor()->SelectedControl() == picture; }, 10000)) << FocusChain();
    std::cout << "[ overflow ] the picture: " << overflowing().join(", ").toStdString() << "\n";
    Walk(QStringLiteral("the starting size, the picture chosen"));

    TMyyEdit* field = box->findChild<TMyyEdit*>();
    ASSERT_TRUE(field);
    BringIntoView(box, field);
    RealClick(&field->Edit(), field->Edit().rect().center());
    ASSERT_TRUE(waitUntil([&] { return KeyboardAt(&field->Edit()); }, 10000)) << FocusChain();
    std::cout << "[ overflow ] the field: " << overflowing().join(", ").toStdString() << "\n";
    Walk(QStringLiteral("the starting size, the field chosen"));
    EXPECT_EQ(form->size(), starting) << "the walk changed the window's size";
}

// The split page from each of its frames, then the pages the chapter tree
// shows, one after the other in one start of the window.
TEST_F(MainWindowWalkTest, TabAndShiftTabGoRoundASplitPageAndThePagesTheTreeShows)
{
    ASSERT_NO_FATAL_FAILURE(OpenWalkBook());
    // The split page: from each frame and from the floating frame, each
    // clicked; found again each time, as a floating frame builds its page
    // afresh whenever its line is laid out again.
    ASSERT_NO_FATAL_FAILURE(ShowPage(split));
    const size_t shown = PageBoxes(form->Editor()).size();
    ASSERT_EQ(shown, 3u) << "the split page shows its two frames and its floating frame";
    for (size_t i = 0; i < shown; ++i) {
        auto* pageBox = static_cast<TNXHbox*>(PageBoxes(form->Editor())[i]);
        RealClick(pageBox, QPoint(4, 6));
        ASSERT_TRUE(waitUntil([&] { return KeyboardAt(pageBox); }, 10000)) << FocusChain();
        Walk(QStringLiteral("the split page, frame %1 clicked").arg(i));
        ASSERT_EQ(PageBoxes(form->Editor()).size(), shown) << "the page is no longer shown split";
    }

    // The chapter tree shows a page: the last, chosen by keys (Tab to the
    // tree, End), then page 2, clicked in the tree.
    auto* tree = form->findChild<TNXHorderedTree*>(QStringLiteral("ChapterTree"));
    ASSERT_TRUE(tree && tree->isVisible());
    const auto shows = [&](int32_t page) {
        return waitUntil([&] { return form->Editor()->MainPageNumber() == page; }, 10000)
            && HoldsSteadily([&] { return form->Editor()->MainPageNumber() == page; });
    };
    {
        QStringList problems;
        WalkUntilAllMet("Tab", {tree}, problems, true);
        ASSERT_EQ(Focus(), tree) << "Tab did not reach the chapter tree: " << problems.join(", ").toStdString();
        ASSERT_TRUE(Key("End"));
        ASSERT_TRUE(waitUntil([&] { return tree->SelectedPage() != nullptr; }, 10000));
        ASSERT_TRUE(shows(tree->SelectedPage()->Index()))
            << "the tree did not show its last page: page " << form->Editor()->MainPageNumber();
        Walk(QStringLiteral("the tree showed the last page by keys"));
    }
    {
        QTreeWidgetItem* node = TreeNodeOf(*tree, 2);
        ASSERT_TRUE(node);
        tree->scrollToItem(node);
        RealClick(tree->viewport(), tree->visualItemRect(node).center());
        ASSERT_TRUE(shows(2)) << "a click on the node did not show page 2";
        Walk(QStringLiteral("a click on the tree's node of a plain page"));
    }
}

// The preview (F11) of a plain page, from its text clicked; then a slide
// show started by F11 on its first slide, running while the keys go round
// (its slides wait long): Tab and Shift+Tab go round the window and change
// nothing at all, the show still runs on the same slide, and Shift+F10 opens
// the menu that a right click on the page opens.
TEST_F(MainWindowWalkTest, TabAndShiftTabGoRoundThePreviewAndARunningShow)
{
    int32_t firstSlide = -1;
    ASSERT_NO_FATAL_FAILURE(OpenWalkBook([&](TNXHset& book) {
        TNXHoggetto* one = tometest::AddTitledPage(book, "diapositiva uno", "<Z S0 >primera diapositiva del pase");
        TNXHoggetto* two = tometest::AddTitledPage(book, "diapositiva dos", "<Z S0 >segunda diapositiva del pase");
        for (const auto& [page, next] : {std::pair{one, two}, std::pair{two, one}}) {
            page->Rec().Set(RecPage::SlideDelay, static_cast<int16_t>(3000));
            page->Rec().Set(RecPage::NextSlide, next->GetId());
        }
        firstSlide = one->Index();
    }));
    TNXHCustomFrameSet* view = form->Editor();
    const auto inText = [&](const char* word) {
        TNXHbox* box = Box();
        return box ? box->mapToGlobal(tometest::PointOfWord(box, word)) : QPoint(-1, -1);
    };

    ASSERT_NO_FATAL_FAILURE(ShowPage(2));
    ASSERT_TRUE(ClickWord(Box(), "nombre")) << FocusChain();
    ASSERT_NO_FATAL_FAILURE(SwitchTo(true));
    ASSERT_TRUE(ClickWord(Box(), "nombre")) << FocusChain();
    Walk(QStringLiteral("the preview of a plain page"));
    MenuKeyOpensTheClickMenu(Main(), QStringLiteral("the preview of a plain page"), inText("nombre"),
                             [&] { return ClickWord(Box(), "nombre"); });
    ASSERT_NO_FATAL_FAILURE(SwitchTo(false));

    ASSERT_NO_FATAL_FAILURE(ShowPage(firstSlide));
    ASSERT_TRUE(ClickWord(Box(), "primera")) << FocusChain();
    ASSERT_NO_FATAL_FAILURE(SwitchTo(true));
    ASSERT_TRUE(waitUntil([&] { return view->Controller().AdvanceTimerActive(); }, 10000)) << "the show did not start";
    ASSERT_TRUE(ClickWord(Box(), "primera")) << FocusChain();
    const auto show = [&] {
        return Book() + (view->Controller().AdvanceTimerActive() ? "\nthe show runs" : "\nthe show stopped");
    };
    WalkRound(Main(), QStringLiteral("a running slide show"), true, show);
    MenuKeyOpensTheClickMenu(Main(), QStringLiteral("a running slide show"), inText("primera"),
                             [&] { return ClickWord(Box(), "primera"); });
    EXPECT_TRUE(view->Controller().AdvanceTimerActive()) << "the show stopped";
    EXPECT_EQ(view->MainPageNumber(), firstSlide);
}

} // namespace mainWindowWalkTest
