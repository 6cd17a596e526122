// The reading window printing on a queue of a print server that the test
// starts in a folder of its own, as a user does it on the xcb platform:
// the queue is chosen in "Configuración de la impresora"; once the queue
// refuses jobs, or the server has stopped, "Imprimir corriente", "Imprimir
// todo" and "Imprimir" each show an error that names the pages not
// printed, the print dialog stays open, and nothing comes out. Started
// while the server is down, the program says so, and prints once it answers.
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

class QueueAtStartTest : public readerprinting::TReaderPrintingTest<::testing::Test> {
protected:
    void SetUp() override
    {
        QString why;
        if (!server.Start(&why))
            GTEST_SKIP() << "no print server of the test's own: " << why.toStdString();
        Prepare(QStringLiteral("queueatstart"));
    }

    tometest::PrintServer server;
};

// The queue chosen in an earlier session, the reading program started
// while the server is down: the print commands say that the server is not
// there and name the pages; once the server answers, "Imprimir" in the
// print dialog opened while it was down reaches the queue.
TEST_F(QueueAtStartTest, AStartWithTheServerDownSaysSoAndPrintsOnceItAnswers)
{
    readertest::TBookPlan plan;
    plan.pages = {"uno", "dos", "tres"};
    ASSERT_NO_FATAL_FAILURE(OpenOn(plan));
    ASSERT_NO_FATAL_FAILURE(RunSetup({"Archivo", "Configuración de la impresora"}, [&](QWidget* w) {
        auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
        const int at = printers ? printers->findText(tometest::PrintServer::Queue()) : -1;
        if (at >= 0)
            printers->setCurrentIndex(at);
        if (at < 0 || !tometest::clickButton(w, QStringLiteral("Aceptar")))
            static_cast<QDialog*>(w)->reject();
    }));
    ASSERT_EQ(ProgramPrinter().printerName(), tometest::PrintServer::Queue());

    // The program ends; the server stops; the program starts again, its
    // printer as the toolkit makes it without a server.
    form.reset();
    server.Stop();
    readerprinting::PrinterWithoutFile();
    ASSERT_NO_FATAL_FAILURE(OpenOn(plan));

    tometest::TBoxesAnswered boxes;
    const std::string serverDown = "el servidor de impresión no está en marcha";
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir todo"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); })) << "no error box";
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    {
        const std::string& text = boxes.texts[0];
        EXPECT_NE(text.find(serverDown), std::string::npos) << text;
        EXPECT_EQ(text.find("no tiene nombre de archivo"), std::string::npos) << text;
        EXPECT_NE(text.find("No se imprimieron 3 de las 3 páginas:"), std::string::npos) << text;
        for (const char* name : {"Pagina uno", "Pagina dos", "Pagina tres"})
            EXPECT_NE(text.find(name), std::string::npos) << name << ": " << text;
    }

    // Archivo > Imprimir: "Imprimir" while the server is down; the server
    // starts; "Imprimir" again in the same dialog.
    bool refusedStayedOpen = false;
    bool restarted = false;
    QString why;
    size_t told = 0;
    tometest::ModalAnswer print(tometest::modalOf<TFprint>(), [&](QWidget* w) {
        auto* dialog = static_cast<TFprint*>(w);
        QTest::mouseClick(dialog->BOk, Qt::LeftButton);
        told = boxes.texts.size();
        refusedStayedOpen = dialog->isVisible();
        restarted = server.Start(&why);
        if (restarted && dialog->isVisible())
            QTest::mouseClick(dialog->BOk, Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return print.answered(); }, 90000)) << "no print dialog";
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(restarted) << "the server did not start again: " << why.toStdString();
    EXPECT_TRUE(refusedStayedOpen) << "the print dialog closed after the refused print";
    ASSERT_EQ(told, 2u) << Said(boxes.texts);
    EXPECT_NE(boxes.texts[1].find(serverDown), std::string::npos) << boxes.texts[1];
    EXPECT_NE(boxes.texts[1].find("Pagina uno"), std::string::npos) << boxes.texts[1];
    EXPECT_EQ(boxes.texts.size(), 2u) << "the print after the server came back failed: " << Said(boxes.texts);
    EXPECT_TRUE(server.WaitForOutput(1, 60000)) << "nothing came out of the queue: " << server.Log().toStdString();
}

} // namespace queueRefusalTest
