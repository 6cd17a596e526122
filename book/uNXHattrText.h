#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The attribute text of an object's attribute stream: int32 n, an n-byte
// header block, then entries name="value", name='value' or name=value
// separated by blanks, CR, LF or NUL.
namespace AttrText {

// Where the text after the header starts; false when the stream is too
// short or its header runs past its end.
bool TextStart(const std::string& stream, size_t& start);

// Scans the text from `from` for the first entry whose name, lowered,
// is `wantedLower`; its value (stored line breaks kept as bytes 2 and 3)
// goes to `value`, and where the entry stands to `begin` and `end`.
bool FindEntry(const std::string& text, size_t from, const std::string& wantedLower, std::string& value,
               size_t* begin = nullptr, size_t* end = nullptr);

// The value as written into an entry, quotes included. Line breaks are
// kept as the bytes 2 and 3. A double quote in the value would end the
// entry early and let the rest of the value read as further entries, so
// such a value is enclosed in single quotes, or, when it holds both kinds
// of quote, its double quotes are written as "&quot;", which FindEntry
// reads back as a quote inside double quotes (a value holding the text
// "&quot;" itself therefore goes in single quotes when it can).
std::string QuoteValue(const std::string& value);

// The reference marks "!RefI:", "!RefL:", "!RefP:" and "!RefF:" followed
// by 8 hexadecimal digits; `digits` is where the digits start.
struct TRefMark {
    size_t digits;
    int32_t id;
};
// The marks of the given letters (any of "ILPF") in the text from `from`.
std::vector<TRefMark> RefMarks(const std::string& text, size_t from, const std::string& letters);

// The "<$" marks of page markup ("<$" + 8 hexadecimal digits + ">").
struct TMarkupMark {
    size_t digits;
    int32_t id;
};
std::vector<TMarkupMark> MarkupMarks(const std::string& markup);

} // namespace AttrText
