#pragma once
// The HTML converter, export side: pages of the open book become a static
// web site (one file per page, frame-free twins, redirect pages for page
// aliases, copies of the files the pages use) or the pages of an e-book
// (XHTML in UTF-8). It also names every exported file for the other writers.
#include "convert/uNXHexp.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class THtmlBodyWriter;
class TNXHtoHtml;

enum class TExpCSS { ecUseCSS, ecEmulateFF };

// Script bits a page body asks for in the page head.
namespace ScriptFlag {
constexpr uint32_t Browser = 1;
constexpr uint32_t Rollover = 2;
constexpr uint32_t CloseWindow = 4;
constexpr uint32_t Popup = 8;
constexpr uint32_t NewWindow = 16;
constexpr uint32_t CartFile = 32;
}

// What one page collects while it is written. The file and twin lists
// belong to the export run (either may be null); the rest lives for the page.
struct THtmlPageLists {
    std::vector<TNXHoggetto*>* FileList = nullptr;
    std::vector<TNXHoggetto*>* TwinList = nullptr;
    std::vector<std::string> HeadCode;
    std::vector<TNXHoggetto*> Preload;
    uint32_t ScriptFlags = 0;
    // The pages whose text went into this page by "!RefP", and the pages
    // that inserted them.
    std::vector<const TNXHoggetto*> InsertedPages;
};

// The host and path of a web address ("www." on, or after the scheme),
// without one trailing "/"; empty when neither is there.
std::string SiteDomain(const std::string& address);

// Adds an object to a list unless it is already there (or the list is null).
void AddOnce(std::vector<TNXHoggetto*>* list, TNXHoggetto* object);

// Writes the parts of a page that are stored objects: what an object
// reference in the text stands for, table cells, a page's frame set and the
// author's added head text. The converter owns one; tests may put another
// in its place.
class TNXHobjectWriter {
public:
    virtual ~TNXHobjectWriter() = default;
    // The reference "<$" + eight hex digits at the body's cursor: writes the
    // object's HTML into the body buffer and leaves the cursor past its ">".
    virtual void WriteObjectTag(THtmlBodyWriter& body) = 0;
    // The text for a cell separator "<T" (the cursor is already past it).
    virtual std::string WriteTableCell(THtmlBodyWriter& body) = 0;
    // The frame set of a page's frame map into the buffer; false when none
    // was written.
    virtual bool WriteFrameSet(TNXHtoHtml& writer, TNXHoggetto& frameMap, std::string& buffer,
                               std::vector<TNXHoggetto*>* twinList) = 0;
    // The author's added head text of a page (its attribute text), ready
    // for the head.
    virtual std::string ExpandAttributeText(TNXHtoHtml& writer, TNXHtesto& page, THtmlPageLists& lists) = 0;
};

// The object writer: links and anchors, tables and cells, pictures with
// their maps and rollovers, form fields, buttons and form starts, floating
// frames, sound and video, custom HTML and components, comments and window
// scripts; the added head text with its references expanded; the frame set
// of a page's frame map.
class TNXHdefaultObjectWriter : public TNXHobjectWriter {
public:
    void WriteObjectTag(THtmlBodyWriter& body) override;
    std::string WriteTableCell(THtmlBodyWriter& body) override;
    bool WriteFrameSet(TNXHtoHtml& writer, TNXHoggetto& frameMap, std::string& buffer,
                       std::vector<TNXHoggetto*>* twinList) override;
    std::string ExpandAttributeText(TNXHtoHtml& writer, TNXHtesto& page, THtmlPageLists& lists) override;
};

// Text escaped for an element's content ("&", "<", ">"), and for a quoted
// attribute value (also '"'); control characters other than tab, line feed
// and carriage return are left out of both.
std::string HtmlTextValue(const std::string& text);
std::string HtmlAttributeValue(const std::string& text);
// A file name or address for a quoted attribute whose ampersands are
// already entities (the names of link objects): '"', "<", ">" and control
// characters are taken care of.
std::string HtmlHrefValue(const std::string& text);
// Text for the inside of a comment: it never holds "--" (a blank goes
// between two hyphens) nor ends in "-"; control characters are left out.
std::string HtmlCommentText(const std::string& text);
// A file name of the export as an address: bytes that would end or change
// an address (control characters, blanks, quotes, "#", "%", "&", "?", "<",
// ">", "\\", ":" and the like) become "%" and two hexadecimal digits;
// letters, digits, "/", "-", "_", "." and bytes from 128 on stay.
std::string PercentEncodedName(const std::string& name);
// A name made from book content that must name a file inside the export
// folder: MakeSafeName, then "/", "\", ":" and control characters become
// "_" and a name of dots only becomes underscores.
std::string SafeExportName(const std::string& name);
// Every byte of the text, tags included, from the character set into UTF-8
// (bytes a code page leaves undefined become U+FFFD); control characters
// other than tab, line feed and carriage return are dropped.
std::string WholeTextToUtf8(const std::string& text, const std::string& charSetName);

// The metadata keys of an e-book package in the order they are written
// (36), and its guide types (15).
const std::vector<std::string>& OpfMetadataKeys();
const std::vector<std::string>& OpfGuideTypes();
// The media type of a file by its extension, case ignored;
// "application/octet-stream" for one that is not known.
std::string MediaTypeOf(const std::string& fileName);

class TNXHtoHtml : public TNXHconv {
public:
    explicit TNXHtoHtml(QObject* owner = nullptr);
    ~TNXHtoHtml() override;

    // --- the five conversions
    void ConvertToStream(TMemoryStream&, TStream&) override {}
    void ExportPages(const std::vector<int32_t>& pageIndexes) override;
    void ExportPage(std::vector<TNXHoggetto*>& fileList, std::vector<TNXHoggetto*>& writtenList,
                    int32_t pageIndex) override;
    // Every listed file that exists becomes one new page; the index of the
    // first page made, -1 when none was made. Links between the files are
    // page links holding the target's path until the book's reference
    // fix-up (TNXHset::ResolvePageReferences) runs.
    int32_t ImportFiles(const std::vector<std::string>& files, bool manyPages) override;

    // The page marker of an HTML file this program exported: the index of
    // the page and the book file it came from (only a ".nxh" name, else
    // empty). False, with page -1 and no book, when the file has none in
    // its first 100 lines or cannot be read.
    static bool ReadPageMarker(const std::string& file, int32_t& page, std::string& bookFile);
    // The pages that a start page leads to through its links and frames
    // (".htm", ".html", ".txt"), over that many levels, each once, the
    // start page left out. Only files inside the folder tree of the page
    // that names them are followed. `step` is called once per file.
    static void CollectLinkedFiles(const std::string& startFile, std::vector<std::string>& files,
                                   const std::function<void()>& step, int levels);
    void ImportToClipboardStream(const std::string&, TStream&, uint8_t, int32_t) override {}

    // --- options
    bool ImpPreview = false;
    bool ExpSepImage = false;
    bool ExpSepKeys = false;
    bool ExpOrigName = false;
    bool ExpMetaTitle = true;
    int ExpTipoExt = 1;
    TExpCSS ExpCSS = TExpCSS::ecUseCSS;
    bool ExpOrigHtml = false;
    bool ExpMetaKey = true;
    bool ExpCompatibleOB = false;
    bool ExpAlt = false;
    std::string ExpImages = "images";
    std::string ExpKeys = "util";
    std::string ExpKMain = "/";
    std::string ExpDomain;
    std::string DocType;
    uint8_t WriteMode = 0; // 0 site page, 1 frame-free twin, 3 e-book page
    bool SkipTables = false;
    // Keeps the scripts of imported pages that this program did not export.
    bool KeepScripts = false;
    // e-book options (also honoured, where they apply, in every mode)
    bool NoStyle = false;
    bool StripAddedHtml = false;
    bool StripJS = false;
    bool StrictEpub = false;
    bool StripSizeFromCSS = false;
    bool OpfMultimedia = false;
    bool OpfFlashCustom = false;
    // e-book package (texts in the book's character set, like every text
    // of the book)
    bool OpfNcx = false;          // write "toc.ncx" and list it
    bool OpfUseToc = false;       // the spine and the NCX follow the chapter tree
    std::string OpfUid = "uid";   // the package's unique-identifier
    std::string OpfIdentifier = "none";
    std::string OpfLanguage = "en";
    std::string OpfMetadata;      // lines "{key}={value}" (OpfMetadataKeys)
    std::string OpfGuide;         // lines "{guide type}={page index}" (OpfGuideTypes)
    TNXHoggetto* OpfCoverImage = nullptr;
    TNXHoggetto* OpfNonLinearPage = nullptr;

    // --- naming
    // ".htm", ".html", ".asp", ".shtml", ".php" or ".cfm" by ExpTipoExt.
    std::string PageExtension() const;
    // The exported name of an object relative to the export folder; empty
    // for an object that is not exported by name. Variants: 0 site page,
    // 1 frame-free twin, 2 copied data, 3 e-book page.
    std::string ObjectFileName(const TNXHoggetto* object, int variant);
    // The page's HTML alias made safe for a file name; empty for no page.
    std::string PageAliasName(const TNXHoggetto* page) const;
    // The exported name of an object as an address inside a page: a web
    // link as it is, any other name (a file of the export) percent-encoded
    // where a byte would end or change the address ("#", "&", "%", quotes,
    // blanks, control characters...).
    std::string ObjectAddress(const TNXHoggetto* object, int variant);
    // The character set the pages declare: the book's, or for a book that
    // names none, the one of its text's code page.
    std::string ExportCharSet();

    // --- writing
    void WritePage(TNXHtesto& page, TStream& stream, int mode, std::vector<TNXHoggetto*>* fileList,
                   std::vector<TNXHoggetto*>* twinList);
    // The path written, or empty.
    std::string WriteRedirectPage(TNXHtesto& page, const std::string& folder);
    // Kind 1 body tag and text, 6 body tag only, 0 and 2 text only.
    void WriteBody(std::string& buffer, int kind, bool mainPage, THtmlPageLists& lists, TNXHtesto* page);
    // The style sheet "{prefix}_style.css": the author's added style text
    // and a div and a link rule per named style.
    virtual void WriteStyleSheet();
    std::string StyleSheetText();
    // The keyword search page "search-vorta.htm" from the template in the
    // program's "Utils" folder.
    virtual void WriteSearchPage();
    std::string SearchPageText(const std::string& domain);
    // The cart script "{prefix}_js.js" that cart links and pages with a
    // frame set call: MyAddAndShowCart and the row colours colpari and
    // coldisp.
    virtual void WriteCartScript();
    static std::string CartScriptText();
    // The files the last ExportPages or ExportPage left unwritten, one line
    // each: a name that would have replaced a file the same export wrote
    // (an alias naming the home page, another page or the style sheet).
    const std::vector<std::string>& ExportReport() const { return m_report; }
    // Reference expansion of a free text (no page, object or lists).
    std::string ExpandText(const std::string& text);

    // --- help projects and e-book packages, written after the pages.
    // `pages` are the indexes of the pages the export wrote; a file is
    // named only when it exists in the folder of the file being written.
    // The HTML Help contents (".hhc") from the chapter tree; nothing, and no
    // file, without a tree.
    void WriteHtmlHelpContents(const std::string& fileName, const std::vector<int32_t>& pages);
    // The HTML Help index (".hhk"): the keywords, and with `withTitles` the
    // titles of all pages.
    void WriteHtmlHelpIndex(const std::string& fileName, const std::vector<int32_t>& pages, bool withTitles);
    // The HTML Help project (".hhp"); it names the contents, index and
    // compiled files by its own name with ".hhc", ".hhk" and ".chm".
    void WriteHtmlHelpProject(const std::string& fileName, const std::vector<int32_t>& pages);
    // The JavaHelp set: the helpset file itself, and "Map.jhm", "Index.xml"
    // and "TOC.xml" in its folder (no "TOC.xml" without a chapter tree).
    void WriteJavaHelpSet(const std::string& fileName);
    void WriteJavaHelpMap(const std::string& fileName, const std::vector<int32_t>& pages);
    void WriteJavaHelpIndex(const std::string& fileName, const std::vector<int32_t>& pages);
    void WriteJavaHelpToc(const std::string& fileName, const std::vector<int32_t>& pages);
    // The package of an e-book export: version 0 Open eBook 1.0, 1 OPF 2.0;
    // `files` is the file list of the export. With OpfNcx and OpfUseToc
    // also "toc.ncx" beside it.
    void WriteOpfPackage(const std::string& fileName, const std::vector<int32_t>& pages, int version,
                         const std::vector<TNXHoggetto*>& files);
    // Parts of the package: the metadata elements of OpfMetadata, the guide
    // references of OpfGuide, the manifest id of a page.
    std::string MetadataElements(const std::string& text);
    std::string GuideReferences(const std::string& text, const std::string& folder);
    std::string SpineItemId(int32_t page);
    // Whether the exported name of an object is a file in the folder.
    bool ExportedFileExists(const std::string& folder, const std::string& name);

    TNXHobjectWriter& ObjectWriter() { return *m_objectWriter; }
    void SetObjectWriter(std::unique_ptr<TNXHobjectWriter> writer);

    // The book's export prefix, safe for the start of a file name.
    std::string ExportPrefix();
    // The path of an exported file in ExportPath; a name that would lead
    // out of the export folder (absolute, "..", empty parts) raises
    // EFCreateError.
    std::string ExportFilePath(const std::string& name) const;

    // The naming variant of the objects of the page being written.
    int PageVariant() const { return WriteMode == 1 ? 1 : 0; }
    bool EbookMode() const { return WriteMode == 3; }

private:
    // Creates the file of an export path (the old one deleted first) and
    // writes the page into it.
    void WritePageFile(TNXHtesto& page, const std::string& name, int mode, std::vector<TNXHoggetto*>* fileList,
                       std::vector<TNXHoggetto*>* twinList);
    // The full path of an exported name; raises EFCreateError for a name
    // that would leave the export folder.
    std::string PageMarker(const TNXHtesto& page, bool redirect);
    std::string HeadValue(const std::string& value) const;
    // The style sheet, the search page and the cart script.
    void WriteSiteFiles();
    // Starts or ends the record of the files one export writes.
    void BeginExportRecord();
    void EndExportRecord();
    // During an export: true when the path is not yet written by it (and
    // records it as written); otherwise the clash goes into the report.
    bool ClaimPath(const std::string& path, const std::string& what);

    std::unique_ptr<TNXHobjectWriter> m_objectWriter;
    bool m_recording = false;
    std::set<std::string> m_written;
    std::vector<std::string> m_report;
};
