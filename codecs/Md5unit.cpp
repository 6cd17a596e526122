/*
 * Computes MD5 digests piece by piece. TMD5Context holds the running state: Update passes whole
 * 64-byte blocks to Blocks and buffers the remainder, and Final pads, writes the digest and
 * resets. TMD5::ComputeDigest drives one such context over a file, a string or a byte array.
 * MD5Digest and MD5FileDigest return the 16 raw bytes in a string, which MD5ToHex turns into text.
 * How the input is split between Update calls does not change the result.
 */
#include "codecs/Md5unit.h"

#include "platform/Errors.h"
#include "platform/Streams.h"

#include <cstring>
#include <memory>

namespace {

// s must be 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Builds the word byte by byte, so neither the host's byte order nor the alignment of p matters:
// 78 56 34 12 gives 0x12345678.
inline uint32_t loadLE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void storeLE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Takes the bits of y where x is 1 and those of z where x is 0.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The two terms never share a set bit, so adding them equals OR-ing them.
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements, so it needs braces as the body of an if or a loop. Callers rotate the
// register names from step to step instead of moving the values.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
    a += f(b, c, d) + (x) + (t);         \
    a = rotl(a, s) + (b)

} // namespace

void TMD5Context::Reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_length = 0;
    // Old bytes may stay in m_buffer, because this count of zero hides them.
    m_buffered = 0;
}

// Runs four rounds of 16 steps over count consecutive blocks. The state is loaded once and stored
// after the last block; in between, a to d carry it from block to block.
void TMD5Context::Blocks(const uint8_t* p, size_t count)
{
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (; count > 0; --count, p += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = loadLE(p + 4 * i);
        // Added back after the rounds, which chains this block to those before it.
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        // The second round takes the words in steps of 5 from word 1, modulo 16: 1, 6, 11, 0 and
        // so on.
        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // The third round steps by 3 from word 5: 5, 8, 11, 14, 1.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // The fourth round steps by 7 from word 0: 0, 7, 14, 5.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    m_state[0] = a;
    m_state[1] = b;
    m_state[2] = c;
    m_state[3] = d;
}

// Between calls m_buffered stays below 64. With 10 bytes waiting, a piece of 200 gives 54 to
// complete the buffered block, 128 that are digested in place as two blocks, and 18 that wait in
// the buffer.
void TMD5Context::Update(const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_length += length;
    if (m_buffered > 0) {
        const size_t take = std::min(length, 64 - m_buffered);
        std::memcpy(m_buffer + m_buffered, p, take);
        m_buffered += take;
        p += take;
        length -= take;
        if (m_buffered < 64)
            return;
        Blocks(m_buffer, 1);
        m_buffered = 0;
    }
    if (length >= 64) {
        Blocks(p, length / 64);
        p += length & ~size_t(63);
        length &= 63;
    }
    if (length > 0) {
        std::memcpy(m_buffer, p, length);
        m_buffered = length;
    }
}

void TMD5Context::Final(uint8_t digest[16])
{
    // Taken before padding, because Update counts the padding in m_length too.
    const uint64_t bits = m_length * 8;
    uint8_t pad[72] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8-byte length: 10 waiting bytes get 46
    // more, while 60 get 60 and spill into another block. The result is 1 to 64, so the 0x80 mark
    // is always written.
    const size_t padLen = (m_buffered < 56) ? 56 - m_buffered : 120 - m_buffered;
    Update(pad, padLen);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i)
        len[i] = uint8_t(bits >> (8 * i));
    // Completes the last block, so m_state is final before it is copied out.
    Update(len, 8);
    for (int i = 0; i < 4; ++i)
        storeLE(digest + 4 * i, m_state[i]);
    Reset();
}

// The digest is copied out only at the end, so a file error leaves OutputArray untouched.
void TMD5::ComputeDigest()
{
    uint8_t digest[16];
    TMD5Context ctx;
    switch (InputType) {
    case TSourceType::SourceFile: {
        TFileStream file(InputFilePath, TFileStream::fmOpenRead);
        // Pieces of 64 KiB: a multiple of the block size, so the result is the
        // same as with any other piece size.
        constexpr int64_t piece = 65536;
        auto buffer = std::make_unique<uint8_t[]>(piece);
        for (;;) {
            const int64_t n = file.Read(buffer.get(), piece);
            if (n <= 0)
                break;
            ctx.Update(buffer.get(), static_cast<size_t>(n));
        }
        // A read that stops before the end is a failing disk, not the end.
        if (file.Position() < file.Size())
            throw EReadError("Error de lectura del archivo " + InputFilePath);
        break;
    }
    case TSourceType::SourceString:
        // Overwrites the caller's InputLength with the string's size.
        InputLength = static_cast<int64_t>(InputString.size());
        ctx.Update(InputString.data(), InputString.size());
        break;
    case TSourceType::SourceByteArray:
        // A null array or a length of zero or less feeds nothing and gives the digest of empty
        // input.
        if (InputLength > 0 && InputArray)
            ctx.Update(InputArray, static_cast<size_t>(InputLength));
        break;
    }
    ctx.Final(digest);
    // With no output buffer the digest is computed and dropped.
    if (OutputArray)
        std::memcpy(OutputArray, digest, 16);
}

std::string MD5Digest(const std::string& bytes)
{
    uint8_t digest[16];
    TMD5Context ctx;
    ctx.Update(bytes.data(), bytes.size());
    ctx.Final(digest);
    // The explicit length matters, as a digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), 16);
}

std::string MD5FileDigest(const std::string& fileName)
{
    uint8_t digest[16];
    TMD5 md5;
    md5.InputType = TSourceType::SourceFile;
    md5.InputFilePath = fileName;
    md5.OutputArray = digest;
    md5.ComputeDigest();
    return std::string(reinterpret_cast<const char*>(digest), 16);
}

std::string MD5ToHex(const std::string& digest)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    // unsigned char keeps bytes from 0x80 up positive, so both indexes stay within 0..15: 0x9F
    // gives "9f".
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}
