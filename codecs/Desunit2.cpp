/*
 * Implements DES with one byte for each bit, which turns the permutations into plain table
 * lookups. SetupKey expands the first 8 key characters into 16 round keys of 48 bits in m_subKeys,
 * with m_c and m_d as its working halves. EncipherBlock and DecipherBlock both run Crypt on
 * WorkBlock and differ in the order of the round keys. The round keys must be in place before a
 * block is processed; the base class sees to that and to the chaining.
 */
#include "codecs/Desunit2.h"

#include <cstring>

namespace {

// The standard tables; entries are 1-based bit numbers.
const uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of the initial permutation: that one moves bit 58 to place 1, and entry 58 here is
// 1, which takes it back.
const uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};

// Widens 32 bits to 48 as eight groups of six whose outer bits are shared with the neighbouring
// groups, wrapping round between 32 and 1.
const uint8_t kExpansion[48] = {
    32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9,
    8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

const uint8_t kPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25};

// The first 28 entries fill m_c and the other 28 fill m_d. Multiples of 8, the parity bits, do not
// occur.
const uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
    10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
    14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};

// Picks 48 of the 56 bits: entries up to 28 refer to m_c, higher ones to m_d.
const uint8_t kPC2[48] = {
    14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
    23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The steps add up to 28, so both halves are back at their starting position after the last round.
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

const uint8_t kSBoxes[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}};

void BytesToBits(const uint8_t* bytes, uint8_t* bits, int count)
{
    for (int i = 0; i < count; ++i)
        bits[i] = uint8_t((bytes[i / 8] >> (7 - i % 8)) & 1);
}

void BitsToBytes(const uint8_t* bits, uint8_t* bytes, int count)
{
    // The bits are ORed in, so the old bytes must be cleared first. The count has to be a multiple
    // of 8, or a last partial byte would keep its old bits.
    std::memset(bytes, 0, size_t(count / 8));
    for (int i = 0; i < count; ++i)
        bytes[i / 8] = uint8_t(bytes[i / 8] | (bits[i] << (7 - i % 8)));
}

void RotateLeft(uint8_t* half, int by)
{
    // Rotating in place would overwrite bits that are still to be read. With a step of 1, the bit
    // at index 0 ends up at index 27.
    uint8_t tmp[28];
    for (int i = 0; i < 28; ++i)
        tmp[i] = half[(i + by) % 28];
    std::memcpy(half, tmp, 28);
}

} // namespace

TDES::TDES()
{
    BlockSize = 8;
}

TDES::~TDES()
{
    volatile uint8_t* k = &m_subKeys[0][0];
    for (size_t i = 0; i < sizeof m_subKeys; ++i)
        k[i] = 0;
    volatile uint8_t* c = m_c;
    volatile uint8_t* d = m_d;
    for (int i = 0; i < 28; ++i) {
        c[i] = 0;
        d[i] = 0;
    }
}

void TDES::SetupKey()
{
    // BytesToBits below reads 8 bytes whatever the length of the key; characters after the eighth
    // have no effect.
    if (m_key.size() < 8)
        throw ECryptoError("DES : the key must have at least 8 characters");
    uint8_t keyBits[64];
    BytesToBits(reinterpret_cast<const uint8_t*>(m_key.data()), keyBits, 64);
    for (int i = 0; i < 28; ++i) {
        m_c[i] = keyBits[kPC1[i] - 1];
        m_d[i] = keyBits[kPC1[i + 28] - 1];
    }
    std::memset(keyBits, 0, sizeof keyBits);
    for (int round = 0; round < 16; ++round) {
        RotateLeft(m_c, kShifts[round]);
        RotateLeft(m_d, kShifts[round]);
        for (int i = 0; i < 48; ++i) {
            // Entry 41 gives bit 40, which is m_d[12].
            const int bit = kPC2[i] - 1;
            m_subKeys[round][i] = bit < 28 ? m_c[bit] : m_d[bit - 28];
        }
    }
}

void TDES::Crypt(bool decipher)
{
    uint8_t block[64], lr[64];
    BytesToBits(WorkBlock, block, 64);
    for (int i = 0; i < 64; ++i)
        lr[i] = block[kInitialPermutation[i] - 1];
    uint8_t* left = lr;
    uint8_t* right = lr + 32;
    for (int round = 0; round < 16; ++round) {
        const uint8_t* key = m_subKeys[decipher ? 15 - round : round];
        uint8_t expanded[48];
        for (int i = 0; i < 48; ++i)
            expanded[i] = uint8_t(right[kExpansion[i] - 1] ^ key[i]);
        uint8_t sOut[32];
        for (int box = 0; box < 8; ++box) {
            const uint8_t* e = expanded + box * 6;
            // The outer two of the six bits choose the row and the inner four the column: 011011
            // gives row 1 and column 13, entry 29 of the box. In the first box that is 5, written
            // out as 0101.
            const int row = (e[0] << 1) | e[5];
            const int col = (e[1] << 3) | (e[2] << 2) | (e[3] << 1) | e[4];
            const uint8_t v = kSBoxes[box][row * 16 + col];
            for (int k = 0; k < 4; ++k)
                sOut[box * 4 + k] = uint8_t((v >> (3 - k)) & 1);
        }
        // The new right half needs the old left one, and the old right half becomes the left, so
        // the result waits here until the left half has been replaced.
        uint8_t newRight[32];
        for (int i = 0; i < 32; ++i)
            newRight[i] = uint8_t(left[i] ^ sOut[kPermutation[i] - 1]);
        std::memcpy(left, right, 32);
        std::memcpy(right, newRight, 32);
    }
    // The halves are exchanged before the final permutation.
    uint8_t preOutput[64];
    // This exchange is what lets the same routine undo itself when the round keys are taken in
    // reverse order.
    std::memcpy(preOutput, right, 32);
    std::memcpy(preOutput + 32, left, 32);
    for (int i = 0; i < 64; ++i)
        block[i] = preOutput[kFinalPermutation[i] - 1];
    BitsToBytes(block, WorkBlock, 64);
}

void TDES::EncipherBlock()
{
    Crypt(false);
}

void TDES::DecipherBlock()
{
    Crypt(true);
}
