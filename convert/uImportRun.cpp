/*
 * Runs the imports of HTML, RTF, text and Word documents into the host's book, with converters
 * that belong to the host and are set up anew for each run. Word documents are first converted to
 * RTF in a temporary folder and then take the RTF path. ImportRtf notes the free page slots and
 * the page count before the converter runs, because the index built afterwards finds the new pages
 * by comparing with them. Guard objects put back the page shown, the progress handler and the help
 * mode and delete temporary files, however an import ends.
 */
#include "convert/uImportRun.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uImportHost.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "convert/uOfficeConvert.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "platform/Folders.h"
#include "textengine/uNXHTextAttributes.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kImportHtmlWarning =
    "Este program no se diseño para la importación perfect de HTML. Podría obtener mejores resultados con "
    "\"Copiar & Pegar\" del navegador.";
constexpr const char* kImportDocumentDone =
    "El documento se ha convertido a una forma hiperenlazado.\n"
    "el programa utiliza marcadores de páginas o Encabezamientos (cuando disponibles).\n"
    "Usar cortar & pegar y CRTL+CRTL- para ajustar.";
constexpr const char* kImportNothingMade = "No se importó ninguna página de: ";

// Removes the files it holds when it goes, whatever ended the import.
class TImportTempFiles {
public:
    // Holds a reference, so files added to the list later are removed too; the list has to be
    // declared before this object.
    explicit TImportTempFiles(std::vector<std::string>& files) : m_files(files) {}
    ~TImportTempFiles()
    {
        for (const std::string& f : m_files) {
            QFile::remove(QString::fromStdString(f));
            // The run's own folder goes with its last file.
            QDir().rmdir(QFileInfo(QString::fromStdString(f)).absolutePath());
        }
    }
    TImportTempFiles(const TImportTempFiles&) = delete;
    TImportTempFiles& operator=(const TImportTempFiles&) = delete;

private:
    std::vector<std::string>& m_files;
};

// Puts the page shown before back, also when the import failed.
class TImportShownPage {
public:
    TImportShownPage(TImportHost& host, int32_t page) : m_host(host), Page(page) {}
    ~TImportShownPage()
    {
        try {
            m_host.SetMainPageNumber(Page);
        } catch (...) {
            // The page cannot be shown again: the view keeps none.
        }
    }
    TImportShownPage(const TImportShownPage&) = delete;
    TImportShownPage& operator=(const TImportShownPage&) = delete;

private:
    TImportHost& m_host;

public:
    int32_t Page;
};

TNXHtesto* ImportedPageAt(TNXHset& book, int32_t slot)
{
    TNXHoggetto* o = book.ObjectAt(0, slot);
    if (!o || o->IsFree())
        return nullptr;
    return dynamic_cast<TNXHtesto*>(o);
}

} // namespace

std::string HelpSourceReportText(const std::vector<std::pair<std::string, int>>& report)
{
    std::string text;
    const char* headings[] = {"  Páginas importadas:", "  Palabras claves importadas:", "  Enlaces no importados:"};
    // The second value of a pair is the index of its heading: ("intro", 0) goes under the first
    // one. Lines keep their order, and a heading without lines gets "ninguna".
    for (int kind = 0; kind < 3; ++kind) {
        text += headings[kind];
        text += "\n";
        bool any = false;
        for (const auto& [line, k] : report)
            if (k == kind) {
                text += line + "\n";
                any = true;
            }
        if (!any)
            text += "ninguna\n";
    }
    return text;
}

TImportRun::TImportRun(TImportHost& host, TImportOptions options, TMyExpProgressEvent progress)
    : m_host(host), m_options(options), m_progress(std::move(progress))
{
}

void TImportRun::SetUp(TNXHconv& converter)
{
    converter.SetLinkedNXHset(m_host.Book());
    converter.OnExpProgress = m_progress;
    converter.ImportBackground = m_options.Background;
    converter.ImportPageColor = m_options.BackColor;
}

TNXHtortf& TImportRun::SetUpRtf(int paragraphsPerPage)
{
    TNXHtortf& rtf = m_host.RtfConverter();
    SetUp(rtf);
    rtf.ConvertImagesToGif = m_options.AllToGif;
    rtf.SplitByTitles = m_options.Summary;
    rtf.TitleLevel = m_options.TitleLevel;
    rtf.ParagraphsPerPage = paragraphsPerPage;
    return rtf;
}

void TImportRun::ShowPage(int32_t page)
{
    if (page >= 0)
        m_host.SetMainPageNumber(page);
}

void TImportRun::ImportHtml(const std::vector<std::string>& files)
{
    // The warning comes once; the stored option keeps it away from then on.
    if (ReadOption("impHTML") != "1") {
        ShowInfo(kImportHtmlWarning);
        WriteOption("impHTML", "1");
    }
    // Takes the page number before the next line takes the page off the view, so an import that
    // fails or makes nothing returns to it.
    TImportShownPage shown(m_host, m_host.MainPageNumber());
    m_host.SetMainPageNumber(-1);
    TNXHtoHtml& html = m_host.HtmlConverter();
    // The converter is the main window's: its progress handler comes back.
    struct TKeepProgress {
        TNXHtoHtml& html;
        TMyExpProgressEvent handler;
        ~TKeepProgress() { html.OnExpProgress = std::move(handler); }
    } keep{html, html.OnExpProgress};
    // Has to follow `keep`, which has copied the handler that this call replaces.
    SetUp(html);
    html.ImpPreview = false;
    html.SkipTables = m_options.SkipTables;
    html.KeepScripts = m_options.KeepScripts;
    const int32_t first = html.ImportFiles(files, true);
    if (first >= 0)
        shown.Page = first;
    // Done when all files are in, since a page can refer to one from a later file, and before
    // `shown` displays the result.
    if (TNXHset* book = m_host.Book())
        book->ResolvePageReferences();
}

bool TImportRun::ImportRtf(const std::vector<std::string>& files, bool withIndex, bool onePagePerFile)
{
    TNXHset* book = m_host.Book();
    if (!book)
        return false;
    std::vector<int32_t> freeSlots;
    // Imported pages may fill freed slots as well as new ones at the end. With 5 slots and slot 2
    // free, three new pages can land in 2, 5 and 6; the free list and the old count of 5 are
    // enough to find them later.
    CollectFreePageSlots(*book, freeSlots);
    const int32_t countBefore = book->ObjectCount(0);
    const int32_t shownBefore = m_host.MainPageNumber();

    TNXHtortf& rtf = SetUpRtf(onePagePerFile ? 2 * m_options.ParagraphsPerPage : m_options.ParagraphsPerPage);
    const int livesBefore = book->LiveObjectCount(0);
    const int32_t first = rtf.ImportFiles(files, !onePagePerFile);
    if (withIndex && m_options.Summary)
        BuildImportIndex(shownBefore, freeSlots, countBefore);
    else
        ShowPage(first);
    // Success is measured by live pages, because the number of slots stays the same when the new
    // pages only fill freed ones.
    return book->LiveObjectCount(0) > livesBefore;
}

std::string TImportRun::ImportRtfHelpSource(const std::vector<std::string>& files)
{
    TNXHtortf& rtf = m_host.RtfConverter();
    rtf.WinHelpMode = true;
    rtf.ImportReport.clear();
    // Other RTF imports share this converter and must not run in help mode, so the mode is reset
    // even if the import throws.
    struct TResetHelpMode {
        TNXHtortf& c;
        ~TResetHelpMode() { c.WinHelpMode = false; }
    } reset{rtf};
    ImportRtf(files, false, false);
    const std::string text = HelpSourceReportText(rtf.ImportReport);
    std::unique_ptr<QDialog> report = DialogFactories::Create("TFErr", nullptr, nullptr);
    if (report) {
        report->setProperty("Memo2", QString::fromStdString(text));
        report->exec();
    } else {
        ShowInfo(text);
    }
    return text;
}

void TImportRun::ImportText(const std::vector<std::string>& files)
{
    TNXHtoTxt& text = m_host.TextConverter();
    SetUp(text);
    ShowPage(text.ImportFiles(files, true));
}

void TImportRun::ImportXText(const std::vector<std::string>& files)
{
    TNXHset* book = m_host.Book();
    if (!book)
        return;
    TNXHtoTxt& text = m_host.TextConverter();
    SetUp(text);
    const int livesBefore = book->LiveObjectCount(0);
    const int32_t first = text.ImportXText(files);
    if (book->LiveObjectCount(0) > livesBefore)
        ShowPage(first);
}

std::string TImportRun::WordTempFolder()
{
    TNXHset* book = m_host.Book();
    const std::string base = book ? book->GetTempFolder() : platform::userCacheFolder();
    const std::string folder = platform::withSlash(base) + "rtftmpI/";
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

std::vector<std::string> TImportRun::ConvertToRtf(const std::vector<std::string>& files,
                                                  std::vector<std::string>& all)
{
    // A folder of this run's own, and a name of its own for every document:
    // two documents of one name are two conversions.
    if (files.empty())
        return {};
    std::string folder = WordTempFolder() + "run-XXXXXX";
    // Writes the unique name over the X's in the string itself, so `folder` names the new folder
    // afterwards.
    if (!::mkdtemp(folder.data())) {
        ShowError("No se puede crear el archivo " + folder);
        return {};
    }
    folder += "/";
    // All targets are listed before the conversion starts, so the caller's guard also removes
    // those of a conversion that stops halfway. Two documents called "carta.doc" become
    // "1-carta.rtf" and "2-carta.rtf".
    for (size_t i = 0; i < files.size(); ++i)
        all.push_back(folder + std::to_string(i + 1) + "-" +
                      QFileInfo(QString::fromStdString(files[i])).completeBaseName().toStdString() + ".rtf");
    const int made = m_host.OfficeConverter().Convert(files, all, "rtf", m_progress, 1);
    // Only the documents converted are handed on: 2 made of 3 give the first two. The bounds keep
    // the range valid for a negative or too large count.
    return {all.begin(), all.begin() + std::max(0, std::min<int>(made, static_cast<int>(all.size())))};
}

void TImportRun::ImportWord(const std::vector<std::string>& files, bool onePagePerFile)
{
    std::vector<std::string> targets;
    // Declared after the list and before the conversion; it deletes the files only when ImportRtf
    // is done with them.
    TImportTempFiles removeTargets(targets);
    const std::vector<std::string> made = ConvertToRtf(files, targets);
    if (!made.empty())
        ImportRtf(made, true, onePagePerFile);
}

bool TImportRun::ImportRtfFiles(const std::vector<std::string>& files)
{
    TNXHset* book = m_host.Book();
    TNXHtortf& rtf = SetUpRtf(m_options.ParagraphsPerPage);
    const int livesBefore = book->LiveObjectCount(0);
    rtf.ImportFiles(files, true);
    if (book->LiveObjectCount(0) <= livesBefore)
        return false;
    m_host.SetMainPageNumber(0);
    std::vector<TNXHtesto*> pages;
    // Page 0 takes the index, and every other text page of the book counts as imported, which fits
    // a new book only.
    for (int32_t i = 1; i < book->ObjectCount(0); ++i)
        if (TNXHtesto* page = ImportedPageAt(*book, i)) {
            page->TitleFromText();
            page->AppendNavigationLinks(0);
            pages.push_back(page);
        }
    InsertIndexHere(pages);
    return true;
}

bool TImportRun::ImportDocumentAsNewBook(const std::string& file)
{
    if (!m_host.Book())
        return false;
    bool made = false;
    try {
        std::vector<std::string> files{file};
        std::vector<std::string> targets;
        // Inside the try block, so the temporary files are gone before the messages below are
        // shown.
        TImportTempFiles removeTargets(targets);
        // An RTF file is read directly and never listed for removal, so the user's own file stays.
        if (QFileInfo(QString::fromStdString(file)).suffix().toLower() != "rtf") {
            files = ConvertToRtf({file}, targets);
            if (files.empty())
                return false; // the conversion said why
        }
        made = ImportRtfFiles(files);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
    if (made)
        ShowInfo(kImportDocumentDone);
    else
        ShowWarning(kImportNothingMade + file);
    return made;
}

void TImportRun::CollectFreePageSlots(const TNXHset& book, std::vector<int32_t>& list)
{
    for (int32_t i = 0; i < book.ObjectCount(0); ++i) {
        const TNXHoggetto* o = book.ObjectAt(0, i);
        if (o && o->IsFree())
            list.push_back(i);
    }
}

std::vector<TNXHtesto*> TImportRun::BuildImportIndex(int32_t shownBefore, const std::vector<int32_t>& freeSlots,
                                                     int32_t countBefore)
{
    std::vector<TNXHtesto*> pages;
    TNXHset* book = m_host.Book();
    if (!book)
        return pages;
    m_host.SetMainPageNumber(shownBefore);
    // Slots that stayed free are still in this list; ImportedPageAt drops them.
    std::vector<int32_t> pageSlots = freeSlots;
    for (int32_t i = countBefore; i < book->ObjectCount(0); ++i)
        pageSlots.push_back(i);
    for (const int32_t slot : pageSlots)
        if (TNXHtesto* page = ImportedPageAt(*book, slot)) {
            page->TitleFromText();
            page->AppendNavigationLinks(shownBefore);
            pages.push_back(page);
        }
    InsertIndexHere(pages);
    return pages;
}

void TImportRun::InsertIndexHere(const std::vector<TNXHtesto*>& pages)
{
    // Without a selected text box the caret is put at the page start and the host is asked again
    // below; if there is still none, no index is inserted.
    if (!m_host.SelectedText()) {
        if (m_host.MainPageNumber() == -1)
            m_host.SetMainPageNumber(0);
        m_host.ClearSelectionAtPageStart();
    }
    if (TNXHTextAttributes* text = m_host.SelectedText()) {
        std::vector<TNXHTextAttributes::TIndexItem> entries;
        for (TNXHtesto* page : pages)
            entries.push_back({"1.", page});
        if (!entries.empty())
            text->InsertIndex(entries, kIndexObjectIds, std::string());
    }
    m_host.ClearSelectionAtPageStart();
}
