// The authoring program's dialogs that keep their place come back whole on
// the screen of the window that opens them, under a real window manager:
// a place kept on a larger screen (1280 x 900, a scale of two), off every
// screen, or on the other of two monitors and in the gap beside the
// smaller one, opens the dialog as near to it as that screen allows, its
// frame, its tabs and its Ok and Cancelar in the room; the page setup
// (taller than a 640 x 480 screen) fits every screen too, on the monitor
// of its window. What the screen shows is read from the window system.
#include "AuthoringWindow.h"
#include "KeptDialogPlaces.h"
#include "WordClicks.h"

#include "convert/uFprint.h"
#include "convert/u3expF.h"
#include "dialogs/u3linkSpecF.h"
#include "dialogs/u3opzProg.h"

#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QScreen>

namespace keptDialogPlacesTest {

using namespace authwin;
using keptdialogs::WindowManager;

struct TKeptDialog {
    const char* form; // the name its place is kept under
    tometest::ModalAnswer::Match match;
    QStringList menu;
    bool onAWord; // opened on a word the user selected
};

const TKeptDialog kDialogs[] = {
    {"TFLinkSpec", tometest::modalOf<TFLinkSpec>(), {"Insertar", "Enlace Especial"}, true},
    {"TFprint", tometest::modalOf<TFprint>(), {"Archivo", "Página y orden predefinidos - TOC"}, false},
    {"TFopzProg", tometest::modalOf<TFopzProg>(), {"Opciones", "Opciones de Programa"}, false},
    {"TFexp", tometest::modalOf<TFexp>(), {"Archivo", "Exportar Html"}, false},
};

class KeptDialogPlacesTest : public AuthoringWindowTest {
protected:
    KeptDialogPlacesTest() : AuthoringWindowTest("keptdialogs") {}

    void SetUp() override
    {
        std::string why;
        if (!WindowManager::shared(why))
            GTEST_SKIP() << "no window manager: " << why;
        book = authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato negro"});
    }

    // Opens the main window on the book with its frame at `corner`.
    void OpenWindowAt(const QPoint& corner)
    {
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(book));
        form->resize(700, 500);
        const std::string moved = keptdialogs::MoveWindowTo(form.get(), corner);
        ASSERT_EQ(moved, "");
    }

    // Opens the dialog by its menu, kept at `kept`, and sees it whole in
    // the room.
    void ExpectWholeIn(const TKeptDialog& d, const QPoint& kept, const QRect& room)
    {
        SCOPED_TRACE(std::string(d.form) + " kept at " + keptdialogs::Text(kept));
        keptdialogs::KeepPlace(d.form, kept);
        if (d.onAWord) {
            form->activateWindow();
            tometest::DoubleClickWord(Box(), "portada");
            ASSERT_FALSE(HasFatalFailure());
        }
        const keptdialogs::TCame came =
            keptdialogs::OpenModalWholeIn(d.match, [&] { return tometest::clickMenu(form.get(), d.menu); }, room);
        ASSERT_TRUE(came.opened) << came.seen;
        EXPECT_TRUE(came.whole) << came.seen;
    }

    std::string book;
};

// Places kept on a 1280 x 900 screen (and one of a scale of two, and ones
// off every screen): each dialog opens whole on the screen the program
// has now, 640 x 480 to 1280 x 900.
TEST_F(KeptDialogPlacesTest, ADialogKeptOnALargerScreenOpensWholeOnThisOneFitsEveryScreen)
{
    const QRect room = keptdialogs::RoomOf(keptdialogs::Monitors().front());
    ASSERT_NO_FATAL_FAILURE(OpenWindowAt(room.topLeft() + QPoint(10, 10)));
    const QPoint kept[] = {{251, 71}, {760, 470}, {1180, 850}, {2 * 640, 2 * 380}, {-900, -600}};
    for (const TKeptDialog& d : kDialogs)
        for (const QPoint& k : kept)
            ASSERT_NO_FATAL_FAILURE(ExpectWholeIn(d, k, room));
}

// The page setup, taller than a 640 x 480 screen, opens whole on every
// screen with its Ok and Cancelar in sight, its contents scrolling where
// they must.
TEST_F(KeptDialogPlacesTest, ThePageSetupFitsEveryScreen)
{
    const QRect room = keptdialogs::RoomOf(keptdialogs::Monitors().front());
    ASSERT_NO_FATAL_FAILURE(OpenWindowAt(room.topLeft() + QPoint(10, 10)));
    const keptdialogs::TCame came = keptdialogs::OpenModalWholeIn(
        tometest::modalOf<QPageSetupDialog>(),
        [&] { return tometest::clickMenu(form.get(), {"Archivo", "Configuración de los Márgenes"}); }, room);
    ASSERT_TRUE(came.opened) << came.seen;
    EXPECT_TRUE(came.whole) << came.seen;
}

// Two monitors side by side, the larger on the left: with the main window
// on one, every dialog kept on the other, or across the gap between them,
// or in the gap under the smaller one, opens whole on the main window's
// monitor; so does the page setup.
TEST_F(KeptDialogPlacesTest, ADialogOpensOnTheMonitorOfItsWindowOnTwoMonitors)
{
    const std::vector<QRect> monitors = keptdialogs::Monitors();
    if (monitors.size() < 2)
        GTEST_SKIP() << "the display shows one monitor";
    const QRect left = keptdialogs::RoomOf(monitors[0]);
    const QRect right = keptdialogs::RoomOf(monitors[1]);
    struct TSide {
        const char* what;
        QRect room;
        std::vector<QPoint> kept;
    };
    const TSide sides[] = {
        {"the main window on the right monitor", right,
         {{200, 150}, {right.left() - 150, 200}, {right.left() + 200, right.bottom() + 40}}},
        {"the main window on the left monitor", left,
         {{right.left() + 100, 100}, {right.left() - 150, 200}, {right.right() - 100, right.bottom() - 60}}},
    };
    for (const TSide& side : sides) {
        SCOPED_TRACE(side.what);
        ASSERT_NO_FATAL_FAILURE(OpenWindowAt(side.room.topLeft() + QPoint(20, 20)));
        for (const TKeptDialog& d : kDialogs)
            for (const QPoint& k : side.kept)
                ASSERT_NO_FATAL_FAILURE(ExpectWholeIn(d, k, side.room));
        const keptdialogs::TCame came = keptdialogs::OpenModalWholeIn(
            tometest::modalOf<QPageSetupDialog>(),
            [&] { return tometest::clickMenu(form.get(), {"Archivo", "Configuración de los Márgenes"}); }, side.room);
        ASSERT_TRUE(came.opened) << came.seen;
        EXPECT_TRUE(came.whole) << "the page setup: " << came.seen;
        form.reset();
    }
}

} // namespace keptDialogPlacesTest
