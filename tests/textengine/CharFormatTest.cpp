// The character formatting commands: exactly the selected characters take
// the new value (runs are split at both ends where needed), the style bits
// change relative to each run's own, each command is one undo step that
// gives the markup back byte for byte, a command that changes nothing
// records nothing, and without a selection the values wait for the next
// typed character.
#include "EditFixture.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "platform/Font.h"
#include "textengine/u3MyFont.h"

#include <functional>
#include <gtest/gtest.h>

namespace charFormatTest {

using namespace edittest;

namespace {

const uint32_t kRed = 0x2040A0; // not the links' colour
// The captions are Latin-1 bytes written as hex escapes. An escape takes in any hex digits that
// follow it, so it may stand directly before the n here, but a letter from a to f would need the
// literal split in two.
const char* const kTyping = "Inserci\xF3n del texto ";

// The helpers look at the font each character ends up with, not at the runs or the markup, so two
// neighbouring runs with equal values read the same as one. RunsHeld is there for the tests that
// care how the runs are cut.
class CharFormatTest : public EditTest {
protected:
    // One letter per character of a paragraph: 'x' where the test holds,
    // '.' where it does not.
    std::string Marks(int paragraph, const std::function<bool(const TMyFont&)>& test)
    {
        // The result has exactly TextLength() marks, so a failed comparison also shows a paragraph
        // whose text grew or shrank.
        std::string out;
        for (int i = 0; i < P(paragraph).TextLength(); ++i)
            out += test(FontAt(paragraph, i)) ? 'x' : '.';
        return out;
    }
    std::string Red(int paragraph)
    {
        return Marks(paragraph, [](const TMyFont& f) { return f.Color == kRed; });
    }
    std::string Bold(int paragraph)
    {
        return Marks(paragraph, [](const TMyFont& f) { return f.Style.Contains(fsBold); });
    }
    std::string Italic(int paragraph)
    {
        return Marks(paragraph, [](const TMyFont& f) { return f.Style.Contains(fsItalic); });
    }
    // Counts the records where a run starts; a negative fontRun means that the character goes on
    // with the font before it. Text in the paragraph's own font from its start holds no run, so
    // ten plain characters with 2 to 5 coloured give two: one at 2 for the colour and one at 5 to
    // go back.
    int RunsHeld(int paragraph)
    {
        int n = 0;
        for (const TNXHcharRec& r : P(paragraph).Records())
            n += r.fontRun >= 0;
        return n;
    }
    // Goes back to the last Undo().Clear(), so a test that compares the markup afterwards must
    // take its copy at that same point.
    void UndoAll()
    {
        while (Undo().CanUndo())
            Undo().UndoLast();
    }
};

} // namespace

// Selections are half open and count from zero: {0, 4} to {0, 7} takes characters 4, 5 and 6. The
// table puts the two ends inside a run, at the paragraph's edges, across several runs and in
// different paragraphs, because each needs its own splitting.
TEST_F(CharFormatTest, ColourChangesExactlyTheSelectedCharacters)
{
    struct Case {
        const char* name;
        const char* markup;
        TNXHcharPos from, to;
        // One string for each paragraph of the markup, in order; a case with fewer strings than
        // paragraphs would be read past its end.
        std::vector<std::string> red;
    };
    const Case cases[] = {
        {"middle of one run", "<Z S0 >abc<Y y1 >defghij<Y >kl", {0, 4}, {0, 7}, {"....xxx.....", }},
        {"middle of the paragraph's own font", "<Z S0 >abcdefgh", {0, 2}, {0, 5}, {"..xxx..."}},
        {"from the start", "<Z S0 >abcdefgh", {0, 0}, {0, 3}, {"xxx....."}},
        {"to the end", "<Z S0 >abcdefgh", {0, 5}, {0, 8}, {".....xxx"}},
        {"across runs", "<Z S0 >ab<Y y1 >cd<Y y2 >ef<Y >gh", {0, 1}, {0, 7}, {".xxxxxx."}},
        {"across paragraphs", "<Z S0 >abcd<Z S0 >ef<Y y1 >gh<Z S0 >ij<Y y2 >kl", {0, 2}, {2, 3},
         {"..xx", "xxxx", "xxx."}},
    };
    for (const Case& c : cases) {
        Load(c.markup);
        // Empties the history after loading, so that the captions and the undoing below concern
        // this case's command alone.
        Undo().Clear();
        // The bold marks from before the command must still hold after it: a run split for the
        // colour has to copy the rest of the font it was cut from.
        std::vector<std::string> bold;
        for (int k = 0; k < Model().ParagraphCount(); ++k)
            bold.push_back(Bold(k));
        const std::string before = Markup();
        Select(c.from, c.to);
        Attr().SetColor(kRed);
        for (int k = 0; k < Model().ParagraphCount(); ++k) {
            EXPECT_EQ(Red(k), c.red[static_cast<size_t>(k)]) << c.name << " paragraph " << k;
            EXPECT_EQ(Bold(k), bold[static_cast<size_t>(k)]) << c.name << " paragraph " << k;
        }
        // One caption even for the case with three paragraphs: the command groups its changes into
        // a single step.
        EXPECT_EQ(Captions(), std::vector<std::string>{"Aplicar el color "}) << c.name;
        // Each update the command opens on the model must be closed again, or the count would stay
        // above zero.
        EXPECT_EQ(Model().UpdateCount(), 0) << c.name;
        UndoAll();
        EXPECT_EQ(Markup(), before) << c.name;
    }
}

TEST_F(CharFormatTest, ColouringAWordsMiddleLeavesThreeRuns)
{
    Load("<Z S0 >one <Y y1 >bolded<Y > text");
    Select({0, 5}, {0, 8});
    Attr().SetColor(kRed);
    EXPECT_EQ(Red(0), ".....xxx.......");
    EXPECT_EQ(Bold(0), "....xxxxxx.....");
    // Runs start at 4, 5, 8 and 10. The one at 8 has to repeat the bold font, since without it the
    // red would run on to the end of the word.
    EXPECT_EQ(RunsHeld(0), 4); // the bold run, the red one, the bold after it, the plain text
}

TEST_F(CharFormatTest, NoRunIsAddedWhereTheValueIsAlreadyThere)
{
    Load("<Z S0 >abcdefghij");
    Select({0, 2}, {0, 5});
    Attr().SetColor(kRed); // c d e red
    // Runs at 2 and 5. The steps below build on this state, so the test stops here if it is not
    // reached.
    ASSERT_EQ(RunsHeld(0), 2);
    // The first selected character is red already: no new run at the start.
    Select({0, 4}, {0, 7});
    Attr().SetColor(kRed);
    EXPECT_EQ(Red(0), "..xxxxx...");
    // Character 4 was red from the first command, so the second one, which starts there, leaves it
    // without a run of its own.
    EXPECT_LT(P(0).Records()[4].fontRun, 0);
    // The character after the selection is red already: none at the end.
    Load("<Z S0 >abcdefghij");
    Select({0, 5}, {0, 8});
    Attr().SetColor(kRed);
    Select({0, 1}, {0, 5});
    Attr().SetColor(kRed);
    EXPECT_EQ(Red(0), ".xxxxxxx..");
    // Red covers 1 to 7 in one stretch but is held by two runs, and the third brings back the
    // plain font at 8. Neighbouring runs that come to have equal values are therefore not joined.
    EXPECT_EQ(RunsHeld(0), 3);
}

// A paragraph whose beginning is selected gets the new value in its style, not just in its
// characters. The first one is selected from its third letter on, so its style stays as it was.
TEST_F(CharFormatTest, BoldOverThreeParagraphsChangesTheLaterParagraphStyles)
{
    Load("<Z S0 >first<Z S0 >middle<Z S0 >last one");
    Select({0, 2}, {2, 4});
    Attr().SetStyle(1);
    EXPECT_EQ(Bold(0), "..xxx");
    EXPECT_EQ(Bold(1), "xxxxxx");
    // The last paragraph's style turns bold although the selection ends at 4; the letters after
    // that must still look plain, so they need a font of their own against the changed style.
    EXPECT_EQ(Bold(2), "xxxx....");
    EXPECT_FALSE(P(0).Style().GetStyle().Contains(fsBold));
    EXPECT_TRUE(P(1).Style().GetStyle().Contains(fsBold));
    EXPECT_TRUE(P(2).Style().GetStyle().Contains(fsBold));
    EXPECT_EQ(Captions(), std::vector<std::string>{"Aplicar el estilo de tipo: Grassetto "});
}

// The first argument holds the bits to switch on, the second those to switch off; 1 is bold and 2
// is italic. Bits named in neither stay as each run has them, where SetStyle would give the whole
// selection one value.
TEST_F(CharFormatTest, ChangeStyleSwitchesBitsKeepingEachRunsOthers)
{
    Load("<Z S0 >ab<Y y2 >cdef<Y y3 >gh<Y >ij");
    Select({0, 1}, {0, 9});
    Attr().ChangeStyle(1, 0);
    // Characters 1 to 8 gain bold, while the italic of c to h stays: the y2 run goes from 2 to 3
    // and the y3 run is unchanged.
    EXPECT_EQ(Bold(0), ".xxxxxxxx.");
    EXPECT_EQ(Italic(0), "..xxxxxx..");
    Select({0, 3}, {0, 7});
    Attr().ChangeStyle(0, 2);
    EXPECT_EQ(Bold(0), ".xxxxxxxx.");
    // Taking italic off 3 to 6 cuts into both italic runs, leaving c at 2 and h at 7 italic on
    // either side.
    EXPECT_EQ(Italic(0), "..x....x..");
    // Unlike SetStyle, ChangeStyle names no style in its caption.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Aplicar el estilo de tipo: ", "Aplicar el estilo de tipo: "}));
}

// Runs each command over the same two paragraphs, from inside the first to inside the second. The
// second carries an alignment of its own, so the comparison after undoing also covers a paragraph
// attribute.
TEST_F(CharFormatTest, EachCommandIsOneStepUndoneByteForByte)
{
    struct Case {
        const char* name;
        std::function<void(TNXHTextAttributes&)> command;
        std::string caption;
        // Must be false for the loaded text, or the characters outside the selection would be
        // marked as changed too.
        std::function<bool(const TMyFont&)> changed;
    };
    const Case cases[] = {
        {"colour", [](TNXHTextAttributes& a) { a.SetColor(kRed); }, "Aplicar el color ",
         [](const TMyFont& f) { return f.Color == kRed; }},
        {"font name", [](TNXHTextAttributes& a) { a.SetFontName("Courier"); }, "Aplicar la fuente Courier",
         [](const TMyFont& f) { return f.Name == "Courier"; }},
        {"size", [](TNXHTextAttributes& a) { a.SetSize(14); }, "Aplicar el tama\xF1o de la fuente de tipo 14",
         [](const TMyFont& f) { return f.Size == 14; }},
        {"style", [](TNXHTextAttributes& a) { a.SetStyle(3); }, "Aplicar el estilo de tipo: Italico Grassetto ",
         [](const TMyFont& f) { return f.Style.Bits() == 3; }},
        {"superscript", [](TNXHTextAttributes& a) { a.SetPosition(2); }, "Aplicar la fuente Superscript",
         [](const TMyFont& f) { return f.Position == 2; }},
        {"subscript", [](TNXHTextAttributes& a) { a.SetPosition(1); }, "Aplicar la fuente Subscript",
         [](const TMyFont& f) { return f.Position == 1; }},
    };
    for (const Case& c : cases) {
        Load("<Z S0 >one <Y y1 >bold<Y > text<Z S0 A2 >second line");
        Undo().Clear();
        const std::string before = Markup();
        Select({0, 2}, {1, 3});
        c.command(Attr());
        EXPECT_EQ(Captions(), std::vector<std::string>{c.caption}) << c.name;
        EXPECT_EQ(Marks(0, c.changed), "..xxxxxxxxxxx") << c.name;
        EXPECT_EQ(Marks(1, c.changed), "xxx........") << c.name;
        EXPECT_EQ(Model().UpdateCount(), 0) << c.name;
        UndoAll();
        EXPECT_EQ(Markup(), before) << c.name;
    }
}

// The selection is exactly the bold run. One character more would bring in plain text, and
// SetStyle(1) would then have something to change.
TEST_F(CharFormatTest, ACommandThatChangesNothingRecordsNothing)
{
    Load("<Z S0 >ab<Y y1 >cdef<Y >gh");
    Undo().Clear();
    const std::string before = Markup();
    Select({0, 2}, {0, 6});
    Attr().SetStyle(1);
    // Switches on a bit that is set already and switches off one that no selected character has,
    // so the resulting style is the old one.
    Attr().ChangeStyle(1, 4);
    Attr().SetColor(FontAt(0, 3).Color);
    Select({0, 2}, {0, 6});
    Attr().SetSize(FontAt(0, 3).Size);
    EXPECT_FALSE(Undo().CanUndo());
    EXPECT_EQ(Markup(), before);
}

// With nothing selected a command has no text to change: it keeps its value and a flag that says
// it is set, and leaves the history alone until a character is typed.
TEST_F(CharFormatTest, PendingValuesGoToTheNextTypedCharacterOnly)
{
    Load("<Z S0 >abcd");
    Undo().Clear();
    CaretAt(0, 2);
    Attr().SetColor(kRed);
    Attr().SetSize(14);
    EXPECT_TRUE(Attr().pendingColorSet);
    EXPECT_TRUE(Attr().pendingSizeSet);
    EXPECT_FALSE(Undo().CanUndo());
    Type("X");
    EXPECT_EQ(P(0).text, "abXcd");
    EXPECT_EQ(Red(0), "..x..");
    EXPECT_EQ(Marks(0, [](const TMyFont& f) { return f.Size == 14; }), "..x..");
    // The pending colour and size go in with the typed character, so one undo step takes back the
    // letter and its look together.
    EXPECT_EQ(Captions(), std::vector<std::string>{kTyping});
}

TEST_F(CharFormatTest, ChangeStyleAtTheCaretTogglesThePendingBits)
{
    Load("<Z S0 >ab<Y y2 >cd");
    CaretAt(0, 3); // after an italic character
    Attr().ChangeStyle(1, 0);
    // The caret stands after c, whose style is 2; adding bold gives 3.
    EXPECT_EQ(Attr().GetStyle(), 3);
    Attr().ChangeStyle(0, 1);
    // The second call starts from the pending 3, not from the text's 2. Taking bold off again
    // leaves 2, which shows that the first change was kept.
    EXPECT_EQ(Attr().GetStyle(), 2);
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(CharFormatTest, QueriesReadThePendingValueElseTheFirstSelectedCharacter)
{
    Load("<Z S0 >ab<Y s14 y1 >cd<Y s9 y2 >ef");
    Select({0, 2}, {0, 6}); // bold 14 then italic 9
    EXPECT_EQ(Attr().GetStyle(), 1);
    EXPECT_EQ(Attr().GetSize(), 14);
    // Now d comes first, still bold and 14, and e follows in italic 9.
    Select({0, 3}, {0, 5});
    Attr().pendingFontName = "Courier";
    // The flag decides whether the pending value counts, so the two must be set together. The size
    // has no pending value here and still comes from the text.
    Attr().pendingFontNameSet = true;
    EXPECT_EQ(Attr().GetFontName(), "Courier");
    EXPECT_EQ(Attr().GetSize(), 14);
    // Without a selection the queries read the character before the caret, here e.
    CaretAt(0, 5); // after an italic character
    Attr().ClearPending();
    EXPECT_EQ(Attr().GetStyle(), 2);
    EXPECT_EQ(Attr().GetSize(), 9);
}

TEST_F(CharFormatTest, SetLinkWritesTheIdIntoEverySelectedRecord)
{
    Load("<Z S0 >abcd<Z S0 >efgh");
    Undo().Clear();
    const std::string before = Markup();
    auto* target = book.NewObject(TOggettiHel::internetLink);
    CaretAt(0, 1);
    Attr().SetLink(target);
    // A link needs characters to sit on, so a bare caret brings a warning and changes nothing; the
    // colour and size commands would keep a pending value instead.
    EXPECT_EQ(messages.warnings, std::vector<std::string>{"Selection must exists!"});
    EXPECT_FALSE(Undo().CanUndo());

    Select({0, 2}, {1, 2});
    Attr().SetLink(target);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Inserte el enlace "});
    // The characters' links (the markup keeps none on a closing record).
    std::string linked;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < P(k).TextLength(); ++i)
            linked += P(k).Records()[static_cast<size_t>(i)].linkId == target->GetId() ? 'x' : '.';
    // The two literals join into one string, with one part for each paragraph.
    EXPECT_EQ(linked, "..xx" "xx..");
    Select({0, 3}, {1, 1});
    // A null target takes the link off, writing -1 as the id. Selecting d and e cuts into the link
    // on both sides of the paragraph break, and c and f keep theirs.
    Attr().SetLink(nullptr);
    linked.clear();
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < P(k).TextLength(); ++i)
            linked += P(k).Records()[static_cast<size_t>(i)].linkId == -1 ? '.' : 'x';
    EXPECT_EQ(linked, "..x." ".x..");
    UndoAll();
    EXPECT_EQ(Markup(), before);
}

TEST_F(CharFormatTest, DiffersFromStyleComparesTheCurrentFontAndTheParagraphsOverrides)
{
    Load("<Z S0 >plain<Z S0 A2 >centred");
    CaretAt(0, 2);
    // The name is found whatever its case: the style is called Normal below.
    EXPECT_FALSE(Attr().DiffersFromStyle("normal"));
    // A name that no style has counts as different.
    EXPECT_TRUE(Attr().DiffersFromStyle("No such style"));
    // At a caret this sets just a pending size, which is enough to make the current font differ.
    Attr().SetSize(12);
    EXPECT_TRUE(Attr().DiffersFromStyle("Normal"));
    CaretAt(1, 2); // the font matches, the alignment is the paragraph's own
    EXPECT_TRUE(Attr().DiffersFromStyle("Normal"));
}

// The run sets no font name, so the one stored comes from the paragraph's font. VerticalPos reads
// 0 although the run is marked p2.
TEST_F(CharFormatTest, StoreFontInStyleWritesTheCurrentFont)
{
    Load("<Z S0 >ab<Y s14 y1 p2 >cd");
    Select({0, 2}, {0, 4});
    TNXHoggetto* entry = book.NewObject(TOggettiHel::stileParagrafo);
    Attr().StoreFontInStyle(*entry);
    const TObjectRecord& r = entry->Rec();
    EXPECT_EQ(r.Get(RecStyle::FontName), "Arial");
    EXPECT_EQ(r.Get(RecStyle::FontSize), 14);
    EXPECT_EQ(r.Get(RecStyle::FontStyle), 1);
    EXPECT_EQ(r.Get(RecStyle::VerticalPos), 0);
}

TEST_F(CharFormatTest, FontsAssignThroughTheCommandsAndOtherSourcesAreRefused)
{
    Load("<Z S0 >ab<Y s14 y1 >cd<Y >ef");
    Undo().Clear();
    const std::string before = Markup();

    // The selection's attributes read into both kinds of font.
    Select({0, 2}, {0, 4});
    TMyFont mine;
    Attr().AssignTo(mine);
    EXPECT_EQ(mine.Size, 14);
    EXPECT_EQ(mine.Style.Bits(), 1);
    TFont plain;
    Attr().AssignTo(plain);
    EXPECT_EQ(plain.Size, 14);
    EXPECT_EQ(plain.Name, mine.Name);

    // A font assigned to a selection: each value through its own command,
    // each its own undo step, all undone byte for byte.
    TMyFont look;
    look.Name = "Courier";
    look.Size = 20;
    look.Color = kRed;
    look.Style = TFontStyles::FromBits(2);
    look.Position = 2;
    Select({0, 0}, {0, 6});
    Attr().Assign(look);
    // Five values differ from the text's, namely name, size, colour, style and position, and each
    // is recorded on its own.
    EXPECT_EQ(Captions().size(), 5u);
    for (int i = 0; i < 6; ++i) {
        const TMyFont& f = FontAt(0, i);
        EXPECT_EQ(f.Name, "Courier") << i;
        EXPECT_EQ(f.Size, 20) << i;
        EXPECT_EQ(f.Color, kRed) << i;
        EXPECT_EQ(f.Style.Bits(), 2) << i;
        EXPECT_EQ(f.Position, 2) << i;
    }
    UndoAll();
    EXPECT_EQ(Markup(), before);

    // Assigning the attributes to themselves changes nothing; a source that
    // is not a font is refused before anything changes.
    Select({0, 0}, {0, 6});
    // The selection mixes plain and bold text, so writing back the values read from its first
    // character would flatten the bold run. Assigning to itself therefore has to do nothing.
    Attr().Assign(Attr());
    EXPECT_FALSE(Undo().CanUndo());
    // A persistent object that is neither kind of font, to be refused both as a source and as a
    // target.
    struct NotAFont : TPersistent {
        std::string ClassName() const override { return "NotAFont"; }
    } other;
    EXPECT_THROW(Attr().Assign(other), EConvertError);
    EXPECT_THROW(Attr().AssignTo(other), EConvertError);
    EXPECT_FALSE(Undo().CanUndo());
    EXPECT_EQ(Markup(), before);
}

} // namespace charFormatTest
