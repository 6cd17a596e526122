/*
 * Keeps cursors in one process-wide table and looks the edit cursor's number up at each call, so
 * the entry and the number may be set in either order.
 */
#include "platform/ScreenCursors.h"

#include <map>

namespace platform {

namespace {

std::map<int, QCursor>& ScreenCursorTable()
{
    static std::map<int, QCursor> table;
    return table;
}

int& ScreenEditCursorId()
{
    static int id = kSystemTextCursor;
    return id;
}

} // namespace

void SetScreenCursor(int number, const QCursor& cursor) { ScreenCursorTable()[number] = cursor; }

void ClearScreenCursor(int number) { ScreenCursorTable().erase(number); }

bool HasScreenCursor(int number) { return ScreenCursorTable().count(number) > 0; }

QCursor ScreenCursor(int number, Qt::CursorShape fallback)
{
    // Looked up with find because [] would add an empty entry, which HasScreenCursor would then
    // count as set.
    const auto& table = ScreenCursorTable();
    const auto it = table.find(number);
    return it != table.end() ? it->second : QCursor(fallback);
}

void SetEditCursorId(int number) { ScreenEditCursorId() = number; }

int EditCursorId() { return ScreenEditCursorId(); }

QCursor EditCursor()
{
    const int id = EditCursorId();
    // The number -4 is tested before the table, so an entry stored under it never replaces the
    // I-beam here.
    return id == kSystemTextCursor ? QCursor(Qt::IBeamCursor) : ScreenCursor(id, Qt::IBeamCursor);
}

} // namespace platform
