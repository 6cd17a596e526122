/*
 * Turns the two line-based property streams into entries and finds an entry by name. Definitions
 * must be loaded first: they create the entries and the key index that value loading and lookup
 * both go through, so values read with no definitions in place are dropped. Each load takes its
 * count and then uses up the rest of the stream.
 */
#include "foundation/u3propLoader.h"

#include "platform/Streams.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

std::vector<std::string> ReadStreamLines(TStream& stream)
{
    const std::string text = stream.ReadBytes(std::max<int64_t>(0, stream.Remaining()));
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF is one break, but two breaks in a row keep the empty line between them, so an
            // empty value still holds its place in the pair.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

int ParsePropKind(const std::string& line)
{
    size_t b = 0, e = line.size();
    while (b < e && line[b] == ' ')
        ++b;
    while (e > b && line[e - 1] == ' ')
        --e;
    int kind = 0;
    const char* first = line.data() + b;
    const char* last = line.data() + e;
    // from_chars accepts no leading plus, so "+3" gives 3 only through this skip; "3x" and "12"
    // both end as pkNone.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, kind);
    if (ec != std::errc() || ptr != last || first == last)
        return pkNone;
    return kind >= pkNone && kind <= pkExternalFile ? kind : pkNone;
}

std::string PropKey(const std::string& name)
{
    return tome::text::asciiLower(name);
}

namespace {

// How many pairs a stream with count n and these lines holds.
size_t pairCount(int32_t n, size_t lines)
{
    if (n <= 0)
        return 0;
    // Count 6 with 5 lines gives min 5, so 2 pairs, and the odd line is ignored. Negative counts
    // must be gone before the cast, which would make them huge.
    return std::min(static_cast<size_t>(n), lines) / 2;
}

} // namespace

void TKoPropLoader::LoadDefinitions(TStream& stream)
{
    if (stream.Remaining() <= 3)
        return;
    Clear();
    const int32_t n = stream.ReadInteger();
    const std::vector<std::string> lines = ReadStreamLines(stream);
    const size_t pairs = pairCount(n, lines.size());
    m_props.reserve(pairs);
    m_byKey.reserve(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        auto prop = std::make_unique<TProp>();
        prop->Name = lines[2 * i];
        prop->Kind = ParsePropKind(lines[2 * i + 1]);
        // The raw pointer stays valid when m_props grows, because only the unique_ptr moves.
        m_byKey.emplace(PropKey(prop->Name), prop.get()); // the first of a name stays
        m_props.push_back(std::move(prop));
    }
}

void TKoPropLoader::LoadValues(TStream& stream)
{
    if (stream.Remaining() < 4)
        return;
    const int32_t n = stream.ReadInteger();
    const std::vector<std::string> lines = ReadStreamLines(stream);
    const size_t pairs = pairCount(n, lines.size());
    for (size_t i = 0; i < pairs; ++i) {
        const auto found = m_byKey.find(PropKey(lines[2 * i]));
        // When a name is repeated, its last value wins.
        if (found != m_byKey.end())
            found->second->Value = lines[2 * i + 1];
    }
}

const TProp* TKoPropLoader::FindProp(const std::string& name) const
{
    const auto found = m_byKey.find(PropKey(name));
    return found == m_byKey.end() ? nullptr : found->second;
}

void TKoPropLoader::Clear()
{
    m_byKey.clear();
    m_props.clear();
}
