/*
 * Scans the bytes of paragraph markup and turns tag keys into style values. A cursor holds one
 * position in the stream's memory; a key that matches is read and the position moves past its
 * blank, while a key that is missing or cut leaves the position where it was. The two key
 * functions try their keys once each in a fixed order through Try, so the flag for a broken tag
 * has to be cleared before a new tag starts. After a run tag, StoreRunTag files the working style
 * as a run and updates the measuring font; ApplyLinkFont builds that font when a link begins.
 */
#include "textengine/uNXHmarkup_keys.h"

#include "foundation/u3Utils_text.h"
#include "foundation/uHtmlEntity.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHmarkup.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kNumberWindow = 12; // a value's blank must come within it
constexpr size_t kTagNameLimit = 20; // font names of paragraph tags
}

// Keeps a pointer into the stream's memory and copies nothing, so the stream must outlive the
// cursor and must not grow or move its buffer meanwhile. The stream's own position is ignored: the
// cursor starts at 0 until a reader sets it.
TMarkupCursor::TMarkupCursor(const TMemoryStream& stream)
    : m_b(stream.Memory()), m_size(static_cast<size_t>(stream.Size()))
{
}

size_t TMarkupCursor::Find(char c, size_t from) const
{
    for (size_t i = from; !EndAt(i); ++i)
        if (m_b[i] == c)
            return i;
    return npos;
}

size_t TMarkupCursor::EndOfText(size_t from) const
{
    // Without this test the unsigned difference below would wrap round for a start beyond the
    // stream.
    if (from >= m_size)
        return m_size;
    const void* zero = std::memchr(m_b + from, '\0', m_size - from);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - m_b) : m_size;
}

bool TMarkupCursor::At(const char* key) const
{
    const size_t n = std::strlen(key);
    // The position is compared first because the subtraction is unsigned. A key matches by exact
    // bytes, so "s" and "S" are different keys.
    if (m_pos > m_size || m_size - m_pos < n)
        return false;
    return std::memcmp(m_b + m_pos, key, n) == 0;
}

// A tag that lacks its closing bracket swallows the rest of the text; the position then rests on
// the zero byte or the stream's size, and the reading loop ends.
void TMarkupCursor::SkipTag()
{
    const size_t gt = Find('>', m_pos);
    m_pos = gt == npos ? EndOfText(m_pos) : gt + 1;
}

void TMarkupCursor::Advance(size_t n)
{
    // Clipped to the stream first, then to a zero byte within the step: 3 bytes on from position 8
    // in a stream of 10 gives 10, or 9 when byte 9 is zero.
    const size_t to = std::min(m_pos + n, m_size);
    const void* zero = m_pos < to ? std::memchr(m_b + m_pos, '\0', to - m_pos) : nullptr;
    m_pos = zero ? static_cast<size_t>(static_cast<const char*>(zero) - m_b) : to;
}

char TMarkupCursor::ReadEntity()
{
    // Decoded first up to the stream's end: a zero byte is no letter, digit
    // nor ";", so it ends a name or a number there as the text's end would.
    // Only the byte that "&&" takes after it can be the zero byte itself:
    // then the entity is decoded again up to it. Looking for the text's end
    // beforehand would scan the rest of the text at every entity.
    const char* const start = m_b + m_pos;
    const char* p = start;
    char c = DecodeEntity(p, m_b + m_size);
    if (const void* zero = std::memchr(start, '\0', static_cast<size_t>(p - start))) {
        p = start;
        c = DecodeEntity(p, static_cast<const char*>(zero));
    }
    const size_t next = static_cast<size_t>(p - m_b);
    m_pos = next > m_pos ? next : std::min(m_pos + 1, m_size); // on by one byte at least
    return c;
}

// For "s-12 " the key takes one byte, the blank is found three bytes later, "-12" is parsed and
// the position lands after the blank, ready for the next key. A cut value leaves both the position
// and the caller's variable alone.
TMarkupKey TMarkupCursor::Number(const char* key, int32_t& value)
{
    if (!At(key))
        return TMarkupKey::Absent;
    const size_t start = m_pos + std::strlen(key);
    size_t blank = npos;
    // The blank may be the twelfth byte after the key at the latest, so a value has at most eleven
    // characters. The limit also keeps a damaged tag from being searched to the end of the text.
    for (size_t i = start; i < start + kNumberWindow && !EndAt(i); ++i)
        if (m_b[i] == ' ') {
            blank = i;
            break;
        }
    if (blank == npos) {
        TMarkupDamageScope::Note(TMarkupDamageScope::NumberCut);
        return TMarkupKey::Broken;
    }
    const int32_t v = ParseIntN(std::string(m_b + start, blank - start).c_str(), static_cast<int>(blank - start));
    m_pos = blank + 1;
    // The position has already moved past the blank, so the keys that follow can still be read
    // although this one counts as not given.
    if (v == kAbsentNumber)
        return TMarkupKey::Absent;
    value = v;
    return TMarkupKey::Present;
}

// The blank serves to find the next key, while the digits are taken by count. "FF8000" is red FF,
// green 80, blue 00 and yields 0x000080FF.
TMarkupKey TMarkupCursor::Color(const char* key, uint32_t& value)
{
    if (!At(key))
        return TMarkupKey::Absent;
    const size_t start = m_pos + std::strlen(key);
    size_t blank = npos;
    for (size_t i = start; i < start + kNumberWindow && !EndAt(i); ++i)
        if (m_b[i] == ' ') {
            blank = i;
            break;
        }
    if (blank == npos || start + 6 > m_size) {
        TMarkupDamageScope::Note(TMarkupDamageScope::NumberCut);
        return TMarkupKey::Broken;
    }
    value = HexToColor(std::string(m_b + start, 6).c_str());
    m_pos = blank + 1;
    return TMarkupKey::Present;
}

// The name is cleared only once its closing quote has been found, so a cut name leaves the
// caller's string as it was.
TMarkupKey TMarkupCursor::FontName(std::string& value)
{
    if (!At("F\""))
        return TMarkupKey::Absent;
    const size_t start = m_pos + 2;
    const size_t quote = Find('"', start);
    if (quote == npos) {
        TMarkupDamageScope::Note(TMarkupDamageScope::FontNameCut);
        return TMarkupKey::Broken;
    }
    // The writer's escape for a double quote in the name, undone in one pass.
    static constexpr char kQuote[] = "&quot;";
    constexpr size_t kQuoteSize = sizeof kQuote - 1;
    value.clear();
    // The output is not examined again, so a quote that comes out of an escape cannot join with
    // later bytes to form another one.
    for (size_t i = start; i < quote;) {
        if (quote - i >= kQuoteSize && std::memcmp(m_b + i, kQuote, kQuoteSize) == 0) {
            value += '"';
            i += kQuoteSize;
        } else {
            value += m_b[i++];
        }
    }
    // Steps over the byte after the quote as well, which is the blank between keys, unless the
    // text ends there; stepping further would carry the position past the zero byte.
    m_pos = EndAt(quote + 1) ? quote + 1 : quote + 2;
    return TMarkupKey::Present;
}

// Each key is tried once, in this order, and the position moves only on a match. A key that comes
// out of order therefore stays unread, along with what follows it, until SkipTag drops the rest.
// Keys that are not present leave the style's value alone, so the values set before the call show
// through.
void ReadParagraphTagKeys(TMarkupCursor& c, TNXHParaStyle& st)
{
    using K = TMarkupKey;
    int32_t n = 0;
    uint32_t color = 0;
    std::string name;
    if (c.Try([&] { return c.Color("c", color); }) == K::Present)
        st.SetColor(color);
    // Cut to 20 bytes here, whereas a run tag keeps its font name whole.
    if (c.Try([&] { return c.FontName(name); }) == K::Present)
        st.SetFontName(name.substr(0, kTagNameLimit));
    if (c.Try([&] { return c.Number("s", n); }) == K::Present)
        st.SetSize(n);
    // Masked to the four style bits: 21 becomes 5.
    if (c.Try([&] { return c.Number("y", n); }) == K::Present)
        st.SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(n & 15)));
    if (c.Try([&] { return c.Number("p", n); }) == K::Present)
        st.SetPosition(static_cast<uint8_t>(n));
    if (c.Try([&] { return c.Number("P", n); }) == K::Present)
        st.SetPValue(static_cast<uint8_t>(n));
    if (c.Try([&] { return c.Number("A", n); }) == K::Present)
        st.SetAlignment(static_cast<uint8_t>(n));
    if (c.Try([&] { return c.Number("N", n); }) == K::Present)
        st.SetNumbering(static_cast<uint8_t>(n));
    if (c.Try([&] { return c.Number("M", n); }) == K::Present)
        st.SetUnits(static_cast<uint8_t>(n));
    if (c.Try([&] { return c.Number("L", n); }) == K::Present)
        st.SetLineHeight(n);
    if (c.Try([&] { return c.Number("I", n); }) == K::Present)
        st.SetFirstIndent(n);
    if (c.Try([&] { return c.Number("l", n); }) == K::Present)
        st.SetLeftMargin(n);
    if (c.Try([&] { return c.Number("r", n); }) == K::Present)
        st.SetRightMargin(n);
    if (c.Try([&] { return c.Number("t", n); }) == K::Present)
        st.SetTopMargin(n);
    if (c.Try([&] { return c.Number("b", n); }) == K::Present)
        st.SetBottomMargin(n);
    if (c.Try([&] { return c.Color("C", color); }) == K::Present)
        st.SetLinkColor(color);
    if (c.Try([&] { return c.Number("S", n); }) == K::Present)
        st.SetLinkSize(n);
    if (c.Try([&] { return c.Number("Y", n); }) == K::Present)
        st.SetLinkStyle(TFontStyles::FromBits(static_cast<uint8_t>(n & 15)));
}

// The working style carries over from one run tag to the next. With `update` an absent key keeps
// what is there; without it the key falls back to the paragraph font, or values of the previous
// run would leak into the new one.
void ReadRunTagKeys(TMarkupCursor& c, TNXHFontStyle& work, const TMyFont& base, bool update)
{
    using K = TMarkupKey;
    int32_t n = 0;
    uint32_t color = 0;
    std::string name;
    bool styleKey = false;
    if (c.Try([&] { return c.Color("c", color); }) == K::Present)
        work.SetColor(color);
    else if (!update)
        work.SetColor(base.Color);
    if (c.Try([&] { return c.FontName(name); }) == K::Present)
        work.SetFontName(name);
    else if (!update)
        work.SetFontName(base.Name);
    if (c.Try([&] { return c.Number("s", n); }) == K::Present)
        work.SetSize(n);
    else if (!update)
        work.SetSize(base.Size);
    // Changes the italic bit alone, in the style the working run already holds; a value other than
    // 1 clears it. The next key does the same for bold.
    if (c.Try([&] { return c.Number("i", n); }) == K::Present) {
        TFontStyles s = work.GetStyle();
        n == 1 ? s.Include(fsItalic) : s.Exclude(fsItalic);
        work.SetStyle(s);
        styleKey = true;
    }
    if (c.Try([&] { return c.Number("g", n); }) == K::Present) {
        TFontStyles s = work.GetStyle();
        n == 1 ? s.Include(fsBold) : s.Exclude(fsBold);
        work.SetStyle(s);
        styleKey = true;
    }
    // Replaces all the style bits, so it overrides the two keys before it and has to come after
    // them. When it is absent, `styleKey` keeps the fallback from wiping out what those two have
    // set.
    if (c.Try([&] { return c.Number("y", n); }) == K::Present)
        work.SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(n & 15)));
    else if (!update && !styleKey)
        work.SetStyle(base.Style);
    if (c.Try([&] { return c.Number("p", n); }) == K::Present)
        work.SetPosition(static_cast<uint8_t>(n));
    else if (!update)
        work.SetPosition(base.Position);
}

// With `update`, `current` must be a valid index into `runs`, since it is not checked here;
// ReadRunTag derives the flag from that very test.
void StoreRunTag(std::vector<std::unique_ptr<TNXHFontStyle>>& runs, int32_t& current, bool update,
                 const TNXHFontStyle& work, const TNXHParaStyle& style, int32_t link, TMyFont& font)
{
    if (update) {
        runs[static_cast<size_t>(current)]->Assign(work);
    } else {
        // A separate copy is stored because the working style goes on changing with later tags.
        auto run = std::make_unique<TNXHFontStyle>();
        run->Assign(work);
        runs.push_back(std::move(run));
        current = static_cast<int32_t>(runs.size() - 1);
    }
    // Inside a link with a size of its own the font stays as it is. Otherwise size, name and style
    // follow the run but the colour remains the link's. Run bits 5 with link bits 4 give 1: a bit
    // set in both is switched off.
    if (link == -1) {
        font.Assign(work);
    } else if (style.GetLinkSize() < 0) {
        font.Size = work.GetSize();
        font.Name = work.GetFontName();
        font.Style = TFontStyles::FromBits(work.GetStyle().Bits() ^ style.GetLinkStyle().Bits());
    }
}

// Two bytes of opening and eight digits make the 10 bytes required. The position does not move, so
// the caller still has to step over the tag.
bool TMarkupCursor::IdTag(uint8_t& kind, uint32_t& number, uint32_t& id) const
{
    if (m_pos + 10 > m_size)
        return false;
    for (size_t i = m_pos + 2; i < m_pos + 10; ++i)
        if (m_b[i] == '\0')
            return false;
    id = ParseHexId(std::string(m_b + m_pos + 1, 9).c_str(), kind, number);
    return true;
}

// Compares raw bytes and passes over zero bytes, since a skipped block may hold them. 'D' plus 32
// is 'd', so `letter` must be an upper-case one.
size_t TMarkupCursor::BlockEnd(char letter, size_t from) const
{
    const char closing[3] = {'<', static_cast<char>(letter + ('a' - 'A')), '>'};
    for (size_t i = from; i + 3 <= m_size; ++i)
        if (std::memcmp(m_b + i, closing, 3) == 0)
            return i + 3;
    return npos;
}

// Starts from a fresh copy of the run's font each time, so a second call gives the same bits
// instead of turning them back. A link size of 0 counts as given; a negative one keeps the run's
// size.
void ApplyLinkFont(TMyFont& font, const TNXHParaStyle& style)
{
    font.Assign(style.FontStyle());
    font.Color = style.GetLinkColor();
    font.Style = TFontStyles::FromBits(font.Style.Bits() ^ style.GetLinkStyle().Bits());
    if (style.GetLinkSize() >= 0)
        font.Size = style.GetLinkSize();
}
