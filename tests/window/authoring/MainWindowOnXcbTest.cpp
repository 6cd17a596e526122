// The main window on a real X display: the platform is xcb, the window is
// mapped at a usable size and its menus open under the mouse.
#include "AuthoringWindow.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace mainWindowOnXcbTest {

using namespace authwin;

class MainWindowOnXcbTest : public AuthoringWindowTest {};

TEST_F(MainWindowOnXcbTest, TheWindowIsMappedOnXcbAndItsFileMenuOpensUnderTheMouse)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"uno", "dos"}));
    EXPECT_GE(form->width(), 600);
    EXPECT_GE(form->height(), 400);

    QMenuBar* bar = form->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* file = bar->actions().value(0);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->menu(), nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    ASSERT_TRUE(tometest::waitUntil([&] { return file->menu()->isVisible(); }))
        << "the first menu did not open under a click";
    EXPECT_GT(file->menu()->actions().size(), 3);
    file->menu()->close();
}

} // namespace mainWindowOnXcbTest
