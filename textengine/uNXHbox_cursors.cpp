#include "textengine/uNXHbox_cursors.h"

#include "platform/DesktopCursorSize.h"
#include "platform/Errors.h"
#include "platform/ScreenCursors.h"

#include <QPixmap>
#include <QString>

#include <algorithm>
#include <cmath>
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
    const int design = picture.width() / 16 > 0 ? picture.width() / 16 : 1;
    // The pictures are drawn for a desktop whose pointers are 24 pixels:
    // they keep that proportion to the size the desktop asks for now.
    const double factor = static_cast<double>(platform::DesktopCursorSize()) / platform::kThemeCursorSize;
    const int size = std::max(1, static_cast<int>(std::lround(picture.width() * factor)));
    QPoint hot = CursorHotSpot(name) * design;
    if (size == picture.width())
        return QCursor(picture, hot.x(), hot.y());
    // Twice or three times as large stays sharp pixel for pixel; other
    // sizes are smoothed.
    const bool whole = size % picture.width() == 0;
    const QPixmap scaled = picture.scaled(size, size, Qt::IgnoreAspectRatio,
                                          whole ? Qt::FastTransformation : Qt::SmoothTransformation);
    hot = QPoint(std::min(size - 1, static_cast<int>(std::lround(hot.x() * factor))),
                 std::min(size - 1, static_cast<int>(std::lround(hot.y() * factor))));
    return QCursor(scaled, hot.x(), hot.y());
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
