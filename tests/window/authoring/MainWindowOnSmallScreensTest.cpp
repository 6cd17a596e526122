// The authoring program started as a user starts it on a small screen
// (800x600; 1024x768 with the desktop's scale of one and a half), under
// openbox and under icewm: its first start with no book named and with the
// examples book named, its welcome window and the note after it answered;
// then three starts in a row, each after Archivo > Salir; then starts from
// a place kept off every screen. At every start the main window's frame,
// its title bar and its status bar lie whole in the room the window
// manager leaves to windows, and stay there; every quit keeps the place
// the frame stood at.
//
// The screen, the frame and the place are read from the window system
// (xwininfo, the window manager's _NET_FRAME_EXTENTS and _NET_WORKAREA),
// never from the program.
#include "SmallScreens.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include "foundation/u3Utils_settings.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace mainWindowOnSmallScreensTest {


// While it lives, this process's settings are those of another program's
// settings folder (to read what it kept, or to keep a place for it).
class TSettingsOf {
public:
    explicit TSettingsOf(const QString& folder)
    {
        if (const char* now = std::getenv("TOME_CONFIG_DIR"))
            m_previous = now;
        setenv("TOME_CONFIG_DIR", folder.toUtf8().constData(), 1);
        SettingsStore::reset();
    }
    ~TSettingsOf()
    {
        if (m_previous)
            setenv("TOME_CONFIG_DIR", m_previous->c_str(), 1);
        else
            unsetenv("TOME_CONFIG_DIR");
        SettingsStore::reset();
    }
    TSettingsOf(const TSettingsOf&) = delete;
    TSettingsOf& operator=(const TSettingsOf&) = delete;

private:
    std::optional<std::string> m_previous;
};

const char* const kPlaceKey = "forms\\MainForm";

// How long a window of the program may take to come: a start on a machine
// whose every core is busy (a load of 28 on eight cores) takes minutes.
constexpr int kWindowComesMs = 180000;

// The place the program kept for its main window; nothing when it kept none.
std::optional<QPoint> KeptPlace(const QString& config)
{
    TSettingsOf settings(config);
    const std::string left = ReadRegString(SettingsKey() + kPlaceKey, "Left");
    const std::string top = ReadRegString(SettingsKey() + kPlaceKey, "Top");
    bool okLeft = false, okTop = false;
    const QPoint place(QString::fromStdString(left).toInt(&okLeft), QString::fromStdString(top).toInt(&okTop));
    if (!okLeft || !okTop)
        return std::nullopt;
    return place;
}

void KeepPlace(const QString& config, const QPoint& place)
{
    TSettingsOf settings(config);
    WriteRegString(SettingsKey() + kPlaceKey, "Left", std::to_string(place.x()));
    WriteRegString(SettingsKey() + kPlaceKey, "Top", std::to_string(place.y()));
}

class MainWindowOnSmallScreensTest : public owndesktop::SmallScreenTest {
protected:
    void SetUp() override
    {
#ifndef TOMESCRIBE_PATH
        GTEST_SKIP() << "the authoring program is not built";
#else
        SmallScreenTest::SetUp();
        if (IsSkipped())
            return;
        config = tometest::newScratchSubdir(QStringLiteral("smallscreenconfig"));
        folder = tometest::newScratchSubdir(QStringLiteral("smallscreen"));
#endif
    }

    void TearDown() override { Stop(); }

    void Start(const QStringList& args)
    {
#ifdef TOMESCRIBE_PATH
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TOME_CONFIG_DIR"), config);
        env.remove(QStringLiteral("TOME_MSGBOX_FAIL_UNANSWERED"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        if (*GetParam().scale)
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam().scale));
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        program->setWorkingDirectory(folder);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(QStringLiteral(TOMESCRIBE_PATH), args);
        ASSERT_TRUE(program->waitForStarted(30000)) << "the program did not start";
#else
        (void)args;
#endif
    }

    void Stop()
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(30000);
        }
        program.reset();
    }

    // Gives the window the keys, as a user who clicks it, once the window
    // manager has not given them by itself.
    void PressOn(const QString& window, const QString& key)
    {
        if (!tometest::waitUntil([&] { return owndesktop::ActiveWindow() == window; }, 5000))
            tometest::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        tometest::waitUntil([&] { return owndesktop::ActiveWindow() == window; }, 10000);
        tometest::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
    }

    // The first start's windows: the welcome window, closed by Escape, then
    // the note it leaves, answered with Enter.
    void AnswerWelcome()
    {
        for (const auto& [title, key] : {std::pair{"Welcome", "Escape"}, std::pair{"Information", "Return"}}) {
            const QString window = tometest::waitForWindowOf(*program, QString::fromLatin1(title), kWindowComesMs);
            ASSERT_FALSE(window.isEmpty()) << "no \"" << title << "\" window came";
            PressOn(window, QString::fromLatin1(key));
            ASSERT_TRUE(tometest::waitUntil(
                [&] { return !tometest::visibleWindowsOf(program->processId()).contains(window); }, 30000))
                << "\"" << title << "\" took no keys";
        }
    }

    QString MainWindow()
    {
        return tometest::waitForWindowOf(*program, QStringLiteral(".* - Tomescribe.*"), kWindowComesMs);
    }

    // What the program showed instead of its main window, or how it ended.
    std::string NoMainWindow()
    {
        if (program->state() != QProcess::Running)
            return "the program ended (exit " + std::to_string(program->exitCode()) + ")";
        std::string shown;
        for (const QString& w : tometest::visibleWindowsOf(program->processId()))
            shown += " \"" + tometest::windowTitle(w).toStdString() + "\"";
        return "its shown windows:" + (shown.empty() ? std::string(" none") : shown);
    }

    // Archivo > Salir by its keys, as a user quits (Alt+A opens the menu,
    // Up goes round to its last entry); the program ends.
    void Quit(const QString& window)
    {
        // The program's shown windows, its menus (which have no title) among them.
        const auto shown = [&] {
            return tometest::xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(program->processId())})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .size();
        };
        const qsizetype before = shown();
        PressOn(window, QStringLiteral("alt+a"));
        ASSERT_TRUE(tometest::waitUntil([&] { return shown() > before; }, 20000)) << "Alt+A opened no menu";
        tometest::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Up")});
        tometest::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        ASSERT_TRUE(tometest::waitUntil([&] { return program->state() == QProcess::NotRunning; }, 60000))
            << "Archivo > Salir did not end the program";
        program.reset();
    }

    // The place kept at the quit is where the frame stood, on the screen.
    void ExpectKeptWhereItStood()
    {
        const std::optional<QPoint> kept = KeptPlace(config);
        ASSERT_TRUE(kept.has_value()) << "the quit kept no place";
        EXPECT_EQ(kept->x(), lastSeen.outside.x()) << "kept " << kept->x() << "," << kept->y() << ", the frame stood "
                                                   << owndesktop::Text(lastSeen);
        EXPECT_EQ(kept->y(), lastSeen.outside.y()) << "kept " << kept->x() << "," << kept->y() << ", the frame stood "
                                                   << owndesktop::Text(lastSeen);
        EXPECT_TRUE(room.contains(*kept)) << "kept " << kept->x() << "," << kept->y() << " off the room "
                                          << owndesktop::Text(room);
    }

    // The first start with no book named: its welcome window and note
    // answered, the main window whole in the room, then Archivo > Salir.
    void FirstStartAndQuit()
    {
        ASSERT_NO_FATAL_FAILURE(Start({}));
        ASSERT_NO_FATAL_FAILURE(AnswerWelcome());
        const QString window = MainWindow();
        ASSERT_FALSE(window.isEmpty()) << "no main window; " << NoMainWindow();
        ASSERT_NO_FATAL_FAILURE(ExpectWholeInTheRoom(window));
        ASSERT_NO_FATAL_FAILURE(Quit(window));
    }

    // A start with no book named after the first one (no welcome window).
    void StartAgainAndQuit(const std::string& round)
    {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Start({}));
        const QString window = MainWindow();
        ASSERT_FALSE(window.isEmpty()) << "no main window; " << NoMainWindow();
        ASSERT_NO_FATAL_FAILURE(ExpectWholeInTheRoom(window));
        ASSERT_NO_FATAL_FAILURE(Quit(window));
        ExpectKeptWhereItStood();
    }

    QString config;
    QString folder;
    std::unique_ptr<QProcess> program;
};

TEST_P(MainWindowOnSmallScreensTest, FirstStartWithNoBookNamedThenThreeStartsAfterAPlainQuit)
{
    ASSERT_NO_FATAL_FAILURE(FirstStartAndQuit());
    ASSERT_NO_FATAL_FAILURE(ExpectKeptWhereItStood());
    for (int round = 1; round <= 3; ++round)
        ASSERT_NO_FATAL_FAILURE(StartAgainAndQuit("start " + std::to_string(round + 1)));
}

TEST_P(MainWindowOnSmallScreensTest, FirstStartWithTheExamplesBookNamed)
{
#ifdef TOMESCRIBE_PATH
    // The examples book that comes beside the program, copied where the
    // user keeps books.
    const QString examples = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + QStringLiteral("/es_nxh/demoTSC.nxh");
    if (!QFileInfo::exists(examples))
        GTEST_SKIP() << "the examples book is not built";
    const QString book = folder + QStringLiteral("/demoTSC.nxh");
    ASSERT_TRUE(QFile::copy(examples, book));
    ASSERT_NO_FATAL_FAILURE(Start({book}));
    ASSERT_NO_FATAL_FAILURE(AnswerWelcome());
    const QString window = tometest::waitForWindowOf(*program, QStringLiteral("demoTSC.* - Tomescribe.*"), 60000);
    ASSERT_FALSE(window.isEmpty()) << "no main window on the examples book";
    ASSERT_NO_FATAL_FAILURE(ExpectWholeInTheRoom(window));
    ASSERT_NO_FATAL_FAILURE(Quit(window));
    ExpectKeptWhereItStood();
#endif
}

// A place kept from a screen since removed, or by a frame whose title bar
// stood above the screen: the window opens whole on the screen, and the
// next quit keeps where it stood.
TEST_P(MainWindowOnSmallScreensTest, StartsFromAPlaceKeptOffTheScreen)
{
    // The first start, done with.
    ASSERT_NO_FATAL_FAILURE(FirstStartAndQuit());
    for (const QPoint& kept : {QPoint(-5000, -5000), QPoint(99999, -5000), QPoint(-1, -20), QPoint(-5, -24)}) {
        SCOPED_TRACE("kept at " + std::to_string(kept.x()) + "," + std::to_string(kept.y()));
        KeepPlace(config, kept);
        ASSERT_NO_FATAL_FAILURE(StartAgainAndQuit("start"));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, MainWindowOnSmallScreensTest, ::testing::ValuesIn(owndesktop::kSmallScreens),
                         owndesktop::NameOf);

} // namespace mainWindowOnSmallScreensTest
