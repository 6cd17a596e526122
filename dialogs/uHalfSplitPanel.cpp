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

bool THalfSplitPanel::LowerShown() const { return m_lower && !m_lower->isHidden(); }

void THalfSplitPanel::Place()
{
    if (!m_upper)
        return;
    const int combined = height();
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
    if (watched == m_lower && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        Place();
        updateGeometry();
    } else if ((watched == m_upper || watched == m_lower) && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

QSize THalfSplitPanel::sizeHint() const
{
    if (!m_upper)
        return QWidget::sizeHint();
    QSize size = m_upper->sizeHint();
    if (LowerShown()) {
        const QSize lower = m_lower->sizeHint();
        size = QSize(std::max(size.width(), lower.width()), 2 * std::max(size.height(), lower.height()));
    }
    return size;
}

QSize THalfSplitPanel::minimumSizeHint() const
{
    if (!m_upper)
        return QWidget::minimumSizeHint();
    QSize size = m_upper->minimumSizeHint();
    if (LowerShown()) {
        // Each half holds the larger of the two minimums.
        const QSize lower = m_lower->minimumSizeHint();
        size = QSize(std::max(size.width(), lower.width()), 2 * std::max(size.height(), lower.height()));
    }
    return size;
}
