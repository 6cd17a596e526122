#pragma once
// Answers the next modal dialog of a test: once it is up, the action runs
// on it (set its controls, press its buttons); a dialog the action leaves
// open is rejected, so that no test waits for a person.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace tometest {

class DialogDriver {
public:
    using Action = std::function<void(QDialog* dialog)>;

    // Arms the driver for the next modal dialog.
    explicit DialogDriver(Action action) : m_action(std::move(action))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool Answered() const { return m_answered; }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        m_timer.stop();
        m_answered = true;
        m_action(dialog);
        if (dialog->isVisible())
            dialog->reject();
    }

    Action m_action;
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace tometest
