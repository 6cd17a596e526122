/*
 * Carries out one export that the dialog has prepared: it takes a format code and a target folder
 * and writes the book's pages through the host's converters. Run is the way in; it tests the page
 * choice, empties the converters' lists of unreadable pages, lets RunFormat pick the export and
 * then reports what could not be read. The HTML and help exports share ExportHtmlPages, the RTF
 * and WinHelp ones share the ticked-page helpers, and the .doc ones write temporary RTF files for
 * the office converter. The converters belong to the host and outlive a run, so paths, file names
 * and options must be set on them before anything is written.
 */
#include "convert/uExportRun.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uExportHost.h"
#include "convert/uNXHexp_help.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "convert/uOfficeConvert.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/QtText.h"
#include "platform/Streams.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <utility>

using tome::text::qs;
using tome::text::ss;

namespace {

// The name with its extension replaced (only the last part's).
std::string ExpRunWithExtension(const std::string& path, const std::string& extension)
{
    // A dot counts as an extension only after the last slash. With ".hhp", "/out/guide.rtf" gives
    // "/out/guide.hhp", while "/out.d/guide" has its dot in the folder part and gives
    // "/out.d/guide.hhp".
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

// An export of the ticked pages writes nothing without one.
const char* const kExpRunNoPageChosen = "No se ha elegido ninguna página para exportar.";

// Puts back the page the page view showed, also when an export ends early.
class TExpRunShownPage {
public:
    // The shown page is read in the initializer list, before the body sets -1; the other way round
    // the old number would be lost.
    explicit TExpRunShownPage(TExportHost& host) : m_host(host), m_page(host.MainPageNumber())
    {
        m_host.SetMainPageNumber(-1);
    }
    ~TExpRunShownPage()
    {
        // When no page was shown, -1 is already in place and nothing needs restoring.
        if (m_page != -1)
            m_host.SetMainPageNumber(m_page);
    }
    // A copy would put the page back a second time, perhaps while the export still runs.
    TExpRunShownPage(const TExpRunShownPage&) = delete;
    TExpRunShownPage& operator=(const TExpRunShownPage&) = delete;

private:
    TExportHost& m_host;
    int32_t m_page;
};

// WinHelpMode is on only while the WinHelp sources are written.
class TExpRunWinHelpMode {
public:
    // The destructor sets the mode to false whatever it was before, so these guards must not be
    // nested.
    explicit TExpRunWinHelpMode(TNXHtortf& rtf) : m_rtf(rtf) { m_rtf.WinHelpMode = true; }
    ~TExpRunWinHelpMode() { m_rtf.WinHelpMode = false; }
    TExpRunWinHelpMode(const TExpRunWinHelpMode&) = delete;
    TExpRunWinHelpMode& operator=(const TExpRunWinHelpMode&) = delete;

private:
    TNXHtortf& m_rtf;
};

// The temporary RTF files of a .doc export go whatever happens.
class TExpRunTempFiles {
public:
    // The names are held by reference, so files added to the list after this object is built are
    // removed too. The caller must declare the list before this object, so that it is still alive
    // in the destructor. The folder must end in a slash, since names are appended to it directly.
    TExpRunTempFiles(std::string folder, std::vector<std::string>& names) : m_folder(std::move(folder)), m_names(names)
    {
    }
    ~TExpRunTempFiles()
    {
        for (const std::string& name : m_names)
            platform::removeFile(m_folder + name);
    }
    TExpRunTempFiles(const TExpRunTempFiles&) = delete;
    TExpRunTempFiles& operator=(const TExpRunTempFiles&) = delete;

private:
    std::string m_folder;
    std::vector<std::string>& m_names;
};

} // namespace

TExportRun::TExportRun(TExportHost& host, TExportChoice& choice, TMyExpProgressEvent progress)
    : m_host(host), m_choice(choice), m_progress(std::move(progress))
{
}

void TExportRun::Progress(int pag, int tot, int phase)
{
    // The callback may be empty. The phase tells the steps apart: 0 upgrades markup, 1 writes the
    // chosen pages, 2 writes frame pages and 3 copies objects.
    if (m_progress)
        m_progress(nullptr, pag, tot, phase);
}

std::string TExportRun::MainName(const std::string& folder) const
{
    // Just the base name of Eprinc is used, so the main file goes into the folder given here.
    return platform::withSlash(folder) + BookText::BaseName(m_choice.Eprinc);
}

std::vector<int32_t> TExportRun::TickedPages() const
{
    // Turns the ticked entries into page indexes, in list order. Entries hold object ids, while
    // the converters take indexes: an entry with id 57 whose page stands at index 4 yields 4.
    std::vector<int32_t> pages;
    TNXHset* book = m_host.Book();
    if (!book)
        return pages;
    for (const TExportChoice::Entry& e : m_choice.Entries) {
        if (!e.Ticked || e.Data < 0)
            continue;
        TNXHoggetto* page = book->FindObjectById(e.Data);
        // The id is looked up again at export time, so an entry whose object is gone, is free or
        // is not a page is passed over.
        if (page && page->Type() == 0 && !page->IsFree())
            pages.push_back(page->Index());
    }
    return pages;
}

bool TExportRun::CheckPageChoice(int code) const
{
    // The word-processor and text formats write only the ticked pages:
    // without one there is no file to write (the per-page formats show
    // every page unticked).
    const bool pagesOnly = code == 2 || code == 3 || code == 4 || code == 5 || code == 6 || code == 7;
    // Tests the resolved pages and not the bare ticks, so ticked entries that no longer lead to a
    // live page count as no choice.
    if (pagesOnly && TickedPages().empty()) {
        ShowWarning(kExpRunNoPageChosen);
        return false;
    }
    return true;
}

bool TExportRun::Run(int code, const std::string& folder)
{
    // This comes first, so a refused choice leaves the converters untouched and writes nothing.
    if (!CheckPageChoice(code))
        return false;
    std::vector<TNXHconv*> converters{&m_host.HtmlConverter(), &m_host.RtfConverter(), &m_host.TextConverter()};
    // The lists stay on the converters between exports; without this, pages from an earlier run
    // would be reported again.
    for (TNXHconv* c : converters)
        c->UnreadablePages.clear();
    // The result is kept until after the report, so unreadable pages are named even when the
    // export returns false.
    const bool done = RunFormat(code, folder);
    // Pages whose password is not known were written without their text:
    // the export says so rather than passing for complete.
    std::vector<std::string> unreadable;
    // A page name may be listed more than once or by more than one converter; each name is shown
    // once, in the order first met.
    for (TNXHconv* c : converters)
        for (const std::string& name : c->UnreadablePages)
            if (std::find(unreadable.begin(), unreadable.end(), name) == unreadable.end())
                unreadable.push_back(name);
    if (!unreadable.empty()) {
        std::string text = "No se conoce la contraseña de estas páginas; se exportaron sin su texto:";
        // Page names are stored in the book's code page and the message is UTF-8, so each name is
        // converted before it is joined.
        for (const std::string& name : unreadable)
            text += "\r\n" + platform::CodePageToUtf8(name, BookCodePage(m_host.Book()));
        ShowInfo(text);
    }
    return done;
}

bool TExportRun::RunFormat(int code, const std::string& folder)
{
    // The .doc exports return whether the conversion succeeded; the others give true once their
    // function returns, even if a message was shown on the way. A code without a case gives false.
    switch (code) {
    case 0: ExportHtmlSite(folder); return true;
    case 1:
    case 11: ExportHelpProject(folder, code); return true;
    case 2: ExportRtfOneFile(folder); return true;
    case 3: ExportRtfPerPage(folder); return true;
    case 7: return ExportWordPerPage(folder);
    case 4: ExportWinHelp(folder); return true;
    case 5: ExportText(folder); return true;
    case 6: return ExportWordOneFile(folder);
    case 9: ExportOebPackage(folder); return true;
    default: return false;
    }
}

// ---- HTML ------------------------------------------------------------------

void TExportRun::ExportHtmlPages(const std::string& folder, std::vector<int32_t>* pageIds,
                                 std::vector<TNXHoggetto*>* objects, int mode)
{
    // Works in three passes: the ticked pages, then the frame pages they brought in, then the
    // objects that both used. Each pass relies on lists filled by the one before, so the order
    // must stay. The guard holds the shown page at -1 until the function ends, early return
    // included.
    TExpRunShownPage shown(m_host);
    // The list is a member, so names from an earlier export must go before this one adds its own.
    m_notCopied.clear();
    TNXHtoHtml& html = m_host.HtmlConverter();
    TNXHset* book = m_host.Book();
    html.SetExportPath(folder);
    html.WatermarkText = m_choice.Watermark;
    const std::string dir = html.ExportPath();
    std::vector<TNXHoggetto*> framePages;
    std::vector<TNXHoggetto*> ownObjects;
    // A caller that passes a list gets the used objects back in it; otherwise a local list serves
    // for the copying pass alone.
    std::vector<TNXHoggetto*>& files = objects ? *objects : ownObjects;

    if (!(mode == 3 && m_choice.NoStyle))
        html.WriteStyleSheet();
    if (mode != 3) {
        html.WriteSearchPage();
        html.WriteCartScript(); // the script that pages with cart links load
    }
    if (!book)
        return;

    const int n = static_cast<int>(m_choice.Entries.size());
    for (int i = 0; i < n; ++i) {
        TExportChoice::Entry& entry = m_choice.Entries[size_t(i)];
        auto* page = entry.Data >= 0 ? dynamic_cast<TNXHtesto*>(book->FindObjectById(entry.Data)) : nullptr;
        if (!page || page->Type() != 0 || page->IsFree())
            continue;
        // In mode 3 the cover and summary pages are written even if unticked. The tick is stored
        // in the entry, so later readers of the entries see these pages as chosen.
        if (mode == 3 && (page->GetId() == book->GetCoverPageId() || page->GetId() == book->GetSummaryPageId()))
            entry.Ticked = true;
        if (!entry.Ticked)
            continue;
        // Despite its name, the list receives page indexes, which the help writers take later.
        if (pageIds)
            pageIds->push_back(page->Index());
        Progress(i, n, 1);
        {
            const std::string path = html.ExportFilePath(html.ObjectFileName(page, mode));
            platform::removeFile(path);
            // The enclosing block closes the file before the redirect page is written.
            TFileStream file(path, TFileStream::fmCreate);
            // Besides writing the page, this call collects the objects it uses and the frame pages
            // it needs for the later passes.
            html.WritePage(*page, file, mode, &files, &framePages);
        }
        if (mode == 0)
            html.WriteRedirectPage(*page, dir);
    }

    // In mode 0 the frame pages are named and written as variant 1; in any other mode they keep
    // that mode, so mode 3 stays 3.
    const int variant = mode == 0 ? 1 : mode;
    const int m = static_cast<int>(framePages.size());
    for (int j = 0; j < m; ++j) {
        auto* page = dynamic_cast<TNXHtesto*>(framePages[size_t(j)]);
        if (!page || page->Type() != 0 || page->IsFree())
            continue;
        // A frame page may also have been ticked and listed in the first pass; the search keeps it
        // from being listed twice.
        if (pageIds && std::find(pageIds->begin(), pageIds->end(), page->Index()) == pageIds->end())
            pageIds->push_back(page->Index());
        Progress(j, m, 2);
        const std::string path = html.ExportFilePath(html.ObjectFileName(page, variant));
        platform::removeFile(path);
        TFileStream file(path, TFileStream::fmCreate);
        // No frame list is passed here, so this pass collects no further frame pages, but it still
        // adds objects to be copied.
        html.WritePage(*page, file, variant, &files, nullptr);
    }

    const int c = static_cast<int>(files.size());
    for (int k = 0; k < c; ++k) {
        TNXHoggetto* object = files[size_t(k)];
        if (!object)
            continue;
        Progress(k, c, 3);
        const std::string name = html.ObjectFileName(object, 2);
        std::string path;
        // One object with a refused name is noted and skipped, so the remaining objects are still
        // copied.
        try {
            path = html.ExportFilePath(name);
        } catch (const EFCreateError&) {
            m_notCopied.push_back(name); // it would have left the export folder
            continue;
        }
        // An object's name may include subfolders, so its folder has to exist before the data is
        // saved.
        platform::makeFolderPath(BookText::FolderOf(path));
        if (!object->SaveDataToFile(path))
            m_notCopied.push_back(path);
    }
    // Failures are gathered into one message at the end rather than shown one at a time.
    if (!m_notCopied.empty()) {
        std::string text = "No se pudieron copiar estos archivos:";
        for (const std::string& f : m_notCopied)
            text += "\r\n" + f;
        ShowInfo(text);
    }
}

void TExportRun::ExportHtmlSite(const std::string& folder) { ExportHtmlPages(folder, nullptr, nullptr, 0); }

std::string HtmlHelpCompiler()
{
    // The program registered for .hhp files comes first, then chmcmd from the search path; the
    // result is empty when neither is found.
    const std::string registered = GetExtensionAppPath(".hhp");
    if (!registered.empty())
        return registered;
    return ss(QStandardPaths::findExecutable(QStringLiteral("chmcmd")));
}

std::string WinHelpCompiler()
{
    const std::string registered = GetExtensionAppPath(".hpj");
    if (!registered.empty())
        return registered;
    // Tried in this order: hcw is taken only when hcrtf is not on the search path.
    for (const char* name : {"hcrtf", "hcw"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return ss(found);
    }
    return {};
}

std::string HtmlHelpCompilerMissingText()
{
    return "\"chmcmd\" no se encuentra. Vea https://www.freepascal.org/ (paquete fp-utils) para conseguirlo. "
           "Si ya está instalado, lancelo y abra el archivo .HHP.";
}

bool RunCompiler(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)
{
    // With no folder given, the program works in the folder of its last argument, so callers must
    // put the project file last, as in {"/C", project}.
    std::string workFolder = folder;
    if (workFolder.empty() && !arguments.empty())
        workFolder = BookText::FolderOf(arguments.back());
    // A negative value means the start failed. True from here says nothing about whether the
    // compiler produced its file.
    if (platform::startProgram(program, arguments, workFolder) < 0) {
        ShowInfo("Errore WiEx " + program);
        return false;
    }
    return true;
}

void TExportRun::ExportHelpProject(const std::string& folder, int code)
{
    const std::string main = MainName(folder);
    TNXHset* book = m_host.Book();
    // An empty chapter tree brings up this message, but the export goes on.
    if (book && ReadChapterTree(*book).empty()) {
            ShowInfo("¡Debe usar \"Hipertexto >Orden predefinido de páginas - TDC\" para definir la Tabla de "
                     "Materias!");
    }
    std::vector<int32_t> pageIds;
    // The pages must be written first: this call fills pageIds, from which the contents, index and
    // project files are made.
    ExportHtmlPages(folder, &pageIds, nullptr, 0);
    TNXHtoHtml& html = m_host.HtmlConverter();
    if (code == 1) {
        const std::string project = ExpRunWithExtension(main, ".hhp");
        html.WriteHtmlHelpContents(ExpRunWithExtension(main, ".hhc"), pageIds);
        html.WriteHtmlHelpIndex(ExpRunWithExtension(main, ".hhk"), pageIds, m_choice.TitlesAsKeywords);
        html.WriteHtmlHelpProject(project, pageIds);
        // Removes a .chw left under this name by an earlier build, before the compiler may run.
        platform::removeFile(ExpRunWithExtension(main, ".chw"));
        if (m_choice.RunHcp) {
            const std::string compiler = HtmlHelpCompiler();
            if (compiler.empty())
                ShowInfo(HtmlHelpCompilerMissingText());
            else
                RunCompiler(compiler, {project});
        }
        return;
    }
    // Code 11 comes here. All four writers get the path of the .hs file.
    const std::string set = ExpRunWithExtension(main, ".hs");
    html.WriteJavaHelpSet(set);
    html.WriteJavaHelpIndex(set, pageIds);
    html.WriteJavaHelpToc(set, pageIds);
    html.WriteJavaHelpMap(set, pageIds);
}

// ---- RTF, WinHelp, text -------------------------------------------------------

void TExportRun::UpgradeAllPages()
{
    TNXHset* book = m_host.Book();
    if (!book)
        return;
    // Runs over all pages of the book, ticked or not, and works on the book's own objects, not on
    // copies.
    const int count = book->ObjectCount(0);
    for (int i = 0; i < count; ++i) {
        if (auto* page = dynamic_cast<TNXHtesto*>(book->FindObject(0, i)); page && !page->IsFree())
            page->UpgradeMarkup();
        Progress(i, count, 0);
    }
}

void TExportRun::ExportRtfTickedPages(std::vector<int32_t>& pages)
{
    // The caller must already have set the converter's path and file name. The exported indexes
    // are handed back in pages, which the WinHelp export needs for its contents and project files.
    UpgradeAllPages();
    TNXHtortf& rtf = m_host.RtfConverter();
    rtf.OnExpProgress = m_progress;
    rtf.WatermarkText = m_choice.Watermark;
    for (int32_t p : TickedPages())
        pages.push_back(p);
    rtf.ExportPages(pages);
}

void TExportRun::WriteRtfPageFiles(std::vector<std::string>& names)
{
    // Writes one RTF file per ticked page into the converter's export path, which the caller must
    // have set. The names handed back have no folder, so the .doc export can use them for both
    // source and target paths.
    UpgradeAllPages();
    TNXHtortf& rtf = m_host.RtfConverter();
    rtf.OnExpProgress = m_progress;
    rtf.WatermarkText = m_choice.Watermark;
    platform::makeFolderPath(rtf.ExportPath());
    TNXHset* book = m_host.Book();
    if (!book)
        return;
    const int n = static_cast<int>(m_choice.Entries.size());
    for (int i = 0; i < n; ++i) {
        const TExportChoice::Entry& e = m_choice.Entries[size_t(i)];
        if (!e.Ticked || e.Data < 0)
            continue;
        TNXHoggetto* page = book->FindObjectById(e.Data);
        if (!page || page->Type() != 0 || page->IsFree())
            continue;
        const std::string name = rtf.PageFileName(page);
        // Must be set anew for each page, or the pages would all go to the same file.
        rtf.SetExportFileName(rtf.ExportPath() + name);
        // Fresh lists for each page, so nothing collected for one file carries over to the next.
        std::vector<TNXHoggetto*> files, written;
        rtf.ExportPage(files, written, page->Index());
        Progress(i, n, 1);
        names.push_back(name);
    }
}

void TExportRun::ExportRtfOneFile(const std::string& folder)
{
    TNXHtortf& rtf = m_host.RtfConverter();
    rtf.OnExpProgress = m_progress;
    rtf.SetExportPath(folder);
    rtf.SetExportFileName(MainName(folder));
    // Needed as an argument; this export has no further use for the indexes.
    std::vector<int32_t> pages;
    ExportRtfTickedPages(pages);
}

void TExportRun::ExportRtfPerPage(const std::string& folder)
{
    TNXHtortf& rtf = m_host.RtfConverter();
    rtf.OnExpProgress = m_progress;
    rtf.SetExportPath(folder);
    std::vector<std::string> names;
    WriteRtfPageFiles(names);
}

void TExportRun::ExportWinHelp(const std::string& folder)
{
    TNXHtortf& rtf = m_host.RtfConverter();
    rtf.OnExpProgress = m_progress;
    rtf.WatermarkText = m_choice.Watermark;
    rtf.KeywordFromTitle = m_choice.TitlesAsKeywords;
    rtf.EmbedHelpPictures = m_choice.Pictures;
    rtf.SetExportPath(folder);
    rtf.SetExportFileName(MainName(folder));
    std::vector<int32_t> pages;
    {
        // The inner block ends the mode as soon as the RTF is written, before the contents and
        // project files; pages is declared outside it because they need the indexes.
        TExpRunWinHelpMode helpMode(rtf);
        ExportRtfTickedPages(pages);
    }
    // The help files take their names from the main file: "/out/guide.rtf" gives "guide.HPJ" and
    // "guide.CNT" beside it.
    const std::string project = ExpRunWithExtension(rtf.ExportFileName(), ".HPJ");
    try {
        rtf.WriteHelpContents(ExpRunWithExtension(rtf.ExportFileName(), ".CNT"), pages);
        rtf.WriteHelpProject(project, pages);
    } catch (const std::exception&) {
        // The RTF file stays; the help files are a convenience.
    }
    if (!m_choice.RunHcp)
        return;
    // An old help file is removed before compiling, so it cannot be mistaken for the result of
    // this run.
    platform::removeFile(ExpRunWithExtension(rtf.ExportFileName(), ".hlp"));
    if (m_choice.UseRegistered) {
        const std::string compiler = WinHelpCompiler();
        if (compiler.empty())
            ReportNoWinHelpCompiler(project);
        else
            RunCompiler(compiler, {"/C", project});
        return;
    }
    // Without UseRegistered the author's own compiler path is used, and it must name an existing
    // file.
    const QFileInfo compiler(qs(m_choice.HcpPath));
    if (!m_choice.HcpPath.empty() && compiler.isFile())
        RunCompiler(m_choice.HcpPath, {"/C", project});
    else
        ShowInfo("No se encontró el archivo: " + m_choice.HcpPath);
}

void TExportRun::ExportText(const std::string& folder)
{
    // Path, file name and watermark are set before ExportPages, which does the writing.
    TNXHtoTxt& text = m_host.TextConverter();
    text.OnExpProgress = m_progress;
    text.SetExportPath(folder);
    text.SetExportFileName(MainName(folder));
    text.WatermarkText = m_choice.Watermark;
    text.ExportPages(TickedPages());
}

// ---- .doc ------------------------------------------------------------------

std::string TExportRun::WordTempFolder()
{
    TNXHset* book = m_host.Book();
    // The folder ends in a slash because the callers and the clean-up append bare file names to
    // it.
    const std::string folder = platform::withSlash(book ? book->GetTempFolder() : platform::temporaryFolder()) +
                               "rtftmp/";
    platform::makeFolderPath(folder);
    return folder;
}

bool TExportRun::ConvertToDoc(const std::string& tempFolder, const std::vector<std::string>& names,
                              const std::string& folder)
{
    // Sources and targets are matched by position: "p3.rtf" in the temporary folder becomes
    // "p3.doc" in the chosen one.
    std::vector<std::string> sources, targets;
    for (const std::string& name : names) {
        sources.push_back(tempFolder + name);
        targets.push_back(platform::withSlash(folder) + BookText::BaseName(ExpRunWithExtension(name, ".doc")));
    }
    // Without this test an empty list would pass as success, since 0 files converted would equal 0
    // files asked for.
    if (sources.empty())
        return false;
    // True needs every file converted; 4 out of 5 makes the whole export return false.
    return m_host.OfficeConverter().Convert(sources, targets, "doc", m_progress, 3) ==
           static_cast<int>(sources.size());
}

bool TExportRun::OfficeReady()
{
    if (m_host.OfficeConverter().Available())
        return true;
    ShowWarning(kOfficeUnavailableText);
    return false;
}

bool TExportRun::ExportWordOneFile(const std::string& folder)
{
    // Asked before any RTF is written, so a missing office suite costs no work and leaves no
    // temporary files.
    if (!OfficeReady())
        return false;
    TNXHtortf& rtf = m_host.RtfConverter();
    const std::string temp = WordTempFolder();
    rtf.SetExportPath(temp);
    // "guide.doc" becomes "guide.rtf" here, and ConvertToDoc turns it back into "guide.doc" in the
    // target folder.
    const std::string name = BookText::BaseName(ExpRunWithExtension(BookText::BaseName(m_choice.Eprinc), ".rtf"));
    rtf.SetExportFileName(temp + name);
    // The name is listed before the export starts, so the temporary file is removed even if
    // writing it throws.
    std::vector<std::string> names{name};
    TExpRunTempFiles cleanup(temp, names);
    std::vector<int32_t> pages;
    ExportRtfTickedPages(pages);
    return ConvertToDoc(temp, names, folder);
}

bool TExportRun::ExportWordPerPage(const std::string& folder)
{
    if (!OfficeReady())
        return false;
    TNXHtortf& rtf = m_host.RtfConverter();
    const std::string temp = WordTempFolder();
    rtf.SetExportPath(temp);
    // Declared before the clean-up object, which refers to it: locals are destroyed in reverse
    // order, so the list is still there when the files are removed. The conversion has finished by
    // then, because the return value is computed first.
    std::vector<std::string> names;
    TExpRunTempFiles cleanup(temp, names);
    WriteRtfPageFiles(names);
    return ConvertToDoc(temp, names, folder);
}
