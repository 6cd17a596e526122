#pragma once
// Small python3 programs that tests run as servers on the loopback. Each
// prints the port it listens on as its first line.
//
// The system's python3 (/usr/bin/python3) comes first: it has the modules
// of the Debian packages the setup installs, and starts without the
// wrappers a per-user installation puts in front of its own. A machine
// without python3 (or without a module the script needs) skips the test;
// a python3 that is there but gives no port fails the test with what it
// printed. A loaded machine may start it slowly, so the wait is long; it
// is a deadline for a server that will never answer, not a measure.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tometest {

// The python3 to run, able to import every module named; empty when none is.
inline QString pythonProgram(const QStringList& modules = {})
{
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
        if (python.isEmpty() || !QStandardPaths::findExecutable(python).size())
            continue;
        if (modules.isEmpty() ||
            QProcess::execute(python, {"-c", "import " + modules.join(QStringLiteral(", "))}) == 0)
            return python;
    }
    return {};
}

// Waits for the started server's first line and reads its port from it.
// False, with a test failure that shows what the program printed, when
// the program did not start or ended or stayed silent for two minutes.
inline bool awaitPort(QProcess& process, int& port, int limitMs = 120000)
{
    port = 0;
    if (process.waitForStarted(limitMs)) {
        while (!process.canReadLine() && process.state() == QProcess::Running && process.waitForReadyRead(limitMs)) {
        }
        if (process.canReadLine())
            port = QString::fromLatin1(process.readLine()).trimmed().toInt();
    }
    if (port > 0)
        return true;
    ADD_FAILURE() << "the loopback server gave no port: "
                  << QString::fromLocal8Bit(process.readAllStandardError()).toStdString()
                  << QString::fromLocal8Bit(process.readAllStandardOutput()).toStdString();
    return false;
}

} // namespace tometest
