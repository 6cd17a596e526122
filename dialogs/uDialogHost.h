#pragma once
// What the dialogs of this folder ask of the program's main window: its
// book, its editor and the few commands they start. The main window
// registers its host when it is made; without one (tests, a program that
// has not registered) the dialogs use the book and the page of the view
// that their factory was given, and the commands do nothing.
#include <cstdint>
#include <string>
#include <vector>

class QMenu;
class QObject;
class QWidget;
class TInsiemeCornici;
class TNXHoggetto;
class TNXHpage;
class TNXHset;
class TNXHtesto;

class TDialogHost {
public:
    virtual ~TDialogHost() = default;

    // The page object / page surface that holds the editor's selected
    // control; the main page when nothing is selected.
    virtual TNXHtesto* GetSelectionPageObject(TInsiemeCornici* editor);
    virtual TNXHpage* GetSelectionPageSurface(TInsiemeCornici* editor);
    // The main window forgets the page it remembered for the selection.
    virtual void ForgetSelectionPage() {}
    // Save As of the main window; false when the book stayed untitled.
    virtual bool FileSaveAs() { return false; }
    // The delete dialog for objects of a list (they may be deleted).
    virtual void ShowDeleteObjectsDialog(const std::vector<TNXHoggetto*>&, bool /*onlyUnused*/) {}
    virtual void RebuildPageMenus(int32_t /*pageId*/) {}
    // The main window's link button goes up again (a link not made).
    virtual void ToggleLinkButton() {}
    // The main window's own link handling.
    virtual void EditorDoLink(QObject* /*sender*/, TNXHoggetto* /*target*/) {}
    virtual void ShowInTargetWindow(const std::string& /*name*/, TNXHoggetto* /*target*/, int32_t /*anchor*/,
                                    int /*appear*/) {}
    // what: 2 close, 8 or 9 print.
    virtual void CloseOrPrintNamedTarget(const std::string& /*name*/, int /*what*/) {}
    // The secondary window of that name, made when missing; "<<<new" and
    // "<<<pop" always make one. Null when the program keeps none.
    virtual QWidget* FindOrCreateSecondaryWindow(const std::string& /*name*/) { return nullptr; }
    virtual void ExecuteProgramLink(const std::string& /*text*/, TNXHoggetto* /*link*/) {}
    virtual void FollowFileLink(TNXHoggetto* /*link*/) {}
    virtual void KeywordSearch() {}
    // A window that stays open beside the main window marked the page or
    // the book changed: the main window's status shows it.
    virtual void ShowModifiedState() {}
    virtual void PrinterSetup() {}
    virtual void PageMargins() {}
    virtual void FilePrint() {}
    virtual void ShowAbout() {}
    // A code panel asks for an object of a kind (21 picture, 22 page or
    // file, 23 text page, 24 main object); id holds the current choice and
    // receives the chosen object's id. Nothing without a main window.
    virtual void ChooseReference(QObject* /*sender*/, int /*kind*/, int32_t& /*id*/) {}
    // The main window's object plug-in menu (null when no object plug-in
    // is installed) and its list: program and fixed parameters of each
    // plug-in, entries 2 x Tag and 2 x Tag + 1 of a menu entry's Tag.
    virtual QMenu* ObjectPluginMenu() { return nullptr; }
    virtual std::vector<std::string> ObjectPluginList() { return {}; }
    // The main window's top-level widget (placement of secondary windows).
    virtual QWidget* MainWindow() { return nullptr; }
    // Closes the link explorer window when it is open.
    virtual void CloseLinkExplorer() {}
};

// The registered host; a default one (above) when none is registered.
TDialogHost& DialogHost();
// The host stays the caller's; null puts the default back.
void SetDialogHost(TDialogHost* host);
