// The keys of the menus, pressed on the display's keyboard: F5 and Ctrl+F5
// open their dialogs, once each, after every pop-up menu of the page
// (the pop-ups take the shared Insert entries, and the entries their
// keys, when they open), in the page's text and in a table cell alike,
// and so do the other keys of the shared Insert entries; and Alt with the
// letter of each menu the bar shows opens that menu at every press, with
// nothing, a word, a cell or a picture selected, never a hidden menu, and
// Escape gives the keyboard back to the page with nothing typed into it.
#include "AuthoringWindow.h"
#include "OnlyChild.h"
#include "MenuBarKeys.h"
#include "PointerGestures.h"
#include "RealKeys.h"
#include "TablePages.h"
#include "WordClicks.h"

#include "book/uNXHspecLink.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace menuKeysTest {

using namespace authwin;

// The cover: plain words, a special link and a link to the second page,
// a word the spelling does not know, a picture (200 x 100, one zone at 10,
// 10) in the text, a 2 x 2 table with a word in each cell.
std::string WriteBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Teclas"));
    TNXHoggetto* special = book.NewObject(TOggettiHel::speclink);
    TSpecialLinkRecord target;
    target.Target = 0;
    target.Write(special->Rec());
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
    TNXHoggetto* table = tometest::NewTable(book);
    TNXHoggetto* second = book.NewObject(TOggettiHel::testoHtml);
    second->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >segunda" + std::string(1, '\0')));
    TNXHoggetto* cover = book.NewObject(TOggettiHel::testoHtml);
    cover->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >animal hotel radio " + authtest::MarkOf(*special) + "especial<%> tres " + authtest::MarkOf(*second)
        + "normal<%> final<Z S0 >piano qzxwvk taxi<Z S0 >idea " + authtest::MarkOf(*picture)
        + " total<Z S0 >" + tometest::ObjectMark(*table)
        + "<Z S0 >mango<T><Z S0 >tango<T><Z S0 >patio<T><Z S0 >opera<T><Z S0 >final"
        + std::string(1, '\0')));
    book.Header().Set(BookHdr::CoverPage, cover->Index());
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// Every modal window that opens is noted by its class and closed as
// Cancelar closes it. A timer looks for it, as it goes on firing in the
// dialog's own event loop (a dialog shown before it turns modal sends no
// second show event).
class TDialogsMet : public QObject {
public:
    TDialogsMet()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(20);
    }

    QStringList met;

private:
    void Look()
    {
        // The same dialog may come back at the next key: it counts again
        // once it has closed.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            m_last = nullptr;
        if (!dialog || dialog == m_last)
            return;
        m_last = dialog;
        met << QString::fromLatin1(dialog->metaObject()->className());
        dialog->reject();
    }

    QTimer m_timer;
    QPointer<QDialog> m_last;
};

class MenuKeysTest : public AuthoringWindowTest {
protected:
    MenuKeysTest() : AuthoringWindowTest("menukeys") {}

    void SetUp() override
    {
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed: no keyboard to press";
        OpenWindowOn(WriteBook(env.dir + "/teclas.nxh"));
        form->resize(1000, 800);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Table(); }))
            << "the cover shows no picture and table";
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    TMyyImage* Picture() { return tometest::OnlyChild<TMyyImage>(form->Editor()); }
    TMyyTable* Table() { return tometest::OnlyChild<TMyyTable>(form->Editor()); }
    TNXHbox* Cell() { return Table() ? Table()->CellBox(0, 0) : nullptr; }
    // A point of the screen inside the word (its third character).
    static QPoint OnWord(TNXHbox* box, const std::string& word)
    {
        return box ? box->mapToGlobal(tometest::PointOfWord(box, word)) : QPoint();
    }

    // With no window manager on the display, the keyboard goes nowhere
    // once a dialog has closed on a busy machine (the X server passes over
    // the toolkit's request for it): the window asks again until it has it.
    bool Activate() { return form->isActiveWindow() || tometest::showAndActivate(form.get()); }

    // Presses the key once the window has the keyboard, and waits for what
    // it does. On a busy display the window can lose the keyboard between
    // the check and the key: a key that reached no window did nothing, and
    // is pressed again once the window has the keyboard back.
    void PressUntil(const QString& key, const std::function<bool()>& done, const QString& when = {})
    {
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(Activate()) << key.toStdString() << " " << when.toStdString();
            ASSERT_TRUE(tometest::PressKeys({key}));
            if (tometest::waitUntil(done, 5000) || form->isActiveWindow())
                return;
        }
    }

    // Presses the key and waits for the dialog it opens; the dialogs met
    // meanwhile must be exactly that one.
    void PressForDialog(const QString& key, const QString& dialog, const QString& when)
    {
        const qsizetype before = met.met.size();
        ASSERT_NO_FATAL_FAILURE(PressUntil(key, [&] { return met.met.size() > before; }, when));
        tometest::waitUntil([&] { return !QApplication::activeModalWidget(); }, 5000);
        EXPECT_EQ(met.met.mid(before), QStringList{dialog})
            << key.toStdString() << " " << when.toStdString() << ": the dialogs that opened; modal: "
            << tometest::NameOf(QApplication::activeModalWidget()).toStdString()
            << ", active: " << tometest::NameOf(QApplication::activeWindow()).toStdString()
            << ", focus: " << tometest::NameOf(QApplication::focusWidget()).toStdString();
    }

    TDialogsMet met;
};

// A pop-up menu of the page opened with the right button, then left with
// Escape; a word selected after it, in the text or in a cell; F5 and
// Ctrl+F5.
TEST_F(MenuKeysTest, F5AndCtrlF5OpenTheirDialogsOnceAfterEveryPopupOfThePage)
{
    struct Case {
        const char* what;
        std::function<QPoint()> where;
        const char* popup;
        bool wordInCell;
    };
    const std::vector<Case> cases = {
        {"the text's words", [&] { return OnWord(Box(), "final"); }, "PopupMenuTabella", false},
        {"a cell", [&] { return OnWord(Cell(), "mango"); }, "PopupMenuTabella", true},
        {"a link to a page", [&] { return OnWord(Box(), "normal"); }, "PopupGenLink", false},
        {"a special link", [&] { return OnWord(Box(), "especial"); }, "PopupSpecLink", true},
        {"the picture", [&] { return Picture()->mapToGlobal(QPoint(150, 80)); }, "PopupMenuImmagine", true},
        {"the text's words again", [&] { return OnWord(Box(), "final"); }, "PopupMenuTabella", true},
    };
    for (const Case& c : cases) {
        const QString when = QStringLiteral("after the pop-up of ") + QString::fromLatin1(c.what);
        // A click first, which leaves no text selected: a right click
        // anywhere in a text with a selection opens the text's own menu.
        // The right button where the pointer already is: a synchronous
        // move to the point it stands on would wait for a motion that
        // never comes.
        ASSERT_TRUE(pointergestures::Click(c.where())) << c.what;
        ASSERT_TRUE(tometest::xdotool({"click", "3"})) << c.what;
        QMenu* open = nullptr;
        ASSERT_TRUE(tometest::waitUntil([&] { return (open = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                                        5000))
            << "no pop-up opened on " << c.what;
        QStringList entries;
        for (QAction* a : open->actions())
            entries << a->text();
        EXPECT_EQ(open->objectName().toStdString(), c.popup)
            << c.what << ": " << open->metaObject()->className() << " " << entries.join(" | ").toStdString();
        ASSERT_TRUE(tometest::PressKeys({"Escape"}));
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000))
            << "Escape left the pop-up of " << c.what << " open";

        if (c.wordInCell)
            tometest::DoubleClickWord(Table()->CellBox(0, 1), "tango");
        else
            tometest::DoubleClickWord(Box(), "hotel");
        PressForDialog("F5", "TFLinkSpec", when);
        // The dialog's Cancelar gives the keys back as well.
        PressForDialog("ctrl+F5", "TFCollega", when);
        PressForDialog("F5", "TFLinkSpec", when + " and a cancelled dialog");
    }

    // The other keys of the shared Insert entries, which the last pop-up
    // holds: a new table, a picture, and the link of the word to itself.
    PressForDialog("ctrl+t", "TFnewTab", "with the entries in a pop-up");
    PressForDialog("ctrl+g", "TFimmagini", "with the entries in a pop-up");
    TNXHbox* cell = Table()->CellBox(0, 1);
    const bool activeAtClick = form->isActiveWindow();
    tometest::DoubleClickWord(cell, "tango");
    const auto linked = [&] { return cell->GetTextAttributes()->GetLink() != nullptr; };
    ASSERT_NO_FATAL_FAILURE(PressUntil(QStringLiteral("shift+F6"), linked));
    EXPECT_TRUE(tometest::waitUntil(linked, 5000))
        << "Shift+F6 did not link the word to itself; selected control: "
        << (form->Editor()->SelectedControl() == cell ? QStringLiteral("the cell")
                                                      : tometest::NameOf(form->Editor()->SelectedControl()))
               .toStdString()
        << ", the window active at the double click: " << (activeAtClick ? "yes" : "no")
        << ", the cell's selection: " << (cell->Selection().hasSelection ? "yes" : "no")
        << ", active: " << tometest::NameOf(QApplication::activeWindow()).toStdString()
        << ", focus: "
        << (QApplication::focusWidget() == cell ? QStringLiteral("the cell")
                                                : tometest::NameOf(QApplication::focusWidget()))
               .toStdString();
    EXPECT_TRUE(met.met.size() == 3 * static_cast<qsizetype>(cases.size()) + 2) << met.met.join(' ').toStdString();
}

// Alt and the letter of each menu the bar shows, with nothing, a word, a
// cell and a picture selected: the bar changes its menus with what is
// selected, and the hidden ones share letters with shown ones ("T&abla"
// and "&Archivo", "&Imágen", "&Internet" and "&Insertar", "&Objeto" and
// "F&ormato").
TEST_F(MenuKeysTest, AltAndTheLetterOfEachShownMenuOpensItWhateverIsSelected)
{
    const std::string before = authtest::Texts(Box()) + authtest::Texts(Cell());
    struct State {
        const char* what;
        std::function<void()> select;
        const char* shownMenu; // a menu the bar shows for it
    };
    const std::vector<State> states = {
        {"nothing selected",
         [&] {
             QTest::mouseClick(Box(), Qt::LeftButton, {}, tometest::PointOfWord(Box(), "final"));
             Box()->ClearSelection();
         },
         "Insertar"},
        {"a word selected", [&] { tometest::DoubleClickWord(Box(), "hotel"); }, "Insertar"},
        {"a cell's word selected", [&] { tometest::DoubleClickWord(Cell(), "mango"); }, "Tabla"},
        {"the picture selected",
         [&] { QTest::mouseClick(Picture(), Qt::LeftButton, {}, QPoint(150, 80)); }, "Imágen"},
    };
    for (const State& s : states) {
        s.select();
        QMenuBar* bar = form->menuBar();
        ASSERT_TRUE(tometest::waitUntil(
            [&] {
                for (QAction* a : bar->actions())
                    if (a->isVisible() && tometest::Plain(a->text()) == QString::fromUtf8(s.shownMenu))
                        return true;
                return false;
            },
            5000))
            << "the bar does not show \"" << s.shownMenu << "\" with " << s.what;
        ASSERT_NE(QApplication::focusWidget(), nullptr) << s.what;
        QStringList wrong = tometest::UseMenuLetters(form.get(), QString::fromUtf8(s.what));
        wrong << tometest::UseEntryLetters(form.get(), QString::fromUtf8(s.what));
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
    }
    EXPECT_EQ(authtest::Texts(Box()) + authtest::Texts(Cell()), before) << "a letter was typed into the page";
    EXPECT_TRUE(met.met.isEmpty()) << "opened: " << met.met.join(' ').toStdString();
}

} // namespace menuKeysTest
