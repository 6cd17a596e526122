#pragma once
// Two panels one above the other: while the lower one is shown it takes
// half of their combined height (rounded down) and the upper one the rest;
// hidden, it leaves all of it to the upper one.
#include <QWidget>

class THalfSplitPanel : public QWidget {
public:
    explicit THalfSplitPanel(QWidget* parent = nullptr);

    // Both become children of the panel.
    void SetPanels(QWidget* upper, QWidget* lower);
    QWidget* Upper() const { return m_upper; }
    QWidget* Lower() const { return m_lower; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    bool LowerShown() const;
    QSize Hint(QSize (QWidget::*hint)() const) const;

    QWidget* m_upper = nullptr;
    QWidget* m_lower = nullptr;
};
