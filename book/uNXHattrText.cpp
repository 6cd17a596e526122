/*
 * Reads and writes the attribute text of an object: a four-byte count, a block of that many bytes,
 * then name=value entries parted by blanks or line ends. TextStart finds where the entries begin,
 * FindEntry scans them, and QuoteValue writes a value so that the scan can read it back; the
 * TNXHoggetto methods are built on these three. SetAttribute replaces the whole stream on each
 * change and keeps the leading block. RefMarks and MarkupMarks stand apart: they list the places
 * in a text where eight-digit hexadecimal numbers are embedded.
 */
#include "book/uNXHattrText.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"

#include <cctype>
#include <exception>

namespace AttrText {

namespace {

const std::string kQuoteEscape = "&quot;";

// A double-quoted value holding both kinds of quote has its double quotes
// written as "&quot;".
void UnescapeQuotes(std::string& value)
{
    for (size_t at = value.find(kQuoteEscape); at != std::string::npos; at = value.find(kQuoteEscape, at + 1))
        value.replace(at, kQuoteEscape.size(), 1, '"');
}

} // namespace

// The count is stored low byte first: the bytes 2, 0, 0, 0 mean that two bytes are skipped and the
// text starts at 6. On failure start is left as it was.
bool TextStart(const std::string& stream, size_t& start)
{
    if (stream.size() < 4)
        return false;
    const uint32_t n = static_cast<uint8_t>(stream[0]) | (static_cast<uint32_t>(static_cast<uint8_t>(stream[1])) << 8)
        | (static_cast<uint32_t>(static_cast<uint8_t>(stream[2])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(stream[3])) << 24);
    // The size is at least 4 here, so the subtraction cannot wrap, whereas adding 4 to a huge
    // count in 32 bits could.
    if (n > stream.size() - 4) // also a negative count
        return false;
    start = 4 + n;
    return true;
}

// Walks the text one byte at a time and stops at the first entry whose name matches. In a=1
// name="x y", asking for "name" gives the value x y with begin 4 and end 14, just past the closing
// quote. The outputs are written only on a match, and begin and end may be null.
bool FindEntry(const std::string& text, size_t from, const std::string& wantedLower, std::string& value,
               size_t* begin, size_t* end)
{
    enum class Quote { None, Double, Single };
    Quote quote = Quote::None;
    std::string name;
    std::string val;
    bool equals = false;
    bool pending = false; // an entry has begun at `entryStart`
    size_t entryStart = from;
    // Ends the pending pair at `stop`; true when it is the one asked for.
    auto complete = [&](size_t stop) {
        // Only the name read is lowered, so the caller must pass the wanted name in lower case
        // already.
        if (BookText::Lower(name) == wantedLower) {
            value = val;
            if (begin)
                *begin = entryStart;
            if (end)
                *end = stop;
            return true;
        }
        name.clear();
        val.clear();
        equals = false;
        pending = false;
        return false;
    };
    auto add = [&](char c) { (equals ? val : name).push_back(c); };

    size_t i = from;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool separator = c == ' ' || c == '\r' || c == '\n' || c == 0;
        if (quote == Quote::None) {
            if (separator) {
                // A word followed by a separator is an entry even without "=", and its value is
                // then empty.
                if ((equals || !name.empty()) && complete(i))
                    return true;
                pending = false;
                // A zero byte ends the text; entries after it are not looked at.
                if (c == 0)
                    return false;
                ++i;
                while (i < text.size() && static_cast<unsigned char>(text[i]) >= 9
                       && static_cast<unsigned char>(text[i]) <= 32)
                    ++i;
                continue;
            }
            if (!pending) {
                pending = true;
                entryStart = i;
            }
            if (c == '"')
                quote = Quote::Double;
            else if (c == '\'')
                quote = Quote::Single;
            else if (c == '=')
                equals = true;
            else if (c > 31)
                add(static_cast<char>(c));
            ++i;
            continue;
        }
        if ((quote == Quote::Double && c == '"') || (quote == Quote::Single && c == '\'')) {
            // Only double-quoted values are decoded. In single quotes "&quot;" stays as it is,
            // which QuoteValue relies on.
            if (quote == Quote::Double && equals)
                UnescapeQuotes(val);
            quote = Quote::None;
            // A closing quote ends the entry without waiting for a blank, so a="1"b="2" reads as
            // two entries.
            if (complete(i + 1))
                return true;
        } else if (c == ' ' || c == 2 || c == 3 || c > 31) {
            // Blanks stay; the bytes 2 and 3 are the value's line breaks.
            add(static_cast<char>(c));
        }
        ++i;
    }
    // An unquoted value may run up to the end of the text; a bare word there, with no "=", is not
    // taken as an entry.
    return equals && complete(text.size());
}

std::string QuoteValue(const std::string& value)
{
    // A line break inside the value would split the entry when SetAttribute cuts the text into
    // lines, so the value is put on one line first.
    std::string v = BookText::ToOneLine(value);
    // A double-quoted value reads "&quot;" as a quote, so a value that
    // holds that text goes in single quotes when it can.
    if (v.find('"') == std::string::npos && v.find(kQuoteEscape) == std::string::npos)
        return '"' + v + '"';
    if (v.find('\'') == std::string::npos)
        return '\'' + v + '\'';
    // Reached only when single quotes are ruled out as well: it's "x" is written as "it's
    // &quot;x&quot;".
    std::string out = "\"";
    for (char c : v) {
        if (c == '"')
            out += kQuoteEscape;
        else
            out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::vector<TRefMark> RefMarks(const std::string& text, size_t from, const std::string& letters)
{
    std::vector<TRefMark> marks;
    for (size_t i = text.find("!Re", from); i != std::string::npos; i = text.find("!Re", i + 1)) {
        // A mark takes 14 characters: "!Ref", a letter, a colon and eight digits. When this one
        // does not fit, no later one can, so the search ends.
        if (i + 6 + 8 > text.size())
            break;
        if (text[i + 3] != 'f' || text[i + 5] != ':' || letters.find(text[i + 4]) == std::string::npos)
            continue;
        // The position kept is that of the first digit, six characters after the "!", so that a
        // caller can overwrite the number in place.
        marks.push_back({i + 6, static_cast<int32_t>(ParseHex8(text.c_str() + i + 6))});
        // One less than the mark's length, because the loop adds 1: a mark at 10 sets i to 23 and
        // the search goes on at 24.
        i += 6 + 8 - 1;
    }
    return marks;
}

std::vector<TMarkupMark> MarkupMarks(const std::string& markup)
{
    std::vector<TMarkupMark> marks;
    for (size_t i = markup.find("<$"); i != std::string::npos; i = markup.find("<$", i + 2)) {
        // The form is "<$", eight hexadecimal digits and ">", 11 characters in all; anything else
        // that starts with "<$" is passed over.
        if (i + 11 > markup.size() || markup[i + 10] != '>')
            continue;
        bool hex = true;
        for (size_t k = i + 2; k < i + 10 && hex; ++k)
            hex = std::isxdigit(static_cast<unsigned char>(markup[k])) != 0;
        if (hex)
            marks.push_back({i + 2, static_cast<int32_t>(ParseHex8(markup.c_str() + i + 2))});
    }
    return marks;
}

} // namespace AttrText

// --- attribute text of an object ---------------------------------------------------

std::string TNXHoggetto::ReadAttribute(const std::string& name, bool& whole) const
{
    whole = false;
    if (m_type == T(TOggettiHel::custom) || !m_attr)
        return {};
    try {
        const std::string& bytes = m_attr->Bytes();
        size_t start = 0;
        if (!AttrText::TextStart(bytes, start))
            return {};
        const std::string wanted = BookText::Lower(name);
        // The name "allfields" asks for the complete text after the leading block, returned raw;
        // whole tells the caller that this is not a single value.
        if (wanted == "allfields") {
            whole = true;
            return bytes.substr(start);
        }
        std::string value;
        if (AttrText::FindEntry(bytes, start, wanted, value))
            return BookText::FromOneLine(value);
    } catch (const std::exception&) {
        // an unreadable attribute reads as absent
    }
    return {};
}

// An absent attribute and an empty one both give an empty string; HasAttribute tells them apart.
std::string TNXHoggetto::GetAttribute(const std::string& name) const
{
    bool whole = false;
    return ReadAttribute(name, whole);
}

bool TNXHoggetto::HasAttribute(const std::string& name) const
{
    if (m_type == T(TOggettiHel::custom) || !m_attr)
        return false;
    try {
        const std::string& bytes = m_attr->Bytes();
        size_t start = 0;
        std::string value;
        return AttrText::TextStart(bytes, start) && AttrText::FindEntry(bytes, start, BookText::Lower(name), value);
    } catch (const std::exception&) {
        return false;
    }
}

bool TNXHoggetto::SetAttribute(const std::string& name, const std::string& value)
{
    if (m_type == T(TOggettiHel::custom))
        return true;
    const std::string key = BookText::Lower(name);
    const std::string entry = key + "=" + AttrText::QuoteValue(value);
    if (!m_attr || m_attr->Size() < 4) {
        TMemoryStream ms;
        // A count of zero means no leading block, so the entries start right at byte 4.
        ms.WriteInteger(0);
        ms.WriteBytes(entry);
        m_attr = std::make_unique<TMemoryStream>(ms.TakeBytes());
        return true;
    }
    const std::string& bytes = m_attr->Bytes();
    size_t start = 0;
    // With start at the end FindEntry has nothing to scan, so the entry is added after all the old
    // bytes.
    if (!AttrText::TextStart(bytes, start))
        start = bytes.size(); // a header that cannot be read is kept whole

    // The entry that a reader finds is the one replaced, wherever it stands
    // on its line; the rest of the line stays. A new entry goes on a new
    // last line.
    std::string text;
    std::string old;
    size_t begin = 0, end = 0;
    const bool found = AttrText::FindEntry(bytes, start, key, old, &begin, &end);
    if (found)
        text = bytes.substr(start, begin - start) + entry + bytes.substr(end);
    else
        text = bytes.substr(start);
    // Lines may end in CR, LF or both, and a CR LF pair counts as one break; writing them back
    // ends each line with CR LF.
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t stop = i;
        while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        lines.push_back(text.substr(i, stop - i));
        if (stop < text.size() && text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n')
            ++stop;
        i = stop + 1;
    }
    if (!found)
        lines.push_back(entry);

    std::string out = bytes.substr(0, start);
    for (const std::string& line : lines)
        out += line + "\r\n";
    // This frees the stream that bytes refers to, so everything needed from it has to be in out by
    // now.
    m_attr = std::make_unique<TMemoryStream>(std::move(out));
    return true;
}

void TNXHoggetto::WriteAttributes(TStream& stream)
{
    if (m_type == T(TOggettiHel::dbloc)) {
        LoadPropertyList();
        const std::vector<std::string>& p = *m_props;
        // Names and values alternate in the list; the bound i + 1 leaves out a last name that has
        // no value.
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            stream.WriteBytes(p[i] + "=" + AttrText::QuoteValue(p[i + 1]) + "\r\n");
        stream.WriteBytes("_idname=" + AttrText::QuoteValue(GetElementName()) + "\r\n");
    }
    if (m_attr) {
        const std::string& bytes = m_attr->Bytes();
        size_t start = 0;
        // The leading block is not written, only the entries; a header that cannot be read adds
        // nothing.
        if (AttrText::TextStart(bytes, start))
            stream.WriteBytes(bytes.substr(start));
    }
}

std::string TNXHoggetto::GetElementName()
{
    switch (m_type) {
    case 13: case 20: case 21: case 22: {
        const std::string name = BookText::Lower(GetName());
        // A nameless control is told apart by its number: control 7 becomes "element7". For type
        // 23 the word is "formstart", while type 16 can return an empty name.
        return name.empty() ? "element" + std::to_string(GetControlNumber()) : name;
    }
    case 16:
        return GetAttribute("name");
    case 23: {
        const std::string name = GetAttribute("name");
        return name.empty() ? "formstart" + std::to_string(GetControlNumber()) : name;
    }
    default:
        return {};
    }
}
