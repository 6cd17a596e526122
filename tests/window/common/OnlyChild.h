#pragma once
// The one control of a kind that a view shows (its only picture, its only
// table); nullptr while it shows none or more than one.
#include <QList>
#include <QWidget>

namespace tometest {

template <class T>
T* OnlyChild(const QWidget* view)
{
    const QList<T*> all = view->findChildren<T*>();
    return all.size() == 1 ? all[0] : nullptr;
}

} // namespace tometest
