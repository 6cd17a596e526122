// The parser of one HTML file: text, entities, paragraphs and character
// formatting, the head, and the dispatch of the tags.
#include "convert/uHtmlImport.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHexp.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uHtmlEntity.h"
#include "platform/CodePage.h"
#include "convert/uConvertText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Counted by m_lineLength, where a decoded sign counts as one however long its markup is. The
// character that takes the count to 1801 starts a new paragraph.
constexpr int kLongestLine = 1800;
// Measured on the markup produced, not on the source, and tested between steps, so a preview can
// end somewhat above it.
constexpr size_t kPreviewLimit = 5000;
constexpr int kStepsPerReport = 400;
constexpr int kListMargin = 10; // a new style's left margin, pixels
constexpr int kListIndent = 20; // each list inside a list, pixels

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTableTag(const std::string& name)
{
    return name == "table" || name == "tr" || name == "td" || name == "th" || name == "thead" || name == "tbody" ||
           name == "tfoot";
}

// Whether the text at `at` begins with `what`, case ignored.
using convtext::AtNoCase;

} // namespace

// The book is kept by reference and must outlive the parser. The step callback may be empty; Parse
// tests it before each call.
THtmlImport::THtmlImport(TNXHset& book, std::string fileName, THtmlImportOptions options,
                         std::function<void()> step)
    : m_book(book), m_fileName(std::move(fileName)), m_options(options), m_step(std::move(step))
{
}

void THtmlImport::Parse(const std::string& text)
{
    // The caller's text is not copied. The pointer is valid only during this call and is cleared
    // at the end.
    m_text = &text;
    m_pos = 0;
    int steps = 0;
    try {
        while (Step()) {
            if (++steps % kStepsPerReport == 0 && m_step)
                m_step();
        }
    } catch (const std::exception&) {
        // What was read so far stays.
    }
    // Runs after an exception too, so even a partly read page gets its maps resolved, its tables
    // closed and a valid beginning.
    Finish();
    m_text = nullptr;
}

// Handles one piece of the source, a character, a reference or a tag, and returns false when
// reading is over. The open script is tested first, then the head and title, and only then is the
// source taken as body text.
bool THtmlImport::Step()
{
    const std::string& t = *m_text;
    // A zero byte ends the page just as the end of the text does.
    if (m_pos >= t.size() || t[m_pos] == '\0')
        return false;
    if (m_options.Preview && m_markup.size() >= kPreviewLimit)
        return false;
    // Inside a script a less-than sign is usually an operator, so nothing is read as a tag until
    // the script's end tag. If that is missing, the rest of the source is passed over.
    if (m_script) {
        // Only the end of the script counts.
        size_t at = m_pos;
        for (;;) {
            at = t.find("</", at);
            if (at == std::string::npos) {
                m_pos = t.size();
                return false;
            }
            if (AtNoCase(t, at + 2, "script"))
                break;
            at += 2;
        }
        const size_t close = t.find('>', at);
        const size_t closeEnd = close == std::string::npos ? t.size() : close + 1;
        ScriptEnd(closeEnd);
        m_pos = closeEnd;
        return true;
    }
    const char c = t[m_pos];
    // Characters here are skipped, not collected: the title is cut from the source in one piece
    // when its end tag arrives.
    if (m_head || m_title) {
        if (c == '<')
            HeadStep();
        else
            ++m_pos;
        return true;
    }
    if (c == '&') {
        EntityCharacter();
    } else if (c == '<') {
        ReadTag();
    } else {
        TextCharacter(c);
        ++m_pos;
    }
    return true;
}

void THtmlImport::Finish()
{
    ResolvePendingMaps();
    CloseOpenTables();
    // The markup must open with a paragraph. A source without text, or one whose markup begins
    // with something else, gets one in style 0.
    if (m_markup.compare(0, 4, "<Z S") != 0)
        m_markup.insert(0, "<Z S0 >");
}

// --- text ---------------------------------------------------------------------------

void THtmlImport::TextCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (c == '>') {
        AddMarkupChar(c);
    } else if (u >= 33) {
        // Bytes from 128 up count as text too, which the unsigned value makes sure of.
        AddText(c);
    } else if (c == '\n' && m_pre) {
        StartParagraph();
    } else if (c == ' ' || c == '\t' || c == '\n') {
        if (m_pre)
            AddText(' ');
        else if (m_lineLength > 0 && !m_markup.empty() && m_markup.back() != ' ')
            AddText(' ');
    }
    // Other control characters are passed over.
}

void THtmlImport::AddText(char c)
{
    // A negative length means that a paragraph is due but not yet written. Waiting for the first
    // character lets the formatting tags read in between still shape its opening.
    if (m_lineLength < 0)
        StartParagraph();
    m_markup += c;
    m_nbspRun = 0;
    if (++m_lineLength > kLongestLine)
        StartParagraph();
}

void THtmlImport::AddMarkupChar(char c)
{
    if (m_lineLength < 0)
        StartParagraph();
    // These three signs would be taken as markup if written plainly, so they go in as references,
    // yet add one to the line length.
    m_markup += c == '&' ? "&#38;" : c == '<' ? "&lt;" : "&gt;";
    m_nbspRun = 0;
    if (++m_lineLength > kLongestLine)
        StartParagraph();
}

std::string THtmlImport::EntityBytes(char32_t ch)
{
    const int codePage = EntityCodePage();
    // Codes below 160 keep their byte; so do all up to 255 in the Western
    // page, whose upper half holds the same characters.
    if (ch < 0xA0 || (ch <= 0xFF && codePage == 1252))
        return std::string(1, static_cast<char>(ch));
    std::string bytes;
    // Other characters need a supported single-byte code page; failing that, they become a
    // question mark and are counted.
    if (ch <= 0x10FFFF && platform::CodePageSupported(codePage) && !platform::IsMultiByteCodePage(codePage))
        bytes = platform::UnicodeToCodePageBytes(ch, codePage);
    if (bytes.empty() || bytes[0] == '\0') {
        ++ReplacedCharacters;
        return "?";
    }
    return bytes;
}

std::string THtmlImport::DecodeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // The decoder moves p past the reference, which is what carries the loop on in this
        // branch.
        if (*p == '&')
            out += EntityBytes(DecodeEntityCharacter(p, end));
        else
            out += *p++;
    }
    return out;
}

// Returns the position of the closing sign, or the start position itself when the tag is never
// closed; the callers test for that value.
size_t THtmlImport::ScanAttributes(THtmlAttributes& attrs, size_t at)
{
    const size_t close = attrs.Scan(*m_text, at);
    // Values hold references as the text does ("q?a=1&amp;b=2").
    attrs.DecodeValues([this](char32_t ch) { return EntityBytes(ch); });
    return close;
}

void THtmlImport::EntityCharacter()
{
    const std::string& t = *m_text;
    const char* p = t.data() + m_pos;
    const std::string bytes = EntityBytes(DecodeEntityCharacter(p, t.data() + t.size()));
    m_pos = static_cast<size_t>(p - t.data());
    const char c = bytes[0];
    const auto u = static_cast<unsigned char>(c);
    // A decoded less-than sign is text and must not begin a tag, so it goes back in as a
    // reference.
    if (c == '&' || c == '<' || c == '>') {
        AddMarkupChar(c);
        return;
    }
    if (u < 32 && c != '\t')
        return; // a zero byte would end the page's text
    // Worked out before a paragraph is started, since that sets the length to 0. Pages with a page
    // marker and own exports are never treated as being at a line start here.
    const bool atStart = m_lineLength <= 0 && !m_ownExport && !PageMarkerSeen;
    if (m_lineLength < 0)
        StartParagraph();
    if (c == '\t' && atStart) {
        m_markup += "        ";
        m_lineLength += 8;
        m_nbspRun = 0;
        return;
    }
    if (u == 0xA0 && bytes.size() == 1 && !atStart) {
        // In a run of non-breaking spaces every other one is a blank.
        m_markup += (m_nbspRun++ % 2 == 0) ? ' ' : c;
    } else {
        m_markup += bytes;
        m_nbspRun = 0;
    }
    if (++m_lineLength > kLongestLine)
        StartParagraph();
}

// --- paragraphs and character styles --------------------------------------------------

std::string THtmlImport::CharacterStyleTag() const
{
    const THt2State& s = *m_stack.Current();
    std::string tag = "<Y c" + ColorToHex(s.Color() & 0xFFFFFFu) + " ";
    std::string face = s.FontName();
    // The name stands in quotes inside a tag, so a quote, an angle sign or a control character in
    // it would break the markup.
    face.erase(std::remove_if(face.begin(), face.end(),
                              [](char c) { return c == '"' || c == '<' || c == '>' || static_cast<unsigned char>(c) < 32; }),
               face.end());
    if (!face.empty())
        tag += "F\"" + face + "\" ";
    tag += "s" + std::to_string(s.FontSize()) + " y" + std::to_string(s.Style()) + " p" + std::to_string(s.Position) +
           " >";
    return tag;
}

// Writes the paragraph tag and then the character style from the state in force, so the state must
// be set before the call. A second call in a row leaves an empty paragraph behind.
void THtmlImport::StartParagraph()
{
    const THt2State& s = State();
    m_markup += "<Z S" + std::to_string(s.ImportStyleId) + " A" + std::to_string(s.Alignment()) + " >" +
                CharacterStyleTag();
    m_lineLength = 0;
    m_nbspRun = 0;
    m_cellParagraph = true;
    m_itemStart = false;
}

void THtmlImport::EnsureParagraph()
{
    if (m_lineLength < 0)
        StartParagraph();
}

// Writes nothing yet: the negative length puts the paragraph off until the cell has content, and
// the cleared flag records that the cell has none so far.
void THtmlImport::StartCellParagraph()
{
    State().ImportStyleId = 1;
    m_lineLength = -1;
    m_cellParagraph = false;
}

void THtmlImport::WriteCharacterStyle()
{
    if (m_lineLength < 0)
        return; // the paragraph that begins later carries it
    m_markup += CharacterStyleTag();
}

void THtmlImport::WriteReference(const TNXHoggetto& object)
{
    // The reference needs a paragraph to stand in, but adds nothing to the line length, so a blank
    // straight after an object at the line start is still dropped.
    EnsureParagraph();
    m_markup += MarkupReference(static_cast<uint32_t>(object.GetId()));
    m_nbspRun = 0;
}

void THtmlImport::PushCharacter(int kind)
{
    // The state in force is a new copy from here on, so callers fetch State again before they
    // change it.
    m_stack.PushTag(kind);
}

void THtmlImport::ApplyAlign(bool onlyPlainStyles)
{
    if (!m_attrs.HasAttr("ALIGN"))
        return;
    // With this switch on, an alignment attribute does not override a paragraph style other than 0
    // or 1.
    if (onlyPlainStyles && State().ImportStyleId != 0 && State().ImportStyleId != 1)
        return;
    const std::string a = BookText::Lower(m_attrs.GetAttr("ALIGN"));
    if (a == "left")
        State().SetAlignment(0);
    else if (a == "right")
        State().SetAlignment(1);
    else if (a == "center")
        State().SetAlignment(2);
    else if (a == "justify")
        State().SetAlignment(3);
}

// --- tags -----------------------------------------------------------------------------

std::string THtmlImport::TagNameAt(size_t at, size_t& end) const
{
    const std::string& t = *m_text;
    end = at;
    // Digits belong to the name so that h1 to h6 are read whole; any other sign, a hyphen
    // included, ends it.
    while (end < t.size() && (IsAlpha(t[end]) || std::isdigit(static_cast<unsigned char>(t[end]))))
        ++end;
    return BookText::Lower(t.substr(at, end - at));
}

void THtmlImport::SkipPastClose(size_t from)
{
    const size_t close = m_text->find('>', from);
    m_pos = close == std::string::npos ? m_text->size() : close + 1;
}

void THtmlImport::ReadTag()
{
    const std::string& t = *m_text;
    size_t at = m_pos + 1;
    // A less-than sign as the last character is text.
    if (at >= t.size()) {
        AddMarkupChar('<');
        ++m_pos;
        return;
    }
    if (t[at] == '!') {
        OwnTagOrComment();
        return;
    }
    if (t[at] == '?') {
        if (AtNoCase(t, at + 1, "xml"))
            SkipPastClose(at);
        else
            LinkMark();
        return;
    }
    const bool end = t[at] == '/';
    if (end)
        ++at;
    if (at >= t.size() || !IsAlpha(t[at])) {
        // No tag begins here: the sign is text.
        AddMarkupChar('<');
        ++m_pos;
        return;
    }
    size_t nameEnd = 0;
    const std::string name = TagNameAt(at, nameEnd);
    if (m_options.SkipTables && IsTableTag(name)) {
        // Only the tags of the table are dropped, its text stays. The blank keeps the words of
        // neighbouring cells from running together.
        if (end && !m_markup.empty() && m_markup.back() != ' ' && m_lineLength > 0)
            m_markup += ' ';
        SkipPastClose(nameEnd);
        return;
    }
    BodyTag(name, end, nameEnd);
}

void THtmlImport::BodyTag(const std::string& name, bool end, size_t nameEnd)
{
    const std::string& t = *m_text;
    const size_t tagStart = m_pos;
    size_t tagEnd = t.size();
    if (end) {
        // An end tag without its closing sign runs to the end of the source, and so does a start
        // tag below.
        const size_t close = t.find('>', nameEnd);
        if (close != std::string::npos)
            tagEnd = close + 1;
    } else {
        // Without its ">" the tag has no attributes.
        const size_t close = ScanAttributes(m_attrs, m_pos + 1);
        if (close != m_pos + 1)
            tagEnd = close + 1;
    }
    // Set before the tag is handled, because some handlers read further and move the position on
    // themselves, as FloatingFrame does.
    m_pos = tagEnd;

    if (end) {
        if (name == "a") {
            // A stray end tag, with no link open, writes nothing.
            if (m_linkOpen)
                m_markup += "<%>";
            m_linkOpen = false;
        } else if (name == "b" || name == "i" || name == "u" || name == "em" || name == "strong" ||
                   name == "small") {
            // Bold, italic, small, font, headings and pre share kind 3, so an end tag undoes the
            // latest of them whatever its name: in bold followed by italic, a bold end tag takes
            // the italic back first.
            m_stack.PopTag(3);
            WriteCharacterStyle();
        } else if (name == "sub" || name == "sup") {
            m_stack.PopTag(4);
            WriteCharacterStyle();
        } else if (name == "font") {
            m_stack.PopTag(3);
            if (State().FontSize() > 0)
                WriteCharacterStyle();
        } else if (name == "p") {
            m_stack.PopTag(2);
            if (m_itemBlock) {
                // The list item's paragraph ends: what follows in the item
                // begins a paragraph of its own.
                m_itemBlock = false;
                m_lineLength = -1;
            } else {
                StartParagraph();
            }
        } else if (name == "ol" || name == "ul") {
            // Extra end tags leave the depth at 0, so later lists are still indented from the
            // right level.
            if (m_listDepth > 0)
                --m_listDepth;
        } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '0' && name[1] <= '7') {
            m_stack.PopTag(3);
            if (State().FontSize() > 0)
                WriteCharacterStyle();
            StartParagraph();
        } else if (name == "div") {
            m_stack.PopTag(2);
            // Leaves the next paragraph pending, so a run of closing div tags adds no empty lines.
            m_lineLength = -1;
        } else if (name == "pre" || name == "listing") {
            m_pre = false;
            m_stack.PopTag(3);
            if (State().FontSize() > 0)
                WriteCharacterStyle();
            StartParagraph();
        } else if (name == "td" || name == "th") {
            CellEnd();
        } else if (name == "tr") {
            RowEnd();
        } else if (name == "table") {
            TableEnd();
        } else if (name == "map") {
            m_currentMap.clear();
        }
        return;
    }

    if (name == "a") {
        Anchor();
    } else if (name == "b" || name == "strong" || name == "em") {
        PushCharacter(3);
        State().SetStyle(static_cast<uint8_t>(State().Style() | 1));
        WriteCharacterStyle();
    } else if (name == "i") {
        PushCharacter(3);
        State().SetStyle(static_cast<uint8_t>(State().Style() | 2));
        WriteCharacterStyle();
    } else if (name == "u") {
        PushCharacter(3);
        State().SetStyle(static_cast<uint8_t>(State().Style() | 4));
        WriteCharacterStyle();
    } else if (name == "small") {
        PushCharacter(3);
        State().SetFontSize(static_cast<int16_t>(SmallerHtmlFontSize(State().FontSize())));
        WriteCharacterStyle();
    } else if (name == "sub" || name == "sup") {
        // Two entries: the first keeps the old position, the second the old size. The end tag's
        // PopTag with kind 4 takes both back in one go.
        PushCharacter(4);
        State().Position = name == "sub" ? 1 : 2;
        PushCharacter(3);
        State().SetFontSize(static_cast<int16_t>(SmallerHtmlFontSize(State().FontSize())));
        WriteCharacterStyle();
    } else if (name == "font") {
        PushCharacter(3);
        THt2State& f = State();
        // Where a style sheet class chose the formatting, the old font attributes do not override
        // it; an inline style still does.
        if (!f.ImportClassStyle) {
            if (m_attrs.HasAttr("COLOR"))
                f.SetColor(m_attrs.GetAttrColor("COLOR", f.Color()));
            if (m_attrs.HasAttr("FACE"))
                f.SetFontName(m_attrs.GetAttrFirst("FACE").substr(0, 32));
            if (m_attrs.HasAttr("SIZE"))
                f.SetFontSize(static_cast<int16_t>(HtmlFontSizeToPoints(m_attrs.GetAttr("SIZE"))));
        }
        if (m_attrs.HasAttr("STYLE"))
            InlineCharacterStyle(m_attrs.GetAttr("STYLE"), f);
        WriteCharacterStyle();
    } else if (name == "body") {
        BackgroundColor = static_cast<int32_t>(m_attrs.GetAttrColor("BGCOLOR", 0xFFFFFF));
        TextColor = static_cast<int32_t>(m_attrs.GetAttrColor("TEXT", 0x000000));
        LinkColor = static_cast<int32_t>(m_attrs.GetAttrColor("LINK", 0x0000FF));
        VisitedColor = static_cast<int32_t>(m_attrs.GetAttrColor("VLINK", 0x0000FF));
        if (m_attrs.HasAttr("BACKGROUND"))
            Background = AddImage(m_attrs.GetAttr("BACKGROUND"));
    } else if (name == "br" || name == "hr" || name == "dl" || name == "dt" || name == "dd") {
        // No "<span": a span is inline, pages mark words and code with it
        // inside their sentences.
        StartParagraph();
    } else if (name == "ol" || name == "ul") {
        ++m_listDepth;
        if (!m_ownExport)
            StartParagraph();
    } else if (name == "p") {
        PushCharacter(2);
        ApplyAlign(true);
        if (m_itemStart && m_lineLength == 0) {
            // The item's content opens with a block: its text is the
            // item's, in the bulleted paragraph.
            m_itemStart = false;
            m_itemBlock = true;
            // No paragraph is started, so the text follows the bullet instead of standing on a
            // line below it.
            return;
        }
        m_itemBlock = false;
        // After text, the first call ends the line and the second leaves an empty one between the
        // paragraphs. On an empty or pending line a single paragraph is enough.
        if (m_lineLength > 0)
            StartParagraph();
        StartParagraph();
    } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '0' && name[1] <= '7') {
        ApplyAlign(true);
        // The paragraph opens in the formatting around it; the heading's size then follows as a
        // character style, which the end tag can take back.
        StartParagraph();
        PushCharacter(3);
        State().SetFontSize(static_cast<int16_t>(HeadingPointSize(name[1])));
        WriteCharacterStyle();
    } else if (name == "div") {
        PushCharacter(2);
        // The entry is pushed even here, since the end tag pops one in either case.
        if (m_ownExport)
            return;
        // Without style sheet classes a div is just a new paragraph with its own alignment.
        if (m_classes.empty()) {
            ApplyAlign(false);
            StartParagraph();
            return;
        }
        // Compared in lower case, so the class list must hold its names in lower case as well.
        const std::string cls = BookText::Lower(m_attrs.GetAttr("CLASS"));
        TNXHoggetto* style = nullptr;
        for (const auto& [className, object] : m_classes)
            if (className == cls) {
                style = object;
                break;
            }
        if (!style)
            style = m_book.FindObject(T(TOggettiHel::stileParagrafo), 0);
        THt2State& d = State();
        if (style) {
            TNXHoggetto* table = d.ImportTable;
            // Overwrites the colours, font, margins and alignment inherited so far; the inline
            // keys read below then go on top of the style.
            d.LoadFromStyle(*style);
            d.ImportTable = table;
            d.ImportStyleId = style->Index();
        }
        d.ImportClassStyle = 1;
        std::string keys;
        if (m_attrs.HasAttr("STYLE"))
            InlineParagraphKeys(m_attrs.GetAttr("STYLE"), d, keys);
        // Written here and not by StartParagraph, because the inline keys have to go into the
        // paragraph tag. No character style follows it.
        m_markup += "<Z S" + std::to_string(d.ImportStyleId) + " " + keys + ">";
        m_lineLength = 0;
        m_nbspRun = 0;
        m_cellParagraph = true;
    } else if (name == "li") {
        if (!m_classes.empty() || m_ownExport)
            return;
        State().Numbering = 10;
        // A list inside a list is indented by its depth.
        std::string indent;
        // Depth 2 gives 10 + 20 * 1 = 30 pixels. The depth counts up to 20, so the indent stops at
        // 390.
        if (m_listDepth > 1)
            indent = "l" + std::to_string(kListMargin + kListIndent * (std::min(m_listDepth, 20) - 1)) + " ";
        m_markup += "<Z S" + std::to_string(State().ImportStyleId) + " A" + std::to_string(State().Alignment()) +
                    " N10 " + indent + ">" + CharacterStyleTag();
        m_lineLength = 0;
        m_nbspRun = 0;
        m_cellParagraph = true;
        // Lets a p tag that comes before any text join this paragraph; StartParagraph clears the
        // flag.
        m_itemStart = true;
        m_itemBlock = false;
    } else if (name == "pre" || name == "listing") {
        m_pre = true;
        StartParagraph();
        PushCharacter(3);
        State().SetFontName("Courier New");
        // One table step smaller for pre, two for listing: from 12 points these are 10 and 8.
        int size = SmallerHtmlFontSize(State().FontSize());
        if (name == "listing")
            size = SmallerHtmlFontSize(size);
        State().SetFontSize(static_cast<int16_t>(size));
        WriteCharacterStyle();
    } else if (name == "img") {
        Picture();
    } else if (name == "map") {
        ImageMap();
    } else if (name == "area") {
        Area();
    } else if (name == "embed") {
        Embed(tagEnd);
    } else if (name == "form") {
        FormStart();
    } else if (name == "input") {
        Input();
    } else if (name == "select") {
        Select(tagEnd);
    } else if (name == "textarea") {
        TextArea(tagEnd);
    } else if (name == "table") {
        TableStart();
    } else if (name == "tr") {
        RowStart();
    } else if (name == "td" || name == "th") {
        CellStart();
    } else if (name == "script") {
        m_script = true;
        // Points at the start of the tag, not behind it, so the whole script element can be cut
        // from the source at its end.
        m_scriptStart = tagStart;
    } else if (name == "iframe") {
        FloatingFrame(tagStart, tagEnd);
    } else if (name == "head") {
        m_head = true;
    } else if (name == "title") {
        m_title = true;
        m_titleStart = tagEnd;
    }
}

// A floating frame stands between the words around it. What it holds up to
// "</iframe>" is shown only by browsers without frames: no text of the page.
// A frame closed in its own tag, or never closed, holds nothing.
void THtmlImport::FloatingFrame(size_t tagStart, size_t tagEnd)
{
    const std::string& t = *m_text;
    // Goes through the white space rule, so it adds no second blank and starts no paragraph.
    TextCharacter(' ');
    if (tagEnd >= t.size() || tagEnd < tagStart + 2 || t.compare(tagEnd - 2, 2, "/>") == 0)
        return;
    for (size_t at = t.find("</", tagEnd); at != std::string::npos; at = t.find("</", at + 2)) {
        // Eight characters cover the end tag up to the last letter of its name. A letter or digit
        // there means a longer name, and the search goes on.
        const size_t after = at + 8;
        if (!AtNoCase(t, at + 2, "iframe") || (after < t.size() && std::isalnum(static_cast<unsigned char>(t[after]))))
            continue;
        const size_t close = t.find('>', at);
        m_pos = close == std::string::npos ? t.size() : close + 1;
        return;
    }
}

// --- the head ---------------------------------------------------------------------------

void THtmlImport::HeadStep()
{
    const std::string& t = *m_text;
    const size_t start = m_pos;
    size_t at = m_pos + 1;
    if (at < t.size() && t[at] == '!') {
        if (AtNoCase(t, at, "!--pageVorta") || AtNoCase(t, at, "!-- pagVorta")) {
            PageMarkerSeen = true;
            SkipPastClose(at);
            return;
        }
        size_t end = std::string::npos;
        if (AtNoCase(t, at, "!--")) {
            // A comment may hold closing signs of its own, so its real end is looked for first;
            // the next closing sign serves only when that end is missing.
            end = t.find("-->", at + 3);
            end = end == std::string::npos ? std::string::npos : end + 3;
        }
        if (end == std::string::npos) {
            const size_t close = t.find('>', at);
            end = close == std::string::npos ? t.size() : close + 1;
        }
        // Comments go into the kept head text, but those met while only a title is open do not,
        // nor does the document type.
        if (m_head && !AtNoCase(t, at, "!doctype"))
            HeadText += t.substr(start, end - start) + "\r\n";
        m_pos = end;
        return;
    }
    const bool end = at < t.size() && t[at] == '/';
    if (end)
        ++at;
    size_t nameEnd = 0;
    const std::string name = TagNameAt(at, nameEnd);
    size_t close = t.size();
    if (end) {
        // A failed search gives the largest size value, which the minimum turns into the end of
        // the text.
        close = std::min(t.find('>', nameEnd), t.size());
    } else {
        const size_t found = ScanAttributes(m_attrs, m_pos + 1);
        if (found != m_pos + 1)
            close = found;
    }
    // The position still stands at the tag's start, which HeadTag needs to cut the title and to
    // copy a meta tag.
    HeadTag(name, end, close);
}

void THtmlImport::HeadTag(const std::string& name, bool end, size_t close)
{
    const std::string& t = *m_text;
    const size_t tagStart = m_pos;
    const size_t next = close >= t.size() ? t.size() : close + 1;
    if (end) {
        if (name == "head") {
            m_head = false;
        } else if (name == "title" && m_title) {
            m_title = false;
            // Both bounds are limited, so a title start behind the end tag gives an empty title
            // and not a wrapped-around length.
            std::string raw = t.substr(m_titleStart, std::min(tagStart, t.size()) - std::min(m_titleStart, tagStart));
            raw.erase(std::remove_if(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }),
                      raw.end());
            Title = DecodeText(raw);
            // A reference to character 0 decodes to a zero byte, which the filter before decoding
            // could not see.
            Title.erase(std::remove(Title.begin(), Title.end(), '\0'), Title.end());
        }
        m_pos = next;
        return;
    }
    // Also ends a head or title that was never closed. The position is not moved, so the next step
    // meets the same tag as part of the body.
    if (name == "body") {
        m_head = false;
        m_title = false;
        return; // read again as a body tag
    }
    if (name == "link") {
        if (BookText::Lower(m_attrs.GetAttr("REL")) == "stylesheet") {
            const std::string sheet = ResolveImportPath(m_fileName, m_attrs.GetAttr("HREF"));
            if (!sheet.empty())
                ReadStyleSheet(sheet, m_book, m_classes);
        }
    } else if (name == "meta") {
        // Has to run before the position moves on, since it copies the tag from there.
        Meta(close);
    } else if (name == "script") {
        m_script = true;
        m_scriptStart = tagStart;
    } else if (name == "title") {
        m_title = true;
        m_titleStart = next;
    }
    m_pos = next;
}

void THtmlImport::Meta(size_t close)
{
    const std::string& t = *m_text;
    const std::string name = BookText::Upper(m_attrs.GetAttr("NAME"));
    if (name == "KEYWORDS") {
        std::string word;
        // The added comma closes the last word, so the loop needs no extra step after it. Words
        // left empty by trimming, as between two commas, are dropped.
        const std::string content = m_attrs.GetAttr("CONTENT") + ",";
        for (char c : content) {
            if (c == ',' || c == ';') {
                while (!word.empty() && word.front() == ' ')
                    word.erase(0, 1);
                while (!word.empty() && word.back() == ' ')
                    word.pop_back();
                if (!word.empty())
                    Keywords.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return;
    }
    if (name == "GENERATOR")
        return;
    // The character set was taken when the file was read; the page's text is
    // in the book's now, so the declaration is not kept.
    if (m_attrs.HasAttr("CHARSET") || BookText::Lower(m_attrs.GetAttr("HTTP-EQUIV")) == "content-type")
        return;
    // Other meta tags are kept as written, but only inside the head and only when closed.
    if (m_head && close < t.size())
        HeadText += t.substr(m_pos, close + 1 - m_pos) + "\r\n";
}
