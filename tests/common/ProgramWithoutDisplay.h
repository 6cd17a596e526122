// Starts one of the suite's programs where there is no display (none set,
// and one that nobody serves) and checks that it says so in one line, with
// how to run anyway, and ends with a failure code instead of an abort.
#pragma once

#include "TestEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace tometest {

inline void ExpectOneLineWithoutDisplay(const QString& programPath, const QString& programName)
{
    struct Case {
        const char* what;
        const char* display;
    } cases[] = {
        {"no display set", nullptr},
        {"a display nobody serves", ":87"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        env.insert(QStringLiteral("TOME_CONFIG_DIR"), newScratchSubdir(QStringLiteral("nodisplay")));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(programPath, {});
        ASSERT_TRUE(program.waitForFinished(60000)) << c.what;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.what << ": the toolkit aborted";
        EXPECT_EQ(program.exitCode(), 2) << c.what;
        const QString err = QString::fromLocal8Bit(program.readAllStandardError()).trimmed();
        EXPECT_FALSE(err.contains(QLatin1Char('\n'))) << c.what << ": " << err.toStdString();
        EXPECT_TRUE(err.startsWith(programName + QStringLiteral(": no display found"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("xvfb-run"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen"))) << err.toStdString();
    }
}

} // namespace tometest
