// The authoring program started as a user starts it, under a real window
// manager: on a first start the welcome window and then the first-start
// note, and on a damaged book the loader's box, each stand on top in turn
// and take the keys pressed at them; at last the main window is on top.
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "AuthoringFixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace desktopScribeStartTest {

using tometest::WindowManager;

#ifdef TOMESCRIBE_PATH
TEST(DesktopScribeStartTest, EachStartWindowIsOnTopInTurnAndTakesTheKeys)
{
    std::string why;
    WindowManager* wm = WindowManager::shared(why);
    if (!wm)
        GTEST_SKIP() << "no window manager: " << why;
    const QString dir = tometest::newScratchSubdir("desktopscribe");
    const QString book = QString::fromStdString(authtest::WriteBook(dir + "/libro.nxh", {"portada", "un gato"}));
    const QString damaged = dir + "/cortado.nxh";
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tometest::readFile(book).left(2100));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TOME_CONFIG_DIR", tometest::newScratchSubdir("desktopscribeconfig"));

    struct Case {
        QStringList args;
        // The windows that must come on top, in this order, and the key
        // that answers each.
        std::vector<std::pair<const char*, const char*>> windows;
        const char* main;
    } cases[] = {
        {{}, {{"Welcome", "Escape"}, {"Information", "Return"}}, ".* - Tomescribe.*"},
        {{damaged}, {{"Error!|Warning!|Information", "Return"}}, ".* - Tomescribe.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir);
        program.start(QStringLiteral(TOMESCRIBE_PATH), c.args);
        ASSERT_TRUE(program.waitForStarted(15000));
        for (const auto& [title, key] : c.windows) {
            QString seen;
            EXPECT_TRUE(wm->waitForTopmost(title, &seen)) << "\"" << title << "\" is not on top; stacked: "
                                                           << seen.toStdString();
            const unsigned long top = wm->topmost();
            WindowManager::pressKey(key);
            EXPECT_TRUE(tometest::waitUntil([&] { return wm->topmost() != top; }))
                << "\"" << seen.toStdString() << "\" took no keys";
        }
        QString seen;
        EXPECT_TRUE(wm->waitForTopmost(c.main, &seen)) << "stacked: " << seen.toStdString();
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
}
#endif

} // namespace desktopScribeStartTest
