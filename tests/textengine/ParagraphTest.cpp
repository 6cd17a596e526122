// Paragraphs and lines: margins and indents in page and cell boxes, link
// ranges, object ownership, and the walks over objects, links and styles
// that undo and the clipboard use (down into table cells).
#include "FakeBox.h"

#include "foundation/u3Utils_text.h"
#include "textengine/uNXHattr.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace paragraphTest {

using namespace faketext;

namespace {

// Gives a style entry fixed values, so expected results can be worked out by hand: the margin
// tests below count on left margin 10, right margin 20 and first indent -15 unless the markup
// overrides them.
void StyleEntry(TNXHoggetto* e)
{
    TObjectRecord& r = e->Rec();
    r.Set(RecStyle::Subtype, RecStyle::Live);
    r.Set(RecStyle::FontName, "Arial");
    r.Set(RecStyle::FontSize, 10);
    r.Set(RecStyle::TextColor, 0);
    r.Set(RecStyle::FontStyle, 0);
    r.Set(RecStyle::LinkSize, -1);
    r.Set(RecStyle::LinkColor, 0xFF0000);
    r.Set(RecStyle::LinkStyle, 0);
    r.Set(RecStyle::LeftMargin, 10);
    r.Set(RecStyle::RightMargin, 20);
    r.Set(RecStyle::SpaceAbove, 0);
    r.Set(RecStyle::SpaceBelow, 0);
    r.Set(RecStyle::LineHeight, 0);
    r.Set(RecStyle::FirstIndent, -15);
    r.Set(RecStyle::Unit, 5);
    r.Set(RecStyle::Alignment, 0);
    r.Set(RecStyle::Numbering, 0);
    r.Set(RecStyle::KeyP, 0);
    r.Set(RecStyle::VerticalPos, 0);
}

// The closing zero is added as a one-character string, because appending the literal "\0" would be
// read as an empty C string and add nothing.
std::string Z(const std::string& s) { return s + std::string(1, '\0'); }

class ParagraphTest : public ::testing::Test {
protected:
    ParagraphTest()
    {
        // The new book's two style entries, with known values.
        StyleEntry(book.FindObject(17, 0));
        StyleEntry(book.FindObject(17, 1));
        controls.book = &book;
        controls.measurer = &box.Fixed();
    }
    // Registers the new object in the box under its control number, the key by which a mark in the
    // text is matched to it. The control is created first, as the number is read afterwards.
    TNXHoggetto* Embed(TOggettiHel type)
    {
        TNXHoggetto* o = book.NewObject(type);
        o->CreateControl(reinterpret_cast<TNXHpage*>(&book)); // only passed through
        box.controls[o->GetControlNumber()] = o;
        return o;
    }
    // Builds the tag that anchors an object in markup: the FF prefix, then the control number in
    // hex. The object must therefore have its control already.
    static std::string Mark(const TNXHoggetto* o)
    {
        return "<$FF" + IntToHexLower(static_cast<uint32_t>(o->GetControlNumber()), 6) + ">";
    }
    // Returns the last paragraph loaded, so markup holding several needs box.paragraphs for the
    // earlier ones. The reference dies when the box's paragraphs are cleared.
    TNXHparag& Read(FakeBox& into, const std::string& markup)
    {
        into.Load(Z(markup));
        return *into.paragraphs.back();
    }

    // Members are destroyed in reverse order: the box goes first, while the book and the control
    // factory its paragraphs refer to still exist.
    CountingMessages messages;
    FakeControls controls;
    TNXHset book;
    FakeBox box{&book};
};

// With no characters there is still one record of width 0, and the line has no character to take
// its height from, so it gets the default height.
TEST_F(ParagraphTest, EmptyParagraphHasItsClosingRecordAndOneLine)
{
    TNXHparag& p = Read(box, "<Z S0 N6 >");
    EXPECT_TRUE(p.text.empty());
    ASSERT_EQ(p.Records().size(), 1u);
    EXPECT_EQ(p.Records()[0].width, 0);
    ASSERT_EQ(p.Lines().size(), 1u);
    EXPECT_EQ(p.Lines()[0]->count, 0);
    EXPECT_EQ(p.Lines()[0]->height, p.defaultLineHeight);
    EXPECT_EQ(p.defaultLineHeight, 20);
    EXPECT_EQ(p.listNumber, 1);
}

TEST_F(ParagraphTest, MarginsAndIndents)
{
    FakeBox cell(&book);
    cell.cell = true;
    cell.padding = 4;
    struct Case {
        const char* markup;
        FakeBox* box;
        int left, right, firstIndent, firstLineWidth, lineIndent;
    };
    // The line indent is the left margin plus the first indent: 10 - 15 = -5 on the page, 14 - 15
    // = -1 in the cell. With N6 or N10 the negative indent counts as 0, giving 10, while a
    // positive one stays: 10 + 5 = 15.
    Case cases[] = {
        {"<Z S0 >", &box, 10, 20, -15, 200 - 10 - 20 + 15, -5},
        // a numbered paragraph draws its number into the negative indent
        {"<Z S0 N6 >", &box, 10, 20, 0, 200 - 30, 10},
        {"<Z S0 N10 >", &box, 10, 20, 0, 200 - 30, 10},
        {"<Z S0 N6 I5 >", &box, 10, 20, 5, 200 - 35, 15},
        // the cell padding is added to both margins
        {"<Z S0 >", &cell, 14, 24, -15, 200 - 14 - 24 + 15, -1},
    };
    for (Case& c : cases) {
        TNXHparag& p = Read(*c.box, c.markup);
        // Set after loading, so the first line's width has to be worked out from it on request:
        // 200 less both margins and the first indent, which makes a negative indent widen the line
        // to 185.
        p.layoutWidth = 200;
        EXPECT_EQ(p.GetLeftMargin(), c.left) << c.markup;
        EXPECT_EQ(p.GetRightMargin(), c.right) << c.markup;
        EXPECT_EQ(p.GetFirstIndent(), c.firstIndent) << c.markup;
        EXPECT_EQ(p.GetFirstLineWidth(), c.firstLineWidth) << c.markup;
        EXPECT_EQ(p.Lines()[0]->indent, c.lineIndent) << c.markup;
    }
}

// On the page the global margin replaces the default of 8, and t6 brings the space to 0. In a cell
// the padding is the base and the style's space is added: 4 + 6 = 10.
TEST_F(ParagraphTest, TopSpace)
{
    FakeBox cell(&book);
    cell.cell = true;
    cell.padding = 4;
    EXPECT_EQ(Read(box, "<Z S0 >").GetTopSpace(), 8); // the book sets no global margin
    EXPECT_EQ(Read(box, "<Z S0 t6 >").GetTopSpace(), 0);
    book.SetGlobalMargin(3);
    EXPECT_EQ(Read(box, "<Z S0 >").GetTopSpace(), 3);
    EXPECT_EQ(Read(cell, "<Z S0 >").GetTopSpace(), 4);
    EXPECT_EQ(Read(cell, "<Z S0 t6 >").GetTopSpace(), 10);
}

TEST_F(ParagraphTest, LinkRange)
{
    const TNXHparag& p = Read(box, "<Z S0 >ab<$01000001>cd<$01000002>e<%>f<$00000004>gh<%>");
    struct Case {
        int index;
        int32_t id;
        int start, end;
    };
    // The text is "abcdefgh" and the end is exclusive. Links that touch are split where the id
    // changes: "cd" is 2 to 4, "e" is 4 to 5.
    const Case cases[] = {
        {0, -1, 99, 99}, {5, -1, 99, 99}, {-1, -1, 99, 99}, {9, -1, 99, 99},
        {2, 0x01000001, 2, 4}, {3, 0x01000001, 2, 4}, {4, 0x01000002, 4, 5},
        {7, 0x00000004, 6, 8}, // the last linked characters: the end is the text length
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that start and end are left untouched when the index has no link
        // or lies outside the text.
        int start = 99, end = 99;
        EXPECT_EQ(p.GetLinkRange(c.index, start, end), c.id) << c.index;
        EXPECT_EQ(start, c.start) << c.index;
        EXPECT_EQ(end, c.end) << c.index;
    }
}

// The V at index 1 loses the pair's 2 pixels, 7 - 2 = 5. The V at index 3 also follows an A but
// keeps 7, although its run tag names the same size 10 as the style.
TEST_F(ParagraphTest, MeasuringForgetsThePreviousCharacterWhenTheFontChanges)
{
    box.Fixed().SetKerning('A', 'V', 2);
    const TNXHparag& p = Read(box, "<Z S0 >AVA<Y s10 >V");
    EXPECT_EQ(p.Records()[0].width, 7);
    EXPECT_EQ(p.Records()[1].width, 5); // kerned after A
    EXPECT_EQ(p.Records()[3].width, 7); // a run tag selects the font again
}

TEST_F(ParagraphTest, DestroyingFreesControlsAndUnregisteredObjectsOnly)
{
    TNXHoggetto* kept = Embed(TOggettiHel::immagineNew);
    // A QPointer turns null when its object is deleted, so the checks after the clearing never
    // touch freed memory.
    QPointer<QObject> keptControl = kept->Control();

    auto loose = std::make_unique<TNXHoggetto>();
    loose->SetType(TOggettiHel::immagineNew);
    loose->CreateControl(reinterpret_cast<TNXHpage*>(&book));
    QPointer<QObject> looseControl = loose->Control();
    box.controls[loose->GetControlNumber()] = loose.get();
    // Damaged text may anchor one object twice; it is still freed once.
    const std::string markup = "<Z S0 >a" + Mark(kept) + Mark(loose.get()) + Mark(loose.get());
    TNXHparag& p = Read(box, markup);
    ASSERT_EQ(p.Objects().size(), 3u);
    loose.release(); // the paragraph holds it now

    box.paragraphs.clear();
    EXPECT_TRUE(keptControl.isNull());
    EXPECT_TRUE(looseControl.isNull());
    EXPECT_EQ(book.FindObject(16, kept->Index()), kept); // the book keeps its object
}

TEST_F(ParagraphTest, MoveByParksEmbeddedControls)
{
    TNXHoggetto* picture = Embed(TOggettiHel::immagineNew);
    TNXHparag& p = Read(box, "<Z S0 >a" + Mark(picture));
    p.top = 10;
    p.bottom = 29;
    // Cleared first, so that the flag found set further down must come from the move by -4 and not
    // from creating or reading the object.
    picture->SetPlaceControl(false);
    p.MoveBy(0);
    EXPECT_TRUE(box.parked.empty());
    p.MoveBy(-4);
    EXPECT_EQ(p.top, 6);
    EXPECT_EQ(p.bottom, 25);
    EXPECT_TRUE(picture->PlaceControl());
    EXPECT_EQ(box.parked, std::vector<TNXHoggetto*>{picture});
    p.Invalidate();
    ASSERT_EQ(box.invalidated.size(), 1u);
    // The invalidated rectangle ends one below the paragraph's last row: bottom 25 gives 26.
    EXPECT_EQ(box.invalidated[0].top, 6);
    EXPECT_EQ(box.invalidated[0].bottom, 26);
    EXPECT_EQ(box.invalidated[0].right, box.width);
    // Destroying a paragraph frees the controls of the objects it lists, so the list is emptied to
    // keep the picture's control out of that.
    p.Objects().clear();
}

// A page paragraph with a picture, a page-local link and a table whose
// cells hold a button, a picture and a local link of their own.
class ObjectWalkTest : public ParagraphTest {
protected:
    ObjectWalkTest()
    {
        // The table's size must be set before its object is embedded, because the cells used below
        // come with the control made there.
        controls.tableRows = 1;
        controls.tableCols = 2;
        picture = Embed(TOggettiHel::immagineNew);
        tableObject = Embed(TOggettiHel::tabellaHtml);
        table = dynamic_cast<FakeTable*>(tableObject->Control());
        button = Embed(TOggettiHel::bottoneCGI);
        cellPicture = Embed(TOggettiHel::immagineNew);
        // Done after the last Embed, so that marks inside the cells can find the button and the
        // cell picture.
        for (auto& cell : table->cells)
            cell->controls = box.controls;
        link = book.NewObject(TOggettiHel::internetLink);
        cellLink = book.NewObject(TOggettiHel::internetLink);
        // Local link ids are looked up per box: the page knows one, the second cell the other. The
        // id 6f000077 in the markup is registered in neither.
        box.ids[0x6F000001] = link;
        table->cells[1]->ids[0x6F000002] = cellLink;
        backgroundA = book.NewObject(TOggettiHel::immagineNew);
        backgroundB = book.NewObject(TOggettiHel::immagineNew);
        table->background = backgroundA;
        // Both cells share one background, which lets the reference test show that it is listed
        // once.
        table->cells[0]->background = backgroundB;
        table->cells[1]->background = backgroundB;

        // The first paragraph holds just the table, whose cells are filled from the text between
        // the T tags. The second has five characters: a, the picture, l, m and the picture again,
        // at 0 to 4.
        Read(box, "<Z S0 >" + Mark(tableObject) + "<Z S1 >b" + Mark(button) + "<T><Z S0 >" + Mark(cellPicture) +
                      "<$6f000002>x<%><T><Z S0 >a" + Mark(picture) + "<$6f000001>l<$6f000077>m<%>" +
                      Mark(picture));
    }
    ~ObjectWalkTest() override
    {
        // Runs before the base fixture's members go, so no paragraph has objects left to free. The
        // cells come first, while the table that holds them is certainly alive.
        for (auto& cell : table->cells)
            for (auto& p : cell->paragraphs)
                p->Objects().clear();
        for (auto& p : box.paragraphs)
            p->Objects().clear();
    }
    TNXHparag& TablePara() { return *box.paragraphs[0]; }
    TNXHparag& TextPara() { return *box.paragraphs[1]; }

    TNXHoggetto* picture;
    TNXHoggetto* tableObject;
    FakeTable* table;
    TNXHoggetto* button;
    TNXHoggetto* cellPicture;
    TNXHoggetto* link;
    TNXHoggetto* cellLink;
    TNXHoggetto* backgroundA;
    TNXHoggetto* backgroundB;
};

TEST_F(ObjectWalkTest, UndoIndexesRecurseIntoCells)
{
    ASSERT_EQ(table->loads, 1);
    std::vector<int32_t> list;
    // The range 0 to -1 stands for the whole paragraph. The table's own number comes first, then
    // those found in its cells, in cell order.
    TablePara().CollectObjectUndoIndexes(list, 0, -1);
    EXPECT_EQ(list, (std::vector<int32_t>{tableObject->GetControlNumber(), button->GetControlNumber(),
                                          cellPicture->GetControlNumber()}));

    // A range picks the objects inside it; `to` is cut to the records.
    std::vector<int32_t> part;
    // Characters 1 and 2 take in the first picture mark; 2 onwards takes in the second, at 4. Both
    // give the same number.
    TextPara().CollectObjectUndoIndexes(part, 1, 2);
    EXPECT_EQ(part, std::vector<int32_t>{picture->GetControlNumber()});
    part.clear();
    TextPara().CollectObjectUndoIndexes(part, 2, 1000);
    EXPECT_EQ(part, std::vector<int32_t>{picture->GetControlNumber()});

    list.push_back(12345);
    // Removal goes down into the cells as well, and a number belonging to no object of the
    // paragraph stays in the list.
    TablePara().RemoveObjectUndoIndexes(list);
    EXPECT_EQ(list, std::vector<int32_t>{12345});
}

TEST_F(ObjectWalkTest, ReferencedObjects)
{
    TReferencedObjects refs;
    TablePara().CollectReferencedObjects(refs, 0, -1);
    TextPara().CollectReferencedObjects(refs, 0, -1);
    // Anchored objects are listed once per mark, so the picture appears twice, whereas the shared
    // cell background in the next list appears once.
    EXPECT_EQ(refs.objects, (std::vector<TNXHoggetto*>{tableObject, button, cellPicture, picture, picture}));
    EXPECT_EQ(refs.pictures, (std::vector<TNXHoggetto*>{backgroundA, backgroundB}));
    EXPECT_EQ(refs.links, (std::vector<TNXHoggetto*>{cellLink, link})); // the unknown local link is skipped

    TReferencedObjects part;
    // Characters 2 and 3 are the two links between the pictures; the one at 3 has an unknown id
    // and adds nothing.
    TextPara().CollectReferencedObjects(part, 2, 3);
    EXPECT_TRUE(part.objects.empty());
    EXPECT_EQ(part.links, std::vector<TNXHoggetto*>{link});
}

TEST_F(ObjectWalkTest, StylesOfTheParagraphAndItsCells)
{
    std::vector<TNXHoggetto*> styles;
    TablePara().CollectStyles(styles);
    TextPara().CollectStyles(styles);
    // Entry 1 is used just inside the first cell, so finding it proves the walk enters the table.
    // Entry 0 is met in several paragraphs and over both calls, yet is listed once.
    EXPECT_EQ(styles, (std::vector<TNXHoggetto*>{book.FindObject(17, 0), book.FindObject(17, 1)}));
}

} // namespace

} // namespace paragraphTest
