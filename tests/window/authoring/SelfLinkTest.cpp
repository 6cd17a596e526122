// Insertar > Enlace Autoreferenciado with a word selected puts on that word
// a text link whose address is the word itself; the status shows it at
// once (the link button down, its hint naming the link) and the caret is
// back in the text. The link survives a save and a reopen.
#include "AuthoringWindow.h"

#include "textengine/uNXHTextAttributes.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace selfLinkTest {

using namespace authwin;

class SelfLinkTest : public AuthoringWindowTest {
protected:
    SelfLinkTest() : AuthoringWindowTest("selflink") {}

    // Double-clicks the word that holds that character of paragraph 0, as
    // a mouse does: a click, then the double click and its release.
    void DoubleClickWordAt(int character)
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, character});
        const QPoint at(p.x + 2, p.y + 4);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(tometest::waitUntil([&] { return box->GetSelStart().character != box->GetSelEnd().character; }))
            << "the double click selected nothing";
    }

    // The internet link objects of a book whose name is that address.
    static int LinksNamed(TNXHset& book, const std::string& address, TNXHoggetto** found = nullptr)
    {
        int count = 0;
        const int type = static_cast<int>(TOggettiHel::internetLink);
        for (int32_t i = 0; i < book.ObjectCount(type); ++i) {
            TNXHoggetto* o = book.FindObject(type, i);
            if (o && !o->IsFree() && o->GetName() == address) {
                ++count;
                if (found)
                    *found = o;
            }
        }
        return count;
    }
};

TEST_F(SelfLinkTest, TheSelectedWordLinksToItselfAndKeepsItAfterSaving)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/enlaces.nxh", {"Vea la palabra tortuga aqui"}));
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    DoubleClickWordAt(17); // in "tortuga"
    // A double click takes the word with its trailing blank.
    const std::string selected = box->GetTextAttributes()->GetSelectionText();
    ASSERT_EQ(selected.rfind("tortuga", 0), 0u) << selected;
    ASSERT_EQ(box->GetTextAttributes()->GetLink(), nullptr);
    QAction* linkButton = form->Item("LinkButton");
    ASSERT_NE(linkButton, nullptr);
    ASSERT_FALSE(linkButton->isChecked());

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Enlace Autoreferenciado"}));
    QCoreApplication::processEvents();

    // The word carries the link, and the window says so without a caret move.
    TNXHoggetto* link = box->GetTextAttributes()->GetLink();
    ASSERT_NE(link, nullptr) << "no link on the selected word";
    EXPECT_EQ(link->GetName(), selected);
    EXPECT_TRUE(linkButton->isChecked()) << "the link button does not show the new link";
    EXPECT_TRUE(linkButton->toolTip().startsWith(QStringLiteral("Enlace a: "))) << linkButton->toolTip().toStdString();
    EXPECT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == box; }, 3000))
        << "the text did not get the focus back";
    EXPECT_TRUE(form->IsModified());

    // Saved and read again: the page's markup refers to that link object.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_FALSE(form->IsModified());
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(file));
    TNXHoggetto* stored = nullptr;
    ASSERT_EQ(LinksNamed(saved, selected, &stored), 1);
    TNXHoggetto* page = saved.FindObject(0, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->MemoryData(), nullptr);
    const std::string markup = page->MemoryData()->Bytes();
    EXPECT_NE(markup.find(authtest::MarkOf(*stored)), std::string::npos) << markup;
}

// The other ways a user selects the word and gives the command: the
// selection by keyboard or by dragging the mouse, the command by its key.
TEST_F(SelfLinkTest, EveryWayOfSelectingAndCommandingLinksTheWord)
{
    enum class Select { Keyboard, Drag, DoubleClick };
    const struct {
        const char* name;
        Select select;
        bool byKey; // Shift+F6 instead of the menu
    } cases[] = {
        {"keyboard selection, menu", Select::Keyboard, false},
        {"dragged selection, menu", Select::Drag, false},
        {"double click, Shift+F6", Select::DoubleClick, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindowOn(authtest::WriteBook(env.dir + "/enlaces.nxh", {"Vea la palabra tortuga aqui"}));
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        switch (c.select) {
        case Select::Keyboard:
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < 15; ++i)
                QTest::keyClick(box, Qt::Key_Right);
            for (int i = 0; i < 7; ++i)
                QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
            break;
        case Select::Drag: {
            const TNXHtextPos a = box->Navigator().Resolve(TNXHcharPos{0, 15});
            const TNXHtextPos b = box->Navigator().Resolve(TNXHcharPos{0, 22});
            QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(a.x + 1, a.y + 4));
            QTest::mouseMove(box, QPoint(a.x + 10, a.y + 4));
            QTest::mouseMove(box, QPoint(b.x + 1, b.y + 4));
            QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(b.x + 1, b.y + 4));
            break;
        }
        case Select::DoubleClick:
            DoubleClickWordAt(17);
            break;
        }
        QCoreApplication::processEvents();
        const std::string selected = box->GetTextAttributes()->GetSelectionText();
        ASSERT_FALSE(selected.empty()) << "nothing selected";
        if (c.byKey)
            QTest::keyClick(box, Qt::Key_F6, Qt::ShiftModifier);
        else
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Enlace Autoreferenciado"}));
        QCoreApplication::processEvents();
        TNXHoggetto* link = box->GetTextAttributes()->GetLink();
        ASSERT_NE(link, nullptr) << "no link on the selected text \"" << selected << "\"";
        EXPECT_EQ(link->GetName(), selected);
        EXPECT_TRUE(form->Item("LinkButton")->isChecked());
        form.reset();
    }
}

} // namespace selfLinkTest
