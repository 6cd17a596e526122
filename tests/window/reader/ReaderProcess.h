#pragma once
// The reading program run as a user runs it: a process of its own on the
// test's display, with settings of its own. Its windows are found by their
// titles (xdotool) and answered with keys, as a user answers them.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace readerprocess {

// The reading program's file (empty when it is not built).
QString ProgramPath();

// Why the program cannot be run here (no program built, no xdotool); empty
// when it can.
QString WhyNotRunnable();

// The title of a window of the display.
QString WindowTitle(const QString& window);

class TReaderProcess {
public:
    // Starts the program with these arguments in that folder; through
    // `launcher` when given (a shell that then runs the program, which it
    // finds as its first argument after the script); with the settings
    // folder `config` when given, else one of its own. Its boxes say what
    // they show on its standard error.
    TReaderProcess(const QStringList& args, const QString& folder, const QString& launcher = QString(),
                   const QString& config = QString());
    ~TReaderProcess();
    TReaderProcess(const TReaderProcess&) = delete;
    TReaderProcess& operator=(const TReaderProcess&) = delete;

    bool Running() const;
    // How the program ended: empty while it runs, else by which signal or
    // with which exit code, and the end of what it wrote to its standard
    // error.
    QString HowItEnded();
    // The program's main window ("<book> - Tomescribe") once it shows.
    QString MainWindow(const QString& book, int limitMs = 30000);
    // The local socket the program takes requests of other programs on.
    QString RequestService() const { return m_runtime + QStringLiteral("/tomeviewer-NeedHelp"); }
    // Sends a request line to the program as another program does.
    bool Request(const QByteArray& line);
    // The first visible window of the program whose title matches the
    // pattern (a regular expression over the whole title), once it shows;
    // empty when none showed within the limit or the program ended.
    QString WaitForWindow(const QString& pattern, int limitMs = 30000);
    // The titles of the program's visible windows.
    QStringList WindowTitles() const;
    // Sends a key (xdotool's names: "Return", "Escape") to the window.
    void Press(const QString& window, const QString& key);
    // What the program wrote to its standard error so far.
    QString Errors();

private:
    QProcess m_process;
    QString m_runtime;
    QString m_errors;
};

} // namespace readerprocess
