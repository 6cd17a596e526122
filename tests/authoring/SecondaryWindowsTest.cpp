// Special links that open windows, followed in the main window: a named
// window of the record's size, a popup, closing by name, and the window's
// book kept when the main window opens another book.
#include "AuthoringFixture.h"
#include "RecordingLinkLauncher.h"

#include "authoring/u3MainForm.h"
#include "authoring/uSecondaryWindows.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/u3separatoF.h"
#include "dialogs/uDialogHost.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"

#include <QCoreApplication>
#include <QDir>

#include <fstream>
#include <gtest/gtest.h>

namespace secondaryWindowsTest {

namespace {

// Follows special links in a shown main window and checks the windows they open. The fixture
// writes a three-page book, shows it in a main form and finds the form's TSecondaryWindows child,
// whose Windows() list the tests read. A test builds a link object with WindowLink, passes it to
// EditorDoLink together with the editor and its text box, and then looks at the new window. Later
// steps change what surrounds an open window: a second link of the same name, a close by name,
// another book in the main window.
class SecondaryWindowsTest : public ::testing::Test {
protected:
    SecondaryWindowsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("demoShown", "1");
        RegisterConvertServices();
        file = authtest::WriteBook(env.dir + "/libro.nxh", {"uno", "dos", "tres"}, &pages);
        form = authtest::ShownFormOn(file);
        // The form owns this object, so the pointer is borrowed. findChild gives null when there
        // is none, which is why the tests assert it first.
        windows = form->findChild<TSecondaryWindows*>();
        // Links are followed in the test view (F9).
        form->Editor()->SetReadOnly(true);
    }
    // A special link of the page shown, to page `page`.
    TNXHoggetto* WindowLink(uint8_t display, const std::string& name, const TWindowData* data, int32_t page)
    {
        TNXHset& book = form->mainNXHset();
        TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
        TSpecialLinkRecord r;
        r.Display = display;
        r.Name = name;
        // The record stores the id of the target page, while callers pass its index as WriteBook
        // returned it.
        r.Target = book.FindObject(0, page)->GetId();
        r.Write(link->Rec());
        // With a null `data` the link keeps its record but gets no window size or flags.
        if (data)
            SetSpecialLinkData(*link, data->ToBytes());
        return link;
    }
    TNXHbox* Box() { return form->Editor()->GetMainTextBox(); }

    // Members are destroyed in reverse order, so the form goes before the message box answerer and
    // the environment it runs in.
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string file;
    std::vector<int32_t> pages;
    std::unique_ptr<TMainForm> form;
    TSecondaryWindows* windows = nullptr;
};

} // namespace

TEST_F(SecondaryWindowsTest, TheMainWindowIsTheDialogsHost)
{
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(&DialogHost(), static_cast<TDialogHost*>(windows));
    // The form takes its host with it: from here on DialogHost() must return another object.
    form.reset();
    EXPECT_NE(&DialogHost(), static_cast<TDialogHost*>(windows));
}

TEST_F(SecondaryWindowsTest, AWindowLinkOpensANamedWindowOfTheRecordsSize)
{
    ASSERT_NE(windows, nullptr);
    TWindowData d;
    d.Width = 320;
    d.Height = 240;
    d.Resizable = 1;
    TNXHoggetto* link = WindowLink(SpecialLink::OwnWindow, "ayuda", &d, pages[2]);
    form->EditorDoLink(form->Editor(), Box(), link);
    ASSERT_EQ(windows->Windows().size(), 1u);
    TFseparato* w = windows->Windows()[0];
    EXPECT_EQ(w->GetWindowName(), "ayuda");
    EXPECT_EQ(w->size(), QSize(320, 240));
    EXPECT_EQ(w->Preview->MainPageNumber(), pages[2]);
    // The same name takes the same window.
    form->EditorDoLink(form->Editor(), Box(), WindowLink(SpecialLink::OwnWindow, "AYUDA", &d, pages[1]));
    // "ayuda" and "AYUDA" count as one name, so the list stays at one window and `w` now shows the
    // second target.
    ASSERT_EQ(windows->Windows().size(), 1u);
    EXPECT_EQ(w->Preview->MainPageNumber(), pages[1]);
    // A popup is another window, without border.
    form->EditorDoLink(form->Editor(), Box(), WindowLink(SpecialLink::Popup, "p", &d, pages[0]));
    // The popup is added behind the named window, at index 1.
    ASSERT_EQ(windows->Windows().size(), 2u);
    EXPECT_EQ(windows->Windows()[1]->WindowKind(), TFseparato::Popup);
    EXPECT_TRUE(windows->Windows()[1]->windowFlags() & Qt::FramelessWindowHint);

    // Closing by name; the main window frees it after the close.
    form->CloseOrPrintNamedTarget("ayuda", 2);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // processEvents leaves deferred deletions pending when no event loop runs, so they are
    // delivered explicitly. Without this the closed window could still be listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Two windows were open and "ayuda" is gone, which leaves the popup.
    EXPECT_EQ(windows->Windows().size(), 1u);
}

TEST_F(SecondaryWindowsTest, AWindowKeepsItsBookWhenTheMainWindowOpensAnother)
{
    ASSERT_NE(windows, nullptr);
    TNXHoggetto* link = WindowLink(SpecialLink::OwnWindow, "v", nullptr, pages[2]);
    form->EditorDoLink(form->Editor(), Box(), link);
    ASSERT_EQ(windows->Windows().size(), 1u);
    TFseparato* w = windows->Windows()[0];
    std::vector<int32_t> otherPages;
    const std::string other = authtest::WriteBook(env.dir + "/otro.nxh", {"a"}, &otherPages);
    // The answer is queued only if the book counts as modified, since WindowLink adds objects to
    // it.
    if (form->IsModified())
        boxes.answerNext(platform::msgresult::No);
    form->OpenFileByExtension(other, false);
    QCoreApplication::processEvents();
    // If the main window had kept its old book, the checks below would prove nothing.
    ASSERT_EQ(form->mainNXHset().NXHFileName(), other);
    EXPECT_EQ(w->Preview->LinkedNXHset(), &w->NXHset1());
    EXPECT_EQ(w->NXHset1().NXHFileName(), file);
    EXPECT_EQ(w->Preview->MainPageNumber(), pages[2]);
}

// A program link of the book a secondary window still shows works in that
// book's folder, not in the folder of the book the main window opened since.
TEST_F(SecondaryWindowsTest, AProgramLinkOfTheWindowsBookResolvesInItsFolder)
{
    ASSERT_NE(windows, nullptr);
    form->EditorDoLink(form->Editor(), Box(), WindowLink(SpecialLink::OwnWindow, "v", nullptr, pages[1]));
    ASSERT_EQ(windows->Windows().size(), 1u);
    TFseparato* w = windows->Windows()[0];
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // link is followed.
    std::ofstream(authtest::S(env.dir + "/nota.txt")) << "texto";
    // The second book lies one folder deeper, where there is no nota.txt, so a path built from the
    // wrong book is told apart.
    QDir().mkpath(env.dir + "/otra");
    const std::string other = authtest::WriteBook(env.dir + "/otra/otro.nxh", {"a"});
    if (form->IsModified())
        boxes.answerNext(platform::msgresult::No);
    form->OpenFileByExtension(other, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->mainNXHset().NXHFileName(), other);

    tometest::RecordingLinkLauncher launcher;
    SetLinkLauncher(&launcher);
    // Declared after `launcher` and so destroyed before it: the global pointer is cleared while
    // the launcher still exists, also when an assertion leaves the test early.
    struct TRestore {
        ~TRestore() { SetLinkLauncher(nullptr); }
    } restore;
    // The link object comes from the window's own book, which is how the host can tell whose
    // folder applies.
    std::unique_ptr<TNXHoggetto> link = w->NXHset1().CreateLinkObject("run:nota.txt");
    DialogHost().ExecuteProgramLink("run:nota.txt", link.get());
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_EQ(launcher.calls.size(), 1u);
    // The expected path is canonical, so a temporary folder reached through a symbolic link still
    // compares equal.
    EXPECT_EQ(launcher.calls[0], "open " + QDir(env.dir).canonicalPath().toStdString() + "/nota.txt");
}

} // namespace secondaryWindowsTest
