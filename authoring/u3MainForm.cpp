// The main window: creation, first showing, deferred start action,
// activation, hints and the save reminder.
#include "authoring/u3MainForm.h"
#include "foundation/uMenuText.h"
#include "authoring/uSecondaryWindows.h"
#include "authoring/uToolbarRowKeeper.h"
#include "authoring/u3demoF.h"

#include "authoring/u3Start.h"
#include "authoring/uObjectCommands.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHfile.h"
#include "dialogs/uFrameSetRules.h"
#include "convert/PageSetup.h"
#include "convert/uOfficeConvert.h"
#include "convert/uNXHtoHtml.h"
#include "book/uNXHset.h"
#include "foundation/KoRuler.h"
#include "foundation/XPColorExtra.h"
#include "foundation/KoTimer.h"
#include "foundation/uDialogFactories.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "foundation/uNXHbox_hint.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHCornice.h"
#include "platform/DialogKeyboard.h"
#include "platform/ScreenFit.h"
#include "platform/KeyboardMenu.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/MenuBarLetters.h"
#include "platform/ModalFront.h"
#include "platform/PointerRetell.h"
#include "platform/QtText.h"
#include "platform/ToolbarOverflowKeys.h"
#include "platform/WindowFrame.h"
#include "tools/uCursorSet.h"
#include "tools/uKoSpellChecker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRandomGenerator>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace {

// Both flags belong to the program rather than to one window object, which lets the ruler timer's
// callback read them without capturing anything. The constructor puts them down again before the
// window is built.
bool g_closing = false;
bool g_closeRequested = false;

using tome::text::qs;

std::string S(const QString& text) { return text.toUtf8().toStdString(); }

using tome::text::asciiLower;

bool FileExists(const std::string& path)
{
    return platform::isPlainFile(path);
}

// The whole text must be a number. std::stoi stops at the first character it can't use, so "12"
// gives 12, while "12px" uses 2 of its 4 characters and gives the fallback. Empty text and numbers
// too large for an int throw, and also end in the fallback.
int ToIntOr(const std::string& text, int fallback)
{
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Whether the desktop knows a program that opens JPEG pictures: a default
// or an added association in the user's or the system's lists.
bool HasJpegOpener()
{
    QStringList files;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << dir + "/mimeapps.list";
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files << dir + "/mimeapps.list" << dir + "/mimeinfo.cache" << dir + "/defaults.list";
    for (const QString& name : files) {
        QFile file(name);
        // A list that is missing or can't be read is passed over, since few desktops have all of
        // them.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            // "image/jpeg=" is 11 characters long, so a line of just that length names no program
            // and does not count.
            if (line.startsWith("image/jpeg=") && line.size() > 11)
                return true;
        }
    }
    return false;
}

} // namespace

bool TMainForm::Closing() { return g_closing; }
bool TMainForm::CloseRequested() { return g_closeRequested; }
void TMainForm::SetClosing(bool on) { g_closing = on; }
void TMainForm::SetCloseRequested(bool on) { g_closeRequested = on; }

// Both books are made before FormCreate, which links the page view to the main one. The secondary
// windows come last because they are handed this window and need it built.
TMainForm::TMainForm(std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("MainForm"));
    platform::keepModalWindowsInFront();
    platform::watchMenuEntryLetters();
    g_closing = false;
    platform::installDialogKeyboard();
    platform::fitDialogsToScreen();
    platform::installKeyboardMenu();
    platform::retellPointerAfterBoxesAndDrags();
    g_closeRequested = false;
    m_mainNXHset = std::make_unique<TNXHset>();
    m_mainNXHset->MaxCacheImg = 60;
    m_mainNXHset->SetUndoDeep(20);
    // A book open here for editing keeps other editors off it.
    m_mainNXHset->SetEditLocking(true);
    // The second book holds the component library. It stays empty until the first showing, when
    // LoadComponentLibrary reads or creates its file.
    m_libNXHset = std::make_unique<TNXHset>();
    m_libNXHset->MaxCacheImg = 20;
    m_libNXHset->SetUndoDeep(0);
    FormCreate();
    new TSecondaryWindows(*this);
}

TMainForm::~TMainForm()
{
    // The book outlives this body, so its callback is cut before anything is taken down; a late
    // undo change would otherwise call into a window that is half gone.
    if (m_mainNXHset)
        m_mainNXHset->OnUndoStepsChanged = nullptr;
    FormDestroy();
    // These timers belong to the shared timer, which is not part of this window. Some of their
    // callbacks hold this window's pointer and must not fire after it is gone.
    for (TKoSingleTimer* timer : {m_startTimer, m_neverTimer, m_rulerTimer, m_layoutTimer, m_splashTimer})
        Ko100Timer().RemoveTimer(timer);
    // The page view lets go of the book before the book goes.
    if (m_editor) {
        m_editor->SetMainPageNumber(-1);
        m_editor->SetLinkedNXHset(nullptr);
        // The view is deleted by hand although its parent panel would do it. Members such as the
        // two books are destroyed before QMainWindow deletes its child widgets, so a view left to
        // its parent would still stand when its book was gone. Deleting it also takes it off the
        // parent's list, so it is not deleted twice.
        delete m_editor;
        m_editor = nullptr;
    }
}

// Sets up five timers on the shared one, and switches on only the splash timer. The start and
// layout timers are started at the end of FormShow. The callbacks switch their own timer off
// again, directly or through the method they call, so they act once for each start.
void TMainForm::CreateTimers()
{
    TKo100Timer& shared = Ko100Timer();
    m_startTimer = shared.AddTimer();
    m_startTimer->SetInterval(300);
    m_startTimer->SetOnTimer([this](TKoSingleTimer*) { RunDeferredStartAction(); });
    m_neverTimer = shared.AddTimer();
    m_neverTimer->SetInterval(3000);
    m_neverTimer->SetOnTimer([](TKoSingleTimer* t) { t->SetEnabled(false); });
    m_rulerTimer = shared.AddTimer();
    m_rulerTimer->SetInterval(100);
    m_rulerTimer->SetOnTimer([](TKoSingleTimer* t) {
        if (!g_closing)
            t->SetEnabled(false);
    });
    m_layoutTimer = shared.AddTimer();
    m_layoutTimer->SetInterval(30);
    m_layoutTimer->SetOnTimer([](TKoSingleTimer* t) { t->SetEnabled(false); });
    m_splashTimer = shared.AddTimer();
    // This holds only during creation: FormCreate sets 1500 ms further down.
    m_splashTimer->SetInterval(2000);
    m_splashTimer->SetOnTimer([this](TKoSingleTimer*) { CloseSplash(); });
    m_splashTimer->SetEnabled(true);
    shared.SetEnabled(true);
}

// The order of the steps matters. Commands, menus and toolbars are looked up by name through Item,
// Menu and m_toolbars, and most results are used at once, so the Build calls must come before the
// first lookup. The Connect calls near the end need the editor, the timers and the speller already
// made.
void TMainForm::FormCreate()
{
    InstallApplicationHintWindow();
    // The field controls on pages take their sizes from this window's font.
    TFormLayoutValues::SetFromWidget(*this);
    BuildMenus();
    BuildToolbars();
    new platform::TToolbarOverflowKeys(this);
    BuildPopups();
    BuildStatusBar();
    for (const char* name : {"Imagemapfloating1", "Tablefloating1", "Textfloating1"})
        Item(name)->setVisible(false);

    // The window's position (not its size) as the user left it, its title
    // bar on a screen (the screen it stood on may have gone since); once
    // framed, the frame stands there whole on the screen.
    {
        // ReadRegString answers "notfound" for a missing value. Without a Left value the window is
        // not placed at all. A Top that is not a number falls back to the present one, so Left
        // "120" with Top "notfound" gives the corner (120, y()).
        const std::string key = SettingsKey() + "forms\\MainForm";
        const std::string left = ReadRegString(key, "Left");
        const std::string top = ReadRegString(key, "Top");
        if (left != "notfound" && !left.empty() && !top.empty())
            platform::placeMainWindow(this, platform::ReachableCorner(QPoint(ToIntOr(left, x()), ToIntOr(top, y()))));
        setMinimumSize(100, 100);
    }

    CreateTimers();

    // The client area: ruler, left border strip and the page view.
    m_clientPanel = new QWidget(this);
    m_clientPanel->setObjectName(QStringLiteral("PanelSottoInsiemeCornici"));
    auto* layout = new QVBoxLayout(m_clientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_ruler = new TKoRuler(m_clientPanel);
    m_ruler->setObjectName(QStringLiteral("Ruler"));
    m_ruler->setVisible(false);
    layout->addWidget(m_ruler);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_leftBorder = new TKoPanel(m_clientPanel);
    m_leftBorder->setObjectName(QStringLiteral("PanelBordo"));
    m_leftBorder->setVisible(ReadOption("BordoSx") == "1");
    m_leftBorder->setFixedWidth(12);
    row->addWidget(m_leftBorder);
    m_editor = new TInsiemeCornici(m_clientPanel);
    m_editor->setObjectName(QStringLiteral("Editor"));
    // The view gets a bare pointer; the window keeps the book, and the destructor unlinks the view
    // before the book goes.
    m_editor->SetLinkedNXHset(m_mainNXHset.get());
    m_editor->SetSaveOnExit(true);
    m_editor->SetAnimated(true);
    m_editor->SetReadOnly(false);
    m_editor->SetShowNested(true);
    m_editor->SetPageSetupDialog(CreateMainPageSetup(this));
    m_editor->SetAutoJump(false);
    m_editor->SetActivePreview(true);
    m_editor->OnDoLink = [this](QObject* sender, QObject* obj, TNXHoggetto* object) { EditorDoLink(sender, obj, object); };
    row->addWidget(m_editor, 1);
    layout->addLayout(row, 1);
    m_listBox = new QListWidget(m_clientPanel);
    m_listBox->setObjectName(QStringLiteral("ListBox1"));
    m_listBox->setVisible(false);

    m_editor->SetHintMoveToCreate("Mueva esto para crear marcos");
    m_helpViewer = false;

    ConfigureMenus();

    // The floating commands borrow the text of the plain ones, so a command named "Tabla" would
    // give "Tabla (flotante)". The texts are copied once, here; a later change to the plain
    // command does not follow.
    Item("Imagemapfloating1")->setText(Item("Immagine1")->text() + " (" + "flotante" + ")");
    Item("Tablefloating1")->setText(Item("Tabella1")->text() + " (" + "flotante" + ")");
    Item("Sfondo2")->setText(Item("Sfondo1")->text());
    Item("Primopiano2")->setText(Item("PrimoPiano1")->text());

    m_splashTimer->SetInterval(1500);

    CommandReady = true;
    SaveReminderAllowed = true;
    // AppActivate copies this value into SaveReminderAllowed. The first activation has no
    // deactivation before it, so there must be something to restore.
    m_rememberedReminder = true;
    // Never below 3: a missing or unreadable option gives 3, "1" gives 3 as well, and "8" gives 8.
    m_formLimit = std::max(3, ToIntOr(ReadOption("FormLim"), 3));

    LastAnchorNumber = -1;
    LastSaveSucceeded = false;

    // Only an explicit "0" restores the saved layout; an empty option leaves the built one.
    // restoreState finds toolbars by object name, so they must exist by now, and it changes
    // nothing when the saved version differs from kToolbarLayoutVersion.
    if (ReadOption("NotSaveTool") == "0") {
        const std::string state = ReadRegString(SettingsKey() + "toolbar", "State");
        if (state != "notfound" && !state.empty())
            restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)), kToolbarLayoutVersion);
    }

    // A failed write is passed over, since the start can go on without it: the read below uses the
    // same 1034 as its fallback, so the speller gets that language either way.
    try {
        if (ReadSetting("orto", "lang").empty())
            WriteSetting("orto", "lang", "1034");
    } catch (const std::exception&) {
    }
    // The speller takes the language of the settings; the first showing
    // opens it.
    m_spellChecker = std::make_unique<TKoHunspellChecker>();
    m_spellChecker->DialogOwner = this;
    {
        const int language = ToIntOr(ReadSetting("orto", "lang"), 1034);
        m_spellChecker->SetLanguage(language);
    }
    LoadSpellOptions();

    SetQuestionCaption("Tomescribe");

    if (CheckResourcesLimit(false, 0))
        WriteOption("skinf", "");

    setCentralWidget(m_clientPanel);

    // A missing option leaves folder monitoring off (0) but drive suppression on (1).
    m_folderMonitor = ToIntOr(ReadOption("FolderMonitor"), 0);
    m_suppressDrive = ToIntOr(ReadOption("SuppressDrive"), 1);

    platform::makeFolderPath(FrameTemplates::UserFolder());

    m_lastFileName.clear();
    m_recentFiles.clear();

    // Passing this window as the context ends the connection when the window is destroyed, so the
    // lambda can't run on a dead one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // While the presentation window is up, the program's activation is
        // its own.
        if (auto* demo = findChild<TFdemo*>(); demo && demo->isVisible())
            return;
        if (state == Qt::ApplicationActive)
            AppActivate();
        else
            AppDeActivate();
    });

    SetCurrentFile("Sin Título");

    WriteFirstRunPublishing();

    // Comes after restoreState, which may have brought back editing toolbars that were visible
    // when the layout was saved. The window starts outside an editing session, so they are put
    // away again.
    HideEditToolbars();
    EditSession = false;

    for (const char* name : {"RedoButton", "RedoDrop", "Precedente1"})
        Item(name)->setVisible(false);
    for (const char* name : {"BDBloc", "Vediquery1"})
        Item(name)->setVisible(false);

    EditSession = false;
    Menu("Inserisci2")->setTitle(Menu("Inserisci1")->title());
    // The download command is offered only when no program for JPEG pictures was found. The lists
    // are read once, at creation.
    Item("DownloadImageEditingSoftware1")->setVisible(!HasJpegOpener());

    // Made idle, and before the options are applied: SetSaveReminderInterval needs it to exist.
    // SaveReminderRunning can be asked earlier and then answers false.
    m_timerSave = new QTimer(this);
    m_timerSave->setObjectName(QStringLiteral("TimerSave"));
    connect(m_timerSave, &QTimer::timeout, this, [this] { TimerSaveTimer(); });

    ConnectLifecycleItems();
    ConnectFileItems();
    m_objectCommands = new TObjectCommands(*this);
    ConnectEditItems();
    ConnectEditorEvents();
    ConnectPrintItems();
    CreateContentsPanels();
    CreateCommandGroups();
    ConnectOptionItems();
    ApplyBookAndReminderOptions();
    ApplyViewOptions();
    LoadCursorSet();
    ConfigureHtmlExporter();
    ApplySkin();
    resize(800, 600);
}

TObjectCommands* TMainForm::ObjectCommands() const { return m_objectCommands.data(); }

// Writes one default configuration for each kind of publishing. numConfTot doubles as the mark
// that this was done: once it holds anything, the group is left alone and the user's own values
// survive. Configurations are numbered from 0 in subkeys, so a total of 1 with selection 0 points
// at "vortanet\0" or "ftpnet\0".
void TMainForm::WriteFirstRunPublishing()
{
    if (ReadSetting("vortanet", "numConfTot").empty()) {
        WriteSetting("vortanet", "numConfTot", "1");
        WriteSetting("vortanet", "numSelectedConf", "0");
        const std::string s = "vortanet\\0";
        WriteSetting(s, "directoryGet", ProgramFolder() + "_tmp_get/");
        WriteSetting(s, "vortaBaseDir", "/scripts/cgi-vorta/");
        WriteSetting(s, "vortaBaseDir2", "/scripts/cgi-vorta/");
        WriteSetting(s, "vortaCGI", "vortad.dll");
        WriteSetting(s, "vortaUpCGI", "vortaupd.dll");
        WriteSetting(s, "nomeConf", "DefaultNT");
        WriteSetting(s, "port", "80");
        WriteSetting(s, "sezione", "0");
        WriteSetting(s, "timeout", "30");
        WriteSetting(s, "user", "default");
        WriteSetting(s, "server", "www.servidor-ejemplo.invalid");
    }
    if (ReadSetting("ftpnet", "numConfTot").empty()) {
        WriteSetting("ftpnet", "numConfTot", "1");
        for (const char* name : {"numSelectedConf", "numSelectedConf0", "numSelectedConf1", "numSelectedConf2"})
            WriteSetting("ftpnet", name, "0");
        const std::string s = "ftpnet\\0";
        WriteSetting(s, "BaseDir", "/");
        WriteSetting(s, "nomeConf", "Default");
        WriteSetting(s, "port", "21");
        WriteSetting(s, "savePass", "0");
        WriteSetting(s, "timeout", "30");
        WriteSetting(s, "user", "anonymous");
        WriteSetting(s, "useScript", "0");
        WriteSetting(s, "server", "ftp.servidor-ejemplo.invalid");
    }
}

void TMainForm::HideEditToolbars()
{
    for (const char* name : {"ToolbarFormato", "ToolbarParag", "ToolbarEdit", "ToolBarImage", "ToolbarTable",
                             "ToolbarInserimenti", "ToolbarFloating"}) {
        // A name without a toolbar gives a null pointer and is passed over.
        if (TKoToolBar97* bar = m_toolbars[name]) {
            bar->setVisible(false);
            bar->SetDisabled(true);
        }
    }
    if (m_rowKeeper)
        m_rowKeeper->setVisible(false);
    if (m_ruler)
        m_ruler->setVisible(false);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns, and are not a first showing. The flag goes up before the call because FormShow can
    // open modal windows or call showNormal, and a further show event must not start it again.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

// Decides what the window opens with: the command line first, then the user's start options. Work
// that needs the open book, such as printing, is only noted in m_startAction and left to the start
// timer. The save reminder is held back until the book is chosen and the presentation is over.
void TMainForm::FormShow()
{
    TStartScreens* screens = StartScreens();
    if (screens && screens->SplashExists())
        screens->PrepareSplashForWindow();

    m_startAction = 0;
    SaveReminderAllowed = false;

    setAcceptDrops(true);
    Item("Help1")->setVisible(true);
    Item("Help1")->setShortcut(QKeySequence(Qt::Key_F1));
    Item("Esempi1")->setVisible(false);
    Item("Esempiineditor1")->setVisible(FileExists(ProgramFolder() + "es_nxh/index.nxh"));

    std::string fileToOpen;
    // Must run before a book is opened: it may switch to help viewer mode, which changes how the
    // book is opened and supplies a file of its own.
    ReadCommandLine(fileToOpen);

    if (m_args.empty()) {
        StartChoice();
    } else if (!fileToOpen.empty() && platform::pathExists(fileToOpen)) {
        // Anything of that name goes to the opener, which says what is
        // wrong with a folder or a pipe.
        OpenFileByExtension(fileToOpen, false);
    } else if (const std::string refusing = platform::folderRefusingPath(fileToOpen); !refusing.empty()) {
        // The file is there, behind a folder that refuses this user: that
        // is told, and no other book takes its place unasked.
        ShowWarning(platform::folderRefusalText(fileToOpen, refusing));
        NewBook();
    } else {
        // A file named that is not there is told before another book
        // takes its place.
        if (!fileToOpen.empty())
            ShowWarning("No se encontró el archivo: " + fileToOpen);
        // A start that gets here without a file name, as after a bare switch, is treated like one
        // with no arguments.
        StartChoice();
    }

    // A pending start action takes the tip window away and records "4"; with no action, the
    // autoHideTip option does the same and records "3". Otherwise the window stays and gets its
    // caption. The help viewer leaves it as it is unless an action is pending.
    if (screens && screens->TipsOpen()) {
        if (m_startAction != 0) {
            screens->FreeTips();
            WriteOption("TipPassed", "4");
        } else if (!m_helpViewer) {
            try {
                if (ReadOption("autoHideTip") == "1") {
                    screens->FreeTips();
                    WriteOption("TipPassed", "3");
                } else {
                    screens->SetTipsCaption("Tips");
                }
            } catch (const std::exception&) {
            }
        }
    }

    // Started even when no action is pending: RunDeferredStartAction then sets m_startAction to 7,
    // the value AppActivate and FormActivate wait for before they ask for a repaint.
    m_startTimer->Reset();
    m_startTimer->SetEnabled(true);

    if (!m_helpViewer && ReadOption("demoShown") != "1")
        ShowPresentation();

    SaveReminderAllowed = true;

    // The help viewer only reads, so it gets no recent files, component library or speller.
    if (!m_helpViewer) {
        LoadRecentMenu();
        LoadComponentLibrary();
        if (m_editor)
            m_editor->SetLinkedSpellChecker(m_spellChecker.get());
        StartSpelling();
    }
    // In the help viewer LoadRecentMenu did not run, so the separator would be left over an empty
    // list.
    if (m_recentFiles.empty())
        m_recentSeparator->setVisible(false);

    m_layoutTimer->Reset();
    m_layoutTimer->SetEnabled(true);
}

// Splits the arguments into a switch and a file name. Without a switch the name starts at the
// first argument, with one at the second, hence 1 and 2 for JoinParamsFrom. The switch loses its
// first character and is matched without regard to case, so "print" and "PRINT" both set action 1.
// An unknown switch sets nothing, but the file after it is still opened.
void TMainForm::ReadCommandLine(std::string& fileToOpen)
{
    fileToOpen.clear();
    if (m_args.empty())
        return;
    const std::string& first = m_args.front();
    if (IsSwitchArgument(first)) {
        fileToOpen = JoinParamsFrom(2, m_args);
        const std::string keyword = tome::text::asciiUpper(first.substr(1));
        if (keyword == "PRINT")
            m_startAction = 1;
        else if (keyword == "PVORTA")
            m_startAction = 2;
        else if (keyword == "PFTP")
            m_startAction = 3;
        else if (keyword == "INIT")
            ShowPresentation();
        else if (keyword == "HELP")
            EnterHelpViewerMode(fileToOpen);
    } else {
        fileToOpen = JoinParamsFrom(1, m_args);
    }
}

// Turns the window into a read-only viewer. It is called before the book is opened, so the lock is
// given up in time and reading the help doesn't keep editors off it. There is no way back: the
// hidden commands stay hidden for the life of the window.
void TMainForm::EnterHelpViewerMode(std::string& fileToOpen)
{
    m_helpViewer = true;
    m_mainNXHset->SetEditLocking(false);
    Item("Help1")->setVisible(true);
    Item("Help1")->setShortcut(QKeySequence(Qt::Key_F1));
    for (const char* name : {"Esempi1", "Esempiineditor1", "Mostrademo1", "EditButton", "BInternet"})
        Item(name)->setVisible(false);
    if (QToolBar* bar = Toolbar("ToolbarHistory"))
        bar->setVisible(false);
    // The search box is looked for by name first, so a second call adds no second box.
    if (QToolBar* bar = Toolbar("ToolbarFile"); bar && !bar->findChild<QLineEdit*>(QStringLiteral("QuickSearch"))) {
        auto* box = new QLineEdit(bar);
        box->setObjectName(QStringLiteral("QuickSearch"));
        bar->addWidget(box);
        if (m_searchCommands)
            m_searchCommands->AttachQuickSearch(box);
    }
    // A help start without a file shows the examples index; the caller then opens it like any file
    // named on the command line.
    if (fileToOpen.empty())
        fileToOpen = ProgramFolder() + "es_nxh/index.nxh";
    // A maximised window has to return to normal size before it can be moved. The shift of 20
    // pixels is counted from the place FormCreate gave it.
    if (isMaximized())
        showNormal();
    move(x() + 20, y() + 20);

    for (const char* name : {"EditMenu", "Inserisci1", "Inserisci2", "Formato1", "Ipertesto1", "Internet1", "Opzioni1"})
        if (QMenu* menu = Menu(name))
            menu->menuAction()->setVisible(false);
    for (const char* name : {"Collegamentospecialevelocea5", "Mostrademo1", "Esempi1", "Esempiineditor1",
                             "LealtreversionidiVorta1", "Nuovoda1", "FileNewItem", "Esporta1", "ToolbarSep9711"})
        Item(name)->setVisible(false);
    if (QMenu* menu = Menu("Collegamentospecialevelocea1"))
        menu->menuAction()->setVisible(false);
    m_editor->SetReadOnly(true);
}

// Reads slots 0 to 4 and skips empty ones, so places in m_recentFiles need not match slot numbers:
// with slots 0 and 2 filled, the list has entries 0 and 1. Entries are added without clearing the
// list, so this is to be called once. The plain path is kept beside the action, because the
// action's text has gone through PlainMenuText.
void TMainForm::LoadRecentMenu()
{
    for (int i = 0; i < 5; ++i) {
        const std::string file = ReadSetting("RecentFile", std::to_string(i));
        if (file.empty())
            continue;
        auto* item = new QAction(PlainMenuText(file), m_fileMenu);
        connect(item, &QAction::triggered, this, [this, item] { RecentFileClick(item); });
        m_fileMenu->addAction(item);
        m_recentFiles.push_back({file, item});
    }
    m_recentLoaded = true;
    m_recentSeparator->setVisible(!m_recentFiles.empty());
}

std::vector<std::string> TMainForm::RecentFiles() const
{
    std::vector<std::string> files;
    for (const TRecentFile& entry : m_recentFiles)
        files.push_back(entry.file);
    return files;
}

// Tries in turn the new-book dialog, the last file and a blank book. The main book is reset first,
// so the dialog opens over an empty one.
void TMainForm::StartChoice()
{
    m_mainNXHset->NewBook();
    if (ReadOption("NuovoDa") == "1" && !m_helpViewer) {
        // Left without OK, the start goes on with the last file.
        std::string file;
        // True with an empty file name means OK was pressed for a plain new book.
        if (ChooseNewBook(file)) {
            if (file.empty())
                NewBook();
            else
                OpenBook(file, true);
            return;
        }
    }
    std::string last = ReadOption("LastFile");
    // A last file that has gone is dropped without a word, unlike one named on the command line,
    // which the user asked for.
    if (!FileExists(last))
        last.clear();
    if (!last.empty() && ReadOption("AtStartBlank") != "1") {
        OpenFileByExtension(last, false);
        return;
    }
    NewBook();
}

// Carries out m_startAction once and sets it to 7, meaning nothing is pending. The timer goes off
// first, so it can't fire again while a command is still at work, and the save reminder waits
// until the command is over.
void TMainForm::RunDeferredStartAction()
{
    m_startTimer->SetEnabled(false);
    SaveReminderAllowed = false;
    try {
        switch (m_startAction) {
        case 1:
            FilePrint();
            break;
        // Not a start action but the repaint asked for by AppActivate and FormActivate, which
        // borrow this timer.
        case 6:
            m_editor->InvalidatePages();
            break;
        case 9:
            ShowChapterTreePage();
            break;
        default:
            // 2 and 3 publishing: their commands take no action here.
            break;
        }
    } catch (...) {
        // The same ending as below, done before the exception goes on, so a failed command doesn't
        // leave the reminder off or the action pending.
        m_startAction = 7;
        SaveReminderAllowed = true;
        throw;
    }
    m_startAction = 7;
    SaveReminderAllowed = true;
}

void TMainForm::CloseSplash()
{
    m_splashTimer->SetEnabled(false);
    if (TStartScreens* screens = StartScreens(); screens && screens->SplashExists())
        screens->FreeSplash();
}

void TMainForm::LoadComponentLibrary()
{
    std::string file = ReadOption("DefaultLib");
    // The option must end in ".cus", in any case, or the default library is used. The length is
    // tested first because size() - 4 would wrap round for a shorter name and make substr throw.
    if (asciiLower(file).size() < 4 || asciiLower(file).substr(asciiLower(file).size() - 4) != ".cus")
        file = ProgramFolder() + "Custom/default.cus";
    if (FileExists(file)) {
        m_libNXHset->SetNXHFileName(file);
    } else {
        // A library file that is not there is created blank at that path, so later starts find it.
        // Its folder has to exist before the save.
        m_libNXHset->NewBook();
        platform::makeFolderPath(S(QFileInfo(qs(file)).absolutePath()));
        SaveBook(*m_libNXHset, file, 2, false);
    }
}

// Builds the window title, and outside the help viewer also remembers the name.
// "/libros/viaje.nxh" gives "viaje.nxh - " followed by the program title and the web address. The
// viewer shows the book's own title instead, turned from the book's code page into UTF-8, and
// leaves m_currentFile alone.
void TMainForm::SetCurrentFile(const std::string& name)
{
    std::string caption;
    if (m_helpViewer) {
        const std::string title = m_mainNXHset->Header().Get(BookHdr::Title);
        caption = platform::CodePageToUtf8(title, platform::CodePageOfCharSet(m_mainNXHset->GetFontCharSet()))
                  + " - (" + ProgramTitle() + ")";
    } else {
        m_currentFile = name;
        const auto slash = name.rfind('/');
        caption = slash == std::string::npos ? name : name.substr(slash + 1);
        const std::string examples = asciiLower(ProgramFolder() + "es_nxh/");
        // Searching backwards from position 0 can match only there, so this asks whether the name
        // starts with the examples folder.
        if (asciiLower(name).rfind(examples, 0) == 0)
            caption += std::string(" ") + "[ejemplo]";
        caption += " - " + ProgramTitle();
    }
    caption += std::string(" ") + "- " + kProductWebAddress + " " + "- ";
    setWindowTitle(qs(caption));
}

void TMainForm::ShowPresentation()
{
    // The earlier value is put back at the end rather than plain true, because during the start
    // the reminder is already off and must stay so.
    const bool before = SaveReminderAllowed;
    SaveReminderAllowed = false;
    const std::string book = ProgramFolder() + "es_nxh/demoTSC.nxh";
    if (!FileExists(book)) {
        ShowWarning("No se encontró el archivo: " + book);
    } else {
        try {
            // The presentation window shows the book in a book of its own;
            // the book being edited stays as it is.
            TFdemo* demo = findChild<TFdemo*>();
            // Owns the window only when it was made here; one found among the children is used and
            // left alone. The application state handler finds the window through the same
            // findChild.
            std::unique_ptr<TFdemo> made;
            if (!demo) {
                made = std::make_unique<TFdemo>(*this, this);
                DialogFactories::KeepOpeningSize(*made);
                demo = made.get();
            }
            if (demo->LoadBook(book)) {
                demo->Preview->ShowCoverPage();
                demo->exec();
            }
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    }
    if (ReadOption("demoshown") != "1")
        ShowInfo("Oprimir F1, luego hacer click en Tutorials, si se necesita ayuda para un arranque rápido.\r\n"
                 "El manual completo en PDF está en la carpeta del programa.");
    // Written even when the book was missing or failed to load, so the next start doesn't repeat
    // the attempt.
    WriteOption("demoShown", "1");
    SaveReminderAllowed = before;
}

// Takes minutes and sets milliseconds: 10 becomes 600000. Zero or less turns the reminder off, and
// a new interval starts counting from now.
void TMainForm::SetSaveReminderInterval(int minutes)
{
    if (minutes <= 0) {
        m_timerSave->stop();
        return;
    }
    m_timerSave->start(minutes * 60 * 1000);
}

bool TMainForm::WordImportAvailable() const { return OfficeConversionAvailable(); }

bool TMainForm::SaveReminderRunning() const { return m_timerSave && m_timerSave->isActive(); }

void TMainForm::TimerSaveTimer()
{
    // A tick at a bad moment is just skipped; the timer runs on and the next tick tries again.
    if (m_helpViewer || !SaveReminderAllowed)
        return;
    const int interval = m_timerSave->interval();
    // Stopped while the question is open, so no second one can appear over it. The next interval
    // then counts from the answer, not from the question.
    m_timerSave->stop();
    if (IsModified() && AskYesNo("Otra advertencia: ¿Quiere guardar?") == idYes)
        SaveAll();
    m_timerSave->start(interval);
}

void TMainForm::AppActivate()
{
    if (g_closing)
        return;
    try {
        if (m_editor)
            m_editor->Refocus();
        // For screens of 8 bits or fewer, where pages are repainted after activation. Action 7
        // shows that the start is over, so a pending start action is never overwritten.
        if (isVisible() && m_startAction == 7 && !m_startTimer->Enabled() && QApplication::primaryScreen()
            && QApplication::primaryScreen()->depth() <= 8) {
            m_startAction = 6;
            m_startTimer->Reset();
            m_startTimer->SetEnabled(true);
        }
    } catch (const std::exception&) {
    }
    SaveReminderAllowed = m_rememberedReminder;
}

// Remembers whether the reminder was allowed and turns it off, so no question comes up while the
// user is in another program. AppActivate puts the value back.
void TMainForm::AppDeActivate()
{
    if (g_closing)
        return;
    ShowStatusSimple(QStringLiteral("Background..."));
    m_rememberedReminder = SaveReminderAllowed;
    SaveReminderAllowed = false;
}

void TMainForm::AppShowHint()
{
    // Hints arrive as status tips (event below).
}

// Status tips end here: returning true keeps QMainWindow from showing them in its own way. A tip
// replaces the panels and an empty one brings them back; the help viewer shows the panels for
// both. Other events go on to the base class.
bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        if (g_closing)
            return true;
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty() && !m_helpViewer)
            ShowStatusSimple(tip);
        else
            ShowStatusPanels();
        return true;
    }
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

// Makes the same test as AppActivate, and both may run for one activation. The first to pass sets
// the action to 6, so the second no longer sees 7 and only one repaint is asked for.
void TMainForm::FormActivate()
{
    if (g_closing || !m_editor)
        return;
    m_editor->Refocus();
    if (QApplication::primaryScreen() && QApplication::primaryScreen()->depth() <= 8 && m_startAction == 7
        && !m_startTimer->Enabled()) {
        // Pages are painted again a moment later to realise their palettes.
        m_startAction = 6;
        m_startTimer->Reset();
        m_startTimer->SetEnabled(true);
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        SampleSystemColors();
    // Not followed while closing, so m_lastWindowState keeps the state the window had before that.
    if (event->type() == QEvent::WindowStateChange && !g_closing) {
        const int state = static_cast<int>(windowState());
        if (state != m_lastWindowState)
            m_lastWindowState = state;
    }
}
