/*
 * Keeps two widgets over one set of items and shows one at a time: the tree itself, or a list view
 * made the first time another style is chosen. Both use the tree's model and selection model, so a
 * change of style copies no items. SetStyle notes the widget shown so far, prepares the view,
 * records the style and lets Swap trade places. Input in the view travels back to the tree through
 * re-emitted signals and the event filter.
 */
#include "foundation/uListViewStyle.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QListView>
#include <QTreeWidget>

TListStyleSwitch::TListStyleSwitch(QTreeWidget* list) : QObject(list), m_list(list)
{
    setObjectName(QStringLiteral("ListStyleSwitch"));
}

TListStyleSwitch::~TListStyleSwitch() = default;

TListStyleSwitch* TListStyleSwitch::Of(QTreeWidget* list)
{
    if (!list)
        return nullptr;
    if (auto* existing = list->findChild<TListStyleSwitch*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TListStyleSwitch(list);
}

QWidget* TListStyleSwitch::Shown() const
{
    // m_view goes null by itself when the view is deleted; the tree then counts as shown, whatever
    // the style says.
    if (m_style != TListViewStyle::Report && m_view)
        return m_view;
    return m_list;
}

void TListStyleSwitch::MakeView()
{
    if (m_view)
        return;
    // The view lives beside the tree and goes with it.
    auto* view = new QListView(m_list->parentWidget());
    view->setObjectName(m_list->objectName() + QStringLiteral("Style"));
    view->setModel(m_list->model());
    // Must follow setModel, which gives the view a fresh selection model of its own. The settings
    // below are read once, here: a later change on the tree does not reach the view.
    view->setSelectionModel(m_list->selectionModel());
    view->setSelectionMode(m_list->selectionMode());
    view->setEditTriggers(m_list->editTriggers());
    view->setContextMenuPolicy(m_list->contextMenuPolicy());
    view->setResizeMode(QListView::Adjust);
    view->setWrapping(true);
    view->hide();
    connect(m_list, &QObject::destroyed, view, &QObject::deleteLater);
    // The tree's own signals carry the view's clicks to the tree's owner.
    connect(view, &QAbstractItemView::pressed, m_list, [this](const QModelIndex& i) { emit m_list->pressed(i); });
    connect(view, &QAbstractItemView::clicked, m_list, [this](const QModelIndex& i) { emit m_list->clicked(i); });
    connect(view, &QAbstractItemView::doubleClicked, m_list,
            [this](const QModelIndex& i) { emit m_list->doubleClicked(i); });
    connect(view, &QAbstractItemView::activated, m_list, [this](const QModelIndex& i) { emit m_list->activated(i); });
    view->installEventFilter(this);
    m_view = view;
}

void TListStyleSwitch::Swap(QWidget* from, QWidget* to)
{
    if (from == to)
        return;
    // Read before the hide below, which takes the focus away.
    const bool focused = from->hasFocus();
    // replaceWidget hands back the old widget's layout item, which the caller owns; the widget
    // itself lives on.
    if (QWidget* parent = from->parentWidget(); parent && parent->layout())
        if (QLayoutItem* old = parent->layout()->replaceWidget(from, to, Qt::FindChildrenRecursively))
            delete old;
    if (!to->parentWidget() || !to->parentWidget()->layout())
        to->setGeometry(from->geometry());
    // isVisibleTo is true even while the window is not yet shown, where isVisible would leave the
    // new widget hidden. It has to be asked before the old one is hidden.
    to->setVisible(from->isVisibleTo(from->parentWidget()));
    to->setEnabled(from->isEnabled());
    from->hide();
    if (focused)
        to->setFocus();
}

void TListStyleSwitch::SetStyle(TListViewStyle style)
{
    // Shown depends on m_style, so it is asked before the style changes.
    QWidget* before = Shown();
    if (style == TListViewStyle::Report) {
        m_style = style;
        Swap(before, m_list);
        return;
    }
    MakeView();
    switch (style) {
    case TListViewStyle::Icon:
        m_view->setViewMode(QListView::IconMode);
        m_view->setFlow(QListView::LeftToRight);
        m_view->setIconSize(QSize(32, 32));
        m_view->setGridSize(QSize(96, 64));
        break;
    case TListViewStyle::SmallIcon:
        m_view->setViewMode(QListView::ListMode);
        m_view->setFlow(QListView::LeftToRight);
        m_view->setIconSize(QSize(16, 16));
        m_view->setGridSize(QSize(160, 20));
        break;
    // List fills a column downwards, then wraps into the next; the invalid grid size turns off the
    // grid that a previous style set.
    default:
        m_view->setViewMode(QListView::ListMode);
        m_view->setFlow(QListView::TopToBottom);
        m_view->setIconSize(QSize(16, 16));
        m_view->setGridSize(QSize());
        break;
    }
    m_view->setWrapping(true);
    m_style = style;
    Swap(before, m_view);
    if (m_list->currentIndex().isValid())
        m_view->scrollTo(m_list->currentIndex());
}

bool TListStyleSwitch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    // Delete and released keys are the tree's: its owner deletes entries
    // and acts on the entry the keys moved to.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete goes to the tree alone, since returning true keeps it from the view; a released
        // key, below, goes to both.
        if (key->key() == Qt::Key_Delete) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_list, &copy);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(m_list, &copy);
    }
    return QObject::eventFilter(watched, event);
}
