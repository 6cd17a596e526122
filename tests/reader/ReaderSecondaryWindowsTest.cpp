// Special links followed in the reading window that open other windows: a
// named window, a new window and a popup at the click, a named target no
// frame has, closing a window by name, the keyword search, the main book
// changing under an open window, and the about box.
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3abouts.h"
#include "dialogs/u3separatoF.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uRegisterAbout.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderSearch.h"
#include "reader/uReaderSecondaryWindows.h"
#include "textengine/uNXHbox.h"
#include "dialogs/uRegisterTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace readerSecondaryWindowsTest {

namespace {

class ReaderSecondaryWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("readerwindows");
        path = (dir + "/libro.nxh").toStdString();
        readertest::WriteBook(QString::fromStdString(path));
        platform::setProgramKind(platform::ProgramKind::Reading);
        form = readertest::OpenWindow({path});
        windows = form->SecondaryWindows();
    }
    void TearDown() override
    {
        form.reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    TNXHset& Book() { return form->mainNXHset(); }
    int32_t PageId(int index) { return Book().FindObject(0, index)->GetId(); }
    TNXHoggetto* Link(uint8_t subtype, uint8_t display, const std::string& name, int page)
    {
        TNXHoggetto* link = Book().NewObject(TOggettiHel::speclink);
        TSpecialLinkRecord r;
        r.Subtype = subtype;
        r.Display = display;
        r.Name = name;
        r.Target = page >= 0 ? PageId(page) : -1;
        r.Write(link->Rec());
        return link;
    }
    void Follow(TNXHoggetto* link) { form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), link); }
    // Closed windows are freed after the events of their close.
    static void LetClosedWindowsGo()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    platform::MessageBoxAnswerer boxes;
    QString dir;
    std::string path;
    std::unique_ptr<TMainForm> form;
    TReaderSecondaryWindows* windows = nullptr;
};

} // namespace

TEST_F(ReaderSecondaryWindowsTest, WindowLinksOpenNamedNewAndPopupWindowsAndCloseByName)
{
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(&DialogHost(), static_cast<TDialogHost*>(windows));
    using namespace SpecialLink;

    // Placement 2: a window of that name, without toolbar; the same name
    // (any case) takes the same window.
    Follow(Link(LinkToTarget, OwnWindow, "ayuda", 2));
    ASSERT_EQ(windows->Windows().size(), 1u);
    TFseparato* named = windows->Windows()[0];
    EXPECT_EQ(named->GetWindowName(), "ayuda");
    EXPECT_EQ(named->WindowKind(), TFseparato::NoToolbar);
    EXPECT_EQ(named->Preview->MainPageNumber(), PageId(2));
    Follow(Link(LinkToTarget, OwnWindow, "AYUDA", 1));
    ASSERT_EQ(windows->Windows().size(), 1u);
    EXPECT_EQ(named->Preview->MainPageNumber(), PageId(1));

    // Placement 3: always a new window, with its toolbar.
    Follow(Link(LinkToTarget, NewBrowserWindow, "", 0));
    Follow(Link(LinkToTarget, NewBrowserWindow, "", 2));
    ASSERT_EQ(windows->Windows().size(), 3u);
    EXPECT_EQ(windows->Windows()[1]->WindowKind(), TFseparato::Normal);
    EXPECT_EQ(windows->Windows()[2]->Preview->MainPageNumber(), PageId(2));

    // Placement 4: a borderless popup at the click in the page's text box;
    // without a box nothing opens.
    form->EditorDoLink(form->Editor, nullptr, Link(LinkToTarget, Popup, "", 1));
    EXPECT_EQ(windows->Windows().size(), 3u);
    Follow(Link(LinkToTarget, Popup, "", 1));
    ASSERT_EQ(windows->Windows().size(), 4u);
    TFseparato* popup = windows->Windows()[3];
    EXPECT_EQ(popup->WindowKind(), TFseparato::Popup);
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);

    // A close link names the window; the main window stays open.
    Follow(Link(CloseWindow, 0, "Ayuda", -1));
    LetClosedWindowsGo();
    EXPECT_EQ(windows->Windows().size(), 3u);
    for (TFseparato* w : windows->Windows())
        EXPECT_NE(w->GetWindowName(), "ayuda");
    Follow(Link(CloseWindow, 0, "nadie", -1));
    LetClosedWindowsGo();
    EXPECT_EQ(windows->Windows().size(), 3u);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderSecondaryWindowsTest, ANamedTargetNoFrameHasGoesToASecondaryWindowOfThatName)
{
    using namespace SpecialLink;
    Follow(Link(LinkToTarget, NamedTarget, "lateral", 1));
    ASSERT_EQ(windows->Windows().size(), 1u);
    TFseparato* w = windows->Windows()[0];
    EXPECT_EQ(w->GetWindowName(), "lateral");
    EXPECT_EQ(w->Preview->MainPageNumber(), PageId(1));
    // The main view did not move.
    EXPECT_EQ(form->Editor->MainPageNumber(), PageId(0));
    // The next target of that name goes to the same window, kind kept.
    Follow(Link(LinkToTarget, NamedTarget, "LATERAL", 2));
    ASSERT_EQ(windows->Windows().size(), 1u);
    EXPECT_EQ(w->Preview->MainPageNumber(), PageId(2));
    EXPECT_EQ(w->WindowKind(), TFseparato::NoToolbar);
}

TEST_F(ReaderSecondaryWindowsTest, AWindowKeepsItsPageWhenTheMainWindowOpensAnotherBook)
{
    using namespace SpecialLink;
    Follow(Link(LinkToTarget, OwnWindow, "v", 2));
    ASSERT_EQ(windows->Windows().size(), 1u);
    TFseparato* w = windows->Windows()[0];
    const int32_t shown = PageId(2);
    const QString other = dir + "/otro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"otro"};
    readertest::WriteBook(other, plan);
    form->OpenBook(other.toStdString());
    readertest::Settle(*form);
    ASSERT_EQ(form->mainNXHset().NXHFileName(), other.toStdString());
    // The window shows the first book's page still, from a book of its own.
    EXPECT_EQ(w->Preview->MainPageNumber(), shown);
    ASSERT_NE(w->Preview->LinkedNXHset(), nullptr);
    EXPECT_EQ(w->Preview->LinkedNXHset()->NXHFileName(), path);
}

TEST_F(ReaderSecondaryWindowsTest, TheKeywordSearchLinkOpensTheFindWindowAsTheToolbarButtonDoes)
{
    RegisterToolDialogs();
    struct TUnregister {
        ~TUnregister()
        {
            for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount"})
                DialogFactories::Unregister(name);
        }
    } unregister;
    // The window looks for the find window when it is made.
    form = readertest::OpenWindow({path});
    Follow(Link(SpecialLink::KeywordSearch, 0, "", -1));
    QDialog* find = form->Search()->FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    // A book without keywords: the word tab, as the toolbar button does.
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSparola"));
}

TEST_F(ReaderSecondaryWindowsTest, TheAboutEntriesOpenTheAboutBoxOnceItIsRegistered)
{
    const char* items[] = {"HelpAboutItem", "Info1", "Info6", "Brightmoor1", "N21"};
    for (const char* name : items)
        EXPECT_FALSE(form->Item(name)->isEnabled()) << name;
    RegisterAboutBox();
    struct TUnregister {
        ~TUnregister() { DialogFactories::Unregister("TFabout"); }
    } unregister;
    form = readertest::OpenWindow({path});
    windows = form->SecondaryWindows();
    for (const char* name : {"HelpAboutItem", "Info1", "N21"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(form->Item(name)->isEnabled());
        bool shown = false;
        QTimer::singleShot(0, [&shown] {
            if (auto* about = qobject_cast<TFabout*>(QApplication::activeModalWidget())) {
                shown = about->BOk->isVisible() && about->ImageRd->isVisible();
                about->BOk->click();
            }
        });
        form->Item(name)->trigger();
        EXPECT_TRUE(shown);
    }
    // A secondary window's about item asks the main window.
    bool fromWindow = false;
    QTimer::singleShot(0, [&fromWindow] {
        if (auto* about = qobject_cast<TFabout*>(QApplication::activeModalWidget())) {
            fromWindow = true;
            about->BOk->click();
        }
    });
    DialogHost().ShowAbout();
    EXPECT_TRUE(fromWindow);
}

} // namespace readerSecondaryWindowsTest
