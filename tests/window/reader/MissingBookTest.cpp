// A book named on the command line that is not there: the reading program
// says that the file was not found, and then goes on as without a name.
#include "ReaderProcess.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHset.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QPushButton>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace missingBookTest {

// Both tests share cleared reader settings and a scratch directory in which no book is ever
// written, so a book name under it is sure to be missing.
class MissingBookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("missingbook");
    }
    // The program kind is global to the test process, so it goes back to Authoring even when an
    // ASSERT leaves a test early.
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(MissingBookTest, TheProgramWarnsBeforeItsUntitledWindow)
{
    const QString why = readerprocess::WhyNotRunnable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    readerprocess::TReaderProcess reader({dir + "/falta.nxh"}, dir);
    // Either title ends the wait: if the main window came up without a warning, the next assertion
    // fails and lists the titles shown.
    const QString box = reader.WaitForWindow(QString::fromUtf8("Warning!|Sin Título - Tomescribe"));
    ASSERT_EQ(readerprocess::WindowTitle(box).toStdString(), "Warning!")
        << "the program shows: " << reader.WindowTitles().join(", ").toStdString();
    // Answered as a user does; the program goes on with its window.
    reader.Press(box, QStringLiteral("Return"));
    // The key press goes to another process, so the warning's end has to be waited for.
    ASSERT_TRUE(tometest::waitUntil([&] { return !reader.WindowTitles().contains(QStringLiteral("Warning!")); }))
        << reader.WindowTitles().join(", ").toStdString();
    EXPECT_TRUE(reader.Running());
    // The main window comes once the warning has gone, a moment later on a
    // busy machine.
    EXPECT_TRUE(tometest::waitUntil([&] { return !reader.WindowTitles().isEmpty(); }))
        << "no window after the warning; the program is " << (reader.Running() ? "running" : "gone");
}

// The window is made inside the test process here, which lets the test read the box's text and
// icon.
TEST_F(MissingBookTest, TheWarningNamesTheFileAndTheWindowStaysUntitled)
{
    platform::setProgramKind(platform::ProgramKind::Reading);
    struct Case {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{(dir + "/falta.nxh").toStdString()}, (dir + "/falta.nxh").toStdString()},
        {{"/INIT", (dir + "/mi").toStdString(), "libro.nxh", "/PAGE=2"}, (dir + "/mi libro.nxh").toStdString()},
    };
    // In the second case the name arrives in two pieces, "mi" and "libro.nxh", between two
    // switches; the warning must name them joined by one space, "mi libro.nxh", without /INIT or
    // /PAGE=2.
    for (const Case& c : cases) {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Set up before the window is made, since a modal box holds up the code that opens it
        // until it is answered. Text and icon are copied before the click closes the box.
        tometest::ModalAnswer answer(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            text = box->text();
            icon = box->icon();
            ASSERT_NE(box->defaultButton(), nullptr);
            tometest::clickButton(box, box->defaultButton()->text());
        });
        std::unique_ptr<TMainForm> form = readertest::MakeWindow(c.args);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
        ASSERT_TRUE(answer.answered()) << c.named;
        EXPECT_EQ(text.toStdString(), "No se encontró el archivo: " + c.named);
        EXPECT_EQ(icon, QMessageBox::Warning);
        EXPECT_EQ(form->CurrentFile(), "");
        EXPECT_EQ(form->mainNXHset().NXHFileName(), "");
    }
}

} // namespace missingBookTest
