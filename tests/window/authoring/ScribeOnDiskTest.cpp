// The authoring program run as a user runs it, on book files the disk or
// the folders make hard. Archivo > Guardar of a book whose file must be
// written through (it has a second hard link) on a disk that fills on the
// way: while the question about the full disk waits, the book on the disk
// is the old one byte for byte; the program is killed there, and the next
// start opens the old book, whole. A book named on the command line behind
// a folder that refuses the user: the user is told so, and no other book
// opens in its place.
#include "AuthoringFixture.h"
#include "RefusedFolder.h"
#include "ScribeProcess.h"
#include "SmallFileSystem.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include "foundation/u3Utils_settings.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace scribeOnDiskTest {

#ifdef TOMESCRIBE_PATH

using scribeprocess::TScribe;

constexpr qint64 kPage = 4096;

// A book whose file ends a few bytes before the end of a block of the
// disk: any word typed into it makes the saved book take one block more.
std::string BookEndingAtABlock(const QString& file)
{
    size_t pad = 0;
    for (int tries = 0; tries < 4; ++tries) {
        authtest::WriteBook(file, {"portada " + std::string(pad, 'x')});
        const qint64 size = QFileInfo(file).size();
        const qint64 want = kPage - 6;
        if (size % kPage == want)
            break;
        pad += static_cast<size_t>(((want - size % kPage) % kPage + kPage) % kPage);
    }
    QFile::remove(QString(file).replace(QStringLiteral(".nxh"), QStringLiteral(".bak")));
    return file.toStdString();
}

// The private folders of the programs under the temporary folder.
QStringList ProgramFolders(const QString& temp)
{
    static const QRegularExpression privateName(QStringLiteral("^[0-9a-f]{8}_[0-9a-f]{8}_[A-Za-z0-9]{6}$"));
    return QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).filter(privateName);
}

TEST(ScribeOnDiskTest, GuardarOnAFullDiskKeepsTheOldBookThroughAKillAndTheNextStart)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    const QString dir = tometest::newScratchSubdir(QStringLiteral("fulldisk"));
    tometest::TSmallFileSystem disk((dir + "/disco").toStdString(), 8 * 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system of the test's own: " << disk.Why();
    const QString config = dir + "/config";
    const QString temp = dir + "/temporal";
    QDir().mkpath(config);
    QDir().mkpath(temp);
    const QString book = QString::fromStdString(BookEndingAtABlock(dir + "/disco/libro.nxh"));
    ASSERT_EQ(::link(book.toLocal8Bit().constData(), (dir + "/disco/enlace.nxh").toLocal8Bit().constData()), 0);
    const QByteArray before = tometest::readFile(book);
    ASSERT_EQ(before.size() % kPage, kPage - 6) << "the book does not end just before a block";

    {
        TScribe first({book}, config, temp);
        ASSERT_TRUE(first.AnswerBoxes([](const QString&) { return QStringLiteral("Return"); }))
            << first.Titles().join(", ").toStdString() << "\n" << first.Said().toStdString();
        const QString main = first.MainWindow();
        ASSERT_FALSE(main.isEmpty()) << first.Said().toStdString();
        // Room for the new book beside the old one, not for it in its place.
        const qint64 blocks = (before.size() + kPage - 1) / kPage;
        disk.LeaveFree((blocks + 1) * kPage);
        tometest::typeTo(main, QStringLiteral("PALABRA NUEVA EN LA PORTADA "));
        tometest::keysTo(main, {"alt+a", "g"});
        // Notes are read (Return); the question about the disk is left
        // waiting, the book on the disk looked at, and the program killed.
        QByteArray atQuestion;
        bool asked = false;
        EXPECT_TRUE(first.AnswerBoxes([&](const QString& box) {
            if (!box.contains(QStringLiteral("Error de compartición")))
                return QStringLiteral("Return");
            asked = true;
            atQuestion = tometest::readFile(book);
            return QString();
        }, true));
        ASSERT_TRUE(asked) << "no question about the disk; windows: " << first.Titles().join(", ").toStdString()
                           << "\n" << first.Said().toStdString();
        EXPECT_TRUE(atQuestion == before) << "while the question waits, the book on the disk is not the old one ("
                                          << atQuestion.size() << " bytes, the old one " << before.size() << ")";
        first.Kill();
    }
    EXPECT_TRUE(tometest::readFile(book) == before) << "the killed program left another book";
    const QStringList dead = ProgramFolders(temp);
    EXPECT_FALSE(dead.isEmpty()) << "the killed program left no folder of its own";

    // The next start: the dead program's folder goes, the old book opens.
    disk.MakeRoom();
    TScribe next({book}, config, temp);
    ASSERT_TRUE(next.AnswerBoxes([](const QString&) { return QStringLiteral("Return"); }))
        << next.Titles().join(", ").toStdString() << "\n" << next.Said().toStdString();
    const QString main = next.MainWindow();
    ASSERT_FALSE(main.isEmpty()) << next.Said().toStdString();
    EXPECT_TRUE(tometest::windowTitle(main).startsWith(QStringLiteral("libro.nxh")))
        << tometest::windowTitle(main).toStdString();
    EXPECT_FALSE(next.Said().contains(QStringLiteral("dañado"))) << next.Said().toStdString();
    EXPECT_TRUE(tometest::readFile(book) == before);
    for (const QString& folder : dead)
        EXPECT_FALSE(ProgramFolders(temp).contains(folder)) << "the dead program's folder stays: " << folder.toStdString();
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, book.toStdString()));
    EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes().rfind("<Z S0 >portada x", 0), 0u);
}

TEST(ScribeOnDiskTest, ABookBehindAFolderThatRefusesTheUserIsToldAndNoOtherBookOpens)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    if (const std::string why = refusedfolder::WhyNotHere(); !why.empty())
        GTEST_SKIP() << why;
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    const QString dir = tometest::newScratchSubdir(QStringLiteral("refused"));
    // Another user's folder, mode 0700, holding a book.
    const QString folder = refusedfolder::MakePrivateFolder(dir);
    // The last book the user worked on, which a start without a name opens.
    const std::string last = authtest::WriteBook(dir + "/ultimo.nxh", {"el ultimo libro"});
    const std::string book = authtest::WriteBook(folder + "/libro.nxh", {"libro ajeno"});
    ASSERT_NO_FATAL_FAILURE(refusedfolder::GiveToAnotherUser(folder, book));
    // The settings: the last book, the presentation already seen.
    const QString config = dir + "/config";
    {
        const QByteArray saved = qgetenv("TOME_CONFIG_DIR");
        qputenv("TOME_CONFIG_DIR", config.toLocal8Bit());
        SettingsStore::reset();
        WriteOption("LastFile", last);
        WriteOption("demoShown", "1");
        qputenv("TOME_CONFIG_DIR", saved);
        SettingsStore::reset();
    }
    const QString temp = dir + "/temporal";
    QDir().mkpath(temp);

    TScribe scribe({QString::fromStdString(book)}, config, temp, refusedfolder::OrdinaryUserLauncher(dir, {"TOME_CONFIG_DIR", "TMPDIR", "XDG_RUNTIME_DIR"}));
    std::vector<QString> told;
    ASSERT_TRUE(scribe.AnswerBoxes([&](const QString& box) {
        told.push_back(box);
        return QStringLiteral("Return");
    })) << scribe.Titles().join(", ").toStdString() << "\n" << scribe.Said().toStdString();
    const QString main = scribe.MainWindow();
    ASSERT_FALSE(main.isEmpty()) << scribe.Said().toStdString();
    const QString said = scribe.Said();
    EXPECT_TRUE(said.contains(QString::fromStdString("No se puede abrir el archivo " + book + ": la carpeta ")
                              + folder + "/ no deja entrar al usuario nobody."))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("No se encontró"))) << said.toStdString();
    // Neither the last book nor any other takes the named one's place.
    EXPECT_TRUE(tometest::windowTitle(main).startsWith(QString::fromUtf8("Sin Título")))
        << tometest::windowTitle(main).toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("ultimo"))) << said.toStdString();
}

#endif

} // namespace scribeOnDiskTest
