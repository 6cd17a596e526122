// Line layout over the widths stored in the character records: breaking,
// alignment and justification, line heights, objects in the line, and what
// layout raises in its box.
#include "FakeBox.h"

#include "book/uNXHrecord.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHlayout.h"

#include <gtest/gtest.h>

namespace layoutTest {

using namespace faketext;

namespace {

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest()
    {
        controls.book = &book;
        controls.measurer = &box.Fixed();
        box.width = 100;
    }

    // A paragraph whose characters are 7 pixels wide, 20 high with an
    // ascent of 15 (the fixed measurer's size 10), default line height 20.
    TNXHparag& Para(const std::string& text)
    {
        TNXHparag& p = box.AddParagraph();
        p.text = text;
        for (size_t i = 0; i < text.size(); ++i) {
            TNXHcharRec r;
            r.width = r.drawnWidth = 7;
            r.height = 20;
            r.ascent = 15;
            p.Records().push_back(r);
        }
        TNXHcharRec closing;
        p.Records().push_back(closing);
        p.defaultLineHeight = 20;
        return p;
    }
    TNXHoggetto* Embed(TNXHparag& p, int at, TOggettiHel type)
    {
        TNXHoggetto* o = book.NewObject(type);
        o->CreateControl(reinterpret_cast<TNXHpage*>(&book)); // only passed through
        p.Records()[static_cast<size_t>(at)].object = static_cast<int32_t>(p.Objects().size());
        p.Objects().push_back(o);
        return o;
    }
    static std::vector<std::pair<int, int>> Lines(const TNXHparag& p)
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& l : p.Lines())
            out.push_back({l->first, l->count});
        return out;
    }
    static std::vector<int> Drawn(const TNXHparag& p)
    {
        std::vector<int> out;
        for (size_t i = 0; i < p.text.size(); ++i)
            out.push_back(p.Records()[i].drawnWidth);
        return out;
    }

    CountingMessages messages;
    FakeControls controls;
    TNXHset book;
    FakeBox box{&book};
};

using Breaks = std::vector<std::pair<int, int>>;

TEST_F(LayoutTest, BreaksAtBlanksAndKeepsTheBlanksOnTheLineBefore)
{
    box.width = 60; // "abc def " takes 56 pixels, "g" does not fit after it
    TNXHparag& p = Para("abc def ghij kl");
    const int32_t next = LayoutParagraph(p, 10);

    EXPECT_EQ(Lines(p), (Breaks{{0, 8}, {8, 7}}));
    EXPECT_EQ(p.Lines()[0]->usedWidth, 56) << "the blank at the break counts";
    EXPECT_EQ(p.Lines()[0]->top, 0);
    EXPECT_EQ(p.Lines()[1]->top, 20);
    EXPECT_EQ(p.Lines()[1]->indent, 0);
    EXPECT_EQ(next, 10 + 40);
    EXPECT_EQ(p.top, 10);
    EXPECT_EQ(p.bottom, 49);
    EXPECT_EQ(p.layoutWidth, 60);
    EXPECT_EQ(box.contentWidth, 0) << "nothing overflowed";
    EXPECT_EQ(box.updates, 0);
    EXPECT_GT(box.opened, 0);
    EXPECT_EQ(box.scrollHolds, 0);
}

TEST_F(LayoutTest, AWordThatDoesNotFitMovesDownWithTheBlankAfterIt)
{
    // "abc def" leaves 1 pixel of 50; the blank after it does not fit, so
    // "def " goes down, and that blank breaks the next line before "ghij".
    box.width = 50;
    TNXHparag& p = Para("abc def ghij kl");
    LayoutParagraph(p, 0);
    EXPECT_EQ(Lines(p), (Breaks{{0, 4}, {4, 4}, {8, 7}}));
    EXPECT_EQ(p.Lines()[1]->usedWidth, 28);
    EXPECT_EQ(box.contentWidth, 0);
}

TEST_F(LayoutTest, ALongWordOverflowsItsLineAndWidensTheContent)
{
    box.width = 50;
    TNXHparag& p = Para("ab cdefghijkl");
    LayoutParagraph(p, 0);
    EXPECT_EQ(Lines(p), (Breaks{{0, 3}, {3, 10}}));
    EXPECT_EQ(box.contentWidth, 70) << "the layout width and the 20 pixels the word overflows";
    EXPECT_EQ(p.Lines()[1]->usedWidth, 50) << "an overflowing line leaves nothing free";
}

TEST_F(LayoutTest, ACharacterWiderThanTheLineStaysAlone)
{
    box.width = 50;
    TNXHparag& p = Para("wab");
    p.Records()[0].width = p.Records()[0].drawnWidth = 60;
    LayoutParagraph(p, 0);
    EXPECT_EQ(Lines(p), (Breaks{{0, 1}, {1, 2}}));
    EXPECT_EQ(box.contentWidth, 60);

    // After a break it starts a line and overflows that one.
    TNXHparag& q = Para("ab w");
    q.Records()[3].width = q.Records()[3].drawnWidth = 60;
    LayoutParagraph(q, 0);
    EXPECT_EQ(Lines(q), (Breaks{{0, 3}, {3, 1}}));
}

TEST_F(LayoutTest, AnEmptyParagraphHasOneLineOfTheDefaultHeight)
{
    TNXHparag& p = Para("");
    p.Style().SetTopMargin(4);
    p.Style().SetBottomMargin(6);
    p.defaultLineHeight = 17;
    EXPECT_EQ(LayoutParagraph(p, 100), 100 + 4 + 17 + 6);
    EXPECT_EQ(Lines(p), (Breaks{{0, 0}}));
    EXPECT_EQ(p.Lines()[0]->height, 17);
    EXPECT_EQ(p.bottom, 126);
}

TEST_F(LayoutTest, AlignmentOffsets)
{
    // "abc" takes 21 of 30 pixels: 9 free.
    struct Case {
        uint8_t alignment;
        int offset;
        int used;
    };
    for (const Case c : {Case{0, 0, 21}, Case{1, 9, 21}, Case{2, 4, 21}, Case{3, 0, 21}, Case{7, 0, 21}}) {
        box.width = 30;
        TNXHparag& p = Para("abc");
        p.Style().SetAlignment(c.alignment);
        LayoutParagraph(p, 0);
        EXPECT_EQ(p.Lines()[0]->alignOffset, c.offset) << int(c.alignment);
        EXPECT_EQ(p.Lines()[0]->usedWidth, c.used) << int(c.alignment);
    }
}

TEST_F(LayoutTest, JustificationSpreadsTheSparePixelsOverTheBlanks)
{
    // "a b c d e " takes 70 of 77 pixels; "f" does not fit. The last blank
    // of the line gets nothing; the other four get 2, 2, 2 and 1.
    box.width = 77;
    TNXHparag& p = Para("a b c d e f");
    p.Style().SetAlignment(3);
    LayoutParagraph(p, 0);
    ASSERT_EQ(Lines(p), (Breaks{{0, 10}, {10, 1}}));
    EXPECT_EQ(Drawn(p), (std::vector<int>{7, 9, 7, 9, 7, 9, 7, 8, 7, 7, 7}));
    EXPECT_EQ(p.Lines()[0]->usedWidth, 77);
    EXPECT_EQ(p.Lines()[0]->alignOffset, 0);
    for (const auto& r : p.Records())
        EXPECT_LE(r.width, 7) << "widths stay as measured";

    // The last line and a line without blanks keep their spacing.
    TNXHparag& q = Para("abcdefghijklm");
    q.Style().SetAlignment(3);
    LayoutParagraph(q, 0);
    for (int w : Drawn(q))
        EXPECT_EQ(w, 7);
}

TEST_F(LayoutTest, SpreadBlanksGetTheirWidthBackWhenTheLineChanges)
{
    // Justified at 77 pixels the first line's blanks are spread; laid out
    // again wider the text is one last line, and after a left alignment
    // no line is justified: the blanks are 7 pixels again either way.
    box.width = 77;
    TNXHparag& p = Para("a b c d e f");
    p.Style().SetAlignment(3);
    LayoutParagraph(p, 0);
    ASSERT_NE(Drawn(p), std::vector<int>(11, 7));
    box.width = 200;
    LayoutParagraph(p, 0);
    EXPECT_EQ(Drawn(p), std::vector<int>(11, 7));

    box.width = 77;
    LayoutParagraph(p, 0);
    p.Style().SetAlignment(0);
    LayoutParagraph(p, 0);
    EXPECT_EQ(Drawn(p), std::vector<int>(11, 7));
    EXPECT_EQ(p.Lines()[0]->usedWidth, 70);
}

TEST_F(LayoutTest, MarginsAndTheFirstLineIndent)
{
    box.width = 100;
    TNXHparag& p = Para("aaaa bbbb cccc dddd");
    p.Style().SetLeftMargin(10);
    p.Style().SetRightMargin(5);
    p.Style().SetFirstIndent(20);
    LayoutParagraph(p, 0);
    // First line: 100 - 10 - 5 - 20 = 65 pixels ("aaaa bbbb " is 70).
    ASSERT_EQ(Lines(p), (Breaks{{0, 5}, {5, 10}, {15, 4}}));
    EXPECT_EQ(p.Lines()[0]->indent, 30);
    EXPECT_EQ(p.Lines()[1]->indent, 10);
    EXPECT_EQ(p.Lines()[1]->usedWidth, 70);

    // A numbered paragraph reads a negative indent as 0.
    TNXHparag& q = Para("x");
    q.Style().SetLeftMargin(30);
    q.Style().SetFirstIndent(-20);
    q.Style().SetNumbering(6);
    LayoutParagraph(q, 0);
    EXPECT_EQ(q.Lines()[0]->indent, 30);
}

TEST_F(LayoutTest, LineHeightsFromTheTallestCharacterOrTheStyle)
{
    box.width = 200;
    TNXHparag& p = Para("ab cd");
    // A subscript "b": 30 high, ascent 15; a superscript "d": ascent 25.
    p.Records()[1].height = 30;
    p.Records()[4].height = 30;
    p.Records()[4].ascent = 25;
    LayoutParagraph(p, 0);
    EXPECT_EQ(p.Lines()[0]->ascent, 25);
    EXPECT_EQ(p.Lines()[0]->height, 25 + 30 - 15);

    TNXHparag& q = Para("ab cd");
    q.Records()[1].height = 30;
    q.Style().SetLineHeight(12);
    LayoutParagraph(q, 0);
    EXPECT_EQ(q.Lines()[0]->height, 12);
    EXPECT_EQ(q.Lines()[0]->ascent, 15) << "the ascent stays the measured one";
    ASSERT_FALSE(box.bottoms.empty());
    EXPECT_EQ(box.bottoms.back().first, 30) << "growth sees the measured height";
}

TEST_F(LayoutTest, LinesReportTheirBottomsToTheBox)
{
    box.width = 60;
    TNXHparag& p = Para("abc def ghij kl");
    p.Style().SetTopMargin(3);
    p.Style().SetBottomMargin(5);
    LayoutParagraph(p, 100);
    using Bottoms = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(box.bottoms, (Bottoms{{123, 5}, {143, 5}}));
}

TEST_F(LayoutTest, ObjectsAreMeasuredAndStandByTheirAlignment)
{
    // A picture 30 x 40 anchored at the blank of "a b".
    struct Case {
        uint8_t align;
        int ascent;
        int lineAscent;
        int height;
    };
    for (const Case c : {Case{RecPicture::AlignBelow, 0, 15, 15 + 40}, Case{RecPicture::AlignMiddle, 20, 20, 40},
                         Case{RecPicture::AlignBase, 40, 40, 40 + 5}}) {
        box.width = 200;
        TNXHparag& p = Para("a b");
        TNXHoggetto* o = Embed(p, 1, TOggettiHel::immagineNew);
        o->Rec().Set(RecPicture::Align, c.align);
        auto* control = dynamic_cast<FakeControl*>(o->Control());
        ASSERT_NE(control, nullptr);
        control->width = 30;
        control->height = 40;
        box.parked.clear();

        LayoutParagraph(p, 0);
        const TNXHcharRec& r = p.Records()[1];
        EXPECT_EQ(r.width, 30);
        EXPECT_EQ(r.drawnWidth, 30);
        EXPECT_EQ(r.height, 40);
        EXPECT_EQ(r.ascent, c.ascent) << int(c.align);
        EXPECT_EQ(p.Lines()[0]->ascent, c.lineAscent) << int(c.align);
        EXPECT_EQ(p.Lines()[0]->height, c.height) << int(c.align);
        EXPECT_EQ(p.Lines()[0]->usedWidth, 44);
        EXPECT_TRUE(o->PlaceControl());
        EXPECT_EQ(box.parked, std::vector<TNXHoggetto*>{o});
        EXPECT_EQ(control->applied, 1);
        EXPECT_EQ(control->referenceWidths, std::vector<int32_t>{200});
        p.Objects().clear(); // the book keeps it
    }
}

TEST_F(LayoutTest, AControlIsAdoptedOnceAndGivenTheLineWidthEachTime)
{
    box.width = 120;
    TNXHparag& p = Para("a b");
    p.Style().SetFirstIndent(20);
    TNXHoggetto* o = Embed(p, 1, TOggettiHel::immagineNew);
    auto* control = dynamic_cast<FakeControl*>(o->Control());
    LayoutParagraph(p, 0);
    LayoutParagraph(p, 0);
    EXPECT_EQ(box.adopted, std::vector<TNXHoggetto*>{o});
    EXPECT_EQ(control->applied, 1);
    EXPECT_EQ(control->referenceWidths, (std::vector<int32_t>{100, 100}));
    p.Objects().clear();
}

TEST_F(LayoutTest, ATableTakesTheAvailableWidthOfItsLine)
{
    box.width = 300;
    TNXHparag& p = Para(" ");
    p.Style().SetLeftMargin(10);
    p.Style().SetRightMargin(10);
    p.Style().SetFirstIndent(25);
    TNXHoggetto* o = Embed(p, 0, TOggettiHel::tabellaHtml);
    auto* table = dynamic_cast<FakeTable*>(o->Control());
    ASSERT_NE(table, nullptr);
    table->width = 200;
    table->height = 80;
    LayoutParagraph(p, 0);
    EXPECT_EQ(table->fitWidths, std::vector<int32_t>{255});
    EXPECT_EQ(p.Lines()[0]->height, 80);
    EXPECT_EQ(p.Lines()[0]->ascent, 40) << "a table is centred on the base line";
    p.Objects().clear();
}

} // namespace

} // namespace layoutTest
