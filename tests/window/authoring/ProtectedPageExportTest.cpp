// A book with a page protected by a password, saved and opened again, the
// protected page never shown: Archivo > Guardar otros formatos as plain
// text, driven through the menu and the export dialog, writes that page's
// text as the editor would show it, not its cipher bytes.
#include "AuthoringWindow.h"

#include "book/uNXHfile.h"
#include "book/uNXHrecord.h"
#include "book/uPagePasswords.h"
#include "convert/u3expF.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace protectedPageExportTest {

using namespace authwin;
using tometest::ModalAnswer;

class ProtectedPageExportTest : public AuthoringWindowTest {
protected:
    ProtectedPageExportTest() : AuthoringWindowTest("protegida")
    {
        data.set("XDG_DATA_HOME", env.dir + "/data");
    }
    tometest::ScopedEnv data;
};

// Three pages; the second is saved enciphered under the password of slot 3,
// kept in the book's password file beside it.
std::string WriteProtectedBook(const QString& file)
{
    const std::string name = authtest::S(file);
    TNXHset book;
    book.NewBook();
    book.SetFileNameField(name);
    book.Header().Set(BookHdr::Title, std::string("Libro con clave"));
    const char* texts[] = {"Primera pagina abierta", "Texto guardado con clave", "Tercera pagina abierta"};
    for (const char* text : texts) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + std::string(1, '\0')));
    }
    book.Header().Set(BookHdr::CoverPage, 0);
    book.FindObject(0, 1)->Rec().Set(RecPage::PasswordSlot, 131);
    SetPagePassword(3, book, "clave");
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

TEST_F(ProtectedPageExportTest, TheTextExportHoldsTheProtectedPagesText)
{
    const QString out = env.dir + "/salida";
    QDir().mkpath(out);
    const std::string bookFile = WriteProtectedBook(env.dir + "/clave.nxh");
    {
        // The book as stored: the page's text is not readable in it.
        QFile f(QString::fromStdString(bookFile));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_FALSE(f.readAll().contains("Texto guardado con clave"));
    }
    OpenWindowOn(bookFile);

    bool exported = false;
    ModalAnswer exportDialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
        auto* dialog = static_cast<TFexp*>(w);
        QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
        // "ASCII" picked with the keyboard in the format box.
        QComboBox* formats = dialog->findChild<QComboBox*>(QStringLiteral("CBformato"));
        formats->setFocus();
        QTest::keyClick(formats, Qt::Key_Home);
        for (int i = 0; i < 12 && formats->currentData().toInt() != 5; ++i)
            QTest::keyClick(formats, Qt::Key_Down);
        if (formats->currentData().toInt() != 5) {
            dialog->reject();
            return;
        }
        dialog->Edit1->setFocus();
        dialog->Edit1->selectAll();
        QTest::keyClicks(dialog->Edit1, out + "/");
        dialog->Eprinc->setFocus();
        dialog->Eprinc->selectAll();
        QTest::keyClicks(dialog->Eprinc, QStringLiteral("libro.txt"));
        exported = true;
        QTest::mouseClick(dialog->BOk, Qt::LeftButton);
    });
    ModalAnswer seeFolder(tometest::messageBoxSaying(QStringLiteral("Los archivos exportados")),
                          [](QWidget* box) { tometest::clickButton(box, QStringLiteral("No")); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar otros formatos / exportar páginas"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return exportDialog.answered(); }));
    ASSERT_TRUE(exported) << "the text format was not found in the dialog";
    ASSERT_TRUE(tometest::waitUntil([&] { return seeFolder.answered(); })) << "the export did not end";

    QFile written(out + "/libro.txt");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << QDir(out).entryList().join(", ").toStdString();
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("Primera pagina abierta")) << text.toStdString();
    EXPECT_TRUE(text.contains("Texto guardado con clave")) << text.toStdString();
    EXPECT_TRUE(text.contains("Tercera pagina abierta")) << text.toStdString();
    for (const char c : text)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\r' || c == '\n' || c == '\t')
            << "a control byte " << int(static_cast<unsigned char>(c)) << " in the text";
}

} // namespace protectedPageExportTest
