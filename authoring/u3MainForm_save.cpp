// Saving from the main window: the question before a book is replaced,
// File > Save, Save As, saving as a template, the emergency copy, and the
// writers chosen by the file's extension.
#include "authoring/u3MainForm.h"
#include "authoring/uExportCommands.h"
#include "foundation/uDialogFactories.h"
#include "authoring/u3MainForm_guards.h"

#include "authoring/uFileDialogs.h"
#include "authoring/uFileKinds.h"
#include "book/uNXHfile.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/QtText.h"

#include <QDialog>
#include <QStringList>
#include <QDir>
#include <QTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

const char* const kSaveFilter =
    "Guarde Tomescribe ebook (*.nxh)|*.nxh|Guarde en otros formatos|*.htm;*.rtf;*.txt;*.asc;*.c;*.pas;*.doc";
const char* const kEmergencyPrefix = "Error desconocido. Archivo guardado como: ";
const char* const kEmergencySuffix = ". ¡Por favor salga del programa y vuelva a lanzar Windows!";
const char* const kExportUnavailable = "La exportación a este formato no está disponible: ";
const char* const kWriteError = "Error al escribir el archivo:";


// The file part of a name made safe for a book file: blanks and the
// characters < = > ? become "_".
std::string SafeBookName(const std::string& name)
{
    return FolderPart(name) + MakeSafeName(FilePart(name));
}

// A work file beside the target that does not exist yet.
std::string WorkFileBeside(const std::string& target)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = platform::siblingName(target, ".part" + std::to_string(n));
        if (!QFileInfo::exists(QString::fromStdString(candidate)))
            return candidate;
    }
    return platform::siblingName(target, ".part");
}

} // namespace

bool TMainForm::AskSaveChanges()
{
    if (m_helpViewer || !IsModified())
        return true;
    std::string question = "¿Quiere guardar los cambios hechos a ";
    question += CurrentFileName();
    question += "?";
    const int answer = AskYesNoCancel(question);
    if (answer == idNo)
        return true;
    if (answer != idYes)
        throw EAbort();
    LastSaveSucceeded = false;
    SaveAll();
    return LastSaveSucceeded;
}

void TMainForm::FileSave()
{
    if (m_helpViewer || !CommandReady)
        return;
    CommandReady = false;
    // The save button and item stay disabled while the save runs.
    auto enableSaveCommands = [this](bool on) {
        for (const char* name : {"BfileSave", "FileSaveItem"})
            if (QObject* o = findChild<QObject*>(QString::fromLatin1(name)))
                o->setProperty("enabled", on);
    };
    enableSaveCommands(false);
    try {
        SaveAll();
    } catch (const EAbort&) {
    } catch (...) {
        enableSaveCommands(true);
        CommandReady = true;
        throw;
    }
    enableSaveCommands(true);
    CommandReady = true;
}

void TMainForm::SaveAll()
{
    // A book that came from a text file is saved as a book: writing the
    // shown page over its source would lose the other pages. One from a
    // word processor's document goes to the export dialog, whose pages are
    // HTML files beside it; a view in its error state saves a book first.
    const std::string ext = LowerExtension(CurrentFileName());
    const bool document = ext == ".rtf" || ext == ".doc" || ext == ".wri";
    if (CurrentFileName() == kUntitled || (ext != ".nxh" && !document) ||
        (document && m_editor && m_editor->ErrorLatch())) {
        SaveAsDialog();
        return;
    }
    if (m_editor && m_editor->ErrorLatch()) {
        // What the view shows is half built: the book goes to a copy and
        // the current file stays as it was.
        const std::string name = EmergencyName(CurrentFileName());
        SaveToFile(name, 1, true, false);
        if (LastSaveSucceeded)
            ShowError(kEmergencyPrefix + name + kEmergencySuffix);
        return;
    }
    SaveEditorState();
    SaveToFile(CurrentFileName(), -1, true, false);
    RestoreEditorState();
}

void TMainForm::FileSaveAs()
{
    if (m_helpViewer || !CommandReady)
        return;
    CommandReady = false;
    try {
        SaveAsDialog();
    } catch (...) {
        CommandReady = true;
        throw;
    }
    CommandReady = true;
}

void TMainForm::SaveAsDialog()
{
    TReminderPause pause(SaveReminderAllowed);
    const bool errorState = m_editor && m_editor->ErrorLatch();
    // Clearing the view stores the page shown; unchanged, it changes nothing
    // the user has to save when the dialog is cancelled.
    const bool changedBefore = IsModified();
    if (!errorState)
        SaveEditorState();
    const int32_t page = m_editor ? m_editor->MainPageNumber() : -1;
    if (!errorState && m_editor)
        m_editor->ClearView();

    TFileDialogRequest request;
    request.save = true;
    request.defaultExt = ".nxh";
    request.filter = kSaveFilter;
    request.filterIndex = 1;
    request.overwritePrompt = true;
    const bool untitled = CurrentFileName() == kUntitled;
    if (!untitled)
        request.initialDir = FolderPart(CurrentFileName());
    request.fileName = ReplaceExtension(CurrentFileName(), "");

    std::string chosen;
    auto after = [&] {
        if (!errorState && !CloseRequested() && m_editor)
            m_editor->SetMainPageNumber(page);
        if (m_editor)
            m_editor->setEnabled(true);
        if (!errorState)
            RestoreEditorState();
        if (chosen.empty() && !changedBefore && EditSession)
            SetModified(false);
        if (errorState && !chosen.empty() && LastSaveSucceeded)
            ShowError(kEmergencyPrefix + chosen + kEmergencySuffix);
    };
    try {
        LastSaveSucceeded = false;
        const TFileDialogAnswer answer = RunFileDialog(request);
        if (answer.ok) {
            chosen = answer.fileName;
            if (!untitled && IsOwnNameAsShown(chosen))
                chosen = CurrentFileName();
            if (!errorState && m_editor)
                m_editor->SetMainPageNumber(page);
            if (m_mainNXHset->GetExpPrefix().empty()) {
                // Taken as the book takes its own from a file name: ASCII
                // letters and digits only, so that the exported files and
                // the links to them are the same bytes in any character set.
                const std::string name = ReplaceExtension(FilePart(chosen), "");
                m_mainNXHset->SetExpPrefix(BookFile::SafePrefix(name).substr(0, 16));
            }
            // Storing the page shown changed nothing the user made.
            if (!changedBefore && EditSession && !errorState)
                SetModified(false);
            SaveToFile(chosen, answer.filterIndex, false, false);
        }
    } catch (...) {
        after();
        throw;
    }
    after();
}

void TMainForm::Salvacomemodello1Click()
{
    if (m_helpViewer || !CommandReady)
        return;
    CommandReady = false;
    TReminderPause pause(SaveReminderAllowed);
    TFileDialogRequest request;
    request.save = true;
    request.defaultExt = ".nxh";
    request.filter = kSaveFilter;
    request.filterIndex = 1;
    request.overwritePrompt = true;
    request.initialDir = TemplatesFolder();
    // An untitled book is offered under a name of its own; the current
    // file stays untitled unless the save succeeds.
    std::string proposed = CurrentFileName();
    if (proposed == kUntitled)
        proposed += "1.nxh";
    request.fileName = FilePart(proposed);
    SaveEditorState();
    try {
        const TFileDialogAnswer answer = RunFileDialog(request);
        if (answer.ok)
            SaveToFile(answer.fileName, answer.filterIndex, true, true);
    } catch (...) {
        RestoreEditorState();
        CommandReady = true;
        throw;
    }
    RestoreEditorState();
    CommandReady = true;
}

void TMainForm::SaveToFile(const std::string& nameGiven, int kind, bool refreshFirst, bool templateSave)
{
    // A copy: the name may be the current file name, which the save changes.
    const std::string name = nameGiven;
    if (m_helpViewer)
        return;
    TReminderPause pause(SaveReminderAllowed);
    LastSaveSucceeded = true;
    const bool errorState = m_editor && m_editor->ErrorLatch();
    // The page shown is stored into the book and shown again.
    auto refreshShownPage = [this, errorState] {
        if (!m_editor || errorState)
            return;
        const int32_t page = m_editor->MainPageNumber();
        m_editor->SetMainPageNumber(-1);
        m_editor->SetMainPageNumber(page);
    };
    const int effective = SaveKindOf(name, kind);
    switch (effective) {
    case 1: {
        const std::string target = SafeBookName(name);
        if (!AcceptSafeName(name, target)) {
            LastSaveSucceeded = false;
            break;
        }
        if (BookFile::IsReadOnlyFile(target)) {
            // Refused as a read-only file is: the book goes elsewhere or
            // stays unsaved.
            if (AskYesNo("El archivo " + target + " es de sólo lectura: el libro no se puede guardar en él.\r"
                         "¿Guardarlo con otro nombre?") == idYes)
                SaveAsDialog();
            else
                LastSaveSucceeded = false;
            break;
        }
        if (IsInExamplesFolder(target) || (!templateSave && IsInTemplatesFolder(target))) {
            const bool examples = IsInExamplesFolder(target);
            const int answer = AskYesNoCancel(
                examples ? "¿Está seguro que quiere guardar este archivo en la carpeta de ejemplos? Elija NO para "
                           "cambiar el path."
                         : "¿Está seguro que quiere guardar este archivo como patrón?Elija NO para cambiar el path.");
            if (answer == idNo) {
                SaveAsDialog();
                return;
            }
            if (answer != idYes) {
                LastSaveSucceeded = false;
                break;
            }
        }
        if (SaveBook(*m_mainNXHset, target, 2, errorState)) {
            SetCurrentFile(target);
            SetModified(false);
            AddRecentFile(target);
            // Saved pages are named after their first line, and the book
            // after its file: the tree and the page menus show both.
            ShowPageNames();
            // The save reminder counts from now.
            if (m_timerSave && m_timerSave->isActive())
                m_timerSave->start();
            if (target != name)
                TellSafeName(name, target);
        } else {
            LastSaveSucceeded = false;
            ShowSaveErrors();
            // The place of the file refuses the book: another name saves it.
            if (m_mainNXHset->SaveNeedsOtherName() && AskYesNo("¿Guardar el libro con otro nombre?") == idYes)
                SaveAsDialog();
        }
        break;
    }
    case 4:
    case 5:
        if (refreshFirst)
            refreshShownPage();
        LastSaveSucceeded = ExportShownPage(name, effective);
        break;
    case 3:
        if (refreshFirst)
            refreshShownPage();
        LastSaveSucceeded = ExportShownPageHtml(name);
        break;
    case 2:
    case 6:
    case -1:
    case -2: {
        std::string target = name;
        if (effective == -1)
            target = ReplaceExtension(name, ".htm");
        else if (effective == -2)
            target = ReplaceExtension(name, ".rtf");
        LastSaveSucceeded = false;
        // Pages of the book in another format go through the export dialog,
        // which opens on the folder of the name; from Save As, a changed
        // book is saved first when the user agrees.
        if (!m_exportCommands || !DialogFactories::Registered("TFexp"))
            ShowWarning(kExportUnavailable + target);
        else if (effective == -1 || effective == -2)
            LastSaveSucceeded = m_exportCommands->RunExportDialog(target, true);
        else
            LastSaveSucceeded = m_exportCommands->ExportSavedBook(target, true);
        break;
    }
    default:
        break;
    }
    if (!errorState && m_editor)
        m_editor->Refocus();
}

// The file dialog can show a name that is not UTF-8 only with the bytes
// it cannot read replaced: that name given back, in the book's own folder,
// is the book's own file, not a new one beside it.
bool TMainForm::IsOwnNameAsShown(const std::string& chosen) const
{
    const std::string own = CurrentFileName();
    const std::string shown = tome::text::ss(tome::text::qs(FilePart(own)));
    if (shown == FilePart(own) || FilePart(chosen) != shown || platform::pathExists(chosen))
        return false;
    const auto folder = [](const std::string& name) {
        return FolderPart(name).empty() ? std::string(".") : FolderPart(name);
    };
    return platform::sameFile(folder(chosen), folder(own));
}

// A book file's name has no blanks nor < = > ?: the name made safe may be
// another book's file. That one is replaced only when the user agrees; No
// leads to Guardar como.
bool TMainForm::AcceptSafeName(const std::string& chosen, const std::string& target)
{
    if (target == chosen)
        return true;
    const QFileInfo existing(QString::fromStdString(target));
    if (!existing.exists() && !existing.isSymLink())
        return true;
    // Both names are followed through their links.
    if (platform::sameFile(target, m_mainNXHset->NXHFileName()))
        return true;
    const int answer = AskYesNoCancel(
        "Un archivo de libro no lleva en su nombre espacios ni los signos < = > ?: el libro se guarda como\r"
        + target + "\rpero ya existe un archivo con ese nombre.\r¿Quiere reemplazarlo? Elija NO para escoger otro "
                   "nombre.");
    if (answer == idYes)
        return true;
    if (answer == idNo)
        SaveAsDialog();
    return false;
}

// Saved under the name made safe: the user learns where the book lives
// now, and that the file of the name chosen stays as it was.
void TMainForm::TellSafeName(const std::string& chosen, const std::string& target)
{
    std::string text = "El libro se guardó como:\r" + target;
    if (QFileInfo::exists(QString::fromStdString(chosen)))
        text += "\rEl archivo " + chosen + " queda como estaba.";
    ShowInfo(text);
}

// The page shown as RTF (4) or plain text (5): written beside the target
// and moved onto it only when complete.
bool TMainForm::ExportShownPage(const std::string& name, int kind)
{
    const int32_t page = m_editor ? m_editor->MainPageNumber() : m_mainNXHset->GetCoverPageId();
    const std::string folder = FolderPart(name);
    if (!folder.empty())
        QDir().mkpath(QString::fromStdString(folder));
    const std::string work = WorkFileBeside(name);
    bool written = false;
    std::string reason;
    try {
        std::unique_ptr<TNXHconv> converter;
        if (kind == 4)
            converter = std::make_unique<TNXHtortf>();
        else
            converter = std::make_unique<TNXHtoTxt>();
        converter->SetLinkedNXHset(m_mainNXHset.get());
        if (!folder.empty())
            converter->SetExportPath(folder);
        converter->SetExportFileName(work);
        std::vector<TNXHoggetto*> files, pages;
        converter->ExportPage(files, pages, page);
        written = QFileInfo::exists(QString::fromStdString(work));
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (written && platform::renameFile(work, name) != 0)
        written = false;
    if (!written) {
        platform::removeFile(work);
        std::string text = kWriteError;
        text += " ";
        text += name;
        if (!reason.empty()) {
            text += "\r";
            text += reason;
        }
        ShowError(text);
        return false;
    }
    platform::syncFolder(folder.empty() ? std::string("./") : folder);
    if (m_mainNXHset->LiveObjectCount(0) == 1) {
        SetCurrentFile(name);
        SetModified(false);
        AddRecentFile(name);
    }
    return true;
}

// The page shown as HTML, named as the site export names it, in the
// name's folder.
bool TMainForm::ExportShownPageHtml(const std::string& name)
{
    const int32_t page = m_editor ? m_editor->MainPageNumber() : m_mainNXHset->GetCoverPageId();
    try {
        TNXHtoHtml& writer = *m_mainNXHtoHtml;
        writer.SetLinkedNXHset(m_mainNXHset.get());
        writer.SetExportPath(FolderPart(name).empty() ? std::string("./") : FolderPart(name));
        writer.ExportPages({page});
    } catch (const std::exception& e) {
        std::string text = kWriteError;
        text += " ";
        text += name;
        text += "\r";
        text += e.what();
        ShowError(text);
        return false;
    }
    return true;
}

// The page shown survives the reload that a save makes.
void TMainForm::SaveEditorState()
{
    StoreRemark();
    m_savedPage = m_editor ? m_editor->MainPageNumber() : -1;
    m_savedSelection.clear();
    if (m_editor && !m_editor->ErrorLatch())
        m_editor->SaveSelectionPath(m_savedSelection);
}

void TMainForm::RestoreEditorState()
{
    if (m_editor && m_savedPage >= 0 && !m_editor->ErrorLatch() && m_editor->MainPageNumber() != m_savedPage &&
        m_mainNXHset->FindObject(0, m_savedPage))
        m_editor->SetMainPageNumber(m_savedPage);
    if (m_editor && !m_editor->ErrorLatch() && m_editor->MainPageNumber() == m_savedPage)
        m_editor->RestoreSelectionPath(m_savedSelection);
    LoadRemark();
    m_savedSelection.clear();
}

void TMainForm::ShowSaveErrors()
{
    if (m_helpViewer || m_mainNXHset->ErrorList().empty())
        return;
    // The error list dialog lists them; without it, one error box.
    if (std::unique_ptr<QDialog> list = DialogFactories::Create("TFlistErr", this, m_editor)) {
        QStringList errors;
        for (const std::string& line : m_mainNXHset->ErrorList())
            errors << QString::fromStdString(line);
        list->setProperty("Caption", QStringLiteral("Salvataggio non riuscito!"));
        list->setProperty("Errors", errors);
        list->exec();
        if (m_editor)
            m_editor->Refocus();
        return;
    }
    std::string text;
    for (const std::string& line : m_mainNXHset->ErrorList()) {
        if (!text.empty())
            text += "\n";
        text += line;
    }
    platform::MessageBoxRequest box;
    box.title = "Salvataggio non riuscito!";
    box.text = text;
    box.icon = platform::MessageIcon::Error;
    box.buttons = {platform::msgresult::Ok};
    platform::showMessageBox(box);
    if (m_editor)
        m_editor->Refocus();
}
