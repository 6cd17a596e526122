// The page-level text operations of the page object: browse sequences, the
// upgrade of old markup, titles from the text, navigation links, keywords,
// plain text, search words, word counts and style replacement.
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/u3Utils_text.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The range is measured before a byte is read, so a tag body that is too short fails here and the
// caller keeps the tag unchanged.
bool AllHex(const std::string& s, size_t from, size_t count)
{
    if (from + count > s.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (!IsHex(s[i]))
            return false;
    return true;
}

bool BeginsWith(const std::string& s, const char* prefix)
{
    // compare clamps the length to the string, so a string shorter than the prefix simply differs.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The markup up to (not including) its zero byte.
std::string TextPart(const std::string& data)
{
    const size_t zero = data.find('\0');
    return zero == std::string::npos ? data : data.substr(0, zero);
}

// ---------------------------------------------------------------------------
// The old markup: an HTML-like text whose tags set the font, alignment and
// indent and mark table cells. The upgrader rewrites it into paragraph
// markup in one pass; it never reads past the end of the old data, and a
// tag it cannot take apart is kept as it stands.

struct TOldFont {
    uint32_t color = 0;
    int size = 10;
    std::string name = "Arial";
    uint8_t style = 0; // bit 0 bold, bit 1 italic

    bool operator==(const TOldFont&) const = default;
};

// Upgrade walks the old text, Tag turns tags into changes of font, alignment, indent and open
// cells, and Text writes characters under that state. The state is set up at construction and not
// at the start of Upgrade, so one instance serves one page.
class TOldMarkupUpgrader {
public:
    TOldMarkupUpgrader(TNXHset* book, uint32_t textColor, uint32_t linkColor)
        : m_book(book), m_textColor(textColor), m_linkHex(ColorToHex(linkColor))
    {
        // The default font takes its colour from m_textColor, so this must follow the
        // initializers.
        ResetFont();
    }

    std::string Upgrade(const std::string& old)
    {
        // The first paragraph gets no run tag here. The first character or embedded object writes
        // it, because m_hasWritten is still false.
        m_out = "<Z S0 C" + m_linkHex + " >";
        const std::string in = TextPart(old);
        size_t i = 0;
        while (i < in.size()) {
            const char c = in[i];
            // Line ends and other control bytes vanish; in the old markup, line breaks come from
            // tags alone.
            if (static_cast<unsigned char>(c) < 32) {
                ++i;
            } else if (c == '<') {
                const size_t close = in.find('>', i + 1);
                if (close == std::string::npos) {
                    // A tag cut off by the end of the data.
                    CopyUnchanged(in.substr(i));
                    break;
                }
                const std::string body = in.substr(i + 1, close - i - 1);
                if (!Tag(body))
                    CopyUnchanged(in.substr(i, close - i + 1));
                i = close + 1;
            } else if (c == '&') {
                // An entity is copied whole; a lone "&" is a character,
                // which the paragraph reader would take for a broken entity.
                const size_t n = EntityLength(in, i);
                Text(n > 1 ? in.substr(i, n) : std::string("&#38;"));
                i += n;
            } else {
                Text(std::string(1, c));
                ++i;
            }
        }
        // TextPart cut the old terminator off, so the new markup gets its own.
        m_out.push_back('\0');
        return std::move(m_out);
    }

private:
    // The length of the entity at `at`: "&" with its name or number and the
    // ";"; a lone "&" when no such entity stands there.
    static size_t EntityLength(const std::string& s, size_t at)
    {
        size_t j = at + 1;
        // At most ten characters may stand between "&" and ";". For "&amp;" the loop stops at
        // offset 4 and the result is 5; for "&;" it is 1.
        while (j < s.size() && j - at <= 10 && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '#'))
            ++j;
        if (j < s.size() && s[j] == ';' && j > at + 1)
            return j - at + 1;
        return 1;
    }

    void ResetFont()
    {
        // The plain state is Arial 10 without style; the struct's black is then replaced by the
        // page's text colour.
        m_font = TOldFont{};
        m_font.color = m_textColor;
    }

    std::string RunTag() const
    {
        std::string s = "<Y c";
        s += ColorToHex(m_font.color);
        s += " F\"";
        s += m_font.name;
        s += "\" s";
        s += std::to_string(m_font.size);
        s += " y";
        s += std::to_string(m_font.style & 3);
        s += " p0 >";
        return s;
    }

    void WriteRunTag()
    {
        m_out += RunTag();
        // Remembering what was written lets PendingRunTag stay silent while the font is the same,
        // so "<B></B>" with nothing between adds no run tag.
        m_written = m_font;
        m_hasWritten = true;
    }

    void PendingRunTag()
    {
        if (!m_hasWritten || !(m_written == m_font))
            WriteRunTag();
    }

    void ParagraphTag()
    {
        m_out += "<Z S";
        // Paragraphs inside a table cell take style 1, the others style 0. Callers must therefore
        // settle m_cells, m_align and m_indent before they come here.
        m_out += m_cells > 0 ? "1" : "0";
        m_out += " A";
        m_out += std::to_string(m_align);
        m_out += " ";
        if (m_indent > 0) {
            m_out += "l";
            m_out += std::to_string(m_indent);
            m_out += " ";
        }
        m_out += "C";
        m_out += m_linkHex;
        m_out += " >";
        // Written even when the font has not changed, so a paragraph opened here states its own
        // font.
        WriteRunTag();
    }

    void NewParagraph()
    {
        ParagraphTag();
        m_used = false;
    }

    void Text(const std::string& chars)
    {
        PendingRunTag();
        m_out += chars;
        m_used = true;
    }

    // A tag kept as it stands. One whose letter the paragraph reader takes
    // as its own (a skipped block, a cell end, an id) would swallow the text
    // after it there, so its bracket is written as text instead.
    void CopyUnchanged(const std::string& tag)
    {
        // strchr also matches the terminating zero of its list, hence the separate test for '\0'.
        // A "<TABLE>" tag, which Tag refuses, comes out as "&lt;TABLE>".
        const char letter = tag.size() > 1 ? tag[1] : '\0';
        if (letter != '\0' && std::strchr("$%DFRTYZ", letter))
            Text("&lt;" + tag.substr(1));
        else
            m_out += tag;
    }

    // False for a tag that is copied unchanged.
    bool Tag(const std::string& b)
    {
        // Bold needs an exact match. The other tests go by prefix, so "BR" passes this one and
        // reaches the later "B" test, which opens a paragraph.
        if (b == "B") {
            m_font.style |= 1;
        } else if (BeginsWith(b, "/B")) {
            m_font.style &= static_cast<uint8_t>(~1u);
        } else if (BeginsWith(b, "I")) {
            m_font.style |= 2;
        } else if (BeginsWith(b, "/I")) {
            m_font.style &= static_cast<uint8_t>(~2u);
        } else if (BeginsWith(b, "P")) {
            m_font.name = "Courier New";
        } else if (BeginsWith(b, "/P")) {
            // The closing tag goes back to Arial by name; fonts are not stacked.
            m_font.name = "Arial";
        } else if (BeginsWith(b, "TT")) {
            m_font.name = "Courier New";
        } else if (BeginsWith(b, "/TT")) {
            m_font.name = "Arial";
        } else if (BeginsWith(b, "FONT COLOR=#")) {
            // The prefix is 12 characters long, so the six colour digits start at index 12.
            // Without all six, the tag is handed back to be kept as text.
            if (!AllHex(b, 12, 6))
                return false;
            m_font.color = HexToColor(b.c_str() + 12);
        } else if (BeginsWith(b, "FONT SIZE=")) {
            if (b.size() < 11 || !std::isdigit(static_cast<unsigned char>(b[10])))
                return false;
            // Maps the old sizes 1 to 7 to the sizes of the run tag: "FONT SIZE=3" gives 12. A
            // single digit is read, and slot 0 is never used.
            static const int kSizes[8] = {0, 8, 10, 12, 14, 19, 27, 34};
            const int n = b[10] - '0';
            if (n >= 1 && n <= 7)
                m_font.size = kSizes[n];
            // any other digit keeps the present size
        } else if (BeginsWith(b, "U")) {
            m_indent += 40;
            NewParagraph();
        } else if (BeginsWith(b, "/U")) {
            // Clamped at zero, so a surplus closing tag cannot make the indent negative.
            m_indent = std::max(0, m_indent - 40);
            NewParagraph();
        } else if (BeginsWith(b, "C")) {
            m_align = 2;
            NewParagraph();
        } else if (BeginsWith(b, "DI")) {
            // In "DIV ALIGN=R..." the letter at index 10 tells right alignment (1) from the rest
            // (0). The length is tested first because the tag may be a bare "DIV".
            m_align = b.size() >= 11 && b[10] == 'R' ? 1 : 0;
            NewParagraph();
        } else if (BeginsWith(b, "B") || BeginsWith(b, "L")) {
            NewParagraph();
        } else if (BeginsWith(b, "TE") || BeginsWith(b, "TF")) {
            EndCell(b[1] == 'E');
        } else if (BeginsWith(b, "%")) {
            m_out += "<%>";
        } else if (BeginsWith(b, "$")) {
            // The form is exactly "$" and eight hex digits, since ParseHex8 is then given the text
            // without a length.
            if (b.size() != 9 || !AllHex(b, 1, 8))
                return false;
            OldId(static_cast<int32_t>(ParseHex8(b.c_str() + 1)));
        } else {
            return false;
        }
        return true;
    }

    void EndCell(bool tableEnd)
    {
        if (m_cells == 0) {
            // No table cell is open: a cell end here would end the page's
            // text for the reader, and all after it would be lost. It only
            // ends the paragraph.
            NewParagraph();
            return;
        }
        // Counted down before NewParagraph, so the text after the last cell leaves the table
        // style. With a table of 1 row and 2 columns, m_cells goes 2, 1, 0 and the paragraphs get
        // S1, S1, S0.
        --m_cells;
        if (tableEnd) {
            // The end of a table brings back the alignment that Embedded saved for the text around
            // it. The end of an inner cell returns to the table's own alignment, whatever the cell
            // had set.
            m_align = m_alignStack.empty() ? 0 : m_alignStack.back();
            if (!m_alignStack.empty())
                m_alignStack.pop_back();
            if (!m_tableAlign.empty())
                m_tableAlign.pop_back();
        } else {
            m_align = m_tableAlign.empty() ? 0 : m_tableAlign.back();
        }
        // Font and indent do not carry over from one cell to the next.
        ResetFont();
        m_indent = 0;
        m_out += "<T>";
        NewParagraph();
    }

    // The table's alignment in paragraph terms.
    static int TableAlignment(const TNXHoggetto& table)
    {
        const uint8_t a = table.Rec().Get(RecTable::Alignment);
        // Values 0, 1 and 3 pass through and any other becomes 2, the value that the "C" tags use.
        return a == 0 || a == 1 || a == 3 ? a : 2;
    }

    // Rewrites one object mark. Some kinds are replaced by a newly registered object first, and
    // the mark then carries the new id; in the remaining cases the old id stays, except for a
    // zipLink without a live object, which gets 0.
    void OldId(int32_t id)
    {
        const uint8_t kind = IdType(id);
        const int32_t index = IdIndex(id);
        TNXHoggetto* object = m_book ? m_book->FindObject(kind, index) : nullptr;
        // A freed object counts as missing from here on.
        if (object && object->IsFree())
            object = nullptr;
        int32_t written = id;
        if (kind == T(TOggettiHel::zipLink)) {
            written = object ? object->GetId() : 0;
        } else if ((kind == T(TOggettiHel::immagine) || kind == T(TOggettiHel::mappaClic)) && object
                   && object->Type() == T(TOggettiHel::immagine)) {
            // When the copy cannot be registered, object becomes null. The mark then keeps its old
            // id and the steps for embedded objects below are skipped.
            object = NewPictureFrom(*object);
            if (object)
                written = object->GetId();
        } else if (kind == T(TOggettiHel::inputStat) && object && object->Subtype() >= 10 && object->Subtype() <= 14) {
            object = NewMarkerFrom(*object);
            if (object)
                written = object->GetId();
        }
        // Must run before the mark is written, so that the run tag, and for a table its new
        // paragraph, stand in front of the mark.
        if (object && !IsReference(object->Type()))
            Embedded(*object);
        const uint8_t type = IdType(written);
        // Set after Embedded, because a paragraph opened there clears m_used.
        if (object && (type == 11 || type == 16 || (type >= 20 && type <= 24)))
            m_used = true;
        // Eight digits with leading zeros, the same width that Tag demands of a mark.
        m_out += "<$" + IntToHexLower(static_cast<uint32_t>(written), 8) + ">";
    }

    // Marks of these kinds get no run tag of their own in front of them.
    static bool IsReference(uint8_t type)
    {
        return type == T(TOggettiHel::internetLink) || type == T(TOggettiHel::genLink)
            || type == T(TOggettiHel::programma) || type == T(TOggettiHel::speclink);
    }

    void Embedded(const TNXHoggetto& object)
    {
        PendingRunTag();
        if (object.Type() != T(TOggettiHel::tabellaHtml))
            return;
        // Saved before the table's alignment takes over; EndCell pops it at the table's end.
        m_alignStack.push_back(m_align);
        // Text already in the paragraph is closed off while the outer alignment and cell count
        // still hold.
        if (m_used)
            NewParagraph();
        m_align = TableAlignment(object);
        m_tableAlign.push_back(m_align);
        // Added to the count rather than assigned, so a table inside a cell keeps the outer cells
        // open: a 2 by 3 table adds 6.
        m_cells += object.Rec().Get(RecTable::Rows) * object.Rec().Get(RecTable::Columns);
        ResetFont();
        NewParagraph();
    }

    TNXHoggetto* NewPictureFrom(TNXHoggetto& image)
    {
        auto picture = std::make_unique<TNXHoggetto>();
        picture->Assign(image);
        TNXHoggetto* raw = picture.get();
        // A negative result means the book did not take the object. The unique_ptr then still owns
        // the copy and frees it.
        if (m_book->RegisterObject(T(TOggettiHel::immagineNew), -1, raw) < 0)
            return nullptr;
        picture.release(); // the book owns it now
        return raw;
    }

    TNXHoggetto* NewMarkerFrom(TNXHoggetto& field)
    {
        auto marker = std::make_unique<TNXHoggetto>();
        marker->Assign(field);
        marker->SetType(TOggettiHel::shortObj);
        TNXHoggetto* raw = marker.get();
        if (m_book->RegisterObject(T(TOggettiHel::shortObj), -1, raw) < 0)
            return nullptr;
        marker.release(); // the book owns it now
        // The old field goes only after its replacement is registered, so a failure leaves the
        // field in place.
        field.Delete();
        return raw;
    }

    // Not owned. It may be null, and then OldId finds no objects.
    TNXHset* m_book;
    uint32_t m_textColor;
    std::string m_linkHex;
    std::string m_out;
    TOldFont m_font;
    // The font of the last run tag in m_out; meaningful once m_hasWritten is true.
    TOldFont m_written;
    bool m_hasWritten = false;
    // True when the current paragraph already holds text or an object that counts as content.
    // Embedded uses it to decide whether a table needs a fresh paragraph first.
    bool m_used = false;
    int m_align = 0;
    int m_indent = 0;
    // Cells still to be ended, summed over all nested tables.
    int m_cells = 0;
    // Alignments of the text around the open tables, innermost last.
    std::vector<int> m_alignStack;
    // Alignments of the open tables themselves, innermost last.
    std::vector<int> m_tableAlign;
};

// ---------------------------------------------------------------------------

// The markup without its tags: blocks "<D", "<F" and "<R" left out and a
// paragraph tag made a line break, unless `oldMarkup`; bytes below 32 are
// not text and go.
std::string StripTags(const std::string& markup, bool oldMarkup)
{
    std::string out;
    const std::string in = TextPart(markup);
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c != '<') {
            if (static_cast<unsigned char>(c) >= 32)
                out.push_back(c);
            ++i;
            continue;
        }
        const size_t close = in.find('>', i + 1);
        const char letter = i + 1 < in.size() ? in[i + 1] : '\0';
        if (!oldMarkup && (letter == 'D' || letter == 'F' || letter == 'R') && close != std::string::npos) {
            // The closing tag is the same letter in lower case: "a<D x>b<d>c" becomes "ac".
            const char closing[4] = {'<', static_cast<char>(letter + ('a' - 'A')), '>', '\0'};
            const size_t end = in.find(closing, close + 1);
            // A block without its closing tag loses just the opening tag; its text stays.
            if (end != std::string::npos) {
                i = end + 3;
                continue;
            }
        }
        // The first paragraph tag gives a break too, so "<Z S0 >Hi" becomes a line break and "Hi".
        // Counting line feeds later therefore counts paragraph tags.
        if (!oldMarkup && letter == 'Z')
            out += "\r\n";
        if (close == std::string::npos)
            break;
        i = close + 1;
    }
    // Entities are decoded last; done earlier, a "&lt;" in the text would be taken for the start
    // of a tag.
    return DecodeEntitiesRange(out.data(), out.data() + out.size());
}

// The decimal style index of a paragraph tag written at [from, to); a
// value no style has when it is not a number.
int StyleValue(const std::string& s, size_t from, size_t to)
{
    constexpr int kNoStyle = INT32_MIN;
    int value = kNoStyle;
    const char* first = s.data() + from;
    const char* last = s.data() + to;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole range must be the number, so "1x" and an empty range give kNoStyle, and style 1
    // never matches a tag with style 12.
    return ec == std::errc() && ptr == last && first != last ? value : kNoStyle;
}

bool IsWordChar(unsigned char c)
{
    // Bytes from 192 up count as letters whatever the code page. Bytes 128 to 191, the underscore
    // and the apostrophe separate words.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 192;
}

// One browse-sequence neighbour: the previous page (`after` false) or the
// next one.
int32_t BrowseNeighbour(const TNXHtesto& page, bool after)
{
    const int32_t own = page.Index();
    const int number = page.Rec().Get(RecPage::BrowseNumber);
    const TNXHset* book = page.Owner();
    // A page outside any sequence, or without a book, is its own neighbour.
    if (number < 0 || !book)
        return own;
    const int group = page.Rec().Get(RecPage::BrowseGroup);
    int32_t best = -1;
    int bestNumber = 0;
    for (int i = 0; i < book->ObjectCount(0); ++i) {
        const TNXHoggetto* p = book->ObjectAt(0, i);
        if (!p || i == own || p->IsFree() || p->Rec().Get(RecPage::BrowseGroup) != group)
            continue;
        const int n = p->Rec().Get(RecPage::BrowseNumber);
        if (n < 0)
            continue; // not in a sequence
        // Keeps the nearest number on the wanted side. From page number 2, a page with 9 is taken
        // first and then replaced by one with 5. Pages with an equal number do not displace the
        // first one found.
        const bool candidate = after ? n > number && (best < 0 || n < bestNumber)
                                     : n < number && (best < 0 || n > bestNumber);
        if (!candidate)
            continue;
        best = i;
        bestNumber = n;
        // No number can lie closer than the adjacent one, so the search may stop.
        if (n == (after ? number + 1 : number - 1))
            break;
    }
    // At either end of the sequence the page's own index comes back; callers detect the end by
    // comparing.
    return best < 0 ? own : best;
}

const char* const kUntitled = "Sin T\xEDtulo";
// The literal is split because a hex escape takes all hex digits that follow, and the "a" would
// become part of it.
const char* const kContinued = "(...contin\xFA" "a)";

} // namespace

// --- browse sequences --------------------------------------------------------

int32_t TNXHtesto::PreviousPageIndex() const
{
    return BrowseNeighbour(*this, false);
}

int32_t TNXHtesto::NextPageIndex() const
{
    return BrowseNeighbour(*this, true);
}

// --- old markup ----------------------------------------------------------------

void TNXHtesto::UpgradeMarkup()
{
    // The format number guards against a second pass, which would treat the new tags as old
    // markup.
    if (m_rec.Get(RecPage::MarkupFormat) >= 2 || !DataStream())
        return;
    TOldMarkupUpgrader upgrader(m_owner, static_cast<uint32_t>(m_rec.Get(RecPage::TextColor)),
                                static_cast<uint32_t>(m_rec.Get(RecPage::LinkColor)));
    // This may also register new objects in the book and delete old ones, so the effect goes
    // beyond the page.
    std::string upgraded = upgrader.Upgrade(ReadDataBytes());
    SetMemoryData(std::make_unique<TMemoryStream>(std::move(upgraded)));
    m_rec.Set(RecPage::MarkupFormat, 2);
}

// --- title from the text -----------------------------------------------------

void TNXHtesto::TitleFromText()
{
    // The placeholder title as the program wrote it: in the book's code
    // page, or in the Latin page of older books.
    const std::string current = m_rec.Get(RecPage::Title);
    // rfind from position 0 is a test for the beginning, so a placeholder followed by a number
    // matches too. Any other title is left alone.
    if (current.rfind(kUntitled, 0) != 0 && current.rfind(ProgramTextIn(Owner(), kUntitled), 0) != 0)
        return;
    const std::string continued = ProgramTextIn(Owner(), kContinued);
    const std::string in = TextPart(ReadDataBytes());
    std::string collected;
    bool ended = false;
    auto add = [&](char c) {
        // Leading blanks and control bytes are dropped, and collecting ends at 36 bytes. Entities
        // are still undecoded and count in full.
        if (collected.empty() && static_cast<unsigned char>(c) <= 32)
            return;
        collected.push_back(c);
        ended = collected.size() > 35;
    };
    size_t i = 0;
    while (i < in.size() && !ended) {
        if (in[i] != '<') {
            add(in[i]);
            ++i;
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == 'Z') {
            // A paragraph tag ends the title once more than 5 bytes are collected; shorter text is
            // joined to the next paragraph. "1." followed by "Intro" gives "1. Intro".
            if (collected.size() > 5) {
                // A continuation note is not a title, so it is thrown away and collecting starts
                // again.
                if (collected != kContinued && collected != continued)
                    break;
                collected.clear();
            } else {
                add(' ');
            }
        }
        const size_t close = in.find('>', i + 1);
        if (close == std::string::npos)
            break;
        i = close + 1;
    }
    // A run of three blanks cuts the title when at least two bytes stand before it: "Intro   12"
    // becomes "Intro".
    const size_t blanks = collected.find("   ");
    if (blanks != std::string::npos && blanks >= 2)
        collected.resize(blanks);
    std::string title = MakeAttributeSafe(DecodeEntitiesForName(collected));
    if (title.empty())
        return;
    // Cut last, because decoding changes the length.
    m_rec.Set(RecPage::Title, title.substr(0, 71));
}

// --- navigation links ------------------------------------------------------------

void TNXHtesto::AppendNavigationLinks(int32_t contentsPageId)
{
    // Page 0 has no page before it to link to.
    if (!DataStream() || m_index <= 0)
        return;
    auto pageMark = [](int32_t index) {
        // The top byte 00 is the page kind and the low 24 bits are the index: 18 gives
        // "<$00000012>".
        return "<$00" + IntToHexLower(static_cast<uint32_t>(index) & 0xFFFFFFu, 6) + ">";
    };
    std::string data = ReadDataBytes();
    // The terminator must go first, or readers that stop at the zero would never see the links. It
    // is put back at the end.
    if (!data.empty() && data.back() == '\0')
        data.pop_back();
    data += "<Z S0 >";
    data += pageMark(m_index - 1) + "&lt;&lt;<%> ";
    data += pageMark(m_index + 1) + "&gt;&gt;<%> ";
    data += pageMark(contentsPageId) + "(Contenidos)<%>";
    data += "<Z S0 >";
    data.push_back('\0');
    SetMemoryData(std::make_unique<TMemoryStream>(std::move(data)));
}

// --- keywords ------------------------------------------------------------------

void TNXHtesto::AddKeywords(const std::vector<std::string>& names, TReportList* report, bool keep)
{
    if (names.empty() || !m_owner)
        return;
    constexpr int kSlots = RecPage::KeywordCount;
    auto slotAt = [this](int i) { return RecPage::Keywords + 4 * i; };
    int next = 0;
    if (keep) {
        std::vector<int32_t> used;
        // The value -1 marks an empty slot. Used slots are gathered before any is rewritten and
        // moved to the front: -1, 7, -1, 9 becomes 7, 9, -1, -1, and filling goes on at slot 2.
        for (int i = 0; i < kSlots; ++i)
            if (m_rec.Int32At(slotAt(i)) != -1)
                used.push_back(m_rec.Int32At(slotAt(i)));
        for (int i = 0; i < kSlots; ++i)
            m_rec.SetInt32At(slotAt(i), i < static_cast<int>(used.size()) ? used[static_cast<size_t>(i)] : -1);
        next = static_cast<int>(used.size());
    }
    for (const std::string& name : names) {
        // A trial object to search with. It becomes the real keyword when the book has no equal
        // one, and is freed otherwise.
        auto made = std::make_unique<TNXHoggetto>();
        made->SetOwner(m_owner);
        made->SetType(TOggettiHel::keyword);
        made->ResetToFree();
        made->SetName(name);
        TNXHoggetto* keyword = m_owner->FindSameObject(*made);
        if (!keyword) {
            keyword = made.get();
            if (m_owner->RegisterObject(T(TOggettiHel::keyword), -1, keyword) < 0)
                continue;
            made.release(); // the book owns it now
            // The report lists keywords new to the book, not those that were found.
            if (report)
                report->emplace_back(name, 1);
        }
        // Names beyond the last slot are still registered in the book; the page just does not
        // refer to them.
        if (next < kSlots)
            m_rec.SetInt32At(slotAt(next++), keyword->Index());
    }
}

// --- style replacement ---------------------------------------------------------------

bool TNXHtesto::ReplaceStyle(int oldIndex, int newIndex)
{
    if (!DataStream() || !MakePageReadable(*this, true))
        return false;
    const std::string in = ReadDataBytes();
    std::string out;
    out.reserve(in.size());
    bool changed = false;
    // Input before this position is already in out; text between replacements is copied in one
    // piece.
    size_t copied = 0;
    size_t at = in.find("<Z S");
    while (at != std::string::npos) {
        const size_t value = at + 4;
        // The number must end in a blank within 12 bytes. Otherwise an error is shown, the tag
        // stays as it is and the scan goes on.
        const size_t limit = std::min(in.size(), value + 12);
        size_t blank = value;
        while (blank < limit && in[blank] != ' ')
            ++blank;
        if (blank >= limit) {
            BookServices::Messages().ShowError("Truncated line!");
        } else if (StyleValue(in, value, blank) == oldIndex) {
            // Replacing 3 by 12 in "<Z S3 A0 >" copies up to the "S", writes 12 and resumes at the
            // blank, giving "<Z S12 A0 >".
            out.append(in, copied, value - copied);
            out += std::to_string(newIndex);
            copied = blank;
            changed = true;
        }
        at = in.find("<Z S", value);
    }
    // A page without the style is neither rewritten nor stamped as changed.
    if (!changed)
        return false;
    out.append(in, copied, std::string::npos);
    SetMemoryData(std::make_unique<TMemoryStream>(std::move(out)));
    if (m_owner)
        SetChangeStamp(m_owner->SaveCounter());
    return true;
}

// --- plain text, search words, word counts ----------------------------------------------

std::string TNXHoggetto::GetPlainText(int flags)
{
    if (!MakePageReadable(*this, false))
        return {};
    // The type is tested first, so the page field is read from a page record alone.
    const bool oldMarkup = m_type == T(TOggettiHel::testoHtml) && m_rec.Get(RecPage::MarkupFormat) == 1;
    const std::string text = StripTags(ReadDataBytes(), oldMarkup);
    return (flags & kKeepCase) ? text : platform::LowerInCodePage(text, BookCodePage(m_owner));
}

std::string TNXHoggetto::MatchSearchWords(const std::string& a, const std::string& b, int flags,
                                          const std::string& c, const std::string& d)
{
    if (!DataStream() || !MakePageReadable(*this, true))
        return {};
    std::string w1 = a, w2 = b, w3 = c, w4 = d;
    // The words form two pairs, a with b and c with d. An empty first pair is replaced by the
    // second, and a lone word moves to the front of its pair, so an empty w1 afterwards means
    // there is nothing to look for.
    if (w1.empty() && w2.empty()) {
        w1 = w3;
        w2 = w4;
        w3.clear();
        w4.clear();
    }
    if (w1.empty())
        std::swap(w1, w2);
    if (w3.empty())
        std::swap(w3, w4);
    if (w1.empty())
        return {};
    const bool keepCase = (flags & kKeepCase) != 0;
    const int codePage = BookCodePage(m_owner);
    // Words are folded the same way as GetPlainText folds the text; otherwise they could not
    // match.
    auto fold = [keepCase, codePage](const std::string& s) {
        return keepCase ? s : platform::LowerInCodePage(s, codePage);
    };
    const std::string text = GetPlainText(flags);
    auto holds = [&](const std::string& word, const std::string& also) {
        // Both words of a pair must occur, in any order and also inside longer words: "cat" is
        // found in "category".
        return text.find(fold(word)) != std::string::npos && (also.empty() || text.find(fold(also)) != std::string::npos);
    };
    // The result is the first word of the matching pair as the caller wrote it, not folded.
    if (holds(w1, w2))
        return w1;
    if (!w3.empty() && holds(w3, w4))
        return w3;
    return {};
}

int TNXHoggetto::CountWords(int flags, int& paragraphs, int& characters)
{
    // The two counters stay untouched here. Elsewhere they are added to and never reset, so the
    // caller must initialize them and can sum over several objects.
    if (IsFree())
        return 0;
    return CountTextWords(GetPlainText(kKeepCase), flags, paragraphs, characters);
}

int CountTextWords(const std::string& text, int flags, int& paragraphs, int& characters)
{
    int words = 0;
    int length = 0;
    bool digitsOnly = true;
    auto endWord = [&]() {
        // Runs of separators have length 0 and add nothing. Words made of digits alone count only
        // with kCountNumbers.
        if (length > 0 && ((flags & kCountNumbers) || !digitsOnly))
            ++words;
        length = 0;
        digitsOnly = true;
    };
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsWordChar(c)) {
            ++length;
            ++characters;
            if (c < '0' || c > '9')
                digitsOnly = false;
        } else if (c == '\n') {
            // For a line break followed by "Cap 12" and no flags, the result is 1 paragraph, 1
            // word and 5 characters, as "12" is all digits.
            endWord();
            ++paragraphs;
        } else if (c == '\r') {
            // ignored
        } else {
            endWord();
            if (flags & kCountOtherChars)
                ++characters;
        }
    }
    // The last word may have no separator after it.
    endWord();
    return words;
}
