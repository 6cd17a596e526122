/*
 * Shows a pop-up list and reports once per showing, through Closed, how it ended. The caller
 * places it with PlaceUnder and opens it with ShowAt, which resets the two flags. Keys and mouse
 * lead to Finish, which only records the answer and hides the list; hideEvent does the reporting,
 * so a click outside ends on the same path.
 */
#include "dialogs/uFloatListBox.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

TFloatListBox::TFloatListBox(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("FloatListBox"));
    setWindowFlags(Qt::Popup);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    resize(200, height());
}

QPoint TFloatListBox::PlaceUnder(const QWidget& button)
{
    const int rowHeight = count() > 0 ? std::max(sizeHintForRow(0), 1) : fontMetrics().height();
    const int rows = std::min(count(), 10);
    // With rows of 18 pixels and 25 entries this gives 10 * 18 + 2 = 182; the 2 is for the frame
    // lines. The size must be set before the edge tests below, which use it.
    resize(200, rowHeight * rows + 2);
    QPoint at = button.mapToGlobal(QPoint(0, button.height()));
    const QScreen* screen = button.screen() ? button.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        if (at.x() + width() > area.right())
            at.setX(button.mapToGlobal(QPoint(button.width(), 0)).x() - width());
        if (at.y() + height() > area.bottom())
            at.setY(button.mapToGlobal(QPoint(0, 0)).y() - height());
    }
    return at;
}

void TFloatListBox::ShowAt(const QPoint& screenPoint)
{
    // Both flags are reset before show; a left-over m_finished would make hideEvent return without
    // emitting Closed.
    m_accepted = false;
    m_finished = false;
    move(screenPoint);
    show();
    raise();
    if (count() > 0)
        setCurrentRow(0);
    setFocus();
}

void TFloatListBox::Finish(bool accept)
{
    if (m_finished)
        return;
    // Set before hide, because hideEvent runs inside that call and emits this value.
    m_accepted = accept;
    hide();
}

void TFloatListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Finish(true);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // the list hides when the key goes up
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TFloatListBox::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Finish(false);
        return;
    }
    QListWidget::keyReleaseEvent(event);
}

void TFloatListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so its own handling of the click is done before Closed is
    // emitted. A release outside the list leaves it open.
    QListWidget::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        Finish(true);
}

void TFloatListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    Finish(true);
}

void TFloatListBox::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
    if (m_finished)
        return;
    // Hidden by any means (a click outside, the application losing the
    // activation): not accepted unless Finish said so.
    m_finished = true;
    // Disabled before the signal, so that a slot connected directly can enable the button again.
    // The QPointer is null if the button has been destroyed meanwhile.
    if (m_button)
        m_button->setEnabled(false);
    emit Closed(m_accepted);
}
