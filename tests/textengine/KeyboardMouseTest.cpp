// The text box's keyboard and mouse, driven by Qt key, input-method and
// mouse events: typing into the markup in the book's code page, the key
// table of editable and read-only boxes, selecting with the mouse, word
// selection, hover cursors and hints, and following links.
#include "EditFixture.h"

#include "book/uNXHoggetto.h"
#include "foundation/uNXHbox_hint.h"
#include "platform/ProgramKind.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>

namespace keyboardMouseTest {

using namespace edittest;

namespace {

// A page view that records what the box tells it.
class KeyView : public EditView {
public:
    using EditView::EditView;
    void PostLink(QObject* sender, TNXHoggetto* link) override { posted.push_back({sender, link}); }
    void SelectControl(QWidget* control) override
    {
        ++selects;
        selected = control;
    }
    void NoteKeyPressed() override { ++keys; }
    void SwitchSelectionBox(QWidget*) override { ++switches; }
    void DoClick() override { ++clicks; }
    bool Enabled() const override { return enabled; }
    void SetPopupLink(TNXHoggetto* link) override { popupLink = link; }

    std::vector<std::pair<QObject*, TNXHoggetto*>> posted;
    int selects = 0;
    QWidget* selected = nullptr;
    int keys = 0;
    int switches = 0;
    int clicks = 0;
    bool enabled = true;
    TNXHoggetto* popupLink = nullptr;
};

// A page that scrolls and resolves the link ids of its text.
class KeyPage : public EditPage {
public:
    explicit KeyPage(KeyView& view) : EditPage(view) {}
    TNXHoggetto* ResolveId(int id) override
    {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    int HorzPosition() const override { return h; }
    void SetHorzPosition(int p) override { h = p; }
    int VertPosition() const override { return v; }
    void SetVertPosition(int p) override { v = p; }
    std::map<int, TNXHoggetto*> ids;
    int h = 0;
    int v = 0;
};

// A box whose clipboard, menu and drag calls are counted.
class RecordingBox : public TNXHbox {
public:
    using TNXHbox::TNXHbox;
    void CopyToClipboard() override { ++copies; }
    void PasteFromClipboard() override { ++pastes; }
    void CutToClipboard() override { ++cuts; }
    void ShowContextMenu(int kind, const TNXHtextPos& place, Qt::MouseButton) override
    {
        menus.push_back(kind);
        menuPlace = place.CharPos();
    }
    void DragSelection() override
    {
        ++drags;
        draggingSeen = Dragging();
    }
    int copies = 0, pastes = 0, cuts = 0, drags = 0;
    bool draggingSeen = false;
    std::vector<int> menus;
    TNXHcharPos menuPlace{-1, -1};
};

constexpr int32_t kWebLink = 0x01000005;
constexpr int32_t kPageLink = 0x00000003;
constexpr int32_t kCommandLink = 0x6F000002; // a page-local link

const char* const kThree = "<Z S0 >one two three<Z S0 >four five<Z S0 >six";

class KeysTest : public EditTest {
public:
    KeysTest()
    {
        delete box;
        rbox = new RecordingBox(&kpage, &book, &measurer);
        box = rbox;
        box->SetPage(&kpage);
        box->Model().SetBounds(0, 0, 200, 10);
        box->Model().SetLayoutWidth(200); // one line per paragraph
        controls.page = &kpage;
        for (auto [id, type, name] : {std::tuple{kWebLink, TOggettiHel::internetLink, "http://example.org/a"},
                                      std::tuple{kPageLink, TOggettiHel::testoHtml, "Second page"},
                                      std::tuple{kCommandLink, TOggettiHel::speclink, "Command"}}) {
            auto o = std::make_unique<TNXHoggetto>();
            o->SetOwner(&book);
            o->SetType(type);
            o->InitAsNew();
            o->SetName(name);
            kpage.ids[id] = o.get();
            objects.push_back(std::move(o));
        }
    }
    ~KeysTest() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    TNXHoggetto* Object(int32_t id) { return kpage.ids[id]; }
    TNXHcharPos Caret() { return box->Caret().GetPosition(); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(box, Qt::Key(key), mods); }
    void Commit(const QString& text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(box, &e);
    }
    // A point inside the character at a place (in its left half).
    QPoint At(int paragraph, int character)
    {
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{paragraph, character});
        return {p.x + 2, p.y + 5};
    }
    // A point in the right half of the character at a place.
    QPoint RightHalf(int paragraph, int character) { return At(paragraph, character) + QPoint(3, 0); }
    void Mouse(QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                      : type == QEvent::MouseMove        ? buttons
                                                                         : Qt::MouseButtons(button);
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            buttons = button;
        else if (type == QEvent::MouseButtonRelease)
            buttons = Qt::NoButton;
        QMouseEvent e(type, QPointF(point), QPointF(box->mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(box, &e);
    }
    void Click(QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, point, button);
        Mouse(QEvent::MouseButtonRelease, point, button);
    }
    bool HasSelection() { return box->Selection().hasSelection; }
    TNXHcharPos SelStart() { return box->GetSelStart(); }
    TNXHcharPos SelEnd() { return box->GetSelEnd(); }

    KeyView kview{book};
    KeyPage kpage{kview};
    RecordingBox* rbox; // child of the page
    std::vector<std::unique_ptr<TNXHoggetto>> objects;
    Qt::MouseButtons buttons;
};

std::string Bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

} // namespace

// --- typing

TEST_F(KeysTest, TypedKeysEnterTheMarkupAsOneUndoStep)
{
    Load("<Z S0 >xy");
    CaretAt(0, 1);
    QTest::keyClicks(box, "abc");
    EXPECT_EQ(Markup(), "<Z S0 >xabcy");
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 4}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Inserci\xF3n del texto "}));
    EXPECT_EQ(kview.keys, 3);
    // Only the first character of a run makes the box the view's selection.
    EXPECT_EQ(kview.selects, 1);
    EXPECT_EQ(kview.selected, box);

    // A caret movement ends the run: the next character has a step of its own.
    Key(Qt::Key_End);
    QTest::keyClicks(box, "z");
    EXPECT_EQ(P(0).text, "xabcyz");
    EXPECT_EQ(Captions().size(), 2u);
}

TEST_F(KeysTest, ComposedCharactersArriveAsBytesOfTheBooksCodePage)
{
    Load("<Z S0 >");
    // From an input method (dead keys, compose sequences) ...
    Commit(QString::fromUtf8("\xC3\xA9"));  // é
    Commit(QString::fromUtf8("a\xC3\xB1")); // "añ" committed at once
    // ... and as the text of a key event.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Udiaeresis, QString::fromUtf8("\xC3\xBC"), Qt::NoModifier);
    EXPECT_EQ(P(0).text, Bytes({0xE9, 'a', 0xF1, 0xFC}));
    EXPECT_EQ(Markup(), "<Z S0 >" + Bytes({0xE9, 'a', 0xF1, 0xFC}));
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 4}));
    // The euro sign has its own byte in code page 1252.
    Commit(QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_EQ(P(0).text.back(), static_cast<char>(0x80));
}

TEST_F(KeysTest, ACharacterTheCodePageLacksIsRefused)
{
    Load("<Z S0 >ab");
    CaretAt(0, 1);
    Commit(QString::fromUtf8("\xD0\xB6")); // Cyrillic zhe: not in 1252
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf8("\xE4\xB8\xAD"), Qt::NoModifier);
    EXPECT_EQ(P(0).text, "ab");
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 1}));
    EXPECT_TRUE(Captions().empty());

    // A book written in Cyrillic takes it, as its own byte.
    book.SetFontCharSet(204);
    Commit(QString::fromUtf8("\xD0\xB6"));
    EXPECT_EQ(P(0).text, Bytes({'a', 0xE6, 'b'}));
}

TEST_F(KeysTest, ControlCharactersAndCommandChordsTypeNothing)
{
    Load("<Z S0 >ab");
    CaretAt(0, 1);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::keyClick(box, Qt::Key_Escape);
    Commit(QString(QChar(0x07)));
    EXPECT_EQ(P(0).text, "ab");
    EXPECT_TRUE(Captions().empty());
}

TEST_F(KeysTest, StraightQuotesBecomeTypographicWhenTheViewAsksForIt)
{
    Load("<Z S0 >");
    kview.quotes = true;
    QTest::keyClicks(box, "\"a\" 'b'");
    EXPECT_EQ(P(0).text, Bytes({147, 'a', 148, ' ', 145, 'b', 146}));
    kview.quotes = false;
    QTest::keyClicks(box, "\"");
    EXPECT_EQ(P(0).text.back(), '"');
}

TEST_F(KeysTest, TypingReplacesTheSelection)
{
    Load(kThree);
    Select({0, 4}, {0, 7});
    QTest::keyClicks(box, "2");
    EXPECT_EQ(P(0).text, "one 2 three");
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 5}));
}

// --- the key table of an editable box

TEST_F(KeysTest, MovementKeysPlaceTheCaret)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        TNXHcharPos from, to;
    };
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, {0, 4}, {0, 3}},
        {Qt::Key_Left, Qt::NoModifier, {1, 0}, {0, 13}},
        {Qt::Key_Right, Qt::NoModifier, {0, 4}, {0, 5}},
        {Qt::Key_Right, Qt::NoModifier, {0, 13}, {1, 0}},
        {Qt::Key_Home, Qt::NoModifier, {0, 6}, {0, 0}},
        {Qt::Key_End, Qt::NoModifier, {0, 6}, {0, 13}},
        {Qt::Key_Home, Qt::ControlModifier, {1, 3}, {0, 0}},
        {Qt::Key_End, Qt::ControlModifier, {0, 2}, {2, 3}},
        {Qt::Key_Up, Qt::NoModifier, {1, 2}, {0, 2}},
        {Qt::Key_Down, Qt::NoModifier, {0, 2}, {1, 2}},
        {Qt::Key_Down, Qt::ControlModifier, {0, 5}, {1, 0}},
        {Qt::Key_Up, Qt::ControlModifier, {2, 2}, {1, 0}},
        {Qt::Key_Left, Qt::ControlModifier, {0, 6}, {0, 4}},
        {Qt::Key_Right, Qt::ControlModifier, {0, 5}, {0, 8}},
        // at the edges the caret stays
        {Qt::Key_Left, Qt::NoModifier, {0, 0}, {0, 0}},
        {Qt::Key_Right, Qt::NoModifier, {2, 3}, {2, 3}},
    };
    Load(kThree);
    for (const Case& c : cases) {
        CaretAt(c.from.paragraph, c.from.character);
        Key(c.key, c.mods);
        EXPECT_EQ(Caret(), c.to) << "key " << std::hex << c.key << " mods " << c.mods << " from "
                                 << c.from.paragraph << "," << c.from.character;
        EXPECT_FALSE(HasSelection());
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"}));
}

TEST_F(KeysTest, PageKeysMoveElevenLinesAndShiftExtendsTheSelection)
{
    std::string markup;
    for (int i = 0; i < 15; ++i)
        markup += "<Z S0 >line " + std::to_string(i);
    Load(markup);
    CaretAt(0, 2);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Caret(), (TNXHcharPos{11, 2}));
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 2}));
    Key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_TRUE(HasSelection());
    EXPECT_EQ(SelStart(), (TNXHcharPos{0, 2}));
    EXPECT_EQ(SelEnd(), (TNXHcharPos{11, 2}));
    // Ctrl does not change Page Down; Shift goes on extending.
    Key(Qt::Key_PageDown, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(SelStart(), (TNXHcharPos{0, 2}));
    EXPECT_EQ(SelEnd(), (TNXHcharPos{14, 2}));
}

TEST_F(KeysTest, ShiftExtendsFromTheCaretAndPlainKeysLeaveAtTheSelectionsEdges)
{
    Load(kThree);
    CaretAt(0, 1);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(box->IsSelectionShown());
    EXPECT_EQ(SelStart(), (TNXHcharPos{0, 1}));
    EXPECT_EQ(SelEnd(), (TNXHcharPos{0, 3}));
    EXPECT_FALSE(box->Caret().Shown());
    // Back over the anchor: the selection turns round it.
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(SelStart(), (TNXHcharPos{0, 0}));
    EXPECT_EQ(SelEnd(), (TNXHcharPos{0, 1}));
    Key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(SelStart(), (TNXHcharPos{0, 1}));
    EXPECT_EQ(SelEnd(), (TNXHcharPos{2, 3}));

    struct Case {
        int key;
        TNXHcharPos to;
    };
    for (const Case& c : {Case{Qt::Key_Left, {0, 2}}, Case{Qt::Key_Up, {0, 2}}, Case{Qt::Key_Home, {0, 2}},
                          Case{Qt::Key_Right, {0, 5}}, Case{Qt::Key_Down, {0, 5}}, Case{Qt::Key_End, {0, 5}}}) {
        box->SetSelection({0, 2}, {0, 5});
        Key(c.key);
        EXPECT_EQ(Caret(), c.to) << std::hex << c.key;
        EXPECT_FALSE(HasSelection()) << std::hex << c.key;
        EXPECT_FALSE(box->IsSelectionShown());
    }
}

TEST_F(KeysTest, EditingKeysChangeTheText)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        TNXHcharPos caret;
        std::vector<std::string> after;
        TNXHcharPos caretAfter;
        size_t steps;
    };
    const std::vector<std::string> same{"one two three", "four five", "six"};
    const Case cases[] = {
        {"delete", Qt::Key_Delete, Qt::NoModifier, {0, 0}, {"ne two three", "four five", "six"}, {0, 0}, 1},
        {"delete joins", Qt::Key_Delete, Qt::NoModifier, {0, 13}, {"one two threefour five", "six"}, {0, 13}, 1},
        {"delete at the end", Qt::Key_Delete, Qt::NoModifier, {2, 3}, same, {2, 3}, 0},
        {"ctrl+delete", Qt::Key_Delete, Qt::ControlModifier, {0, 0}, same, {0, 0}, 0},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, {0, 3}, {"on two three", "four five", "six"}, {0, 2}, 1},
        {"backspace joins", Qt::Key_Backspace, Qt::NoModifier, {1, 0}, {"one two threefour five", "six"}, {0, 13}, 1},
        {"backspace at the start", Qt::Key_Backspace, Qt::NoModifier, {0, 0}, same, {0, 0}, 0},
        {"shift+backspace", Qt::Key_Backspace, Qt::ShiftModifier, {0, 3}, same, {0, 3}, 0},
        {"ctrl+backspace", Qt::Key_Backspace, Qt::ControlModifier, {0, 3}, same, {0, 3}, 0},
        {"enter", Qt::Key_Return, Qt::NoModifier, {0, 3}, {"one", " two three", "four five", "six"}, {1, 0}, 1},
        {"shift+enter", Qt::Key_Enter, Qt::ShiftModifier, {2, 3}, {"one two three", "four five", "six", ""}, {3, 0}, 1},
    };
    for (const Case& c : cases) {
        Load(kThree);
        Undo().Clear();
        CaretAt(c.caret.paragraph, c.caret.character);
        Key(c.key, c.mods);
        EXPECT_EQ(Texts(), c.after) << c.name;
        EXPECT_EQ(Caret(), c.caretAfter) << c.name;
        EXPECT_EQ(Captions().size(), c.steps) << c.name;
        EXPECT_FALSE(HasSelection()) << c.name;
    }
}

TEST_F(KeysTest, DeletingASelectionAndRunsOfDeletes)
{
    Load(kThree);
    box->SetSelection({0, 3}, {1, 4});
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one five", "six"}));
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 3}));

    // Deletes in a row share one undo step, and so do backspaces.
    Load(kThree);
    Undo().Clear();
    CaretAt(0, 0);
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Delete);
    EXPECT_EQ(P(0).text, "two three");
    EXPECT_EQ(Captions().size(), 1u);
    Key(Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Backspace);
    EXPECT_EQ(P(0).text, "two th");
    EXPECT_EQ(Captions().size(), 2u);
    Undo().Undo();
    EXPECT_EQ(P(0).text, "two three");
}

TEST_F(KeysTest, DeletingKeysNeverJoinATableWithText)
{
    const std::string cells = "<Z S0 >a1<T><Z S0 >b1<T>";
    auto table = [&] { return "<Z S0 >" + Placeholder(NewEmbedded(TOggettiHel::tabellaHtml)) + cells; };
    Load("<Z S0 >text" + table() + "<Z S0 >end");
    ASSERT_TRUE(Model().IsTableParagraph(1));
    const std::vector<std::string> before = Texts();
    CaretAt(2, 0);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(Caret(), (TNXHcharPos{2, 0}));
    CaretAt(1, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), before);
    // From the end of the text before it, the table stays a paragraph of
    // its own.
    CaretAt(0, 4);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), before);
    EXPECT_TRUE(Model().IsTableParagraph(1));
    EXPECT_EQ(P(1).ObjectOf(0)->Type(), T(TOggettiHel::tabellaHtml));
}

TEST_F(KeysTest, ClipboardKeysReachTheClipboardCommands)
{
    Load(kThree);
    Select({0, 0}, {0, 3});
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(rbox->copies, 1);
    EXPECT_EQ(rbox->pastes, 1);
    EXPECT_EQ(rbox->cuts, 2);
    // The letters themselves were not typed.
    EXPECT_EQ(P(0).text, "one two three");
}

// --- read-only boxes and the reading program

TEST_F(KeysTest, AReadOnlyBoxScrollsItsPageAndChangesNothing)
{
    Load(kThree);
    box->SetReadOnly(true);
    CaretAt(0, 4);
    kpage.v = 500;
    kpage.h = 50;
    struct Case {
        int key;
        int h, v;
    };
    for (const Case& c : {Case{Qt::Key_PageDown, 50, 880}, Case{Qt::Key_PageUp, 50, 500}, Case{Qt::Key_Down, 50, 510},
                          Case{Qt::Key_Up, 50, 500}, Case{Qt::Key_Right, 60, 500}, Case{Qt::Key_Left, 50, 500}}) {
        Key(c.key);
        EXPECT_EQ(kpage.h, c.h) << std::hex << c.key;
        EXPECT_EQ(kpage.v, c.v) << std::hex << c.key;
    }
    for (int key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Home, Qt::Key_End})
        Key(key);
    QTest::keyClicks(box, "xyz");
    Commit(QString::fromUtf8("\xC3\xA9"));
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"}));
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 4}));
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(rbox->pastes + rbox->cuts, 0);
}

TEST_F(KeysTest, TheReadingProgramMovesTheCaretButChangesNoText)
{
    platform::setProgramKind(platform::ProgramKind::Reading);
    Load(kThree);
    CaretAt(0, 1);
    QTest::keyClicks(box, "ab");
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 3}));
    const int selects = kview.selects;
    for (int key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return})
        Key(key);
    EXPECT_EQ(kview.selects, selects + 1); // Enter only tells the view
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"}));
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(rbox->pastes + rbox->cuts, 0);
    EXPECT_EQ(rbox->copies, 1);
}

// --- the mouse

TEST_F(KeysTest, AClickPlacesTheCaretAndADragPastTheThresholdSelects)
{
    Load(kThree);
    Click(At(1, 2));
    EXPECT_EQ(Caret(), (TNXHcharPos{1, 2}));
    EXPECT_FALSE(HasSelection());

    // Within 4 pixels of the press nothing is selected.
    Mouse(QEvent::MouseButtonPress, At(0, 4));
    Mouse(QEvent::MouseMove, At(0, 4) + QPoint(4, 4));
    Mouse(QEvent::MouseButtonRelease, At(0, 4) + QPoint(4, 4));
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 4}));

    // Further on, a selection runs from the press to the mouse.
    Mouse(QEvent::MouseButtonPress, At(0, 4));
    Mouse(QEvent::MouseMove, At(0, 4) + QPoint(5, 0));
    EXPECT_TRUE(box->Selection().selecting);
    Mouse(QEvent::MouseMove, At(1, 2));
    EXPECT_EQ(Caret(), (TNXHcharPos{1, 2}));
    Mouse(QEvent::MouseButtonRelease, At(1, 2));
    EXPECT_TRUE(HasSelection());
    EXPECT_TRUE(box->Selection().made);
    EXPECT_FALSE(box->Selection().selecting);
    EXPECT_EQ(SelStart(), (TNXHcharPos{0, 4}));
    EXPECT_EQ(SelEnd(), (TNXHcharPos{1, 2}));
    EXPECT_GE(kview.switches, 1);

    // A selection runs from where a click on the press would put the
    // caret, before the character pressed on either half of it, to the
    // character edge nearest the pointer; typing then replaces what was
    // selected.
    struct Drag {
        QPoint from, to;
        const char* typed;
    };
    const Drag drags[] = {
        {At(0, 4), RightHalf(0, 6), "one - three"},       // left half of "t" to right half of "o"
        {RightHalf(0, 3), At(0, 7), "one- three"},        // right half of the blank before "two"
        {RightHalf(0, 4), At(0, 7), "one - three"},       // right half of the "t" of "two"
        {RightHalf(0, 7), At(0, 4) - QPoint(2, 0), "one - three"}, // leftwards
    };
    for (const Drag& d : drags) {
        Load(kThree);
        Mouse(QEvent::MouseButtonPress, d.from);
        Mouse(QEvent::MouseMove, (d.from + d.to) / 2);
        Mouse(QEvent::MouseMove, d.to);
        Mouse(QEvent::MouseButtonRelease, d.to);
        QTest::keyClicks(box, "-");
        EXPECT_EQ(P(0).text, d.typed) << d.from.x() << " to " << d.to.x();
    }
}

TEST_F(KeysTest, PressingInsideTheSelectionDragsItOnceTheMouseMoves)
{
    Load(kThree);
    box->SetSelection({0, 4}, {0, 7});
    Mouse(QEvent::MouseButtonPress, At(0, 5));
    EXPECT_TRUE(box->Selection().dragCandidate);
    Mouse(QEvent::MouseMove, At(0, 5) + QPoint(2, 0));
    EXPECT_EQ(rbox->drags, 0);
    Mouse(QEvent::MouseMove, At(1, 5));
    EXPECT_EQ(rbox->drags, 1);
    EXPECT_TRUE(rbox->draggingSeen);
    EXPECT_FALSE(box->Dragging());
    Mouse(QEvent::MouseButtonRelease, At(1, 5));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one two three", "four five", "six"}));

    // A click inside the selection that does not move keeps it: it might
    // have been the start of a drag.
    box->SetSelection({0, 4}, {0, 7});
    Click(At(0, 5));
    EXPECT_TRUE(HasSelection());
    EXPECT_FALSE(box->Selection().dragCandidate);
    EXPECT_EQ(rbox->drags, 1);
    // Outside it, a click drops it.
    Click(At(1, 1));
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(Caret(), (TNXHcharPos{1, 1}));
}

TEST_F(KeysTest, ADoubleClickSelectsTheWord)
{
    Load(kThree);
    const QPoint p = At(0, 5);
    Click(p);
    Mouse(QEvent::MouseButtonDblClick, p);
    Mouse(QEvent::MouseButtonRelease, p);
    EXPECT_TRUE(HasSelection());
    // The word with the blank after it.
    EXPECT_EQ(box->GetTextAttributes()->GetSelectionText(), "two ");
    EXPECT_FALSE(box->Caret().Shown());
    // The next click is an ordinary one again.
    Click(At(1, 1));
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(Caret(), (TNXHcharPos{1, 1}));
}

// A word selected by a double click is a selection like one dragged: Shift
// with the arrow keys moves its end, and the start stays where the word
// starts.
TEST_F(KeysTest, ShiftAndTheArrowsExtendAWordSelectedByADoubleClickFromItsEnd)
{
    struct Case {
        const char* keys;
        int key;
        Qt::KeyboardModifiers mods;
        TNXHcharPos end;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // "one two three": the double click selects "two " (4 to 8).
    const Case cases[] = {
        {"shift+right", Qt::Key_Right, shift, {0, 9}},
        {"shift+left", Qt::Key_Left, shift, {0, 7}},
        {"shift+ctrl+right", Qt::Key_Right, shiftCtrl, {0, 13}},
        {"shift+end", Qt::Key_End, shift, {0, 13}},
        {"shift+down", Qt::Key_Down, shift, {1, 8}},
    };
    for (const Case& c : cases) {
        Load(kThree);
        const QPoint p = At(0, 5);
        Click(p);
        Mouse(QEvent::MouseButtonDblClick, p);
        Mouse(QEvent::MouseButtonRelease, p);
        ASSERT_EQ(box->GetTextAttributes()->GetSelectionText(), "two ");
        Key(c.key, c.mods);
        EXPECT_TRUE(HasSelection()) << c.keys;
        EXPECT_EQ(box->Selection().anchor.CharPos(), (TNXHcharPos{0, 4})) << c.keys;
        EXPECT_EQ(box->Selection().end.CharPos(), c.end) << c.keys;
        EXPECT_EQ(Caret(), c.end) << c.keys;
    }
    // A second press goes on from where the first ended.
    Load(kThree);
    const QPoint p = At(0, 5);
    Click(p);
    Mouse(QEvent::MouseButtonDblClick, p);
    Mouse(QEvent::MouseButtonRelease, p);
    Key(Qt::Key_Right, shift);
    Key(Qt::Key_Right, shift);
    EXPECT_EQ(box->GetTextAttributes()->GetSelectionText(), "two th");
}

TEST_F(KeysTest, ADoubleClickSelectsTheWholeWordAndNothingBeyondItsParagraph)
{
    struct Case {
        int paragraph, character;
        TNXHcharPos start, end;
    };
    const Case cases[] = {
        {0, 0, {0, 0}, {0, 4}},  // first letter of the box's first word
        {0, 1, {0, 0}, {0, 4}},  // its second letter
        {0, 2, {0, 0}, {0, 4}},
        {1, 1, {1, 0}, {1, 5}},  // a later paragraph's first word: not the break before
        {1, 0, {1, 0}, {1, 5}},
        {1, 8, {1, 5}, {1, 9}},  // its last word: not the break after
        {2, 2, {2, 0}, {2, 3}},
    };
    for (const Case& c : cases) {
        Load(kThree);
        const QPoint p = At(c.paragraph, c.character);
        Click(p);
        Mouse(QEvent::MouseButtonDblClick, p);
        Mouse(QEvent::MouseButtonRelease, p);
        EXPECT_EQ(SelStart(), c.start) << c.paragraph << "," << c.character;
        EXPECT_EQ(SelEnd(), c.end) << c.paragraph << "," << c.character;
    }
    // Right of a paragraph's last line: its last word, without the break.
    Load(kThree);
    const QPoint beyond = At(1, 8) + QPoint(60, 0);
    Click(beyond);
    Mouse(QEvent::MouseButtonDblClick, beyond);
    Mouse(QEvent::MouseButtonRelease, beyond);
    EXPECT_EQ(SelStart(), (TNXHcharPos{1, 5}));
    EXPECT_EQ(SelEnd(), (TNXHcharPos{1, 9}));
}

TEST_F(KeysTest, ADoubleClickOnHeaderTextSelectsNothing)
{
    std::string body = std::string(kThree) + '\0';
    std::string header = std::string("<Z S0 >cabecera arriba") + '\0';
    TMemoryStream main(body);
    TMemoryStream top(header);
    Model().Clear();
    Model().LoadText(kParagBody, &main, nullptr, &top);
    ASSERT_EQ(Model().HeaderCount(), 1);
    ASSERT_EQ(P(0).kind, kParagHeader);
    const QPoint p = At(0, 10);
    Click(p);
    Mouse(QEvent::MouseButtonDblClick, p);
    Mouse(QEvent::MouseButtonRelease, p);
    EXPECT_FALSE(HasSelection()) << "selected from " << SelStart().paragraph << "," << SelStart().character;
}

TEST_F(KeysTest, HoveringShowsTheCursorOfTheTextAndTheHintOfALink)
{
    Load("<Z S0 >go <$01000005>here<%> now");
    Mouse(QEvent::MouseMove, At(0, 1));
    EXPECT_EQ(box->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(box->toolTip().isEmpty());
    Mouse(QEvent::MouseMove, At(0, 4));
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box->HoveredLinkId(), kWebLink);
    EXPECT_EQ(box->toolTip(), HintTextFromBook(Object(kWebLink)->GetDescription()));
    EXPECT_FALSE(box->toolTip().isEmpty());
    Mouse(QEvent::MouseMove, At(0, 10));
    EXPECT_EQ(box->HoveredLinkId(), -1);
    EXPECT_TRUE(box->toolTip().isEmpty());

    box->SetSelection({0, 0}, {0, 2});
    Mouse(QEvent::MouseMove, At(0, 1));
    EXPECT_EQ(box->cursor().shape(), Qt::DragMoveCursor);

    box->SetReadOnly(true);
    Mouse(QEvent::MouseMove, At(0, 10));
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    Mouse(QEvent::MouseMove, At(0, 5));
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(KeysTest, AClickOnALinkInAReadOnlyBoxFollowsIt)
{
    Load("<Z S0 >go <$00000003>there<%> now");
    box->SetReadOnly(true);
    Click(At(0, 5));
    ASSERT_EQ(kview.posted.size(), 1u);
    EXPECT_EQ(kview.posted[0].first, box);
    EXPECT_EQ(kview.posted[0].second, Object(kPageLink));
    EXPECT_EQ(kview.clicks, 0);

    // Off the link, the view gets its click instead.
    Click(At(0, 1));
    EXPECT_EQ(kview.posted.size(), 1u);
    EXPECT_EQ(kview.clicks, 1);

    // A disabled view is handed no links.
    kview.enabled = false;
    Click(At(0, 5));
    EXPECT_EQ(kview.posted.size(), 1u);
}

TEST_F(KeysTest, InAnEditableBoxALeftClickOnALinkPlacesTheCaretAndARightClickOffersItsMenu)
{
    Load("<Z S0 >go <$00000003>there<%> <$6F000002>cmd<%>");
    Click(At(0, 5));
    EXPECT_TRUE(kview.posted.empty());
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 5}));
    EXPECT_TRUE(rbox->menus.empty());

    Click(At(0, 6), Qt::RightButton);
    EXPECT_EQ(rbox->menus, std::vector<int>{2});
    EXPECT_EQ(kview.popupLink, Object(kPageLink));
    EXPECT_EQ(Caret(), (TNXHcharPos{0, 6}));
    EXPECT_TRUE(kview.posted.empty());

    // A command link's menu.
    Click(At(0, 10), Qt::RightButton);
    EXPECT_EQ(rbox->menus, (std::vector<int>{2, 1}));
    EXPECT_EQ(kview.popupLink, Object(kCommandLink));
    EXPECT_TRUE(kview.posted.empty());

    // Off the links, the box's own menu.
    Click(At(0, 0), Qt::RightButton);
    EXPECT_EQ(rbox->menus, (std::vector<int>{2, 1, 0}));
}

TEST_F(KeysTest, ADoubleClickOnALinkFollowsIt)
{
    Load("<Z S0 >go <$00000003>there<%> now");
    const QPoint p = At(0, 5);
    Click(p);
    Mouse(QEvent::MouseButtonDblClick, p);
    Mouse(QEvent::MouseButtonRelease, p);
    ASSERT_EQ(kview.posted.size(), 1u);
    EXPECT_EQ(kview.posted[0].second, Object(kPageLink));
    EXPECT_FALSE(HasSelection());
}

TEST_F(KeysTest, TheClickThatCompletesADoubleClickOnAFollowedLinkDoesNothingMore)
{
    Load("<Z S0 >go <$00000003>there<%> now");
    box->SetReadOnly(true);
    const QPoint p = At(0, 5);
    Click(p);
    ASSERT_EQ(kview.posted.size(), 1u);
    Mouse(QEvent::MouseButtonDblClick, p);
    Mouse(QEvent::MouseButtonRelease, p);
    EXPECT_EQ(kview.posted.size(), 1u) << "the link was followed twice";
    EXPECT_FALSE(HasSelection());

    // The second click lands on another box (the page the link showed):
    // no word there is selected.
    auto* other = new TNXHbox(&kpage, &book, &measurer);
    other->SetPage(&kpage);
    other->Model().SetBounds(0, 0, 200, 10);
    other->Model().SetLayoutWidth(200);
    other->SetReadOnly(true);
    {
        TMemoryStream markup(std::string(kThree) + '\0');
        other->Model().LoadText(kParagBody, &markup, nullptr, nullptr);
    }
    Click(p);
    ASSERT_EQ(kview.posted.size(), 2u);
    const QPoint q = At(0, 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(q), QPointF(other->mapToGlobal(q)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(other, &dbl);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(q), QPointF(other->mapToGlobal(q)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(other, &up);
    EXPECT_FALSE(other->Selection().hasSelection);

    // An ordinary double click on that box selects its word again.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(q), QPointF(other->mapToGlobal(q)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(other, &press);
    QApplication::sendEvent(other, &up);
    QApplication::sendEvent(other, &dbl);
    QApplication::sendEvent(other, &up);
    EXPECT_TRUE(other->Selection().hasSelection);
}

// --- following the link at the caret

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;
public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

TEST_F(KeysTest, F2OpensWebAddressesOnTheDesktopAndHandsOtherLinksToTheView)
{
    UrlCatcher urls;
    Load("<Z S0 >go <$01000005>here<%> now <$00000003>page<%>");
    CaretAt(0, 4);
    Key(Qt::Key_F2);
    EXPECT_EQ(urls.opened, QStringList{"http://example.org/a"});
    EXPECT_TRUE(kview.posted.empty());

    // A program link, a bare file name and a mail address.
    struct Case {
        const char* name;
        bool desktop;
    };
    for (const Case& c : {Case{"prog:notepad", false}, Case{"RUN:/bin/sh", false}, Case{"setup.sh", false},
                          Case{"mailto:ana@example.org", true}, Case{"vorta:page", false}}) {
        urls.opened.clear();
        kview.posted.clear();
        Object(kWebLink)->SetName(c.name);
        CaretAt(0, 4);
        Key(Qt::Key_F2);
        EXPECT_EQ(urls.opened.size(), c.desktop ? 1 : 0) << c.name;
        EXPECT_EQ(kview.posted.size(), c.desktop ? 0u : 1u) << c.name;
        if (!c.desktop && !kview.posted.empty()) {
            EXPECT_EQ(kview.posted[0].second, Object(kWebLink)) << c.name;
        }
    }

    // A page link goes to the view.
    kview.posted.clear();
    urls.opened.clear();
    Object(kWebLink)->SetName("http://example.org/b");
    CaretAt(0, 15);
    Key(Qt::Key_F2);
    ASSERT_EQ(kview.posted.size(), 1u);
    EXPECT_EQ(kview.posted[0].second, Object(kPageLink));
    // Plain text: nothing.
    CaretAt(0, 1);
    Key(Qt::Key_F2);
    EXPECT_EQ(kview.posted.size(), 1u);
    EXPECT_TRUE(urls.opened.isEmpty());
}

} // namespace keyboardMouseTest

#include "KeyboardMouseTest.moc"

