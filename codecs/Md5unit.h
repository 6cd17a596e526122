#pragma once
#include "codecs/SourceType.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The MD5 message digest (RFC 1321) of a file, a byte array or a string.

// Incremental MD5: feed any number of pieces, then take the 16 bytes.
class TMD5Context {
public:
    TMD5Context() { Reset(); }
    void Reset();
    void Update(const void* data, size_t length);
    // Pads, writes the 16 digest bytes (A, B, C, D little-endian) and resets.
    void Final(uint8_t digest[16]);

private:
    void Blocks(const uint8_t* data, size_t count);

    uint32_t m_state[4];
    uint64_t m_length = 0;    // bytes fed so far
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
};

class TMD5 {
public:
    TSourceType InputType = TSourceType::SourceByteArray;
    std::string InputFilePath;          // UTF-8 path
    std::string InputString;
    int64_t InputLength = 0;            // bytes of InputArray
    const uint8_t* InputArray = nullptr;
    uint8_t* OutputArray = nullptr;     // the caller's 16-byte result buffer

    // Digests the input chosen by InputType into OutputArray. File errors
    // raise EFOpenError / EReadError. Inputs of any length are digested
    // in pieces, as files are.
    void ComputeDigest();
};

// The 16 digest bytes of a byte text.
std::string MD5Digest(const std::string& bytes);
// The 16 digest bytes of a file.
std::string MD5FileDigest(const std::string& fileName);
// 32 lower-case hexadecimal digits of 16 digest bytes.
std::string MD5ToHex(const std::string& digest);
