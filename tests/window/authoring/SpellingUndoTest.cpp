// A word replaced in the spelling dialog is an undo step like any other
// edit: once the dialog has closed, "Deshacer" of the Edit menu and its
// toolbar button are enabled, and the menu entry takes the replacement
// back.
#include "AuthoringWindow.h"

#include "dialogs/uKoSpellerDialog.h"
#include "foundation/u3Utils_settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace spellingUndoTest {

using namespace authwin;
using tometest::ModalAnswer;

class SpellingUndoTest : public AuthoringWindowTest {
protected:
    SpellingUndoTest() : AuthoringWindowTest("spellundo") {}

    void SetUp() override
    {
        // A Spanish dictionary of the user's own that knows the page's words.
        const QString folder = env.dir + "/diccionarios";
        QDir().mkpath(folder);
        tometest::writeFile(folder + "/es_ES.aff", "SET UTF-8\nTRY aloh\n");
        tometest::writeFile(folder + "/es_ES.dic", "2\nhola\nmundo\n");
        WriteOption("SpellPath", authtest::S(folder) + "/");
        WriteOption("SpellDisable", "0");
        WriteSetting("orto", "lang", "3082");
        WriteSetting("orto", "auto", "0");
    }

    std::string FirstParagraph() { return Box() ? Box()->Model().Paragraph(0).text : std::string("(no box)"); }
};

TEST_F(SpellingUndoTest, AWordReplacedInTheSpellingDialogIsUndoneFromTheEditMenu)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/ortografia.nxh", {"holaa"}));
    ASSERT_FALSE(form->Item("EditUndoItem")->isEnabled()) << "a book just opened has nothing to undo";

    // The dialog shows the unknown word with its suggestions; "Nuevo" puts
    // the first in its place and the check ends at the page's end.
    std::string chosen;
    ModalAnswer speller(
        [](QWidget* w) {
            auto* d = qobject_cast<TKoSpellerDialog*>(w);
            return d && d->Variants->count() > 0 && d->ChangeButton->isEnabled();
        },
        [&](QWidget* w) {
            auto* d = static_cast<TKoSpellerDialog*>(w);
            d->Variants->setCurrentRow(0);
            chosen = d->Variants->item(0)->text().toStdString();
            QTest::mouseClick(d->ChangeButton, Qt::LeftButton);
        });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Herramientas", "Control de ortografía de la página"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return speller.answered(); })) << "no spelling dialog with a suggestion";
    ASSERT_TRUE(tometest::waitUntil([&] { return !QApplication::activeModalWidget(); })) << "the dialog stayed open";
    ASSERT_FALSE(chosen.empty());
    ASSERT_EQ(FirstParagraph(), chosen);

    EXPECT_TRUE(form->Item("EditUndoItem")->isEnabled());
    EXPECT_TRUE(form->Item("UndoButton")->isEnabled());
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Deshacer"})) << "Deshacer could not be chosen";
    EXPECT_TRUE(tometest::waitUntil([&] { return FirstParagraph() == "holaa"; }, 5000))
        << "the page holds \"" << FirstParagraph() << "\"";
    EXPECT_FALSE(form->Item("EditUndoItem")->isEnabled()) << "the one step was undone";
}

} // namespace spellingUndoTest
