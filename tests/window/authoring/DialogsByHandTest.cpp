// Dialogs used as an author uses them with the keyboard only: the menu
// entry chosen with Alt and the arrow keys, the dialog's controls reached
// with Tab, lists walked with the arrow keys, Escape to close. One program
// start for the whole table; each case says what the author expects.
#include "AuthoringWindow.h"
#include "RealPointer.h"
#include "tests/window/common/DialogByKeys.h"

#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <vector>

namespace dialogsByHandTest {

using namespace authwin;
using dialogbykeys::Focus;
using dialogbykeys::Key;
using dialogbykeys::KeyMovesFocus;
using dialogbykeys::NameOf;
using tometest::waitUntil;

// Both tests below share this fixture. Real key presses go through Key, KeyMovesFocus and Type to
// whatever window holds the X keyboard, so each step first waits until the wanted widget has the
// focus, and after a press it waits for the effect before the next one is sent.
class DialogsByHandTest : public AuthoringWindowTest {
protected:
    DialogsByHandTest() : AuthoringWindowTest("byhand") {}

    // A dialog stays open while Tab goes round it key by key.
    tometest::ScopedModalMargin margin{120000};
};

// The text goes to whichever control has the keyboard at that moment; nothing here picks the
// receiver, so callers first wait for the focus. The --clearmodifiers option lifts held Ctrl, Alt
// or Shift while typing, so that a letter does not turn into a shortcut.
bool Type(const QString& text)
{
    return tometest::xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), text});
}

// A control inside a page view of a dialog: its preview.
bool InPreview(const QWidget* w)
{
    // The climb starts at the control itself and ends before its window is tested, so a page view
    // that is a top-level window does not count. A null control gives false.
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (dynamic_cast<const TNXHCustomFrameSet*>(w))
            return true;
    return false;
}

// Tab until the focus is on the named control; false when it never comes.
bool TabTo(const QString& name)
{
    // The name is compared before each press, so a control that already has the focus costs no
    // Tab. The limit of 40 ends the walk when Tab goes round a dialog that lacks the control.
    for (int presses = 0; presses < 40; ++presses) {
        if (NameOf(Focus()) == name)
            return true;
        if (!KeyMovesFocus("Tab"))
            return false;
    }
    // The 40th Tab has had no comparison inside the loop; it gets it here.
    return NameOf(Focus()) == name;
}

// Once the keyboard is in the window on top.
bool KeyboardIn(const QWidget* window)
{
    // Focus() is tested first because it is null while no widget of the program has the keyboard.
    // Comparing its window lets any control inside the wanted window count.
    return waitUntil([&] { return Focus() && Focus()->window() == window; }, 10000);
}

// Every control that had the keyboard focus while the recorder lived.
class FocusRecord {
public:
    FocusRecord()
    {
        // The signal comes from the application, not from one dialog, so a single recorder also
        // covers dialogs opened after it was made.
        m_connection = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this](QWidget*, QWidget* now) {
            // The new widget is null when the focus leaves the program. The dialog test keeps out
            // the page views of the main window, which may take the keyboard.
            if (now && qobject_cast<QDialog*>(now->window()) && InPreview(now))
                m_inPreview << NameOf(now) + QStringLiteral(" in ") + NameOf(now->window());
        });
    }
    // The connected function holds this recorder's address and the application outlives it, so
    // without the disconnect the next focus change would write into a dead object.
    ~FocusRecord() { QObject::disconnect(m_connection); }
    // A copy would hold the same connection, and its destructor would stop the recording of the
    // original, whose address the connection holds.
    FocusRecord(const FocusRecord&) = delete;
    FocusRecord& operator=(const FocusRecord&) = delete;

    QStringList previewFocus() const { return m_inPreview; }

private:
    QMetaObject::Connection m_connection;
    QStringList m_inPreview;
};

// Opens the menu by its Alt letter and walks down to the entry with the
// arrow keys, then presses Return; false when the entry was never reached.
bool ChooseByKeys(QMainWindow* window, const char* altLetter, const QString& entryName)
{
    QAction* target = window->findChild<QAction*>(entryName);
    if (!target)
        return false;
    QMenu* menu = nullptr;
    // Only menus hanging directly from the menu bar are searched, and only their own entries: one
    // inside a submenu leaves the menu null and the function returns false.
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->menu()->actions().contains(target))
            menu = a->menu();
    // The order matters: no key is sent unless the menu is known, and no arrow is pressed before
    // the menu shows, since it would go to the page instead.
    if (!menu || !Key(altLetter) || !waitUntil([&] { return menu->isVisible(); }, 10000))
        return false;
    for (int presses = 0; presses < 60; ++presses) {
        // Looked at before the first Down, because opening a menu by its letter may already
        // highlight an entry.
        if (menu->activeAction() == target)
            return Key("Return");
        QAction* before = menu->activeAction();
        // Each Down must change the highlighted entry before the next look. Otherwise the loop
        // would read the old entry again and press once more, walking past the target.
        if (!Key("Down") || !waitUntil([&] { return menu->activeAction() != before; }, 10000))
            break;
    }
    // Two presses, since the first may close only the menu and leave the menu bar holding the
    // keyboard.
    Key("Escape");
    Key("Escape");
    return false;
}

// One row of the table: the keys that reach the dialog and the function run while it is open. That
// function may close the dialog itself or leave it open; the loop that runs the cases handles
// both.
struct DialogCase {
    const char* what;
    const char* altLetter;
    const char* entry;       // the object name of the menu entry
    const char* dialogClass; // the dialog the entry opens
    // What the author does in the dialog and expects of it.
    std::function<void(QWidget* dialog)> use;
};

TEST_F(DialogsByHandTest, AuthorUsesTheDialogsByKeys)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    std::vector<int32_t> pages;
    // Three of the four texts hold "mundo" (the first, third and fourth); the find window's part
    // further down counts on exactly 3 results.
    OpenWindowOn(authtest::WriteBook(env.dir + "/mano.nxh",
                                     {"Hola mundo claro", "segunda sin nada", "tercera con mundo", "cuarta mundo"},
                                     &pages));
    ASSERT_TRUE(Box());

    const DialogCase cases[] = {
        {"the page order: the previews never take the keyboard, here and in the page chooser it opens; Return is Ok",
         "alt+a", "Ordinepredefinitopagine1", "TFprint",
         [](QWidget* shown) {
             // The dialog may be deleted while keys are being handled; the guarded pointer then
             // turns null and the checks below can notice it.
             const QPointer<QWidget> dialog(shown);
             // Made before the first Tab, so it also records the focus inside the page chooser.
             FocusRecord record;
             ASSERT_TRUE(KeyboardIn(dialog)) << "the keyboard is in " << NameOf(Focus()).toStdString() << " of "
                                             << (Focus() ? NameOf(Focus()->window()).toStdString() : "");
             // Must stand before the space that presses "BScegli": it waits for a window of the
             // chooser's class and works it from the second function.
             tometest::ModalAnswer chooser([](QWidget* w) { return w->inherits("TFscegliPag"); },
                                           [](QWidget* chooserShown) {
                                               const QPointer<QWidget> pick(chooserShown);
                                               // A failed ASSERT here leaves only this inner
                                               // function; the chooser's keys stop, but the outer
                                               // steps go on.
                                               ASSERT_TRUE(KeyboardIn(pick))
                                                   << "the keyboard is in " << NameOf(Focus()).toStdString() << " of "
                                                   << (Focus() ? NameOf(Focus()->window()).toStdString() : "")
                                                   << "; active " << NameOf(QApplication::activeWindow()).toStdString();
                                               // The author shows the page being edited in
                                               // the preview, then goes on with Tab.
                                               ASSERT_TRUE(TabTo(QStringLiteral("BCurPage")))
                                                   << "Tab never reaches the current page's button";
                                               Key("space");
                                               EXPECT_TRUE(KeyMovesFocus("Tab"));
                                               EXPECT_TRUE(KeyMovesFocus("shift+Tab"));
                                               Key("Escape");
                                               EXPECT_TRUE(waitUntil([&] { return !pick || !pick->isVisible(); }, 5000));
                                           });
             // The chapter tree, then "Scegli..." that opens the page chooser.
             EXPECT_TRUE(TabTo(QStringLiteral("NXHorderedTree1"))) << "Tab never reaches the chapter tree";
             // The checks on the dialog pointer stop the steps if the dialog has gone away, before
             // any more keys are sent.
             ASSERT_TRUE(dialog);
             ASSERT_TRUE(TabTo(QStringLiteral("BScegli"))) << "Tab never reaches the page chooser's button";
             Key("space");
             EXPECT_TRUE(waitUntil([&] { return chooser.answered(); }, 10000)) << "the page chooser did not open";
             ASSERT_TRUE(dialog);
             // Back in the dialog, the author goes on with Tab.
             ASSERT_TRUE(tometest::showAndActivate(dialog));
             EXPECT_TRUE(KeyboardIn(dialog));
             // Read only now, when the Tabs in both dialogs are done.
             EXPECT_TRUE(record.previewFocus().isEmpty())
                 << "a preview took the keyboard: " << record.previewFocus().join(", ").toStdString();
             // Return outside a list presses the dialog's Ok.
             int result = -1;
             QObject::connect(qobject_cast<QDialog*>(dialog.data()), &QDialog::finished, dialog,
                              [&result](int r) { result = r; });
             ASSERT_TRUE(TabTo(QStringLiteral("CBante"))) << "Tab never reaches the preview's check box";
             Key("Return");
             EXPECT_TRUE(waitUntil([&] { return result >= 0; }, 5000)) << "Return closed nothing";
             EXPECT_EQ(result, QDialog::Accepted) << "Return did not press Ok";
         }},
        {"the annotation: the dialog fits where the main window of its first size fits", "alt+i", "Annotazioni1",
         "TFcommenti",
         [](QWidget* shown) {
             const QPointer<QWidget> dialog(shown);
             ASSERT_TRUE(KeyboardIn(dialog));
             // The main window opens 800 pixels wide; a dialog over it is
             // no wider, so that it stays on the screen with its buttons.
             EXPECT_LE(dialog->minimumSizeHint().width(), 800)
                 << "the dialog cannot be narrower than " << dialog->minimumSizeHint().width();
             // The available area leaves out panels and docks, and the frame geometry includes the
             // title bar, so the whole window must fit in the usable part of the screen.
             const QRect screen = dialog->screen()->availableGeometry();
             EXPECT_TRUE(screen.contains(dialog->frameGeometry())) << "the dialog stands off the screen";
         }},
    };

    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        // Each case starts with the keyboard in the page's box, so the Alt letter reaches the main
        // window's menu bar wherever the case before left the focus.
        Box()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return Focus() == Box(); }, 5000));
        bool used = false;
        const char* dialogClass = c.dialogClass;
        // Set up before the menu entry is chosen, because the dialog that Return opens has to be
        // met by it.
        tometest::ModalAnswer answer([dialogClass](QWidget* w) { return w->inherits(dialogClass); },
                                     [&](QWidget* dialog) {
                                         // The page order case ends with Return, which closes the
                                         // dialog. The pointer is then null or the dialog hidden,
                                         // and no Escape is sent that would land in the main
                                         // window.
                                         const QPointer<QWidget> open(dialog);
                                         c.use(dialog);
                                         used = true;
                                         if (open && open->isVisible()) {
                                             Key("Escape");
                                             EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, 5000))
                                                 << "Escape left the dialog open";
                                             // The last resort after the failure is noted: a
                                             // dialog left open would hold up the main window for
                                             // the next case.
                                             if (open && open->isVisible())
                                                 open->close();
                                         }
                                     });
        ASSERT_TRUE(ChooseByKeys(form.get(), c.altLetter, QString::fromLatin1(c.entry)))
            << "the menu entry was not reached by keys";
        EXPECT_TRUE(waitUntil([&] { return answer.answered(); }, 10000)) << "the dialog did not open";
        // Stays false when the dialog's function never ran to its end, even if a window of the
        // class was met.
        EXPECT_TRUE(used);
    }

    {
        SCOPED_TRACE("the find window: the arrow keys walk the pages found, each shown in the page");
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        Box()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return Focus() == Box(); }, 5000));
        Key("ctrl+f");
        QWidget* find = nullptr;
        // Being visible is not enough: the typed word goes to the X focus, so the wait also asks
        // for an active window with the focus inside it.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("TFcerca") && w->isVisible() && w->isActiveWindow())
                    find = w;
            return find != nullptr && Focus() && Focus()->window() == find;
        }, 10000));
        Type(QStringLiteral("mundo"));
        auto* results = find->findChild<QListWidget*>(QStringLiteral("NXHListViewPagPar"));
        ASSERT_TRUE(results);
        ASSERT_TRUE(TabTo(QStringLiteral("SpeedButton1"))) << "Tab never reaches the button that finds every page";
        Key("space");
        ASSERT_TRUE(waitUntil([&] { return results->count() == 3; }, 10000)) << results->count() << " pages found";
        ASSERT_TRUE(KeyMovesFocus("Tab"));
        // The list must come straight after the button in the Tab order; going through TabTo would
        // hide a control standing between them.
        ASSERT_EQ(Focus(), results) << "Tab after the button goes to " << NameOf(Focus()).toStdString();
        // With 3 results two moves always fit: starting from row 0 they end on row 2, the last.
        for (int presses = 0; presses < 2; ++presses) {
            const int before = results->currentRow();
            Key("Down");
            ASSERT_TRUE(waitUntil([&] { return results->currentRow() != before && results->currentItem(); }, 5000))
                << "Down does not move in the list";
            // The item carries its page number as user data, which is compared with the number of
            // the page the editor shows.
            const int32_t chosen = results->currentItem()->data(Qt::UserRole).toInt();
            EXPECT_TRUE(waitUntil([&] { return form->Editor()->MainPageNumber() == chosen; }, 5000))
                << "the page chosen with the arrows (" << results->currentItem()->text().toStdString()
                << ") is not shown; the page shown is " << form->Editor()->MainPageNumber();
            // Showing the page must leave the focus in the list, or the next Down would move the
            // caret in the page instead.
            EXPECT_EQ(Focus(), results) << "the list lost the keyboard to " << NameOf(Focus()).toStdString();
        }
        find->close();
    }
}

// The find window's keyword tab used by keys: the keyword typed and
// Return list the pages that hold it; the arrow keys walk that list and
// each page chosen is shown in the page.
TEST_F(DialogsByHandTest, TheArrowKeysWalkThePagesOfAKeyword)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    file = authtest::S(env.dir + "/claves.nxh");
    {
        // The book lives only in this block, so it is written and gone before the window opens the
        // file.
        TNXHset book;
        book.NewBook();
        std::vector<TNXHoggetto*> pages;
        for (const char* name : {"Portada", "Segunda", "Tercera", "Cuarta"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(name);
            // The closing zero byte is added as a string of length 1, because a "\0" literal would
            // count as empty and add nothing.
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(name) + std::string(1, '\0')));
            // The 20 keyword slots are 4 bytes apart, the last at offset 76. Filling them with -1
            // leaves the slot set further down as the only one naming a keyword.
            for (int slot = 0; slot < 20; ++slot)
                page->Rec().SetInt32At(RecPage::Keywords + 4 * slot, -1);
            pages.push_back(page);
        }
        TNXHoggetto* keyword = book.NewObject(TOggettiHel::keyword);
        keyword->SetName("arte");
        // Positions 1, 2 and 3 are Segunda, Tercera and Cuarta; Portada keeps -1 in its slots.
        // That is why the list must show 3 pages.
        for (int page : {1, 2, 3})
            pages[static_cast<size_t>(page)]->Rec().SetInt32At(RecPage::Keywords, keyword->Index());
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    ASSERT_TRUE(Box());
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    Box()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return Focus() == Box(); }, 5000));

    ASSERT_TRUE(ChooseByKeys(form.get(), "alt+e", QStringLiteral("Cercaperparolachiave1")))
        << "the menu entry was not reached by keys";
    QWidget* find = nullptr;
    // The wait ends only when "Edit1" has the focus, since the keyword typed next goes to
    // whichever control holds it.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TFcerca") && w->isVisible() && w->isActiveWindow())
                find = w;
        return find != nullptr && NameOf(Focus()) == QLatin1String("Edit1");
    }, 10000)) << "the keyword box does not have the keyboard: " << NameOf(Focus()).toStdString();
    auto* pages = find->findChild<QListWidget*>(QStringLiteral("NXHListViewPag"));
    ASSERT_TRUE(pages);
    Type(QStringLiteral("arte"));
    Key("Return");
    ASSERT_TRUE(waitUntil([&] { return pages->count() == 3; }, 10000)) << pages->count() << " pages listed";
    // Nothing is assumed about where Return leaves the focus; Tab is pressed only as often as
    // needed to reach the list.
    ASSERT_TRUE(TabTo(QStringLiteral("NXHListViewPag"))) << "Tab never reaches the keyword's page list";
    for (int presses = 0; presses < 2; ++presses) {
        const int before = pages->currentRow();
        Key("Down");
        // The current item is asked for as well as a new row, because its data is read right
        // after.
        ASSERT_TRUE(waitUntil([&] { return pages->currentRow() != before && pages->currentItem(); }, 5000))
            << "Down does not move in the list";
        const int32_t chosen = pages->currentItem()->data(Qt::UserRole).toInt();
        EXPECT_TRUE(waitUntil([&] { return form->Editor()->MainPageNumber() == chosen; }, 5000))
            << "the page chosen with the arrows (" << pages->currentItem()->text().toStdString()
            << ") is not shown; the page shown is " << form->Editor()->MainPageNumber();
    }
    find->close();
}

} // namespace dialogsByHandTest
