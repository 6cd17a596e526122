// A tree list shown as icons, small icons or a list: the other view takes
// the tree's place in its layout, shares its entries and its selection, and
// hands the tree what its owner listens to (clicks, Delete, released keys);
// the report puts the tree back where it was.
#include "foundation/uListViewStyle.h"

#include <QKeyEvent>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace listViewStyleTest {

namespace {

// A tree that records the keys it is given.
class RecordingTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::vector<int> pressed;
    std::vector<int> released;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        pressed.push_back(event->key());
        QTreeWidget::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        released.push_back(event->key());
        QTreeWidget::keyReleaseEvent(event);
    }
};

} // namespace

TEST(ListViewStyle, TheOtherViewsShareEntriesSelectionAndKeysAndTheReportComesBack)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* above = new QWidget(&window);
    auto* tree = new RecordingTree(&window);
    tree->setObjectName("Lista");
    tree->setColumnCount(2);
    for (const char* name : {"uno", "dos", "tres"})
        tree->addTopLevelItem(new QTreeWidgetItem({QString::fromLatin1(name), QStringLiteral("x")}));
    layout->addWidget(above);
    layout->addWidget(tree, 1);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    TListStyleSwitch* styles = TListStyleSwitch::Of(tree);
    EXPECT_EQ(TListStyleSwitch::Of(tree), styles) << "one switch per tree";
    EXPECT_EQ(styles->Shown(), tree);

    struct Case {
        TListViewStyle style;
        QListView::ViewMode mode;
        QSize icons;
    };
    const Case cases[] = {{TListViewStyle::Icon, QListView::IconMode, QSize(32, 32)},
                          {TListViewStyle::SmallIcon, QListView::ListMode, QSize(16, 16)},
                          {TListViewStyle::List, QListView::ListMode, QSize(16, 16)}};
    for (const Case& c : cases) {
        styles->SetStyle(c.style);
        QListView* view = styles->OtherView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(styles->Shown(), view);
        EXPECT_EQ(view->viewMode(), c.mode);
        EXPECT_EQ(view->iconSize(), c.icons);
        EXPECT_TRUE(view->isVisible());
        EXPECT_FALSE(tree->isVisible());
        EXPECT_EQ(layout->indexOf(view), 1) << "in the tree's place";
        EXPECT_EQ(view->model()->rowCount(), 3);
    }
    QListView* view = styles->OtherView();

    // A click in the view is the tree's click, on the tree's item.
    QSignalSpy clicked(tree, &QTreeWidget::itemClicked);
    const QModelIndex dos = view->model()->index(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(dos).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<QTreeWidgetItem*>(), tree->topLevelItem(1));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
    QSignalSpy doubled(tree, &QTreeWidget::itemDoubleClicked);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(dos).center());
    EXPECT_EQ(doubled.count(), 1);

    // Delete goes to the tree; other keys move in the view, and their
    // release reaches the tree.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(tree->pressed, std::vector<int>{Qt::Key_Delete});
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(tree->pressed, std::vector<int>{Qt::Key_Delete}) << "moving keys stay the view's";
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
    EXPECT_EQ(tree->released, (std::vector<int>{Qt::Key_Delete, Qt::Key_End}));

    // The report: the tree is back in its place with the current entry.
    styles->SetStyle(TListViewStyle::Report);
    EXPECT_EQ(styles->Shown(), tree);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(layout->indexOf(tree), 1);
    EXPECT_EQ(layout->indexOf(view), -1);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
}

} // namespace listViewStyleTest
