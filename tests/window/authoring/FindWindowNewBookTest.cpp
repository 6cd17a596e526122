// The find window follows the book: what it found in one book is gone once
// another book is opened, and a search there lists that book's pages.
#include "AuthoringWindow.h"

#include "authoring/uSearchCommands.h"
#include "convert/u3ScegliApriHtml.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace findWindowNewBookTest {

using namespace authwin;
using tometest::ModalAnswer;

class FindWindowNewBookTest : public AuthoringWindowTest {
protected:
    FindWindowNewBookTest() : AuthoringWindowTest("findnew") {}

    QDialog* Find() { return form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr; }
    QListWidget* Results() { return Find() ? Find()->findChild<QListWidget*>("NXHListViewPagPar") : nullptr; }

    // Types the word into the word box and presses "Todas las páginas que
    // reunen los criterios".
    void ListPagesWith(const QString& word)
    {
        auto* box = Find()->findChild<QComboBox*>("Edit2");
        ASSERT_NE(box, nullptr);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(box->lineEdit(), word);
        auto* all = Find()->findChild<QToolButton*>("SpeedButton1");
        ASSERT_NE(all, nullptr);
        QTest::mouseClick(all, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    void ClickResult(int row)
    {
        QListWidget* list = Results();
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QCoreApplication::processEvents();
    }
};

TEST_F(FindWindowNewBookTest, ResultsOfTheBookBeforeAreGoneAfterAnotherBookOpens)
{
    const std::string first =
        authtest::WriteBook(env.dir + "/primero.nxh", {"portada", "el gato negro", "otro gato", "nada"});
    const std::string second = authtest::WriteBook(env.dir + "/segundo.nxh", {"la primera", "solo esta"});
    OpenWindowOn(first);

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
    ListPagesWith("gato");
    ASSERT_NE(Results(), nullptr);
    ASSERT_EQ(Results()->count(), 2);

    // Archivo > Abrir of the other book, the find window still open.
    {
        ModalAnswer file(tometest::fileDialog(), [&](QWidget* w) {
            tometest::answerFileDialog(w, QString::fromStdString(second));
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() == second; }));
    }
    // The open goes on after the name changes: let it finish.
    tometest::waitUntil([&] { return Results()->count() == 0; }, 5000);
    ASSERT_EQ(form->mainNXHset().LiveObjectCount(0), 2);
    EXPECT_EQ(Results()->count(), 0) << "the pages found in the book before are still listed";
    if (Results()->count() > 0) {
        // What a user then does: a click on one of them.
        ClickResult(0);
        EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 2) << "a click on an old result made a page";
    }

    // A search in the book now open lists its own page, which a click shows.
    ListPagesWith("esta");
    ASSERT_EQ(Results()->count(), 1);
    ClickResult(0);
    EXPECT_EQ(form->Editor()->MainPageNumber(), 1);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->Model().Paragraph(0).text, "solo esta");
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 2);
}

// A document opened or imported as a new book: how the user gets there.
struct TDocumentCase {
    const char* name;
    const char* file;
    const char* bytes;
    QStringList menu;
    int htmlChoice; // the choice for an HTML page, -1 for none
};

void PrintTo(const TDocumentCase& c, std::ostream* os) { *os << c.name; }

const QStringList kOpen = {"Archivo", "Abrir ebook/elibro"};
const QStringList kNewFromDocument = {"Archivo", "Nuevo ebook/elibro de .doc; .rtf; ..."};
const char* const kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Un perro importado.\\par Otro parrafo.\\par}";

const TDocumentCase kDocumentCases[] = {
    {"OpenTxt", "documento.txt", "Un perro de texto.\r\nOtra linea.\r\n", kOpen, -1},
    {"OpenRtf", "documento.rtf", kRtf, kOpen, -1},
    // "abrir un nuevo hipertexto con esta página como la primera"
    {"OpenHtml", "documento.html", "<html><head><title>Doc</title></head><body><p>Un perro de HTML.</p></body></html>",
     kOpen, 1},
    {"NewBookFromRtf", "documento.rtf", kRtf, kNewFromDocument, -1},
};

class FindWindowAfterDocumentTest : public FindWindowNewBookTest,
                                    public ::testing::WithParamInterface<TDocumentCase> {
protected:
    QListWidget* Keywords() { return Find()->findChild<QListWidget*>("NXHListViewKW"); }
    QListWidget* KeywordPages() { return Find()->findChild<QListWidget*>("NXHListViewPag"); }
    QLabel* KeywordCaption() { return Find()->findChild<QLabel*>("Label3"); }
    void ShowTab(const char* name)
    {
        auto* tabs = Find()->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        QWidget* tab = Find()->findChild<QWidget*>(name);
        ASSERT_NE(tab, nullptr);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(tab)).center());
        ASSERT_TRUE(tometest::waitUntil([&] { return tabs->currentWidget() == tab; }));
    }
};

// The pages found by word and by keyword in one book are gone, and the
// keyword caption names no keyword, once a document becomes the new book;
// a click where an old result was makes no page.
TEST_P(FindWindowAfterDocumentTest, NothingFoundInTheBookBeforeIsLeft)
{
    const TDocumentCase& c = GetParam();
    const std::string first =
        authtest::WriteBook(env.dir + "/primero.nxh", {"portada", "el gato negro", "otro gato", "nada"});
    {
        // The keyword "animales" on the page of the black cat.
        TNXHset book;
        ASSERT_TRUE(book.SetNXHFileName(first));
        TNXHoggetto* keyword = book.NewObject(TOggettiHel::keyword);
        keyword->SetName("animales");
        book.FindObject(0, 1)->Rec().SetInt32At(RecPage::Keywords, keyword->Index());
        ASSERT_TRUE(SaveBook(book, first, 2, false));
    }
    const QString document = env.dir + "/" + c.file;
    tometest::writeFile(document, c.bytes);
    OpenWindowOn(first);

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
    ListPagesWith("gato");
    ASSERT_EQ(Results()->count(), 2);
    const QPoint oldResult = Results()->visualItemRect(Results()->item(0)).center();
    ShowTab("TSkey");
    ASSERT_EQ(Keywords()->count(), 1);
    QTest::mouseClick(Keywords()->viewport(), Qt::LeftButton, {}, Keywords()->visualItemRect(Keywords()->item(0)).center());
    ASSERT_TRUE(tometest::waitUntil([&] { return KeywordPages()->count() == 1; })) << "the keyword lists no page";
    ASSERT_EQ(KeywordCaption()->text().toStdString(), "Páginas que contienen \"animales\"");

    {
        ModalAnswer file(tometest::fileDialog(),
                         [&](QWidget* w) { tometest::answerFileDialog(w, document); });
        ModalAnswer choice(tometest::modalOf<TFScegliApriHtml>(), [&](QWidget* w) {
            auto* d = static_cast<TFScegliApriHtml*>(w);
            QTest::mouseClick(d->RGkind->Item(c.htmlChoice), Qt::LeftButton, {}, QPoint(6, 6));
            QTest::mouseClick(d->Button1, Qt::LeftButton);
        });
        ModalAnswer done(tometest::modalOf<QMessageBox>(),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), c.menu));
        ASSERT_TRUE(tometest::waitUntil([&] { return file.answered(); })) << "no file dialog";
        ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() != first; })) << "the book stays";
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return form->mainNXHset().LiveObjectCount(0) >= 1; }));
    const int pages = form->mainNXHset().LiveObjectCount(0);

    EXPECT_EQ(Results()->count(), 0) << "the pages found in the book before are still listed";
    EXPECT_EQ(KeywordPages()->count(), 0) << "the pages of the old keyword are still listed";
    EXPECT_EQ(Keywords()->count(), 0) << "the keywords of the book before are still listed";
    EXPECT_EQ(KeywordCaption()->text().toStdString(), "Páges que contienen las palabras claves seleccionadas:");

    // What a user then does: a click where an old result was.
    ShowTab("TSparola");
    QTest::mouseClick(Results()->viewport(), Qt::LeftButton, {}, oldResult);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), pages) << "a click on an old result made a page";
}

INSTANTIATE_TEST_SUITE_P(Documents, FindWindowAfterDocumentTest, ::testing::ValuesIn(kDocumentCases),
                         [](const ::testing::TestParamInfo<TDocumentCase>& info) { return info.param.name; });

} // namespace findWindowNewBookTest
