#include "tools/uCursorSet.h"

#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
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

bool LoadCursorSet()
{
    const std::string choice = ReadOption("Cursors");
    std::string prefix;
    if (choice == "1")
        prefix = "B";
    else if (choice == "2")
        prefix = "S";
    else if (choice == "3")
        prefix = "G";
    try {
        const char* const hands[] = {"HANDPNT", "EDITHAND", "DEFMANO", "DEFMANOZ"};
        const int numbers[] = {2, 4, 5, 8};
        for (int i = 0; i < 4; ++i)
            platform::SetScreenCursor(numbers[i], CursorPicture(prefix + hands[i]));
        if (prefix.empty()) {
            platform::ClearScreenCursor(9);
            platform::SetEditCursorId(platform::kSystemTextCursor);
        } else {
            platform::SetScreenCursor(9, CursorPicture(prefix + "EDIT"));
            platform::SetEditCursorId(9);
        }
        platform::SetScreenCursor(6, CursorPicture("GRABBR"));
        platform::SetScreenCursor(7, CursorPicture("FIST"));
    } catch (const std::exception&) {
        ShowError("Error with cursors!");
        return false;
    }
    return true;
}
