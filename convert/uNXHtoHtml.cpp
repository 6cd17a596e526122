/*
 * Turns a book into a set of web pages on disk, with style sheet, search page, script file,
 * pictures and redirect pages beside them. ExportPages runs the whole job and ExportPage does a
 * single page; both open a record of written paths first, and ClaimPath uses it to refuse a second
 * write to the same path. ObjectFileName decides every page, picture and file name, so the links
 * inside pages and the files on disk agree only while both go through it. WritePage builds a page
 * in memory in the book's own code page and converts or patches the bytes once, just before
 * writing them.
 */
#include "convert/uNXHtoHtml.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHexp_charset.h"
#include "convert/uNXHtoHtml_links.h"
#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

namespace {

// The position in this list is the stored option ExpTipoExt, so reordering or inserting entries
// changes the extension an existing setting gives.
constexpr std::array<const char*, 6> kPageExtensions{".htm", ".html", ".asp", ".shtml", ".php", ".cfm"};
// Indexed by the variant of a page name. Variants 0 and 3 share the underscore and so give the
// same name, while 1 and 2 get names of their own.
constexpr std::array<char, 4> kVariantLetters{'_', '-', '=', '_'};

// Head scripts by flag bit, in the order they are written.
struct TScriptText {
    uint32_t bit;
    const char* text;
};
// The order matters when the page loads: the rollover text reads VortaC_bver, which the browser
// text sets, so the browser entry has to come first. Each text is written for its own bit alone,
// so code that asks for rollover has to set the browser bit too. The cart script has no entry here
// because WritePage links it as a separate file.
constexpr std::array<TScriptText, 5> kHeadScripts{{
    {ScriptFlag::Browser,
     "\r\nVortaC_bname = navigator.appName;\r\nVortaC_bver = parseFloat(navigator.appVersion);\r\n"},
    {ScriptFlag::Rollover,
     "\r\nVortaC_SensOk ='false';\r\nif (VortaC_bver >= 3.0) { VortaC_SensOk = 'true' } \r\n\r\nfunction "
     "VortaF_over(img,ref)\r\n{\r\n  if (VortaC_SensOk=='true') { document.images[img].src = ref }\r\n}\r\n"},
    {ScriptFlag::Popup,
     "\r\nfunction VortaF_open(newURL, newName, newFeatures, orgName) \r\n{\r\n  var remote = open(newURL, "
     "newName, newFeatures);\r\n  if (remote.opener == null) remote.opener = window;\r\n  remote.opener.name = "
     "orgName;\r\n}\r\n"},
    {ScriptFlag::NewWindow, "\r\nfunction VortaF_openB(newURL) \r\n{\r\n  var remote = open(newURL);\r\n}\r\n"},
    {ScriptFlag::CloseWindow,
     "\r\nfunction VortaF_close(finName)\r\n{\r\n  VortaC_tmp=open('', finName);\r\n  VortaC_tmp.close( );\r\n}\r\n"},
}};

using convtext::IsLive;

// The only control characters below 32 that survive into exported text; the escaping functions and
// the UTF-8 conversion share this rule so that they drop the same bytes.
bool IsKeptControl(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// Works byte by byte and leaves bytes of 128 and above as they are, because the text is still in
// the book's code page at this point. A single quote is not escaped, so attribute values made here
// must be written between double quotes. It is not idempotent: a second pass would turn the
// ampersand of each reference into a reference again.
std::string Escape(const std::string& text, bool attribute)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&': out += "&#38;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute)
                out += "&#34;";
            else
                out += ch;
            break;
        default:
            if (c >= 32 || IsKeptControl(c))
                out += ch;
        }
    }
    return out;
}

} // namespace

// Unlike Escape, it leaves ampersands alone: ObjectFileName has already escaped those of internet
// links, and PercentEncodedName turns those of file names into %26. Escaping them here would
// double them. Tabs and line breaks are dropped along with the other control characters.
std::string HtmlHrefValue(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"')
            out += "&#34;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (c >= 32)
            out += ch;
    }
    return out;
}

namespace {

std::string HrefValue(const std::string& text)
{
    return HtmlHrefValue(text);
}

std::string ColorText(int32_t color)
{
    return ColorToHex(static_cast<uint32_t>(color));
}

// The character set name of a code page of the book's text.
std::string CharSetOfCodePage(int codePage)
{
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
        return "windows-" + std::to_string(codePage);
    return "windows-1252";
}

// The code page of the book's export character set: the one it names, else
// the code page of the book's text.
int ExportCodePage(TNXHset* book)
{
    if (!book)
        return 1252;
    const std::string charSet = book->GetCharSet();
    // Must stay in step with ExportCharSet, which makes the same choice between the named
    // character set and the book's text. If they differed, file names and byte checks would use
    // another code page than the one the page declares.
    const int cp = charSet.empty() ? BookCodePage(book) : CodePageOfCharSet(charSet);
    // A character set name that gives code page 0 falls back to 1252.
    return cp == 0 ? 1252 : cp;
}

// A page in the book's own character set: a byte its code page leaves
// undefined becomes the replacement character's reference.
void MarkUndefinedBytes(std::string& text, int codePage)
{
    // Only the single-byte Windows code pages are checked; in other encodings a high byte may be
    // just a part of a character and cannot be judged alone.
    if (!(codePage == 874 || (codePage >= 1250 && codePage <= 1258)))
        return;
    std::array<bool, 256> undefined{};
    bool any = false;
    for (int b = 128; b < 256; ++b) {
        undefined[static_cast<size_t>(b)] = !platform::CodePageByteDefined(static_cast<unsigned char>(b), codePage);
        any = any || undefined[static_cast<size_t>(b)];
    }
    // The usual way out for a code page that defines all its upper bytes: the text is not copied.
    if (!any)
        return;
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (undefined[static_cast<unsigned char>(ch)])
            out += "&#65533;";
        else
            out += ch;
    }
    text = std::move(out);
}

using Utf8ByteTable = std::array<std::string, 256>;

// Builds the byte to UTF-8 table of a code page on first use and keeps it for the life of the
// program. The lock covers only the lookup and the filling. The returned reference stays valid
// after it is released, because entries are never removed and a filled table is not changed again.
const Utf8ByteTable& WholeTable(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Utf8ByteTable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = tables[codePage];
    if (!slot) {
        slot = std::make_unique<Utf8ByteTable>();
        const bool singleByte = codePage == 874 || (codePage >= 1250 && codePage <= 1258);
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            // Outside the single-byte Windows code pages, a byte keeps its own value as the code
            // point, so 0xE9 becomes U+00E9.
            uint16_t cp = static_cast<uint16_t>(b);
            if (b >= 128 && singleByte) {
                const char32_t ch = platform::CodePageByteToUnicode(byte, codePage);
                // Undefined bytes, and characters that do not fit in 16 bits, become the
                // replacement character U+FFFD.
                cp = platform::CodePageByteDefined(byte, codePage) && ch <= 0xFFFF ? static_cast<uint16_t>(ch)
                                                                                     : 0xFFFD;
            }
            if (b < 32 && !IsKeptControl(byte))
                continue; // dropped
            (*slot)[static_cast<size_t>(b)] = EncodeUtf8(cp);
        }
    }
    return *slot;
}

} // namespace

// --- free helpers ----------------------------------------------------------------

void AddOnce(std::vector<TNXHoggetto*>* list, TNXHoggetto* object)
{
    // A null list or object is ignored, so callers need not test either. The search is linear and
    // keeps the order of first addition.
    if (!list || !object)
        return;
    for (TNXHoggetto* o : *list)
        if (o == object)
            return;
    list->push_back(object);
}

std::string HtmlTextValue(const std::string& text)
{
    return Escape(text, false);
}

std::string HtmlAttributeValue(const std::string& text)
{
    return Escape(text, true);
}

std::string HtmlCommentText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 && !IsKeptControl(c))
            continue;
        // Two hyphens in a row may not stand inside an HTML comment, so a space goes between them.
        // The test looks at the output, not the input, so longer runs are split as well: three
        // hyphens come out with a space between each pair.
        if (ch == '-' && !out.empty() && out.back() == '-')
            out += ' ';
        out += ch;
    }
    // A hyphen at the very end would join the hyphens that close the comment.
    if (!out.empty() && out.back() == '-')
        out += ' ';
    return out;
}

// Bytes of 128 and above pass unchanged, still in the book's code page, and the slash is kept so
// that an images folder in front of the name stays a folder. The percent sign itself is encoded,
// so the function must run once only: "a b%.gif" gives "a%20b%25.gif", and a second run would
// encode those percent signs again.
std::string PercentEncodedName(const std::string& name)
{
    static constexpr std::string_view kKept = "-._~/!$*+,;=@";
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 128 || std::isalnum(c) || kKept.find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            // The high four bits give the first digit and the low four the second: a space, 32,
            // gives 2 and 0.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Makes book text usable as a single file name: folder separators, colons and control characters
// become underscores, so the result never names a folder. An empty result stays empty, and callers
// test for that.
std::string SafeExportName(const std::string& name)
{
    std::string out = MakeSafeName(name);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || ch == ':' || c < 32 || c == 127)
            ch = '_';
    }
    // A name made of dots alone, such as "..", would mean a folder to the file system, so each dot
    // becomes an underscore.
    if (out.find_first_not_of('.') == std::string::npos)
        for (char& ch : out)
            ch = '_';
    return out;
}

std::string WholeTextToUtf8(const std::string& text, const std::string& charSetName)
{
    const int codePage = CodePageOfCharSet(charSetName);
    // In a multi-byte code page a character can span several bytes, so the whole text is converted
    // in one call instead of through the byte table. Control characters are filtered first, as the
    // table would do.
    if (platform::IsMultiByteCodePage(codePage)) {
        std::string kept;
        kept.reserve(text.size());
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 32 || IsKeptControl(c))
                kept += ch;
        }
        return platform::MultiByteToUtf8(kept, codePage);
    }
    const Utf8ByteTable& table = WholeTable(codePage);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Plain ASCII is copied directly. The table serves the upper bytes and also the unwanted
        // control characters, whose entries are empty and so add nothing.
        if (c < 128 && (c >= 32 || IsKeptControl(c)))
            out += ch;
        else
            out += table[c];
    }
    return out;
}

// --- the converter -------------------------------------------------------------

TNXHtoHtml::TNXHtoHtml(QObject* owner) : TNXHconv(owner), m_objectWriter(std::make_unique<TNXHdefaultObjectWriter>())
{
}

TNXHtoHtml::~TNXHtoHtml() = default;

// Takes ownership of the writer. Null brings back the default one, so WritePage can use the writer
// without a check.
void TNXHtoHtml::SetObjectWriter(std::unique_ptr<TNXHobjectWriter> writer)
{
    m_objectWriter = writer ? std::move(writer) : std::make_unique<TNXHdefaultObjectWriter>();
}

std::string TNXHtoHtml::PageExtension() const
{
    // A setting outside the list falls back to entry 1, ".html".
    const size_t i = ExpTipoExt >= 0 && ExpTipoExt < static_cast<int>(kPageExtensions.size())
                         ? static_cast<size_t>(ExpTipoExt)
                         : 1;
    return kPageExtensions[i];
}

std::string TNXHtoHtml::ExportPrefix()
{
    return SafeExportName(BookFile::ExportFilePrefix(GetExportPrefix()));
}

std::string TNXHtoHtml::PageAliasName(const TNXHoggetto* page) const
{
    if (!page || page->Type() != T(TOggettiHel::testoHtml))
        return {};
    // The stored length byte says whether an alias is there at all.
    const uint8_t length = page->Rec().ByteAt(RecPage::HtmlRedirect.offset);
    // A length byte above 127 counts as no alias, the same as 0.
    if (length == 0 || length > 127)
        return {};
    return SafeExportName(page->Rec().Get(RecPage::HtmlRedirect));
}

// Gives the name relative to the export folder, or an empty string for a null object or a type
// that has no file. Variant 1 is the frame-free twin of a page. With prefix "book" and extension
// ".html", page 1715004 (hex 1a2b3c) is "book_1a2b3c.html" as variant 0 and "book-1a2b3c.html" as
// variant 1. Pictures and files get the same name for every variant.
std::string TNXHtoHtml::ObjectFileName(const TNXHoggetto* object, int variant)
{
    if (!object)
        return {};
    TNXHset* book = LinkedNXHset();
    const std::string imagesPrefix = ExpSepImage ? ExpImages + "/" : std::string();
    const std::string prefix = ExportPrefix();
    // A variant outside 0 to 3 uses the letter of variant 0.
    const char letter = kVariantLetters[static_cast<size_t>(variant >= 0 && variant <= 3 ? variant : 0)];
    const std::string ext = PageExtension();

    // The stored file name of a file or picture, as a name inside the
    // images folder.
    auto storedName = [&]() { return SafeExportName(BookText::BaseName(object->GetFileName())); };

    switch (object->Type()) {
    case T(TOggettiHel::testoHtml): {
        const std::string alias = PageAliasName(object);
        // A twin never takes the alias: page and twin would otherwise claim the same file, and the
        // twin would be refused.
        const bool useAlias = ExpOrigHtml && variant != 1 && !alias.empty();
        if (book && object->Index() == book->GetCoverPageId()) {
            // When the cover serves as the site's index, the custom index name wins over the
            // page's alias. The twin again keeps its generated name.
            if (book->Header().Get(BookHdr::CoverAsIndex) != 0 && variant != 1) {
                // An empty custom index leaves the cover its own name.
                TNXHoggetto* props = book->GetPropertiesObject();
                const std::string index = props ? SafeExportName(props->GetProperty("index")) : std::string();
                if (!index.empty())
                    return index;
            }
            if (useAlias)
                return alias;
            return prefix + letter + "index" + ext;
        }
        if (useAlias)
            return alias;
        return prefix + letter + IntToHexLower(static_cast<uint32_t>(object->Index()), 6) + ext;
    }
    case T(TOggettiHel::internetLink): {
        const std::string link = object->GetName();
        std::string name = link;
        std::string file;
        bool sameBook = false;
        int32_t page = 0;
        // Only a link into a book is rewritten; any other address goes out as stored. The path
        // leads from this book's folder to the other's: from /b/one to /b/two it starts with
        // "../two/". Books in the same folder get no folder part.
        if (book && book->ParseBookLink(link, file, sameBook, page)) {
            std::string folder;
            const QString otherFolder = QFileInfo(QString::fromStdString(file)).absolutePath();
            const QString ownFolder = QFileInfo(QString::fromStdString(book->NXHFileName())).absolutePath();
            const QString relative = QDir(ownFolder).relativeFilePath(otherFolder);
            if (!relative.isEmpty() && relative != ".")
                folder = relative.toStdString() + "/";
            name = folder + OtherBookPageFileName(file, page, ext);
            for (char& c : name)
                if (c == '\\')
                    c = '/';
        }
        // The result is ready for an attribute, unlike the other names made here, which still need
        // PercentEncodedName. ObjectAddress depends on this difference.
        return EscapeAmpersands(name);
    }
    case T(TOggettiHel::genLink): {
        const std::string stored = object->GetFileName();
        const std::string storedExt = BookText::Lower(BookText::Extension(stored));
        // The test looks for the text anywhere in the extension, so ".class" matches ".cla" as
        // well. These files keep their stored names even when the option for original names is
        // off.
        if (ExpOrigName || storedExt.find(".cla") != std::string::npos || storedExt.find(".mov") != std::string::npos)
            return imagesPrefix + storedName();
        // The letter g here and i for pictures keep a file and a picture with the same index
        // apart.
        return imagesPrefix + prefix + "_g" + IntToHexLower(static_cast<uint32_t>(object->Index()), 6) + storedExt;
    }
    case T(TOggettiHel::immagine): {
        if (ExpOrigName)
            return imagesPrefix + storedName();
        const std::string storedExt = BookText::Lower(BookText::Extension(object->GetFileName()));
        return imagesPrefix + prefix + "_i" + IntToHexLower(static_cast<uint32_t>(object->Index()), 6) + storedExt;
    }
    // This type has no file of its own; it takes the name of its auxiliary object, and a null one
    // gives an empty name.
    case T(TOggettiHel::immagineNew):
        return ObjectFileName(object->GetAuxObject(), variant);
    default:
        return {};
    }
}

// Gives the name in the form a link needs. An internet link is already a full address, and
// encoding it would break it by turning the colon after "http" into %3A.
std::string TNXHtoHtml::ObjectAddress(const TNXHoggetto* object, int variant)
{
    const std::string name = ObjectFileName(object, variant);
    if (object && object->Type() == T(TOggettiHel::internetLink))
        return name;
    return PercentEncodedName(name);
}

std::string TNXHtoHtml::ExportCharSet()
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return CharSetOfCodePage(1252);
    const std::string charSet = book->GetCharSet();
    return charSet.empty() ? CharSetOfCodePage(BookCodePage(book)) : charSet;
}

// Must run before WriteSiteFiles, whose paths would otherwise be wiped from the record.
void TNXHtoHtml::BeginExportRecord()
{
    m_recording = true;
    m_written.clear();
    m_report.clear();
}

// Joins the collected name clashes into one message, so a long export interrupts the user once at
// most.
void TNXHtoHtml::EndExportRecord()
{
    m_recording = false;
    m_written.clear();
    if (!m_report.empty()) {
        std::string text;
        for (const std::string& line : m_report)
            text += (text.empty() ? "" : "\n") + line;
        ShowInfo(text);
    }
}

// Returns true when the caller may write the path. The first claim wins; a later one is refused
// and noted for the report. Outside a recorded export everything is granted and nothing is
// remembered.
bool TNXHtoHtml::ClaimPath(const std::string& path, const std::string& what)
{
    if (!m_recording)
        return true;
    if (m_written.insert(path).second)
        return true;
    m_report.push_back("Errore (" + path + ")" + what);
    return false;
}

std::string TNXHtoHtml::ExportFilePath(const std::string& name) const
{
    // Names made from book content are made safe where they are made; this
    // check keeps every write and delete inside the export folder whatever
    // a name holds.
    bool inside = !name.empty() && name.front() != '/';
    size_t start = 0;
    // The comparison includes the end of the name on purpose: after a trailing slash, as in
    // "img/", one more round finds an empty part and rejects the name. "a/../b" fails at its
    // second part.
    while (inside && start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos)
            inside = false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Thrown before any file is touched. ExportPages catches it for twin pages and for pictures
    // and files, but not for the site pages of its first phase.
    if (!inside)
        throw EFCreateError("No se puede crear el archivo " + ExportPath() + name);
    // Names are book text; the file system takes UTF-8.
    return ExportPath() + platform::CodePageToUtf8(name, ExportCodePage(LinkedNXHset()));
}

// Converts the name to UTF-8 just as ExportFilePath does, so that a name with accents finds the
// file written under it. A folder of that name does not count.
bool TNXHtoHtml::ExportedFileExists(const std::string& folder, const std::string& name)
{
    if (name.empty() || folder.empty())
        return false;
    const std::string dir = folder.back() == '/' ? folder : folder + '/';
    return QFileInfo(QString::fromStdString(dir + platform::CodePageToUtf8(name, ExportCodePage(LinkedNXHset()))))
        .isFile();
}

void TNXHtoHtml::WritePageFile(TNXHtesto& page, const std::string& name, int mode,
                               std::vector<TNXHoggetto*>* fileList, std::vector<TNXHoggetto*>* twinList)
{
    const std::string path = ExportFilePath(name);
    // A file this export wrote is never replaced.
    if (!ClaimPath(path, " - Pag." + std::to_string(page.Index())))
        return;
    // The old file is removed only after the claim succeeded, so a clash leaves the earlier page
    // in place. The result of the removal is ignored, since there may be no old file.
    if (platform::filefaults::Check(platform::filefaults::Op::Remove, path) == 0)
        std::remove(path.c_str());
    TFileStream file(path, TFileStream::fmCreate);
    WritePage(page, file, mode, fileList, twinList);
}

namespace {

// Ends the record of an export's files when an error ends the export.
class TExportRecordScope {
public:
    explicit TExportRecordScope(bool& recording) : m_recording(recording) {}
    // Also covers the early returns taken when there is no book or no live page. After a normal
    // end the flag is already false and this changes nothing.
    ~TExportRecordScope() { m_recording = false; }
    TExportRecordScope(const TExportRecordScope&) = delete;
    TExportRecordScope& operator=(const TExportRecordScope&) = delete;

private:
    bool& m_recording;
};

} // namespace

void TNXHtoHtml::WriteSiteFiles()
{
    WriteStyleSheet();
    WriteSearchPage();
    WriteCartScript();
    // The three files are written without a claim, so their paths are recorded afterwards; a page
    // or alias with one of these names is then refused instead of replacing them.
    if (m_recording) {
        m_written.insert(ExportPath() + ExportPrefix() + "_style.css");
        m_written.insert(ExportPath() + "search-vorta.htm");
        m_written.insert(ExportPath() + ExportPrefix() + "_js.js");
    }
}

// Works in an order that the lists depend on: writing the pages fills twinList and fileList,
// writing the twins can still add to fileList, and only then is the data of fileList saved.
// Indexes that match no live page are skipped. Redirect pages come last, so that every real file
// has claimed its path before an alias asks for one.
void TNXHtoHtml::ExportPages(const std::vector<int32_t>& pageIndexes)
{
    TNXHset* book = LinkedNXHset();
    platform::makeFolderPath(ExportPath());
    BeginExportRecord();
    TExportRecordScope scope(m_recording);
    WriteSiteFiles();
    std::vector<TNXHoggetto*> twinList;
    std::vector<TNXHoggetto*> fileList;
    WriteMode = 0;
    if (!book)
        return;

    // Phase 1: the site pages.
    std::vector<TNXHtesto*> pages;
    const int n = static_cast<int>(pageIndexes.size());
    for (int i = 0; i < n; ++i) {
        auto* page = dynamic_cast<TNXHtesto*>(book->FindObject(T(TOggettiHel::testoHtml), pageIndexes[size_t(i)]));
        if (!IsLive(page))
            continue;
        ReportProgress(i, n, 1);
        const std::string name = ObjectFileName(page, 0);
        if (!name.empty())
            WritePageFile(*page, name, 0, &fileList, &twinList);
        pages.push_back(page);
    }

    // Phase 2: the frame-free twins; they add no twins of their own.
    for (size_t i = 0; i < twinList.size(); ++i) {
        TNXHoggetto* twin = twinList[i];
        // Links can get into the twin list but have no page of their own to write.
        if (!IsLive(twin) || twin->Type() == T(TOggettiHel::internetLink) || twin->Type() == T(TOggettiHel::speclink))
            continue;
        ReportProgress(static_cast<int>(i), static_cast<int>(twinList.size()), 2);
        const std::string name = ObjectFileName(twin, 1);
        auto* page = dynamic_cast<TNXHtesto*>(twin);
        try {
            if (!page)
                continue;
            WritePageFile(*page, name, 1, &fileList, nullptr);
        } catch (const EFOpenError&) {
            // A twin that cannot be opened or created is reported and the loop goes on with the
            // next one. Any other stream error, handled below, ends the export.
            ShowInfo("Errore (" + ExportPath() + name + ") - Pag." + std::to_string(twin->Index()));
        } catch (const EFCreateError&) {
            ShowInfo("Errore (" + ExportPath() + name + ") - Pag." + std::to_string(twin->Index()));
        } catch (const EStreamError& e) {
            throw EStreamError(e.what());
        }
    }

    // Phase 3: the data of pictures and files.
    for (size_t i = 0; i < fileList.size(); ++i) {
        TNXHoggetto* object = fileList[i];
        if (!IsLive(object))
            continue;
        ReportProgress(static_cast<int>(i), static_cast<int>(fileList.size()), 3);
        const std::string name = ObjectFileName(object, 2);
        std::string path;
        try {
            path = ExportFilePath(name);
        } catch (const EFCreateError&) {
            continue; // a name that would leave the export folder is not written
        }
        // Two pictures with the same stored name, possible when original names are kept, meet
        // here: the first is saved and the second only appears in the report.
        if (!ClaimPath(path, ""))
            continue;
        // The name may hold the images folder, which need not exist yet.
        platform::makeFolderPath(BookText::FolderOf(path));
        object->SaveDataToFile(path);
    }

    // Last, the redirect pages of the written pages (beside them: page names
    // hold no folder), where no file of this export is.
    for (TNXHtesto* page : pages)
        WriteRedirectPage(*page, ExportPath());
    EndExportRecord();
}

// Writes one page and its twins, and leaves the rest to the caller: pictures and files are only
// gathered in fileList, not saved, and no redirect page is made. Both lists belong to the caller
// and are added to, not cleared, so they can build up over several calls.
void TNXHtoHtml::ExportPage(std::vector<TNXHoggetto*>& fileList, std::vector<TNXHoggetto*>& writtenList,
                            int32_t pageIndex)
{
    TNXHset* book = LinkedNXHset();
    platform::makeFolderPath(ExportPath());
    BeginExportRecord();
    TExportRecordScope scope(m_recording);
    WriteSiteFiles();
    WriteMode = 0;
    if (!book)
        return;
    std::vector<TNXHoggetto*> twinList;
    auto* page = dynamic_cast<TNXHtesto*>(book->FindObject(T(TOggettiHel::testoHtml), pageIndex));
    if (!IsLive(page))
        return;
    ReportProgress(1, 1, 1);
    const std::string name = ObjectFileName(page, 0);
    if (!name.empty()) {
        WritePageFile(*page, name, 0, &fileList, &twinList);
        AddOnce(&writtenList, page);
    }
    for (size_t i = 0; i < twinList.size(); ++i) {
        // The cast gives null for links and other objects that are not pages, and the test below
        // skips them.
        auto* twin = dynamic_cast<TNXHtesto*>(twinList[i]);
        if (!IsLive(twin))
            continue;
        ReportProgress(static_cast<int>(i), static_cast<int>(twinList.size()), 2);
        WritePageFile(*twin, ObjectFileName(twin, 1), 1, &fileList, nullptr);
        AddOnce(&writtenList, twin);
    }
    EndExportRecord();
}

std::string TNXHtoHtml::PageMarker(const TNXHtesto& page, bool redirect)
{
    // The book is named by its file name only: a page published on the web
    // does not carry the author's folders.
    TNXHset* book = LinkedNXHset();
    std::string file = book ? BookText::BaseName(book->NXHFileName()) : std::string();
    // The file name is brought into the book's code page because the rest of the page is in it. It
    // is then escaped as an attribute and as comment text, so "a--b" on page 12 gives "12;a- -b".
    file = platform::Utf8ToCodePage(file, ExportCodePage(book));
    return "<!-- pagVorta=\"" + std::to_string(page.Index()) + ";" + HtmlCommentText(HtmlAttributeValue(file)) + "\"" +
           (redirect ? " REDIR -->" : " -->");
}

std::string TNXHtoHtml::HeadValue(const std::string& value) const
{
    return HtmlAttributeValue(value);
}

// Builds the head, then the body in a separate buffer, then joins them and writes the stream once.
// Mode 0 is a site page, 1 a frame-free twin and 3 an e-book page. Either list may be null.
// Without a linked book nothing is written.
void TNXHtoHtml::WritePage(TNXHtesto& page, TStream& stream, int mode, std::vector<TNXHoggetto*>* fileList,
                           std::vector<TNXHoggetto*>* twinList)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    // Set before PageVariant is asked and before any part of the page is built, since it is shared
    // state of the converter rather than an argument passed on.
    WriteMode = static_cast<uint8_t>(mode);
    const bool ebook = mode == 3;
    const int variant = PageVariant();
    page.UpgradeMarkup();
    THtmlPageLists lists;
    lists.FileList = fileList;
    lists.TwinList = twinList;

    std::string out;
    out.reserve(4096);
    // Head start, character set, title.
    out += DocType.empty() ? "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>" : DocType;
    out += "<head>\n";
    // A book that names no character set declares the one of its text.
    const std::string charSet = ExportCharSet();
    if (ebook)
        out += "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>\n";
    else
        out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + HtmlAttributeValue(charSet) +
               "\"/>\n";
    TNXHoggetto* props = book->GetPropertiesObject();
    const std::string titlePrefix = props ? props->GetProperty("titleprefix") : std::string();
    const std::string title = StripBracePrefix(page.GetName());
    if (!title.empty())
        out += "<title>" + HtmlTextValue(titlePrefix + title) + "\n</title>\n";

    // Keywords.
    if (ExpMetaKey) {
        bool first = true;
        // The keyword indexes are four bytes each in a fixed row, and a negative one is an unused
        // slot. The tag is opened at the first live keyword and closed only if it was opened, so a
        // page without keywords gets no empty tag.
        for (int k = 0; k < RecPage::KeywordCount; ++k) {
            const int32_t index = page.Rec().Int32At(RecPage::Keywords + 4 * k);
            if (index < 0)
                continue;
            TNXHoggetto* keyword = book->FindObject(T(TOggettiHel::keyword), index);
            if (!IsLive(keyword))
                continue;
            if (first)
                out += "<meta name=\"keywords\" content=\"";
            first = false;
            out += HeadValue(keyword->GetName()) + ",";
        }
        if (!first)
            out += "\"/>\n";
    }

    // Timed advance to the next page of a slide chain.
    const int32_t nextId = page.Rec().Get(RecPage::NextSlide);
    const int16_t delay = page.Rec().Get(RecPage::SlideDelay);
    // A next page of -1 or a negative delay means no advance; a delay of 0 is valid and moves on
    // at once.
    if (nextId != -1 && delay >= 0) {
        if (TNXHoggetto* target = book->FindObjectById(nextId); IsLive(target)) {
            const std::string name = ObjectAddress(target, 0);
            out += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(delay) + ";URL=" + HrefValue(name) +
                   "\"/>\n";
        }
    }
    if (!(ebook && StripAddedHtml))
        out += m_objectWriter->ExpandAttributeText(*this, page, lists);
    if (ExpMetaTitle && !title.empty())
        out += "<meta name=\"title\" content=\"" + HeadValue(title) + "\"/>\n";

    // Page marker and the book's metas.
    out += "\n" + PageMarker(page, false) + "\n<!-- ver" + ProgramVersionText() + " -->\n";
    const std::string author = book->Header().Get(BookHdr::Author);
    if (!author.empty())
        out += "<meta name=\"author\" content=\"" + HeadValue(author) + "\"/>\n";
    const std::string copyright = book->Header().Get(BookHdr::Copyright);
    if (!copyright.empty())
        out += "<meta name=\"copyright\" content=\"" + HeadValue(copyright) + "\"/>\n";
    out += "<meta name=\"generator\" content=\"";
    out += kMakerAddress;
    out += " Tomescribe\"/>\r\n";
    if (!(ebook && NoStyle))
        out += "<link href=\"" + HtmlAttributeValue(ExportPrefix()) + "_style.css\" rel=\"stylesheet\" type=\"text/css\"/>\n";

    // The body goes into its own buffer first: the head names the scripts
    // it needs.
    std::string body;
    body.reserve(8192);
    bool frameSet = false;
    if (mode == 0) {
        // Only a site page can be wrapped in a frame set. The normal body then goes inside the
        // noframes element, which is closed near the end of this method under the same flag.
        if (TNXHoggetto* map = book->GetPageFrameMap(page.Index());
            map && m_objectWriter->WriteFrameSet(*this, *map, body, twinList)) {
            body += "\n<noframes>\r\n";
            frameSet = true;
            lists.ScriptFlags = ScriptFlag::CartFile;
        }
    }
    // The value -1 means "use the book's page", while any other negative value means none. With 7
    // set in the book, a field of -1 gives page 7 and a field of -2 gives no page.
    auto pageOf = [&](RecInt32 field, RecInt32 bookField) -> TNXHtesto* {
        int32_t index = page.Rec().Get(field);
        if (index == -1)
            index = book->Header().Get(bookField);
        if (index < 0)
            return nullptr;
        auto* p = dynamic_cast<TNXHtesto*>(book->FindObject(T(TOggettiHel::testoHtml), index));
        return IsLive(p) ? p : nullptr;
    };
    TNXHtesto* header = pageOf(RecPage::HeaderPage, BookHdr::HeaderPage);
    TNXHtesto* footer = pageOf(RecPage::FooterPage, BookHdr::FooterPage);
    if (header) {
        // The calls write in reading order: the page is opened, the header page's content follows,
        // then the page's own content. The footer comes after both branches.
        WriteBody(body, 6, true, lists, &page);
        WriteBody(body, 0, false, lists, header);
        WriteBody(body, 0, true, lists, &page);
    } else {
        WriteBody(body, 1, true, lists, &page);
    }
    if (footer)
        WriteBody(body, 2, false, lists, footer);

    // Head end.
    if (!(ebook && StripJS) && lists.ScriptFlags != 0) {
        if (lists.ScriptFlags & ScriptFlag::CartFile)
            out += "<script src=\"" + HtmlAttributeValue(ExportPrefix()) + "_js.js\"></script>\n";
        if (lists.ScriptFlags != ScriptFlag::CartFile) {
            out += "<script language=\"javascript\">\n<!--//\n";
            for (const TScriptText& s : kHeadScripts)
                if (lists.ScriptFlags & s.bit)
                    out += s.text;
            out += "\n//-->\n</script>\n";
        }
    }
    for (const std::string& code : lists.HeadCode)
        out += code + "\n";
    if (!ebook)
        out += "<base target=\"_top\"/>\n";
    out += "</head>\n";
    out += body;

    // Preloaded rollover pictures.
    if (!(ebook && StripJS) && !lists.Preload.empty()) {
        // Stands after the body and relies on VortaC_SensOk, which the rollover script in the head
        // sets. The variables are numbered by position, VortaP_0 and so on, so each picture has
        // its own.
        out += "\n<script language=\"javascript\">\n<!--//\n  if (VortaC_SensOk == 'true')\n  {";
        for (size_t i = 0; i < lists.Preload.size(); ++i) {
            const std::string n = std::to_string(i);
            out += "\n  VortaP_" + n + "= new Image();\n  VortaP_" + n + ".src=\"" +
                   JsStringValue(ObjectAddress(lists.Preload[i], variant)) + "\";";
        }
        out += "\n  }\n//-->\n</script>\r\n";
    }
    if (frameSet)
        out += "</noframes>";
    // Written as raw markup, without escaping; text made of blanks alone counts as none.
    if (!TrimBlanks(WatermarkText).empty())
        out += WatermarkText;
    out += "\n</body></html>\r\n";

    // An e-book page is UTF-8: every value above was escaped in the book's
    // character set, so the whole file is converted once, here.
    if (ebook)
        out = WholeTextToUtf8(out, charSet);
    else
        MarkUndefinedBytes(out, ExportCodePage(book));
    stream.WriteBytes(out);
}

// Writes a small page under the alias, or under the usual index name of the cover, that leads at
// once to the real page. Returns the path written, or an empty string when no redirect is needed
// or its path is already taken.
std::string TNXHtoHtml::WriteRedirectPage(TNXHtesto& page, const std::string& folder)
{
    TNXHset* book = LinkedNXHset();
    // With ExpOrigHtml the page itself is written under its alias, so there is nothing to
    // redirect.
    if (ExpOrigHtml || !book)
        return {};
    std::string name = PageAliasName(&page);
    // Takes effect when the cover has a custom index name: with "home.html" as the index,
    // "book_index.html" redirects to it. Without a custom name both names are equal, and the
    // comparison with the target below ends the method.
    if (name.empty() && page.Index() == book->GetCoverPageId() && book->Header().Get(BookHdr::CoverAsIndex) != 0)
        name = ExportPrefix() + "_index" + PageExtension();
    if (name.empty())
        return {};
    // The redirect page never replaces the page it leads to.
    const std::string target = ObjectFileName(&page, 0);
    if (name == target)
        return {};

    std::string out = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>\n";
    TNXHoggetto* props = book->GetPropertiesObject();
    const std::string title = StripBracePrefix(page.GetName());
    if (!title.empty())
        out += "<title>" + HtmlTextValue((props ? props->GetProperty("titleprefix") : std::string()) + title) +
               "\n</title>\n";
    out += PageMarker(page, true) + "\n";
    out += "<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + HtmlAttributeValue(ExportCharSet()) +
           "\">\n";
    const std::string href = HrefValue(ObjectAddress(&page, 0));
    // The delay of 0 sends the reader on immediately; the same address is repeated as a visible
    // link for browsers that do not follow the refresh.
    out += "<META HTTP-EQUIV=\"refresh\" CONTENT=\"0;URL=" + href + "\">\n</HEAD>\n<BODY";
    const int32_t background = page.Rec().Get(RecPage::BackgroundImage);
    // The page's background and colours are repeated here, so that the short stop on the redirect
    // page looks like the page that follows.
    if (background >= 0)
        if (TNXHoggetto* picture = book->FindObject(T(TOggettiHel::immagine), background); IsLive(picture))
            out += " BACKGROUND=\"" + HrefValue(ObjectAddress(picture, 2)) + "\"";
    out += " TEXT=\"#" + ColorText(page.Rec().Get(RecPage::TextColor)) + "\" LINK=\"#" +
           ColorText(page.Rec().Get(RecPage::LinkColor)) + "\" VLINK=\"#" +
           ColorText(page.Rec().Get(RecPage::VisitedColor)) + "\" BGCOLOR=\"#" +
           ColorText(page.Rec().Get(RecPage::BackgroundColor)) + "\">\n";
    out += "<p><p><p><p><center><A HREF=\"" + href + "\">Cargando...</A></center>\n</BODY></HTML>\n";
    MarkUndefinedBytes(out, ExportCodePage(book));

    std::string dir = folder.empty() ? ExportPath() : folder;
    if (dir.back() != '/')
        dir += '/';
    // The name is safe (no folder part) and becomes UTF-8 for the disk.
    const std::string path = dir + platform::CodePageToUtf8(name, ExportCodePage(book));
    // An alias never replaces a file of the export (the home page, another
    // page, the style sheet...): the clash goes into the report.
    if (!ClaimPath(path, " - Pag." + std::to_string(page.Index())))
        return {};
    if (platform::filefaults::Check(platform::filefaults::Op::Remove, path) == 0)
        std::remove(path.c_str());
    TFileStream file(path, TFileStream::fmCreate);
    file.WriteBytes(out);
    return path;
}
