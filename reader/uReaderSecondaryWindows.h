#pragma once
// The reading main window's secondary book windows, and the main window
// as the dialogs see it: a link clicked in a secondary window comes back
// to the main window's handlers.
#include "dialogs/uDialogHost.h"
#include "dialogs/uSecondaryWindowList.h"

#include <cstdint>
#include <string>

class TMainForm;
class TNXHoggetto;

class TReaderSecondaryWindows : public TSecondaryWindowList, public TDialogHost {
    Q_OBJECT
public:
    // Belongs to the main window (Qt parent); it is the dialogs' host while
    // it lives.
    explicit TReaderSecondaryWindows(TMainForm& form);
    ~TReaderSecondaryWindows() override;

    // --- the dialogs' host
    QWidget* FindOrCreateSecondaryWindow(const std::string& name) override;
    void EditorDoLink(QObject* sender, TNXHoggetto* target) override;
    void ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, int appear) override;
    void CloseOrPrintNamedTarget(const std::string& name, int what) override;
    void ExecuteProgramLink(const std::string& text, TNXHoggetto* link) override;
    void FollowFileLink(TNXHoggetto* link) override;
    void KeywordSearch() override;
    void PrinterSetup() override;
    void PageMargins() override;
    void FilePrint() override;
    void ShowAbout() override;
    QWidget* MainWindow() override;

private:
    TMainForm& m_form;
};
