/*
 * Finds the pointer size by trying the environment variable, then the X server's resource text,
 * then a default scaled by the screen. The version without arguments gathers these inputs and the
 * other applies the rule, so the rule can run without a display. Zero means "no size" between the
 * helpers.
 */
#include "platform/DesktopCursorSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <xcb/xcb.h>

namespace platform {

namespace {

// A positive whole number, or 0.
int CursorSizeOf(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0;
    char* end = nullptr;
    const long size = std::strtol(text.c_str() + start, &end, 10);
    // Text after the digits is ignored, so "32 px" gives 32. Values from 4096 up count as no size,
    // which also covers numbers too large for a long.
    return size > 0 && size < 4096 ? static_cast<int>(size) : 0;
}

// The value of "Xcursor.size" in the resource text; empty when none.
std::string CursorSizeResource(const std::string& resources)
{
    std::istringstream lines(resources);
    std::string line;
    static const char kName[] = "Xcursor.size:";
    while (std::getline(lines, line))
        if (line.compare(0, std::strlen(kName), kName) == 0)
            return line.substr(std::strlen(kName));
    return {};
}

// xcb hands over replies allocated with malloc, so they are released with free and not delete.
struct TXcbReplyFree {
    void operator()(void* p) const { std::free(p); }
};

// The X server's resource text (the root window's RESOURCE_MANAGER, which
// xrdb and the desktops set); empty without an X server.
std::string ServerResources()
{
#if QT_CONFIG(xcb)
    // Null when Qt runs on another platform than X11. The connection belongs to Qt and is not
    // closed here.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return {};
    std::unique_ptr<xcb_get_property_reply_t, TXcbReplyFree> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20),
        nullptr));
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
#else
    return {};
#endif
}

} // namespace

int DesktopCursorSize(const char* variable, const std::string& resources, double ratio)
{
    if (variable)
        if (const int size = CursorSizeOf(variable))
            return size;
    if (const int size = CursorSizeOf(CursorSizeResource(resources)))
        return size;
    // A ratio of 1.5 gives 24 * 1.5 = 36; a zero or negative ratio counts as 1.
    return static_cast<int>(std::lround(kThemeCursorSize * (ratio > 0 ? ratio : 1.0)));
}

int DesktopCursorSize()
{
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return DesktopCursorSize(std::getenv("XCURSOR_SIZE"), ServerResources(), screen ? screen->devicePixelRatio() : 1.0);
}

} // namespace platform
