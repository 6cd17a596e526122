// A book with unsaved changes is never replaced without the question: a
// page copied into it from a page another book exported marks it changed,
// and opening another page as a new book through File > Open asks first.
#include "AuthoringWindow.h"

#include "authoring/uFileKinds.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3newHyp.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

namespace replaceModifiedBookTest {

using namespace authwin;
using tometest::ModalAnswer;

// The pages of a book file, as its text markup, one after the other.
std::string PagesOf(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return "(not loaded)";
    std::string all;
    for (int i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree())
            all += page->ReadDataBytes() + "|";
    return all;
}

int LivePages(const std::string& file)
{
    TNXHset book;
    return book.SetNXHFileName(file) ? book.LiveObjectCount(0) : -1;
}

// A file dragged from another program onto a widget, as the desktop
// hands it: its address in a "text/uri-list".
void DropFile(QWidget* on, const std::string& file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    const QPoint at(on->width() / 2, on->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
}

// A page exported from `book` (its page at `index`), as the HTML writer
// marks it: the marker names the book that lies beside the page.
std::string WriteExportedPage(const QString& html, const std::string& bookName, int32_t index, const char* text)
{
    tometest::writeFile(html, QByteArray("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>"
                                         "<head>\n<title>Exportada\n</title>\n\n<!-- pagVorta=\"") +
                                  QByteArray::number(index) + ";" + QByteArray::fromStdString(bookName) +
                                  "\" -->\n<!-- ver1.0 -->\n</head>\n<body>\n<p>" + text + "</p>\n</body></html>\n");
    return authtest::S(html);
}

// The answers a user gives to File > Open of an exported page: the file,
// the choice (its radio button, then OK) and the page copy dialog (OK).
struct TOpenExportedPage {
    TOpenExportedPage(const QString& html, int choice)
        : file(tometest::fileDialog(), [html](QWidget* w) { tometest::answerFileDialog(w, html); }),
          choose(tometest::modalOf<TFScegliApriHtml>(),
                 [choice](QWidget* w) {
                     auto* d = static_cast<TFScegliApriHtml*>(w);
                     QTest::mouseClick(d->RGaeh->Item(choice), Qt::LeftButton, {}, QPoint(6, 6));
                     QTest::mouseClick(d->Button1, Qt::LeftButton);
                 }),
          copy(tometest::modalOf<TFCollega>(), [](QWidget* w) { tometest::clickButton(w, "Ok"); })
    {
    }
    ModalAnswer file;
    ModalAnswer choose;
    ModalAnswer copy;
};

class ReplaceModifiedBookTest : public AuthoringWindowTest {
protected:
    ReplaceModifiedBookTest() : AuthoringWindowTest("replace") {}

    void SetUp() override
    {
        std::vector<int32_t> pages;
        authtest::WriteBook(env.dir + "/origen.nxh", {"primera de origen", "copiada de origen"}, &pages);
        copiedPage = WriteExportedPage(env.dir + "/origen_dos.htm", "origen.nxh", pages[1], "copiada de origen");
        pages.clear();
        authtest::WriteBook(env.dir + "/tercero.nxh", {"del tercero"}, &pages);
        otherPage = WriteExportedPage(env.dir + "/tercero_uno.htm", "tercero.nxh", pages[0], "del tercero");
        book = authtest::WriteBook(env.dir + "/abierto.nxh", {"abierto"});
        OpenWindowOn(book);
    }

    QString Panel(int i) { return form->StatusPanel(i) ? form->StatusPanel(i)->text() : QString(); }

    // File > Open of the page from the first book, choice "insertar copia de
    // la página en el hipertexto corriente".
    void CopyPageIntoOpenBook()
    {
        TOpenExportedPage answers(QString::fromStdString(copiedPage), 3);
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return answers.copy.answered(); })) << "the page copy dialog never came";
        QCoreApplication::processEvents();
        ASSERT_EQ(form->mainNXHset().LiveObjectCount(0), 2);
        ASSERT_EQ(Panel(1), QStringLiteral("HY modificado"));
    }

    std::string book;
    std::string copiedPage;
    std::string otherPage;
};

TEST_F(ReplaceModifiedBookTest, OpeningAnotherPageAsANewBookAsksToSaveTheCopiedPage)
{
    CopyPageIntoOpenBook();

    // File > Open of the other book's page, "abrir un hipertexto nuevo con
    // la página copiado como la primera página": Yes saves the book first.
    ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Yes); });
    TOpenExportedPage answers(QString::fromStdString(otherPage), 2);
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
    tometest::waitUntil([&] { return answers.copy.answered(); }, 5000);
    EXPECT_TRUE(question.answered()) << "the book with the copied page was replaced without a question";
    EXPECT_EQ(LivePages(book), 2) << PagesOf(book);
    EXPECT_NE(PagesOf(book).find("copiada de origen"), std::string::npos) << PagesOf(book);
    // The new book holds the other page.
    EXPECT_EQ(form->CurrentFileName(), std::string(kUntitled));
}

TEST_F(ReplaceModifiedBookTest, CancelAtTheQuestionKeepsTheChangedBookOpen)
{
    CopyPageIntoOpenBook();

    ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Cancel); });
    TOpenExportedPage answers(QString::fromStdString(otherPage), 2);
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
    tometest::waitUntil([&] { return question.answered() || answers.copy.answered(); }, 5000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(question.answered()) << "no question before the changed book was replaced";
    EXPECT_FALSE(answers.file.answered()) << "Cancel must end the command";
    EXPECT_EQ(form->CurrentFileName(), book);
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 2);
    EXPECT_EQ(Panel(1), QStringLiteral("HY modificado"));
    EXPECT_EQ(LivePages(book), 1) << "nothing was saved";

    // Closing the window asks too; No leaves the file as it was.
    ModalAnswer atClose(tometest::messageBoxSaying("guardar los cambios"),
                        [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::No); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Salir"}));
    tometest::waitUntil([&] { return atClose.answered(); }, 5000);
    EXPECT_TRUE(atClose.answered()) << "closing did not ask about the copied page";
    EXPECT_EQ(LivePages(book), 1);
}

// "abrir una copia del hipertexto que contiene la página" gives an untitled
// copy of that book, changed: a click in its page leaves it changed, and
// the next book to open asks about it first.
TEST_F(ReplaceModifiedBookTest, AnOpenedCopyStaysChangedWhenTheCaretMovesAndIsAskedAbout)
{
    {
        TOpenExportedPage answers(QString::fromStdString(copiedPage), 1);
        ModalAnswer newBook(tometest::modalOf<TFNewHyp>(), [](QWidget* w) { tometest::clickButton(w, "Ok"); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return newBook.answered(); })) << "the new book dialog never came";
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(form->CurrentFileName(), std::string(kUntitled));
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->Model().Paragraph(0).text, "primera de origen");
    EXPECT_EQ(Panel(1), QStringLiteral("HY modificado"));

    // The user clicks into the text of the copy.
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(40, 8));
    QCoreApplication::processEvents();
    EXPECT_EQ(Panel(1), QStringLiteral("HY modificado")) << "a click took the mark away";

    ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Cancel); });
    TOpenExportedPage answers(QString::fromStdString(otherPage), 2);
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
    tometest::waitUntil([&] { return question.answered() || answers.copy.answered(); }, 5000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(question.answered()) << "the copy was replaced without a question";
    EXPECT_EQ(form->CurrentFileName(), std::string(kUntitled));
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->Model().Paragraph(0).text, "primera de origen");
}

// A settings file dropped on an untitled book makes way for the start
// choice: the text typed into the book is asked about first.
TEST_F(ReplaceModifiedBookTest, ASettingsFileDroppedOnAChangedUntitledBookAsksFirst)
{
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Nuevo ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() == kUntitled && Box(); }));
    Box()->setFocus();
    QTest::keyClicks(Box(), "texto sin guardar");
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->IsModified());

    const std::string ftpc = authtest::S(env.dir) + "/sitio.ftpc";
    tometest::writeFile(QString::fromStdString(ftpc), "[ftp settings]\r\nftpserver=ftp.ejemplo.org\r\nlabel=Sitio\r\n");
    ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Cancel); });
    ModalAnswer added(tometest::messageBoxSaying("configuración FTP"),
                      [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
    ModalAnswer erase(tometest::messageBoxSaying("borrar el archivo"),
                      [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::No); });
    DropFile(Box(), ftpc);
    tometest::waitUntil([&] { return question.answered(); }, 3000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(question.answered()) << "the untitled book was replaced without a question";
    EXPECT_FALSE(added.answered()) << "Cancel ends the drop";
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->Model().Paragraph(0).text, "texto sin guardar");
    EXPECT_TRUE(form->IsModified());
}

} // namespace replaceModifiedBookTest
