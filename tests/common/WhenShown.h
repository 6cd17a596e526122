#pragma once
// Answering a modal dialog from the event loop that shows it: the test arms
// the answer, then starts the command that opens the dialog.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tometest {

// Calls `attempt` from the event loop after `delay` ms, and again every
// 10 ms until it returns true. Only the pending timer holds the function,
// so nothing is left once it succeeds.
inline void RetryFromEventLoop(std::function<bool()> attempt, int delay = 0)
{
    QTimer::singleShot(delay, [attempt = std::move(attempt)] {
        if (!attempt())
            RetryFromEventLoop(attempt, 10);
    });
}

// Runs `act` on the active modal dialog of class D once it shows and
// `ready` says so.
template <class D>
void WhenShown(std::function<void(D&)> act, std::function<bool(D&)> ready = [](D&) { return true; })
{
    RetryFromEventLoop([act = std::move(act), ready = std::move(ready)] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !ready(*dialog))
            return false;
        act(*dialog);
        return true;
    });
}

} // namespace tometest
