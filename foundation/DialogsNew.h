#pragma once
// The program's file dialogs and the small prompt box. The dialogs are made
// in code, set up, run with Execute and freed; they stand on Qt's file
// dialog, fed with the Windows-style filter texts the forms carry.
#include "foundation/EnumSet.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QFileDialog;
class QWidget;

enum TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
    ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
    ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
    ofOldStyleDialog, ofNoDereferenceLinks
};
using TOpenOptions = TEnumSet<TOpenOption>;

// ---- Filters ---------------------------------------------------------------
// A filter text is description and pattern pairs, every part followed by
// "|" except the last ("Pictures|*.bmp;*.jpg|All files|*.*"). One pair:
struct TFilterEntry {
    std::string description;
    std::vector<std::string> patterns;   // "*.bmp", "*.jpg"; "*.*" is kept as written
};
// The pairs of a filter text; a description left without its pattern is dropped.
std::vector<TFilterEntry> SplitFilter(const std::string& filter);
// The same pairs as the name filters of Qt's file dialog: "Pictures (*.bmp *.jpg)".
// "*.*" (every file) becomes "*", which on Linux also matches names without a dot.
QStringList QtNameFilters(const std::string& filter);

// ---- Plain open and save ---------------------------------------------------
class TSimpleOpenSaveCommon : public QObject {
    Q_OBJECT
public:
    explicit TSimpleOpenSaveCommon(QObject* owner = nullptr);

    const std::string& DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const std::string& v) { m_defaultExt = v; }
    const std::string& FileName() const { return m_fileName; }
    void SetFileName(const std::string& v) { m_fileName = v; }
    const std::string& Filter() const { return m_filter; }
    void SetFilter(const std::string& v) { m_filter = v; }
    const std::string& InitialDir() const { return m_initialDir; }
    void SetInitialDir(const std::string& v) { m_initialDir = v; }
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& v) { m_title = v; }
    TOpenOptions Options() const { return m_options; }
    void SetOptions(TOpenOptions v) { m_options = v; }

    // The window that owns the dialog, or none.
    QPointer<QWidget> OwnerControl;

    // True when the user confirmed; FileName then holds the chosen path.
    virtual bool Execute() = 0;

protected:
    bool RunPlain(bool save);

private:
    std::string m_defaultExt, m_fileName, m_filter, m_initialDir, m_title;
    TOpenOptions m_options {ofHideReadOnly};
};

class TKoOpenDialog : public TSimpleOpenSaveCommon {
    Q_OBJECT
public:
    using TSimpleOpenSaveCommon::TSimpleOpenSaveCommon;
    bool Execute() override { return RunPlain(false); }
};

class TKoSaveDialog : public TSimpleOpenSaveCommon {
    Q_OBJECT
public:
    using TSimpleOpenSaveCommon::TSimpleOpenSaveCommon;
    bool Execute() override { return RunPlain(true); }
};

// ---- Dialogs with events ---------------------------------------------------
using TNotifyEvent = std::function<void(QObject* sender)>;

class TCommonDialogKo : public QObject {
    Q_OBJECT
public:
    explicit TCommonDialogKo(QObject* owner = nullptr);

    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool v) { m_ctl3D = v; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int v) { m_helpContext = v; }
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // The dialog window while Execute runs, else null.
    QDialog* DialogWindow() const { return m_window; }

    virtual bool Execute() = 0;

    // Moves a window, without resizing it, to the middle of its screen across
    // and to a third of the screen down.
    static void CentreDialog(QWidget* window);

protected:
    // Runs the dialog modal for the whole program: centred, OnShow once it is
    // shown and OnClose when it is gone; the window that was active before
    // is made active again. Returns exec()'s result.
    int TaskModalDialog(QDialog& dialog);

private:
    bool m_ctl3D = true;
    int m_helpContext = 0;
    QDialog* m_window = nullptr;   // set only while TaskModalDialog runs
};

class TKovoOpenDialog : public TCommonDialogKo {
    Q_OBJECT
public:
    explicit TKovoOpenDialog(QObject* owner = nullptr);
    ~TKovoOpenDialog() override;

    bool ShowPlacesBar() const { return m_showPlacesBar; }
    void SetShowPlacesBar(bool v) { m_showPlacesBar = v; }
    const std::string& DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const std::string& v) { m_defaultExt = v; }
    // While the dialog is open: the path the user has chosen so far; writing
    // it proposes a name in the open dialog.
    std::string FileName() const;
    void SetFileName(const std::string& v);
    const std::string& Filter() const { return m_filter; }
    void SetFilter(const std::string& v) { m_filter = v; }
    // Counted from 1. While the dialog is open: the filter last chosen in it.
    int FilterIndex() const;
    void SetFilterIndex(int v) { m_filterIndex = v; }
    const std::string& InitialDir() const { return m_initialDir; }
    // Drops one trailing '/' unless it is the root's.
    void SetInitialDir(const std::string& v);
    TOpenOptions Options() const { return m_options; }
    void SetOptions(TOpenOptions v) { m_options = v; }
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& v) { m_title = v; }
    const std::vector<std::string>& SelectedFiles() const { return m_selectedFiles; }

    TNotifyEvent OnFolderChange;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnTypeChange;

    bool Execute() override;

protected:
    bool m_save = false;

private:
    bool m_showPlacesBar = true;
    std::string m_defaultExt, m_fileName, m_filter, m_initialDir, m_title;
    int m_filterIndex = 1;
    int m_liveFilterIndex = 1;
    TOpenOptions m_options {ofHideReadOnly};
    std::vector<std::string> m_selectedFiles;
    QFileDialog* m_open = nullptr;  // set only while Execute runs
};

class TKovoSaveDialog : public TKovoOpenDialog {
    Q_OBJECT
public:
    explicit TKovoSaveDialog(QObject* owner = nullptr) : TKovoOpenDialog(owner) { m_save = true; }
};

// ---- The prompt box --------------------------------------------------------
// A small modal box with a prompt, an editor and OK and Cancel. With choices,
// the editor is an editable drop-down list of them; with password, an edit
// that shows "#" for every character. On OK value := the editor's text and
// the result is true; otherwise value is unchanged.
bool InputPrompt(const std::string& caption, const std::string& prompt, std::string& value,
                 const std::vector<std::string>* choices, bool password);
bool InputPassword(const std::string& caption, const std::string& prompt, const std::string& defaultValue,
                   std::string& value);
bool InputChoice(const std::string& caption, const std::string& prompt, const std::string& defaultValue,
                 std::string& value, const std::vector<std::string>& choices);
