/*
 * Checks the decoding and encoding of HTML entities, from single characters up to whole strings
 * and streams. DecodeEntity is the base case: it returns one character and moves the caller's
 * pointer past what it used, and decodeOne turns both into numbers that a table can hold. Results
 * depend on two program-wide switches, the entity code page and the keeping of upper characters,
 * so tests that change them hold an EntityState that puts them back. Range tests end inside an
 * entity whose rest is still in memory, which makes a read beyond the limit visible.
 */
#include "foundation/u3Utils_entities.h"
#include "foundation/uHtmlEntity.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <cstring>

namespace entitiesTest {

namespace {

struct Decoded {
    int ch;
    int passed;
};

Decoded decodeOne(const std::string& text)
{
    const char* p = text.c_str();
    const char ch = DecodeEntity(p);
    // The cast by way of unsigned char keeps upper characters positive: byte E9 is reported as 233
    // even where char is signed. The pointer difference is the number of characters used.
    return {static_cast<unsigned char>(ch), static_cast<int>(p - text.c_str())};
}

// Restores the program-wide switches after a test.
struct EntityState {
    // Runs even when a failed assertion leaves the test early. Tests without this guard rely on
    // these values, such as the range case that expects byte 92 for "&#8217;".
    ~EntityState()
    {
        SetKeepUpperChars(false);
        SetEntityCodePage(1252);
    }
};

} // namespace

TEST(HtmlEntity, TableHasTheLatin1Names)
{
    // From place 8 on, the place is the character code minus 152: 160 is at 8, 233 at 81 and 255
    // at 103. The first eight hold the four markup names in lower and then in upper case.
    EXPECT_STREQ(EntityNames[0], "quot");
    EXPECT_STREQ(EntityNames[7], "GT");
    EXPECT_STREQ(EntityNames[8], "nbsp");                  // 160
    EXPECT_STREQ(EntityNames[233 - 152], "eacute");
    EXPECT_STREQ(EntityNames[103], "yuml");                // 255
    for (const char* name : EntityNames)
        EXPECT_LE(std::strlen(name), 6u);
}

TEST(HtmlEntity, EveryTableEntryInOrder)
{
    // Written out in full because the place of a name decides its character: a name moved by one
    // place would decode as its neighbour.
    const char* const expected =
        "quot amp lt gt QUOT AMP LT GT "
        "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg hibar "
        "deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 iquest "
        "Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute Icirc Iuml "
        "ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave Uacute Ucirc Uuml Yacute THORN szlig "
        "agrave aacute acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave iacute icirc iuml "
        "eth ntilde ograve oacute ocirc otilde ouml divide oslash ugrave uacute ucirc uuml yacute thorn yuml";
    std::string joined;
    for (const char* name : EntityNames)
        joined += std::string(joined.empty() ? "" : " ") + name;
    EXPECT_EQ(joined, expected);

    // Each name decodes to its character: the markup four, then code i + 152.
    const char markup[4] = {'"', '&', '<', '>'};
    // 104 entries are the 8 markup names and the 96 codes from 160 to 255. Place 5, "AMP", gives
    // markup[5 % 4], the ampersand.
    for (int i = 0; i < 104; ++i) {
        const Decoded d = decodeOne(std::string("&") + EntityNames[i] + ";");
        EXPECT_EQ(d.ch, i < 8 ? markup[i % 4] : i + 152) << EntityNames[i];
        // The 2 stands for the "&" and the ";" around the name.
        EXPECT_EQ(d.passed, static_cast<int>(std::strlen(EntityNames[i])) + 2) << EntityNames[i];
    }
}

TEST(HtmlEntity, DecodeEntityCases)
{
    EntityState restore;
    // The count shows where decoding goes on. "&foo;" passes the "&" alone, so "foo;" stays as
    // text, while "&nbspx" passes 5 and leaves the "x", as the ";" may be missing. A number
    // without digits gives 'A' and is passed up to and including its ";".
    const struct {
        const char* text;
        int ch, passed;
    } cases[] = {
        {"&#160;x", 160, 6},
        {"&#1234;x", '?', 7},      // all digits read; no such character in code page 1252
        {"&#8217;s", 146, 7},      // right single quotation mark of code page 1252
        {"&#65", 'A', 4},
        {"&#225gina", 225, 5},     // only the digits belong to the number
        {"&#12ab;", 12, 4},
        {"&#x41;", 'A', 6},        // hexadecimal
        {"&#xE9;x", 0xE9, 6},
        {"&#XE9gina", 0xE9, 5},    // only the hexadecimal digits belong to the number
        {"&#x2014;", 0x97, 8},     // em dash of code page 1252
        {"&#x00000000000000000041;", 'A', 24},  // leading zeros are no overflow
        {"&#xFFFFFFFFFFFFFFFFFF;", '?', 22},
        {"&#xZZ;", 'A', 6},        // not a number
        {"&#x;", 'A', 4},
        {"&#;", 'A', 3},
        {"&#99999999999999999999;", '?', 23},
        {"&eacute;", 233, 8},
        {"&Eacute;", 201, 8},
        {"&foo;", ' ', 1},
        {"&amp;", '&', 5},
        {"&AMP", '&', 4},
        {"&quot;", '"', 6},
        {"&lt;", '<', 4},
        {"&nbspx", 160, 5},
        {"&hibar;", 175, 7},
        {"&macr;", 175, 6},
        {"&&x;", '&', 4},          // two ampersands, the character after them and the ";"
        {"&&", '&', 2},
        {"&", ' ', 1},
        {"&yuml;", 255, 6},
    };
    for (const auto& c : cases) {
        const Decoded d = decodeOne(c.text);
        EXPECT_EQ(d.ch, c.ch) << c.text;
        EXPECT_EQ(d.passed, c.passed) << c.text;
    }
}

TEST(HtmlEntity, NumericEntitiesAboveLatin1FollowTheBookCodePage)
{
    EntityState restore;
    // The page must be set before decoding. The same number 269 (hexadecimal 10D) is byte E8 in
    // page 1250 and a "?" in 1252, which lacks the character.
    SetEntityCodePage(1250);
    EXPECT_EQ(decodeOne("&#269;").ch, 0xE8); // c with caron
    EXPECT_EQ(decodeOne("&#x10D;").ch, 0xE8);
    SetEntityCodePage(1251);
    EXPECT_EQ(decodeOne("&#1046;").ch, 0xC6); // Cyrillic Zhe
    SetEntityCodePage(1252);
    EXPECT_EQ(decodeOne("&#269;").ch, '?');
    EXPECT_EQ(decodeOne("&#8364;").ch, 0x80); // euro sign
}

TEST(HtmlEntity, DecodeEntityNeverReadsPastTheEnd)
{
    const std::string text = "&eacute;";
    // The rest of the name follows in memory, so a decoder that ignored the limit would return
    // byte E9 here.
    const char* p = text.data();
    // The range ends inside the name: no name fits, only the "&" is passed.
    EXPECT_EQ(DecodeEntity(p, text.data() + 4), ' ');
    EXPECT_EQ(p, text.data() + 1);
    const std::string num = "&#12;";
    p = num.data();
    // The digit 2 lies beyond the limit; reading it would give 12 instead of 1.
    EXPECT_EQ(DecodeEntity(p, num.data() + 3), '\x01'); // "&#1" only
    EXPECT_EQ(p, num.data() + 3);
    p = num.data() + 5;
    // An empty range gives a blank and leaves the pointer where it is.
    EXPECT_EQ(DecodeEntity(p, num.data() + 5), ' ');
    EXPECT_EQ(p, num.data() + 5);
}

TEST(HtmlEntity, EncodeEntity)
{
    EntityState restore;
    EXPECT_EQ(EncodeEntity('\xE9'), "&eacute;");
    EXPECT_EQ(EncodeEntity('\xA0'), "&nbsp;");
    // Code 175 has two names: the table holds "hibar", but encoding writes "macr", and decoding
    // accepts both.
    EXPECT_EQ(EncodeEntity('\xAF'), "&macr;");
    // 251 is the last code written as a name; from 252 on the byte stays as it is, as do those
    // such as 85 that lie below 160.
    EXPECT_EQ(EncodeEntity('\xFB'), "&ucirc;");
    EXPECT_EQ(EncodeEntity('\xFC'), "\xFC");
    EXPECT_EQ(EncodeEntity('\x85'), "\x85");
    EXPECT_EQ(EncodeEntity('&'), "&#38;");
    EXPECT_EQ(EncodeEntity('<'), "&lt;");
    EXPECT_EQ(EncodeEntity('>'), "&gt;");
    EXPECT_EQ(EncodeEntity('"'), "\"");
    EXPECT_EQ(EncodeEntity('\t'), "");
    // The length is given because a plain "" would be an empty string, not one zero character.
    EXPECT_EQ(EncodeEntity('\0'), std::string(1, '\0'));
    SetKeepUpperChars(true);
    // The switch spares the upper characters, while the ampersand is still encoded.
    EXPECT_EQ(EncodeEntity('\xE9'), "\xE9");
    EXPECT_EQ(EncodeEntity('&'), "&#38;");
    SetKeepUpperChars(false);

    // The range ends at 251, where the names written by EncodeEntity end. The switch must be off
    // again by now, or the loop would prove nothing.
    for (int c = 160; c <= 251; ++c)
        EXPECT_EQ(DecodeEntities(EncodeEntity(static_cast<char>(c))), std::string(1, static_cast<char>(c))) << c;
}

TEST(HtmlEntity, DecodeEntitiesOfText)
{
    EXPECT_EQ(DecodeEntities("caf&eacute; &amp; t&eacute;"), "caf\xE9 & t\xE9");
    EXPECT_EQ(DecodeEntities("a & b"), "a   b"); // an unknown entity gives a blank
    EXPECT_EQ(DecodeEntities("end&"), "end ");
    EXPECT_EQ(DecodeEntities("P&#225gina y p&#225;gina"), "P\xE1gina y p\xE1gina");
}

TEST(EntityRanges, DecodeEntitiesRangeCases)
{
    // A name is taken as soon as it fits, so "&ample" gives "&" and leaves "le". Two ampersands
    // give one and swallow the next character: "&&xy" becomes "&y". "&Amp" is accepted although
    // the table lists just "amp" and "AMP".
    const struct {
        std::string in, out;
    } cases[] = {
        {"a&lt;b&#38;c", "a<b&c"},
        {"&aacute;", "\xE1"},
        {"P&aacute;gina", "P\xE1gina"},
        {"&amp;&AMP;&Amp", "&&&"},
        {"&gt&GT;x", ">>x"},
        {"&&xy", "&y"},
        {"x&", "x "},
        {"&ample", "&le"},
        {"&quot;hi&quot;", "\"hi\""},
        {"&#8217;", "\x92"},
        {"P&#225gina", "P\xE1gina"}, // a number without ";" ends at its last digit
        {"&#65&#66x", "ABx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeEntitiesRange(c.in.data(), c.in.data() + c.in.size()), c.out) << c.in;

    // Nothing beyond the end of the range is read.
    const std::string text = "x&lt;";
    // The range is "x&l": no name fits, so the "&" turns into a blank and the "l" stays.
    EXPECT_EQ(DecodeEntitiesRange(text.data(), text.data() + 3), "x l");
    EXPECT_EQ(DecodeEntitiesRange(text.data(), text.data() + 2), "x ");
    EXPECT_EQ(DecodeEntitiesRange(text.data(), text.data()), "");
}

TEST(EntityRanges, DecodeEntitiesForName)
{
    // Differs from plain decoding in the markup characters: "&" becomes "+", "<" becomes "[" and
    // ">" becomes "]". Letters are decoded as usual, and an unknown name still leaves a blank for
    // its "&".
    const struct {
        std::string in, out;
    } cases[] = {
        {"a&amp;b&gt;c&lt;d", "a+b]c[d"},
        {"P&aacute;gina", "P\xE1gina"},
        {"&Agrave;", "\xC0"},
        {"&lt&GT", "[]"},
        {"&&x!", "+!"},
        {"&gamma;", " gamma;"},
        {"tail&", "tail "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeEntitiesForName(c.in), c.out) << c.in;
}

TEST(EntityRanges, StreamsAndEscapes)
{
    TMemoryStream m(std::string("&lt;p&gt;caf&eacute;"));
    // Put in the middle on purpose: the result must still start with the first entity.
    m.SetPosition(4);
    EXPECT_EQ(DecodeEntitiesOfStream(m), "<p>caf\xE9");

    DecodeEntitiesInStream(m);
    // The text shrinks from 20 bytes to 7, so the old tail must be cut off as well.
    EXPECT_EQ(m.Bytes(), "<p>caf\xE9");
    EXPECT_EQ(m.Position(), 0);

    TMemoryStream e(std::string("a&b<c>\xE9"));
    EncodeEntitiesInStream(e);
    // The "&" of a new "&lt;" is not encoded a second time. Byte E9 stays, unlike in EncodeEntity,
    // which would name it.
    EXPECT_EQ(e.Bytes(), "a&#38;b&lt;c&gt;\xE9");
    EXPECT_EQ(e.Position(), 0);

    // A tab becomes eight blanks here, whereas EncodeEntity drops it.
    EXPECT_EQ(TextToHtml("\ta&b<c>"), "        a&#38;b&lt;c&gt;");
    EXPECT_EQ(EscapeAmpersands("a&b&"), "a&#38;b&#38;");
    EXPECT_EQ(EscapeApostrophes("l'a'"), "l&#180;a&#180;");
}

} // namespace entitiesTest
