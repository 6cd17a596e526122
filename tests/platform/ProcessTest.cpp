/*
 * Tests starting programs and opening documents by their visible effects. Started programs are
 * real runs of `touch`, observed through the files they create, while opened documents are caught
 * by URL handlers that stand in for the desktop. The remaining tests check how opener exit codes
 * turn into results and how an empty name is answered through the callback.
 */
#include "platform/Process.h"

#include "TestEnv.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace processTest {

namespace {

// Polls every 20 ms for up to 10 seconds, because a successful start says nothing about whether
// the program has done its work yet.
bool waitForFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (QFileInfo::exists(path))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by name through `setUrlHandler`, so it has to stay a slot taking one QUrl.
    void open(const QUrl& url) { urls << url; }
};

TEST(Process, ArgumentsReachTheProgramUnchangedAndNoShellSeesThem)
{
    const QString dir = tometest::newScratchSubdir("proc");
    const std::vector<std::string> names = {"two words", "quote\"s and 'single'", "$HOME;`id`|x&y",
                                            "back\\slash*?", "ñandú €"};
    std::vector<std::string> args;
    for (const std::string& n : names)
        args.push_back(dir.toStdString() + "/" + n);
    ASSERT_GT(platform::startProgram("touch", args), 0);
    for (const std::string& a : args)
        EXPECT_TRUE(waitForFile(QString::fromStdString(a))) << a;
    // The count catches stray files: an argument that was split or expanded could create extra
    // names beside the expected five.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), static_cast<int>(names.size()));
}

TEST(Process, WorkingFolderIsUsedAndMissingProgramsFail)
{
    const QString dir = tometest::newScratchSubdir("cwd");
    ASSERT_GT(platform::startProgram("touch", {"here"}, dir.toStdString()), 0);
    EXPECT_TRUE(waitForFile(dir + "/here"));
    EXPECT_EQ(platform::startProgram("/no/such/program", {}), -1);
    EXPECT_EQ(platform::startProgram("", {}), -1);
}

TEST(Process, OpenDocumentGivesPathsAsFileUrlsAndUrlsAsThey)
{
    UrlCatcher catcher;
    for (const char* scheme : {"file", "mailto", "http"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    const QString dir = tometest::newScratchSubdir("doc");
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir);

    // A relative name is resolved against the current folder, and its # must stay part of the
    // path; read as the start of a fragment, it would cut the name to "a book ".
    EXPECT_TRUE(platform::openDocument("a book #1.nxh"));
    EXPECT_TRUE(platform::openDocument("/abs/other file.txt"));
    EXPECT_TRUE(platform::openDocument("mailto:someone@example.com"));
    EXPECT_TRUE(platform::openDocument("http://example.com/a?b=c"));
    EXPECT_FALSE(platform::openDocument(""));

    // The folder and the handlers belong to the whole process, and `catcher` dies with this test,
    // so all are put back before the assertion below can return early.
    QDir::setCurrent(saved);
    for (const char* scheme : {"file", "mailto", "http"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    // Five calls but four URLs: the empty name is refused without reaching a handler.
    ASSERT_EQ(catcher.urls.size(), 4);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), QDir(dir).absoluteFilePath("a book #1.nxh"));
    EXPECT_EQ(catcher.urls[1].toLocalFile(), "/abs/other file.txt");
    EXPECT_EQ(catcher.urls[2].toString(), "mailto:someone@example.com");
    EXPECT_EQ(catcher.urls[3].toString(), "http://example.com/a?b=c");
}

// The desktop opener's exit codes (xdg-open's) as the open results that
// the programs' messages go by.
TEST(Process, OpenerExitCodesBecomeOpenResults)
{
    EXPECT_EQ(platform::openResultOfExitCode(0), platform::OpenResult::Opened);
    EXPECT_GT(platform::OpenResult::Opened, 32);
    EXPECT_EQ(platform::openResultOfExitCode(2), platform::OpenResult::FileNotFound);
    EXPECT_EQ(platform::openResultOfExitCode(3), platform::OpenResult::NoProgram);
    EXPECT_EQ(platform::openResultOfExitCode(4), platform::OpenResult::NoProgram);
    EXPECT_EQ(platform::openResultOfExitCode(1), platform::OpenResult::Failed);
    EXPECT_EQ(platform::openResultOfExitCode(127), platform::OpenResult::Failed);
    // Results above 32 mean success, so every nonzero code an exit status can carry, 1 to 255,
    // must map to 32 or less.
    for (int code = 1; code < 256; ++code)
        EXPECT_LE(platform::openResultOfExitCode(code), 32) << code;
}

// Without a desktop session the answer comes before the call returns.
TEST(Process, OpenDocumentAnswersAnEmptyNameAtOnce)
{
    int answer = -1;
    // No event loop runs here, so the callback must have been called by the time the call returns.
    platform::openDocument("", [&](int result) { answer = result; });
    EXPECT_EQ(answer, platform::OpenResult::FileNotFound);
}

} // namespace processTest

#include "ProcessTest.moc"

