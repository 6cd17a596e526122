// A book whose magic is written in lower case is a book: the reading
// program opens it from its command line, from Archivo > Abrir and on the
// request of another program, as the authoring program does.
#include "ReaderProcess.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHset.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace bookMagicCaseTest {

class BookMagicCaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("magiccase");
        book = dir + "/minusculas.nxh";
        readertest::WriteBook(book);
        QByteArray bytes = tometest::readFile(book);
        ASSERT_EQ(bytes.left(4), QByteArray("KOVO"));
        bytes.replace(0, 4, "kovo");
        tometest::writeFile(book, bytes);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
    QString book;
};

// The authoring program's loader takes the book, as the oracle of what a book is.
TEST_F(BookMagicCaseTest, TheAuthoringLoaderTakesTheBook)
{
    TNXHset loaded;
    ASSERT_TRUE(loaded.SetNXHFileName(book.toStdString()));
    EXPECT_EQ(loaded.NXHFileName(), book.toStdString());
}

TEST_F(BookMagicCaseTest, TheCommandLineAndARequestOpenTheBook)
{
    const QString why = readerprocess::WhyNotRunnable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Another book first, so that the request has something to replace.
    const QString other = dir + "/otro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"a", "b"};
    readertest::WriteBook(other, plan);

    readerprocess::TReaderProcess reader({book}, dir);
    const QString window = reader.WaitForWindow(QStringLiteral("minusculas\\.nxh - Tomescribe|Information|Warning!|Error!"));
    ASSERT_FALSE(window.isEmpty()) << "no window; titles: " << reader.WindowTitles().join(", ").toStdString()
                                   << reader.Errors().toStdString();
    EXPECT_EQ(readerprocess::WindowTitle(window).toStdString(), "minusculas.nxh - Tomescribe");

    // A request of another program for the book while another one is shown.
    readerprocess::TReaderProcess second({other}, dir);
    ASSERT_FALSE(second.WaitForWindow(QStringLiteral("otro\\.nxh - Tomescribe")).isEmpty())
        << second.WindowTitles().join(", ").toStdString();
    ASSERT_TRUE(second.Request("SHOW " + book.toUtf8() + "\n"));
    const QString after = second.WaitForWindow(QStringLiteral("minusculas\\.nxh - Tomescribe|Information|Warning!|Error!"));
    ASSERT_FALSE(after.isEmpty()) << second.WindowTitles().join(", ").toStdString();
    EXPECT_EQ(readerprocess::WindowTitle(after).toStdString(), "minusculas.nxh - Tomescribe");
}

TEST_F(BookMagicCaseTest, ArchivoAbrirOpensTheBook)
{
    platform::setProgramKind(platform::ProgramKind::Reading);
    const QString other = dir + "/otro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"a", "b"};
    readertest::WriteBook(other, plan);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({other.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_EQ(readertest::ShownText(*form), "a|");

    // Any message box is recorded and closed as a user closes it.
    QString boxText;
    tometest::ModalAnswer box(tometest::modalOf<QMessageBox>(), [&boxText](QWidget* w) {
        boxText = static_cast<QMessageBox*>(w)->text();
        QTest::keyClick(w, Qt::Key_Return);
    });
    tometest::ModalAnswer chooser(tometest::modalOf<QFileDialog>(), [this](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(book);
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return chooser.answered(); }));
    tometest::waitUntil([&] { return form->CurrentFile() == book.toStdString() || box.answered(); });
    readertest::Settle(*form);
    EXPECT_FALSE(box.answered()) << boxText.toStdString();
    EXPECT_EQ(form->CurrentFile(), book.toStdString());
    EXPECT_EQ(readertest::ShownText(*form), "uno|");
    EXPECT_EQ(form->windowTitle().toStdString(), "minusculas.nxh - Tomescribe");
}

} // namespace bookMagicCaseTest
