/*
 * Turns one chunk into one self-contained block and back. Compress walks the chunk once and codes
 * each position as a run, a match found through the hash table, or a literal, then falls back to a
 * stored copy if the result outgrows the chunk. Decompress looks at the flag byte and replays the
 * items, checking lengths before it copies. Only Compress uses the hash table, so blocks can be
 * expanded in any order.
 */
#include "codecs/LZRW1KH.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kHashSize = 4096;
constexpr int kMaxOffset = 4095;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr int kMinRun = 16;
constexpr int kMaxRun = 4095;
constexpr uint8_t kFlagCompressed = 0x40;
constexpr uint8_t kFlagStored = 0x80;

const char* const kMismatch = "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";

// Needs three readable bytes at s and gives an index of 0..4095. Different triples can share an
// index, which is why Compress compares the bytes of a candidate.
inline unsigned HashOf(const uint8_t* s)
{
    const uint32_t v = ((((uint32_t(s[0]) << 4) ^ s[1]) << 4) ^ s[2]);
    return ((v * 40543u) >> 4) & 0xFFF;
}

} // namespace

TLZR::TLZR()
{
    m_hash.reset(new (std::nothrow) int16_t[kHashSize]);
    if (!m_hash)
        throw ELzrw1KHCompressor("LZRW1KH : no memory for HASH table");
}

TLZR::~TLZR() = default;

uint16_t TLZR::Compress(const uint8_t* source, uint8_t* dest, int length)
{
    if (length < 0 || length > kChunkSize)
        throw ELzrw1KHCompressor("LZRW1KH : chunk too large");
    const int n = length;
    // A position left from an earlier chunk could lie ahead of p and give a negative offset.
    std::fill(m_hash.get(), m_hash.get() + kHashSize, int16_t(-1));

    // Byte 0 is the flag and bytes 1 and 2 are kept for the first control word, so items start at
    // 3.
    dest[0] = kFlagCompressed;
    int controlAt = 1;
    int out = 3;
    int items = 0;
    unsigned control = 0;
    int p = 0;

    // The last pass can start at out == n and add a control word and a run, so dest may be filled
    // up to n + 6 bytes.
    while (p < n && out <= n) {
        if (items == 16) {
            dest[controlAt] = uint8_t(control >> 8);
            dest[controlAt + 1] = uint8_t(control);
            control = 0;
            controlAt = out;
            out += 2;
            items = 0;
        }
        const uint8_t b = source[p];
        const int runLimit = std::min(n - p, kMaxRun);
        int run = 1;
        while (run < runLimit && source[p + run] == b)
            ++run;
        // The largest count, 4095 - 16 = 4079 (0x0FEF), leaves the first 12 bits zero, which the
        // reader sees as offset 0 and takes as a run. A run of 300 is stored as 284: 00 01 1C,
        // then the byte.
        if (run >= kMinRun) {
            const unsigned c = unsigned(run - kMinRun);
            dest[out] = 0;
            dest[out + 1] = uint8_t(c >> 8);
            dest[out + 2] = uint8_t(c);
            dest[out + 3] = b;
            out += 4;
            control = (control << 1) | 1u;
            p += run;
        } else {
            int len = 0;
            int candidate = -1;
            // Fewer than three bytes left: no match can start here, and
            // hashing would read past the chunk.
            if (p + 2 < n) {
                const unsigned h = HashOf(source + p);
                candidate = m_hash[h];
                m_hash[h] = int16_t(p);
                if (candidate != -1 && p - candidate <= kMaxOffset) {
                    const int maxLen = std::min(kMaxMatch, n - p);
                    const uint8_t* a = source + p;
                    const uint8_t* c = source + candidate;
                    while (len < maxLen && a[len] == c[len])
                        ++len;
                }
            }
            if (len >= kMinMatch) {
                // Offset 5 and length 7 give 5 * 16 + 4 = 0x0054. The offset is at least 1, so a
                // match cannot look like a run.
                const unsigned v = unsigned(p - candidate) * 16u + unsigned(len - kMinMatch);
                dest[out] = uint8_t(v >> 8);
                dest[out + 1] = uint8_t(v);
                out += 2;
                control = (control << 1) | 1u;
                p += len;
            } else {
                dest[out++] = b;
                control <<= 1;
                p += 1;
            }
        }
        ++items;
    }
    // The reader takes items from the top bit down, so a partly filled word is moved up: by 13
    // bits after 3 items.
    control <<= (16 - items);
    dest[controlAt] = uint8_t(control >> 8);
    dest[controlAt + 1] = uint8_t(control);

    // Also reached when the loop stopped early, so the copy starts again from the source. An empty
    // chunk ends here too, as out starts at 3, and yields the flag byte alone.
    if (out > n) {
        dest[0] = kFlagStored;
        if (n > 0)
            std::memcpy(dest + 1, source, size_t(n));
        out = n + 1;
    }
    return uint16_t(out);
}

int TLZR::Decompress(const uint8_t* source, uint8_t* dest, int length, int destCapacity)
{
    const int m = length;
    if (m < 2)
        return 0;
    if (source[0] == kFlagStored) {
        if (m - 1 > destCapacity)
            throw ELzrw1KHCompressor(kMismatch);
        std::memcpy(dest, source + 1, size_t(m - 1));
        return m - 1;
    }
    if (m < 3)
        throw ELzrw1KHCompressor(kMismatch);

    unsigned control = (unsigned(source[1]) << 8) | source[2];
    int bitsLeft = 16;
    int pos = 3;
    int out = 0;
    while (pos < m) {
        if (bitsLeft == 0) {
            if (pos + 2 > m)
                throw ELzrw1KHCompressor(kMismatch);
            control = (unsigned(source[pos]) << 8) | source[pos + 1];
            pos += 2;
            bitsLeft = 16;
            // Without this check a block ending in a control word would make the literal branch
            // read past its end.
            if (pos >= m)
                break;
        }
        const bool copyItem = (control & 0x8000u) != 0;
        control <<= 1;
        --bitsLeft;
        if (!copyItem) {
            if (out >= destCapacity)
                throw ELzrw1KHCompressor(kMismatch);
            dest[out++] = source[pos++];
            continue;
        }
        if (pos + 2 > m)
            throw ELzrw1KHCompressor(kMismatch);
        const int offset = (int(source[pos]) << 4) | (source[pos + 1] >> 4);
        if (offset != 0) {
            const int len = (source[pos + 1] & 0x0F) + kMinMatch;
            pos += 2;
            if (offset > out || len > destCapacity - out)
                throw ELzrw1KHCompressor(kMismatch);
            uint8_t* to = dest + out;
            const uint8_t* from = to - offset;
            // memcpy needs separate ranges. With an offset shorter than the length, the forward
            // loop rereads bytes it has just written: offset 1 and length 5 repeat the previous
            // byte five times.
            if (offset >= len) {
                std::memcpy(to, from, size_t(len));
            } else {
                for (int k = 0; k < len; ++k)
                    to[k] = from[k];
            }
            out += len;
        } else {
            if (pos + 4 > m)
                throw ELzrw1KHCompressor(kMismatch);
            const int count = ((int(source[pos + 1]) << 8) | source[pos + 2]) + kMinRun;
            if (count > destCapacity - out)
                throw ELzrw1KHCompressor(kMismatch);
            std::memset(dest + out, source[pos + 3], size_t(count));
            out += count;
            pos += 4;
        }
    }
    return out;
}
