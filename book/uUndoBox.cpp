/*
 * Runs a pop-up list from showing to a single closing notice. Mouse and keys move the end of a
 * selection that starts at the top, and then accept or cancel it. Each way of closing meets in
 * CloseUp, which hides the box and calls OnClosed once; the callback can then read Accepted and
 * SelectedFromTop. OnClosed is used up by that call, so it has to be set again for another
 * showing.
 */
#include "book/uUndoBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

TUndoBox::TUndoBox(QWidget* owner) : QListWidget(owner)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setSelectionMode(QAbstractItemView::MultiSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(200);
    setMouseTracking(true);
    // The program losing activation cancels like the box losing it.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible() && !m_closed)
            Cancel();
    });
}

TUndoBox::~TUndoBox()
{
    OnClosed = nullptr;
}

void TUndoBox::ShowAt(const QPoint& screenPoint)
{
    move(screenPoint);
    if (count() > 0)
        SelectUpTo(0);
    // The state of the last showing is cleared before show(): with m_closed still set, CloseUp
    // would return at once and the box could not be accepted or cancelled.
    m_accepted = false;
    m_mouseDown = false;
    m_closed = false;
    m_wasActive = false;
    show();
    raise();
    setFocus();
}

void TUndoBox::CloseUp()
{
    if (m_closed)
        return;
    // Set before hide(), because hideEvent runs inside it and would otherwise take this for a
    // close from outside and turn an accept into a cancel.
    m_closed = true;
    if (m_dropper)
        m_dropper->setEnabled(false);
    hide();
    NoteClosed();
}

void TUndoBox::NoteClosed()
{
    if (OnClosed) {
        // Moved out first, so the callback may set a new OnClosed without it being overwritten or
        // called here.
        auto done = std::move(OnClosed);
        OnClosed = nullptr;
        done();
    }
}

int TUndoBox::SelectedFromTop() const
{
    int n = 0;
    while (n < count() && item(n)->isSelected())
        ++n;
    return n;
}

void TUndoBox::SelectUpTo(int last)
{
    if (count() == 0)
        return;
    // Keeps at least the top item selected: Up on row 0 asks for -1 and gets 0.
    last = std::clamp(last, 0, count() - 1);
    for (int i = 0; i < count(); ++i)
        item(i)->setSelected(i <= last);
    // NoUpdate moves the current row without touching the selection just made.
    setCurrentRow(last, QItemSelectionModel::NoUpdate);
}

void TUndoBox::MoveTo(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (index.isValid())
        SelectUpTo(index.row());
}

void TUndoBox::Accept()
{
    m_accepted = true;
    CloseUp();
}

void TUndoBox::Cancel()
{
    m_accepted = false;
    CloseUp();
}

void TUndoBox::mousePressEvent(QMouseEvent* event)
{
    m_mouseDown = true;
    MoveTo(event->position().toPoint());
}

void TUndoBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouseDown)
        MoveTo(event->position().toPoint());
}

void TUndoBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press did not reach the box chooses nothing, so it cancels.
    if (!m_mouseDown) {
        Cancel();
        return;
    }
    MoveTo(event->position().toPoint());
    m_mouseDown = false;
    Accept();
}

void TUndoBox::mouseDoubleClickEvent(QMouseEvent*)
{
    Accept();
}

void TUndoBox::keyPressEvent(QKeyEvent* event)
{
    const int current = std::max(currentRow(), 0);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Accept(); return;
    case Qt::Key_Escape: Cancel(); return;
    case Qt::Key_Up:
    case Qt::Key_Left: SelectUpTo(current - 1); return;
    case Qt::Key_Down:
    case Qt::Key_Right: SelectUpTo(current + 1); return;
    default: QListWidget::keyPressEvent(event);
    }
}

void TUndoBox::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Only a box that was active loses activation.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive && isVisible() && !m_accepted)
        Cancel();
}

void TUndoBox::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
    // Closed from outside (a click elsewhere closes a pop-up): a cancel.
    if (!m_closed) {
        m_accepted = false;
        CloseUp();
    }
}
