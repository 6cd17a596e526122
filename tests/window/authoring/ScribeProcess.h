#pragma once
// The authoring program run as a user runs it, in a process of its own,
// with the settings and the temporary folder given: its windows found on
// the display, its boxes answered by keys, what they say read from its
// standard error.
#include "TestEnv.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace scribeprocess {

#ifdef TOMESCRIBE_PATH

inline const QString kMainTitle = QStringLiteral(".* - Tomescribe.*");

// The authoring program as a user runs it, with the settings and the
// temporary folder given; its boxes say what they show on its standard
// error.
class TScribe {
public:
    // With a launcher, the program is run through it (the program's
    // path its first argument).
    // `childSetup` runs in the child before the program starts (a limit
    // the system may set, for one).
    TScribe(const QStringList& args, const QString& config, const QString& temp, const QString& launcher = QString(),
            const std::function<void()>& childSetup = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TOME_CONFIG_DIR"), config);
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("TOME_MSGBOX_ECHO"), QStringLiteral("1"));
        env.remove(QStringLiteral("TOME_MSGBOX_FAIL_UNANSWERED"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (childSetup)
            m_process.setChildProcessModifier(childSetup);
        // Another build of the program (an older one, to see the test fail
        // before a change) may be named in TOME_TEST_SCRIBE.
        const QString program = qEnvironmentVariableIsEmpty("TOME_TEST_SCRIBE") ? QStringLiteral(TOMESCRIBE_PATH)
                                                                               : qEnvironmentVariable("TOME_TEST_SCRIBE");
        if (launcher.isEmpty())
            m_process.start(program, args);
        else
            m_process.start(launcher, QStringList{program} + args);
        m_process.waitForStarted(30000);
    }
    ~TScribe() { Kill(); }
    TScribe(const TScribe&) = delete;
    TScribe& operator=(const TScribe&) = delete;

    bool Running() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }
    // How the program ended (for a failure's message).
    QString HowItEnded() const
    {
        if (m_process.state() != QProcess::NotRunning)
            return QStringLiteral("running");
        return m_process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed (killed by a signal)")
                                                             : QStringLiteral("exit code %1").arg(m_process.exitCode());
    }
    void Kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    QStringList Windows() const { return Running() ? tometest::visibleWindowsOf(m_process.processId()) : QStringList{}; }
    QStringList Titles() const
    {
        QStringList titles;
        for (const QString& w : Windows())
            titles << tometest::windowTitle(w);
        return titles;
    }
    QString Said()
    {
        m_process.waitForReadyRead(20);
        m_said += QString::fromUtf8(m_process.readAll());
        return m_said;
    }

    // Answers the boxes as they come, each with the key that `answer` gives
    // for what the box says (an empty key: the box is left open and the
    // wait ends), until the main window stands alone (with `untilLeft`,
    // only until a box is left open); false when that did not happen within
    // the limit.
    bool AnswerBoxes(const std::function<QString(const QString&)>& answer, bool untilLeft = false,
                     int limitMs = 60000)
    {
        const QRegularExpression mainTitle(QRegularExpression::anchoredPattern(kMainTitle));
        bool left = false;
        const bool done = tometest::waitUntil(
            [&] {
                if (!Running())
                    return true;
                QString other;
                bool main = false;
                for (const QString& w : Windows()) {
                    if (mainTitle.match(tometest::windowTitle(w)).hasMatch())
                        main = true;
                    else
                        other = w;
                }
                if (other.isEmpty())
                    return main && !untilLeft;
                const QString said = Said();
                const QString key = tometest::windowTitle(other) == QLatin1String("Welcome")
                    ? QStringLiteral("Escape")
                    : answer(said.mid(said.lastIndexOf(QLatin1String("MessageBox "))));
                if (key.isEmpty()) {
                    left = true;
                    return true;
                }
                tometest::keysTo(other, {key});
                tometest::waitUntil([&] { return !Windows().contains(other); }, 10000);
                return false;
            },
            limitMs);
        return done && (left || Running());
    }
    QString MainWindow() const
    {
        const QRegularExpression mainTitle(QRegularExpression::anchoredPattern(kMainTitle));
        for (const QString& w : Windows())
            if (mainTitle.match(tometest::windowTitle(w)).hasMatch())
                return w;
        return {};
    }

private:
    QProcess m_process;
    QString m_said;
};

#endif

} // namespace scribeprocess
