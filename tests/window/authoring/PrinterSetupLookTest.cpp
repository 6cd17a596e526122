// Archivo > Imprimir in the authoring window with no printer chosen yet:
// once the command is over, the printer setup opens as a setup
// ("Configuración de la impresora", "Aceptar", no copies and no pages),
// prints nothing and does not run the print again; the printer it keeps
// prints the page shown. The printer is a PDF file read with pdftotext.
#include "AuthoringWindow.h"

#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>

namespace printerSetupLookTest {

using namespace authwin;

namespace {

QString PrintedText(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The visible captions of the dialog once its options are opened, and
// those of them that ask for copies or pages.
struct TLook {
    QString title;
    QStringList buttons;
    QStringList askedFor;
    int spinBoxes = 0;
};

TLook LookOf(QWidget* dialog)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&').contains(QRegularExpression(QStringLiteral("^(Options|Opciones)"))))
            b->click();
    QCoreApplication::processEvents();
    TLook look;
    look.title = dialog->windowTitle();
    QStringList texts;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible()) {
            look.buttons << b->text().remove('&');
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
            look.askedFor << t;
    for (QSpinBox* s : dialog->findChildren<QSpinBox*>())
        if (s->isVisible())
            ++look.spinBoxes;
    return look;
}

} // namespace

class PrinterSetupLookTest : public AuthoringWindowTest {
protected:
    PrinterSetupLookTest() : AuthoringWindowTest("printersetuplook") {}
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        // A machine with no printer: a PDF printer that has no file yet.
        ProgramPrinter().setOutputFileName(QString());
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    }
    void TearDown() override
    {
        form.reset();
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        ProgramPrinter().setOutputFileName(QString());
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    }
};

TEST_F(PrinterSetupLookTest, AFirstPrintOpensThePrinterSetupAsASetup)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"Primera pagina impresa"}));
    const QString pdf = env.dir + "/elegido.pdf";
    TLook look;
    tometest::ModalAnswer printDialog(tometest::modalOf<TFprint>(), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    tometest::ModalAnswer setup(tometest::modalOf<QPrintDialog>(), [&](QWidget* w) {
        look = LookOf(w);
        // A dialog that cannot be answered so is closed: nothing waits on it.
        auto* file = w->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (file)
            file->setText(pdf);
        const bool confirmed = file && tometest::clickButton(w, QStringLiteral("Aceptar"));
        EXPECT_TRUE(confirmed) << look.buttons.join(", ").toStdString();
        if (!confirmed)
            static_cast<QDialog*>(w)->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return setup.answered(); })) << "no printer setup";
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(look.title.toStdString(), "Configuración de la impresora");
    EXPECT_TRUE(look.buttons.contains(QStringLiteral("Aceptar"))) << look.buttons.join(", ").toStdString();
    for (const char* printing : {"Print", "Imprimir"})
        EXPECT_FALSE(look.buttons.contains(QString::fromUtf8(printing))) << look.buttons.join(", ").toStdString();
    EXPECT_TRUE(look.askedFor.isEmpty()) << look.askedFor.join(" | ").toStdString();
    EXPECT_EQ(look.spinBoxes, 0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(pdf)) << "the printer setup printed";
    EXPECT_FALSE(printDialog.answered()) << "the print ran again after the printer setup";

    // The printer chosen prints the page shown.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir página corriente"}));
    EXPECT_TRUE(tometest::waitUntil(
        [&] { return QFile::exists(pdf) && PrintedText(pdf).contains(QStringLiteral("Primera pagina impresa")); }))
        << PrintedText(pdf).toStdString();
}

} // namespace printerSetupLookTest
