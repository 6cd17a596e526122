// Answers that never end, against a real HTTP server on the loopback
// (Python's standard library, started for the test): a form's POST and a
// page button's request read only the start of the answer and keep its
// status; the client stops at a byte limit, ends a stalled answer, and a
// sink that throws ends the transfer with its message. Without python3 the
// tests skip.
#include "LoopbackScript.h"
#include "TestEnv.h"
#include "tools/uHttpClient.h"
#include "tools/uKoWebThread.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace httpAnswerLimitTest {

namespace {

// /endless sends 64 MB as one answer without a length, then writes to
// <log> how many bytes went out before the client hung up; /stall sends a
// few bytes of a longer answer and then nothing.
const char* kEndlessServer = R"(
import http.server, sys, time
log = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a):
        pass
    def endless(self):
        self.close_connection = True
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.end_headers()
        chunk = b'<p>ok</p>' * 7282
        sent = 0
        try:
            while sent < 64 * 1024 * 1024:
                self.wfile.write(chunk)
                sent += len(chunk)
            self.wfile.flush()
            result = 'all'
        except OSError:
            result = 'cut'
        with open(log, 'a') as f:
            f.write('%s %s\n' % (self.command, result))
    def stall(self):
        self.close_connection = True
        self.send_response(200)
        self.send_header('Content-Length', '100000')
        self.end_headers()
        self.wfile.write(b'x' * 100)
        self.wfile.flush()
        time.sleep(30)
    def do_GET(self):
        self.stall() if self.path == '/stall' else self.endless()
    def do_HEAD(self):
        self.send_response(200)
        self.send_header('Content-Length', '0')
        self.end_headers()
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', 0)))
        self.endless()
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
s.daemon_threads = True
print(s.server_address[1], flush=True)
s.serve_forever()
)";

class EndlessServer {
public:
    bool Start()
    {
        const QString python = tometest::pythonProgram();
        if (python.isEmpty())
            return false;
        log = tometest::newScratchSubdir("endless") + "/sent.log";
        process.start(python, {"-c", kEndlessServer, log});
        return tometest::awaitPort(process, port);
    }
    ~EndlessServer()
    {
        process.kill();
        process.waitForFinished(3000);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // The outcome lines the server wrote, once it wrote `count` of them.
    QStringList Outcomes(int count) const
    {
        for (int i = 0; i < 200; ++i) {
            QFile f(log);
            if (f.open(QIODevice::ReadOnly)) {
                const QStringList lines = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
                if (lines.size() >= count)
                    return lines;
            }
            QThread::msleep(50);
        }
        return {};
    }

    QString log;
    QProcess process;
    int port = 0;
};

TEST(HttpAnswerLimitTest, AFormPostAndAButtonRequestReadOnlyTheStartOfAnEndlessAnswer)
{
    EndlessServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    std::string error;
    EXPECT_EQ(TKoWebThread::PostNow(server.Url("/formulario"), "nombre=Ana", error), 200);
    EXPECT_EQ(error, "");
    EXPECT_EQ(TKoWebThread::RequestNow(server.Url("/boton"), std::string("datos")), 200);
    EXPECT_EQ(TKoWebThread::RequestNow(server.Url("/pagina"), std::nullopt), 200);
    // The server could not send its whole answer any of the times: the
    // program hung up instead of reading on.
    EXPECT_EQ(server.Outcomes(3), (QStringList{"POST cut", "POST cut", "GET cut"}));
}

TEST(HttpAnswerLimitTest, TheClientStopsAtTheLimitOrAStallAndASinkThatThrowsEndsTheTransfer)
{
    EndlessServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    http::THttpRequest request;
    request.Url = server.Url("/grande");
    request.MaxBody = 100000;
    http::THttpResponse answer = http::THttpClient::Perform(request);
    EXPECT_EQ(answer.Error, "");
    EXPECT_EQ(answer.Status, 200);
    EXPECT_TRUE(answer.Cut);
    EXPECT_EQ(answer.Body.size(), 100000u);
    EXPECT_EQ(answer.Body.substr(0, 9), "<p>ok</p>");
    EXPECT_EQ(answer.BodySize, 100000);

    // Streamed elsewhere: the sink's exception never reaches the library.
    request.MaxBody = 0;
    int64_t given = 0;
    request.Sink = [&given](const char*, std::size_t size) {
        given += static_cast<int64_t>(size);
        if (given > 50000)
            throw std::runtime_error("disco lleno");
    };
    answer = http::THttpClient::Perform(request);
    EXPECT_EQ(answer.Error, "disco lleno");
    EXPECT_TRUE(answer.Body.empty());
    EXPECT_GT(given, 50000);
    EXPECT_EQ(server.Outcomes(2), (QStringList{"GET cut", "GET cut"}));

    // A server that stops sending: ended after the stall time, not the
    // whole timeout.
    http::THttpRequest stalled;
    stalled.Url = server.Url("/stall");
    stalled.TimeoutSeconds = 0;
    stalled.StallSeconds = 1;
    answer = http::THttpClient::Perform(stalled);
    EXPECT_NE(answer.Error, "");
    EXPECT_EQ(answer.BodySize, 100);
}

} // namespace

} // namespace httpAnswerLimitTest
