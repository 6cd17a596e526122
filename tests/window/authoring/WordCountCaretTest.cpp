// Editar > Recuento de palabras... on the examples book's objects page,
// with the caret in the page's text and in a table cell: "Esta página"
// counts the page's text with its cells and "Todo el hipertexto" counts
// every page, wherever the caret stands.
#include "AuthoringWindow.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "pageview/uNXHvisu_table.h"

#include <QDialog>
#include <QTest>

#include <cstdio>
#include <functional>
#include <set>

namespace wordCountCaretTest {

using namespace authwin;
using tometest::ModalAnswer;

constexpr int32_t kObjectsPage = 5;

struct TCounts {
    int words = 0, paragraphs = 0, characters = 0;
    std::string Row() const
    {
        return std::to_string(words) + " " + std::to_string(paragraphs) + " " + std::to_string(characters);
    }
};

// The counts of the stored pages of the saved book, by the book's own
// counting rule: of one page and of all.
TCounts Stored(const std::string& file, int32_t only = -1)
{
    TCounts counts;
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return counts;
    for (int32_t i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree() && (only < 0 || i == only))
            counts.words += page->CountWords(0, counts.paragraphs, counts.characters);
    return counts;
}

class WordCountCaretTest : public AuthoringWindowTest {
protected:
    WordCountCaretTest() : AuthoringWindowTest("wordcount") {}

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }

    // The page row and the book row that the word count shows.
    std::pair<std::string, std::string> CountByMenu()
    {
        std::string page = "(not shown)", book = "(not shown)";
        ModalAnswer answer(tometest::modalOf<QDialog>(), [&](QWidget* dialog) {
            if (tometest::waitUntil([&] {
                    return !dialog->property("Counting").toBool() &&
                           !dialog->property("HypertextText").toString().startsWith(QStringLiteral("???"));
                })) {
                page = dialog->property("PageText").toString().toStdString();
                book = dialog->property("HypertextText").toString().toStdString();
            }
            tometest::clickButton(dialog, QStringLiteral("Ok"));
        });
        EXPECT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Recuento de palabras"}));
        EXPECT_TRUE(tometest::waitUntil([&] { return answer.answered(); })) << "no word count";
        QCoreApplication::processEvents();
        return {page, book};
    }
};

TEST_F(WordCountCaretTest, ThePageAndTheBookCountTheSameWhereverTheCaretStands)
{
    const std::string name = authtest::S(env.dir + "/ejemplos.nxh");
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, name, 2, false));
    }
    const TCounts page = Stored(name, kObjectsPage), book = Stored(name);
    ASSERT_GT(page.words, 20);
    ASSERT_GT(book.words, page.words);

    OpenWindowOn(name);
    form->Editor()->SetMainPageNumber(kObjectsPage);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Editor()->MainPageNumber(), kObjectsPage);
    ASSERT_NE(Table(), nullptr);

    const struct {
        const char* where;
        std::function<TNXHbox*()> box;
    } places[] = {
        {"the page's text", [&] { return Box(); }},
        {"the cell \"Tabla\"", [&] { return Table()->CellBox(1, 0); }},
        {"the cell \"Ordenar datos\"", [&] { return Table()->CellBox(1, 2); }},
    };
    std::set<std::string> pageRows, bookRows;
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        TNXHbox* box = place.box();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }))
            << "the caret did not go there";
        const auto [pageRow, bookRow] = CountByMenu();
        // The words and characters of the page's whole text, as stored; the
        // page shown enters the book with the counts of its row (the text as
        // edited: its line ends are counted from the text box).
        int words = 0, paragraphs = 0, characters = 0;
        ASSERT_EQ(std::sscanf(pageRow.c_str(), "%d %d %d", &words, &paragraphs, &characters), 3) << pageRow;
        EXPECT_EQ(words, page.words) << pageRow;
        EXPECT_EQ(characters, page.characters) << pageRow;
        const TCounts total{book.words, book.paragraphs - page.paragraphs + paragraphs, book.characters};
        EXPECT_EQ(bookRow, total.Row());
        pageRows.insert(pageRow);
        bookRows.insert(bookRow);
    }
    EXPECT_EQ(pageRows.size(), 1u) << "the page row changed with the caret";
    EXPECT_EQ(bookRows.size(), 1u) << "the book row changed with the caret";
    // Counting changed nothing.
    EXPECT_FALSE(form->IsModified());
}

} // namespace wordCountCaretTest
