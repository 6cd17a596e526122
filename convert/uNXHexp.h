#pragma once
// The converter base: what the plain-text, RTF and HTML converters share.
// A converter is linked to one open book and converts between the book's
// pages (paragraph markup) and a foreign format: pages to files, files to
// new pages, a selection to the clipboard and clipboard data to the
// editor's clipboard object stream.
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The maker's web address that exported files name (generator tags,
// help-project citations).
inline constexpr const char* kMakerAddress = "https://tome.example.org/";

class TStream;
class TMemoryStream;
class TNXHset;
class TNXHoggetto;
class TNXHtesto;
class TNXHundoIndiciList;

// Progress of a long conversion: the item being processed (from 0), the
// number of items and the phase the dialogs show after "fase". The sender
// is the converter, or the run object of an RTF import.
using TMyExpProgressEvent = std::function<void(QObject* sender, int pag, int tot, int phase)>;

// The objects that markup names by a page-local number (top byte $6F: the
// page's local link list) or by a control number (top byte $FF: a control of
// the page view's numbering list). The page view registers the lookup when
// the program starts; without one those ids name nothing.
class TMarkupObjectLookup {
public:
    virtual ~TMarkupObjectLookup() = default;
    virtual TNXHoggetto* PageLocalObject(TNXHtesto& page, int32_t number) = 0;
    virtual TNXHoggetto* IndexedControlObject(TNXHundoIndiciList& list, int32_t number) = 0;
};
// The caller keeps ownership; nullptr removes it.
void SetMarkupObjectLookup(TMarkupObjectLookup* lookup);
TMarkupObjectLookup* MarkupObjectLookup();

class TNXHconv : public QObject {
    Q_OBJECT
public:
    explicit TNXHconv(QObject* owner = nullptr);
    ~TNXHconv() override;

    // --- the five conversions
    // Source: paragraph markup ending with a zero byte; the converted text
    // goes to Dest (copying a selection to the clipboard).
    virtual void ConvertToStream(TMemoryStream& source, TStream& dest) = 0;
    // Page indexes in output order.
    virtual void ExportPages(const std::vector<int32_t>& pages) = 0;
    // One page; the HTML converter collects the objects the page needs in
    // fileList and the pages it wrote in writtenList.
    virtual void ExportPage(std::vector<TNXHoggetto*>& fileList, std::vector<TNXHoggetto*>& writtenList,
                            int32_t pageIndex) = 0;
    // The index of the first page made, -1 when none was made.
    virtual int32_t ImportFiles(const std::vector<std::string>& files, bool manyPages) = 0;
    // Foreign clipboard data (text, or the bytes of an RTF stream) into the
    // editor's clipboard object stream.
    virtual void ImportToClipboardStream(const std::string& source, TStream& dest, uint8_t mode,
                                         int32_t styleNumber) = 0;
    // Whether ImportFiles makes pages from files at all; a converter whose
    // importer is not in place answers false, and callers say so before
    // they change the book.
    virtual bool ImportsFiles() const { return true; }

    // --- linked book, files, progress, language
    TNXHset* LinkedNXHset() const { return m_book; }
    void SetLinkedNXHset(TNXHset* book) { m_book = book; }
    const std::string& ExportFileName() const { return m_exportFileName; }
    void SetExportFileName(const std::string& name) { m_exportFileName = name; }
    const std::string& ExportPath() const { return m_exportPath; }
    // Ignores an empty value; adds the closing '/' when missing and creates
    // the folder (a failure shows later, when a file cannot be made there).
    void SetExportPath(const std::string& value);
    TMyExpProgressEvent OnExpProgress;
    uint16_t Language = 0;

    // --- state that callers and subclasses set directly
    TNXHtesto* CurrentPage = nullptr;                 // resolves page-local ids
    TNXHundoIndiciList* ControlIndexList = nullptr;   // resolves control-numbered ids
    std::string ExportPrefixCache;
    std::string WatermarkText;
    bool ClipboardMode = false;
    TNXHoggetto* ImportBackground = nullptr;          // image object (type 5) or nil
    uint32_t ImportPageColor = 0xFFFFFF;

    // The book's export prefix, fetched once into the cache.
    std::string GetExportPrefix();
    // A new empty page at the book's first free page slot, with the import
    // background; the caller stores the markup into it.
    TNXHtesto* NewImportPage();
    // Makes imported markup safe for the tables it holds: every table
    // reference begins a paragraph, every cell begins with one, stray cell
    // ends become tabs and missing cells are added at the end.
    void RepairTableMarkup(std::string& markup);

    // The object that a markup reference names, or nullptr.
    TNXHoggetto* ResolveMarkupId(uint32_t id) const;

    // A page's markup as the editor shows it (deciphered with the book's
    // passwords), for writing it out. A page whose text cannot be read
    // gives an empty page and its name is noted in UnreadablePages, once.
    std::string ReadPageText(TNXHoggetto& page, bool upgrade = true);
    std::vector<std::string> UnreadablePages;

protected:
    // Reports progress through OnExpProgress.
    void ReportProgress(int pag, int tot, int phase);

private:
    TNXHset* m_book = nullptr;
    std::string m_exportPath;
    std::string m_exportFileName;
};

// --- paragraph markup, read as bytes -----------------------------------------

// Reads an object reference "<$" + eight hexadecimal digits + ">" at `at`;
// false when the text there is none or is cut short.
bool ReadMarkupReference(const std::string& markup, size_t at, uint32_t& id);
// The reference text of an id: "<$" + eight lower-case digits + ">".
std::string MarkupReference(uint32_t id);

// --- the editor's clipboard object stream -------------------------------------

// The text of a reference to the object at a position of list B.
std::string ClipboardObjectReference(int32_t position);

// Writes the clipboard object stream: format tag 1, 0, list A (objects the
// text needs besides those it references), list B (objects the text names
// as "<$FF" references by their position), the paragraph count and the
// markup with its closing zero byte.
void WriteClipboardObjectStream(TStream& dest, const std::vector<const TNXHoggetto*>& listA,
                                const std::vector<const TNXHoggetto*>& listB, int32_t paragraphCount,
                                const std::string& markup);
