#pragma once
// The authoring program's main window: the book being edited in its page
// view, the menus, toolbars and status bar, the start and close steps, and
// the state that every command handler of the window shares.
#include "platform/Errors.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class QWidget;
class TInsiemeCornici;
class TKoHunspellChecker;
class TPageSetupDialog;
class TKoPanel;
class TKoRuler;
class TKoSingleTimer;
class TKoToolBar97;
class TToolbarRowKeeper;
struct TEditStartRow;
class TFimp;
class TNXHconv;
class TNXHoggetto;
class TNXHorderedTree;
class TWKoSplit;
class TNXHset;
class TObjectCommands;
class TCommandGroup;
class TExportCommands;
class TFormatCommands;
class TInsertCommands;
class TLinkCommands;
class TNXHtoHtml;
class TParagraphCommands;
class TOptionsCommands;
class THelpCommands;
class THistoryCommands;
class TEditModeCommands;
class TPageCommands;
class TSearchCommands;
struct TStatusOutput;
struct TPosListEl;

// The silent end of a command: the user cancelled; nothing is reported.
class EAbort : public ETomeError {
public:
    EAbort() : ETomeError("Operation aborted") {}
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window (its creation steps); the first showing, which
    // reads the command line (the arguments after the program), runs when
    // the window is first shown.
    explicit TMainForm(std::vector<std::string> args = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- what other parts of the program and the tests look at
    TInsiemeCornici* Editor() const { return m_editor; }
    TNXHset& mainNXHset() const { return *m_mainNXHset; }
    TNXHset& NXHsetLib() const { return *m_libNXHset; }
    // A menu item, toolbar, button or popup by its object name; nil when none.
    QAction* Item(const std::string& name) const;
    QMenu* Menu(const std::string& name) const;
    QToolBar* Toolbar(const std::string& name) const;
    QMenu* Popup(const std::string& name) const;
    const std::vector<std::string>& ItemNames() const { return m_itemOrder; }

    bool HelpViewerMode() const { return m_helpViewer; }
    // The number of the anchor inserted last (-1: none yet).
    int32_t LastAnchor() const { return LastAnchorNumber; }
    void SetLastAnchorNumber(int32_t number) { LastAnchorNumber = number; }
    // The commands on pictures, zones, tables and other on-page objects.
    TObjectCommands* ObjectCommands() const;
    // The command groups of the format, paragraph, link, insert, export
    // and search commands.
    TFormatCommands* FormatCommands() const;
    TParagraphCommands* ParagraphCommands() const;
    TLinkCommands* LinkCommands() const;
    TInsertCommands* InsertCommands() const;
    TExportCommands* ExportCommands() const;
    TSearchCommands* SearchCommands() const;
    TOptionsCommands* OptionsCommands() const;
    THelpCommands* HelpCommands() const;
    // The history and page menus, the edit and preview modes, and the
    // page and frame commands.
    THistoryCommands* HistoryCommands() const;
    TEditModeCommands* EditModeCommands() const;
    TPageCommands* PageCommands() const;
    // The HTML exporter of the window: the export dialog, the page file
    // names of plug-in links and the keyword links use it.
    TNXHtoHtml& mainNXHtoHtml() const { return *m_mainNXHtoHtml; }
    // Entries whose dialog is not registered stay disabled, whatever a
    // description of the selection enabled.
    void RefreshDialogItems(bool enable = false);
    uint8_t StartAction() const { return m_startAction; }
    const std::string& CurrentFileName() const { return m_currentFile; }
    const std::string& LastFileName() const { return m_lastFileName; }
    bool IsSaveReminderAllowed() const { return SaveReminderAllowed; }
    bool IsEditSession() const { return EditSession; }
    bool SaveSucceeded() const { return LastSaveSucceeded; }
    int FormLimit() const { return m_formLimit; }
    // The book's one changed state: set by every change (of the page shown
    // or of the book), cleared by a save or a new book; the status bar and
    // the question before the book is replaced both read it.
    void SetModified(bool on);
    bool IsModified() const;
    // What the window keeps of the book's character sets (hints, entities,
    // the HTML export's upper characters) follows the book's.
    void FollowBookCharSet();
    // The recent book files, oldest first.
    std::vector<std::string> RecentFiles() const;
    // The status bar's four panels, or its single hint panel.
    QLabel* StatusPanel(int index) const;
    bool StatusSimple() const;

    // The program is closing (set by FormClose) and the answer of the last
    // close question; the book's save routine and Save As read them.
    static bool Closing();
    static bool CloseRequested();
    static void SetClosing(bool on);
    static void SetCloseRequested(bool on);

    // --- lifecycle steps
    void StartChoice();
    void RunDeferredStartAction();
    void CloseSplash();
    void HideEditToolbars();
    // Editing mode: the page toolbar is enabled, the object toolbars are
    // those of the selected control (none without one).
    void ShowEditToolbars();
    void LoadComponentLibrary();
    void SetCurrentFile(const std::string& name);
    void ShowPresentation();
    void TimerSaveTimer();
    void AppShowHint();
    void AppActivate();
    void AppDeActivate();
    void FormActivate();
    // Whether word-processor documents can be converted (an office
    // program is there).
    bool WordImportAvailable() const;
    // The save reminder's interval in minutes (0 switches it off).
    void SetSaveReminderInterval(int minutes);
    bool SaveReminderRunning() const;

    // --- printing and symbols (u3MainForm_print.cpp)
    void FilePrint();
    void Stampatutte1Click();
    void Stampapaginacorrente1Click();
    void Ordinepredefinitopagine1Click();
    void Impostastampante1Click();
    void Impostamargini1Click();
    void Simbolo1Click();
    // Enables the print and symbol items whose dialogs are registered.
    void UpdatePrintItems();

    // --- spelling (u3MainForm_spelling.cpp)
    // The window's speller (KoSpellChecker1), linked to the page view at
    // the first showing.
    TKoHunspellChecker* SpellChecker() const { return m_spellChecker.get(); }
    // Opens the speller unless a failure switched spelling off for good.
    void StartSpelling();
    // The page view checks as the user types when the option says so.
    void ApplyAutoSpellOption();
    // The spelling options of the settings into the speller; a new
    // language reopens an open speller.
    void LoadSpellOptions();
    // The program options as the options dialog left them: spelling
    // switched off closes the speller, else it is started and given them.
    void LoadProgramOptions();
    // An opened book's language becomes the speller's.
    void ApplyBookLanguage();

    // --- links (u3MainForm_links.cpp)
    // The page view's link handler: every link activated in the page view.
    void EditorDoLink(QObject* sender, QObject* obj, TNXHoggetto* object);
    // True when the page view shows that book already; otherwise asks to
    // save, loads it and answers false.
    bool SwitchToBook(const std::string& file);
    void OpenLinkedBook(const std::string& text);
    void ExecuteProgramLink(const std::string& text, TNXHoggetto* link);
    // A program link of another window's book: the book's folder, its
    // temporary folder and the text of the page that `view` shows.
    void ExecuteProgramLink(const std::string& text, TNXHoggetto* link, TNXHset& book, TInsiemeCornici* view);
    void ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, bool frameSet);
    void CloseOrPrintNamedTarget(const std::string& name, int kind);
    void FollowFileLink(TNXHoggetto* link);
    void mainNXHsetBeforeNew();
    // A secondary window or the link explorer closed (param 0: it is
    // freed), resources ran low (1), nothing (2), or an object to free (3);
    // carried out after the present event, only while the window is there.
    void PostRelease(QObject* window, int param);

    // --- edit, clipboard and undo commands (u3MainForm_edit.cpp)
    void UndoButtonClick();
    void UndoDropClick();
    void RedoButtonClick();
    void RedoDropClick();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void AfterUndoStep(QObject* focus, QWidget* selectedBefore);
    void EnableCopyCommands(bool enabled);
    // The undo and redo commands as the book's undo list stands.
    void FollowUndoList();
    void EnablePasteCommands();
    void ShowModifiedState();
    // True when the key was one of the window's own and is used up.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // --- editor events and the selection status (u3MainForm_events.cpp)
    void EditorEditStart(QObject* sender, QObject* obj);
    void EditorSelectionChange(QObject* sender, QObject* obj);
    void EditorFrameSetChanged();
    void EditorClickFrame();
    void DescribeSelection();
    void DescribePicture(QObject* control);
    void DescribeIndependentFrame(QObject* control);
    void DescribeOtherObject(QObject* control);
    // The toolbars, ruler handles, text menus and object menu of a control.
    void ApplyEditedControl(QObject* obj);
    void ApplyObjectToolbars(const TEditStartRow& row);
    // The status description of a control, by its kind.
    void Describe(QObject* obj);
    // The caret place and the changed marks of the status bar, after a
    // key typed into a text box of the page view.
    void ShowCaretPlace();
    bool IsUpdatingControls() const { return UpdatingControls; }

    // --- file commands and opening by extension
    void OpenFileByExtension(const std::string& file, bool ask);
    void OpenBook(const std::string& file, bool asTemplate);
    void NewBook();
    void AddRecentFile(const std::string& file);
    void RemoveRecentFile(const std::string& file);
    void ImportFtpConfigFile(const std::string& file, const std::string& extension);
    void FileNew();
    void FileOpen();
    void RecentFileClick(QAction* item);
    void Trovafile1Click();
    void Nuovoda1Click();
    // The new book dialog: false when it was left without OK; `file` is
    // the chosen book, empty for a blank one. A `file` given preselects
    // that book, its preview showing `previewPage` (-1 its cover).
    bool ChooseNewBook(std::string& file, int32_t previewPage = -1);
    void Newebookimportingdocrtf1Click();
    void EditorDropFile(QObject* sender, const std::vector<std::string>& files, QObject* caller);

    // --- saving books
    bool AskSaveChanges();
    void FileSave();
    void SaveAll();
    void FileSaveAs();
    void SaveAsDialog();
    void Salvacomemodello1Click();
    void SaveToFile(const std::string& name, int kind, bool refreshFirst, bool templateSave);
    void SaveEditorState();
    void RestoreEditorState();
    void ShowSaveErrors();
    // The book file's name made safe (`target`) when it is not the name
    // chosen: whether an existing file of that name may be replaced.
    bool AcceptSafeName(const std::string& chosen, const std::string& target);
    bool IsOwnNameAsShown(const std::string& chosen) const;
    void TellSafeName(const std::string& chosen, const std::string& target);

    // --- chapter tree and remarks panels (u3MainForm_panels.cpp)
    TNXHorderedTree* ChapterTree() const;
    QPlainTextEdit* RemarksMemo() const;
    void Seetree1Click();
    void ShowChapterTree(bool show);
    void ReloadChapterTree();
    // The node of the page shown is the tree's selection, when the tree
    // holds it.
    void FollowPageInChapterTree();
    // Pages the book holds now that were not live in pagesBefore (one flag
    // per page slot) join the tree at the end of its root, and the order is
    // stored.
    void AddNewPagesToChapterTree(const std::vector<bool>& pagesBefore);
    // Which page slots hold a live page.
    std::vector<bool> LivePages() const;
    // Page names changed: the status bar, the recent-page menus and the
    // tree show the names the book holds now.
    void ShowPageNames();
    // A click or a released key (not Delete) in the tree: the page selected
    // is shown 300 ms later.
    void ChapterTreeClick();
    void AddShowremarks1Click(bool fromMenu);
    void MarkRemarkEdited();
    void StoreRemark();
    void LoadRemark();
    void EditorPageChanging();
    bool RemarksAutoShow() const { return m_remarksAutoShow; }

    // --- program options, HTML exporter, skin (u3MainForm_options.cpp)
    void ConfigureHtmlExporter();
    void ApplySkin();
    void Skin1Click();
    void Debugger1Click();
    // The browser preview items of the Anteprima1 menu, from the settings.
    void RebuildBrowserItems();
    // The skin picture applied (null: none).
    const QImage& SkinImage() const;

    // --- the code panel's reference request (u3MainForm_reference.cpp)
    // Kinds 21 picture, 22 to 24 page, file or object; id holds the current
    // choice and receives the chosen object's id.
    void ChooseReference(QObject* sender, int kind, int32_t& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // --- edit commands and events (u3MainForm_edit.cpp, u3MainForm_events.cpp)
    void ConnectEditItems();
    void ConnectEditorEvents();
    void SetItemEnabled(const char* name, bool on);
    // The three undo (or redo) commands and their toolbar buttons.
    void SetStepItemsEnabled(bool undo, bool on);
    void ApplyStatus(const TStatusOutput& status);
    bool HasUnsavedChanges() const;
    // Shows the caret place once the typed key has been handled.
    void FollowTyping();
    // --- creation and showing (u3MainForm.cpp)
    void FormCreate();
    void FormShow();
    void ReadCommandLine(std::string& fileToOpen);
    void EnterHelpViewerMode(std::string& fileToOpen);
    void LoadRecentMenu();
    void WriteFirstRunPublishing();
    void CreateTimers();
    // --- closing (u3MainForm_close.cpp)
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    // --- menus, toolbars, status bar (u3MainForm_menus.cpp)
    void BuildMenus();
    void BuildToolbars();
    void BuildPopups();
    void BuildStatusBar();
    void ConfigureMenus();
    QAction* AddItem(QMenu* menu, const char* name, const char* caption);
    QMenu* AddMenu(QMenu* parent, const char* name, const char* caption);
    QAction* AddButton(QToolBar* bar, const char* name, const char* caption);
    void ConnectLifecycleItems();
    void ShowStatusSimple(const QString& text);
    void ShowStatusPanels();
    // --- file commands and saving (u3MainForm_file.cpp, u3MainForm_save.cpp)
    void ConnectFileItems();
    void SyncRecentMenu(const std::vector<std::string>& files);
    void WriteRecentFiles();
    bool RestoreBackup(const std::string& backup, std::string& restored);
    void OpenWithDesktop(const std::string& file);
    void ImportDocumentIntoNewBook(const std::string& file, bool ask);
    void OpenHtmlPage(const std::string& file, bool ask);
    void ImportHtmlPage(const std::string& file, bool following);
    void CopyPageFromBook(const std::string& book, int32_t page);
    std::unique_ptr<TFimp> MakeImportDialog();
    // What ImportFollowUp takes for an import that made the book.
    static constexpr int32_t kImportMadeBook = -1;
    // After an import: the page menus take the pages from `firstNewSlot`
    // (kImportMadeBook: all of them), the pages made since `pagesBefore`
    // (LivePages) join the chapter tree; the status and the focus follow.
    void ImportFollowUp(int32_t firstNewSlot, const std::vector<bool>& pagesBefore);
    // Another book replaced the open one: the windows that list what the
    // book holds (the find window's results and keywords, the keywords
    // window) forget the book before and follow this one.
    void FollowReplacedBook();
    // True, after saying so, while the page view is in its error state.
    bool RefuseWhileLatched();
    bool ImportDocuments(const std::vector<std::string>& files);
    void ApplyEditMode(bool on);
    bool ExportShownPage(const std::string& name, int kind);
    bool ExportShownPageHtml(const std::string& name);

    std::vector<std::string> m_args;

    // The page-setup dialog the window gave its page view; the page shown
    // stored into the book; the print commands' profile loaded, or the
    // printer setup queued after the command.
    TPageSetupDialog* MainPageSetup() const;
    void StoreShownPage();
    bool LoadPrinterProfile();
    // A print command's frame: guarded, the page shown stored, the profile
    // loaded (else printer setup after), printer errors in the error box.
    void RunPrintCommand(const std::function<void()>& print);
    void ConnectPrintItems();

    // Chapter tree and remarks panels.
    void CreateContentsPanels();
    void ShowChapterTreePage();
    void AfterBookLoadedPanels();
    void CloseChapterTree();
    void StoreRemarksWidth();
    void ConnectOptionItems();
    void ApplyBookAndReminderOptions();
    void ApplyViewOptions();
    // "CercaTop" for the find window and the link explorer.
    void ApplySearchWindowsOption();
    void SetSkinBackground(const QImage& image);
    QImage m_skinImage;
    QPointer<TNXHorderedTree> m_chapterTree;
    QPointer<TWKoSplit> m_treeSplit;
    QPointer<QPlainTextEdit> m_remarksMemo;
    QPointer<TWKoSplit> m_remarksSplit;
    bool m_remarksAutoShow = false;
    bool m_inRemarksToggle = false;
    bool m_remarksEntered = false; // the focus is in the memo
    int m_treeKeyDown = 0;         // the key last pressed in the chapter tree, until its release

    // Components.
    TInsiemeCornici* m_editor = nullptr;   // owned by the client panel
    QPointer<QWidget> m_clientPanel;        // PanelSottoInsiemeCornici
    QPointer<TKoRuler> m_ruler;
    QPointer<TKoPanel> m_leftBorder;        // PanelBordo
    QPointer<QListWidget> m_listBox;        // ListBox1, only measured
    std::unique_ptr<TNXHset> m_mainNXHset;
    std::unique_ptr<TNXHset> m_libNXHset;
    std::unique_ptr<TKoHunspellChecker> m_spellChecker;
    std::map<std::string, QPointer<QAction>> m_items;
    std::vector<std::string> m_itemOrder;
    std::map<std::string, QPointer<QMenu>> m_menus;
    std::map<std::string, QPointer<QMenu>> m_popups;
    std::map<std::string, QPointer<TKoToolBar97>> m_toolbars;
    // The layout of the toolbars that the window saves and restores: a
    // state saved by a window whose toolbars lay in other rows is not
    // restored.
    static constexpr int kToolbarLayoutVersion = 1;
    QPointer<TToolbarRowKeeper> m_rowKeeper; // holds the edited control's row open in editing mode
    QPointer<QMenu> m_fileMenu;
    std::vector<QPointer<QLabel>> m_statusPanels;
    QPointer<QLabel> m_statusSimple;
    QPointer<QTimer> m_timerSave;

    // Logical timers of the shared 100 ms timer.
    TKoSingleTimer* m_startTimer = nullptr;
    TKoSingleTimer* m_neverTimer = nullptr;
    TKoSingleTimer* m_rulerTimer = nullptr;
    TKoSingleTimer* m_layoutTimer = nullptr;
    TKoSingleTimer* m_splashTimer = nullptr;

    // Window state shared by the command handlers.
    bool CommandReady = true;
    bool UpdatingControls = false;
    // The kind of control whose toolbars and object menus are shown; -1
    // when none was applied since the preview.
    int m_editedKind = -1;
    bool m_caretPlacePending = false;
    QPointer<QObject> LastPopupControl;
    bool SaveReminderAllowed = true;
    bool m_rememberedReminder = true;
    bool m_helpViewer = false;
    uint8_t m_startAction = 0;
    std::string m_currentFile;
    std::string m_lastFileName;
    bool EditSession = false;
    bool LastSaveSucceeded = false;
    int m_lastWindowState = 0;
    int m_formLimit = 3;
    int m_folderMonitor = 0;
    int m_suppressDrive = 1;
    int32_t LastAnchorNumber = -1;
    bool m_shown = false;
    bool m_destroyed = false;
    bool m_recentLoaded = false;      // the Tag of the separator Nrecent
    struct TRecentFile {
        std::string file;
        QPointer<QAction> item;
    };
    std::vector<TRecentFile> m_recentFiles;
    QPointer<QAction> m_recentSeparator; // Nrecent
    int32_t m_savedPage = -1;            // the page shown, kept around a save
    QPointer<TObjectCommands> m_objectCommands;
    QPointer<TFormatCommands> m_formatCommands;
    QPointer<TParagraphCommands> m_paragraphCommands;
    QPointer<TLinkCommands> m_linkCommands;
    QPointer<TInsertCommands> m_insertCommands;
    QPointer<TExportCommands> m_exportCommands;
    QPointer<TSearchCommands> m_searchCommands;
    QPointer<TOptionsCommands> m_optionsCommands;
    QPointer<THelpCommands> m_helpCommands;
    QPointer<THistoryCommands> m_historyCommands;
    QPointer<TEditModeCommands> m_editModeCommands;
    QPointer<TPageCommands> m_pageCommands;
    std::vector<QPointer<TCommandGroup>> m_commandGroups;
    std::unique_ptr<TNXHtoHtml> m_mainNXHtoHtml;
    void CreateCommandGroups();
    friend class TObjectCommands;
    friend class TEbookCommand;
    friend class TCommandScope;
    friend class TFormatCommands;
    friend class TParagraphCommands;
    friend class TLinkCommands;
    friend class TInsertCommands;
    friend class TExportCommands;
    friend class TSearchCommands;
    friend class TOptionsCommands;
    friend class THelpCommands;
    friend class THistoryCommands;
    friend class TEditModeCommands;
    friend class TPageCommands;
    friend class TPopupMenus;
    friend class TPageObjectCommands;
    friend class TFloatingCommands;
    friend class TToolCommands;
    friend class TSecondaryWindows;
    std::vector<TPosListEl> m_savedSelection; // where the selection stood then
};
