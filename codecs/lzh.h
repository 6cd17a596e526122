#pragma once
#include "platform/Errors.h"

#include <cstdint>
#include <functional>

// Raised by the LZHUF coder.
class ElzhException : public ETomeError {
public:
    using ETomeError::ETomeError;
};

// LZHUF: LZSS over a 4096-byte ring buffer (look-ahead 60, threshold 2,
// the first 4036 bytes preset to blanks) with one adaptive Huffman tree of
// 314 leaves for characters and match lengths, and fixed codes for the
// upper 6 bits of a match position. Bits are packed most significant
// first; the last byte is padded with zero bits. The coded stream carries
// no size of its own.
class TLZH {
public:
    // A callback moves up to count bytes and tells how many it moved in
    // done. The coder reads one byte at a time; a read of 0 bytes means the
    // input is exhausted.
    using TReadProc = std::function<void(uint8_t* buffer, int count, int& done)>;
    using TWriteProc = std::function<void(const uint8_t* buffer, int count, int& done)>;

    // Codes the whole input; returns the number of bytes read.
    int64_t Encode(const TWriteProc& write, const TReadProc& read);

    // Produces exactly size bytes (none for a size below 1). A bit stream
    // that ends before them, or a match running past them, raises the size
    // mismatch error; nothing is allocated after the size.
    void Decode(int64_t size, const TWriteProc& write, const TReadProc& read);

    // The fixed position code tables (upper 6 bits of a position).
    static const uint8_t* PositionCodeLengths(); // p_len[64]
    static const uint8_t* PositionCodes();       // p_code[64], left-aligned in 8 bits
    static const uint8_t* PositionDecodeCodes(); // d_code[256]
    static const uint8_t* PositionDecodeLengths(); // d_len[256]
};
