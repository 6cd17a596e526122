#include "platform/DialogKeyboard.h"

#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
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

} // namespace dialogKeyboardTest
