// A right click selects what it opens a menu for, with real pointer events
// on the display (page 5 of the examples book): the picture's menu opens
// on a picture not clicked before with its cut and copy entries enabled,
// a word still selected opens the text's menu with the word kept, and F5
// with a word selected in a table cell opens the special-links dialog as
// the menu entry does.
#include "AuthoringWindow.h"
#include "OnlyChild.h"
#include "PointerGestures.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "dialogs/u3linkSpecF.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace rightClickSelectsTest {

using namespace authwin;
using namespace pointergestures;

std::string WriteExamplesBook(const QString& file)
{
    TNXHset examples;
    BuildExamplesBook(examples);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(examples, name, 2, false));
    return name;
}

// The entries of an open menu that can be clicked, by caption without '&'.
QStringList EnabledEntries(QMenu* menu)
{
    QStringList names;
    if (menu)
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator())
                names << a->text().remove(QLatin1Char('&'));
    return names;
}

class RightClickSelectsTest : public AuthoringWindowTest {
protected:
    RightClickSelectsTest() : AuthoringWindowTest("rightclick") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to click with";
        OpenWindowOn(WriteExamplesBook(env.dir + "/ejemplos.nxh"));
        Reopen(5);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Table(); }))
            << "page 5 shows no picture and table";
        tometest::waitUntil([] { return false; }, 300);
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    TMyyImage* Picture() { return tometest::OnlyChild<TMyyImage>(form->Editor()); }
    TMyyTable* Table() { return tometest::OnlyChild<TMyyTable>(form->Editor()); }
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static QPoint OnCharacter(TNXHbox* box, int paragraph, int character)
    {
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{paragraph, character});
        return box->mapToGlobal(QPoint(p.x + 3, p.y + 5));
    }
};

// The picture's middle panel (no zone there), right-clicked first: the
// picture is selected and its menu offers Cortar and Copiar.
TEST_F(RightClickSelectsTest, ARightClickOnAPictureSelectsItForItsMenu)
{
    TMyyImage* picture = Picture();
    ASSERT_NE(form->Editor()->SelectedControl(), picture);
    ASSERT_TRUE(RightClick(picture->mapToGlobal(QPoint(picture->width() / 2, picture->height() - 6))));
    ASSERT_TRUE(tometest::waitUntil([] { return OpenMenu() != nullptr; }, 5000)) << "no menu opened";
    EXPECT_EQ(OpenMenu()->objectName(), QStringLiteral("PopupMenuImmagine"));
    EXPECT_EQ(form->Editor()->SelectedControl(), picture);
    const QStringList entries = EnabledEntries(OpenMenu());
    EXPECT_TRUE(entries.contains(QStringLiteral("Cortar")) && entries.contains(QStringLiteral("Copiar")))
        << "enabled: " << entries.join(QStringLiteral(", ")).toStdString();
}

// A word of the page's text double-clicked, then right-clicked: the text's
// menu opens with the word still selected, and Copiar in it.
TEST_F(RightClickSelectsTest, ARightClickOnASelectedWordOpensTheTextMenu)
{
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    const QPoint word = OnCharacter(box, 1, 5); // "página" in "Una página también..."
    ASSERT_TRUE(DoubleClick(word));
    ASSERT_TRUE(tometest::waitUntil([&] { return box->GetSelStart().character == 4 && box->GetSelEnd().character > 9; }, 5000))
        << "the double click did not select \"página\"";
    ASSERT_TRUE(RightClick(word));
    ASSERT_TRUE(tometest::waitUntil([] { return OpenMenu() != nullptr; }, 5000)) << "no menu opened on the selected word";
    EXPECT_TRUE(box->GetSelStart().character == 4 && box->GetSelEnd().character > 9) << "the word lost its selection";
    EXPECT_TRUE(EnabledEntries(OpenMenu()).contains(QStringLiteral("Copiar")))
        << "enabled: " << EnabledEntries(OpenMenu()).join(QStringLiteral(", ")).toStdString();
}

// F5 with a word of a cell selected opens the special-links dialog.
TEST_F(RightClickSelectsTest, F5OnAWordSelectedInACellOpensTheSpecialLinks)
{
    TNXHbox* cell = Table()->CellBox(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(DoubleClick(OnCharacter(cell, 0, 2)));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == cell && cell->GetSelEnd().character > 0; }, 5000))
        << "the double click did not select \"Objeto\"";
    tometest::ModalAnswer answer(tometest::modalOf<TFLinkSpec>(), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    ASSERT_TRUE(tometest::xdotool({"key", "F5"}));
    EXPECT_TRUE(tometest::waitUntil([&] { return answer.answered(); }, 5000)) << "F5 opened no special-links dialog";
}

} // namespace rightClickSelectsTest
