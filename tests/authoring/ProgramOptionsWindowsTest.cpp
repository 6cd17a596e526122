// What the program options reach beyond the book and the page view: the
// find window and the link explorer on top of other windows or not
// ("CercaTop"), and the mouse-cursor set ("Cursors") from the main
// window's loading of the options.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uSearchCommands.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "platform/MessageBox.h"
#include "platform/ScreenCursors.h"
#include "dialogs/uRegisterTools.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <gtest/gtest.h>

namespace programOptionsWindowsTest {

using namespace authtest;

namespace {

struct TOptionsToolDialogs {
    TOptionsToolDialogs() { RegisterToolDialogs(); }
    ~TOptionsToolDialogs()
    {
        for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount"})
            DialogFactories::Unregister(name);
    }
};

class ProgramOptionsWindowsTest : public ::testing::Test, public TBookWindow {
protected:
    ProgramOptionsWindowsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("CercaTop", "");
        WriteOption("Cursors", "");
        StartWindow(WriteBook(env.dir + "/opciones.nxh", {"uno dos tres", "cuatro"}));
        Reopen();
    }
    ~ProgramOptionsWindowsTest() override
    {
        WriteOption("CercaTop", "");
        WriteOption("Cursors", "");
        if (form)
            form->LoadProgramOptions();
    }
    TOptionsToolDialogs tools;
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
};

// Answers the modal windows that come up while a command runs: a file
// dialog gets `chosen` (its name filter at that moment is kept in
// `shownFilter`); the options dialog is handed to `onOptions` once.
//
// The file dialog writes a selected file's name into its name box only
// while that box has no keyboard focus. Once the shown dialog has given it
// the focus, which happens sooner or later as the windows activate, a file
// selected then is not taken: the dialog's choice stays its folder, and
// accepting only opens that folder again and again. The box's focus is
// cleared first, so that the name goes in whatever the timing.
struct TOptionsDriver {
    QString chosen;
    QString shownFilter;
    int fileDialogs = 0;
    std::function<void(QDialog&)> onOptions;
    bool optionsSeen = false;
    QTimer timer;

    TOptionsDriver()
    {
        timer.setInterval(30);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // A dialog that does not take the answer fails the test
                // instead of holding it.
                if (++fileDialogs > 20) {
                    files->reject();
                    return;
                }
                shownFilter = files->selectedNameFilter();
                if (QWidget* focused = files->focusWidget())
                    focused->clearFocus();
                files->selectFile(chosen);
                static_cast<QDialog*>(files)->accept();
            } else if (modal && modal->inherits("TFopzProg") && !optionsSeen) {
                optionsSeen = true;
                onOptions(*qobject_cast<QDialog*>(modal));
            }
        });
        timer.start();
    }
};

// Whether a file name matches one of the patterns of a name filter as the
// file dialog shows it ("Programs (*.exe *.com)").
bool FilterLists(const QString& nameFilter, const QString& fileName)
{
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return false;
    for (const QString& pattern : nameFilter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                               QRegularExpression::CaseInsensitiveOption)
                .match(fileName)
                .hasMatch())
            return true;
    return false;
}

void Click(QDialog& dialog, const char* button)
{
    auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

} // namespace

TEST_F(ProgramOptionsWindowsTest, TheBrowserOptionsOpenOnTheBrowserSheetAndFillThePreviewMenu)
{
    DeleteSettingsSection("Browser");
    Reopen();
    const QString program = env.dir + "/mi navegador";
    tometest::writeFile(program, "#!/bin/sh\n");
    TOptionsDriver driver;
    driver.chosen = program;
    bool browserSheetShown = false;
    driver.onOptions = [&](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        browserSheetShown = tabs->currentWidget()->objectName() == QLatin1String("TSbrowse") &&
                            tabs->isTabVisible(tabs->currentIndex());
        Click(dialog, "BaggiungiB");
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("ListViewBrowser"));
        list->currentItem()->setText(0, QStringLiteral(" Prueba"));
        QTimer::singleShot(0, &dialog, [&dialog] {
            Click(dialog, "BbrowsePath"); // the file dialog is answered by the driver
            Click(dialog, "BOk");
        });
    };
    form->Item("Opzioni2")->trigger();
    EXPECT_TRUE(driver.optionsSeen);
    EXPECT_TRUE(browserSheetShown);
    EXPECT_EQ(driver.fileDialogs, 1);
    // The dialog opens on a filter that lists a program of this system.
    EXPECT_TRUE(FilterLists(driver.shownFilter, QStringLiteral("mi navegador"))) << driver.shownFilter.toStdString();
    EXPECT_EQ(ReadSetting("Browser", "num"), "1");
    EXPECT_EQ(ReadSetting("Browser\\0", "Name"), " Prueba");
    EXPECT_EQ(ReadSetting("Browser\\0", "appPath"), program.toStdString());
    QAction* entry = form->findChild<QAction*>(QStringLiteral("BrowserPage0"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->text().endsWith(QStringLiteral(" Prueba")));
    DeleteSettingsSection("Browser");
}

TEST_F(ProgramOptionsWindowsTest, TheProgramOfANewExtensionIsPickedWithTheDotsButton)
{
    DeleteSettingsSection("ext\\.new");
    Reopen();
    const QString program = env.dir + "/visor";
    tometest::writeFile(program, "#!/bin/sh\n");
    TOptionsDriver driver;
    driver.chosen = program;
    bool browserTabHidden = false;
    driver.onOptions = [&](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        QWidget* browse = dialog.findChild<QWidget*>(QStringLiteral("TSbrowse"));
        browserTabHidden = !tabs->isTabVisible(tabs->indexOf(browse));
        tabs->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("TShelper")));
        Click(dialog, "BAggiungi");
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListViewExt"));
        if (QWidget* editor = list->indexWidget(list->currentIndex()))
            editor->close();
        QTimer::singleShot(0, &dialog, [&dialog] {
            Click(dialog, "Bbrowse"); // the file dialog is answered by the driver
            Click(dialog, "BOk");
        });
    };
    form->Item("Opzionidelprogramma1")->trigger();
    EXPECT_TRUE(driver.optionsSeen);
    EXPECT_TRUE(browserTabHidden);
    EXPECT_EQ(driver.fileDialogs, 1);
    EXPECT_TRUE(FilterLists(driver.shownFilter, QStringLiteral("visor"))) << driver.shownFilter.toStdString();
    EXPECT_EQ(ReadSetting("ext\\.new", "appPath"), program.toStdString());
    DeleteSettingsSection("ext\\.new");
}

TEST_F(ProgramOptionsWindowsTest, CercaTopReachesTheFindWindowAndTheLinkExplorer)
{
    Reopen(); // the commands see the registered windows
    WriteOption("CercaTop", "1");
    form->Item("Cercaconoperatori1")->trigger();
    QDialog* find = form->SearchCommands()->FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "taken when made";
    EXPECT_TRUE(find->isVisible());

    form->Item("Ricercheipertestualiecancellazioni1")->trigger();
    auto explorers = [&] {
        QDialog* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TFricerca"))
                found = qobject_cast<QDialog*>(w);
        return found;
    };
    QDialog* explorer = explorers();
    ASSERT_NE(explorer, nullptr);
    EXPECT_TRUE(explorer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // new options: the find window is hidden and becomes a normal window;
    // the link explorer follows and stays shown
    WriteOption("CercaTop", "0");
    form->LoadProgramOptions();
    EXPECT_FALSE(find->isVisible());
    EXPECT_FALSE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(explorer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(explorer->isVisible());

    WriteOption("CercaTop", "1");
    form->LoadProgramOptions();
    EXPECT_TRUE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(explorer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ProgramOptionsWindowsTest, TheCursorSetFollowsTheOption)
{
    WriteOption("Cursors", "3");
    form->LoadProgramOptions();
    EXPECT_EQ(platform::ScreenCursor(2, Qt::ArrowCursor).pixmap().width(), 32);
    EXPECT_EQ(platform::EditCursorId(), 9);
    WriteOption("Cursors", "0");
    form->LoadProgramOptions();
    EXPECT_EQ(platform::ScreenCursor(2, Qt::ArrowCursor).pixmap().width(), 16);
    EXPECT_EQ(platform::EditCursorId(), platform::kSystemTextCursor);
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace programOptionsWindowsTest
