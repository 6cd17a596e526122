// The page stays where it is on the screen when the toolbars of the edited
// control come and go: the first click in a table cell, which brings the
// table's toolbar, leaves the page view where it was, so that a double
// click on a word of a cell selects that word and a double click on a
// linked word of a cell follows its link (real pointer events on the
// display, page 5 of the examples book).
#include "AuthoringWindow.h"
#include "PointerGestures.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHvisu_table.h"

#include <QApplication>

namespace pageStaysUnderPointerTest {

using namespace authwin;
using namespace pointergestures;

// The examples book as the program makes it; on page 5 the word "datos" of
// the cell "Ordenar datos" links to the page that the page's "« Anterior"
// leads to (page 4).
std::string WriteExamplesBook(const QString& file)
{
    TNXHset examples;
    BuildExamplesBook(examples);
    const int pages = static_cast<int>(TOggettiHel::testoHtml);
    for (int32_t i = 0; i < examples.ObjectCount(pages); ++i) {
        TNXHoggetto* page = examples.FindObject(pages, i);
        if (!page || page->IsFree() || !page->MemoryData())
            continue;
        std::string markup = page->MemoryData()->Bytes();
        const std::size_t cell = markup.find("Ordenar datos");
        const std::size_t back = markup.find("Anterior");
        if (cell == std::string::npos || back == std::string::npos)
            continue;
        const std::size_t tag = markup.rfind("<$", back);
        const std::size_t tagEnd = markup.find('>', tag);
        EXPECT_NE(tag, std::string::npos);
        const std::string link = markup.substr(tag, tagEnd - tag + 1);
        markup.replace(cell, 13, "Ordenar " + link + "datos<%>");
        page->SetMemoryData(std::make_unique<TMemoryStream>(markup));
    }
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(examples, name, 2, false));
    return name;
}

class PageStaysUnderPointerTest : public AuthoringWindowTest {
protected:
    PageStaysUnderPointerTest() : AuthoringWindowTest("pagestays") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to click with";
        OpenWindowOn(WriteExamplesBook(env.dir + "/ejemplos.nxh"));
        Reopen(5);
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Cell(1, 2) && Cell(1, 2)->isVisible(); }))
            << "page 5 shows no table";
        // The window as the program lays it out once the page is shown.
        tometest::waitUntil([] { return false; }, 300);
    }

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TNXHbox* Cell(int row, int column) { return Table() ? Table()->CellBox(row, column) : nullptr; }

    // A point on the screen inside a character of a cell's first line.
    static QPoint OnCharacter(TNXHbox* cell, int character)
    {
        const TNXHtextPos p = cell->Navigator().Resolve(TNXHcharPos{0, character});
        return cell->mapToGlobal(QPoint(p.x + 3, p.y + 5));
    }
    QPoint PageOnScreen() { return form->Editor()->mapToGlobal(QPoint(0, 0)); }

    // The word the double click selected in a cell, or what it selected
    // elsewhere.
    std::string Selected(TNXHbox* cell)
    {
        TNXHbox* box = dynamic_cast<TNXHbox*>(form->Editor()->SelectedControl());
        if (!box)
            return "(no text box selected)";
        const TNXHcharPos a = box->GetSelStart();
        const TNXHcharPos b = box->GetSelEnd();
        if (a.paragraph != b.paragraph || a.paragraph < 0 || a.paragraph >= box->Model().ParagraphCount())
            return "(a selection over paragraphs)";
        const std::string& text = box->Model().Paragraph(a.paragraph).text;
        std::string word = text.substr(static_cast<size_t>(a.character),
                                       static_cast<size_t>(std::max(0, b.character - a.character)));
        while (!word.empty() && word.back() == ' ')
            word.pop_back();
        return (box == cell ? "" : "(another box) ") + word;
    }
};

// The first click in a cell brings the table's toolbar; the page view
// stays at its place on the screen, and so does it when the click then
// goes back to the page's own text and to the picture.
TEST_F(PageStaysUnderPointerTest, TheFirstClickInACellLeavesThePageWhereItIs)
{
    TKoToolBar97* tableBar = form->findChild<TKoToolBar97*>(QStringLiteral("ToolbarTable"));
    ASSERT_NE(tableBar, nullptr);
    ASSERT_FALSE(tableBar->isVisible()) << "the table toolbar shows before any click in the table";
    const QPoint before = PageOnScreen();

    ASSERT_TRUE(Click(OnCharacter(Cell(0, 2), 2)));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Cell(0, 2); }, 5000))
        << "the click did not reach the cell";
    ASSERT_TRUE(tometest::waitUntil([&] { return tableBar->isVisible(); }, 5000))
        << "the table toolbar did not come (automatic mode: shown while enabled)";
    EXPECT_EQ(tableBar->VisibleMode(), vmAuto);
    Settle();
    EXPECT_EQ(PageOnScreen(), before) << "the page view moved on the screen when the table toolbar came";

    // Back to the page's text: the table toolbar goes, the page stays.
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{1, 3});
    ASSERT_TRUE(Click(box->mapToGlobal(QPoint(p.x + 2, p.y + 5))));
    ASSERT_TRUE(tometest::waitUntil([&] { return !tableBar->isVisible(); }, 5000))
        << "the table toolbar stayed with the page's text edited";
    Settle();
    EXPECT_EQ(PageOnScreen(), before) << "the page view moved on the screen when the table toolbar went";
}

// A double click as the first gesture in a cell selects the word under the
// pointer, in the first row and in the second.
TEST_F(PageStaysUnderPointerTest, ADoubleClickOnAWordOfACellSelectsThatWord)
{
    ASSERT_EQ(Cell(0, 2)->Model().Paragraph(0).text.substr(0, 5), "Para ");
    ASSERT_TRUE(DoubleClick(OnCharacter(Cell(0, 2), 6)));
    EXPECT_TRUE(tometest::waitUntil([&] { return Selected(Cell(0, 2)) == Cell(0, 2)->Model().Paragraph(0).text.substr(5); }, 5000))
        << "the double click on \"qué\" selected \"" << Selected(Cell(0, 2)) << "\"";
}

// A double click on a linked word of a cell follows the link.
TEST_F(PageStaysUnderPointerTest, ADoubleClickOnALinkedWordOfACellFollowsIt)
{
    ASSERT_EQ(form->Editor()->MainPageNumber(), 5);
    ASSERT_EQ(Cell(1, 2)->Model().Paragraph(0).text, "Ordenar datos");
    ASSERT_NE(Cell(1, 2)->Navigator().GetLinkIdAt(Cell(1, 2)->Navigator().Resolve(TNXHcharPos{0, 9})), -1)
        << "the fixture's word \"datos\" carries no link";
    ASSERT_TRUE(DoubleClick(OnCharacter(Cell(1, 2), 9)));
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == 4; }, 5000))
        << "the double click on the linked \"datos\" did not lead to page 4; the view shows page "
        << form->Editor()->MainPageNumber() << ", selected: \"" << Selected(Cell(1, 2)) << "\"";
}

} // namespace pageStaysUnderPointerTest
