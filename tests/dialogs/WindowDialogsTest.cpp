// The window list, the toolbar visibility dialog and the e-mail settings,
// offscreen, on a main window of their own.
#include "TestEnv.h"

#include "dialogs/u3emailF.h"
#include "dialogs/u3finestre.h"
#include "dialogs/u3toolbarF.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "convert/u3ScegliApriHtml.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uTB97ext.h"
#include "platform/Registry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace windowDialogsTest {

namespace {

// Gives the captions in row order, so a comparison also checks the order of the list.
std::vector<std::string> Captions(const QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

// A window that closes only when allowed.
class TStubbornWindow : public QWidget {
public:
    bool mayClose = false;

protected:
    // Ignoring the event makes close() return false and leaves the window visible, which is how
    // the list can tell a refusal.
    void closeEvent(QCloseEvent* event) override
    {
        if (mayClose)
            event->accept();
        else
            event->ignore();
    }
};

class WindowDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is set before the store is reset, so that the settings are next read from
        // the scratch directory. TearDown resets the store again while env still exists, since the
        // members are destroyed only after it.
        env.set("TOME_CONFIG_DIR", tometest::newScratchSubdir("windowdialogs") + "/config");
        SettingsStore::reset();
        main.setWindowTitle("Principal");
        main.show();
    }
    void TearDown() override { SettingsStore::reset(); }

    tometest::ScopedEnv env;
    QMainWindow main;
};

} // namespace

TEST_F(WindowDialogsTest, TheWindowListNeverListsTheMainWindowOrItselfAndClosesOnRequest)
{
    QWidget uno;
    uno.setWindowTitle("Uno");
    uno.show();
    TStubbornWindow dos;
    dos.setWindowTitle("Dos");
    dos.show();
    // This window is never shown, so it must be missing from the list along with the main window
    // and the list dialog itself.
    QWidget hidden;
    hidden.setWindowTitle("Oculta");

    RegisterWindowDialogs();
    std::unique_ptr<QDialog> made = DialogFactories::Create("TFFinestre", &main, nullptr);
    auto* list = dynamic_cast<TFFinestre*>(made.get());
    ASSERT_TRUE(list);
    list->show();
    QCoreApplication::processEvents();
    std::vector<std::string> shown = Captions(list->ListBox1);
    // Sorted because the order of the open windows is not part of what is checked here.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Dos", "Uno"}));

    // A window that refuses to close stops "close all" with its entry gone.
    list->ListBox1->clear();
    list->FormShow();
    // The refusal only proves something if it comes before a window that would have closed. With
    // Uno in row 0, the item is taken out and added at the end, which leaves Dos first.
    const int unoRow = Captions(list->ListBox1)[0] == "Uno" ? 0 : 1;
    if (unoRow == 0) {
        // Put the stubborn window first.
        QListWidgetItem* first = list->ListBox1->takeItem(0);
        list->ListBox1->addItem(first);
    }
    list->BchiudiTuttoClick();
    EXPECT_TRUE(uno.isVisible()) << "closing stopped at the refusing window";
    EXPECT_EQ(Captions(list->ListBox1), std::vector<std::string>{"Uno"});
    // A result of 0 means that the dialog has not been accepted: it stays open while a window is
    // left in the list.
    EXPECT_EQ(list->result(), 0);
    dos.mayClose = true;
    list->BchiudiTuttoClick();
    EXPECT_FALSE(uno.isVisible());
    EXPECT_EQ(list->result(), QDialog::Accepted);

    // "Cerrar" closes the selected window only.
    dos.show();
    list->FormShow();
    // Uno is closed by now and the hidden window was never shown, so Dos is the only entry and row
    // 0 must be it.
    ASSERT_EQ(list->ListBox1->count(), 1);
    list->ListBox1->setCurrentRow(0);
    list->BchiudiClick();
    EXPECT_FALSE(dos.isVisible());
    EXPECT_EQ(list->ListBox1->count(), 0);
    // The factories outlast the test, so the names are taken out again.
    DialogFactories::Unregister("TFFinestre");
    DialogFactories::Unregister("TFtoolbar");
    DialogFactories::Unregister("TFemail");
}

TEST_F(WindowDialogsTest, AToolbarModeAppliesAtOnceAndTheGlobalModeToAll)
{
    auto* top1 = new TKoToolBar97(&main);
    top1->setWindowTitle("Principal");
    auto* top2 = new TKoToolBar97(&main);
    top2->setWindowTitle("Formato");
    auto* left = new TKoToolBar97(&main);
    left->setWindowTitle("Izquierda");
    auto* bottom = new TKoToolBar97(&main);
    bottom->setWindowTitle("Abajo");
    // The left toolbar is added first yet expected last: the list goes by area, top, bottom, then
    // left, and within the top area the two bars keep the order in which they were added.
    main.addToolBar(Qt::LeftToolBarArea, left);
    main.addToolBar(Qt::TopToolBarArea, top1);
    main.addToolBar(Qt::TopToolBarArea, top2);
    main.addToolBar(Qt::BottomToolBarArea, bottom);
    main.resize(600, 400);
    QCoreApplication::processEvents();

    TFtoolbar dialog(&main, &main);
    dialog.FormShow();
    EXPECT_EQ(Captions(dialog.ListaTool), (std::vector<std::string>{"Principal", "Formato", "Abajo", "Izquierda"}));

    // Row 1 is "Formato", so the mode group now shows and changes top2.
    dialog.ListaTool->setCurrentRow(1);
    EXPECT_EQ(dialog.RGsel->ItemIndex(), 2) << "a new toolbar shows while enabled";
    // A click on the radio button applies the mode to the selected toolbar at once. Index 0 is
    // always hidden, 1 always visible and 2 visible while enabled.
    dialog.RGsel->Item(0)->click();
    EXPECT_EQ(top2->VisibleMode(), vmEverInvisible);
    EXPECT_TRUE(top2->isHidden()) << "hidden before the dialog closes";
    EXPECT_FALSE(top1->isHidden());

    // Choosing a global mode changes nothing yet; the button applies it. It also has to bring back
    // top2, which was hidden above.
    dialog.RGglob->SetItemIndex(1);
    dialog.BapplicaGlob->click();
    for (TKoToolBar97* bar : {top1, top2, left, bottom}) {
        EXPECT_EQ(bar->VisibleMode(), vmEverVisible);
        EXPECT_FALSE(bar->isHidden());
    }
    // "Formato" is still selected, so its mode group must follow the global change from 0 to 1.
    EXPECT_EQ(dialog.RGsel->ItemIndex(), 1);
}

TEST_F(WindowDialogsTest, TheMailSettingsAreReadAndWrittenAnEmptyServerToo)
{
    WriteOption("smtp1", "correo.ejemplo.org");
    WriteOption("email1", "autor@ejemplo.org");
    TFemail dialog(&main);
    dialog.FormShow();
    EXPECT_EQ(dialog.Esmtp->text().toStdString(), "correo.ejemplo.org");
    EXPECT_EQ(dialog.Email->text().toStdString(), "autor@ejemplo.org");
    // Clearing the server is a valid setting and must replace the stored address rather than be
    // skipped.
    dialog.Esmtp->clear();
    dialog.Email->setText("otra@ejemplo.org");
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadOption("smtp1"), "");
    EXPECT_EQ(ReadOption("email1"), "otra@ejemplo.org");
    TRegistry reg;
    // An empty string read back does not by itself prove that the option exists, so the key is
    // opened directly and asked for the value.
    ASSERT_TRUE(reg.OpenKey(SettingsKey() + "options\\", false));
    EXPECT_TRUE(reg.ValueExists("smtp1")) << "stored as an empty option";
}

} // namespace windowDialogsTest
