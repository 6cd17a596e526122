// The RTF body: paragraph markup to paragraphs, runs, links, tables,
// annotations and pictures.
#include "convert/uNXHtortf.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHtortf_pict.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uHtmlEntity.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "convert/uConvertText.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace {

using convtext::kCrLf;
// Object turns a shortObj into an annotation only when its subtype is this one; other subtypes
// produce no output.
constexpr uint8_t kRemarkSubtype = 10;
// Stored cell values from this one upwards mean no shading; RowDefinition writes a fill colour
// only below it.
constexpr uint32_t kColorLimit = 0x2000000;

using convtext::Num;

// One key of a tag: its letter and the text of its value (a font name
// without its quotes).
struct TTagKey {
    // Case matters: "s" is the text size and "S" a link size or style index, "c" the text colour
    // and "C" the link colour.
    char key;
    std::string value;
};

// The keys of the tag [from, to) after its name; a font name may hold
// blanks. Nothing outside the range is read.
std::vector<TTagKey> TagKeys(const char* b, size_t from, size_t to)
{
    // Order and duplicates are kept, so a later key overrides an earlier one in the callers'
    // switches. Example: S3 F"Times New Roman" s12 gives S with 3, F with Times New Roman and s
    // with 12.
    std::vector<TTagKey> keys;
    size_t i = from;
    while (i < to) {
        if (b[i] == ' ') {
            ++i;
            continue;
        }
        // The value follows its letter directly and ends at the next blank; a letter followed by a
        // blank gets an empty value.
        const char key = b[i++];
        size_t start = i;
        size_t stop = i;
        if (key == 'F' && i < to && b[i] == '"') {
            start = ++i;
            while (i < to && b[i] != '"')
                ++i;
            // The closing quote is left out of the value and then stepped over. A name without one
            // runs to the end of the tag.
            stop = i;
            if (i < to)
                ++i;
        } else {
            while (i < to && b[i] != ' ')
                ++i;
            stop = i;
        }
        keys.push_back({key, std::string(b + start, stop - start)});
    }
    return keys;
}

int32_t KeyNumber(const std::string& v)
{
    return ParseIntN(v.c_str(), static_cast<int>(v.size()));
}

uint32_t KeyColor(const std::string& v)
{
    // A value of fewer than six characters counts as colour 0 and is not handed to HexToColor.
    if (v.size() < 6)
        return 0;
    return HexToColor(v.c_str());
}

bool StartsNoCase(const std::string& s, const char* prefix)
{
    return BookText::StartsWithNoCase(s, prefix);
}

// An open table and its progress through the cells. The index of the current cell is cells minus
// remaining: in a table of 2 rows and 3 columns, after two cell ends remaining is 4 and the index
// is 2, the last column of the first row. The table object is only referred to, not owned.
struct TRtfOpenTable {
    TNXHoggetto* table;
    int32_t cells;
    int32_t columns;
    int32_t remaining;
};

} // namespace

// The state of one body conversion.
class TRtfBodyWriter {
public:
    // The converter is held by reference and its font, colour, style and window tables grow during
    // the conversion, so they carry over from one body to the next.
    TRtfBodyWriter(TNXHtortf& conv, int mode) : m_conv(conv), m_mode(mode) {}

    std::string Convert(const char* b, size_t end);

private:
    void Paragraph(const char* b, size_t from, size_t to);
    void Run(const char* b, size_t from, size_t to);
    void Object(uint32_t id);
    void StartLink(TNXHoggetto& object);
    void EndLink();
    std::string LinkEnd(TNXHoggetto& object);
    void StartTable(TNXHoggetto& table);
    void CellEnd();
    std::string RowDefinition(const TRtfOpenTable& t, int32_t row);
    void Annotation(TNXHoggetto& remark);
    void TopicFootnotes();
    std::string Window(const TNXHoggetto& link);

    TNXHtortf& m_conv;
    // Only mode 0 gets topic footnotes and annotations.
    int m_mode;
    std::string m_out;
    TNXHParaStyle m_para;
    // The format of the text being written. EndLink uses it to restore the text after a link.
    TMyFont m_run;
    // The link whose start has been written but not its end, or null. Links do not nest.
    TNXHoggetto* m_link = nullptr;
    // The open tables, outermost first. Only the first one writes rows and cells; the entries
    // above it just count down, so that the cell ends of nested tables are not taken for those of
    // the outer one.
    std::vector<TRtfOpenTable> m_tables;
    bool m_firstParagraph = true;
    // Set when a \cell has just ended a paragraph, so that the next one does not write a \par of
    // its own.
    bool m_afterCell = false;
    // The indents of the paragraph that holds the outermost table, in twips. They are kept because
    // paragraphs inside the cells overwrite m_para before the later rows are defined.
    int32_t m_tableLeftIndent = 0;
    int32_t m_tableRightIndent = 0;
};

// Scans the markup once. Plain characters and decoded entities gather in a buffer, and each tag
// first flushes that buffer and then goes to the method for its letter, which appends to m_out.
// Unknown tags are skipped.
std::string TRtfBodyWriter::Convert(const char* b, size_t end)
{
    // Numbered paragraphs start from 1 in each body; WriteParagraphFormat moves the counter on.
    m_conv.NumberCounter = 1;
    m_para.FontStyle().AssignTo(m_run);
    // The footnotes that name a WinHelp topic have to stand at its start, before any text.
    if (m_conv.WinHelpMode && m_mode == 0 && m_conv.CurrentPage)
        TopicFootnotes();

    // Anything before the first tag is dropped, and markup without a tag yields only the closing
    // \par.
    const void* first = std::memchr(b, '<', end);
    size_t i = first ? static_cast<size_t>(static_cast<const char*>(first) - b) : end;
    // Gives the index of the closing ">", or end when there is none, which makes the tag the last
    // thing read.
    auto tagEnd = [&](size_t at) {
        for (size_t k = at; k < end; ++k)
            if (b[k] == '>')
                return k;
        return end;
    };
    std::string text;
    // Escaping happens after decoding, so a brace or backslash that came from an entity is escaped
    // too. It has to run before a tag writes anything, or text and formatting would change places.
    auto flush = [&] {
        m_out += RtfEscape(text);
        text.clear();
    };
    while (i < end) {
        const char c = b[i];
        if (c == '&') {
            const char* p = b + i;
            const char decoded = DecodeEntity(p, b + end);
            if (decoded != '\0')
                text += decoded;
            // The scan goes on where DecodeEntity left p, so the loop relies on that call moving p
            // forward. A zero result adds no text.
            i = static_cast<size_t>(p - b);
            continue;
        }
        if (c != '<') {
            text += c;
            ++i;
            continue;
        }
        flush();
        const char tag = i + 1 < end ? b[i + 1] : '\0';
        const size_t close = tagEnd(i);
        if (tag == 'Z') {
            Paragraph(b, std::min(i + 2, close), close);
        } else if (tag == 'Y') {
            Run(b, std::min(i + 2, close), close);
        } else if (tag == '$') {
            uint32_t id = 0;
            // A reference is eleven characters long and is skipped by that length, not by looking
            // for ">". The copy is cut at the end of the markup, and text that does not parse as a
            // reference is skipped like an unknown tag.
            if (ReadMarkupReference(std::string(b + i, std::min<size_t>(11, end - i)), 0, id)) {
                Object(id);
                i += 11;
                continue;
            }
        } else if (tag == '%') {
            EndLink();
        } else if (tag == 'T' && close == i + 2) {
            // Only the bare <T> ends a cell; a longer tag that begins with T is skipped.
            CellEnd();
        } else if (tag == 'D' || tag == 'F' || tag == 'R') {
            // These elements are dropped with their content, up to the same letter in lower case:
            // <D...> runs to <d>. Without that closing tag the rest of the body is dropped.
            const char closing[3] = {'<', static_cast<char>(tag + ('a' - 'A')), '>'};
            size_t k = close;
            while (k + 3 <= end && std::memcmp(b + k, closing, 3) != 0)
                ++k;
            i = k + 3 <= end ? k + 3 : end;
            continue;
        }
        i = close < end ? close + 1 : end;
    }
    flush();
    if (m_link) // a link left open would leave its field group unclosed
        EndLink();
    // Paragraph writes \par only in front of a following paragraph, so the last one is closed
    // here.
    m_out += "\\par ";
    m_out += kCrLf;
    return m_out;
}

void TRtfBodyWriter::Paragraph(const char* b, size_t from, size_t to)
{
    const std::vector<TTagKey> keys = TagKeys(b, from, to);
    int32_t index = 0;
    size_t k = 0;
    // S is the style index only as the first key; further on it is the link size. "S2 s10 S12"
    // means style 2, text size 10 and link size 12. A negative index becomes 0.
    if (!keys.empty() && keys[0].key == 'S') {
        index = std::max(KeyNumber(keys[0].value), 0);
        k = 1;
    }
    TNXHset* book = m_conv.LinkedNXHset();
    TNXHoggetto* base = book ? book->FindObject(T(TOggettiHel::stileParagrafo), index) : nullptr;
    // A style that the book does not have falls back to style 0, and the index follows so that the
    // \s number names the style really used.
    if (!base && book) {
        base = book->FindObject(T(TOggettiHel::stileParagrafo), 0);
        index = 0;
    }
    // Starting from a fresh style keeps the keys of the previous paragraph from leaking into this
    // one; the keys below then override the named style.
    TNXHParaStyle fresh;
    fresh.SetBaseStyle(base);
    m_para.Assign(fresh);
    m_para.SetBaseStyle(base);
    for (; k < keys.size(); ++k) {
        const std::string& v = keys[k].value;
        switch (keys[k].key) {
        case 'c': m_para.SetColor(KeyColor(v)); break;
        case 'F': m_para.SetFontName(v); break;
        case 's': m_para.SetSize(KeyNumber(v)); break;
        // The mask keeps the four low bits, one for each font style, so 17 has the same effect as
        // 1.
        case 'y': m_para.SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(KeyNumber(v) & 15))); break;
        case 'p': m_para.SetPosition(static_cast<uint8_t>(KeyNumber(v))); break;
        case 'P': m_para.SetPValue(static_cast<uint8_t>(KeyNumber(v))); break;
        case 'A': m_para.SetAlignment(static_cast<uint8_t>(KeyNumber(v))); break;
        case 'N': m_para.SetNumbering(static_cast<uint8_t>(KeyNumber(v))); break;
        case 'M': m_para.SetUnits(static_cast<uint8_t>(KeyNumber(v))); break;
        case 'L': m_para.SetLineHeight(KeyNumber(v)); break;
        case 'I': m_para.SetFirstIndent(KeyNumber(v)); break;
        case 'l': m_para.SetLeftMargin(KeyNumber(v)); break;
        case 'r': m_para.SetRightMargin(KeyNumber(v)); break;
        case 't': m_para.SetTopMargin(KeyNumber(v)); break;
        case 'b': m_para.SetBottomMargin(KeyNumber(v)); break;
        case 'C': m_para.SetLinkColor(KeyColor(v)); break;
        case 'S': m_para.SetLinkSize(KeyNumber(v)); break;
        case 'Y': m_para.SetLinkStyle(TFontStyles::FromBits(static_cast<uint8_t>(KeyNumber(v) & 15))); break;
        default: break;
        }
    }
    m_para.FontStyle().Assign(m_para);
    // Text up to the next Y tag is written in the paragraph's own font.
    m_para.AssignTo(m_run);

    // \par separates paragraphs, so it is left out before the first one. After a \cell it would
    // add an empty paragraph to the next cell or below the table.
    if (!m_firstParagraph && !m_afterCell) {
        m_out += "\\par ";
        m_out += kCrLf;
    }
    m_firstParagraph = false;
    m_afterCell = false;
    // \plain resets the reader's character format, so LastFont no longer tells what is in force
    // and cannot serve as the base for changes.
    m_conv.LastFontValid = false;
    m_out += m_tables.empty() ? "\\pard\\plain " : "\\pard\\intbl";
    // StyleNumber also enters the style in the table that the header is later written from.
    m_out += "\\s" + Num(m_conv.StyleNumber(index));
    // With true as the second argument this moves the numbering counter, so it has to be called
    // exactly once for each paragraph.
    m_out += m_conv.WriteParagraphFormat(m_para, true);
}

void TRtfBodyWriter::Run(const char* b, size_t from, size_t to)
{
    // Each run starts from the paragraph's format, not from the run before it. In a plain
    // paragraph <Yg1> followed by <Yi1> gives bold and then italic alone, and a Y tag without keys
    // returns to the paragraph's format.
    m_para.AssignTo(m_run);
    for (const TTagKey& key : TagKeys(b, from, to)) {
        const std::string& v = key.value;
        switch (key.key) {
        case 'c': m_run.Color = KeyColor(v); break;
        case 'F': m_run.Name = v; break;
        case 's': m_run.Size = KeyNumber(v); break;
        case 'i':
            // "i" and "g" change one style each: 1 switches it on, any other number off. "y"
            // replaces the whole set, so it also undoes an "i" or "g" that stands before it.
            KeyNumber(v) == 1 ? m_run.Style.Include(fsItalic) : m_run.Style.Exclude(fsItalic);
            break;
        case 'g':
            KeyNumber(v) == 1 ? m_run.Style.Include(fsBold) : m_run.Style.Exclude(fsBold);
            break;
        case 'y': m_run.Style = TFontStyles::FromBits(static_cast<uint8_t>(KeyNumber(v) & 15)); break;
        case 'p': m_run.Position = static_cast<uint8_t>(KeyNumber(v)); break;
        default: break;
        }
    }
    m_out += m_conv.CharacterFormat(m_run);
}

void TRtfBodyWriter::Object(uint32_t id)
{
    TNXHoggetto* object = m_conv.ResolveMarkupId(id);
    // A reference that resolves to nothing is left out without a trace; the text around it stays.
    if (!object)
        return;
    switch (static_cast<TOggettiHel>(object->Type())) {
    case TOggettiHel::testoHtml:
    case TOggettiHel::internetLink:
    case TOggettiHel::genLink:
    case TOggettiHel::speclink:
        // On the clipboard a link becomes plain text: m_link stays null, so the matching end tag
        // writes nothing either.
        if (!m_conv.ClipboardMode)
            StartLink(*object);
        break;
    case TOggettiHel::tabellaHtml:
        StartTable(*object);
        break;
    case TOggettiHel::shortObj:
        if (object->Subtype() == kRemarkSubtype && m_mode == 0)
            Annotation(*object);
        break;
    case TOggettiHel::immagine:
    case TOggettiHel::immagineNew:
        // HelpBitmaps is dereferenced here, so the converter must have created it before a body
        // with pictures is written.
        m_out += WriteRtfPicture(m_conv, *object, *m_conv.HelpBitmaps);
        break;
    default:
        break;
    }
}

// --- links -----------------------------------------------------------------------------

void TRtfBodyWriter::StartLink(TNXHoggetto& object)
{
    // A link that starts inside another one ends it first, since only one can be open.
    if (m_link)
        EndLink();
    m_link = &object;
    const uint8_t type = object.Type();
    // Outside WinHelp only internet links become fields. This leaves two groups open, the field
    // and its result, which LinkEnd closes with "}}". The other kinds write no link markup but are
    // still remembered as open.
    if (!m_conv.WinHelpMode) {
        if (type == T(TOggettiHel::internetLink))
            m_out += "{\\field{\\*\\fldinst { HYPERLINK \"" + RtfEscape(object.Rec().Get(RecLink::Address)) +
                     "\"}}{\\fldrslt ";
        return;
    }
    if (type == T(TOggettiHel::speclink))
        m_out += object.Rec().Get(RecCommand::WindowMode) == 4 ? "\\ul " : "\\uldb ";
    else
        m_out += "\\uldb ";
}

void TRtfBodyWriter::EndLink()
{
    if (!m_link)
        return;
    TNXHoggetto* link = m_link;
    m_link = nullptr;
    m_out += LinkEnd(*link);
    // Closing the field group or switching off the underlining changes the format behind
    // LastFont's back, so the run's format has to be written again for the text that follows.
    m_conv.LastFontValid = false;
    m_out += m_conv.CharacterFormat(m_run);
}

std::string TRtfBodyWriter::Window(const TNXHoggetto& link)
{
    // The name is reduced to the characters of a context string and cut to eight. Names that agree
    // in those eight share one window: SecondaryA and SecondaryB both become Secondar.
    const std::string window =
        TNXHtortf::ContextString(link.Rec().Get(RecCommand::WindowName), 0).substr(0, 8);
    // Each name is listed once; WriteHelpProject declares the windows from this list.
    auto& names = m_conv.WindowNames;
    if (std::find(names.begin(), names.end(), window) == names.end())
        names.push_back(window);
    return window;
}

std::string TRtfBodyWriter::LinkEnd(TNXHoggetto& object)
{
    const uint8_t type = object.Type();
    if (!m_conv.WinHelpMode)
        return type == T(TOggettiHel::internetLink) ? "}}" : "";

    // WinHelp takes the hidden text right after the underlined text as the target, so nothing
    // visible may come between them. Three groups are left open here, and each return that uses
    // this text has to close them with "}}}".
    const std::string hot = "\\ul0\\uldb0{\\field{\\fldrslt {\\v ";
    // These objects are jump targets themselves, so the link names the object's own context
    // string.
    if (type == T(TOggettiHel::testoHtml) || type == T(TOggettiHel::genLink))
        return hot + m_conv.ContextString(object) + "}}} ";
    if (type == T(TOggettiHel::internetLink)) {
        const std::string address = object.Rec().Get(RecLink::Address);
        if (StartsNoCase(address, "http") || StartsNoCase(address, "mailto"))
            return hot + "!ExecFile(\"" + RtfEscape(address) + "\")}}}";
        // The first four characters are cut off: "run:calc.exe" starts calc.exe. An address of
        // four characters or fewer leaves an empty name.
        if (StartsNoCase(address, "run"))
            return hot + "!ExecProgram(\"" + RtfEscape(address.size() > 4 ? address.substr(4) : "") + "\")}}}";
        std::string file;
        bool thisBook = false;
        int32_t page = 0;
        TNXHset* book = m_conv.LinkedNXHset();
        if (book)
            book->ParseBookLink(address, file, thisBook, page);
        // A link to another book goes to the help file of the same base name: guide.abc becomes
        // guide.hlp, and a name without a dot just gets .hlp added.
        const std::string base = BookText::BaseName(file);
        const size_t dot = base.rfind('.');
        const std::string help = (dot == std::string::npos ? base : base.substr(0, dot)) + ".hlp";
        return hot + "!JumpContext(\"" + RtfEscape(help) + "\"," + Num(page) + ")}}}";
    }
    if (type == T(TOggettiHel::programma))
        return hot + "!ExecProgram(\"" + RtfEscape(object.Rec().Get(RecProgram::FileName)) + "\",0)}}}";
    if (type != T(TOggettiHel::speclink))
        return "";
    switch (object.Rec().Get(RecCommand::Kind)) {
    case 1: {
        TNXHoggetto* target = m_conv.ResolveMarkupId(static_cast<uint32_t>(object.Rec().Get(RecCommand::Target)));
        if (!target || !target->IsPage())
            return "";
        std::string context = m_conv.ContextString(*target);
        const uint8_t kind = object.Rec().Get(RecCommand::WindowMode);
        // These modes open the topic in a window of its own, written as topic>window. The other
        // modes, the pop-up among them, name the topic alone.
        if (kind == 1 || kind == 2 || kind == 3 || kind == 7)
            context += ">" + Window(object);
        return hot + context + "}}}";
    }
    case 2:
        return hot + "!CloseWindow(\"" + Window(object) + "\")}}}";
    case 3: return hot + "!Search()}}}";
    case 4: return hot + "!Prev()}}}";
    case 5: return hot + "!Next()}}}";
    // Other commands have no WinHelp macro here, so only the underlining ends and no target is
    // written.
    default: return "\\ul0\\uldb0 ";
    }
}

// --- tables -------------------------------------------------------------------------------

void TRtfBodyWriter::StartTable(TNXHoggetto& table)
{
    const int32_t rows = table.Rec().Get(RecTable::Rows);
    const int32_t columns = table.Rec().Get(RecTable::Columns);
    const TRtfOpenTable entry{&table, rows * columns, columns, rows * columns};
    // A table without cells is not opened, as no cell end would ever close it. This also keeps
    // columns from being zero where CellEnd divides by it.
    if (entry.cells <= 0)
        return;
    const bool outermost = m_tables.empty();
    m_tables.push_back(entry);
    if (!outermost)
        return; // nested tables are flattened into their cell
    m_tableLeftIndent = PixelsToTwips(m_para.GetLeftMargin());
    m_tableRightIndent = PixelsToTwips(m_para.GetRightMargin());
    // RTF wants the definition of a row before its cells. The first row's is written here, those
    // of later rows by CellEnd when the row before is complete.
    m_out += RowDefinition(entry, 0);
}

std::string TRtfBodyWriter::RowDefinition(const TRtfOpenTable& t, int32_t row)
{
    const TObjectRecord& rec = t.table->Rec();
    std::string out = "\\trowd\\trleft0\\trgaph" + Num(PixelsToTwips(rec.Get(RecTable::CellPadding)));
    const int32_t border = PixelsToTwips(rec.Get(RecTable::Border));
    std::string borderText;
    if (rec.Get(RecTable::Border) > 0) {
        // \brdrw goes up to 75 twips, so a thicker border uses \brdrth, which doubles the width,
        // with half the number. 100 twips become \brdrth\brdrw50, and from 150 twips on the number
        // stays at 75.
        borderText = border <= 75 ? "\\brdrs\\brdrw" + Num(border) : "\\brdrth\\brdrw" + Num(std::min(border / 2, 75));
        for (const char* side : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr", "\\trbrdrh", "\\trbrdrv"})
            out += side + borderText;
        out += " ";
    }

    // With the default paper and margins and no indents this is 11905 - 1417 - 1417 = 9071 twips.
    // A negative result is replaced by 1000.
    int32_t available = m_conv.PaperWidth - m_conv.MarginLeft - m_conv.MarginRight - m_tableLeftIndent -
                        m_tableRightIndent;
    if (available < 0)
        available = 1000;
    // The table is as wide on the paper as the page view makes it on the
    // page: a share of the width between the margins, or its own width.
    // Fixed columns keep theirs, automatic ones start narrow, and the
    // proportional columns share what is left by their weights. Every cell
    // of a row gets its boundary; the record keeps the kind and size of the
    // first columns only, and the columns after them are automatic.
    int32_t tableWidth = available;
    if (rec.Get(RecTable::WidthInPercent)) {
        const int percent = rec.Get(RecTable::WidthPercent);
        // A percentage above 100 keeps the full available width. 50 percent of 9071 gives 4535, as
        // the fraction is cut off.
        if (percent <= 100)
            tableWidth = static_cast<int32_t>(int64_t(available) * percent / 100);
    } else if (rec.Get(RecTable::WidthPixels) > 0) {
        tableWidth = PixelsToTwips(rec.Get(RecTable::WidthPixels));
    }
    const int columns = t.columns;
    const std::string kinds = rec.Get(RecTable::ColumnKinds);
    std::vector<int32_t> widths(static_cast<size_t>(columns), 0);
    // Column kinds: 0 is proportional, 1 fixed, 2 automatic. For proportional columns the size is
    // a weight, for fixed ones a width in pixels.
    auto kindOf = [&](int c) { return c < RecTable::MaxColumns ? static_cast<uint8_t>(kinds[static_cast<size_t>(c)]) : 2; };
    auto sizeOf = [&](int c) { return c < RecTable::MaxColumns ? int32_t(rec.Int16At(RecTable::ColumnSizes + 2 * c)) : 0; };
    int lastAuto = -1;
    int32_t shared = tableWidth;
    int64_t weights = 0;
    for (int c = 0; c < columns; ++c) {
        const uint8_t kind = kindOf(c);
        int32_t& w = widths[static_cast<size_t>(c)];
        if (kind == 0) {
            weights += std::max(0, sizeOf(c));
            continue;
        }
        if (kind == 1) {
            w = PixelsToTwips(sizeOf(c));
        } else {
            // An automatic column starts at 30 twips. The last one is remembered because it
            // receives the width left over at the end.
            w = 30;
            lastAuto = c;
        }
        shared -= w;
    }
    // Fixed columns wider than the table leave nothing to share, not a negative width.
    shared = std::max<int32_t>(shared, 0);
    // Proportional columns that all weigh nothing share alike.
    const bool alike = weights == 0;
    if (alike)
        for (int c = 0; c < columns; ++c)
            if (kindOf(c) == 0)
                ++weights;
    // Beside automatic columns a weight is a percentage of the table and
    // the automatic columns share the rest; alone, the proportional
    // columns share the whole width, as on the page.
    int autos = 0;
    for (int c = 0; c < columns; ++c)
        if (kindOf(c) == 2)
            ++autos;
    // Example: a table of 9000 twips with weights 25 and 25 and one automatic column. After its 30
    // twips shared is 8970, the divisor is 100, and each proportional column gets 25 * (8970 + 30)
    // / 100 = 2250. The automatic column ends at 30 + 8970 - 4500 = 4500, so the row is 9000 wide
    // again.
    const int64_t divisor = autos > 0 ? std::max<int64_t>(weights, 100) : weights;
    int64_t remainder = 0;
    int32_t given = 0;
    for (int c = 0; c < columns; ++c) {
        if (kindOf(c) != 0)
            continue;
        int32_t& w = widths[static_cast<size_t>(c)];
        if (divisor == 0) {
            w = 30;
            continue;
        }
        const int64_t weight = alike ? 1 : std::max(0, sizeOf(c));
        const int64_t q = weight * (autos > 0 ? shared + 30 * autos : shared);
        w = static_cast<int32_t>(q / divisor);
        // The fractions cut off are carried from column to column, so no twip is lost: 100 twips
        // over three equal columns give 33, 33 and 34.
        remainder += q % divisor;
        if (remainder >= divisor) {
            ++w;
            remainder -= divisor;
        }
        given += w;
    }
    // All the width left goes to the last automatic column; earlier ones keep their 30 twips.
    if (lastAuto >= 0 && shared - given > 0)
        widths[static_cast<size_t>(lastAuto)] += shared - given;

    const std::string cellData = t.table->ReadDataBytes();
    int32_t x = 0;
    for (int c = 0; c < columns; ++c) {
        // The data holds four bytes for each cell, row by row. In a table of three columns, row 1
        // and column 2 (both from 0) start at byte 4 * (3 + 2) = 20. Cells beyond the end of the
        // data get no colour.
        const size_t at = 4 * static_cast<size_t>(row * t.columns + c);
        if (at + 4 <= cellData.size()) {
            uint32_t v = 0;
            std::memcpy(&v, cellData.data() + at, 4);
            // Shading of 10000 is 100 percent, so the pattern colour fills the whole cell.
            if (v < kColorLimit)
                out += "\\clcfpat" + Num(m_conv.ColorNumber(v)) + "\\clshdng10000";
        }
        if (!borderText.empty())
            for (const char* side : {"\\clbrdrb", "\\clbrdrt", "\\clbrdrl", "\\clbrdrr"})
                out += side + borderText;
        // \cellx gives the right edge of a cell, not its width, hence the running sum: widths
        // 2250, 2250 and 4500 give 2250, 4500 and 9000.
        x += widths[static_cast<size_t>(c)];
        out += "\\cellx" + Num(x);
    }
    out += " ";
    return out;
}

void TRtfBodyWriter::CellEnd()
{
    // A cell end outside a table is ignored.
    if (m_tables.empty())
        return;
    TRtfOpenTable& t = m_tables.back();
    if (m_tables.size() == 1) {
        // This needs the count from before the decrement below. With 3 columns and 6 cells, index
        // 2 closes the first row and defines row 3 / 3 = 1, while index 5 closes the last row and
        // defines none.
        const int32_t position = t.cells - t.remaining;
        m_out += "\\cell ";
        if (position % t.columns == t.columns - 1) {
            m_out += "\\row ";
            if (position + 1 < t.cells)
                m_out += RowDefinition(t, (position + 1) / t.columns);
        }
        m_afterCell = true;
    }
    // A nested table counts its cell ends without output. Removing the finished table makes
    // paragraphs after the outermost one leave \intbl out again.
    if (--t.remaining <= 0)
        m_tables.pop_back();
}

// --- annotations and topic footnotes ---------------------------------------------------------

void TRtfBodyWriter::Annotation(TNXHoggetto& remark)
{
    std::string text = remark.ReadDataBytes();
    // The remark's text ends at its first zero byte.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    text = DecodeEntities(text);
    std::string author = "Vorta";
    std::string rest = text;
    const size_t cr = text.find('\r');
    // The first line is the author, cut to 50 characters, and the rest is the remark. A text of
    // one line is all remark and keeps the default author.
    if (cr != std::string::npos) {
        author = text.substr(0, std::min<size_t>(cr, 50));
        rest = text.substr(cr + 1);
    }
    std::string body;
    size_t start = 0;
    for (;;) {
        // Lines end at "\r", and a "\n" right after it is skipped, so both "\r" and "\r\n" work as
        // line breaks.
        if (start < rest.size() && rest[start] == '\n')
            ++start;
        const size_t next = rest.find('\r', start);
        body += RtfEscape(rest.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos)
            break;
        body += "\\par ";
        body += kCrLf;
        start = next + 1;
    }
    // The author is empty when the text begins with "\r"; the initial then falls back to V.
    const char initial = author.empty() ? 'V' : tome::text::asciiUpper(author[0]);
    m_out += "\\v{\\*\\atnid " + RtfEscape(std::string(1, initial)) + "}{\\*\\atnauthor " + RtfEscape(author) +
             "}\\chatn {\\*\\annotation \\pard\\plain\\fs20 \\widctlpar{\\chatn }" + body + "}\\v0 ";
}

void TRtfBodyWriter::TopicFootnotes()
{
    TNXHtesto& page = *m_conv.CurrentPage;
    TNXHset* book = m_conv.LinkedNXHset();
    const std::string field = "{\\field{\\fldrslt ";
    // The # footnote holds the name that jumps use, so it must come from the same ContextString as
    // the targets in LinkEnd. Footnote and field open four groups, closed by "}}}}".
    m_out += "\\ftnbj {\\super #{\\footnote {\\super #}" + field + m_conv.ContextString(page) + "}}}}";
    m_out += "{\\super ${\\footnote {\\super $}" + field + RtfEscape(page.GetName()) + "}}}}";

    std::vector<std::string> keywords;
    bool anySlot = false;
    for (int k = 0; k < RecPage::KeywordCount; ++k) {
        const int32_t value = page.Rec().Int32At(RecPage::Keywords + 4 * k);
        // A negative value marks an unused keyword slot.
        if (value < 0)
            continue;
        anySlot = true;
        TNXHoggetto* keyword = nullptr;
        if (book) {
            // A slot holds either an object id, known by the keyword type in it, or a plain
            // keyword index, and each needs its own lookup.
            keyword = IdType(value) == T(TOggettiHel::keyword) ? book->FindObjectById(value)
                                                                 : book->FindObject(T(TOggettiHel::keyword), value);
        }
        if (keyword)
            keywords.push_back(RtfEscape(keyword->Rec().Get(RecKeyword::Name)));
    }
    if (anySlot) {
        m_out += "{\\super K{\\footnote {\\super K}" + field;
        if (m_conv.KeywordFromTitle) {
            std::string title = RtfEscape(page.GetName());
            // Semicolons separate keywords in a K footnote, so a title such as "Save; Load"
            // becomes "Save, Load" to stay one keyword.
            std::replace(title.begin(), title.end(), ';', ',');
            m_out += title + ";";
        }
        for (size_t k = 0; k < keywords.size(); ++k)
            m_out += (k ? ";" : "") + keywords[k];
        m_out += "}}}}";
    }
    const int16_t group = page.Rec().Get(RecPage::BrowseGroup);
    const int16_t number = page.Rec().Get(RecPage::BrowseNumber);
    // A page joins a browse sequence only when it is not excluded and both numbers are set. Group
    // 2 and number 15 give seq2:15.
    if (page.Rec().Get(RecPage::NotInSequence) == 0 && group >= 0 && number >= 0)
        m_out += "{\\super +{\\footnote {\\super +}" + field + RtfEscape("seq" + Num(group) + ":" + Num(number)) +
                 "}}}}";
}

void TNXHtortf::WriteBody(TStream& markup, TStream& output, int mode)
{
    auto* memory = dynamic_cast<TMemoryStream*>(&markup);
    // Only a memory stream can be converted; for any other stream nothing is written. Both ways
    // out clear CurrentPage, so the caller has to set it before each body that needs topic
    // footnotes.
    if (!memory) {
        CurrentPage = nullptr;
        return;
    }
    const char* b = memory->Memory();
    const size_t size = static_cast<size_t>(memory->Size());
    // The markup ends at its first zero byte, or at the stream's size when it has none.
    const void* zero = std::memchr(b, '\0', size);
    const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - b) : size;
    TRtfBodyWriter writer(*this, mode);
    output.WriteBytes(writer.Convert(b, end));
    CurrentPage = nullptr;
}
