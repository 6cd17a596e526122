// The code page tables of the platform layer against the reference tables
// kept with the tests, and code pages that cannot be converted.
#include "platform/CodePage.h"
#include "CodePageReference.h"

#include <gtest/gtest.h>

#include <array>

namespace codePageTest {

TEST(CodePage, TablesMatchTheReferenceTables)
{
    for (int codePage : tometest::ReferenceCodePages()) {
        ASSERT_TRUE(platform::CodePageSupported(codePage)) << codePage;
        const tometest::CodePageReference reference = tometest::ReadCodePageReference(codePage);
        std::string all, expected;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            all += static_cast<char>(byte);
            const auto& ch = reference[static_cast<size_t>(b)];
            EXPECT_EQ(platform::CodePageByteDefined(byte, codePage), ch.has_value()) << codePage << " byte " << b;
            if (!ch) {
                // An undefined byte stands for the control character of its number.
                expected += tometest::Utf8Of(static_cast<char32_t>(b));
                continue;
            }
            expected += tometest::Utf8Of(*ch);
            EXPECT_EQ(platform::CodePageByteToUnicode(byte, codePage), *ch) << codePage << " byte " << b;
            EXPECT_EQ(platform::UnicodeToCodePageByte(*ch, codePage), b) << codePage << " byte " << b;
        }
        EXPECT_EQ(platform::CodePageToUtf8(all, codePage), expected) << codePage;
    }
}

// Every capital of a page becomes its small letter, every other byte stays
// as it is: the pairs come from the case-pairs tables kept with the tests.
TEST(CodePage, EveryCapitalOfAPageBecomesItsSmallLetter)
{
    for (int codePage : tometest::ReferenceCodePages()) {
        SCOPED_TRACE(codePage);
        std::array<int, 256> expected{};
        for (int b = 0; b < 256; ++b)
            expected[static_cast<size_t>(b)] = b;
        for (const auto& [capital, small] : tometest::ReadCasePairs(codePage))
            expected[capital] = small;
        std::string all;
        for (int b = 0; b < 256; ++b)
            all += static_cast<char>(b);
        const std::string lowered = platform::LowerInCodePage(all, codePage);
        ASSERT_EQ(lowered.size(), 256u);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(static_cast<unsigned char>(lowered[static_cast<size_t>(b)]), expected[static_cast<size_t>(b)])
                << "byte 0x" << std::hex << b;
    }
    // A page that cannot be converted, and a double-byte page whose trail
    // bytes may look like capitals: only the ASCII letters change.
    EXPECT_EQ(platform::LowerInCodePage("ABC ÉÑ", 9999), "abc ÉÑ");
    EXPECT_EQ(platform::LowerInCodePage("A ", 932), "a ");
}

TEST(CodePage, PagesThatCannotBeConvertedAreReported)
{
    // 9999 names no page; 1361 is a double-byte page that is not read as a
    // single-byte one; 0 is no page at all.
    for (int codePage : {9999, 1361, 0, -1}) {
        EXPECT_FALSE(platform::CodePageSupported(codePage)) << codePage;
        try {
            platform::CodePageToUtf8("caf\xE9", codePage);
            ADD_FAILURE() << codePage << " converted";
        } catch (const platform::EUnsupportedCodePage& e) {
            EXPECT_EQ(e.CodePage(), codePage);
            EXPECT_NE(std::string(e.what()).find(std::to_string(codePage)), std::string::npos) << e.what();
        }
        EXPECT_THROW(platform::Utf8ToCodePage("caf\xC3\xA9", codePage), platform::EUnsupportedCodePage);
        EXPECT_THROW(platform::UnicodeToCodePageByte(U'\u00E9', codePage), platform::EUnsupportedCodePage);
        EXPECT_THROW(platform::CodePageByteToUnicode(0xE9, codePage), platform::EUnsupportedCodePage);
        EXPECT_THROW(platform::CodePageByteDefined(0xE9, codePage), platform::EUnsupportedCodePage);
        EXPECT_THROW(platform::MultiByteToUtf8("caf\xE9", codePage), platform::EUnsupportedCodePage);
    }
    // The double-byte pages convert whole texts, not single bytes.
    for (int codePage : {932, 936, 949, 950}) {
        EXPECT_TRUE(platform::CodePageSupported(codePage)) << codePage;
        EXPECT_THROW(platform::CodePageByteToUnicode(0x82, codePage), platform::EUnsupportedCodePage);
    }
    EXPECT_EQ(platform::MultiByteToUtf8("\x82\xA0", 932), "\xE3\x81\x82");
    EXPECT_EQ(platform::CodePageToUtf8("a\x82\xA0", 932), "a\xE3\x81\x82");
    EXPECT_EQ(platform::Utf8ToCodePage("a\xE3\x81\x82\xC3\xA9\xFF", 932), "a\x82\xA0??");
}

TEST(CodePage, CharacterSetsAndCodePagesBothWays)
{
    const struct {
        uint8_t charSet;
        int codePage;
    } cases[] = {{238, 1250}, {204, 1251}, {0, 1252}, {161, 1253}, {162, 1254}, {177, 1255},
                 {178, 1256}, {186, 1257}, {163, 1258}, {222, 874},  {255, 437}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::CodePageOfCharSet(c.charSet), c.codePage) << int(c.charSet);
        EXPECT_EQ(platform::CharSetOfCodePage(c.codePage), c.charSet) << c.codePage;
    }
    // The default set reads as 1252 and names no script; a page without a
    // set of its own gives the default set.
    EXPECT_EQ(platform::CodePageOfCharSet(1), 1252);
    EXPECT_EQ(platform::CharSetOfCodePage(866), 1);
}

// Well-formed UTF-8 against the byte sequences that only look like it.
TEST(CodePage, WellFormedUtf8)
{
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII\r\n", true},
        {"r\xC3\xB3 \xC3\xB1 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"\xEF\xBF\xBD", true},          // U+FFFD written out
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"r\xF3", false},                 // a Latin byte
        {"\xC3", false},                  // cut off at the end
        {"\xE2\x82", false},
        {"\xC0\xAF", false},              // overlong "/"
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
        {"\x80" "abc", false},            // a lone continuation byte
        {"\xF8\x88\x80\x80\x80", false}, // five bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// The characters a page cannot show are counted as they become the
// replacement byte; a "?" of the text itself is no such character.
TEST(CodePage, CharactersThatBecomeTheReplacementAreCounted)
{
    struct Case {
        std::string text;
        int codePage;
        std::string bytes;
        int replaced;
    } cases[] = {
        {"caf\xC3\xA9 ?", 1252, "caf\xE9 ?", 0},
        {"\xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9", 1252, "?? caf\xE9", 2},                // Chinese in a Latin page
        {"\xD7\xA9\xD7\x9C \xE4\xB8\xAD", 1255, "\xF9\xEC ?", 1},                        // Hebrew and Chinese in 1255
        {"r\xF3", 1252, "r?", 1},                                                        // a byte that is no UTF-8
        {"\xE4\xB8\xAD \xD7\xA9", 936, "\xD6\xD0 ?", 1},                                   // Hebrew in a Chinese page
    };
    for (const Case& c : cases) {
        int replaced = 0;
        EXPECT_EQ(platform::Utf8ToCodePage(c.text, c.codePage, '?', &replaced), c.bytes) << c.codePage;
        EXPECT_EQ(replaced, c.replaced) << testing::PrintToString(c.text) << " in " << c.codePage;
    }
}

} // namespace codePageTest
