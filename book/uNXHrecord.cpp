/*
 * Reads and writes numbers, names and raw bytes at any offset of the fixed record buffer, and
 * tells where each object type keeps its blobs. Numbers are put together from single bytes, low
 * byte first, so neither alignment nor the machine's byte order matters. All writes here end in
 * SetByteAt and number reads in ByteAt, which hold the bounds checks; BytesAt copies directly and
 * clamps its own range.
 */
#include "book/uNXHrecord.h"

#include <algorithm>
#include <cstring>

void TObjectRecord::FillRange(int offset, int count, uint8_t value)
{
    for (int i = 0; i < count; ++i)
        SetByteAt(offset + i, value);
}

uint8_t TObjectRecord::ByteAt(int offset) const
{
    if (offset < 0 || offset >= kRecordBufferSize)
        return 0xFF;
    return m_bytes[static_cast<size_t>(offset)];
}

int16_t TObjectRecord::Int16At(int offset) const
{
    return static_cast<int16_t>(ByteAt(offset) | (ByteAt(offset + 1) << 8));
}

int32_t TObjectRecord::Int32At(int offset) const
{
    // Each byte is widened to unsigned first, because shifting a signed int by 24 could run into
    // its sign bit.
    const uint32_t v = static_cast<uint32_t>(ByteAt(offset)) | (static_cast<uint32_t>(ByteAt(offset + 1)) << 8)
        | (static_cast<uint32_t>(ByteAt(offset + 2)) << 16) | (static_cast<uint32_t>(ByteAt(offset + 3)) << 24);
    return static_cast<int32_t>(v);
}

std::string TObjectRecord::NameAt(int offset, int length) const
{
    int n = std::min<int>(ByteAt(offset), length);
    // Keeps the text inside the buffer too: at offset 660 a length byte of 20 is cut to 668 - 660
    // - 1 = 7.
    n = std::max(0, std::min(n, kRecordBufferSize - offset - 1));
    return BytesAt(offset + 1, n);
}

std::string TObjectRecord::BytesAt(int offset, int count) const
{
    std::string out;
    if (offset < 0 || count <= 0)
        return out;
    // A block running over the end is shortened: 100 bytes from offset 600 give 68.
    count = std::min(count, kRecordBufferSize - offset);
    if (count <= 0)
        return out;
    out.assign(reinterpret_cast<const char*>(m_bytes.data()) + offset, static_cast<size_t>(count));
    return out;
}

void TObjectRecord::SetByteAt(int offset, uint8_t v)
{
    if (offset >= 0 && offset < kRecordBufferSize)
        m_bytes[static_cast<size_t>(offset)] = v;
}

void TObjectRecord::SetInt16At(int offset, int16_t v)
{
    const uint16_t u = static_cast<uint16_t>(v);
    SetByteAt(offset, static_cast<uint8_t>(u & 0xFF));
    SetByteAt(offset + 1, static_cast<uint8_t>(u >> 8));
}

void TObjectRecord::SetInt32At(int offset, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        SetByteAt(offset + i, static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

void TObjectRecord::SetNameAt(int offset, int length, const std::string& text)
{
    const int n = std::min<int>(static_cast<int>(text.size()), length);
    SetByteAt(offset, static_cast<uint8_t>(n));
    SetBytesAt(offset + 1, text.substr(0, static_cast<size_t>(n)));
}

void TObjectRecord::SetBytesAt(int offset, const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        SetByteAt(offset + static_cast<int>(i), static_cast<uint8_t>(bytes[i]));
}

TBlobPlaces BlobPlacesOf(uint8_t type)
{
    TBlobPlaces p;
    switch (type) {
    case 0: p = {0, 185, false, 239, 243}; break;
    case 2: case 3: p = {0, 85, false, -1, -1}; break;
    case 5: case 6: p = {0, 174, false, -1, -1}; break;
    // The size is 16 bits wide here; a 32-bit read at 85 would take in byte 88, which is a field
    // of its own.
    case 8: p = {0, 85, true, 58, 62}; break;
    case 9: p = {0, 85, false, -1, -1}; break;
    case 10: p = {0, 5, false, 39, 43}; break;
    case 11: p = {0, 13, false, 20, 24}; break;
    case 12: p = {0, 13, false, 72, 76}; break;
    case 13: p = {0, 13, false, 38, 42}; break;
    // Attributes only: offset 0 of this type holds the main image's id, not a data position.
    case 16: p = {-1, -1, false, 61, 65}; break;
    case 20: p = {0, 13, false, 184, 188}; break;
    case 21: p = {0, 13, false, 452, 456}; break;
    case 22: p = {-1, -1, false, 195, 199}; break;
    case 23: p = {-1, -1, false, 356, 360}; break;
    case 24: p = {0, 13, false, 38, 42}; break;
    // Other types keep the -1 defaults, so HasData and HasAttr are both false.
    default: break;
    }
    return p;
}
