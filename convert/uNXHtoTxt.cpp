/*
 * Turns book pages into plain text, and text files or pasted text into page markup. Export and
 * ConvertToStream both end in MarkupToText, a single pass over the markup that keeps the
 * characters and turns paragraphs and table cells into line ends and tabs. Imported files are
 * brought into the book's code page first, then split into lines, escaped and stored through
 * StorePageMarkup. Pasted text takes the same splitting and escaping but ends in a clipboard
 * stream. ReferenceNotation writes small reference objects as text and ParseReferences reads that
 * notation back, so the two must change together.
 */
#include "convert/uNXHtoTxt.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/uHtmlEntity.h"
#include "foundation/u3Utils_text.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"
#include "convert/uImportCodePage.h"

#include <QFile>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

using convtext::kCrLf;
using convtext::kEmptyParagraph;

// Tags of the reference notations by subtype, from 21.
constexpr const char* kNotationTags[] = {"RefI:", "RefL:", "RefP:", "RefF:", "RefX:", "RefY:", "ReCP:", "ReCF:"};
// The place of a tag in kNotationTags is the subtype less this number: 21 gives "RefI:" and 28,
// the last, gives "ReCF:".
constexpr uint8_t kFirstNotationSubtype = 21;
// This subtype carries a text of any length, closed by "!", where the others carry a number of
// eight hexadecimal digits.
constexpr uint8_t kTextNotationSubtype = 27;

// Where the markup of a memory stream ends: its zero byte or its end.
size_t MarkupEnd(const char* b, size_t size)
{
    const void* zero = std::memchr(b, '\0', size);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - b) : size;
}

// Past the ">" that closes the tag at `at`, or `end` when there is none.
size_t SkipTag(const char* b, size_t at, size_t end)
{
    for (size_t i = at; i < end; ++i)
        if (b[i] == '>')
            return i + 1;
    return end;
}

// Past the closing tag ("<" + lower-case letter + ">") of the block opened
// at `at`; `end` when it is missing.
size_t SkipBlock(const char* b, size_t at, size_t end)
{
    // Adding 32 turns the opening letter into its closing one, so "<D" is ended by "<d>". The
    // letter at `at` + 1 must therefore exist and be upper case, which holds for the D, F and R
    // that MarkupToText passes.
    const char closing[3] = {'<', static_cast<char>(b[at + 1] + ('a' - 'A')), '>'};
    // The first closing tag ends the block; blocks of the same letter inside it are not counted.
    for (size_t i = SkipTag(b, at, end); i + 3 <= end; ++i)
        if (std::memcmp(b + i, closing, 3) == 0)
            return i + 3;
    return end;
}

// `ok` is false when the file cannot be opened and also when reading fails part of the way, in
// which case some bytes may still be returned. Callers must test it before they use the result.
std::string ReadFileBytes(const std::string& path, bool& ok)
{
    QFile file(QString::fromStdString(path));
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    const QByteArray data = file.readAll();
    ok = file.error() == QFileDevice::NoError;
    return data.toStdString();
}

// A text file's bytes as book text. Text files here are UTF-8: a file that
// is valid UTF-8 (its byte-order mark dropped) comes into the book's code
// page, a character the page lacks becoming "?" as in a paste and counted
// in `replaced`; any other file is taken as written in the code page
// already.
std::string TextFileInCodePage(std::string bytes, int codePage, int& replaced)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    if (!platform::IsValidUtf8(bytes))
        return bytes;
    // The count is taken before the conversion, because afterwards a "?" put in for a missing
    // character looks like one that was in the text.
    replaced += TextCharactersNotIn(bytes, codePage);
    return platform::Utf8ToCodePage(bytes, codePage);
}

void StorePageMarkup(TNXHoggetto& page, std::string markup)
{
    // Page markup has to start with a paragraph tag and end with a zero byte. Empty markup
    // therefore becomes one empty paragraph.
    if (markup.compare(0, 4, "<Z S") != 0)
        markup.insert(0, kEmptyParagraph);
    markup += '\0';
    page.SetMemoryData(std::make_unique<TMemoryStream>(std::move(markup)));
}

// Cuts off the zero byte that StorePageMarkup adds, so markup can be read, changed and stored
// again without zeros piling up inside it.
std::string MarkupOf(const TNXHoggetto& page)
{
    std::string bytes = page.ReadDataBytes();
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return bytes;
}

// Control characters other than tab, line feed and carriage return (also
// as "&#0;" and the like) are no text.
bool IsTextByte(char ch)
{
    // Where char is signed, a letter such as 0xE9 would be negative and fail the test against 32;
    // the cast keeps the upper half of the code page as text.
    const auto u = static_cast<unsigned char>(ch);
    return u >= 32 || ch == '\t' || ch == '\n' || ch == '\r';
}

struct TTxtOpenTable {
    int32_t cells;     // rows x columns
    int32_t columns;
    int32_t remaining; // cells still to come, this one included
};

} // namespace

// A carriage return, a line feed or the pair of them ends a line. The end of the last line adds no
// empty one: "a\n" gives just "a", "a\r\n\r\nb" gives "a", "" and "b", and an empty text gives no
// lines at all.
std::vector<std::string> SplitTextLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t i = start;
        while (i < n && text[i] != '\r' && text[i] != '\n')
            ++i;
        lines.push_back(text.substr(start, i - start));
        if (i < n && text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

// Objects of another type or with a subtype outside 21 to 28 give an empty string, so MarkupToText
// can append the result without a test. A number is padded to eight digits, since ParseReferences
// accepts exactly that many.
std::string ReferenceNotation(const TNXHoggetto& object)
{
    if (object.Type() != T(TOggettiHel::shortObj))
        return {};
    const uint8_t subtype = object.Subtype();
    if (subtype < kFirstNotationSubtype || subtype > kFirstNotationSubtype + 7)
        return {};
    const std::string tag = std::string("!") + kNotationTags[subtype - kFirstNotationSubtype];
    if (subtype == kTextNotationSubtype)
        return tag + MarkupOf(object) + "!";
    return tag + BookText::HexLower(static_cast<uint32_t>(object.Rec().Get(RecMarker::Reference)), 8);
}

// --- markup to text -------------------------------------------------------------

void TNXHtoTxt::MarkupToText(TStream& markup, TStream& output)
{
    // The scan works directly on the bytes in memory, so any other kind of stream gives no output.
    // CurrentPage is cleared on every way out, and callers have to set it again for each page.
    auto* memory = dynamic_cast<TMemoryStream*>(&markup);
    if (!memory) {
        CurrentPage = nullptr;
        return;
    }
    const char* b = memory->Memory();
    const size_t end = MarkupEnd(b, static_cast<size_t>(memory->Size()));
    // Conversion starts at the first tag: characters before it are not written, and markup without
    // any tag gives no text.
    const void* first = std::memchr(b, '<', end);
    if (!first) {
        CurrentPage = nullptr;
        return;
    }

    std::string text;
    std::vector<TTxtOpenTable> tables;
    // Set while the next paragraph should stay on the current line. It starts out true so that the
    // text does not begin with an empty line, and each cell end sets it again for the first
    // paragraph of the next cell.
    bool noBreak = true;
    size_t i = static_cast<size_t>(static_cast<const char*>(first) - b);
    while (i < end) {
        const char c = b[i];
        if (c == '&') {
            const char* p = b + i;
            // DecodeEntity moves p on, and i is taken from where it stopped. A decoded control
            // character is dropped just like one written directly.
            const char decoded = DecodeEntity(p, b + end);
            if (IsTextByte(decoded))
                text += decoded;
            i = static_cast<size_t>(p - b);
            continue;
        }
        if (c != '<') {
            if (IsTextByte(c))
                text += c;
            ++i;
            continue;
        }
        const char tag = i + 1 < end ? b[i + 1] : '\0';
        if (tag == '$') {
            uint32_t id = 0;
            // A reference takes up 11 characters, or what is left of the markup if that is less.
            // When they do not parse, the piece is passed over like an ordinary tag.
            if (!ReadMarkupReference(std::string(b + i, std::min<size_t>(11, end - i)), 0, id)) {
                i = SkipTag(b, i, end);
                continue;
            }
            i += 11;
            TNXHoggetto* object = ResolveMarkupId(id);
            if (!object)
                continue;
            if (object->Type() == T(TOggettiHel::tabellaHtml)) {
                const int32_t rows = object->Rec().Get(RecTable::Rows);
                const int32_t columns = object->Rec().Get(RecTable::Columns);
                // A table without cells is not pushed: no cell end would belong to it, and it
                // would take those of the table around it.
                if (rows * columns > 0) {
                    tables.push_back({rows * columns, columns, rows * columns});
                    noBreak = true; // its first cell goes on the line
                }
            } else {
                text += ReferenceNotation(*object);
            }
        } else if (tag == 'D' || tag == 'F' || tag == 'R') {
            // The whole content of these blocks is left out of the text, not just their tags.
            i = SkipBlock(b, i, end);
        } else if (tag == 'T' && i + 2 < end && b[i + 2] == '>') {
            i += 3;
            // A cell end with no table open has nothing to separate and is dropped.
            if (tables.empty())
                continue;
            TTxtOpenTable& t = tables.back();
            // In a table of 2 rows and 3 columns the first cell has position 6 - 6 = 0, and 0 % 3
            // + 1 = 1 is not 3, so a tab follows it. Positions 2 and 5 give 3 and end their lines.
            // After the sixth cell nothing remains and the table is popped, so a table around it
            // goes on where it stopped.
            const int32_t position = t.cells - t.remaining;
            text += t.columns != position % t.columns + 1 ? "\t" : kCrLf;
            noBreak = true;
            if (--t.remaining <= 0)
                tables.pop_back();
        } else if (tag == 'Z') {
            // The paragraphs of a cell are lines of their own, as those
            // of the page are.
            if (noBreak)
                noBreak = false;
            else
                text += kCrLf;
            i = SkipTag(b, i, end);
        } else {
            i = SkipTag(b, i, end);
        }
    }
    output.WriteBytes(text);
    CurrentPage = nullptr;
}

void TNXHtoTxt::ConvertToStream(TMemoryStream& source, TStream& dest)
{
    // The text is closed by a zero byte, which is written even when the source gave no text.
    ClipboardMode = true;
    MarkupToText(source, dest);
    dest.WriteByte(0);
}

// --- export -----------------------------------------------------------------------

TNXHtesto* TNXHtoTxt::FindPage(int32_t pageIndex) const
{
    TNXHset* book = LinkedNXHset();
    TNXHoggetto* object = book ? book->FindObject(T(TOggettiHel::testoHtml), pageIndex) : nullptr;
    auto* page = dynamic_cast<TNXHtesto*>(object);
    return page && !page->IsFree() ? page : nullptr;
}

void TNXHtoTxt::WritePageText(TNXHtesto& page, TStream& file)
{
    TMemoryStream markup(ReadPageText(page));
    // These are set for each page anew, because MarkupToText clears CurrentPage when it finishes.
    CurrentPage = &page;
    ControlIndexList = nullptr;
    MarkupToText(markup, file);
}

void TNXHtoTxt::ExportPages(const std::vector<int32_t>& pages)
{
    ClipboardMode = false;
    const std::string name = ExportFileName();
    std::remove(name.c_str());
    TFileStream file(name, TFileStream::fmCreate);
    const int total = static_cast<int>(pages.size());
    bool first = true;
    for (int k = 0; k < total; ++k) {
        if (TNXHtesto* page = FindPage(pages[static_cast<size_t>(k)])) {
            // Each page starts a line of its own: the last line of one
            // page and the first of the next are never run together.
            if (!first)
                file.WriteBytes(kCrLf);
            // Cleared only once a page is really found, so missing pages at the start of the list
            // leave no empty line at the top of the file.
            first = false;
            WritePageText(*page, file);
        }
        ReportProgress(k, total, 1);
    }
}

// The two object lists are not used, as text output copies no files. The old file is replaced even
// when the page is not found, which leaves an empty one.
void TNXHtoTxt::ExportPage(std::vector<TNXHoggetto*>&, std::vector<TNXHoggetto*>&, int32_t pageIndex)
{
    ClipboardMode = false;
    const std::string name = ExportFileName();
    std::remove(name.c_str());
    TFileStream file(name, TFileStream::fmCreate);
    if (TNXHtesto* page = FindPage(pageIndex))
        WritePageText(*page, file);
}

// --- text import --------------------------------------------------------------------

int32_t TNXHtoTxt::ImportFiles(const std::vector<std::string>& files, bool)
{
    // Each readable file becomes one page. The result is the index of the first page made, or -1
    // when there was none.
    ClipboardMode = false;
    int32_t first = -1;
    int replaced = 0;
    const int total = static_cast<int>(files.size());
    for (int k = 0; k < total; ++k) {
        ReportProgress(k, total, 1);
        bool ok = false;
        // The same counter goes through all files, so the replaced characters are reported once,
        // as a total, after the loop.
        const std::string bytes = TextFileInCodePage(ReadFileBytes(files[static_cast<size_t>(k)], ok),
                                                     BookCodePage(LinkedNXHset()), replaced);
        if (!ok)
            continue;
        // The paragraph tag goes before each line, so the page ends with its last line. An empty
        // file leaves this empty, and StorePageMarkup then supplies the single paragraph.
        std::string markup;
        for (const std::string& line : SplitTextLines(bytes))
            markup += kEmptyParagraph + TextToHtml(line);
        TNXHtesto* page = NewImportPage();
        if (!page)
            continue;
        StorePageMarkup(*page, std::move(markup));
        if (first < 0)
            first = page->Index();
    }
    ReportReplacedCharacters(replaced);
    return first;
}

// --- xText ----------------------------------------------------------------------------

namespace {

// One node of an xText file as it is read.
struct TXTextNode {
    char kind = '\0'; // '\0' none yet, 'N', 'O' or 'P'
    std::string title;
    // Starts with a paragraph tag because the lines are added the other way round here than in
    // ImportFiles: each text is followed by the tag of the next paragraph.
    std::string markup = kEmptyParagraph;
    // The same lines without escaping, for the book description, which is plain text and not
    // markup.
    std::string raw;
};

bool IsNodeLine(const std::string& line)
{
    // A dot, one of the three letters, a space and at least one character of title: ".P Intro" is
    // a node line, while ".P " alone is ordinary text.
    return line.size() > 3 && line[0] == '.' && line[2] == ' ' &&
           (line[1] == 'N' || line[1] == 'O' || line[1] == 'P');
}

// The first page named `name` (case ignored): among `imported` first, in
// their order, then among all live pages of the book.
TNXHoggetto* FindPageByName(TNXHset& book, const std::vector<TNXHoggetto*>& imported, const std::string& name)
{
    // The new pages come first so that a link leads to the page imported with it and not to an
    // older one of the same name.
    for (TNXHoggetto* page : imported)
        if (BookText::EqualNoCase(page->GetName(), name))
            return page;
    const int pageType = T(TOggettiHel::testoHtml);
    for (int i = 0; i < book.ObjectCount(pageType); ++i) {
        TNXHoggetto* page = book.ObjectAt(pageType, i);
        if (page && !page->IsFree() && BookText::EqualNoCase(page->GetName(), name))
            return page;
    }
    return nullptr;
}

} // namespace

int32_t TNXHtoTxt::ImportXText(const std::vector<std::string>& files)
{
    ClipboardMode = false;
    TNXHset* book = LinkedNXHset();
    if (!book)
        return 0;
    std::vector<TNXHoggetto*> imported;

    // Runs when the next node line arrives and once more at the end of the file, because only then
    // is the text of a node complete. It empties the text but leaves kind and title, which the
    // caller sets next. An "O" node makes no page and its text is dropped.
    auto closeNode = [&](TXTextNode& node) {
        if (node.kind == '\0')
            return; // text before the first node belongs to the next node
        if (node.kind == 'N') {
            book->Header().Set(BookHdr::Title, node.title);
            // At most 1256 bytes are taken, and the resize then cuts or fills them with zeros to
            // the exact size of the header field.
            std::string info = node.raw.substr(0, 1256);
            info.resize(BookHdr::Description.size, '\0');
            book->Header().Set(BookHdr::Description, info);
        } else if (node.kind == 'P') {
            if (TNXHtesto* page = NewImportPage()) {
                // The markup is handed over as a copy, as the node itself is used again for the
                // next one.
                StorePageMarkup(*page, node.markup);
                page->SetName(node.title);
                imported.push_back(page);
            }
        }
        node.markup = kEmptyParagraph;
        node.raw.clear();
    };

    int replaced = 0;
    const int total = static_cast<int>(files.size());
    for (int k = 0; k < total; ++k) {
        ReportProgress(k, total, 1);
        bool ok = false;
        const std::string bytes = TextFileInCodePage(ReadFileBytes(files[static_cast<size_t>(k)], ok),
                                                     BookCodePage(LinkedNXHset()), replaced);
        if (!ok)
            continue;
        // A fresh node for each file, so text or a title from one file cannot run on into the
        // next.
        TXTextNode node;
        for (const std::string& line : SplitTextLines(bytes)) {
            if (IsNodeLine(line)) {
                closeNode(node);
                node.kind = line[1];
                node.title = line.substr(3);
                continue;
            }
            node.raw += line + kCrLf;
            node.markup += TextToHtml(line) + kEmptyParagraph;
        }
        closeNode(node);
    }

    // The titles between "~" become links to the pages of those names.
    for (TNXHoggetto* page : imported) {
        // Links are made only after all files have been read, so a title may name a page that
        // comes later or stands in another file.
        const std::string markup = MarkupOf(*page);
        std::string linked;
        const size_t n = markup.size();
        size_t i = 0;
        while (i < n) {
            const size_t open = markup.find('~', i);
            if (open == std::string::npos || open + 1 >= n)
                break;
            // With no second "~" the loop stops, and the rest of the markup is copied unchanged
            // after it.
            const size_t close = markup.find('~', open + 1);
            if (close == std::string::npos || close + 1 >= n)
                break;
            const std::string title = markup.substr(open + 1, close - open - 1);
            linked.append(markup, i, open - i);
            TNXHoggetto* target = FindPageByName(*book, imported, title);
            TNXHoggetto* link = target ? book->NewObject(TOggettiHel::speclink) : nullptr;
            // Without a page of that name, or without a new link object, the title stays readable
            // between two "(link)" marks in place of the "~" signs.
            if (link) {
                link->Rec().Set(RecCommand::Kind, RecCommand::GoToPage);
                link->Rec().Set(RecCommand::Anchor, -1);
                link->Rec().Set(RecCommand::Target, target->Index());
                link->Rec().Set(RecCommand::ShowAs, 0);
                link->Rec().Set(RecCommand::WindowMode, 0);
                linked += MarkupReference(static_cast<uint32_t>(link->GetId())) + title + "<%>";
            } else {
                linked += "(link)" + title + "(link)";
            }
            // In "see ~Intro~ now" the signs are at 4 and 10, so the title is the 5 characters
            // from 5, "Intro", and the search goes on at 11.
            i = close + 1;
        }
        linked.append(markup, i, std::string::npos);
        StorePageMarkup(*page, std::move(linked));
    }
    ReportReplacedCharacters(replaced);
    // Gives 0 when no page was made, where ImportFiles gives -1.
    return imported.empty() ? 0 : imported.front()->Index();
}

// --- pasted text ------------------------------------------------------------------------

std::string TNXHtoTxt::ParseReferences(const std::string& text, std::vector<std::unique_ptr<TNXHoggetto>>& made)
{
    std::string out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // The shortest beginning of a notation, such as "!RefI:", is six characters; with fewer
        // left there can be none, and the character is copied.
        if (text[i] != '!' || i + 6 > n) {
            out += text[i++];
            continue;
        }
        int subtype = -1;
        for (int k = 0; k < 8; ++k)
            if (text.compare(i + 1, 5, kNotationTags[k]) == 0)
                subtype = kFirstNotationSubtype + k;
        std::string data;
        uint32_t referenced = 0;
        size_t next = 0;
        if (subtype == kTextNotationSubtype) {
            // For "!ReCP:abc!" at 0 the closing sign is at 9, so the data is the 9 - 0 - 6 = 3
            // characters "abc" and the scan goes on at 10.
            const size_t close = text.find('!', i + 6);
            if (close == std::string::npos)
                subtype = -1; // never closed: copied as it is
            else {
                data = text.substr(i + 6, close - i - 6);
                next = close + 1;
            }
        } else if (subtype > 0) {
            // Exactly eight hexadecimal digits, or the text is copied as it is.
            const char* digits = text.data() + i + 6;
            // The length is tested first so that the eight characters lie inside the text. The
            // check on ptr then refuses input such as "12g", where the number ends early; eight
            // digits always fit into 32 bits.
            const auto parsed = i + 14 > n ? std::from_chars_result{digits, std::errc::invalid_argument}
                                           : std::from_chars(digits, digits + 8, referenced, 16);
            if (parsed.ec != std::errc() || parsed.ptr != digits + 8)
                subtype = -1;
            else
                next = i + 14;
        }
        if (subtype < 0) {
            // Just the "!" is copied and the scan moves on by one, so a notation that begins later
            // in the same stretch is still found.
            out += text[i++];
            continue;
        }
        auto object = std::make_unique<TNXHoggetto>();
        object->SetOwner(LinkedNXHset());
        object->SetType(TOggettiHel::shortObj);
        object->Delete();
        object->InitAsNew();
        object->SetSubtype(static_cast<uint8_t>(subtype));
        if (subtype == kTextNotationSubtype)
            object->SetMemoryData(std::make_unique<TMemoryStream>(data));
        else
            object->Rec().Set(RecMarker::Reference, static_cast<int32_t>(referenced));
        // The reference is the object's place in `made`, counted from 0, so it must be formed
        // before the push, and the order of `made` must not change afterwards.
        out += ClipboardObjectReference(static_cast<int32_t>(made.size()));
        made.push_back(std::move(object));
        i = next;
    }
    return out;
}

// Mode 0 writes the lines in the given style. Mode 1 writes them in the "Code" style and turns
// reference notations into objects. A higher mode writes a stream with no paragraphs and a count
// of 0.
void TNXHtoTxt::ImportToClipboardStream(const std::string& source, TStream& dest, uint8_t mode, int32_t styleNumber)
{
    ClipboardMode = false;
    int32_t style = styleNumber;
    if (mode == 1) {
        TNXHset* book = LinkedNXHset();
        style = book ? book->FindStyleIndex("Code") : 0;
        // The style is added to the book only when the name is not found, so later pastes use the
        // same one again.
        if (book && style < 0) {
            TNXHoggetto* code = book->NewObject(TOggettiHel::stileParagrafo);
            if (code) {
                code->SetName("Code");
                code->Rec().Set(RecStyle::FontName, "Courier New");
                code->Rec().Set(RecStyle::FontSize, 10);
                style = code->Index();
            }
        }
        // When the style could not be made the index is still negative, and style 0 is used in its
        // place.
        style = std::max(style, 0);
    }
    const std::string tag = "<Z S" + std::to_string(style) + " >";

    std::vector<std::unique_ptr<TNXHoggetto>> made;
    std::string markup;
    int32_t count = 0;
    if (mode <= 1) {
        const std::vector<std::string> lines = SplitTextLines(source);
        // An empty source still gives one empty paragraph, so the stream never has a count of 0 in
        // these modes.
        if (lines.empty()) {
            markup = tag;
            count = 1;
        }
        for (const std::string& line : lines) {
            // Escaping comes before ParseReferences, since the references it puts in are markup
            // and would otherwise be escaped into visible text.
            const std::string escaped = TextToHtml(line);
            markup += tag + (mode == 1 ? ParseReferences(escaped, made) : escaped);
            ++count;
        }
    }
    // `made` goes on owning the objects and has to outlive the write; this list only points to
    // them, in the order that the numbers in the markup refer to.
    std::vector<const TNXHoggetto*> listB;
    for (const auto& o : made)
        listB.push_back(o.get());
    WriteClipboardObjectStream(dest, {}, listB, count, markup);
}
