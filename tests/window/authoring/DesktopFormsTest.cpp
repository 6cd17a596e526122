// The authoring program under a real window manager, which draws frames
// and stacks the windows: every form that keeps its placement comes back
// with its frame exactly where the user last moved it, as the window
// manager shows it, on each opening and after a new start, however late
// the window manager frames it, and one never opened before stands over the
// main window, not in the screen's corner; and with the main window
// maximised and the find window (which
// then stays on top) open, a dialog that must be answered stands above the
// find window and takes the keys; the find window asks for a title bar with
// only a close button; the main window kept at a place off the screen opens
// with its title bar on it.
#include "AuthoringWindow.h"
#include "WindowManager.h"

#include "authoring/uSearchCommands.h"
#include "foundation/u3Utils_settings.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <iterator>
#include <optional>

namespace desktopFormsTest {

using namespace authwin;
using tometest::ModalAnswer;
using tometest::WindowManager;

struct TForm {
    const char* className;
    QStringList menu;
    bool modal;
};

// The forms that keep their placement, each by a menu entry that opens it
// on a plain book.
const TForm kForms[] = {
    {"TFnewTab", {"Insertar", "Tabla..."}, true},
    {"TFimmagini", {"Insertar", "Imágen/mapa..."}, true},
    {"TFmultimedia", {"Insertar", "Animación / sonido / video..."}, true},
    {"TFFloat", {"Insertar", "Marco flotante..."}, true},
    {"TFindice", {"Insertar", "Contenidos..."}, true},
    {"TFCollega", {"Insertar", "Página Nueva..."}, true},
    {"TFopzHyp", {"Hipertexto", "Propiedades del corriente hipertexto..."}, true},
    {"TFpropTesto", {"Hipertexto", "Propiedades de la página..."}, true},
    {"TFslides", {"Hipertexto", "Diapositivas..."}, true},
    {"TFalbum", {"Hipertexto", "Colección Imágenes - archivos - enlaces y borrar..."}, true},
    {"TFpropCorn", {"Hipertexto", "Manejo avanzado de conjuntos de marcos"}, true},
    {"TFstili", {"Formato", "Estilos..."}, true},
    {"TFimp", {"Archivo", "Importar páginas..."}, true},
    {"TFexp", {"Archivo", "Exportar Html..."}, true},
    {"TFopzProg", {"Opciones", "Opciones de Programa..."}, true},
    {"TFcerca", {"Editar", "Buscar..."}, false},
    {"TFKeywords", {"Hipertexto", "Palabras claves..."}, false},
    {"TFricerca", {"Hipertexto", "Búsqueda del Hipertexto..."}, false},
};

QWidget* ShownWindowOfClass(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className) && w->windowHandle() && w->windowHandle()->isExposed())
            return w;
    return nullptr;
}

QWidget* ShownWindowTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title && w->windowHandle() && w->windowHandle()->isExposed())
            return w;
    return nullptr;
}

std::string Text(const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

class DesktopFormsTest : public AuthoringWindowTest {
protected:
    DesktopFormsTest() : AuthoringWindowTest("desktopforms") {}

    void SetUp() override
    {
        std::string why;
        wm = WindowManager::shared(why);
        if (!wm)
            GTEST_SKIP() << "no window manager: " << why;
    }

    // Where the window manager shows the form's frame, once it shows one.
    static std::string FrameOf(QWidget* w)
    {
        QPoint corner;
        return WindowManager::frameTopLeft(WindowManager::windowOf(w), corner) ? Text(corner) : "no frame";
    }

    // Opens the form by its menu, checks that its frame comes back at
    // `expected` (when given) and stays there, moves its frame to `to` and
    // closes it.
    void OpenMoveClose(const TForm& f, const QPoint* expected, const QPoint& to)
    {
        SCOPED_TRACE(f.className);
        auto visit = [&](QWidget* w) {
            if (expected) {
                std::string seen;
                // A busy window manager may frame the form late, and the
                // form then puts its frame back: the user waits to see it.
                tometest::waitUntil([&] { return (seen = FrameOf(w)) == Text(*expected); }, 20000);
                EXPECT_EQ(seen, Text(*expected)) << "the form did not come back where it was closed";
            }
            // Moved by its title bar, as a user moves it, once the window
            // manager has put it down.
            std::string still;
            tometest::waitUntil([&] {
                const std::string now = FrameOf(w);
                QTest::qWait(200);
                return now != "no frame" && (still = FrameOf(w)) == now;
            }, 5000);
            EXPECT_TRUE(WindowManager::dragTitleBar(WindowManager::windowOf(w), to)) << "no title bar to drag";
            std::string seen;
            EXPECT_TRUE(tometest::waitUntil([&] { return (seen = FrameOf(w)) == Text(to); }, 20000))
                << "the form did not move to " << Text(to) << ", it is at " << seen;
            // Closed as a user closes it once the move is over: the window
            // manager has told the program where the window went.
            QPoint inside;
            std::string heard;
            EXPECT_TRUE(tometest::waitUntil([&] {
                heard = Text(w->geometry().topLeft());
                return WindowManager::insideTopLeft(WindowManager::windowOf(w), inside) && heard == Text(inside);
            }, 10000)) << "the program places the window's inside at " << heard << ", the window system at "
                       << Text(inside);
            w->close();
        };
        if (f.modal) {
            ModalAnswer answer([&](QWidget* w) { return w->inherits(f.className); }, visit);
            ASSERT_TRUE(tometest::clickMenu(form.get(), f.menu));
            ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); })) << "the form did not open";
        } else {
            ASSERT_TRUE(tometest::clickMenu(form.get(), f.menu));
            QWidget* w = nullptr;
            ASSERT_TRUE(tometest::waitUntil([&] { return (w = ShownWindowOfClass(f.className)) != nullptr; }))
                << "the form did not open";
            visit(w);
            ASSERT_TRUE(tometest::waitUntil([&] { return !w->isVisible(); }));
        }
    }

    void FormsComeBack(std::size_t first, std::size_t end);

    WindowManager* wm = nullptr;
};

// Each form of a part of the table, three times and after a new start.
void DesktopFormsTest::FormsComeBack(std::size_t first, std::size_t end)
{
    const std::string book = authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"});
    OpenWindowOn(book);
    // Three openings each: moved to a new place each time.
    // Places where the tallest form (over 800 pixels) lies whole on the
    // 1280 x 900 screen: a form comes back whole on its screen.
    const QPoint places[] = {{200, 30}, {333, 41}, {97, 25}};
    for (std::size_t i = first; i < end; ++i) {
        const QPoint* last = nullptr;
        for (const QPoint& p : places) {
            OpenMoveClose(kForms[i], last, p);
            last = &p;
        }
    }
    // A new start finds each at its last place.
    form.reset();
    OpenWindowOn(book);
    for (std::size_t i = first; i < end; ++i)
        OpenMoveClose(kForms[i], &places[2], QPoint(150, 35));
}

constexpr std::size_t kFormsHalf = std::size(kForms) / 2;

TEST_F(DesktopFormsTest, FormsComeBackWhereTheyWereMovedAlsoAfterANewStart)
{
    FormsComeBack(0, kFormsHalf);
}

TEST_F(DesktopFormsTest, MoreFormsComeBackWhereTheyWereMovedAlsoAfterANewStart)
{
    FormsComeBack(kFormsHalf, std::size(kForms));
}

TEST_F(DesktopFormsTest, AFormOpenedForTheFirstTimeStandsOverTheMainWindowNotInTheScreensCorner)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"}));
    // The main window away from the middle of the screen, where a form
    // over it and a form in the middle of the screen are told apart.
    const unsigned long main = WindowManager::windowOf(form.get());
    ASSERT_TRUE(WindowManager::dragTitleBar(main, QPoint(40, 30))) << "no title bar to drag";
    QRect mainFrame;
    bool framed = false;
    ASSERT_TRUE(tometest::waitUntil([&] {
        return WindowManager::outerRect(main, mainFrame, framed) && framed && mainFrame.topLeft() == QPoint(40, 30);
    }, 20000)) << "the main window did not move to 40,30; it is at " << Text(mainFrame.topLeft());
    // Forms that keep their placement, never opened before (nothing kept):
    // each opens over the main window, as a dialog opens over its owner.
    for (const TForm& f : {kForms[0], kForms[1], kForms[4]}) {
        SCOPED_TRACE(f.className);
        QRect seen;
        auto over = [&] {
            const QPoint off = seen.center() - mainFrame.center();
            return seen.isValid() && std::abs(off.x()) <= 40 && std::abs(off.y()) <= 40;
        };
        ModalAnswer answer([&](QWidget* w) { return w->inherits(f.className); },
                           [&](QWidget* w) {
                               // A busy window manager may frame it late.
                               tometest::waitUntil([&] {
                                   bool hasFrame = false;
                                   return WindowManager::outerRect(WindowManager::windowOf(w), seen, hasFrame) &&
                                          hasFrame && over();
                               }, 10000);
                               w->close();
                           });
        ASSERT_TRUE(tometest::clickMenu(form.get(), f.menu));
        ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); }, 20000)) << "the form did not open";
        ASSERT_TRUE(seen.isValid()) << "no frame was seen";
        const QPoint off = seen.center() - mainFrame.center();
        EXPECT_LE(std::abs(off.x()), 40) << "the form's frame stands at " << Text(seen.topLeft()) << " ("
                                          << seen.width() << " x " << seen.height()
                                          << "), not over the main window at " << Text(mainFrame.topLeft()) << " ("
                                          << mainFrame.width() << " x " << mainFrame.height() << ")";
        EXPECT_LE(std::abs(off.y()), 40) << "the form's frame stands at " << Text(seen.topLeft()) << " ("
                                          << seen.width() << " x " << seen.height()
                                          << "), not over the main window at " << Text(mainFrame.topLeft()) << " ("
                                          << mainFrame.width() << " x " << mainFrame.height() << ")";
    }
}

TEST_F(DesktopFormsTest, ADialogOverTheMaximisedWindowStandsAboveTheFindWindowAndTakesTheKeys)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"}));
    form->showMaximized();
    ASSERT_TRUE(tometest::waitUntil([&] { return form->isMaximized(); }));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar"}));
    QWidget* find = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] { return (find = ShownWindowTitled("Buscar:")) != nullptr; }));
    QString seen;
    ASSERT_TRUE(wm->waitForTopmost("Buscar:", &seen)) << "stacked: " << seen.toStdString();
    // It asks for a title bar with only a close button: it may be moved,
    // resized and closed, not minimised or maximised. (The window manager
    // may add buttons of its own: this one keeps them on every dialog.)
    const std::vector<unsigned long> hints = WindowManager::motifHints(WindowManager::windowOf(find));
    ASSERT_GE(hints.size(), 3U) << "no frame hints";
    constexpr unsigned long kFunctionsGiven = 1, kDecorationsGiven = 2;
    constexpr unsigned long kResize = 2, kMove = 4, kMinimise = 8, kMaximise = 16, kClose = 32;
    constexpr unsigned long kMinimiseButton = 32, kMaximiseButton = 64;
    EXPECT_EQ(hints[0] & (kFunctionsGiven | kDecorationsGiven), kFunctionsGiven | kDecorationsGiven);
    EXPECT_EQ(hints[1], kResize | kMove | kClose) << "functions " << hints[1];
    EXPECT_EQ(hints[1] & (kMinimise | kMaximise), 0U);
    EXPECT_EQ(hints[2] & (kMinimiseButton | kMaximiseButton), 0U) << "decorations " << hints[2];

    // "Tabla nueva" on top, and Escape on the keyboard closes it.
    bool onTop = false;
    bool closedByKey = false;
    ModalAnswer table([](QWidget* w) { return w->windowTitle() == "Tabla nueva"; }, [&](QWidget* w) {
        onTop = wm->waitForTopmost("Tabla nueva", &seen);
        WindowManager::pressKey("Escape");
        closedByKey = tometest::waitUntil([&] { return !w->isVisible(); }, 5000);
        if (!closedByKey)
            w->close();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Tabla"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return table.answered(); })) << "no \"Tabla nueva\"";
    EXPECT_TRUE(onTop) << "stacked: " << seen.toStdString();
    EXPECT_TRUE(closedByKey) << "the dialog took no key";
    // Once it is closed the find window stays on top again.
    EXPECT_TRUE(find->isVisible());
    EXPECT_TRUE(wm->waitForTopmost("Buscar:", &seen)) << "stacked: " << seen.toStdString();
}

// Wherever the window manager or a stored place (another screen, an older
// run) would put it, the find window's title bar stands on the screen where
// the user can take it: with the main window in the screen's corner the
// window manager centres the taller find window over it, above the top.
TEST_F(DesktopFormsTest, TheFindWindowsTitleBarStaysOnTheScreen)
{
    const std::string book = authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"});
    const QRect room = QApplication::primaryScreen()->availableGeometry();
    struct TCase {
        const char* what;
        std::optional<QPoint> stored;
    };
    const TCase cases[] = {
        {"placed by the window manager", std::nullopt},
        {"stored above the screen", QPoint(88, -20)},
        {"stored left of the screen", QPoint(-5000, 100)},
        {"stored below the screen", QPoint(100, room.bottom() + 300)},
        {"stored right of the screen", QPoint(room.right() + 300, 100)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored) {
            WriteSetting("forms\\TFcerca", "Left", std::to_string(c.stored->x()));
            WriteSetting("forms\\TFcerca", "Top", std::to_string(c.stored->y()));
        }
        OpenWindowOn(book);
        form->resize(554, 407);
        form->move(room.topLeft());
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar..."}));
        QWidget* find = nullptr;
        ASSERT_TRUE(tometest::waitUntil([&] { return (find = ShownWindowOfClass("TFcerca")) != nullptr; }))
            << "the find window did not open";
        // The title bar is on the screen once the frame stands still.
        std::string seen;
        const bool reachable = tometest::waitUntil([&] {
            QPoint corner;
            if (!WindowManager::frameTopLeft(WindowManager::windowOf(find), corner))
                return (seen = "no frame"), false;
            seen = Text(corner);
            return corner.y() >= room.top() && corner.y() < room.bottom() - 20 && corner.x() < room.right() - 20 &&
                   corner.x() + find->width() > room.left() + 20;
        }, 20000);
        EXPECT_TRUE(reachable) << "the frame stands at " << seen << " on a screen of " << Text(room.bottomRight());
        find->close();
        ASSERT_TRUE(tometest::waitUntil([&] { return !find->isVisible(); }));
        form.reset();
    }
}

// A place kept from a screen since removed (far right and below, far left
// and above, or off one side only): the main window opens with its title
// bar on the screen, and the user takes it there and moves it.
TEST_F(DesktopFormsTest, TheMainWindowKeptOffTheScreenOpensWithItsTitleBarOnIt)
{
    const std::string book = authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"});
    const QRect room = QApplication::primaryScreen()->availableGeometry();
    const QPoint kept[] = {{99999, 99999}, {-5000, -5000}, {99999, 120}, {150, -5000}};
    for (const QPoint& stored : kept) {
        SCOPED_TRACE("kept at " + Text(stored));
        WriteRegString(SettingsKey() + "forms\\MainForm", "Left", std::to_string(stored.x()));
        WriteRegString(SettingsKey() + "forms\\MainForm", "Top", std::to_string(stored.y()));
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(book));
        std::string seen;
        const bool reachable = tometest::waitUntil([&] {
            QPoint corner;
            if (!WindowManager::frameTopLeft(WindowManager::windowOf(form.get()), corner))
                return (seen = "no frame"), false;
            seen = Text(corner);
            return room.contains(corner) && corner.y() < room.bottom() - 20 && corner.x() < room.right() - 20;
        }, 20000);
        EXPECT_TRUE(reachable) << "the frame stands at " << seen << " on a screen of " << Text(room.bottomRight());
        // Taken by its title bar, as the user takes it.
        const QPoint to(60, 40);
        EXPECT_TRUE(WindowManager::dragTitleBar(WindowManager::windowOf(form.get()), to)) << "no title bar to drag";
        EXPECT_TRUE(tometest::waitUntil([&] { return (seen = FrameOf(form.get())) == Text(to); }, 20000))
            << "the window did not move to " << Text(to) << ", it is at " << seen;
        form.reset();
    }
}

} // namespace desktopFormsTest
