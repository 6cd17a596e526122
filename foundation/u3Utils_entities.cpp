/*
 * Turns HTML entities into characters and markup characters into entities, for text ranges and for
 * whole streams. Decoding goes through decodeRange and the markup encoding through encodeMarkup,
 * while the two single-character escapes have loops of their own. The functions that change a
 * stream take a full copy of its content, convert that and write the result back from position 0.
 */
#include "foundation/u3Utils_entities.h"

#include "foundation/uHtmlEntity.h"
#include "platform/Streams.h"

#include <algorithm>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the entity "&" + name (+ ";") at p when the text there is that
// name in any case; 0 otherwise.
size_t markupEntityLength(const char* p, const char* end, const char* name)
{
    // Only the text is lowered, so name has to be given in lower case. This is a prefix match:
    // "&AMP;" gives 5, "&amp" gives 4, and "&ampere" also gives 4, leaving "ere" as plain text.
    const char* q = p + 1;
    for (const char* n = name; *n; ++n, ++q)
        if (q >= end || lower(*q) != *n)
            return 0;
    if (q < end && *q == ';')
        ++q;
    return static_cast<size_t>(q - p);
}

struct MarkupOutput {
    char ampersand, greater, less;
};

std::string decodeRange(const char* p, const char* end, const MarkupOutput& out)
{
    std::string result;
    if (!p || !end || end <= p)
        return result;
    result.reserve(static_cast<size_t>(end - p));
    while (p < end) {
        if (*p != '&') {
            result += *p++;
            continue;
        }
        if (p + 1 < end && p[1] == '&') {
            result += out.ampersand;
            p += std::min<ptrdiff_t>(3, end - p);
            continue;
        }
        size_t n;
        if ((n = markupEntityLength(p, end, "amp")) != 0) {
            result += out.ampersand;
        } else if ((n = markupEntityLength(p, end, "gt")) != 0) {
            result += out.greater;
        } else if ((n = markupEntityLength(p, end, "lt")) != 0) {
            result += out.less;
        } else {
            // DecodeEntity has to move p forward itself, because this branch skips the p += n
            // below; a p left in place would loop for ever.
            result += DecodeEntity(p, end);
            continue;
        }
        p += n;
    }
    return result;
}

std::string wholeContent(TStream& stream)
{
    stream.SetPosition(0);
    return stream.ReadBytes(stream.Size());
}

void replaceContent(TStream& stream, const std::string& bytes)
{
    // The old content is cut off before writing, so a shorter result leaves no old bytes behind
    // it.
    stream.SetPosition(0);
    stream.SetSize(0);
    stream.WriteBytes(bytes);
    stream.SetPosition(0);
}

std::string encodeMarkup(const std::string& text, bool tabs)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the source, so the "&" of an entity just written is not escaped again: "a<b"
    // gives "a&lt;b".
    for (char c : text) {
        switch (c) {
        case '&': out += "&#38;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\t':
            if (tabs) {
                out += "        ";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string DecodeEntitiesRange(const char* start, const char* end)
{
    return decodeRange(start, end, {'&', '>', '<'});
}

std::string DecodeEntitiesOfStream(TMemoryStream& stream)
{
    stream.SetPosition(0);
    const char* p = stream.Memory();
    return DecodeEntitiesRange(p, p + stream.Size());
}

void DecodeEntitiesInStream(TStream& stream)
{
    const std::string content = wholeContent(stream);
    replaceContent(stream, DecodeEntitiesRange(content.data(), content.data() + content.size()));
}

void EncodeEntitiesInStream(TStream& stream)
{
    replaceContent(stream, encodeMarkup(wholeContent(stream), false));
}

std::string DecodeEntitiesForName(const std::string& text)
{
    // The characters come in the member order ampersand, greater, less: "&lt;b&gt;" gives "[b]". A
    // "<" that stands literally in the text is copied unchanged.
    return decodeRange(text.data(), text.data() + text.size(), {'+', ']', '['});
}

std::string TextToHtml(const std::string& text)
{
    return encodeMarkup(text, true);
}

std::string EscapeAmpersands(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            out += "&#38;";
        else
            out += c;
    }
    return out;
}

std::string EscapeApostrophes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'')
            out += "&#180;";
        else
            out += c;
    }
    return out;
}
