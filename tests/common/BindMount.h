#pragma once
// A FUSE file system of the test's own: bindfs shows a folder under
// another, with the options given (--chmod-ignore: a file system that
// ignores changes of mode). The mount's program runs in the foreground as
// the test's child, so the test can end it as a crash would: the mount
// then answers ENOTCONN, as a FUSE mount whose program died does. Where
// bindfs or /dev/fuse is missing it says why not.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <fstream>
#include <string>
#include <unistd.h>

namespace tometest {

class TBindMount {
public:
    TBindMount(const QString& source, const QString& mountPoint, const QStringList& options)
        : m_mountPoint(QDir(mountPoint).absolutePath())
    {
        QDir().mkpath(source);
        QDir().mkpath(m_mountPoint);
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty()) {
            m_why = "bindfs is not installed";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = "no /dev/fuse here (FUSE is not available)";
            return;
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(bindfs, QStringList{QStringLiteral("-f")} + options + QStringList{source, m_mountPoint});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && m_process.state() != QProcess::NotRunning && !IsMounted())
            QThread::msleep(20);
        if (!IsMounted()) {
            m_process.kill();
            m_process.waitForFinished(5000);
            m_why = "bindfs did not mount: " + QString::fromLocal8Bit(m_process.readAll()).toStdString();
            return;
        }
        m_mounted = true;
    }
    ~TBindMount()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
        if (IsMounted())
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
    }
    TBindMount(const TBindMount&) = delete;
    TBindMount& operator=(const TBindMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

    // The mount's program dies: the file system stays mounted and answers
    // no more.
    void KillProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    bool IsMounted() const
    {
        std::ifstream mounts("/proc/self/mountinfo");
        const std::string where = " " + m_mountPoint.toStdString() + " ";
        for (std::string line; std::getline(mounts, line);)
            if (line.find(where) != std::string::npos && line.find(" - fuse") != std::string::npos)
                return true;
        return false;
    }

    QString m_mountPoint;
    QProcess m_process;
    std::string m_why;
    bool m_mounted = false;
};

} // namespace tometest
