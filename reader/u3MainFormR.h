#pragma once
// The reading program's main window: one book shown read-only in a page
// view, beside the chapter tree and the remarks memo.
#include "reader/uReaderHistory.h"
#include "reader/uReaderPasswords.h"
#include "reader/uReaderRecent.h"
#include "reader/uReaderSearch.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QWidget;
class TInsiemeCornici;
class TKoSingleTimer;
class TKoToolBar97;
class TNXHoggetto;
class TNXHorderedTree;
class TNXHset;
class TReaderRequestServer;
class TReaderSecondaryWindows;
class TFErrR;
class TWKoSplit;
struct TReaderSwitches;

// What a file dialog of the window asks; the answer is the chosen path,
// empty on Cancel.
struct TReaderFileAsk {
    bool save = false;
    std::string filter;
    std::string fileName;
    std::string defaultExt;
    std::string initialDir;
    bool overwritePrompt = false;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // args: the program's command-line parameters (the book search reads
    // them at the first showing).
    TMainForm(const TReaderSwitches& switches, std::vector<std::string> args, QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- components
    TInsiemeCornici* Editor = nullptr;
    TNXHset& mainNXHset() { return *m_book; }
    TNXHorderedTree* ChapterTree() const { return m_tree; }
    QPlainTextEdit* RemarksMemo() const { return m_memo; }
    TKoToolBar97* ToolbarFile = nullptr;
    TKoToolBar97* ToolbarHistory = nullptr;
    QComboBox* HistoryCombo = nullptr;
    QLineEdit* QuickSearch() const { return m_quickSearch; }
    TReaderSearch* Search() const { return m_search; }
    // A menu item, toolbar button or popup item by its name.
    QAction* Item(const std::string& name) const;
    QMenu* PopupMenu(const std::string& name) const;

    // --- books
    // False (the open book stays) when the file is missing or no book.
    bool OpenBook(const std::string& file);
    // Whether the open book has that page.
    bool IsBookPage(int32_t page) const;
    void NewUntitled();
    void StartLayout(int32_t page);
    void AddRecent(const std::string& file);
    void RemoveRecent(const std::string& file);
    void ReadOnlySetup();
    void EditorDropFile(const QStringList& files);

    // --- state
    const std::string& CurrentFile() const { return m_currentFile; }
    const std::string& TitleText() const { return m_titleText; }
    const std::vector<std::string>& RecentFiles() const { return m_recent.Files(); }
    bool BrochureMode() const { return m_brochure; }
    bool LayoutPending() const;
    bool LayoutRunning() const { return m_layoutRunning; }
    bool FullScreenMode() const { return m_fullScreenMode; }
    bool ForcedFullScreen() const { return m_forcedFullScreen; }
    int32_t PendingStartPage() const { return m_pendingPage; }
    QWidget* Splash() const { return m_splash; }

    // Timer handlers, callable directly (tests, and a synchronous start).
    void LayoutTimerFired();
    void SelectionTimerFired();
    void SplashTimerFired();
    // FormShow's search for the book, run once.
    void FindAndOpenBook();

    // The about box shown as splash until the splash timer frees it.
    void SetSplash(QWidget* splash);

    static const char* PromotionalText();

    // --- links, history and requests (u3MainFormR_links.cpp)
    // The page view's OnDoLink: every activated link comes here.
    void EditorDoLink(QObject* sender, QObject* obj, TNXHoggetto* object);
    // True when the book shown is that file; otherwise opens it.
    bool SwitchToBook(const std::string& file);
    void OpenLinkedBook(const std::string& link, bool withLayout);
    void HistoryGo(int index);
    void BPrecedenteClick();
    void BseguenteClick();
    void EditorPageChanged();
    const TReaderHistory& History() const { return m_history; }
    // Listens for other programs' requests under the name (a socket path).
    bool StartRequestService(const QString& name);
    TReaderRequestServer* RequestServer() const { return m_requests; }
    void RequestMacro(const std::string& macro);
    const std::string& PendingLink() const { return m_pendingLink; }
    // A secondary window that closed: freed once the current event is over.
    void ReleaseSecondaryWindow(QObject* window);
    // What the secondary windows ask of the main window as well.
    void ExecuteProgramLink(const std::string& text, TNXHoggetto* link);
    // Frames of the page view first, then the secondary windows.
    void ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, bool nested);
    // kind 2 closes, 9 prints.
    void CloseOrPrintNamedTarget(const std::string& name, int kind);
    void FollowFileLink(TNXHoggetto* link);
    TReaderSecondaryWindows* SecondaryWindows() const { return m_windows; }

    // --- the about box (u3MainFormR_about.cpp)
    // Modal; `refocus` gives the page view the focus again after it.
    void ShowAbout(bool refocus);

    // --- remarks (u3MainFormR_remarks.cpp)
    std::string RemarksFileName() const;
    void SetRemarksFileName(const std::string& name);
    void LoadRemark();
    void SaveRemark();
    void AddShowremarks1Click();
    bool RemarkTouched() const { return m_remarkTouched; }

    // --- page passwords
    TReaderPagePasswords& Passwords() { return m_passwords; }
    // From a menu: asks first and closes the window after.
    void Resetpasswords1Click(bool fromMenu);

    // --- commands (u3MainFormR_commands.cpp)
    void FileOpen();
    void EditCopy();
    void Selezionabrano1Click();
    void Selezionatutto3Click();
    void CopiaSfondoincartellaappuntiClick();
    void Saveas1Click(QObject* popupControl);
    void NestedButtonClick();
    void NaumentaClick();
    void NdiminuisciClick();
    void Resize1Click(QAction* item);

    // --- printing (u3MainFormR_print.cpp)
    void Impostastampante1Click();
    void Impostamargini1Click();
    // The print dialog to print, or to set the print options.
    void FilePrint();
    void Printoptions1Click();
    // Every page in the book's order; the page shown.
    void Stampatutte1Click();
    void Stampacorrente1Click();

    // --- book updates (u3MainFormR_update.cpp)
    void AutomaticUpdate1Click();
    void SemiAutomaticUpdate1Click();
    // Shows the download window modally (tests run it themselves).
    std::function<int(TFErrR& window)> RunUpdateWindow;

    // The file dialogs of the window (tests answer them).
    std::function<std::string(const TReaderFileAsk&)> AskFile;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // u3MainFormR_menus.cpp
    void BuildMenus();
    void BuildToolbars();
    void BuildPopups();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled);
    void RebuildRecentItems();
    void ShowQuickSearch();
    void SeeTree1Click();
    // u3MainFormR_layout.cpp
    void LayoutPass();
    void ApplyWindowFlags(bool borderless, bool systemMenuOnly);
    // u3MainFormR_book.cpp
    void ChapterTreeClick();
    void StartCompanionPrograms();
    void ReadPlacement();
    void SavePlacement();
    void UpdateCaption();
    void SetStatusText(int panel, const QString& text);
    // u3MainFormR_links.cpp
    void FollowPlainLink(TNXHoggetto* link, int32_t anchor, QObject* obj);
    void ExecuteSpecialLink(QObject* sender, QObject* obj, TNXHoggetto* link);
    void RefreshHistoryControls();
    // u3MainFormR_commands.cpp
    void ConnectCommands();
    // u3MainFormR_about.cpp
    void ConnectAboutItems();
    void ConnectPrintCommands();
    // Loads the printer profile "PrinterSettings1"; false when there is none.
    bool PrinterProfileLoads();
    // The print dialog in this mode (0 print, 2 options), modally.
    void RunPrintDialog(int mode);

    std::unique_ptr<TNXHset> m_book;
    std::vector<std::string> m_args;
    TNXHorderedTree* m_tree = nullptr;
    // The key last pressed while the tree had the keys (0: none): only
    // its release acts as a click, not the release of a key pressed
    // elsewhere that moved the keys to the tree (Tab, Shift+Tab).
    int m_treeKeyDown = 0;
    TWKoSplit* m_treeSplit = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    TWKoSplit* m_memoSplit = nullptr;
    QWidget* m_panel = nullptr; // PanelSottoInsiemeCornici
    QLineEdit* m_quickSearch = nullptr;
    QPointer<TReaderSearch> m_search;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_mainMenuBar = nullptr;
    QAction* m_recentSeparator = nullptr; // Nrecent
    std::vector<QAction*> m_recentItems;
    std::vector<QMenu*> m_popups;
    QLabel* m_panels[3] = {nullptr, nullptr, nullptr};
    QPointer<QWidget> m_splash;

    TKoSingleTimer* m_selectionTimer = nullptr;
    TKoSingleTimer* m_layoutTimer = nullptr;
    TKoSingleTimer* m_splashTimer = nullptr;
    int m_selectionTag = 0;

    TReaderRecentFiles m_recent;
    TReaderHistory m_history;
    TReaderPagePasswords m_passwords;
    TReaderRequestServer* m_requests = nullptr;
    TReaderSecondaryWindows* m_windows = nullptr; // Qt child, freed first at close
    std::string m_pendingLink;
    bool m_historyRecording = true;
    bool m_pageJump = false;
    bool m_remarkTouched = false;
    bool m_loadingRemark = false;
    Qt::WindowStates m_lastWindowState;
    bool m_firstLayoutDone = false; // the saved top was used
    std::string m_currentFile;
    std::string m_titleText;
    bool m_creating = false;
    bool m_firstShowAllowed = true;
    bool m_firstShowDone = false;
    bool m_layoutRunning = false;
    bool m_closing = false;
    bool m_forcedFullScreen = false;
    bool m_fullScreenMode = false;
    bool m_brochure = false;
    int m_savedTop = -20000;
    int m_pendingMode = -1;
    int32_t m_pendingPage = -1;
    std::string m_pendingSettings;
    int m_placement[4] = {0, 0, 0, 0}; // left, top, width, height
};
