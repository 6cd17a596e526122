/*
 * Packs a byte stream with a 4096-byte sliding window and an adaptive Huffman code, and unpacks it
 * again. Encode keeps the window in Dictionary, whose search trees find the longest earlier match,
 * and sends a character or a length symbol through EncodeChar, followed for a match by
 * EncodePosition. Decode mirrors this with DecodeChar and DecodePosition and copies from its own
 * window. Both sides update the same Huffman tree after each symbol and start from the same window
 * of spaces, so any change to one side's order of steps must be made on the other.
 */
#include "codecs/lzh.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int N = 4096;        // ring buffer
constexpr int F = 60;          // look-ahead
constexpr int THRESHOLD = 2;   // longest length coded as characters
constexpr int NIL = N;         // empty tree link
// Symbols 0..255 are characters; 256..313 are match lengths 3..60, coded as length + 253.
constexpr int N_CHAR = 256 - THRESHOLD + F; // 314 leaves
constexpr int T = N_CHAR * 2 - 1;           // 627 nodes
constexpr int R = T - 1;                    // root
constexpr unsigned MAX_FREQ = 0x8000;

const char* const kNoMemory = "LZH : Cannot get memory for dictionary tables";
const char* const kLzhSizeMismatch = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";

// The position code: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and
// 16 of 8, assigned in increasing order; the decode tables map every byte
// to the code that prefixes it.
struct PositionTables {
    // pLen and pCode are indexed by the upper 6 bits of a position, with the code left-aligned in
    // its byte; dCode and dLen are indexed by the next 8 coded bits.
    uint8_t pLen[64];
    uint8_t pCode[64];
    uint8_t dCode[256];
    uint8_t dLen[256];

    PositionTables()
    {
        static const int counts[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
        int index = 0;
        unsigned code = 0; // left-aligned in 8 bits
        for (const auto& c : counts) {
            for (int k = 0; k < c[1]; ++k) {
                pLen[index] = uint8_t(c[0]);
                pCode[index] = uint8_t(code);
                // A code of n bits prefixes 2^(8 - n) byte values. Index 0 gets code 0x00 and
                // bytes 0..31, index 1 gets 0x20 and bytes 32..47. The spans add up to 256, so
                // every decode entry is set.
                const unsigned span = 1u << (8 - c[0]);
                for (unsigned b = code; b < code + span; ++b) {
                    dCode[b] = uint8_t(index);
                    dLen[b] = uint8_t(c[0]);
                }
                code += span;
                ++index;
            }
        }
    }
};

const PositionTables& Tables()
{
    // Built on the first call and shared by all later ones.
    static const PositionTables tables;
    return tables;
}

// The adaptive Huffman tree shared by characters and match lengths.
struct Huffman {
    unsigned freq[T + 1];
    int prnt[T + N_CHAR]; // parents of nodes; prnt[T + c] is the leaf node of symbol c
    int son[T];           // first child of a node, or T + symbol for a leaf

    // Gives every symbol a count of 1 in nodes 0..313, then pairs neighbours into parents up to
    // the root at 626.
    void Start()
    {
        for (int i = 0; i < N_CHAR; ++i) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        int i = 0;
        for (int j = N_CHAR; j <= R; ++j, i += 2) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
        }
        // Larger than any real count, so the search in Update stops here at the latest.
        freq[T] = 0xFFFF; // sentinel
        // A parent of 0 ends the climb in Update.
        prnt[R] = 0;
    }

    // Halves the frequencies and builds the tree again.
    void Reconstruct()
    {
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (son[i] >= T) {
                // Rounding up keeps a count of 1 at 1, so no leaf drops to zero. Leaves keep their
                // relative order, which stays sorted after halving.
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                ++j;
            }
        }
        for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
            const unsigned f = freq[i] + freq[i + 1];
            freq[n] = f;
            // Looks for the last node not above f and inserts the new parent behind it. f exceeds
            // both children's counts, so the children are never shifted.
            int k = n - 1;
            while (f < freq[k])
                --k;
            ++k;
            std::memmove(&freq[k + 1], &freq[k], sizeof(freq[0]) * size_t(n - k));
            freq[k] = f;
            std::memmove(&son[k + 1], &son[k], sizeof(son[0]) * size_t(n - k));
            son[k] = i;
        }
        // The insertions moved nodes, so the parent links are derived again from son.
        for (int i = 0; i < T; ++i) {
            const int k = son[i];
            if (k >= T)
                prnt[k] = i;
            else
                prnt[k] = prnt[k + 1] = i;
        }
    }

    // Counts one more occurrence of symbol c and keeps the tree ordered.
    void Update(int c)
    {
        // Rebuilds before counting, which keeps the root from passing MAX_FREQ and codes well
        // inside the 64 bits EncodeChar collects.
        if (freq[R] == MAX_FREQ)
            Reconstruct();
        c = prnt[c + T];
        do {
            const unsigned k = ++freq[c];
            int l = c + 1;
            // The order is broken, so the node trades places with the last one whose count is
            // below k. Counts 3, 3, 3, 5 with the first raised to 4 become 3, 3, 4, 5.
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                --l;
                freq[c] = freq[l];
                freq[l] = k;

                // Only the subtrees swap; the parent links of both slots stay. An internal node
                // has two children to redirect, a leaf just its symbol entry.
                const int i = son[c];
                prnt[i] = l;
                if (i < T)
                    prnt[i + 1] = l;
                const int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T)
                    prnt[j + 1] = c;
                son[c] = j;
                c = l;
            }
            c = prnt[c];
        } while (c != 0);
    }
};

// The binary search trees of the encoder over the ring buffer.
struct Dictionary {
    // The first F - 1 bytes are repeated past the end, so a comparison of F bytes can start at any
    // position without wrapping.
    uint8_t text[N + F - 1];
    int lson[N + 1];
    // Entries N + 1 to N + 256 are the tree roots, which have a right child only.
    int rson[N + 257];
    int dad[N + 1];
    int matchPosition = 0;
    int matchLength = 0;

    void Init()
    {
        std::memset(text, 0, sizeof text);
        for (int i = N + 1; i <= N + 256; ++i)
            rson[i] = NIL;
        for (int i = 0; i < N; ++i)
            dad[i] = NIL;
    }

    // Inserts the string at r; keeps the longest match and, among equal
    // lengths, the nearest position.
    void Insert(int r)
    {
        // Starting at 1 sends the first step to the root's right child.
        int cmp = 1;
        const uint8_t* key = &text[r];
        int p = N + 1 + key[0];
        rson[r] = lson[r] = NIL;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson[p] != NIL) {
                    p = rson[p];
                } else {
                    rson[p] = r;
                    dad[r] = p;
                    return;
                }
            } else {
                if (lson[p] != NIL) {
                    p = lson[p];
                } else {
                    lson[p] = r;
                    dad[r] = p;
                    return;
                }
            }
            // Byte 0 is equal for the whole tree, so comparing starts at 1.
            int i = 1;
            for (; i < F; ++i) {
                cmp = int(key[i]) - int(text[p + i]);
                if (cmp != 0)
                    break;
            }
            if (i > THRESHOLD) {
                if (i > matchLength) {
                    // Stored as distance minus 1, across the wrap: r = 10 and p = 4090 give 16 - 1
                    // = 15.
                    matchPosition = ((r - p) & (N - 1)) - 1;
                    matchLength = i;
                    if (matchLength >= F)
                        break;
                }
                if (i == matchLength) {
                    const int c = ((r - p) & (N - 1)) - 1;
                    if (c < matchPosition)
                        matchPosition = c;
                }
            }
        }
        // r replaces p, which matched in full.
        dad[r] = dad[p];
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = r;
        dad[rson[p]] = r;
        if (rson[dad[p]] == p)
            rson[dad[p]] = r;
        else
            lson[dad[p]] = r;
        // Marks p as gone, so a later Delete of it does nothing.
        dad[p] = NIL;
    }

    void Delete(int p)
    {
        if (dad[p] == NIL)
            return;
        int q;
        if (rson[p] == NIL) {
            q = lson[p];
        } else if (lson[p] == NIL) {
            q = rson[p];
        } else {
            // With two children, the replacement is the largest node of the left subtree. If it
            // lies deeper, its own left child first takes its old place.
            q = lson[p];
            if (rson[q] != NIL) {
                do {
                    q = rson[q];
                } while (rson[q] != NIL);
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        dad[q] = dad[p];
        if (rson[dad[p]] == p)
            rson[dad[p]] = q;
        else
            lson[dad[p]] = q;
        dad[p] = NIL;
    }
};

class BitWriter {
public:
    explicit BitWriter(const TLZH::TWriteProc& write) : m_write(write) {}

    // Appends the low count bits of value, most significant first.
    void Put(uint64_t value, int count)
    {
        while (count > 0) {
            // At most 7 bits are pending here, so 32 more fit the 64-bit accumulator.
            const int take = count > 32 ? 32 : count;
            count -= take;
            m_acc = (m_acc << take) | ((value >> count) & ((uint64_t(1) << take) - 1));
            m_bits += take;
            while (m_bits >= 8) {
                m_bits -= 8;
                Emit(uint8_t(m_acc >> m_bits));
            }
            m_acc &= (uint64_t(1) << m_bits) - 1;
        }
    }

    // Pads the last byte with zero bits on the right: pending 101 becomes 0xA0. Without this call
    // up to 7 bits would be lost.
    void Finish()
    {
        if (m_bits > 0)
            Emit(uint8_t(m_acc << (8 - m_bits)));
        m_bits = 0;
        m_acc = 0;
    }

private:
    void Emit(uint8_t b)
    {
        int done = 0;
        m_write(&b, 1, done);
        if (done != 1)
            throw ElzhException("Lzrw1 : Error writing to output stream !");
    }

    const TLZH::TWriteProc& m_write;
    uint64_t m_acc = 0;
    int m_bits = 0;
};

class BitReader {
public:
    explicit BitReader(const TLZH::TReadProc& read) : m_read(read) {}

    int GetBit()
    {
        if (m_bits == 0) {
            m_byte = Fetch();
            m_bits = 8;
        }
        --m_bits;
        return (m_byte >> m_bits) & 1;
    }

    int GetByte()
    {
        int v = 0;
        for (int k = 0; k < 8; ++k)
            v = (v << 1) | GetBit();
        return v;
    }

private:
    unsigned Fetch()
    {
        uint8_t b = 0;
        int done = 0;
        if (!m_exhausted)
            m_read(&b, 1, done);
        if (done != 1) {
            // The coded bits end before the promised bytes.
            m_exhausted = true;
            throw ElzhException(kLzhSizeMismatch);
        }
        return b;
    }

    const TLZH::TReadProc& m_read;
    unsigned m_byte = 0;
    int m_bits = 0;
    bool m_exhausted = false;
};

struct EncoderState {
    Huffman huff;
    Dictionary dict;
};

struct DecoderState {
    Huffman huff;
    uint8_t text[N];
};

// The arrays come back unset, so Start, and Init for the encoder, must run before use.
template <class S>
std::unique_ptr<S> Allocate()
{
    std::unique_ptr<S> s(new (std::nothrow) S);
    if (!s)
        throw ElzhException(kNoMemory);
    return s;
}

// Climbs from leaf to root and so meets the bits last first; each goes one place higher, which
// puts the root's branch on top, where DecodeChar begins. The tree is updated only after the code
// is sent.
void EncodeChar(Huffman& h, BitWriter& out, int c)
{
    uint64_t code = 0;
    int len = 0;
    int k = h.prnt[c + T];
    do {
        code |= uint64_t(k & 1) << len;
        ++len;
        k = h.prnt[k];
    } while (k != R);
    out.Put(code, len);
    h.Update(c);
}

// Sends the upper 6 bits through the prefix code and the lower 6 as they are. Position 100 has
// index 1 and remainder 36, giving 0010 100100.
void EncodePosition(BitWriter& out, int position)
{
    const PositionTables& t = Tables();
    const int i = position >> 6;
    out.Put(unsigned(t.pCode[i]) >> (8 - t.pLen[i]), t.pLen[i]);
    out.Put(unsigned(position) & 0x3F, 6);
}

int DecodeChar(Huffman& h, BitReader& in)
{
    int c = h.son[R];
    while (c < T) {
        c += in.GetBit();
        c = h.son[c];
    }
    c -= T;
    h.Update(c);
    return c;
}

int DecodePosition(BitReader& in)
{
    const PositionTables& t = Tables();
    // The first 8 bits hold the whole prefix and the start of the low 6 bits, so length - 2 bits
    // are still to come. For 0010 100100 the byte is 0x29, which gives index 1; two more bits
    // complete 36, and 64 + 36 = 100.
    int i = in.GetByte();
    const int upper = int(t.dCode[i]) << 6;
    int extra = t.dLen[i] - 2;
    while (extra-- > 0)
        i = (i << 1) + in.GetBit();
    return upper | (i & 0x3F);
}

} // namespace

int64_t TLZH::Encode(const TWriteProc& write, const TReadProc& read)
{
    std::unique_ptr<EncoderState> state = Allocate<EncoderState>();
    Huffman& huff = state->huff;
    Dictionary& d = state->dict;
    BitWriter out(write);

    bool exhausted = false;
    auto getc = [&](uint8_t& c) -> bool {
        if (exhausted)
            return false;
        int done = 0;
        read(&c, 1, done);
        if (done <= 0) {
            exhausted = true;
            return false;
        }
        return true;
    };

    huff.Start();
    d.Init();
    // s is the slot just past the look-ahead, where the next byte goes: (r + F) modulo N.
    int s = 0;
    int r = N - F;
    std::memset(d.text, ' ', size_t(r));
    int len = 0;
    uint8_t c = 0;
    for (; len < F && getc(c); ++len)
        d.text[r + len] = c;
    int64_t textSize = len;
    // Enters strings of leading spaces, so the first bytes can already match the prefilled window.
    for (int i = 1; i <= F; ++i)
        d.Insert(r - i);
    d.Insert(r);
    do {
        // Near the end of the input, comparisons run into bytes that are not part of it, so the
        // match is cut to what remains.
        if (d.matchLength > len)
            d.matchLength = len;
        if (d.matchLength <= THRESHOLD) {
            d.matchLength = 1;
            EncodeChar(huff, out, d.text[r]);
        } else {
            EncodeChar(huff, out, 255 - THRESHOLD + d.matchLength);
            EncodePosition(out, d.matchPosition);
        }
        // Saved because Insert overwrites matchLength.
        const int lastMatchLength = d.matchLength;
        int i = 0;
        for (; i < lastMatchLength && getc(c); ++i) {
            // The string at s must leave its tree before its first byte is overwritten.
            d.Delete(s);
            d.text[s] = c;
            // Keeps the repeated bytes behind the window equal to its start.
            if (s < F - 1)
                d.text[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            d.Insert(r);
        }
        textSize += i;
        // Input has run out, so the window moves on without new bytes and the look-ahead shrinks.
        // After a match of 5 with 2 bytes read, len drops by 3.
        while (i++ < lastMatchLength) {
            d.Delete(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len)
                d.Insert(r);
        }
    } while (len > 0);
    out.Finish();
    return textSize;
}

void TLZH::Decode(int64_t size, const TWriteProc& write, const TReadProc& read)
{
    if (size <= 0)
        return;
    std::unique_ptr<DecoderState> state = Allocate<DecoderState>();
    Huffman& huff = state->huff;
    uint8_t* text = state->text;
    BitReader in(read);

    auto put = [&](uint8_t b) {
        int done = 0;
        write(&b, 1, done);
        if (done != 1)
            throw ElzhException("Lzrw1 : Error writing to output stream !");
    };

    huff.Start();
    // Must equal the encoder's starting window, since early matches may point into it.
    std::memset(text, ' ', size_t(N - F));
    std::memset(text + (N - F), 0, size_t(F));
    int r = N - F;
    for (int64_t count = 0; count < size;) {
        const int c = DecodeChar(huff, in);
        if (c < 256) {
            put(uint8_t(c));
            text[r++] = uint8_t(c);
            r &= (N - 1);
            ++count;
        } else {
            // Position 0 means the byte just before r.
            const int from = (r - DecodePosition(in) - 1) & (N - 1);
            const int len = c - 255 + THRESHOLD;
            // Checked before copying, so no more than size bytes are written.
            if (len > size - count)
                throw ElzhException(kLzhSizeMismatch);
            for (int k = 0; k < len; ++k) {
                // Copied byte by byte because the source may overlap the bytes being added:
                // distance 1 repeats the last byte.
                const uint8_t b = text[(from + k) & (N - 1)];
                put(b);
                text[r++] = b;
                r &= (N - 1);
            }
            count += len;
        }
    }
}

// These four expose the shared tables, which live until the program ends: 64 entries for the first
// two, 256 for the decode pair.
const uint8_t* TLZH::PositionCodeLengths() { return Tables().pLen; }
const uint8_t* TLZH::PositionCodes() { return Tables().pCode; }
const uint8_t* TLZH::PositionDecodeCodes() { return Tables().dCode; }
const uint8_t* TLZH::PositionDecodeLengths() { return Tables().dLen; }
