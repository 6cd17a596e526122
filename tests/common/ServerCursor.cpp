#include "ServerCursor.h"

#ifdef TOME_HAVE_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

#include <cstdlib>

namespace tometest {

#ifdef TOME_HAVE_XFIXES
namespace {

// One connection of our own for the life of the test process.
Display* CursorDisplay()
{
    static Display* display = [] {
        const char* name = std::getenv("DISPLAY");
        return name && *name ? XOpenDisplay(name) : nullptr;
    }();
    return display;
}

bool HaveXfixes(Display* display)
{
    int event = 0, error = 0;
    return display && XFixesQueryExtension(display, &event, &error);
}

} // namespace

QString whyNoServerCursor()
{
    Display* display = CursorDisplay();
    if (!display)
        return QStringLiteral("the X display cannot be opened");
    if (!HaveXfixes(display))
        return QStringLiteral("the X server has no XFIXES extension");
    return QString();
}

std::optional<TServerCursor> serverCursor()
{
    Display* display = CursorDisplay();
    if (!HaveXfixes(display))
        return std::nullopt;
    XFixesCursorImage* shown = XFixesGetCursorImage(display);
    if (!shown)
        return std::nullopt;
    TServerCursor cursor;
    cursor.image = QImage(shown->width, shown->height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shown->height; ++y)
        for (int x = 0; x < shown->width; ++x)
            cursor.image.setPixel(x, y, static_cast<QRgb>(shown->pixels[y * shown->width + x] & 0xFFFFFFFFu));
    cursor.hotSpot = QPoint(shown->xhot, shown->yhot);
    XFree(shown);
    return cursor;
}

bool warpPointer(const QPoint& screenPixel)
{
    Display* display = CursorDisplay();
    if (!display)
        return false;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, screenPixel.x(), screenPixel.y());
    XSync(display, False);
    return true;
}

#else

QString whyNoServerCursor() { return QStringLiteral("the tests were built without XFIXES (libxfixes-dev)"); }

std::optional<TServerCursor> serverCursor() { return std::nullopt; }

bool warpPointer(const QPoint&) { return false; }

#endif

bool sameCursor(const TServerCursor& a, const TServerCursor& b)
{
    return a.hotSpot == b.hotSpot && a.image.size() == b.image.size()
           && a.image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                  == b.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace tometest
