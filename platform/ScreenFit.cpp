#include "platform/ScreenFit.h"

#include "platform/WindowFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace platform {

namespace {

// How long after a showing a dialog looks for the frame the window manager
// draws around it, and how often: a busy machine may frame a window many
// seconds after it was shown.
constexpr int kFitLookMs = 50;
constexpr qint64 kFitLookOftenForMs = 5000;
constexpr int kFitLookSeldomMs = 500;
constexpr qint64 kFitLookForMs = 120000;
// How long, and how often, a main window just framed is watched.
constexpr qint64 kSettleForMs = 4000;
constexpr int kSettleLookMs = 250;

// The dynamic property where a main window keeps the corner its frame was
// placed at before it was shown.
constexpr const char* kPlacedCorner = "tomePlacedFrameCorner";

// A dialog of ours, or the page setup (the margins of the program's
// printing, taller than a small screen): Qt's other dialogs (files,
// printing, message boxes) size and place themselves.
bool isFittedWindow(const QWidget* w)
{
    if (!w || !w->isWindow() || !qobject_cast<const QDialog*>(w))
        return false;
    const char* name = w->metaObject()->className();
    return name[0] != 'Q' || qstrcmp(name, "QDialog") == 0 || qstrcmp(name, "QPageSetupDialog") == 0;
}

// A main window of ours: it is held to the screen's room as a dialog is,
// but its contents never scroll (its page view scrolls on its own).
bool isFittedMainWindow(const QWidget* w)
{
    return w && w->isWindow() && qobject_cast<const QMainWindow*>(w) && w->metaObject()->className()[0] != 'Q';
}

struct TFitXcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using TFitReply = std::unique_ptr<T, TFitXcbFree>;

// The frame the window manager put around the window (left, top, right,
// bottom), as it announced it; nothing while it has framed no window.
std::optional<QMargins> announcedFrame(const QWidget* w)
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !w->windowHandle() || !FramePlace(w))
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    static const char kName[] = "_NET_FRAME_EXTENTS";
    TFitReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(kName)), kName), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    TFitReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(w->winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!extents || extents->format != 32 || xcb_get_property_value_length(extents.get()) != 16)
        return std::nullopt;
    const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
    // The window system counts in the screen's own pixels, the window in
    // those of the desktop's scale.
    const qreal ratio = w->windowHandle()->devicePixelRatio();
    const auto logical = [ratio](uint32_t side) { return static_cast<int>(std::ceil(side / ratio)); };
    return QMargins(logical(sides[0]), logical(sides[2]), logical(sides[1]), logical(sides[3]));
#else
    Q_UNUSED(w);
    return std::nullopt;
#endif
}

// The frame the window has or will have: its own once it is framed, else
// the largest frame of the program's other shown windows (a window manager
// frames a program's windows alike), else none.
QMargins frameOf(const QWidget* w)
{
    if (const std::optional<QMargins> own = announcedFrame(w))
        return *own;
    if (w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull())
        return w->windowHandle()->frameMargins();
    QMargins most;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || !other->isVisible() || !other->windowHandle())
            continue;
        const QMargins m = other->windowHandle()->frameMargins();
        most = QMargins(std::max(most.left(), m.left()), std::max(most.top(), m.top()),
                        std::max(most.right(), m.right()), std::max(most.bottom(), m.bottom()));
    }
    return most;
}

// Whether every widget of the layout item is a push button, a caption or
// a panel that holds such (a row of buttons), with one push button at least.
bool holdsOnlyButtons(QLayoutItem* item, bool& anyButton)
{
    if (item->spacerItem())
        return true;
    if (QWidget* w = item->widget()) {
        // Beside the buttons, what such a row shows: a caption, a box to
        // tick, the progress of the work the buttons start.
        const auto only = [&anyButton](QWidget* x) {
            if (qobject_cast<QPushButton*>(x) || qobject_cast<QDialogButtonBox*>(x)) {
                anyButton = true;
                return true;
            }
            return qobject_cast<QLabel*>(x) || qobject_cast<QAbstractButton*>(x) || qobject_cast<QProgressBar*>(x)
                || qstrcmp(x->metaObject()->className(), "QWidget") == 0
                || qstrcmp(x->metaObject()->className(), "QFrame") == 0;
        };
        if (!only(w))
            return false;
        if (qobject_cast<QDialogButtonBox*>(w))
            return true;
        for (QWidget* child : w->findChildren<QWidget*>())
            if (!only(child))
                return false;
        return true;
    }
    if (QLayout* l = item->layout()) {
        for (int i = 0; i < l->count(); ++i)
            if (!holdsOnlyButtons(l->itemAt(i), anyButton))
                return false;
        return true;
    }
    return false;
}

// Where the dialog's row (or column) of buttons starts among the items of
// its box layout: the last items, that hold buttons only; -1 without one.
int buttonRowStart(QBoxLayout* top)
{
    int start = top->count();
    bool anyButton = false;
    while (start > 1) {
        bool buttons = false;
        if (!holdsOnlyButtons(top->itemAt(start - 1), buttons))
            break;
        anyButton = anyButton || buttons;
        --start;
        if (anyButton)
            break;
    }
    return anyButton && start > 0 ? start : -1;
}

QScrollArea* fittedContentsOf(QWidget* w)
{
    return w->findChild<QScrollArea*>(QLatin1String(kFittedContents), Qt::FindDirectChildrenOnly);
}

// Puts the dialog's contents, all but its row of buttons, into a scrolling
// part, so that the dialog may be smaller than they need.
void letContentsScroll(QWidget* w, const QSize& most)
{
    QLayout* layout = w->layout();
    if (!layout || fittedContentsOf(w))
        return;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    auto* box = qobject_cast<QBoxLayout*>(layout);
    const QBoxLayout::Direction direction = box ? box->direction() : QBoxLayout::TopToBottom;
    const bool down = direction == QBoxLayout::TopToBottom || direction == QBoxLayout::BottomToTop;
    int start = box ? buttonRowStart(box) : -1;
    // A row that would take much of the room scrolls with the rest.
    int extent = 0;
    for (int i = std::max(start, 0); start > 0 && i < box->count(); ++i)
        extent += down ? box->itemAt(i)->sizeHint().height() : box->itemAt(i)->sizeHint().width();
    if (extent > (down ? most.height() : most.width()) / 3)
        start = -1;
    QList<QLayoutItem*> row;
    if (start > 0)
        while (box->count() > start)
            row << box->takeAt(start);
    const QMargins margins = layout->contentsMargins();
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("tomeFittedInside"));
    // The contents' widgets go along with their layout.
    contents->setLayout(layout);
    auto* scroll = new QScrollArea(w);
    scroll->setObjectName(QLatin1String(kFittedContents));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    auto* outer = new QBoxLayout(direction, w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroll, 1);
    if (!row.isEmpty()) {
        auto* buttons = new QBoxLayout(direction);
        buttons->setContentsMargins(down ? margins.left() : 0, down ? 0 : margins.top(), margins.right(),
                                    margins.bottom());
        buttons->setSpacing(layout->spacing());
        for (QLayoutItem* item : row) {
            if (QLayout* l = item->layout()) {
                buttons->addLayout(l);
            } else if (QWidget* widget = item->widget()) {
                buttons->addWidget(widget);
                delete item;
            } else {
                buttons->addItem(item);
            }
        }
        outer->addLayout(buttons);
    }
    if (w->isVisible())
        scroll->show();
    if (focus && focus->window() == w)
        focus->setFocus(Qt::OtherFocusReason);
}

// The frame's corner that keeps the frame of that size within the room,
// nearest to where it stands.
QPoint cornerWithin(const QRect& frame, const QRect& room)
{
    return QPoint(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)),
                  std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
}

// The frame's corner in the window's own pixels, as the window system
// tells it; nothing while the window is not framed.
std::optional<QPoint> frameCornerOf(const QWidget* w)
{
    const std::optional<TFramePlace> place = FramePlace(w);
    if (!place || !w->windowHandle())
        return std::nullopt;
    return ProgramPoint(w, place->corner);
}

// Puts the frame's outer corner at `corner`, asking the window manager
// where it has framed the window already.
void putFrameAt(QWidget* w, const QPoint& corner)
{
    const std::optional<TFramePlace> place = FramePlace(w);
    if (!place || !MoveFrame(w, *place, ScreenPoint(w, corner)))
        w->move(corner);
}

// A main window about to be shown at the corner kept for it: placed where
// its frame, as large as the program's other frames, lies whole in the
// room, so that the window manager frames it there.
void placeWithinRoom(QWidget* w)
{
    const QVariant placed = w->property(kPlacedCorner);
    QScreen* screen = w->screen();
    if (!placed.isValid() || !screen || FramePlace(w))
        return;
    const QRect whole = QRect(QPoint(0, 0), w->size()).marginsAdded(frameOf(w));
    const QPoint corner = cornerWithin(QRect(placed.toPoint(), whole.size()), screen->availableGeometry());
    w->setProperty(kPlacedCorner, corner);
    w->move(corner);
}

// The screen a frame at `whole` (as the window manager has it now) stands
// on: the one it covers most. The toolkit hears of a move after the X
// server tells where the frame is, so the window's own screen may still be
// the one it was dragged from.
QScreen* screenUnderFrame(const QWidget* w, const QRect& whole)
{
    QScreen* best = nullptr;
    qint64 most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(whole);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    return best ? best : w->screen();
}

// A main window just framed: its frame goes to the corner it was placed at
// (or stays where the window manager put it), moved only as far as it
// takes to lie whole in the room, title bar and status bar included. A
// window manager that framed the window around the place asked for its
// inside, or before the window had been fitted, leaves it partly off the
// screen.
void bringFrameIntoRoom(QWidget* w)
{
    const std::optional<QPoint> now = frameCornerOf(w);
    if (!now || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    // The place asked for before the framing serves that framing only:
    // from then on the window stays where its user takes it.
    const QVariant placed = w->property(kPlacedCorner);
    w->setProperty(kPlacedCorner, QVariant());
    const QPoint wanted = placed.isValid() ? placed.toPoint() : *now;
    const QRect whole = QRect(QPoint(0, 0), w->size()).marginsAdded(frameOf(w));
    QScreen* screen = screenUnderFrame(w, QRect(wanted, whole.size()));
    if (!screen)
        return;
    const QPoint corner = cornerWithin(QRect(wanted, whole.size()), screen->availableGeometry());
    if (corner == *now)
        return;
    putFrameAt(w, corner);
}

// Whether the main window's frame lies whole in its screen's room.
bool frameWholeInRoom(QWidget* w)
{
    const std::optional<QPoint> now = frameCornerOf(w);
    if (!now)
        return true;
    const QRect whole = QRect(*now, w->size().grownBy(frameOf(w)));
    QScreen* screen = screenUnderFrame(w, whole);
    return !screen || screen->availableGeometry().contains(whole);
}

// Looks, after a showing, for the frame the window manager draws, and
// fits the dialog again with it: a frame larger than the others' or none
// expected before. A main window is watched a few seconds more, while the
// window manager and the toolkit settle its place and size: a frame that
// went partly off the room meanwhile is brought back.
class TFrameLook : public QObject {
public:
    explicit TFrameLook(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
    }

    void Start()
    {
        m_framed = false;
        m_since.start();
        m_timer.setInterval(kFitLookMs);
        m_timer.start();
    }

    // The frame is known already: only the settling is watched.
    void Settle()
    {
        m_framed = true;
        m_since.start();
        m_settling.start();
        m_timer.setInterval(kSettleLookMs);
        m_timer.start();
    }

private:
    void Look()
    {
        if (!m_dialog->isVisible() || m_since.elapsed() > kFitLookForMs) {
            m_timer.stop();
            return;
        }
        if (m_framed) {
            if (m_settling.elapsed() > kSettleForMs) {
                m_timer.stop();
                return;
            }
            if (!frameWholeInRoom(m_dialog)) {
                fitToScreen(m_dialog);
                bringFrameIntoRoom(m_dialog);
            }
            return;
        }
        // A frame that has not come soon is looked for less often.
        if (m_since.elapsed() > kFitLookOftenForMs && m_timer.interval() == kFitLookMs)
            m_timer.setInterval(kFitLookSeldomMs);
        if (!announcedFrame(m_dialog))
            return;
        fitToScreen(m_dialog);
        if (!isFittedMainWindow(m_dialog)) {
            m_timer.stop();
            return;
        }
        bringFrameIntoRoom(m_dialog);
        Settle();
    }

    QWidget* m_dialog;
    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_settling;
    bool m_framed = false;
};

TFrameLook* frameLookOf(QWidget* w)
{
    for (QObject* child : w->children())
        if (auto* look = dynamic_cast<TFrameLook*>(child))
            return look;
    return new TFrameLook(w);
}

void fitWindowToScreen(QWidget* w, bool andPlace);

// Whether the dialog's showing is still to place it: Qt centres a dialog
// over its owner when it shows, unless the program has put it somewhere.
bool placedByItsShowing(const QWidget* w, const QEvent& show)
{
    return qobject_cast<const QDialog*>(w) && !show.spontaneous() && !w->testAttribute(Qt::WA_Moved);
}

class TScreenFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!isFittedWindow(w) && !isFittedMainWindow(w))
            return false;
        // A dialog that no one has placed is placed by its own showing,
        // over the window it belongs to, right after this: moved now, it
        // would stay in the screen's corner.
        fitWindowToScreen(w, !placedByItsShowing(w, *event));
        if (isFittedMainWindow(w))
            placeWithinRoom(w);
        // What the dialog's own showing changes (a page, a panel), and the
        // frame once the window manager has drawn it.
        const QPointer<QWidget> shown(w);
        QTimer::singleShot(0, w, [shown] {
            if (shown && shown->isVisible())
                fitToScreen(shown);
        });
        frameLookOf(w)->Start();
        return false;
    }
};

// The control that takes the keys in a scrolling part comes into sight.
void showFocusInFittedContents(QWidget* now)
{
    for (QWidget* p = now ? now->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->objectName() == QLatin1String(kFittedContents)) {
            // Once the part has laid out what it holds.
            const QPointer<QWidget> focus(now);
            QTimer::singleShot(0, scroll, [scroll, focus] {
                if (!focus || !scroll->isAncestorOf(focus))
                    return;
                if (QLayout* layout = scroll->window()->layout())
                    layout->activate();
                if (QLayout* layout = scroll->widget() ? scroll->widget()->layout() : nullptr)
                    layout->activate();
                scroll->ensureWidgetVisible(focus, 8, 8);
            });
            return;
        }
}

// Holds the window to its screen's room: its size always, its place when
// `andPlace` is set.
void fitWindowToScreen(QWidget* w, bool andPlace)
{
    QScreen* screen = w ? (isFittedMainWindow(w) ? w->screen() : screenToOpenOn(w)) : nullptr;
    if (!screen)
        return;
    // A window the window manager sizes itself (the whole screen, the
    // room of the screen, an icon) is left as it is.
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect room = screen->availableGeometry();
    const QMargins frame = frameOf(w);
    const QSize most = room.marginsRemoved(frame).size();
    if (most.width() <= 0 || most.height() <= 0)
        return;
    if (QLayout* layout = w->layout())
        layout->activate();
    const bool tooLarge = w->width() > most.width() || w->height() > most.height();
    const bool leastTooLarge = w->minimumWidth() > most.width() || w->minimumHeight() > most.height();
    if (tooLarge || leastTooLarge) {
        const QSize wanted = w->size().boundedTo(most);
        if (leastTooLarge) {
            if (!isFittedMainWindow(w))
                letContentsScroll(w, most);
            if (QLayout* layout = w->layout())
                layout->activate();
            // A least size of the dialog's own is held to the screen too.
            if (w->minimumWidth() > most.width() || w->minimumHeight() > most.height())
                w->setMinimumSize(w->minimumSize().boundedTo(most));
        }
        w->resize(wanted.expandedTo(w->minimumSize()));
    }
    // Shown: the frame comes within the room (a dialog not shown yet is
    // placed by its showing). A main window keeps the place it opened at,
    // which keeps its title bar on a screen: the user may already be
    // taking it elsewhere.
    if (!andPlace || !w->isVisible() || w->isMaximized() || w->isFullScreen() || isFittedMainWindow(w))
        return;
    const QRect inside(w->geometry().topLeft(), w->size());
    const QRect whole = inside.marginsAdded(frame);
    const QPoint corner = cornerWithin(whole, room);
    if (corner == whole.topLeft())
        return;
    const std::optional<TFramePlace> place = FramePlace(w);
    if (!place || !MoveFrame(w, *place, ScreenPoint(w, corner)))
        w->move(corner + QPoint(frame.left(), frame.top()) - (w->geometry().topLeft() - w->pos()));
}

} // namespace

void fitToScreen(QWidget* w) { fitWindowToScreen(w, true); }

QScreen* screenToOpenOn(const QWidget* w)
{
    if (!w)
        return nullptr;
    const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (!owner && w->windowHandle())
        if (const QWindow* transient = w->windowHandle()->transientParent())
            return transient->screen();
    if (!owner) {
        const QWidget* active = QApplication::activeWindow();
        owner = active != w ? active : nullptr;
    }
    return owner && owner->isVisible() ? owner->screen() : w->screen();
}

QPoint cornerOnItsScreen(const QWidget* w, const QPoint& corner)
{
    const QScreen* screen = screenToOpenOn(w);
    if (!screen)
        return corner;
    const QRect whole(corner, w->size().grownBy(frameOf(w)));
    return cornerWithin(whole, screen->availableGeometry());
}

void fitMainWindowToScreen(QWidget* w)
{
    if (!w || !w->isVisible())
        return;
    fitToScreen(w);
    if (announcedFrame(w)) {
        bringFrameIntoRoom(w);
        frameLookOf(w)->Settle();
    }
}

void centreMainWindow(QWidget* w)
{
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize whole = w->size().grownBy(frameOf(w));
    const QPoint corner(room.x() + std::max(0, (room.width() - whole.width()) / 2),
                        room.y() + std::max(0, (room.height() - whole.height()) / 2));
    // Not framed yet: the frame goes there once it is.
    if (!FramePlace(w))
        w->setProperty(kPlacedCorner, corner);
    putFrameAt(w, corner);
}

void placeMainWindow(QWidget* w, const QPoint& corner)
{
    if (!w)
        return;
    w->setProperty(kPlacedCorner, corner);
    w->move(corner);
}

QPoint cornerToKeep(const QWidget* w)
{
    const std::optional<QPoint> framed = frameCornerOf(w);
    return ReachableCorner(framed ? *framed : w->frameGeometry().topLeft(), w->isVisible() ? w->screen() : nullptr);
}

void fitDialogsToScreen()
{
    static QPointer<TScreenFitFilter> installed;
    if (installed || !qApp)
        return;
    installed = new TScreenFitFilter(qApp);
    qApp->installEventFilter(installed);
    QObject::connect(qApp, &QApplication::focusChanged, installed,
                     [](QWidget*, QWidget* now) { showFocusInFittedContents(now); });
}

} // namespace platform
