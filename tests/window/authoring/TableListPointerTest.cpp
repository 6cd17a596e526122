// The dialog table's use of a list by the real pointer (DialogByKeys.h,
// UseItem), on a list that settles after its window shows: the rows move
// under a pointer that stands still, as a list filled again or a page laid
// out late does on a busy machine. The table finds the item where the list
// finally shows it and gets the pointer onto it; a list that never heard
// the pointer arrive is no fault of the program.
#include "DialogByKeys.h"
#include "RealKeys.h"
#include "WindowTest.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tableListPointerTest {

using tometest::waitUntil;

// A window with a caption over a list of three rows ("dos" chosen): a
// double click on a row writes its text into the field under the list.
struct TListWindow {
    TListWindow()
    {
        window.setObjectName(QStringLiteral("Ventana"));
        window.setWindowTitle(QStringLiteral("Lista"));
        auto* layout = new QVBoxLayout(&window);
        caption = new QLabel(QStringLiteral("arriba"), &window);
        caption->setFixedHeight(90);
        layout->addWidget(caption);
        list = new QListWidget(&window);
        list->setObjectName(QStringLiteral("Lista"));
        list->addItems({QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres")});
        list->setCurrentRow(1);
        layout->addWidget(list);
        field = new QLineEdit(&window);
        field->setObjectName(QStringLiteral("Eleccion"));
        layout->addWidget(field);
        QObject::connect(list, &QListWidget::itemDoubleClicked, field,
                         [this](QListWidgetItem* item) { field->setText(item->text()); });
        window.resize(300, 320);
    }

    QDialog window;
    QLabel* caption = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* field = nullptr;
};

// Where the table puts the pointer on the row: its middle, 30 pixels in.
QPoint PointOfRow(QListWidget* list, int row)
{
    const QRect place = list->visualRect(list->model()->index(row, 0));
    return list->viewport()->mapToGlobal(QPoint(place.left() + std::min(place.width() / 2, 30), place.center().y()));
}

bool MovePointer(const QPoint& at)
{
    return tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                              QString::number(at.y())});
}

} // namespace tableListPointerTest

using namespace tableListPointerTest;

// The pointer stands, from before, right where the chosen row comes to lie
// once the caption above the list has shrunk: the list moved under it and
// heard no pointer come in. The table still double-clicks the row.
TEST(TableListPointerTest, ADoubleClickReachesARowThatMovedUnderTheStillPointer)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    TListWindow w;
    ASSERT_TRUE(tometest::showAndActivate(&w.window));
    // Where the row lies with a small caption...
    w.caption->setFixedHeight(10);
    ASSERT_TRUE(waitUntil([&] { return w.list->y() < 40; }, 5000));
    const QPoint rowAt = PointOfRow(w.list, 1);
    // ...is on the caption while it is tall, where the pointer goes.
    w.caption->setFixedHeight(90);
    ASSERT_TRUE(waitUntil([&] { return w.list->y() > 90; }, 5000));
    ASSERT_TRUE(MovePointer(rowAt));
    ASSERT_TRUE(waitUntil([&] { return w.caption->underMouse(); }, 10000));
    // The caption shrinks: the row comes under the pointer, which stays.
    w.caption->setFixedHeight(10);
    ASSERT_TRUE(waitUntil([&] { return PointOfRow(w.list, 1) == rowAt; }, 5000));
    ASSERT_FALSE(w.list->viewport()->underMouse()) << "the list heard the pointer: the case is not made";

    const dialogbykeys::TTry tried = dialogbykeys::UseItem(&w.window, w.list, false, dialogbykeys::TableRules{});
    EXPECT_TRUE(tried.failed.isEmpty()) << tried.failed.toStdString();
    EXPECT_EQ(tried.item, QStringLiteral("dos"));
    EXPECT_EQ(w.field->text(), QStringLiteral("dos")) << tried.did.join(", ").toStdString();
}
