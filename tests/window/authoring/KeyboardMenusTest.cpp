// The keyboard on page 5 of the examples book. Shift+F10 and the Menu key
// open the pop-up menu of the place the keyboard is at, at that place and
// not at the pointer, with the entries that a right click there shows: the
// text, a selected word, a table cell, the picture, a zone of the picture
// and a link. Tab and Shift+Tab move on from the picture, a zone and the
// form's check box that a click gave the keyboard, to no control drawn on
// the page. Real pointer and key events under a window manager.
#include "AuthoringWindow.h"
#include "KeyboardMenus.h"
#include "OnlyChild.h"
#include "PointerGestures.h"
#include "WindowManager.h"
#include "WordClicks.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>
#include <iostream>

namespace keyboardMenusTest {

using namespace authwin;
using namespace pointergestures;

std::string WriteExamples(const QString& file)
{
    TNXHset examples;
    BuildExamplesBook(examples);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(examples, name, 2, false));
    return name;
}

std::string FocusName()
{
    const QWidget* w = QApplication::focusWidget();
    return w ? w->metaObject()->className() : "(nothing)";
}

class KeyboardMenusTest : public AuthoringWindowTest {
protected:
    KeyboardMenusTest() : AuthoringWindowTest("keyboardmenus") {}

    void SetUp() override
    {
        std::string why;
        if (!tometest::WindowManager::shared(why))
            GTEST_SKIP() << "no window manager: " << why;
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        OpenWindowOn(WriteExamples(env.dir + "/ejemplos.nxh"));
        Reopen(5);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Table(); }))
            << "page 5 shows no picture and table";
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    TMyyImage* Picture() { return tometest::OnlyChild<TMyyImage>(form->Editor()); }
    TMyyTable* Table() { return tometest::OnlyChild<TMyyTable>(form->Editor()); }
};

// One place: how the user puts the keyboard there, the point a right click
// there uses, where the menu belongs, and the menu a right click opens.
struct TPlace {
    const char* name;
    std::function<bool()> put;
    QPoint click;
    std::function<bool(const QRect&)> at;
    const char* menu;
};

TEST_F(KeyboardMenusTest, ShiftF10AndTheMenuKeyOpenTheMenuOfThePlaceAtThatPlace)
{
    TNXHbox* box = Box();
    ASSERT_TRUE(box);
    TMyyTable* table = Table();
    TNXHbox* cell = table->CellBox(0, 0);
    ASSERT_TRUE(cell);
    TMyyImage* picture = Picture();
    QList<TMyyZona*> zones = picture->findChildren<TMyyZona*>();
    ASSERT_FALSE(zones.isEmpty());
    TMyyZona* zone = zones.front();

    const QPoint word = box->mapToGlobal(tometest::PointOfWord(box, "objetos"));
    const QPoint selected = box->mapToGlobal(tometest::PointOfWord(box, "imagen"));
    const QPoint inCell = cell->mapToGlobal(tometest::PointOfWord(cell, "Objeto"));
    const QPoint link = box->mapToGlobal(tometest::PointOfWord(box, "Contenido"));
    const QRect pictureRect(picture->mapToGlobal(QPoint(0, 0)), picture->size());
    const QRect zoneRect(zone->mapToGlobal(QPoint(0, 0)), zone->size());
    const QPoint inPicture(pictureRect.center());
    const QPoint inZone(zoneRect.center());
    const auto focusOn = [](QWidget* w) { return tometest::waitUntil([w] { return QApplication::focusWidget() == w; }, 5000); };

    const std::vector<TPlace> places = {
        {"text", [&] { return Click(word) && focusOn(box); }, word,
         [&](const QRect& m) { return tometest::StandsAt(m, word); }, "PopupMenuTabella"},
        {"selection", [&] { return DoubleClick(selected) && tometest::waitUntil([&] { return box->Selection().hasSelection; }, 5000); },
         selected, [&](const QRect& m) { return tometest::StandsAt(m, selected); }, "PopupMenuTabella"},
        {"cell", [&] { return Click(inCell) && focusOn(cell); }, inCell,
         [&](const QRect& m) { return tometest::StandsAt(m, inCell); }, "PopupMenuTabella"},
        {"picture", [&] { return Click(inPicture) && focusOn(picture); }, inPicture,
         [&](const QRect& m) { return tometest::StandsAt(m, pictureRect); }, "PopupMenuImmagine"},
        {"zone", [&] { return Click(inZone) && focusOn(zone); }, inZone,
         [&](const QRect& m) { return tometest::StandsAt(m, zoneRect); }, "PopupMenuZona"},
        {"link", [&] { return Click(link) && focusOn(box); }, link,
         [&](const QRect& m) { return tometest::StandsAt(m, link); }, "PopupGenLink"},
    };
    // The pointer waits in a corner of the window, away from every place.
    const QPoint away = form->mapToGlobal(QPoint(form->width() - 4, form->height() - 4));
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.name);
        for (const char* keys : {"shift+F10", "Menu"}) {
            ASSERT_TRUE(place.put()) << "the keyboard did not get to the " << place.name << ": "
                                     << FocusName();
            ASSERT_TRUE(MoveTo(away));
            const tometest::TShownMenu byKeys = tometest::MenuOpenedByKeys(keys);
            const tometest::TShownMenu byClick = tometest::MenuOpenedBy([&] { return RightClick(place.click); });
            std::cout << "[ menus ] " << place.name << " " << keys << ": " << byKeys.name.toStdString() << " ("
                      << byKeys.entries.join(QStringLiteral(", ")).toStdString() << ")\n";
            EXPECT_EQ(byKeys.name.toStdString(), place.menu) << keys;
            EXPECT_EQ(byClick.name.toStdString(), place.menu) << "right click";
            EXPECT_EQ(byKeys.entries, byClick.entries) << keys;
            EXPECT_TRUE(byKeys.name == QLatin1String("(none)") || place.at(byKeys.place))
                << keys << " opened the menu at " << byKeys.place.x() << "," << byKeys.place.y();
        }
    }
}


TEST_F(KeyboardMenusTest, TabMovesOnFromThePictureAZoneAndTheCheckBox)
{
    TMyyImage* picture = Picture();
    TMyyZona* zone = picture->findChildren<TMyyZona*>().value(0);
    ASSERT_TRUE(zone);
    TMyyCheckBox* check = tometest::OnlyChild<TMyyCheckBox>(form->Editor());
    ASSERT_TRUE(check);
    struct TStart {
        const char* name;
        QWidget* control;
        QPoint at;
    };
    const std::vector<TStart> starts = {
        {"picture", picture, picture->mapToGlobal(QPoint(picture->width() / 2, picture->height() / 2))},
        {"zone", zone, zone->mapToGlobal(zone->rect().center())},
        {"check box", check, check->mapToGlobal(QPoint(6, check->height() / 2))},
    };
    for (const TStart& start : starts) {
        SCOPED_TRACE(start.name);
        for (const char* keys : {"Tab", "shift+Tab"}) {
            ASSERT_TRUE(Click(start.at));
            ASSERT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == start.control; }, 5000))
                << "the click gave the keyboard to " << FocusName();
            ASSERT_TRUE(tometest::xdotool({"key", "--clearmodifiers", keys}));
            EXPECT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() != start.control; }, 10000))
                << keys << " stays in the " << start.name;
            const QWidget* now = QApplication::focusWidget();
            EXPECT_FALSE(dynamic_cast<const TDragCustomControl*>(now) && !dynamic_cast<const TNXHbox*>(now))
                << keys << " went on to " << FocusName();
        }
    }
}


// The table is a control on the page, not a place of its own for the
// keyboard: Tab from the picture and Shift+Tab from the form's field after
// the table go on to a cell, which shows the caret, never to the table as
// a whole, which showed nothing and kept every key. Should the table as a
// whole have the keys (a press on it gives them it until the release hands
// them to its first cell), Tab and Shift+Tab move on from it too.
TEST_F(KeyboardMenusTest, TabAndShiftTabPassOverTheTableAsAWhole)
{
    TMyyTable* table = Table();
    ASSERT_TRUE(table);
    TMyyImage* picture = Picture();
    TMyyEdit* field = tometest::OnlyChild<TMyyEdit>(form->Editor());
    ASSERT_TRUE(field);
    const QPoint text = Box()->mapToGlobal(tometest::PointOfWord(Box(), "objetos"));
    const QPoint inPicture = picture->mapToGlobal(QPoint(picture->width() / 2, picture->height() / 2));
    const QPoint inField = field->Edit().mapToGlobal(field->Edit().rect().center());
    const auto inTable = [table](const QWidget* w) { return w && table->isAncestorOf(w); };
    const auto focusIs = [](const std::function<bool(const QWidget*)>& is) {
        return tometest::waitUntil([&] { return is(QApplication::focusWidget()); }, 5000);
    };
    const auto isPicture = [picture](const QWidget* w) { return w == picture; };
    const auto isField = [field](const QWidget* w) { return w == field || field->isAncestorOf(w); };
    const auto isTable = [table](const QWidget* w) { return w == table; };

    struct TStart {
        const char* name;
        std::function<bool()> put;
        std::function<bool(const QWidget*)> has;
        const char* key;
        // Where the keys go: the first cell, the last cell, or the text
        // before the table.
        std::function<bool(const QWidget*)> lands;
    };
    const std::vector<TStart> starts = {
        {"picture", [&] { return Click(inPicture) && focusIs(isPicture); }, isPicture, "Tab",
         [table](const QWidget* w) { return w == table->CellBox(0, 0); }},
        {"field", [&] { return Click(inField) && focusIs(isField); }, isField, "shift+Tab",
         [table](const QWidget* w) { return w == table->CellBox(1, 2); }},
        {"table", [&] { table->setFocus(Qt::OtherFocusReason); return focusIs(isTable); }, isTable, "Tab",
         [table](const QWidget* w) { return w == table->CellBox(0, 0); }},
        {"table", [&] { table->setFocus(Qt::OtherFocusReason); return focusIs(isTable); }, isTable, "shift+Tab",
         [this](const QWidget* w) { return w == Box(); }},
    };
    for (const TStart& start : starts) {
        SCOPED_TRACE(std::string(start.name) + " " + start.key);
        ASSERT_TRUE(Click(text));
        ASSERT_TRUE(focusIs([this](const QWidget* w) { return w == Box(); }))
            << "a click on the text gave the keyboard to " << FocusName();
        ASSERT_TRUE(start.put()) << "the keyboard went to " << FocusName()
                                 << (inTable(QApplication::focusWidget()) ? " in the table" : "");
        ASSERT_TRUE(tometest::xdotool({"key", "--clearmodifiers", start.key}));
        EXPECT_TRUE(tometest::waitUntil([&] { return !start.has(QApplication::focusWidget()); }, 10000))
            << start.key << " stays in the " << start.name;
        const QWidget* now = QApplication::focusWidget();
        EXPECT_NE(now, table) << start.key << " went to the table as a whole";
        EXPECT_TRUE(start.lands(now)) << start.key << " went on to " << FocusName()
                                      << (inTable(now) ? " in the table" : "");
    }
}

} // namespace keyboardMenusTest
