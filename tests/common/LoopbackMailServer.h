#pragma once
// A real SMTP server on the loopback for tests that send mail: aiosmtpd
// run by the system's python3, which keeps every message it takes in a
// file of its own; and python's email package to read a message back as a
// mail program would (headers decoded, body decoded by its transfer
// encoding and charset). Start() is false without python3 and aiosmtpd;
// the caller then skips.
#include "LoopbackScript.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>

namespace tometest {

class LoopbackMailServer {
public:
    // Starts the server in the folder; its port is then `port`.
    bool Start(const QString& folder)
    {
        m_python = pythonProgram({"aiosmtpd"});
        if (m_python.isEmpty())
            return false;
        m_folder = folder;
        QDir().mkpath(folder);
        m_process.start(m_python, {"-c", QString::fromLatin1(kServer), folder});
        return awaitPort(m_process, port);
    }
    ~LoopbackMailServer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    LoopbackMailServer() = default;
    LoopbackMailServer(const LoopbackMailServer&) = delete;
    LoopbackMailServer& operator=(const LoopbackMailServer&) = delete;

    // How many messages arrived so far.
    int Count() const { return static_cast<int>(QDir(m_folder).entryList({"*.eml"}, QDir::Files).size()); }
    // The bytes of the n-th message (from 1) as they came after DATA.
    QByteArray Raw(int n) const
    {
        QFile f(m_folder + QStringLiteral("/%1.eml").arg(n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The envelope of the n-th message: "sender recipient,recipient".
    QString Envelope(int n) const
    {
        QFile f(m_folder + QStringLiteral("/%1.env").arg(n));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The n-th message as python's email package reads it: "subject",
    // "from", "to", "content_type", "charset", "transfer_encoding",
    // "body" (decoded text), "defects" (the parser's complaints, joined);
    // "error" when it could not be read.
    QJsonObject Decoded(int n) const
    {
        QProcess p;
        p.start(m_python, {"-c", QString::fromLatin1(kDecoder), m_folder + QStringLiteral("/%1.eml").arg(n)});
        if (!p.waitForFinished(30000))
            return QJsonObject{{"error", "the decoder did not end"}};
        const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
        if (!doc.isObject())
            return QJsonObject{{"error", QString::fromUtf8(p.readAllStandardError())}};
        return doc.object();
    }

    int port = 0;

private:
    static constexpr const char* kServer = R"(
import os, socket, sys, time
from aiosmtpd.controller import Controller
folder = sys.argv[1]
count = [0]
class H:
    async def handle_DATA(self, server, session, envelope):
        data = envelope.original_content or envelope.content
        count[0] += 1
        n = count[0]
        with open(os.path.join(folder, '%d.env' % n), 'w') as f:
            f.write('%s %s' % (envelope.mail_from, ','.join(envelope.rcpt_tos)))
        with open(os.path.join(folder, '%d.part' % n), 'wb') as f:
            f.write(data)
        os.rename(os.path.join(folder, '%d.part' % n), os.path.join(folder, '%d.eml' % n))
        return '250 OK'
s = socket.socket()
s.bind(('127.0.0.1', 0))
port = s.getsockname()[1]
s.close()
c = Controller(H(), hostname='127.0.0.1', port=port)
c.start()
print(port, flush=True)
while True:
    time.sleep(3600)
)";

    static constexpr const char* kDecoder = R"(
import email, json, sys
from email import policy
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw, policy=policy.default)
out = {
    'subject': str(m.get('subject', '')),
    'from': str(m.get('from', '')),
    'to': str(m.get('to', '')),
    'content_type': m.get_content_type(),
    'charset': m.get_content_charset() or '',
    'transfer_encoding': str(m.get('content-transfer-encoding', '')),
    'defects': '; '.join(str(d) for d in m.defects),
}
try:
    out['body'] = m.get_content()
except Exception as e:
    out['error'] = 'body: %s' % e
sys.stdout.write(json.dumps(out))
)";

    QString m_python;
    QString m_folder;
    QProcess m_process;
};

} // namespace tometest
