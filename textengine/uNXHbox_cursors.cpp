#include "textengine/uNXHbox_cursors.h"

#include "platform/Errors.h"
#include "platform/ScreenCursors.h"

#include <QPixmap>
#include <QString>

#include <exception>

namespace {

// The hot spot on the 16-pixel design of a picture's base name.
QPoint CursorHotSpot(const std::string& name)
{
    auto endsWith = [&](const char* base) {
        const std::string b(base);
        return name.size() >= b.size() && name.compare(name.size() - b.size(), b.size(), b) == 0;
    };
    if (endsWith("EDIT"))
        return {7, 7};
    if (endsWith("GRABBR") || endsWith("FIST"))
        return {7, 8};
    if (endsWith("ZOOM"))
        return {5, 5}; // the middle of the lens
    if (endsWith("ANCORA"))
        return {7, 1}; // the ring
    return {6, 0}; // the finger tip of the hands
}

} // namespace

QCursor CursorPicture(const std::string& name)
{
    const QPixmap picture(QStringLiteral(":/cursors/") + QString::fromStdString(name) + QStringLiteral(".xpm"));
    if (picture.isNull())
        throw ETomeError("no cursor picture " + name);
    const int scale = picture.width() / 16 > 0 ? picture.width() / 16 : 1;
    const QPoint hot = CursorHotSpot(name) * scale;
    return QCursor(picture, hot.x(), hot.y());
}

void LoadScreenCursors()
{
    static const struct {
        int number;
        const char* name;
    } table[] = {
        {2, "HANDPNT"}, {3, "HANDPNT2"}, {4, "EDITHAND"}, {5, "DEFMANO"}, {6, "GRABBR"},
        {7, "FIST"},    {8, "DEFMANOZ"}, {10, "ZOOM"},    {11, "ANCORA"},
    };
    for (const auto& entry : table) {
        try {
            platform::SetScreenCursor(entry.number, CursorPicture(entry.name));
        } catch (const std::exception&) {
            platform::ClearScreenCursor(entry.number);
        }
    }
}
