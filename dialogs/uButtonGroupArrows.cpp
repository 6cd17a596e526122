/*
 * An event filter on each button the group holds at construction turns plain arrow keys into moves
 * of focus and press; a button added to the group later gets no filter.
 */
#include "dialogs/uButtonGroupArrows.h"

#include "platform/DialogKeyboard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>

TButtonGroupArrows::TButtonGroupArrows(QButtonGroup* group) : QObject(group), m_group(group)
{
    // Tab enters the group as it enters a radio group: on the button down.
    group->setProperty(platform::kOneChoiceGroup, true);
    for (QAbstractButton* b : group->buttons())
        b->installEventFilter(this);
}

bool TButtonGroupArrows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrows of the number pad still count; with Shift, Ctrl or Alt held the key goes on to the
    // button untouched.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    const QList<QAbstractButton*> buttons = m_group->buttons();
    const auto count = buttons.size();
    auto at = buttons.indexOf(qobject_cast<QAbstractButton*>(watched));
    if (at < 0)
        return false;
    for (qsizetype tried = 1; tried < count; ++tried) {
        // Adding count keeps the remainder from going negative: from button 0 of 3 with step -1,
        // (0 - 1 + 3) % 3 = 2.
        at = (at + step + count) % count;
        QAbstractButton* next = buttons[at];
        if (next->isEnabled() && next->isVisible()) {
            next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (!next->isChecked())
                next->click();
            return true;
        }
    }
    // With no other usable button the key is still taken, so the button's own arrow handling
    // doesn't run.
    return true;
}
