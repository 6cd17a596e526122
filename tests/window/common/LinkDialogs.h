#pragma once
// Answering the link dialogs as a user does: a tab of the special-links
// dialog ("Enlaces especiales:") chosen by a click on it, a page of the
// link dialog ("Enlace a ...") chosen by a click in its page list, and the
// whole link dialog answered with a page and a button.
#include "WindowTest.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "dialogs/u3CollegaF.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tometest {

// Shows the visible tab with that caption of the dialog's tabs
// ("PageControl1"): a click on its tab where the bar shows it, else the
// tab chosen straight.
inline void ChooseDialogTab(QWidget* dialog, const QString& caption)
{
    auto* tabs = dialog->findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    int index = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i).trimmed() == caption && tabs->isTabVisible(i))
            index = i;
    ASSERT_GE(index, 0) << "no tab " << caption.toStdString();
    QTabBar* bar = tabs->tabBar();
    const QRect place = bar->tabRect(index);
    if (bar->rect().contains(place))
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, place.center());
    else
        tabs->setCurrentIndex(index);
    ASSERT_EQ(tabs->currentIndex(), index);
}

// Clicks the page (by index) in the link dialog's page list
// ("NXHListViewPag") once the list shows it, and checks that the list
// chose it.
inline void ClickPageInLinkList(QWidget* dialog, int32_t pageIndex)
{
    auto* list = dialog->findChild<TNXHListView*>("NXHListViewPag");
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* item = nullptr;
    auto shown = [&] {
        item = nullptr;
        for (QTreeWidgetItemIterator it(list); *it && !item; ++it)
            if (TNXHoggetto* o = list->ItemObject(*it); o && o->IsPage() && o->Index() == pageIndex)
                item = *it;
        return item && list->isVisible();
    };
    ASSERT_TRUE(waitUntil(shown, 5000)) << "the page is not in the list";
    list->scrollToItem(item);
    // On the title, near its left end: the row is wider than the list.
    const QRect row = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.x() + 30, row.center().y()));
    ASSERT_TRUE(list->SelectedObject() && list->SelectedObject()->Index() == pageIndex);
}

// Answers the next link dialog ("Enlace a ...") while it lives: the page
// chosen with a click in the settled page list, then the button of that
// caption ("Ok", "Ok, pero no se salta ahora"...). Where that cannot be
// done the dialog is cancelled and failure() says why.
class TLinkDialogAnswer {
public:
    TLinkDialogAnswer(int32_t page, const QString& button)
        : m_answer(modalOf<TFCollega>(),
                   [this, page, button](QWidget* w) { Answer(*static_cast<TFCollega*>(w), page, button); })
    {
    }
    bool answered() const { return m_answer.answered(); }
    // Empty when the page and the button were chosen.
    const std::string& failure() const { return m_failure; }

private:
    void Answer(TFCollega& d, int32_t page, const QString& button)
    {
        TNXHListView* list = d.NXHListViewPag;
        // The dialog settles its page list a moment after it shows; the
        // choice is made on the settled list.
        bool reloaded = false;
        const QMetaObject::Connection c =
            QObject::connect(list->model(), &QAbstractItemModel::modelReset, &d, [&reloaded] { reloaded = true; });
        waitUntil([&] { return reloaded; }, 3000);
        QObject::disconnect(c);
        QTreeWidgetItem* item = nullptr;
        waitUntil([&] {
            for (int i = 0; i < list->topLevelItemCount() && !item; ++i) {
                TNXHoggetto* o = list->ItemObject(list->topLevelItem(i));
                if (o && o->IsPage() && o->Index() == page)
                    item = list->topLevelItem(i);
            }
            return item != nullptr;
        });
        if (!item) {
            m_failure = "the page is not in the dialog's list";
            d.BAnnulla->click();
            return;
        }
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        if (!waitUntil([&] {
                return list->SelectedObject() && list->SelectedObject()->Index() == page && d.BOk->isEnabled();
            })) {
            m_failure = "the click did not choose the page";
            d.BAnnulla->click();
            return;
        }
        if (!clickButton(&d, button)) {
            m_failure = "no button " + button.toStdString();
            d.BAnnulla->click();
        }
    }

    std::string m_failure;
    ModalAnswer m_answer;
};

} // namespace tometest
