/*
 * Qt keeps override cursors on a stack, so the destructor pops one only when the constructor
 * pushed one, and nested scopes undo their own cursor in turn.
 */
#pragma once
// The hourglass cursor for one scope, when a GUI runs.
#include <QApplication>
#include <QCursor>

class TBusyCursor {
public:
    TBusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~TBusyCursor()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool m_set = false;
};
