/*
 * Ties the export and import menu items to two dialogs from the factory registry and does the work
 * around them. ExportBook and ExportSavedBook get a changed book saved first and then end in
 * RunExportDialog, which hands the dialog a file name whose extension stands for the format.
 * ImportPages and ImportLinkedFile end in RunImportDialog, which measures the book before the
 * dialog runs and updates the window from the differences. The book, editor and exporter all
 * belong to the main form, so the order of calls on it matters.
 */
#include "authoring/uExportCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "authoring/uFileKinds.h"
#include "authoring/uHistoryCommands.h"
#include "authoring/uParagraphCommands.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "authoring/uFileDialogs.h"
#include "pageview/uLinkPolicy.h"
#include "platform/CodePage.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QDialog>
#include <QStringList>

#include <filesystem>
#include <QVariant>

namespace {

const char* const kExportDialog = "TFexp";
const char* const kImportDialog = "TFimp";

} // namespace

TExportCommands::TExportCommands(TMainForm& form) : TCommandGroup(form)
{
    // The inner lambda keeps the bare pointer, which stays valid because the calls below pass
    // string literals. The file name is built on each click, so it follows the book that is
    // current then.
    auto exportAs = [this](const char* extension) {
        return [this, extension](QAction*) {
            ExportBook(BookFileWith(extension));
            Refocus();
        };
    };
    ConnectDialog({"BFileExport", "Esporta1", "Esportapagine1"}, kExportDialog, exportAs(".rtf"));
    ConnectDialog({"SaveMobiEpub1"}, kExportDialog, exportAs(".mobi"));
    ConnectDialog({"EsportaHtml1"}, kExportDialog, exportAs(".htm"));
    ConnectDialog({"EsportaWinHelp1"}, kExportDialog, exportAs(".rtf"));
    ConnectDialog({"EsportaHtmlHelp1"}, kExportDialog, exportAs(".hhp"));
    ConnectDialog({"EsportaJavaHelp1"}, kExportDialog, exportAs(".hs"));
    ConnectDialog({"BfileImport", "Importa1", "Filesditesto1"}, kImportDialog, [this](QAction*) { ImportPages(); });
    if (QAction* item = m_form.Item("Esporta1"))
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
}

std::string TExportCommands::BookFileWith(const std::string& extension) const
{
    return ReplaceExtension(m_form.CurrentFileName(), extension);
}

// Does nothing in help viewer mode or when CheckResources answers true. Otherwise the order is
// fixed: store the shown page, take the command scope, save, then open the dialog.
void TExportCommands::ExportBook(const std::string& fileName)
{
    if (m_form.HelpViewerMode() || CheckResources(true))
        return;
    TInsiemeCornici* editor = m_form.Editor();
    // The page shown is stored and shown again. Storing marks the book
    // changed even when nothing was, so the question goes by the state
    // before.
    const bool changed = m_form.IsModified();
    if (editor && !editor->ErrorLatch()) {
        const int32_t page = editor->MainPageNumber();
        editor->SetMainPageNumber(-1);
        editor->SetMainPageNumber(page);
        // Takes back the mark that storing the page set, but just for a book that was unchanged on
        // entry. A book with real changes keeps its mark and is saved below.
        if (!changed)
            m_form.SetModified(false);
    }
    // Lives until the function returns, so it covers the question, the save and the dialog.
    TCommandScope scope(m_form, TCommandScope::kNoDescribe);
    if (!scope)
        return;
    if (changed) {
        if (AskYesNo("Hay que guardar el archivo localmente primero.") != idYes)
            return;
        m_form.SaveAll();
        if (!m_form.SaveSucceeded())
            return;
    }
    RunExportDialog(fileName);
}

// Takes no command scope and does not store the shown page, unlike ExportBook. False stands alike
// for a declined question, a failed save, an unregistered dialog and a cancelled one.
bool TExportCommands::ExportSavedBook(const std::string& fileName, bool inFileFolder)
{
    if (m_form.IsModified()) {
        if (AskYesNo("Hay que guardar el archivo localmente primero.") != idYes)
            return false;
        m_form.SaveAll();
        if (!m_form.SaveSucceeded())
            return false;
    }
    return RunExportDialog(fileName, inFileFolder);
}

bool TExportCommands::RunExportDialog(const std::string& fileName, bool inFileFolder)
{
    TNXHtoHtml& exporter = m_form.mainNXHtoHtml();
    // Set before the dialog is created, so the exporter already holds this book's prefix when the
    // dialog starts to use it.
    exporter.ExportPrefixCache = m_form.mainNXHset().GetExpPrefix();
    auto dialog = DialogFactories::Create(kExportDialog, &m_form, m_form.Editor());
    if (!dialog)
        return false;
    // The main file's name picks the format it belongs to.
    dialog->setProperty("Eprinc", QString::fromStdString(fileName));
    // "/books/guide.rtf" gives "/books/". A bare "guide.rtf" gives an empty folder, and then
    // StartFolder is not set.
    const std::string folder = FolderPart(fileName);
    if (inFileFolder && !folder.empty())
        dialog->setProperty("StartFolder", QString::fromStdString(folder));
    // Remembered so that a status bar that was already simple before the dialog is left that way.
    const bool simpleBefore = m_form.StatusSimple();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The converter's progress went to the status bar; the export has ended.
    if (!simpleBefore && m_form.StatusSimple())
        m_form.ShowStatusPanels();
    // Checked apart from the dialog's result, so data stored before a cancel still marks the book
    // as changed.
    if (dialog->property("EbookDataStored").toBool())
        m_form.SetModified(true);
    return accepted;
}

void TExportCommands::ImportPages()
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    RunImportDialog({});
}

void TExportCommands::RunImportDialog(const QStringList& files)
{
    TNXHset& book = m_form.mainNXHset();
    // These three measures must be taken before the dialog runs, since the code after it finds new
    // styles and pages by comparing with them.
    const size_t stylesBefore = book.StyleNames().size();
    const int32_t slotsBefore = book.ObjectCount(0);
    const std::vector<bool> pagesBefore = m_form.LivePages();
    if (auto dialog = DialogFactories::Create(kImportDialog, &m_form, m_form.Editor())) {
        // ImportPages passes an empty list, which leaves the dialog as it opens by itself.
        if (!files.isEmpty()) {
            dialog->setProperty("PanelImp", true);
            dialog->setProperty("FilesScelti", files);
        }
        dialog->raise();
        dialog->exec();
    }
    // A book the import made has taken the code page of its documents.
    m_form.FollowBookCharSet();
    // The page menus take the pages the import made.
    if (THistoryCommands* history = m_form.HistoryCommands())
        history->EnterPages(slotsBefore);
    m_form.AddNewPagesToChapterTree(pagesBefore);
    if (book.StyleNames().size() > stylesBefore)
        if (TParagraphCommands* paragraphs = m_form.ParagraphCommands())
            paragraphs->EditorAddStyle();
}

std::string TExportCommands::AskImportOutsideBook(const std::string& file)
{
    return "El archivo \"" + file + "\" está fuera de la carpeta del libro. ¿Quiere importarlo?";
}

std::string TExportCommands::AskSearchMissingImport(const std::string& file)
{
    return "El enlace se refiere al archivo\" " + file + "\", no encontrado. ¿Quiere buscar con otro nombre?";
}

void TExportCommands::ImportLinkedFile(const std::string& linkPath)
{
    // Tested first, so the user is not questioned about a file that no dialog could import.
    if (!DialogFactories::Registered(kImportDialog))
        return;
    TNXHset& book = m_form.mainNXHset();
    // The link holds bytes in the book's code page, while QString::fromStdString and the question
    // texts work in UTF-8.
    const std::string stored = platform::CodePageToUtf8(linkPath, BookCodePage(&book));
    const std::string folder = BookFolderOf(book);
    // An empty link stays empty instead of being resolved, and so leads to the search question.
    std::string file = stored.empty() ? std::string() : ResolveBookPath(stored, folder);
    std::error_code error;
    // With the error_code argument the test returns false instead of throwing, so a path that
    // cannot be examined is handled like a missing file.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        if (AskYesNo(AskSearchMissingImport(stored)) != idYes)
            return;
        TFileDialogRequest request;
        request.filter = "Html archivos (*.htm;*.html)|*.htm;|Todos los archivos (*.*)|*.*;";
        // Starts where the link pointed: "/books/img/a.htm" opens "/books/img". Without a path it
        // is the book's folder.
        request.initialDir = file.empty() ? folder : std::filesystem::path(file).parent_path().string();
        const TFileDialogAnswer answer = RunFileDialog(request);
        if (!answer.ok)
            return;
        // The user chose this file: no further question.
        file = answer.fileName;
    } else if (!IsInsideFolder(file, folder) && AskYesNo(AskImportOutsideBook(file)) != idYes) {
        // Reached when the file exists outside the book's folder and the user declined. For a file
        // inside it, the && stops before the question.
        return;
    }
    RunImportDialog({QString::fromStdString(file)});
}
