#pragma once
// The program's table of mouse cursors by number, as the screen's cursor
// table of the old design: 2 the link hand over read-only text, 4 the link
// hand over editable text, 5 and 8 the hands of on-page objects and zones
// while editing, 6 grab, 7 fist, 9 the edit cursor of a chosen set. An
// empty entry gives the caller's system cursor. Which entry is the edit
// cursor over editable text is kept here too: kSystemTextCursor for the
// system's I-beam.
#include <QCursor>

namespace platform {

constexpr int kSystemTextCursor = -4;

void SetScreenCursor(int number, const QCursor& cursor);
void ClearScreenCursor(int number);
bool HasScreenCursor(int number);
// The entry under the number; the fallback shape when it is empty.
QCursor ScreenCursor(int number, Qt::CursorShape fallback);

void SetEditCursorId(int number);
int EditCursorId();
// The cursor over editable text: the entry of EditCursorId(), the I-beam
// for kSystemTextCursor or an empty entry.
QCursor EditCursor();

} // namespace platform
