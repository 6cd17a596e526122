#include "reader/uReaderRequests.h"

#include "platform/QtText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

// A macro is one short line; a client that sends more is cut off.
constexpr qsizetype kRequestMacroLimit = 4096;
constexpr size_t kRequestLinkLimit = 127;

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
    const std::string line = macro.substr(0, macro.find_first_of("\r\n"));
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return {};
    const std::string verb = tome::text::asciiUpper(line.substr(0, blank));
    if (verb != "VISUALIZZA" && verb != "SHOW")
        return {};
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
    return "vorta://" + rest;
}

TReaderRequestServer::TReaderRequestServer(QObject* parent) : QObject(parent) {}

TReaderRequestServer::~TReaderRequestServer()
{
    if (m_server)
        m_server->close();
}

QString TReaderRequestServer::DefaultName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::tempPath() + QStringLiteral("/tomeviewer-%1").arg(::getuid());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder + QStringLiteral("/tomeviewer-NeedHelp");
}

bool TReaderRequestServer::Listen(const QString& name)
{
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    QLocalServer::removeServer(name);
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TReaderRequestServer::Accept);
    return m_server->listen(name);
}

QString TReaderRequestServer::ServerName() const { return m_server ? m_server->fullServerName() : QString(); }

void TReaderRequestServer::Accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket, false); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Read(socket, true); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            Read(socket, false);
    }
}

void TReaderRequestServer::Read(QLocalSocket* socket, bool ended)
{
    if (socket->property("done").toBool())
        return;
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && !ended && buffer.size() <= kRequestMacroLimit) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("done", true);
    socket->setProperty("buffer", QByteArray());
    if (end >= 0)
        buffer.truncate(end);
    if (buffer.size() > kRequestMacroLimit) {
        socket->abort();
        return;
    }
    if (OnMacro)
        OnMacro(buffer.toStdString());
    if (!ended)
        socket->disconnectFromServer();
}
