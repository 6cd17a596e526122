/*
 * Checks the conversion of lengths between units and of text between Windows code pages and UTF-8.
 * The unit tests call ConvertUnits with pairs of units and compare the result within a small
 * tolerance, or exactly where rounding itself is the point. The code page test goes both ways,
 * including characters a page lacks, invalid UTF-8 and an unknown page.
 */
#include "foundation/uConvert.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>
#include <limits>

namespace convertTest {

TEST(ConvertUnits, TableOfCases)
{
    // The pixel rows below hold at 96 pixels per inch alone, so another resolution stops the test
    // here.
    ASSERT_EQ(ScreenPixelsPerInch(), 96);
    // Rows can be checked through the inch: 12 points are 12 / 72 inch, and with 12 umPica to the
    // inch that gives 2.
    const struct {
        TUnitOfMeasure from, to;
        float in, out;
    } cases[] = {
        {umInches, umPoints, 1, 72},
        {umPica, umInches, 12, 1},
        {umPoints, umPica, 12, 2},
        {umCentimetres, umMillimeters, 2.5f, 25},
        {umMillimeters, umPixel, 25.4f, 96},
        {umPixel, umMillimeters, 96, 25.4f},
        {umPixel, umCentimetres, 96, 2.54f},
        {umPixel, umPoints, 96, 72},
        {umPixel, umPica, 96, 12},
        {umPixel, umInches, 48, 0.5f},
        {umPoints, umPixel, 72, 96},
        {umInches, umMillimeters, 1, 25.4f},
        {umPica, umCentimetres, 6, 1.27f},
        {umMillimeters, umCentimetres, 10, 1},
        {umCentimetres, umInches, 2.54f, 1},
        {umMillimeters, umPoints, 25.4f, 72},
        {umMillimeters, umPica, 25.4f, 12},
        {umCentimetres, umPixel, 2.54f, 96},
        {umPixel, umPixel, 5, 5},
        {umPoints, umPoints, 7.5f, 7.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ConvertUnits(c.from, c.to, c.in), c.out, 1e-4f) << c.from << " -> " << c.to << " of " << c.in;
}

TEST(ConvertUnits, ZeroUnknownUnitsAndFailures)
{
    for (int from = 0; from <= 5; ++from)
        for (int to = 0; to <= 5; ++to)
            EXPECT_EQ(ConvertUnits(TUnitOfMeasure(from), TUnitOfMeasure(to), 0.0f), 0.0f);
    // If either unit is unknown, the value comes back unchanged.
    EXPECT_EQ(ConvertUnits(TUnitOfMeasure(9), umPoints, 3.0f), 3.0f);
    EXPECT_EQ(ConvertUnits(umPoints, TUnitOfMeasure(-1), 3.0f), 3.0f);
    // A millimetre to pixel step that overflows gives 1.
    EXPECT_EQ(ConvertUnits(umMillimeters, umPixel, std::numeric_limits<float>::max()), 1.0f);
}

TEST(ConvertUnits, StepsAreSinglePrecision)
{
    // Inches to centimetres: 72 points, then x 1/72 x 25.4 kept as a float, then x 0.1.
    const float mm = static_cast<float>(72.0f * (1.0 / 72.0) * 25.4);
    // Compared exactly: keeping the middle value in double precision could change the last bit of
    // the result.
    EXPECT_EQ(ConvertUnits(umInches, umCentimetres, 1.0f), static_cast<float>(mm * 0.1));
}

TEST(CodePage, ConversionsThroughIconv)
{
    EXPECT_EQ(platform::CodePageToUtf8("caf\xE9 \x80", 1252), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(platform::Utf8ToCodePage("caf\xC3\xA9 \xE2\x82\xAC \xD0\x96", 1252), "caf\xE9 \x80 ?");
    EXPECT_EQ(platform::Utf8ToCodePage("\xD0\x96", 1251), "\xC6");
    // Each of the two bad bytes gives one replacement: FF never occurs in UTF-8, and C3 lacks its
    // second byte.
    EXPECT_EQ(platform::Utf8ToCodePage("\xFF\xC3", 1252, '_'), "__"); // invalid UTF-8
    EXPECT_EQ(platform::UnicodeToCodePageByte(0x2019, 1252), 0x92);
    EXPECT_EQ(platform::UnicodeToCodePageByte(0x010D, 1250), 0xE8);
    // -1 lies outside the byte range, so it cannot be taken for a character.
    EXPECT_EQ(platform::UnicodeToCodePageByte(0x010D, 1252), -1);
    EXPECT_EQ(platform::UnicodeToCodePageByte(U'A', 1253), 'A');
    EXPECT_EQ(platform::CodePageByteToUnicode(0x81, 1252), U'\u0081'); // undefined byte
    // A page that cannot be converted is reported, not read as another.
    EXPECT_THROW(platform::CodePageToUtf8("\xE9", 99999), platform::EUnsupportedCodePage);

    // Every byte of every Windows page comes back unchanged.
    for (int cp = 1250; cp <= 1258; ++cp) {
        // Zero is left out. The bytes a page leaves undefined are included and must survive the
        // way through UTF-8 too.
        std::string all;
        for (int b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        EXPECT_EQ(platform::Utf8ToCodePage(platform::CodePageToUtf8(all, cp), cp), all) << cp;
    }
}

} // namespace convertTest
