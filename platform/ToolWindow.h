#pragma once
// A window that works beside the main window and stays open while the user
// goes on in the main window (the find window, the keyword list, the link
// explorer). It belongs to the main window: the window manager keeps it
// above the main window and minimises and restores it with it. A window
// whose title bar carries a close button only asks for the type of a
// torn-off tool bar, which window managers neither minimise nor maximise
// on their own. Every command that opens it brings it back restored, in
// front, with the keyboard.
#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

class TToolWindow : public QObject {
public:
    enum class TButtons { Usual, CloseOnly };

    // Belongs to `window` (Qt parent); `owner` is the main window.
    TToolWindow(QWidget* window, QWidget* owner, TButtons buttons);

    // Shows the window restored, raises it and gives it the keyboard.
    static void Present(QWidget* window);
    // The window a command brought forward last, while it lives (the window
    // system may not have given it the keyboard yet), and how many times
    // commands have brought a window forward so far.
    static QWidget* LastPresented();
    static unsigned long long Presentations();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The type and the owner, given to the window system before the window
    // is mapped.
    void Prepare();

    QWidget* m_window;
    QPointer<QWidget> m_owner;
    TButtons m_buttons;
};

} // namespace platform
