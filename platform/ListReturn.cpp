/*
 * Makes Return or Enter in an item view emit doubleClicked for the current item, so one handler
 * serves mouse and keyboard. The filter installs itself on the view when constructed.
 */
#include "platform/ListReturn.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <utility>

namespace platform {

namespace {

// Watches the list's keys: Return on a chosen current item is passed to
// the list as its double click.
class TReturnAsDoubleClick : public QObject {
public:
    TReturnAsDoubleClick(QAbstractItemView* view, std::function<bool()> acts)
        : QObject(view), m_view(view), m_acts(std::move(acts))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries the keypad bit, which is ignored; Shift or Ctrl with Return
        // passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QModelIndex current = m_view->currentIndex();
        const QItemSelectionModel* chosen = m_view->selectionModel();
        // The callback is asked last, only for a current item that is selected. Returning false
        // leaves the key to the view.
        if (!current.isValid() || (chosen && !chosen->isSelected(current)) || (m_acts && !m_acts()))
            return false;
        emit m_view->doubleClicked(current);
        return true;
    }

private:
    QAbstractItemView* m_view;
    std::function<bool()> m_acts;
};

} // namespace

void returnActsAsDoubleClick(QAbstractItemView* view, std::function<bool()> acts)
{
    // The view is the filter's parent and deletes it, so no pointer is kept.
    new TReturnAsDoubleClick(view, std::move(acts));
}

} // namespace platform
