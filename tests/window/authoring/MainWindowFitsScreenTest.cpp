// The authoring program started as a user starts it on a small screen,
// under a real window manager, with no settings of its own yet: once its
// start windows are answered, its main window lies whole on the screen,
// frame and title bar too (the run named after each small screen checks
// it there).
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "AuthoringFixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>

#include <gtest/gtest.h>

namespace mainWindowFitsScreenTest {

using tometest::WindowManager;

#ifdef TOMESCRIBE_PATH
TEST(MainWindowFitsScreenTest, TheMainWindowOnAFirstStartFitsTheScreen)
{
    std::string why;
    WindowManager* wm = WindowManager::shared(why);
    if (!wm)
        GTEST_SKIP() << "no window manager: " << why;
    const QString dir = tometest::newScratchSubdir("mainwindowfits");
    const QString book = QString::fromStdString(authtest::WriteBook(dir + "/libro.nxh", {"portada", "un gato"}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TOME_CONFIG_DIR", tometest::newScratchSubdir("mainwindowfitsconfig"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir);
    program.start(QStringLiteral(TOMESCRIBE_PATH), {book});
    ASSERT_TRUE(program.waitForStarted(15000));
    // The first start's windows: the welcome page, then its note.
    for (const auto& [title, key] : {std::pair{"Welcome", "Escape"}, std::pair{"Information", "Return"}}) {
        QString seen;
        ASSERT_TRUE(wm->waitForTopmost(title, &seen)) << "\"" << title << "\" is not on top; stacked: " << seen.toStdString();
        const unsigned long top = wm->topmost();
        WindowManager::pressKey(key);
        ASSERT_TRUE(tometest::waitUntil([&] { return wm->topmost() != top; })) << "\"" << seen.toStdString() << "\" took no keys";
    }
    QString seen;
    ASSERT_TRUE(wm->waitForTopmost(".* - Tomescribe.*", &seen)) << "stacked: " << seen.toStdString();
    const unsigned long window = wm->topmost();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect outer;
    bool framed = false;
    const bool whole = tometest::waitUntil(
        [&] { return WindowManager::outerRect(window, outer, framed) && framed && screen.contains(outer); }, 15000);
    EXPECT_TRUE(whole) << "the main window stands at " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                       << outer.height() << (framed ? " in its frame" : " (no frame seen)") << " on the "
                       << screen.width() << "x" << screen.height() << " screen";
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
}
#endif

} // namespace mainWindowFitsScreenTest
