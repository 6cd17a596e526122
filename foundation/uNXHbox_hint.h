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

// A hint of the form short "|" long: the short part is the tool tip, the
// long part the status line's text. A hint without a bar is both.
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);

// Makes uNXHbox::TKoHintWindow show every tool tip of the application: the
// short part of the widget's hint in the window, the long part sent to the
// widget as a status tip (the main window's status line shows it).
// Safe to call more than once.
void InstallApplicationHintWindow();
// The window that shows the application's tool tips (null before the first).
uNXHbox::TKoHintWindow* ApplicationHintWindow();
