// The measurers: fonts that books name map to installed ones at 96 pixels
// per inch, widths come from per-font byte tables in the font's code page,
// and the text zoom scales every size.
#include "textengine/uQtTextMeasurer.h"
#include "textengine/uTextMeasurer.h"

#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <thread>

namespace measurerTest {

namespace {

TMeasureFont Font(const std::string& name, int size, TFontStyles style = {}, uint8_t charset = 1)
{
    TMeasureFont f;
    f.Name = name;
    f.Size = size;
    f.Style = style;
    f.Charset = charset;
    return f;
}

int Width(TTextMeasurer& m, const char* text) { return m.TextWidth(text, static_cast<int>(std::strlen(text))); }

TEST(QtTextMeasurer, BookFontsMapToInstalledFamilies)
{
    EXPECT_EQ(TQtTextMeasurer::SubstituteFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(TQtTextMeasurer::SubstituteFamily("times new roman"), "Liberation Serif");
    EXPECT_EQ(TQtTextMeasurer::SubstituteFamily("Courier New"), "Liberation Mono");
    EXPECT_EQ(TQtTextMeasurer::SubstituteFamily("Wingdings"), "Wingdings");
    // points at 96 pixels per inch
    EXPECT_EQ(TQtTextMeasurer::PixelSize(12), 16);
    EXPECT_EQ(TQtTextMeasurer::PixelSize(10), 13);
    EXPECT_EQ(TQtTextMeasurer::PixelSize(9), 12);
    EXPECT_EQ(TQtTextMeasurer::PixelSize(0), 1);
}

TEST(QtTextMeasurer, WidthsAreSumsOfByteAdvances)
{
    TQtTextMeasurer m;
    m.SelectFont(Font("Arial", 12));
    const TTextMetrics tm = m.GetTextMetrics();
    EXPECT_GE(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(Width(m, "W"), Width(m, "i"));
    EXPECT_EQ(Width(m, "Wi W"), 2 * Width(m, "W") + Width(m, "i") + Width(m, " "));
    EXPECT_EQ(Width(m, "\t\r\n"), 0);
    EXPECT_GT(Width(m, "\xE9"), 0); // an accented letter of the book's code page

    // A monospaced family gives every letter the same advance; a larger
    // size widens it.
    m.SelectFont(Font("Courier New", 12));
    EXPECT_EQ(Width(m, "i"), Width(m, "W"));
    const int mono12 = Width(m, "x");
    m.SelectFont(Font("Courier New", 24));
    EXPECT_GT(Width(m, "x"), mono12);

    // Selecting a font again uses its table.
    m.SelectFont(Font("Arial", 12));
    EXPECT_EQ(m.GetTextMetrics().tmHeight, tm.tmHeight);
}

TEST(QtTextMeasurer, CharacterSetChoosesTheCodePage)
{
    // Byte 0xFF is "ÿ" in 1252 and "я" in 1251: different letters.
    TQtTextMeasurer m;
    m.SelectFont(Font("Courier New", 12, {}, 0));
    const int western = Width(m, "\xFF");
    m.SelectFont(Font("Courier New", 12, {}, 204));
    EXPECT_EQ(Width(m, "\xFF"), western); // monospaced, both shown
    m.SelectFont(Font("Arial", 40, {}, 0));
    const int ydiaeresis = Width(m, "\xFF");
    m.SelectFont(Font("Arial", 40, {}, 204));
    EXPECT_NE(Width(m, "\xFF"), ydiaeresis);
}

TEST(QtTextMeasurer, MeasurersKeepTheirOwnFontWhileSharingTables)
{
    // Every measurer has its own selected font; the tables behind them are
    // made once per thread, so a measurer on another thread, or one made
    // later, measures the same.
    TQtTextMeasurer a;
    a.SelectFont(Font("Arial", 12));
    const int plain = Width(a, "Hola mundo");
    const int height = a.GetTextMetrics().tmHeight;
    {
        TQtTextMeasurer b;
        b.SelectFont(Font("Arial", 24, TFontStyles::FromBits(1)));
        EXPECT_GT(Width(b, "Hola mundo"), plain);
    }
    EXPECT_EQ(Width(a, "Hola mundo"), plain) << "the other measurer's font leaked into this one";
    EXPECT_EQ(a.GetTextMetrics().tmHeight, height);

    TQtTextMeasurer later;
    later.SelectFont(Font("Arial", 12));
    EXPECT_EQ(Width(later, "Hola mundo"), plain);

    int onThread = -1;
    std::thread t([&] {
        TQtTextMeasurer m;
        m.SelectFont(Font("Arial", 12));
        onThread = Width(m, "Hola mundo");
    });
    t.join();
    EXPECT_EQ(onThread, plain);
}

TEST(FixedTextMeasurer, ExtremeSizesAreClampedLikeTheScreenOnes)
{
    // Sizes come from markup unchecked: every one gives metrics that a
    // line can add up, the huge ones those of the largest font.
    TFixedTextMeasurer m;
    m.SelectFont(Font("Arial", 0xFFFF));
    const TTextMetrics largest = m.GetTextMetrics();
    m.SelectFont(Font("Arial", 1));
    const TTextMetrics smallest = m.GetTextMetrics();
    for (int size : {INT_MIN, -40, 0, 1, 12, 0xFFFF, 0x10000, INT_MAX / 2 + 1, INT_MAX}) {
        m.SelectFont(Font("Arial", size));
        const TTextMetrics tm = m.GetTextMetrics();
        EXPECT_GT(tm.tmHeight, 0) << size;
        EXPECT_GT(tm.tmAscent, 0) << size;
        EXPECT_GE(tm.tmDescent, 0) << size;
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << size;
        EXPECT_LE(tm.tmHeight, largest.tmHeight) << size;
        EXPECT_GE(tm.tmHeight, smallest.tmHeight) << size;
    }
    m.SelectFont(Font("Arial", INT_MAX));
    EXPECT_EQ(m.GetTextMetrics().tmHeight, largest.tmHeight);
}

TEST(TextZoom, ScalesSizesTowardZero)
{
    EXPECT_EQ(ZoomFontSize(12), 12);
    SetTextZoom(15);
    EXPECT_EQ(ZoomFontSize(10), 15);
    EXPECT_EQ(ZoomFontSize(7), 10);
    EXPECT_EQ(ZoomFontSize(-7), -10);
    SetTextZoom(5);
    EXPECT_EQ(ZoomFontSize(9), 4);
    SetTextZoom(10);
}

} // namespace

} // namespace measurerTest
