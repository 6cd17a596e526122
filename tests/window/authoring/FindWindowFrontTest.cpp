// The find window comes to the front once a moment after it opens, but
// never over a modal window that opened meanwhile: the file dialog of
// Archivo > Abrir, opened just after the find window, stays on top where
// the user can answer it.
#include "AuthoringWindow.h"

#include "RealKeys.h"

#include "authoring/uSearchCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QFileDialog>
#include <QTimer>

namespace findWindowFrontTest {

using namespace authwin;
using tometest::ModalAnswer;

class FindWindowFrontTest : public AuthoringWindowTest {
protected:
    FindWindowFrontTest() : AuthoringWindowTest("findfront") {}

    QDialog* Find() { return form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr; }
};

// The find window's timer that brings it to the front once after it shows.
QTimer* FrontTimerOf(QWidget* find)
{
    for (QTimer* timer : find->findChildren<QTimer*>())
        if (timer->isSingleShot() && timer->interval() == 600)
            return timer;
    return nullptr;
}

TEST_F(FindWindowFrontTest, AFileDialogOpenedJustAfterTheFindWindowStaysOnTopOfIt)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"}));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
    QTimer* front = FrontTimerOf(Find());
    ASSERT_NE(front, nullptr) << "the find window has no timer that brings it to the front";

    bool timerRan = false;
    QString seenOnTop;
    QString dialogTitle;
    ModalAnswer file(tometest::fileDialog(), [&](QWidget* dialog) {
        dialogTitle = dialog->windowTitle();
        // The find window lies over the middle of the dialog, as it may on a
        // small screen; its timer is still to run, as when the dialog opens
        // at once after it (on a slow machine it may have run already).
        const QPoint middle = dialog->frameGeometry().center();
        Find()->move(middle - QPoint(Find()->frameGeometry().width() / 2, Find()->frameGeometry().height() / 2));
        if (!front->isActive())
            front->start();
        timerRan = tometest::waitUntil([&] { return !front->isActive(); });
        // The display says which window a person sees there.
        QWidget* top = QApplication::topLevelAt(middle);
        seenOnTop = top ? QString::fromLatin1(top->metaObject()->className()) + " \"" + top->windowTitle() + "\""
                        : QStringLiteral("(none)");
        static_cast<QDialog*>(dialog)->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return file.answered(); })) << "no file dialog";
    ASSERT_TRUE(timerRan);
    EXPECT_EQ(seenOnTop.toStdString(), ("QFileDialog \"" + dialogTitle + "\"").toStdString())
        << "the find window came over the file dialog";
}

// Ctrl+F with the find window already open gives it the keys with the old
// word selected, so that the word typed next replaces it.
TEST_F(FindWindowFrontTest, CtrlFAgainSelectsTheOldWordSoTheNewOneReplacesIt)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"portada", "un gato"}));
    auto wordBox = []() -> QLineEdit* {
        QWidget* focus = QApplication::focusWidget();
        if (auto* combo = qobject_cast<QComboBox*>(focus))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(focus);
    };
    auto findHasTheKeys = [&] {
        return Find() && Find()->isVisible() && Find()->isActiveWindow() && wordBox()
               && Find()->isAncestorOf(wordBox());
    };
    for (const char* word : {"gato", "perro"}) {
        SCOPED_TRACE(word);
        // Back in the page, as after a click there.
        form->activateWindow();
        ASSERT_TRUE(tometest::waitUntil([&] { return form->isActiveWindow(); }, 10000));
        Box()->setFocus();
        ASSERT_TRUE(tometest::PressKeys({QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+f")}));
        ASSERT_TRUE(tometest::waitUntil(findHasTheKeys, 10000))
            << "Ctrl+F gave the find window no keys; find window: "
            << (Find() ? (Find()->isVisible() ? "shown" : "hidden") : "none")
            << (Find() && Find()->isActiveWindow() ? ", active" : "") << "; focus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        ASSERT_TRUE(tometest::xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(word)}));
        EXPECT_TRUE(tometest::waitUntil([&] { return wordBox() && wordBox()->text() == QLatin1String(word); }, 5000))
            << "the word box reads \"" << (wordBox() ? wordBox()->text().toStdString() : std::string("?")) << "\"";
    }
}

} // namespace findWindowFrontTest
