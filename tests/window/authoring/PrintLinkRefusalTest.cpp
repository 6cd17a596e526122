// A link that prints its page, followed in the authoring program's preview
// (F11) with a queue of a print server of the test's own chosen in
// "Configuración de la impresora": once the queue refuses jobs, or the
// server has stopped, the box says why and which page was not printed,
// each once and in the same words as the print commands of the menus, and
// nothing comes out.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "PrinterSetupSeen.h"
#include "PrintRefusal.h"
#include "RealPointer.h"
#include "WordClicks.h"

#include "book/uNXHspecLink.h"
#include "convert/uRegisterPrint.h"

#include <QPrintDialog>
#include <QPrinter>

#include <cstdio>
#include <functional>

namespace printLinkRefusalTest {

using namespace authwin;
using namespace tometest::printersetup;

namespace {

using tometest::PrintRefusal;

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
    book.Header().Set(BookHdr::CoverPage, cover->Index());
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

class PrintLinkRefusalTest : public AuthoringWindowTest, public ::testing::WithParamInterface<PrintRefusal> {
protected:
    PrintLinkRefusalTest() : AuthoringWindowTest("printlink") {}
    void TearDown() override
    {
        form.reset();
        // The program's printer goes back to a PDF printer without a file.
        ProgramPrinter().setOutputFileName(QString());
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    }

    tometest::PrintServer server;
};

TEST_P(PrintLinkRefusalTest, TheRefusalIsSaidOnceInTheWordsOfThePrintCommands)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed: the link cannot be clicked as a hand does";
    std::string skip;
    if (!StartServer(server, &skip))
        GTEST_SKIP() << skip;
    ASSERT_NO_FATAL_FAILURE(OpenWindowOn(WritePrintLinkBook(env.dir + "/imprime.nxh")));

    ASSERT_NO_FATAL_FAILURE(ChooseQueueInSetup(form.get()));
    if (GetParam() == PrintRefusal::Rejecting) {
        ASSERT_TRUE(tometest::Refuse(server, PrintRefusal::Rejecting));
    }

    // The preview, once the window is active again after the printer
    // setup; a click on the link, the printer dialog answered.
    ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the main window is not active after the printer setup";
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";
    TNXHbox* box = form->Editor()->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    QPoint word;
    ASSERT_TRUE(tometest::waitUntil([&] { return (word = tometest::PointOfWord(box, "imprimir")).x() >= 0; }))
        << "the page does not show the link";
    tometest::TBoxesAnswered boxes;
    bool offered = false;
    // A server that stops goes while the printer dialog is open (a dialog
    // opened without a server offers no queue).
    tometest::ModalAnswer print(tometest::modalOf<QPrintDialog>(), [&](QWidget* w) {
        offered = ChooseQueue(w, [&] {
            if (GetParam() == PrintRefusal::Stopped)
                server.Stop();
        });
    });
    ASSERT_TRUE(realPointer::ClickOn(box, word)) << "the pointer did not reach the link";
    ASSERT_TRUE(tometest::waitUntil([&] { return print.answered(); }, 20000)) << "the link showed no printer dialog";
    ASSERT_TRUE(offered) << "the printer dialog does not offer the queue";
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 60000)) << "the refusal was not said";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 2000);
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);

    // The words of the print commands: why, then the page, each once.
    const std::string& text = boxes.texts[0];
    const std::string refused = "El servidor de impresión no aceptó el trabajo (";
    EXPECT_EQ(text.rfind(refused, 0), 0u) << text;
    EXPECT_EQ(Occurrences(text, refused), 1u) << text;
    EXPECT_EQ(Occurrences(text, "No se imprimió la página:"), 1u) << text;
    EXPECT_EQ(Occurrences(text, "Portada"), 1u) << text;
    EXPECT_EQ(text.find("la impresora no acepta el trabajo"), std::string::npos) << text;
    EXPECT_EQ(text.find("Elija una impresora"), std::string::npos) << text;
    tometest::ExpectNothingPrinted(server, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Servers, PrintLinkRefusalTest, tometest::EachRefusal(), tometest::RefusalCaseName);

} // namespace printLinkRefusalTest
