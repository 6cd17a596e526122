// File types of the desktop for this user: a registration that the
// desktop's own tools read back (gio, xdg-mime, desktop-file-validate),
// removal that spares another program's type, the verb table, the
// 1539-byte settings file, copies in the settings store, and the checks
// on the program a registration names. Tests that need a tool skip
// without it.
#include "TestEnv.h"
#include "foundation/u3Utils_settings.h"
#include "platform/DesktopEntry.h"
#include "platform/MessageBox.h"
#include "tools/uATShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <string>

namespace shellTypesTest {

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Sends HOME and the XDG folders to a scratch folder named after the running test, so that
// registrations and the desktop tools started from here work on files of the test's own.
class ShellTypesTest : public ::testing::Test {
protected:
    ShellTypesTest()
    {
        // Google Test builds the fixture inside the running test, so its name is already known in
        // the constructor.
        root = tometest::newScratchSubdir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        env.set("HOME", root + "/home");
        env.set("XDG_DATA_HOME", root + "/home/.local/share");
        env.set("XDG_CONFIG_HOME", root + "/home/.config");
        QDir().mkpath(root + "/home/.local/share");
        program = root + "/bin/tomeviewer";
        tometest::writeFile(program, "#!/bin/sh\n");
        // Registration refuses a program that is missing or not executable, so the script needs
        // the execute right although no test runs it.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The extension is given in capitals and without its dot on purpose; SetExtension turns it
    // into ".nxh". KeyName becomes the file name of the launcher and of the MIME package, so
    // Launcher has to change along with it.
    void Fill(TATShell& shell)
    {
        shell.SetExtension("NXH");
        shell.KeyName = "tomeviewer-books";
        shell.TypeName = "Vorta hypertext/ebook";
        shell.IconPath = "tomeviewer";
        shell.PathToApp = S(program);
        shell.OwnName = "tomeviewer";
    }
    std::string Launcher() { return S(root + "/home/.local/share/applications/tomeviewer-books.desktop"); }
    // Both output streams are joined, since the tools may complain on either. Callers look the
    // tool up first: if the process did not start, the exit code tells nothing.
    static QString Run(const QString& tool, const QStringList& args, int* code = nullptr)
    {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(30000);
        if (code)
            *code = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
    tometest::ScopedEnv env;
    // Answers message boxes from a queue and records them, so a test can also check that no
    // question was asked.
    platform::MessageBoxAnswerer boxes;
    QString root;
    QString program;
};

TEST_F(ShellTypesTest, DesktopToolsReadTheRegistration)
{
    TATShell shell;
    Fill(shell);
    EXPECT_EQ(shell.Extension(), ".nxh");
    ASSERT_TRUE(shell.RegisterExtension());

    // The second object gets nothing but the extension. What it knows afterwards was read back
    // from the files the first one wrote.
    TATShell again;
    again.SetExtension(".nxh");
    EXPECT_EQ(again.KeyName, "tomeviewer-books");
    EXPECT_EQ(again.PathToApp, S(program));
    EXPECT_EQ(again.TypeName, "Vorta hypertext/ebook");
    EXPECT_EQ(again.GetAssociatedProgram(), S(program));

    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (validate.isEmpty()) {
        // The skip leaves the whole test, so without the validator the checks with gio and
        // xdg-mime do not run either.
        GTEST_SKIP() << "desktop-file-validate is not installed";
    } else {
        int code = -1;
        const QString out = Run(validate, {QString::fromStdString(Launcher())}, &code);
        EXPECT_EQ(code, 0) << S(out);
        EXPECT_FALSE(out.contains("error")) << S(out);
    }
    const QString gio = QStandardPaths::findExecutable("gio");
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    // gio recognises types from the database that update-mime-database compiles, so the package
    // file alone would not be enough.
    if (gio.isEmpty() || xdgMime.isEmpty() || QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "gio, xdg-mime or update-mime-database is not installed";
    // The content says nothing about the type; the answer has to come from the registered "*.nxh"
    // pattern.
    tometest::writeFile(root + "/libro.nxh", "x");
    EXPECT_TRUE(Run(gio, {"info", "-a", "standard::content-type", root + "/libro.nxh"})
                    .contains("application/x-nxh-ebook"));
    EXPECT_EQ(S(Run(xdgMime, {"query", "default", "application/x-nxh-ebook"})), "tomeviewer-books.desktop");
}

TEST_F(ShellTypesTest, RemovalSparesAnotherProgramsType)
{
    TATShell shell;
    Fill(shell);
    ASSERT_TRUE(shell.RegisterExtension());
    // another program's type and launcher for the same files
    const QString data = root + "/home/.local/share";
    // Claims the same "*.nxh" pattern under another type, so both programs compete for the same
    // files.
    tometest::writeFile(data + "/mime/packages/otro.xml",
                        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/"
                        "shared-mime-info\"><mime-type type=\"application/x-otro\"><glob pattern=\"*.nxh\"/>"
                        "</mime-type></mime-info>\n");
    platform::DesktopEntry other;
    other.name = "Otro";
    other.exec = {"/usr/bin/otro"};
    other.fieldCode = "%f";
    other.mimeTypes = {"application/x-otro"};
    ASSERT_TRUE(platform::writeDesktopEntry(S(data + "/applications/otro.desktop"), other));

    // a removal asked for the other program's key name touches nothing
    TATShell foreign;
    foreign.SetExtension(".nxh");
    // Set after SetExtension, which fills KeyName from the existing registration. With "otro" the
    // launcher and package names would be exactly those of the other program.
    foreign.KeyName = "otro";
    foreign.OwnName = "tomeviewer";
    foreign.UnregisterExtension(true, false);
    EXPECT_TRUE(QFile::exists(data + "/applications/otro.desktop"));
    EXPECT_TRUE(QFile::exists(data + "/mime/packages/otro.xml"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Launcher())));

    // without deleting the type only the default goes
    shell.UnregisterExtension(false, false);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Launcher())));
    // The default was the one thing written there, so the file goes with it and is not left behind
    // empty.
    EXPECT_FALSE(QFile::exists(root + "/home/.config/mimeapps.list"));

    shell.UnregisterExtension(true, true);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Launcher())));
    EXPECT_FALSE(QFile::exists(data + "/mime/packages/tomeviewer-books.xml"));
    EXPECT_TRUE(QFile::exists(data + "/applications/otro.desktop"));
    EXPECT_TRUE(QFile::exists(data + "/mime/packages/otro.xml"));
    // With its own launcher gone, the lookup falls to the other program that handles the
    // extension, taken from the Exec line written above.
    EXPECT_EQ(shell.GetAssociatedProgram(), "/usr/bin/otro");
}

TEST_F(ShellTypesTest, VerbTable)
{
    struct Case {
        const char* commands;
        TATShell::TParamPos pos;
        std::vector<std::string> execs; // the actions' Exec lines
        const char* readBack;
    };
    const std::string p = S(program);
    // A verb is "name|parameters" closed by a comma; text after the last comma is dropped, as
    // "Otro" shows. ppBefore puts the parameters ahead of %f and ppAfter behind it. Reading back
    // takes %f out again, so "/p %f" returns as "/p " and the blank stays before the comma. In the
    // last row shell characters are quoted: the quoting rule writes "$" as "\$", and the string
    // rule of desktop files doubles that backslash.
    const Case cases[] = {
        {"Imprimir|/p,", TATShell::ppBefore, {p + " /p %f"}, "Imprimir|/p ,"},
        {"Imprimir|/p,", TATShell::ppAfter, {p + " %f /p"}, "Imprimir|/p,"},
        {"Imprimir|/p", TATShell::ppBefore, {}, ""},         // no final comma: no verb
        {"Ver|,Imprimir|/p,Otro", TATShell::ppBefore, {p + " %f", p + " /p %f"}, "Ver|,Imprimir|/p ,"},
        {"Mal|$(rm -rf ~) `x`,", TATShell::ppBefore, {p + " \"\\\\$(rm\" -rf \"~)\" \"\\\\`x\\\\`\" %f"},
         "Mal|$(rm -rf ~) `x` ,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        // The launcher of the previous case is still there. A new registration has to replace its
        // actions, which the case without a verb checks by expecting none.
        TATShell shell;
        Fill(shell);
        shell.ShellCommands = c.commands;
        shell.ParamPos = c.pos;
        ASSERT_TRUE(shell.RegisterExtension());
        std::vector<std::string> execs;
        // The launcher's main group has an Exec line too; the flag limits the collection to the
        // groups of the actions.
        bool inAction = false;
        for (const QByteArray& line : tometest::readFile(QString::fromStdString(Launcher())).split('\n')) {
            if (line.startsWith('['))
                inAction = line.startsWith("[Desktop Action ");
            else if (inAction && line.startsWith("Exec="))
                execs.push_back(line.mid(5).toStdString());
        }
        EXPECT_EQ(execs, c.execs);
        TATShell back;
        back.SetExtension(".nxh");
        EXPECT_EQ(back.ShellCommands, c.readBack);
    }
}

TEST_F(ShellTypesTest, SettingsFileRoundTrip)
{
    TATShell shell;
    Fill(shell);
    shell.ShowInNew = true;
    shell.QuickView = true;
    shell.ParamPos = TATShell::ppAfter;
    // 312 characters, more than the 255 that a field with a one-byte length can hold.
    shell.ShellCommands = "Imprimir|/p," + std::string(300, 'x');
    const QString file = root + "/tipo.dat";
    ASSERT_TRUE(shell.SaveToFile(S(file)));
    const QByteArray bytes = tometest::readFile(file);
    // Six fields of 256 bytes, a length byte and up to 255 characters each, plus three single
    // bytes: 6 * 256 + 3 = 1539. Four fields come first, then the byte at 1024, then the fields at
    // 1025 and 1281, and the last two bytes are the flags.
    ASSERT_EQ(bytes.size(), 1539);
    // 0x10 is the length of the name, 16 characters.
    EXPECT_EQ(bytes.mid(0, 17), QByteArray("\x10tomeviewer-books"));
    EXPECT_EQ(bytes.mid(256, 5), QByteArray("\x04.nxh"));
    EXPECT_EQ(bytes[1024], '\x01');
    // Plain char may be signed, in which case 255 would compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1281]), 255u); // cut to 255
    EXPECT_EQ(bytes[1537], '\x01');
    EXPECT_EQ(bytes[1538], '\x01');

    TATShell loaded;
    // The file itself is readable; the answer depends on whether the type is registered, and the
    // same call succeeds after RegisterExtension.
    EXPECT_FALSE(loaded.LoadFromFile(S(file))); // nothing registered yet
    ASSERT_TRUE(shell.RegisterExtension());
    EXPECT_TRUE(loaded.LoadFromFile(S(file)));
    EXPECT_EQ(loaded.KeyName, "tomeviewer-books");
    EXPECT_TRUE(loaded.ShowInNew);
    EXPECT_TRUE(loaded.QuickView);

    boxes.answerNext(platform::msgresult::Ok);
    EXPECT_FALSE(loaded.LoadFromFile(S(root + "/no/such/file")));
    // One box in all, so the earlier false about the missing registration was given without a
    // message.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Could not open " + S(root) + "/no/such/file");
}

TEST_F(ShellTypesTest, ProgramChecks)
{
    const QString data = root + "/home/.local/share";
    TATShell shell;
    Fill(shell);
    // relative, missing, or not executable: nothing is written
    for (const std::string& path : {std::string("tomeviewer"), S(root) + "/bin/none", S(root) + "/plain"}) {
        // Exists but has no execute right, which is what the third path tries.
        tometest::writeFile(root + "/plain", "x");
        shell.PathToApp = path;
        EXPECT_FALSE(shell.RegisterExtension()) << path;
    }
    // The checks on the path come before any question, so a path that cannot work does not bother
    // the user.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Launcher())));

    // a program outside the suite needs a yes
    const QString foreign = root + "/bin/otro";
    tometest::writeFile(foreign, "#!/bin/sh\n");
    QFile::setPermissions(foreign, QFile::ReadOwner | QFile::ExeOwner);
    Fill(shell);
    shell.PathToApp = S(foreign);
    // Cleared so that the count at the end covers the two tries below: one question each, the
    // earlier No not being remembered.
    boxes.clearShown();
    boxes.answerNext(platform::msgresult::No);
    EXPECT_FALSE(shell.RegisterExtension());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Launcher())));
    boxes.answerNext(platform::msgresult::Yes);
    EXPECT_TRUE(shell.RegisterExtension());
    EXPECT_EQ(boxes.shown().size(), 2u);
    // a key name that is not a plain file name
    Fill(shell);
    // The key name is used as a file name, and this one would climb out of the applications
    // folder. Fill has put the suite's own program back, so the refusal can be due to the name
    // alone.
    shell.KeyName = "../../x";
    EXPECT_FALSE(shell.RegisterExtension());
}

TEST_F(ShellTypesTest, CopyInTheSettingsStore)
{
    TATShell shell;
    Fill(shell);
    shell.ShellCommands = "Imprimir|/p,";
    ASSERT_TRUE(shell.RegisterExtension());
    ASSERT_TRUE(shell.SaveToKey("shellcopies"));
    shell.UnregisterExtension(true, false);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Launcher())));

    TATShell restored;
    // Nothing is registered for the extension at this point, so the values checked below come from
    // the copy.
    restored.SetExtension(".nxh");
    restored.OwnName = "tomeviewer";
    // The key is accepted with or without the final backslash. Restoring also registers the type
    // again, which brings the launcher back.
    EXPECT_TRUE(restored.RestoreFromKey("shellcopies\\"));
    EXPECT_EQ(restored.KeyName, "tomeviewer-books");
    EXPECT_EQ(restored.ShellCommands, "Imprimir|/p ,");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Launcher())));

    // no copy: nothing changes
    TATShell none;
    none.SetExtension(".ftpc");
    none.TypeName = "sin copia";
    EXPECT_FALSE(none.RestoreFromKey("shellcopies"));
    EXPECT_EQ(none.TypeName, "sin copia");

    // a copy whose program is gone restores nothing
    WriteSetting("shellcopies\\.ftpc", "Extension", ".ftpc");
    WriteSetting("shellcopies\\.ftpc", "KeyName", "tomeviewer-ftpc");
    WriteSetting("shellcopies\\.ftpc", "TypeName", "x");
    WriteSetting("shellcopies\\.ftpc", "IconPath", "x");
    WriteSetting("shellcopies\\.ftpc", "PathToApp", "/no/such/program");
    EXPECT_FALSE(none.RestoreFromKey("shellcopies"));
    EXPECT_FALSE(QFile::exists(root + "/home/.local/share/applications/tomeviewer-ftpc.desktop"));
}

} // namespace

} // namespace shellTypesTest
