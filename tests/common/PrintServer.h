#pragma once
// A print server of the test's own: cupsd with its configuration, spool,
// logs and socket in a temporary folder, reached through CUPS_SERVER by the
// test process and the programs it starts. Its queue writes each job it
// prints as a PDF file into OutputFolder() (cups-pdf, whose settings are
// read from a fixed system folder: the server runs in a private mount
// namespace where that folder is one of the test's). Nothing system-wide
// is started or changed; the server ends with the object.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tometest {

class PrintServer {
public:
    // Limits: the jobs the server keeps at once (0: no limit).
    explicit PrintServer(int maxJobs = 0);
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // Starts the server with its queue Queue() ready; false with the
    // reason in *why when this machine cannot run it (no cupsd, no
    // cups-pdf, no private mount namespace), which a test reports as a skip.
    bool Start(QString* why);
    // Stops the server, as when it goes down under a running program.
    void Stop();

    static QString Queue() { return QStringLiteral("tomepdf"); }
    QString OutputFolder() const;
    // Runs one of the server's administration commands (cupsreject,
    // cupsdisable, cupsenable, lpstat ...) on this server; its output,
    // or an empty string with *ok false when it failed.
    QString Admin(const QString& program, const QStringList& args, bool* ok = nullptr) const;
    // The PDF files the queue has written, by name.
    QStringList OutputFiles() const;
    // Waits until at least count files have come out and the queue is idle.
    bool WaitForOutput(int count, int limitMs);
    // The jobs the server holds that have not printed yet.
    int PendingJobs() const;
    // The server's error log, to say why something failed.
    QString Log() const;

private:
    QString Path(const QString& name) const;

    int m_maxJobs;
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QByteArray m_savedServer;
    bool m_hadServer = false;
};

} // namespace tometest
