/*
 * Checks how an argument list becomes the Exec value of a desktop entry and comes back from it,
 * and what survives writing an entry to a file and reading it. The same awkward lists pass through
 * the quoting alone, through files read back, and through desktop-file-validate. Another test has
 * gio launch an entry, so that a reader other than the platform's own judges the quoting. Outside
 * programs are optional, and the tests that write files each use scratch folders of their own.
 */
#include "platform/DesktopEntry.h"

#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace desktopEntryTest {

using platform::DesktopEntry;

namespace {

// Between them the lists hold blanks, both kinds of quotes, shell characters, percent signs, an
// empty argument, a tab, a line break and letters outside ASCII.
const std::vector<std::vector<std::string>> awkwardArgLists = {
    {"/usr/bin/tomeviewer"},
    {"/opt/Mis Libros/tomeviewer", "/INIT", "/SELF=/tmp/libro 1.sfx"},
    {"prog", "say \"hi\"", "it's", "$HOME", "`id`", "a\\b", "50%", "%f", ""},
    {"prog", "semi;colon", "pipe|amp&", "<in>out", "~tilde", "glob*?", "#hash", "(paren)", "tab\there"},
    {"prog", "line\nbreak", "ñandú €", "x=y"},
};

} // namespace

TEST(DesktopEntry, ExecValueQuotesOnlyWhatNeedsItAndEscapesPercent)
{
    EXPECT_EQ(platform::desktopExecValue({"/usr/bin/prog", "plain"}), "/usr/bin/prog plain");
    // The empty argument is written as a pair of quotes, since without them it would vanish when
    // the value is split.
    EXPECT_EQ(platform::desktopExecValue({"/a b/prog", ""}), "\"/a b/prog\" \"\"");
    // Inside the quotes a dollar sign, a double quote and a backslash each get a backslash before
    // them. A percent sign is doubled instead and does not call for quotes, so 100% becomes 100%%.
    EXPECT_EQ(platform::desktopExecValue({"p", "$x", "a\"b", "c\\d", "100%"}),
              "p \"\\$x\" \"a\\\"b\" \"c\\\\d\" 100%%");
}

TEST(DesktopEntry, ExecValueParsesBackToTheSameArguments)
{
    for (const auto& argv : awkwardArgLists)
        EXPECT_EQ(platform::parseDesktopExecValue(platform::desktopExecValue(argv)), argv);
    // Field codes of entries written by others expand to nothing here.
    EXPECT_EQ(platform::parseDesktopExecValue("firefox %u"), (std::vector<std::string>{"firefox"}));
    // Single quotes are understood when reading, though the values written above use double ones.
    EXPECT_EQ(platform::parseDesktopExecValue("sh -c 'echo hi'"), (std::vector<std::string>{"sh", "-c", "echo hi"}));
}

TEST(DesktopEntry, WrittenEntriesReadBack)
{
    const QString dir = tometest::newScratchSubdir("entries");
    for (std::size_t i = 0; i < awkwardArgLists.size(); ++i) {
        DesktopEntry entry;
        // A backslash and a line break in the name must be escaped in the file, where a value
        // takes one line, and turned back on reading.
        entry.name = "Libro número " + std::to_string(i) + "\\ con\nsalto";
        entry.exec = awkwardArgLists[i];
        entry.path = "/opt/dir with blank";
        const std::string file = (dir + QString("/e%1.desktop").arg(i)).toStdString();
        ASSERT_TRUE(platform::writeDesktopEntry(file, entry));
        const auto back = platform::readDesktopEntry(file);
        ASSERT_TRUE(back.has_value());
        // The type was never set above, so this is the default of a new entry.
        EXPECT_EQ(back->type, "Application");
        EXPECT_EQ(back->name, entry.name);
        EXPECT_EQ(back->exec, entry.exec);
        EXPECT_EQ(back->path, entry.path);
        EXPECT_TRUE(QFileInfo(QString::fromStdString(file)).isExecutable());
    }
    DesktopEntry link;
    link.type = "Link";
    link.name = "Carpeta";
    // The %20 must come back as it stands: the doubling of percent signs belongs to the Exec
    // value.
    link.url = "file:///home/x/Mis%20libros";
    const std::string file = (dir + "/link.desktop").toStdString();
    ASSERT_TRUE(platform::writeDesktopEntry(file, link));
    const auto back = platform::readDesktopEntry(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->type, "Link");
    EXPECT_EQ(back->url, link.url);

    // The file has an Exec key, but under another group, so it does not count as an entry.
    tometest::writeFile(dir + "/plain.txt", "no entry here\n[Other]\nExec=x\n");
    EXPECT_FALSE(platform::readDesktopEntry((dir + "/plain.txt").toStdString()).has_value());
    EXPECT_FALSE(platform::readDesktopEntry((dir + "/absent.desktop").toStdString()).has_value());
    // A missing folder is not created; the writer answers false.
    EXPECT_FALSE(platform::writeDesktopEntry((dir + "/no/such/folder/x.desktop").toStdString(), link));
}

TEST(DesktopEntry, ValidatorAcceptsWrittenEntries)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const QString dir = tometest::newScratchSubdir("validate");
    for (std::size_t i = 0; i < awkwardArgLists.size(); ++i) {
        DesktopEntry entry;
        entry.name = "Tomescribe";
        entry.exec = awkwardArgLists[i];
        const QString file = dir + QString("/v%1.desktop").arg(i);
        ASSERT_TRUE(platform::writeDesktopEntry(file.toStdString(), entry));
        QProcess p;
        p.start(validator, {file});
        ASSERT_TRUE(p.waitForFinished(30000));
        // On failure the message shows the validator's words and the file they are about.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << tometest::readFile(file).toStdString();
    }
}

// The desktop's own launcher runs the entry: every argument must arrive as
// written, whatever characters it holds.
TEST(DesktopEntry, DesktopLauncherPassesTheArgumentsUnchanged)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    const QString touch = QStandardPaths::findExecutable("touch");
    if (gio.isEmpty() || touch.isEmpty())
        GTEST_SKIP() << "gio or touch is not installed";
    const QString dir = tometest::newScratchSubdir("launch");
    // Each becomes a file name, so none holds a slash.
    const std::vector<std::string> names = {"two words", "quote\"s 'single'", "$HOME;`id`|x&y", "back\\slash",
                                            "50% %f", "ñandú"};
    DesktopEntry entry;
    entry.name = "Launch test";
    // touch makes one file for each argument it gets, so the names found in the folder show what
    // arrived.
    entry.exec.push_back(touch.toStdString());
    for (const std::string& n : names)
        entry.exec.push_back(dir.toStdString() + "/" + n);
    const QString file = dir + "/launch.desktop";
    ASSERT_TRUE(platform::writeDesktopEntry(file.toStdString(), entry));
    QProcess p;
    // The launcher keeps its own files under a home of the test's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Kept apart from the folder of the launch, where files of the launcher would upset the count
    // at the end.
    const QString home = tometest::newScratchSubdir("launch-home");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    p.setProcessEnvironment(env);
    p.start(gio, {"launch", file});
    ASSERT_TRUE(p.waitForFinished(30000));
    // A launcher that fails to start the entry, as may happen without a desktop session, says
    // nothing about the quoting, so the test is skipped.
    if (p.exitCode() != 0)
        GTEST_SKIP() << "gio cannot launch here: " << p.readAllStandardError().toStdString();
    QElapsedTimer clock;
    clock.start();
    // gio may return before touch has done its work, so the folder is polled every 20 ms for up to
    // 10 seconds.
    while (clock.elapsed() < 10000 && QDir(dir).entryList(QDir::Files).size() < static_cast<int>(names.size()) + 1)
        QThread::msleep(20);
    for (const std::string& n : names)
        EXPECT_TRUE(QFileInfo::exists(dir + "/" + QString::fromStdString(n))) << n;
    // The one more is launch.desktop itself: six names make seven files. A larger count would mean
    // that an argument was broken up or expanded into further files here.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), static_cast<int>(names.size()) + 1);
}

// A file type's launcher: its types, out of the menus, the file as "%f".
TEST(DesktopEntry, FileTypeLauncherFields)
{
    const QString dir = tometest::newScratchSubdir("filetype");
    DesktopEntry entry;
    entry.name = "Vorta hypertext/ebook";
    entry.exec = {"/opt/Mis Libros/tomeviewer"};
    // Kept apart from exec because a percent sign in an argument is doubled, whereas this one must
    // reach the file as a bare %f, as the Exec check below shows.
    entry.fieldCode = "%f";
    entry.mimeTypes = {"application/x-nxh-ebook", "application/x-otro"};
    entry.noDisplay = true;
    const QString file = dir + "/tipo.desktop";
    ASSERT_TRUE(platform::writeDesktopEntry(file.toStdString(), entry));
    const QByteArray text = tometest::readFile(file);
    EXPECT_TRUE(text.contains("Exec=\"/opt/Mis Libros/tomeviewer\" %f\n")) << text.toStdString();
    // Every type ends with a semicolon, the last one too.
    EXPECT_TRUE(text.contains("MimeType=application/x-nxh-ebook;application/x-otro;\n")) << text.toStdString();
    const auto back = platform::readDesktopEntry(file.toStdString());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->exec, entry.exec) << "the field code expands to nothing";
    EXPECT_EQ(back->mimeTypes, entry.mimeTypes);
    EXPECT_TRUE(back->noDisplay);
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // A plain return and not a skip: the checks above have already run and their result should
    // count.
    if (validator.isEmpty())
        return;
    QProcess p;
    p.start(validator, {file});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

} // namespace desktopEntryTest
