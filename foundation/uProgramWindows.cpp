/*
 * Takes a guarded list of the top-level windows first, then closes those that are visible and not
 * of the main window's class.
 */
#include "foundation/uProgramWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

void CloseOtherProgramWindows(QWidget* mainWindow)
{
    // Closing one window may close or free others: each is held guarded.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.emplace_back(window);
    for (const QPointer<QWidget>& window : windows) {
        if (!window || window == mainWindow || !window->isVisible())
            continue;
        if (mainWindow && window->metaObject() == mainWindow->metaObject())
            continue;
        // Closing may delete the window, so the guard is tested again before hiding.
        if (!window->close() && window)
            window->hide();
    }
}
