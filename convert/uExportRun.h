#pragma once
// The export routines of the export dialog, one a format: the HTML site,
// the HTML Help project and the JavaHelp set (all through ExportHtmlPages),
// RTF in one file or a file a page, WinHelp sources, plain text, and .doc
// files made from RTF by the office converter. They drive the converters of
// the export host, read what the dialog holds (TExportChoice) and report
// progress through one handler; a handler that throws (Cancel) ends the
// routine through its error paths: the shown page comes back, WinHelpMode
// is reset and temporary RTF files are removed; written files stay.
#include "convert/uNXHexp.h"
#include "convert/uOebData.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class TExportHost;
class TNXHoggetto;

// What the dialog gives an export.
struct TExportChoice {
    std::string Eprinc;        // main file name (its file-name part is used)
    std::string Watermark;     // MemoWater: the converters' trailer text
    bool RunHcp = true;        // CBhcp
    bool TitlesAsKeywords = false; // CBtitKey
    bool Pictures = false;     // CBimg
    bool UseRegistered = true; // RBusaReg
    std::string HcpPath;       // EhcpPath
    bool NoStyle = false;      // e-book "no Styles / CSS"
    // The e-book package: the book's e-book data as the dialog holds it,
    // the e-book settings, the cover picture (one the book holds) and the
    // page it replaces.
    TOebEbookData Ebook;
    TOebSettings EbookSettings;
    TNXHoggetto* Cover = nullptr;
    TNXHoggetto* CoverReplaces = nullptr;
    // The list's entries in list order: data and tick.
    struct Entry {
        int32_t Data = 0;
        bool Ticked = false;
    };
    std::vector<Entry> Entries;
};

// Thrown by the progress handler when the author cancels.
class EExportCancelled : public std::runtime_error {
public:
    EExportCancelled() : std::runtime_error("Exportación cancelada") {}
};

class TExportRun {
public:
    TExportRun(TExportHost& host, TExportChoice& choice, TMyExpProgressEvent progress);

    // Runs the routine of a format code into the folder (ending with '/').
    // False when the export did not give its files: a conversion that was
    // unavailable or failed, or a file a page with no page ticked (each
    // already reported). Errors of the converters
    // and EExportCancelled go on to the caller.
    bool Run(int code, const std::string& folder);
    // A format that writes only the ticked pages (RTF, WinHelp, text,
    // Word) needs one: false, after saying so, when none is.
    bool CheckPageChoice(int code) const;

    // --- the routines
    void ExportHtmlPages(const std::string& folder, std::vector<int32_t>* pageIds,
                         std::vector<TNXHoggetto*>* objects, int mode);
    void ExportHtmlSite(const std::string& folder);
    void ExportHelpProject(const std::string& folder, int code);
    void ExportRtfOneFile(const std::string& folder);
    void ExportRtfPerPage(const std::string& folder);
    void ExportWinHelp(const std::string& folder);
    void ExportText(const std::string& folder);
    bool ExportWordOneFile(const std::string& folder);
    bool ExportWordPerPage(const std::string& folder);
    // The e-book: its pages, the package in its Open eBook 1.0 form with
    // "toc.ncx" (version 1: OPF 2.0), then, when asked and a compiler is
    // there, the compiler started on the package (not waited for). The
    // book is left as it is.
    void ExportOebPackage(const std::string& folder, int version = 0);

    void UpgradeAllPages();
    void ExportRtfTickedPages(std::vector<int32_t>& pages);
    void WriteRtfPageFiles(std::vector<std::string>& names);

    // The ticked entries that are pages, in list order.
    std::vector<int32_t> TickedPages() const;
    // The copies of pictures and files the last HTML export could not make
    // (reported when it ends).
    const std::vector<std::string>& NotCopied() const { return m_notCopied; }

private:
    bool RunFormat(int code, const std::string& folder);
    void Progress(int pag, int tot, int phase);
    std::string MainName(const std::string& folder) const;
    bool ConvertToDoc(const std::string& tempFolder, const std::vector<std::string>& names, const std::string& folder);
    std::string WordTempFolder();
    // Says so and answers false when no office converter is there.
    bool OfficeReady();

    TExportHost& m_host;
    TExportChoice& m_choice;
    TMyExpProgressEvent m_progress;
    std::vector<std::string> m_notCopied;
};

// Starts an outside program on a file, not waited for; a failed start gives
// "Errore WiEx" in an information box. False when it did not start. It
// runs in `folder`, else in the folder of the last argument.
bool RunCompiler(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& folder = {});
// The XML declaration, document type and html start tag of e-book pages.
extern const char* const kOebDocType;
// The package's file name for a main file name ("Sin Título" when empty).
std::string OebPackageName(const std::string& mainName);
// The HTML Help compiler: the program stored for ".hhp", else chmcmd found
// on PATH; empty when there is none.
std::string HtmlHelpCompiler();
// The text shown when no HTML Help compiler is there.
std::string HtmlHelpCompilerMissingText();
// The program registered for WinHelp projects (".hpj" in the extensions
// sheet), else a WinHelp compiler found on the search path; empty when
// there is none.
std::string WinHelpCompiler();
