// The reading program's windows opened by links, under a real window
// manager: a new window shows its toolbar without the print and keyword
// search buttons, and a popup stands on top and closes when it is clicked;
// a link clicked in a popup is followed by the main window.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3separatoF.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderSecondaryWindows.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "tests/window/authoring/PointerDrag.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

namespace desktopSecondaryWindowsTest {

using tometest::WindowManager;

// The opening of a link run, as the text stores it.
std::string LinkOpen(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08x>", static_cast<unsigned>(o->GetId()));
    return m;
}

class DesktopSecondaryWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        std::string why;
        wm = WindowManager::shared(why);
        if (!wm)
            GTEST_SKIP() << "no window manager: " << why;
        readertest::ClearReaderSettings();
        const QString path = tometest::newScratchSubdir("desktopwindows") + "/libro.nxh";
        // The fourth page holds two links, to the second and the third page.
        readertest::TBookPlan plan;
        plan.pages = {"uno", "dos", "tres", "cuatro"};
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            book.FindObject(0, pages[3])
                ->SetMemoryData(std::make_unique<TMemoryStream>(
                    "<Z S0 >ir " + LinkOpen(book.FindObject(0, pages[1])) + "al segundo<%> o " +
                    LinkOpen(book.FindObject(0, pages[2])) + "al tercero<%> ya" + std::string(1, '\0')));
        };
        pages = readertest::WriteBook(path, plan);
        platform::setProgramKind(platform::ProgramKind::Reading);
        form = readertest::OpenWindow({path.toStdString()});
        // Shown by its first showing; the window manager maps it.
        ASSERT_TRUE(tometest::waitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }))
            << "the main window was not shown";
    }
    void TearDown() override
    {
        form.reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    // Follows a special link to a page of the book, as a click on it in the
    // page's text does; returns the window it opened.
    TFseparato* FollowTo(uint8_t display, int page)
    {
        TNXHset& book = form->mainNXHset();
        TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
        TSpecialLinkRecord r;
        r.Subtype = SpecialLink::LinkToTarget;
        r.Display = display;
        r.Target = book.FindObject(0, page)->GetId();
        r.Write(link->Rec());
        const size_t before = form->SecondaryWindows()->Windows().size();
        form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), link);
        const std::vector<TFseparato*> windows = form->SecondaryWindows()->Windows();
        TFseparato* opened = windows.size() > before ? windows.back() : nullptr;
        if (opened)
            tometest::waitUntil([&] { return opened->isVisible() && opened->windowHandle()->isExposed(); });
        return opened;
    }

    WindowManager* wm = nullptr;
    std::unique_ptr<TMainForm> form;
    std::vector<int> pages;
};

TEST_F(DesktopSecondaryWindowsTest, ANewWindowHidesPrintAndKeywordSearchAndAPopupClosesWhenClicked)
{
    // A new-window link: its toolbar holds the history and the book's
    // pages, nothing else.
    TFseparato* window = FollowTo(SpecialLink::NewBrowserWindow, 1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    QStringList shown;
    for (QAction* action : window->ToolbarFile->actions()) {
        QWidget* w = window->ToolbarFile->widgetForAction(action);
        if (!action->isVisible() || (w && !w->isVisible()))
            continue;
        auto* button = qobject_cast<QAbstractButton*>(w);
        shown << (action->isSeparator() ? QStringLiteral("|") : button ? button->text() : action->text());
    }
    EXPECT_EQ(shown.join(", ").toStdString(), "Previo, Próximo, Tapa, Contenidos");
    window->close();

    // A popup stands on top and a click on its page closes it.
    QPointer<TFseparato> popup = FollowTo(SpecialLink::Popup, 2);
    ASSERT_FALSE(popup.isNull());
    ASSERT_EQ(popup->WindowKind(), TFseparato::Popup);
    const unsigned long id = WindowManager::windowOf(popup);
    ASSERT_TRUE(tometest::waitUntil([&] { return wm->topmost() == id; }))
        << "the popup is not on top; stacked: " << wm->stackingTitles().join(" < ").toStdString();
    ASSERT_TRUE(popup && popup->isVisible()) << "the popup closed before it was clicked";
    const QPoint middle = popup->Preview->mapToGlobal(popup->Preview->rect().center());
    WindowManager::clickAt(middle.x(), middle.y());
    EXPECT_TRUE(tometest::waitUntil([&] { return !popup || !popup->isVisible(); }, 5000))
        << "the popup stays open after a click on it";
}

TEST_F(DesktopSecondaryWindowsTest, ALinkClickedInAPopupIsFollowedByTheMainWindow)
{
    if (!tometest::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed: no pointer to click with";
    // Three popups in turn, each clicked on one of its two links.
    struct Case {
        const char* word;
        int page;
    };
    const Case cases[] = {{"segundo", 1}, {"tercero", 2}, {"segundo", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        form->Editor->SetMainPageNumber(pages[0]);
        QPointer<TFseparato> popup = FollowTo(SpecialLink::Popup, pages[3]);
        ASSERT_FALSE(popup.isNull());
        const unsigned long id = WindowManager::windowOf(popup);
        ASSERT_TRUE(tometest::waitUntil([&] { return popup && wm->topmost() == id; }))
            << "the popup is not on top; stacked: " << wm->stackingTitles().join(" < ").toStdString();
        TNXHbox* box = popup->Preview->GetMainTextBox();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(pointerdrag::WaitStill(box));
        const int body = box->Model().HeaderCount();
        const size_t at = box->Model().Paragraph(body).text.find(c.word);
        ASSERT_NE(at, std::string::npos) << box->Model().Paragraph(body).text;
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{body, static_cast<int>(at) + 2});
        const QPoint onLink = box->mapToGlobal(QPoint(p.x + 2, p.y + p.lineHeight / 2));
        WindowManager::clickAt(onLink.x(), onLink.y());
        EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[c.page]; }, 5000))
            << "the main window shows page " << form->Editor->MainPageNumber() << ", not " << pages[c.page];
        EXPECT_TRUE(tometest::waitUntil([&] { return !popup || !popup->isVisible(); }, 5000))
            << "the popup stays open after the click on its link";
        tometest::waitUntil([&] { return popup.isNull(); }, 5000);
    }
    EXPECT_EQ(readertest::ShownText(*form), "dos|");
}

} // namespace desktopSecondaryWindowsTest
