#pragma once
// Installs what the page view subsystem offers the book model: the text
// boxes of pages, the controls of on-page objects, the frameset writer and
// the undo steps of on-page objects; and the program's own mouse pointers
// (LoadScreenCursors).
// Each program calls it once at start-up.
void RegisterPageViewServices();
