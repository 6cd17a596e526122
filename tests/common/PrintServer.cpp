/*
 * Runs a CUPS server of the test's own, with one PDF queue, in a temporary folder. Start writes
 * the settings, points this process and its children at the server's socket, launches the daemon
 * and adds the queue once the server answers. The other calls then reach that server through the
 * CUPS_SERVER variable or look straight into its folders. The destructor stops the daemon and puts
 * the variable back.
 */
#include "PrintServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tometest {

namespace {

// Administration programs such as cupsd often live in sbin folders that a user's PATH leaves out,
// so Tool searches here when PATH gives nothing.
const QStringList kSystemFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                                    QStringLiteral("/bin")};

QString Tool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, kSystemFolders);
    return found;
}

bool WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Compares byte counts, since a character outside ASCII takes more than one byte in UTF-8.
    return f.write(text.toUtf8()) == text.toUtf8().size();
}

// The PDF queue's description that comes with cups-pdf.
QString PdfQueueDescription()
{
    // The first file that exists wins, so the order is one of preference.
    for (const char* path : {"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd",
                             "/usr/share/ppd/cups-pdf/CUPS-PDF.ppd", "/usr/share/cups/model/CUPS-PDF.ppd"})
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

} // namespace

PrintServer::PrintServer(int maxJobs) : m_maxJobs(maxJobs), m_dir(QStringLiteral("/tmp/tome-cups-XXXXXX"))
{
    // The flag is needed because qgetenv gives an empty value both for an unset variable and for
    // one set to nothing.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_savedServer = qgetenv("CUPS_SERVER");
}

PrintServer::~PrintServer()
{
    Stop();
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_savedServer);
    else
        qunsetenv("CUPS_SERVER");
    // Null makes libcups go back to its default server, which it takes from the environment, so
    // the variable is restored first.
    cupsSetServer(nullptr);
}

QString PrintServer::Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

QString PrintServer::OutputFolder() const { return Path(QStringLiteral("out")); }

// Each failure writes its reason through `why`, which must not be null. Missing programs or rights
// are found before anything is changed; a later failure leaves the variable set and perhaps the
// daemon running, for the destructor to undo.
bool PrintServer::Start(QString* why)
{
    const QString cupsd = Tool(QStringLiteral("cupsd"));
    const QString unshare = Tool(QStringLiteral("unshare"));
    const QString backend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
    const QString description = PdfQueueDescription();
    if (cupsd.isEmpty() || Tool(QStringLiteral("lpadmin")).isEmpty() || Tool(QStringLiteral("lpstat")).isEmpty()) {
        *why = QStringLiteral("the print server is not installed (cups-daemon, cups-client)");
        return false;
    }
    if (!QFileInfo::exists(backend) || description.isEmpty()) {
        *why = QStringLiteral("the PDF queue of the print server is not installed (printer-driver-cups-pdf)");
        return false;
    }
    if (Tool(QStringLiteral("gs")).isEmpty()) {
        *why = QStringLiteral("the PDF queue needs Ghostscript (ghostscript)");
        return false;
    }
    // cups-pdf runs only as root and reads its settings from /etc/cups: the
    // server runs where that folder is the test's own.
    if (geteuid() != 0 || unshare.isEmpty()) {
        *why = QStringLiteral("the PDF queue runs only as root, in a mount namespace of the test's own (unshare)");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder for the print server");
        return false;
    }
    // The server's filters run as another user and read the spool below.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther);
    // WriteText makes no folders, and the bind mount needs "etc" to exist, so all of them are made
    // before the settings are written.
    for (const char* sub : {"root", "root/ppd", "spool", "spool/tmp", "cache", "state", "log", "out", "etc", "pdfspool"})
        QDir().mkpath(Path(QString::fromLatin1(sub)));
    const QString socket = Path(QStringLiteral("cups.sock"));
    // The only Listen line names a socket file in the test's folder, so no TCP port is taken and
    // the machine's own print server can run beside this one.
    QString conf = QStringLiteral("Listen %1\nLogLevel info\nMaxJobs %2\nWebInterface No\nBrowsing No\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                       .arg(socket)
                       .arg(m_maxJobs);
    const QString files = QStringLiteral("ServerRoot %1\nRequestRoot %2\nTempDir %2/tmp\nCacheDir %3\nStateDir %4\n"
                                         "AccessLog %5/access_log\nErrorLog %5/error_log\nPageLog %5/page_log\n"
                                         "Printcap %1/printcap\nSystemGroup root\n")
                              .arg(Path(QStringLiteral("root")), Path(QStringLiteral("spool")),
                                   Path(QStringLiteral("cache")), Path(QStringLiteral("state")),
                                   Path(QStringLiteral("log")));
    // Each file is named after its job's title, with the job's number.
    const QString pdf = QStringLiteral("Out %1\nAnonDirName %1\nSpool %2\nLog %3\nGrp root\nUserUMask 0000\n"
                                       "TitlePref 1\nLabel 2\n")
                            .arg(OutputFolder(), Path(QStringLiteral("pdfspool")), Path(QStringLiteral("log")));
    // The third file stands in "etc" because that folder is mounted over /etc/cups, where cups-pdf
    // looks for its settings.
    if (!WriteText(Path(QStringLiteral("root/cupsd.conf")), conf) ||
        !WriteText(Path(QStringLiteral("root/cups-files.conf")), files) ||
        !WriteText(Path(QStringLiteral("etc/cups-pdf.conf")), pdf)) {
        *why = QStringLiteral("the print server's settings cannot be written");
        return false;
    }
    // The variable reaches the tools that Admin starts as child processes; the call below does the
    // same for libcups within this process.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    cupsSetServer(socket.toLocal8Bit().constData());

    // The server ends with the test process, even one that aborts.
    m_daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Both streams share one file that Log reads back; Append keeps the opening for errors from
    // emptying it.
    m_daemon.setStandardOutputFile(Path(QStringLiteral("log/daemon.txt")));
    m_daemon.setStandardErrorFile(Path(QStringLiteral("log/daemon.txt")), QIODevice::Append);
    // The shell gets the "etc" folder as $0, cupsd as $1 and the two settings files as $2 and $3.
    // Private propagation keeps the mount invisible outside this namespace. A failed mount ends
    // the shell without starting cupsd. With exec and -f the server stays in the foreground as the
    // very process m_daemon holds, so its state and signals are the server's own.
    m_daemon.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                             QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("mount --bind \"$0\" /etc/cups && exec \"$1\" -f -c \"$2\" -s \"$3\""),
                             Path(QStringLiteral("etc")), cupsd, Path(QStringLiteral("root/cupsd.conf")),
                             Path(QStringLiteral("root/cups-files.conf"))});
    if (!m_daemon.waitForStarted(10000)) {
        *why = QStringLiteral("unshare did not start");
        return false;
    }
    const QDeadlineTimer deadline(30000);
    bool running = false;
    while (!deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        // The socket is looked for first, so that lpstat isn't started before there is anything to
        // ask.
        if (QFileInfo::exists(socket) && Admin(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &running).contains(
                                             QStringLiteral("scheduler is running")))
            break;
        // lpstat may succeed while it reports that the scheduler is not running; without this
        // reset, a wait that ran out could pass for an answer.
        running = false;
        QThread::msleep(100);
    }
    if (m_daemon.state() != QProcess::Running) {
        *why = QStringLiteral("the print server did not run in a mount namespace of its own: ") + Log();
        return false;
    }
    if (!running) {
        *why = QStringLiteral("the print server did not answer within 30 s: ") + Log();
        return false;
    }
    bool added = false;
    // After -p, the option -E enables the queue and lets it accept jobs; before it, -E would ask
    // for encryption instead.
    Admin(QStringLiteral("lpadmin"),
          {QStringLiteral("-p"), Queue(), QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
           QStringLiteral("-P"), description},
          &added);
    if (!added) {
        *why = QStringLiteral("the PDF queue could not be added: ") + Log();
        return false;
    }
    return true;
}

void PrintServer::Stop()
{
    // Makes a second call harmless, as when a test stops the server and the destructor does so
    // again.
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // The server gets 20 seconds to end in order before it is killed; the wait after the kill
    // collects the ended process.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(20000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

// Blocks until the tool ends, or kills it after 30 seconds. The text returned holds its standard
// output followed by its errors, whatever the outcome; `ok` may be null.
QString PrintServer::Admin(const QString& program, const QStringList& args, bool* ok) const
{
    QProcess tool;
    tool.start(Tool(program), args);
    const bool done = tool.waitForFinished(30000);
    if (!done) {
        tool.kill();
        tool.waitForFinished(5000);
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first. A
    // tool that could not start makes `done` false.
    if (ok)
        *ok = done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError());
}

QStringList PrintServer::OutputFiles() const
{
    QStringList files;
    const QDir out(OutputFolder());
    for (const QString& name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        files << out.filePath(name);
    return files;
}

int PrintServer::PendingJobs() const
{
    bool ok = false;
    const QString jobs = Admin(QStringLiteral("lpstat"), {QStringLiteral("-o"), Queue()}, &ok);
    // lpstat prints one line per job, and skipping empty parts keeps the final line break from
    // counting as another. A failed query gives -1, which no caller can mistake for an empty
    // queue.
    return ok ? static_cast<int>(jobs.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : -1;
}

bool PrintServer::WaitForOutput(int count, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        // A file may show up before its job has finished, so the queue must be empty too. The
        // folder is checked first, which saves running lpstat until enough files are there.
        if (OutputFiles().size() >= count && PendingJobs() == 0)
            return true;
        QThread::msleep(200);
    }
    return false;
}

QString PrintServer::Log() const
{
    QString text;
    for (const char* name : {"log/daemon.txt", "log/error_log"}) {
        QFile f(Path(QString::fromLatin1(name)));
        // Takes the last 3000 bytes of each log, where the latest messages stand, and passes over
        // a log that doesn't exist yet.
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(f.readAll().right(3000));
    }
    return text;
}

} // namespace tometest
