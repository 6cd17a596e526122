// The few file steps that starting and closing the window need, kept to
// their minimum until the file commands and saving are in place: they
// then call OpenFileByExtension, NewBook, AskSaveChanges, SaveAll and the
// recent file item's handler instead.
#include "authoring/u3MainForm.h"

#include "book/uNXHfile.h"
#include "book/uNXHset.h"
#include "foundation/uHtmlEntity.h"
#include "foundation/uMsgDir.h"
#include "foundation/uNXHbox_hint.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"

#include <QAction>

void TMainForm::InterimOpenFile(const std::string& file)
{
    SaveReminderAllowed = false;
    m_editor->ClearView();
    m_mainNXHset->NewBook();
    m_mainNXHset->SetNXHFileName(file);
    const uint8_t charSet = m_mainNXHset->GetFontCharSet();
    SetHintCharSet(charSet);
    SetEntityCodePage(platform::CodePageOfCharSet(charSet));
    SetKeepUpperChars(!m_mainNXHset->GetCharSet().empty());
    if (m_mainNXHset->NXHFileName() == file) {
        SetCurrentFile(file);
        m_lastFileName = file;
    } else if (m_mainNXHset->NXHFileName().empty()) {
        SetCurrentFile("Sin Título");
    }
    SetModified(false);
    EditSession = !m_helpViewer && m_mainNXHset->GetEditPasswordDigest() == ".";
    m_editor->SetReadOnly(!EditSession);
    m_editor->ShowCoverPage();
    SetModified(false);
    m_editor->Refocus();
    SaveReminderAllowed = true;
}

void TMainForm::InterimNewBook()
{
    SaveReminderAllowed = false;
    SetCurrentFile("Sin Título");
    m_editor->ClearView();
    m_mainNXHset->NewBook();
    EditSession = !m_helpViewer;
    m_editor->SetReadOnly(!EditSession);
    m_editor->ShowCoverPage();
    SetModified(false);
    m_editor->Refocus();
    SaveReminderAllowed = true;
}

bool TMainForm::InterimAskSaveChanges()
{
    if (m_helpViewer || !IsModified())
        return true;
    std::string text = "¿Quiere guardar los cambios hechos a ";
    text += m_currentFile;
    text += "?";
    const int answer = AskYesNoCancel(text);
    if (answer == idCancel)
        throw EAbort();
    if (answer == idNo)
        return true;
    LastSaveSucceeded = false;
    InterimSaveAll();
    return LastSaveSucceeded;
}

void TMainForm::InterimSaveAll()
{
    // An untitled book needs the Save As dialog, which comes with the
    // file commands: until then it is not saved.
    LastSaveSucceeded = false;
    if (m_currentFile == "Sin Título" || m_helpViewer)
        return;
    const int32_t page = m_editor->MainPageNumber();
    m_editor->SetMainPageNumber(-1); // the page shown is stored first
    LastSaveSucceeded = SaveBook(*m_mainNXHset, m_currentFile, 2, false);
    m_editor->SetMainPageNumber(page);
    if (LastSaveSucceeded)
        SetModified(false);
}

void TMainForm::InterimRecentFileClick(QAction* item)
{
    if (!CommandReady)
        return;
    CommandReady = false;
    try {
        if (InterimAskSaveChanges())
            InterimOpenFile(item->text().toUtf8().toStdString());
    } catch (const EAbort&) {
    }
    CommandReady = true;
}
