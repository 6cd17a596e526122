#pragma once
// The main window's secondary book windows and what the dialogs ask of the
// main window: made on demand, found by name, told before and after the
// main book changes, freed when they have closed.
#include "dialogs/uDialogHost.h"
#include "dialogs/uSecondaryWindowList.h"

#include <QObject>
#include <string>

class TMainForm;
class TNXHoggetto;

class TSecondaryWindows : public TSecondaryWindowList, public TDialogHost {
    Q_OBJECT
public:
    // Belongs to the main window (Qt parent); it is the dialogs' host while
    // it lives.
    explicit TSecondaryWindows(TMainForm& form);
    ~TSecondaryWindows() override;

    // The window of that name (case ignored), made when missing; "<<<new"
    // and "<<<pop" always make one.
    QWidget* FindOrCreateSecondaryWindow(const std::string& name) override;

    // --- the dialogs' host
    bool FileSaveAs() override;
    TNXHtesto* GetSelectionPageObject(TInsiemeCornici* editor) override;
    TNXHpage* GetSelectionPageSurface(TInsiemeCornici* editor) override;
    void EditorDoLink(QObject* sender, TNXHoggetto* target) override;
    void ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, int appear) override;
    void CloseOrPrintNamedTarget(const std::string& name, int what) override;
    void ExecuteProgramLink(const std::string& text, TNXHoggetto* link) override;
    void FollowFileLink(TNXHoggetto* link) override;
    void ShowAbout() override;
    void KeywordSearch() override;
    void ShowModifiedState() override;
    void FilePrint() override;
    QWidget* MainWindow() override;
    // The delete dialog ("TFCancella": "OnlyUnused", "Objects") when it is
    // registered.
    void ShowDeleteObjectsDialog(const std::vector<TNXHoggetto*>& objects, bool onlyUnused) override;
    void ChooseReference(QObject* sender, int kind, int32_t& id) override;
    void CloseLinkExplorer() override;
    // The object plug-ins of the main window's plug-in menus.
    QMenu* ObjectPluginMenu() override;
    std::vector<std::string> ObjectPluginList() override;

private:
    TMainForm& m_form;
};
