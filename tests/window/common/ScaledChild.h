#pragma once
// A window test on a scaled screen. The toolkit reads the screen's scale
// (QT_SCALE_FACTOR) once, when the application object is made, so the
// test runs again in a process of its own: the same test executable, the
// same test alone, with the scale and a virtual screen of 1280 x 900 of
// the program's pixels (so 1600 x 1125 screen pixels at 1.25). The child
// does the test's work; the parent waits for it, with a deadline, and
// fails with what the child printed when the child failed.
#include "WindowTest.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace tometest {

// The variable that tells a child its scale.
inline const char* ScaledChildVariable() { return "TOME_SCALED_CHILD"; }

// True in the child, where the test does its work.
inline bool InScaledChild() { return qEnvironmentVariableIsSet(ScaledChildVariable()); }

// Runs the running test again in a child at the scale ("1.25"), with the
// further variables set (XCURSOR_SIZE...) and the ones named in `unset`
// taken away. Fails the test with the child's output when the child
// failed, did not end within four minutes, or ran no test; skips it with
// the child's reason when the child skipped.
inline void RunScaledChild(const QString& scale, const QMap<QString, QString>& extra = {},
                           const QStringList& unset = {})
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    const QString name = QString::fromUtf8(test->test_suite_name()) + "." + QString::fromUtf8(test->name());
    bool ok = false;
    const double factor = scale.toDouble(&ok);
    ASSERT_TRUE(ok && factor > 0) << "no scale " << scale.toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : unset)
        env.remove(variable);
    env.insert(QString::fromLatin1(ScaledChildVariable()), scale);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    env.insert(QStringLiteral("TOME_TEST_SCREEN"), QStringLiteral("%1x%2")
                                                     .arg(std::lround(1280 * factor))
                                                     .arg(std::lround(900 * factor)));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        env.insert(it.key(), it.value());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    ASSERT_TRUE(child.waitForStarted(30000)) << "the child at the scale " << scale.toStdString() << " did not start";
    QByteArray output;
    const bool ended = waitUntil(
        [&] {
            output += child.readAll();
            return child.state() == QProcess::NotRunning;
        },
        240000);
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    output += child.readAll();
    const std::string said = output.toStdString();
    ASSERT_TRUE(ended) << "the child at the scale " << scale.toStdString() << " did not end in four minutes:\n" << said;
    if (output.contains("[  SKIPPED ] 1 test"))
        GTEST_SKIP() << "at the scale " << scale.toStdString() << ":\n" << said;
    ASSERT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains("[  PASSED  ] 1 test."))
        << "at the scale " << scale.toStdString() << ":\n" << said;
}

} // namespace tometest
