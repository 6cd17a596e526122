// A stand-alone e-book installed as its user installs it (the real stub
// unpacks the real reading program, unattended), then removed through the
// uninstall items of the menu, each run as the desktop runs it, with the
// questions answered by keys: installed twice into one folder, the one
// uninstall item removes the folder; installed into two folders, each
// folder goes with its own item, also two whose names differ only in case;
// no menu item is left, and no copy of the program in the temporary folder.
#include "EbookFile.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include "platform/DesktopEntry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace ebookReinstallRemovalTest {

using namespace readertest;

#if defined(TOMEVIEWER_PATH) && defined(TOMESFX_PATH)

namespace {

// The processes whose command line holds all these words.
std::vector<pid_t> ProcessesWith(const QStringList& words)
{
    std::vector<pid_t> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int n = pid.toInt(&ok);
        if (!ok)
            continue;
        const QByteArray line = ReadIfThere(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QList<QByteArray> parts = line.split('\0');
        bool all = !parts.isEmpty();
        for (const QString& w : words)
            all = all && parts.contains(w.toUtf8());
        if (all)
            found.push_back(static_cast<pid_t>(n));
    }
    return found;
}

void EndAll(const std::vector<pid_t>& pids)
{
    for (pid_t pid : pids)
        ::kill(pid, SIGTERM);
    const QDeadlineTimer deadline(20000);
    for (pid_t pid : pids)
        while (::kill(pid, 0) == 0 && !deadline.hasExpired())
            QThread::msleep(50);
}

class EbookReinstallRemovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no keys to answer the questions with";
        if (const std::string why = WhyNoEbook(); !why.empty())
            GTEST_SKIP() << why;
        dir = tometest::newScratchSubdir("reinstall");
        const QString src = dir + "/src";
        QDir().mkpath(src);
        // Another build of the program (an older one, to see the test fail
        // before a change) may be named in TOME_TEST_READER.
        const QString program = qEnvironmentVariableIsEmpty("TOME_TEST_READER") ? QStringLiteral(TOMEVIEWER_PATH)
                                                                               : qEnvironmentVariable("TOME_TEST_READER");
        exe = dir + "/guia";
        ASSERT_NO_FATAL_FAILURE(
            WriteEbook(exe, QStringLiteral(TOMESFX_PATH), src, program, QStringLiteral("guia.nxh"), "Guia"));

        home = dir + "/home";
        const QString runtime = dir + "/runtime";
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_DIRS", home + "/nodata");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("TOME_CONFIG_DIR", home + "/tome");
        env.insert("TMPDIR", dir + "/tmp");
        env.remove("TOME_MSGBOX_FAIL_UNANSWERED");
        QDir().mkpath(dir + "/tmp");
    }

    void TearDown() override
    {
        EndAll(ProcessesWith({QStringLiteral("/DELETE")}));
        for (const QString& folder : installed)
            EndAll(ProcessesWith({folder + "/tomeviewer"}));
    }

    // Runs the e-book unattended into the folder, and ends the reading
    // program it started once it has installed itself and opened the book.
    void Install(const QString& folder)
    {
        installed << folder;
        const QString recent = home + "/data/recently-used.xbel";
        QFile::remove(recent);
        QProcess stub;
        QProcessEnvironment stubEnv = env;
        stubEnv.insert("TOMESFX_AUTO", "1");
        stubEnv.insert("TOMESFX_INSTALLDIR", folder);
        stubEnv.insert("TOMESFX_OVERWRITE", "yesall");
        stubEnv.insert("QT_QPA_PLATFORM", "offscreen");
        stub.setProcessEnvironment(stubEnv);
        const QString log = dir + "/stub.txt";
        stub.setStandardOutputFile(log);
        stub.setStandardErrorFile(log);
        stub.start(exe, {});
        ASSERT_TRUE(stub.waitForFinished(60000));
        ASSERT_EQ(stub.exitCode(), 0) << ReadIfThere(log).toStdString();
        // Only an opened book is among the recent documents: the
        // installation before it is complete.
        const QByteArray book = QUrl::fromLocalFile(folder + "/guia.nxh").toString(QUrl::FullyEncoded).toUtf8();
        ASSERT_TRUE(tometest::waitUntil([&] { return ReadIfThere(recent).contains(book); }, 60000))
            << ReadIfThere(log).toStdString();
        EndAll(ProcessesWith({folder + "/tomeviewer"}));
    }

    // The uninstall items of the menu.
    QStringList UninstallItems() const
    {
        QStringList items;
        QDirIterator it(home + "/data/applications", {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (ReadIfThere(file).contains("Name=Uninstall "))
                items << file;
        }
        items.sort();
        return items;
    }
    QStringList MenuItems() const
    {
        QStringList items;
        QDirIterator it(home + "/data/applications/Ebooks", {"*.desktop"}, QDir::Files);
        while (it.hasNext())
            items << QFileInfo(it.next()).fileName();
        return items;
    }

    // Runs the uninstall item of the folder as the desktop runs it, says
    // yes to its question and to the removing copy's question.
    void Uninstall(const QString& folder)
    {
        std::optional<platform::DesktopEntry> entry;
        for (const QString& file : UninstallItems()) {
            const auto read = platform::readDesktopEntry(file.toStdString());
            if (read && QString::fromStdString(read->path).startsWith(folder))
                entry = read;
        }
        ASSERT_TRUE(entry.has_value()) << "no uninstall item for " << folder.toStdString() << " among "
                                       << UninstallItems().join(' ').toStdString();
        ASSERT_GE(entry->exec.size(), 1u);
        QProcess run;
        QProcessEnvironment runEnv = env;
        runEnv.insert("QT_QPA_PLATFORM", "xcb");
        run.setProcessEnvironment(runEnv);
        run.setWorkingDirectory(QString::fromStdString(entry->path));
        QStringList args;
        for (size_t i = 1; i < entry->exec.size(); ++i)
            args << QString::fromStdString(entry->exec[i]);
        run.start(QString::fromStdString(entry->exec[0]), args);
        ASSERT_TRUE(run.waitForStarted(30000));
        const QString question = tometest::waitForWindowOf(run, QStringLiteral(".+"), 60000);
        ASSERT_FALSE(question.isEmpty()) << "the uninstall run asked nothing: "
                                         << run.readAllStandardError().toStdString();
        tometest::xdotoolOutput({"windowfocus", "--sync", question});
        tometest::xdotoolOutput({"key", "--clearmodifiers", "Return"});
        ASSERT_TRUE(run.waitForFinished(60000)) << "the uninstall run did not end";

        // The copy of the program that removes the folder asks once more.
        QString copyWindow;
        const QDeadlineTimer deadline(60000);
        while (copyWindow.isEmpty() && !deadline.hasExpired()) {
            for (pid_t pid : ProcessesWith({QStringLiteral("/DELETE")}))
                for (const QString& w : tometest::visibleWindowsOf(pid))
                    copyWindow = w;
            if (copyWindow.isEmpty())
                QThread::msleep(100);
        }
        ASSERT_FALSE(copyWindow.isEmpty()) << "no removal of " << folder.toStdString() << " was started";
        tometest::xdotoolOutput({"windowfocus", "--sync", copyWindow});
        tometest::xdotoolOutput({"key", "--clearmodifiers", "Return"});
        EXPECT_TRUE(tometest::waitUntil([&] { return !QFileInfo::exists(folder); }, 60000))
            << folder.toStdString() << " holds " << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
        EXPECT_TRUE(tometest::waitUntil([&] { return ProcessesWith({QStringLiteral("/DELETE")}).empty(); }, 30000));
        // The copy that removed the folder went with its own folder.
        const QStringList left = QDir(dir + "/tmp").entryList({QStringLiteral("tomeviewer-remove-*")},
                                                               QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << "the removing copy stays in the temporary folder: "
                                    << left.join(' ').toStdString();
    }

    QString dir, home, exe;
    QStringList installed;
    QProcessEnvironment env;
};

} // namespace

TEST_F(EbookReinstallRemovalTest, InstalledTwiceIntoOneFolderItsOneItemRemovesIt)
{
    const QString folder = dir + "/libros";
    ASSERT_NO_FATAL_FAILURE(Install(folder));
    ASSERT_NO_FATAL_FAILURE(Install(folder));
    ASSERT_EQ(UninstallItems().size(), 1) << UninstallItems().join(' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(Uninstall(folder));
    EXPECT_TRUE(MenuItems().isEmpty()) << MenuItems().join(' ').toStdString();
}

TEST_F(EbookReinstallRemovalTest, InstalledIntoTwoFoldersEachItemRemovesItsFolder)
{
    const QString first = dir + "/uno";
    const QString second = dir + "/dos";
    ASSERT_NO_FATAL_FAILURE(Install(first));
    ASSERT_NO_FATAL_FAILURE(Install(second));
    ASSERT_EQ(UninstallItems().size(), 2) << UninstallItems().join(' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(Uninstall(first));
    EXPECT_TRUE(QFileInfo::exists(second + "/tomeviewer"));
    ASSERT_NO_FATAL_FAILURE(Uninstall(second));
    EXPECT_TRUE(MenuItems().isEmpty()) << MenuItems().join(' ').toStdString();
}

// Two folders whose names differ only in case: each is an installation of
// its own, and each uninstall item removes its folder and its menu items.
TEST_F(EbookReinstallRemovalTest, FoldersWhoseNamesDifferOnlyInCaseAreEachRemoved)
{
    const QString upper = dir + "/Caso";
    const QString lower = dir + "/caso";
    ASSERT_NO_FATAL_FAILURE(Install(upper));
    ASSERT_NO_FATAL_FAILURE(Install(lower));
    ASSERT_EQ(UninstallItems().size(), 2) << UninstallItems().join(' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(Uninstall(upper));
    EXPECT_TRUE(QFileInfo::exists(lower + "/tomeviewer"));
    ASSERT_NO_FATAL_FAILURE(Uninstall(lower));
    EXPECT_TRUE(MenuItems().isEmpty()) << MenuItems().join(' ').toStdString();
}

#endif

} // namespace ebookReinstallRemovalTest
