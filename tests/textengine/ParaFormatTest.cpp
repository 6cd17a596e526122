// The paragraph formatting commands: each changes the paragraph style of
// every paragraph from the selection start's to the selection end's as one
// undo step that gives the markup back byte for byte; a command that
// changes nothing records nothing; numbering gives a hanging indent of
// 10 mm; a style made from a paragraph can be applied to others.
#include "EditFixture.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "foundation/Fontcomb.h"
#include "foundation/uConvert.h"

#include <functional>
#include <gtest/gtest.h>

namespace paraFormatTest {

using namespace edittest;

namespace {

// Builds on EditTest, whose box, book, page and undo history the tests share through its helpers.
// Most tests load markup, clear the history, select, run a command through Para(), then compare
// tags, captions and the markup left by undoing.
class ParaFormatTest : public EditTest {
protected:
    ParaFormatTest()
    {
        // A second style: centred, indented, spaced.
        heading = book.NewObject(TOggettiHel::stileParagrafo);
        PlainStyle(heading);
        heading->SetName("Titulo");
        heading->Rec().Set(RecStyle::Alignment, 2);
        heading->Rec().Set(RecStyle::LeftMargin, 30);
        heading->Rec().Set(RecStyle::SpaceAbove, 8);
    }

    // The object is asked for at each call, so it belongs to whatever box points to at that
    // moment. Inside an update the box returns null here, so Para() must not be used while a
    // TBoxUpdate is open.
    TNXHParaAttributes& Para() { return *box->GetParaAttributes(); }
    // Goes back to the last Undo().Clear(), so a test that compares markup afterwards has to clear
    // the history before it takes its copy.
    void UndoAll()
    {
        while (Undo().CanUndo())
            Undo().UndoLast();
    }
    // The paragraph's tag as the markup writes it.
    std::string Tag(int paragraph)
    {
        TMemoryStream s;
        // The range from 0 to 0 holds no characters, which leaves just the opening tag: paragraph
        // "one" in millimetres gives "<Z S0 M1 >".
        WriteParagraphMarkup(P(paragraph), s, kMarkupWhole, 0, 0);
        return s.Bytes();
    }
    // The tag of a paragraph that has this style and no overrides: any letter after the style
    // number would make the comparison fail.
    std::string HeadingTag() { return "<Z S" + std::to_string(heading->Index()) + " >"; }

    TNXHoggetto* heading;
};

} // namespace

// Paragraphs 1 and 2 lie in the selection, 0 and 3 outside it. The two inside start with different
// formats, so some commands change only one of them and must still leave both with the wanted
// value.
TEST_F(ParaFormatTest, EachCommandChangesTheRangeAsOneStepUndoneByteForByte)
{
    struct Case {
        const char* name;
        std::function<void(TNXHParaAttributes&)> command;
        // The caption repeats the argument as it was passed, not as it was stored: 1.5 stays 1.5
        // although the indent becomes 2 pixels.
        std::string caption;
        // Checked on both selected paragraphs, so it must also hold for one that had the value
        // before the command.
        std::function<bool(const TNXHParaStyle&)> changed;
    };
    std::string green;
    // The link colour's caption contains the colour's name, so the expected text takes it from the
    // same function instead of spelling it out.
    GetColorName(0x00FF00, green);
    // Distances are in pixels here and are rounded to whole ones: 1.5 gives 2 and 1.1 gives 1. The
    // caption 1.10000002384186 is the float 1.1f written with 15 significant digits. Numbering
    // changes only paragraph 1, since paragraph 2 has N6 already; justifying changes only
    // paragraph 2, since paragraph 1 has A3. The style is found as "titulo" though its name is
    // "Titulo". The literal "\xED" "a" is split because the a would otherwise be read as another
    // hex digit.
    const Case cases[] = {
        {"right", [](TNXHParaAttributes& a) { a.SetAlignment(1); }, "Alinear a la derecha",
         [](const TNXHParaStyle& s) { return s.GetAlignment() == 1; }},
        {"centre", [](TNXHParaAttributes& a) { a.SetAlignment(2); }, "Centro",
         [](const TNXHParaStyle& s) { return s.GetAlignment() == 2; }},
        {"justified", [](TNXHParaAttributes& a) { a.SetAlignment(3); }, "Justificar",
         [](const TNXHParaStyle& s) { return s.GetAlignment() == 3; }},
        {"left, from justified", [](TNXHParaAttributes& a) { a.SetAlignment(0); }, "Alinear a la izquierda",
         [](const TNXHParaStyle& s) { return s.GetAlignment() == 0; }},
        {"numbered", [](TNXHParaAttributes& a) { a.SetNumbering(6); }, "Enumeraci\xF3n 6",
         [](const TNXHParaStyle& s) { return s.GetNumbering() == 6 && s.GetFirstIndent() == -38; }},
        {"bullet", [](TNXHParaAttributes& a) { a.SetNumbering(10); }, "Enumeraci\xF3n 10",
         [](const TNXHParaStyle& s) { return s.GetNumbering() == 10 && s.GetLeftMargin() >= 38; }},
        {"line height", [](TNXHParaAttributes& a) { a.SetLineHeight(30); }, "Altura del rengl\xF3n 30",
         [](const TNXHParaStyle& s) { return s.GetLineHeight() == 30; }},
        {"top", [](TNXHParaAttributes& a) { a.SetTopMargin(4); }, "M\xE1rgen superior 4",
         [](const TNXHParaStyle& s) { return s.GetTopMargin() == 4; }},
        {"bottom", [](TNXHParaAttributes& a) { a.SetBottomMargin(2); }, "M\xE1rgen inferior  2",
         [](const TNXHParaStyle& s) { return s.GetBottomMargin() == 2; }},
        {"first line", [](TNXHParaAttributes& a) { a.SetFirstIndent(1.5f); },
         "Sangr\xED" "a (Entrada) del primer rengl\xF3n 1.5",
         [](const TNXHParaStyle& s) { return s.GetFirstIndent() == 2; }},
        {"left margin", [](TNXHParaAttributes& a) { a.SetLeftMargin(12); }, "M\xE1rgen izquierdo 12",
         [](const TNXHParaStyle& s) { return s.GetLeftMargin() == 12; }},
        {"right margin", [](TNXHParaAttributes& a) { a.SetRightMargin(1.1f); }, "M\xE1rgen derecho 1.10000002384186",
         [](const TNXHParaStyle& s) { return s.GetRightMargin() == 1; }},
        {"link colour", [](TNXHParaAttributes& a) { a.SetLinkColor(0x00FF00); }, "Color del enlace " + green,
         [](const TNXHParaStyle& s) { return s.GetLinkColor() == 0x00FF00; }},
        {"link size", [](TNXHParaAttributes& a) { a.SetLinkSize(14); }, "Tama\xF1o del enlace 14",
         [](const TNXHParaStyle& s) { return s.GetLinkSize() == 14; }},
        {"link style", [](TNXHParaAttributes& a) { a.SetLinkStyle(1); }, "Estilo del enlace Grassetto ",
         [](const TNXHParaStyle& s) { return s.GetLinkStyle().Bits() == 1; }},
        {"named style", [](TNXHParaAttributes& a) { a.ApplyStyle("titulo"); }, "Estilo titulo",
         [this](const TNXHParaStyle& s) { return s.Base() == heading && !s.AnyOverride(); }},
    };
    for (const Case& c : cases) {
        Load("<Z S0 >first one<Z S0 A3 >the second one with <Y y1 >bold<Y > words<Z S0 N6 I-38 l38 >third"
             "<Z S0 >fourth");
        // Empties the history so that the captions below list the command alone and UndoAll stops
        // at the loaded text.
        Undo().Clear();
        const std::string before = Markup();
        const std::string firstTag = Tag(0);
        const std::string lastTag = Tag(3);
        // Both ends lie inside their paragraphs, which shows that a partly selected paragraph is
        // formatted as a whole.
        Select({1, 5}, {2, 2});
        c.command(Para());
        // Comparing the whole list also proves that two changed paragraphs make one step, not two.
        EXPECT_EQ(Captions(), std::vector<std::string>{c.caption}) << c.name;
        EXPECT_TRUE(c.changed(P(1).Style())) << c.name;
        EXPECT_TRUE(c.changed(P(2).Style())) << c.name;
        EXPECT_EQ(Tag(0), firstTag) << c.name;
        EXPECT_EQ(Tag(3), lastTag) << c.name;
        // A count above zero would mean that the command left an update open.
        EXPECT_EQ(Model().UpdateCount(), 0) << c.name;
        // The selection stays where it was.
        EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{1, 5})) << c.name;
        EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{2, 2})) << c.name;
        // The text below moved with the changed paragraphs.
        EXPECT_EQ(P(3).top, P(2).bottom + 1) << c.name;
        UndoAll();
        EXPECT_EQ(Markup(), before) << c.name;
        EXPECT_EQ(P(3).top, P(2).bottom + 1) << c.name;
    }
}

TEST_F(ParaFormatTest, WithoutASelectionTheCaretsParagraphChanges)
{
    Load("<Z S0 >one<Z S0 >two<Z S0 >three");
    CaretAt(1, 2);
    Para().SetLeftMargin(20);
    EXPECT_EQ(P(0).Style().GetLeftMargin(), 0);
    EXPECT_EQ(P(1).Style().GetLeftMargin(), 20);
    EXPECT_EQ(P(2).Style().GetLeftMargin(), 0);
    // The line's indent comes from the layout, so this shows that the paragraph was laid out again
    // and not only given a new style value.
    EXPECT_EQ(P(1).Lines().front()->indent, 20);
}

TEST_F(ParaFormatTest, NumberingGivesAHangingIndentOfTenMillimetres)
{
    Load("<Z S0 >a numbered paragraph");
    CaretAt(0, 3);
    // The unit must come first, because the 5 below is read in the paragraph's current unit.
    Para().SetUnits(umMillimeters);
    Para().SetLeftMargin(5);
    Para().SetNumbering(6);
    EXPECT_NEAR(Para().GetFirstIndent(), -10, 0.2);
    EXPECT_NEAR(Para().GetLeftMargin(), 15, 0.2);
    // Between numbered and bullet nothing but the numbering changes.
    const std::string numbered = Tag(0);
    Para().SetNumbering(10);
    EXPECT_EQ(Tag(0), "<Z S0 N10 M1 I-38 l57 >");
    EXPECT_EQ(numbered, "<Z S0 N6 M1 I-38 l57 >");
    // Without numbering the first-line indent is folded into the margin.
    Para().SetNumbering(0);
    // The margin of 57 and the indent of -38 add up to 19 pixels, which is the 5 mm set at the
    // start. The unit change has no caption of its own in the list below.
    EXPECT_EQ(Para().GetFirstIndent(), 0);
    EXPECT_NEAR(Para().GetLeftMargin(), 5, 0.2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"M\xE1rgen izquierdo 5", "Enumeraci\xF3n 6",
                                                    "Enumeraci\xF3n 10", "Enumeraci\xF3n 0"}));
}

TEST_F(ParaFormatTest, ACommandThatChangesNothingRecordsNothing)
{
    struct Case {
        const char* name;
        std::function<void(TNXHParaAttributes&)> command;
    };
    // Three kinds of no-op: a value the paragraphs already have, directly or from their style; a
    // value that is not accepted, such as alignment 7 or an unknown style name; and -1, which is
    // what the link size reads when none is set.
    const Case cases[] = {
        {"the alignment it has", [](TNXHParaAttributes& a) { a.SetAlignment(2); }},
        {"no alignment", [](TNXHParaAttributes& a) { a.SetAlignment(7); }},
        {"the numbering it has", [](TNXHParaAttributes& a) { a.SetNumbering(6); }},
        {"the margin it has", [](TNXHParaAttributes& a) { a.SetLeftMargin(38); }},
        {"the style's own value", [](TNXHParaAttributes& a) { a.SetTopMargin(0); }},
        {"the link size of the style", [](TNXHParaAttributes& a) { a.SetLinkSize(-1); }},
        {"the unit it has", [](TNXHParaAttributes& a) { a.SetUnits(umPixel); }},
        {"an unknown style", [](TNXHParaAttributes& a) { a.ApplyStyle("No such style"); }},
    };
    for (const Case& c : cases) {
        // Both paragraphs have the same format, since a single one that differed would give a
        // command something to change.
        Load("<Z S0 A2 N6 I-38 l38 >numbered<Z S0 A2 N6 I-38 l38 >and centred");
        Undo().Clear();
        const std::string before = Markup();
        Select({0, 2}, {1, 3});
        c.command(Para());
        EXPECT_FALSE(Undo().CanUndo()) << c.name;
        EXPECT_EQ(Markup(), before) << c.name;
        EXPECT_FALSE(view.modified) << c.name;
    }
    // A style the paragraphs have, without overrides or fonts of their own.
    Load("<Z S0 >plain<Z S0 >text");
    Undo().Clear();
    Select({0, 1}, {1, 1});
    // Applying a style also strips overrides and character fonts, so it is a no-op only because
    // these paragraphs have neither.
    Para().ApplyStyle("normal");
    EXPECT_FALSE(Undo().CanUndo());
}

// A unit change acts at once but records no step. The next recorded command takes it in, together
// with any unit change before it.
TEST_F(ParaFormatTest, AUnitChangeIsUndoneWithTheNextCommand)
{
    // The ruler sets the unit and then the margin: undoing the margin gives
    // the paragraphs their old unit back too.
    Load("<Z S0 >one<Z S0 M2 >two<Z S0 >three");
    Undo().Clear();
    const std::string before = Markup();
    Select({0, 1}, {1, 1});
    Para().SetUnits(umMillimeters);
    EXPECT_FALSE(Undo().CanUndo());
    EXPECT_EQ(Tag(0), "<Z S0 M1 >");
    Para().SetUnits(umCentimetres);
    // One centimetre is 37.8 pixels, stored as l38.
    Para().SetLeftMargin(1);
    EXPECT_EQ(Captions(), std::vector<std::string>{"M\xE1rgen izquierdo 1"});
    EXPECT_EQ(Tag(0), "<Z S0 M0 l38 >");
    EXPECT_EQ(Tag(1), "<Z S0 M0 l38 >");
    Undo().UndoLast();
    EXPECT_EQ(Markup(), before);

    // After a step of another command the unit change stays in that step.
    Load("<Z S0 >one<Z S0 >two");
    Undo().Clear();
    CaretAt(0, 3);
    Para().SetUnits(umMillimeters);
    Type("x");
    // Taken after both the unit change and the typing, so undoing the margin must bring back the
    // text with its new unit, not the loaded one.
    const std::string typed = Markup();
    Para().SetLeftMargin(10);
    Undo().UndoLast();
    EXPECT_EQ(Markup(), typed);
}

TEST_F(ParaFormatTest, AStyleMadeFromAParagraphIsAppliedToOthers)
{
    Load("<Z S0 A2 l20 t6 >model <Y y1 >text<Z S0 >plain <Y cA04020 >red<Z S0 >other");
    Undo().Clear();
    const std::string before = Markup();
    CaretAt(0, 2);
    std::unique_ptr<TNXHoggetto> made = Para().NewStyleFromParagraph();
    ASSERT_NE(made, nullptr);
    // The new style is not yet in the book; until it is registered the caller owns it, and can
    // still set its font and name.
    EXPECT_FALSE(made->Registered());
    EXPECT_EQ(made->Type(), 17);
    Attr().StoreFontInStyle(*made);
    made->SetName("Cita");
    made->Register();
    ASSERT_TRUE(made->Registered());
    // Released only after the check that registration worked; if that check fails, the unique_ptr
    // still deletes the object.
    TNXHoggetto* cita = made.release(); // the book's now
    const TObjectRecord& r = cita->Rec();
    EXPECT_EQ(r.Get(RecStyle::Alignment), 2);
    EXPECT_EQ(r.Get(RecStyle::SpaceAbove), 6);
    EXPECT_EQ(r.Get(RecStyle::LeftMargin), 20);
    EXPECT_EQ(r.Get(RecStyle::Unit), 5);
    EXPECT_EQ(r.Get(RecStyle::FontName), "Arial");

    // Once: the paragraphs take the style and keep their characters' fonts.
    Select({1, 2}, {2, 1});
    Para().ApplyStyle("cita");
    const std::string citaTag = "<Z S" + std::to_string(cita->Index()) + " >";
    EXPECT_EQ(Tag(1), citaTag);
    EXPECT_EQ(Tag(2), citaTag);
    EXPECT_EQ(P(1).Lines().front()->indent, 20);
    EXPECT_EQ(P(1).Style().GetTopMargin(), 6);
    // The markup writes the colour's bytes in the opposite order to the Color field: cA04020 reads
    // back as 0x2040A0. Character 7 lies in "red".
    EXPECT_EQ(FontAt(1, 7).Color, 0x2040A0u);
    CaretAt(1, 1);
    EXPECT_EQ(Para().GetStyleName(), "Cita");
    EXPECT_EQ(Para().GetAlignment(), 2);
    // Again: their own fonts go too.
    Select({1, 2}, {2, 1});
    Para().ApplyStyle("Cita");
    EXPECT_NE(FontAt(1, 7).Color, 0x2040A0u);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Estilo cita", "Estilo Cita"}));
    UndoAll();
    EXPECT_EQ(Markup(), before);
}

// The paragraph has style 0 from the start, so the first application already removes its character
// fonts, unlike a change to a different style, which keeps them.
TEST_F(ParaFormatTest, ApplyingTheParagraphsStyleRemovesItsRunsAndOverrides)
{
    Load("<Z S0 A1 l5 >some <Y y1 >bold<Y c2040A0 > and red");
    Undo().Clear();
    const std::string before = Markup();
    CaretAt(0, 0);
    Para().ApplyStyle("Normal");
    // A negative fontRun means that the character has no font run of its own and follows the
    // style.
    for (const TNXHcharRec& rec : P(0).Records())
        EXPECT_LT(rec.fontRun, 0);
    EXPECT_EQ(Markup(), "<Z S0 >some bold and red");
    Undo().UndoLast();
    EXPECT_EQ(Markup(), before);
}

TEST_F(ParaFormatTest, RebuildsMeasureTheCharactersAgain)
{
    // Leaving justified alignment gives spread blanks their own width back.
    Load("<Z S0 A3 >aa bb cc dd ee ff gg hh ii jj kk ll mm nn");
    CaretAt(0, 0);
    // Counts the characters drawn at a width other than their own, which here are the blanks
    // stretched by justifying.
    const auto spread = [this] {
        int n = 0;
        for (const TNXHcharRec& rec : P(0).Records())
            n += rec.drawnWidth != rec.width;
        return n;
    };
    // These two checks make sure that the text wrapped and blanks were really spread; otherwise
    // the zero expected afterwards would prove nothing.
    ASSERT_GT(P(0).Lines().size(), 1u);
    ASSERT_GT(spread(), 0);
    Para().SetAlignment(0);
    EXPECT_EQ(spread(), 0);

    // A link's characters are measured in the links' new style and size.
    Load("<Z S0 >ab<$01000005>link<%>cd");
    CaretAt(0, 0);
    Para().SetLinkStyle(1);
    // Record 3 is the "i" of "link" and record 0 the "a" before it, so each pair of checks
    // compares a link character with plain text that must keep its size.
    EXPECT_EQ(P(0).Records()[3].width, 8); // bold
    EXPECT_EQ(P(0).Records()[0].width, 7);
    Para().SetLinkSize(20);
    EXPECT_EQ(P(0).Records()[3].height, 40);
    EXPECT_EQ(P(0).Records()[0].height, 20);
}

TEST_F(ParaFormatTest, ARangeThroughATableKeepsTheTableAndItsCells)
{
    TNXHoggetto* table = NewEmbedded(TOggettiHel::tabellaHtml);
    // The text up to each <T> goes into the table's cells, so the box itself has three paragraphs
    // and "after" is number 2.
    Load("<Z S0 >before<Z S0 >" + Placeholder(table) + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >after");
    auto* cells = dynamic_cast<CellTable*>(table->Control());
    ASSERT_NE(cells, nullptr);
    // Kept to show after the undo that the page still finds the same table under the same number.
    const int tableNumber = table->GetControlNumber();
    Undo().Clear();
    const std::string before = Markup();
    Select({0, 2}, {2, 2});
    Para().ApplyStyle("Titulo");
    EXPECT_EQ(P(1).ObjectOf(0), table);
    EXPECT_EQ(Tag(1), HeadingTag());
    Para().SetRightMargin(9);
    UndoAll();
    EXPECT_EQ(Markup(), before);
    EXPECT_EQ(page.GetIndexedControlObject(tableNumber), table);
    // Read through the pointer taken before the commands, so the table's control has to survive
    // them and their undoing.
    EXPECT_EQ(cells->cells[0]->Model().Paragraph(0).text, "a1");
}

TEST_F(ParaFormatTest, GettersReadTheCaretsParagraphInItsUnit)
{
    // The S that opens the tag is the style number, while the later S12 is the link size.
    // Distances are stored in pixels and returned in millimetres because of M1: 38 gives 10.05, 76
    // gives 20.11.
    Load("<Z S0 >plain<Z S0 A3 N10 M1 L38 I-19 l76 r19 t38 b19 C00FF00 S12 Y5 >formatted");
    CaretAt(1, 4);
    ASSERT_FALSE(Para().NoCurrentParagraph());
    EXPECT_EQ(Para().GetAlignment(), 3);
    EXPECT_EQ(Para().GetNumbering(), 10);
    EXPECT_EQ(Para().GetUnits(), 1);
    EXPECT_NEAR(Para().GetLineHeight(), 10.05, 0.01);
    EXPECT_NEAR(Para().GetFirstIndent(), -5.03, 0.01);
    EXPECT_NEAR(Para().GetLeftMargin(), 20.11, 0.01);
    EXPECT_NEAR(Para().GetRightMargin(), 5.03, 0.01);
    EXPECT_NEAR(Para().GetTopMargin(), 10.05, 0.01);
    EXPECT_NEAR(Para().GetBottomMargin(), 5.03, 0.01);
    EXPECT_EQ(Para().GetLinkColor(), 0x00FF00u);
    EXPECT_EQ(Para().GetLinkSize(), 12);
    EXPECT_EQ(Para().GetLinkStyle(), 5);
    EXPECT_EQ(Para().GetStyleName(), "Normal");
    CaretAt(0, 1);
    EXPECT_EQ(Para().GetAlignment(), 0);
    EXPECT_EQ(Para().GetLinkSize(), -1);
    // The text has only paragraphs 0 and 1, so the caret is on no paragraph; the getters must then
    // answer zero instead of failing.
    CaretAt(3, 0);
    EXPECT_TRUE(Para().NoCurrentParagraph());
    EXPECT_EQ(Para().GetFirstIndent(), 0);
    // Inside an update the box hands out no command object.
    TBoxUpdate update(Model());
    EXPECT_EQ(box->GetParaAttributes(), nullptr);
}

TEST_F(ParaFormatTest, AssignCopiesAnotherBoxsParagraphFormat)
{
    Load("<Z S0 A2 N6 M1 L38 I-38 l57 t8 C00FF00 Y1 >source");
    CaretAt(0, 1);
    // From here on box is the target, and Load, Select, Para and Markup all work on it. The source
    // keeps the caret set above, which decides the paragraph that is copied.
    TNXHbox* source = box;
    box = new TNXHbox(&page, &book, &measurer);
    box->SetPage(&page);
    box->Model().SetBounds(0, 0, 200, 10);
    Load("<Z S0 >target<Z S0 >text");
    Undo().Clear();
    const std::string before = Markup();
    Select({0, 1}, {1, 1});
    Para().Assign(*source->GetParaAttributes());
    EXPECT_EQ(Tag(0), "<Z S0 A2 N6 M1 L38 I-38 l57 t8 C00FF00 Y1 >");
    EXPECT_EQ(Tag(1), Tag(0));
    // Only the commands that changed something recorded a step.
    std::string green;
    GetColorName(0x00FF00, green);
    // The values are in millimetres, so the unit was copied before them. Numbering comes before
    // the left margin, as it would otherwise add its 38 pixels to the 57 copied. It also sets the
    // first indent to -38, which is why that has no step; the other margins and the link size are
    // equal in both boxes.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Centro", "Enumeraci\xF3n 6",
                                                    "Altura del rengl\xF3n 10.0541667938232",
                                                    "M\xE1rgen izquierdo 15.0812501907349",
                                                    "M\xE1rgen superior 2.11666655540466", "Color del enlace " + green,
                                                    "Estilo del enlace Grassetto "}));
    UndoAll();
    EXPECT_EQ(Markup(), before);
}

TEST_F(ParaFormatTest, TypingAfterACommandStartsAStepOfItsOwn)
{
    Load("<Z S0 >text");
    Undo().Clear();
    CaretAt(0, 4);
    Type("ab");
    Para().SetAlignment(2);
    Type("c");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Inserci\xF3n del texto ", "Centro", "Inserci\xF3n del texto "}));
    // Only the "c" goes: had it joined the step of "ab", the undo would have to reach back across
    // the alignment change.
    Undo().UndoLast();
    EXPECT_EQ(Markup(), "<Z S0 A2 >textab");
}

} // namespace paraFormatTest
