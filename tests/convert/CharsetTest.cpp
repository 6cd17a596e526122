// Book text into UTF-8, and the hexadecimal routines of the RTF reader.
#include "convert/uNXHexp_charset.h"
#include "platform/Streams.h"
#include "CodePageReference.h"

#include <gtest/gtest.h>

namespace charsetTest {

namespace {

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

std::string Converted(std::string text, const std::string& charSet)
{
    TextToUtf8(text, charSet);
    return text;
}

} // namespace

TEST(EncodeUtf8, CodePointsOfEachLength)
{
    const struct {
        uint16_t cp;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeUtf8(c.cp), c.bytes) << std::hex << c.cp;
}

TEST(TextToUtf8, CharacterSetNamesChooseTheCodePage)
{
    const struct {
        const char* name;
        int codePage;
    } cases[] = {
        {"iso-8859-1", 1252}, {"ISO-8859-1", 1252}, {"windows-1251", 1251}, {"Windows-1256", 1256},
        {"windows-874", 874}, {"windows-", 0},      {"windows-x", 0},       {"utf-8", 0},
        {"", 0},              {"koi8-r", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageOfCharSet(c.name), c.codePage) << c.name;
}

// Every high byte of every single-byte page a book can name, against the
// reference tables kept with the tests.
TEST(TextToUtf8, EveryHighByteOfEveryPageMatchesTheReference)
{
    for (int codePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        const tometest::CodePageReference reference = tometest::ReadCodePageReference(codePage);
        const std::string name = "windows-" + std::to_string(codePage);
        for (int b = 128; b < 256; ++b) {
            const auto& ch = reference[static_cast<size_t>(b)];
            EXPECT_EQ(Converted(std::string(1, static_cast<char>(b)), name),
                      ch ? tometest::Utf8Of(*ch) : kReplacement)
                << name << " byte " << b;
        }
    }
}

TEST(TextToUtf8, ControlsAndTags)
{
    // Controls other than tab, line feed and carriage return go; text and
    // tags stay where they are.
    std::string text = "a\x01\x08\tb\x0B\x0C\n\x0E\x1F\r";
    EXPECT_EQ(Converted(text, "windows-1252"), "a\tb\n\r");
    EXPECT_EQ(Converted("<Z S0 c000000 s12 >\x80 caf\xE9", "windows-1252"),
              "<Z S0 c000000 s12 >\xE2\x82\xAC caf\xC3\xA9");
    // Inside a tag only the bytes of 128 and more change, so the file stays
    // valid UTF-8; control bytes in a tag are kept.
    EXPECT_EQ(Converted("<img alt=\"ni\xF1o\"\x01>", "iso-8859-1"), "<img alt=\"ni\xC3\xB1o\"\x01>");
    // A tag without its end runs to the end of the text.
    EXPECT_EQ(Converted("x<a \x01\x93", "windows-1252"), "x<a \x01\xE2\x80\x9C");
}

TEST(TextToUtf8, NoCodePageDropsItsText)
{
    EXPECT_EQ(Converted("\x93hi\x94", "ISO-8859-1"), "\xE2\x80\x9Chi\xE2\x80\x9D");
    EXPECT_EQ(Converted("\xF9", "windows-1255"), "\xD7\xA9");  // Hebrew shin
    EXPECT_EQ(Converted("\xC7", "windows-1256"), "\xD8\xA7");  // Arabic alef
    // Names that give no page take the bytes as Latin-1.
    EXPECT_EQ(Converted("\xE9\x80", "utf-8"), "\xC3\xA9\xC2\x80");
    EXPECT_EQ(Converted("\xE9", "windows-9999"), "\xC3\xA9");
    // An undefined position of a page is U+FFFD.
    EXPECT_EQ(Converted("a\x81z", "windows-1252"), "a" + kReplacement + "z");
}

TEST(TextToUtf8, DoubleBytePages)
{
    // Shift-JIS hiragana "a", a trail byte that is an ASCII letter, a tag.
    EXPECT_EQ(Converted("\x82\xA0<b>\x83\x41</b>", "windows-932"), "\xE3\x81\x82<b>\xE3\x82\xA2</b>");
    // A lead byte cut off at the end of the text.
    EXPECT_EQ(Converted("ok\x82", "windows-932"), "ok" + kReplacement);
    // GBK and Big5.
    EXPECT_EQ(Converted("\xC4\xE3", "windows-936"), "\xE4\xBD\xA0");
    EXPECT_EQ(Converted("\xA7\x41", "windows-950"), "\xE4\xBD\xA0");
}

TEST(TitleToUtf8, AngleBracketsBecomeHyphens)
{
    std::string title = "<b>Canci\xF3n</b>";
    TitleToUtf8(title, "iso-8859-1");
    EXPECT_EQ(title, "-b-Canci\xC3\xB3n-/b-");
}

TEST(HexRoutines, DigitsAndPairs)
{
    EXPECT_EQ(HexCharValue('0'), 0);
    EXPECT_EQ(HexCharValue('9'), 9);
    EXPECT_EQ(HexCharValue('a'), 10);
    EXPECT_EQ(HexCharValue('F'), 15);
    EXPECT_EQ(HexCharValue('g'), 0);
    EXPECT_EQ(HexPairValue("fF"), 255);
    EXPECT_EQ(HexPairValue("1a"), 26);
}

TEST(HexRoutines, HexTextToBinary)
{
    const struct {
        std::string source;
        int64_t start;
        std::string bytes;
        int64_t end;
    } cases[] = {
        {"0aFF10}", 0, std::string("\x0A\xFF\x10", 3), 6},
        {"{\\pict 4142 rest", 7, "AB", 11},
        {"41\r\n42\r43\r\n4\r\n4 x", 0, "ABCD", 15},   // breaks, also inside a pair
        {"414", 0, "A", 3},                           // a digit without partner
        {"41\n42", 0, "A", 2},                        // a lone line feed ends the data
        {"", 0, "", 0},
        {"zz", 0, "", 0},
    };
    for (const auto& c : cases) {
        TMemoryStream source(c.source);
        source.SetPosition(c.start);
        TMemoryStream dest(std::string("pre"));
        HexTextToBinary(source, dest);
        EXPECT_EQ(dest.Bytes(), "pre" + c.bytes) << c.source;
        EXPECT_EQ(dest.Size(), static_cast<int64_t>(3 + c.bytes.size()));
        EXPECT_EQ(source.Position(), c.end) << c.source;
    }
}

TEST(HexRoutines, DataBrokenEvery64DigitsDecodesAsUnbroken)
{
    std::string digits, broken, bytes;
    for (int i = 0; i < 100; ++i) {
        const char pair[3] = {"0123456789abcdef"[i % 16], "0123456789abcdef"[(i * 7) % 16], 0};
        digits += pair;
        bytes += static_cast<char>(HexPairValue(pair));
    }
    for (size_t i = 0; i < digits.size(); i += 64)
        broken += digits.substr(i, 64) + "\r\n";
    TMemoryStream source(broken + " }"), dest;
    HexTextToBinary(source, dest);
    EXPECT_EQ(dest.Bytes(), bytes);
    EXPECT_EQ(source.Position(), static_cast<int64_t>(broken.size()));
}

} // namespace charsetTest
