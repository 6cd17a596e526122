// The DEFLATE decoder on raw streams: every block kind, truncation and
// damage.
#include "SfxTestUtil.h"
#include "sfx/uSFXderzip.h"

#include <gtest/gtest.h>
#include <random>

#ifdef TOME_TEST_HAVE_ZLIB
#include <zlib.h>

namespace inflateTest {
#endif

using namespace sfx;
using namespace sfxtest;

namespace {

TInflateResult Inflate(const std::string& stream, std::string& out)
{
    TMemorySource source(stream);
    TStringSink sink;
    const TInflateResult r = InflateEntry(source, sink);
    out = sink.bytes;
    return r;
}

// A source that hands out one byte at a time.
class TDripSource : public TZipSource {
public:
    explicit TDripSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    size_t ReadSome(uint8_t* buffer, size_t capacity) override
    {
        if (m_pos >= m_bytes.size() || capacity == 0)
            return 0;
        buffer[0] = static_cast<uint8_t>(m_bytes[m_pos++]);
        return 1;
    }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

#ifdef TOME_TEST_HAVE_ZLIB
std::string Deflate(const std::string& data, int level, int strategy)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
#endif

} // namespace

TEST(Inflate, HandMadeBlocks)
{
    std::string out;
    // A stored final block "abc".
    EXPECT_EQ(Inflate(std::string("\x01\x03\x00\xfc\xff" "abc", 8), out), TInflateResult::irOk);
    EXPECT_EQ(out, "abc");
    // An empty stored block then a fixed block with nothing but the end code.
    EXPECT_EQ(Inflate(std::string("\x00\x00\x00\xff\xff\x03\x00", 7), out), TInflateResult::irOk);
    EXPECT_EQ(out, "");
    // LEN and NLEN disagree.
    EXPECT_EQ(Inflate(std::string("\x01\x03\x00\xfc\xfe" "abc", 8), out), TInflateResult::irBadData);
    // Block type 3.
    EXPECT_EQ(Inflate(std::string("\x07", 1), out), TInflateResult::irBadData);
    // Nothing at all, and a stored block cut short.
    EXPECT_EQ(Inflate("", out), TInflateResult::irTruncated);
    EXPECT_EQ(Inflate(std::string("\x01\x03\x00\xfc\xff" "a", 6), out), TInflateResult::irTruncated);
    // A fixed block whose first match reaches before the start.
    // (fixed: final=1 type=01, length code 257 (0000001), distance code 0 (00000))
    EXPECT_EQ(Inflate(std::string("\x03\x02\x00", 3), out), TInflateResult::irBadData);
}

#ifdef TOME_TEST_HAVE_ZLIB
TEST(Inflate, EveryBlockKindFromZlib)
{
    const std::string mixed = MixedBytes(400000, 21);
    std::string runs(100000, 'x');
    runs.append("ab").append(70000, 'y');
    struct {
        const char* label;
        const std::string& data;
        int level;
        int strategy;
    } cases[] = {
        {"dynamic", mixed, 9, Z_DEFAULT_STRATEGY},
        {"fixed", mixed, 6, Z_FIXED},
        {"stored", mixed, 0, Z_DEFAULT_STRATEGY},
        {"huffman only", mixed, 6, Z_HUFFMAN_ONLY},
        {"runs", runs, 9, Z_RLE},
        {"long matches", runs, 9, Z_DEFAULT_STRATEGY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string stream = Deflate(c.data, c.level, c.strategy);
        std::string out;
        EXPECT_EQ(Inflate(stream, out), TInflateResult::irOk);
        EXPECT_TRUE(out == c.data);
        // The same through a source that gives one byte at a time.
        TDripSource drip(stream);
        TStringSink sink;
        EXPECT_EQ(InflateEntry(drip, sink), TInflateResult::irOk);
        EXPECT_TRUE(sink.bytes == c.data);
    }
}

TEST(Inflate, TruncatedStreamsEndWithoutHanging)
{
    const std::string data = MixedBytes(60000, 22);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        const std::string stream = Deflate(data, 6, strategy);
        for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(5), stream.size() / 3, stream.size() - 3,
                           stream.size() - 1}) {
            std::string out;
            EXPECT_NE(Inflate(stream.substr(0, cut), out), TInflateResult::irOk) << cut;
            EXPECT_LE(out.size(), data.size());
            EXPECT_EQ(out, data.substr(0, out.size())) << "only good bytes before the cut";
        }
    }
    // Filler of one-bits would decode as literal 255 in a fixed block for ever.
    const std::string fixed = Deflate(std::string(5000, '\xff'), 6, Z_FIXED);
    std::string out;
    EXPECT_EQ(Inflate(fixed.substr(0, 3), out), TInflateResult::irTruncated);
}

TEST(Inflate, RandomDamageNeverCrashes)
{
    const std::string data = MixedBytes(50000, 23);
    const std::string stream = Deflate(data, 9, Z_DEFAULT_STRATEGY);
    std::mt19937 rng(3);
    for (int round = 0; round < 2000; ++round) {
        std::string bad = stream;
        const int flips = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < flips; ++i)
            bad[rng() % bad.size()] ^= static_cast<char>(1u << (rng() % 8));
        std::string out;
        Inflate(bad, out);
        // A bad stream may decode to anything, but only to so much.
        EXPECT_LT(out.size(), size_t(50) << 20);
    }
    for (int round = 0; round < 500; ++round) {
        std::string out;
        Inflate(RandomBytes(1 + rng() % 3000, static_cast<unsigned>(round)), out);
    }
}
#endif

} // namespace inflateTest
