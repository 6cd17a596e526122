// The text commands and their undo steps: each command records its steps
// under their captions, undoing them gives the text back byte for byte,
// typing and deleting group into one step until the caret is placed, a
// command that changes nothing records nothing, and deleted objects and
// table cells come back under their old control numbers.
#include "EditFixture.h"

#include "book/uNXHoggetto.h"

#include <functional>
#include <QTest>
#include <gtest/gtest.h>

namespace textEditUndoTest {

using namespace edittest;

namespace {

const char* const kTyping = "Inserci\xF3n del texto ";
const char* const kParagraph = "Inserci\xF3n del p\xE1rrafo ";
const char* const kObject = "Inserci\xF3n del objeto ";
const char* const kDeletion = "Borrado de selecci\xF3n";
const char* const kObjectDeletion = "Borrado de objeto ";

std::string Cells() { return "<Z S0 >a1<T><Z S0 >b1<T>"; }

class TextEditUndoTest : public EditTest {
protected:
    // Three paragraphs with a bold run, a link, another alignment and an
    // embedded picture.
    void LoadPage()
    {
        picture = NewEmbedded(TOggettiHel::immagineNew);
        Load("<Z S0 >one <Y y1 >bold<Y > text<Z S0 A2 >second <$01000005>link<%> here" + Placeholder(picture) +
             "<Z S0 >third line");
        Undo().Clear();
    }
    // Undoes every step the list holds, newest first.
    void UndoAll()
    {
        while (Undo().CanUndo())
            Undo().UndoLast();
    }

    TNXHoggetto* picture = nullptr;
};

} // namespace

TEST_F(TextEditUndoTest, EveryCommandIsUndoneByteForByte)
{
    struct Case {
        const char* name;
        std::function<void(TextEditUndoTest&)> edit;
        std::vector<std::string> captions;
    };
    using T = TextEditUndoTest;
    const Case cases[] = {
        {"typing", [](T& t) { t.CaretAt(0, 2); t.Type("abc"); }, {kTyping}},
        {"typing over a selection", [](T& t) { t.Select({0, 1}, {0, 6}); t.Type("xy"); }, {kDeletion, kTyping}},
        {"typing at a link's end", [](T& t) { t.CaretAt(1, 11); t.Type("s"); }, {kTyping}},
        {"deleting in a paragraph", [](T& t) { t.Select({0, 2}, {0, 7}); t.Attr().DeleteSelection(); }, {kDeletion}},
        {"deleting across paragraphs", [](T& t) { t.Select({0, 5}, {2, 3}); t.Attr().DeleteSelection(); },
         {kDeletion}},
        {"deleting a paragraph break", [](T& t) { t.Select({0, 13}, {1, 0}); t.Attr().DeleteSelection(); },
         {kDeletion}},
        {"deleting the picture", [](T& t) { t.Select({1, 16}, {1, 17}); t.Attr().DeleteSelection(); },
         {kObjectDeletion}},
        {"replacing", [](T& t) { t.Select({1, 0}, {1, 6}); t.Attr().ReplaceSelection("SEGUNDO"); },
         {"Replace la selecci\xF3n con: SEGUNDO"}},
        {"replacing with less", [](T& t) { t.Select({0, 4}, {0, 9}); t.Attr().ReplaceSelection("B"); },
         {"Replace la selecci\xF3n con: B"}},
        {"breaking", [](T& t) { t.CaretAt(0, 6); t.Attr().InsertParagraphBreak(); }, {kParagraph}},
        {"breaking a selection", [](T& t) { t.Select({1, 2}, {2, 2}); t.Attr().InsertParagraphBreak(); },
         {kDeletion, kParagraph}},
        {"a picture", [](T& t) { t.CaretAt(2, 3); t.Attr().InsertObject(t.NewEmbedded(TOggettiHel::immagineNew), false); },
         {kObject}},
        {"a table", [](T& t) { t.CaretAt(2, 3); t.Attr().InsertObject(t.NewEmbedded(TOggettiHel::tabellaHtml), false); },
         {kParagraph, kParagraph, kObject}},
        // The break and the linked paragraph are one step.
        {"a linked paragraph", [](T& t) { t.CaretAt(2, 5); t.Attr().InsertLinkedParagraph("(contin\xFA" "a...)", 7); },
         {kParagraph}},
        {"a linked paragraph over a selection",
         [](T& t) { t.Select({0, 4}, {1, 3}); t.Attr().InsertLinkedParagraph("(contin\xFA" "a...)", 7); },
         {kDeletion, kParagraph}},
        // The break and the entries of an index are one step.
        {"an index", [](T& t) { t.CaretAt(1, 3); t.Attr().InsertIndex({{"1.a", nullptr}, {"2.b", nullptr}}, 0, ""); },
         {kParagraph}},
    };
    for (const Case& c : cases) {
        LoadPage();
        const std::string before = Markup();
        const int pictureNumber = picture->GetControlNumber();
        c.edit(*this);
        EXPECT_NE(Markup(), before) << c.name;
        EXPECT_EQ(Captions(), c.captions) << c.name;
        EXPECT_EQ(Model().UpdateCount(), 0) << c.name;
        UndoAll();
        EXPECT_EQ(Markup(), before) << c.name;
        EXPECT_NE(page.GetIndexedControlObject(pictureNumber), nullptr) << c.name;
        EXPECT_EQ(Model().UpdateCount(), 0) << c.name;
    }
}

TEST_F(TextEditUndoTest, TypingSharesOneStepUntilTheCaretIsPlaced)
{
    LoadPage();
    const std::string before = Markup();
    CaretAt(2, 0);
    Type("abc");
    EXPECT_EQ(Captions(), (std::vector<std::string>{kTyping}));
    const std::string typed = Markup();

    // The caret placed by a key or the mouse: the box clears the flags.
    box->GetTextAttributes()->ClearFlags();
    CaretAt(0, 0);
    Type("de");
    EXPECT_EQ(Captions(), (std::vector<std::string>{kTyping, kTyping}));
    Undo().UndoLast();
    EXPECT_EQ(Markup(), typed);
    Undo().UndoLast();
    EXPECT_EQ(Markup(), before);

    // After an undo the next character starts a step of its own.
    CaretAt(2, 0);
    Type("x");
    Undo().UndoLast();
    CaretAt(2, 0);
    Type("y");
    EXPECT_EQ(Captions(), (std::vector<std::string>{kTyping}));
}

TEST_F(TextEditUndoTest, DeletionsInAParagraphShareOneStep)
{
    LoadPage();
    const std::string before = Markup();
    // Backspace twice inside the first paragraph.
    for (int at : {9, 8}) {
        Select({0, at - 1}, {0, at});
        Attr().DeleteSelection();
    }
    EXPECT_EQ(P(0).text, "one boltext");
    EXPECT_EQ(Captions(), (std::vector<std::string>{kDeletion}));
    // Across the break to the second paragraph: a step of its own, and the
    // one after it too.
    Select({0, 11}, {1, 0});
    Attr().DeleteSelection();
    Select({0, 10}, {0, 11});
    Attr().DeleteSelection();
    EXPECT_EQ(Captions(), (std::vector<std::string>{kDeletion, kDeletion, kDeletion}));
    UndoAll();
    EXPECT_EQ(Markup(), before);
}

TEST_F(TextEditUndoTest, ABreakAcrossAnEarlierDeletionStillUndoesCleanly)
{
    // A deletion inside a paragraph, then one over the break before it:
    // the second gets a step of its own, so both undo.
    LoadPage();
    const std::string before = Markup();
    Select({1, 2}, {1, 3});
    Attr().DeleteSelection();
    Select({0, 13}, {1, 0});
    Attr().DeleteSelection();
    EXPECT_EQ(Captions(), (std::vector<std::string>{kDeletion, kDeletion}));
    UndoAll();
    EXPECT_EQ(Markup(), before);
}

TEST_F(TextEditUndoTest, ACommandThatChangesNothingRecordsNothing)
{
    LoadPage();
    const std::string before = Markup();
    struct Case {
        const char* name;
        std::function<void(TextEditUndoTest&)> edit;
    };
    using T = TextEditUndoTest;
    const Case cases[] = {
        {"the same text again", [](T& t) { t.Select({1, 0}, {1, 6}); t.Attr().ReplaceSelection("second"); }},
        {"a replacement across paragraphs", [](T& t) { t.Select({0, 1}, {1, 1}); t.Attr().ReplaceSelection("x"); }},
        {"no selection to delete", [](T& t) { t.CaretAt(0, 1); t.Attr().DeleteSelection(); }},
        {"no selection to replace", [](T& t) { t.CaretAt(0, 1); t.Attr().ReplaceSelection("x"); }},
        {"only the place after the text's end", [](T& t) { t.Select({2, 10}, {2, 12}); t.Attr().DeleteSelection(); }},
    };
    for (const Case& c : cases) {
        c.edit(*this);
        EXPECT_FALSE(Undo().CanUndo()) << c.name;
        EXPECT_EQ(Markup(), before) << c.name;
    }
}

TEST_F(TextEditUndoTest, DeletedObjectsAndCellsComeBackUnderTheirNumbers)
{
    TNXHoggetto* table = NewEmbedded(TOggettiHel::tabellaHtml);
    picture = NewEmbedded(TOggettiHel::immagineNew);
    Load("<Z S0 >before " + Placeholder(picture) + " text<Z S0 >" + Placeholder(table) + Cells() +
         "<Z S0 >after");
    auto* cells = dynamic_cast<CellTable*>(table->Control());
    ASSERT_NE(cells, nullptr);
    std::vector<int32_t> cellNumbers;
    for (TNXHbox* cell : cells->cells)
        cellNumbers.push_back(cell->GetUndoIndex());
    const int pictureNumber = picture->GetControlNumber();
    const int tableNumber = table->GetControlNumber();
    Undo().Clear();
    const std::string before = Markup();

    Select({0, 3}, {2, 2});
    Attr().DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"befter"}));
    EXPECT_EQ(page.GetIndexedControlObject(pictureNumber), nullptr);
    EXPECT_EQ(page.GetIndexedControlObject(tableNumber), nullptr);
    for (int32_t n : cellNumbers)
        EXPECT_EQ(page.controls.GetControl(n), nullptr);

    Undo().UndoLast();
    EXPECT_EQ(Markup(), before);
    TNXHoggetto* restoredPicture = page.GetIndexedControlObject(pictureNumber);
    TNXHoggetto* restoredTable = page.GetIndexedControlObject(tableNumber);
    ASSERT_NE(restoredPicture, nullptr);
    ASSERT_NE(restoredTable, nullptr);
    EXPECT_EQ(P(0).ObjectOf(7), restoredPicture);
    EXPECT_EQ(P(1).ObjectOf(0), restoredTable);
    auto* restoredCells = dynamic_cast<CellTable*>(restoredTable->Control());
    ASSERT_NE(restoredCells, nullptr);
    for (size_t i = 0; i < cellNumbers.size(); ++i) {
        EXPECT_EQ(restoredCells->cells[i]->GetUndoIndex(), cellNumbers[i]);
        EXPECT_EQ(page.controls.GetControl(cellNumbers[i]), restoredCells->cells[i]);
    }
    EXPECT_EQ(restoredCells->cells[1]->Model().Paragraph(0).text, "b1");

    // The inserted table's undo frees it and the text is as it was.
    CaretAt(2, 2);
    Attr().InsertObject(NewEmbedded(TOggettiHel::tabellaHtml), false);
    const int inserted = P(3).ObjectOf(0)->GetControlNumber();
    UndoAll();
    EXPECT_EQ(Markup(), before);
    EXPECT_EQ(page.GetIndexedControlObject(inserted), nullptr);
}

TEST_F(TextEditUndoTest, DeletionsBesideATableUndoByteForByte)
{
    struct Case {
        const char* name;
        TNXHcharPos from, to;
        std::vector<std::string> texts;
    };
    // Paragraphs: "text", "middle", the table, "after", "end".
    const Case cases[] = {
        {"from a paragraph's middle up to the table", {0, 2}, {2, 0}, {"te", " ", "after", "end"}},
        {"from a paragraph's end up to the table", {0, 4}, {2, 0}, {"text", " ", "after", "end"}},
        {"from just after the table into the next paragraph", {2, 1}, {3, 2}, {"text", "middle", " ", "ter", "end"}},
        {"from just after the table over a paragraph", {2, 1}, {4, 1}, {"text", "middle", " ", "nd"}},
        {"over the table", {1, 3}, {3, 1}, {"text", "midfter", "end"}},
    };
    for (const Case& c : cases) {
        TNXHoggetto* table = NewEmbedded(TOggettiHel::tabellaHtml);
        Load("<Z S0 >text<Z S0 >middle<Z S0 >" + Placeholder(table) + Cells() + "<Z S0 >after<Z S0 >end");
        const int number = table->GetControlNumber();
        Undo().Clear();
        const std::string before = Markup();

        Select(c.from, c.to);
        Attr().DeleteSelection();
        EXPECT_EQ(Texts(), c.texts) << c.name;
        EXPECT_EQ(Captions(), std::vector<std::string>{kDeletion}) << c.name;

        Undo().UndoLast();
        EXPECT_EQ(Markup(), before) << c.name;
        EXPECT_EQ(Texts(), (std::vector<std::string>{"text", "middle", " ", "after", "end"})) << c.name;
        ASSERT_NE(page.GetIndexedControlObject(number), nullptr) << c.name;
        EXPECT_EQ(P(2).ObjectOf(0), page.GetIndexedControlObject(number)) << c.name;
        for (int i = 1; i < Model().ParagraphCount(); ++i)
            EXPECT_EQ(P(i).top, P(i - 1).bottom + 1) << c.name << " " << i;
        EXPECT_EQ(Model().UpdateCount(), 0) << c.name;
    }
}

TEST_F(TextEditUndoTest, ReplacedObjectsLeaveNoLetterOnTheirRecordAndComeBackWithTheUndo)
{
    struct Case {
        const char* text;
        const char* stored;
    };
    // "b", the picture and "c" are replaced: by less, as many and more.
    const Case cases[] = {
        {"Q", "<Z S0 >aQd"}, // "d" keeps its look, which is that of "Q": no tag between them
        {"XYZ", "<Z S0 >aXYZd"},
        {"LONGER", "<Z S0 >aLONGERd"},
    };
    for (const Case& c : cases) {
        picture = NewEmbedded(TOggettiHel::immagineNew);
        Load("<Z S0 >ab" + Placeholder(picture) + "cd");
        const int number = picture->GetControlNumber();
        Undo().Clear();
        const std::string before = Markup();

        Select({0, 1}, {0, 4});
        Attr().ReplaceSelection(c.text);
        EXPECT_EQ(Markup(), c.stored) << c.text;
        EXPECT_EQ(page.GetIndexedControlObject(number), nullptr) << c.text;
        for (const TNXHcharRec& r : P(0).Records())
            EXPECT_EQ(r.object, -1) << c.text;

        Undo().UndoLast();
        EXPECT_EQ(Markup(), before) << c.text;
        TNXHoggetto* back = page.GetIndexedControlObject(number);
        ASSERT_NE(back, nullptr) << c.text;
        EXPECT_EQ(P(0).ObjectOf(2), back) << c.text;
        EXPECT_EQ(back->Type(), T(TOggettiHel::immagineNew)) << c.text;
    }
}

TEST_F(TextEditUndoTest, ASelectionMadeByTheProgramEndsTheRunningStep)
{
    LoadPage();
    const std::string before = Markup();
    // One Delete keystroke, then find selects a word and Delete removes it.
    box->setFocus();
    CaretAt(0, 0);
    QTest::keyClick(box, Qt::Key_Delete);
    const std::string afterKey = Markup();
    box->SetSelection({2, 0}, {2, 6});
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(P(2).text, "line");
    EXPECT_EQ(Captions(), (std::vector<std::string>{kDeletion, kDeletion}));
    Undo().UndoLast();
    EXPECT_EQ(Markup(), afterKey);
    Undo().UndoLast();
    EXPECT_EQ(Markup(), before);

    // Typing, then a selection by the program: what is typed next replaces
    // it, in steps of its own.
    Undo().Clear();
    CaretAt(0, 0);
    Type("ab");
    box->SetSelection({2, 0}, {2, 6});
    Type("c");
    EXPECT_EQ(P(2).text, "cline");
    EXPECT_EQ(Captions(), (std::vector<std::string>{kTyping, kDeletion, kTyping}));
    UndoAll();
    EXPECT_EQ(Markup(), before);
}

} // namespace textEditUndoTest
