/*
 * Enciphers and deciphers 8-byte blocks with Blowfish, each block handled as two big-endian 32-bit
 * halves. SetupKey turns the key into the P-array and S-boxes that all later block work reads, so
 * it has to run before any data is processed. Whole-buffer ECB runs directly from input to output
 * here, while other cases go to TCrypto, with EncipherBlock and DecipherBlock working on WorkBlock
 * in place. The static ECB functions wrap all this for strings.
 */
#include "codecs/Blowunit.h"

#include "codecs/BlowfishTables.h"

#include <cstring>

namespace {

inline uint32_t LoadBE(const uint8_t* p)
{
    // Assembled byte by byte, so the result is the same whatever the byte order of the machine.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

std::string RunECB(const std::string& data, const std::string& key, bool encipher)
{
    // The output has exactly the size of the input; no padding or length is added here.
    std::string out(data.size(), '\0');
    TBlowFish cipher;
    cipher.InputType = TSourceType::SourceByteArray;
    cipher.InputArray = reinterpret_cast<const uint8_t*>(data.data());
    cipher.OutputArray = reinterpret_cast<uint8_t*>(out.data());
    cipher.InputLength = int(data.size());
    cipher.SetKey(key);
    cipher.CipherMode = TCipherMode::ECBMode;
    if (encipher)
        cipher.Encipher(false);
    else
        cipher.Decipher(false);
    return out;
}

} // namespace

TBlowFish::TBlowFish()
    : m_p(new uint32_t[18])
    , m_s(new uint32_t[4][256])
{
    BlockSize = 8;
    std::memcpy(m_p.get(), blowfish_tables::kInitP, sizeof blowfish_tables::kInitP);
    std::memcpy(m_s.get(), blowfish_tables::kInitS, sizeof blowfish_tables::kInitS);
}

TBlowFish::~TBlowFish()
{
    // The tables hold key material.
    volatile uint32_t* p = m_p.get();
    // Writing through a volatile pointer keeps the compiler from dropping these stores to memory
    // that is about to be freed.
    for (int i = 0; i < 18; ++i)
        p[i] = 0;
    volatile uint32_t* s = &m_s[0][0];
    for (int i = 0; i < 4 * 256; ++i)
        s[i] = 0;
}

inline uint32_t TBlowFish::F(uint32_t x) const
{
    // The additions wrap modulo 2^32 and mix with the XOR in this fixed order; regrouping them
    // would change the cipher.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void TBlowFish::EncipherHalves(uint32_t& left, uint32_t& right) const
{
    const uint32_t* P = m_p.get();
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; i += 2) {
        l ^= P[i];
        r ^= F(l);
        r ^= P[i + 1];
        l ^= F(r);
    }
    l ^= P[16];
    r ^= P[17];
    // The halves leave crossed over, which lets DecipherHalves undo this with the same round
    // structure.
    left = r;
    right = l;
}

void TBlowFish::DecipherHalves(uint32_t& left, uint32_t& right) const
{
    const uint32_t* P = m_p.get();
    uint32_t l = left, r = right;
    // The same rounds with the subkeys backwards: 17 down to 2 in the loop, then 1 and 0.
    for (int i = 17; i > 1; i -= 2) {
        l ^= P[i];
        r ^= F(l);
        r ^= P[i - 1];
        l ^= F(r);
    }
    l ^= P[1];
    r ^= P[0];
    left = r;
    right = l;
}

void TBlowFish::SetupKey()
{
    std::string key = m_key; // working copy, wiped below
    const size_t n = key.size();
    if (n < size_t(kMinKeyLength) || n > size_t(kMaxKeyLength)) {
        WipeBytes(key);
        throw ECryptoError("Blowfish : the key must have from 8 to 65 characters");
    }
    // Starts again from the initial tables, so that nothing of an earlier key mixes into this one.
    std::memcpy(m_p.get(), blowfish_tables::kInitP, sizeof blowfish_tables::kInitP);
    std::memcpy(m_s.get(), blowfish_tables::kInitS, sizeof blowfish_tables::kInitS);

    // The key repeats to fill 72 bytes: with 16 characters, P[4] takes characters 0 to 3 again.
    size_t at = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word = (word << 8) | uint8_t(key[at]);
            at = (at + 1) % n;
        }
        m_p[size_t(i)] ^= word;
    }
    WipeBytes(key);

    // Each result feeds the next call, which already uses the entries replaced so far, so the
    // order of these 521 encipherments is fixed.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncipherHalves(l, r);
        m_p[size_t(i)] = l;
        m_p[size_t(i + 1)] = r;
    }
    for (int box = 0; box < 4; ++box) {
        for (int i = 0; i < 256; i += 2) {
            EncipherHalves(l, r);
            m_s[box][i] = l;
            m_s[box][i + 1] = r;
        }
    }
}

void TBlowFish::EncipherBlock()
{
    uint32_t l = LoadBE(WorkBlock), r = LoadBE(WorkBlock + 4);
    EncipherHalves(l, r);
    StoreBE(WorkBlock, l);
    StoreBE(WorkBlock + 4, r);
}

void TBlowFish::DecipherBlock()
{
    uint32_t l = LoadBE(WorkBlock), r = LoadBE(WorkBlock + 4);
    DecipherHalves(l, r);
    StoreBE(WorkBlock, l);
    StoreBE(WorkBlock + 4, r);
}

// ECB runs straight over the buffers; the other modes go block by block
// through the work block.
void TBlowFish::EncipherData()
{
    // Lengths that are not whole blocks, such as 12, and missing buffers also go to the base
    // class.
    if (CipherMode != TCipherMode::ECBMode || InputLength <= 0 || InputLength % 8 != 0 || !InputArray || !OutputArray) {
        TCrypto::EncipherData();
        return;
    }
    for (int i = 0; i < InputLength; i += 8) {
        // Both halves are read before either is written, so input and output may be the same
        // buffer.
        uint32_t l = LoadBE(InputArray + i), r = LoadBE(InputArray + i + 4);
        EncipherHalves(l, r);
        StoreBE(OutputArray + i, l);
        StoreBE(OutputArray + i + 4, r);
    }
}

void TBlowFish::DecipherData()
{
    if (CipherMode != TCipherMode::ECBMode || InputLength <= 0 || InputLength % 8 != 0 || !InputArray || !OutputArray) {
        TCrypto::DecipherData();
        return;
    }
    for (int i = 0; i < InputLength; i += 8) {
        uint32_t l = LoadBE(InputArray + i), r = LoadBE(InputArray + i + 4);
        DecipherHalves(l, r);
        StoreBE(OutputArray + i, l);
        StoreBE(OutputArray + i + 4, r);
    }
}

std::string TBlowFish::EncipherECB(const std::string& data, const std::string& key)
{
    return RunECB(data, key, true);
}

std::string TBlowFish::DecipherECB(const std::string& data, const std::string& key)
{
    return RunECB(data, key, false);
}
