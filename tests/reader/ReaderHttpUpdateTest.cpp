// Book updates fetched from a local HTTP server written in Python's
// standard library, through the program's own downloader: every server
// answer that is no complete book leaves the book byte for byte as it was;
// a book replaces it, keeps the old one as a backup and is opened; Stop and
// Cancel end the transfer and keep nothing, also once it ended; an endless
// or stalled answer ends by itself; a link at the download's name is
// never written through.
#include "ReaderTestUtil.h"
#include "LoopbackScript.h"
#include "TestEnv.h"

#include "foundation/u3Utils_settings.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderDownload.h"
#include "reader/uReaderHttpDownload.h"
#include "tools/uHttpClient.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace readerHttpUpdateTest {

namespace {

// Serves <root>/served as /u/libro.nxh in the way <root>/mode names, and
// writes the path of every request it gets to <root>/requests; over TLS
// with the certificate and key of a second argument.
const char* kUpdateServer = R"PY(
import http.server, os, ssl, sys, time
root = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def answer(self, status, body, length=None, kind='application/octet-stream'):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
    def do_GET(self):
        with open(os.path.join(root, 'requests'), 'a') as log:
            log.write(self.path + '\n')
        with open(os.path.join(root, 'mode')) as f:
            mode = f.read().strip()
        with open(os.path.join(root, 'served'), 'rb') as f:
            body = f.read()
        page = b'<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>'
        if self.path != '/u/libro.nxh' or mode == 'html404':
            self.answer(404, page, kind='text/html')
        elif mode == 'status404':
            self.answer(404, body)
        elif mode == 'short':
            self.close_connection = True
            self.answer(200, body, len(body) + 1000)
        elif mode == 'slow':
            self.close_connection = True
            self.answer(200, body[:64], len(body))
            try:
                for i in range(64, min(len(body), 64 + 600)):
                    time.sleep(0.05)
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
            except OSError:
                pass
        elif mode == 'endless':
            self.close_connection = True
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            self.end_headers()
            chunk = body + b'\0' * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                pass
        elif mode == 'stall':
            self.close_connection = True
            self.answer(200, body[:64], len(body))
            time.sleep(30)
        else:
            self.answer(200, body)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 2:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// The book file's header is this long; the object directory follows it,
// three int32 (offset, record size, count) for each object type.
constexpr int kHeader = 1978;

// The book with one field of a type's directory entry moved by `by`.
QByteArray DirectoryEntrySet(QByteArray book, int type, int field, int by)
{
    // Each entry takes 12 bytes and each field 4. For type 0 and field 2, the count, this gives
    // 1978 + 0 + 8 = 1986.
    const int at = kHeader + 12 * type + 4 * field;
    int32_t v = 0;
    // The bytes are copied because the position need not be a multiple of four, as 1986 is not.
    // The array came by value, so the caller's book stays unchanged.
    std::memcpy(&v, book.constData() + at, 4);
    v += by;
    std::memcpy(book.data() + at, &v, 4);
    return book;
}

// Runs the HTTP script as a child process and steers it through files in a shared folder. The
// script reads the mode and the body anew for each request, so Serve changes the next answer
// without a restart.
class TUpdateServer {
public:
    // certificate: a file holding the server's certificate and key; empty
    // for plain HTTP.
    bool Start(const QString& folder, const QString& certificate = {})
    {
        const QString python = tometest::pythonProgram();
        if (python.isEmpty())
            return false;
        root = folder;
        // The script opens both files on every request, so they must exist before it runs. The
        // folder has to be set first, since Serve writes below it.
        Serve("plain", "");
        QStringList args{"-c", kUpdateServer, root};
        if (!certificate.isEmpty())
            args << certificate;
        tls = !certificate.isEmpty();
        process.start(python, args);
        // The script binds to port 0, so the system picks a free one. It prints the number once
        // the socket is listening, and from then on Folder gives a usable address.
        return tometest::awaitPort(process, port);
    }
    ~TUpdateServer()
    {
        // The script serves for ever, and a handler may be asleep in the middle of an answer, so
        // the process is killed instead of being asked to stop.
        process.kill();
        process.waitForFinished(3000);
    }
    void Serve(const QByteArray& mode, const QByteArray& body)
    {
        // The two files are written one after the other, so this has to be called before the
        // request it is meant for and not while one is arriving.
        tometest::writeFile(root + "/mode", mode);
        tometest::writeFile(root + "/served", body);
    }
    // This is right only after Start, which sets both the port and the scheme. The result ends in
    // a slash and names the folder, to which the book's file name is added.
    std::string Folder() const { return (tls ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port) + "/u/"; }
    QStringList Requests() const
    {
        // The file appears with the first request, so a failure to open it counts as no requests.
        // The list covers the server's whole run and is not reset by Serve.
        QFile log(root + "/requests");
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // Every path ends in a newline, so one request would split into the path and an empty
        // string. Skipping empty parts makes the list's size the number of requests.
        return QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString root;
    QProcess process;
    int port = 0;
    bool tls = false;
};

using readertest::Settle;
using readertest::ShownText;

std::string S(const QString& q) { return q.toStdString(); }

bool UpdateWaitFor(const std::function<bool()>& done)
{
    // The condition is checked before any event is processed, so one that already holds returns at
    // once. The 20 seconds are shorter than the 30 that the "stall" mode sleeps, so a wait that
    // succeeds there did not rely on the server giving up.
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Each test gets a book whose upgradelink points at the running server, and a newer book that the
// server can offer. The bytes of both are kept in memory for comparison after an update.
class ReaderHttpUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("http-update");
        // The book has a folder of its own, apart from the server's files and the newer book.
        // Files() can then compare the complete contents of that folder.
        QDir().mkpath(dir + "/libros");
        // The server starts before the books are written because the port is part of the link
        // stored in them.
        if (!server.Start(dir))
            GTEST_SKIP() << "python3 cannot run a local HTTP server here";
        book = dir + "/libros/libro.nxh";
        readertest::TBookPlan plan;
        plan.properties = {{"upgradelink", server.Folder()}};
        readertest::WriteBook(book, plan);
        // The newer book is a copy of the plan with other page text, so it carries the same link.
        // After it has replaced the first book, a second update still finds the server.
        readertest::TBookPlan newer = plan;
        newer.pages = {"edición nueva"};
        readertest::WriteBook(dir + "/nuevo.nxh", newer);
        newBook = tometest::readFile(dir + "/nuevo.nxh");
        oldBook = tometest::readFile(book);
        RegisterReaderHttpDownloads();
    }
    void TearDown() override
    {
        // The maker is shared by the whole program, so it is taken out again for later tests.
        // TearDown also runs when SetUp skipped the test.
        BookDownloads::SetMaker(nullptr);
        // An empty value brings back the default limit, so the small one set by the endless test
        // does not reach other tests.
        WriteOption("DescargaMaxMB", "");
    }

    std::unique_ptr<TMainForm> Open() { return readertest::OpenWindow({S(book)}); }
    // Runs the update command as a reader would: yes to the plain address,
    // the download window shown, its timer's step, `during` while the
    // transfer runs (it may close the window), then Ok.
    std::string Update(TMainForm& form, const std::function<void(TFErrR&)>& during = {})
    {
        std::string log;
        // The handler refers to variables of this call, so it is valid only until Update returns.
        // Each call installs its own, and tests that need other steps set theirs instead.
        form.RunUpdateWindow = [&](TFErrR& w) {
            w.show();
            // The step is called directly, so the transfer starts now and does not depend on when
            // the window's timer fires.
            w.TimerStep();
            if (during)
                during(w);
            // The lambda returns a value, so the ASSERT forms, which need a void function, cannot
            // be used here. After a failed wait the steps below still run.
            EXPECT_TRUE(UpdateWaitFor([&w] { return w.State() != TFErrR::Downloading; }));
            // When `during` has closed the window, its result is already settled and Ok must not
            // be pressed on top of it.
            if (w.isVisible())
                w.Button1Click();
            log = S(w.Log()->toPlainText());
            return w.result();
        };
        // The answer must be queued before the command runs, since the question comes up inside
        // it. It fits plain HTTP only: with https nothing is asked, and the answer would be left
        // over.
        boxes.answerNext(platform::msgresult::Yes);
        form.Item("AutomaticUpdate1")->trigger();
        Settle(form);
        return log;
    }
    // Hidden files are listed because the download's own name starts with a dot. Without that flag
    // a leftover would go unnoticed.
    QStringList Files() const { return QDir(dir + "/libros").entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    std::string Url() const { return server.Folder() + "libro.nxh"; }

    platform::MessageBoxAnswerer boxes;
    TUpdateServer server;
    QString dir, book;
    QByteArray oldBook, newBook;
};

TEST_F(ReaderHttpUpdateTest, AnAnswerThatIsNoCompleteBookLeavesTheBookAsItWas)
{
    // One window serves all the cases, so each refusal must also leave the program able to run the
    // next update.
    auto form = Open();
    ASSERT_TRUE(form->Item("AutomaticUpdate1")->isEnabled());
    // The first two bodies are 79 and 80 bytes long, the second being the length that a later case
    // keeps of a real book. The third differs from the real book only in its fourth byte.
    const struct {
        const char* mode;
        QByteArray body;
        const char* why; // in the log after the refusal; empty: none
    } refused[] = {
        {"plain", QByteArray("KOVO") + QByteArray(75, '\0'), ""},
        {"plain", QByteArray("KOVO") + QByteArray(76, '\0'), ""},
        {"plain", QByteArray("KOVA") + newBook.mid(4), ""},
        {"html404", newBook, "HTTP 404 Not Found"},
        {"status404", newBook, "HTTP 404 Not Found"},
        {"short", newBook, ""},
        // The header passes; what follows it is no book.
        {"plain", newBook.left(80) + QByteArray(newBook.size() - 80, '\0'), ""},
        {"plain", newBook.left(kHeader) + QByteArray(newBook.size() - kHeader, '\0'), ""},
        // Cut short, sent whole: the pages lie past its end.
        {"plain", newBook.left(newBook.size() - 40), ""},
        // The object directory names more pages than the records hold, or
        // puts them past the record area.
        {"plain", DirectoryEntrySet(newBook, 0, 2, 1), ""},
        {"plain", DirectoryEntrySet(newBook, 0, 0, 1 << 20), ""},
    };
    int requests = 0;
    for (const auto& r : refused) {
        const std::string what = std::string(r.mode) + " " + std::to_string(r.body.size()) + " bytes";
        server.Serve(r.mode, r.body);
        const std::string log = Update(*form);
        // The server's list keeps growing, so the expected number rises by one with each case.
        // This shows that the refusal came after a real request, and that it was not repeated.
        EXPECT_EQ(server.Requests().size(), ++requests) << what;
        EXPECT_EQ(tometest::readFile(book), oldBook) << what;
        EXPECT_EQ(Files(), QStringList{"libro.nxh"}) << what;
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // log begins and lets a reason follow.
        EXPECT_EQ(log.rfind("No updates found.\n\n(El archivo no se encuentra: ;" + Url() + ")", 0), 0u)
            << what << ": " << log;
        if (*r.why) {
            EXPECT_NE(log.find(r.why), std::string::npos) << what << ": " << log;
        }
        EXPECT_EQ(form->CurrentFile(), S(book)) << what;
        // The book's plan sets no page text, so "uno" is the text of the old book, while the newer
        // one would show "edición nueva".
        EXPECT_EQ(ShownText(*form), "uno|") << what;
    }
    // Each time the plain address was shown and confirmed; nothing else asked.
    ASSERT_EQ(boxes.shown().size(), std::size(refused));
    EXPECT_NE(boxes.shown()[0].text.find(Url()), std::string::npos);
}

TEST_F(ReaderHttpUpdateTest, ABookReplacesTheBookAndASecondUpdateKeepsBothBackups)
{
    auto form = Open();
    server.Serve("plain", newBook);
    // The log names the temporary file beside the book. That the final list of files lacks it
    // shows that it does not stay behind.
    EXPECT_EQ(Update(*form), "OK; " + S(dir) + "/libros/.libro.nxh.download");
    EXPECT_EQ(tometest::readFile(book), newBook);
    EXPECT_EQ(tometest::readFile(dir + "/libros/old-1-libro.nxh"), oldBook);
    EXPECT_EQ(form->CurrentFile(), S(book));
    EXPECT_EQ(ShownText(*form), "edición nueva|");

    // The same answer is fetched again, so this time the file put aside is the newer book. It must
    // take the next free number and leave old-1, with the first book, untouched.
    Update(*form);
    EXPECT_EQ(Files(), (QStringList{"libro.nxh", "old-1-libro.nxh", "old-2-libro.nxh"}));
    EXPECT_EQ(tometest::readFile(dir + "/libros/old-1-libro.nxh"), oldBook);
    EXPECT_EQ(tometest::readFile(dir + "/libros/old-2-libro.nxh"), newBook);
    EXPECT_EQ(server.Requests(), (QStringList{"/u/libro.nxh", "/u/libro.nxh"}));
}

TEST_F(ReaderHttpUpdateTest, CancelAtOnceDownloadsNothing)
{
    auto form = Open();
    server.Serve("plain", newBook);
    // Cancelling comes before the first timer step, which is the step that would start the
    // transfer.
    form->RunUpdateWindow = [](TFErrR& w) {
        w.show();
        w.BAnnullaCClick();
        w.TimerStep(); // a step that still comes finds nothing to do
        return w.result();
    };
    boxes.answerNext(platform::msgresult::Yes);
    form->Item("AutomaticUpdate1")->trigger();
    Settle(*form);
    // Give a request that was started the time to arrive.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    // The script notes a request before it answers, so an empty list means that none reached it.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(tometest::readFile(book), oldBook);
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    EXPECT_EQ(ShownText(*form), "uno|");
}

TEST_F(ReaderHttpUpdateTest, StopEndsASlowTransferAfterItsProgressShowed)
{
    auto form = Open();
    server.Serve("slow", newBook);
    // The slow mode sends 64 bytes at once and then one every 0.05 seconds. With 200 bytes the
    // other 136 take 6.8 seconds, which leaves time to see progress and press Stop.
    ASSERT_GT(newBook.size(), 200);
    int shown = -1;
    // The value starts at -1, so the checks after the update also fail if this step never ran or
    // gave up before reading the bar.
    Update(*form, [&shown](TFErrR& w) {
        ASSERT_TRUE(UpdateWaitFor([&w] { return w.ProgressBar()->value() > 0; }));
        shown = w.ProgressBar()->value();
        w.BInterrompiClick();
        // The state must change within the click itself, as no events are processed between the
        // two lines.
        EXPECT_EQ(w.State(), TFErrR::Failed);
    });
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 100);
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(tometest::readFile(book), oldBook);
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    EXPECT_EQ(ShownText(*form), "uno|");
}

TEST_F(ReaderHttpUpdateTest, AServerWhoseCertificateIsNotTrustedGivesNothing)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed: no certificate to serve";
    // A certificate made for this address, signed by nobody trusted.
    const QString pem = dir + "/servidor.pem";
    QProcess make;
    // The key and the certificate go into the same file because the script hands one path to
    // load_cert_chain. The address is given as an alternative name, so the signer is the only
    // ground for refusal.
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", pem, "-out", pem});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
    TUpdateServer secure;
    // This server shares the folder with the fixture's plain one, and with it the request file. An
    // empty list at the end therefore means that neither of them got a request.
    ASSERT_TRUE(secure.Start(dir, pem));
    secure.Serve("plain", newBook);
    readertest::TBookPlan plan;
    plan.properties = {{"upgradelink", secure.Folder()}};
    // The book is written again because its link has to lead to the https server. The bytes kept
    // for comparison are then read anew.
    readertest::WriteBook(book, plan);
    QFile::remove(dir + "/libros/libro.bak"); // the copy saving keeps
    oldBook = tometest::readFile(book);

    auto form = Open();
    std::string log;
    // Update is not used here because it queues a Yes for the question about a plain address, and
    // https raises no such question.
    form->RunUpdateWindow = [&log](TFErrR& w) {
        w.show();
        w.TimerStep();
        EXPECT_TRUE(UpdateWaitFor([&w] { return w.State() != TFErrR::Downloading; }));
        w.Button1Click();
        log = S(w.Log()->toPlainText());
        return w.result();
    };
    form->Item("AutomaticUpdate1")->trigger();
    Settle(*form);
    EXPECT_TRUE(boxes.shown().empty()); // https needs no question
    EXPECT_EQ(log.rfind("No updates found.", 0), 0u) << log;
    // The reason must mention the certificate, so a server that could not be reached at all would
    // not pass for a refusal.
    EXPECT_NE(log.find("certificate"), std::string::npos) << log;
    // The handshake fails before any HTTP is sent, so the script's handler never sees a path to
    // write down.
    EXPECT_TRUE(secure.Requests().isEmpty());
    EXPECT_EQ(tometest::readFile(book), oldBook);
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
}

TEST_F(ReaderHttpUpdateTest, CancelStopOrEscapeAfterTheDownloadEndedKeepTheBook)
{
    auto form = Open();
    server.Serve("plain", newBook);
    // All three ways are tried once the file is complete. Success of the transfer alone must not
    // replace the book: that takes the Ok button.
    const struct {
        const char* what;
        std::function<void(TFErrR&)> close;
    } closings[] = {
        {"Annulla", [](TFErrR& w) { w.findChild<QPushButton*>("BAnnullaC")->click(); }},
        {"Parar", [](TFErrR& w) { w.findChild<QPushButton*>("BInterrompi")->click(); }},
        {"Escape", [](TFErrR& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const auto& c : closings) {
        std::string log;
        form->RunUpdateWindow = [&](TFErrR& w) {
            w.show();
            w.TimerStep();
            EXPECT_TRUE(UpdateWaitFor([&w] { return w.State() != TFErrR::Downloading; })) << c.what;
            // Without this check a failed transfer would leave the book alone too, and the case
            // would pass for the wrong reason.
            EXPECT_EQ(w.State(), TFErrR::Downloaded) << c.what;
            log = S(w.Log()->toPlainText());
            c.close(w);
            EXPECT_FALSE(w.isVisible()) << c.what;
            return w.result();
        };
        boxes.answerNext(platform::msgresult::Yes);
        form->Item("AutomaticUpdate1")->trigger();
        Settle(*form);
        EXPECT_EQ(log, "OK; " + S(dir) + "/libros/.libro.nxh.download") << c.what;
        EXPECT_EQ(tometest::readFile(book), oldBook) << c.what;
        // The finished download must be removed as well, and no backup may appear, since nothing
        // was replaced.
        EXPECT_EQ(Files(), QStringList{"libro.nxh"}) << c.what;
        EXPECT_EQ(form->CurrentFile(), S(book)) << c.what;
        EXPECT_EQ(ShownText(*form), "uno|") << c.what;
    }
    EXPECT_EQ(server.Requests().size(), std::size(closings));
}

TEST_F(ReaderHttpUpdateTest, AnEndlessAnswerEndsAtTheSizeLimitAndKeepsNothing)
{
    // One megabyte is 1 * 1024 * 1024 = 1048576 bytes, the number that the message below must
    // give.
    WriteOption("DescargaMaxMB", "1");
    auto form = Open();
    // This answer carries no Content-Length, so the limit can take effect only by counting the
    // bytes that arrive. The script keeps sending until its socket fails.
    server.Serve("endless", newBook);
    const std::string log = Update(*form);
    EXPECT_EQ(log.rfind("No updates found.", 0), 0u) << log;
    EXPECT_NE(log.find("La descarga pasa del límite de 1048576 bytes"), std::string::npos) << log;
    EXPECT_EQ(tometest::readFile(book), oldBook);
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    EXPECT_EQ(ShownText(*form), "uno|");
}

TEST_F(ReaderHttpUpdateTest, ALinkAtTheDownloadNameIsNeverWrittenThrough)
{
    const QString victim = dir + "/ajeno.txt";
    tometest::writeFile(victim, "de otro");
    const QString link = dir + "/libros/.libro.nxh.download";
    // The link holds the first name an update would choose and leads to a file outside the book's
    // folder. Writing through it would change that file.
    ASSERT_TRUE(QFile::link(victim, link));
    auto form = Open();
    server.Serve("plain", newBook);
    // The update takes another name; the link and what it leads to stay.
    EXPECT_EQ(Update(*form), "OK; " + S(dir) + "/libros/.libro.nxh.download-2");
    EXPECT_EQ(tometest::readFile(book), newBook);
    EXPECT_EQ(tometest::readFile(victim), QByteArray("de otro"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
    EXPECT_EQ(ShownText(*form), "edición nueva|");

    // A link that comes between the choice of the name and the download:
    // the downloader refuses to write.
    TReaderHttpDownloader downloader;
    // The result starts as true, so the check passes only if the downloader really reports a
    // failure.
    bool ended = false, ok = true;
    std::string error;
    downloader.Start(Url(), S(link), {}, [&](bool good, const std::string& why) {
        ended = true;
        ok = good;
        error = why;
    });
    ASSERT_TRUE(UpdateWaitFor([&ended] { return ended; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.rfind("No se puede crear " + S(link), 0), 0u) << error;
    EXPECT_EQ(tometest::readFile(victim), QByteArray("de otro"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
}

TEST_F(ReaderHttpUpdateTest, AServerThatStopsSendingEndsTheDownload)
{
    server.Serve("stall", newBook);
    const QString file = dir + "/descarga";
    TReaderHttpDownloader downloader;
    // The server sends 64 bytes, far below the size limit, and then sleeps for 30 seconds. The
    // transfer has to end through the second limit, within the 20 seconds of the wait.
    downloader.SetLimits(BookDownloadLimit(), 1);
    bool ended = false, ok = true;
    downloader.Start(Url(), S(file), {}, [&](bool good, const std::string&) {
        ended = true;
        ok = good;
    });
    ASSERT_TRUE(UpdateWaitFor([&ended] { return ended; }));
    EXPECT_FALSE(ok);
    // The 64 bytes that did arrive must not stay behind as a partial file.
    EXPECT_FALSE(QFileInfo::exists(file));
    // With no limit set in the options the default is 2048 MB, or 2147483648 bytes. That is one
    // more than a 32-bit int holds, so the product is worked out in 64 bits.
    EXPECT_EQ(BookDownloadLimit(), int64_t{2048} * 1024 * 1024);
}

// The downloader alone: the whole body of a 2xx answer reaches the file;
// after Cancel nothing more is reported.
TEST_F(ReaderHttpUpdateTest, TheDownloaderWritesOnlyACompleteAnswer)
{
    const QString file = dir + "/descarga";
    const struct {
        const char* mode;
        bool ok;
    } cases[] = {{"plain", true}, {"status404", false}, {"short", false}};
    for (const auto& c : cases) {
        server.Serve(c.mode, newBook);
        // The file of the case before is removed, so that its presence afterwards tells only about
        // this transfer.
        QFile::remove(file);
        TReaderHttpDownloader downloader;
        bool ended = false, ok = false;
        std::string error;
        downloader.Start(Url(), S(file), {}, [&](bool good, const std::string& why) {
            ended = true;
            ok = good;
            error = why;
        });
        ASSERT_TRUE(UpdateWaitFor([&ended] { return ended; })) << c.mode;
        EXPECT_EQ(ok, c.ok) << c.mode << ": " << error;
        EXPECT_EQ(QFile::exists(file), c.ok) << c.mode;
        if (c.ok) {
            EXPECT_EQ(tometest::readFile(file), newBook);
        }
        // A downloaded book must not be executable for anyone. A missing file has no permissions
        // at all, so the check holds for the failed cases too.
        EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther), 0)
            << c.mode;
    }

    server.Serve("slow", newBook);
    TReaderHttpDownloader downloader;
    int reports = 0;
    // Progress and the final result raise the same counter, so a late call of either kind would
    // show.
    downloader.Start(
        Url(), S(file), [&reports](int64_t, int64_t) { ++reports; }, [&reports](bool, const std::string&) { ++reports; });
    downloader.Cancel();
    // The count is taken after Cancel returns. A report made within Cancel is allowed, but one
    // that comes while the events are processed is not.
    const int atCancel = reports;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    EXPECT_EQ(reports, atCancel);
}

// Why an answer is refused, for each kind of answer.
TEST(ReaderHttpUpdateFaultTest, OnlyAWholeTwoHundredAnswerIsADownload)
{
    // Any status but 200 gets the reason "Found", which is why 199 is expected as "HTTP 199
    // Found". The body's size is set apart from the body, as the response holds both.
    const auto answer = [](long status, const std::string& body, const std::string& error = {}) {
        http::THttpResponse a;
        a.Status = status;
        a.Reason = status == 200 ? "OK" : "Found";
        a.Body = body;
        a.BodySize = static_cast<int64_t>(body.size());
        a.Error = error;
        return a;
    };
    EXPECT_EQ(BookDownloadFault(answer(200, "KOVO1234"), 8), "");
    // An expected length of 0 means that none is known, so the eight bytes are accepted without a
    // comparison.
    EXPECT_EQ(BookDownloadFault(answer(200, "KOVO1234"), 0), "");
    EXPECT_EQ(BookDownloadFault(answer(204, ""), 0), "");
    EXPECT_EQ(BookDownloadFault(answer(302, "KOVO1234"), 8), "HTTP 302 Found");
    EXPECT_EQ(BookDownloadFault(answer(199, "KOVO1234"), 8), "HTTP 199 Found");
    EXPECT_EQ(BookDownloadFault(answer(200, "KOVO"), 8), "Descarga incompleta: 4 de 8 bytes");
    // With a transport error there is no status to report, so its text is given as it stands and
    // not as "HTTP 0".
    EXPECT_EQ(BookDownloadFault(answer(0, "", "Could not connect"), 0), "Could not connect");
    http::THttpResponse cut = answer(200, "KOVO");
    // The flag decides here and not the size: four bytes are just within the limit of 4, but a
    // body that was cut had more to come.
    cut.Cut = true;
    EXPECT_EQ(BookDownloadFault(cut, 0, 4), "La descarga pasa del límite de 4 bytes");
    // The announced 8 bytes already exceed the limit of 4, and this reason comes before that of an
    // incomplete body. In the next case 4 bytes meet a limit of 4 and pass, so the limit itself is
    // still allowed.
    EXPECT_EQ(BookDownloadFault(answer(200, "KOVO"), 8, 4), "La descarga pasa del límite de 4 bytes");
    EXPECT_EQ(BookDownloadFault(answer(200, "KOVO"), 4, 4), "");
    http::THttpResponse cancelled = answer(200, "KOVO1234");
    // Cancelling outweighs an answer that is otherwise complete, with status 200 and all 8 bytes.
    cancelled.Cancelled = true;
    EXPECT_EQ(BookDownloadFault(cancelled, 8), "Cancelado por el usuario");
}

} // namespace

} // namespace readerHttpUpdateTest
