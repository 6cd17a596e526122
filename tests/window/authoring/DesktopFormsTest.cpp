// The authoring program under a real window manager, which draws frames
// and stacks the windows: every form that keeps its placement comes back
// exactly where the user last moved it, on each opening and after a new
// start; and with the main window maximised and the find window (which
// then stays on top) open, a dialog that must be answered stands above the
// find window and takes the keys; the find window asks for a title bar with
// only a close button.
#include "AuthoringWindow.h"
#include "WindowManager.h"

#include "authoring/uSearchCommands.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

namespace desktopFormsTest {

using namespace authwin;
using tometest::ModalAnswer;
using tometest::WindowManager;

struct TForm {
    const char* title;
    QStringList menu;
    bool modal;
};

const TForm kForms[] = {
    {"Tabla nueva", {"Insertar", "Tabla"}, true},
    {"Opciones de Hipertexto", {"Hipertexto", "Propiedades del corriente hipertexto"}, true},
    {"Buscar:", {"Editar", "Buscar"}, false},
    {"Hypertext Búsqueda- Link explorer", {"Hipertexto", "Búsqueda del Hipertexto"}, false},
};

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

    // Opens the form by its menu, checks that it comes back at `expected`
    // (when given), moves its frame to `to` and closes it with its keys.
    void OpenMoveClose(const TForm& f, const QPoint* expected, const QPoint& to)
    {
        SCOPED_TRACE(f.title);
        auto visit = [&](QWidget* w) {
            if (expected) {
                QPoint seen;
                tometest::waitUntil([&] { return (seen = w->frameGeometry().topLeft()) == *expected; }, 3000);
                EXPECT_EQ(Text(seen), Text(*expected)) << "the form did not come back where it was closed";
            }
            w->move(to);
            QPoint seen;
            EXPECT_TRUE(tometest::waitUntil([&] { return (seen = w->frameGeometry().topLeft()) == to; }, 5000))
                << "the form did not move to " << Text(to) << ", it is at " << Text(seen);
            w->close();
        };
        if (f.modal) {
            ModalAnswer answer([&](QWidget* w) { return w->windowTitle() == f.title; }, visit);
            ASSERT_TRUE(tometest::clickMenu(form.get(), f.menu));
            ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); })) << "the form did not open";
        } else {
            ASSERT_TRUE(tometest::clickMenu(form.get(), f.menu));
            QWidget* w = nullptr;
            ASSERT_TRUE(tometest::waitUntil([&] { return (w = ShownWindowTitled(f.title)) != nullptr; }))
                << "the form did not open";
            visit(w);
            ASSERT_TRUE(tometest::waitUntil([&] { return !w->isVisible(); }));
        }
    }

    WindowManager* wm = nullptr;
};

TEST_F(DesktopFormsTest, FormsComeBackWhereTheyWereMovedAlsoAfterANewStart)
{
    const std::string book = authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"});
    OpenWindowOn(book);
    // Three openings each: moved to a new place each time.
    const QPoint places[] = {{200, 150}, {333, 211}, {97, 305}};
    for (const TForm& f : kForms) {
        const QPoint* last = nullptr;
        for (const QPoint& p : places) {
            OpenMoveClose(f, last, p);
            last = &p;
        }
    }
    // A new start finds each at its last place.
    form.reset();
    OpenWindowOn(book);
    for (const TForm& f : kForms)
        OpenMoveClose(f, &places[2], QPoint(150, 120));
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

} // namespace desktopFormsTest
