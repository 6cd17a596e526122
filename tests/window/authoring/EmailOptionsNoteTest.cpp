// Opciones > Opciones de Email...: the dialog's note tells where the
// setting can be changed later, and the menu and item it names are the
// window's own.
#include "AuthoringWindow.h"

#include <QDialog>
#include <QLabel>
#include <QRegularExpression>

namespace emailOptionsNoteTest {

using namespace authwin;

// The menu and item looked up at the end come from the dialog's own text, so the test follows a
// reworded note and fails only if the note and the menus disagree.
class EmailOptionsNoteTest : public AuthoringWindowTest {
protected:
    EmailOptionsNoteTest() : AuthoringWindowTest("emailnote") {}
};

TEST_F(EmailOptionsNoteTest, TheNoteNamesTheMenuThatHoldsTheEmailOptions)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"primera pagina"}));
    QStringList labels;
    // Set up before the menu click so that it is waiting when the modal dialog appears. The texts
    // are copied out because the labels belong to the dialog.
    tometest::ModalAnswer dialog([](QWidget* w) { return w->objectName() == QLatin1String("Femail"); },
                                 [&](QWidget* w) {
                                     for (QLabel* label : w->findChildren<QLabel*>())
                                         labels << label->text();
                                     static_cast<QDialog*>(w)->reject();
                                 });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Opciones", "Opciones de Email"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return dialog.answered(); })) << "no e-mail settings dialog";

    // "... en el menú <menu>, <item>."
    static const QRegularExpression named(QString::fromUtf8("en el menú ([^,]+), ([^.]+)\\."));
    QRegularExpressionMatch match;
    // Stops at the first label that matches. With no labels, or none that fits, match ends without
    // a hit and the assertion below prints what was read. A note ending "en el menú Opciones,
    // Opciones de Email." gives "Opciones" and "Opciones de Email".
    for (const QString& text : labels)
        if ((match = named.match(text)).hasMatch())
            break;
    ASSERT_TRUE(match.hasMatch()) << "no label names a menu: " << labels.join(" | ").toStdString();
    const QString menu = match.captured(1), item = match.captured(2);
    EXPECT_EQ(menu.toStdString(), "Opciones");
    QAction* found = tometest::findMenuAction(form.get(), {menu, item});
    EXPECT_NE(found, nullptr) << "the window has no \"" << menu.toStdString() << " > " << item.toStdString() << "\"";
    // EXPECT_NE lets the test go on after a failure, so the pointer needs its own check.
    if (found) {
        EXPECT_TRUE(found->isVisible());
    }
}

} // namespace emailOptionsNoteTest
