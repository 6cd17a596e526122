/*
 * Drives a secondary window that shows book pages in its own read-only view. A caller applies a
 * window record, places the window if it is a popup, and then shows a target, which sets the
 * window kind, picks the book and moves the view to the page. Link clicks in the view come back
 * here and are followed in the view, passed to the dialog host or shown in another window of this
 * type. Page changes feed a history that buttons, menu and combo box step through. The view is
 * linked either to the main window's book or to the window's own, so it must let go before the own
 * book is emptied. Closing tears this down once, behind a flag, and then announces itself with a
 * queued signal.
 */
#include "dialogs/u3separatoF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/u3smallLinkF.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "foundation/uAImage.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uBookLinkOpen.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHbox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>

namespace {

using namespace SpecialLink;

// Uses the area left free by task bars and docks; with no primary screen it falls back to 1024 x
// 768, so callers get a usable rectangle either way.
QRect SeparatoScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Climbs the parent chain starting with the source itself, so a box or anything nested in one
// leads to the nearest box. A null source gives null.
TNXHbox* SeparatoBoxOf(QObject* source)
{
    for (QObject* o = source; o; o = o->parent())
        if (auto* box = qobject_cast<TNXHbox*>(o))
            return box;
    return nullptr;
}

// The same climb for the page that holds the source. Links without such a page, or with a null
// source, give null, which callers have to check.
TNXHpage* SeparatoPageOf(QObject* source)
{
    for (QObject* o = source; o; o = o->parent())
        if (auto* page = qobject_cast<TNXHpage*>(o))
            return page;
    return nullptr;
}

// Shared by the windows of the process and raised before use, so the first window is named
// popup00000001.
int g_separatoCount = 0;

} // namespace

// Example on a 1024 x 768 screen at 0,0 with a 300 x 200 window: a click at 900,700 first moves x
// to 850, but 850 + 300 passes the right edge, so x becomes 724. For y, 700 + 200 passes the
// bottom, so the window flips above the click, to 490.
QPoint PopupPlace(QPoint click, QSize window, const QRect& screen, int& height)
{
    height = window.height();
    int x = click.x();
    // The shift applies only when the result still lies right of the screen's left edge; a click
    // at x = 30 keeps its x.
    if (x > screen.left() + 50)
        x -= 50;
    if (x + window.width() > screen.left() + screen.width())
        x = screen.left() + screen.width() - window.width();
    // Tested after the right edge, so a window wider than the screen lines up on the left and
    // overhangs on the right.
    if (x < screen.left())
        x = screen.left();
    int y = click.y();
    // Flips the window above the click with a gap of 10 instead of sliding it up, which would
    // cover the clicked spot.
    if (y + height > screen.top() + screen.height())
        y -= height + 10;
    // A window taller than the screen ends up here after the flip, for a click on the screen. With
    // a height of 900 on 768 and a click at 700, y becomes -210, so the height is cut to 768 and y
    // set to the top.
    if (y < screen.top()) {
        if (height > screen.height())
            height = screen.height();
        y = screen.top();
    }
    return {x, y};
}

// The own book starts empty and the view borrows the main book if there is one. The view's
// callbacks are hooked near the end, so page changes during the setup do not reach
// PreviewPageChanged.
TFseparato::TFseparato(TInsiemeCornici* mainEditor, QWidget* parent)
    : QMainWindow(parent), m_mainEditor(mainEditor), m_book(std::make_unique<TNXHset>())
{
    setObjectName("Fseparato");
    setWindowTitle(QStringLiteral("Vorta"));
    m_sizeToApply = SeparatoScreen().size();
    // Room enough: five letters, at most eight hex digits for a 32-bit count and the terminator
    // make 14 characters.
    char name[24];
    std::snprintf(name, sizeof name, "popup%08x", static_cast<unsigned>(++g_separatoCount));
    m_name = name;

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(central);
    Panel1->setObjectName("Panel1");
    auto* dock = new QVBoxLayout(Panel1);
    dock->setContentsMargins(0, 0, 0, 0);
    ToolbarFile = new QToolBar(QStringLiteral("Principal"), Panel1);
    ToolbarFile->setObjectName("ToolbarFile");
    auto button = [&](const char* objectName, const QString& text) {
        auto* b = new QPushButton(text, ToolbarFile);
        b->setObjectName(objectName);
        b->setFlat(true);
        ToolbarFile->addWidget(b);
        return b;
    };
    BPrecedente = button("BPrecedente", QStringLiteral("Previo"));
    Bseguente = button("Bseguente", QString::fromUtf8("Próximo"));
    // The toolbar shows and hides its buttons through their actions.
    PrintButton = button("PrintButton", QStringLiteral("Imprimir"));
    // constLast() is the action of the button added just before, so this line has to follow its
    // creation directly. The separator goes with the button.
    ToolbarFile->actions().constLast()->setVisible(false);
    ToolbarFile->addSeparator()->setVisible(false);
    CoverButton = button("CoverButton", QStringLiteral("Tapa"));
    SummaryButton = button("SummaryButton", QStringLiteral("Contenidos"));
    CercaKeyButton = button("CercaKeyButton", QStringLiteral("Buscar por palabra clave"));
    // Again the action of the button just added, here the keyword search.
    ToolbarFile->actions().constLast()->setVisible(false);
    ToolbarHistory = new QToolBar(QString::fromUtf8("Páginas ya navegadas"), Panel1);
    ToolbarHistory->setObjectName("ToolbarHistory");
    HistoryCombo = new QComboBox(ToolbarHistory);
    HistoryCombo->setObjectName("HistoryCombo");
    HistoryCombo->setToolTip(QStringLiteral("URL"));
    HistoryCombo->setMinimumWidth(240);
    ToolbarHistory->addWidget(HistoryCombo);
    // Hidden until ApplyWindowData decides: a record shows it by its AddressBar field, the default
    // look shows it.
    ToolbarHistory->setVisible(false);
    dock->addWidget(ToolbarFile);
    dock->addWidget(ToolbarHistory);
    layout->addWidget(Panel1);
    Preview = new TInsiemeCornici(central);
    Preview->setObjectName("Preview");
    Preview->SetReadOnly(true);
    // Every link clicked in the view comes to the window (PreviewDoLink):
    // the view jumps nowhere by itself, so the page that holds the link is
    // still there while it is followed.
    Preview->SetAutoJump(false);
    layout->addWidget(Preview, 1);
    setCentralWidget(central);
    statusBar()->setObjectName("StatusBar");
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Archivo"));
    QAction* setup = file->addAction(QString::fromUtf8("Configuración de la im&presora..."), this,
                                     [] { DialogHost().PrinterSetup(); });
    setup->setObjectName("Impostastampante1");
    QAction* margins = file->addAction(QString::fromUtf8("Configuración de los &márgenes..."), this,
                                       [] { DialogHost().PageMargins(); });
    margins->setObjectName("Impostamargini1");
    // The window prints through the main window; its own print item stays hidden.
    QAction* print = file->addAction(QStringLiteral("&Imprimir..."), this, [] { DialogHost().FilePrint(); });
    print->setObjectName("FilePrintItem");
    print->setVisible(false);
    file->addSeparator();
    file->addAction(QStringLiteral("Salir"), this, [this] { close(); });
    QMenu* go = menuBar()->addMenu(QStringLiteral("&Ir"));
    // May pass -1 or an index past the end: GoToHistory ignores those, so the menu items need no
    // enabling and disabling like the buttons.
    go->addAction(QString::fromUtf8("Atrás"), this, [this] { GoToHistory(m_historyIndex - 1); });
    go->addAction(QStringLiteral("Adelante"), this, [this] { GoToHistory(m_historyIndex + 1); });
    go->addAction(QStringLiteral("Tapa"), this, [this] { Preview->ShowCoverPage(); });
    go->addAction(QStringLiteral("Contenidos"), this, [this] { Preview->ShowSummaryPage(); });

    if (TNXHset* book = MainBook())
        Preview->SetLinkedNXHset(book);
    OwnPalette = PaletteScreen();
    // A zeroed record stands until ApplyWindowData brings a real one. Resizable is set by hand,
    // because zero there means a fixed size.
    m_record = TWindowData::FromBytes(std::string(TWindowData::kSize, '\0'));
    m_record.Resizable = 1;

    connect(BPrecedente, &QPushButton::clicked, this, [this] { GoToHistory(m_historyIndex - 1); });
    connect(Bseguente, &QPushButton::clicked, this, [this] { GoToHistory(m_historyIndex + 1); });
    connect(CoverButton, &QPushButton::clicked, this, [this] { Preview->ShowCoverPage(); });
    connect(SummaryButton, &QPushButton::clicked, this, [this] { Preview->ShowSummaryPage(); });
    connect(CercaKeyButton, &QPushButton::clicked, this, [] { DialogHost().KeywordSearch(); });
    connect(HistoryCombo, &QComboBox::activated, this, [this](int index) {
        if (!m_historyBusy)
            GoToHistory(index);
    });
    Preview->OnPageChanged = [this](QObject*) { PreviewPageChanged(); };
    Preview->OnDoLink = [this](QObject*, QObject* source, TNXHoggetto* target) { PreviewDoLink(source, target); };
    UpdateHistoryButtons();
}

// The callbacks go first, so that clearing the view cannot call back into a window being
// destroyed. The view must release the book here: m_book is destroyed with the members, before the
// base class deletes the child widgets. Exceptions are swallowed, since one leaving a destructor
// would end the program.
TFseparato::~TFseparato()
{
    Preview->OnPageChanged = nullptr;
    Preview->OnDoLink = nullptr;
    try {
        Preview->ClearView();
        Preview->SetLinkedNXHset(nullptr);
        m_book->Clear();
    } catch (...) {
    }
}

// Null both without a main view and when that view has no book; callers handle the two cases
// alike.
TNXHset* TFseparato::MainBook() const { return m_mainEditor ? m_mainEditor->LinkedNXHset() : nullptr; }

// --- window data ------------------------------------------------------------------------

void TFseparato::ApplyWindowData(const std::string* record, const std::string& name)
{
    m_name = name;
    // Holds for a call without a record; a record read below replaces it with its own value.
    m_record.Resizable = 1;
    QWidget* main = m_mainEditor ? m_mainEditor->window() : nullptr;
    // The main window's size is the starting point, and a record with a size of its own overrides
    // it.
    if (main && main != this)
        m_sizeToApply = main->size();
    // Lifts the fixed size that an earlier call may have set. Without this, a reused window could
    // not take a new size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect screen = SeparatoScreen();
    if (record && !record->empty()) {
        m_record = TWindowData::FromBytes(*record);
        m_fullScreen = m_record.FullScreen != 0;
        // The window is hidden while its place and state change; ShowTarget brings it back. The
        // resizing and clamping at the end are skipped for full screen.
        if (m_fullScreen) {
            hide();
            move(screen.topLeft());
            m_sizeToApply = screen.size();
            setWindowState(Qt::WindowMaximized);
        } else {
            // A record without a position leaves the window where it is; the clamping below still
            // applies.
            if (m_record.PositionSet())
                move(m_record.Left, m_record.Top);
            if (m_record.SizeSet())
                m_sizeToApply = QSize(m_record.Width, m_record.Height);
            // Leaves the maximized state that an earlier full-screen record may have set on the
            // same window.
            if (windowState() & Qt::WindowMaximized) {
                hide();
                setWindowState(Qt::WindowNoState);
            }
        }
        // The panel holds both toolbars, so it has to be visible as soon as either one is wanted.
        Panel1->setVisible(m_record.AddressBar || m_record.Toolbar);
        ToolbarHistory->setVisible(m_record.AddressBar != 0);
        // m_kind is still the kind from the last ShowTarget: a reused popup keeps its menu hidden
        // here, while a new one loses it later in ApplyKind.
        menuBar()->setVisible(m_record.MenuBar != 0 && m_kind != Popup);
        statusBar()->setVisible(m_record.StatusBar != 0);
        ToolbarFile->setVisible(m_record.Toolbar != 0);
    } else {
        // The default look shows everything. ShowTarget comes after this call and may hide parts
        // again according to the kind.
        Panel1->setVisible(true);
        statusBar()->setVisible(true);
        ToolbarHistory->setVisible(true);
        ToolbarFile->setVisible(true);
        menuBar()->setVisible(true);
    }
    if (!m_fullScreen) {
        // The window stays on the screen.
        m_sizeToApply = m_sizeToApply.boundedTo(screen.size()).expandedTo(QSize(1, 1));
        resize(m_sizeToApply);
        QPoint at = pos();
        // The size was bounded to the screen first, so the upper limit cannot fall below the lower
        // one, which std::clamp requires. On a screen 1024 wide starting at 0, a window 800 wide
        // may have x from 0 to 224; a stored x of 500 becomes 224.
        at.setX(std::clamp(at.x(), screen.left(), screen.left() + screen.width() - m_sizeToApply.width()));
        at.setY(std::clamp(at.y(), screen.top(), screen.top() + screen.height() - m_sizeToApply.height()));
        move(at);
        // Comes last, because a fixed size would hold back the resize above.
        if (!Resizable())
            setFixedSize(m_sizeToApply);
    }
}

// Called by ShowTarget, so after ApplyWindowData: what a kind hides wins over what the record or
// the default look showed. KeepKind changes neither the kind nor the look.
void TFseparato::ApplyKind(int kind)
{
    if (kind == KeepKind)
        return;
    m_kind = kind;
    if (kind == Normal) {
        // Takes the main window's size, cut to the screen, unless the window is full screen.
        QWidget* main = m_mainEditor ? m_mainEditor->window() : nullptr;
        if (!m_fullScreen && main && main != this)
            resize(main->size().boundedTo(SeparatoScreen().size()));
    } else if (kind == NoToolbar) {
        Panel1->setVisible(false);
    } else if (kind == Popup) {
        Panel1->setVisible(false);
        menuBar()->setVisible(false);
        // Changing window flags hides a visible window in Qt; the show() later in ShowTarget is
        // needed to get it back.
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        // A click anywhere in it closes it, once the click has done its
        // part (a link it hit is followed first).
        QGuiApplication::instance()->installEventFilter(this);
    }
}

// A Normal window does not answer to its own name; for that kind only the frames in its view are
// searched. The other two kinds are tried as a window first, then by frame.
QObject* TFseparato::FindTargetByName(const std::string& name)
{
    // A closing window is about to be freed by its receiver, so it must not be handed out as a
    // target any more.
    if (m_closing)
        return nullptr;
    if ((m_kind == NoToolbar || m_kind == Popup) && QString::fromStdString(m_name).compare(
                                                        QString::fromStdString(name), Qt::CaseInsensitive) == 0)
        return this;
    return Preview->FindFrame(name);
}

// True means the view is linked to the wanted book. When opening another book fails, the view goes
// back to the main book, which may be null, and the result is false.
bool TFseparato::LoadBook(const std::string& file)
{
    TNXHset* main = MainBook();
    // A view without a book takes the main one before the comparisons, so a link into the main
    // book needs no loading.
    if (!Preview->LinkedNXHset() && main)
        Preview->SetLinkedNXHset(main);
    TNXHset* shown = Preview->LinkedNXHset();
    // The wanted book is already shown: returning before ClearView keeps the current page on
    // display.
    if (shown && SameFile(shown->NXHFileName(), file))
        return true;
    // Going back to the main book empties the own one, which is no longer needed. The view drops
    // its pages before that.
    if (main && SameFile(main->NXHFileName(), file)) {
        Preview->ClearView();
        m_book->Clear();
        Preview->SetLinkedNXHset(main);
        return true;
    }
    // Another book opens only as an existing book file, read-only.
    if (!IsBookFile(file)) {
        ShowError(LinkTexts::NotFound(file));
        return false;
    }
    // The view is cleared and unlinked before the own book changes file, as it may be showing that
    // very book. It is linked again only once the file has been accepted.
    try {
        Preview->ClearView();
        Preview->SetLinkedNXHset(nullptr);
        if (!m_book->SetNXHFileName(file)) {
            Preview->SetLinkedNXHset(main);
            return false;
        }
        Preview->SetLinkedNXHset(m_book.get());
    } catch (const std::exception&) {
        // Puts the view back on the main book, so that it is not left on a book whose opening
        // broke off.
        Preview->SetLinkedNXHset(main);
        ShowInfo("Chiudere le altre finestre attive e riprovare!");
        return false;
    }
    return true;
}

// The current book serves as the base for the link, and LoadBook is handed over as the way to
// switch to another file. Without any book the link does nothing. History entries are opened this
// way as well.
void TFseparato::OpenBookLink(const std::string& link)
{
    TNXHset* book = Preview->LinkedNXHset() ? Preview->LinkedNXHset() : MainBook();
    if (book)
        OpenBookLinkInView(*Preview, *book, link, [this](const std::string& file) { return LoadBook(file); });
}

// A null frame, or one that belongs to another view, means the whole window; a frame of this view
// changes only that frame. The result is true on every path, also when nothing could be shown.
bool TFseparato::ShowTarget(QObject* frame, TNXHoggetto* target, int32_t anchor, int kind, int appear)
{
    if (!m_front)
        m_front = std::make_unique<TOwnedTimer>(500, [this] { FrontTick(); });
    // Forgets the anchor of the previous target, which the front timer would otherwise jump to on
    // the new page.
    m_pendingAnchor = -1;
    ApplyKind(kind);
    auto* ownFrame = dynamic_cast<TNXHFrame*>(frame);
    if (!ownFrame || ownFrame->View() != Preview) {
        Preview->SetShowNested(appear == 1);
        if (target && target->IsPage()) {
            TNXHset* book = target->Owner();
            // After a failed load the view is back on the main book, so the target's index makes
            // sense only if the target belongs to that book.
            if (book && !LoadBook(book->NXHFileName()) && book != MainBook())
                return true;
            // The position is read before the window is shown and set again afterwards, so the
            // place chosen by the record or by PlacePopupAtClick survives.
            const QPoint at = pos();
            Preview->SetMainPageNumber(target->Index());
            // Kept for FrontTick, which repeats the jump once the window is on the screen.
            m_pendingAnchor = anchor;
            if (anchor >= 0)
                Preview->GoToAnchor(anchor);
            show();
            raise();
            if (!m_fullScreen)
                move(at);
        } else if (target && target->Type() == T(TOggettiHel::internetLink)) {
            if (target->IsBookLink()) {
                OpenBookLink(target->GetName());
                show();
            } else {
                // An address has no page to show here, so the window closes. The early return
                // keeps the front timer from starting and showing the window again.
                TNXHset* book = MainBook();
                CarryOut(DecidePlainLink(target->GetName(), book ? BookFolderOf(*book) : std::string()));
                close();
                return true;
            }
        }
    } else if (target) {
        if (TNXHset* book = target->Owner())
            LoadBook(book->NXHFileName());
        Preview->ShowObjectInFrame(ownFrame, target, anchor, appear);
    }
    // Restarts the count, so a second target shown shortly after the first gets its full two
    // ticks.
    m_frontTicks = 0;
    m_front->Start();
    return true;
}

// Brings the window forward twice after ShowTarget: the count reaches 1 on the first tick and 2 on
// the second, which stops the timer. Exceptions are swallowed, so the count goes on and the timer
// still ends.
void TFseparato::FrontTick()
{
    try {
        show();
        // Behind another modal window it is shown but not raised over it.
        if (!BlockedByAnotherModal(*this))
            raise();
        Preview->setFocus();
        if (m_pendingAnchor >= 0)
            Preview->GoToAnchor(m_pendingAnchor);
    } catch (...) {
    }
    if (++m_frontTicks >= 2)
        m_front->Stop();
}

// Places by the mouse cursor; the box is not used. It needs the final window size, so it belongs
// after ApplyWindowData, and before ShowTarget, which keeps the position.
void TFseparato::PlacePopupAtClick(TNXHbox* box)
{
    (void)box;
    int height = this->height();
    const QPoint at = PopupPlace(QCursor::pos(), size(), SeparatoScreen(), height);
    // PopupPlace lowers the height only for a window taller than the screen; otherwise the size
    // stays as it is.
    if (height != this->height())
        resize(width(), height);
    move(at);
}

// --- main book changes ------------------------------------------------------------------

void TFseparato::BeforeMainBookChange()
{
    // First half of a pair with AfterMainBookChange: it must run while the main view still has the
    // old book, since file name and page cannot be asked for later.
    TNXHset* main = MainBook();
    m_rememberedFile = main ? main->NXHFileName() : std::string();
    m_rememberedPage = Preview->MainPageNumber();
}

void TFseparato::AfterMainBookChange()
{
    // The comparison is by object: the main set is the same object but now holds another file. A
    // window on its own book, a missing main book or an unchanged file needs nothing.
    TNXHset* main = MainBook();
    if (Preview->LinkedNXHset() != main || !main || SameFile(main->NXHFileName(), m_rememberedFile))
        return;
    Preview->ClearView();
    // The window goes on showing the old book by opening it as its own, at the remembered page. If
    // that file cannot be opened, the view follows the main book instead.
    if (!m_rememberedFile.empty() && IsBookFile(m_rememberedFile)) {
        Preview->SetLinkedNXHset(nullptr);
        if (m_book->SetNXHFileName(m_rememberedFile)) {
            Preview->SetLinkedNXHset(m_book.get());
            if (m_rememberedPage >= 0)
                Preview->SetMainPageNumber(m_rememberedPage);
        } else {
            Preview->SetLinkedNXHset(main);
        }
    }
    m_rememberedFile.clear();
}

// --- history ---------------------------------------------------------------------------------

void TFseparato::UpdateHistoryButtons()
{
    // With no history the index is -1 and both buttons are off. With three entries and index 2,
    // back is on and forward is off, as 2 is not below 3 - 1. The cast matters: an unsigned 0 - 1
    // would wrap to a huge number.
    BPrecedente->setEnabled(m_historyIndex > 0);
    Bseguente->setEnabled(m_historyIndex >= 0 && m_historyIndex < static_cast<int>(m_history.size()) - 1);
}

// Called by the view after a page change. The caption is refreshed in any case; the history grows
// only for a real page of a book.
void TFseparato::PreviewPageChanged()
{
    if (m_closing)
        return;
    TNXHset* book = Preview->LinkedNXHset();
    TNXHoggetto* page = Preview->GetMainPageObject();
    QString caption = page ? BookQs(book, page->GetName()) : QString();
    if (!m_name.empty() && !platform::isReadingProgram())
        caption += QStringLiteral("; Ventana:\"") + QString::fromStdString(m_name) + QStringLiteral("\"");
    setWindowTitle(caption);
    if (!book || Preview->MainPageNumber() < 0)
        return;
    const std::string entry = "vorta://" + book->NXHFileName() + "|" + std::to_string(Preview->MainPageNumber());
    // Recording is off while GoToHistory moves the view, and a temporary frame set leaves no
    // entry.
    if (!m_recordHistory || Preview->IsShowingTmpFrameSet())
        return;
    // Showing the current entry's page again does not add it twice.
    if (m_historyIndex >= 0 && m_history[static_cast<size_t>(m_historyIndex)] == entry)
        return;
    m_historyBusy = true;
    // The new entry goes right after the current one and later entries are kept: from A B C at
    // index 0, visiting D gives A D B C at index 1. The combo box gets the same insertion, because
    // its row numbers are used as history indexes.
    m_history.insert(m_history.begin() + (m_historyIndex + 1), entry);
    ++m_historyIndex;
    HistoryCombo->insertItem(m_historyIndex, QString::fromStdString(entry));
    HistoryCombo->setCurrentIndex(m_historyIndex);
    m_historyBusy = false;
    UpdateHistoryButtons();
}

void TFseparato::GoToHistory(int index)
{
    // Callers pass the index plus or minus one without checking, so both ends are caught here.
    if (index < 0 || index >= static_cast<int>(m_history.size()))
        return;
    // Keeps PreviewPageChanged from recording this move as a new visit, which would insert a copy
    // of an entry already in the list.
    m_recordHistory = false;
    OpenBookLink(m_history[static_cast<size_t>(index)]);
    m_historyIndex = index;
    m_historyBusy = true;
    HistoryCombo->setCurrentIndex(index);
    m_historyBusy = false;
    UpdateHistoryButtons();
    m_recordHistory = true;
}

// --- links -------------------------------------------------------------------------------------

void TFseparato::PreviewDoLink(QObject* source, TNXHoggetto* target)
{
    if (m_closing || !target)
        return;
    // A popup passes the link to the main window first and closes afterwards, because the link
    // object and its page are needed until then.
    if (m_kind == Popup) {
        DialogHost().EditorDoLink(source, target);
        close();
        return;
    }
    // The view takes no further clicks until the link has been followed.
    Preview->setEnabled(false);
    const uint8_t type = target->Type();
    if (type == T(TOggettiHel::testoHtml) || type == T(TOggettiHel::internetLink) ||
        type == T(TOggettiHel::zipLink) || type == T(TOggettiHel::genLink)) {
        BasicLink(source, target, -1);
    } else if (type == T(TOggettiHel::speclink)) {
        SpecialLinkClicked(source, *target);
    } else if (type == T(TOggettiHel::shortObj) && SeparatoPageOf(source)) {
        // This type only refers to another object. The reference is resolved through the page that
        // holds the click, and it is followed only if a special link stands behind it.
        TNXHoggetto* referred = SeparatoPageOf(source)->ResolveId(target->Rec().Get(RecMarker::Reference));
        if (referred && referred->Type() == T(TOggettiHel::speclink))
            SpecialLinkClicked(source, *referred);
    } else if (!platform::isReadingProgram()) {
        ShowInfo("Sin definir o sin apoyo.");
    }
    Preview->setEnabled(true);
    raise();
}

void TFseparato::BasicLink(QObject* source, TNXHoggetto* target, int32_t anchor)
{
    (void)source;
    const uint8_t type = target->Type();
    if (type == T(TOggettiHel::testoHtml)) {
        // The index is used in the book the view shows now; no other book is loaded for a page
        // target here.
        Preview->SetMainPageNumber(target->Index());
        if (anchor >= 0)
            Preview->GoToAnchor(anchor);
    } else if (type == T(TOggettiHel::internetLink)) {
        const std::string address = target->GetName();
        // A book link stays in this window and other special addresses go to the host. A plain one
        // is judged against the folder of the book on display, or an empty folder without a book.
        const TLinkText kind = ClassifyLinkText(address);
        if (kind.kind == TLinkTextKind::Book) {
            OpenBookLink(address);
        } else if (kind.kind != TLinkTextKind::Plain) {
            DialogHost().ExecuteProgramLink(address, target);
        } else {
            TNXHset* book = Preview->LinkedNXHset();
            CarryOut(DecidePlainLink(address, book ? BookFolderOf(*book) : std::string()));
        }
    } else if (type == T(TOggettiHel::genLink)) {
        DialogHost().FollowFileLink(target);
    }
}

// Decodes the link's record and acts on its subtype; links to a target then branch once more on
// how they are to be displayed. Subtypes and displays without a case do nothing.
void TFseparato::SpecialLinkClicked(QObject* source, TNXHoggetto& link)
{
    const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link.Rec());
    TNXHbox* box = SeparatoBoxOf(source);
    switch (r.Subtype) {
    case LinkToTarget: {
        TNXHoggetto* target = nullptr;
        // An id is looked up through the instance that owns the link if it has one, and in the
        // book on display otherwise.
        if (link.OwnerInstance())
            target = link.OwnerInstance()->ResolveId(r.Target);
        else if (TNXHset* book = Preview->LinkedNXHset())
            target = book->FindObjectById(r.Target);
        // A jump to an anchor stays on the current page and needs no target; the other displays
        // use it, so a missing one ends here.
        if (!target && r.Display != AnchorOnly)
            return;
        bool found = false;
        // found tells whether the link has window data of its own. Without it a null record is
        // passed on, which selects the default look.
        const TWindowData window = SpecialLinkWindow(link, found);
        const std::string bytes = window.ToBytes();
        switch (r.Display) {
        case Replace:
            if (TNXHpage* page = SeparatoPageOf(source))
                Preview->ShowObjectInPageFrame(page, target, r.Anchor, r.Appear);
            break;
        case NamedTarget: DialogHost().ShowInTargetWindow(r.Name, target, r.Anchor, r.Appear); break;
        // The record and name are applied before the target is shown, since NoToolbar hides the
        // panel that the record may have switched on.
        case OwnWindow:
            if (auto* w = qobject_cast<TFseparato*>(DialogHost().FindOrCreateSecondaryWindow(r.Name))) {
                w->ApplyWindowData(found ? &bytes : nullptr, r.Name);
                w->ShowTarget(nullptr, target, r.Anchor, NoToolbar, r.Appear);
            }
            break;
        // No record is applied, so the window keeps the automatic name from its constructor.
        case NewBrowserWindow:
            if (auto* w = qobject_cast<TFseparato*>(DialogHost().FindOrCreateSecondaryWindow("<<<new")))
                w->ShowTarget(nullptr, target, r.Anchor, Normal, r.Appear);
            break;
        case CurrentWithAnchor: BasicLink(source, target, r.Anchor); break;
        case AnchorOnly: Preview->GoToAnchor(r.Anchor, source); break;
        // Qualified because plain Popup would mean the window kind of this class. The order
        // counts: the record sets the size, the placing works with that size, and showing keeps
        // the resulting position. A link outside a text box opens no popup.
        case SpecialLink::Popup:
        case MouseOverPopup:
            if (!box)
                break;
            if (auto* w = qobject_cast<TFseparato*>(DialogHost().FindOrCreateSecondaryWindow("<<<pop"))) {
                w->ApplyWindowData(found ? &bytes : nullptr, r.Name);
                w->PlacePopupAtClick(box);
                w->ShowTarget(nullptr, target, r.Anchor, TFseparato::Popup, r.Appear);
            }
            break;
        default: break;
        }
        break;
    }
    case CloseWindow:
        // For this subtype the Anchor field chooses what to close: the marker value closes this
        // window, anything else the target named in the record.
        if (r.Anchor == kCloseMainWindow)
            close();
        else
            DialogHost().CloseOrPrintNamedTarget(r.Name, 2);
        break;
    case KeywordSearch: DialogHost().KeywordSearch(); break;
    case PreviousPage:
    case NextPage:
        // The neighbours are asked of the page that holds the clicked box, not of the view's main
        // page. A negative index means there is none, and the view stays where it is.
        if (TNXHpage* page = box ? SeparatoPageOf(box) : nullptr)
            if (TNXHtesto* stored = page->StoredPage()) {
                const int32_t index = r.Subtype == PreviousPage ? stored->PreviousPageIndex() : stored->NextPageIndex();
                if (index >= 0)
                    Preview->SetMainPageNumber(index);
            }
        break;
    case PrintCurrent: Preview->PrintCurrentPage(true, source); break;
    case PrintNamed: DialogHost().CloseOrPrintNamedTarget(r.Name, 9); break;
    case Plugin: ShowPluginLink(&link, this); break;
    default: break;
    }
}

// --- closing and activation --------------------------------------------------------------------

void TFseparato::closeEvent(QCloseEvent* event)
{
    // The teardown runs once; a later close event is merely accepted. The flag is set first, so
    // page changes caused by clearing the view are ignored by PreviewPageChanged.
    if (!m_closing) {
        m_closing = true;
        try {
            Preview->setEnabled(false);
            Preview->ClearView();
            Preview->SetLinkedNXHset(nullptr);
            m_book->Clear();
        } catch (...) {
        }
        // A tick still to come would show the window again.
        if (m_front)
            m_front->Stop();
        // The main window frees the window once the close is over.
        QMetaObject::invokeMethod(
            this, [this] { emit Closed(this); }, Qt::QueuedConnection);
    }
    event->accept();
}

void TFseparato::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The window's status bar shows the program's hints while it is active
    // (the main window's own handling of status tips).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && OwnPalette)
        Preview->InvalidatePages();
    // A popup also closes when another window becomes active. The call is queued so that the
    // activation change is finished first, and a hidden popup is left alone.
    if (event->type() == QEvent::ActivationChange && m_kind == Popup && !isActiveWindow() && isVisible())
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

// ApplyKind installs this on the whole application, so events of other windows pass through too;
// only a mouse release inside this popup counts. The event is passed on, and the queued call lets
// the click do its work before the closing starts.
bool TFseparato::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_kind == Popup && !m_closing) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            QMetaObject::invokeMethod(this, [this] { CloseAfterClick(); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

// Queues itself again as long as a view has a link on its way, and closes on the first round that
// finds none.
void TFseparato::CloseAfterClick()
{
    if (m_closing || !isVisible())
        return;
    // A link the click hit travels to its view after the click: the window
    // waits for it, as following it needs the page that holds it (the link
    // closes the window itself once the main window has it).
    const QList<QWidget*> all = findChildren<QWidget*>();
    // Searches the nested widgets as well, since a page shown in frames may have the link in an
    // inner view.
    for (QWidget* w : all)
        if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(w); view && view->LinkInFlight()) {
            QMetaObject::invokeMethod(this, [this] { CloseAfterClick(); }, Qt::QueuedConnection);
            return;
        }
    close();
}
