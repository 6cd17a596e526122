#pragma once
// The reading program's main window: one book shown read-only in a page
// view, beside the chapter tree and the remarks memo.
#include "reader/uReaderRecent.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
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
class TNXHorderedTree;
class TNXHset;
class TWKoSplit;
struct TReaderSwitches;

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
    // A menu item, toolbar button or popup item by its name.
    QAction* Item(const std::string& name) const;
    QMenu* PopupMenu(const std::string& name) const;

    // --- books
    void OpenBook(const std::string& file);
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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

    std::unique_ptr<TNXHset> m_book;
    std::vector<std::string> m_args;
    TNXHorderedTree* m_tree = nullptr;
    TWKoSplit* m_treeSplit = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    TWKoSplit* m_memoSplit = nullptr;
    QWidget* m_panel = nullptr; // PanelSottoInsiemeCornici
    QLineEdit* m_quickSearch = nullptr;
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
