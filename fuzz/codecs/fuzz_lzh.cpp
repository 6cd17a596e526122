// Feeds arbitrary bytes to the LZHUF decoder: the first four bytes are the
// size to produce, the rest the bit stream. The decoder must stop with its
// size error when the bits run out, never read past its callbacks' data,
// and never produce more than the size. Small inputs are also coded and
// decoded again.
#include "codecs/LZRW1.h"
#include "codecs/lzh.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 4) {
        int32_t wanted = 0;
        std::memcpy(&wanted, data, 4);
        // Keep a run short: a stream of bits can ask for up to 60 bytes a bit.
        wanted %= 1 << 20;
        size_t at = 4;
        int64_t produced = 0;
        TLZH lzh;
        try {
            lzh.Decode(
                wanted,
                [&](const uint8_t*, int count, int& done) {
                    produced += count;
                    done = count;
                },
                [&](uint8_t* buffer, int count, int& done) {
                    done = 0;
                    while (done < count && at < size)
                        buffer[done++] = data[at++];
                });
            if (produced != (wanted > 0 ? wanted : 0))
                __builtin_trap();
        } catch (const ElzhException&) {
            if (produced > wanted)
                __builtin_trap();
        }

        // The same bits behind a tagged header.
        std::string stream("!HZL", 4);
        stream.append(reinterpret_cast<const char*>(&wanted), 4);
        stream.append(reinterpret_cast<const char*>(data) + 4, size - 4);
        try {
            (void)Tlzrw1::DecompressBytes(stream);
        } catch (const ETomeError&) {
        }
    }

    if (size <= 4096) {
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        const std::string packed = Tlzrw1::CompressBytes(bytes, TCompressMode::Good);
        if (Tlzrw1::DecompressBytes(packed) != bytes)
            __builtin_trap();
    }
    return 0;
}
