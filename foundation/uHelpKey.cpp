/*
 * Gives a window an F1 shortcut that asks for help in its name.
 */
#include "foundation/uHelpKey.h"

#include "foundation/uHelpRequest.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

void InstallHelpKey(QWidget* window)
{
    if (!window)
        return;
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("HelpKey"));
    key->setContext(Qt::WindowShortcut);
    // The guarded pointer reads null once the window is destroyed, so no dangling asker is passed
    // on.
    QObject::connect(key, &QShortcut::activated, window, [guarded = QPointer<QWidget>(window)] {
        HelpRequest::OpenHelp(guarded.data());
    });
}
