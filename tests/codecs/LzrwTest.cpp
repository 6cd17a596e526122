/*
 * Holds the Tlzrw1 packer and the two coders under it, TLZR for fast blocks and TLZH for the good
 * mode, to exact bytes, sizes, captions and error texts. Expected and damaged streams are put
 * together by hand with Header and Block, while Compress and DecompressError run whole strings
 * through the packer's static calls. Where return values, captions or positions matter, a test
 * drives a Tlzrw1 object: it sets the mode, the input and the output first and only then calls
 * Compress or Decompress. The coder tests pass raw buffers or callbacks and so skip the stream
 * header.
 */
#include "codecs/LZRW1.h"
#include "codecs/LZRW1KH.h"
#include "codecs/LZRW1Panel.h"
#include "codecs/lzh.h"
#include "platform/Streams.h"
#include "CodecTestUtil.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

namespace lzrwTest {

using codectest::BookText;
using codectest::FromHex;
using codectest::RandomBytes;
using codectest::ToHex;

namespace {

std::string Compress(const std::string& plain, TCompressMode mode)
{
    return Tlzrw1::CompressBytes(plain, mode);
}

// The message of the error that decompressing raises, or "" when none.
std::string DecompressError(const std::string& packed)
{
    // Only ETomeError and what derives from it becomes text; any other exception leaves the helper
    // and fails the calling test.
    try {
        Tlzrw1::DecompressBytes(packed);
    } catch (const ETomeError& e) {
        return e.what();
    }
    return "";
}

// These texts are compared whole, so a change of wording or spacing in the codec's messages breaks
// the tests.
const std::string kReadError = "Lzrw1 : Error reading from input stream !";
const std::string kFastMismatch = "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
const std::string kLzhMismatch = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";

std::string Header(const char* tag, int32_t size)
{
    // Takes exactly four tag bytes and appends the size with its lowest byte first: 40000 = 0x9C40
    // becomes 40 9C 00 00. The cast to unsigned lets damaged headers carry negative sizes; -1
    // becomes FF FF FF FF.
    std::string h(tag, 4);
    for (int i = 0; i < 4; ++i)
        h.push_back(char((uint32_t(size) >> (8 * i)) & 0xFF));
    return h;
}

std::string Block(const std::string& block)
{
    // The length stands in front as two bytes, low byte first, and counts the flag byte too: a
    // stored full chunk has 32769 = 0x8001 bytes, so it starts with 01 80. Two bytes can express
    // at most 65535.
    std::string s;
    s.push_back(char(block.size() & 0xFF));
    s.push_back(char(block.size() >> 8));
    return s + block;
}

} // namespace

TEST(Lzrw1Stream, EmptyInputInFastModeIsElevenBytes)
{
    const std::string packed = Compress("", TCompressMode::Fast);
    // Eight header bytes, then one block of length 1 that holds nothing but the flag 0x80 of
    // stored data. The explicit count of 3 is needed because a plain C string would end at the
    // zero byte.
    EXPECT_EQ(ToHex(packed), ToHex(Header("WRZL", 0) + std::string("\x01\x00\x80", 3)));
    EXPECT_EQ(Tlzrw1::DecompressBytes(packed), "");

    // Nothing to gain from an empty input: the panel shows 100%.
    TMemoryStream in;
    TMemoryStream out;
    // The same input goes through an object here, since the static call returns neither the byte
    // count nor the caption.
    Tlzrw1 z;
    z.SetUseStream(true);
    z.SetCompressMode(TCompressMode::Fast);
    z.InputStream = &in;
    z.OutputStream = &out;
    EXPECT_EQ(z.Compress(), 11);
    EXPECT_EQ(z.Caption(), "Lzrw1 : inputstream successfully compressed at 100%");
}

TEST(Lzrw1Stream, IdenticalChunkIsEightRunsALiteralAndAMatch)
{
    const std::string plain(32768, 'a');
    const std::string packed = Compress(plain, TCompressMode::Fast);
    // Flag 0x40 marks a compressed block. The two bytes after it are a control word read from its
    // top bit, 1 for a copy item and 0 for a literal: FF40 is 1111 1111 0100 0000.
    std::string block("\x40\xFF\x40", 3); // ten items: eight runs, a literal, a match
    // A run item is a zero byte, the run length less 16 with the high byte first, and the byte to
    // repeat. Eight runs make 8 x 4095 = 32760 bytes, which leaves 8 for the literal and the
    // match. The string is split before "a" because the hex escape would otherwise take it as
    // another digit.
    for (int i = 0; i < 8; ++i)
        block += std::string("\x00\x0F\xEF" "a", 4); // 4095 = 16 + 0x0FEF
    block += "a";
    // A match takes two bytes: twelve bits of offset, then four bits of length less 3. 0x0014
    // gives offset 1 and length 4 + 3 = 7.
    block += std::string("\x00\x14", 2); // offset 1, length 7
    // The input fills its chunk exactly, so the stream still ends with the block of an empty
    // chunk, a lone flag byte.
    const std::string expected = Header("WRZL", 32768) + Block(block) + Block("\x80");
    EXPECT_EQ(ToHex(packed), ToHex(expected));
    EXPECT_EQ(Tlzrw1::DecompressBytes(packed), plain);
}

TEST(Lzrw1Stream, RandomBytesAreStored)
{
    const std::string plain = RandomBytes(40000, 7);
    const std::string packed = Compress(plain, TCompressMode::Fast);
    // Data that does not shrink is kept behind the flag 0x80, chunk by chunk. 40000 bytes split
    // into 32768 and 7232, so the stream has 8 + 2 + 32769 + 2 + 7233 = 40014 bytes.
    const std::string expected = Header("WRZL", 40000) + Block("\x80" + plain.substr(0, 32768)) +
                                 Block("\x80" + plain.substr(32768));
    EXPECT_EQ(packed.size(), expected.size());
    // Compared as a plain condition, so that a failure does not print 40000 bytes of noise.
    EXPECT_TRUE(packed == expected);
}

TEST(Lzrw1Stream, LiteralsAndMatchesOfAShortText)
{
    // The matches can be followed by position. At 3, offset 3 copies six bytes from 0 on, reading
    // some it has just written. At 10, offset 7 points to 3, and the copy ends after six bytes
    // because 9 holds X while 16 holds a. At 16, offset 6 points to 10 and gives the last abc,
    // which leaves only the byte at 19.
    const std::string plain = "abcabcabcXabcabcabcX";
    TLZR lzr;
    uint8_t out[TLZR::kBufferSize];
    const int n = lzr.Compress(reinterpret_cast<const uint8_t*>(plain.data()), out, int(plain.size()));
    const std::string block(reinterpret_cast<char*>(out), size_t(n));
    // Items: a b c, match(3, 6), X, match(7, 6) from the latest "abc",
    // match(6, 3), and the last byte as a literal: bits 0001 0110.
    EXPECT_EQ(ToHex(block), "40" "1600" "616263" "0033" "58" "0073" "0060" "58");
    uint8_t back[TLZR::kChunkSize];
    ASSERT_EQ(lzr.Decompress(out, back, n), int(plain.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), plain.size()), plain);
}

TEST(Lzrw1Stream, BothModesRoundTripAroundEveryBlockBoundary)
{
    const std::string text = BookText(200000, 11);
    const std::string noise = RandomBytes(200000, 12);
    // Apart from the small ones, the sizes lie on or right beside multiples of the 32768-byte
    // chunk.
    for (const size_t size : {0u, 1u, 2u, 3u, 17u, 4096u, 32767u, 32768u, 32769u, 65535u, 65536u, 65537u,
                              98303u, 98304u, 98305u, 131072u}) {
        for (const std::string* source : {&text, &noise}) {
            std::string plain = source->substr(0, size);
            // The run replaces as many bytes as it adds, so the size stays as chosen; in very
            // short inputs it would run past the end and lengthen them. At size 65535 it starts at
            // 32767 and so crosses from the first chunk into the second.
            if (size > 100)
                plain.replace(size / 2, 50, 50, 'z'); // a run inside
            for (const TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
                SCOPED_TRACE(testing::Message() << "size " << size << " mode " << int(mode)
                                                << (source == &text ? " text" : " noise"));
                const std::string packed = Compress(plain, mode);
                EXPECT_EQ(packed.substr(0, 4), mode == TCompressMode::Fast ? "WRZL" : "!HZL");
                // Only the four size bytes are compared; the tag given to Header is a filler that
                // substr cuts off.
                EXPECT_EQ(packed.substr(4, 4), Header("xxxx", int32_t(size)).substr(4));
                EXPECT_TRUE(Tlzrw1::DecompressBytes(packed) == plain);
            }
        }
    }
}

TEST(Lzrw1Stream, BlockCountFollowsTheChunks)
{
    // A multiple of 32768 ends with the block of an empty chunk; other sizes
    // end with their short chunk.
    for (const auto& [size, blocks] : std::vector<std::pair<size_t, int>>{{0, 1}, {1, 1}, {32767, 1}, {32768, 2},
                                                                           {32769, 2}, {65536, 3}, {98304, 4}}) {
        const std::string packed = Compress(BookText(size, 3), TCompressMode::Fast);
        size_t at = 8;
        int count = 0;
        while (at < packed.size()) {
            // Each step reads a length, low byte first, and jumps over it and its block, so
            // correct lengths land exactly on the end of the stream. The casts keep bytes above
            // 0x7F from turning negative where char is signed.
            const size_t len = uint8_t(packed[at]) | (uint8_t(packed[at + 1]) << 8);
            at += 2 + len;
            ++count;
        }
        EXPECT_EQ(at, packed.size());
        EXPECT_EQ(count, blocks) << size;
    }
}

TEST(Lzrw1Stream, GoodModeCompressesBetterThanFastOnText)
{
    const std::string plain = BookText(100000, 5);
    const std::string fast = Compress(plain, TCompressMode::Fast);
    const std::string good = Compress(plain, TCompressMode::Good);
    // Fast mode must stay under 70000 bytes, and good mode only has to beat fast mode; neither is
    // pinned to an exact size.
    EXPECT_LT(fast.size(), plain.size() * 7 / 10);
    EXPECT_LT(good.size(), fast.size());
}

TEST(Lzrw1Stream, EmptyInputInGoodModeStillWritesCodeBits)
{
    const std::string packed = Compress("", TCompressMode::Good);
    EXPECT_EQ(packed.substr(0, 8), Header("!HZL", 0));
    // Good mode writes no block with a length field, so the check allows one to three bytes of
    // code after the header.
    EXPECT_GT(packed.size(), 8u);
    EXPECT_LE(packed.size(), 11u);
    EXPECT_EQ(Tlzrw1::DecompressBytes(packed), "");
}

TEST(Lzrw1Stream, CompressReadsFromTheCurrentPositionAndRecordsTheWholeSize)
{
    TMemoryStream in(std::string("0123456789"));
    in.SetPosition(4);
    TMemoryStream out;
    Tlzrw1 z;
    z.SetUseStream(true);
    z.SetCompressMode(TCompressMode::Fast);
    z.InputStream = &in;
    z.OutputStream = &out;
    // Header, length field, then a stored block of one flag and the six bytes from position 4 on.
    // The size field comes from the whole stream, hence 10 and not 6.
    EXPECT_EQ(z.Compress(), 8 + 2 + 7);
    EXPECT_EQ(ToHex(out.Bytes()), ToHex(Header("WRZL", 10) + Block("\x80" "456789")));
}

TEST(Lzrw1Stream, RefusesAStreamWithoutTag)
{
    // This input is long enough for a header, so it is the tag that is refused. The two after it
    // end inside the tag and give a read error instead.
    EXPECT_EQ(DecompressError("XXXX" + std::string(20, '\0')),
              "Lzrw1 decompression : input stream contains no valid header !");
    EXPECT_EQ(DecompressError("WR"), kReadError);
    EXPECT_EQ(DecompressError(""), kReadError);
}

TEST(Lzrw1Stream, TruncatedStreamsFail)
{
    for (const TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        const std::string packed = Compress(BookText(70000, 9), mode);
        // In fast mode the first cuts fall after the tag, inside the size, after the header,
        // inside the first block's length and right after that length. Either error of the mode is
        // accepted, but an empty text is not, so a cut stream may not pass as complete.
        for (size_t cut : {size_t(4), size_t(7), size_t(8), size_t(9), size_t(10), size_t(100),
                           packed.size() / 2, packed.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " cut " << cut);
            const std::string error = DecompressError(packed.substr(0, cut));
            if (mode == TCompressMode::Fast)
                EXPECT_TRUE(error == kReadError || error == kFastMismatch) << error;
            else
                EXPECT_TRUE(error == kReadError || error == kLzhMismatch) << error;
        }
    }
}

TEST(Lzrw1Stream, DamagedSizeFieldsAndLengthsFailWithoutAllocating)
{
    const std::string empty = std::string("\x01\x00\x80", 3);
    const std::string oneBlock = Block("\x80" "abc");
    // A block of three bytes against a size of 2 or 4 misses by one on either side. The length
    // 0x0010 promises 16 bytes where four follow, which is a read error, while 0xFFFF has 70000
    // bytes behind it and is refused for the length itself. A size of 40000 after one full chunk
    // calls for a second block that is not there.
    struct Case {
        const char* name;
        std::string packed;
        std::string error;
    } cases[] = {
        {"negative size", Header("WRZL", -1) + empty, kFastMismatch},
        {"huge size", Header("WRZL", 0x7FFFFFFF) + empty, kFastMismatch},
        {"size too small", Header("WRZL", 2) + oneBlock, kFastMismatch},
        {"size too large", Header("WRZL", 4) + oneBlock, kFastMismatch},
        {"length past the data", Header("WRZL", 3) + std::string("\x10\x00\x80" "abc", 6), kReadError},
        {"length larger than a buffer", Header("WRZL", 3) + std::string("\xFF\xFF", 2) + std::string(70000, '\x80'),
         kFastMismatch},
        {"full chunk then nothing", Header("WRZL", 40000) + Block("\x80" + std::string(32768, 'q')), kReadError},
        {"lzh negative size", Header("!HZL", -5) + std::string(16, '\0'), kLzhMismatch},
        {"lzh huge size, short bits", Header("!HZL", 0x7FFFFFFF) + std::string(16, '\x55'), kLzhMismatch},
        {"lzh no bits", Header("!HZL", 10), kLzhMismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecompressError(c.packed), c.error) << c.name;
}

TEST(Lzrw1Block, DamagedBlocksRaiseInsteadOfReachingOutsideTheBuffers)
{
    // Control word 8000 makes the first item a copy, 4000 the second. In the first case the item
    // 01 00 asks for offset 16 before anything is written. In the second, a is the literal and the
    // item is 62 03, so offset 0x620 = 1568 meets an output of one byte. The block of 20 bytes
    // spends its first control word on sixteen literals, and the single byte left is half of the
    // next one.
    struct Case {
        const char* name;
        std::string block;
    } cases[] = {
        {"offset before the output", std::string("\x40\x80\x00\x01\x00", 5)},
        {"offset past the output so far", std::string("\x40\x40\x00" "ab" "\x03\x00", 7)},
        {"match item cut short", std::string("\x40\x40\x00" "a\x00", 5)},
        {"run item cut short", std::string("\x40\x80\x00\x00\x00\x10", 6)},
        {"control word cut short", std::string("\x40\x00\x00" "0123456789ABCDEF" "\x00", 20)},
        {"flag and half a control word", std::string("\x40\x00", 2)},
    };
    TLZR lzr;
    std::vector<uint8_t> out(TLZR::kChunkSize);
    for (const Case& c : cases) {
        const auto* in = reinterpret_cast<const uint8_t*>(c.block.data());
        EXPECT_THROW(lzr.Decompress(in, out.data(), int(c.block.size()), int(out.size())), ELzrw1KHCompressor)
            << c.name;
    }
    // Runs and matches that would grow a chunk past 32768 bytes.
    std::string runs("\x40\xFF\xFF", 3);
    // Control word FFFF makes the items copies. Eight runs reach 32760, still inside the chunk,
    // and the ninth would pass 32768 by 4087 bytes.
    for (int i = 0; i < 9; ++i)
        runs += std::string("\x00\x0F\xEF" "r", 4); // 9 x 4095 > 32768
    EXPECT_THROW(lzr.Decompress(reinterpret_cast<const uint8_t*>(runs.data()), out.data(), int(runs.size()),
                                int(out.size())),
                 ELzrw1KHCompressor);
    std::string matches("\x40\x7F\xFF" "m", 4);
    for (int i = 0; i < 2000; ++i) {
        if (i % 16 == 15)
            matches += "\xFF\xFF";
        matches += "\x00\x1F"; // offset 1, length 18
    }
    EXPECT_THROW(lzr.Decompress(reinterpret_cast<const uint8_t*>(matches.data()), out.data(),
                                int(matches.size()), int(out.size())),
                 ELzrw1KHCompressor);
    // A stored block longer than the room given.
    const std::string stored = "\x80" + std::string(100, 's');
    // The block itself is well formed; only the room of 50, given as the last argument, is too
    // small for its 100 bytes.
    EXPECT_THROW(lzr.Decompress(reinterpret_cast<const uint8_t*>(stored.data()), out.data(), int(stored.size()), 50),
                 ELzrw1KHCompressor);
}

TEST(Lzrw1Block, CompressNeverReadsPastTheChunk)
{
    // The chunk sits at the very end of its buffer; the last two bytes are
    // literals (address sanitizer builds catch any read past it).
    for (int n : {1, 2, 3, 4, 5, 20}) {
        // The vector is exactly n bytes long, so nothing valid follows the chunk. With 1 or 2
        // bytes not even the shortest match of 3 can fit, while the longer chunks repeat
        // themselves and give matches a chance to run up to the end.
        std::vector<uint8_t> chunk(size_t(n), 'x');
        for (int i = 0; i < n; ++i)
            chunk[size_t(i)] = uint8_t("abcab"[i % 5]);
        TLZR lzr;
        std::vector<uint8_t> out(TLZR::kBufferSize);
        const int len = lzr.Compress(chunk.data(), out.data(), n);
        std::vector<uint8_t> back(TLZR::kChunkSize);
        ASSERT_EQ(lzr.Decompress(out.data(), back.data(), len), n);
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), back.begin()));
    }
}

TEST(Lzrw1Stream, AdviseRecommendsByTheTwoSamples)
{
    auto advise = [](const std::string& data, TCompressMode initial, std::string* caption) {
        TMemoryStream in(data);
        // Starting away from 0 shows that Advise puts the input back where it found it after
        // sampling, so that a later Compress would start at the same place.
        in.SetPosition(123);
        Tlzrw1 z;
        z.SetUseStream(true);
        z.SetCompressMode(initial);
        z.InputStream = &in;
        const TCompressMode m = z.Advise();
        EXPECT_EQ(in.Position(), 123);
        *caption = z.Caption();
        // The recommendation is returned without changing the mode, with one exception: below
        // 98304 bytes, three chunks, GOOD is set as well. && binds before ?:, so the other cases
        // expect the initial mode.
        EXPECT_EQ(z.CompressMode(), m == TCompressMode::Good && data.size() < 98304 ? TCompressMode::Good : initial);
        return m;
    };
    std::string caption;
    EXPECT_EQ(advise(BookText(50000, 1), TCompressMode::Auto, &caption), TCompressMode::Good);
    EXPECT_EQ(caption, "Lzrw1 recommends GOOD compression :  small file !!");

    // Five random bytes and a run of 30 compress to about a quarter; eight
    // random bytes and a run of 16 to a little over a half.
    auto pattern = [](int literals, int run) {
        // The fixed seed repeats the same data in each run. The loop adds whole groups and can
        // overshoot, hence the cut to 200000 bytes, well above the small-file limit, so that the
        // samples decide.
        std::mt19937 rng(4);
        std::string s;
        while (s.size() < 200000) {
            for (int i = 0; i < literals; ++i)
                s.push_back(char('A' + rng() % 26));
            s.append(size_t(run), '.');
        }
        return s.substr(0, 200000);
    };
    EXPECT_EQ(advise(pattern(5, 30), TCompressMode::Auto, &caption), TCompressMode::Fast);
    // rfind from position 0 can match only at the start, which makes it a prefix test; what
    // follows in the caption is left unchecked.
    EXPECT_EQ(caption.rfind("Lzrw1 recommends FAST compression : ", 0), 0u) << caption;
    // Starting from Fast also shows that GOOD advice on large data leaves the chosen mode alone.
    EXPECT_EQ(advise(pattern(8, 16), TCompressMode::Fast, &caption), TCompressMode::Good);
    EXPECT_EQ(caption.rfind("Lzrw1 recommends GOOD compression : ", 0), 0u) << caption;

    // Auto mode picks the recommendation when compressing.
    TMemoryStream in(pattern(5, 30));
    TMemoryStream out;
    Tlzrw1 z;
    z.SetUseStream(true);
    z.SetCompressMode(TCompressMode::Auto);
    z.InputStream = &in;
    z.OutputStream = &out;
    z.Compress();
    // The tag tells which coder ran: WRZL belongs to the fast one.
    EXPECT_EQ(out.Bytes().substr(0, 4), "WRZL");
}

TEST(Lzrw1Stream, ReportsProgressThroughItsCallback)
{
    const std::string plain = BookText(70000, 2);
    TMemoryStream in(plain);
    TMemoryStream out;
    Tlzrw1 z;
    z.SetUseStream(true);
    z.SetCompressMode(TCompressMode::Fast);
    z.InputStream = &in;
    z.OutputStream = &out;
    std::vector<std::string> captions;
    z.OnProgress = [&](const std::string& c) { captions.push_back(c); };
    const int64_t written = z.Compress();
    EXPECT_EQ(written, int64_t(out.Size()));
    // 70000 bytes make chunks of 32768, 32768 and 4464; the closing caption comes on top of their
    // reports.
    ASSERT_GE(captions.size(), 4u);
    // The first report comes when the first chunk has been read but its block is not yet written,
    // so only the 8 header bytes are out.
    EXPECT_EQ(captions[0], "(LZRW1/KH) Bytes in : 32768 Bytes out : 8");
    EXPECT_EQ(captions.back(), "Lzrw1 : inputstream successfully compressed at " +
                                   std::to_string(written * 100 / 70000) + "%");

    captions.clear();
    // Compress leaves the position behind what it wrote, and reading starts at the current
    // position, so the stream must be rewound before it serves as input.
    out.SetPosition(0);
    TMemoryStream back;
    z.InputStream = &out;
    z.OutputStream = &back;
    EXPECT_EQ(z.Decompress(), 70000);
    // The ratio is turned round here, unpacked size over packed size, so for this text it lies
    // above 100.
    EXPECT_EQ(captions.back(), "LZrw1 : inputstream successfully decompressed at " +
                                   std::to_string(70000 * 100 / written) + "%");
    EXPECT_TRUE(back.Bytes() == plain);

    captions.clear();
    // The first input has been read to its end, so the second run needs a fresh one.
    TMemoryStream in2(plain);
    TMemoryStream out2;
    z.SetCompressMode(TCompressMode::Good);
    z.InputStream = &in2;
    z.OutputStream = &out2;
    z.Compress();
    EXPECT_EQ(captions.front().rfind("(LZH) Bytes in : ", 0), 0u);
}

TEST(Lzrw1Stream, MissingStreamsAreRefused)
{
    Tlzrw1 z;
    z.SetUseStream(true);
    TMemoryStream in(std::string("abc"));
    // With both streams unset, the input is missed first; once it is set, the output is the next
    // to be reported. FAIL is reached only when nothing was thrown.
    try {
        z.Compress();
        FAIL();
    } catch (const ELzrw1Exception& e) {
        EXPECT_STREQ(e.what(), "Lzrw1 compression : Failed to obtain the size of the input stream !");
    }
    z.InputStream = &in;
    try {
        z.Compress();
        FAIL();
    } catch (const ELzrw1Exception& e) {
        EXPECT_STREQ(e.what(), "Lzrw1 (de)compression : Failed to initialize output stream !");
    }
}

TEST(Lzrw1File, CompressesAndDecompressesFiles)
{
    const QString dir = tometest::newScratchSubdir("lzrw1files");
    const std::string plain = BookText(100000, 8);
    tometest::writeFile(dir + "/page.txt", QByteArray(plain.data(), qsizetype(plain.size())));
    const std::string d = dir.toStdString();
    for (const TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good}) {
        Tlzrw1 z;
        z.SetCompressMode(mode);
        // Without SetUseStream(true) the object works on named files.
        z.SetInputFile(d + "/page.txt");
        z.SetOutputFile(d + "/page.lz");
        const int64_t written = z.Compress();
        // The size on disk is checked while z is still alive, so Compress must have flushed its
        // output before returning.
        EXPECT_EQ(written, QFile(dir + "/page.lz").size());
        EXPECT_EQ(z.Caption(), d + "/page.txt : Lzrw1 : successfully compressed at " +
                                   std::to_string(written * 100 / 100000) + "%");
        z.SetInputFile(d + "/page.lz");
        z.SetOutputFile(d + "/page.out");
        EXPECT_EQ(z.Decompress(), 100000);
        EXPECT_EQ(z.Caption().rfind(d + "/page.lz : Lzrw1 : successfully decompressed at ", 0), 0u);
        const QByteArray back = tometest::readFile(dir + "/page.out");
        EXPECT_TRUE(std::string(back.constData(), size_t(back.size())) == plain);
    }
}

TEST(Lzrw1File, FileErrorsNameTheFileAndLeaveNoOutput)
{
    const QString dir = tometest::newScratchSubdir("lzrw1errors");
    const std::string d = dir.toStdString();
    Tlzrw1 z;
    z.SetInputFile(d + "/missing.txt");
    z.SetOutputFile(d + "/out.lz");
    // The two directions fail at different points: Compress asks for the input's size first, while
    // Decompress starts by opening it. Neither may get as far as leaving an out.lz.
    try {
        z.Compress();
        FAIL();
    } catch (const ELzrw1Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Lzrw1 compression : Failed to obtain the size of : " + d + "/missing.txt");
    }
    try {
        z.Decompress();
        FAIL();
    } catch (const ELzrw1Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Lzrw1 (de)compression : Failed to open input file : " + d + "/missing.txt");
    }
    EXPECT_FALSE(QFile::exists(dir + "/out.lz"));

    tometest::writeFile(dir + "/bad.lz", QByteArray("NOPE and more bytes"));
    z.SetInputFile(d + "/bad.lz");
    try {
        z.Decompress();
        FAIL();
    } catch (const ELzrw1Exception& e) {
        EXPECT_EQ(std::string(e.what()), d + "/bad.lz : Lzrw1 decompression : this file has no valid header !");
    }
    EXPECT_FALSE(QFile::exists(dir + "/out.lz"));

    // A damaged block deletes the partly written output too.
    std::string packed = Compress(BookText(80000, 4), TCompressMode::Fast);
    // 80000 bytes give chunks of 32768, 32768 and 14464. Losing ten bytes leaves the first two
    // blocks whole, so two chunks can be decoded before the last block comes up short.
    packed.resize(packed.size() - 10);
    tometest::writeFile(dir + "/cut.lz", QByteArray(packed.data(), qsizetype(packed.size())));
    z.SetInputFile(d + "/cut.lz");
    try {
        z.Decompress();
        FAIL();
    } catch (const ELzrw1Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Lzrw1 : Error reading from input file : " + d + "/cut.lz");
    }
    EXPECT_FALSE(QFile::exists(dir + "/out.lz"));

    // For compressing, the missing tag in bad.lz does not matter: the file exists and opens, so
    // the output in a missing folder is what fails.
    z.SetInputFile(d + "/bad.lz");
    z.SetOutputFile(d + "/no/such/folder/out.lz");
    try {
        z.Compress();
        FAIL();
    } catch (const ELzrw1Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Lzrw1 (de)compression : Failed to open output file : " + d +
                                             "/no/such/folder/out.lz");
    }
}

TEST(LzhCoder, PositionTablesAreThePublishedOnes)
{
    const uint8_t* pLen = TLZH::PositionCodeLengths();
    const uint8_t* pCode = TLZH::PositionCodes();
    const uint8_t* dCode = TLZH::PositionDecodeCodes();
    const uint8_t* dLen = TLZH::PositionDecodeLengths();
    // The lengths are probed where they change: 0, 1, 4, 12, 24 and 48 are the first positions
    // with 3, 4, 5, 6, 7 and 8 bits.
    EXPECT_EQ(pLen[0], 3);
    EXPECT_EQ(pLen[1], 4);
    EXPECT_EQ(pLen[4], 5);
    EXPECT_EQ(pLen[12], 6);
    EXPECT_EQ(pLen[24], 7);
    EXPECT_EQ(pLen[48], 8);
    EXPECT_EQ(pLen[63], 8);
    // Codes are aligned to the top of the byte, so the length sets their spacing. Positions 4 to
    // 11 have 5 bits and lie 8 apart: 0x50 + 7 x 8 = 0x88. Positions 12 to 23 have 6 bits and lie
    // 4 apart: 0x90 + 11 x 4 = 0xBC.
    const uint8_t someCodes[][2] = {{0, 0x00}, {1, 0x20}, {3, 0x40}, {4, 0x50}, {11, 0x88}, {12, 0x90},
                                    {23, 0xBC}, {24, 0xC0}, {47, 0xEE}, {48, 0xF0}, {63, 0xFF}};
    for (const auto& c : someCodes)
        EXPECT_EQ(pCode[c[0]], c[1]) << int(c[0]);
    // The decode tables are indexed by a whole byte of code. A 3-bit code leaves five bits free,
    // so 0x00 to 0x1F all give position 0; 0xC1 is the second of the two bytes that begin with the
    // 7-bit code of position 24.
    EXPECT_EQ(dCode[0x00], 0);
    EXPECT_EQ(dCode[0x1F], 0);
    EXPECT_EQ(dCode[0x20], 1);
    EXPECT_EQ(dCode[0x50], 4);
    EXPECT_EQ(dCode[0xFF], 63);
    EXPECT_EQ(dLen[0x00], 3);
    EXPECT_EQ(dLen[0x4F], 4);
    EXPECT_EQ(dLen[0xC1], 7);
    EXPECT_EQ(dLen[0xFF], 8);
}

TEST(LzhCoder, FirstCodesFollowTheInitialTree)
{
    // With the starting tree, "a" is the 9-bit code 111101101; four blanks
    // are a match of 4 at distance 1 over the preset blanks: symbol 257
    // (10001101), position 0 (000 and 000000). Bits most significant first,
    // the last byte padded with zero bits.
    struct Case {
        std::string plain;
        std::string code;
    } cases[] = {
        {"a", "F680"},
        {"    ", "8D0000"},
    };
    for (const Case& c : cases) {
        const std::string packed = Compress(c.plain, TCompressMode::Good);
        // The nine bits for a take two bytes; the 8 + 3 + 6 = 17 bits of the match take three. No
        // end mark follows, so the decoder needs the size in the header to know where to stop.
        EXPECT_EQ(ToHex(packed), ToHex(Header("!HZL", int32_t(c.plain.size())) + FromHex(c.code))) << c.plain;
        EXPECT_EQ(Tlzrw1::DecompressBytes(packed), c.plain);
    }
}

TEST(LzhCoder, EncodeReadsOneByteAtATimeAndCountsThem)
{
    const std::string plain = BookText(5000, 6);
    size_t at = 0;
    int largestRequest = 0;
    std::string coded;
    TLZH lzh;
    // The first callback takes coded bytes and the second supplies plain ones; both report in d
    // how many they handled. Leaving d at 0 signals the end of the input.
    const int64_t n = lzh.Encode(
        [&](const uint8_t* b, int c, int& d) {
            coded.append(reinterpret_cast<const char*>(b), size_t(c));
            d = c;
        },
        [&](uint8_t* b, int c, int& d) {
            largestRequest = std::max(largestRequest, c);
            d = 0;
            if (at < plain.size()) {
                *b = uint8_t(plain[at++]);
                d = 1;
            }
        });
    EXPECT_EQ(n, 5000);
    EXPECT_EQ(largestRequest, 1);
    std::string back;
    size_t rd = 0;
    // The plain size is passed in because the code does not carry it. The same object has just
    // encoded, so Decode must begin from the starting state and not from what Encode left behind.
    lzh.Decode(
        5000,
        [&](const uint8_t* b, int c, int& d) {
            back.append(reinterpret_cast<const char*>(b), size_t(c));
            d = c;
        },
        [&](uint8_t* b, int, int& d) {
            d = 0;
            if (rd < coded.size()) {
                *b = uint8_t(coded[rd++]);
                d = 1;
            }
        });
    EXPECT_TRUE(back == plain);
    EXPECT_EQ(rd, coded.size()); // the decoder reads no byte past the code
}

TEST(Lzrw1Panel, ShowsTheCaptions)
{
    Tlzrw1Panel panel;
    EXPECT_EQ(panel.Caption(), QString());
    TMemoryStream in(std::string(1000, 'k'));
    TMemoryStream out;
    // z refers to the compressor inside the panel. No event loop runs in this test, so the panel's
    // caption must be up to date as soon as Compress returns.
    Tlzrw1& z = panel.Compressor();
    z.SetUseStream(true);
    z.SetCompressMode(TCompressMode::Fast);
    z.InputStream = &in;
    z.OutputStream = &out;
    z.Compress();
    EXPECT_TRUE(panel.Caption().startsWith(QStringLiteral("Lzrw1 : inputstream successfully compressed at ")));
}

} // namespace lzrwTest
