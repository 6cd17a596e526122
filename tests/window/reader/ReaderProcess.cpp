/*
 * Starts the reading program as a child process and drives it only from outside: its windows
 * through xdotool, its requests through a local socket, its messages through standard error. The
 * constructor builds the child's environment and launches it, and the other methods work on that
 * one process until the destructor ends it. The runtime folder made at the start is also where
 * Request() finds the socket, and the error text gathered by Errors() feeds HowItEnded().
 */
#include "ReaderProcess.h"

#include "TestEnv.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace readerprocess {

QString WindowTitle(const QString& window) { return tometest::windowTitle(window); }

QString WhyNotRunnable()
{
#ifndef TOMEVIEWER_PATH
    return QStringLiteral("the reading program is not built");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed");
    return {};
#endif
}

QString ProgramPath()
{
#ifdef TOMEVIEWER_PATH
    return QStringLiteral(TOMEVIEWER_PATH);
#else
    return {};
#endif
}

TReaderProcess::TReaderProcess(const QStringList& args, const QString& folder, const QString& launcher,
                               const QString& config)
{
#ifdef TOMEVIEWER_PATH
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // xdotool sees X11 windows only, so the child must not pick another Qt platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TOME_CONFIG_DIR"),
               config.isEmpty() ? tometest::newScratchSubdir(QStringLiteral("readerconfig")) : config);
    env.insert(QStringLiteral("TOME_MSGBOX_ECHO"), QStringLiteral("1"));
    env.remove(QStringLiteral("TOME_MSGBOX_FAIL_UNANSWERED"));
    // A runtime folder of its own: its request socket is found there.
    m_runtime = tometest::newScratchSubdir(QStringLiteral("readerruntime"));
    // The XDG rules ask for a runtime folder that its owner alone can enter (mode 0700).
    QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder);
    // Another build of the program (an older one, to see a test fail
    // before a change) may be named in TOME_TEST_READER.
    const QString program = qEnvironmentVariableIsEmpty("TOME_TEST_READER") ? QStringLiteral(TOMEVIEWER_PATH)
                                                                           : qEnvironmentVariable("TOME_TEST_READER");
    // A launcher gets only `args`, so the caller must have put the program's path in them;
    // `program` is not passed on.
    if (launcher.isEmpty())
        m_process.start(program, args);
    else
        m_process.start(launcher, args);
    m_process.waitForStarted(30000);
#else
    (void)args;
    (void)folder;
    (void)launcher;
    (void)config;
#endif
}

TReaderProcess::~TReaderProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

// QProcess learns of the child's end while it handles events or waits, so this can lag a little
// behind.
bool TReaderProcess::Running() const { return m_process.state() == QProcess::Running; }

QString TReaderProcess::HowItEnded()
{
    if (m_process.state() == QProcess::Running)
        return {};
    m_process.waitForFinished(10000);
    QString how = m_process.exitStatus() == QProcess::CrashExit
                      ? QStringLiteral("ended by a signal (%1)").arg(m_process.exitCode())
                      : QStringLiteral("ended with the exit code %1").arg(m_process.exitCode());
    return how + QStringLiteral("; its last words:\n") + Errors().right(6000);
}

QString TReaderProcess::MainWindow(const QString& book, int limitMs)
{
    // Escaped because the name becomes part of a pattern: "libro.nxh" turns into "libro\.nxh",
    // whose dot matches a dot alone.
    return WaitForWindow(QRegularExpression::escape(book) + QStringLiteral(" - Tomescribe"), limitMs);
}

QString TReaderProcess::WaitForWindow(const QString& pattern, int limitMs)
{
    return tometest::waitForWindowOf(m_process, pattern, limitMs);
}

bool TReaderProcess::Request(const QByteArray& line)
{
    QLocalSocket socket;
    socket.connectToServer(RequestService());
    if (!socket.waitForConnected(10000))
        return false;
    socket.write(line);
    socket.flush();
    // The flush may already have sent everything; the wait then returns false with nothing left to
    // write, so an empty buffer counts as written too.
    const bool written = socket.waitForBytesWritten(10000) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    // The socket may have closed at once, and waiting on an unconnected socket is an error in Qt.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(10000);
    return written;
}

QStringList TReaderProcess::WindowTitles() const
{
    QStringList titles;
    for (const QString& window : tometest::visibleWindowsOf(m_process.processId()))
        titles << WindowTitle(window);
    return titles;
}

void TReaderProcess::Press(const QString& window, const QString& key)
{
    // The key is sent without naming a window and lands wherever the focus is, so the focus must
    // have arrived first.
    tometest::xdotoolOutput({"windowfocus", "--sync", window});
    tometest::xdotoolOutput({"key", "--clearmodifiers", key});
}

QString TReaderProcess::Errors()
{
    // Reading empties the process's buffer, so the text is added up here and each call returns all
    // of it from the start.
    m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_errors;
}

} // namespace readerprocess
