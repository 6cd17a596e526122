#pragma once
// The hint window that the authoring program uses for every tool tip: the
// text is plain (never markup, no accelerator prefixes), wraps at word
// boundaries, and text taken from the open book is read in the book's
// character set. GUI thread only.
#include "platform/HintWindow.h"

#include <cstdint>
#include <string>

namespace uNXHbox {

class TKoHintWindow : public platform::THintWindow {
public:
    explicit TKoHintWindow(QWidget* parent = nullptr);

protected:
    // The inherited ground and frame; the text in the info-text colour from
    // 2 pixels inside the top-left corner, wrapped, without prefixes.
    void Paint(QPainter& painter) override;
};

} // namespace uNXHbox

// The hint character set: the open book's font character set, set by the
// main window whenever it opens a book (1, the default set, at start).
void SetHintCharSet(uint8_t charSet);
uint8_t HintCharSet();

// Book bytes made into hint text through the hint character set's code page.
QString HintTextFromBook(const std::string& bytes);

// Makes uNXHbox::TKoHintWindow show every tool tip of the application.
// Safe to call more than once.
void InstallApplicationHintWindow();
// The window that shows the application's tool tips (null before the first).
uNXHbox::TKoHintWindow* ApplicationHintWindow();
