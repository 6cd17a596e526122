// The text box's paint pass: background colour, pictures and hatching, the
// frames of tables and cells, list numbers, the paragraphs that meet the
// area to paint, and the Qt canvas offscreen with selection and caret.
#include "FakeBox.h"
#include "RecordingCanvas.h"

#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "platform/Streams.h"
#include "textengine/uInlineControl.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHmarkup.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace boxPaintTest {

using namespace faketext;

namespace {

class FakeView : public TPageViewServices {
public:
    void DoEditStart(QWidget*) override {}
    void DoEditStop(QWidget*) override {}
    bool ShowBoundaries() const override { return showBoundaries; }
    bool ReadOnly() const override { return readOnly; }
    bool showBoundaries = true;
    bool readOnly = false;
};

class FakePage : public QWidget, public TPageSurfaceServices {
public:
    // The children go while the page can still answer them, as a real page's do.
    ~FakePage() override
    {
        while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }
    TPageViewServices* GetFrameSet() override { return &view; }
    int ClientWidth() const override { return 300; }
    int ClientHeight() const override { return 200; }
    int OuterWidth() const override { return 317; }
    int HorzRange() const override { return 0; }
    void SetHorzRange(int) override {}
    int HorzPosition() const override { return hPos; }
    void SetHorzPosition(int p) override { hPos = p; }
    int VertRange() const override { return 0; }
    void SetVertRange(int) override {}
    int VertPosition() const override { return vPos; }
    void SetVertPosition(int p) override { vPos = p; }

    FakeView view;
    int hPos = 0, vPos = 0;
};

// A table control: a text box that is a table.
class FakeTableBox : public TNXHbox, public TTableControl {
public:
    FakeTableBox(QWidget* parent, TNXHset* book, TTextMeasurer* m) : TNXHbox(parent, book, m) {}
    int GetRowCount() const override { return 0; }
    int GetColCount() const override { return 0; }
    TParagraphBox* GetCell(int, int) override { return nullptr; }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox&, TMemoryStream&, const TMarkupIdMaps&, uint8_t) override {}
};


// The table of a cell: a plain widget placed in the box that holds it.
class CellTable : public QWidget, public TTableControl, public TInlineControl {
public:
    int GetRowCount() const override { return 1; }
    int GetColCount() const override { return 1; }
    TParagraphBox* GetCell(int, int) override { return nullptr; }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox&, TMemoryStream&, const TMarkupIdMaps&, uint8_t) override {}
    bool Hosted() const override { return true; }
    void ApplyObject() override {}
    void SetReferenceWidth(int32_t) override {}
};

class TableControls : public TObjectControlFactory {
public:
    TableControls() { BookServices::SetControls(this); }
    ~TableControls() override { BookServices::SetControls(nullptr); }
    QObject* CreateControl(TControlKind, TNXHoggetto&, TNXHpage&) override { return new CellTable; }
    int ControlNumber(QObject*) override { return -1; }
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        width = 100;
        height = 30;
        reapply = false;
    }
};

class BoxPaintTest : public ::testing::Test {
protected:
    BoxPaintTest()
    {
        PlainStyle(book.FindObject(17, 0));
        page.resize(300, 200);
        box = MakeBox<TNXHbox>();
    }
    ~BoxPaintTest() override { TNXHbox::SetPictureSource({}); }

    template <class Box>
    Box* MakeBox()
    {
        auto* b = new Box(&page, &book, &measurer); // child of the page
        b->SetPage(&page);
        return b;
    }
    // Adds a paragraph read from markup and lays the box out again.
    void Add(TNXHbox& b, const std::string& markup)
    {
        TMemoryStream s(markup + std::string(1, '\0'));
        ReadParagraphMarkup(b.Model().AddParagraph(), s, 0);
        b.Model().LayoutAll();
    }
    void Paint(TNXHbox& b, TRect clip)
    {
        canvas.Clear();
        canvas.clip = clip;
        b.PaintRect(canvas, clip);
    }
    std::vector<CanvasOp> Fills() const { return canvas.OpsOf(CanvasOp::Fill); }
    std::vector<CanvasOp> Lines() const { return canvas.OpsOf(CanvasOp::Line); }

    CountingMessages messages;
    TableControls controls;
    TNXHset book;
    TFixedTextMeasurer measurer;
    FakePage page;
    TNXHbox* box;
    RecordingCanvas canvas;
};

TEST_F(BoxPaintTest, EachRunOfNumberedParagraphsCountsFromOne)
{
    for (const char* m : {"<Z S0 N6 >a", "<Z S0 N6 >b", "<Z S0 N6 >c", "<Z S0 >plain", "<Z S0 N6 >d"})
        Add(*box, m);
    box->SetBounds(0, 0, 300, 10);
    Paint(*box, {0, 0, 300, 1000});
    EXPECT_EQ(canvas.AllText(), "1. a2. b3. cplain1. d");
}

TEST_F(BoxPaintTest, OnlyTheParagraphsThatMeetTheAreaArePainted)
{
    for (const char* m : {"<Z S0 >one", "<Z S0 >two", "<Z S0 >three", "<Z S0 >four"})
        Add(*box, m);
    box->SetBounds(0, 0, 300, 10);
    const TNXHparag& two = box->Model().Paragraph(1);
    const TNXHparag& three = box->Model().Paragraph(2);
    struct Case {
        TRect clip;
        std::string text;
    };
    const Case cases[] = {
        {{0, two.top, 300, two.top + 1}, "two"},
        {{0, two.top + 1, 300, three.top + 1}, "twothree"},
        {{0, three.bottom, 300, 5000}, "threefour"}, // its last row is its own
        {{0, three.bottom + 1, 300, 5000}, "four"},
        {{0, 5000, 300, 6000}, ""},
        {{300, 0, 400, 5000}, ""}, // right of the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Paint(*box, c.clip);
        EXPECT_EQ(canvas.AllText(), c.text);
    }
}

TEST_F(BoxPaintTest, NothingIsPaintedInsideAnUpdate)
{
    Add(*box, "<Z S0 >text");
    box->SetBounds(0, 0, 300, 10);
    box->BeginUpdate();
    box->BeginUpdate();
    box->SetBackColor(0x123456);
    Paint(*box, {0, 0, 300, 100});
    EXPECT_TRUE(canvas.ops.empty());
    box->EndUpdate();
    Paint(*box, {0, 0, 300, 100});
    EXPECT_TRUE(canvas.ops.empty());
    box->EndUpdate();
    Paint(*box, {0, 0, 300, 100});
    EXPECT_EQ(canvas.AllText(), "text");
    ASSERT_FALSE(Fills().empty());
    EXPECT_EQ(Fills()[0].brush.Color, 0x123456u);
}

TEST_F(BoxPaintTest, TheBackgroundIsTheColourUnlessTransparentAndAnInactiveBoxIsHatched)
{
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    struct Case {
        const char* name;
        bool transparent;
        bool withPicture; // a picture object without a graphic
        bool inactive;
        bool readOnly;
        std::vector<TBrushStyle> fills;
    };
    const Case cases[] = {
        {"opaque", false, false, false, false, {TBrushStyle::bsSolid}},
        {"transparent", true, false, false, false, {}},
        {"transparent with a picture object", true, true, false, false, {TBrushStyle::bsSolid}},
        {"inactive", false, false, true, false,
         {TBrushStyle::bsSolid, TBrushStyle::bsFDiagonal, TBrushStyle::bsBDiagonal}},
        {"inactive and transparent", true, false, true, false, {TBrushStyle::bsFDiagonal, TBrushStyle::bsBDiagonal}},
        {"inactive and read-only", false, false, true, true, {TBrushStyle::bsSolid}},
    };
    box->SetBounds(0, 0, 300, 10);
    const TRect clip{10, 20, 110, 70};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetTransparent(c.transparent);
        box->SetBackPicture(c.withPicture ? picture : nullptr);
        box->SetInactive(c.inactive);
        box->SetReadOnly(c.readOnly);
        Paint(*box, clip);
        const auto fills = Fills();
        ASSERT_EQ(fills.size(), c.fills.size());
        for (size_t i = 0; i < fills.size(); ++i) {
            EXPECT_EQ(fills[i].brush.Style, c.fills[i]);
            EXPECT_EQ(fills[i].rect, clip);
        }
        if (fills.size() >= 2 && fills.back().brush.Style == TBrushStyle::bsBDiagonal) {
            EXPECT_EQ(fills[fills.size() - 2].brush.Color, clBtnHighlight);
            EXPECT_EQ(fills.back().brush.Color, clBtnShadow);
            EXPECT_EQ(fills.back().pen.Style, TPenStyle::psClear);
        } else if (!fills.empty()) {
            EXPECT_EQ(fills[0].brush.Color, 0xF0F0F0u);
        }
    }
}

TEST_F(BoxPaintTest, TablesAndCellsGetTheirFramesAndPagesNone)
{
    TNXHoggetto* tableObject = book.NewObject(TOggettiHel::tabellaHtml);
    struct Line {
        int x1, y1, x2, y2;
        TColor colour;
    };
    struct Case {
        const char* name;
        int kind; // 0 page box, 1 cell box, 2 table control
        int32_t width;
        bool show, viewReadOnly, inactive;
        std::vector<Line> lines;
        TPenStyle pen = TPenStyle::psSolid;
    };
    // A 40 x 30 box: corners (0, 0) and (39, 29).
    const std::vector<Line> dotted{{0, 0, 39, 0, clBlack}, {39, 0, 39, 29, clBlack}, {39, 29, 0, 29, clBlack},
                                   {0, 29, 0, 0, clBlack}};
    const std::vector<Line> sunken2{
        {0, 29, 0, 0, clBtnShadow},    {0, 0, 39, 0, clBtnShadow},      {39, 0, 39, 29, clBtnHighlight},
        {39, 29, 0, 29, clBtnHighlight}, {1, 28, 1, 1, clBtnShadow},     {1, 1, 38, 1, clBtnShadow},
        {38, 1, 38, 28, clBtnHighlight}, {38, 28, 1, 28, clBtnHighlight},
    };
    // A table's corners come the other way round: its right and bottom
    // edges in the shadow colour, each further line one pixel further out.
    const std::vector<Line> raised1{{39, 0, 39, 29, clBtnShadow}, {39, 29, 0, 29, clBtnShadow},
                                    {0, 29, 0, 0, clBtnHighlight}, {0, 0, 39, 0, clBtnHighlight}};
    const Case cases[] = {
        {"cell, width 0", 1, 0, true, false, false, dotted, TPenStyle::psDot},
        {"cell, width 2", 1, 2, true, false, false, sunken2},
        {"cell, boundaries hidden", 1, 2, false, false, false, {}},
        {"cell, width 0, read-only view", 1, 0, true, true, false, {}},
        {"cell, width 2, read-only view", 1, 2, true, true, false, sunken2},
        {"cell, inactive", 1, 2, true, false, true, {}},
        {"table, width 1", 2, 1, true, false, false, raised1},
        {"table, width 0", 2, 0, true, false, false, {}},
        {"page box", 0, 2, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNXHbox* b = c.kind == 2 ? MakeBox<FakeTableBox>() : MakeBox<TNXHbox>();
        if (c.kind == 1)
            b->Model().SetOwnerObject(tableObject);
        b->TDragCustomControl::SetBounds(0, 0, 40, 30);
        b->SetBoundaryWidth(c.width);
        b->SetInactive(c.inactive);
        page.view.showBoundaries = c.show;
        page.view.readOnly = c.viewReadOnly;
        Paint(*b, {0, 0, 40, 30});
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].x, c.lines[i].x1);
            EXPECT_EQ(lines[i].y, c.lines[i].y1);
            EXPECT_EQ(lines[i].x2, c.lines[i].x2);
            EXPECT_EQ(lines[i].y2, c.lines[i].y2);
            EXPECT_EQ(lines[i].pen.Color, c.lines[i].colour);
            EXPECT_EQ(lines[i].pen.Style, c.pen);
            if (c.pen == TPenStyle::psDot) { // the dots on white
                EXPECT_EQ(lines[i].brush, (TCanvasBrush{clWhite, TBrushStyle::bsSolid}));
            }
        }
        delete b;
    }
}

TEST_F(BoxPaintTest, BackgroundPicturesTileFromTheirOrigin)
{
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(Qt::green);
    QImage seeThrough(10, 10, QImage::Format_ARGB32);
    seeThrough.fill(Qt::transparent);
    const QImage* graphic = &tile;
    TNXHbox::SetPictureSource([&graphic](TNXHoggetto&) { return graphic; });
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    picture->Rec().Set(RecPicture::Width, int16_t(10));
    picture->Rec().Set(RecPicture::Height, int16_t(10));
    TNXHoggetto* tableObject = book.NewObject(TOggettiHel::tabellaHtml);

    auto origins = [this] {
        std::vector<std::pair<int, int>> at;
        for (const CanvasOp& op : canvas.OpsOf(CanvasOp::Picture))
            at.push_back({op.x, op.y});
        return at;
    };
    using Points = std::vector<std::pair<int, int>>;
    box->SetBounds(0, 0, 300, 10);
    box->SetBackPicture(picture);

    // Tiles start at the tile boundary at or before the area's corner.
    Paint(*box, {15, 25, 38, 41});
    EXPECT_EQ(origins(), (Points{{10, 20}, {20, 20}, {30, 20}, {10, 30}, {20, 30}, {30, 30}, {10, 40}, {20, 40},
                                 {30, 40}}));
    EXPECT_TRUE(Fills().empty()); // an opaque picture covers the colour
    EXPECT_TRUE(box->IsOpaque());

    // A picture fixed in the view starts at the page's scroll position.
    page.hPos = 3;
    page.vPos = 4;
    box->SetBackPictureMode(1);
    Paint(*box, {3, 4, 20, 20});
    EXPECT_EQ(origins(), (Points{{3, 4}, {13, 4}, {3, 14}, {13, 14}}));

    // One picture: drawn once at the top left corner, the rest in colour.
    box->SetBackPictureMode(2);
    Paint(*box, {0, 0, 30, 5});
    EXPECT_EQ(origins(), (Points{{0, 0}}));
    ASSERT_EQ(Fills().size(), 1u);
    EXPECT_EQ(Fills()[0].rect, (TRect{10, 0, 30, 5}));
    Paint(*box, {20, 20, 30, 30}); // another corner: the picture is not there
    EXPECT_TRUE(origins().empty());

    // A see-through picture on a page box shows the colour behind it.
    box->SetBackPictureMode(0);
    graphic = &seeThrough;
    Paint(*box, {0, 0, 10, 10});
    ASSERT_EQ(Fills().size(), 1u);
    EXPECT_EQ(Fills()[0].brush.Color, PaletteRelative(0xF0F0F0));
    EXPECT_FALSE(box->IsOpaque());
    graphic = &tile;

    // A cell continues the pattern of the box that holds it, unless the
    // book starts the tiles at each box's own corner.
    TNXHbox* cell = MakeBox<TNXHbox>();
    cell->Model().SetOwnerObject(tableObject);
    cell->SetBackPicture(picture);
    cell->TDragCustomControl::SetBounds(7, 3, 40, 30);
    page.view.showBoundaries = false;
    book.Header().Set(BookHdr::BoxBackgroundTiling, uint8_t(0));
    Paint(*cell, {12, 0, 25, 8});
    EXPECT_EQ(origins(), (Points{{3, -3}, {13, -3}, {23, -3}, {3, 7}, {13, 7}, {23, 7}}));
    book.Header().Set(BookHdr::BoxBackgroundTiling, uint8_t(1));
    Paint(*cell, {12, 0, 25, 8});
    EXPECT_EQ(origins(), (Points{{0, 0}, {10, 0}, {20, 0}}));
}

TEST_F(BoxPaintTest, SettingAnAppearanceValueAgainRepaintsNothing)
{
    box->SetBounds(0, 0, 300, 10);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    box->installEventFilter(&counter);
    // A repaint is delivered when the window asks for it, which may be a
    // few event-loop turns after the change: a change waits for its paint
    // (and any that follow at once); a change that should paint nothing is
    // given time to show one.
    auto settle = [&] {
        (void)QTest::qWaitFor([&] { return counter.paints > 0; }, 5000);
        QTest::qWait(100);
    };
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The box took the focus, and its caret's blink repaints the caret's
    // place twice a second: the caret is put away.
    box->Caret().SetCaretVisible(false);
    settle();
    auto paintsAfter = [&](auto change) {
        counter.paints = 0;
        change();
        settle();
        return counter.paints;
    };
    auto paintsAfterNoChange = [&](auto change) {
        counter.paints = 0;
        change();
        QTest::qWait(300);
        return counter.paints;
    };
    EXPECT_GT(paintsAfter([&] { box->SetBackColor(0x00FF00); }), 0);
    EXPECT_EQ(paintsAfterNoChange([&] { box->SetBackColor(0x00FF00); }), 0);
    EXPECT_GT(paintsAfter([&] { box->SetTransparent(true); }), 0);
    EXPECT_EQ(paintsAfterNoChange([&] { box->SetTransparent(true); }), 0);
    EXPECT_GT(paintsAfter([&] { box->SetBackPictureMode(2); }), 0);
    EXPECT_EQ(paintsAfterNoChange([&] { box->SetBackPictureMode(2); }), 0);
    box->removeEventFilter(&counter);
}

TEST_F(BoxPaintTest, OffscreenTheBoxShowsTheSelectionMadeInIt)
{
    Add(*box, "<Z S0 >hello world");
    Add(*box, "<Z S0 >second");
    box->SetBounds(0, 0, 300, 10);
    const int lineY = box->Model().Paragraph(0).top + 3;
    const QColor highlight = ToQColor(clHighlight);
    auto highlightedIn = [&](int lo, int hi) {
        const QImage shot = box->grab().toImage();
        int n = 0;
        for (int x = lo; x < hi; ++x)
            if (shot.pixelColor(x, lineY) == highlight)
                ++n;
        return n;
    };
    // Selected from the end backwards: the anchor is after the end.
    box->SetSelection({1, 0}, {0, 6});
    ASSERT_TRUE(box->Selection().hasSelection);
    EXPECT_EQ(highlightedIn(0, 5), 0) << "\"hello\" is not selected";
    EXPECT_GT(highlightedIn(0, 300), 20);

    box->HideSelection();
    EXPECT_EQ(highlightedIn(0, 300), 0);
    box->ShowSelection();
    EXPECT_GT(highlightedIn(0, 300), 20);
    box->ClearSelection();
    EXPECT_EQ(highlightedIn(0, 300), 0);
}

TEST_F(BoxPaintTest, OffscreenTheBoxShowsItsColourSelectionAndCaret)
{
    Add(*box, "<Z S0 >hello world");
    Add(*box, "<Z S0 >second");
    box->SetBounds(0, 0, 300, 10);
    box->SetBackColor(0x00FFFF); // yellow
    TPaintSelection selection{0, 6, 1, 0}; // "world"
    box->SetPaintSelection(selection);
    const TNXHparag& first = box->Model().Paragraph(0);

    QImage shot = box->grab().toImage();
    const QColor highlight = ToQColor(clHighlight);
    const int lineY = first.top + 3;
    EXPECT_EQ(shot.pixelColor(290, lineY), QColor(255, 255, 0));
    EXPECT_NE(shot.pixelColor(1, lineY), highlight); // "h" is not selected
    // The highlight lies under "world" and ends with it.
    int highlighted = 0;
    for (int x = 0; x < 300; ++x)
        if (shot.pixelColor(x, lineY) == highlight)
            ++highlighted;
    EXPECT_GT(highlighted, 20);
    EXPECT_LT(highlighted, 60);

    box->ClearPaintSelection();
    shot = box->grab().toImage();
    for (int x = 0; x < 300; ++x)
        ASSERT_NE(shot.pixelColor(x, lineY), highlight) << x;

    // The caret in its drawn phase: a black bar three pixels wide.
    page.show();
    page.activateWindow();
    QApplication::setActiveWindow(&page);
    box->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    box->Caret().PlaceAt(box->Model().PlaceOf({1, 0}), false);
    ASSERT_TRUE(box->Caret().Drawn());
    const QRect caret = box->Caret().geometry();
    shot = box->grab().toImage();
    EXPECT_EQ(shot.pixelColor(caret.left() + 1, caret.top() + caret.height() / 2), QColor(Qt::black));
}

TEST_F(BoxPaintTest, ExtremeLengthsFromABookAreKeptWithinTheStoredRange)
{
    // Margins, indents, spacing and line heights at the ends of 32 bits.
    const std::string big = "2147483647", small = "-2147483648";
    const std::string tags[] = {
        "<Z S0 L" + big + " I" + big + " l" + big + " r" + big + " t" + big + " b" + big + " >a bb ccc dddd",
        "<Z S0 L" + small + " I" + small + " l" + small + " r" + small + " t" + small + " b" + small + " >a bb ccc",
        "<Z S0 N1 L" + big + " I" + small + " l" + big + " r" + small + " >numbered text here",
    };
    for (const std::string& tag : tags)
        Add(*box, tag);
    box->SetBounds(0, 0, 300, 10);
    box->Model().LayoutAll();
    const TNXHParaStyle& first = box->Model().Paragraph(0).Style();
    EXPECT_EQ(first.GetLeftMargin(), TNXHParaStyle::kMaxLength);
    EXPECT_EQ(first.GetLineHeight(), TNXHParaStyle::kMaxLength);
    EXPECT_EQ(first.GetBottomMargin(), TNXHParaStyle::kMaxLength);
    const TNXHParaStyle& second = box->Model().Paragraph(1).Style();
    EXPECT_EQ(second.GetFirstIndent(), -TNXHParaStyle::kMaxLength);
    EXPECT_EQ(second.GetTopMargin(), -TNXHParaStyle::kMaxLength);
    // Laid out, painted and drawn offscreen without overflow. The box is
    // as big as its text (millions of pixels each way); like a page, the
    // test draws only a view's worth of it.
    Paint(*box, {0, 0, 300, 200});
    EXPECT_GT(box->height(), 200);
    (void)box->grab(QRect(0, 0, 300, 200)).toImage();
}

TEST_F(BoxPaintTest, ACellRepaintsTheParagraphThatHoldsItsTable)
{
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    table->CreateControl(reinterpret_cast<TNXHpage*>(&book)); // only passed through
    auto* grid = dynamic_cast<CellTable*>(table->Control());
    ASSERT_NE(grid, nullptr);
    grid->setParent(box);
    Add(*box, "<Z S0 >above");
    Add(*box, "<Z S0 > ");
    Add(*box, "<Z S0 >below");
    TNXHparag& holder = box->Model().Paragraph(1);
    holder.Records()[0].object = 0;
    holder.Objects().push_back(table);
    box->SetBounds(0, 0, 300, 10);
    ASSERT_EQ(box->Model().FindAnchorParagraph(table), 1);

    TNXHbox* cell = MakeBox<TNXHbox>();
    cell->setParent(grid);
    cell->Model().SetOwnerObject(table);
    page.show();
    QApplication::processEvents();

    struct PaintRects : QObject {
        std::vector<QRect> rects;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                rects.push_back(static_cast<QPaintEvent*>(e)->rect());
            return false;
        }
    } seen;
    box->installEventFilter(&seen);
    cell->RepaintInParent(); // painted at once, no event loop needed
    box->removeEventFilter(&seen);
    ASSERT_EQ(seen.rects.size(), 1u);
    EXPECT_EQ(seen.rects[0], QRect(0, holder.top, box->width(), holder.bottom + 1 - holder.top));
}

} // namespace

} // namespace boxPaintTest
