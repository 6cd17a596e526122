#pragma once
// The main window's secondary book windows and what the dialogs ask of the
// main window: made on demand, found by name, told before and after the
// main book changes, freed when they have closed.
#include "dialogs/uDialogHost.h"

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

class TFseparato;
class TMainForm;
class TNXHbox;
class TNXHoggetto;

class TSecondaryWindows : public QObject, public TDialogHost {
    Q_OBJECT
public:
    // Belongs to the main window (Qt parent); it is the dialogs' host while
    // it lives.
    explicit TSecondaryWindows(TMainForm& form);
    ~TSecondaryWindows() override;

    // The window of that name (case ignored), made when missing; "<<<new"
    // and "<<<pop" always make one.
    QWidget* FindOrCreateSecondaryWindow(const std::string& name) override;
    // The window or a frame of a window that takes a target of that name.
    QObject* FindTarget(const std::string& name, TFseparato*& window);
    // Closes the window of that name; false when there is none.
    bool CloseNamed(const std::string& name);
    // A special link that opens its target in a window: display 2 a named
    // window, 3 a new one, 4 and 7 a popup at the click in `box`.
    void ShowLinkTarget(TNXHoggetto& link, TNXHoggetto* target, TNXHbox* box);
    void BeforeMainBookChange();
    void AfterMainBookChange();
    std::vector<TFseparato*> Windows() const;

    // --- the dialogs' host
    bool FileSaveAs() override;
    void EditorDoLink(QObject* sender, TNXHoggetto* target) override;
    void ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, int appear) override;
    void CloseOrPrintNamedTarget(const std::string& name, int what) override;
    void ExecuteProgramLink(const std::string& text, TNXHoggetto* link) override;
    void FollowFileLink(TNXHoggetto* link) override;
    QWidget* MainWindow() override;
    void ChooseReference(QObject* sender, int kind, int32_t& id) override;

private:
    TMainForm& m_form;
    std::vector<QPointer<TFseparato>> m_windows;
};
