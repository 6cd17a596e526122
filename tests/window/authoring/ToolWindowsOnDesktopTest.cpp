// The find window, the keyword list and the link explorer under a real
// window manager: they belong to the main window (the window manager
// minimises them with it and brings them back above it), the find window
// can be neither minimised nor maximised, and every command that opens one
// of them brings it back from wherever it is (minimised, behind the main
// window) with the keyboard, so that the word the user types goes into
// the find window's box and never into the page; after the main window
// was minimised and restored, each comes back where it was.
#include "Xdotool.h"
#include "AuthoringWindow.h"
#include "RealKeys.h"
#include "WindowManager.h"

#include "TestEnv.h"

#include "authoring/uSearchCommands.h"
#include "dialogs/u3keywordsF.h"
#include "foundation/uFrontTimer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <xcb/xcb.h>

namespace toolWindowsOnDesktopTest {

using namespace authwin;
using tometest::WindowManager;

QWidget* ShownWindowNamed(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            return w;
    return nullptr;
}

std::string Str(const QString& s) { return s.toStdString(); }

// What a tool prints, read while this program goes on answering the window
// system (as a program that waits for nothing does); empty when it failed.
QString OutputOf(const char* program, const QStringList& args)
{
    QProcess tool;
    tool.start(QString::fromLatin1(program), args);
    if (!tool.waitForStarted(10000))
        return {};
    if (!tometest::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString IdOf(const QWidget* w)
{
    return QStringLiteral("0x") + QString::number(tometest::WindowManager::windowOf(w), 16);
}

// Minimised, as the window manager says (_NET_WM_STATE), asked without
// holding up this program.
bool HiddenSeen(const QString& id)
{
    return OutputOf("xprop", {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")})
        .contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

bool HiddenSeen(const QWidget* w) { return HiddenSeen(IdOf(w)); }

// The outer corner of the window's frame as the window manager put it: the
// window's place (xwininfo) less its frame's left and top (_NET_FRAME_EXTENTS),
// asked without holding up this program; "no frame" otherwise.
std::string FrameSeen(const QString& id)
{
    const QString info = OutputOf("xwininfo", {QStringLiteral("-id"), id});
    const QString extents = OutputOf("xprop", {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s*(-?[0-9]+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?[0-9]+)"));
    static const QRegularExpression sides(QStringLiteral("=\\s*([0-9]+),\\s*([0-9]+),\\s*([0-9]+),\\s*([0-9]+)"));
    const QRegularExpressionMatch mx = x.match(info), my = y.match(info), ms = sides.match(extents);
    if (!mx.hasMatch() || !my.hasMatch() || !ms.hasMatch())
        return "no frame";
    return std::to_string(mx.captured(1).toInt() - ms.captured(1).toInt()) + ","
           + std::to_string(my.captured(1).toInt() - ms.captured(3).toInt());
}

// The windows shown on the screen straight on its root window (the window
// manager's frames and its own menus), as the X server lists them.
std::set<uint32_t> ShownOnRoot()
{
    std::set<uint32_t> shown;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return shown;
    struct TFree {
        void operator()(void* p) const { std::free(p); }
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, TFree> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, TFree> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.insert(children[i]);
    }
    return shown;
}

class ToolWindowsOnDesktopTest : public AuthoringWindowTest {
protected:
    ToolWindowsOnDesktopTest() : AuthoringWindowTest("toolwindows") {}

    void SetUp() override
    {
        std::string why;
        wm = WindowManager::shared(why);
        if (!wm)
            GTEST_SKIP() << "no window manager: " << why;
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed: no keyboard to press";
    }

    static bool Hidden(QWidget* w)
    {
        return WindowManager::atoms(WindowManager::windowOf(w), "_NET_WM_STATE")
            .contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
    }

    // What the window manager shows active, by its title.
    static std::string ActiveTitle()
    {
        const unsigned long active = WindowManager::activeWindow();
        return active ? Str(WindowManager::title(active)) : "none";
    }

    // True once the window manager shows the window, not minimised, as the
    // active window (as a user sees it before typing) and the window has
    // the keyboard, and it keeps them a moment later, when no other window
    // of the program that came back with the main window has taken them;
    // says what it saw otherwise.
    bool ShownWithKeyboard(QWidget* w, std::string& seen)
    {
        auto shown = [&] {
            NoteActive();
            return w->isVisible() && !Hidden(w) && WindowManager::activeWindow() == WindowManager::windowOf(w)
                   && w->isActiveWindow();
        };
        bool ok = tometest::waitUntil(shown, 20000);
        if (ok) {
            QTest::qWait(1000);
            ok = shown();
            if (!ok)
                seen = "it was active and lost it; ";
        }
        if (!ok)
            seen += std::string("visible ") + (w->isVisible() ? "yes" : "no") + ", minimised "
                   + (Hidden(w) ? "yes" : "no") + ", shown active: " + ActiveTitle() + ", active window here: "
                   + (QApplication::activeWindow() ? Str(QApplication::activeWindow()->windowTitle()) : "none")
                   + "; the keyboard went, here and as the window manager showed it: " + history;
        return ok;
    }

    // The windows that had the keyboard, in turn, since the window opened:
    // as this program heard it ("here") and as the window manager showed it
    // when looked at; for a failure to say how the keyboard went.
    void NoteHere(QWindow* w)
    {
        history += std::to_string(clock.elapsed()) + " ms here " + (w ? Str(w->title()) : "none") + "; ";
    }
    void NoteActive()
    {
        const std::string now = ActiveTitle();
        if (now != lastActive)
            history += std::to_string(clock.elapsed()) + " ms shown " + now + "; ";
        lastActive = now;
    }
    void WatchTheKeyboard()
    {
        clock.start();
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, form.get(), [this](QWindow* w) { NoteHere(w); });
    }
    std::string history;
    std::string lastActive;
    QElapsedTimer clock;

    // Asks the window manager to minimise the window, as its title bar's
    // button would; it may refuse for a window that cannot be minimised.
    void Minimise(QWidget* w)
    {
        w->showMinimized();
        tometest::waitUntil([&] { return Hidden(w); }, 5000);
    }

    // The main window brought forward as a task bar does (minimising a
    // window of its own may have minimised it too).
    bool MainActive()
    {
        NoteActive();
        // Asked again while it has not come, as a user clicks again.
        const QString id = QStringLiteral("0x") + QString::number(WindowManager::windowOf(form.get()), 16);
        for (int tries = 0; tries < 3; ++tries) {
            if (!tometest::xdotool({"windowactivate", id}))
                return false;
            if (tometest::waitUntil([&] {
                    NoteActive();
                    return !Hidden(form.get()) && WindowManager::activeWindow() == WindowManager::windowOf(form.get())
                           && form->isActiveWindow();
                }, 5000))
                return true;
        }
        return false;
    }

    QDialog* Find() { return form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr; }

    WindowManager* wm = nullptr;
};

TEST_F(ToolWindowsOnDesktopTest, TheyBelongToTheMainWindowAndEveryCommandBringsThemBackWithTheKeyboard)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"}));
    WatchTheKeyboard();
    const std::string pageBefore = authtest::Texts(Box());
    const unsigned long mainId = WindowManager::windowOf(form.get());

    // The three windows, each by its command.
    ASSERT_TRUE(tometest::PressKeys({"ctrl+f"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "Ctrl+F opened nothing";
    QWidget* find = Find();
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Palabras claves..."}));
    QWidget* keywords = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] { return (keywords = ShownWindowNamed("TFKeywords")) != nullptr; }))
        << "no keyword window";
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Búsqueda del Hipertexto..."}));
    QWidget* explorer = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] { return (explorer = ShownWindowNamed("TFricerca")) != nullptr; }))
        << "no link explorer";
    struct TWindow {
        const char* name;
        QWidget* w;
    };
    const TWindow windows[] = {{"the find window", find}, {"the keyword window", keywords}, {"the link explorer", explorer}};

    // The find window's title bar: a close button, no minimise or
    // maximise, as the window manager itself says.
    QStringList actions;
    ASSERT_TRUE(tometest::waitUntil(
        [&] { return !(actions = WindowManager::atoms(WindowManager::windowOf(find), "_NET_WM_ALLOWED_ACTIONS")).isEmpty(); },
        5000));
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE")) << Str(actions.join(' '));
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_MOVE")) << Str(actions.join(' '));
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MINIMIZE")) << Str(actions.join(' '));
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ")) << Str(actions.join(' '));
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT")) << Str(actions.join(' '));

    // They belong to the main window: they go with it and come back above it.
    for (const TWindow& t : windows)
        EXPECT_EQ(WindowManager::windowProperty(WindowManager::windowOf(t.w), "WM_TRANSIENT_FOR"), mainId)
            << t.name << " is not the main window's";
    // The window manager iconifies the main window first (a busy one may
    // miss the first request: it is asked again), then its tool windows.
    form->showMinimized();
    if (!tometest::waitUntil([&] { return Hidden(form.get()); }, 10000))
        form->showMinimized();
    ASSERT_TRUE(tometest::waitUntil([&] { return Hidden(form.get()); }, 20000))
        << "the window manager did not iconify the main window";
    for (const TWindow& t : windows)
        EXPECT_TRUE(tometest::waitUntil([&] { return Hidden(t.w); }, 20000))
            << t.name << " stayed on the desktop without the main window";
    ASSERT_TRUE(MainActive()) << "the main window did not come back";
    for (const TWindow& t : windows) {
        EXPECT_TRUE(tometest::waitUntil([&] { return !Hidden(t.w); }, 10000))
            << t.name << " did not come back with the main window";
        const std::vector<unsigned long> stack = wm->stacking();
        const auto mainAt = std::find(stack.begin(), stack.end(), mainId);
        const auto at = std::find(stack.begin(), stack.end(), WindowManager::windowOf(t.w));
        EXPECT_TRUE(mainAt != stack.end() && at != stack.end() && at > mainAt)
            << t.name << " is not above the main window: " << Str(wm->stackingTitles().join(" < "));
    }

    // The keyword window and the link explorer, minimised, come back by
    // their commands.
    const std::pair<QWidget*, QStringList> others[] = {
        {keywords, {"Hipertexto", "Palabras claves..."}},
        {explorer, {"Hipertexto", "Búsqueda del Hipertexto..."}},
    };
    for (const auto& [w, menu] : others) {
        Minimise(w);
        ASSERT_TRUE(MainActive());
        ASSERT_TRUE(tometest::clickMenu(form.get(), menu));
        std::string seen;
        EXPECT_TRUE(ShownWithKeyboard(w, seen)) << Str(menu.join(" > ")) << ": " << seen;
    }

    // The other tool windows go, so that none stands over the toolbar's
    // magnifier when it is clicked (where the window manager put them
    // depends on how busy it was).
    for (QWidget* w : {keywords, explorer}) {
        w->close();
        ASSERT_TRUE(tometest::waitUntil([&] { return !w->isVisible(); }, 5000)) << "a tool window did not close";
    }

    // Every find command, with the find window minimised and with it open
    // behind the main window: the word typed goes into its box.
    QWidget* toolbarSearch = nullptr;
    if (QAction* button = form->Item("CercaKeyButton"))
        for (QToolButton* b : form->findChildren<QToolButton*>())
            if (b->defaultAction() == button && b->isVisible())
                toolbarSearch = b;
    struct TCommand {
        const char* what;
        std::function<bool()> run;
        const char* box;
    };
    const std::vector<TCommand> commands = {
        {"Ctrl+F", [] { return tometest::PressKeys({"ctrl+f"}); }, "Edit2"},
        {"Editar > Buscar by its letters", [] { return tometest::PressKeys({"alt+e", "b", "Return"}); }, "Edit2"},
        {"Ctrl+R", [] { return tometest::PressKeys({"ctrl+r"}); }, "EsostSrc"},
        {"Editar > Buscar por palabra clave", [] { return tometest::PressKeys({"ctrl+F3"}); }, "Edit1"},
        {"the toolbar's magnifier",
         [&] {
             if (!toolbarSearch)
                 return false;
             // The pointer comes to the button from elsewhere, as a hand
             // brings it, and clicks once it is there.
             const QPoint at = toolbarSearch->mapToGlobal(toolbarSearch->rect().center());
             if (!tometest::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y() + 2 * toolbarSearch->height())}))
                 return false;
             WindowManager::clickAt(at.x(), at.y());
             return true;
         },
         "Edit2"},
    };
    // How often the toolbar's magnifier ran its command, to tell a click
    // that never reached it from a command that did not bring the window.
    int magnifierRuns = 0;
    if (QAction* button = form->Item("CercaKeyButton"))
        QObject::connect(button, &QAction::triggered, form.get(), [&] { ++magnifierRuns; });
    int typed = 0;
    for (const TCommand& c : commands) {
        for (bool minimised : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (minimised ? ", the find window minimised" : ", behind the main window"));
            if (minimised)
                Minimise(find);
            ASSERT_TRUE(MainActive());
            ASSERT_TRUE(c.run()) << "the command could not be given";
            const int runsBefore = magnifierRuns;
            std::string seen;
            EXPECT_TRUE(ShownWithKeyboard(find, seen))
                << seen << "; the magnifier ran " << (magnifierRuns - runsBefore) << " time(s) meanwhile"
                << "; the find window's state: "
                << Str(WindowManager::atoms(WindowManager::windowOf(find), "_NET_WM_STATE").join(' '));
            QWidget* box = find->findChild<QWidget*>(QString::fromLatin1(c.box));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(tometest::waitUntil([&] {
                QWidget* focus = QApplication::focusWidget();
                return focus && (focus == box || box->isAncestorOf(focus));
            }, 5000)) << "the keyboard is not in " << c.box;
            // The word, typed.
            const QString word = QStringLiteral("qz") + QChar('a' + typed++);
            QStringList keys;
            for (QChar ch : word)
                keys << QString(ch);
            ASSERT_TRUE(tometest::PressKeys(keys));
            EXPECT_TRUE(tometest::waitUntil([&] {
                QString text;
                if (auto* edit = box->findChild<QLineEdit*>())
                    text = edit->text();
                else if (auto* own = qobject_cast<QLineEdit*>(box))
                    text = own->text();
                return text.contains(word);
            }, 5000)) << "the word did not reach " << c.box;
            EXPECT_EQ(authtest::Texts(Box()), pageBefore)
                << "the word went into the page; shown active: " << ActiveTitle() << ", active window here: "
                << (QApplication::activeWindow() ? Str(QApplication::activeWindow()->windowTitle()) : "none");
        }
    }
}

// A window that has just opened comes forward a moment later, once the
// window manager has placed it, unless the user has gone on meanwhile: when
// a command has brought another tool window forward and then the user went
// back to the main window (or the window manager gave it the keyboard for
// a moment on the way), the keyboard stays in the main window.
TEST_F(ToolWindowsOnDesktopTest, AWindowJustOpenedDoesNotComeForwardOverWhatTheUserChoseAfterIt)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"}));
    WatchTheKeyboard();
    // The keyword window, open beside the main window, done coming forward.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Palabras claves..."}));
    TFKeywords* keywords = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] {
        keywords = qobject_cast<TFKeywords*>(ShownWindowNamed("TFKeywords"));
        return keywords && !keywords->FrontTimer().Pending();
    })) << "no keyword window";
    struct TFirst {
        const char* what;
        std::function<bool()> open;
        std::function<QWidget*()> window;
    };
    const TFirst firsts[] = {
        {"the find window by Ctrl+F", [] { return tometest::PressKeys({"ctrl+f"}); }, [&] { return Find(); }},
        {"the link explorer by its menu",
         [&] { return tometest::clickMenu(form.get(), {"Hipertexto", "Búsqueda del Hipertexto..."}); },
         [] { return ShownWindowNamed("TFricerca"); }},
    };
    for (const TFirst& first : firsts) {
        SCOPED_TRACE(first.what);
        // The main window with the keyboard, the keyword window beside it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != form.get() && w != keywords && !w->inherits("QMenu"))
                w->close();
        ASSERT_TRUE(MainActive());
        ASSERT_TRUE(first.open()) << "the command could not be given";
        QWidget* opened = nullptr;
        ASSERT_TRUE(tometest::waitUntil([&] {
            opened = first.window();
            return opened && opened->isVisible();
        })) << "nothing opened";
        // On the screen (a busy window manager that mapped it later would
        // give it the keyboard then, as it does every new window).
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened, 20000)) << "the window that opened is not on the screen";
        // At once the keyword window by its menu, then back to the main
        // window, as a task bar's click brings it.
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Palabras claves..."}));
        ASSERT_TRUE(MainActive()) << "the main window did not come back";
        // Once the window that opened first has had its moment, the main
        // window still has the keyboard.
        ASSERT_TRUE(tometest::waitUntil([&] {
            for (QTimer* t : opened->findChildren<QTimer*>())
                if (t->isSingleShot() && t->isActive())
                    return false;
            return true;
        }, 10000)) << "the window that opened first still waits to come forward";
        QTest::qWait(1000);
        EXPECT_EQ(WindowManager::activeWindow(), WindowManager::windowOf(form.get()))
            << "shown active: " << ActiveTitle() << "; the keyboard went: " << history;
        EXPECT_TRUE(form->isActiveWindow()) << "the keyboard went: " << history;
    }
}

// The main window minimised by the window manager and brought back, three
// rounds each way a user or a pager does it: "Iconify" chosen in the
// window's own menu by keys (Alt+Space) and Alt+Tab back; minimised as a
// pager asks it (WM_CHANGE_STATE) and activated. Each tool window comes back
// with it, where it stood, and stays there, while the program goes on
// answering the window system as the window manager draws the windows on
// their way back.
TEST_F(ToolWindowsOnDesktopTest, TheyComeBackWhereTheyWereAfterTheMainWindowIsMinimisedAndRestored)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"}));
    ASSERT_TRUE(tometest::PressKeys({"ctrl+f"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "Ctrl+F opened nothing";
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Palabras claves..."}));
    QWidget* keywords = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] { return (keywords = ShownWindowNamed("TFKeywords")) != nullptr; }))
        << "no keyword window";
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Búsqueda del Hipertexto..."}));
    QWidget* explorer = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] { return (explorer = ShownWindowNamed("TFricerca")) != nullptr; }))
        << "no link explorer";
    struct TWindow {
        const char* name;
        QWidget* w;
        QPoint place; // where it stands before the rounds
    };
    std::vector<TWindow> windows = {{"the find window", Find(), {}},
                                    {"the keyword window", keywords, {}},
                                    {"the link explorer", explorer, {}}};
    const auto text = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
    const auto frameOf = [](QWidget* w) { return FrameSeen(IdOf(w)); };
    // The frame stands at its place over twenty-five rounds of events in a
    // row (a window put elsewhere on its return goes there at once).
    const auto staysAt = [&](QWidget* w, QPoint place, std::string& seen) {
        int rounds = 0;
        return tometest::waitUntil([&] {
            QTest::qWait(40);
            seen = frameOf(w);
            rounds = seen == text(place) && !HiddenSeen(w) ? rounds + 1 : 0;
            return rounds >= 25;
        }, 20000);
    };
    for (TWindow& t : windows) {
        // Framed by the window manager, and standing still.
        std::string last = frameOf(t.w);
        int still = 0;
        ASSERT_TRUE(tometest::waitUntil([&] {
            QTest::qWait(40);
            const std::string now = frameOf(t.w);
            still = now == last && now != "no frame" ? still + 1 : 0;
            last = now;
            return still >= 25;
        }, 20000)) << t.name << " has no frame that stands still: " << last;
        ASSERT_TRUE(WindowManager::frameTopLeft(WindowManager::windowOf(t.w), t.place));
    }
    const auto allHidden = [&] {
        return HiddenSeen(form.get())
               && std::all_of(windows.begin(), windows.end(), [](const TWindow& t) { return HiddenSeen(t.w); });
    };
    const auto noneHidden = [&] {
        return !HiddenSeen(form.get())
               && std::none_of(windows.begin(), windows.end(), [](const TWindow& t) { return HiddenSeen(t.w); });
    };
    const QString mainId = QStringLiteral("0x") + QString::number(WindowManager::windowOf(form.get()), 16);
    // Each step says what went wrong, or nothing.
    struct TWay {
        const char* name;
        std::function<std::string()> minimise;
        std::function<std::string()> restore;
    };
    const auto sent = [](bool ok) { return ok ? std::string() : std::string("xdotool failed"); };
    const TWay ways[] = {
        {"the window menu and Alt+Tab",
         // The window menu of the main window, "Iconify" by its underlined
         // letter once the menu is up.
         [&] {
             if (!MainActive())
                 return std::string("the main window is not active");
             const std::set<uint32_t> before = ShownOnRoot();
             if (!tometest::PressKeys({"alt+space"}))
                 return sent(false);
             if (!tometest::waitUntil([&] { return ShownOnRoot() != before; }, 5000))
                 return std::string("Alt+Space showed no window menu");
             return sent(tometest::PressKeys({"n"}));
         },
         [&] { return sent(tometest::PressKeys({"alt+Tab"})); }},
        {"a pager",
         [&] { return sent(tometest::xdotool({"windowminimize", mainId})); },
         [&] { return sent(tometest::xdotool({"windowactivate", mainId})); }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.name);
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Minimised, and its tool windows with it; asked again while a
            // busy window manager has not done it, as a user asks again.
            for (int tries = 0; tries < 3 && !HiddenSeen(form.get()); ++tries) {
                const std::string why = way.minimise();
                ASSERT_EQ(why, "");
                tometest::waitUntil([&] { return HiddenSeen(form.get()); }, 5000);
            }
            ASSERT_TRUE(tometest::waitUntil(allHidden, 20000)) << "the window manager did not minimise them all";
            // The user takes a moment before coming back: the program has
            // heard of the minimise, of every window, by then.
            QTest::qWait(1500);
            for (int tries = 0; tries < 3 && HiddenSeen(form.get()); ++tries) {
                const std::string why = way.restore();
                ASSERT_EQ(why, "");
                tometest::waitUntil([&] { return !HiddenSeen(form.get()); }, 5000);
            }
            ASSERT_TRUE(tometest::waitUntil(noneHidden, 20000)) << "the window manager did not bring them all back";
            for (const TWindow& t : windows) {
                std::string seen;
                EXPECT_TRUE(staysAt(t.w, t.place, seen))
                    << t.name << " came back at " << seen << ", not where it was, " << text(t.place);
            }
        }
    }
}

#ifdef TOMESCRIBE_PATH
// The same rounds with the program started as a user starts it, alone in
// its process and waiting for nothing but the window system: the find
// window, opened by Ctrl+F and put elsewhere, comes back where it stood each
// time the main window was minimised by its window menu and brought back by
// Alt+Tab.
TEST(ToolWindowsOfAStartedProgramTest, TheFindWindowComesBackWhereItWasAfterTheMainWindowIsMinimisedAndRestored)
{
    std::string why;
    WindowManager* wm = WindowManager::shared(why);
    if (!wm)
        GTEST_SKIP() << "no window manager: " << why;
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed: no keyboard to press";
    const QString dir = tometest::newScratchSubdir("toolwindowsstarted");
    const QString book = QString::fromStdString(authtest::WriteBook(dir + "/libro.nxh", {"portada", "un gato"}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TOME_CONFIG_DIR", tometest::newScratchSubdir("toolwindowsstartedconfig"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir);
    program.start(QStringLiteral(TOMESCRIBE_PATH), {book});
    ASSERT_TRUE(program.waitForStarted(15000));
    struct TEnd {
        QProcess& p;
        ~TEnd()
        {
            p.terminate();
            if (!p.waitForFinished(10000)) {
                p.kill();
                p.waitForFinished(10000);
            }
        }
    } end{program};
    // The main window on top, once the boxes of a first start are answered.
    const QString mainTitle = QStringLiteral(".* - Tomescribe.*");
    QString seen;
    ASSERT_TRUE(tometest::waitUntil([&] {
        if (wm->waitForTopmost(mainTitle, &seen, 3000))
            return true;
        WindowManager::pressKey(QStringLiteral("Escape"));
        return false;
    }, 60000)) << "the main window never came on top; stacked: " << seen.toStdString();
    const QString mainId = QStringLiteral("0x") + QString::number(wm->topmost(), 16);
    const auto mainActive = [&] {
        for (int tries = 0; tries < 3; ++tries) {
            if (!tometest::xdotool({"windowactivate", mainId}))
                return false;
            if (tometest::waitUntil([&] {
                    return !HiddenSeen(mainId)
                           && QStringLiteral("0x") + QString::number(WindowManager::activeWindow(), 16) == mainId;
                }, 5000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(mainActive()) << "the main window did not take the keyboard";
    WindowManager::pressKey(QStringLiteral("ctrl+f"));
    const QString findId = tometest::waitForWindowOf(program, QStringLiteral("Buscar:?"), 20000);
    ASSERT_FALSE(findId.isEmpty()) << "Ctrl+F opened no find window";
    // Put elsewhere through the window manager, as a pager moves it, once
    // framed; then standing still.
    ASSERT_TRUE(tometest::waitUntil([&] { return FrameSeen(findId) != "no frame"; }, 20000))
        << "the find window has no frame";
    ASSERT_TRUE(tometest::xdotool({"windowmove", findId, "200", "200"}));
    std::string place = FrameSeen(findId);
    int still = 0;
    ASSERT_TRUE(tometest::waitUntil([&] {
        QTest::qWait(40);
        const std::string now = FrameSeen(findId);
        still = now == place && now != "no frame" ? still + 1 : 0;
        place = now;
        return still >= 25;
    }, 30000)) << "the find window has no frame that stands still: " << place;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int tries = 0; tries < 3 && !HiddenSeen(mainId); ++tries) {
            ASSERT_TRUE(mainActive()) << "the main window did not take the keyboard";
            const std::set<uint32_t> before = ShownOnRoot();
            ASSERT_TRUE(tometest::PressKeys({"alt+space"}));
            ASSERT_TRUE(tometest::waitUntil([&] { return ShownOnRoot() != before; }, 5000))
                << "Alt+Space showed no window menu";
            ASSERT_TRUE(tometest::PressKeys({"n"}));
            tometest::waitUntil([&] { return HiddenSeen(mainId); }, 5000);
        }
        ASSERT_TRUE(tometest::waitUntil([&] { return HiddenSeen(mainId) && HiddenSeen(findId); }, 20000))
            << "the window manager did not minimise them";
        // The user takes a moment before coming back: the program has heard
        // of the minimise, of both windows, by then.
        QTest::qWait(1500);
        for (int tries = 0; tries < 3 && HiddenSeen(mainId); ++tries) {
            ASSERT_TRUE(tometest::PressKeys({"alt+Tab"}));
            tometest::waitUntil([&] { return !HiddenSeen(mainId); }, 5000);
        }
        ASSERT_TRUE(tometest::waitUntil([&] { return !HiddenSeen(mainId) && !HiddenSeen(findId); }, 20000))
            << "the window manager did not bring them back: main window " << (HiddenSeen(mainId) ? "hidden" : "shown")
            << ", find window " << (HiddenSeen(findId) ? "hidden" : "shown") << ", active: "
            << WindowManager::title(WindowManager::activeWindow()).toStdString();
        // At its place over twenty-five looks in a row.
        int rounds = 0;
        std::string now;
        EXPECT_TRUE(tometest::waitUntil([&] {
            QTest::qWait(40);
            now = FrameSeen(findId);
            rounds = now == place ? rounds + 1 : 0;
            return rounds >= 25;
        }, 20000)) << "the find window came back at " << now << ", not where it was, " << place;
    }
}
#endif

} // namespace toolWindowsOnDesktopTest
