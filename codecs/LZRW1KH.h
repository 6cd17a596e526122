#pragma once
#include "platform/Errors.h"

#include <cstdint>
#include <memory>

// Raised by the LZRW1-KH block engine.
class ELzrw1KHCompressor : public ETomeError {
public:
    using ETomeError::ETomeError;
};

// The LZRW1-KH block compressor: one chunk of at most 32768 bytes becomes
// one block (flag byte 0x40 compressed or 0x80 stored, then 16-bit
// big-endian control words each governing 16 items: literals, 2-byte
// matches of 3..18 bytes up to 4095 back, 4-byte runs of 16..4095 bytes).
// Blocks are independent: the hash table is reset for every chunk.
class TLZR {
public:
    static constexpr int kChunkSize = 32768;
    // Size of an I/O buffer: a chunk, its flag byte and the few bytes a
    // block may run over the chunk length before it is stored instead.
    static constexpr int kBufferSize = 32784;

    // Raises "LZRW1KH : no memory for HASH table" when the table cannot be had.
    TLZR();
    ~TLZR();
    TLZR(const TLZR&) = delete;
    TLZR& operator=(const TLZR&) = delete;

    // Compresses length bytes (0..32768) of source into dest, which holds
    // at least kBufferSize bytes. Returns the block length (at most length + 1).
    uint16_t Compress(const uint8_t* source, uint8_t* dest, int length);

    // Expands a block of length bytes into dest, which holds destCapacity
    // bytes. Returns the chunk length. Damaged blocks (an offset before the
    // start of the output, items running past the block or past
    // destCapacity) raise ELzrw1KHCompressor; nothing outside the two
    // buffers is ever read or written.
    int Decompress(const uint8_t* source, uint8_t* dest, int length, int destCapacity = kChunkSize);

private:
    std::unique_ptr<int16_t[]> m_hash; // 4096 chunk positions, -1 = empty
};
