#include "platform/MenuBarLetters.h"

#include <QAction>
#include <QMenuBar>

namespace platform {

TMenuBarLetters::TMenuBarLetters(QMenuBar* bar) : QObject(bar), m_bar(bar)
{
    setObjectName(QStringLiteral("MenuBarLetters"));
    for (QAction* menu : bar->actions()) {
        m_order.push_back(menu);
        connect(menu, &QAction::visibleChanged, this, [this, menu] { Place(menu); });
    }
    for (QAction* menu : bar->actions())
        Place(menu);
}

void TMenuBarLetters::Place(QAction* menu)
{
    const bool onBar = m_bar->actions().contains(menu);
    if (!menu->isVisible()) {
        if (onBar)
            m_bar->removeAction(menu);
        return;
    }
    if (onBar)
        return;
    // Before the first menu that follows it and stands on the bar.
    QAction* before = nullptr;
    const QList<QAction*> present = m_bar->actions();
    for (qsizetype i = m_order.indexOf(menu) + 1; i < m_order.size() && !before; ++i)
        if (m_order[i] && present.contains(m_order[i].data()))
            before = m_order[i].data();
    m_bar->insertAction(before, menu);
}

} // namespace platform
