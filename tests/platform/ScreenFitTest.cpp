// A dialog laid out larger than its screen (the offscreen platform's
// screen is 800 x 600) opens at the screen's size: its contents scroll,
// its row of Ok and Cancelar stays in sight under them, and the control
// that takes the keys is scrolled into sight (a field, its caret). A dialog that fits keeps
// its layout and its size.
#include "platform/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace screenFitTest {

// A dialog of `fields` rows of 40 pixels over a row of Ok and Cancelar.
struct TTallDialog {
    explicit TTallDialog(int fields)
    {
        auto* layout = new QVBoxLayout(&dialog);
        for (int i = 0; i < fields; ++i) {
            auto* field = new QLineEdit(&dialog);
            field->setObjectName(QStringLiteral("Campo") + QString::number(i));
            field->setMinimumHeight(40);
            layout->addWidget(field);
            last = field;
        }
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        ok = new QPushButton(QStringLiteral("&Ok"), &dialog);
        cancel = new QPushButton(QStringLiteral("&Cancelar"), &dialog);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
    }

    QDialog dialog;
    QLineEdit* last = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// The part of the widget its dialog shows, cut by every widget around it.
QRect ShownPart(const QWidget* w, const QWidget* window)
{
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return shown & window->rect();
}

} // namespace screenFitTest

using namespace screenFitTest;

TEST(ScreenFit, ADialogTallerThanTheScreenScrollsItsFieldsAndKeepsItsButtonsInSight)
{
    platform::fitDialogsToScreen();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    TTallDialog d(30);
    ASSERT_GT(d.dialog.minimumSizeHint().height(), room.height()) << "the case is not made";
    d.dialog.show();
    QCoreApplication::processEvents();
    EXPECT_LE(d.dialog.height(), room.height());
    EXPECT_LE(d.dialog.minimumHeight(), room.height());
    EXPECT_TRUE(room.contains(d.dialog.frameGeometry())) << d.dialog.frameGeometry().x() << "," << d.dialog.frameGeometry().y() << " " << d.dialog.frameGeometry().width() << "x" << d.dialog.frameGeometry().height() << " in " << room.width() << "x" << room.height();
    for (QPushButton* b : {d.ok, d.cancel})
        EXPECT_EQ(ShownPart(b, &d.dialog), QRect(b->mapTo(&d.dialog, QPoint(0, 0)), b->size())) << b->text().toStdString();
    auto* scroll = d.dialog.findChild<QScrollArea*>(QLatin1String(platform::kFittedContents));
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->isAncestorOf(d.last));
    EXPECT_FALSE(scroll->isAncestorOf(d.ok));
    // The last field, below the dialog's edge, comes into sight with the keys.
    EXPECT_TRUE(ShownPart(d.last, &d.dialog).isEmpty());
    d.dialog.activateWindow();
    d.last->setFocus();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), d.last);
    // (A field is scrolled until its caret is in sight.)
    EXPECT_GE(ShownPart(d.last, &d.dialog).height(), d.last->height() / 2)
        << "scrolled " << scroll->verticalScrollBar()->value() << " of " << scroll->verticalScrollBar()->maximum()
        << ", the field at " << d.last->mapTo(scroll->viewport(), QPoint(0, 0)).y() << " in "
        << scroll->viewport()->height() << ", dialog " << d.dialog.height();
    d.dialog.hide();
}

TEST(ScreenFit, ADialogThatFitsKeepsItsLayoutAndSize)
{
    platform::fitDialogsToScreen();
    TTallDialog d(3);
    d.dialog.resize(300, 220);
    d.dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.dialog.size(), QSize(300, 220));
    EXPECT_FALSE(d.dialog.findChild<QScrollArea*>());
    EXPECT_EQ(d.last->parentWidget(), &d.dialog);
    d.dialog.hide();
}
