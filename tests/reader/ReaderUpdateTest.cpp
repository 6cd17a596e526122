// Book updates in the reading window: the download window with a
// downloader that serves local files, the book replaced only by a complete
// book, the backups, Stop and Cancel, and the browser path.
#include "RecordingLinkLauncher.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderDownload.h"
#include "reader/uReaderStart.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <map>

namespace readerUpdateTest {

namespace {

std::string S(const QString& q) { return q.toStdString(); }

// The defaults describe a transfer that succeeds, so {newBook} alone serves a good book. The order
// of the fields matters, as the tests fill them by position.
struct TServedAnswer {
    QByteArray body;
    bool ok = true;    // a complete 2xx answer
    bool never = false; // the transfer never ends by itself
};

// Belongs to the fixture and outlives the downloaders, so the counts add up over several update
// windows in one test.
struct TServer {
    std::map<std::string, TServedAnswer> answers;
    std::vector<std::string> started;
    int cancelled = 0;
};

// Stands in for the network: it looks the address up in TServer, writes the body to the requested
// file and reports the end later from the event loop.
class TLocalDownloader : public TBookDownloader {
public:
    explicit TLocalDownloader(TServer& server) : m_server(server) {}
    void Start(const std::string& url, const std::string& file, TProgress progress, TFinished finished) override
    {
        // Recorded before the answer is looked up, so unknown addresses and transfers that never
        // end are counted too.
        m_server.started.push_back(url);
        const auto it = m_server.answers.find(url);
        // An address without an answer behaves like a failed request with an empty body.
        const TServedAnswer answer = it != m_server.answers.end() ? it->second : TServedAnswer{"", false, false};
        // Neither callback is called, so the window stays in its Downloading state until something
        // stops it.
        if (answer.never)
            return;
        // The body is written even when the answer is a failure, so the window itself has to keep
        // an error page from becoming the book.
        tometest::writeFile(QString::fromStdString(file), answer.body);
        progress(answer.body.size(), answer.body.size());
        // Queued so that the end arrives after Start has returned, as with a real transfer. The
        // callback and the answer are captured by copy, so the call does not depend on this
        // downloader still existing.
        QMetaObject::invokeMethod(
            qApp, [finished, answer] { finished(answer.ok, answer.ok ? "" : "HTTP 404"); }, Qt::QueuedConnection);
    }
    void Cancel() override { ++m_server.cancelled; }

private:
    TServer& m_server;
};

using readertest::Settle;
using readertest::ShownText;

// Each test starts with a folder that holds just libro.nxh, the bytes of that book and of a newer
// one, and a maker that hands out local downloaders.
class ReaderUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("update");
        book = dir + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.properties = {{"upgradelink", "https://libros.example/nuevos/"}};
        readertest::WriteBook(book, plan);
        readertest::TBookPlan newer = plan;
        newer.pages = {"edición nueva"};
        // The newer book is written to disk to get its bytes and then removed, because the tests
        // compare the folder's whole file list.
        readertest::WriteBook(dir + "/nuevo.nxh", newer);
        newBook = tometest::readFile(dir + "/nuevo.nxh");
        QFile::remove(dir + "/nuevo.nxh");
        oldBook = tometest::readFile(book);
        BookDownloads::SetMaker([this] { return std::make_unique<TLocalDownloader>(server); });
    }
    // The maker is global and captures this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { BookDownloads::SetMaker(nullptr); }
    std::unique_ptr<TMainForm> Open() { return readertest::OpenWindow({S(book)}); }
    // Runs the download window as a reader would: shown, the timer's step,
    // the end of the transfer, then Ok.
    static int RunToTheEnd(TFErrR& window)
    {
        window.show();
        window.TimerStep();
        // The end of the transfer comes through the event queue. The loop leaves as soon as the
        // state changes, and the limit of 50 rounds keeps a transfer that never ends from hanging
        // the test.
        for (int i = 0; i < 50 && window.State() == TFErrR::Downloading; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        window.Button1Click();
        return window.result();
    }
    // Hidden files are listed because the download goes to a name that starts with a dot; one left
    // behind would show up here.
    QStringList Files() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // The address asked for is the book's upgradelink followed by its own file name.
    const std::string url = "https://libros.example/nuevos/libro.nxh";
    platform::MessageBoxAnswerer boxes;
    TServer server;
    QString dir, book;
    QByteArray oldBook, newBook;
};

TEST_F(ReaderUpdateTest, OnlyACompleteBookReplacesTheBook)
{
    auto form = Open();
    ASSERT_TRUE(form->Item("AutomaticUpdate1")->isVisible());
    ASSERT_TRUE(form->Item("AutomaticUpdate1")->isEnabled());
    // The first three answers are complete transfers, so their content alone must get them
    // refused; they are 79, 80 and 204 bytes long. The last two are refused because the transfer
    // itself failed.
    const struct {
        const char* what;
        TServedAnswer answer;
    } refused[] = {
        {"79 bytes with the magic", {QByteArray("KOVO") + QByteArray(75, '\0')}},
        {"80 bytes with the magic that are no book", {QByteArray("KOVO") + QByteArray(76, '\0')}},
        {"wrong magic", {QByteArray("KOVA") + QByteArray(200, '\0')}},
        {"an HTML error page", {QByteArray("<html><body>Not Found</body></html>"), false}},
        {"a body short of its length", {QByteArray(), false}},
    };
    for (const auto& r : refused) {
        server.answers[url] = r.answer;
        std::string log;
        // The log is copied while the window still exists. The function holds a reference to this
        // pass's string, so it is set anew on each pass before the update is triggered.
        form->RunUpdateWindow = [&log](TFErrR& w) {
            const int result = RunToTheEnd(w);
            log = w.Log()->toPlainText().toStdString();
            return result;
        };
        form->Item("AutomaticUpdate1")->trigger();
        Settle(*form);
        EXPECT_EQ(tometest::readFile(book), oldBook) << r.what;
        EXPECT_EQ(Files(), QStringList{"libro.nxh"}) << r.what;
        // rfind with position 0 tests for a beginning, so the log may go on after this text. All
        // five refusals must start with the same message.
        EXPECT_EQ(log.rfind("No updates found.\n\n(El archivo no se encuentra: ;" + url + ")", 0), 0u)
            << r.what << ": " << log;
        EXPECT_EQ(form->CurrentFile(), S(book)) << r.what;
        EXPECT_EQ(ShownText(*form), "uno|") << r.what;
    }

    // A book: replaced and opened; the old one kept as old-1, then old-2.
    server.answers[url] = {newBook};
    std::string log;
    form->RunUpdateWindow = [&log](TFErrR& w) {
        const int result = RunToTheEnd(w);
        log = w.Log()->toPlainText().toStdString();
        return result;
    };
    form->Item("AutomaticUpdate1")->trigger();
    Settle(*form);
    // The download goes to a hidden file beside the book, not to the book itself, which is how a
    // refused one leaves the book untouched.
    EXPECT_EQ(log, "OK; " + S(dir) + "/.libro.nxh.download");
    EXPECT_EQ(tometest::readFile(book), newBook);
    EXPECT_EQ(tometest::readFile(dir + "/old-1-libro.nxh"), oldBook);
    EXPECT_EQ(ShownText(*form), "edición nueva|");
    // The same book is served again and still replaces the current one. The backup takes the next
    // free number, so old-1 keeps the first book and old-2 gets the one just replaced.
    form->Item("AutomaticUpdate1")->trigger();
    Settle(*form);
    EXPECT_EQ(Files(), (QStringList{"libro.nxh", "old-1-libro.nxh", "old-2-libro.nxh"}));
    EXPECT_EQ(tometest::readFile(dir + "/old-2-libro.nxh"), newBook);
    // Five refused answers and two accepted ones make seven transfers, all from the same address.
    EXPECT_EQ(server.started, std::vector<std::string>(7, url));
    EXPECT_TRUE(boxes.shown().empty());
}

// Covers leaving before the transfer starts and stopping it midway. In both cases the book and the
// folder must stay as they were.
TEST_F(ReaderUpdateTest, CancelAtOnceDownloadsNothingAndStopEndsTheTransfer)
{
    auto form = Open();
    server.answers[url] = {newBook};
    // Cancel comes before the timer's step, so the step that follows must not start a transfer.
    form->RunUpdateWindow = [](TFErrR& w) {
        w.show();
        w.BAnnullaCClick();
        w.TimerStep(); // a timer that would still fire finds nothing to do
        return w.result();
    };
    form->Item("AutomaticUpdate1")->trigger();
    Settle(*form);
    EXPECT_TRUE(server.started.empty());
    EXPECT_EQ(tometest::readFile(book), oldBook);
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    EXPECT_EQ(ShownText(*form), "uno|");

    // A transfer that does not end: Stop ends it and keeps nothing.
    server.answers[url] = {newBook, true, true};
    // The first part may already have called Cancel on a downloader, so the check below looks for
    // an increase and not for a fixed number.
    int cancelledBefore = server.cancelled;
    // Stop must change the state at once: no events are processed between the click and the check.
    form->RunUpdateWindow = [](TFErrR& w) {
        w.show();
        w.TimerStep();
        EXPECT_EQ(w.State(), TFErrR::Downloading);
        w.BInterrompiClick();
        EXPECT_EQ(w.State(), TFErrR::Failed);
        return w.result();
    };
    form->Item("AutomaticUpdate1")->trigger();
    Settle(*form);
    // One transfer in all, since the cancelled window started none.
    EXPECT_EQ(server.started.size(), 1u);
    EXPECT_GT(server.cancelled, cancelledBefore);
    EXPECT_EQ(tometest::readFile(book), oldBook);
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderUpdateTest, PlainHttpAsksFirstAndTheBrowserPathOpensTheAddress)
{
    readertest::TBookPlan plan;
    plan.properties = {{"upgradelink", "http://libros.example/nuevos/"}};
    // The book is rewritten with a plain http link before the window opens it, and oldBook is read
    // again to match the new bytes.
    readertest::WriteBook(book, plan);
    oldBook = tometest::readFile(book);
    auto form = Open();
    const std::string plainUrl = "http://libros.example/nuevos/libro.nxh";
    server.answers[plainUrl] = {newBook};
    // If the answer No were ignored, this would run a full download and the checks on started and
    // on the book would fail.
    form->RunUpdateWindow = RunToTheEnd;
    // The answer is set before the trigger because the question is asked while the trigger is
    // still running.
    boxes.answerNext(platform::msgresult::No);
    form->Item("AutomaticUpdate1")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find(plainUrl), std::string::npos);
    EXPECT_TRUE(server.started.empty());
    EXPECT_EQ(tometest::readFile(book), oldBook);

    tometest::RecordingLinkLauncher launcher;
    // The launcher is a local object behind a global pointer, so the pointer is reset right after
    // the trigger.
    SetLinkLauncher(&launcher);
    boxes.answerNext(platform::msgresult::Yes);
    form->Item("SemiAutomaticUpdate1")->trigger();
    SetLinkLauncher(nullptr);
    // The browser path asks a question of its own, the second one shown.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text,
              "Now your browser will attempt to download the file libro.nxh that is the upgrade for the current "
              "document. You must then use File >Open to load and see it. It may be saved to your \"Documents\" "
              "folder.");
    // The browser gets the full address of the book file, once.
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + plainUrl});
}

TEST_F(ReaderUpdateTest, WithoutADownloaderOnlyTheBrowserPathIsOffered)
{
    // Takes out the maker from SetUp before the window opens. The automatic entry then stays
    // visible but disabled, and the browser entry still works.
    BookDownloads::SetMaker(nullptr);
    auto form = Open();
    EXPECT_TRUE(form->Item("AutomaticUpdate1")->isVisible());
    EXPECT_FALSE(form->Item("AutomaticUpdate1")->isEnabled());
    EXPECT_TRUE(form->Item("SemiAutomaticUpdate1")->isEnabled());
}

} // namespace

} // namespace readerUpdateTest
