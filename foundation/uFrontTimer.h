#pragma once
// Logical timers of the shared 100 ms timer owned by a form.
#include <functional>
#include <memory>

class QObject;
class QWidget;
class TKoSingleTimer;
class TFormUseWatch;

// One logical timer taken from the shared timer when made and given back
// when destroyed.
class TOwnedTimer {
public:
    TOwnedTimer(int milliseconds, std::function<void()> onTimer);
    ~TOwnedTimer();
    TOwnedTimer(const TOwnedTimer&) = delete;
    TOwnedTimer& operator=(const TOwnedTimer&) = delete;

    void Start();
    void Stop();
    bool Pending() const;
    TKoSingleTimer* Timer() const { return m_timer; }

private:
    TKoSingleTimer* m_timer;
};

// Whether a modal window other than the form's own is open: the form is
// then not brought to the front over it.
bool BlockedByAnotherModal(const QWidget& form);

// Brings the form's window to the front and activates it, unless another
// modal window is open (it would end up under the form, waiting for an
// answer nobody can give). True when the form was brought forward.
bool BringForward(QWidget& form);
// How many times commands have brought a tool window forward so far.
unsigned long long ToolWindowsPresented();
// Another of the program's windows, neither a main window nor a modal one,
// has the keyboard, or a command has brought another tool window forward
// since `presentedBefore` (ToolWindowsPresented() then) and the window
// system has not yet given it the keyboard.
bool KeyboardWithAnotherToolWindow(const QWidget& form, unsigned long long presentedBefore);

// The front timer of a dialog: started when the dialog is shown, its one
// tick stops it and brings the dialog to the front (not over a modal
// window that opened after it); then `afterFront` runs. A user who has
// pressed a key or a mouse button in the dialog before the tick keeps the
// focus where it is: `afterFront` may not move it away; while that key or
// button is still held the tick waits for another turn of the timer.
class TFrontTimer {
public:
    TFrontTimer(QWidget& form, int milliseconds, std::function<void()> afterFront = {});
    ~TFrontTimer();
    TFrontTimer(const TFrontTimer&) = delete;
    TFrontTimer& operator=(const TFrontTimer&) = delete;

    void Start();
    void Stop();
    bool Pending() const { return m_timer.Pending(); }
    TKoSingleTimer* Timer() const { return m_timer.Timer(); }

private:
    void Fired();

    QWidget& m_form;
    std::function<void()> m_afterFront;
    TOwnedTimer m_timer;
    // Watches the dialog for the user's first key or click while the
    // timer is pending.
    std::unique_ptr<TFormUseWatch> m_useWatch;
    bool m_used = false;
};
