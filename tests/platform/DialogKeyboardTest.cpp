#include "platform/DialogKeyboard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace dialogKeyboardTest {

template <class T>
T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The names of the controls met going round the tab chain from `from`.
QStringList TabRound(QWidget* from, const QStringList& ours)
{
    QStringList met;
    QWidget* w = from;
    do {
        if (ours.contains(w->objectName()))
            met << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != from);
    return met;
}

// Controls made in an order unlike their places: a list on the left beside
// two fields, a multi-line field under them, Ok and Cancelar at the bottom.
TEST(DialogKeyboard, TabOrderFollowsScreenPlaces)
{
    QDialog dialog;
    auto* cancel = Named<QPushButton>(&dialog, "BAnnulla");
    auto* ok = Named<QPushButton>(&dialog, "BOk");
    auto* memo = Named<QPlainTextEdit>(&dialog, "Memo");
    auto* second = Named<QLineEdit>(&dialog, "Second");
    auto* first = Named<QLineEdit>(&dialog, "First");
    auto* list = Named<QListWidget>(&dialog, "List");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(list, 0, 0, 3, 1);
    grid->addWidget(first, 0, 1, 1, 2);
    grid->addWidget(second, 1, 1, 1, 2);
    grid->addWidget(memo, 2, 1, 1, 2);
    grid->addWidget(ok, 3, 1);
    grid->addWidget(cancel, 3, 2);
    dialog.resize(500, 400);

    platform::orderTabsByPlace(&dialog);

    const QStringList ours{"List", "First", "Second", "Memo", "BOk", "BAnnulla"};
    EXPECT_EQ(TabRound(list, ours), ours);
}

// Two lists with a column of buttons between them, as high as the lists:
// the buttons are read top to bottom before the list on their right.
TEST(DialogKeyboard, AColumnOfButtonsBetweenTwoListsIsReadWholeBeforeTheRightList)
{
    QDialog dialog;
    auto* cancel = Named<QPushButton>(&dialog, "BAnnulla");
    auto* right = Named<QListWidget>(&dialog, "Chosen");
    auto* down = Named<QPushButton>(&dialog, "Down");
    auto* ok = Named<QPushButton>(&dialog, "BOk");
    auto* up = Named<QPushButton>(&dialog, "Up");
    auto* remove = Named<QPushButton>(&dialog, "Remove");
    auto* left = Named<QListWidget>(&dialog, "Available");
    auto* add = Named<QPushButton>(&dialog, "Add");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(left, 0, 0, 4, 1);
    grid->addWidget(add, 0, 1);
    grid->addWidget(remove, 1, 1);
    grid->addWidget(up, 2, 1);
    grid->addWidget(down, 3, 1);
    grid->addWidget(right, 0, 2, 4, 1);
    grid->addWidget(ok, 4, 1);
    grid->addWidget(cancel, 4, 2);
    dialog.resize(520, 360);

    platform::orderTabsByPlace(&dialog);

    const QStringList ours{"Available", "Add", "Remove", "Up", "Down", "Chosen", "BOk", "BAnnulla"};
    EXPECT_EQ(TabRound(left, ours).join(' ').toStdString(), ours.join(' ').toStdString());
}

// Two columns: a tree with a row of buttons right under it, and beside it
// a tall view with its own rows of buttons, whose first rows stand level
// with the tree. The tree's column is read down, its row included, before
// the column on its right.
TEST(DialogKeyboard, ATreeIsReadDownWithTheRowUnderItBeforeTheColumnBesideIt)
{
    QDialog dialog;
    auto* check = Named<QPushButton>(&dialog, "Check");
    auto* pick = Named<QPushButton>(&dialog, "Pick");
    auto* back = Named<QPushButton>(&dialog, "Back");
    auto* next = Named<QPushButton>(&dialog, "Next");
    auto* remove = Named<QPushButton>(&dialog, "Remove");
    auto* add = Named<QPushButton>(&dialog, "Add");
    auto* view = Named<QListWidget>(&dialog, "View");
    auto* tree = Named<QListWidget>(&dialog, "Tree");
    auto* left = new QVBoxLayout;
    left->addWidget(tree, 1);
    auto* treeRow = new QHBoxLayout;
    treeRow->addWidget(add);
    treeRow->addWidget(remove);
    left->addLayout(treeRow);
    auto* right = new QVBoxLayout;
    right->addWidget(view, 1);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(back);
    viewRow->addWidget(next);
    right->addLayout(viewRow);
    right->addWidget(pick);
    right->addWidget(check);
    auto* columns = new QHBoxLayout(&dialog);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    dialog.resize(520, 360);

    platform::orderTabsByPlace(&dialog);

    ASSERT_LT(back->geometry().bottom(), add->geometry().top()) << "the view's first row stands level with the tree";
    const QStringList ours{"Tree", "Add", "Remove", "View", "Back", "Next", "Pick", "Check"};
    EXPECT_EQ(TabRound(tree, ours).join(' ').toStdString(), ours.join(' ').toStdString());
}

TEST(DialogKeyboard, ShownDialogHasOkDefaultAndMultiLineFieldsPassTab)
{
    platform::installDialogKeyboard();
    QDialog dialog;
    auto* memo = Named<QPlainTextEdit>(&dialog, "Memo");
    auto* reset = new QPushButton(QStringLiteral("Reiniciar..."), &dialog);
    auto* ok = Named<QPushButton>(&dialog, "BOk");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(memo, 0, 0);
    grid->addWidget(reset, 1, 0);
    grid->addWidget(ok, 2, 0);
    dialog.show();
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(reset->isDefault());
    EXPECT_TRUE(memo->tabChangesFocus());
    dialog.hide();
}

// A shown dialog's focus child, once the dialog's own showing is done:
// where the keyboard goes when the dialog becomes active.
QString FocusAfterShowing(QDialog& dialog)
{
    dialog.show();
    QCoreApplication::processEvents();
    const QString name = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QStringLiteral("(nothing)");
    dialog.hide();
    return name;
}

// A dialog that gives the focus to none of its fields starts at its first
// field in screen order: not at the bar of its tabs, nor at a button above
// the fields, nor where its tab page, changed before showing, put it; a
// field it gives the focus to itself keeps it.
TEST(DialogKeyboard, AShownDialogStartsAtTheFieldItNamesOrElseAtItsFirstField)
{
    platform::installDialogKeyboard();
    struct Case {
        const char* what;
        int tab;             // the page shown
        const char* focused; // the control the dialog focuses itself, or ""
        const char* expected;
    };
    const Case cases[] = {
        {"nothing focused", 0, "", "Name"},
        {"the second page shown", 1, "", "Notes"},
        {"the dialog's own field", 0, "Second", "Second"},
        {"a button focused before showing", 0, "Choose", "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog;
        auto* tabs = Named<QTabWidget>(&dialog, "Tabs");
        auto* page = new QWidget;
        auto* choose = Named<QPushButton>(page, "Choose");
        auto* name = Named<QLineEdit>(page, "Name");
        auto* second = Named<QLineEdit>(page, "Second");
        auto* grid = new QGridLayout(page);
        grid->addWidget(choose, 0, 0);
        grid->addWidget(name, 1, 0);
        grid->addWidget(second, 2, 0);
        auto* other = new QWidget;
        auto* otherGrid = new QGridLayout(other);
        otherGrid->addWidget(Named<QPushButton>(other, "Pick"), 0, 0);
        otherGrid->addWidget(Named<QPlainTextEdit>(other, "Notes"), 1, 0);
        tabs->addTab(page, QStringLiteral("Uno"));
        tabs->addTab(other, QStringLiteral("Dos"));
        auto* layout = new QGridLayout(&dialog);
        layout->addWidget(tabs, 0, 0, 1, 2);
        layout->addWidget(Named<QPushButton>(&dialog, "BOk"), 1, 0);
        layout->addWidget(Named<QPushButton>(&dialog, "BAnnulla"), 1, 1);
        dialog.resize(400, 300);
        if (*c.focused)
            dialog.findChild<QWidget*>(QString::fromLatin1(c.focused))->setFocus();
        tabs->setCurrentIndex(c.tab);
        EXPECT_EQ(FocusAfterShowing(dialog).toStdString(), c.expected);
    }
}

// The name of the control with the focus after the key, pressed where the
// focus is.
QString FocusAfterKey(QDialog& dialog, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* at = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(at ? at : &dialog, &press);
    QCoreApplication::processEvents();
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(now, &release);
    }
    QCoreApplication::processEvents();
    QWidget* now = QApplication::focusWidget();
    return now ? now->objectName() : QStringLiteral("(nothing)");
}

// A choice of three buttons between two fields, its last button checked
// (radio buttons of one box, or tool buttons of a group of which at most
// one is down): Tab and Shift+Tab enter it on the checked button, never
// on another, the next Tab leaves it, and the arrows move the choice.
TEST(DialogKeyboard, TabEntersAChoiceOnItsCheckedButton)
{
    platform::installDialogKeyboard();
    for (const bool radios : {true, false}) {
        SCOPED_TRACE(radios ? "radio buttons" : "a group of tool buttons");
        QDialog dialog;
        auto* before = Named<QLineEdit>(&dialog, "Before");
        auto* box = Named<QGroupBox>(&dialog, "Box");
        auto* inner = new QVBoxLayout(box);
        QList<QAbstractButton*> buttons;
        auto* group = new QButtonGroup(&dialog);
        for (const char* name : {"One", "Two", "Three"}) {
            QAbstractButton* b = nullptr;
            if (radios) {
                b = Named<QRadioButton>(box, name);
            } else {
                b = Named<QToolButton>(box, name);
                b->setCheckable(true);
                group->addButton(b);
            }
            b->setText(QString::fromLatin1(name));
            inner->addWidget(b);
            buttons << b;
        }
        if (!radios) {
            group->setExclusive(false);
            group->setProperty(platform::kOneChoiceGroup, true);
        }
        buttons[2]->setChecked(true);
        auto* after = Named<QLineEdit>(&dialog, "After");
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        layout->addWidget(Named<QPushButton>(&dialog, "BOk"));
        dialog.resize(300, 300);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QCoreApplication::processEvents();
        before->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();

        EXPECT_EQ(FocusAfterKey(dialog, Qt::Key_Tab).toStdString(), "Three");
        EXPECT_EQ(FocusAfterKey(dialog, Qt::Key_Tab).toStdString(), "After");
        EXPECT_EQ(FocusAfterKey(dialog, Qt::Key_Backtab, Qt::ShiftModifier).toStdString(), "Three");
        EXPECT_EQ(FocusAfterKey(dialog, Qt::Key_Backtab, Qt::ShiftModifier).toStdString(), "Before");
        // The program chooses another button: Tab enters on that one.
        buttons[0]->setChecked(true);
        if (!radios)
            buttons[2]->setChecked(false);
        EXPECT_EQ(FocusAfterKey(dialog, Qt::Key_Tab).toStdString(), "One");
        if (radios) {
            EXPECT_EQ(FocusAfterKey(dialog, Qt::Key_Down).toStdString(), "Two");
            EXPECT_TRUE(buttons[1]->isChecked());
            EXPECT_FALSE(buttons[0]->isChecked());
        }
        EXPECT_EQ(FocusAfterKey(dialog, Qt::Key_Tab).toStdString(), "After");
        dialog.hide();
    }
}

} // namespace dialogKeyboardTest
