// The DEFLATE decoder (raw streams as zip entries carry them).
//
// Codes are decoded through two-level lookup tables: the first level
// indexes 9 bits for literals/lengths and 6 bits for distances (7 and 5 for
// the fixed tables, 7 for the code-length codes); longer codes continue in
// a sub-table. Bits are kept in a 64-bit buffer, least significant first.
// Output goes into a window that keeps the last 32768 bytes for matches;
// each 32768 new bytes are handed to the sink.
//
// When the compressed bytes run out, the buffer is topped up with one-bits
// and every decoded symbol checks that it used none of them: a truncated
// stream ends with irTruncated instead of decoding filler forever.
#include "uSFXderzip.h"

#include <cstring>
#include <mutex>

namespace sfx {

namespace {

// One table entry. op: 0 literal (val = byte); 16 | n: a length or
// distance base in val with n extra bits; 32: end of block; 64: invalid;
// 1..15: link to a sub-table at val indexed by op more bits.
struct TCode {
    uint8_t op;
    uint8_t bits;
    uint16_t val;
};

constexpr uint8_t kOpBase = 16;
constexpr uint8_t kOpEnd = 32;
constexpr uint8_t kOpInvalid = 64;

inline bool IsLink(TCode c) { return c.op != 0 && (c.op & (kOpBase | kOpEnd | kOpInvalid)) == 0; }

// Indexed by symbol minus 257. Symbol 266 has base 13 and one extra bit, so it stands for length
// 13 or 14.
const uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol. Symbol 4 has base 5 and one extra bit, giving 5 or 6; the last
// symbol reaches 24577 + 8191 = 32768, exactly the window size.
const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the lengths of its code-length codes. Those not sent
// stay 0, meaning unused.
const uint8_t kClOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum TTableKind { tkCodeLengths, tkLiterals, tkDistances };

TCode MakeCode(TTableKind kind, unsigned sym, unsigned bits)
{
    // Starts out invalid, so literal symbols 286 and 287 and distance symbols 30 and 31 occupy
    // their share of the code space but are refused when met. bits is what the reader drops at
    // this level: the whole length, or the part beyond root in a sub-table.
    TCode c{kOpInvalid, static_cast<uint8_t>(bits), 0};
    switch (kind) {
    case tkCodeLengths:
        c.op = 0;
        c.val = static_cast<uint16_t>(sym);
        break;
    case tkLiterals:
        if (sym < 256) {
            c.op = 0;
            c.val = static_cast<uint16_t>(sym);
        } else if (sym == 256) {
            c.op = kOpEnd;
        } else if (sym < 286) {
            c.op = static_cast<uint8_t>(kOpBase | kLenExtra[sym - 257]);
            c.val = kLenBase[sym - 257];
        }
        break;
    case tkDistances:
        if (sym < 30) {
            c.op = static_cast<uint8_t>(kOpBase | kDistExtra[sym]);
            c.val = kDistBase[sym];
        }
        break;
    }
    return c;
}

// Huffman codes arrive with their most significant bit first, while the bit buffer holds the first
// bit at position 0. Table indexes are therefore reversed: the three-bit code 110 becomes 011.
unsigned Reverse(unsigned code, unsigned len)
{
    unsigned r = 0;
    for (unsigned i = 0; i < len; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Builds the canonical Huffman table for n code lengths. False for an
// over-subscribed set, an incomplete one (except a single one-bit code,
// which a stream with one distance may carry) or a table that would not
// fit in capacity entries.
bool BuildTable(const uint8_t* lens, unsigned n, TTableKind kind, unsigned root, TCode* table, unsigned capacity)
{
    unsigned count[16] = {0};
    for (unsigned i = 0; i < n; ++i)
        count[lens[i]]++;
    // Length 0 marks an unused symbol and must not take part in the code space sums.
    count[0] = 0;
    unsigned maxLen = 15;
    while (maxLen >= 1 && count[maxLen] == 0)
        --maxLen;
    const unsigned primary = 1u << root;
    const TCode invalid{kOpInvalid, 0, 0};
    for (unsigned i = 0; i < primary; ++i)
        table[i] = invalid;
    // The first level has just been filled with invalid entries, so a block that has no distance
    // codes but uses one is still refused.
    if (maxLen == 0)
        return kind == tkDistances; // a block of literals only needs no distance code

    // left is the number of free codes at the current length. Lengths 1, 2, 2 leave 1 and then 0,
    // a complete set; three codes of length 1 give 2 - 3 = -1, which is too many.
    int left = 1;
    for (unsigned len = 1; len <= 15; ++len) {
        left <<= 1;
        left -= static_cast<int>(count[len]);
        if (left < 0)
            return false;
    }
    if (left > 0 && (kind == tkCodeLengths || maxLen != 1))
        return false;

    // offs[len] is the first place in sorted for codes of that length. Visiting the symbols in
    // rising order then sorts them by length and, within a length, by symbol, which is the
    // canonical order the loop below relies on.
    unsigned offs[17] = {0};
    for (unsigned len = 1; len < 16; ++len)
        offs[len + 1] = offs[len] + count[len];
    uint16_t sorted[320];
    for (unsigned sym = 0; sym < n; ++sym)
        if (lens[sym])
            sorted[offs[lens[sym]]++] = static_cast<uint16_t>(sym);

    unsigned remaining[16];
    std::memcpy(remaining, count, sizeof remaining);
    unsigned used = primary;
    unsigned code = 0, idx = 0;
    int curPrefix = -1;
    unsigned subBase = 0, subBits = 0;
    for (unsigned len = 1; len <= maxLen; ++len, code <<= 1) {
        for (unsigned k = 0; k < count[len]; ++k, ++code) {
            const unsigned sym = sorted[idx++];
            const unsigned rev = Reverse(code, len);
            if (len <= root) {
                const TCode c = MakeCode(kind, sym, len);
                // A short code leaves the upper index bits open, so it is repeated in each slot
                // whose low bits match. With root 7, a two-bit code reversed to 01 fills slots 1,
                // 5, 9 and so on up to 125.
                for (unsigned j = rev; j < primary; j += 1u << len)
                    table[j] = c;
            } else {
                const unsigned prefix = rev & (primary - 1);
                // In canonical order, codes that share their first root bits follow one another,
                // so comparing with the last prefix is enough to know when a new sub-table starts.
                if (static_cast<int>(prefix) != curPrefix) {
                    subBits = len - root;
                    int room = 1 << subBits;
                    // Widens the sub-table until the codes still to be placed can fill it. With
                    // root 9, one code of length 10 and two of length 11 remaining, room goes 2 -
                    // 1 = 1, doubles to 2, and the table ends up with four slots.
                    while (subBits + root < maxLen) {
                        room -= static_cast<int>(remaining[subBits + root]);
                        if (room <= 0)
                            break;
                        ++subBits;
                        room <<= 1;
                    }
                    // Checked before anything is written to the sub-table, so the caller's array
                    // is not overrun.
                    if (used + (1u << subBits) > capacity)
                        return false;
                    subBase = used;
                    used += 1u << subBits;
                    for (unsigned j = 0; j < (1u << subBits); ++j)
                        table[subBase + j] = invalid;
                    table[prefix] = TCode{static_cast<uint8_t>(subBits), static_cast<uint8_t>(root),
                                          static_cast<uint16_t>(subBase)};
                    curPrefix = static_cast<int>(prefix);
                }
                const TCode c = MakeCode(kind, sym, len - root);
                for (unsigned j = rev >> root; j < (1u << subBits); j += 1u << (len - root))
                    table[subBase + j] = c;
            }
            // Keeps the count of codes not yet placed, from which the next sub-table is sized.
            remaining[len]--;
        }
    }
    return true;
}

constexpr unsigned kLitRoot = 9, kDistRoot = 6, kClRoot = 7;
constexpr unsigned kFixedLitRoot = 7, kFixedDistRoot = 5;
constexpr unsigned kLitCapacity = 2048, kDistCapacity = 2048;

struct TFixedTables {
    TCode lit[kLitCapacity];
    TCode dist[kDistCapacity];
};

// Built on first use and then shared, read-only, by the decoders. All 288 and 32 lengths are
// described although the last two symbols of each set are invalid, because only with them is the
// code complete enough for BuildTable to accept.
const TFixedTables& FixedTables()
{
    static TFixedTables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        uint8_t lens[288];
        for (unsigned i = 0; i < 144; ++i) lens[i] = 8;
        for (unsigned i = 144; i < 256; ++i) lens[i] = 9;
        for (unsigned i = 256; i < 280; ++i) lens[i] = 7;
        for (unsigned i = 280; i < 288; ++i) lens[i] = 8;
        BuildTable(lens, 288, tkLiterals, kFixedLitRoot, tables.lit, kLitCapacity);
        uint8_t dl[32];
        std::memset(dl, 5, sizeof dl);
        BuildTable(dl, 32, tkDistances, kFixedDistRoot, tables.dist, kDistCapacity);
    });
    return tables;
}

constexpr size_t kWindow = 32768;
constexpr size_t kInSize = 32768;

class TInflater {
public:
    // The source and sink are held by reference and must outlive the object. The 512 spare bytes
    // take a match that starts just below 2 * kWindow: up to 258 bytes, plus at most 7 that the
    // eight-byte copy writes beyond its end.
    TInflater(TZipSource& source, TZipSink& sink)
        : m_source(source), m_sink(sink), m_win(new uint8_t[2 * kWindow + 512]), m_in(new uint8_t[kInSize])
    {
    }

    TInflateResult Run();

private:
    // ------------------------------------------------------------ input
    bool FillInput()
    {
        if (m_srcDone)
            return false;
        // Unread bytes move to the front, so they join the new ones without a gap and an
        // eight-byte load can span two reads of the source.
        const size_t keep = m_inEnd - m_inPos;
        std::memmove(m_in.get(), m_in.get() + m_inPos, keep);
        m_inPos = 0;
        m_inEnd = keep;
        while (m_inEnd < kInSize) {
            const size_t got = m_source.ReadSome(m_in.get() + m_inEnd, kInSize - m_inEnd);
            if (got == 0) {
                m_srcDone = true;
                break;
            }
            m_inEnd += got;
        }
        // True when new bytes arrived, even if the source came to its end during the same call.
        return m_inEnd > keep;
    }

    // Tops the bit buffer up to at least 56 bits.
    inline void Refill()
    {
        if (m_inEnd - m_inPos >= 8) {
            uint64_t v;
            std::memcpy(&v, m_in.get() + m_inPos, 8);
            // Bits above m_count may already hold a copy of these same input bytes from the load
            // before; or-ing them in again changes nothing.
            m_bits |= v << m_count;
            // Advances by the whole bytes that fit. With 10 bits held, (63 - 10) >> 3 is 6 bytes,
            // and 10 | 56 is 58, which is 10 + 48.
            m_inPos += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        SlowRefill();
    }

    void SlowRefill()
    {
        // Refill is called again only with 8 bytes at hand, so it takes its fast path and the two
        // do not keep calling each other. Past this point the source is finished and fewer than 8
        // bytes remain.
        if (!m_srcDone && FillInput() && m_inEnd - m_inPos >= 8) {
            Refill();
            return;
        }
        while (m_count <= 56) {
            uint64_t b;
            if (m_inPos < m_inEnd) {
                b = m_in[m_inPos++];
            } else {
                b = 0xFF;
                // Filler lies above the real bits, so counting it is enough for Overrun. With 3
                // filler bytes and 20 bits left, 20 < 24 shows that 4 filler bits were used.
                ++m_padBytes;
            }
            m_bits |= b << m_count;
            m_count += 8;
        }
    }

    inline unsigned Peek(unsigned n) const { return static_cast<unsigned>(m_bits & ((1ull << n) - 1)); }
    inline void Drop(unsigned n)
    {
        m_bits >>= n;
        m_count -= n;
    }
    inline unsigned Take(unsigned n)
    {
        const unsigned v = Peek(n);
        Drop(n);
        return v;
    }
    // True when a bit of the one-bit filler has been used.
    inline bool Overrun() const { return m_padBytes != 0 && m_count < m_padBytes * 8; }

    // ----------------------------------------------------------- output
    void Flush()
    {
        if (m_outPos > m_flushed)
            m_sink.Put(m_win.get() + m_flushed, m_outPos - m_flushed);
        m_flushed = m_outPos;
    }
    inline void MakeRoom()
    {
        // Leaves m_outPos below 2 * kWindow, so the caller can write one match or two literals
        // without another check. Flushing must come before the move, which overwrites the front;
        // the last 32768 bytes stay because a distance can reach that far.
        if (m_outPos >= 2 * kWindow) {
            Flush();
            std::memmove(m_win.get(), m_win.get() + m_outPos - kWindow, kWindow);
            m_outPos = kWindow;
            m_flushed = kWindow;
        }
    }

    TInflateResult StoredBlock();
    TInflateResult DynamicTables();
    TInflateResult Codes(const TCode* lit, unsigned litRoot, const TCode* dist, unsigned distRoot);

    TZipSource& m_source;
    TZipSink& m_sink;
    std::unique_ptr<uint8_t[]> m_win;
    std::unique_ptr<uint8_t[]> m_in;
    size_t m_inPos = 0, m_inEnd = 0;
    bool m_srcDone = false;
    unsigned m_padBytes = 0;
    uint64_t m_bits = 0;
    unsigned m_count = 0;
    // Bytes from m_flushed up to m_outPos are decoded but not yet handed to the sink; those before
    // m_flushed are kept only for matches.
    size_t m_outPos = 0, m_flushed = 0;
    TCode m_lit[kLitCapacity];
    TCode m_dist[kDistCapacity];
};

TInflateResult TInflater::Run()
{
    TInflateResult result = TInflateResult::irOk;
    for (;;) {
        Refill();
        const unsigned final = Take(1);
        const unsigned type = Take(2);
        // Tested before the type is used: filler bits would read as type 3 and report a truncated
        // stream as bad data.
        if (Overrun()) {
            result = TInflateResult::irTruncated;
            break;
        }
        if (type == 0) {
            result = StoredBlock();
        } else if (type == 1) {
            const TFixedTables& f = FixedTables();
            result = Codes(f.lit, kFixedLitRoot, f.dist, kFixedDistRoot);
        } else if (type == 2) {
            result = DynamicTables();
            if (result == TInflateResult::irOk)
                result = Codes(m_lit, kLitRoot, m_dist, kDistRoot);
        } else {
            result = TInflateResult::irBadData;
        }
        if (result != TInflateResult::irOk || final)
            break;
    }
    // Also runs after an error, so the sink receives what was decoded up to then. An exception
    // from the sink passes straight through Run to the caller.
    Flush();
    return result;
}

TInflateResult TInflater::StoredBlock()
{
    // Input enters the buffer in whole bytes, so m_count & 7 is what remains of the current byte.
    // With 45 bits held, 5 are dropped and 40 stay.
    Drop(m_count & 7);
    Refill();
    const unsigned len = Take(16);
    const unsigned nlen = Take(16);
    if (Overrun())
        return TInflateResult::irTruncated;
    // The second field is the complement of the first: a length of 5 must come with 0xFFFA.
    if (len != (~nlen & 0xFFFF))
        return TInflateResult::irBadData;
    size_t left = len;
    // Bytes already loaded into the bit buffer have passed m_inPos, so they must be taken from
    // here before the input array is read directly.
    while (left > 0 && m_count >= 8) {
        MakeRoom();
        m_win[m_outPos++] = static_cast<uint8_t>(Take(8));
        if (Overrun())
            return TInflateResult::irTruncated;
        --left;
    }
    if (left == 0)
        return TInflateResult::irOk;
    // The buffer holds no whole byte now; what lies above its count is a
    // look-ahead copy of the input, which is read directly from here on.
    m_bits = 0;
    m_count = 0;
    // Filler is added only once the input is used up, so with bytes still owed there is nothing
    // left to read.
    if (m_padBytes)
        return left ? TInflateResult::irTruncated : TInflateResult::irOk;
    while (left > 0) {
        if (m_inPos == m_inEnd && !FillInput())
            return TInflateResult::irTruncated;
        MakeRoom();
        size_t n = std::min(left, m_inEnd - m_inPos);
        // MakeRoom left at least one free byte below 2 * kWindow. Stopping there keeps the copy
        // out of the spare margin and lets the next round flush and slide.
        n = std::min(n, 2 * kWindow - m_outPos);
        std::memcpy(m_win.get() + m_outPos, m_in.get() + m_inPos, n);
        m_outPos += n;
        m_inPos += n;
        left -= n;
    }
    return TInflateResult::irOk;
}

TInflateResult TInflater::DynamicTables()
{
    Refill();
    const unsigned hlit = Take(5) + 257;
    const unsigned hdist = Take(5) + 1;
    const unsigned hclen = Take(4) + 4;
    if (hlit > 286 || hdist > 30)
        return TInflateResult::irBadData;
    uint8_t clLens[19] = {0};
    for (unsigned i = 0; i < hclen; ++i) {
        // After the 14 header bits at least 42 remain, enough for 14 lengths; up to 19 may follow,
        // so a refill can be needed on the way.
        if (m_count < 3)
            Refill();
        clLens[kClOrder[i]] = static_cast<uint8_t>(Take(3));
    }
    if (Overrun())
        return TInflateResult::irTruncated;
    TCode cl[1u << kClRoot];
    // These lengths have three bits and so are at most 7, the root size. The table needs no
    // sub-tables, and the loop below can look up without testing for links.
    if (!BuildTable(clLens, 19, tkCodeLengths, kClRoot, cl, 1u << kClRoot))
        return TInflateResult::irBadData;

    uint8_t lens[286 + 30];
    const unsigned total = hlit + hdist;
    unsigned i = 0;
    while (i < total) {
        Refill();
        const TCode c = cl[Peek(kClRoot)];
        if (c.op == kOpInvalid)
            return TInflateResult::irBadData;
        Drop(c.bits);
        const unsigned sym = c.val;
        unsigned rep = 0;
        uint8_t value = 0;
        if (sym < 16) {
            lens[i++] = static_cast<uint8_t>(sym);
        } else if (sym == 16) {
            // Symbol 16 repeats the length before it, so it cannot come first.
            if (i == 0)
                return TInflateResult::irBadData;
            value = lens[i - 1];
            rep = 3 + Take(2);
        } else if (sym == 17) {
            rep = 3 + Take(3);
        } else {
            rep = 11 + Take(7);
        }
        if (Overrun())
            return TInflateResult::irTruncated;
        if (rep) {
            // Literal and distance lengths form one sequence, so a run may cross from the first
            // set into the second, but not past the end of both.
            if (i + rep > total)
                return TInflateResult::irBadData;
            std::memset(lens + i, value, rep);
            i += rep;
        }
    }
    // hlit is at least 257, so this element has been set. Without a code for symbol 256 the block
    // would have no way to end.
    if (lens[256] == 0)
        return TInflateResult::irBadData;
    if (!BuildTable(lens, hlit, tkLiterals, kLitRoot, m_lit, kLitCapacity))
        return TInflateResult::irBadData;
    if (!BuildTable(lens + hlit, hdist, tkDistances, kDistRoot, m_dist, kDistCapacity))
        return TInflateResult::irBadData;
    return TInflateResult::irOk;
}

// The roots must be those the tables were built with. One Refill per round is enough: a code of 15
// bits, 5 extra bits, a distance code of 15 and 13 extra bits make 48, below the 56 guaranteed.
TInflateResult TInflater::Codes(const TCode* lit, unsigned litRoot, const TCode* dist, unsigned distRoot)
{
    const uint64_t litMask = (1ull << litRoot) - 1;
    const uint64_t distMask = (1ull << distRoot) - 1;
    uint8_t* const win = m_win.get();
    for (;;) {
        MakeRoom();
        Refill();
        TCode c = lit[m_bits & litMask];
        if (IsLink(c)) {
            Drop(litRoot);
            // The first-level entry holds the start of the sub-table in val and its index width in
            // op; the bits of the entry found there count only the part after the root.
            c = lit[c.val + Peek(c.op)];
        }
        Drop(c.bits);
        if (c.op == 0) {
            if (Overrun())
                return TInflateResult::irTruncated;
            win[m_outPos++] = static_cast<uint8_t>(c.val);
            // A second literal often follows within the bits at hand.
            if (m_count >= 15) {
                TCode c2 = lit[m_bits & litMask];
                // Anything but a direct literal is left in the buffer undropped, and the next
                // round decodes it from the start.
                if (c2.op == 0) {
                    Drop(c2.bits);
                    if (Overrun())
                        return TInflateResult::irTruncated;
                    win[m_outPos++] = static_cast<uint8_t>(c2.val);
                }
            }
            continue;
        }
        if (c.op & kOpBase) {
            const unsigned len = c.val + Take(c.op & 15);
            TCode d = dist[m_bits & distMask];
            if (IsLink(d)) {
                Drop(distRoot);
                d = dist[d.val + Peek(d.op)];
            }
            Drop(d.bits);
            if (!(d.op & kOpBase)) {
                // Filler can itself look like an invalid code, so truncation is ruled out before
                // the data is called bad.
                if (Overrun())
                    return TInflateResult::irTruncated;
                return TInflateResult::irBadData;
            }
            const size_t distance = d.val + Take(d.op & 15);
            if (Overrun())
                return TInflateResult::irTruncated;
            // A match may not reach back before the first output byte. Once the window has slid,
            // m_outPos is at least 32768 and no distance can exceed it.
            if (distance > m_outPos)
                return TInflateResult::irBadData;
            uint8_t* out = win + m_outPos;
            const uint8_t* from = out - distance;
            uint8_t* const end = out + len;
            // From a distance of 8 on, each eight-byte block reads only bytes already written.
            // Closer matches overlap: distance 1 repeats a single byte, and 2 to 7 go byte by byte
            // so that new output can be read again, as when distance 2 turns "ab" into "ababab".
            if (distance >= 8) {
                do {
                    std::memcpy(out, from, 8);
                    out += 8;
                    from += 8;
                } while (out < end);
            } else if (distance == 1) {
                std::memset(out, *from, len);
            } else {
                while (out < end)
                    *out++ = *from++;
            }
            m_outPos += len;
            continue;
        }
        if (Overrun())
            return TInflateResult::irTruncated;
        if (c.op & kOpEnd)
            return TInflateResult::irOk;
        return TInflateResult::irBadData;
    }
}

} // namespace

TInflateResult InflateEntry(TZipSource& source, TZipSink& sink)
{
    // Kept on the heap because the object carries both dynamic tables, 4096 entries of 4 bytes or
    // 16 KiB, which would weigh on a small stack.
    auto inflater = std::make_unique<TInflater>(source, sink);
    return inflater->Run();
}

void CopyStoredEntry(TZipSource& source, TZipSink& sink)
{
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kInSize]);
    for (;;) {
        // A short read is passed on as it is; only 0 ends the copy. If the sink raises, the buffer
        // is freed on the way out.
        const size_t got = source.ReadSome(buffer.get(), kInSize);
        if (got == 0)
            break;
        sink.Put(buffer.get(), got);
    }
}

} // namespace sfx
