/*
 * Pins down the text helpers of u3Utils_text.h by exact results: escaping, bounded scanning,
 * hexadecimal and colour texts, integer parsing, font style bits and character filters. Most tests
 * compare literal inputs with literal results, and the table loops print the input so that a
 * failing row can be told from its neighbours. Texts are handled as single bytes, so a character
 * above 7F counts as one. ReplaceAll is checked twice, once on chosen cases under a time limit and
 * once against a plain reference loop on random words.
 */
#include "foundation/u3Utils_text.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>

namespace textUtilsTest {

namespace {
const std::string S = "\xA7"; // section sign in the code page

// Runs a call that used to hang. A hung thread cannot be stopped, so a call
// still running after a minute fails the test and ends the program.
template <class Work>
void ExpectEnds(const char* what, Work work)
{
    // The launch policy forces a real thread. Under the default policy the call might be deferred,
    // wait_for would then return at once without "ready", and the check would take that for a
    // hang.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        std::fprintf(stderr, "%s never ended\n", what);
        std::fflush(nullptr);
        // Returning here would run the destructor of done, which waits for the thread and would
        // hang as well. _Exit runs no destructors, and since it need not write out buffers, the
        // flush comes first.
        std::_Exit(1);
    }
    // get() rethrows whatever the work threw, so an exception reaches the test.
    done.get();
}
}

TEST(OneLineText, EscapeAndUnescape)
{
    // A CR LF pair, a lone LF and a lone CR all become the same mark, so the kind of break is
    // lost; unescaping writes CR LF for each mark.
    EXPECT_EQ(EscapeLocalizedText("a\r\nb\nc\rd"), "a" + S + "!b" + S + "!c" + S + "!d");
    EXPECT_EQ(EscapeLocalizedText("it's " + S), "it''s " + S + S);
    EXPECT_EQ(UnescapeLocalizedText("a" + S + "!b" + S + "!c" + S + "!d"), "a\r\nb\r\nc\r\nd");

    // Covers input that escaping does not produce: a section sign before an ordinary character is
    // dropped, one at the very end gives nothing, and a single quote stays as it is.
    const struct {
        std::string in, out;
    } cases[] = {
        {S + "x", "x"},
        {"''", "'"},
        {"'", "'"},
        {"a'b", "a'b"},
        {S + S, S},
        {"end" + S, "end"},
        {S + "''", "'"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeLocalizedText(c.in), c.out) << c.in;

    // Round trip of a text without CR LF pairs turned from lone breaks.
    const std::string text = "one\r\ntwo ''" + S + "! three";
    EXPECT_EQ(UnescapeLocalizedText(EscapeLocalizedText(text)), text);
}

TEST(Scanning, ScanCharAndScanCharN)
{
    const char* buf = "ab,cd";
    EXPECT_EQ(ScanChar(buf, ','), buf + 2);
    EXPECT_EQ(ScanChar(buf, 'x'), nullptr);
    EXPECT_EQ(ScanChar(buf, '\0'), buf + 5);
    EXPECT_EQ(ScanChar(static_cast<const char*>(nullptr), 'a'), nullptr);

    EXPECT_EQ(ScanCharN(buf, ',', 5), buf + 2);
    // The count is of characters passed over, so a match may still sit at index 2 when the count
    // is 2.
    EXPECT_EQ(ScanCharN(buf, ',', 2), buf + 2); // two characters passed without it
    EXPECT_EQ(ScanCharN(buf, ',', 0), nullptr);
    EXPECT_EQ(ScanCharN(buf, 'x', 100), nullptr); // the terminator comes first
    EXPECT_EQ(ScanCharN(buf, '\0', 100), buf + 5);
    EXPECT_EQ(ScanCharN(static_cast<const char*>(nullptr), 'a', 3), nullptr);
}

TEST(Scanning, FindTextN)
{
    const char* buf = "hello world";
    EXPECT_EQ(FindTextN(buf, "world", 11), buf + 6);
    EXPECT_EQ(FindTextN(buf, "world", 7), buf + 6); // begins within the first 7
    EXPECT_EQ(FindTextN(buf, "world", 6), nullptr);
    // An empty pattern matches at the first position, provided the limit allows one; with limit 0
    // the answer is null.
    EXPECT_EQ(FindTextN(buf, "", 3), buf);
    EXPECT_EQ(FindTextN(buf, "", 0), nullptr);
    EXPECT_EQ(FindTextN(buf, "worlds", 1000), nullptr); // stops at the terminator
    EXPECT_EQ(FindTextN(buf, "o", 1000), buf + 4);
}

TEST(Scanning, CompareBytesAndParseIntN)
{
    EXPECT_EQ(CompareBytes("abc", "abd", 3), -1);
    EXPECT_EQ(CompareBytes("abd", "abc", 3), 1);
    EXPECT_EQ(CompareBytes("abc", "abd", 2), 0);
    // As signed chars, FF would be -1 and sort below 01.
    EXPECT_EQ(CompareBytes("\xFF", "\x01", 1), 1); // unsigned

    EXPECT_EQ(ParseIntN("12345", 3), 123);
    // The sign uses up one of the counted characters, so three characters of this text give -12.
    EXPECT_EQ(ParseIntN("-12345", 3), -12);
    EXPECT_EQ(ParseIntN("-", 1), 0);
    EXPECT_EQ(ParseIntN("42", 0), 0);
    // 'a' is 97, so the sum is 10 + 49 = 59.
    EXPECT_EQ(ParseIntN("1a", 2), 1 * 10 + ('a' - 48)); // digits taken without checks
    EXPECT_EQ(ParseIntN("77", 50), 77);                  // never past the terminator
}

TEST(HexAndColour, Conversions)
{
    EXPECT_EQ(HexDigitValue('7'), 7);
    EXPECT_EQ(HexDigitValue('c'), 12);
    EXPECT_EQ(HexDigitValue('F'), 15);
    // A character that is no hex digit gives 0, the same as '0', so the result alone cannot tell
    // bad input.
    EXPECT_EQ(HexDigitValue('g'), 0);
    EXPECT_EQ(HexDigitChar(11), 'B');
    EXPECT_EQ(HexDigitChar(16), '0');

    EXPECT_EQ(HtmlColorToColor("#FF0000"), 0x000000FFu);
    // Red sits in the lowest byte and blue in the third: 12, 34, 56 in the text become 0x00563412.
    EXPECT_EQ(HtmlColorToColor("#123456"), 0x00563412u);
    // A text of the wrong length or without the # gives 0, which is also the value of black.
    EXPECT_EQ(HtmlColorToColor("#FFF"), 0u);
    EXPECT_EQ(HtmlColorToColor("FF0000"), 0u);
    EXPECT_EQ(HexToColor("00FF00"), 0x0000FF00u);
    EXPECT_EQ(HexToColor("zz0000"), 0u);
    EXPECT_EQ(HexToColor("FF"), 0x000000FFu); // missing digits count 0, nothing past the end is read
    EXPECT_EQ(ColorToHex(0x000000FF), "FF0000");
    EXPECT_EQ(ColorToHex(0x00ABCDEF), "EFCDAB");

    EXPECT_FALSE(HasNonHexDigit("#"));
    EXPECT_FALSE(HasNonHexDigit("#00ffAA"));
    EXPECT_TRUE(HasNonHexDigit("#00ffAG"));
    EXPECT_FALSE(HasNonHexDigit("xA")); // the first character is not checked
}

TEST(HexAndColour, ObjectIdTexts)
{
    EXPECT_EQ(IntToHexLower(0x01000005, 8), "01000005");
    EXPECT_EQ(IntToHexLower(0xABCDEF12, 8), "abcdef12");
    // The second argument is the exact number of digits: short values are padded with zeros, long
    // ones keep only their lowest digits.
    EXPECT_EQ(IntToHexLower(0x1234, 2), "34");
    EXPECT_EQ(IntToHexLower(5, 0), "");

    uint8_t kind = 0;
    uint32_t number = 0;
    // The id packs the kind into the top 8 bits and the number into the low 24, so 01000005 splits
    // into 1 and 5.
    EXPECT_EQ(ParseHexId("$01000005", kind, number), 0x01000005u);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(ParseHex8("1a00ff00"), 0x1a00ff00u);
    // The $ is skipped, the 1 fills the highest of eight digits, and both the x and the missing
    // digits count 0.
    EXPECT_EQ(ParseHex8("$1x"), 0x10000000u);

    // The eight digits go in place after a leading $, and no terminator is written, so the
    // semicolon must survive.
    char buf[] = "$xxxxxxxx;";
    WriteHexId(buf, 0x1B, 0x00ABCD);
    EXPECT_STREQ(buf, "$1b00abcd;");
    char plain[] = "zzzzzzzz";
    WriteHexId(plain, 2, 0x1000001); // the number keeps its low 24 bits
    EXPECT_STREQ(plain, "02000001");
    WriteHexId(nullptr, 1, 1);
}

TEST(Numbers, IsNotIntegerAndDigitsToIntDef)
{
    EXPECT_TRUE(IsNotInteger(""));
    EXPECT_TRUE(IsNotInteger("12a"));
    EXPECT_FALSE(IsNotInteger("-12"));
    EXPECT_FALSE(IsNotInteger("1-2")); // only the characters are checked

    // The result is that of dropping everything but digits and minus signs and converting the
    // rest: "a1b2" leaves 12, while "1-2" is no number and gives the default 7. So does a value
    // outside int, such as 2147483648, one above INT_MAX.
    const struct {
        const char* in;
        int out;
    } cases[] = {
        {"12 px", 12},   {"-3", -3},           {"a1b2", 12},         {"", 7},
        {"-", 7},        {"1-2", 7},           {"2147483647", INT_MAX}, {"2147483648", 7},
        {"-2147483648", INT_MIN}, {"99999999999999999999", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigitsToIntDef(c.in, 7), c.out) << c.in;
}

TEST(FontStyles, BitsAndCaption)
{
    // Bold is 1, italic 2, underline 4 and strikeout 8, so bold with strikeout is 9.
    EXPECT_EQ(FontStylesToBits(TFontStyles{fsBold, fsStrikeOut}), 0x09);
    TFontStyles s{fsItalic, fsUnderline};
    BitsToFontStyles(0x05, s);
    EXPECT_EQ(s, (TFontStyles{fsBold, fsUnderline}));
    // 0x03 xor 0x16 is 0x15; bit 4 belongs to no style and is dropped, which leaves 0x05.
    EXPECT_EQ(FontStylesDiff(0x03, 0x16), 0x05);
    EXPECT_EQ(FontStyleCaption(0x03), "Italico Grassetto ");
    EXPECT_EQ(FontStyleCaption(0x01), "Grassetto ");
    EXPECT_EQ(FontStyleCaption(0x0C), "");
}

TEST(TextFilters, TableOfCases)
{
    using F = std::string (*)(const std::string&);
    const struct {
        const char* name;
        F f;
        // Rows built with an explicit length carry a NUL inside the text. ControlCharsToBlanks
        // keeps it, while EscapeFormValue stops there.
        std::string in, out;
    } cases[] = {
        {"NormalizeName", NormalizeName, "  a   b&c<d=e>f?g  ", "a b_c_d_e_f_g"},
        {"NormalizeName", NormalizeName, "   ", ""},
        {"ControlCharsToBlanks", ControlCharsToBlanks, std::string("a\tb\r\nc\x1F\0d", 9), std::string("a b c \0d", 8)},
        {"TrimTrailingBreaks", TrimTrailingBreaks, " x \r\n \n", " x"},
        {"DoubleQuotes", DoubleQuotes, "say \"hi\"", "say \"\"hi\"\""},
        {"StripControlChars", StripControlChars, "a\x01\tb\x7F", "ab\x7F"},
        {"MakeAttributeSafe", MakeAttributeSafe, "\"It's\" #1 $2 %3 &<>\x7F\t\xE9", "\x94It\x92s\x94  1  2  3      \xE9"},
        {"KeepAlphanumeric", KeepAlphanumeric, "a-b_9\xE9", "a b 9 "},
        {"MakeSafeName", MakeSafeName, "a b<c=d>e?f\x7F\xE9/", "a_b_c_d_e_f_\xE9/"},
        {"TrimBlanks", TrimBlanks, "  a b \t ", "a b \t"},
        {"StripBracePrefix", StripBracePrefix, "{x}rest", "rest"},
        {"StripBracePrefix", StripBracePrefix, "{no close", "{no close"},
        {"StripBracePrefix", StripBracePrefix, "a{x}b", "a{x}b"},
        {"EscapeFormValue", EscapeFormValue, "a=b&c\r\nd", "a%3db%26c%0d%0ad"},
        {"EscapeFormValue", EscapeFormValue, std::string("ab\0cd", 5), "ab"},
        {"UrlEncode", UrlEncode, " ", "%20"},
        {"UrlEncode", UrlEncode, "a&b", "a%26b"},
        {"UrlEncode", UrlEncode, "me@x.org!$'()*-_", "me@x.org!$'()*-_"},
        {"UrlEncode", UrlEncode, "\xE9/\x7F~", "%e9%2f%7f%7e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.f(c.in), c.out) << c.name << ": " << c.in;
}

TEST(TextFilters, MakeAttributeSafeMapsEveryNamedCharacter)
{
    EXPECT_EQ(MakeAttributeSafe("\"'"), "\x94\x92");
    // The length 9 is needed because a plain literal would end at its leading NUL. Each character
    // is replaced by exactly one, so the size does not change.
    EXPECT_EQ(MakeAttributeSafe(std::string("\0\x1F#$%&<>\x7F", 9)), std::string(9, ' '));
    EXPECT_EQ(MakeAttributeSafe("\x80\xFF ok"), "\x80\xFF ok");
}

TEST(TextFilters, AbbreviateAndIdentifiers)
{
    const std::string twenty = "abcdefghijklmnopqrst";
    // The limit does not bound the result: at 10 it has 3 letters, 3 dots and the last 6 letters,
    // 12 in all. At 2 no tail is left.
    EXPECT_EQ(AbbreviateText(twenty, 10), "abc...opqrst");
    EXPECT_EQ(AbbreviateText(twenty, 10).size(), 12u);
    EXPECT_EQ(AbbreviateText(twenty, 20), twenty);
    EXPECT_EQ(AbbreviateText(twenty, 2), "abc...");

    // Empty text passes as an identifier here, whereas IsNotInteger rejects it.
    EXPECT_FALSE(IsNotIdentifier(""));
    EXPECT_FALSE(IsNotIdentifier("_a1"));
    EXPECT_TRUE(IsNotIdentifier("1a"));
    EXPECT_TRUE(IsNotIdentifier("a-b"));
    EXPECT_TRUE(IsNotIdentifier("\xE9t\xE9"));
}

TEST(TextFilters, ReplaceAll)
{
    // The lengths decide the method. With a shorter replacement, "abcbcbcd" goes to "abcbcd",
    // "abcd" and "ad", each step joining up a new occurrence.
    const struct {
        std::string text, pattern, replacement, out;
    } cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"aab", "ab", "b", "b"},          // restarts from the start: new occurrences are replaced
        {"aaaa", "aa", "a", "a"},
        {"abc", "", "x", "abc"},           // an empty pattern does nothing
        {"a.b.c", ".", "..", "a..b..c"},   // replacement holds the pattern: one pass, it ends
        {"xx", "x", "xx", "xxxx"},
        {"banana", "an", "n", "bnna"},     // "banana" -> "bnana" -> "bnna"
        {"", "a", "b", ""},
        {"xaaaay", "aa", "a", "xay"},
        {"abcbcbcd", "bcd", "d", "ad"},   // each replacement makes the next occurrence
        // A replacement as long as the pattern or longer: one pass; searching
        // again from the start would not end ("aab" -> "abbaa" -> "bbaabaa" ...).
        {"aab", "ab", "bbaa", "abbaa"},
        {"aab", "ab", "ba", "aba"},
        {"aaa", "a", "b", "bbb"},
        {"abab", "ab", "xyz", "xyzxyz"},
    };
    // Capturing by reference is sound because ExpectEnds does not return while the thread is
    // running.
    ExpectEnds("ReplaceAll", [&] {
        for (const auto& c : cases) {
            std::string t = c.text;
            ReplaceAll(t, c.pattern, c.replacement);
            EXPECT_EQ(t, c.out) << c.text << " / " << c.pattern << " / " << c.replacement;
        }
    });
}

TEST(TextFilters, ReplaceAllWithAShorterReplacementSearchesFromTheStartAgain)
{
    // The same result as replacing the first occurrence and searching the
    // whole text again, over many small texts of few letters.
    auto restart = [](std::string t, const std::string& p, const std::string& r) {
        // Each round shortens t because r is shorter than p, so the loop ends. An empty p would be
        // found at 0 every time, so it must not be passed.
        for (size_t at; (at = t.find(p)) != std::string::npos;)
            t.replace(at, p.size(), r);
        return t;
    };
    // The fixed seed yields the same words on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    auto word = [&](size_t maxLen, size_t minLen) {
        // Both bounds are included: word(4, 1) has 1 to 4 letters. maxLen comes first and must not
        // be below minLen, or the unsigned difference wraps.
        std::string w(minLen + rng() % (maxLen - minLen + 1), 'a');
        for (char& c : w)
            c = static_cast<char>('a' + rng() % 3);
        return w;
    };
    for (int i = 0; i < 3000; ++i) {
        const std::string pattern = word(4, 1);
        // At most one letter less than the pattern, which keeps the replacement strictly shorter.
        // The pattern has at least one letter, so the subtraction cannot wrap.
        const std::string replacement = word(pattern.size() - 1, 0);
        const std::string text = word(24, 0);
        std::string t = text;
        ReplaceAll(t, pattern, replacement);
        ASSERT_EQ(t, restart(text, pattern, replacement)) << text << " / " << pattern << " / " << replacement;
    }
}

} // namespace textUtilsTest
