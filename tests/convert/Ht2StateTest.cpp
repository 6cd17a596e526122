// The HTML formatting state, its stack and the tag writers.
#include "convert/uHt2State.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace ht2StateTest {

TEST(HtmlFontSizes, PointsAndSizeTexts)
{
    const struct {
        int points;
        const char* text;
    } toText[] = {{1, "-2"}, {8, "-2"}, {9, "-1"}, {10, "-1"}, {12, "+0"}, {13, "+1"},
                  {14, "+1"}, {19, "+2"}, {27, "+3"}, {34, "+4"}, {35, "34"}, {40, "34"}};
    for (const auto& c : toText)
        EXPECT_EQ(HtmlFontSizeText(c.points), c.text) << c.points;

    const struct {
        const char* text;
        int points;
    } toPoints[] = {{"+1", 14}, {"-2", 8}, {"-1", 10}, {"+0", 12}, {"+4", 34}, {"+5", 12},
                    {"-3", 12}, {"+x", 27}, {"1", 8},   {"7", 34},  {"9", 12},  {"", 12}, {"abc", 12}};
    for (const auto& c : toPoints)
        EXPECT_EQ(HtmlFontSizeToPoints(c.text), c.points) << c.text;

    const int headings[] = {27, 19, 14, 12, 10, 8};
    for (int d = 1; d <= 6; ++d)
        EXPECT_EQ(HeadingPointSize(static_cast<char>('0' + d)), headings[d - 1]);
    EXPECT_EQ(HeadingPointSize('7'), 12);

    EXPECT_EQ(SmallerHtmlFontSize(12), 10);
    EXPECT_EQ(SmallerHtmlFontSize(13), 12);
    EXPECT_EQ(SmallerHtmlFontSize(8), 8);
    EXPECT_EQ(SmallerHtmlFontSize(100), 34);
}

TEST(FontTags, OpenTag)
{
    const THtmlFont plain{"Arial", 12, 0, 0};
    EXPECT_FALSE(IsNonDefaultFont({"ARIAL", 12, 0, 0}));
    EXPECT_TRUE(IsNonDefaultFont({"Arial", 13, 0, 0}));
    EXPECT_TRUE(IsNonDefaultFont({"Arial", 12, 1, 0}));

    const struct {
        THtmlFont base, run;
        bool compatible, noStyle;
        const char* tag;
    } cases[] = {
        // Same font: nothing.
        {plain, plain, true, false, ""},
        // Only the case of the name differs: CSS names it, no legacy attributes.
        {plain, {"ARIAL", 12, 0, 0}, true, false, "<font style=\"font-family:'ARIAL';\">"},
        {plain, {"ARIAL", 12, 0, 0}, false, true, ""},
        // Bold switched off inside a bold style.
        {{"Arial", 12, 0, 1}, plain, false, false, "<font style=\"font-weight:normal;\">"},
        {{"Arial", 12, 0, 3}, plain, false, false, "<font style=\"font-weight:normal;font-style:normal;\">"},
        // Bold switched on is written as <b> elsewhere.
        {plain, {"Arial", 12, 0, 1}, false, false, ""},
        {plain, {"Arial", 12, 0, 4}, false, false, "<font style=\"text-decoration:underline;\">"},
        {plain, {"Arial", 12, 0, 8}, false, false, "<font style=\"text-decoration:line-through;\">"},
        {{"Arial", 12, 0, 4}, plain, false, false, "<font style=\"text-decoration:normal;\">"},
        {plain, {"Times", 14, 0x0000FF, 0}, false, false,
         "<font style=\"color:#FF0000;font-family:'Times';font-size:14pt;\">"},
        {plain, {"Times", 14, 0x0000FF, 0}, true, false,
         "<font style=\"color:#FF0000;font-family:'Times';font-size:14pt;\" size=\"+1\" color=\"#FF0000\" face=\"Times\">"},
        {plain, {"Times", 14, 0x0000FF, 0}, false, true, "<font size=\"+1\" color=\"#FF0000\" face=\"Times\">"},
        // 13 points is size "+1"; 11 points rounds to "+0" and gets no attribute.
        {plain, {"Arial", 11, 0, 0}, false, true, ""},
        // A font name from the book cannot leave its attribute.
        {plain, {"A\"B<&", 12, 0, 0}, false, true, "<font face=\"A&quot;B&lt;&#38;\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontOpenTag(c.base, c.run, c.compatible, c.noStyle), c.tag)
            << c.run.Name << " " << c.run.Size << " " << int(c.run.Style);
}

TEST(FontTags, ClosingTags)
{
    THt2State s;
    s.Reset();
    EXPECT_EQ(CloseInlineTags(s, false), "");
    s.SetStyle(3);
    s.Position = 2;
    s.FontTagOpen = true;
    EXPECT_EQ(CloseInlineTags(s, false), "</sup></i></b></font>");
    EXPECT_EQ(CloseInlineTags(s, true), "</sup></i></b>");
    s.Position = 1;
    s.SetStyle(1);
    EXPECT_EQ(CloseInlineTags(s, true), "</sub></b>");

    EXPECT_EQ(CloseParagraphTags(s, 0), "</div>\r\n");
    s.Numbering = 6;
    EXPECT_EQ(CloseParagraphTags(s, 0), "</li></div>\r\n");
    EXPECT_EQ(CloseParagraphTags(s, 3), "</div>\r\n");
    s.Numbering = 10;
    EXPECT_EQ(CloseParagraphTags(s, 1), "</li></div>\r\n");
}

TEST(Ht2State, ResetAssignAndStyles)
{
    THt2State s;
    s.Reset();
    EXPECT_EQ(s.FontName(), "Arial");
    EXPECT_EQ(s.FontSize(), 10);
    EXPECT_EQ(s.Color(), 0u);
    EXPECT_EQ(s.LinkSize(), -1);
    EXPECT_EQ(s.LinkColor(), 0x00FF0000u);
    EXPECT_EQ(s.LinkStyle(), 4);
    EXPECT_EQ(s.LeftMargin(), 10);
    EXPECT_EQ(s.RightMargin(), 10);
    EXPECT_EQ(s.LineHeight(), -32000);
    EXPECT_EQ(s.Unit(), 1);
    EXPECT_EQ(s.Alignment(), 0);
    EXPECT_FALSE(s.FontTagOpen);

    // A named style's record is taken as it stands.
    TNXHset book;
    TNXHoggetto* style = book.NewObject(TOggettiHel::stileParagrafo);
    ASSERT_NE(style, nullptr);
    style->Rec().Set(RecStyle::FontName, "Verdana");
    style->Rec().Set(RecStyle::FontSize, 14);
    style->Rec().Set(RecStyle::TextColor, 0x123456);
    style->Rec().Set(RecStyle::FontStyle, 5);
    style->Rec().Set(RecStyle::FirstIndent, -20);
    style->Rec().Set(RecStyle::Alignment, 3);
    style->Rec().Set(RecStyle::Numbering, 10);
    style->Rec().Set(RecStyle::KeyP, 7);
    style->Rec().Set(RecStyle::VerticalPos, 2);
    s.LoadFromStyle(*style);
    EXPECT_EQ(s.FontName(), "Verdana");
    EXPECT_EQ(s.FontSize(), 14);
    EXPECT_EQ(s.Color(), 0x123456u);
    EXPECT_EQ(s.Style(), 5);
    EXPECT_EQ(s.FirstIndent(), -20);
    EXPECT_EQ(s.Alignment(), 3);
    EXPECT_EQ(s.Numbering, 10);
    EXPECT_EQ(s.PValue, 7);
    EXPECT_EQ(s.Position, 2);

    THt2State copy;
    s.FontTagOpen = true;
    s.ImportStyleId = 9;
    copy.Assign(s);
    EXPECT_EQ(copy.Block(), s.Block());
    EXPECT_EQ(copy.Numbering, 10);
    EXPECT_EQ(copy.PValue, 7);
    EXPECT_EQ(copy.Position, 2);
    EXPECT_TRUE(copy.FontTagOpen);
    EXPECT_EQ(copy.ImportStyleId, 9);
}

TEST(Ht2StateList, PlainPushAndPop)
{
    THt2StateList list;
    ASSERT_NE(list.Current(), nullptr);
    list.Current()->SetFontSize(20);
    list.Push();
    list.Current()->SetFontSize(30);
    list.Current()->SetStyle(1);
    list.Current()->Position = 2;
    list.Current()->FontTagOpen = true;
    EXPECT_EQ(list.SavedCount(), 1);
    EXPECT_TRUE(list.Pop());
    // The saved state comes back with the dropped state's style bits and
    // position, its font tag closed.
    EXPECT_EQ(list.Current()->FontSize(), 20);
    EXPECT_EQ(list.Current()->Style(), 1);
    EXPECT_EQ(list.Current()->Position, 2);
    EXPECT_FALSE(list.Current()->FontTagOpen);
    // Popping an empty stack gives a fresh state.
    list.Current()->SetFontSize(44);
    EXPECT_FALSE(list.Pop());
    EXPECT_EQ(list.Current()->FontSize(), 10);

    list.Clear();
    EXPECT_EQ(list.Current(), nullptr);
    list.Push();
    ASSERT_NE(list.Current(), nullptr);
}

TEST(Ht2StateList, PlainPopInTagModeIsReported)
{
    platform::MessageBoxAnswerer answerer;
    answerer.answerNext(platform::msgresult::Ok);
    THt2StateList list;
    list.PushTag(3);
    list.Current()->SetFontSize(30);
    EXPECT_TRUE(list.Pop());
    ASSERT_EQ(answerer.shown().size(), 1u);
    EXPECT_EQ(answerer.shown()[0].text, "bug!");
    EXPECT_EQ(list.Current()->FontSize(), 10);
}

TEST(Ht2StateList, PopToKind)
{
    // A table (0) holding a cell (1) holding a paragraph (2) with bold (3).
    THt2StateList list;
    auto pushWithSize = [&](int kind, int size) {
        list.PushTag(kind);
        list.Current()->SetFontSize(static_cast<int16_t>(size));
    };
    list.Current()->SetFontSize(1);
    pushWithSize(0, 2);
    pushWithSize(1, 3);
    pushWithSize(2, 4);
    list.Current()->SetAlignment(2);
    pushWithSize(3, 5);
    EXPECT_EQ(list.SavedCount(), 4);

    // Character formatting: the entry's font comes back, the paragraph stays.
    list.Current()->SetAlignment(3);
    EXPECT_TRUE(list.PopTag(3));
    EXPECT_EQ(list.SavedCount(), 3);
    EXPECT_EQ(list.Current()->FontSize(), 4);
    EXPECT_EQ(list.Current()->Alignment(), 3);

    // No kind-3 entry above the cell: nothing changes, a state was saved.
    EXPECT_TRUE(list.PopTag(3));
    EXPECT_EQ(list.SavedCount(), 3);

    // The paragraph block: its paragraph formatting comes back, the
    // character formatting in force stays.
    list.Current()->SetFontSize(9);
    EXPECT_TRUE(list.PopTag(2));
    EXPECT_EQ(list.SavedCount(), 2);
    EXPECT_EQ(list.Current()->FontSize(), 9);
    EXPECT_EQ(list.Current()->Alignment(), 0);

    // The cell: restored whole.
    pushWithSize(3, 6);
    EXPECT_TRUE(list.PopTag(1));
    EXPECT_EQ(list.SavedCount(), 1);
    EXPECT_EQ(list.Current()->FontSize(), 2);
    // No cell left before the table: false, nothing changes.
    EXPECT_FALSE(list.PopTag(1));
    EXPECT_EQ(list.SavedCount(), 1);
    // The table: restored whole.
    EXPECT_TRUE(list.PopTag(0));
    EXPECT_EQ(list.SavedCount(), 0);
    EXPECT_EQ(list.Current()->FontSize(), 1);
    EXPECT_FALSE(list.PopTag(0));
    EXPECT_FALSE(list.PopTag(2));
}

TEST(Ht2StateList, PopSubscript)
{
    // "<sub>" pushes the position (4) and then a smaller size (3).
    THt2StateList list;
    list.Current()->SetFontSize(12);
    list.PushTag(4);
    list.Current()->Position = 1;
    list.PushTag(3);
    list.Current()->SetFontSize(10);
    EXPECT_TRUE(list.PopTag(4));
    EXPECT_EQ(list.SavedCount(), 0);
    EXPECT_EQ(list.Current()->Position, 0);
    EXPECT_EQ(list.Current()->FontSize(), 12);

    // The position entry on top, with a character entry below it.
    list.PushTag(3);
    list.Current()->SetFontSize(8);
    list.PushTag(4);
    list.Current()->Position = 2;
    EXPECT_TRUE(list.PopTag(4));
    EXPECT_EQ(list.SavedCount(), 0);
    EXPECT_EQ(list.Current()->FontSize(), 12);
    EXPECT_EQ(list.Current()->Position, 0);
}

} // namespace ht2StateTest
