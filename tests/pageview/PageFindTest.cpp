// Find on a page surface: matching in a paragraph, and the walk through the
// page's paragraphs and the cells of its tables.
#include "PageSurfaceFakes.h"

#include "book/uNXHrecord.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uNXHtextPos.h"
#include "textengine/uParagraphBox.h"

#include <gtest/gtest.h>

namespace pageFindTest {

using namespace fakepage;

namespace {

void AppendParagraph(TNXHboxModel& model, const std::string& text)
{
    TNXHparag& paragraph = model.AddParagraph();
    TMemoryStream markup("<Z S0 >" + text);
    ReadParagraphMarkup(paragraph, markup, 0);
}

// A table whose cells are text boxes on the page, filled row by row.
class CellTable : public QWidget, public TTableControl {
public:
    CellTable(QWidget* parent, TNXHset* book, TNXHpage& page, TNXHoggetto& owner, TParagraphBox* host, int rows,
              int cols, const std::vector<std::string>& texts)
        : QWidget(parent), m_host(host), m_rows(rows), m_cols(cols)
    {
        for (int i = 0; i < rows * cols; ++i) {
            auto* cell = new TNXHbox(this, book);
            cell->SetPage(&page);
            cell->Model().SetOwnerObject(&owner);
            cell->Model().SetLayoutWidth(80);
            AppendParagraph(cell->Model(), texts[static_cast<size_t>(i)]);
            cell->Model().ReflowParagraphs(0, 0);
            cells.push_back(cell);
        }
    }
    int GetRowCount() const override { return m_rows; }
    int GetColCount() const override { return m_cols; }
    TParagraphBox* GetCell(int r, int c) override
    {
        if (r < 0 || c < 0 || r >= m_rows || c >= m_cols)
            return nullptr;
        return &cells[static_cast<size_t>(r * m_cols + c)]->Model();
    }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox&, TMemoryStream&, const TMarkupIdMaps&, uint8_t) override {}
    TParagraphBox* HostBox() const override { return m_host; }

    std::vector<TNXHbox*> cells;

private:
    TParagraphBox* m_host;
    int m_rows;
    int m_cols;
};

// Tables get a CellTable of the cells asked for next.
class TableControls : public FakeControls {
public:
    std::vector<std::string> nextCells;
    int rows = 2;
    int cols = 2;
    CellTable* made = nullptr;
    QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& page) override
    {
        if (object.Type() != T(TOggettiHel::tabellaHtml))
            return FakeControls::CreateControl(kind, object, page);
        made = new CellTable(&page, object.Owner(), page, object, &page.TextBox()->Model(), rows, cols, nextCells);
        return made;
    }
};

class PageFindTest : public PageTestBase, public ::testing::Test {
protected:
    PageFindTest()
    {
        BookServices::SetControls(&tables);
        book.NewBook();
        surface.SetPageView(&view);
        surface.resize(500, 400);
    }
    ~PageFindTest() override { surface.ClosePage(); }

    // Shows a new page of the given paragraphs.
    TNXHboxModel& Show(const std::vector<std::string>& paragraphs)
    {
        surface.ShowPage(nullptr);
        TNXHboxModel& model = surface.TextBox()->Model();
        model.Clear();
        for (const std::string& text : paragraphs)
            AppendParagraph(model, text);
        Reflow();
        return model;
    }
    void Reflow()
    {
        TNXHboxModel& model = surface.TextBox()->Model();
        model.ReflowParagraphs(0, model.ParagraphCount() - 1);
    }
    // Inserts a paragraph holding a table of rows x cols cells.
    CellTable* InsertTable(int at, int rows, int cols, const std::vector<std::string>& cells)
    {
        TNXHboxModel& model = surface.TextBox()->Model();
        auto paragraph = std::make_unique<TNXHparag>(&model);
        TMemoryStream markup(std::string("<Z S0 >#"));
        ReadParagraphMarkup(*paragraph, markup, 0);
        TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
        tables.rows = rows;
        tables.cols = cols;
        tables.nextCells = cells;
        table->CreateControl(&surface);
        paragraph->Objects().push_back(table);
        paragraph->Records()[0].object = 0;
        auto& list = model.Paragraphs();
        list.insert(list.begin() + at, std::move(paragraph));
        Reflow();
        return tables.made;
    }
    bool Find(const std::string& text, uint8_t options = 0)
    {
        view.searchOptions = options;
        surface.PrepareSearch();
        return surface.FindText(text);
    }
    static std::pair<int, int> Selected(TNXHbox& box)
    {
        const TTextSelection& s = box.Selection();
        if (!s.hasSelection)
            return {-1, -1};
        return {s.OrderedStart().paragraph * 100 + s.OrderedStart().character,
                s.OrderedEnd().paragraph * 100 + s.OrderedEnd().character};
    }

    TableControls tables;
    TNXHpage surface;
};

struct MatchCase {
    const char* text;
    const char* what;
    int from;
    uint8_t options;
    int expected;
};

const MatchCase kMatches[] = {
    {"xab ab, c", "ab", 0, 1, 4},    // whole word between a blank and a comma, not inside xab
    {"xab", "ab", 0, 1, -1},         // only at the end of a word
    {"xab", "ab", 0, 0, 1},          // anywhere without whole words
    {"ab", "ab", 0, 1, 0},           // the whole text is a word
    {"(ab)", "ab", 0, 1, 1},         // punctuation on both sides
    {"ab_x ab", "ab", 0, 1, 0},      // '_' is punctuation too
    {"abc ab", "ab", 0, 1, 4},       // a letter after the match is no end
    {"ab9", "ab", 0, 1, -1},         // nor a digit
    {"x AB", "ab", 0, 0, 2},         // without match case upper case matches
    {"x AB", "ab", 0, 2, -1},        // with it, it does not
    {"x ab", "AB", 0, 0, 2},
    {"ab ab", "ab", 1, 0, 3},        // from the start position on
    {"ab ab", "ab", 4, 0, -1},
    {"a", "ab", 0, 0, -1},           // longer than the text
    {"ab", "", 0, 0, -1},
    {"\xC9L \xE9l", "\xE9l", 0, 3, 3}, // accented letters keep their case under match case
    {"\xC9L", "\xE9l", 0, 0, 0},
};

TEST(PageMatchTest, MatchesUnderTheOptions)
{
    for (const MatchCase& c : kMatches)
        EXPECT_EQ(TNXHpage::MatchInText(c.text, c.what, c.from, c.options, 1252), c.expected)
            << c.text << " / " << c.what << " from " << c.from << " options " << int(c.options);
}

TEST_F(PageFindTest, FindsForwardThroughTheParagraphsAndSelectsTheMatch)
{
    Show({"uno", "dos xab", "tres ab"});
    EXPECT_TRUE(Find("ab"));
    EXPECT_EQ(Selected(*surface.TextBox()), std::make_pair(105, 107));

    EXPECT_TRUE(Find("ab", 1)) << "whole words skip xab";
    EXPECT_EQ(Selected(*surface.TextBox()), std::make_pair(205, 207));

    EXPECT_TRUE(Find("TRES"));
    EXPECT_EQ(Selected(*surface.TextBox()), std::make_pair(200, 204));
    EXPECT_FALSE(Find("TRES", 2)) << "match case";
    EXPECT_EQ(Selected(*surface.TextBox()), std::make_pair(-1, -1));
}

TEST_F(PageFindTest, ASearchStartSkipsWhatComesBeforeIt)
{
    Show({"ab uno", "dos ab ab", "ab"});
    surface.PrepareSearch();
    surface.SetSearchStart(surface.TextBox(), TNXHcharPos{1, 4}, TNXHcharPos{1, 5});
    EXPECT_TRUE(surface.FindText("ab"));
    EXPECT_EQ(Selected(*surface.TextBox()), std::make_pair(107, 109));
}

TEST_F(PageFindTest, HeaderAndFooterParagraphsAreNotSearched)
{
    TNXHboxModel& model = Show({"cabeza zz", "cuerpo", "pie zz"});
    model.Paragraph(0).kind = kParagHeader;
    model.Paragraph(2).kind = kParagFooter;
    EXPECT_FALSE(Find("zz"));
    EXPECT_TRUE(Find("cuerpo"));
}

TEST_F(PageFindTest, TablesAreSearchedCellByCellBeforeTheirParagraph)
{
    Show({"uno", "ab despues"});
    CellTable* table = InsertTable(1, 2, 2, {"c00", "c01 ab", "c10", "c11 ab"});
    ASSERT_NE(table, nullptr);
    TNXHbox& box = *surface.TextBox();

    EXPECT_TRUE(Find("ab"));
    EXPECT_EQ(Selected(*table->cells[1]), std::make_pair(4, 6));
    EXPECT_EQ(Selected(box), std::make_pair(-1, -1));

    // From inside cell (0,1) past its match: the next cells, row by row,
    // then the paragraph after the table.
    surface.PrepareSearch();
    surface.SetSearchStart(table->cells[1], TNXHcharPos{0, 5}, TNXHcharPos{0, 5});
    EXPECT_TRUE(surface.FindText("ab"));
    EXPECT_EQ(Selected(*table->cells[3]), std::make_pair(4, 6));

    surface.PrepareSearch();
    surface.SetSearchStart(table->cells[3], TNXHcharPos{0, 5}, TNXHcharPos{0, 5});
    EXPECT_TRUE(surface.FindText("ab"));
    EXPECT_EQ(Selected(box), std::make_pair(200, 202));

    surface.PrepareSearch();
    surface.SetSearchStart(table->cells[2], TNXHcharPos{0, 0}, TNXHcharPos{0, 0});
    EXPECT_FALSE(surface.FindText("c01")) << "cells before the start are not searched again";
}

TEST_F(PageFindTest, APageWithoutATextBoxFindsNothing)
{
    EXPECT_TRUE(surface.PrepareSearch());
    EXPECT_FALSE(surface.FindText("ab"));
}

} // namespace

} // namespace pageFindTest
