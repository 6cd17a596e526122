// The reading window printing on a queue of a print server that the test
// starts in a folder of its own, as a user does it on the xcb platform:
// the queue is chosen in "Configuración de la impresora"; once the queue
// refuses jobs, or the server has stopped, "Imprimir corriente", "Imprimir
// todo" and "Imprimir" each show an error that names the pages not
// printed, the print dialog stays open, and nothing comes out.
#include "BoxesAnswered.h"
#include "PrintRefusal.h"
#include "ReaderPrinting.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace queueRefusalTest {

namespace {

using tometest::PrintRefusal;

std::string Said(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += "[" + text + "] ";
    return all;
}

} // namespace

class QueueRefusalTest : public readerprinting::TReaderPrintingTest<::testing::TestWithParam<PrintRefusal>> {
protected:
    void SetUp() override
    {
        QString why;
        if (!server.Start(&why))
            GTEST_SKIP() << "no print server of the test's own: " << why.toStdString();
        Prepare(QStringLiteral("queuerefusal"));
    }

    tometest::PrintServer server;
};

TEST_P(QueueRefusalTest, EveryPrintCommandNamesThePagesNotPrintedAndNothingComesOut)
{
    readertest::TBookPlan plan;
    plan.pages = {"uno", "dos", "tres"};
    ASSERT_NO_FATAL_FAILURE(OpenOn(plan));

    // Archivo > Configuración de la impresora: the queue, "Aceptar".
    QStringList offered;
    ASSERT_NO_FATAL_FAILURE(RunSetup({"Archivo", "Configuración de la impresora"}, [&](QWidget* w) {
        auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
        for (int i = 0; printers && i < printers->count(); ++i)
            offered << printers->itemText(i);
        const int at = printers ? printers->findText(tometest::PrintServer::Queue()) : -1;
        if (at >= 0)
            printers->setCurrentIndex(at);
        if (at < 0 || !tometest::clickButton(w, QStringLiteral("Aceptar")))
            static_cast<QDialog*>(w)->reject();
    }));
    ASSERT_EQ(ProgramPrinter().printerName(), tometest::PrintServer::Queue())
        << "the setup offered: " << offered.join(", ").toStdString();

    ASSERT_TRUE(tometest::Refuse(server, GetParam()));

    tometest::TBoxesAnswered boxes;
    struct Command {
        const char* item;
        const char* heading;
        std::vector<std::string> named;
        bool dialog;
    } commands[] = {
        {"Imprimir corriente", "No se imprimió la página:", {"Pagina uno"}, false},
        {"Imprimir todo", "No se imprimieron 3 de las 3 páginas:", {"Pagina uno", "Pagina dos", "Pagina tres"}, false},
        {"Imprimir", "No se imprimió la página:", {"Pagina uno"}, true},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.item);
        const size_t before = boxes.texts.size();
        bool stayedOpen = false;
        std::unique_ptr<tometest::ModalAnswer> print;
        if (c.dialog)
            print = std::make_unique<tometest::ModalAnswer>(tometest::modalOf<TFprint>(), [&](QWidget* w) {
                auto* dialog = static_cast<TFprint*>(w);
                QTest::mouseClick(dialog->BOk, Qt::LeftButton);
                stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
                if (dialog->isVisible())
                    dialog->reject();
            });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", c.item}));
        ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() > before; })) << "no error box";
        if (print) {
            EXPECT_TRUE(tometest::waitUntil([&] { return print->answered(); })) << "no print dialog";
            EXPECT_TRUE(stayedOpen) << "the print dialog closed as after a good print";
        }
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.texts.size(), before + 1) << Said(boxes.texts);
        const std::string& text = boxes.texts[before];
        EXPECT_NE(text.find("El servidor de impresión no aceptó el trabajo ("), std::string::npos) << text;
        EXPECT_NE(text.find(c.heading), std::string::npos) << text;
        for (const char* name : {"Pagina uno", "Pagina dos", "Pagina tres"}) {
            const bool expected = std::find(c.named.begin(), c.named.end(), std::string(name)) != c.named.end();
            EXPECT_EQ(text.find(name) != std::string::npos, expected) << name << ": " << text;
        }
    }
    tometest::ExpectNothingPrinted(server, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Servers, QueueRefusalTest, tometest::EachRefusal(), tometest::RefusalCaseName);

} // namespace queueRefusalTest
