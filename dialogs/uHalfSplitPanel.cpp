/*
 * Stacks two widgets and shares the height between them without a layout object. Place sets both
 * geometries; it runs on a resize and, through the event filter, when the lower widget is shown or
 * hidden. The size hints follow the same state, so the surrounding layout is told whenever it
 * changes.
 */
#include "dialogs/uHalfSplitPanel.h"

#include <QEvent>

#include <algorithm>

THalfSplitPanel::THalfSplitPanel(QWidget* parent) : QWidget(parent) {}

void THalfSplitPanel::SetPanels(QWidget* upper, QWidget* lower)
{
    m_upper = upper;
    m_lower = lower;
    for (QWidget* panel : {upper, lower}) {
        panel->setParent(this);
        panel->installEventFilter(this);
    }
    Place();
    updateGeometry();
}

// isHidden is false for a child whose parent is not on screen yet, so the split is already right
// before the first show.
bool THalfSplitPanel::LowerShown() const { return m_lower && !m_lower->isHidden(); }

void THalfSplitPanel::Place()
{
    if (!m_upper)
        return;
    const int combined = height();
    // A height of 101 gives the lower panel 50 and the upper 51.
    const int lower = LowerShown() ? combined / 2 : 0;
    m_upper->setGeometry(0, 0, width(), combined - lower);
    if (LowerShown())
        m_lower->setGeometry(0, combined - lower, width(), lower);
}

void THalfSplitPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Place();
}

bool THalfSplitPanel::eventFilter(QObject* watched, QEvent* event)
{
    // These events tell of the child's own show or hide, not of the whole window's.
    if (watched == m_lower && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        Place();
        updateGeometry();
    } else if ((watched == m_upper || watched == m_lower) && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

// The upper panel's hint; with the lower one shown, each half holds the
// larger of the two.
QSize THalfSplitPanel::Hint(QSize (QWidget::*hint)() const) const
{
    // The call through the member pointer is virtual, so a panel's override is used. Callers check
    // m_upper first.
    QSize size = (m_upper->*hint)();
    if (LowerShown()) {
        const QSize lower = (m_lower->*hint)();
        size = QSize(std::max(size.width(), lower.width()), 2 * std::max(size.height(), lower.height()));
    }
    return size;
}

QSize THalfSplitPanel::sizeHint() const
{
    return m_upper ? Hint(&QWidget::sizeHint) : QWidget::sizeHint();
}

QSize THalfSplitPanel::minimumSizeHint() const
{
    return m_upper ? Hint(&QWidget::minimumSizeHint) : QWidget::minimumSizeHint();
}
