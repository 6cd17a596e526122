// The Tools and Publish commands of the main window: the word count and the
// program options from the dialog registry with the save reminder held
// while they are open, the Publish menu's options on the browser sheet,
// the export progress in the status bar, the delete dialog that the album
// asks for, and the publishing items that do nothing and stay disabled.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uToolCommands.h"
#include "convert/uNXHtoHtml.h"
#include "dialogs/uDialogHost.h"
#include "foundation/u3Utils_settings.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace toolCommandsTest {

// Drives the main window's tool commands from outside: each fixture test opens a window on a
// one-page book, triggers a menu item or calls a hook, and reads the outcome from the status label
// or from ShownDialogs(). The fake dialogs' callbacks run while the dialog is open, which is the
// moment to sample the save reminder; the test samples it again after the command returns.
// ShownDialogs() keeps growing across windows, so a test clears it before checking that a help
// viewer opens nothing.
class ToolCommandsTest : public ::testing::Test {
protected:
    // googletest sets the running test before it builds the fixture, so current_test_info() is not
    // null here.
    ToolCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("demoShown", "1");
        book = authtest::WriteBook(env.dir + "/libro.nxh", {"uno dos tres"});
    }
    std::unique_ptr<TMainForm> Open(std::vector<std::string> args)
    {
        auto window = std::make_unique<TMainForm>(std::move(args));
        window->resize(900, 650);
        window->show();
        // Handles the events queued by show() before the test looks at the window.
        QCoreApplication::processEvents();
        return window;
    }
    static QString StatusText(TMainForm& window)
    {
        auto* simple = window.findChild<QLabel*>(QStringLiteral("StatusSimple"));
        // A missing label and a hidden one both give an empty string. isHidden() asks about the
        // label itself, so the answer does not depend on its parents being on screen.
        return simple && !simple->isHidden() ? simple->text() : QString();
    }

    // Declared first so that it exists before the constructor body writes the option and uses
    // env.dir for the book.
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string book;
};

TEST(ExportProgressText, PercentOfThePagesInThePhase)
{
    struct Case {
        int pag, tot, phase;
        const char* text;
    };
    // The percentage is pag * 100 / tot without rounding: 2 of 3 is 66.67 and shows as 66. A total
    // of 0 must give 0% and not divide.
    const Case cases[] = {
        {3, 12, 2, "Exportando fase 2: 25%"},
        {0, 12, 1, "Exportando fase 1: 0%"},
        {12, 12, 3, "Exportando fase 3: 100%"},
        {2, 3, 1, "Exportando fase 1: 66%"}, // whole percent, cut down
        {0, 0, 10, "Exportando fase 10: 0%"}, // no pages to count
        {5000, 5000, 2, "Exportando fase 2: 100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TToolCommands::ExportProgressText(c.pag, c.tot, c.phase).toStdString(), c.text)
            << c.pag << "/" << c.tot;
}

TEST_F(ToolCommandsTest, TheWritersProgressShowsInTheStatusBar)
{
    auto window = Open({book});
    TNXHtoHtml& writer = window->mainNXHtoHtml();
    // Stops the test if no handler is set, because the next step calls it directly; no real export
    // runs.
    ASSERT_TRUE(writer.OnExpProgress);
    writer.OnExpProgress(&writer, 3, 12, 2);
    EXPECT_EQ(StatusText(*window), QStringLiteral("Exportando fase 2: 25%"));
    writer.OnExpProgress(&writer, 12, 12, 2);
    EXPECT_EQ(StatusText(*window), QStringLiteral("Exportando fase 2: 100%"));

    // A help viewer shows no progress.
    auto viewer = Open({"/HELP", book});
    TNXHtoHtml& viewerWriter = viewer->mainNXHtoHtml();
    // The viewer has a handler too, so the empty status text below comes from what the handler
    // does and not from a missing hook.
    ASSERT_TRUE(viewerWriter.OnExpProgress);
    viewerWriter.OnExpProgress(&viewerWriter, 3, 12, 2);
    EXPECT_TRUE(StatusText(*viewer).isEmpty()) << StatusText(*viewer).toStdString();
}

TEST_F(ToolCommandsTest, TheWordCountOpensWithTheSaveReminderHeld)
{
    authtest::TFakeDialogs fakes;
    // Starts as true so that the later EXPECT_FALSE passes only if the callback ran and found the
    // reminder held.
    bool reminderWhileOpen = true;
    TMainForm* shownBy = nullptr;
    auto window = Open({book});
    QAction* count = window->Item("Wordcount1");
    EXPECT_FALSE(count->isEnabled()) << "no word count registered";
    // The callback captures shownBy by reference and dereferences it, so shownBy must point to the
    // open window before the item is triggered.
    fakes.Add("TFwordcount", [&](QDialog&) {
        reminderWhileOpen = shownBy->IsSaveReminderAllowed();
        return QDialog::Accepted;
    });
    shownBy = window.get();
    // The window was opened before the fake was registered, so the item's state has to be worked
    // out again.
    window->RefreshDialogItems(true);
    ASSERT_TRUE(count->isEnabled());
    count->trigger();
    ASSERT_EQ(authtest::ShownDialogs().size(), 1u);
    EXPECT_EQ(authtest::ShownDialogs()[0].name, "TFwordcount");
    EXPECT_FALSE(reminderWhileOpen);
    EXPECT_TRUE(window->IsSaveReminderAllowed());

    // Nothing in help-viewer mode.
    authtest::ShownDialogs().clear();
    auto viewer = Open({"/HELP", book});
    shownBy = viewer.get();
    viewer->RefreshDialogItems(true);
    viewer->Item("Wordcount1")->trigger();
    EXPECT_TRUE(authtest::ShownDialogs().empty());
}

TEST_F(ToolCommandsTest, ThePublishOptionsOpenTheBrowserSheet)
{
    authtest::TFakeDialogs fakes;
    bool reminderWhileOpen = true;
    TMainForm* shownBy = nullptr;
    // Registered before the window opens, so no refresh is needed here. Rejected checks that the
    // reminder also comes back after a cancelled dialog.
    fakes.Add("TFopzProg", [&](QDialog&) {
        reminderWhileOpen = shownBy->IsSaveReminderAllowed();
        return QDialog::Rejected;
    });
    auto window = Open({book});
    shownBy = window.get();
    QAction* publish = window->Item("Opzioni2");
    ASSERT_TRUE(publish->isEnabled());
    publish->trigger();
    ASSERT_EQ(authtest::ShownDialogs().size(), 1u);
    EXPECT_EQ(authtest::ShownDialogs()[0].Given("ActivePage").toString(), QStringLiteral("TSbrowse"));
    EXPECT_FALSE(reminderWhileOpen);
    EXPECT_TRUE(window->IsSaveReminderAllowed());
    window->Item("Opzionidelprogramma1")->trigger();
    ASSERT_EQ(authtest::ShownDialogs().size(), 2u);
    // The second entry in the list: the same dialog, opened on a different sheet by the general
    // options item.
    EXPECT_EQ(authtest::ShownDialogs()[1].Given("ActivePage").toString(), QStringLiteral("TSeditor"));
}

TEST_F(ToolCommandsTest, TheDeleteDialogWaitsForNoHelpViewer)
{
    authtest::TFakeDialogs fakes;
    bool reminderWhileOpen = true;
    TMainForm* shownBy = nullptr;
    fakes.Add("TFCancella", [&](QDialog&) {
        reminderWhileOpen = shownBy->IsSaveReminderAllowed();
        return QDialog::Accepted;
    });
    {
        // The inner block destroys this window before the viewer opens. ShowDeleteObjectsDialog
        // takes no window, so only the viewer is left to answer the second call.
        auto window = Open({book});
        shownBy = window.get();
        DialogHost().ShowDeleteObjectsDialog({}, true);
        ASSERT_EQ(authtest::ShownDialogs().size(), 1u);
        EXPECT_TRUE(authtest::ShownDialogs()[0].Given("OnlyUnused").toBool());
        EXPECT_FALSE(reminderWhileOpen);
        EXPECT_TRUE(window->IsSaveReminderAllowed());
    }
    authtest::ShownDialogs().clear();
    auto viewer = Open({"/HELP", book});
    shownBy = viewer.get();
    DialogHost().ShowDeleteObjectsDialog({}, false);
    EXPECT_TRUE(authtest::ShownDialogs().empty());
}

TEST_F(ToolCommandsTest, ThePublishingItemsWithoutActionStayDisabled)
{
    auto window = Open({book});
    for (const char* name : {"Html3", "Pubblicaipertestoinrete2", "Pubblicapaginacorrenteinrete1", "FTPgenerico1",
                             "Configurazioni1", "BInternet", "Pubblicaipertestoinrete1", "Prendiipertestodallarete1",
                             "Configurazione1", "Cambiapassword1", "PubblicaNXHtramiteFTP1",
                             "Prendiipertestodallarete2"})
        if (QAction* item = window->Item(name)) {
            EXPECT_FALSE(item->isEnabled()) << name;
        }
    // The CD commands only describe the selection again (their toolbar
    // button is hidden in this program).
    for (const char* name : {"CdRom1", "CreateCDintemporaryfolder1"}) {
        QAction* item = window->Item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isEnabled()) << name;
        item->trigger();
        EXPECT_TRUE(item->isEnabled()) << name;
    }
    // The custom component prototypes entry is not shown at all.
    ASSERT_NE(window->Item("Componentipersonalizzati1"), nullptr);
    EXPECT_FALSE(window->Item("Componentipersonalizzati1")->isVisible());
    // None of the triggered items may raise a message box or replace the open book.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(window->mainNXHset().NXHFileName(), book);
}

} // namespace toolCommandsTest
