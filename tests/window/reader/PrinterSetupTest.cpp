// The reading window's printer setup, as a user meets it: a first print
// with no stored printer opens "Configuración de la impresora" (no copies,
// no pages, "Aceptar") and prints nothing; a failed print start does not
// break printing for the rest of the run; a book's print link runs the
// same setup before it prints. The printer is a PDF file, read back
// with pdftotext.
#include "BoxesAnswered.h"
#include "ReaderPrinting.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace printerSetupTest {

using readerprinting::PrinterWithoutFile;

namespace {

QString PdfText(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// What the printer setup showed when it was answered.
struct TSetupSeen {
    QString title;
    QStringList buttons;   // visible buttons' captions, without '&'
    QStringList askedFor;  // visible texts that ask for copies or pages
    int spinBoxes = 0;     // visible number boxes (copies, page numbers)
};

// Everything the dialog shows once its options are opened.
TSetupSeen LookAt(QWidget* dialog)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&').contains(QRegularExpression(QStringLiteral("^(Options|Opciones)"))))
            b->click();
    QCoreApplication::processEvents();
    TSetupSeen seen;
    seen.title = dialog->windowTitle();
    QStringList texts;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (!b->isVisible())
            continue;
        seen.buttons << b->text().remove('&');
        texts << b->text().remove('&');
    }
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible())
            texts << l->text().remove('&');
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
        if (g->isVisible())
            texts << g->title().remove('&');
    for (QTabWidget* t : dialog->findChildren<QTabWidget*>())
        if (t->isVisible())
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i).remove('&');
    static const QRegularExpression asks(QStringLiteral("cop(y|ies|ias)|page range|print range|pages from|rango|"
                                                        "intervalo|collate|intercal"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& t : texts)
        if (t.contains(asks))
            seen.askedFor << t;
    for (QSpinBox* s : dialog->findChildren<QSpinBox*>())
        if (s->isVisible())
            ++seen.spinBoxes;
    return seen;
}

// Chooses printing to that PDF file and confirms with the setup's button;
// a dialog that cannot be answered so is closed, so that nothing waits on it.
void ChooseFile(QWidget* dialog, const QString& pdf)
{
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (file && file->isVisible())
        file->setText(pdf);
    EXPECT_TRUE(file && file->isVisible()) << "the printer setup does not print to a file";
    const bool confirmed = file && tometest::clickButton(dialog, QStringLiteral("Aceptar"));
    EXPECT_TRUE(confirmed) << "no button \"Aceptar\"; buttons: " << LookAt(dialog).buttons.join(", ").toStdString();
    if (!confirmed)
        static_cast<QDialog*>(dialog)->reject();
}

// What the message boxes said, one after the other.
std::string Said(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += (all.empty() ? "" : " | ") + text;
    return all;
}

} // namespace

class PrinterSetupTest : public readerprinting::TReaderPrintingTest<::testing::Test> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
        Prepare(QStringLiteral("printersetup"));
    }
    // Archivo > Imprimir corriente; true once the PDF holds the page.
    bool PrintShownPageTo(const QString& pdf, const QString& text)
    {
        if (!tometest::clickMenu(form.get(), {"Archivo", "Imprimir corriente"}))
            return false;
        return tometest::waitUntil([&] { return QFile::exists(pdf) && PdfText(pdf).contains(text); });
    }
};

TEST_F(PrinterSetupTest, AFirstPrintOpensAPrinterSetupThatAsksNoCopiesNorPagesAndPrintsNothing)
{
    readertest::TBookPlan plan;
    plan.pages = {"Pagina de tapa del libro", "dos"};
    OpenOn(plan);
    const QString pdf = dir + "/elegido.pdf";
    TSetupSeen seen;
    tometest::ModalAnswer printDialog(tometest::modalOf<TFprint>(), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    RunSetup({"Archivo", "Imprimir"}, [&](QWidget* w) {
        seen = LookAt(w);
        ChooseFile(w, pdf);
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(seen.title.toStdString(), "Configuración de la impresora");
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Aceptar"))) << seen.buttons.join(", ").toStdString();
    for (const char* printing : {"Print", "Imprimir"})
        EXPECT_FALSE(seen.buttons.contains(QString::fromUtf8(printing))) << seen.buttons.join(", ").toStdString();
    EXPECT_TRUE(seen.askedFor.isEmpty()) << seen.askedFor.join(" | ").toStdString();
    EXPECT_EQ(seen.spinBoxes, 0);
    // The setup printed nothing, and the print was not run again after it.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(printDialog.answered()) << "the print ran again after the printer setup";

    // The printer chosen is kept: the page shown prints on it.
    EXPECT_TRUE(PrintShownPageTo(pdf, QStringLiteral("Pagina de tapa del libro"))) << PdfText(pdf).toStdString();
}

TEST_F(PrinterSetupTest, AfterAFailedStartTheNextPrintStartsClean)
{
    readertest::TBookPlan plan;
    plan.pages = {"Texto impreso al final", "dos"};
    OpenOn(plan);
    tometest::TBoxesAnswered boxes;
    // Escape on the printer setup, then on the margins, which store the
    // printer as it is: a PDF printer without a file.
    RunSetup({"Archivo", "Configuración de la impresora"}, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    {
        tometest::ModalAnswer margins(tometest::modalOf<QPageSetupDialog>(),
                                      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Configuración de los márgenes"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return margins.answered(); })) << "no page setup";
    }
    // A print has nowhere to go: the error box, nothing printed.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir corriente"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); })) << "no error box";
    EXPECT_EQ(boxes.texts[0].rfind("La impresora escribe un archivo, pero no tiene nombre de archivo", 0), 0u)
        << Said(boxes.texts);

    // The user names a file in the printer setup: the next print writes it.
    const QString pdf = dir + "/despues.pdf";
    RunSetup({"Archivo", "Configuración de la impresora"}, [&](QWidget* w) { ChooseFile(w, pdf); });
    const int before = static_cast<int>(boxes.texts.size());
    EXPECT_TRUE(PrintShownPageTo(pdf, QStringLiteral("Texto impreso al final")))
        << "boxes: " << Said(boxes.texts);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<int>(boxes.texts.size()), before) << Said(boxes.texts);
}

TEST_F(PrinterSetupTest, EveryPrintCommandSaysThatTheFilePrinterHasNoFileName)
{
    readertest::TBookPlan plan;
    plan.pages = {"Pagina que no se imprime", "dos"};
    OpenOn(plan);
    // Escape on the printer setup, then on the margins, which store the
    // printer as it is: a PDF printer whose file name was never confirmed.
    RunSetup({"Archivo", "Configuración de la impresora"}, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    {
        tometest::ModalAnswer margins(tometest::modalOf<QPageSetupDialog>(),
                                      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Configuración de los márgenes"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return margins.answered(); })) << "no page setup";
    }
    const std::string noFile = "La impresora escribe un archivo, pero no tiene nombre de archivo: el\xC3\xADjalo en "
                               "\"Configuraci\xC3\xB3n de la impresora\".";
    tometest::TBoxesAnswered boxes;
    // Each command, as the user gives it; "Imprimir..." is confirmed in the
    // print dialog, which stays open after the error and is then closed.
    struct Command {
        const char* item;
        bool dialog;
    } commands[] = {{"Imprimir corriente", false}, {"Imprimir todo", false}, {"Imprimir", true}};
    for (const Command& c : commands) {
        SCOPED_TRACE(c.item);
        const size_t before = boxes.texts.size();
        std::unique_ptr<tometest::ModalAnswer> print;
        if (c.dialog)
            print = std::make_unique<tometest::ModalAnswer>(tometest::modalOf<TFprint>(), [](QWidget* w) {
                auto* dialog = static_cast<TFprint*>(w);
                QTest::mouseClick(dialog->BOk, Qt::LeftButton);
                if (dialog->isVisible())
                    dialog->reject();
            });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", c.item}));
        ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() > before; })) << "no error box";
        if (print) {
            EXPECT_TRUE(tometest::waitUntil([&] { return print->answered(); })) << "no print dialog";
        }
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(boxes.texts.size(), before + 1) << Said(boxes.texts);
        EXPECT_EQ(boxes.texts[before], noFile) << Said(boxes.texts);
    }
    EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

TEST_F(PrinterSetupTest, APrintLinkRunsThePrinterSetupAndThenPrintsThePage)
{
    readertest::TBookPlan plan;
    plan.pages = {"Pagina con enlace", "dos"};
    OpenOn(plan);
    // A printer chosen before, so that the page's print may run.
    RunSetup({"Archivo", "Configuración de la impresora"}, [&](QWidget* w) { ChooseFile(w, dir + "/antes.pdf"); });
    if (HasFatalFailure())
        return;

    // The book's link that prints the page shown, followed as the page
    // view hands it over.
    TNXHoggetto* link = form->mainNXHset().NewObject(TOggettiHel::speclink);
    link->Rec().Set(RecCommand::Kind, static_cast<uint8_t>(8));
    link->Rec().Set(RecCommand::Anchor, -1);
    const QString pdf = dir + "/enlace.pdf";
    TSetupSeen seen;
    tometest::ModalAnswer setup(tometest::modalOf<QPrintDialog>(), [&](QWidget* w) {
        seen = LookAt(w);
        ChooseFile(w, pdf);
    });
    QTimer::singleShot(0, form.get(), [&] { form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), link); });
    ASSERT_TRUE(tometest::waitUntil([&] { return setup.answered(); })) << "no printer setup";
    EXPECT_EQ(seen.title.toStdString(), "Configuración de la impresora");
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Aceptar"))) << seen.buttons.join(", ").toStdString();
    EXPECT_TRUE(seen.askedFor.isEmpty()) << seen.askedFor.join(" | ").toStdString();
    EXPECT_EQ(seen.spinBoxes, 0);
    ASSERT_TRUE(tometest::waitUntil([&] { return QFile::exists(pdf) && PdfText(pdf).contains("Pagina con enlace"); }))
        << PdfText(pdf).toStdString();
}

} // namespace printerSetupTest
