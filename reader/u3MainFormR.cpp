// The reading main window: creation, first showing, closing, activation and
// dropped files.
#include "reader/u3MainFormR.h"
#include "reader/uReaderSearch.h"
#include "reader/uReaderSecondaryWindows.h"

#include "reader/uReaderMedia.h"
#include "reader/uReaderStart.h"

#include "book/uNXHoggetto.h"
#include "convert/PageSetup.h"
#include "book/uNXHorderedTree.h"
#include "book/uPagePasswords.h"
#include "book/uNXHset.h"
#include "foundation/uProgramWindows.h"
#include "foundation/KoTimer.h"
#include "foundation/WKoSplit.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHCornice.h"
#include "platform/MenuBarLetters.h"
#include "platform/ModalFront.h"
#include "platform/PointerRetell.h"

#include "platform/DialogKeyboard.h"
#include "platform/ScreenFit.h"
#include "platform/KeyboardMenu.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QUrl>

#include <charconv>

namespace {

int ScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

// A panel width option: used when above 10 and below the screen width - 100.
int PanelWidth(const char* option)
{
    const int w = ReadOptionNumber(option, 200);
    return w > 10 && w < ScreenWidth() - 100 ? w : 200;
}

} // namespace

const char* TMainForm::PromotionalText()
{
    return "Cree sus propios ebooks con Tomescribe: visite el sitio web de Brightmoor";
}

TMainForm::TMainForm(const TReaderSwitches& switches, std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), m_book(std::make_unique<TNXHset>()), m_args(std::move(args))
{
    // 1. Creating; the designed top is kept for the first layout pass.
    m_creating = true;
    setObjectName(QStringLiteral("MainForm"));
    platform::keepModalWindowsInFront();
    platform::watchMenuEntryLetters();
    platform::installDialogKeyboard();
    platform::fitDialogsToScreen();
    platform::installKeyboardMenu();
    platform::retellPointerAfterBoxesAndDrags();
    setWindowTitle(QStringLiteral("Brightmoor - cargando"));
    resize(554, 407);
    m_savedTop = y();
    // Media on pages take the reading program's control.
    RegisterReaderMedia();
    // The field controls on pages take their sizes from this window's font.
    TFormLayoutValues::SetFromWidget(*this);
    m_brochure = switches.brochure;

    // 3. Flags.
    m_firstShowAllowed = true;

    // 5 and 7. The question boxes take the application title.
    SetQuestionCaption(QApplication::applicationDisplayName().toStdString());
    WriteOption("skin", "0");

    // The client area: remarks memo | splitter | chapter tree | splitter | page view.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("PanelSottoInsiemeCornici"));
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_memo = new QPlainTextEdit(m_panel);
    m_memo->setObjectName(QStringLiteral("RemarksMemo"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFixedWidth(PanelWidth("WRemark"));
    m_memo->hide();
    // Tab, with or without Ctrl, moves on from the memo as from every
    // other field: a remark holds no tab characters.
    m_memo->setTabChangesFocus(true);
    m_memo->installEventFilter(this); // entering it touches the remark
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingRemark)
            m_remarkTouched = true;
    });
    m_memoSplit = new TWKoSplit(m_panel);
    m_memoSplit->setObjectName(QStringLiteral("RemarksSplit"));
    m_memoSplit->setFixedWidth(3);
    m_memoSplit->SetTargetControl(m_memo);
    m_memoSplit->hide();

    m_tree = new TNXHorderedTree(m_panel);
    m_tree->setObjectName(QStringLiteral("ChapterTree"));
    m_tree->setFixedWidth(PanelWidth("WTree"));
    m_tree->SetLinkedNXHset(m_book.get());
    m_tree->SetEditable(false);
    m_tree->SetLeftMouseSelect(false);
    m_tree->setDragEnabled(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab reaches the remarks before the tree on their right.
    QWidget::setTabOrder(m_memo, m_tree);
    m_tree->hide();
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { ChapterTreeClick(); });
    m_tree->installEventFilter(this); // a released key other than Delete acts as a click
    m_treeSplit = new TWKoSplit(m_panel);
    m_treeSplit->setObjectName(QStringLiteral("TreeSplit"));
    m_treeSplit->setFixedWidth(3);
    m_treeSplit->SetTargetControl(m_tree);
    m_treeSplit->hide();

    Editor = new TInsiemeCornici(m_panel);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->SetSaveOnExit(false);
    Editor->SetLinkedNXHset(m_book.get());
    Editor->SetReadOnly(true);
    Editor->SetPageSetupDialog(CreateMainPageSetup(this));
    // Every link comes to the window, which follows it itself.
    Editor->SetAutoJump(false);
    Editor->SetActivePreview(true);
    Editor->OnDoLink = [this](QObject* sender, QObject* obj, TNXHoggetto* object) { EditorDoLink(sender, obj, object); };
    Editor->OnPageChanging = [this](QObject*) { SaveRemark(); };
    Editor->OnPageChanged = [this](QObject*) { EditorPageChanged(); };
    Editor->OnDropFile = [this](QObject*, const QStringList& files, QObject*) { EditorDropFile(files); };

    row->addWidget(m_memo);
    row->addWidget(m_memoSplit);
    row->addWidget(m_tree);
    row->addWidget(m_treeSplit);
    row->addWidget(Editor, 1);
    setCentralWidget(m_panel);

    // Status bar: panel 0 empty, panel 1 width 30, panel 2 the promotional
    // text. A simple text (a hint, the end of a search) takes the whole bar:
    // the panels step aside while it shows.
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_panels[1]->setFixedWidth(30);
    setStatusBar(bar);

    BuildMenus();
    BuildToolbars();
    BuildPopups();
    ConnectCommands();
    ConnectAboutItems();
    m_search = new TReaderSearch(*this);
    // Secondary windows; they follow the main book when it changes.
    m_windows = new TReaderSecondaryWindows(*this);
    m_book->OnBeforeNew = [this](TNXHset*) {
        if (m_windows)
            m_windows->BeforeMainBookChange();
    };
    m_book->OnAfterNew = [this](TNXHset*) {
        if (m_windows)
            m_windows->AfterMainBookChange();
    };
    if (m_quickSearch)
        m_search->AttachQuickSearch(m_quickSearch);
    // Protected pages ask the reader for their passwords.
    BookServices::SetPasswords(&m_passwords);

    // 6. Timers of the shared 100 ms timer.
    TKo100Timer& shared = Ko100Timer();
    m_selectionTimer = shared.AddTimer();
    m_selectionTimer->SetInterval(300);
    m_selectionTimer->SetOnTimer([this](TKoSingleTimer*) { SelectionTimerFired(); });
    m_layoutTimer = shared.AddTimer();
    m_layoutTimer->SetInterval(50);
    m_layoutTimer->SetOnTimer([this](TKoSingleTimer*) { LayoutTimerFired(); });
    m_splashTimer = shared.AddTimer();
    m_splashTimer->SetInterval(1000);
    m_splashTimer->SetOnTimer([this](TKoSingleTimer*) { SplashTimerFired(); });
    m_splashTimer->SetEnabled(true);
    shared.SetEnabled(true);

    // 9. The book's image cache size.
    if (!ReadOption("maxCacheImg").empty()) {
        const int cache = ReadOptionNumber("maxCacheImg", -1);
        if (cache >= 0)
            m_book->MaxCacheImg = cache;
    }

    // 10. Recent files.
    m_recent.Load();
    RebuildRecentItems();

    // 14. Dropped files.
    setAcceptDrops(true);
    m_creating = false;
}

TMainForm::~TMainForm()
{
    // FormDestroy: the last file, the recent list; the view lets go of the book.
    WriteOption("LastFile", m_currentFile);
    WriteRegString("Software\\BM\\Vorta3.0rd\\toolbar", "state", saveState().toBase64().toStdString());
    m_recent.Save();
    // The secondary windows go before the view they show from.
    m_book->OnBeforeNew = nullptr;
    m_book->OnAfterNew = nullptr;
    delete m_windows;
    m_windows = nullptr;
    TKo100Timer& shared = Ko100Timer();
    for (TKoSingleTimer* timer : {m_selectionTimer, m_layoutTimer, m_splashTimer})
        shared.RemoveTimer(timer);
    if (m_tree)
        m_tree->SetLinkedNXHset(nullptr);
    if (Editor) {
        Editor->OnPageChanged = nullptr;
        Editor->ClearView();
        Editor->SetLinkedNXHset(nullptr);
    }
    delete m_splash.data();
    if (BookServices::Passwords() == &m_passwords)
        RegisterPagePasswords();
}

bool TMainForm::LayoutPending() const { return m_pendingMode != -1 || (m_layoutTimer && m_layoutTimer->Enabled()); }

void TMainForm::SetSplash(QWidget* splash) { m_splash = splash; }

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShowAllowed || m_firstShowDone)
        return;
    m_firstShowDone = true;
    FindAndOpenBook();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A layout pass still to come is dropped; the window closes as usual.
    m_layoutTimer->SetEnabled(false);
    m_pendingMode = -1;
    // 1. Placement in normal window state.
    if (windowState() == Qt::WindowNoState)
        SavePlacement();
    // 2. Passwords the book asks not to keep.
    if (TReaderPagePasswords::KeepsNothing(*m_book))
        Resetpasswords1Click(false);
    // 3. No page shown any more.
    Editor->SetMainPageNumber(-1);
    Editor->SetReadOnly(true);
    // 4. Closing; the panel widths.
    m_closing = true;
    if (m_memo->width() > 100)
        WriteOption("WRemark", std::to_string(m_memo->width()));
    if (m_tree->width() > 100)
        WriteOption("WTree", std::to_string(m_tree->width()));
    event->accept();
    // 5. The program ends with this window: the find window and the
    // secondary windows close with it.
    CloseOtherProgramWindows(this);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Editor && !m_layoutRunning)
        Editor->Refocus();
}

bool TMainForm::event(QEvent* event)
{
    // AppShowHint: a non-empty hint shows in the status bar alone.
    if (event->type() == QEvent::StatusTip && statusBar()) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(tip);
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo && event->type() == QEvent::FocusIn)
        m_remarkTouched = true;
    if (watched == m_memo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    if (watched == m_tree && event->type() == QEvent::FocusIn)
        m_treeKeyDown = 0;
    if (watched == m_tree && event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        m_treeKeyDown = static_cast<QKeyEvent*>(event)->key();
    if (watched == m_tree && event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool pressedHere = key == m_treeKeyDown;
        m_treeKeyDown = 0;
        if (pressedHere && key != Qt::Key_Delete)
            ChapterTreeClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    EditorDropFile(files);
}

void TMainForm::EditorDropFile(const QStringList& files)
{
    if (files.isEmpty())
        return;
    const QString first = files.first();
    if (first.toLower().endsWith(QStringLiteral(".nxh")))
        OpenBook(first.toStdString());
}

void TMainForm::SetStatusText(int panel, const QString& text)
{
    if (panel >= 0 && panel < 3 && m_panels[panel])
        m_panels[panel]->setText(text);
}
