#include "authoring/uBrowserPreview.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/u3expF.h"
#include "convert/uExportHost.h"
#include "convert/uExportRun.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/Process.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kPagePrefix = "BrowserPage";
const char* const kBookPrefix = "BrowserBook";

// The browser's program as it can be started: a path to an executable
// file, or a bare name found on the search path; empty when there is none.
std::string PreviewProgramPath(const std::string& stored)
{
    if (stored.empty())
        return {};
    const QString program = QString::fromStdString(stored);
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program).toStdString();
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? stored : std::string();
}

// The HTML exporter's export folder and trailer text are the export
// dialog's; a preview gives them back as they were.
class TPreviewExporterState {
public:
    explicit TPreviewExporterState(TNXHtoHtml& html)
        : m_html(html), m_path(html.ExportPath()), m_watermark(html.WatermarkText)
    {
    }
    ~TPreviewExporterState()
    {
        if (!m_path.empty())
            m_html.SetExportPath(m_path);
        m_html.WatermarkText = m_watermark;
    }
    TPreviewExporterState(const TPreviewExporterState&) = delete;
    TPreviewExporterState& operator=(const TPreviewExporterState&) = delete;

private:
    TNXHtoHtml& m_html;
    std::string m_path;
    std::string m_watermark;
};

TNXHoggetto* PreviewLivePage(TNXHset& book, int32_t index)
{
    TNXHoggetto* page = index >= 0 ? book.FindObject(0, index) : nullptr;
    return page && !page->IsFree() ? page : nullptr;
}

} // namespace

TBrowserPreview::TBrowserPreview(TMainForm& form) : TCommandGroup(form)
{
    // The browsers' entries are made again whenever the options are
    // applied; the menu tells which of them was chosen.
    QMenu* menu = m_form.Menu("Anteprima1");
    if (!menu)
        return;
    connect(menu, &QMenu::triggered, this, [this](QAction* entry) {
        const QString name = entry ? entry->objectName() : QString();
        const QVariant tag = entry ? entry->property("Tag") : QVariant();
        if (!tag.isValid())
            return;
        if (name.startsWith(QLatin1String(kPagePrefix)))
            Preview(tag.toInt(), false);
        else if (name.startsWith(QLatin1String(kBookPrefix)))
            Preview(tag.toInt(), true);
    });
}

std::string TBrowserPreview::PreviewFolder(const std::string& tempFolder)
{
    std::string folder = tempFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "preview/";
}

std::string TBrowserPreview::MissingBrowserText(const std::string& program, const std::string& name)
{
    return "No se encuentra el programa del navegador" + name + ": \"" + program + "\".";
}

std::string TBrowserPreview::BrowserNotStartedText(const std::string& program)
{
    return "No se pudo iniciar el navegador \"" + program + "\".";
}

void TBrowserPreview::Preview(int browser, bool wholeBook)
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    const std::string section = "Browser\\" + std::to_string(browser);
    const std::string stored = ReadSetting(section, "appPath");
    const std::string program = PreviewProgramPath(stored);
    if (program.empty()) {
        ShowError(MissingBrowserText(stored, ReadSetting(section, "Name")));
        return;
    }
    TInsiemeCornici* editor = m_form.Editor();
    TNXHset& book = m_form.mainNXHset();
    if (!editor)
        return;
    // Storing the page shown before it is written is no change to save.
    const bool changed = m_form.IsModified();
    try {
        // Pages by their ids: the export stores the page shown first, and a
        // stored page is a new object under the same id.
        std::optional<int32_t> currentId;
        if (const TNXHoggetto* current = PreviewLivePage(book, editor->MainPageNumber()))
            currentId = current->GetId();
        TExportChoice choice;
        if (wholeBook) {
            const int count = book.ObjectCount(0);
            for (int i = 0; i < count; ++i)
                if (TNXHoggetto* page = PreviewLivePage(book, i))
                    choice.Entries.push_back({page->GetId(), true});
        } else if (currentId) {
            choice.Entries.push_back({*currentId, true});
        }
        if (choice.Entries.empty())
            return;

        // A fresh folder each time: no page of an earlier preview is left.
        const std::string folder = PreviewFolder(book.GetTempFolder());
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));

        TNXHtoHtml& html = m_form.mainNXHtoHtml();
        TPreviewExporterState keep(html);
        html.ExportPrefixCache = book.GetExpPrefix();
        std::unique_ptr<TExportHost> host = MakeViewExportHost(editor);
        TExportRun run(*host, choice, nullptr);
        run.ExportHtmlPages(folder, nullptr, nullptr, 0);

        // The book opens on its cover, else on its first page.
        TNXHoggetto* start = nullptr;
        if (wholeBook) {
            start = PreviewLivePage(book, book.GetCoverPageId());
            if (!start)
                start = book.FindObjectById(choice.Entries.front().Data);
        } else {
            start = book.FindObjectById(*currentId);
        }
        const std::string file = start ? html.ExportFilePath(html.ObjectFileName(start, 0)) : std::string();
        if (!changed)
            m_form.SetModified(false);
        if (file.empty() || !QFileInfo(QString::fromStdString(file)).isFile())
            return;
        if (platform::startProgram(program, {file}, folder) < 0)
            ShowError(BrowserNotStartedText(program));
    } catch (const std::exception& e) {
        if (!changed)
            m_form.SetModified(false);
        ShowError(e.what());
    }
}
