// Printing to a queue of a real print server that the test starts in a
// folder of its own (cupsd with a cups-pdf queue): the jobs that come out
// are read back from the PDF files the queue writes (their sheets counted
// by pdfinfo); a server that is
// stopped, a queue that refuses jobs and the server's job limit stop the
// printing with an error that names every page that was not printed.
#include "PrintFixture.h"

#include "PdfCheck.h"
#include "PrintServer.h"

#include "convert/uFprint.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace printQueueTest {

using namespace printtest;

namespace {

// What came out: for each file, the page its job was titled after and its
// number of sheets, sorted. (The queue's round trip through PostScript
// loses the text's characters, so the job's title names the page.)
std::vector<std::string> JobsOut(const QStringList& files)
{
    std::vector<std::string> jobs;
    for (const QString& file : files) {
        std::string page = "?";
        for (const char* name : {"Alfa", "Beta", "Gamma", "Delta"})
            if (QFileInfo(file).fileName().contains(QString::fromLatin1(name)))
                page = name;
        jobs.push_back(page + ":" + std::to_string(tometest::PdfPageCount(file)));
    }
    std::sort(jobs.begin(), jobs.end());
    return jobs;
}

} // namespace

class PrintQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tometest::HasPdfTools())
            GTEST_SKIP() << "pdfinfo and pdftotext are not installed (poppler-utils): what comes out cannot be read";
        RegisterPageViewServices();
        RegisterPrintServices();
        book.NewBook();
        pages = {NewPage(book, "Alfa", "<Z S0 >alfa"), NewPage(book, "Beta", "<Z S0 >beta"),
                 NewPage(book, "Gamma", "<Z S0 >gamma"), NewPage(book, "Delta", "<Z S0 >delta")};
        editor.SetLinkedNXHset(&book);
        editor.SetMainPageNumber(pages[1]->Index());
    }
    void TearDown() override { editor.ClearView(); }

    // Starts the server; false (the test skipped) where it cannot run.
    bool StartServer(int maxJobs = 0)
    {
        server = std::make_unique<tometest::PrintServer>(maxJobs);
        QString why;
        if (!server->Start(&why)) {
            server.reset();
            skipReason = why.toStdString();
            return false;
        }
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(tometest::PrintServer::Queue());
        device = std::make_unique<TQPrinterDevice>(*printer);
        setup.Printer = device.get();
        return true;
    }
    std::unique_ptr<TFprint> Dialog(bool allInOne, size_t count)
    {
        auto d = std::make_unique<TFprint>(nullptr, &editor);
        d->SetMode(0);
        d->SetPrintSetup(&setup);
        d->show();
        d->CBallinone->setChecked(allInOne);
        for (size_t i = 0; i < count; ++i)
            d->AddPage(pages[i]->GetId());
        return d;
    }

    TNXHset book;
    TInsiemeCornici editor;
    std::vector<TNXHtesto*> pages;
    std::unique_ptr<tometest::PrintServer> server;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<TQPrinterDevice> device;
    TPrintSetup setup;
    std::string skipReason;
};

#define START_SERVER_OR_SKIP(...)                                                                                  \
    if (!StartServer(__VA_ARGS__))                                                                                 \
        GTEST_SKIP() << "no print server of the test's own: " << skipReason;                                    \
    ASSERT_EQ(printer->printerName(), tometest::PrintServer::Queue()) << "the toolkit does not see the queue";       \
    ASSERT_EQ(printer->outputFormat(), QPrinter::NativeFormat)

TEST_F(PrintQueue, ThePagesComeOutOfTheQueueOneJobAPageOrAllInOne)
{
    START_SERVER_OR_SKIP();
    struct Case {
        bool allInOne;
        std::vector<std::string> jobs;
    };
    for (const Case& c : {Case{false, {"Alfa:1", "Beta:1", "Gamma:1"}}, Case{true, {"Alfa:3"}}}) {
        SCOPED_TRACE(c.allInOne ? "all in one" : "one job a page");
        for (const QString& old : server->OutputFiles())
            QFile::remove(old);
        auto d = Dialog(c.allInOne, 3);
        EXPECT_NO_THROW(d->BOkClick());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        ASSERT_TRUE(server->WaitForOutput(static_cast<int>(c.jobs.size()), 120000))
            << "came out: " << server->OutputFiles().join(' ').toStdString() << "\n"
            << server->Log().toStdString();
        EXPECT_EQ(JobsOut(server->OutputFiles()), c.jobs) << server->OutputFiles().join(' ').toStdString();
    }
}

// How the server fails under the running program. Each refusal says why
// in the program's words, not in the print library's English.
enum class Failure { Stopped, Rejecting };
// Where the user printed from.
enum class From { DialogOneJobAPage, DialogAllInOne, ShownPage };

struct RefusalCase {
    const char* name;
    Failure failure;
    From from;
    const char* heading;              // the line that counts the pages not printed
    std::vector<std::string> named;   // the pages the message names
};

// The sentence that says why, in the program's words.
std::string Refused(const std::string& cause) { return "El servidor de impresión no aceptó el trabajo (" + cause + ")."; }
const std::string kServerDown = "el servidor de impresión no está en marcha o no se puede conectar con él";
const std::string kNotAccepting = "la impresora no acepta trabajos en este momento";
const std::string kJobLimit = "el servidor ha llegado a su límite de trabajos; vuelva a intentarlo cuando termine alguno";

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PrintQueueRefusal : public PrintQueue, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PrintQueueRefusal, TheErrorNamesThePagesNotPrintedAndNothingComesOut)
{
    START_SERVER_OR_SKIP();
    const RefusalCase& c = GetParam();
    if (c.failure == Failure::Stopped)
        server->Stop();
    else
        ASSERT_TRUE([&] {
            bool ok = false;
            server->Admin(QStringLiteral("cupsreject"), {tometest::PrintServer::Queue()}, &ok);
            return ok;
        }());
    std::string text;
    if (c.from == From::ShownPage) {
        TNXHbox* box = editor.GetMainTextBox();
        ASSERT_NE(box, nullptr);
        try {
            PrintShownPage(*box, setup);
            ADD_FAILURE() << "the refused page passed for printed";
        } catch (const EPrintRefused& e) {
            text = e.what();
        }
    } else {
        auto d = Dialog(c.from == From::DialogAllInOne, 3);
        try {
            d->BOkClick();
            ADD_FAILURE() << "the refused print passed for printed";
        } catch (const EPrintRefused& e) {
            text = e.what();
        }
        // The dialog stays, ready to print again.
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->BOk->isEnabled());
        EXPECT_FALSE(d->ProgressBar1->isVisible());
        EXPECT_FALSE(TPrintRun::Current().DocumentOpen());
    }
    EXPECT_EQ(text.rfind(Refused(c.failure == Failure::Stopped ? kServerDown : kNotAccepting) + "\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find(c.heading), std::string::npos) << text;
    for (const char* name : {"Alfa", "Beta", "Gamma"}) {
        const bool named = std::find(c.named.begin(), c.named.end(), name) != c.named.end();
        EXPECT_EQ(text.find(std::string("\r\n") + name) != std::string::npos, named) << name << " in " << text;
    }
    if (c.failure == Failure::Rejecting) {
        EXPECT_EQ(server->PendingJobs(), 0);
    }
    EXPECT_TRUE(server->OutputFiles().isEmpty());
    // The printer writes to its queue again, not to a file of its own.
    EXPECT_TRUE(printer->outputFileName().isEmpty());
    EXPECT_EQ(printer->outputFormat(), QPrinter::NativeFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PrintQueueRefusal,
    ::testing::Values(
        RefusalCase{"StoppedDialog", Failure::Stopped, From::DialogOneJobAPage,
                    "No se imprimieron 3 de las 3 páginas:", {"Alfa", "Beta", "Gamma"}},
        RefusalCase{"RejectingDialog", Failure::Rejecting, From::DialogOneJobAPage,
                    "No se imprimieron 3 de las 3 páginas:", {"Alfa", "Beta", "Gamma"}},
        RefusalCase{"RejectingAllInOne", Failure::Rejecting, From::DialogAllInOne,
                    "No se imprimieron 3 de las 3 páginas:", {"Alfa", "Beta", "Gamma"}},
        RefusalCase{"StoppedShownPage", Failure::Stopped, From::ShownPage, "No se imprimió la página:", {"Beta"}},
        RefusalCase{"RejectingShownPage", Failure::Rejecting, From::ShownPage, "No se imprimió la página:", {"Beta"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A queue that holds its jobs (disabled) takes them: that is no fault. The
// server's limit of two jobs refuses the third: the first two print once
// the queue goes on, the message names the other two.
TEST_F(PrintQueue, AtTheServersJobLimitTheRefusedPagesAreNamedAndTheTakenOnesPrint)
{
    START_SERVER_OR_SKIP(2);
    bool ok = false;
    server->Admin(QStringLiteral("cupsdisable"), {tometest::PrintServer::Queue()}, &ok);
    ASSERT_TRUE(ok);
    auto d = Dialog(false, 4);
    std::string text;
    try {
        d->BOkClick();
        ADD_FAILURE() << "the refused pages passed for printed";
    } catch (const EPrintRefused& e) {
        text = e.what();
    }
    EXPECT_EQ(text, Refused(kJobLimit) + "\r\nNo se imprimieron 2 de las 4 páginas:\r\nGamma\r\nDelta");
    EXPECT_EQ(text.find("Alfa"), std::string::npos) << text;
    EXPECT_EQ(text.find("Beta"), std::string::npos) << text;
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(server->PendingJobs(), 2);

    server->Admin(QStringLiteral("cupsenable"), {tometest::PrintServer::Queue()}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(server->WaitForOutput(2, 120000)) << server->Log().toStdString();
    EXPECT_EQ(JobsOut(server->OutputFiles()), (std::vector<std::string>{"Alfa:1", "Beta:1"}))
        << server->OutputFiles().join(' ').toStdString();
}

} // namespace printQueueTest
