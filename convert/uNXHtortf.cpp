/*
 * Turns page markup of a book into RTF, for the clipboard, for a run of pages in one file or for a
 * single page. In each case the body is made first and the header after it, because fonts,
 * colours, styles and lists get their numbers as the text first uses them, and the header's tables
 * must list what the body refers to. The tables, the list count and the last character format are
 * members shared by these steps, so one conversion must end before another starts. The brace
 * opened by WriteHeader is closed by the conversion that called it.
 */
#include "convert/uNXHtortf.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHtortf_pict.h"
#include "foundation/uConvert.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "convert/uConvertText.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

using convtext::kCrLf;
// Compared with the size in bytes of the gathered body, before the header is added.
constexpr int64_t kLargeExport = 5000000;
constexpr const char* kLargeExportQuestion =
    "El archivo es mayor de 5Mb y podría ser lento de leer con procesador de textos.Talvez sea mejor exportar "
    "2 ó 3 grupos de páginas, en lugar de mandar todo de una sola vez.. Con todo ¿quiere seguir exportando?";
constexpr const char* kWriteError = "Error al escribir el archivo:";

// Tells that the export file could not be written, and why.
void TellWriteFailure(const std::string& name, int err)
{
    // An err of 0 means that no system reason is known, and the message then ends with the file
    // name.
    BookServices::Messages().ShowError(kWriteError + name
                                       + (err != 0 ? ": " + platform::fileErrorText(err) + "." : std::string()));
}
constexpr int kSymbolCharSet = 2;

using convtext::Num;

std::string StyleSwitches(TFontStyles styles, bool winHelp)
{
    // Each attribute is written in its on or off form, because an RTF switch lasts until it is
    // changed; leaving out the off form would let bold or italic run on from the text before.
    std::string out;
    out += styles.Contains(fsItalic) ? "\\i" : "\\i0";
    out += styles.Contains(fsBold) ? "\\b" : "\\b0";
    if (!winHelp)
        out += styles.Contains(fsUnderline) ? "\\ul" : "\\ul0";
    out += styles.Contains(fsStrikeOut) ? "\\strike" : "\\strike0";
    return out;
}

std::string PositionSwitch(uint8_t position)
{
    if (position == kPosSubscript)
        return "\\dn6";
    if (position == kPosSuperscript)
        return "\\up6";
    return "\\up0";
}

std::string FontFamily(uint8_t pitchAndFamily)
{
    // The high four bits hold the Windows font family and the low ones the pitch flags, so 0x22 is
    // masked to 0x20 and gives \fswiss. An unknown family adds no word to the font's entry.
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return "\\froman";
    case 0x20: return "\\fswiss";
    case 0x30: return "\\fmodern";
    case 0x40: return "\\fscript";
    case 0x50: return "\\fdecor";
    default: return {};
    }
}

// The character set of a font in the table: the symbol set for the font of
// bullets, else the set of the book's code page.
int FontCharSet(const std::string& name, int codePage)
{
    if (BookText::EqualNoCase(name, "Symbol"))
        return kSymbolCharSet;
    return platform::CharSetOfCodePage(codePage);
}

// The name of a page's owner book as a text of the book's code page.
std::string HeaderText(const TNXHset& book, RecName field)
{
    return RtfEscape(book.Header().Get(field));
}

} // namespace

std::string RtfEscape(const std::string& text)
{
    // Works byte by byte: 0xF1 becomes \'f1, a brace or backslash gets a backslash before it, and
    // a zero byte is dropped. Control characters are escaped too, since a reader would otherwise
    // skip a raw line break.
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Char may be signed; without the cast, bytes from 128 up would be negative, miss the test
        // below and give a wrong index into the digits.
        const auto c = static_cast<uint8_t>(ch);
        if ((c >= 1 && c <= 31) || c >= 126) {
            out += "\\'";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c != 0) {
            out += ch;
        }
    }
    return out;
}

int32_t PixelsToTwips(int32_t pixels)
{
    // A point is 20 twips, so 7.5 points give 150. The sign is kept, as negative indents and line
    // heights pass through here.
    const float points = ConvertUnits(umPixel, umPoints, static_cast<float>(pixels));
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(points) * 20.0));
}

TNXHtortf::TNXHtortf(QObject* owner)
    : TNXHconv(owner), LastFont(std::make_unique<TMyFont>()), HelpBitmaps(std::make_unique<TRtfHelpBitmaps>())
{
}

TNXHtortf::~TNXHtortf() = default;

// --- tables -----------------------------------------------------------------------

int TNXHtortf::FontNumber(const std::string& name)
{
    // The number is the position in the table, from 0, and the header writes the fonts in the same
    // order. Entries must not be moved or removed while a body that uses their numbers still
    // awaits its header.
    for (size_t i = 0; i < FontNames.size(); ++i)
        if (FontNames[i] == name)
            return static_cast<int>(i);
    FontNames.push_back(name);
    return static_cast<int>(FontNames.size() - 1);
}

int TNXHtortf::ColorNumber(uint32_t color)
{
    // Numbers start at 1, because colour 0 is the automatic colour, the empty entry that opens the
    // header's colour table.
    for (size_t i = 0; i < Colors.size(); ++i)
        if (Colors[i] == color)
            return static_cast<int>(i + 1);
    Colors.push_back(color);
    return static_cast<int>(Colors.size());
}

int TNXHtortf::StyleNumber(int32_t styleIndex)
{
    // Counted from 1 in order of first use; WriteHeader numbers the \s entries of the stylesheet
    // the same way.
    for (size_t i = 0; i < UsedStyles.size(); ++i)
        if (UsedStyles[i] == styleIndex)
            return static_cast<int>(i + 1);
    UsedStyles.push_back(styleIndex);
    return static_cast<int>(UsedStyles.size());
}

// --- formats ------------------------------------------------------------------------

std::string TNXHtortf::CharacterFormat(const TMyFont& font)
{
    // Writes only what differs from the font of the last call, or everything while LastFontValid
    // is false. Two runs that differ only in colour thus give just a \cf switch for the second.
    std::string out;
    const bool all = !LastFontValid;
    if (all || font.Name != LastFont->Name)
        out += "\\f" + Num(FontNumber(font.Name));
    // RTF counts font sizes in half-points: size 12 is written as \fs24.
    if (all || font.Size != LastFont->Size)
        out += "\\fs" + Num(2 * static_cast<int64_t>(font.Size));
    if (all || font.Color != LastFont->Color)
        out += "\\cf" + Num(ColorNumber(font.Color));
    if (all || font.Style != LastFont->Style)
        out += StyleSwitches(font.Style, WinHelpMode);
    if (all || font.Position != LastFont->Position)
        out += PositionSwitch(font.Position);
    // The space ends the last control word and is swallowed by the reader. Without a switch before
    // it, it would show up as text, so an empty result stays empty.
    if (!out.empty())
        out += ' ';
    font.AssignTo(*LastFont);
    LastFontValid = true;
    return out;
}

std::string TNXHtortf::WriteParagraphFormat(const TNXHParaStyle& style, bool body)
{
    // Serves both paragraphs of the text (body true) and entries of the stylesheet (body false).
    // Only the former may advance the number counter, begin a list or write the visible \pntext
    // label.
    std::string out;
    out += "\\f" + Num(FontNumber(style.GetFontName()));
    out += "\\fs" + Num(2 * static_cast<int64_t>(style.GetSize()));
    out += "\\cf" + Num(ColorNumber(style.GetColor()));
    out += StyleSwitches(style.GetStyle(), WinHelpMode);
    out += PositionSwitch(style.GetPosition());
    static const char* align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    // A value outside the four known alignments writes no switch, and the test keeps the index
    // within the array.
    if (style.GetAlignment() < 4)
        out += align[style.GetAlignment()];
    // The hanging distance has no sign, while the first-line indent of a hanging paragraph is
    // negative.
    const std::string hang = Num(std::abs(PixelsToTwips(style.GetFirstIndent())));
    bool list = false;
    switch (style.GetNumbering()) {
    // A paragraph without numbering ends the run, so the next numbered one starts again at 1;
    // bullets do the same below.
    case kNumberingNone:
        if (body)
            NumberCounter = 1;
        break;
    case kNumberingNumbered:
        out += "{\\*\\pn \\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent" + hang + "{\\pntxta .}}";
        if (body) {
            // The first paragraph of a run of numbered ones begins a list.
            if (NumberCounter <= 1 && !WinHelpMode)
                ++ListCount;
            // With the counter at 1 and no list yet, the first paragraph makes ListCount 1 and is
            // labelled "1."; the next is "2." and keeps \ls1. After a plain paragraph the counter
            // is 1 again, so the following numbered one opens list 2.
            out += "{\\pntext " + Num(NumberCounter++) + ".\\tab}";
            list = !WinHelpMode;
        }
        break;
    case kNumberingBullet: {
        const std::string symbol = Num(FontNumber("Symbol"));
        out += "{\\*\\pn\\pnlvlblt\\pnf" + symbol + "\\pnstart1\\pnhang\\pnindent" + hang + "{\\pntxtb\\'b7}}";
        if (body) {
            out += "{\\pntext\\f" + symbol + "\\'b7\\tab}";
            NumberCounter = 1;
        }
        break;
    }
    default:
        break;
    }
    // Values below -19999 stand for no line height of its own and write no \sl.
    if (style.GetLineHeight() >= -19999)
        out += "\\sl" + Num(PixelsToTwips(style.GetLineHeight()));
    out += "\\fi" + Num(PixelsToTwips(style.GetFirstIndent()));
    out += "\\li" + Num(PixelsToTwips(style.GetLeftMargin()));
    out += "\\ri" + Num(PixelsToTwips(style.GetRightMargin()));
    out += "\\sb" + Num(PixelsToTwips(style.GetTopMargin()));
    out += "\\sa" + Num(PixelsToTwips(style.GetBottomMargin()));
    if (list)
        out += "\\ls" + Num(ListCount);
    // Ends the last control word, so that text which follows is not read as part of it.
    out += ' ';
    return out;
}

// --- header ------------------------------------------------------------------------------

std::string TNXHtortf::WriteHeader()
{
    TNXHset* book = LinkedNXHset();
    // The stylesheet first: its formats may name fonts and colours that
    // the tables before it must list.
    std::string styles = "{\\stylesheet";
    for (size_t i = 0; i < UsedStyles.size(); ++i) {
        TNXHoggetto* entry = book ? book->FindObject(T(TOggettiHel::stileParagrafo), UsedStyles[i]) : nullptr;
        TNXHParaStyle style;
        style.SetBaseStyle(entry);
        styles += "{\\s" + Num(static_cast<int64_t>(i + 1)) + " \\widctlpar " + WriteParagraphFormat(style, false) +
                  RtfEscape(entry ? entry->GetName() : std::string()) + ";}";
    }
    styles += "}";

    // The text is bytes of the book's code page: readers learn the page from
    // the header and from each font's character set.
    const int codePage = BookCodePage(book);
    std::string out = "{\\rtf1\\ansi\\ansicpg" + Num(codePage) + "\\deff0{\\fonttbl";
    for (size_t i = 0; i < FontNames.size(); ++i) {
        const uint8_t pf = book ? book->GetFontMetrics(FontNames[i]).tmPitchAndFamily : 0;
        // Bit 0 of the Windows pitch value is set for a font of variable pitch, contrary to what
        // the constant's name suggests, hence \fprq2 for a set bit. Without a book the value is 0,
        // which gives \fprq1 and no family.
        out += "{\\f" + Num(static_cast<int64_t>(i)) + FontFamily(pf) + "\\fcharset" +
               Num(FontCharSet(FontNames[i], codePage)) + ((pf & 1) ? "\\fprq2" : "\\fprq1") + " " +
               RtfEscape(FontNames[i]) + ";}";
    }
    out += "}{\\colortbl;";
    // The red part is in the lowest byte: 0x0000FF is written as \red255\green0\blue0.
    for (uint32_t c : Colors)
        out += "\\red" + Num(c & 0xFF) + "\\green" + Num((c >> 8) & 0xFF) + "\\blue" + Num((c >> 16) & 0xFF) + ";";
    out += "}" + styles + ListTables();

    // The clipboard gets no document details and no save time, only the paper size and margins
    // below.
    if (!ClipboardMode) {
        out += "{\\info";
        if (book) {
            const std::string author = HeaderText(*book, BookHdr::Author);
            out += "{\\title " + HeaderText(*book, BookHdr::Title) + "}";
            out += "{\\author " + author + "}";
            if (!author.empty())
                out += "{\\operator " + author + "}";
            out += "{\\*\\copyright " + HeaderText(*book, BookHdr::Copyright) + "}";
            out += "{\\company " + HeaderText(*book, BookHdr::Company) + "}";
            out += "{\\version" + Num(book->SaveCounter()) + "}";
        }
        const QDateTime now = QDateTime::currentDateTime();
        out += "{\\revtim\\yr" + Num(now.date().year()) + "\\mo" + Num(now.date().month()) + "\\dy" +
               Num(now.date().day()) + "\\hr" + Num(now.time().hour()) + "\\min" + Num(now.time().minute()) + "}";
        out += "}\\widowctrl";
    }
    out += "\\paperw" + Num(PaperWidth) + "\\paperh" + Num(PaperHeight) + "\\margt" + Num(MarginTop) + "\\margb" +
           Num(MarginBottom) + "\\margl" + Num(MarginLeft) + "\\margr" + Num(MarginRight) + " ";
    return out;
}

// Word's list tables: a simple decimal list "1." for each list the bodies
// began, each used once. The numbering groups of the paragraphs stay for
// readers that know no lists; those that do take the list and restart.
std::string TNXHtortf::ListTables() const
{
    // Relies on ListCount being final, so the bodies have to be written first. Without numbered
    // paragraphs no list tables appear at all.
    if (ListCount <= 0)
        return {};
    std::string lists = "{\\*\\listtable";
    std::string overrides = "{\\*\\listoverridetable";
    for (int32_t i = 1; i <= ListCount; ++i) {
        const std::string id = Num(i);
        // \'02 is the length of the label, two characters: \'00 stands for the number of level 0
        // and a full stop follows. \'01 in \levelnumbers says that the number is the label's first
        // character.
        lists += "{\\list\\listsimple{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1"
                 "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid" + id + "}";
        // List and override share one number, so \ls3 in a paragraph leads to list 3.
        overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
    }
    return lists + "}" + overrides + "}";
}

// --- context strings and file names -------------------------------------------------------

std::string TNXHtortf::ContextString(const std::string& name, int32_t index)
{
    // Keeps ASCII letters, digits, dots and underscores and adds the index, which tells apart
    // names that become equal once stripped or cut: "Page 1" with index 12 gives "Page1_12".
    const std::string number = Num(index);
    std::string kept;
    for (char c : name)
        if (c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            kept += c;
    // With the underscore the result has at most 20 characters for an index of up to 19 digits:
    // index 123 leaves room for 16 characters of the name.
    const int room = 19 - static_cast<int>(number.size());
    if (static_cast<int>(kept.size()) > room)
        kept.resize(static_cast<size_t>(std::max(room, 0)));
    return kept + "_" + number;
}

std::string TNXHtortf::ContextString(const TNXHoggetto& object) const
{
    return ContextString(object.GetName(), object.Index());
}

std::string TNXHtortf::PageFileName(const TNXHoggetto* page)
{
    // The result is empty for null and for an object that is not a page. The cover page is
    // recognised by its id and gets the fixed name; other pages are named by their index in
    // hexadecimal.
    if (!page || !page->IsPage())
        return {};
    TNXHset* book = LinkedNXHset();
    if (book && book->GetCoverPageId() == page->GetId())
        return GetExportPrefix() + "index.rtf";
    return GetExportPrefix() + BookText::HexLower(static_cast<uint32_t>(page->Index()), 6) + ".rtf";
}

// --- conversions ---------------------------------------------------------------------------

void TNXHtortf::ConvertToStream(TMemoryStream& source, TStream& dest)
{
    ClipboardMode = true;
    HelpBitmaps->Clear();
    WindowNames.clear();
    FontNames.clear();
    UsedStyles.clear();
    ListCount = 0;
    TMemoryStream body;
    // Has to run before WriteHeader, since it fills the tables that the header writes.
    WriteBody(source, body, 0);
    dest.WriteBytes(WriteHeader());
    dest.WriteBytes(body.Bytes());
    // Closes the group opened by the header; the zero byte after it ends the text for readers that
    // take it as a C string.
    dest.WriteBytes("}");
    dest.WriteByte(0);
    FontNames.clear();
    UsedStyles.clear();
}

int32_t TNXHtortf::ResolvedHeaderPage(const TNXHoggetto& page, bool footer) const
{
    // -1 on the page means that the book's own setting applies. The result can still be negative,
    // which callers take as no header or footer page.
    int32_t value = page.Rec().Get(footer ? RecPage::FooterPage : RecPage::HeaderPage);
    if (value == -1 && LinkedNXHset())
        value = LinkedNXHset()->Header().Get(footer ? BookHdr::FooterPage : BookHdr::HeaderPage);
    return value;
}

std::string TNXHtortf::PageBody(TNXHtesto& page, int mode)
{
    // The current page and its index list are put aside and restored afterwards, so that a header
    // or footer page can be converted without disturbing the page being worked on. Mode 0 is the
    // page itself, 1 a header and 2 a footer.
    TNXHtesto* current = CurrentPage;
    TNXHundoIndiciList* list = ControlIndexList;
    // Comes before ReadPageText, so that the text read is that of the page after the upgrade.
    if (!ClipboardMode && page.Rec().Get(RecPage::MarkupFormat) == 1)
        page.UpgradeMarkup();
    TMemoryStream markup(ReadPageText(page, false));
    TMemoryStream out;
    CurrentPage = &page;
    ControlIndexList = nullptr;
    WriteBody(markup, out, mode);
    CurrentPage = current;
    ControlIndexList = list;
    return out.TakeBytes();
}

std::string TNXHtortf::HeaderFooterGroup(int32_t headerPage, bool footer)
{
    const std::string open = footer ? "{\\footer " : "{\\header ";
    TNXHset* book = LinkedNXHset();
    auto* page = headerPage >= 0 && book
                     ? dynamic_cast<TNXHtesto*>(book->FindObject(T(TOggettiHel::testoHtml), headerPage))
                     : nullptr;
    // An empty group is still written here: an RTF section without a header group takes over that
    // of the section before, and the empty one stops this.
    if (!page || page->IsFree())
        return open + "}";
    return open + PageBody(*page, footer ? 2 : 1) + "}";
}

void TNXHtortf::ExportPages(const std::vector<int32_t>& pages)
{
    ClipboardMode = false;
    HelpBitmaps->Clear();
    WindowNames.clear();
    ListCount = 0;
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    // The pages' text is gathered in a work file of the program's own; a
    // failure to write it is the export's, told with the file being made.
    const std::string name = ExportFileName();
    const std::string bodyName = book->GetTempFolder() + "rtfBody.tmp";
    std::unique_ptr<TFileStream> body;
    try {
        body = std::make_unique<TFileStream>(bodyName, TFileStream::fmCreate);
    } catch (const EStreamError&) {
        TellWriteFailure(name, errno);
        return;
    }
    // Closes the work file before deleting it, as Windows does not delete a file that is open. It
    // runs on every way out from here on, exceptions included.
    struct TBodyFileGuard {
        const std::string& name;
        std::unique_ptr<TFileStream>& file;
        ~TBodyFileGuard()
        {
            file.reset();
            std::remove(name.c_str());
        }
    } guard{bodyName, body};

    bool asked = false;
    bool first = true;
    int32_t lastHeader = -2;
    int32_t lastFooter = -2;
    const int total = static_cast<int>(pages.size());
    try {
        for (int k = 0; k < total; ++k) {
            auto* page = dynamic_cast<TNXHtesto*>(book->FindObject(T(TOggettiHel::testoHtml), pages[static_cast<size_t>(k)]));
            if (!page || page->IsFree())
                continue;
            // Tested with first rather than k, because skipped pages must not leave a separator:
            // if the first page in the list is free, the second one starts without a section
            // break.
            if (!first)
                body->WriteBytes(WinHelpMode ? "\\page" : "\\sect\\sectd ");
            if (!WinHelpMode) {
                const int32_t header = ResolvedHeaderPage(*page, false);
                const int32_t footer = ResolvedHeaderPage(*page, true);
                // A new section inherits the last groups, so they are repeated only on a change.
                // For pages with headers 3, 3 and 5 and the same footer, the groups are written
                // before the first and the third.
                if (first || header != lastHeader || footer != lastFooter) {
                    body->WriteBytes(HeaderFooterGroup(header, false));
                    body->WriteBytes(HeaderFooterGroup(footer, true));
                    lastHeader = header;
                    lastFooter = footer;
                }
            }
            first = false;
            ReportProgress(k, total, page->Index());
            body->WriteBytes(PageBody(*page, 0));
            // The question comes at most once, after the page that passes the limit. A "no" only
            // ends the gathering: the pages written so far still go to the export file.
            if (!asked && body->Size() > kLargeExport) {
                asked = true;
                if (BookServices::Messages().AskYesNo(kLargeExportQuestion) != idYes)
                    break;
            }
        }
    } catch (const EWriteError& e) {
        // Another file's failure (a picture's) is told by its own text.
        const int err = errno;
        // The failing file is recognised by the start of the exception's text, which must stay in
        // step with the wording of the stream class; otherwise failures of the work file would be
        // thrown on instead of being told here.
        if (std::string(e.what()).rfind("Error de escritura en el archivo " + bodyName, 0) != 0)
            throw;
        TellWriteFailure(name, err);
        FontNames.clear();
        UsedStyles.clear();
        return;
    }

    // Only now are the tables complete, with all the pages gathered.
    const std::string header = WriteHeader();
    try {
        std::remove(name.c_str());
        TFileStream out(name, TFileStream::fmCreate);
        out.WriteBytes(header);
        body->SetPosition(0);
        const int64_t size = body->Size();
        std::string chunk;
        for (int64_t done = 0; done < size;) {
            // Copies in pieces of at most 1 MiB, so that a large body is not held in memory as a
            // whole.
            const int64_t n = std::min<int64_t>(1 << 20, size - done);
            chunk = body->ReadBytes(n);
            out.WriteBytes(chunk);
            done += n;
        }
        out.WriteBytes("}");
    } catch (const EReadError&) {
        // The 0 leaves the system reason out of the message when reading back the work file fails.
        TellWriteFailure(name, 0);
    } catch (const EStreamError&) {
        TellWriteFailure(name, errno);
    }
    FontNames.clear();
    UsedStyles.clear();
}

void TNXHtortf::ExportPage(std::vector<TNXHoggetto*>&, std::vector<TNXHoggetto*>&, int32_t pageIndex)
{
    ClipboardMode = false;
    HelpBitmaps->Clear();
    ListCount = 0;
    TNXHset* book = LinkedNXHset();
    auto* page = book ? dynamic_cast<TNXHtesto*>(book->FindObject(T(TOggettiHel::testoHtml), pageIndex)) : nullptr;
    if (!page || page->IsFree())
        return;
    // The page is built in memory, in a group of its own, before the header is written, again
    // because it fills the tables.
    std::string body = "{";
    if (!WinHelpMode) {
        const int32_t header = ResolvedHeaderPage(*page, false);
        // With a single section there is nothing to inherit, so a page without a header or footer
        // needs no empty group, unlike in ExportPages.
        if (header >= 0)
            body += HeaderFooterGroup(header, false);
        const int32_t footer = ResolvedHeaderPage(*page, true);
        if (footer >= 0)
            body += HeaderFooterGroup(footer, true);
    }
    body += PageBody(*page, 0) + "}";
    const std::string name = ExportFileName();
    std::remove(name.c_str());
    TFileStream out(name, TFileStream::fmCreate);
    out.WriteBytes(WriteHeader());
    out.WriteBytes(body);
    // Closes the document group opened by WriteHeader; the group around the body already has its
    // own brace.
    out.WriteBytes("}");
}
