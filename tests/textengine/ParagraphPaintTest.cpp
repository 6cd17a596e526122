// Paragraph painting on the recording canvas: number and bullet places,
// selection highlight, the re-measure rule, link looks, vertical positions,
// header and footer hatching, embedded controls and spelling marks.
#include "FakeBox.h"
#include "RecordingCanvas.h"

#include "foundation/uKoTransCustom_borders.h"
#include "textengine/uDragCustomControl.h"
#include "textengine/uInlineControl.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag_paint.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace paragraphPaintTest {

using namespace faketext;

namespace {


// The control of an embedded object: a draggable widget that counts the
// times it was told to take its object's values.
class PlacedControl : public TDragCustomControl, public TInlineControl {
public:
    bool Hosted() const override { return true; }
    void ApplyObject() override { ++applied; }
    void SetReferenceWidth(int32_t) override {}
    int number = -1;
    int applied = 0;
};

class WidgetControls : public TObjectControlFactory {
public:
    WidgetControls() { BookServices::SetControls(this); }
    ~WidgetControls() override { BookServices::SetControls(nullptr); }
    QObject* CreateControl(TControlKind, TNXHoggetto&, TNXHpage&) override
    {
        auto* c = new PlacedControl; // owned by its object
        c->number = next++;
        c->setFocusPolicy(Qt::StrongFocus);
        return c;
    }
    int ControlNumber(QObject* control) override
    {
        auto* c = dynamic_cast<PlacedControl*>(control);
        return c ? c->number : -1;
    }
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        width = 30;
        height = 20;
        reapply = false;
    }
    int next = 1;
};

class ParagraphPaintTest : public ::testing::Test {
protected:
    // Links are drawn underlined.
    ParagraphPaintTest() { PlainStyle(book.FindObject(17, 0), 0x04); }

    // Reads one paragraph (on one line, as read) and puts it at y 100.
    TNXHparag& Add(const std::string& markup)
    {
        const int32_t top = box.paragraphs.empty() ? 100 : box.paragraphs.back()->bottom + 1;
        box.Load(markup + std::string(1, '\0'));
        TNXHparag& p = *box.paragraphs.back();
        p.top = top;
        Break(p, {p.TextLength()});
        return p;
    }
    // Breaks a paragraph into lines of the given character counts by hand.
    static void Break(TNXHparag& p, const std::vector<int>& counts)
    {
        p.Lines().clear();
        int first = 0, top = 0;
        for (int count : counts) {
            TNXHline& line = p.AddLine();
            if (first > 0)
                line.indent = p.GetLeftMargin();
            line.first = first;
            line.count = count;
            line.top = top;
            for (int i = first; i < first + count; ++i)
                line.ascent = std::max(line.ascent, p.Records()[i].ascent);
            for (int i = first; i < first + count; ++i)
                line.height = std::max(line.height, line.ascent + p.Records()[i].height - p.Records()[i].ascent);
            first += count;
            top += line.height;
        }
        p.bottom = p.top + top - 1;
    }
    void Paint(const TPaintSelection* selection = nullptr, QWidget* host = nullptr)
    {
        TParagraphPainter painter(box, canvas);
        painter.SetSelection(selection);
        painter.SetHost(host);
        for (int i = 0; i < box.ParagraphCount(); ++i)
            painter.PaintParagraph(box.Paragraph(i), i);
    }
    // Text drawn at a given x (the first such output).
    const CanvasOp* TextAt(int x)
    {
        for (const CanvasOp& op : canvas.ops)
            if (op.kind == CanvasOp::Text && op.x == x)
                return &op;
        return nullptr;
    }

    CountingMessages messages;
    TNXHset book;
    FakeBox box{&book};
    RecordingCanvas canvas;
};

TEST_F(ParagraphPaintTest, NumbersAndBulletsSitByTheStylesIndentAndMargin)
{
    struct Case {
        std::string keys;
        int32_t listNumber;
        bool cell;
        int expectedX;
        std::string text;
    };
    // The fixed canvas draws 7 pixels a byte: "1. " is 21 wide.
    const Case cases[] = {
        {"N6 I-20 l30 ", 1, false, 10, "1. "},
        {"N6 I0 l30 ", 1, false, 9, "1. "},
        {"N6 I25 l30 ", 1, false, 30, "1. "},
        {"N6 I0 l30 ", 12, false, 2, "12. "},
        {"N6 I-20 l30 ", 1, true, 10, "1. "}, // the cell padding stays out
        {"N10 I5 l30 ", 1, false, 20, "w"},
        {"N10 I12 l30 ", 1, false, 30, "w"},
        {"N10 I-8 l30 ", 1, false, 22, "w"},
        {"N3 I-8 l30 ", 1, false, -1, ""}, // other values draw nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        box.paragraphs.clear();
        box.cell = c.cell;
        box.padding = c.cell ? 3 : 0;
        canvas.Clear();
        TNXHparag& p = Add("<Z S0 " + c.keys + ">x");
        p.listNumber = c.listNumber;
        Paint();
        const auto texts = canvas.Texts();
        ASSERT_EQ(texts.size(), c.text.empty() ? 1u : 2u);
        if (c.text.empty())
            continue;
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].x, c.expectedX);
        EXPECT_EQ(texts[0].font.Name, c.text == "w" ? "Wingdings" : "Arial");
        EXPECT_EQ(texts[1].font.Name, "Arial"); // restored after a bullet
    }
}

TEST_F(ParagraphPaintTest, TheNumberSitsOnTheFirstLinesBaseLine)
{
    // A taller character further on lowers the base line; the number
    // follows it, placed by the first character's ascent.
    TNXHparag& p = Add("<Z S0 N6 l30 >x<Y s20 >Y");
    Break(p, {2});
    Paint();
    const auto texts = canvas.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "1. ");
    EXPECT_EQ(texts[0].y, 100 + 30 - 15);
    EXPECT_EQ(texts[1].text, "x");
    EXPECT_EQ(texts[1].y, 100 + 30 - 15); // both on one base line
}

TEST_F(ParagraphPaintTest, TheSelectionHighlightsExactlyTheSelectedCharacters)
{
    struct Case {
        TPaintSelection sel;
        std::string highlighted;
    };
    const Case cases[] = {
        {{0, 3, 0, 8}, "de fg"},
        {{0, 1, 0, 3}, "bc"},
        {{0, 3, 1, 2}, "de fghijkl"},
        {{0, 5, 0, 5}, ""},           // empty: nothing selected
        {{0, 7, 1, 0}, "ghij"},       // ends at the next paragraph's start
        {{0, 0, 1, 5}, "abcde fghijklmno"},
        {{1, 4, 1, 5}, "o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highlighted);
        box.paragraphs.clear();
        canvas.Clear();
        Break(Add("<Z S0 >abcde fghij"), {6, 5});
        Add("<Z S0 >klmno");
        Paint(&c.sel);
        std::string highlighted, plain;
        for (const CanvasOp& op : canvas.Texts()) {
            const bool lit = op.brush.Style == TBrushStyle::bsSolid;
            if (lit) {
                EXPECT_EQ(op.brush.Color, clHighlight);
                EXPECT_EQ(op.font.Color, clHighlightText);
                highlighted += op.text;
            } else {
                EXPECT_EQ(op.font.Color, 0u);
                plain += op.text;
            }
        }
        EXPECT_EQ(highlighted, c.highlighted);
        EXPECT_EQ(highlighted.size() + plain.size(), 16u);
        EXPECT_EQ(canvas.Brush().Style, TBrushStyle::bsClear);
    }
}

TEST_F(ParagraphPaintTest, ARunKeepsItsColourAfterAHighlightEndsInsideIt)
{
    Add("<Z S0 >ab<Y cFF0000 >cdefgh");
    const TPaintSelection sel{0, 3, 0, 5};
    Paint(&sel);
    const CanvasOp* after = TextAt(5 * 7);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->text, "fgh");
    EXPECT_EQ(after->font.Color, 0x0000FFu); // red, as before the highlight
    EXPECT_EQ(after->brush.Style, TBrushStyle::bsClear);
}

TEST(LineSelectionStateTest, LinesAcrossParagraphs)
{
    // Paragraphs 2 to 4 of a box, three lines each of four characters; the
    // selection runs from paragraph 2 line 1 to paragraph 4 line 0.
    CountingMessages messages;
    FakeBox box(nullptr);
    std::vector<std::unique_ptr<TNXHparag>> ps;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_unique<TNXHparag>(&box);
        p->text = "abcdefghijkl";
        p->Records().resize(13);
        for (int l = 0; l < 3; ++l) {
            TNXHline& line = p->AddLine();
            line.first = 4 * l;
            line.count = 4;
        }
        ps.push_back(std::move(p));
    }
    const TPaintSelection sel{2, 5, 4, 2};
    struct Case {
        int paragraph, line;
        TLineSelection state;
    };
    const Case cases[] = {
        {2, 0, lsNone}, {2, 1, lsStarts}, {2, 2, lsWhole}, {3, 0, lsWhole}, {3, 2, lsWhole},
        {4, 0, lsEnds}, {4, 1, lsNone},   {1, 2, lsNone},   {2, 3, lsNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineSelectionState(*ps[c.paragraph], c.paragraph, c.line, sel), c.state)
            << c.paragraph << "/" << c.line;
    EXPECT_EQ(LineSelectionState(*ps[2], 2, 1, TPaintSelection{2, 5, 2, 7}), lsStartsEnds);
    // A place at a line's first character lies on that line.
    EXPECT_EQ(LineSelectionState(*ps[2], 2, 0, TPaintSelection{2, 4, 3, 0}), lsNone);
    EXPECT_EQ(LineOfChar(*ps[2], 12), 2);
}

TEST_F(ParagraphPaintTest, ARunIsRemeasuredOnlyWhenItsWidthIsOffByMoreThanFourPixels)
{
    struct Case {
        int storedShortBy; // pixels the stored widths miss of the canvas width
        bool onePiece;
    };
    for (const Case c : {Case{0, true}, Case{4, true}, Case{-4, true}, Case{5, false}, Case{-5, false}}) {
        SCOPED_TRACE(c.storedShortBy);
        box.paragraphs.clear();
        canvas.Clear();
        TNXHparag& p = Add("<Z S0 >abcd e");
        p.Records()[1].width = p.Records()[1].drawnWidth = 7 - c.storedShortBy;
        const int storedSum = 28 - c.storedShortBy;
        Paint();
        const auto texts = canvas.Texts();
        if (c.onePiece) {
            ASSERT_EQ(texts.size(), 3u);
            EXPECT_EQ(texts[0].text, "abcd");
            EXPECT_EQ(p.Records()[1].width, 7 - c.storedShortBy); // left alone
        } else {
            ASSERT_EQ(texts.size(), 6u);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(texts[k].text, std::string(1, char('a' + k)));
                EXPECT_EQ(texts[k].x, 7 * k); // at the new widths
                EXPECT_EQ(p.Records()[k].width, 7);
                EXPECT_EQ(p.Records()[k].drawnWidth, 7);
            }
        }
        // What follows stays where layout put it: after the stored widths.
        EXPECT_EQ(texts[texts.size() - 2].text, " ");
        EXPECT_EQ(texts[texts.size() - 2].x, storedSum);
        EXPECT_EQ(texts.back().x, storedSum + 7);
    }
}

TEST_F(ParagraphPaintTest, RemeasuringTakesKerningPairsIntoAccount)
{
    canvas.Fixed().SetKerning('A', 'V', 3);
    TNXHparag& p = Add("<Z S0 >AVAV");
    for (int i = 0; i < 4; ++i)
        p.Records()[i].width = p.Records()[i].drawnWidth = 10;
    Paint();
    EXPECT_EQ(p.Records()[0].width, 7);
    EXPECT_EQ(p.Records()[1].width, 4);
    EXPECT_EQ(p.Records()[2].width, 7);
    EXPECT_EQ(p.Records()[3].drawnWidth, 4);
}

TEST_F(ParagraphPaintTest, LinksTakeTheLinkLookAndGiveTheFontBack)
{
    struct Case {
        std::string keys;
        int zoom;
        int32_t linkSize;
        int32_t textSize;
    };
    const Case cases[] = {
        {"", 10, 10, 10},         // link size -1: the text's size
        {"S0 ", 10, 10, 10},      // 0: the text's size too
        {"S12 ", 10, 12, 10},
        {"S12 ", 20, 24, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + std::to_string(c.zoom));
        box.paragraphs.clear();
        canvas.Clear();
        SetTextZoom(c.zoom);
        Add("<Z S0 " + c.keys + ">a<$01000005>bc<$01000006>de<%>f");
        Paint();
        SetTextZoom(10);
        const auto texts = canvas.Texts();
        ASSERT_EQ(texts.size(), 6u);
        for (int k : {1, 2, 3, 4}) {
            // Two links in a row: the second is underlined as the first.
            EXPECT_EQ(texts[k].font.Color, 0x0000FFu);
            EXPECT_EQ(texts[k].font.Style, TFontStyles({fsUnderline}));
            EXPECT_EQ(texts[k].font.Size, c.linkSize);
        }
        for (int k : {0, 5}) {
            EXPECT_EQ(texts[k].font.Color, 0u);
            EXPECT_TRUE(texts[k].font.Style.Empty());
            EXPECT_EQ(texts[k].font.Size, c.textSize);
        }
    }
}

TEST_F(ParagraphPaintTest, ARunInsideALinkKeepsTheLinkLookOnItsOwnStyle)
{
    Add("<Z S0 >a<$01000005>b<Y y1 >c<%>d");
    Paint();
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[2].text, "c");
    EXPECT_EQ(texts[2].font.Style, TFontStyles({fsBold, fsUnderline}));
    EXPECT_EQ(texts[2].font.Color, 0x0000FFu);
    EXPECT_EQ(texts[3].font.Style, TFontStyles({fsBold})); // the run goes on
}

TEST_F(ParagraphPaintTest, SubscriptsAreDrawnHalfTheFontHeightLowerSuperscriptsByTheirAscent)
{
    TNXHparag& p = Add("<Z S0 >a<Y p1 >b<Y p2 >c");
    Paint();
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 3u);
    const int base = 100 + p.Lines()[0]->ascent;
    EXPECT_EQ(VerticalPositionOffset(1, -13), 6);
    EXPECT_EQ(VerticalPositionOffset(2, 13), 0);
    EXPECT_EQ(texts[0].y, base - 15);
    EXPECT_EQ(texts[1].y, base + 13 / 2 - p.Records()[1].ascent); // 10 points are 13 pixels
    EXPECT_EQ(texts[2].y, base - p.Records()[2].ascent);
    EXPECT_EQ(p.Records()[2].ascent, 15 + 10); // grown by half the height
}

TEST_F(ParagraphPaintTest, HeaderAndFooterParagraphsAreHatchedOnlyInAnEditablePage)
{
    struct Case {
        uint8_t kind;
        bool readOnly, cell, hatched;
    };
    const Case cases[] = {
        {kParagHeader, false, false, true}, {kParagFooter, false, false, true}, {kParagBody, false, false, false},
        {kParagHeader, true, false, false}, {kParagHeader, false, true, false},
    };
    for (const Case& c : cases) {
        box.paragraphs.clear();
        canvas.Clear();
        box.readOnly = c.readOnly;
        box.cell = c.cell;
        TNXHparag& p = Add("<Z S0 >x");
        p.kind = c.kind;
        Paint();
        const auto fills = canvas.OpsOf(CanvasOp::Fill);
        if (!c.hatched) {
            EXPECT_TRUE(fills.empty());
            continue;
        }
        ASSERT_EQ(fills.size(), 2u);
        const TRect band{0, p.top - 2, box.width, p.bottom + 1};
        EXPECT_EQ(fills[0].rect, band);
        EXPECT_EQ(fills[0].brush, (TCanvasBrush{clBtnHighlight, TBrushStyle::bsFDiagonal}));
        EXPECT_EQ(fills[1].brush, (TCanvasBrush{clBtnShadow, TBrushStyle::bsBDiagonal}));
        EXPECT_EQ(fills[0].pen.Style, TPenStyle::psClear);
        EXPECT_EQ(canvas.Texts().at(0).brush.Style, TBrushStyle::bsClear); // the text stays transparent
    }
}

TEST_F(ParagraphPaintTest, SpellingMarksUnderlineMisspelledStretchesOnly)
{
    TNXHparag& p = Add("<Z S0 >ab cd ef");
    p.spelling = "!! !!   ";
    Paint();
    const auto lines = canvas.OpsOf(CanvasOp::Line);
    ASSERT_EQ(lines.size(), 4u);
    const int base = 100 + 15;
    struct L {
        int x, y, x2, y2;
    };
    const L expected[] = {{0, base + 2, 14, base + 2}, {2, base + 1, 14, base + 1},
                          {21, base + 2, 35, base + 2}, {23, base + 1, 35, base + 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(lines[k].x, expected[k].x) << k;
        EXPECT_EQ(lines[k].y, expected[k].y) << k;
        EXPECT_EQ(lines[k].x2, expected[k].x2) << k;
        EXPECT_EQ(lines[k].y2, expected[k].y2) << k;
        EXPECT_EQ(lines[k].pen, (TCanvasPen{clRed, 1, TPenStyle::psDot}));
    }
}

TEST_F(ParagraphPaintTest, EmbeddedControlsArePlacedAtTheirCharacterAndMarkedWhenSelected)
{
    WidgetControls controls;
    QWidget host;
    TNXHoggetto* memo = book.NewObject(TOggettiHel::inputStat);
    memo->SetSubtype(4); // a text area
    auto* control = dynamic_cast<PlacedControl*>(memo->CreateControl(reinterpret_cast<TNXHpage*>(&book)));
    ASSERT_NE(control, nullptr);
    box.controls[memo->GetControlNumber()] = memo;
    char tag[16];
    std::snprintf(tag, sizeof tag, "<$ff%06x>", memo->GetControlNumber());
    TNXHparag& p = Add(std::string("<Z S0 >ab") + tag + "c");
    ASSERT_EQ(p.ObjectOf(2), memo);
    control->move(-20000, 0); // parked by layout
    memo->SetPlaceControl(true);

    Paint(nullptr, &host);
    const TNXHline& line = *p.Lines()[0];
    EXPECT_EQ(control->parentWidget(), &host);
    EXPECT_EQ(control->x(), 14);
    EXPECT_EQ(control->y(), 100 + line.ascent - p.Records()[2].ascent);
    EXPECT_FALSE(control->isHidden());
    EXPECT_FALSE(memo->PlaceControl());
    EXPECT_EQ(control->applied, 1);
    EXPECT_FALSE(control->Borders().Marked());
    ASSERT_NE(TextAt(14 + 30), nullptr); // the text goes on after it

    // Placed controls stay; a selection over the object marks it.
    const TPaintSelection sel{0, 1, 0, 3};
    Paint(&sel, &host);
    EXPECT_EQ(control->applied, 1);
    EXPECT_TRUE(control->Borders().Marked());
    Paint(nullptr, &host);
    EXPECT_FALSE(control->Borders().Marked());

    // A field placed for typing takes the focus once the painting is
    // over (a focus change shows and hides handles, which must not happen
    // while widgets are painted); both flags are spent at once.
    host.show();
    memo->SetFocusWhenPlaced(true);
    control->move(-20000, 0);
    Paint(nullptr, &host);
    EXPECT_NE(host.focusWidget(), control) << "the focus moved while painting";
    QCoreApplication::processEvents();
    EXPECT_EQ(host.focusWidget(), control);
    EXPECT_EQ(control->x(), 14);
    EXPECT_FALSE(memo->FocusWhenPlaced());
    EXPECT_FALSE(memo->PlaceControl());
}

TEST_F(ParagraphPaintTest, AnObjectWithoutItsControlEndsItsLine)
{
    CountingMessages quiet;
    TNXHoggetto* marker = book.NewObject(TOggettiHel::shortObj); // makes no control
    TNXHparag& p = Add("<Z S0 >ab cd");
    p.Objects().push_back(marker);
    p.Records()[2].object = 0;
    Break(p, {3, 2});
    Paint();
    EXPECT_EQ(canvas.AllText(), "abcd"); // the line stops at the object; the next line is painted
}

} // namespace

} // namespace paragraphPaintTest
