// The HTML converter, import side: every HTML file becomes a new page of
// the open book, its text taken from the character set the file declares
// into the book's code page.
#include "convert/uNXHtoHtml.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uHtmlImport.h"
#include "convert/uImportCodePage.h"
#include "convert/uNXHexp_charset.h"
#include "foundation/uHtmlEntity.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "convert/uConvertText.h"
#include "platform/AsciiText.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cctype>

namespace {

// The conversion works on its own copy of the string, so a caller's text keeps its case. The
// character set names in this code are compared in lower case, which is why they all pass through
// here first.
std::string Lower(std::string s) { return tome::text::asciiLower(std::move(s)); }

using convtext::Int32Bytes;

// The value after "charset=" in a content type, without quotes and blanks.
std::string CharSetOfContentType(const std::string& content)
{
    // The whole content is lowered before the search, so the value comes back in lower case too:
    // text/html; charset="ISO-8859-1" gives iso-8859-1. A content type without the word gives an
    // empty string, which the caller takes as "look further".
    const std::string lower = Lower(content);
    const size_t at = lower.find("charset=");
    if (at == std::string::npos)
        return {};
    std::string value = lower.substr(at + 8);
    // Without a semicolon find gives npos, and substr then keeps the whole rest.
    value = value.substr(0, value.find(';'));
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '"' || c == '\'' || c == ' '; }),
                value.end());
    return value;
}

bool IsUtf8Name(const std::string& name)
{
    return name == "utf-8" || name == "utf8";
}

bool IsUtf16Name(const std::string& name)
{
    return name == "utf-16" || name == "utf-16le" || name == "utf-16be";
}

std::string Utf16ToUtf8(const std::string& bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Stopping at k + 1 drops an odd last byte instead of reading past the end. The bytes 20 AC
    // make the unit 0x20AC in big-endian order and 0xAC20 in little-endian order.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        const auto a = static_cast<unsigned char>(bytes[k]);
        const auto b = static_cast<unsigned char>(bytes[k + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

// Whether the bytes hold some beyond ASCII and all of those form UTF-8
// characters (shortest forms, no surrogate halves, nothing past U+10FFFF).
bool HoldsOnlyUtf8Beyond127(const std::string& bytes)
{
    // Plain ASCII and empty input return false: they prove nothing about the character set, so the
    // caller's fallback still gets its turn.
    bool beyond = false;
    for (size_t at = 0; at < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b < 0x80) {
            ++at;
            continue;
        }
        beyond = true;
        size_t length = 0;
        char32_t ch = 0;
        // Lead bytes C0 and C1 could only start an overlong form, and 80 to BF only continue a
        // character, so the accepted range begins at C2.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            ch = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            ch = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            ch = b & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the file counts against UTF-8; the check also keeps
        // the loop below inside the string.
        if (at + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[at + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            ch = (ch << 6) | (next & 0x3F);
        }
        // E0 80 80 decodes to 0 and is refused as overlong; ED A0 80 decodes to 0xD800 and is
        // refused as a surrogate. Two-byte forms need no check here, because the lead range has
        // already shut out the short values.
        if ((length == 3 && (ch < 0x800 || (ch >= 0xD800 && ch <= 0xDFFF))) ||
            (length == 4 && (ch < 0x10000 || ch > 0x10FFFF)))
            return false;
        at += length;
    }
    return beyond;
}

// Numeric entities above 255 name characters of the book's code page while
// a file is read.
class TEntityCodePage {
public:
    // The setting is shared state outside this object, so the old value is read before the new one
    // is set. The destructor puts it back on each way out of the scope, and copying is forbidden
    // because a copy would restore it a second time.
    explicit TEntityCodePage(int codePage) : m_before(EntityCodePage()) { SetEntityCodePage(codePage); }
    ~TEntityCodePage() { SetEntityCodePage(m_before); }
    TEntityCodePage(const TEntityCodePage&) = delete;
    TEntityCodePage& operator=(const TEntityCodePage&) = delete;

private:
    int m_before;
};

constexpr const char* kScriptsLeftOut =
    "No se importaron %1 scripts: las páginas que los llevan no fueron exportadas por este programa.";

} // namespace

// Looks for a byte order mark first, then the XML declaration, then the meta tags; the first one
// that names a character set wins. The result is in lower case, or empty when nothing is declared.
std::string DeclaredHtmlCharSet(const std::string& bytes)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return "utf-8";
    if (bytes.compare(0, 2, "\xFF\xFE") == 0)
        return "utf-16le";
    if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        return "utf-16be";
    // The declarations stand near the start, before the body.
    const std::string head = bytes.substr(0, 8192);
    // Positions found in the lowered text are used on the original head as well, which works
    // because lowering ASCII letters moves no byte.
    const std::string lower = Lower(head);
    if (lower.compare(0, 5, "<?xml") == 0) {
        const size_t end = lower.find("?>");
        const size_t at = lower.find("encoding", 5);
        // The word must stand before the closing ?> when there is one; otherwise text further down
        // the page could pass for the declaration. The value then ends at the same kind of quote
        // that opened it.
        if (at != std::string::npos && (end == std::string::npos || at < end)) {
            size_t v = lower.find_first_of("\"'", at);
            if (v != std::string::npos && (end == std::string::npos || v < end)) {
                const size_t close = lower.find(lower[v], v + 1);
                if (close != std::string::npos)
                    return lower.substr(v + 1, close - v - 1);
            }
        }
    }
    THtmlAttributes attrs;
    for (size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 5)) {
        // When Scan returns the position it was given, the search for meta tags ends there.
        if (attrs.Scan(head, at + 1) == at + 1)
            break;
        if (attrs.HasAttr("CHARSET"))
            return Lower(attrs.GetAttr("CHARSET"));
        // The older form puts the name inside CONTENT. If it holds no charset, the loop goes on to
        // the next meta tag.
        if (Lower(attrs.GetAttr("HTTP-EQUIV")) == "content-type") {
            const std::string cs = CharSetOfContentType(attrs.GetAttr("CONTENT"));
            if (!cs.empty())
                return cs;
        }
    }
    return {};
}

// The character set comes from the declaration, then from the byte test, then from the fallback.
// codePage becomes 0 for Unicode input and the source code page otherwise; on false, utf8 is left
// untouched.
bool HtmlTextAsUtf8(const std::string& bytes, const std::string& fallbackCharSet, std::string& utf8, int& codePage)
{
    std::string charSet = DeclaredHtmlCharSet(bytes);
    // A page that names no character set and whose bytes beyond ASCII all
    // make UTF-8 characters was written in UTF-8: text of a single-byte
    // page seldom reads so.
    if (charSet.empty() && HoldsOnlyUtf8Beyond127(bytes))
        charSet = "utf-8";
    if (charSet.empty())
        charSet = Lower(fallbackCharSet);
    codePage = 0;
    if (IsUtf8Name(charSet)) {
        utf8 = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
        return true;
    }
    if (IsUtf16Name(charSet)) {
        // Plain utf-16 without a byte order mark is read as little-endian; FE FF at the start
        // switches it to big-endian. The mark itself is cut off below so that it does not become
        // text.
        const bool big = charSet == "utf-16be" || bytes.compare(0, 2, "\xFE\xFF") == 0;
        const bool bom = bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0;
        utf8 = Utf16ToUtf8(bom ? bytes.substr(2) : bytes, big);
        return true;
    }
    int from = CodePageOfCharSet(charSet);
    if (from == 0 && (charSet == "us-ascii" || charSet == "latin1" || charSet == "iso8859-1"))
        from = 1252;
    if (from == 0 || !platform::CodePageSupported(from))
        return false;
    utf8 = platform::CodePageToUtf8(bytes, from);
    codePage = from;
    return true;
}

std::string HtmlTextInCodePage(const std::string& bytes, const std::string& fallbackCharSet, int codePage,
                               int* replaced)
{
    std::string utf8;
    int from = 0;
    // Text already in the book's code page goes back byte for byte, without a round trip through
    // UTF-8. The same happens when the character set cannot be resolved.
    if (!HtmlTextAsUtf8(bytes, fallbackCharSet, utf8, from) || from == codePage)
        return bytes; // taken as the book's text
    if (!platform::CodePageSupported(codePage))
        return utf8;
    // The count is added to the caller's total, so one counter can run over many files; a null
    // pointer means no count is wanted.
    if (replaced)
        *replaced += CharactersNotIn(utf8, codePage);
    return platform::Utf8ToCodePage(utf8, codePage, '?');
}

// Returns the index of the first page made, or -1 when there is no linked book or no file gave a
// page.
int32_t TNXHtoHtml::ImportFiles(const std::vector<std::string>& files, bool)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return -1;
    platform::TWaitCursor wait;
    // A book the import makes takes the code page of its pages.
    if (BookHoldsNoText(*book)) {
        TDocumentLetters letters;
        for (const std::string& file : files) {
            QFile in(QString::fromStdString(file));
            if (in.open(QIODevice::ReadOnly))
                letters.Merge(HtmlDocumentLetters(in.readAll().toStdString(), book->GetCharSet()));
        }
        TakeDocumentCodePage(*book, letters);
    }
    TEntityCodePage entities(BookCodePage(book));
    int replaced = 0;
    ClipboardMode = false;
    // Files that declare a language overwrite this field in the loop, so its value is kept here
    // and put back afterwards.
    const uint16_t language = Language;
    int32_t first = -1;
    int skipped = 0;
    const int total = static_cast<int>(files.size());
    for (int k = 0; k < total; ++k) {
        const std::string& file = files[static_cast<size_t>(k)];
        ReportProgress(k, total, 1);
        // An exception ends only the current file. Parsing runs before the page is created, so a
        // file that fails to parse leaves no empty page behind.
        try {
            const QFileInfo info(QString::fromStdString(file));
            if (!info.isFile())
                continue;
            QFile in(info.filePath());
            if (!in.open(QIODevice::ReadOnly))
                continue;
            const std::string bytes = in.readAll().toStdString();
            const std::string text = HtmlTextInCodePage(bytes, book->GetCharSet(), BookCodePage(book), &replaced);
            const std::string name = info.canonicalFilePath().toStdString();

            THtmlImportOptions options;
            options.Preview = ImpPreview;
            options.SkipTables = SkipTables;
            options.KeepScripts = KeepScripts;
            THtmlImport run(*book, name, options, [this, k, total] { ReportProgress(k, total, 10); });
            run.Parse(text);
            skipped += run.SkippedScripts;
            replaced += run.ReplacedCharacters;

            TNXHtesto* page = NewImportPage();
            if (!page)
                continue;
            std::string markup = run.Markup();
            RepairTableMarkup(markup);
            // The stored markup ends with a zero byte.
            page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
            const std::string head = run.HeadText.empty() ? std::string(" ") : run.HeadText;
            const auto length = static_cast<int32_t>(name.size());
            // Layout: header size, name length, name, head text. A name of 20 bytes gives 24 and
            // 20, then the name; AttributeText reads the 24, skips 4 + 24 = 28 bytes and lands on
            // the head text.
            page->SetAttrStream(std::make_unique<TMemoryStream>(Int32Bytes(length + 4) + Int32Bytes(length) + name +
                                                                head));
            TObjectRecord& r = page->Rec();
            // -1 means the file set no such colour, and the record then keeps what the new page
            // came with.
            if (run.BackgroundColor != -1)
                r.Set(RecPage::BackgroundColor, run.BackgroundColor);
            if (run.TextColor != -1)
                r.Set(RecPage::TextColor, run.TextColor);
            if (run.LinkColor != -1)
                r.Set(RecPage::LinkColor, run.LinkColor);
            if (run.VisitedColor != -1)
                r.Set(RecPage::VisitedColor, run.VisitedColor);
            if (run.Background)
                r.Set(RecPage::BackgroundImage, run.Background->Index());
            if (!run.Title.empty())
                page->SetName(run.Title.substr(0, 71));
            if (!run.Keywords.empty())
                page->AddKeywords(run.Keywords, nullptr, true);
            if (run.Language >= 0) {
                Language = static_cast<uint16_t>(run.Language);
                r.Set(RecPage::Language, static_cast<int16_t>(run.Language));
            }
            if (first < 0)
                first = page->Index();
        } catch (const std::exception&) {
            // The next file is imported.
        }
    }
    Language = language;
    // The total joins characters lost in converting the text with those the parser itself
    // replaced.
    ReportReplacedCharacters(replaced);
    if (skipped > 0)
        BookServices::Messages().ShowInfo(
            QString(kScriptsLeftOut).arg(skipped).toStdString());
    return first;
}
