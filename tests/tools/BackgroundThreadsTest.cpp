// The page buttons' web and mail senders and the wait for a program's end,
// against real servers on the loopback: a Python HTTP server that records
// each request and answers the status its path names ("/s/302"), and a
// small SMTP server that records the envelope and the message with the
// dot-stuffing undone. Without python3 those tests skip.
#include "LoopbackScript.h"
#include "TestEnv.h"
#include "tools/uKoMailThread.h"
#include "tools/uKoWebThread.h"
#include "tools/uProcDoneThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace backgroundThreadsTest {

namespace {

// The port is bound as 0, so the system picks a free one, and it is printed with a flush for the
// test to read. A request is logged before its answer goes out: once the client has a status, its
// entry is complete. The redirect points to "/s/200", so a client that followed it would end with
// 200 and a second entry in the log.
const char* kStatusServer = R"(
import http.server, sys
log = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    def answer(self, body):
        with open(log, 'ab') as f:
            f.write(('%s %s %s\n' % (self.command, self.path, self.headers.get('Content-Type'))).encode() + body + b'\n--\n')
        status = int(self.path.split('/')[-1]) if self.path.startswith('/s/') else 200
        self.send_response(status)
        if status in (301, 302):
            self.send_header('Location', '/s/200')
        self.send_header('Content-Length', '2')
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(b'ok')
    def do_GET(self): self.answer(b'')
    def do_HEAD(self): self.answer(b'')
    def do_POST(self):
        self.answer(self.rfile.read(int(self.headers.get('Content-Length', 0))))
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

// Speaks just enough SMTP; every message is saved with its envelope as
// "FROM\nTO\n" and the data with the leading dots of stuffed lines taken off.
// With a second argument it offers STARTTLS, notes "STARTTLS" in the log
// when asked, and refuses it (454), so that the client goes on in plain.
const char* kSmtpServer = R"(
import socketserver, sys
log = sys.argv[1]
tls = len(sys.argv) > 2
class H(socketserver.StreamRequestHandler):
    def handle(self):
        w = lambda t: (self.wfile.write(t.encode() + b'\r\n'), self.wfile.flush())
        w('220 test ready')
        env = []
        while True:
            line = self.rfile.readline()
            if not line: return
            cmd = line.decode('latin-1').rstrip('\r\n')
            up = cmd.upper()
            if up.startswith('EHLO') and tls: w('250-test'); w('250 STARTTLS')
            elif up.startswith('EHLO') or up.startswith('HELO'): w('250 test')
            elif up == 'STARTTLS':
                with open(log, 'ab') as f: f.write(b'STARTTLS\n')
                w('454 not now')
            elif up.startswith('MAIL FROM:'): env = [cmd[10:].strip()]; w('250 ok')
            elif up.startswith('RCPT TO:'): env.append(cmd[8:].strip()); w('250 ok')
            elif up == 'DATA':
                w('354 go')
                data = []
                while True:
                    l = self.rfile.readline()
                    if l == b'.\r\n' or not l: break
                    if l.startswith(b'.'): l = l[1:]
                    data.append(l)
                with open(log, 'ab') as f:
                    f.write(('\n'.join(env) + '\n').encode() + b''.join(data) + b'--END--\n')
                w('250 queued')
            elif up == 'QUIT': w('221 bye'); return
            else: w('250 ok')
class S(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
s = S(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

// Runs one of the two scripts as a child process and reads its log back. Url() and port mean
// something only after Start() has returned true.
class PythonServer {
public:
    // The script is passed with "-c", so sys.argv[1] is the log's path and the strings in more
    // follow from sys.argv[2] on. False means that there is no Python or that no port was
    // obtained, and the tests then skip.
    bool Start(const char* script, const char* name, const QStringList& more = {})
    {
        const QString python = tometest::pythonProgram();
        if (python.isEmpty())
            return false;
        // The tests pass different names, so that no server appends to the log of another.
        log = tometest::newScratchSubdir(name) + "/log";
        process.start(python, QStringList{"-c", script, log} + more);
        return tometest::awaitPort(process, port);
    }
    // Both scripts serve for ever, so the process has to be killed. The wait lets it end before
    // the QProcess member is destroyed.
    ~PythonServer()
    {
        process.kill();
        process.waitForFinished(3000);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // The server creates the log with its first entry, so an empty string also stands for "nothing
    // recorded yet".
    std::string Log() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    QString log;
    QProcess process;
    int port = 0;
};

// Runs the event loop while it waits, because the outcomes arrive as queued calls on this thread;
// a plain sleep would hold them back until the time was up.
bool WaitUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition met by the last round of events still counts when the
    // time has run out.
    return done();
}

// Lets pending queued calls run for a while.
void Settle(int ms = 300)
{
    // Unlike WaitUntil this uses its whole time: it serves the checks that something does not
    // happen, where there is no condition to wait for.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int ClosedPort()
{
    // Listening on port 0 makes the system choose an unused port; after the close nobody listens
    // there, so a connection to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// The notice function belongs to the class TKoWebThread and not to one sender, so a recorder
// covers whatever senders live beside it. Declare it before the sender, so that it is destroyed
// after it.
struct NoticeRecorder {
    NoticeRecorder()
    {
        TKoWebThread::SetNotice([this](const std::string& t) { told.push_back(t); });
    }
    // The installed function holds this object's address and must not stay behind when the
    // recorder goes.
    ~NoticeRecorder() { TKoWebThread::SetNotice(nullptr); }
    std::vector<std::string> told;
};

TEST(BackgroundThreadsTest, WebRequestsByTheirOutcome)
{
    PythonServer server;
    if (!server.Start(kStatusServer, "statusserver"))
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    NoticeRecorder notices;
    std::vector<long> handled;
    {
        TKoWebThread sender;
        // A POST of the bytes as they are, with its handler.
        sender.Request(server.Url("/s/200"), std::string("a=1\r\n\x01\xff", 7), [&](long s) { handled.push_back(s); });
        ASSERT_TRUE(WaitUntil([&] { return handled.size() == 1; }));
        EXPECT_EQ(handled[0], 200);
        // The body is seven bytes: "a=1", CR, LF, 0x01 and 0xFF. Its length is given explicitly,
        // and the exact comparison shows that neither the line end nor the byte that is not valid
        // UTF-8 was converted on the way.
        EXPECT_EQ(server.Log(), "POST /s/200 application/octet-stream\n" + std::string("a=1\r\n\x01\xff", 7) + "\n--\n");

        // Without a body: a HEAD, then a GET of the same address.
        QFile::remove(server.log);
        // The log was removed just before, so the comparison below sees the entries of this
        // request alone. The server creates the file again when it next appends.
        sender.Request(server.Url("/s/204"), std::nullopt, [&](long s) { handled.push_back(s); });
        ASSERT_TRUE(WaitUntil([&] { return handled.size() == 2; }));
        EXPECT_EQ(handled[1], 204);
        // "None" is how Python prints the absent Content-Type header. The handler ran once for the
        // pair of requests, as the count of two shows.
        EXPECT_EQ(server.Log(), "HEAD /s/204 None\n\n--\nGET /s/204 None\n\n--\n");

        // 302 without a handler is told (the redirect not followed); with a
        // handler the handler does not run.
        sender.Request(server.Url("/s/302"), std::string("x"), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return notices.told.size() == 1; }));
        // The notice is the address asked for with the status in brackets. Had the redirect been
        // followed, the final status would have been 200.
        EXPECT_EQ(notices.told[0], server.Url("/s/302") + " [302]");
        sender.Request(server.Url("/s/302"), std::string("x"), [&](long s) { handled.push_back(s); });
        // 404 and a closed port: silence, with or without a handler.
        sender.Request(server.Url("/s/404"), std::string("x"), nullptr);
        sender.Request(server.Url("/s/404"), std::nullopt, [&](long s) { handled.push_back(s); });
        sender.Request("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", std::nullopt, nullptr);
        sender.Request("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", std::string("x"),
                       [&](long s) { handled.push_back(s); });
        // The sender must still be alive during this wait. Outcomes are dropped once it is gone,
        // so leaving the block at once would make the silence of the last five requests prove
        // nothing.
        Settle(1500);
    }
    Settle();
    // The two calls are those for 200 and 204; the requests with a handler that met 302, 404 and
    // the closed port added none.
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_EQ(notices.told.size(), 1u);
    // The direct call reports a 404 as -1 and not as the status itself.
    EXPECT_EQ(TKoWebThread::RequestNow(server.Url("/s/404"), std::nullopt), -1);
}

TEST(BackgroundThreadsTest, WebOutcomesAfterTheSenderWentAreDropped)
{
    PythonServer server;
    if (!server.Start(kStatusServer, "statusserver2"))
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    NoticeRecorder notices;
    int calls = 0;
    {
        // One request has a handler and the other has none, so both ways of reporting an outcome
        // are covered. No events are processed inside this block, which is why nothing can be
        // delivered before the sender is destroyed.
        TKoWebThread sender;
        sender.Request(server.Url("/s/200"), std::string("x"), [&](long) { ++calls; });
        sender.Request(server.Url("/s/200"), std::string("y"), nullptr);
    } // joined here, before any queued outcome could run
    // Gives calls left in the queue a chance to run: they would raise the counter or reach the
    // recorder, which is still installed.
    Settle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(notices.told.empty());
}

TEST(BackgroundThreadsTest, MailArrivesWithItsEnvelopeAndDotLinesUnchanged)
{
    PythonServer server;
    if (!server.Start(kSmtpServer, "smtpserver"))
        GTEST_SKIP() << "python3 cannot run a local SMTP server here";
    // The handler writes into this vector by reference, so it is declared before the mailer and
    // outlives it.
    std::vector<long> codes;
    TKoMailThread mailer;
    TKoMailMessage m{"autor@example.org", "lector@example.org", "Formulario", "uno\r\n.\r\n..dos\r\nfin", "127.0.0.1",
                     server.port};
    mailer.Send(m, [&](long c) { codes.push_back(c); });
    ASSERT_TRUE(WaitUntil([&] { return codes.size() == 1; }));
    EXPECT_EQ(codes[0], 250);
    // The lone "." would end the message early, and "..dos" would lose a dot, if the client did
    // not double leading dots; the server takes one off again. The text ends in "fin" without a
    // line end, and the CR LF after it here is added in sending.
    EXPECT_EQ(server.Log(), "<autor@example.org>\n<lector@example.org>\n"
                            "From: <autor@example.org>\r\nTo: <lector@example.org>\r\nSubject: Formulario\r\n"
                            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                            "uno\r\n.\r\n..dos\r\nfin\r\n--END--\n");
}

TEST(BackgroundThreadsTest, MailTextIsQuotedPrintableUtf8WithEncodedWordsInItsSubject)
{
    struct Case {
        const char* what;
        std::string text, expected;
    } cases[] = {
        {"plain lines", "a=1\r\nb c\r\n", "a=3D1\r\nb c\r\n"},
        {"two-byte letters", "P\xC3\xA9rez\r\n", "P=C3=A9rez\r\n"},
        {"blank before a line end", "fin \r\nx\t", "fin=20\r\nx=09"},
        {"control bytes", std::string("a\x01\x7f", 3), "a=01=7F"},
        {"a long line is cut softly", std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
        {"a long line of escapes", std::string(30, '='),
         [] {
             // An escape takes three characters and must not be split: 25 of them fill 75 columns,
             // and the "=" of the soft break makes 76, the most a quoted-printable line may have.
             // The other five of the 30 go on the next line.
             std::string e;
             for (int i = 0; i < 25; ++i)
                 e += "=3D";
             return e + "=\r\n=3D=3D=3D=3D=3D";
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKoMailThread::QuotedPrintable(c.text), c.expected) << c.what;

    EXPECT_EQ(TKoMailThread::HeaderText("Email from: (libro.nxh)"), "Email from: (libro.nxh)");
    // Non-ASCII: encoded words, each whole characters, read back by base64.
    const std::string subject = "Email from: (" + std::string(31, 'a') + "\xC3\xB1" + std::string(30, 'b') + ".nxh)";
    // The subject has 81 bytes. A word of at most 75 characters spends 12 on its markers, which
    // leaves 60 base64 characters, or 45 bytes. The two-byte letter starts after 44 bytes (13 +
    // 31), so a cut at 45 would split it; the first word has to stop at 44, and the remaining 37
    // bytes fit in the second.
    const std::string header = TKoMailThread::HeaderText(subject);
    std::string decoded;
    size_t at = 0;
    int words = 0;
    while ((at = header.find("=?UTF-8?B?", at)) != std::string::npos) {
        // Ten is the length of the opening marker "=?UTF-8?B?"; the base64 text lies between it
        // and the closing "?=".
        const size_t end = header.find("?=", at + 10);
        ASSERT_NE(end, std::string::npos) << header;
        // Measures the whole word with both markers, since the limit of 75 includes them.
        EXPECT_LE(end + 2 - at, 75u);
        const QByteArray part = QByteArray::fromBase64(QByteArray::fromStdString(header.substr(at + 10, end - at - 10)));
        // Decoding puts a replacement character where a sequence is cut, so half a letter would
        // not come back as the same bytes.
        EXPECT_TRUE(QString::fromUtf8(part).toUtf8() == part) << "a word cut a character";
        decoded += part.toStdString();
        at = end + 2;
        ++words;
    }
    EXPECT_EQ(decoded, subject);
    EXPECT_EQ(words, 2);
    EXPECT_NE(header.find("?=\r\n =?UTF-8?B?"), std::string::npos) << "one word a folded line";
}

TEST(BackgroundThreadsTest, MailAsksForTlsWhenTheServerOffersItAndTakesItsPortFromTheHost)
{
    PythonServer server;
    if (!server.Start(kSmtpServer, "smtptls", {"tls"}))
        GTEST_SKIP() << "python3 cannot run a local SMTP server here";
    // The port comes with the host, as the e-mail settings may give it.
    TKoMailMessage m{"a@b.c", "d@e.f", "s", "cuerpo", "127.0.0.1:" + std::to_string(server.port), 1};
    // The message's own port is 1, where this server does not listen, so a 250 shows that the port
    // written after the host took precedence.
    EXPECT_EQ(TKoMailThread::SendNow(m), 250);
    EXPECT_EQ(server.Log(), "STARTTLS\n<a@b.c>\n<d@e.f>\nFrom: <a@b.c>\r\nTo: <d@e.f>\r\nSubject: s\r\n"
                            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                            "cuerpo\r\n--END--\n")
        << "TLS asked for first; refused, the message goes as before";
}

TEST(BackgroundThreadsTest, MailWithLineBreaksOrBracketsInItsHeadIsRefused)
{
    PythonServer server;
    if (!server.Start(kSmtpServer, "smtpserver2"))
        GTEST_SKIP() << "python3 cannot run a local SMTP server here";
    // The cases start from a copy of this acceptable message and spoil one field, so a refusal can
    // be put down to that field.
    const TKoMailMessage good{"a@b.c", "d@e.f", "s", "body", "127.0.0.1", server.port};
    struct Case {
        const char* what;
        std::function<void(TKoMailMessage&)> spoil;
    } cases[] = {
        {"CR in sender", [](TKoMailMessage& m) { m.Sender = "a@b.c\rRCPT TO:<x@y.z>"; }},
        {"LF in recipient", [](TKoMailMessage& m) { m.Recipient = "d@e.f\nRCPT TO:<x@y.z>"; }},
        {"< in sender", [](TKoMailMessage& m) { m.Sender = "a@b.c> <x@y.z"; }},
        {"> in recipient", [](TKoMailMessage& m) { m.Recipient = "d@e.f>"; }},
        {"CR LF in subject", [](TKoMailMessage& m) { m.Subject = "s\r\nBcc: x@y.z"; }},
        {"LF in subject", [](TKoMailMessage& m) { m.Subject = "s\nBcc: x@y.z"; }},
    };
    std::vector<long> codes;
    TKoMailThread mailer;
    for (const Case& c : cases) {
        TKoMailMessage m = good;
        c.spoil(m);
        EXPECT_FALSE(TKoMailThread::Acceptable(m)) << c.what;
        // Sent although it is unacceptable: the refusal has to come back through the handler as
        // -1, and a caller waiting for an outcome is not left hanging.
        mailer.Send(m, [&](long code) { codes.push_back(code); });
    }
    ASSERT_TRUE(WaitUntil([&] { return codes.size() == std::size(cases); }));
    for (long code : codes)
        EXPECT_EQ(code, -1);
    // The server writes its log at the end of a message's data, so an empty log means that none of
    // the six was delivered.
    EXPECT_EQ(server.Log(), "");
    // The handler runs also when no server answers.
    TKoMailMessage closed = good;
    closed.Port = ClosedPort();
    EXPECT_EQ(TKoMailThread::SendNow(closed), -1);
}

TEST(BackgroundThreadsTest, AProgramsEndIsReportedOnceAndStopWaitingNeverKills)
{
    const QString sh = QStandardPaths::findExecutable("sh");
    if (sh.isEmpty())
        GTEST_SKIP() << "no sh to start";
    const QString dir = tometest::newScratchSubdir("procdone");
    int ended = 0;
    // The arguments are the program, its parameters, the folder it runs in and the function to
    // call at its end. The pointer is just compared with null here and not used after the program
    // has ended.
    TProcDoneThread* waiter = TProcDoneThread::Start(sh.toStdString(), {"-c", "sleep 0.2"}, dir.toStdString(),
                                                     [&] { ++ended; });
    ASSERT_NE(waiter, nullptr);
    // Waits for the first report and then lets events run on, so that a second one would show in
    // the exact count below.
    ASSERT_TRUE(WaitUntil([&] { return ended > 0; }));
    Settle();
    EXPECT_EQ(ended, 1);

    // A wait stopped: the program goes on and writes its file; nobody is told.
    const QString mark = dir + "/mark";
    int told = 0;
    // The number of waits is compared with this starting value instead of zero, so the check does
    // not depend on what earlier waits have left.
    const int before = TProcDoneThread::Waiting();
    TProcDoneThread* left = TProcDoneThread::Start(sh.toStdString(), {"-c", "sleep 0.5; echo done > mark"},
                                                   dir.toStdString(), [&] { ++told; });
    ASSERT_NE(left, nullptr);
    // Called while the shell still has its half second of sleep before it, so the file written
    // later proves that the program survived.
    left->StopWaiting();
    EXPECT_TRUE(left->Running());
    // The shell creates the file before echo writes to it, so the file's presence alone would not
    // do; the count of waits must also be back at its starting value.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(mark) && TProcDoneThread::Waiting() < before + 1; }));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(tometest::readFile(mark), "done\n");

    // A program that cannot be started gives null instead of a waiter, so callers have to check
    // the result.
    EXPECT_EQ(TProcDoneThread::Start("/nonexistent/program", {}, {}, [&] { ++told; }), nullptr);
}

} // namespace

} // namespace backgroundThreadsTest
