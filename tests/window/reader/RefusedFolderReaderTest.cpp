// A book named on the reading program's command line that lies in a folder
// the user may not enter (another user's, mode 0700): the program, run as
// an ordinary user, says that the folder refuses the user, not that the
// file is missing.
#include "ReaderProcess.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace refusedFolderReaderTest {

// Lets every user through the folders above this one.
void LetEveryoneThrough(const QString& folder)
{
    for (QString up = QDir::cleanPath(folder); up.size() > 1; up = QFileInfo(up).path()) {
        struct stat st {};
        const QByteArray path = up.toLocal8Bit();
        if (::stat(path.constData(), &st) == 0 && (st.st_mode & 0001) == 0)
            ::chmod(path.constData(), (st.st_mode & 07777) | 0001);
    }
}

// A launcher that runs the program as an ordinary user (nobody), who owns
// the program's settings and runtime folders and a home.
QString OrdinaryUserLauncher(const QString& dir)
{
    const QString home = dir + "/casa";
    QDir().mkpath(home);
    const QString launcher = dir + "/como-usuario.sh";
    tometest::writeFile(launcher,
                        "#!/bin/sh\n"
                        "for d in \"$TOME_CONFIG_DIR\" \"$XDG_RUNTIME_DIR\" \"" + home.toUtf8() + "\"; do\n"
                        "  [ -n \"$d\" ] && chown -R 65534:65534 \"$d\"\n"
                        "done\n"
                        "export HOME=\"" + home.toUtf8() + "\" TOME_MSGBOX_ECHO=1\n"
                        "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"\n");
    QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return launcher;
}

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
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs the administrator and setpriv, to make another user's folder and to run as nobody";
    const QString dir = tometest::newScratchSubdir(QStringLiteral("refusedreader"));
    LetEveryoneThrough(dir);
    ::chmod(dir.toLocal8Bit().constData(), 0755);
    const QString folder = dir + "/privada";
    QDir().mkpath(folder);
    const std::string book = WriteBook(folder + "/libro.nxh");
    ASSERT_EQ(::chown(book.c_str(), 1, 1), 0);
    ASSERT_EQ(::chown(folder.toLocal8Bit().constData(), 1, 1), 0);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0700), 0);

    // Another build of the program may be named in TOME_TEST_READER.
    const QString program = qEnvironmentVariableIsEmpty("TOME_TEST_READER") ? readerprocess::ProgramPath()
                                                                           : qEnvironmentVariable("TOME_TEST_READER");
    readerprocess::TReaderProcess reader({program, QString::fromStdString(book)}, dir, OrdinaryUserLauncher(dir));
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
