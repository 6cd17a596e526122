// Feeds arbitrary bytes to the LZRW1-KH decoder: once as a whole tagged
// stream, once as a single block into a buffer of exactly one chunk. Any
// read or write outside the buffers is a sanitizer report; damaged data
// must only ever raise the decoder's errors.
#include "codecs/LZRW1.h"
#include "codecs/LZRW1KH.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // As a tagged stream (the first four bytes forced to the LZRW1-KH tag
    // half of the time, so that the block parser is reached).
    std::string stream = bytes;
    if (stream.size() >= 4 && (stream[0] & 1))
        std::memcpy(stream.data(), "WRZL", 4);
    try {
        const std::string out = Tlzrw1::DecompressBytes(stream);
        (void)out;
    } catch (const ETomeError&) {
    }

    // As one block, in a heap buffer of exactly the block's length.
    if (size <= size_t(TLZR::kBufferSize)) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
        if (size)
            std::memcpy(block.get(), data, size);
        std::unique_ptr<uint8_t[]> chunk(new uint8_t[TLZR::kChunkSize]);
        TLZR lzr;
        try {
            const int n = lzr.Decompress(block.get(), chunk.get(), int(size), TLZR::kChunkSize);
            if (n < 0 || n > TLZR::kChunkSize)
                __builtin_trap();
        } catch (const ELzrw1KHCompressor&) {
        }
    }

    // Compressing the bytes and expanding them again gives them back.
    if (size <= 3 * size_t(TLZR::kChunkSize)) {
        const std::string packed = Tlzrw1::CompressBytes(bytes, TCompressMode::Fast);
        if (Tlzrw1::DecompressBytes(packed) != bytes)
            __builtin_trap();
    }
    return 0;
}
