// The authoring window's print commands on a queue of a print server that
// the test starts in a folder of its own: a queue that refuses jobs, or a
// server that has stopped, gives an error box that names every page not
// printed, from each menu item and from "tomescribe /PRINT libro.nxh";
// the print dialog stays open and nothing comes out of the queue.
#include "AuthoringFixture.h"
#include "PrintRefusal.h"

#include "authoring/u3MainForm.h"
#include "book/uNXHrecord.h"
#include "convert/uFprint.h"
#include "convert/uRegisterConvert.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_settings.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace mainFormQueueTest {

namespace {

std::string WriteNamedBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro de prueba"));
    for (const char* name : {"Primera", "Segunda", "Tercera"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >texto de la " + std::string(name) +
                                                            std::string(1, '\0')));
        page->Rec().Set(RecPage::Title, std::string(name));
    }
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// Answers the print dialog as a user does: "Imprimir", then, once the
// error has been shown, "Cancelar"; notes whether it stayed open.
class TPrintDialogAnswer {
public:
    TPrintDialogAnswer()
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TFprint*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (!clicked) {
                clicked = true;
                dialog->BOk->click();
                stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            }
            dialog->reject();
        });
        m_poll.start();
    }
    bool clicked = false;
    bool stayedOpen = false;

private:
    QTimer m_poll;
};

using tometest::PrintRefusal;

} // namespace

class MainFormQueueTest : public ::testing::Test {
protected:
    MainFormQueueTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    void SetUp() override
    {
        QString why;
        if (!server.Start(&why))
            GTEST_SKIP() << "no print server of the test's own: " << why.toStdString();
        WriteOption("demoShown", "1");
        RegisterConvertServices();
        file = WriteNamedBook(env.dir + "/libro.nxh");
        // Archivo > Configuración de la impresora: the user picks the queue.
        SetPrinterDialogRunner([](QPrinter& printer, QWidget*) {
            printer.setPrinterName(tometest::PrintServer::Queue());
            return printer.printerName() == tometest::PrintServer::Queue();
        });
        form = authtest::ShownFormOn(file);
        form->Impostastampante1Click();
        ASSERT_EQ(ProgramPrinter().printerName(), tometest::PrintServer::Queue());
    }
    void TearDown() override
    {
        form.reset();
        SetPrinterDialogRunner(nullptr);
        // The program's printer goes back to a PDF printer without a file.
        ProgramPrinter().setOutputFileName(QString());
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    }
    void Fail(PrintRefusal how) { ASSERT_TRUE(tometest::Refuse(server, how)); }
    std::string Said() const
    {
        std::string all;
        for (const platform::ShownMessageBox& box : boxes.shown())
            all += "[" + box.text + "] ";
        return all;
    }

    tometest::PrintServer server;
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string file;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormQueueTest, EveryPrintItemNamesThePagesTheRefusingQueueDidNotPrint)
{
    Fail(PrintRefusal::Rejecting);
    struct Command {
        const char* item;
        const char* heading;
        std::vector<const char*> named;
        bool dialog;
    } commands[] = {
        {"Stampapaginacorrente1", "No se imprimió la página:", {"Primera"}, false},
        {"Stampatutte1", "No se imprimieron 3 de las 3 páginas:", {"Primera", "Segunda", "Tercera"}, false},
        {"FilePrintItem", "No se imprimió la página:", {"Primera"}, true},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.item);
        boxes.clearShown();
        boxes.answerNext(platform::msgresult::Ok);
        std::unique_ptr<TPrintDialogAnswer> answer;
        if (c.dialog)
            answer = std::make_unique<TPrintDialogAnswer>();
        form->Item(c.item)->trigger();
        QCoreApplication::processEvents();
        if (answer) {
            EXPECT_TRUE(answer->clicked) << "no print dialog";
            EXPECT_TRUE(answer->stayedOpen) << "the print dialog closed as after a good print";
        }
        ASSERT_EQ(boxes.shown().size(), 1u) << Said();
        const std::string& text = boxes.shown()[0].text;
        EXPECT_NE(text.find("El servidor de impresión no aceptó el trabajo ("), std::string::npos) << text;
        EXPECT_EQ(text.find("No printers available"), std::string::npos) << text;
        EXPECT_NE(text.find(c.heading), std::string::npos) << text;
        for (const char* name : {"Primera", "Segunda", "Tercera"}) {
            const bool expected = std::find(c.named.begin(), c.named.end(), std::string(name)) != c.named.end();
            EXPECT_EQ(text.find(std::string("\n") + name) != std::string::npos, expected) << name << ": " << text;
        }
    }
    tometest::ExpectNothingPrinted(server, PrintRefusal::Rejecting);
}

class MainFormQueueSwitchTest : public MainFormQueueTest, public ::testing::WithParamInterface<PrintRefusal> {};

// "tomescribe /PRINT libro.nxh" with the queue kept from an earlier
// session: the user answers the print dialog, the error names the page.
TEST_P(MainFormQueueSwitchTest, ThePrintSwitchShowsWhichPagesWereNotPrinted)
{
    form.reset();
    Fail(GetParam());
    boxes.answerNext(platform::msgresult::Ok);
    TPrintDialogAnswer answer;
    auto window = std::make_unique<TMainForm>(std::vector<std::string>{"/PRINT", file});
    window->show();
    QElapsedTimer wait;
    wait.start();
    while ((window->StartAction() != 7 || boxes.shown().empty()) && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(answer.clicked) << "no print dialog";
    EXPECT_TRUE(answer.stayedOpen) << "the print dialog closed as after a good print";
    ASSERT_EQ(boxes.shown().size(), 1u) << Said();
    const std::string& text = boxes.shown()[0].text;
    EXPECT_NE(text.find("El servidor de impresión no aceptó el trabajo ("), std::string::npos) << text;
    EXPECT_NE(text.find("No se imprimió la página:"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPrimera"), std::string::npos) << text;
    tometest::ExpectNothingPrinted(server, GetParam());
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(Servers, MainFormQueueSwitchTest, tometest::EachRefusal(), tometest::RefusalCaseName);

namespace {

// The program's printer as a start finds it while the print server is
// down: the toolkit knows no queue, so a PDF printer without a file.
void PrinterAsAtStartWithoutServer()
{
    ProgramPrinter().setOutputFileName(QString());
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
}

const char* const kServerDown = "el servidor de impresión no está en marcha";

// Answers the print dialog with "Imprimir" as often as asked, each time
// after the step before it, and then "Cancelar"; notes what each click
// left shown.
class TPrintDialogClicks {
public:
    explicit TPrintDialogClicks(std::vector<std::function<void()>> before) : m_before(std::move(before))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TFprint*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || m_busy)
                return;
            m_busy = true;
            opened = true;
            while (clicks < m_before.size() && dialog->isVisible()) {
                m_before[clicks]();
                ++clicks;
                dialog->BOk->click();
            }
            if (dialog->isVisible())
                dialog->reject();
            m_poll.stop();
        });
        m_poll.start();
    }
    bool opened = false;
    size_t clicks = 0;

private:
    std::vector<std::function<void()>> m_before;
    QTimer m_poll;
    bool m_busy = false;
};

} // namespace

// A program started while the server is down, with the queue chosen in an
// earlier session: each print item says that the server is not there and
// names the pages; once the server answers, the next print (from the print
// dialog opened while it was down, too) reaches the queue.
TEST_F(MainFormQueueTest, AProgramStartedWithTheServerDownPrintsOnceItAnswers)
{
    form.reset();
    server.Stop();
    PrinterAsAtStartWithoutServer();
    form = authtest::ShownFormOn(file);
    struct Command {
        const char* item;
        const char* heading;
        std::vector<const char*> named;
    } commands[] = {
        {"Stampapaginacorrente1", "No se imprimió la página:", {"Primera"}},
        {"Stampatutte1", "No se imprimieron 3 de las 3 páginas:", {"Primera", "Segunda", "Tercera"}},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.item);
        boxes.clearShown();
        boxes.answerNext(platform::msgresult::Ok);
        form->Item(c.item)->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.shown().size(), 1u) << Said();
        const std::string& text = boxes.shown()[0].text;
        EXPECT_NE(text.find("El servidor de impresión no aceptó el trabajo ("), std::string::npos) << text;
        EXPECT_NE(text.find(kServerDown), std::string::npos) << text;
        EXPECT_EQ(text.find("no tiene nombre de archivo"), std::string::npos) << text;
        EXPECT_NE(text.find(c.heading), std::string::npos) << text;
        for (const char* name : c.named)
            EXPECT_NE(text.find(std::string("\n") + name), std::string::npos) << name << ": " << text;
    }

    // Archivo > Imprimir: "Imprimir" while the server is down, then again
    // in the same dialog once it answers.
    boxes.clearShown();
    boxes.answerNext(platform::msgresult::Ok);
    QString why;
    bool restarted = false;
    TPrintDialogClicks clicks({[] {}, [&] { restarted = server.Start(&why); }});
    form->Item("FilePrintItem")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicks.opened) << "no print dialog";
    ASSERT_TRUE(restarted) << "the server did not start again: " << why.toStdString();
    EXPECT_EQ(clicks.clicks, 2u) << "the print dialog closed after the refused print";
    ASSERT_EQ(boxes.shown().size(), 1u) << Said();
    EXPECT_NE(boxes.shown()[0].text.find(kServerDown), std::string::npos) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find("\nPrimera"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_TRUE(server.WaitForOutput(1, 60000)) << "nothing came out of the queue: " << server.Log().toStdString();

    // And the next print item too.
    boxes.clearShown();
    form->Item("Stampapaginacorrente1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.shown().empty()) << Said();
    EXPECT_TRUE(server.WaitForOutput(2, 60000)) << "the second print did not come out: " << server.Log().toStdString();
}

// "tomescribe /PRINT libro.nxh" started while the server is down: the
// error says so and names the page.
TEST_F(MainFormQueueTest, ThePrintSwitchWithTheServerDownSaysSo)
{
    form.reset();
    server.Stop();
    PrinterAsAtStartWithoutServer();
    boxes.answerNext(platform::msgresult::Ok);
    TPrintDialogAnswer answer;
    auto window = std::make_unique<TMainForm>(std::vector<std::string>{"/PRINT", file});
    window->show();
    QElapsedTimer wait;
    wait.start();
    while ((window->StartAction() != 7 || boxes.shown().empty()) && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(answer.clicked) << "no print dialog";
    ASSERT_EQ(boxes.shown().size(), 1u) << Said();
    const std::string& text = boxes.shown()[0].text;
    EXPECT_NE(text.find(kServerDown), std::string::npos) << text;
    EXPECT_EQ(text.find("no tiene nombre de archivo"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPrimera"), std::string::npos) << text;
    window.reset();
}

// A queue removed from the server between two prints: the cause in the
// program's words.
TEST_F(MainFormQueueTest, AQueueRemovedBetweenTwoPrintsIsNamedGone)
{
    form->Item("Stampapaginacorrente1")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(boxes.shown().empty()) << Said();
    ASSERT_TRUE(server.WaitForOutput(1, 60000)) << "the first print did not come out: " << server.Log().toStdString();
    bool removed = false;
    server.Admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), tometest::PrintServer::Queue()}, &removed);
    ASSERT_TRUE(removed) << server.Log().toStdString();
    // The print after the removal, and the one after it.
    for (int print = 1; print <= 2; ++print) {
        SCOPED_TRACE(print);
        boxes.clearShown();
        boxes.answerNext(platform::msgresult::Ok);
        form->Item("Stampapaginacorrente1")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.shown().size(), 1u) << Said();
        const std::string& text = boxes.shown()[0].text;
        EXPECT_NE(text.find("la impresora ya no existe en el servidor"), std::string::npos) << text;
        EXPECT_EQ(text.find("No such file"), std::string::npos) << text;
        EXPECT_EQ(text.find("no tiene nombre de archivo"), std::string::npos) << text;
        EXPECT_NE(text.find("\nPrimera"), std::string::npos) << text;
    }
}

} // namespace mainFormQueueTest
