// A book named on the reading program's command line that lies in a folder
// the user may not enter (another user's, mode 0700): the program, run as
// an ordinary user, says that the folder refuses the user, not that the
// file is missing.
#include "ReaderProcess.h"
#include "RefusedFolder.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace refusedFolderReaderTest {

std::string WriteBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >libro ajeno" + std::string(1, '\0')));
    const std::string name = file.toStdString();
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

TEST(RefusedFolderReaderTest, TheReaderSaysTheFolderRefusesTheUser)
{
    const QString why = readerprocess::WhyNotRunnable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (const std::string why = refusedfolder::WhyNotHere(); !why.empty())
        GTEST_SKIP() << why;
    const QString dir = tometest::newScratchSubdir(QStringLiteral("refusedreader"));
    const QString folder = refusedfolder::MakePrivateFolder(dir);
    const std::string book = WriteBook(folder + "/libro.nxh");
    ASSERT_NO_FATAL_FAILURE(refusedfolder::GiveToAnotherUser(folder, book));

    // Another build of the program may be named in TOME_TEST_READER.
    const QString program = qEnvironmentVariableIsEmpty("TOME_TEST_READER") ? readerprocess::ProgramPath()
                                                                           : qEnvironmentVariable("TOME_TEST_READER");
    readerprocess::TReaderProcess reader({program, QString::fromStdString(book)}, dir, refusedfolder::OrdinaryUserLauncher(dir, {"TOME_CONFIG_DIR", "XDG_RUNTIME_DIR"}));
    const QString box = reader.WaitForWindow(QStringLiteral("Warning!"));
    ASSERT_FALSE(box.isEmpty()) << "no warning; the program shows: " << reader.WindowTitles().join(", ").toStdString()
                                << "\n" << reader.HowItEnded().toStdString() << reader.Errors().toStdString();
    // The box wrote what it says before it showed.
    QString said;
    tometest::waitUntil([&] {
        said = reader.Errors();
        return said.contains(QStringLiteral("MessageBox"));
    }, 10000);
    EXPECT_TRUE(said.contains(QString::fromStdString("No se puede abrir el archivo " + book + ": la carpeta ") + folder
                              + "/ no deja entrar al usuario nobody."))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("No se encontró"))) << said.toStdString();
    reader.Press(box, QStringLiteral("Return"));
    EXPECT_TRUE(tometest::waitUntil([&] { return !reader.WindowTitles().contains(QStringLiteral("Warning!")); }))
        << reader.WindowTitles().join(", ").toStdString();
    EXPECT_TRUE(reader.Running()) << reader.HowItEnded().toStdString();
}

} // namespace refusedFolderReaderTest
