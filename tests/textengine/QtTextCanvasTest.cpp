// The Qt canvas on an image: the window system's pixel rules, the brush as
// the background of text and pen gaps, and text placed by the stored widths.
#include "textengine/uQtTextCanvas.h"
#include "textengine/uQtTextMeasurer.h"

#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QPainter>
#include <gtest/gtest.h>

namespace qtTextCanvasTest {

namespace {

// QImage::pixel on a Format_RGB32 image returns an opaque value, so each constant carries FF in
// its top byte; 0x00FF0000 would not equal a red pixel read back.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrey = 0xFF808080;

// An image to draw on and read back. The default of 40 by 40 sets the coordinates that At may be
// given: 0 to 39 each way.
struct Surface {
    explicit Surface(QRgb background = kWhite, int w = 40, int h = 40) : image(w, h, QImage::Format_RGB32)
    {
        // A new QImage holds uninitialised memory, so without the fill the checks for untouched
        // pixels would depend on chance.
        image.fill(background);
    }
    // Paints with a fresh canvas and ends the painter before pixels are read.
    template <class F>
    void Paint(F f)
    {
        QPainter p(&image);
        // Declared after the painter, the canvas is destroyed before it, and both are gone when
        // Paint returns.
        TQtTextCanvas canvas(p);
        f(canvas);
    }
    QRgb At(int x, int y) const { return image.pixel(x, y); }
    QImage image;
};

TEST(QtTextCanvasTest, RectanglesLeaveOutTheirRightAndBottomEdges)
{
    Surface s;
    s.Paint([](TQtTextCanvas& c) {
        c.SetBrush({clRed, TBrushStyle::bsSolid});
        // The four numbers are left, top, right and bottom. With the last two left out, columns 2
        // to 5 and rows 3 to 4 turn red, so (5, 4) is the last red pixel and (6, 4) and (5, 5) are
        // just outside.
        c.FillRect({2, 3, 6, 5});
    });
    EXPECT_EQ(s.At(2, 3), kRed);
    EXPECT_EQ(s.At(5, 4), kRed);
    EXPECT_EQ(s.At(6, 4), kWhite);
    EXPECT_EQ(s.At(5, 5), kWhite);
    EXPECT_EQ(s.At(1, 3), kWhite);

    Surface o;
    o.Paint([](TQtTextCanvas& c) {
        c.SetBrush({clWhite, TBrushStyle::bsClear});
        c.SetPen({clBlack, 1, TPenStyle::psSolid});
        // The outline lies inside the same half-open bounds: right 6 puts the right edge on column
        // 5, and bottom 5 puts the lower edge on row 4.
        c.Rectangle({1, 1, 6, 5});
    });
    for (int x = 1; x <= 5; ++x) {
        EXPECT_EQ(o.At(x, 1), kBlack) << x;
        EXPECT_EQ(o.At(x, 4), kBlack) << x;
    }
    for (int y = 1; y <= 4; ++y) {
        EXPECT_EQ(o.At(1, y), kBlack) << y;
        EXPECT_EQ(o.At(5, y), kBlack) << y;
    }
    EXPECT_EQ(o.At(3, 2), kWhite); // inside, clear brush
    EXPECT_EQ(o.At(6, 1), kWhite);
    EXPECT_EQ(o.At(1, 5), kWhite);
}

TEST(QtTextCanvasTest, LinesLeaveOutTheirEndPoint)
{
    Surface s;
    s.Paint([](TQtTextCanvas& c) {
        c.SetPen({clBlack, 1, TPenStyle::psSolid});
        c.MoveTo(0, 0);
        c.LineTo(5, 0);
        c.LineTo(5, 3); // a chain draws its corner once
        c.MoveTo(10, 10);
        c.LineTo(13, 13);
    });
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(s.At(x, 0), kBlack) << x;
    // The first line stops at column 4, so this corner pixel comes from the second line, which
    // starts there.
    EXPECT_EQ(s.At(5, 0), kBlack);
    EXPECT_EQ(s.At(5, 2), kBlack);
    EXPECT_EQ(s.At(5, 3), kWhite);
    EXPECT_EQ(s.At(6, 0), kWhite);
    EXPECT_EQ(s.At(12, 12), kBlack);
    EXPECT_EQ(s.At(13, 13), kWhite);
}

TEST(QtTextCanvasTest, AClippedLineDrawsWhatTheWholeLineDrawsInsideTheClip)
{
    // Level and upright lines each way, running into, through and past the
    // clip, and a slanted one.
    const struct {
        // The clip covers 8 to 23 each way. {12, 30, 12, 22} comes from below and leaves out its
        // end, so just row 23 shows; {10, 20, 11, 20} is a single pixel; {25, 5, 25, 16} and {20,
        // 25, 19, 25} lie wholly outside and must draw nothing.
        int x1, y1, x2, y2;
    } lines[] = {{0, 10, 39, 10}, {39, 12, 0, 12}, {15, 0, 15, 39}, {17, 39, 17, 0}, {0, 15, 10, 15},
                 {12, 30, 12, 22}, {25, 5, 25, 16}, {2, 2, 38, 30},  {10, 20, 11, 20}, {20, 25, 19, 25}};
    for (const auto& l : lines) {
        Surface whole, clipped;
        whole.Paint([&](TQtTextCanvas& c) {
            c.SetPen({clBlack, 1, TPenStyle::psSolid});
            c.MoveTo(l.x1, l.y1);
            c.LineTo(l.x2, l.y2);
        });
        {
            // Paint hands out only the canvas, so the clip needs a painter made here; the block
            // ends it before the pixels are read.
            QPainter p(&clipped.image);
            // QRect takes a place and a size, so this covers columns and rows 8 to 23, the range
            // that the test for inside uses below.
            p.setClipRect(QRect(8, 8, 16, 16));
            TQtTextCanvas c(p);
            c.SetPen({clBlack, 1, TPenStyle::psSolid});
            c.MoveTo(l.x1, l.y1);
            c.LineTo(l.x2, l.y2);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
                // An assertion, so that the first wrong pixel ends the test instead of up to 1600
                // failures following for one line.
                ASSERT_EQ(clipped.At(x, y), inside ? whole.At(x, y) : kWhite)
                    << "line " << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2 << " at " << x << "," << y;
            }
    }
}

TEST(QtTextCanvasTest, ASolidBrushFillsTheGapsOfADottedPenAndAClearOneLeavesThem)
{
    for (bool solid : {true, false}) {
        // Grey is neither the pen's nor the brush's colour, so a gap filled with white can be told
        // from one left alone.
        Surface s(kGrey);
        s.Paint([&](TQtTextCanvas& c) {
            c.SetBrush({clWhite, solid ? TBrushStyle::bsSolid : TBrushStyle::bsClear});
            c.SetPen({clBlack, 1, TPenStyle::psDot});
            c.MoveTo(0, 0);
            c.LineTo(12, 0);
        });
        const QRgb gap = solid ? kWhite : kGrey;
        // The dot pattern is three pixels on and three off; twelve pixels hold it twice, which
        // also checks that it repeats.
        const QRgb expected[12] = {kBlack, kBlack, kBlack, gap, gap, gap, kBlack, kBlack, kBlack, gap, gap, gap};
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(s.At(x, 0), expected[x]) << "solid " << solid << " x " << x;
        // The end point is left out for the brush as well as for the pen: even a solid brush must
        // not turn this pixel white.
        EXPECT_EQ(s.At(12, 0), kGrey);
    }
}

TEST(QtTextCanvasTest, TwoHatchesCrossAndLeaveTheBackgroundBetweenTheirLines)
{
    Surface s(kGrey);
    s.Paint([](TQtTextCanvas& c) {
        // The two hatches get different colours on a third. If the second one filled the space
        // between its lines, no white or no grey would be left to count.
        c.SetBrush({clWhite, TBrushStyle::bsFDiagonal});
        c.FillRect({0, 0, 16, 16});
        c.SetBrush({clBlack, TBrushStyle::bsBDiagonal});
        c.FillRect({0, 0, 16, 16});
    });
    int white = 0, black = 0, grey = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = s.At(x, y);
            // A comparison adds 1 or 0. Only the presence of each colour is checked, so the
            // spacing of the hatch lines may change without breaking the test.
            white += p == kWhite;
            black += p == kBlack;
            grey += p == kGrey;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
    EXPECT_GT(grey, 0);
    // Column 16 is the first one outside the rectangle; the rows go on to 19, past its lower edge
    // too.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(s.At(16, y), kGrey); // nothing past the right edge
}

TEST(QtTextCanvasTest, TextWithASolidBrushFillsItsCellOnly)
{
    Surface s(kWhite, 120, 60);
    int width = 0, height = 0;
    s.Paint([&](TQtTextCanvas& c) {
        c.SelectFont({"Arial", 12, {}, clBlack, 1});
        // Width and height come from the same canvas and font as the drawing, so the cell to
        // expect runs from (10, 10) over width columns and height rows.
        width = c.TextWidth("Hi", 2);
        height = c.GetTextMetrics().tmHeight;
        c.SetBrush({clRed, TBrushStyle::bsSolid});
        c.TextOut(10, 10, "Hi");
    });
    // With a width of 0 the right edge read below would be column 9, which another check expects
    // to be white.
    ASSERT_GT(width, 0);
    EXPECT_EQ(s.At(10, 10), kRed); // the cell's top is leading, not ink
    EXPECT_EQ(s.At(10 + width - 1, 10), kRed);
    EXPECT_EQ(s.At(10 + width, 10), kWhite);
    EXPECT_EQ(s.At(9, 10), kWhite);
    EXPECT_EQ(s.At(10, 10 + height), kWhite);
}

TEST(QtTextCanvasTest, ARunLandsWhereItsCharactersDrawnOneByOneLand)
{
    // Each character sits at the sum of the stored widths before it, so a
    // run drawn whole looks exactly like its characters placed by hand.
    const std::string text = "AVAWAy.fi";
    // Pairs such as AV and AW are ones that kerning would pull together, and fi is one that a
    // ligature could replace. Either would make the whole run differ from its single characters.
    Surface whole(kWhite, 200, 40), single(kWhite, 200, 40);
    const TMeasureFont font{"Times New Roman", 14, {}, clBlack, 1};
    whole.Paint([&](TQtTextCanvas& c) {
        c.SelectFont(font);
        c.SetBrush({clWhite, TBrushStyle::bsClear});
        c.TextOut(5, 5, text);
    });
    single.Paint([&](TQtTextCanvas& c) {
        c.SelectFont(font);
        c.SetBrush({clWhite, TBrushStyle::bsClear});
        int x = 5;
        for (char ch : text) {
            c.TextOut(x, 5, std::string(1, ch));
            // The address of a single char has no terminating zero behind it; the count of 1 is
            // what bounds the read.
            x += c.TextWidth(&ch, 1);
        }
    });
    EXPECT_TRUE(whole.image == single.image);
    // Two blank images would be equal as well, so this makes sure that something was drawn.
    EXPECT_FALSE(whole.image == Surface(kWhite, 200, 40).image);
}

// The bounding box of the pixels that are not the background.
QRect Ink(const QImage& image, QRgb background)
{
    // A default QRect is null, and uniting it with another rectangle gives the other, so the first
    // inked pixel starts the box. Without ink it stays empty, which the caller checks.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The rows of a rectangle in which every pixel is inked.
std::vector<int> FullRows(const QImage& image, const QRect& r, QRgb background)
{
    // Rows are gathered from top to bottom, so front() is the highest and back() the lowest; the
    // checks of the decorations rely on that order.
    std::vector<int> rows;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool full = true;
        for (int x = r.left(); x <= r.right() && full; ++x)
            full = image.pixel(x, y) != background;
        if (full)
            rows.push_back(y);
    }
    return rows;
}

TEST(QtTextCanvasTest, UnderlinesAndStrikeOutsStayInTheCellOfTheirTextWhereverThePainterStands)
{
    // A box's painter is moved by the box's place in its window (the
    // chapter tree beside it, the bars above it): the decorations move with
    // the text, once.
    struct Case {
        TFontStyle style;
        QPoint origin;
    };
    // At (0, 0) a decoration that ignores the painter's translation, or applies it twice, looks
    // right. The cases at (180, 45) tell these apart.
    const Case cases[] = {
        {fsUnderline, {0, 0}},   {fsUnderline, {180, 45}},
        {fsStrikeOut, {0, 0}},   {fsStrikeOut, {180, 45}},
    };
    for (const Case& c : cases) {
        // Large enough that text moved twice, to (370, 100), would still leave ink in the image
        // and so fail the cell check.
        QImage image(420, 160, QImage::Format_RGB32);
        image.fill(kWhite);
        TTextMetrics tm{};
        int width = 0;
        {
            QPainter p(&image);
            p.translate(c.origin);
            TQtTextCanvas canvas(p);
            TFontStyles style;
            style.Include(c.style);
            canvas.SelectFont({"Arial", 12, style, clBlack, 1});
            canvas.SetBrush({clWhite, TBrushStyle::bsClear});
            tm = canvas.GetTextMetrics();
            width = canvas.TextWidth("Hola mundo", 10);
            canvas.TextOut(10, 10, "Hola mundo");
        }
        // The image is read in its own pixels, so the painter's origin is added here to the place
        // given to TextOut: 180 + 10 and 45 + 10 in the moved cases.
        const QRect cell(c.origin.x() + 10, c.origin.y() + 10, width, tm.tmHeight);
        const QRect ink = Ink(image, kWhite);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(cell.contains(ink)) << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                        << ink.height() << " outside the cell at " << cell.x() << "," << cell.y();
        // The decoration is a line across the whole run.
        const std::vector<int> rows = FullRows(image, cell, kWhite);
        // The space between the two words keeps the letters from filling a row by themselves, so a
        // full row can only be the decoration.
        ASSERT_FALSE(rows.empty()) << "no line across the run";
        const int baseLine = cell.top() + tm.tmAscent;
        if (c.style == fsUnderline)
            EXPECT_GE(rows.front(), baseLine) << "an underline runs below the base line";
        else
            EXPECT_LT(rows.back(), baseLine) << "a strike-out runs above the base line";
    }
}

TEST(QtTextCanvasTest, TheBulletOfTheSymbolFontIsACharacterOfTheInstalledFonts)
{
    // The setup installs the Liberation families and nothing else is sure
    // to be there: the bullet must be one of their characters.
    const TMeasureFont bullet{"Wingdings", 10, {}, clBlack, 2};
    const char32_t ch = TQtTextCanvas::CharacterOf('w', bullet, 1252);
    // A plain w is in each of the families too, so without this check the loop below would pass
    // with no mapping at all.
    EXPECT_NE(ch, U'w');
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono"}) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(13);
        const QRawFont raw = QRawFont::fromFont(font);
        // Qt quietly substitutes another family for a missing one. Without this check the
        // character could be looked up in the substitute.
        ASSERT_TRUE(raw.familyName().startsWith(QString::fromLatin1(family)))
            << family << " is not installed (fonts-liberation2 is in the setup's packages)";
        EXPECT_TRUE(raw.supportsCharacter(ch)) << family << " has no U+" << std::hex << uint32_t(ch);
    }
}

TEST(QtTextCanvasTest, ShareTheMeasurerOfTheBox)
{
    TQtTextMeasurer measurer;
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter p(&image);
    TQtTextCanvas canvas(p, &measurer);
    canvas.SelectFont({"Arial", 20, {}, clBlack, 1});
    const int big = canvas.TextWidth("M", 1);
    // This changes the font selected in the shared measurer behind the canvas's back. The later
    // TextWidth on the canvas must still answer for Arial 20, or it would return a multiple of the
    // small width.
    measurer.SelectFont({"Courier New", 8, {}, clBlack, 1}); // the box measures meanwhile
    const int small = measurer.TextWidth("M", 1);
    EXPECT_LT(small, big);
    EXPECT_EQ(canvas.TextWidth("MMMM", 4), 4 * big);
    // 20 * 96 / 72 is 26.67, which rounds to 27.
    EXPECT_EQ(canvas.FontHeight(), 27); // 20 points at 96 pixels per inch
}

} // namespace

} // namespace qtTextCanvasTest
