/*
 * Receives one-line macros over a local socket and turns them into book links. Listen sets up the
 * server, Accept wires each client to Read, and Read gathers bytes until a line is complete, lets
 * the client go and queues the call of OnMacro. ReaderRequestLink is separate: the server passes
 * on the raw line, and the check of verb, file and page happens only there.
 */
#include "reader/uReaderRequests.h"

#include "platform/QtText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A macro is one short line; a client that sends more is cut off.
constexpr qsizetype kRequestMacroLimit = 4096;
constexpr size_t kRequestLinkLimit = 127;

// Nine digits at most, so the number fits a 32-bit int. An empty text passes too: a link ending in
// a bare '|' is accepted.
bool RequestPageIsNumber(const std::string& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return text.size() <= 9;
}

} // namespace

std::string ReaderRequestLink(const std::string& macro)
{
    // Without a line end, find_first_of gives npos and the whole text is the line.
    const std::string line = macro.substr(0, macro.find_first_of("\r\n"));
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return {};
    const std::string verb = tome::text::asciiUpper(line.substr(0, blank));
    if (verb != "VISUALIZZA" && verb != "SHOW")
        return {};
    // The limit counts bytes after the blank, file, bar and page together. A path cut short here
    // normally loses its ".nxh" ending and is refused below.
    const std::string rest = line.substr(blank + 1, kRequestLinkLimit);
    const size_t bar = rest.find('|');
    const std::string file = rest.substr(0, bar);
    if (bar != std::string::npos && !RequestPageIsNumber(rest.substr(bar + 1)))
        return {};
    const QString path = QString::fromStdString(file);
    const QFileInfo info(path);
    if (file.empty() || file[0] != '/' || !path.endsWith(QStringLiteral(".nxh"), Qt::CaseInsensitive)
        || !info.isFile())
        return {};
    // The link is built from the text as received, so the "|" and page stay attached to the file.
    return "vorta://" + rest;
}

TReaderRequestServer::TReaderRequestServer(QObject* parent) : QObject(parent) {}

TReaderRequestServer::~TReaderRequestServer()
{
    if (m_server)
        m_server->close();
}

std::string ReaderRequestFolderFault(const QString& folder, uid_t owner)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    // lstat looks at the entry itself; stat would follow a link and the link test below could
    // never be true.
    if (::lstat(path.constData(), &info) != 0)
        return "no existe: " + folder.toStdString();
    if (S_ISLNK(info.st_mode))
        return "es un enlace: " + folder.toStdString();
    if (!S_ISDIR(info.st_mode))
        return "no es una carpeta: " + folder.toStdString();
    if (info.st_uid != owner)
        return "pertenece a otro usuario: " + folder.toStdString();
    // Any permission bit for group or others is enough to refuse: 0700 passes, 0750 does not.
    if ((info.st_mode & 077) != 0)
        return "otros usuarios tienen acceso: " + folder.toStdString();
    return {};
}

QString TReaderRequestServer::DefaultName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The temporary folder serves only when the variable is unset or does not name an existing
    // folder. The user id in the name keeps users apart.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::tempPath() + QStringLiteral("/tomeviewer-%1").arg(::getuid());
        // Made private at once; one that was there must already be ours
        // alone, or nobody listens.
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        if (!ReaderRequestFolderFault(folder, ::getuid()).empty())
            return {};
    }
    return folder + QStringLiteral("/tomeviewer-NeedHelp");
}

bool TReaderRequestServer::Listen(const QString& name)
{
    if (name.isEmpty())
        return false;
    {
        // A short trial connection tells a live server from a leftover socket file. It must come
        // before removeServer, which would otherwise take the name away from a running program.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    QLocalServer::removeServer(name);
    // Listen may be called again; the earlier server goes before its successor is made.
    delete m_server;
    m_server = new QLocalServer(this);
    // The access option takes effect when listening starts, so it is set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TReaderRequestServer::Accept);
    return m_server->listen(name);
}

QString TReaderRequestServer::ServerName() const { return m_server ? m_server->fullServerName() : QString(); }

void TReaderRequestServer::Accept()
{
    // One signal may stand for several waiting clients, so the queue is emptied each time.
    while (QLocalSocket* next = m_server->nextPendingConnection()) {
        const QPointer<QLocalSocket> socket(next);
        connect(next, &QLocalSocket::readyRead, this, [this, socket] { Read(socket, false); });
        // A client may close without sending a line end; what it sent until then counts as its
        // line.
        connect(next, &QLocalSocket::disconnected, this, [this, socket] { Read(socket, true); });
        connect(next, &QLocalSocket::disconnected, next, &QObject::deleteLater);
        // Bytes that came before the connections above were made may not be signalled again, so
        // they are read now.
        if (next->bytesAvailable() > 0)
            Read(socket, false);
    }
}

void TReaderRequestServer::Read(const QPointer<QLocalSocket>& socket, bool ended)
{
    // Both signals lead here; the mark keeps a client from being handled twice.
    if (!socket || socket->property("done").toBool())
        return;
    // A macro may arrive in pieces, "SHOW /a" and then "/b.nxh\n", so the earlier part waits in a
    // property of the socket itself.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && !ended && buffer.size() <= kRequestMacroLimit) {
        socket->setProperty("buffer", buffer);
        return;
    }
    // The client is let go, and the line acted on only once the socket's
    // own signal has returned: the handler may wait in an event loop (a
    // message box) where the socket goes.
    socket->setProperty("done", true);
    socket->setProperty("buffer", QByteArray());
    // Cuts only the connections to this server, so that abort or disconnectFromServer cannot call
    // Read again. The socket's own deleteLater connection stays.
    disconnect(socket.data(), nullptr, this, nullptr);
    if (end >= 0)
        buffer.truncate(end);
    // Measured after the cut at the line end: a short line followed by a lot of other data is
    // still accepted.
    const bool tooLong = buffer.size() > kRequestMacroLimit;
    if (tooLong || ended)
        socket->abort();
    else
        socket->disconnectFromServer();
    if (socket)
        socket->deleteLater();
    if (tooLong)
        return;
    // Queued with the server as context, so the call is dropped if the server is destroyed first.
    // OnMacro is tested when the call runs, not when it is queued.
    QMetaObject::invokeMethod(
        this,
        [this, macro = buffer.toStdString()] {
            if (OnMacro)
                OnMacro(macro);
        },
        Qt::QueuedConnection);
}
