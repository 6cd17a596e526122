/*
 * Prepares and drives a reading window inside the test process. SetUp() must come before Start(),
 * which opens the window and returns once the keyboard has settled in the page. Failed assertions
 * and skips leave only the function they stand in, so derived tests check for them before going
 * on.
 */
#include "ReaderWindowFixture.h"

#include "ReaderTestUtil.h"
#include "WindowTest.h"
#include "tests/window/authoring/PointerDrag.h"

#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QTest>

namespace readerwindow {

void ReaderWindowFixture::SetUpTestSuite() { RegisterPageViewServices(); }

void ReaderWindowFixture::SetUp()
{
    std::string why;
    wm = tometest::WindowManager::shared(why);
    if (!wm)
        GTEST_SKIP() << "no window manager: " << why;
    if (!tometest::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed: no keyboard or pointer to drive the window with";
    readertest::ClearReaderSettings();
    platform::setProgramKind(platform::ProgramKind::Reading);
}

void ReaderWindowFixture::TearDown()
{
    // Also runs after a skipped SetUp(), when `form` is still empty and the reset does nothing.
    form.reset();
    platform::setProgramKind(platform::ProgramKind::Authoring);
}

void ReaderWindowFixture::Start(const std::vector<std::string>& args)
{
    form = readertest::OpenWindow(args);
    ASSERT_TRUE(form);
    ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the reading window was not shown active";
    readertest::Settle(*form);
    // isAncestorOf() is false for a null widget and for the editor itself: a child of the editor
    // must have the focus.
    ASSERT_TRUE(Steadily([&] { return form->isActiveWindow() && form->Editor->isAncestorOf(QApplication::focusWidget()); }))
        << "the page does not have the keyboard: " << Focused().toStdString()
        << (form->isActiveWindow() ? "" : " (the window is not active)");
}

bool ReaderWindowFixture::Steadily(const std::function<bool()>& condition)
{
    int rounds = 0;
    return tometest::waitUntil(
        [&] {
            QTest::qWait(30);
            // One miss starts the count again: ten hits at 30 ms each take at least 300 ms of the
            // 5000 allowed.
            rounds = condition() ? rounds + 1 : 0;
            return rounds >= 10;
        },
        5000);
}

QString ReaderWindowFixture::Focused()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->metaObject()->className() + QStringLiteral(":") + w->objectName() : QStringLiteral("(none)");
}

} // namespace readerwindow
