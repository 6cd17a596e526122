// The web sender against a real HTTP server on the loopback: Python's
// standard library server, started for the test, records each request's
// method, path, query and body. Without python3 the tests skip.
#include "LoopbackScript.h"
#include "TestEnv.h"
#include "pageview/uNXHvisu_submit.h"
#include "foundation/tvAPIThing.h"
#include "tools/uHttpClient.h"
#include "tools/uKoWebThread.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace webThreadTest {

namespace {

// Binding to port 0 lets the system choose a free port, and printing it with a flush hands it to
// the waiting test at once. A record is the line "METHOD path query", the raw body and a closing
// "--" line; with an empty query a space still stands before the newline, as in "POST /form \n".
// Both log files are written before the 200 goes out, so a client that has its answer finds its
// request already recorded.
const char* kServer = R"(
import http.server, sys, urllib.parse
log = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    def record(self, body):
        u = urllib.parse.urlsplit(self.path)
        with open(log, 'ab') as f:
            f.write(('%s %s %s\n' % (self.command, u.path, u.query)).encode() + body + b'\n--\n')
        with open(log + '.agents', 'a') as f:
            f.write('%s\n' % self.headers.get('User-Agent'))
        self.send_response(200)
        self.end_headers()
        self.wfile.write(b'ok')
    def do_GET(self):
        self.record(b'')
    def do_POST(self):
        n = int(self.headers.get('Content-Length', 0))
        self.record(self.rfile.read(n))
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

class LoopbackServer {
public:
    // Url needs the port filled in here, and Fetch the Python path. A false answer means that
    // there is no Python or that no port was reported, and the tests then skip.
    bool Start()
    {
        python = tometest::pythonProgram();
        if (python.isEmpty())
            return false;
        log = tometest::newScratchSubdir("webserver") + "/requests.log";
        process.start(python, {"-c", kServer, log});
        return tometest::awaitPort(process, port);
    }
    ~LoopbackServer()
    {
        // The script serves forever and does not end by itself, so it is killed, then waited for
        // so that the QProcess is not destroyed while its child still runs.
        process.kill();
        process.waitForFinished(3000);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string Agents() const
    {
        QFile f(log + ".agents");
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // An absent log, as before the first request, reads as an empty string, so a comparison with
    // the expected record fails plainly.
    std::string Log() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Fetches an address with the same Python, as a browser would.
    bool Fetch(const QString& url) const
    {
        // An address that cannot be opened, or an HTTP error status, raises in Python and gives a
        // nonzero exit code, which makes the result false.
        QProcess get;
        get.start(python, {"-c", "import sys, urllib.request; urllib.request.urlopen(sys.argv[1]).read()", url});
        return get.waitForFinished(10000) && get.exitCode() == 0;
    }

    QString python;
    QString log;
    QProcess process;
    int port = 0;
};

// Accepts every destination and records what it is told.
class AcceptingDesktop : public TFormDesktop {
public:
    // The object installs itself for its own lifetime and clears what was confirmed at both ends,
    // so that one test's answers do not carry over into the next.
    AcceptingDesktop() { Set(this), ForgetConfirmed(); }
    ~AcceptingDesktop() override { Set(nullptr), ForgetConfirmed(); }
    bool ConfirmDestination(const std::string&) override { return true; }
    bool ConfirmPlainPassword(const std::string&) override { return true; }
    void Tell(const std::string& t) override { told.push_back(t); }
    // The prefix keeps an error from passing for a success: the tests compare the whole text told.
    void TellError(const std::string& t) override { told.push_back("E:" + t); }
    std::vector<std::string> told;
};

// Records the addresses the desktop is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, "Open", so it has to remain a slot that takes a
    // QUrl.
    void Open(const QUrl& url) { urls.push_back(url); }
};

// Events are processed while waiting, so results queued to this thread can arrive. The condition
// is tested once more at the end, so one met in the last pass before the 15 seconds ran out still
// counts.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(WebThreadTest, APostReachesTheServerAndItsOutcomeIsReported)
{
    LoopbackServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    AcceptingDesktop desktop;
    // Declared after the desktop and the server, the sender is destroyed before both of them.
    TKoWebThread sender;
    TFormPoster::Register(&sender);
    SendForm(FormSubmit::Post, server.Url("/form"), {"a=x%20y\r\nb=1%262\r\ns=Go\r\n", false}, "libro.nxh");
    EXPECT_TRUE(WaitFor([&] { return !desktop.told.empty(); }));
    // Unregistered before the ASSERT below, which may leave the function and destroy the sender
    // while it is still registered.
    TFormPoster::Register(nullptr);
    ASSERT_FALSE(desktop.told.empty());
    EXPECT_EQ(desktop.told[0], "El formulario se envió.");
    // The body arrives byte for byte: the escapes %20 and %26 are not decoded and each field keeps
    // its CRLF.
    EXPECT_EQ(server.Log(), "POST /form \na=x%20y\r\nb=1%262\r\ns=Go\r\n\n--\n");
    // The program's own agent, its name and version.
    EXPECT_EQ(server.Agents(), http::UserAgent() + "\n");
    EXPECT_EQ(http::UserAgent(), "tomescribe/" + ProgramVersionText());
}

TEST(WebThreadTest, FinishedWorkersAreJoinedWithoutWaitingForTheSenderToGo)
{
    LoopbackServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    AcceptingDesktop desktop;
    TKoWebThread sender;
    TFormPoster::Register(&sender);
    // The three posts and the page request below are started without waiting for one another.
    for (const char* body : {"a=1\r\n", "a=2\r\n", "a=3\r\n"})
        SendForm(FormSubmit::Post, server.Url("/form"), {body, false}, "libro.nxh");
    int pages = 0;
    sender.Request(server.Url("/pagina"), std::string("x"), [&](long) { ++pages; });
    EXPECT_TRUE(WaitFor([&] { return desktop.told.size() == 3 && pages == 1; }));
    TFormPoster::Register(nullptr);
    EXPECT_EQ(desktop.told, std::vector<std::string>(3, "El formulario se envió."));
    // Checked with no further wait, so a worker has to be joined by the time its outcome can be
    // seen here.
    EXPECT_EQ(sender.Workers(), 0u) << "each worker is joined once its outcome is in";
    // A request that fails tells nothing, and its worker is joined too.
    sender.Request("http://127.0.0.1:1/", std::nullopt, nullptr);
    EXPECT_TRUE(WaitFor([&] { return sender.Workers() == 0; }));
}

TEST(WebThreadTest, AFailedPostIsReported)
{
    std::string error;
    // No connection means no HTTP status, hence 0, with the reason left in the error text.
    EXPECT_EQ(TKoWebThread::PostNow("http://127.0.0.1:1/none", "a=1", error), 0);
    EXPECT_FALSE(error.empty());
}

TEST(WebThreadTest, AQueryOpensTheAddressThatCarriesTheFields)
{
    LoopbackServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    AcceptingDesktop desktop;
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "Open");
    SendForm(FormSubmit::Get, server.Url("/buscar"), {"a=x%20y&b=1%262&s=Go", false}, "libro.nxh");
    // The handler is removed before the assertions, so an early return cannot leave it pointing at
    // the destroyed recorder.
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(recorder.urls.size(), 1u);
    // Full encoding keeps %26 escaped. Decoded, the value "1&2" would split into two fields at the
    // ampersand.
    ASSERT_TRUE(server.Fetch(recorder.urls[0].toString(QUrl::FullyEncoded)));
    EXPECT_EQ(server.Log(), "GET /buscar a=x%20y&b=1%262&s=Go\n\n--\n");
}

} // namespace

} // namespace webThreadTest

#include "WebThreadTest.moc"

