/*
 * Turns book text into UTF-8 and hexadecimal text into bytes. For text, the character set name
 * first becomes a code page number, which then decides the route: single-byte pages go byte by
 * byte through a cached table, while multi-byte pages are filtered first and converted in one
 * call. The tables are the only shared state; they are built on first use under a lock and kept
 * until the program ends.
 */
#include "convert/uNXHexp_charset.h"

#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "platform/AsciiText.h"

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

namespace {

using ByteTable = std::array<std::string, 256>;

// Pages outside this set get no lookup in Utf8Table, so their bytes from 128 up are taken as the
// code points of the same number.
bool IsSingleBytePage(int codePage)
{
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

// The UTF-8 text of every byte of a single-byte page (Latin-1 for page 0 and
// for numbers that name no page of ours), built once per page.
const ByteTable& Utf8Table(int codePage)
{
    // The lock covers finding and building a table. Callers read the returned reference after it
    // is released, which works because a finished table is never changed or removed, and the
    // unique_ptr keeps its address fixed while the map grows.
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<ByteTable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = tables[codePage];
    if (!slot) {
        slot = std::make_unique<ByteTable>();
        for (int b = 0; b < 256; ++b) {
            uint16_t cp = static_cast<uint16_t>(b);
            if (b >= 128 && IsSingleBytePage(codePage)) {
                // With page 1252, byte 0x80 is U+20AC and is stored as the three bytes E2 82 AC.
                // An undefined byte, or a character beyond 16 bits, becomes U+FFFD.
                const auto byte = static_cast<unsigned char>(b);
                const char32_t ch = platform::CodePageByteToUnicode(byte, codePage);
                cp = platform::CodePageByteDefined(byte, codePage) && ch <= 0xFFFF ? static_cast<uint16_t>(ch)
                                                                                     : 0xFFFD;
            }
            (*slot)[static_cast<size_t>(b)] = EncodeUtf8(cp);
        }
    }
    return *slot;
}

bool IsDroppedControl(unsigned char c)
{
    return c < 32 && c != 9 && c != 10 && c != 13;
}

} // namespace

std::string EncodeUtf8(uint16_t codePoint)
{
    std::string out;
    // The ranges choose one, two or three bytes: 0xE9 is below 0x800 and gives 0xC0 + 3 and 0x80 +
    // 0x29, that is C3 A9.
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 + (codePoint >> 6));
        out += static_cast<char>(0x80 + (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 + (codePoint >> 12));
        out += static_cast<char>(0x80 + ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 + (codePoint & 0x3F));
    }
    return out;
}

int CodePageOfCharSet(const std::string& charSetName)
{
    const std::string name = tome::text::asciiLower(charSetName);
    if (name == "iso-8859-1")
        return 1252;
    const size_t at = name.find("windows-");
    if (at == std::string::npos)
        return 0;
    // The number after the name's first eight characters.
    const std::string digits = name.size() > 8 ? name.substr(8) : std::string();
    // At most nine digits are accepted, so the sum below stays under 1,000,000,000 and cannot
    // overflow an int.
    if (digits.empty() || digits.size() > 9)
        return 0;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

void TextToUtf8(std::string& text, const std::string& charSetName)
{
    const int codePage = CodePageOfCharSet(charSetName);
    const bool multiByte = platform::IsMultiByteCodePage(codePage);
    // The pointer is null for a multi-byte page; the loop below then copies every kept byte and
    // never reaches the table.
    const ByteTable* table = multiByte ? nullptr : &Utf8Table(codePage);

    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // Starts outside a tag. After a "<" that is never closed, control bytes are kept to the end of
    // the text.
    bool inTag = false;
    for (unsigned char c : text) {
        if (!inTag && c == '<')
            inTag = true;
        else if (inTag && c == '>')
            inTag = false;
        else if (!inTag && IsDroppedControl(c))
            continue;
        // A double-byte page converts all kept bytes at once below (its
        // trail bytes may be ASCII letters, never "<" or ">").
        if (multiByte || c < 128)
            out += static_cast<char>(c);
        else
            out += (*table)[c];
    }
    if (multiByte)
        out = platform::MultiByteToUtf8(out, codePage);
    text = std::move(out);
}

void TitleToUtf8(std::string& text, const std::string& charSetName)
{
    // With both brackets replaced one for one, TextToUtf8 never enters a tag, so control bytes are
    // dropped throughout the title.
    for (char& c : text)
        if (c == '<' || c == '>')
            c = '-';
    TextToUtf8(text, charSetName);
}

int HexCharValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // An invalid character looks the same as "0" here, so a caller that must tell them apart has
    // to test first, as HexTextToBinary does with isHex.
    return 0;
}

int HexPairValue(const char* twoChars)
{
    return 16 * HexCharValue(twoChars[0]) + HexCharValue(twoChars[1]);
}

void HexTextToBinary(TMemoryStream& source, TMemoryStream& dest)
{
    const char* data = source.Memory();
    const size_t size = static_cast<size_t>(source.Size());
    size_t pos = static_cast<size_t>(source.Position());
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    // Moves past carriage returns (each with a line feed that follows it).
    auto skipBreaks = [&] {
        while (pos < size && data[pos] == '\r') {
            ++pos;
            if (pos < size && data[pos] == '\n')
                ++pos;
        }
    };

    std::string bytes;
    // From "4", a carriage return, a line feed and "1}", the loop joins 4 and 1 into byte 0x41 and
    // stops at "}". A line feed without a carriage return before it also ends the data.
    for (;;) {
        skipBreaks();
        if (pos >= size || !isHex(data[pos]))
            break;
        const char high = data[pos++];
        skipBreaks();
        if (pos >= size || !isHex(data[pos]))
            break; // the digit without its partner is dropped
        const char low = data[pos++];
        bytes += static_cast<char>(16 * HexCharValue(high) + HexCharValue(low));
    }
    source.SetPosition(static_cast<int64_t>(pos));
    // Moves to the end first, so bytes already in the destination are kept wherever its position
    // stood.
    dest.Seek(0, TSeekOrigin::soEnd);
    dest.WriteBytes(bytes);
}
