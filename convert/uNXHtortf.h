#pragma once
// The RTF converter, export side: selections for the clipboard, pages into
// one document (a section per page) or one page per file, and the topic,
// project and contents files of a WinHelp project.
#include "convert/uNXHexp.h"

#include <memory>

class TMyFont;
class TNXHParaStyle;
class TRtfBodyWriter;
class TRtfHelpBitmaps;

class TNXHtortf : public TNXHconv {
    Q_OBJECT
public:
    explicit TNXHtortf(QObject* owner = nullptr);
    ~TNXHtortf() override;

    void ConvertToStream(TMemoryStream& source, TStream& dest) override;
    void ExportPages(const std::vector<int32_t>& pages) override;
    void ExportPage(std::vector<TNXHoggetto*>& fileList, std::vector<TNXHoggetto*>& writtenList,
                    int32_t pageIndex) override;
    // RTF files into pages: with manyPages a page per page or section
    // break, else one page per file (both cut as the switches below ask).
    // The first page made (the contents page when one is built); -1 when
    // no page was made.
    int32_t ImportFiles(const std::vector<std::string>& files, bool manyPages) override;
    // Pasted RTF into the editor's clipboard object stream; data that is
    // not RTF gives an empty text. Mode and style are not used.
    void ImportToClipboardStream(const std::string& source, TStream& dest, uint8_t mode,
                                 int32_t styleNumber) override;

    // The header for the fonts, colours and styles the bodies written so
    // far have used.
    std::string WriteHeader();
    // Mode 0 a page, 1 a header page, 2 a footer page.
    void WriteBody(TStream& markup, TStream& output, int mode);
    // The file of one page when each page is exported to its own file.
    std::string PageFileName(const TNXHoggetto* page);
    // The WinHelp topic name of an object: letters, digits, "." and "_" of
    // its name, then "_" and its index; at most 20 characters.
    static std::string ContextString(const std::string& name, int32_t index);
    std::string ContextString(const TNXHoggetto& object) const;

    // WinHelp project (.HPJ) and contents (.CNT) files for the pages that
    // ExportPages wrote; the project lists the windows the links named.
    void WriteHelpProject(const std::string& fileName, const std::vector<int32_t>& pages);
    void WriteHelpContents(const std::string& fileName, const std::vector<int32_t>& pages);

    // --- import switches, set before ImportFiles
    bool SplitByTitles = false;     // cut pages at headings and build a contents page
    int32_t TitleLevel = 0;         // deepest heading level that starts a page
    int32_t ParagraphsPerPage = 0;  // cut a page after that many paragraphs (0: never)
    bool ConvertImagesToGif = false; // store every picture as a bitmap
    bool KeepContentsPage = false;  // one contents page for all files of an import
    // Lines of a WinHelp source import: pages (kind 0), keywords made (1)
    // and jumps that found no page (2).
    std::vector<std::pair<std::string, int>> ImportReport;
    // Characters of the text read that the book's code page cannot show.
    int32_t ReplacedCharacters = 0;
    // The contents page kept from one file to the next (KeepContentsPage).
    TNXHtesto* KeptContentsPage = nullptr;
    std::string KeptContentsMarkup;

    // --- switches and tables
    bool WinHelpMode = false;
    bool KeywordFromTitle = false;
    bool EmbedHelpPictures = false;
    int32_t PaperWidth = 11905;
    int32_t PaperHeight = 16837;
    int32_t MarginTop = 1417;
    int32_t MarginBottom = 1417;
    int32_t MarginLeft = 1417;
    int32_t MarginRight = 1417;
    std::vector<std::string> WindowNames;
    std::vector<std::string> FontNames;
    std::vector<int32_t> UsedStyles;
    std::vector<uint32_t> Colors{0};
    std::unique_ptr<TMyFont> LastFont;
    bool LastFontValid = false;
    int32_t NumberCounter = 0;
    // The numbered lists the bodies written so far began: each is a list
    // of its own in the header, so that readers count each from 1.
    int32_t ListCount = 0;
    // The bitmaps that the WinHelp pictures of the current export named.
    std::unique_ptr<TRtfHelpBitmaps> HelpBitmaps;

    // Table numbers, adding the entry when it is new.
    int FontNumber(const std::string& name);
    int ColorNumber(uint32_t color);
    int StyleNumber(int32_t styleIndex);

    // The character format changes from LastFont to `font`.
    std::string CharacterFormat(const TMyFont& font);
    // A paragraph style's whole format; `body` adds the numbering text of a
    // body paragraph and moves the counter.
    std::string WriteParagraphFormat(const TNXHParaStyle& style, bool body);

private:
    friend class TRtfBodyWriter;
    // The list and list override tables of the lists begun (none without).
    std::string ListTables() const;
    // The header and footer group of a page for a multi-page export.
    std::string HeaderFooterGroup(int32_t headerPage, bool footer);
    int32_t ResolvedHeaderPage(const TNXHoggetto& page, bool footer) const;
    std::string PageBody(TNXHtesto& page, int mode);
};

// Text for an RTF document: characters 1-31, 126-255 as "\'hh", and the
// three characters "\", "{" and "}" escaped.
std::string RtfEscape(const std::string& text);
// Pixels of the screen as twips, to the nearest integer (halves to even).
int32_t PixelsToTwips(int32_t pixels);

// Says that no WinHelp compiler was found for a project and returns false.
// The project files stay where they were written.
bool ReportNoWinHelpCompiler(const std::string& projectFile);
