#pragma once
// The import routines behind the import dialog: each sets the main
// window's converters up from the dialog's options, imports the chosen
// files and chooses what the page view shows afterwards; an RTF import
// also titles the new pages, links them to their neighbours and puts an
// index of them into the page shown before.
#include "convert/uNXHexp.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TImportHost;
class TNXHoggetto;
class TNXHset;
class TNXHtesto;
class TNXHtortf;

// What the dialog hands the routines.
struct TImportOptions {
    bool AllToGif = false;        // every imported picture as a bitmap
    bool Summary = true;          // RTF headings order and cut the pages; index
    bool SkipTables = false;      // HTML: tables left out
    bool KeepScripts = false;     // HTML: scripts of foreign pages kept
    int ParagraphsPerPage = 100;  // RTF: paragraphs before a page is cut
    int TitleLevel = 4;           // RTF: deepest heading level that cuts
    TNXHoggetto* Background = nullptr; // image object, or none
    uint32_t BackColor = 0xFFFFFF;
};

// The text of the WinHelp-source import's report: the pages, the keywords
// and the links not imported, "ninguna" under a heading with none.
std::string HelpSourceReportText(const std::vector<std::pair<std::string, int>>& report);

class TImportRun {
public:
    TImportRun(TImportHost& host, TImportOptions options, TMyExpProgressEvent progress);

    // HTML files (the chosen ones or the link list's pages).
    void ImportHtml(const std::vector<std::string>& files);
    // The shared RTF import; true when a page was made.
    bool ImportRtf(const std::vector<std::string>& files, bool withIndex, bool onePagePerFile);
    void ImportRtfPages(const std::vector<std::string>& files) { ImportRtf(files, true, false); }
    void ImportRtfPerFile(const std::vector<std::string>& files) { ImportRtf(files, true, true); }
    // WinHelp sources; the report window (or box) follows. The report text.
    std::string ImportRtfHelpSource(const std::vector<std::string>& files);
    void ImportText(const std::vector<std::string>& files);
    void ImportXText(const std::vector<std::string>& files);
    // Word-processor documents through RTF files made by the office suite
    // in the book's temporary folder, removed afterwards.
    void ImportWord(const std::vector<std::string>& files, bool onePagePerFile);
    // One document (RTF, or one the office suite converts) into the new,
    // empty book: page 0 takes an index of every other page. True when it
    // made pages; only then the closing box says so.
    bool ImportDocumentAsNewBook(const std::string& file);

    // The slots of the book's page list whose object exists and is free.
    static void CollectFreePageSlots(const TNXHset& book, std::vector<int32_t>& list);
    // The pages the import made (the free slots first, then the appended
    // ones) get titles and navigation links and are indexed, as one undo
    // step, in the page shown before. The pages indexed, in order.
    std::vector<TNXHtesto*> BuildImportIndex(int32_t shownBefore, const std::vector<int32_t>& freeSlots,
                                             int32_t countBefore);

    // Where the Word imports write their RTF files.
    std::string WordTempFolder();

private:
    void SetUp(TNXHconv& converter);
    TNXHtortf& SetUpRtf(int paragraphsPerPage);
    void ShowPage(int32_t page);
    void InsertIndexHere(const std::vector<TNXHtesto*>& pages);
    // Converts the files into RTF targets; the targets made, in order.
    std::vector<std::string> ConvertToRtf(const std::vector<std::string>& files, std::vector<std::string>& all);
    bool ImportRtfFiles(const std::vector<std::string>& files);

    TImportHost& m_host;
    TImportOptions m_options;
    TMyExpProgressEvent m_progress;
};
