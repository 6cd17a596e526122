/*
 * Reads the code text out of a panel stream and builds a new stream around changed text, carrying
 * the old header over byte for byte; both go through CodeStreamHeader, which checks the length
 * first.
 */
#include "dialogs/uCodeStreamText.h"

#include "platform/Streams.h"

#include <cstdint>
#include <cstring>

namespace {

// The header length and bytes of a stream; false when it has none.
bool CodeStreamHeader(const TMemoryStream* stream, std::string& header)
{
    if (!stream || stream->Size() < 4)
        return false;
    const std::string& bytes = stream->Bytes();
    int32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - 4)
        return false;
    // The header keeps its four length bytes: a length of 3 gives 7 bytes, so the text starts at
    // header.size().
    header = bytes.substr(0, 4 + static_cast<size_t>(length));
    return true;
}

} // namespace

std::string CodeStreamText(const TMemoryStream* stream)
{
    std::string header;
    if (!CodeStreamHeader(stream, header))
        return {};
    std::string text = stream->Bytes().substr(header.size());
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

std::unique_ptr<TMemoryStream> CodeStreamWithText(const TMemoryStream* old, const std::string& text)
{
    std::string header;
    // Without a usable old header, four zero bytes stand for a header of length 0. No ending zero
    // is written; CodeStreamText then reads to the end of the stream.
    if (!CodeStreamHeader(old, header))
        header.assign(4, '\0');
    return std::make_unique<TMemoryStream>(header + text);
}
