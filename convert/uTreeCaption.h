// Whether a tree's item caption is being edited in place.
#pragma once

#include <QLineEdit>
#include <QTreeWidget>

inline bool CaptionBeingEdited(const QTreeWidget* view)
{
    for (const QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return true;
    return false;
}
