#pragma once
// The program's own mouse pointers: pictures drawn for it (Qt resources
// under ":/cursors/"), put in the screen's cursor table once when a
// program starts, for the text and the controls of its pages: 2 the hand
// over a link ("HANDPNT"), 3 a second hand ("HANDPNT2"), 4 the hand over
// a link in editable text ("EDITHAND"), 5 the hand over an object with a
// link while editing ("DEFMANO"), 6 grab ("GRABBR"), 7 fist ("FIST"), 8 the
// hand over a zone while editing ("DEFMANOZ"), 10 zoom ("ZOOM"), 11 anchor
// ("ANCORA"). The authoring program's cursor sets replace some of them
// later (tools/uCursorSet.h).
#include <QCursor>

#include <string>

// The cursor picture of a resource name ("HANDPNT", "GEDIT", ...), its hot
// spot where the picture points, at the size the desktop's pointers ask
// for (platform/DesktopCursorSize.h): the pictures are drawn for pointers
// of 24 screen pixels. Throws when there is no such picture.
QCursor CursorPicture(const std::string& name);

// Fills the screen's cursor table with the pictures above. A picture that
// cannot be read leaves its entry empty: the caller's system cursor.
void LoadScreenCursors();
