#pragma once
// Installs what the page view subsystem offers the book model: the text
// boxes of pages, the controls of on-page objects and the frameset writer.
// Each program calls it once at start-up.
void RegisterPageViewServices();
