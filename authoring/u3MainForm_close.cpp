// Closing the main window: the question, the page view let go step by
// step, and the settings written back when the window goes.
#include "authoring/u3MainForm.h"

#include "foundation/KoTimer.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uProgramWindows.h"
#include "pageview/uNXHCornice.h"
#include "platform/ScreenFit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // The program ends with this window: its modeless windows close with it.
    if (!m_helpViewer)
        CloseOtherProgramWindows(this);
}

bool TMainForm::FormCloseQuery()
{
    // In the error state the question stays: Yes writes the emergency copy
    // beside the book (what the page view shows is half built and is not
    // touched).
    const bool latched = m_editor && m_editor->ErrorLatch();
    SaveReminderAllowed = false;
    SetCloseRequested(true);
    bool canClose = true;
    if (!m_helpViewer) {
        try {
            canClose = AskSaveChanges();
        } catch (const std::exception&) {
            canClose = false;
        }
        if (!canClose && !latched) {
            try {
                m_editor->ShowCoverPage();
                m_editor->setEnabled(true);
                m_editor->SetModified(true);
            } catch (const std::exception&) {
                canClose = false;
            }
        }
    }
    SaveReminderAllowed = true;
    SetCloseRequested(canClose);
    return canClose;
}

void TMainForm::FormClose()
{
    if (!m_editor || m_editor->ErrorLatch())
        return;
    SaveReminderAllowed = false;
    SetClosing(true);
    // Each step on its own: a failure leaves the others to run.
    auto step = [](auto&& work) {
        try {
            work();
        } catch (const std::exception&) {
        }
    };
    step([&] {
        m_editor->SetMainPageNumber(-1);
        PauseProcessingMessages(1, 50);
    });
    step([&] { CloseChapterTree(); });
    step([&] {
        m_editor->AutoSpellCheck = false;
        PauseProcessingMessages(1, 50);
    });
    step([&] {
        m_editor->SetAnimated(false);
        PauseProcessingMessages(1, 50);
    });
    step([&] {
        m_editor->SetReadOnly(true);
        PauseProcessingMessages(1, 50);
    });
    step([&] {
        PauseProcessingMessages(4, 30);
        m_editor->SetLinkedNXHset(nullptr);
        PauseProcessingMessages(1, 50);
    });
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    SaveReminderAllowed = false;
    try {
        StoreRemarksWidth();
        if (!m_lastFileName.empty() && QFileInfo(QString::fromStdString(m_lastFileName)).isFile())
            WriteOption("LastFile", m_lastFileName);
        WriteRegString(SettingsKey() + "toolbar", "State", saveState(kToolbarLayoutVersion).toBase64().toStdString());
        if (!FormPlacementsStopped()) {
            const std::string key = SettingsKey() + "forms\\MainForm";
            // Where the frame stood, never a place off the screen.
            const QPoint corner = platform::cornerToKeep(this);
            WriteRegString(key, "Left", std::to_string(corner.x()));
            WriteRegString(key, "Top", std::to_string(corner.y()));
        }
    } catch (const std::exception&) {
    }
    try {
        WriteRecentFiles();
        m_recentFiles.clear();
        Ko100Timer().SetEnabled(false);
        QCoreApplication::processEvents();
        PauseProcessingMessages(1, 50);
    } catch (const std::exception&) {
    }
}
