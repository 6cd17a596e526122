// Going from page to page changes nothing: a book only looked at closes
// without the save question and its file stays as it was; an edit still
// asks.
#include "AuthoringWindow.h"

#include "book/uNXHorderedTree.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

namespace unchangedBookCloseTest {

using namespace authwin;
using tometest::ModalAnswer;

// Each test starts from a freshly written two-page book, moves between its pages through the
// chapter tree and leaves by Archivo > Salir with a ModalAnswer ready for the save question. One
// expects no question and the same bytes on disk; the other types into a page, answers Yes and
// loads the file again. The zero that ends each page's text is a one-character string because
// appending a "\0" literal would add nothing.
const std::string kZero(1, '\0');

// A book whose chapter tree shows when it opens: a page with a table
// between two paragraphs, and a second page.
std::string WriteBookWithTable(const QString& file)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro con tabla"));
    book.Header().Set(BookHdr::ShowChapterTree, uint8_t(1));
    TNXHoggetto* first = book.NewObject(TOggettiHel::testoHtml);
    // Made before the page's text, which needs the table's mark; the four cell texts, a1 to b2,
    // follow that mark.
    TNXHoggetto* table = authtest::AddTable2x2(book);
    first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >antes de la tabla<Z S0 >" + authtest::MarkOf(*table) +
                                                          "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T>"
                                                          "<Z S0 >despu\xE9s de la tabla" +
                                                          kZero));
    TNXHoggetto* second = book.NewObject(TOggettiHel::testoHtml);
    second->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >la segunda p\xE1gina" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

class UnchangedBookCloseTest : public AuthoringWindowTest {
protected:
    UnchangedBookCloseTest() : AuthoringWindowTest("unchanged") {}

    void SetUp() override
    {
        book = WriteBookWithTable(env.dir + "/tabla.nxh");
        OpenWindowOn(book);
        // Read once the window is open, so the later comparison covers page changes and closing.
        bytesBefore = tometest::readFile(QString::fromStdString(book));
    }

    // A click on the page's node in the chapter tree; the page shows a
    // moment later.
    void ClickPageInTree(int32_t index)
    {
        TNXHorderedTree* tree = form->ChapterTree();
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->isVisible()) << "the book asks for its chapter tree";
        TNXHoggetto* page = form->mainNXHset().FindObject(0, index);
        ASSERT_NE(page, nullptr);
        QTreeWidgetItem* node = nullptr;
        // Nodes are matched by object id, so the page's caption does not matter.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (TNXHorderedTree::NodeId(*it) == page->GetId())
                node = *it;
        ASSERT_NE(node, nullptr) << "page " << index << " is not in the tree";
        // Scrolling comes first: visualItemRect is in viewport coordinates, and a node out of view
        // would put the click outside the viewport.
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == index; }))
            << "page " << index << " was not shown";
        QCoreApplication::processEvents();
    }

    std::string book;
    QByteArray bytesBefore;
};

TEST_F(UnchangedBookCloseTest, PagesLeftUnchangedCloseWithoutTheSaveQuestion)
{
    // The page with the table is left and shown again, twice.
    for (int round = 0; round < 2; ++round) {
        ClickPageInTree(1);
        ClickPageInTree(0);
    }
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(form->StatusPanel(1)->text().isEmpty()) << authtest::S(form->StatusPanel(1)->text());

    // Set up before Salir, since a modal box can hold up the click that opens it. Cancel answers
    // an unexpected question.
    ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Cancel); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Salir"}));
    // Either outcome ends the wait, so an unwanted question is reported without using up the 5
    // seconds.
    tometest::waitUntil([&] { return question.answered() || !form->isVisible(); }, 5000);
    EXPECT_FALSE(question.answered()) << "closing asked to save a book nobody changed";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(tometest::readFile(QString::fromStdString(book)), bytesBefore);
}

TEST_F(UnchangedBookCloseTest, AnEditOnALeftPageStillAsksAndIsSaved)
{
    ClickPageInTree(1);
    ASSERT_NE(Box(), nullptr);
    Box()->setFocus();
    // End puts the caret after the last word, so the typed " y algo" gives "la segunda página y
    // algo", the text looked for in the saved file.
    QTest::keyClick(Box(), Qt::Key_End);
    QTest::keyClicks(Box(), " y algo");
    // The edited page is left before closing, so the edit has to outlast the page change.
    ClickPageInTree(0);
    EXPECT_TRUE(form->IsModified());

    ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Yes); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Salir"}));
    tometest::waitUntil([&] { return question.answered(); }, 5000);
    EXPECT_TRUE(question.answered()) << "the edit was not asked about";
    // A separate book object reads the file back, so the checks see what reached the disk and not
    // the window's copy.
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(book));
    EXPECT_NE(saved.FindObject(0, 1)->ReadDataBytes().find("la segunda p\xE1gina y algo"), std::string::npos);
    // The page with the table still holds its one table.
    TNXHoggetto* table = nullptr;
    // Free entries are skipped; a second table in use fails the check, because the pointer is
    // already set.
    for (int i = 0; i < saved.ObjectCount(T(TOggettiHel::tabellaHtml)); ++i)
        if (TNXHoggetto* o = saved.FindObject(T(TOggettiHel::tabellaHtml), i); o && !o->IsFree()) {
            EXPECT_EQ(table, nullptr) << "more than one table";
            table = o;
        }
    ASSERT_NE(table, nullptr);
    // The surviving table must also be the one that the first page's text refers to.
    EXPECT_NE(saved.FindObject(0, 0)->ReadDataBytes().find(authtest::MarkOf(*table)), std::string::npos);
}

} // namespace unchangedBookCloseTest
