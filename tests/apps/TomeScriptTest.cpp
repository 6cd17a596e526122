// scripts/tome run with stand-ins for the build tools and the program: it
// says at once when there is no display, and it opens the examples book
// without writing it again.
#include "TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <map>

namespace tomeScriptTest {

namespace {

std::string S(const QString& text) { return text.toUtf8().toStdString(); }

void WriteScript(const QString& path, const QByteArray& body)
{
    tometest::writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// A folder with stand-ins: every package counts as installed, cmake notes
// that it ran, and the program notes its arguments.
class TomeScript : public ::testing::Test {
protected:
    TomeScript()
    {
        dir = tometest::newScratchSubdir(QString::fromUtf8(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        build = dir + "/build";
        WriteScript(dir + "/bin/dpkg-query", "echo 'install ok installed'\n");
        WriteScript(dir + "/bin/cmake", "echo \"cmake $*\" >> '" + (dir + "/cmake.log").toUtf8() + "'\n");
        WriteScript(build + "/apps/tomescribe/tomescribe",
                    "printf '%s\\n' \"$@\" > '" + (dir + "/started.log").toUtf8() + "'\n");
        // The book writer of the build, which an earlier script ran itself.
        QFile::link(QStringLiteral(TOME_MAKE_DEMO_BOOK), build + "/apps/tomescribe/make-demo-book");
    }

    // Runs the script; its exit code, or -1 when it did not end in time.
    int Run(const QStringList& unset, const std::map<QString, QString>& set)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : unset)
            env.remove(name);
        env.insert(QStringLiteral("PATH"), dir + "/bin:/usr/bin:/bin");
        env.insert(QStringLiteral("TOME_BUILD_DIR"), build);
        for (const auto& [name, value] : set)
            env.insert(name, value);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("/bin/bash"), {QStringLiteral(TOME_SCRIPT), QStringLiteral("run")});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }

    QString dir;
    QString build;
    QString errors;
};

TEST_F(TomeScript, WithoutADisplayItSaysSoBeforeBuilding)
{
    const int code = Run({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {});
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "ends at once";
    EXPECT_TRUE(errors.contains(QStringLiteral("no display"))) << S(errors);
    EXPECT_TRUE(errors.contains(QStringLiteral("xvfb-run"))) << "says how to run anyway: " << S(errors);
    EXPECT_EQ(errors.trimmed().count('\n'), 0) << "one line: " << S(errors);
    EXPECT_FALSE(QFile::exists(dir + "/cmake.log")) << "nothing was built";
    EXPECT_FALSE(QFile::exists(dir + "/started.log"));
}

TEST_F(TomeScript, ASecondRunOpensTheBookWithTheFirstRunsEdits)
{
    // The book that the build left beside the program, changed by its user.
    const QString book = build + "/apps/tomescribe/es_nxh/demoTSC.nxh";
    const QByteArray edited("un libro que su usuario ya cambió");
    tometest::writeFile(book, edited);
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(Run({"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {{"DISPLAY", ":99"}}), 0) << S(errors);
        EXPECT_TRUE(QFile::exists(dir + "/cmake.log")) << "built first";
        EXPECT_EQ(tometest::readFile(dir + "/started.log").toStdString(), S(book) + "\n") << "run " << run;
        EXPECT_EQ(tometest::readFile(book).toStdString(), edited.toStdString()) << "run " << run;
    }
}

} // namespace

} // namespace tomeScriptTest
