/*
 * Pushes a wait cursor on Qt's override stack and pops it in the destructor, so nested scopes
 * unwind in order.
 */
#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

TWaitCursor::TWaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_set = true;
    }
}

TWaitCursor::~TWaitCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
