// The reading window's printer while the print server of the test's own
// goes down and comes back, as a user meets it: a queue chosen in
// "Configuración de la impresora", the server stopped, a book's link that
// prints its page clicked: the printer setup says that the server does not
// answer and keeps the queue, the print says why the page did not print,
// and no file takes the queue's place; once the server answers, the next
// print comes out of the queue. A print takes the printer that the
// settings hold at that moment, whichever program stored it; and a print
// to a file that is there asks before it replaces it.
#include "BoxesAnswered.h"
#include "PdfCheck.h"
#include "PrinterSetupSeen.h"
#include "PrintServer.h"
#include "ReaderPrinting.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "WordClicks.h"
#include "tests/window/authoring/RealPointer.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "convert/PageSetup.h"
#include "convert/uRegisterPrint.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"

#include "BookPieces.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace printServerDownTest {

namespace {

using namespace tometest::printersetup;

// The book: its first page, "Pagina portada", holds the word "imprimir"
// linked to the printing of the page shown.
readertest::TBookPlan PrintLinkBook()
{
    readertest::TBookPlan plan;
    plan.pages = {"portada", "dos"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        TNXHoggetto* link = tometest::AddSpecialLink(book, SpecialLink::PrintCurrent, -1, SpecialLink::kNoAnchor,
                                                     SpecialLink::Replace, "");
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$%08x>", static_cast<unsigned>(link->GetId()));
        book.FindObject(0, pages[0])
            ->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >Hoja para ") + mark +
                                                            "imprimir<%> ahora" + std::string(1, '\0')));
    };
    return plan;
}

std::string Said(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += "[" + text + "] ";
    return all;
}

const std::string kServerDown = "el servidor de impresión no está en marcha";

} // namespace

class PrintServerDownTest : public readerprinting::TReaderPrintingTest<::testing::Test> {
protected:
    void SetUp() override
    {
        if (!realPointer::Available())
            GTEST_SKIP() << "xdotool is not installed: the link cannot be clicked as a hand does";
        std::string skip;
        if (!StartServer(server, &skip))
            GTEST_SKIP() << skip;
        Prepare(QStringLiteral("printserverdown"));
    }
    // A click on the page's print link, the printer setup answered.
    void ClickPrintLink(const std::function<void(QWidget*)>& answer)
    {
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        TNXHbox* box = form->Editor->GetMainTextBox();
        ASSERT_NE(box, nullptr);
        QPoint word;
        ASSERT_TRUE(tometest::waitUntil([&] { return (word = tometest::PointOfWord(box, "imprimir")).x() >= 0; }))
            << "the page does not show the link";
        tometest::ModalAnswer setup(tometest::modalOf<QPrintDialog>(), answer);
        ASSERT_TRUE(realPointer::ClickOn(box, word)) << "the pointer did not reach the link";
        ASSERT_TRUE(tometest::waitUntil([&] { return setup.answered(); }, 30000)) << "the link showed no printer setup";
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000));
    }
    // Archivo > Imprimir corriente.
    void PrintShownPage()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir corriente"}));
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000));
        QCoreApplication::processEvents();
    }

    tometest::PrintServer server;
};

TEST_F(PrintServerDownTest, APrintLinkWithTheServerDownKeepsTheQueueSaysWhyAndPrintsThereOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(OpenOn(PrintLinkBook()));
    const QString queue = tometest::PrintServer::Queue();
    ASSERT_NO_FATAL_FAILURE(ChooseQueueInSetup(form.get()));
    const std::string stored = StoredPrinter();
    ASSERT_EQ(stored.rfind(queue.toStdString() + "|", 0), 0u) << stored;

    server.Stop();

    // The link: the setup says that the server does not answer and offers
    // the queue, chosen; "Aceptar" as it opens.
    tometest::TBoxesAnswered boxes;
    TSetupSeen seen;
    bool existed = true;
    ASSERT_NO_FATAL_FAILURE(ClickPrintLink([&](QWidget* w) {
        seen = LookAt(w);
        existed = QFileInfo::exists(seen.file);
        Accept(w);
    }));
    EXPECT_EQ(seen.chosen, queue) << Shown(seen);
    EXPECT_TRUE(seen.state.contains(QStringLiteral("El servidor de impresión no responde"))) << Shown(seen);
    EXPECT_TRUE(seen.state.contains("\"" + queue + "\"")) << Shown(seen);
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 60000)) << "the print said nothing";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 2000);
    ASSERT_EQ(boxes.texts.size(), 1u) << Said(boxes.texts);
    EXPECT_NE(boxes.texts[0].find(kServerDown), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("No se imprimió la página:"), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("Pagina portada"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(StoredPrinter(), stored) << "the queue was replaced";
    if (!existed) {
        EXPECT_FALSE(QFileInfo::exists(seen.file)) << "the page went to " << seen.file.toStdString();
    }

    // Archivo > Configuración de la impresora, still without the server:
    // the same words, the queue chosen and kept.
    seen = {};
    ASSERT_NO_FATAL_FAILURE(RunSetup({"Archivo", "Configuración de la impresora"}, [&](QWidget* w) {
        seen = LookAt(w);
        Accept(w);
    }));
    EXPECT_EQ(seen.chosen, queue) << Shown(seen);
    EXPECT_TRUE(seen.state.contains(QStringLiteral("El servidor de impresión no responde"))) << Shown(seen);
    EXPECT_EQ(StoredPrinter(), stored) << "the queue was replaced";

    // The server answers again: the next print comes out of the queue.
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    const size_t said = boxes.texts.size();
    ASSERT_NO_FATAL_FAILURE(PrintShownPage());
    EXPECT_EQ(boxes.texts.size(), said) << Said(boxes.texts);
    ASSERT_TRUE(server.WaitForOutput(1, 60000)) << "nothing came out of the queue: " << server.Log().toStdString();

    // And the link too, its setup showing the queue as the server lists it.
    seen = {};
    ASSERT_NO_FATAL_FAILURE(ClickPrintLink([&](QWidget* w) {
        seen = LookAt(w);
        Accept(w);
    }));
    EXPECT_EQ(seen.chosen, queue) << Shown(seen);
    EXPECT_TRUE(seen.state.isEmpty()) << Shown(seen);
    EXPECT_TRUE(server.WaitForOutput(2, 60000)) << "the link's print did not come out: " << server.Log().toStdString();
    EXPECT_EQ(boxes.texts.size(), said) << Said(boxes.texts);
    EXPECT_EQ(StoredPrinter(), stored);
}

// The other program's printer setup, run in its own process with its own
// printer: it stores the printer for every print command.
void OtherProgramStores(const std::function<void(QPrinter&)>& choose)
{
    QPrinter printer(QPrinter::HighResolution);
    TPageSetupDialog other(nullptr, &printer);
    other.RegString = "\\Software\\BM\\printerProfiles";
    other.LoadPrinterSettings(kPrinterProfileName);
    choose(printer);
    other.SavePrinterSettings();
}

TEST_F(PrintServerDownTest, EachPrintTakesThePrinterTheSettingsHoldNowWhicheverProgramStoredIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenOn(PrintLinkBook()));
    const QString mine = dir + "/lectora.pdf";
    bool chosen = false;
    ASSERT_NO_FATAL_FAILURE(
        RunSetup({"Archivo", "Configuración de la impresora"}, [&](QWidget* w) { chosen = ChooseFile(w, mine); }));
    ASSERT_TRUE(chosen);
    ASSERT_NO_FATAL_FAILURE(PrintShownPage());
    ASSERT_TRUE(tometest::waitUntil([&] { return QFileInfo::exists(mine); })) << "the page did not print to the file";
    const QByteArray printed = Bytes(mine);

    // The other program chooses the queue: the next print here goes there,
    // and the file stays as it was.
    tometest::TBoxesAnswered boxes;
    OtherProgramStores([](QPrinter& printer) {
        printer.setOutputFileName(QString());
        printer.setPrinterName(tometest::PrintServer::Queue());
    });
    ASSERT_NO_FATAL_FAILURE(PrintShownPage());
    EXPECT_TRUE(boxes.texts.empty()) << Said(boxes.texts);
    EXPECT_TRUE(server.WaitForOutput(1, 60000)) << "the print did not go to the queue: " << server.Log().toStdString();
    EXPECT_EQ(Bytes(mine), printed) << "the print went to the file the reader had before";

    // And a file it chooses then.
    const QString theirs = dir + "/otra.pdf";
    OtherProgramStores([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(theirs);
    });
    ASSERT_NO_FATAL_FAILURE(PrintShownPage());
    EXPECT_TRUE(boxes.texts.empty()) << Said(boxes.texts);
    EXPECT_TRUE(tometest::waitUntil([&] { return QFileInfo::exists(theirs); })) << "the print did not go to the file";
    EXPECT_EQ(server.OutputFiles().size(), 1);
}

TEST_F(PrintServerDownTest, APrintToAFileThatIsThereAsksAndNoKeepsItWhole)
{
    if (!tometest::HasPdfTools())
        GTEST_SKIP() << "pdfinfo and pdftotext are not installed (poppler-utils): the PDF check is skipped";
    ASSERT_NO_FATAL_FAILURE(OpenOn(PrintLinkBook()));
    const QString pdf = dir + "/libro.pdf";
    bool chosen = false;
    ASSERT_NO_FATAL_FAILURE(
        RunSetup({"Archivo", "Configuración de la impresora"}, [&](QWidget* w) { chosen = ChooseFile(w, pdf); }));
    ASSERT_TRUE(chosen);
    // The whole book, into a file that was not there: no question.
    QByteArray book;
    {
        tometest::TBoxesAnswered boxes;
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir todo"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return tometest::PdfPageCount(pdf) == 2; })) << "the book did not print";
        EXPECT_TRUE(boxes.texts.empty()) << Said(boxes.texts);
        book = Bytes(pdf);

        // The page shown over it: asked, the answer No (the question's
        // own) keeps the book whole.
        ASSERT_NO_FATAL_FAILURE(PrintShownPage());
        ASSERT_EQ(boxes.texts.size(), 1u) << "no question before the file was replaced; " << Said(boxes.texts);
        EXPECT_NE(boxes.texts[0].find("ya existe"), std::string::npos) << boxes.texts[0];
        EXPECT_NE(boxes.texts[0].find(pdf.toStdString()), std::string::npos) << boxes.texts[0];
        EXPECT_EQ(Bytes(pdf), book) << "the file was changed";
    }

    // Each question answered "Sí" from here on; what each asked is kept.
    QStringList asked;
    auto answerYes = [&asked] {
        return std::make_unique<tometest::ModalAnswer>(tometest::modalOf<QMessageBox>(), [&asked](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            asked << box->text();
            if (QAbstractButton* button = box->button(QMessageBox::Yes))
                button->click();
            else
                box->reject();
        });
    };

    // The link: the setup asks about the file it is given, and the print
    // that follows does not ask again.
    {
        const auto yes = answerYes();
        ASSERT_NO_FATAL_FAILURE(ClickPrintLink(Accept));
        EXPECT_TRUE(tometest::waitUntil([&] { return tometest::PdfPageCount(pdf) == 1; }))
            << "the page did not replace the book: " << tometest::PdfText(pdf).toStdString();
        EXPECT_TRUE(yes->answered()) << "the setup did not ask about the file";
    }
    EXPECT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();

    // The whole book again: asked again, "Sí" replaces the page.
    asked.clear();
    {
        const auto yes = answerYes();
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir todo"}));
        EXPECT_TRUE(tometest::waitUntil([&] { return tometest::PdfPageCount(pdf) == 2; })) << "the book did not print";
    }
    ASSERT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("ya existe"))) << asked[0].toStdString();
}

} // namespace printServerDownTest
