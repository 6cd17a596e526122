// A text box's context menus, the spelling menu of a misspelled word,
// dragging selected text within a box and between boxes with the mouse, and
// files dropped on a box from the desktop.
#include "EditFixture.h"

#include "book/uKoSpellChecker.h"
#include "book/uNXHoggetto.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>

namespace boxMenusDragTest {

using namespace edittest;

namespace {

// The captions are compared byte for byte, so the accented letter is a single byte here, not
// UTF-8, and the trailing space counts.
const char* const kDragged = "Inserci\xF3n de arrastrado ";
const char* const kDeletion = "Borrado de selecci\xF3n";
// Three paragraphs. Characters [4, 8) of the first are "two " with its space, and [0, 5) of the
// second are "four "; the cases below count from these places.
const char* const kThree = "<Z S0 >one two three<Z S0 >four five<Z S0 >six";

// The same numbers stand in hexadecimal in the markup of EachPlaceShowsItsOwnMenu, where
// MenuPage::ResolveId turns them into objects.
constexpr int32_t kWebLink = 0x01000005;
constexpr int32_t kCommandLink = 0x6F000002;

// A speller with a fixed list of suggestions that records what it is told.
class FakeSpeller : public TKoSpellChecker {
public:
    bool IsOpen() const override { return true; }
    // Accepts every word, so a misspelling in these tests comes from MarkMisspelled, not from this
    // answer.
    bool CheckWord(const std::string&) const override { return true; }
    void GetSuggestions(const std::string& word, std::vector<std::string>& list) const override
    {
        // The method is const, which is why the record it adds to is mutable.
        asked.push_back(word);
        list = suggestions;
    }
    void IgnoreAlways(const std::string& word) override { ignored.push_back(word); }
    void AddToUserDictionary(const std::string& word) override { added.push_back(word); }
    std::vector<std::string> suggestions;
    mutable std::vector<std::string> asked;
    std::vector<std::string> ignored, added;
};

// Builds a menu owned by the widget. A "-" becomes a separator, which still takes a place in
// actions(): in the drop menu "&Anular" is at index 3, not 2.
QMenu* NewMenu(QWidget* owner, std::initializer_list<const char*> items)
{
    auto* menu = new QMenu(owner);
    for (const char* item : items) {
        if (std::string(item) == "-")
            menu->addSeparator();
        else
            menu->addAction(QString::fromUtf8(item));
    }
    return menu;
}

// A page view with the menus a box shows and a record of what the box
// tells it.
class MenuView : public EditView {
public:
    explicit MenuView(TNXHset& book) : EditView(book)
    {
        spell = NewMenu(this, {});
        // An item that is there before the box fills the spelling menu. The tests expect it to
        // survive each filling, and its tag differs from the tags 0, 1 and 3 they look up.
        spell->addAction(QStringLiteral("Kept"))->setProperty("Tag", 10);
        specLink = NewMenu(this, {"Command link"});
        genLink = NewMenu(this, {"Page link"});
        inactive = NewMenu(this, {"Header"});
        drop = NewMenu(this, {"&Mover", "&Copiar", "-", "&Anular"});
    }
    QMenu* BoxMenu(TBoxMenu which) const override
    {
        switch (which) {
        case TBoxMenu::Spell:
            return spell;
        case TBoxMenu::SpecLink:
            return specLink;
        case TBoxMenu::GenLink:
            return genLink;
        case TBoxMenu::Drop:
            return drop;
        case TBoxMenu::Inactive:
            return inactive;
        }
        return nullptr;
    }
    QMenu* PopupInactive() const override { return inactive; }
    // The override is const but hands out a pointer through which words are recorded, hence the
    // cast.
    TKoSpellChecker* PageSpellChecker() const override { return const_cast<FakeSpeller*>(&speller); }
    // Keeps the box pointer as given, null included, since a read-only box is expected to pass
    // null.
    void DoDropFile(const QStringList& files, QObject* box) override { drops.push_back({files, box}); }
    void CheckSpellingFrom(QWidget* box, int paragraph, int character) override
    {
        checks.push_back({box, {paragraph, character}});
    }
    void Refocus() override { ++refocused; }
    bool WrapperMode() const override { return wrapper; }
    void SelectControl(QWidget* control) override { selected = control; }
    void SetPopupLink(TNXHoggetto* link) override { popupLink = link; }

    QMenu *spell, *specLink, *genLink, *inactive, *drop; // children of the view
    FakeSpeller speller;
    std::vector<std::pair<QStringList, QObject*>> drops;
    std::vector<std::pair<QWidget*, TNXHcharPos>> checks;
    int refocused = 0;
    bool wrapper = false;
    QWidget* selected = nullptr;
    TNXHoggetto* popupLink = nullptr;
};

class MenuPage : public EditPage {
public:
    // The menu expected over plain text, kept apart from the view's menus so that a test can tell
    // which of the two was asked.
    explicit MenuPage(MenuView& view) : EditPage(view) { own = NewMenu(this, {"Cut", "Copy"}); }
    QMenu* PopupMenu() const override { return own; }
    void ScheduleSpellCheck(int mode) override { respells.push_back(mode); }
    TNXHoggetto* ResolveId(int id) override
    {
        // An unknown id gives null. The map holds plain pointers, so the test that fills it keeps
        // the objects alive.
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    QMenu* own; // child of the page
    std::vector<int> respells;
    std::map<int, TNXHoggetto*> ids;
};

// Lists the items in menu order with "-" for a separator, so that a whole menu can be compared at
// once.
std::vector<QString> ItemTexts(const QMenu& menu)
{
    std::vector<QString> out;
    for (const QAction* item : menu.actions())
        out.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
    return out;
}

// The base fixture's helpers work on its member "box". This fixture points that member at a box on
// its own page, whose view records the calls, and adds mouse helpers that send events straight to
// a box.
class BoxMenusDragTest : public EditTest {
public:
    BoxMenusDragTest()
    {
        // The base constructor has already made a box. It is replaced by one on mpage, and the
        // control factory is pointed at the same page before the new box is made.
        delete box;
        controls.page = &mpage;
        box = NewBox();
        mview.resize(300, 300);
        mpage.setGeometry(0, 0, 300, 300);
    }
    ~BoxMenusDragTest() override
    {
        // Runs before the members are destroyed, so no popup is still open when the view and the
        // page that own the menus go.
        for (QMenu* menu : mview.findChildren<QMenu*>())
            menu->hide();
        for (QMenu* menu : mpage.findChildren<QMenu*>())
            menu->hide();
    }
    TNXHbox* NewBox()
    {
        // The page is the parent and owns the box. A test may still delete a box early, as Qt then
        // takes it off the parent's list of children.
        auto* b = new TNXHbox(&mpage, &book, &measurer);
        b->SetPage(&mpage);
        b->Model().SetBounds(0, 0, 200, 10);
        b->Model().SetLayoutWidth(200); // one line per paragraph
        return b;
    }
    // Loads markup into a box other than the fixture's.
    void LoadInto(TNXHbox* target, const std::string& markup)
    {
        // Load fills the member "box", so the two pointers are exchanged for the call and
        // exchanged back after it. The target parameter is a copy, so the caller's pointer does
        // not change.
        std::swap(box, target);
        Load(markup);
        std::swap(box, target);
    }
    void Show()
    {
        box->SetBounds(0, 0, 200, 80);
        mview.show();
        // Positions are later converted through global coordinates, so the window has to be up
        // first. A failure here leaves Show but does not by itself stop the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mview));
    }
    // A point inside the character at a place of a box.
    static QPoint At(TNXHbox* b, int paragraph, int character)
    {
        // The resolved place is the character's corner; two pixels right and five down puts the
        // point inside it, away from the edge shared with the previous character.
        const TNXHtextPos p = b->Navigator().Resolve(TNXHcharPos{paragraph, character});
        return {p.x + 2, p.y + 5};
    }
    QPoint At(int paragraph, int character) { return At(box, paragraph, character); }
    // A mouse event to the box at a point of its own (the button held from
    // the press on until the release).
    void Mouse(QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier, TNXHbox* to = nullptr)
    {
        // The event goes straight to the target with no search for the widget under the point, so
        // a source box can get moves that lie outside it, as it would while it holds the mouse.
        TNXHbox* target = to ? to : box;
        if (type == QEvent::MouseButtonPress)
            held = button;
        // Follows Qt's convention: a move names no button of its own but carries the held ones,
        // and a release no longer lists the button let go.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : held;
        QMouseEvent e(type, QPointF(point), QPointF(target->mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, mods);
        QApplication::sendEvent(target, &e);
    }
    // Presses on the selection at a place, drags past the threshold, then to
    // a point of another box (or the same one) and releases there.
    void DragTo(TNXHcharPos from, TNXHbox* onto, TNXHcharPos place, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The start must lie inside the current selection of "box", because the drag picks up
        // selected text.
        const QPoint press = At(from.paragraph, from.character);
        Mouse(QEvent::MouseButtonPress, press, button);
        // A first short move of eight pixels down begins the drag, and the assertion separates a
        // drag that never began from a drop that went wrong. The modifiers come with the moves and
        // the release, not with the press.
        Mouse(QEvent::MouseMove, press + QPoint(0, 8), button, mods);
        ASSERT_TRUE(box->Dragging());
        // The place is computed in the target box, then expressed in the source's coordinates,
        // because the source receives all the events. When both are the same box the conversion
        // changes nothing.
        const QPoint target = box->mapFromGlobal(onto->mapToGlobal(At(onto, place.paragraph, place.character)));
        Mouse(QEvent::MouseMove, target, button, mods);
        Mouse(QEvent::MouseButtonRelease, target, button, mods);
    }
    std::vector<std::string> TextsOf(TNXHbox* b)
    {
        std::vector<std::string> out;
        for (int i = 0; i < b->Model().ParagraphCount(); ++i)
            out.push_back(b->Model().Paragraph(i).text);
        return out;
    }
    void RightClick(QPoint point)
    {
        Mouse(QEvent::MouseButtonPress, point, Qt::RightButton);
        Mouse(QEvent::MouseButtonRelease, point, Qt::RightButton);
    }
    // Marks characters [from, to) of a paragraph misspelled.
    void MarkMisspelled(int paragraph, int from, int to)
    {
        TNXHparag& p = P(paragraph);
        // One mark for each byte of the text: a blank for correct and '!' for misspelled. Earlier
        // marks are wiped first, and the range must lie within the text.
        p.spelling.assign(p.text.size(), ' ');
        for (int i = from; i < to; ++i)
            p.spelling[static_cast<size_t>(i)] = '!';
    }
    // Reads back which box a menu was shown for; a menu without the property gives null.
    QObject* PopupComponent(QMenu* menu) { return menu->property("PopupComponent").value<QObject*>(); }

    // The order matters: mpage is built on mview, so it comes after it and is destroyed before it.
    MenuView mview{book};
    MenuPage mpage{mview};
    Qt::MouseButtons held;
};

} // namespace

// --- dragging within a box

TEST_F(BoxMenusDragTest, DraggedTextMovesOrIsCopiedWithinTheBox)
{
    struct Case {
        const char* name;
        TNXHcharPos from, to; // the selection
        TNXHcharPos drop;
        Qt::KeyboardModifiers mods;
        std::vector<std::string> texts;
        std::vector<std::string> captions;
    };
    // In the third case the drop at 9 follows the four characters taken from [4, 8), so it becomes
    // 5 in "one three" and gives "one t", "two ", "hree". In the fourth, removal joins the
    // paragraphs into "one two five"; the drop, two characters past the selection's end, becomes 8
    // + 2 = 10, between "fi" and "ve", where the text and its paragraph break go in.
    const Case cases[] = {
        {"move to a later paragraph", {0, 4}, {0, 8}, {1, 5}, Qt::NoModifier,
         {"one three", "four two five", "six"}, {kDeletion, kDragged}},
        {"move before the selection", {0, 4}, {0, 8}, {0, 0}, Qt::NoModifier,
         {"two one three", "four five", "six"}, {kDeletion, kDragged}},
        // The drop place after the selection moves back with the text.
        {"move later in the same paragraph", {0, 4}, {0, 8}, {0, 9}, Qt::NoModifier,
         {"one ttwo hree", "four five", "six"}, {kDeletion, kDragged}},
        {"move of two paragraphs' text into the last one", {0, 8}, {1, 5}, {1, 7}, Qt::NoModifier,
         {"one two fithree", "four ve", "six"}, {kDeletion, kDragged}},
        {"copy with Ctrl held", {0, 4}, {0, 8}, {1, 5}, Qt::ControlModifier,
         {"one two three", "four two five", "six"}, {kDragged}},
        {"drop inside the selection", {0, 4}, {0, 8}, {0, 6}, Qt::NoModifier,
         {"one two three", "four five", "six"}, {}},
    };
    Show();
    for (const Case& c : cases) {
        Load(kThree);
        // Captions are compared as a whole list, so each case starts with an empty one.
        Undo().Clear();
        box->SetSelection(c.from, c.to);
        // One character into the selection, so the press falls on selected text whichever case is
        // run.
        const TNXHcharPos inside = {c.from.paragraph, c.from.character + 1};
        DragTo(inside, box, c.drop, Qt::LeftButton, c.mods);
        EXPECT_EQ(Texts(), c.texts) << c.name;
        EXPECT_EQ(Captions(), c.captions) << c.name;
        EXPECT_FALSE(box->Dragging()) << c.name;
        EXPECT_FALSE(box->TextDragRunning()) << c.name;
        EXPECT_FALSE(box->DropCaret().Shown()) << c.name;
        // Undoing gives the text back.
        while (Undo().CanUndo())
            Undo().UndoLast();
        EXPECT_EQ(Markup(), std::string(kThree)) << c.name;
    }
}

TEST_F(BoxMenusDragTest, DroppingWithTheRightButtonAsksWhatToDo)
{
    struct Case {
        int item; // among "&Mover", "&Copiar", "-", "&Anular"
        std::vector<std::string> texts;
    };
    // The index counts the separator, so 2 is skipped.
    const Case cases[] = {
        {0, {"one three", "four two five", "six"}},
        {1, {"one two three", "four two five", "six"}},
        {3, {"one two three", "four five", "six"}},
    };
    Show();
    for (const Case& c : cases) {
        Load(kThree);
        box->SetSelection({0, 4}, {0, 8});
        DragTo({0, 5}, box, {1, 5}, Qt::RightButton);
        // Releasing the right button only opens the menu; the text must stay as it was until an
        // item is triggered.
        EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"})) << "nothing before a choice";
        ASSERT_TRUE(mview.drop->isVisible()) << c.item;
        mview.drop->actions().at(c.item)->trigger();
        // Triggering an action from code does not close the popup as a click would.
        mview.drop->hide();
        EXPECT_EQ(Texts(), c.texts) << c.item;
        // The choice served that drop only.
        mview.drop->actions().at(0)->trigger();
        EXPECT_EQ(Texts(), c.texts) << c.item;
    }
}

TEST_F(BoxMenusDragTest, EscapeEndsADragWithoutADrop)
{
    Show();
    Load(kThree);
    box->SetSelection({0, 4}, {0, 8});
    Mouse(QEvent::MouseButtonPress, At(0, 5));
    // A single move straight to the next paragraph is enough to pass the threshold and start the
    // text drag.
    Mouse(QEvent::MouseMove, At(1, 5));
    ASSERT_TRUE(box->TextDragRunning());
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->TextDragRunning());
    EXPECT_FALSE(box->Dragging());
    // The button is still down when Escape ends the drag, so its release arrives afterwards and
    // must not count as a drop.
    Mouse(QEvent::MouseButtonRelease, At(1, 5));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"}));
    EXPECT_TRUE(Captions().empty());
}

// --- dragging between boxes

TEST_F(BoxMenusDragTest, DraggedTextMovesToAnotherBoxAndUndoRestoresBoth)
{
    TNXHbox* other = NewBox();
    Show();
    // Placed below the first box, which ends at 80, so the two never overlap and a point belongs
    // to one of them at most.
    other->SetBounds(0, 120, 200, 80);
    ASSERT_EQ(other->geometry(), QRect(0, 120, 200, 80));
    Load(kThree);
    LoadInto(other, "<Z S0 >alpha beta");
    const std::string sourceBefore = Markup();
    Undo().Clear();

    box->SetSelection({0, 4}, {0, 8});
    // Place 6 of "alpha beta" is just before "beta", so "two " lands there with its own space.
    DragTo({0, 5}, other, {0, 6});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one three", "four five", "six"})) << "the source lost the text";
    EXPECT_EQ(TextsOf(other), (std::vector<std::string>{"alpha two beta"}));
    EXPECT_FALSE(box->Selection().hasSelection);
    // One undo list serves both boxes: the deletion in the source comes first, then the insertion
    // in the target.
    EXPECT_EQ(Captions(), (std::vector<std::string>{kDeletion, kDragged}));
    EXPECT_EQ(mview.selected, other);

    // Steps are undone newest first, so the target loses the text before the source gets it back.
    Undo().UndoLast();
    EXPECT_EQ(TextsOf(other), (std::vector<std::string>{"alpha beta"}));
    Undo().UndoLast();
    EXPECT_EQ(Markup(), sourceBefore);

    // With Ctrl held the source keeps its text.
    box->SetSelection({2, 0}, {2, 3});
    DragTo({2, 1}, other, {0, 0}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"}));
    EXPECT_EQ(TextsOf(other), (std::vector<std::string>{"sixalpha beta"}));
}

TEST_F(BoxMenusDragTest, ABoxDestroyedDuringTheDragTakesNothing)
{
    auto* other = NewBox();
    Show();
    other->SetBounds(0, 120, 200, 80);
    Load(kThree);
    LoadInto(other, "<Z S0 >alpha beta");
    box->SetSelection({0, 4}, {0, 8});
    const QPoint press = At(0, 5);
    Mouse(QEvent::MouseButtonPress, press);
    Mouse(QEvent::MouseMove, press + QPoint(0, 8));
    const QPoint target = box->mapFromGlobal(other->mapToGlobal(At(other, 0, 3)));
    Mouse(QEvent::MouseMove, target);
    EXPECT_TRUE(other->Caret().Shown()) << "the caret of the box under the mouse marks the drop place";
    // The box under the mouse goes while the source still drags over it. The move and release that
    // follow are aimed at its old place, so a target remembered from the last move would now be a
    // dangling pointer.
    delete other;
    Mouse(QEvent::MouseMove, target + QPoint(1, 0));
    Mouse(QEvent::MouseButtonRelease, target + QPoint(1, 0));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"}));
    EXPECT_FALSE(box->TextDragRunning());
}

TEST_F(BoxMenusDragTest, AChoiceAfterTheSourceBoxWentDropsNothing)
{
    auto* source = NewBox();
    Show();
    source->SetBounds(0, 120, 200, 80);
    Load("<Z S0 >alpha beta");
    LoadInto(source, kThree);
    // DragTo always starts from the member "box", so the boxes trade names for the drag; until
    // they are swapped back, "source" means the target.
    std::swap(box, source); // drag from the second box into the first
    box->SetSelection({0, 4}, {0, 8});
    DragTo({0, 5}, source, {0, 6}, Qt::RightButton);
    std::swap(box, source);
    ASSERT_TRUE(mview.drop->isVisible());
    // The menu is still open and the move not yet chosen when the box that holds the text is
    // destroyed. Choosing "&Mover" then must leave the target as "alpha beta".
    delete source;
    mview.drop->actions().at(0)->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"alpha beta"}));
}

// --- context menus

TEST_F(BoxMenusDragTest, TheSpellingMenuOffersSuggestionsThatReplaceTheWord)
{
    Show();
    Load("<Z S0 >one twoo three");
    // The range is half-open: "twoo" starts at 4 and the space after it is at 8, the same bounds
    // Misspelling() reports below.
    MarkMisspelled(0, 4, 8);
    mview.speller.suggestions = {"two", "too"};
    RightClick(At(0, 6));
    EXPECT_EQ(mview.speller.asked, (std::vector<std::string>{"twoo"}));
    EXPECT_EQ(box->Misspelling().start, 4);
    EXPECT_EQ(box->Misspelling().end, 8);
    ASSERT_TRUE(mview.spell->isVisible());
    EXPECT_EQ(PopupComponent(mview.spell), box);
    // Suggestions go before the item already there, and the fixed items follow it. The last
    // literal is split because 'a' is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(ItemTexts(*mview.spell),
              (std::vector<QString>{"two", "too", "Kept", "-", "&Ignorar todo", "&Agregar", "-",
                                    QString::fromUtf8("&Control de Ortograf\xC3\xAD" "a")}));
    EXPECT_EQ(mview.spell->actions().back()->shortcut(), QKeySequence(Qt::Key_F7));
    mview.spell->actions().at(0)->trigger();
    EXPECT_EQ(P(0).text, "one two three");
}

TEST_F(BoxMenusDragTest, WithoutSuggestionsTheMenuSaysSoAndItsItemsReachTheSpeller)
{
    Show();
    Load("<Z S0 >one twoo three");
    MarkMisspelled(0, 4, 8);
    for (int round = 0; round < 2; ++round) { // made again, never added to
        // The second round would show doubled items if the menu were not cleared of the ones added
        // in the first.
        RightClick(At(0, 5));
        EXPECT_EQ(ItemTexts(*mview.spell),
                  (std::vector<QString>{"Kept", "(no hay sugerencias)", "-", "&Ignorar todo", "&Agregar", "-",
                                        QString::fromUtf8("&Control de Ortograf\xC3\xAD" "a")}));
    }
    EXPECT_FALSE(mview.spell->actions().at(1)->isEnabled());
    // Drops what loading and opening the menu may have asked for, so the count below covers the
    // three items alone.
    mpage.respells.clear();
    const auto item = [&](int tag) {
        // An item with no "Tag" property reads as 0, so the tag alone could match the wrong one.
        // The leading '&' leaves out "Kept" and the line saying there are no suggestions.
        for (QAction* a : mview.spell->actions())
            if (!a->isSeparator() && a->property("Tag").toInt() == tag && a->text().startsWith('&'))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    item(0)->trigger();
    item(1)->trigger();
    item(3)->trigger();
    EXPECT_EQ(mview.speller.ignored, (std::vector<std::string>{"twoo"}));
    EXPECT_EQ(mview.speller.added, (std::vector<std::string>{"twoo"}));
    ASSERT_EQ(mview.checks.size(), 1u);
    EXPECT_EQ(mview.checks[0].first, box);
    // The check starts at the beginning of the word, 4, although the click was on character 5.
    EXPECT_EQ(mview.checks[0].second, (TNXHcharPos{0, 4}));
    EXPECT_EQ(mpage.respells, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(mview.refocused, 3);
    EXPECT_EQ(P(0).text, "one twoo three");
}

TEST_F(BoxMenusDragTest, EachPlaceShowsItsOwnMenu)
{
    // The test owns both objects, while the page's map holds plain pointers to them.
    auto web = std::make_unique<TNXHoggetto>();
    auto command = std::make_unique<TNXHoggetto>();
    for (auto [object, type] : {std::pair{web.get(), TOggettiHel::internetLink},
                                std::pair{command.get(), TOggettiHel::speclink}}) {
        object->SetOwner(&book);
        object->SetType(type);
        object->InitAsNew();
    }
    mpage.ids[kWebLink] = web.get();
    mpage.ids[kCommandLink] = command.get();
    Show();
    // The link tags take up no character places. The text reads "go here or run now", so "here"
    // covers [3, 7) and "run" covers [11, 14), and the clicks at 4 and 12 fall inside them.
    Load("<Z S0 >go <$01000005>here<%> or <$6F000002>run<%> now<Z S0 >plain");
    const auto shown = [&](QMenu* expected, QPoint at, const char* what) {
        // Every menu is hidden first, so a visible one was opened by this click and not left from
        // an earlier step.
        for (QMenu* m : {mview.spell, mview.specLink, mview.genLink, mview.inactive, mpage.own})
            m->hide();
        RightClick(at);
        EXPECT_TRUE(expected->isVisible()) << what;
        EXPECT_EQ(PopupComponent(expected), box) << what;
    };
    shown(mview.genLink, At(0, 4), "a web link");
    EXPECT_EQ(mview.popupLink, web.get());
    shown(mview.specLink, At(0, 12), "a command link");
    EXPECT_EQ(mview.popupLink, command.get());
    shown(mpage.own, At(1, 2), "plain text");

    // A place in a header paragraph, and an inactive box, show the
    // inactive menu.
    P(1).kind = kParagHeader;
    mview.inactive->hide();
    // Calls the method directly with a resolved place instead of sending a click, as only the
    // paragraph's kind matters here.
    box->ShowContextMenu(0, box->Navigator().Resolve(TNXHcharPos{1, 2}), Qt::RightButton);
    EXPECT_TRUE(mview.inactive->isVisible()) << "header text";
    EXPECT_EQ(PopupComponent(mview.inactive), box);
    // Made a body paragraph again, so that the inactive menu in the next step is due to the box
    // and not to the header.
    P(1).kind = kParagBody;
    box->SetInactive(true);
    shown(mview.inactive, At(1, 2), "an inactive box");
    box->SetInactive(false);

    // A menu that pops itself up is reported, and still shown.
    mpage.own->setProperty("AutoPopup", true);
    shown(mpage.own, At(1, 2), "a misconfigured menu");
    // The message is UTF-8, unlike the undo captions. Exactly one error is expected for the whole
    // test, so the earlier menus must have raised none.
    EXPECT_EQ(messages.errors, (std::vector<std::string>{"\xC3\xA8 autopop! correggi bug!"}));

    // No menu after a left click.
    mpage.own->hide();
    Mouse(QEvent::MouseButtonPress, At(1, 2));
    Mouse(QEvent::MouseButtonRelease, At(1, 2));
    EXPECT_FALSE(mpage.own->isVisible());
}

// --- files from the desktop

class DroppedFilesTest : public BoxMenusDragTest {
public:
    // Drops the files (paths or URLs) at a point of the box; true when the
    // box took the drag.
    bool Drop(const QStringList& files, QPoint at)
    {
        QMimeData data;
        QList<QUrl> urls;
        // A name that starts with '/' becomes a local file URL; anything else is parsed as a URL
        // as it stands, which lets a test mix in web addresses.
        for (const QString& f : files)
            urls.push_back(f.startsWith('/') ? QUrl::fromLocalFile(f) : QUrl(f));
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        // As in a real drag, a box that refuses the entering files never gets the drop.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        return drop.isAccepted();
    }
};

TEST_F(DroppedFilesTest, AReadOnlyBoxPassesOnlyBooksToTheView)
{
    struct Case {
        QStringList files;
        bool passed;
    };
    // The first file decides for the whole list: its name must end in ".nxh" in either case.
    // "/tmp/nxh" has no dot and "a.nxh.bak" ends differently, so neither passes, and a book in
    // second place does not help.
    const Case cases[] = {
        {{"/tmp/a.nxh", "/tmp/b.txt"}, true},
        {{"/tmp/A.NXH", "/tmp/b.txt"}, true},
        {{"/tmp/a.txt", "/tmp/b.nxh"}, false},
        {{"/tmp/nxh", "/tmp/b.nxh"}, false},
        {{"/tmp/a.nxh.bak"}, false},
    };
    Show();
    Load(kThree);
    box->SetReadOnly(true);
    for (const Case& c : cases) {
        mview.drops.clear();
        // The box takes the drop in every case, even when it passes nothing on, so the record in
        // the view is what tells the cases apart.
        EXPECT_TRUE(Drop(c.files, At(1, 2))) << c.files.join(' ').toStdString();
        ASSERT_EQ(mview.drops.size(), c.passed ? 1u : 0u) << c.files.join(' ').toStdString();
        if (c.passed) {
            EXPECT_EQ(mview.drops[0].first, c.files);
            // A read-only box does not name itself as the receiver, unlike the editable box in the
            // next test.
            EXPECT_EQ(mview.drops[0].second, nullptr);
        }
    }
}

TEST_F(DroppedFilesTest, AnEditableBoxTakesTheCaretToTheDropAndPassesItself)
{
    Show();
    Load(kThree);
    // A selection away from the drop place, to show that the drop clears it and moves the caret.
    box->SetSelection({0, 0}, {0, 3});
    // A path far longer than the old 260-character limit arrives whole.
    QString deep = QStringLiteral("/tmp");
    // Adds whole folder names until the path has at least 300 characters; the file name comes on
    // top of that.
    while (deep.size() < 300)
        deep += QStringLiteral("/carpeta-con-un-nombre-largo");
    deep += QStringLiteral("/nota.txt");
    ASSERT_TRUE(Drop({deep, QStringLiteral("https://example.org/x.nxh"), QStringLiteral("/tmp/b.png")}, At(1, 3)));
    ASSERT_EQ(mview.drops.size(), 1u);
    // The web address in the middle is left out even though its name ends in ".nxh", and the files
    // around it keep their order.
    EXPECT_EQ(mview.drops[0].first, (QStringList{deep, QStringLiteral("/tmp/b.png")})) << "local files only, in order";
    EXPECT_EQ(mview.drops[0].second, box);
    EXPECT_FALSE(box->Selection().hasSelection);
    EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{1, 3}));

    // In Wrapper mode nothing is dropped.
    mview.wrapper = true;
    // The result of the drop is not checked. What counts is that the view's record stays at one
    // entry and the caret stays at {1, 3} instead of going to {0, 1}.
    Drop({QStringLiteral("/tmp/c.nxh")}, At(0, 1));
    EXPECT_EQ(mview.drops.size(), 1u);
    EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{1, 3}));
}

} // namespace boxMenusDragTest
