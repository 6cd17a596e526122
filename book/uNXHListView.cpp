/*
 * Shows the objects of one type of a book as flat rows that can be sorted, renamed, searched and
 * deleted from the keyboard. The owner links a book, sets the type and calls Reload, which builds
 * the rows through MakeItem and sorts them by size. A row keeps the object's id, not a pointer, so
 * ItemObject asks the linked book again at each use. A caption typed by the user reaches
 * ItemEdited through itemChanged. Two members hold that path shut: m_building while the code
 * itself changes rows, and m_busy while an edit is being cancelled.
 */
#include "book/uNXHListView.h"
#include "book/uLettersNotHeld.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/ProgramKind.h"
#include "platform/SystemImageList.h"
#include "platform/AsciiText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// These roles are all stored on column 0 of a row: the object's id, its image index, and the
// number of the last column that MakeItem filled.
constexpr int IdRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;
constexpr int SubItemsRole = Qt::UserRole + 2;

// "0" + text read as a decimal number; 0 when it is none.
int64_t SortNumber(const std::string& text)
{
    // The leading zero lets empty text read as 0. "-5" becomes "0-5", where reading stops at the
    // minus, so it counts as 0, as does "12 KB".
    const std::string t = "0" + text;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    return end && *end == '\0' ? v : 0;
}

int IconOfCaption(const std::string& caption)
{
    int icon = platform::SystemImageList::ProgramIndex;
    const char first = caption.empty() ? '\0' : tome::text::asciiUpper(caption[0]);
    if (first == 'F')
        icon = platform::SystemImageList::ProgramIndex;
    else if (first == 'H')
        icon = ShellIconIndex("i.htm");
    else if (first == 'M')
        icon = ShellIconIndex("i.msg");
    const size_t dot = caption.rfind('.');
    // The extension is looked at last and so wins over the first letter: "Main.html" first gets
    // the icon for M, then the four characters ".htm" replace it with the web page icon.
    if (dot != std::string::npos && BookText::Lower(caption.substr(dot, 4)) == ".htm")
        icon = ShellIconIndex("i.htm");
    return icon;
}

} // namespace

// Keeps the caption editor at hand so that an edit can be cancelled.
class TNXHListView::Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
        // The pointer is a QPointer, so it turns null by itself once Qt destroys the editor, and
        // CancelLabelEdit can test it at any time. It is mutable because createEditor is const.
        editor = e;
        return e;
    }
    mutable QPointer<QWidget> editor;
};

TNXHListView::TNXHListView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("TNXHListView");
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Qt's own sorting stays off, since it would compare sizes as text and move rows while they
    // are being filled; a click on the header calls SortByColumn instead.
    setSortingEnabled(false);
    setDragEnabled(true);
    setIconSize(QSize(16, 16));
    setHeaderLabels({QString::fromUtf8("T\xC3\xADtulo"), QString::fromUtf8("Tama\xC3\xB1o"),
                     QStringLiteral("Nombre del archivo"), QString::fromUtf8("# p\xC3\xA1gina"), QString()});
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setSectionsClickable(true);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_delegate = new Delegate(this);
    setItemDelegate(m_delegate);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only a caption changed from outside the list's own code counts as a rename; rows being
        // built or corrected raise m_building first.
        if (m_building == 0 && column == 0)
            ItemEdited(item);
    });
}

TNXHListView::~TNXHListView() = default;

void TNXHListView::SetLinkedNXHset(TNXHset* book)
{
    // The old book's signals are cut first, or its destruction would later empty a list that
    // already shows another book. Linking leaves the rows as they are, so Reload has to follow.
    if (m_book)
        disconnect(m_book.data(), nullptr, this, nullptr);
    m_book = book;
    if (book)
        connect(book, &QObject::destroyed, this, [this] {
            // The rows go with the book, as their ids have nothing left to refer to.
            ++m_building;
            clear();
            --m_building;
        });
}

int TNXHListView::CodePage() const
{
    return BookCodePage(m_book);
}

QString TNXHListView::ToText(const std::string& bytes) const
{
    return QString::fromStdString(platform::CodePageToUtf8(bytes, CodePage()));
}

std::string TNXHListView::Caption(const QTreeWidgetItem* item) const
{
    return item ? platform::Utf8ToCodePage(item->text(0).toStdString(), CodePage()) : std::string();
}

int32_t TNXHListView::ItemId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, IdRole).toInt() : -1;
}

QTreeWidgetItem* TNXHListView::MakeItem(TNXHoggetto& object, const std::string& caption, int icon, bool pageIds)
{
    // Held by a unique_ptr until it is filled, so an exception on the way frees it; after release
    // the tree owns the row.
    auto item = std::make_unique<QTreeWidgetItem>();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, ToText(caption));
    // A negative icon means a row without an image.
    if (icon >= 0) {
        item->setData(0, IconRole, icon);
        item->setIcon(0, platform::SystemImageList::instance().icon(icon));
    }
    item->setText(1, QString::number(object.GetDataSize()));
    item->setText(2, ToText(object.GetFileName()));
    int subItems = 2;
    if (pageIds) {
        char hex[16];
        // The index is shown in decimal and as at least six hexadecimal digits: 255 gives "255"
        // and "0000FF".
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(object.Index()));
        item->setText(3, QString::number(object.Index()));
        item->setText(4, QString::fromLatin1(hex));
        subItems = 4;
    }
    // SortByColumn reads this number to learn whether a row has a page number to compare.
    item->setData(0, SubItemsRole, subItems);
    item->setData(0, IdRole, object.GetId());
    QTreeWidgetItem* raw = item.release();
    addTopLevelItem(raw);
    return raw;
}

void TNXHListView::Reload()
{
    // m_building is a counter, not a flag, because SortByColumn raises and lowers it again inside
    // this method. Each way out has to lower it, or caption edits would be ignored from then on.
    ++m_building;
    clear();
    if (!m_book) {
        --m_building;
        return;
    }
    setUpdatesEnabled(false);
    for (int i = 0; i < m_book->ObjectCount(m_objects); ++i) {
        TNXHoggetto* o = m_book->FindObject(m_objects, i);
        if (!o || o->IsFree())
            continue;
        // Links to books are hidden and a dbloc object shows only when its kind is 11, but
        // OnFilter runs last and can turn either answer round.
        bool show = !o->IsBookLink();
        if (o->Type() == T(TOggettiHel::dbloc))
            show = o->Rec().Get(RecParam::Kind) == 11;
        if (OnFilter)
            OnFilter(this, o, show);
        if (!show)
            continue;
        const std::string caption = o->GetName();
        int icon = platform::SystemImageList::ProgramIndex;
        // The icon follows the type the list is set to; type 1 goes by caption, types 3 and 5 by
        // the object's file name, and type 4 has none.
        switch (m_objects) {
        case 0: icon = ShellIconIndex("i.txt"); break;
        case 1: icon = IconOfCaption(caption); break;
        case 3: case 5: icon = ShellIconIndex(o->GetFileName()); break;
        case 4: icon = -1; break;
        case 12: icon = ShellIconIndex("i.ini"); break;
        case 13: icon = ShellIconIndex("i.dsn"); break;
        default: break;
        }
        MakeItem(*o, caption, icon, m_objects == 0);
    }
    SortByColumn(1);
    setUpdatesEnabled(true);
    --m_building;
    // Called after updates are back on and m_building is lowered, so the handler meets a finished
    // list. A list without a book returns earlier and does not call it.
    if (OnReload)
        OnReload(this);
}

// Appends one row at the end without filtering or sorting, and takes the icon from the object's
// own type, so objects of several types can share a list.
void TNXHListView::AddObjectItem(TNXHoggetto* object)
{
    if (!object || object->IsFree())
        return;
    const bool bookLink = object->IsBookLink();
    std::string caption = object->GetName();
    if (bookLink) {
        const std::string d = object->GetDescription();
        // A link's caption is its description up to the first "|": "Guide|abc" gives "Guide", and
        // a description without the bar is used whole.
        caption = d.substr(0, d.find('|'));
    }
    int icon = platform::SystemImageList::ProgramIndex;
    switch (object->Type()) {
    case 0: icon = ShellIconIndex("i.txt"); break;
    case 1: icon = bookLink ? ShellIconIndex("i.nxh") : IconOfCaption(caption); break;
    case 3: case 5: icon = ShellIconIndex(object->GetFileName()); break;
    case 4: icon = -1; break;
    case 12: icon = ShellIconIndex("i.ini"); break;
    default: break;
    }
    ++m_building;
    MakeItem(*object, caption, icon, false);
    --m_building;
}

void TNXHListView::SortByColumn(int column)
{
    if (column < 0 || column > 3)
        return;
    const auto key = [&](const QTreeWidgetItem* item, int sub) {
        // Keys are compared as code page bytes, the same form in which the book holds its names.
        return platform::Utf8ToCodePage(item->text(sub).toStdString(), CodePage());
    };
    const auto less = [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        switch (column) {
        case 0: return BookText::Lower(key(a, 0)) < BookText::Lower(key(b, 0));
        case 1: case 3: {
            if (a->data(0, SubItemsRole).toInt() < column || b->data(0, SubItemsRole).toInt() < column)
                return false;
            return SortNumber(key(a, column)) < SortNumber(key(b, column));
        }
        case 2: return BookText::Lower(key(a, 2)) < BookText::Lower(key(b, 2));
        default: return false;
        }
    };
    // Taking the rows out of the tree loses the current row and the selection, so both are noted
    // here and put back at the end. The pointers stay valid because takeTopLevelItem does not
    // delete.
    QTreeWidgetItem* current = currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    ++m_building;
    std::vector<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    // Rows with equal keys keep their order, so sorting by title and then by size leaves rows of
    // the same size in title order.
    std::stable_sort(items.begin(), items.end(), less);
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    --m_building;
    // NoUpdate moves only the current row; the selection is restored by the loop that follows.
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

TNXHoggetto* TNXHListView::ItemObject(const QTreeWidgetItem* item) const
{
    return item && m_book ? m_book->FindObjectById(ItemId(item)) : nullptr;
}

int32_t TNXHListView::SelectedObjectId() const
{
    QTreeWidgetItem* item = currentItem();
    // The current row counts only while it is also selected, as Qt can keep a current row after
    // the selection is cleared; otherwise the answer is -1.
    return item && item->isSelected() && ItemObject(item) ? ItemId(item) : -1;
}

TNXHoggetto* TNXHListView::SelectedObject() const
{
    QTreeWidgetItem* item = currentItem();
    return item && item->isSelected() ? ItemObject(item) : nullptr;
}

// Appends in row order without emptying the caller's list first. Rows with id 0 are left out, as
// are rows whose object the book no longer finds.
void TNXHListView::GetSelectedObjects(std::vector<TNXHoggetto*>& list) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (!item->isSelected() || ItemId(item) == 0)
            continue;
        if (TNXHoggetto* o = ItemObject(item))
            list.push_back(o);
    }
}

void TNXHListView::SelectAll(std::vector<TNXHoggetto*>& list, bool includeIdZero)
{
    setUpdatesEnabled(false);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        item->setSelected(true);
        // The row with id 0 is still selected on screen; the flag decides only whether its object
        // joins the list.
        if (ItemId(item) == 0 && !includeIdZero)
            continue;
        if (TNXHoggetto* o = ItemObject(item))
            list.push_back(o);
    }
    setUpdatesEnabled(true);
}

void TNXHListView::SelectObject(int32_t id)
{
    if (!m_book)
        return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (ItemId(item) == id) {
            setCurrentItem(item);
            scrollToItem(item);
            return;
        }
    }
}

void TNXHListView::CancelLabelEdit(bool show)
{
    QTreeWidgetItem* item = currentItem();
    if (m_busy || !item)
        return;
    if (QWidget* editor = m_delegate->editor.data()) {
        // When the row is not to be shown again, m_busy makes ItemEdited ignore any change raised
        // while the editor closes, and stops a nested call of this method.
        if (!show)
            m_busy = true;
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        m_busy = false;
    }
    if (show)
        scrollToItem(item);
}

void TNXHListView::ItemEdited(QTreeWidgetItem* item)
{
    // The reading program's lists rename nothing.
    if (m_busy || !m_book || platform::isReadingProgram())
        return;
    TNXHoggetto* o = ItemObject(item);
    if (!o)
        return;
    if (OnEditStart)
        OnEditStart(this);
    try {
        const std::string caption = FieldTextInCodePage(item->text(0).toStdString(), CodePage());
        // Only keywords and paragraph styles need a unique name, and only if more than letter case
        // changed: turning "Intro" into "INTRO" must not make the object clash with its own
        // present name.
        if (BookText::Lower(caption) != BookText::Lower(o->GetName())
            && (o->Type() == T(TOggettiHel::keyword) || o->Type() == T(TOggettiHel::stileParagrafo)))
            o->SetName(m_book->UniqueName(caption, o->Type()));
        else
            o->SetName(caption);
        // The row reads the name the object took, which a name already in
        // use or a length limit may have changed.
        if (!o->IsBookLink()) {
            const QString stored = ToText(o->GetName());
            if (item->text(0) != stored) {
                // setText raises itemChanged again; without the counter this correction would come
                // back here as a second rename.
                ++m_building;
                item->setText(0, stored);
                --m_building;
            }
        }
    } catch (...) {
        // OnEditStop has to follow OnEditStart on failure too, so it is called before the
        // exception goes on.
        if (OnEditStop)
            OnEditStop(this);
        throw;
    }
    if (OnEditStop)
        OnEditStop(this);
}

void TNXHListView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Delete) {
            // The owner decides: accept starts as false, so without an OnDel handler, or with a
            // refusal, the row stays.
            bool accept = false;
            QTreeWidgetItem* item = currentItem();
            if (OnDel)
                OnDel(this, item, accept);
            if (accept && item) {
                // Deleting the item takes it out of the tree; nothing here touches the book's
                // object.
                delete item;
                if (OnAfterDel)
                    OnAfterDel(this);
            }
            return;
        }
        if (event->key() == Qt::Key_F2) {
            if (QTreeWidgetItem* item = currentItem(); item && editTriggers() != NoEditTriggers)
                editItem(item, 0);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void TNXHListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_rightMouseSelect)
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            // A right click selects the row and reports it as clicked before the base class
            // handles the press, so listeners already see the new current row.
            setCurrentItem(item);
            emit itemClicked(item, 0);
        }
    QTreeWidget::mousePressEvent(event);
}

namespace {

// The letters A to Z in lower case; every other character as it is.
QString FoldedAtoZ(QString s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return s;
}

} // namespace

void FindNextListItem(QTreeWidget* list, const QString& text)
{
    if (!list)
        return;
    const QString wanted = FoldedAtoZ(text);
    QTreeWidgetItem* current = list->currentItem();
    // With row 4 selected the search starts at row 5; with no selected current row it starts at 0.
    // It does not wrap round.
    const int start = current && current->isSelected() ? list->indexOfTopLevelItem(current) + 1 : 0;
    // After a miss the current row remains but is no longer selected, so the next call starts
    // again from the top.
    list->clearSelection();
    for (int i = start; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (FoldedAtoZ(item->text(0)).contains(wanted)) {
            list->setCurrentItem(item);
            list->scrollToItem(item);
            return;
        }
    }
}

TNXHset* TNXHListView::LinkedNXHset() const { return m_book.data(); }
