// Archivo > Imprimir todo on a book whose protected pages have no known
// password (saved enciphered, the password forgotten since): the other
// pages print to the PDF file, and after printing a box names the pages
// left out, as the exports name the pages they wrote without text.
#include "AuthoringWindow.h"

#include "book/uNXHfile.h"
#include "book/uNXHrecord.h"
#include "book/uPagePasswords.h"
#include "convert/uRegisterPrint.h"

#include <QFile>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

namespace lockedPagePrintTest {

using namespace authwin;

namespace {

// Four pages; the second and the fourth are saved enciphered (slots 3 and
// 5), whose passwords are then forgotten.
std::string WriteLockedBook(const QString& file)
{
    const std::string name = authtest::S(file);
    TNXHset book;
    book.NewBook();
    book.SetFileNameField(name);
    book.Header().Set(BookHdr::Title, std::string("Libro con claves"));
    const char* pages[][2] = {{"Portada", "Texto de la portada"},
                              {"Notas privadas", "Texto de las notas privadas"},
                              {"Capitulo abierto", "Texto del capitulo abierto"},
                              {"Cuentas", "Texto de las cuentas"}};
    for (const auto& [title, text] : pages) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName(title);
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + std::string(1, '\0')));
    }
    book.Header().Set(BookHdr::CoverPage, 0);
    book.FindObject(0, 1)->Rec().Set(RecPage::PasswordSlot, 131);
    book.FindObject(0, 3)->Rec().Set(RecPage::PasswordSlot, 133);
    SetPagePassword(3, book, "clave");
    SetPagePassword(5, book, "otra");
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    ClearPagePassword(3, book);
    ClearPagePassword(5, book);
    return name;
}

QString PdfText(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class LockedPagePrintTest : public AuthoringWindowTest {
protected:
    LockedPagePrintTest() : AuthoringWindowTest("claveimpresa") {}
    ~LockedPagePrintTest() override { SetPrinterDialogRunner(nullptr); }
};

TEST_F(LockedPagePrintTest, PrintAllNamesThePagesWhosePasswordIsNotKnown)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
    const QString pdf = env.dir + "/todo.pdf";
    // The printer chosen in the printer setup is a PDF file.
    SetPrinterDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    OpenWindowOn(WriteLockedBook(env.dir + "/claves.nxh"));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Configuración de la impresora..."}));

    QString said;
    tometest::ModalAnswer leftOut(tometest::messageBoxSaying(QStringLiteral("No se conoce la contraseña")),
                                  [&](QWidget* box) {
                                      // Printing is over when the box shows.
                                      if (auto* shown = qobject_cast<QMessageBox*>(box))
                                          said = shown->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                                      EXPECT_TRUE(QFile::exists(pdf)) << "the box came before the printing";
                                      tometest::clickBoxButton(box, QMessageBox::Ok);
                                  });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir todo"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return leftOut.answered(); }))
        << "no box named the pages left out of the printing";
    EXPECT_EQ(said, QStringLiteral("No se conoce la contraseña de estas páginas; no se imprimieron:\n"
                                   "Notas privadas\nCuentas"));

    const QString printed = PdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("Texto de la portada"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Texto del capitulo abierto"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("notas privadas"))) << printed.toStdString();
}

} // namespace lockedPagePrintTest
