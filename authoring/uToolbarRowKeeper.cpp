#include "authoring/uToolbarRowKeeper.h"

#include <QAction>

#include <algorithm>

TToolbarRowKeeper::TToolbarRowKeeper(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("ToolbarRowKeeper"));
    setMovable(false);
    setFloatable(false);
    // Not a toolbar of its own: the window's list of toolbars leaves it out.
    toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void TToolbarRowKeeper::Keep(QToolBar* bar)
{
    m_row.emplace_back(bar);
    updateGeometry();
}

QSize TToolbarRowKeeper::sizeHint() const
{
    // As tall as the tallest toolbar of the row, shown or not; as narrow
    // as it can be.
    int height = 0;
    for (const QPointer<QToolBar>& bar : m_row)
        if (bar && bar->orientation() == Qt::Horizontal)
            height = std::max(height, bar->sizeHint().height());
    return {1, std::max(height, 1)};
}

QSize TToolbarRowKeeper::minimumSizeHint() const { return sizeHint(); }
