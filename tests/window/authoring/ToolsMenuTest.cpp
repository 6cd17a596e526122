// The Herramientas menu as the user opens it: the custom component
// prototypes entry, which does nothing, is not among its items.
#include "AuthoringWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace toolsMenuTest {

using namespace authwin;

// The test drops the menu with a mouse click on the menu bar, collects the captions laid out in
// it, and requires that none begins with the unwanted text.
class ToolsMenuTest : public AuthoringWindowTest {
protected:
    ToolsMenuTest() : AuthoringWindowTest("toolsmenu") {}
};

TEST_F(ToolsMenuTest, TheCustomComponentPrototypesEntryIsNotShown)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/herramientas.nxh", {"uno"}));
    QAction* tools = tometest::findMenuAction(form.get(), {"Herramientas"});
    ASSERT_TRUE(tools && tools->menu());
    QMenu* menu = tools->menu();
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools).center());
    ASSERT_TRUE(tometest::waitUntil([&] { return menu->isVisible(); }, 5000)) << "the menu did not open";

    QStringList shown;
    // A hidden action stays in actions() but has an empty rectangle, so the geometry tells what
    // the user sees; it is read while the menu is still open. Without the '&' removal, a caption
    // such as "&Prototipos..." would slip past startsWith.
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && !menu->actionGeometry(item).isEmpty())
            shown << item->text().remove('&');
    menu->close();
    // With no captions the loop below would pass without checking anything.
    ASSERT_FALSE(shown.isEmpty());
    for (const QString& caption : shown)
        EXPECT_FALSE(caption.startsWith(QStringLiteral("Prototipos de Componentes"))) << "shown: "
                                                                                      << shown.join(" | ").toStdString();
}

} // namespace toolsMenuTest
