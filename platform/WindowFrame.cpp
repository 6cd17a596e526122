/*
 * Reads and moves a window's frame over xcb, and converts and limits screen positions. FramePlace
 * asks the X server for the window's place and its frame extents; MoveFrame needs that result to
 * turn a wanted frame corner into a place for the inside. Both count in the window system's
 * pixels, while ProgramPoint and ScreenPoint convert between those and Qt's scaled coordinates.
 * ReachableCorner works on Qt's screen geometry, so it takes and gives program coordinates. Built
 * without xcb, FramePlace returns nothing and MoveFrame returns false.
 */
#include "platform/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace platform {

namespace {

// Replies from xcb are allocated with malloc and belong to the caller, so they must go back
// through free, not delete.
struct TXcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using TXcbReply = std::unique_ptr<T, TXcbFree>;

xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection)
{
    static const char kName[] = "_NET_FRAME_EXTENTS";
    // The 1 asks for the atom only if it already exists: when no client has ever named it, the
    // answer is XCB_ATOM_NONE and FramePlace gives up.
    TXcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(kName)), kName), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::optional<TFramePlace> FramePlace(const QWidget* window)
{
#if QT_CONFIG(xcb)
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->isWindow() || !window->windowHandle() || !window->isVisible())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    if (!connection)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t extentsAtom = FrameExtentsAtom(connection);
    if (extentsAtom == XCB_ATOM_NONE)
        return std::nullopt;
    TXcbReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, extentsAtom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Four 32-bit values make 16 bytes. A property that is not set has format 0 and stops here, so
    // the sides read below are present.
    if (!extents || extents->format != 32 || xcb_get_property_value_length(extents.get()) != 16)
        return std::nullopt;
    const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
    // Shown: the window manager has placed its frame and mapped it.
    TXcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    // Framed: the window manager has taken the window into its frame.
    TXcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    // An unframed window is still a direct child of the root; a window manager that frames it puts
    // a window of its own in between.
    if (!tree || tree->parent == tree->root)
        return std::nullopt;
    const xcb_window_t root = tree->root;
    // The window's own position is relative to its parent, the frame, so its point (0, 0) is
    // translated to the root instead.
    TXcbReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    // Left, right, top, bottom.
    const QPoint inside(place->dst_x, place->dst_y);
    // With the inside at (105, 230), a left extent of 5 and a top extent of 30, the corner is
    // (100, 200).
    return TFramePlace{inside - QPoint(static_cast<int>(sides[0]), static_cast<int>(sides[2])), inside};
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

bool MoveFrame(const QWidget* window, const TFramePlace& place, const QPoint& corner)
{
#if QT_CONFIG(xcb)
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->windowHandle() || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    static const char kName[] = "_NET_MOVERESIZE_WINDOW";
    TXcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kName)), kName), nullptr));
    if (!atom)
        return false;
    // The inside's new place, with static gravity: the window manager moves
    // the frame along, whatever gravity the window asked for.
    const QPoint inside = corner + (place.inside - place.corner);
    // Only the x and y bits are set, so the width and height left at zero in the message are
    // ignored and the window keeps its size.
    constexpr uint32_t kStaticGravity = 10, kX = 1u << 8, kY = 1u << 9, kFromProgram = 1u << 12;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = atom->atom;
    message.data.data32[0] = kStaticGravity | kX | kY | kFromProgram;
    message.data.data32[1] = static_cast<uint32_t>(inside.x());
    message.data.data32[2] = static_cast<uint32_t>(inside.y());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The window manager receives such requests through the root window. The flush is needed
    // because xcb queues output; true means the request was sent, not that the window has moved.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(place);
    Q_UNUSED(corner);
    return false;
#endif
}

namespace {

// The scale of the window's screen, and that screen's corner.
qreal ScaleOf(const QWidget* window, QPoint& origin)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    const QScreen* screen = handle ? handle->screen() : (window ? window->screen() : nullptr);
    origin = screen ? screen->geometry().topLeft() : QPoint();
    const qreal ratio = handle ? handle->devicePixelRatio() : (screen ? screen->devicePixelRatio() : 1.0);
    // ProgramPoint divides by this value, so it must stay above zero.
    return ratio > 0 ? ratio : 1.0;
}

} // namespace

QPoint ProgramPoint(const QWidget* window, const QPoint& screenPoint)
{
    QPoint origin;
    const qreal ratio = ScaleOf(window, origin);
    const QPoint from = screenPoint - origin;
    // With a scale of 2 and a screen corner at (1920, 0), the point (2120, 100) lies (200, 100)
    // from the corner and becomes (2020, 50).
    return origin + QPoint(qRound(from.x() / ratio), qRound(from.y() / ratio));
}

QPoint ScreenPoint(const QWidget* window, const QPoint& programPoint)
{
    QPoint origin;
    const qreal ratio = ScaleOf(window, origin);
    const QPoint from = programPoint - origin;
    // Both directions round, so a round trip can shift a point: at scale 2 an offset of 201
    // becomes 101 and comes back as 202.
    return origin + QPoint(qRound(from.x() * ratio), qRound(from.y() * ratio));
}

QPoint ReachableCorner(QPoint corner, const QScreen* screen)
{
    // The screen named, else the screen under the corner, or the one
    // nearest to it.
    const QScreen* nearest = screen;
    long long nearestDistance = LLONG_MAX;
    // A named screen makes this list empty, so the loop is skipped and that screen stays chosen.
    for (const QScreen* candidate : screen ? QList<QScreen*>() : QGuiApplication::screens()) {
        const QRect room = candidate->availableGeometry();
        // Each distance is 0 while the corner lies within the room on that axis, so a screen under
        // the corner scores 0. On a tie the first screen wins.
        const long long dx = std::max({room.left() - corner.x(), 0, corner.x() - room.right()});
        const long long dy = std::max({room.top() - corner.y(), 0, corner.y() - room.bottom()});
        if (dx * dx + dy * dy < nearestDistance) {
            nearestDistance = dx * dx + dy * dy;
            nearest = candidate;
        }
    }
    if (!nearest)
        return corner;
    const QRect room = nearest->availableGeometry();
    // For a room from 0 to 1079 the corner's y ends at 1031 at most. The inner max covers a room
    // smaller than kKeptOnScreen, as std::clamp requires an upper bound not below the lower.
    corner.setY(std::clamp(corner.y(), room.top(), std::max(room.top(), room.bottom() - kKeptOnScreen)));
    corner.setX(std::clamp(corner.x(), room.left(), std::max(room.left(), room.right() - kKeptOnScreen)));
    return corner;
}

} // namespace platform
