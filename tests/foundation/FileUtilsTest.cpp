/*
 * Checks small helpers for streams, paths, digests in letters, timed pauses and date formatting,
 * mostly by calling them with fixed input and comparing exact output. The larger groups are tables
 * of cases, with the case name or format put into the failure message. For the length-prefixed
 * stream format, a helper builds the input bytes, and a stub stream stands for a source that
 * reports a size but delivers nothing.
 */
#include "foundation/u3Utils_files.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace fileUtilsTest {

namespace {

// Writes the length n as an integer and then the bytes of rest. The two are not made to agree,
// which is how the table below gets blocks that claim more bytes than follow or a negative length.
std::string withLength(int32_t n, const std::string& rest)
{
    TMemoryStream m;
    m.WriteInteger(n);
    m.WriteBytes(rest);
    return m.TakeBytes();
}

// A stream whose reads always come back empty.
class DeadStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    // Reports 100 bytes although Read delivers none, so a reader that checks the size first still
    // goes on to the read and has to cope with its empty result.
    int64_t Size() const override { return 100; }
    void SetSize(int64_t) override {}
};

} // namespace

TEST(StreamHelpers, StreamToString)
{
    EXPECT_EQ(StreamToString(nullptr), "");
    TMemoryStream m(std::string("ab\0c", 4));
    // The position is moved to 3 first; the full text is still expected, so StreamToString starts
    // at the beginning wherever the stream stood.
    m.SetPosition(3);
    EXPECT_EQ(StreamToString(&m), std::string("ab\0c", 4));
}

TEST(StreamHelpers, ReadTextAfterHeader)
{
    EXPECT_EQ(ReadTextAfterHeader(nullptr), "");
    // Longer than the limit of 400 bytes. In the "(bug)" row the limit counts the raw stream
    // bytes, length field included, and the "(bug)" mark is added on top.
    const std::string longTail(500, 'x');
    const struct {
        const char* name;
        std::string content, out;
    } cases[] = {
        {"text after the block", withLength(3, "abchello"), "hello"},
        {"at most 400 bytes", withLength(2, "ab" + longTail), std::string(400, 'x')},
        {"empty block", withLength(0, "tail"), "tail"},
        {"block ends at the stream end", withLength(4, "abcd"), ""},
        // The block ends inside the last three bytes: only what is left is read.
        {"block ends near the end", withLength(6, "abcdef"), ""},
        {"block of size - 1", withLength(7, "abcdefg"), ""},
        {"length too large", withLength(12, "abcdefgh"), "(bug)" + withLength(12, "abcdefgh")},
        {"negative length", withLength(-5, "zz"), "(bug)" + withLength(-5, "zz")},
        {"stream shorter than the length field", "ab", "(bug)ab"},
        {"(bug) keeps 400 bytes", withLength(9999, longTail), "(bug)" + withLength(9999, longTail).substr(0, 400)},
    };
    // An unusable length, such as 12 with only eight bytes behind it, gives "(bug)" followed by
    // the stream from its very start, so the length field itself appears in the output.
    for (const auto& c : cases) {
        TMemoryStream m(c.content);
        EXPECT_EQ(ReadTextAfterHeader(&m), c.out) << c.name;
    }
    // The tail after a block that ends one byte before the stream end.
    TMemoryStream near(withLength(3, "abcZ"));
    EXPECT_EQ(ReadTextAfterHeader(&near), "Z");

    DeadStream dead;
    // A failed read has its own mark, different from the "(bug)" of a wrong length.
    EXPECT_EQ(ReadTextAfterHeader(&dead), "bugST1");
}

TEST(Paths, UpThreeFoldersAndSeparators)
{
    // The path is kept up to the fourth separator from its end. Here there are five, so the cut
    // falls after the second and leaves "/opt/"; with fewer than four there is nothing to cut.
    EXPECT_EQ(UpThreeFolders("/opt/tome/lib/bin/Templates"), "/opt/");
    EXPECT_EQ(UpThreeFolders("/a/b/c/d/e/f"), "/a/b/");
    EXPECT_EQ(UpThreeFolders("a/b/c/d"), "a/b/c/d"); // three separators: unchanged
    EXPECT_EQ(UpThreeFolders(""), "");

    EXPECT_EQ(BackslashesToSlashes("a\\b\\c"), "a/b/c");
    EXPECT_EQ(SlashesToBackslashes("a/b/c"), "a\\b\\c");
    // The delimiter added is a forward slash in spite of the name. An empty path stays empty,
    // since a slash would turn it into the root.
    EXPECT_EQ(AddTrailingBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(AddTrailingBackslash("/tmp/"), "/tmp/");
    EXPECT_EQ(AddTrailingBackslash(""), "");
}

TEST(Paths, ExtensionIndex)
{
    // The result is a position in this array, compared without regard to case; the array's size,
    // 7, means that nothing matched.
    const std::array<std::string, 7> audio = {".WAV", ".MID", ".RMI", ".MP3", ".WMA", ".AU", ".SND"};
    EXPECT_EQ(ExtensionIndex("/music/Song.mp3", audio), 3);
    EXPECT_EQ(ExtensionIndex("x.WAV", audio), 0);
    EXPECT_EQ(ExtensionIndex("x.au", audio), 5);
    EXPECT_EQ(ExtensionIndex("x.ogg", audio), 7);
    EXPECT_EQ(ExtensionIndex("noext", audio), 7);
    EXPECT_EQ(ExtensionIndex("dir.mp3/file", audio), 7); // a dot in a folder name is no extension
}

TEST(Digests, LettersAndSeal)
{
    const uint8_t two[] = {0x01, 0xF0};
    // Each byte gives two letters from A to P, low half first: 0x01 is 1 then 0, "BA", and 0xF0 is
    // 0 then 15, "AP".
    EXPECT_EQ(BytesToLetters(two, 2), "BAAP");

    uint8_t buf[] = {0, 5, 0, 7};
    ZeroBytesToOnes(buf, 3);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[2], 1);
    // Index 3 lies beyond the count of 3.
    EXPECT_EQ(buf[3], 7);

    EXPECT_EQ(DigestLetters("secreto", 16), "COBAJJNEKMDJACMPEJDDGGDABLPMJMAH");
    EXPECT_EQ(DigestLetters("", 16), "ENNBMIJNPIBACLEAJOAIJAIJMOIPCEOH");
    // Beyond the 16 digest bytes the buffer holds blanks (0x20 gives "AC").
    EXPECT_EQ(DigestLetters("secreto", 17), "COBAJJNEKMDJACMPEJDDGGDABLPMJMAHAC");
    EXPECT_EQ(DigestLetters("secreto", 1000).size(), 66u); // bounded by the 33-byte buffer

    const std::string seal = KeyedSeal("Mi libro");
    EXPECT_EQ(seal.size(), 32u);
    EXPECT_EQ(seal.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
    EXPECT_EQ(seal, KeyedSeal("Mi libro"));
    EXPECT_NE(seal, KeyedSeal("Mi libro."));
    EXPECT_NE(seal, DigestLetters("Mi libro", 16)); // keyed by the program's constant
    EXPECT_EQ(KeyedSeal("").size(), 32u);
    // An empty text gives 32 characters as well, but at least one is outside A to P, so the result
    // cannot be mistaken for a digest written in letters.
    EXPECT_NE(KeyedSeal("").find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
}

TEST(RunTime, ResourcesFontsAndPauses)
{
    EXPECT_EQ(FreeResourcesPercent(), 75);
    EXPECT_FALSE(CheckResources(true));
    EXPECT_FALSE(CheckResourcesLimit(false, 50));
    EXPECT_FALSE(IsFontMissing("Wingdings"));

    bool fired = false;
    // A zero timer fires only when the event loop runs, so the flag shows that the pause handles
    // events and does not merely sleep.
    QTimer::singleShot(0, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    PauseProcessingMessages(3, 10);
    EXPECT_TRUE(fired);
    // Three rounds of 10 ms make about 30; the bound is lower because timers may fire slightly
    // early.
    EXPECT_GE(clock.elapsed(), 25);
}

TEST(RunTime, FormatDateTimeText)
{
    // Month 3 and minute 5 differ, so the table can tell the two meanings of "mm" apart: it is the
    // month in "yyyy-mm-dd" (03) and the minutes after the hours in "hh:mm:ss" (05). Hour 14 shows
    // that "am/pm" switches to the 12-hour form, and 42 milliseconds show the padding of "zzz" to
    // "042".
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9, 42));
    const struct {
        const char* format;
        const char* out;
    } cases[] = {
        {"yyyy-mm-dd", "2024-03-07"},
        {"d/m/yy", "7/3/24"},
        {"hh:mm:ss", "14:05:09"},
        {"hh:nn", "14:05"},
        {"h:nn am/pm", "2:05 pm"},
        {"dddd d mmmm", "Thursday 7 March"},
        {"ddd mmm", "Thu Mar"},
        {"\"Hoy es\" dd 'de' mm", "Hoy es 07 de 03"},
        {"zzz", "042"},
        {"c", "07/03/2024 14:05:09"},
        // A run of one letter is one specifier, however long.
        {"zz", "42"},
        {"zzzz", "042"},
        {"hhh", "14"},
        {"hh:mmmmm", "14:05"},
        {"nnn:sss", "05:09"},
        {"mmmmm", "March"},
        {"ddddddd", "Thursday, 7 March 2024"},
        {"ttt", "14:05:09"},
        {"yyyyy", "2024"},
        {"cc", "07/03/2024 14:05:09"},
        {"haam/pm", "2apm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimeText(c.format, t), c.out) << c.format;
}

} // namespace fileUtilsTest
