#pragma once
// The album's object list: its drags carry a mark of the list they come
// from, so that the album's delete button takes only its own items.
#include "book/uNXHListView.h"

class QMimeData;

class TAlbumListView : public TNXHListView {
public:
    using TNXHListView::TNXHListView;

    // What a drag of the selected items carries.
    QMimeData* DragData() const;
    // Whether dropped data is a drag of this list.
    bool IsOwnDrag(const QMimeData* data) const;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

private:
    QByteArray Mark() const;
};
