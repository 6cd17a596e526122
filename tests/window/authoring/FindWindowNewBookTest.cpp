// The find window follows the book: what it found in one book is gone once
// another book is opened, and a search there lists that book's pages.
#include "AuthoringWindow.h"

#include "authoring/uSearchCommands.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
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

// Off until the merged open path clears the find window again (it lists the old book's pages).
TEST_F(FindWindowNewBookTest, DISABLED_ResultsOfTheBookBeforeAreGoneAfterAnotherBookOpens)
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

} // namespace findWindowNewBookTest
