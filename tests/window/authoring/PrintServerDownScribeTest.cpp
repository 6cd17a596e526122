// The authoring window's printer while the print server of the test's own
// is down, as a user meets it: with the queue chosen before, "Configuración
// de la impresora" says that the server does not answer and keeps the
// queue, and so does the setup that the preview's print link (F11) runs
// before it prints, whose print says why the page did not come out; once
// the server answers the link prints in the queue. A print to a file that
// is there asks before it replaces it, and No keeps it whole.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "PdfCheck.h"
#include "PrinterSetupSeen.h"
#include "PrintServer.h"
#include "RealPointer.h"
#include "WordClicks.h"

#include "book/uNXHspecLink.h"
#include "convert/uRegisterPrint.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdio>
#include <functional>

namespace printServerDownScribeTest {

using namespace authwin;
using namespace tometest::printersetup;

namespace {

// A book whose cover page, "Portada", holds the word "imprimir" linked to
// the printing of its own page.
std::string WritePrintLinkBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro que imprime"));
    TNXHoggetto* link = tometest::AddSpecialLink(book, SpecialLink::PrintCurrent, -1, SpecialLink::kNoAnchor,
                                                 SpecialLink::Replace, "");
    char mark[16];
    std::snprintf(mark, sizeof mark, "<$%08x>", static_cast<unsigned>(link->GetId()));
    TNXHoggetto* cover =
        tometest::AddTitledPage(book, "Portada", std::string("<Z S0 >Para ") + mark + "imprimir<%> esta hoja");
    tometest::AddTitledPage(book, "Segunda", "<Z S0 >la hoja siguiente");
    book.Header().Set(BookHdr::CoverPage, cover->Index());
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

std::string Said(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += "[" + text + "] ";
    return all;
}

} // namespace

class PrintServerDownScribeTest : public AuthoringWindowTest {
protected:
    PrintServerDownScribeTest() : AuthoringWindowTest("printserverdown") {}
    void SetUp() override
    {
        if (!realPointer::Available())
            GTEST_SKIP() << "xdotool is not installed: the link cannot be clicked as a hand does";
        std::string skip;
        if (!StartServer(server, &skip))
            GTEST_SKIP() << skip;
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(WritePrintLinkBook(env.dir + "/imprime.nxh")));
    }
    void TearDown() override
    {
        form.reset();
        // The program's printer goes back to a PDF printer without a file.
        ProgramPrinter().setOutputFileName(QString());
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    }
    // Archivo > Configuración de la impresora, answered.
    void RunSetup(const std::function<void(QWidget*)>& answer)
    {
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        tometest::printersetup::RunSetup(form.get(), {"Archivo", "Configuración de la impresora"}, answer);
    }
    // The preview (F11), once; a click on its print link, the setup
    // answered.
    void ClickPrintLink(const std::function<void(QWidget*)>& answer)
    {
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        if (!form->Editor()->ReadOnly()) {
            QTest::keyClick(form.get(), Qt::Key_F11);
            ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 showed no preview";
        }
        TNXHbox* box = form->Editor()->GetMainTextBox();
        ASSERT_NE(box, nullptr);
        QPoint word;
        ASSERT_TRUE(tometest::waitUntil([&] { return (word = tometest::PointOfWord(box, "imprimir")).x() >= 0; }))
            << "the page does not show the link";
        tometest::ModalAnswer setup(tometest::modalOf<QPrintDialog>(), answer);
        ASSERT_TRUE(realPointer::ClickOn(box, word)) << "the pointer did not reach the link";
        ASSERT_TRUE(tometest::waitUntil([&] { return setup.answered(); }, 30000)) << "the link showed no printer setup";
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000));
    }

    tometest::PrintServer server;
};

TEST_F(PrintServerDownScribeTest, TheSetupAndThePreviewsPrintLinkKeepTheQueueWhileTheServerIsDown)
{
    const QString queue = tometest::PrintServer::Queue();
    ASSERT_NO_FATAL_FAILURE(ChooseQueueInSetup(form.get()));
    const std::string stored = StoredPrinter();
    ASSERT_EQ(stored.rfind(queue.toStdString() + "|", 0), 0u) << stored;

    server.Stop();
    TSetupSeen seen;
    ASSERT_NO_FATAL_FAILURE(RunSetup([&](QWidget* w) {
        seen = LookAt(w);
        Accept(w);
    }));
    EXPECT_EQ(seen.chosen, queue) << Shown(seen);
    EXPECT_TRUE(seen.state.contains(QStringLiteral("El servidor de impresión no responde"))) << Shown(seen);
    EXPECT_TRUE(seen.state.contains("\"" + queue + "\"")) << Shown(seen);
    EXPECT_EQ(StoredPrinter(), stored) << "the queue was replaced";

    tometest::TBoxesAnswered boxes;
    seen = {};
    bool existed = true;
    ASSERT_NO_FATAL_FAILURE(ClickPrintLink([&](QWidget* w) {
        seen = LookAt(w);
        existed = QFileInfo::exists(seen.file);
        Accept(w);
    }));
    EXPECT_EQ(seen.chosen, queue) << Shown(seen);
    EXPECT_TRUE(seen.state.contains(QStringLiteral("El servidor de impresión no responde"))) << Shown(seen);
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 60000)) << "the print said nothing";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 2000);
    ASSERT_EQ(boxes.texts.size(), 1u) << Said(boxes.texts);
    EXPECT_NE(boxes.texts[0].find("el servidor de impresión no está en marcha"), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("No se imprimió la página:"), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("Portada"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(StoredPrinter(), stored) << "the queue was replaced";
    if (!existed) {
        EXPECT_FALSE(QFileInfo::exists(seen.file)) << "the page went to " << seen.file.toStdString();
    }

    // The server answers again: the link prints in the queue.
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickPrintLink(Accept));
    EXPECT_TRUE(server.WaitForOutput(1, 60000)) << "nothing came out of the queue: " << server.Log().toStdString();
    EXPECT_EQ(boxes.texts.size(), 1u) << Said(boxes.texts);
    EXPECT_EQ(StoredPrinter(), stored);
}

TEST_F(PrintServerDownScribeTest, APrintToAFileThatIsThereAsksAndNoKeepsItWhole)
{
    if (!tometest::HasPdfTools())
        GTEST_SKIP() << "pdfinfo and pdftotext are not installed (poppler-utils): the PDF check is skipped";
    const QString pdf = env.dir + "/libro.pdf";
    bool chosen = false;
    ASSERT_NO_FATAL_FAILURE(RunSetup([&](QWidget* w) { chosen = ChooseFile(w, pdf); }));
    ASSERT_TRUE(chosen);
    tometest::TBoxesAnswered boxes;
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir todo"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return tometest::PdfText(pdf).contains("hoja siguiente"); }))
        << "the book did not print";
    EXPECT_TRUE(boxes.texts.empty()) << Said(boxes.texts);
    const QByteArray book = Bytes(pdf);

    // The page shown over it: asked; No, the question's own answer.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir página corriente"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); })) << "no question before the file was replaced";
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(boxes.texts.size(), 1u) << Said(boxes.texts);
    EXPECT_NE(boxes.texts[0].find("ya existe"), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find(pdf.toStdString()), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(Bytes(pdf), book) << "the file was changed";
}

} // namespace printServerDownScribeTest
