#pragma once
// Holds a row of the window's toolbars open while the program is in
// editing mode, so that the row keeps its height when every toolbar in it
// is switched off (a form field selected, nothing edited yet) and the page
// below stays where it is on the screen: a click, a double click or a
// drop then lands where the pointer is.
#include <QPointer>
#include <QToolBar>

#include <vector>

class TToolbarRowKeeper : public QToolBar {
public:
    explicit TToolbarRowKeeper(QWidget* parent);

    // The toolbars of the row, whose height the keeper takes.
    void Keep(QToolBar* bar);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    std::vector<QPointer<QToolBar>> m_row;
};
