// The copy keys of the reading window: a word picked on the page with a
// real double click is copied with Ctrl+C, and with Ctrl+Insert, as the
// menu's Copiar copies it (the menu itself as the reference). Real keys
// and pointer under a window manager.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"
#include "Xdotool.h"
#include "tests/window/common/WordClicks.h"

#include "dialogs/uRegisterTools.h"
#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

namespace copyKeysTest {

using tometest::WindowManager;

namespace {

struct TCopyKeys {
    const char* name;
    const char* keys; // xdotool's names
};

void PrintTo(const TCopyKeys& c, std::ostream* out) { *out << c.name; }

// What the clipboard holds for another program: its plain text.
QByteArray Copied()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->data(QStringLiteral("text/plain")) : QByteArray();
}

// The clipboard holds the program's own copy of a selection (its objects
// beside the RTF and the text), as the menu's Copiar leaves it.
bool CopiedByTheProgram()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(QStringLiteral("application/x-tome-objects"))
        && data->hasFormat(QStringLiteral("text/rtf"));
}

} // namespace

class CopyKeysTest : public readerwindow::ReaderWindowFixture, public ::testing::WithParamInterface<TCopyKeys> {
protected:
    static void SetUpTestSuite()
    {
        ReaderWindowFixture::SetUpTestSuite();
        RegisterToolDialogs();
    }
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        path = tometest::newScratchSubdir("copykeys") + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.pages = {"portada con unas palabras escogidas", "otra"};
        readertest::WriteBook(path, plan);
    }
    TNXHbox* Box() { return form->Editor->GetMainTextBox(); }

    // A real double click on the word, at its place on the screen.
    void DoubleClickWord(const std::string& word)
    {
        const QPoint local = tometest::PointOfWord(Box(), word);
        ASSERT_GE(local.x(), 0) << word << " is not on the page";
        const QPoint global = Box()->mapToGlobal(local);
        ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}));
        ASSERT_TRUE(tometest::xdotool({"click", "--repeat", "2", "--delay", "60", "1"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Box()->Selection().hasSelection; }, 10000))
            << "the double click selected nothing";
    }

    QString path;
};

TEST_P(CopyKeysTest, TheKeysCopyTheWordPickedOnThePage)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));
    form->resize(900, 600);
    readertest::Settle(*form);
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    ASSERT_NO_FATAL_FAILURE(DoubleClickWord("escogidas"));
    ASSERT_TRUE(Steadily([&] { return form->isActiveWindow(); })) << "the window is not active";
    if (QString::fromLatin1(GetParam().keys) == QStringLiteral("menu"))
        form->findChild<QAction*>(QStringLiteral("EditCopyItem"))->trigger();
    else
        WindowManager::pressKey(QString::fromLatin1(GetParam().keys));
    EXPECT_TRUE(tometest::waitUntil(
        [&] { return CopiedByTheProgram(); }, 5000))
        << GetParam().keys << " left the clipboard with \"" << Copied().toStdString() << "\" ("
        << QApplication::clipboard()->mimeData()->formats().join(QStringLiteral(",")).toStdString()
        << "); the keyboard is at " << Focused().toStdString();
    // The page keeps the word picked and the keyboard.
    EXPECT_TRUE(Box()->Selection().hasSelection);
}

TEST_P(CopyKeysTest, WithNothingSelectedTheClipboardKeepsWhatItHeld)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));
    form->resize(900, 600);
    readertest::Settle(*form);
    ASSERT_FALSE(Box()->Selection().hasSelection);
    QApplication::clipboard()->setText(QStringLiteral("texto de otro programa"));
    ASSERT_TRUE(tometest::waitUntil([&] { return Copied() == "texto de otro programa"; }, 5000));
    ASSERT_TRUE(Steadily([&] { return form->isActiveWindow(); })) << "the window is not active";
    if (QString::fromLatin1(GetParam().keys) == QStringLiteral("menu"))
        ASSERT_TRUE(tometest::clickMenu(form.get(), {QStringLiteral("Copiar"), QStringLiteral("Copiar")}));
    else
        WindowManager::pressKey(QString::fromLatin1(GetParam().keys));
    // Whatever the copy did has reached the clipboard once the window has
    // handled a few rounds of events.
    Steadily([] { return true; });
    EXPECT_EQ(Copied().toStdString(), "texto de otro programa")
        << GetParam().keys << " left the clipboard with "
        << QApplication::clipboard()->mimeData()->formats().join(QStringLiteral(",")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, CopyKeysTest,
                         ::testing::Values(TCopyKeys{"CtrlC", "ctrl+c"}, TCopyKeys{"CtrlInsert", "ctrl+Insert"}, TCopyKeys{"Menu", "menu"}),
                         [](const ::testing::TestParamInfo<TCopyKeys>& info) { return info.param.name; });

} // namespace copyKeysTest
