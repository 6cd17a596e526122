#pragma once
// The mouse-cursor set of the authoring program, chosen in the program
// options ("Cursors": 0 the plain set, 1 small solid, 2 large clear, 3
// large solid) and drawn by the program itself (Qt resources under
// ":/cursors/"; the plain set is the text engine's own pointers). It
// fills the screen cursors 2, 4, 5 and 8 (the link and object hands), 6
// and 7 (grab and fist) and, for the three chosen sets, 9 the edit cursor
// over editable text (the plain set keeps the system's I-beam).
#include "textengine/uNXHbox_cursors.h"

// Installs the set the option "Cursors" names. A failure shows the error
// box "Error with cursors!" and gives false.
bool LoadCursorSet();
