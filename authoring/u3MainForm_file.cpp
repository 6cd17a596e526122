// The file commands of the main window: opening a file by its extension,
// loading a book, a new book, the recent files, settings files and dropped
// files.
#include "authoring/u3MainForm.h"
#include "foundation/uMenuText.h"
#include "authoring/uEditModeCommands.h"
#include "authoring/uHistoryCommands.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uEbookCommand.h"

#include "authoring/uFileDialogs.h"
#include "authoring/uFileKinds.h"
#include "authoring/uFtpConfig.h"
#include "authoring/uInsertCommands.h"
#include "authoring/uPageCommands.h"
#include "authoring/uRecentFiles.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "convert/u3impF.h"
#include "convert/uImportHost.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uHtmlEntity.h"
#include "foundation/uMsgDir.h"
#include "foundation/uNXHbox_hint.h"
#include "foundation/uflview_path.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Process.h"
#include "platform/Streams.h"
#include "platform/Folders.h"
#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

const char* const kOpenFilter =
    "Abra Tomescribe ebook (*.nxh)|*.nxh|Abra Tomescribe ebook Backup (*.bak)|*.bak|Importe otros formatos.|"
    "*.htm;*.rtf;*.txt;*.asc;*.c;*.pas;*.doc;*.wri;*.mcw;*.wpd;*.wps;|";
const char* const kImportFilter =
    "Importar archivos (*.rtf;*.doc;*.wri;*.mcw;*.wpd;*.wps)|*.rtf;*.doc;*.wri;*.mcw;*.wpd;*.wps;";
const char* const kImportUnavailable = "La importación de este formato no está disponible: ";
const char* const kPageCopyUnavailable = "Copiar la página de su libro todavía no está disponible: ";
const char* const kPageCopyDialog = "TFCollega";

bool IsFile(const std::string& file)
{
    return platform::isPlainFile(file);
}

using tome::text::asciiUpper;

// The book a page marker names, beside the page; there a file of that name
// in another case when the exact one is missing.
std::string BookBesidePage(const std::string& page, const std::string& name)
{
    const std::string folder = FolderPart(page);
    const std::string exact = folder + name;
    if (IsFile(exact))
        return exact;
    const QDir dir(QString::fromStdString(folder.empty() ? std::string(".") : folder));
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return folder + entry.toStdString();
    return exact;
}

} // namespace

// --- opening by extension ------------------------------------------------------------

void TMainForm::OpenFileByExtension(const std::string& file, bool ask)
{
    TReminderPause pause(SaveReminderAllowed);
    switch (OpenKindOf(file)) {
    case TOpenKind::Book:
        if (ask && !AskSaveChanges())
            return;
        OpenBook(file, false);
        break;
    case TOpenKind::Backup: {
        std::string restored;
        if (!RestoreBackup(file, restored))
            return;
        if (ask && !AskSaveChanges())
            return;
        OpenBook(restored, false);
        break;
    }
    case TOpenKind::Settings:
        ImportFtpConfigFile(file, LowerExtension(file));
        break;
    case TOpenKind::Picture:
        if (m_editor)
            m_editor->Refocus();
        break;
    case TOpenKind::Document:
        ImportDocumentIntoNewBook(file, ask);
        break;
    case TOpenKind::HtmlPage:
        OpenHtmlPage(file, ask);
        break;
    case TOpenKind::Other:
        OpenWithDesktop(file);
        break;
    }
}

// A ".bak" is copied to a new book file beside it and that copy opened;
// an existing file of the copy's name is never replaced nor opened instead.
bool TMainForm::RestoreBackup(const std::string& backup, std::string& restored)
{
    restored = RestoredBackupName(backup, QDateTime::currentDateTime());
    const std::string work = restored + ".part";
    bool copied = false;
    if (!IsFile(restored)) {
        try {
            {
                TFileStream in(backup, TFileStream::fmOpenRead);
                TFileStream out(work, TFileStream::fmCreate);
                const int64_t size = in.Size();
                if (size > 0)
                    out.CopyFrom(in, size);
                out.Flush();
            }
            copied = platform::moveNoReplace(work, restored) == 0;
        } catch (const ETomeError&) {
            copied = false;
        }
        platform::removeFile(work);
    }
    if (!copied)
        ShowError("No se pudo restaurar la copia de seguridad " + backup + " como " + restored);
    return copied;
}

// Files of no kind of this program go to the desktop's handler, and only
// after the user agreed; programs are never started from here.
void TMainForm::OpenWithDesktop(const std::string& file)
{
    if (IsExecutableFile(file)) {
        ShowWarning("No se ejecutan programas desde aquí: " + file);
        return;
    }
    if (AskYesNo("¿Abrir el archivo con el programa que el escritorio le asocia?\r" + file) != idYes)
        return;
    if (!platform::openDocument(file))
        ShowError("Error al abrir el archivo: " + file);
}

// --- documents into a book ------------------------------------------------------------

std::unique_ptr<TFimp> TMainForm::MakeImportDialog()
{
    auto dialog = std::make_unique<TFimp>(this, MakeViewImportHost(m_editor));
    DialogFactories::KeepOpeningSize(*dialog);
    return dialog;
}

// After an import the page menus follow the book's pages: a book the import
// made enters its first pages as an opened book does; an import into the
// open book enters the pages from the first slot it could have made. The
// pages made since `pagesBefore` (LivePages) join the chapter tree; the
// status follows the selection and the page view has the focus.
void TMainForm::ImportFollowUp(int32_t firstNewSlot, const std::vector<bool>& pagesBefore)
{
    // A book the import made has taken the code page of its documents.
    FollowBookCharSet();
    if (m_historyCommands) {
        if (firstNewSlot == kImportMadeBook) {
            m_historyCommands->ClearPageMenus();
            m_historyCommands->FillPageMenus();
        } else {
            m_historyCommands->EnterPages(firstNewSlot);
        }
    }
    // The keywords of a book the import made.
    if (firstNewSlot == kImportMadeBook)
        FollowReplacedBook();
    AddNewPagesToChapterTree(pagesBefore);
    DescribeSelection();
    if (m_editor)
        m_editor->Refocus();
}

void TMainForm::ImportDocumentIntoNewBook(const std::string& file, bool ask)
{
    if (RefuseWhileLatched())
        return;
    std::unique_ptr<TFimp> dialog = MakeImportDialog();
    dialog->AddFile(file);
    // Nothing is replaced for a document no import format takes here.
    if (!dialog->AcceptsFile(file)) {
        ShowWarning(kImportUnavailable + file);
        return;
    }
    if (ask && !AskSaveChanges())
        return;
    if (m_editor)
        m_editor->ClearView();
    m_mainNXHset->NewBook();
    FollowReplacedBook();
    ReloadChapterTree();
    SetCurrentFile(file);
    AddRecentFile(file);
    SetModified(false);
    ApplyEditMode(true);
    const std::vector<bool> pagesBefore = LivePages();
    dialog->PageControl1->setCurrentWidget(dialog->TSpath);
    dialog->show();
    dialog->BOkClick();
    ImportFollowUp(kImportMadeBook, pagesBefore);
}

// The files (dropped on the page, or opened) go to the import dialog: the
// first one chooses the format, the further ones that it takes go along.
// False when no page was made.
bool TMainForm::ImportDocuments(const std::vector<std::string>& files)
{
    if (files.empty())
        return false;
    std::unique_ptr<TFimp> dialog = MakeImportDialog();
    dialog->AddFile(files.front());
    if (!dialog->AcceptsFile(files.front())) {
        ShowWarning(kImportUnavailable + files.front());
        return false;
    }
    for (size_t i = 1; i < files.size(); ++i)
        if (dialog->AcceptsFile(files[i]))
            dialog->AddFile(files[i]);
    const int countBefore = m_mainNXHset->LiveObjectCount(0);
    const int32_t slotsBefore = m_mainNXHset->ObjectCount(0);
    const std::vector<bool> pagesBefore = LivePages();
    dialog->Execute();
    ImportFollowUp(slotsBefore, pagesBefore);
    return m_mainNXHset->LiveObjectCount(0) > countBefore;
}

// --- an HTML page ---------------------------------------------------------------------

// The author chooses what becomes of an HTML page: imported, or, for a page
// this program exported, its own book worked on instead.
void TMainForm::OpenHtmlPage(const std::string& file, bool ask)
{
    int32_t page = -1;
    std::string book;
    TNXHtoHtml::ReadPageMarker(file, page, book);
    // The marker names the book by its file name: it lies beside the page.
    if (!book.empty() && book.find('/') == std::string::npos)
        book = BookBesidePage(file, book);

    TFScegliApriHtml dialog(this);
    dialog.SourceBook = book;
    // "Buscar..." goes through the find-file dialog once it is there.
    if (DialogFactories::Registered("TFTrovaFile"))
        dialog.OnFindBook = [this](std::string& found) {
            std::unique_ptr<QDialog> find = DialogFactories::Create("TFTrovaFile", this, m_editor);
            if (!find)
                return false;
            find->setProperty("FileKind", 0);
            find->setProperty("Edit1", QString::fromStdString(found));
            find->setProperty("RBuno", true);
            if (find->exec() != QDialog::Accepted)
                return false;
            const QString file = find->property("FoundFile").toString();
            if (file.isEmpty())
                return false;
            found = file.toStdString();
            return true;
        };
    if (dialog.Execute() != QDialog::Accepted)
        return;
    book = dialog.SourceBook;
    int choice = dialog.Choice;
    // Without the book the page is imported as a plain page would be.
    if (!IsFile(book))
        choice = choice == 3 || choice == 4 ? 2 : choice == 5 ? 1 : choice == 6 ? 0 : choice;

    const TNXHtoHtml importer;
    switch (choice) {
    case 0:
        ImportHtmlPage(file, false);
        return;
    case 1:
    case 2:
        // Nothing is replaced for an import that cannot run.
        if (!importer.ImportsFiles()) {
            ShowWarning(kImportUnavailable + file);
            return;
        }
        if (ask && !AskSaveChanges())
            return;
        NewBook();
        if (m_editor && m_editor->ErrorLatch())
            return;
        ImportHtmlPage(file, choice == 2);
        break;
    case 3:
        // Whatever the search found, it is opened as a book only.
        if (ask && !AskSaveChanges())
            return;
        OpenBook(book, false);
        if (m_mainNXHset->NXHFileName() != book)
            return;
        if (page != -1 && m_editor)
            m_editor->SetMainPageNumber(page);
        break;
    case 4: {
        // The copy is chosen in the new book dialog, which opens on the
        // book at the page; the author may take another book, or none.
        std::string chosen = book;
        if (DialogFactories::Registered("TFNewHyp") && !ChooseNewBook(chosen, page))
            return;
        if (ask && !AskSaveChanges())
            return;
        if (chosen.empty())
            NewBook();
        else
            OpenBook(chosen, true);
        if (m_editor && m_editor->ErrorLatch())
            return;
        break;
    }
    case 5:
    case 6: {
        // The page is copied out of its book through the link dialog: into
        // the cover page of a new book, or into a new page of this one.
        if (!DialogFactories::Registered(kPageCopyDialog)) {
            ShowInfo(kPageCopyUnavailable + file);
            return;
        }
        const int32_t slotsBefore = m_mainNXHset->ObjectCount(0);
        if (choice == 5) {
            if (ask && !AskSaveChanges())
                return;
            NewBook();
            if (!m_editor || m_editor->ErrorLatch())
                return;
            m_editor->ShowCoverPage();
            CopyPageFromBook(book, page);
            break;
        }
        {
            const std::vector<bool> pagesBefore = LivePages();
            if (m_editor) {
                if (m_editor->ErrorLatch())
                    return;
                m_editor->SetMainPageNumber(m_mainNXHset->ObjectCount(0));
            }
            CopyPageFromBook(book, page);
            ImportFollowUp(slotsBefore, pagesBefore);
        }
        return;
    }
    default:
        return;
    }
    SetModified(true);
    ApplyEditMode(true);
    if (choice == 5)
        ImportFollowUp(kImportMadeBook, LivePages());
}

// The link dialog pastes the page of the book at the caret of the page
// shown; the author may still take another page there.
void TMainForm::CopyPageFromBook(const std::string& book, int32_t page)
{
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kPageCopyDialog, this, m_editor);
    if (!dialog)
        return;
    dialog->setProperty("Mode", 10);
    dialog->setProperty("SourceBookFile", QString::fromStdString(book));
    dialog->setProperty("SourcePage", static_cast<int>(page));
    dialog->exec();
}

// The page becomes a page of the open book through the import dialog; with
// `following` the dialog opens on its link page with the pages the page
// leads to listed, for the author to import.
void TMainForm::ImportHtmlPage(const std::string& file, bool following)
{
    const std::vector<bool> pagesBefore = LivePages();
    std::unique_ptr<TFimp> dialog = MakeImportDialog();
    dialog->AddFile(file);
    const int32_t slotsBefore = m_mainNXHset->ObjectCount(0);
    if (following) {
        dialog->SetErootText(QString::fromStdString(file));
        dialog->BDetListaClick();
        dialog->Execute();
    } else {
        dialog->show();
        dialog->BOkClick();
    }
    ImportFollowUp(slotsBefore, pagesBefore);
}

void TMainForm::FollowReplacedBook()
{
    if (m_pageCommands)
        m_pageCommands->BookReplaced();
    if (m_searchCommands)
        m_searchCommands->BookReplaced();
}

// --- loading a book ------------------------------------------------------------------

void TMainForm::FollowBookCharSet()
{
    const uint8_t charSet = m_mainNXHset->GetFontCharSet();
    SetHintCharSet(charSet);
    SetEntityCodePage(platform::CodePageOfCharSet(charSet));
    SetKeepUpperChars(!m_mainNXHset->GetCharSet().empty());
}

// A page view in its error state shows a half-built page of the book: the
// book stays until it is saved and the program left.
bool TMainForm::RefuseWhileLatched()
{
    if (!m_editor || !m_editor->ErrorLatch())
        return false;
    ShowError(PageViewText::UnknownError);
    return true;
}

void TMainForm::OpenBook(const std::string& file, bool asTemplate)
{
    if (RefuseWhileLatched())
        return;
    TReminderPause pause(SaveReminderAllowed);
    if (m_editor)
        m_editor->ClearView();
    PauseProcessingMessages(5, 50);
    m_mainNXHset->NewBook();
    if (m_editor)
        m_editor->SetTmpFrameSetMode(false);

    m_mainNXHset->SetNXHFileName(file);
    AfterBookLoadedPanels();
    ConfigureHtmlExporter();

    // The program's title on the task bar is the window's caption here
    // (SetCurrentFile below): the desktop shows no separate one.

    FollowBookCharSet();

    // The loaded book's name equals the requested one unless the load failed.
    if (asciiUpper(m_mainNXHset->NXHFileName()) == asciiUpper(file)) {
        if (asTemplate) {
            m_mainNXHset->AfterOpenAsTemplate();
            SetCurrentFile(kUntitled);
        } else {
            SetCurrentFile(file);
            AddRecentFile(file);
            AddToRecentDocuments(file);
        }
    } else {
        RemoveRecentFile(file);
        if (m_mainNXHset->NXHFileName().empty())
            SetCurrentFile(kUntitled);
    }
    if (m_historyCommands) {
        m_historyCommands->ClearPageMenus();
        m_historyCommands->FillPageMenus();
    }

    // Another editor has the book open: this one shows it without editing,
    // so that neither throws the other's work out.
    const bool lockedByOther = m_mainNXHset->LockedByOther() && !m_helpViewer;
    const bool editable = m_mainNXHset->GetEditPasswordDigest() == "." && !m_helpViewer && !lockedByOther;
    if (m_editor)
        m_editor->SetReadOnly(true);
    ApplyBookLanguage();
    if (m_editor)
        m_editor->ShowCoverPage();
    // The book is as its file holds it, also when the view had to make
    // the cover page of a book the file could not give (a failed load).
    SetModified(false);
    ApplyEditMode(editable);
    EditSession = editable;
    FollowReplacedBook();
    // The status bar describes the page now shown, not the one before.
    DescribeSelection();
    if (lockedByOther)
        ShowWarning("Otro programa tiene abierto el libro " + file
                    + " para editarlo.\rSe abre en vista previa, sin editarlo; para guardar cambios con otro nombre, pulse "
                      "Editar / Vista Previa y luego use Archivo / Guardar como.");
    if (m_editor)
        m_editor->Refocus();
}

void TMainForm::NewBook()
{
    if (RefuseWhileLatched())
        return;
    TReminderPause pause(SaveReminderAllowed);
    SetCurrentFile(kUntitled);
    if (m_editor)
        m_editor->ClearView();
    PauseProcessingMessages(20, 20);
    m_mainNXHset->NewBook();
    if (m_editor)
        m_editor->SetTmpFrameSetMode(false);
    if (m_historyCommands)
        m_historyCommands->ClearPageMenus();
    if (m_helpViewer) {
        if (m_editor)
            m_editor->ShowCoverPage();
        // The tree lists the cover page the view made.
        ReloadChapterTree();
        ApplyEditMode(false);
    } else {
        const std::string lang = ReadSetting("orto", "lang");
        char* end = nullptr;
        const long id = std::strtol(lang.c_str(), &end, 10);
        m_mainNXHset->Header().Set(BookHdr::Language,
                                 static_cast<int16_t>(!lang.empty() && end && *end == '\0' ? id : 1034));
        if (m_editor)
            m_editor->ShowCoverPage();
        ReloadChapterTree();
        SetModified(false);
        ApplyEditMode(true);
    }
    FollowReplacedBook();
    // The status bar describes the page now shown, not the one before.
    DescribeSelection();
    if (m_editor)
        m_editor->Refocus();
}

// The mode a book opens in: editing, or the preview. The modified mark
// stays as the file command set it.
void TMainForm::ApplyEditMode(bool on)
{
    if (m_editModeCommands)
        m_editModeCommands->ApplyMode(on, false);
}

// --- the recent files ----------------------------------------------------------------

void TMainForm::AddRecentFile(const std::string& file)
{
    if (!m_recentLoaded)
        return;
    m_lastFileName = file;
    TRecentFiles list;
    list.Assign(RecentFiles());
    if (list.Add(file) != TRecentFiles::TAddResult::Ignored)
        SyncRecentMenu(list.Entries());
}

void TMainForm::RemoveRecentFile(const std::string& file)
{
    TRecentFiles list;
    list.Assign(RecentFiles());
    if (list.Remove(file))
        SyncRecentMenu(list.Entries());
}

// The recent items at the end of the File menu follow the list, oldest
// first; an entry that stays keeps its item.
void TMainForm::SyncRecentMenu(const std::vector<std::string>& files)
{
    std::vector<TRecentFile> kept;
    for (const std::string& file : files) {
        auto it = std::find_if(m_recentFiles.begin(), m_recentFiles.end(),
                               [&](const TRecentFile& e) { return e.file == file && e.item; });
        if (it != m_recentFiles.end()) {
            kept.push_back(*it);
            m_recentFiles.erase(it);
        } else {
            auto* item = new QAction(PlainMenuText(file), m_fileMenu);
            connect(item, &QAction::triggered, this, [this, item] { RecentFileClick(item); });
            kept.push_back({file, item});
        }
    }
    for (TRecentFile& gone : m_recentFiles)
        delete gone.item.data();
    m_recentFiles = std::move(kept);
    if (m_fileMenu)
        for (const TRecentFile& e : m_recentFiles) {
            m_fileMenu->removeAction(e.item);
            m_fileMenu->addAction(e.item);
        }
    if (m_recentSeparator)
        m_recentSeparator->setVisible(!m_recentFiles.empty());
}

// Written when the window goes: the entries, and empty values above them.
void TMainForm::WriteRecentFiles()
{
    TRecentFiles list;
    list.Assign(RecentFiles());
    list.SetAccepting(m_recentLoaded);
    list.Save();
}

void TMainForm::RecentFileClick(QAction* item)
{
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard || !item)
        return;
    const auto entry = std::find_if(m_recentFiles.begin(), m_recentFiles.end(),
                                    [item](const TRecentFile& e) { return e.item == item; });
    if (entry == m_recentFiles.end())
        return;
    const std::string file = entry->file;
    try {
        if (AskSaveChanges())
            OpenFileByExtension(file, false);
    } catch (const EAbort&) {
    }
}

// --- settings files ------------------------------------------------------------------

void TMainForm::ImportFtpConfigFile(const std::string& file, const std::string& extension)
{
    if (tome::text::asciiLower(extension) != ".ftpc")
        return;
    TReminderPause pause(SaveReminderAllowed);
    TFtpConfigImport imported;
    try {
        imported = ImportFtpConfig(file);
    } catch (const ETomeError& e) {
        ShowError(e.what());
        return;
    }
    ShowInfo("Se ha agregado la configuración FTP \"" + imported.label + "\"");
    // The file may hold a password in the clear: it goes, but only when the
    // user agrees.
    if (AskYesNo("¿Quiere borrar el archivo " + file + "?") == idYes && platform::removeFile(file) != 0)
        ShowError("No se pudo borrar el archivo: " + file);
    if (m_mainNXHset->NXHFileName().empty() && CurrentFileName() == kUntitled)
        StartChoice();
}

// --- commands ------------------------------------------------------------------------

void TMainForm::FileNew()
{
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard)
        return;
    try {
        if (AskSaveChanges())
            NewBook();
    } catch (const EAbort&) {
    }
}

void TMainForm::FileOpen()
{
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard)
        return;
    try {
        if (!AskSaveChanges())
            return;
    } catch (const EAbort&) {
        return;
    }
    TFileDialogRequest request;
    request.filter = kOpenFilter;
    request.initialDir = CurrentFileName() == kUntitled ? std::string() : FolderPart(CurrentFileName());
    // The program, not the dialog, says why a file cannot be opened, as for
    // a name on the command line: a folder that refuses the user is no
    // missing file.
    request.mustExist = false;
    const TFileDialogAnswer answer = RunFileDialog(request);
    if (!answer.ok)
        return;
    if (platform::pathExists(answer.fileName))
        OpenFileByExtension(answer.fileName, false);
    else if (const std::string refusing = platform::folderRefusingPath(answer.fileName); !refusing.empty())
        ShowWarning(platform::folderRefusalText(answer.fileName, refusing));
    else
        ShowWarning("No se encontró el archivo: " + answer.fileName);
}

void TMainForm::Trovafile1Click()
{
    if (CheckResources(false))
        return;
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard)
        return;
    std::string found;
    if (std::unique_ptr<QDialog> find = DialogFactories::Create("TFTrovaFile", this, m_editor)) {
        if (find->exec() != QDialog::Accepted)
            return;
        found = find->property("FoundFile").toString().toStdString();
    } else {
        TFileDialogRequest request;
        request.filter = "Todos los archivos|*.*";
        const TFileDialogAnswer answer = RunFileDialog(request);
        if (!answer.ok)
            return;
        found = answer.fileName;
    }
    if (found.empty())
        return;
    try {
        if (AskSaveChanges())
            OpenFileByExtension(found, false);
    } catch (const EAbort&) {
    }
}

// A new book from a template book, as a copy of a book file, or blank,
// as the new book dialog chooses.
void TMainForm::Nuovoda1Click()
{
    if (m_helpViewer || CheckResources(false))
        return;
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard)
        return;
    std::string file;
    if (!ChooseNewBook(file))
        return;
    try {
        if (!AskSaveChanges())
            return;
    } catch (const EAbort&) {
        return;
    }
    if (file.empty())
        NewBook();
    else
        OpenBook(file, true);
}

bool TMainForm::ChooseNewBook(std::string& file, int32_t previewPage)
{
    auto dialog = DialogFactories::Create("TFNewHyp", this, m_editor);
    if (!dialog)
        return false;
    dialog->setProperty("FileName", QString::fromStdString(file));
    dialog->setProperty("PreviewPage", static_cast<int>(previewPage));
    dialog->setProperty("TemplateFolder", QString::fromStdString(TemplatesFolder()));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    file = dialog->property("FileName").toString().toStdString();
    return true;
}

void TMainForm::Newebookimportingdocrtf1Click()
{
    try {
        if (!AskSaveChanges())
            return;
    } catch (const EAbort&) {
        return;
    }
    NewBook();
    if (m_helpViewer || CheckResources(false) || !CommandReady)
        return;
    TFileDialogRequest request;
    request.filter = kImportFilter;
    const TFileDialogAnswer answer = RunFileDialog(request);
    if (!answer.ok)
        return;
    // The dialog shows while it makes the book from the document.
    const std::vector<bool> pagesBefore = LivePages();
    std::unique_ptr<TFimp> dialog = MakeImportDialog();
    dialog->show();
    dialog->NewBookFromDocument(answer.fileName);
    ImportFollowUp(kImportMadeBook, pagesBefore);
}

// The file commands' items and buttons, and the files dropped on the page.
void TMainForm::ConnectFileItems()
{
    const std::pair<const char*, void (TMainForm::*)()> commands[] = {
        {"NewButton", &TMainForm::FileNew},
        {"FileNewItem", &TMainForm::FileNew},
        {"BFileOpen", &TMainForm::FileOpen},
        {"FileOpenItem", &TMainForm::FileOpen},
        {"BfileSave", &TMainForm::FileSave},
        {"FileSaveItem", &TMainForm::FileSave},
        {"FileSaveAsItem", &TMainForm::FileSaveAs},
        {"Salvacomemodello1", &TMainForm::Salvacomemodello1Click},
        {"Trovafile1", &TMainForm::Trovafile1Click},
        {"Nuovoda1", &TMainForm::Nuovoda1Click},
        {"Newebookimportingdocrtf1", &TMainForm::Newebookimportingdocrtf1Click},
    };
    for (const auto& [name, handler] : commands) {
        QAction* item = Item(name);
        if (!item)
            continue;
        item->setEnabled(name != std::string("Nuovoda1") || DialogFactories::Registered("TFNewHyp"));
        connect(item, &QAction::triggered, this, [this, handler = handler] {
            try {
                (this->*handler)();
            } catch (const EAbort&) {
            }
        });
    }
    for (const char* name : {"SaveSFXebook1", "BEbook"}) {
        QAction* item = Item(name);
        if (!item)
            continue;
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this] {
            try {
                TEbookCommand::SaveSFXebook1Click(*this);
            } catch (const EAbort&) {
            }
        });
    }
    if (m_editor)
        m_editor->OnDropFile = [this](QObject* sender, const QStringList& files, QObject* caller) {
            std::vector<std::string> names;
            for (const QString& f : files)
                names.push_back(f.toUtf8().toStdString());
            EditorDropFile(sender, names, caller);
        };
}

// --- dropped files -------------------------------------------------------------------

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Every dropped local file with its whole path.
void TMainForm::dropEvent(QDropEvent* event)
{
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toUtf8().toStdString());
    event->acceptProposedAction();
    if (!files.empty())
        EditorDropFile(nullptr, files, nullptr);
}

void TMainForm::EditorDropFile(QObject*, const std::vector<std::string>& files, QObject*)
{
    if (files.empty())
        return;
    TReminderPause pause(SaveReminderAllowed);
    const std::string& first = files.front();
    const TDropKind kind = DropKindOf(first);
    try {
        if (kind == TDropKind::Book) {
            if (AskSaveChanges())
                OpenBook(first, false);
            return;
        }
    } catch (const EAbort&) {
        return;
    }
    if (m_helpViewer)
        return;
    switch (kind) {
    case TDropKind::Settings:
        // An untitled book gives way to the start choice after the import:
        // its changes are asked about first.
        if (m_mainNXHset->NXHFileName().empty() && CurrentFileName() == kUntitled) {
            try {
                if (!AskSaveChanges())
                    break;
            } catch (const EAbort&) {
                break;
            }
        }
        ImportFtpConfigFile(first, LowerExtension(first));
        break;
    case TDropKind::Document:
        if (const std::string ext = LowerExtension(first); ext == ".htm" || ext == ".html") {
            int32_t page = -1;
            std::string book;
            TNXHtoHtml::ReadPageMarker(first, page, book);
            // A page of a book at hand is copied from that book, not imported.
            if (!book.empty() && IsFile(BookBesidePage(first, book))) {
                if (!DialogFactories::Registered(kPageCopyDialog)) {
                    ShowInfo(kPageCopyUnavailable + first);
                    break;
                }
                const int32_t slotsBefore = m_mainNXHset->ObjectCount(0);
                CopyPageFromBook(BookBesidePage(first, book), page);
                ImportFollowUp(slotsBefore, LivePages());
                break;
            }
        }
        ImportDocuments(files);
        break;
    case TDropKind::Picture:
        if (m_insertCommands)
            m_insertCommands->InsertDroppedPicture(first);
        break;
    case TDropKind::Media:
    case TDropKind::Other:
    case TDropKind::Book:
        break;
    }
}
