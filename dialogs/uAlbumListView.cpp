/*
 * Stamps each drag with a mark naming its process and list, so that a drop can be recognised as
 * coming from this same list.
 */
#include "dialogs/uAlbumListView.h"

#include <QCoreApplication>
#include <QMimeData>

namespace {

const char* const kAlbumDragFormat = "application/x-tome-album-items";

} // namespace

QByteArray TAlbumListView::Mark() const
{
    // The process and the list: a drag of another program or of another
    // list never matches.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':'
        + QByteArray::number(reinterpret_cast<quintptr>(this));
}

QMimeData* TAlbumListView::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // The base class's formats stay beside the mark; a null result is replaced so the mark has
    // somewhere to go.
    QMimeData* data = TNXHListView::mimeData(items);
    if (!data)
        data = new QMimeData;
    data->setData(QString::fromLatin1(kAlbumDragFormat), Mark());
    return data;
}

QMimeData* TAlbumListView::DragData() const { return mimeData(selectedItems()); }

bool TAlbumListView::IsOwnDrag(const QMimeData* data) const
{
    return data && data->hasFormat(QString::fromLatin1(kAlbumDragFormat))
        && data->data(QString::fromLatin1(kAlbumDragFormat)) == Mark();
}
