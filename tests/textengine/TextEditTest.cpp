// The text commands on a laid-out box: typing, deleting, replacing,
// breaking paragraphs, inserting objects, linked paragraphs and an index,
// and what each leaves in the paragraphs, their runs, links and objects.
#include "EditFixture.h"

#include "book/uNXHoggetto.h"

#include <gtest/gtest.h>

namespace textEditTest {

using namespace edittest;

namespace {

// Two cells, each a paragraph closed by its own mark. The text has to follow the table's
// placeholder directly, and it does not show up among the box's paragraphs when Texts is read.
std::string Cells() { return "<Z S0 >a1<T><Z S0 >b1<T>"; }

bool Bold(const TMyFont& f) { return f.Style.Contains(fsBold); }

} // namespace

TEST_F(EditTest, TheBoxHandsOutItsCommandsOnlyOutsideAnUpdate)
{
    EXPECT_NE(box->GetTextAttributes(), nullptr);
    // While an update is open the box answers with null, so a caller has to check the pointer
    // before using it.
    box->BeginUpdate();
    EXPECT_EQ(box->GetTextAttributes(), nullptr);
    box->EndUpdate();
    EXPECT_EQ(&box->GetTextAttributes()->Box(), box);
}

TEST_F(EditTest, GetFontAtReadsAroundTheCaretAndTheSelection)
{
    // Four characters with telling looks: a and d are plain at size 10, b is bold at 10, c is
    // plain at 20. Size and weight together show which one was read.
    Load("<Z S0 >a<Y y1 >b<Y s20 >c<Y >d");
    struct Case {
        int place;
        bool bold;
        int size;
    };
    CaretAt(0, 2);
    // With the caret between b and c, place 0 gives the character before it, bold b, and place 1
    // the one after it, c at size 20.
    for (const Case& c : {Case{0, true, 10}, Case{1, false, 20}, Case{2, false, 10}}) {
        // Starts at a value that is not the answer, so the -1 for no link must have been written
        // by the call.
        int32_t link = 5;
        ASSERT_EQ(Attr().GetFontAt(font, link, c.place), &P(0)) << c.place;
        EXPECT_EQ(Bold(font), c.bold) << c.place;
        EXPECT_EQ(font.Size, c.size) << c.place;
        EXPECT_EQ(link, -1);
    }
    Select({0, 1}, {0, 3});
    // With bc selected, place 4 reads the first selected character and place 6 the last. Places 3
    // and 5 give the plain look of the characters outside the selection.
    for (const Case& c : {Case{3, false, 10}, Case{4, true, 10}, Case{5, false, 10}, Case{6, false, 20}}) {
        int32_t link = 5;
        ASSERT_EQ(Attr().GetFontAt(font, link, c.place), &P(0)) << c.place;
        EXPECT_EQ(Bold(font), c.bold) << c.place;
        EXPECT_EQ(font.Size, c.size) << c.place;
    }
    EXPECT_EQ(Attr().GetSelectionText(), "bc");
    int32_t link = 5;
    // A place with no meaning gives null and leaves the link argument as it was, so the caller
    // must look at the result first.
    EXPECT_EQ(Attr().GetFontAt(font, link, 7), nullptr);
    EXPECT_EQ(link, 5);
}

TEST_F(EditTest, SelectionTextJoinsTheParagraphsWithNothingBetween)
{
    Load("<Z S0 >one<Z S0 >two<Z S0 >three");
    // Takes "ne" from the first paragraph, all of "two" and "th" from the third, with no separator
    // between them.
    Select({0, 1}, {2, 2});
    EXPECT_EQ(Attr().GetSelectionText(), "netwoth");
    CaretAt(1, 1);
    EXPECT_EQ(Attr().GetSelectionText(), "");
}

// --- typing

TEST_F(EditTest, TypedCharactersEnterAtTheCaretAndTakeTheLinkBeforeIt)
{
    struct Case {
        const char* before;
        int caret;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {"<Z S0 >ad", 1, "bc", "<Z S0 >abcd"},
        {"<Z S0 >", 0, "new", "<Z S0 >new"},
        // at the end of a link it goes on; at a paragraph start the first
        // character's link is taken
        {"<Z S0 ><$01000005>ab<%>cd", 2, "x", "<Z S0 ><$01000005>abx<%>cd"},
        {"<Z S0 ><$01000005>ab<%>", 0, "y", "<Z S0 ><$01000005>yab<%>"},
        {"<Z S0 >ab<$01000005>cd<%>", 2, "z", "<Z S0 >abz<$01000005>cd<%>"},
    };
    for (const Case& c : cases) {
        Load(c.before);
        CaretAt(0, c.caret);
        Type(c.typed);
        EXPECT_EQ(Markup(), c.after) << c.before;
        // The caret ends behind the typed text: starting at 1 and typing two characters leaves it
        // at 3.
        EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{0, c.caret + static_cast<int>(std::string(c.typed).size())}));
        // The records run one past the text. The last one closes the paragraph and has no
        // character's width, so it is skipped by its address.
        for (const TNXHcharRec& r : P(0).Records())
            if (&r != &P(0).Records().back()) {
                EXPECT_EQ(r.width, 7) << c.before;
                EXPECT_EQ(r.height, 20) << c.before;
            }
        EXPECT_TRUE(Attr().typing);
        // Each command has to close the updates it opened. A count left above zero would keep the
        // box from handing out its commands.
        EXPECT_EQ(Model().UpdateCount(), 0);
    }
}

TEST_F(EditTest, APendingColourGoesToTheTypedCharacterOnly)
{
    Load("<Z S0 >ab");
    CaretAt(0, 1);
    // A pending value waits for the next typed character. It needs its own flag beside it, because
    // colour 0 is a valid choice.
    Attr().pendingColor = 0x0000FF;
    Attr().pendingColorSet = true;
    Type("x");
    EXPECT_EQ(P(0).text, "axb");
    EXPECT_EQ(FontAt(0, 1).Color, 0x0000FFu);
    EXPECT_EQ(FontAt(0, 2).Color, 0u); // the character after keeps its font
    EXPECT_EQ(FontAt(0, 0).Color, 0u);
    // Typing used up the pending colour; otherwise every later character would start a new run.
    EXPECT_FALSE(Attr().AnyPending());
    // The next character continues the run in effect without a new one.
    CaretAt(0, 2);
    Attr().typing = true;
    // The run count is taken before typing: y must lengthen the run of x, sharing its colour, and
    // not add a run of its own.
    const size_t runs = P(0).FontRuns().size();
    Type("y");
    EXPECT_EQ(P(0).FontRuns().size(), runs);
    EXPECT_EQ(FontAt(0, 2).Color, 0x0000FFu);
}

TEST_F(EditTest, StraightQuotesBecomeTypographicWhenTheViewAsks)
{
    struct Case {
        const char* before;
        int caret;
        char typed;
        bool on;
        unsigned char got;
    };
    // In Windows-1252, 147 and 148 are the opening and closing double quotes, 145 and 146 the
    // single ones. An opening quote comes at the paragraph start, after a blank and after a
    // closing quote of the same kind; after a letter the closing one is used.
    const Case cases[] = {
        {"<Z S0 >", 0, '"', true, 147},       {"<Z S0 >a ", 2, '"', true, 147},
        {"<Z S0 >a", 1, '"', true, 148},      {"<Z S0 >\x94", 1, '"', true, 147},
        {"<Z S0 >", 0, '\'', true, 145},      {"<Z S0 >a", 1, '\'', true, 146},
        {"<Z S0 >\x92", 1, '\'', true, 145},  {"<Z S0 >a", 1, '"', false, '"'},
    };
    for (const Case& c : cases) {
        view.quotes = c.on;
        Load(c.before);
        CaretAt(0, c.caret);
        // The previous case left the typing state on; each case has to start without it.
        Attr().ClearFlags();
        Type(std::string(1, c.typed));
        // The cast matters where char is signed: 147 would otherwise be read as -109 and match
        // none of the expected codes.
        EXPECT_EQ(static_cast<unsigned char>(P(0).text[static_cast<size_t>(c.caret)]), c.got) << c.before;
    }
}

TEST_F(EditTest, NothingIsTypedBesideATable)
{
    TNXHoggetto* table = NewEmbedded(TOggettiHel::tabellaHtml);
    const std::string t = "<Z S0 >" + Placeholder(table) + Cells();
    Load(t + "<Z S0 >end");
    // The caret is in front of the table, inside the table's own paragraph. The typed character
    // gets a new paragraph before it, and the table moves from index 0 to 1.
    CaretAt(0, 0);
    Type("x");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x", " ", "end"}));
    EXPECT_TRUE(Model().IsTableParagraph(1));
    EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{0, 1}));

    // The same from the other side: position 1 is just behind the placeholder, so the new
    // paragraph opens after the table.
    CaretAt(1, 1);
    Attr().ClearFlags();
    Type("y");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x", " ", "y", "end"}));
    EXPECT_TRUE(Model().IsTableParagraph(1));
    EXPECT_EQ(P(1).Objects().size(), 1u);
    EXPECT_EQ(P(1).ObjectOf(0), table);
}

// --- deleting

TEST_F(EditTest, TheCharacterAfterADeletionKeepsItsFont)
{
    struct Case {
        int from, to;
        const char* text;
        int checked; // index of the first character after the deletion
    };
    // "ab" plain, "cdef" bold, "gh" plain
    const Case cases[] = {
        {3, 5, "abcfgh", 3}, // the middle of the bold run
        {1, 4, "aefgh", 1},  // the run started inside the deleted part
        {2, 6, "abgh", 2},   // the whole run
    };
    for (const Case& c : cases) {
        Load("<Z S0 >ab<Y y1 >cdef<Y >gh");
        // The bold run covers positions 2 to 5, so the first character behind the deletion is bold
        // when the selection ends before 6. Its font must survive even if the run's start was
        // deleted.
        const bool boldAfter = c.to < 6;
        Select({0, c.from}, {0, c.to});
        Attr().DeleteSelection();
        EXPECT_EQ(P(0).text, c.text);
        EXPECT_EQ(Bold(FontAt(0, c.checked)), boldAfter) << c.from;
        EXPECT_FALSE(Bold(FontAt(0, 0)));
        EXPECT_FALSE(Bold(FontAt(0, P(0).TextLength() - 1)));
    }
    EXPECT_EQ(Model().UpdateCount(), 0);
}

TEST_F(EditTest, DeletingAcrossParagraphsJoinsWhatIsLeft)
{
    Load("<Z S0 >one<Z S0 >two<Z S0 >three<Z S0 >four");
    const int32_t fourTop = P(3).top;
    // Leaves "o" of the first paragraph and "ree" of the third, which become one paragraph; the
    // second disappears.
    Select({0, 1}, {2, 2});
    Attr().DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"oree", "four"}));
    EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{0, 1}));
    EXPECT_FALSE(box->Selection().hasSelection);
    EXPECT_FALSE(Attr().deleting);
    // The paragraph below moved up by the two paragraphs removed.
    EXPECT_LT(P(1).top, fourTop);
    // Paragraphs are stacked without gaps: bottom is the last pixel row of one, and the next
    // begins one below it.
    EXPECT_EQ(P(1).top, P(0).bottom + 1);
    EXPECT_EQ(Model().UpdateCount(), 0);
}

TEST_F(EditTest, AnEmptiedFirstParagraphGivesWayToTheLastOnesStyle)
{
    Load("<Z S0 >one<Z S0 A2 >two");
    // Nothing remains of the first paragraph when the selection starts at its beginning, so the
    // joined one is centred like the second. In the case below a single "o" remains, and the first
    // keeps its left alignment.
    Select({0, 0}, {1, 1});
    Attr().DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"wo"}));
    EXPECT_EQ(P(0).Style().GetAlignment(), kAlignCenter);

    Load("<Z S0 >one<Z S0 A2 >two");
    Select({0, 1}, {1, 1});
    Attr().DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"owo"}));
    EXPECT_EQ(P(0).Style().GetAlignment(), kAlignLeft);
}

TEST_F(EditTest, TextBeforeATableIsNotJoinedWithIt)
{
    // A new table for each load: the last one went with its text.
    auto t = [&] { return "<Z S0 >" + Placeholder(NewEmbedded(TOggettiHel::tabellaHtml)) + Cells(); };
    Load("<Z S0 >text<Z S0 >middle" + t() + "<Z S0 >end");
    // The selection ends right before the table. An ordinary join would pull "te" into the table's
    // paragraph, which has to hold the table alone.
    Select({0, 2}, {2, 0});
    Attr().DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"te", " ", "end"}));
    EXPECT_TRUE(Model().IsTableParagraph(1));
    EXPECT_EQ(P(1).top, P(0).bottom + 1);

    // From the start of its paragraph the emptied paragraph goes.
    Load("<Z S0 >text<Z S0 >middle" + t() + "<Z S0 >end");
    Select({0, 0}, {2, 0});
    Attr().DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{" ", "end"}));
    EXPECT_TRUE(Model().IsTableParagraph(0));
}

TEST_F(EditTest, TextAfterATableIsNotJoinedWithIt)
{
    // From just after the table into the paragraphs after it: the table
    // keeps its paragraph alone, and the rest follows it.
    TNXHoggetto* table = NewEmbedded(TOggettiHel::tabellaHtml);
    Load("<Z S0 >text<Z S0 >" + Placeholder(table) + Cells() + "<Z S0 >middle<Z S0 >ending<Z S0 >last");
    // The height is noted to show that the untouched last paragraph was moved and not laid out at
    // another size.
    const int32_t lastHeight = P(4).bottom - P(4).top;
    // Starts just behind the table and ends inside "ending", so "middle" goes, "ing" stays and the
    // table is not part of the selection.
    Select({1, 1}, {3, 3});
    Attr().DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"text", " ", "ing", "last"}));
    EXPECT_TRUE(Model().IsTableParagraph(1));
    EXPECT_EQ(P(1).ObjectOf(0), table);
    EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{1, 1}));
    EXPECT_EQ(P(2).top, P(1).bottom + 1);
    EXPECT_EQ(P(3).top, P(2).bottom + 1);
    EXPECT_EQ(P(3).bottom - P(3).top, lastHeight);

    // Typing there opens a paragraph of its own after the table.
    Type("x");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"text", " ", "x", "ing", "last"}));
    EXPECT_TRUE(Model().IsTableParagraph(1));
}

TEST_F(EditTest, AJustifiedLineThatBecomesTheLastGetsItsBlanksBack)
{
    // 33 characters at 28 to the line: the first line is justified. After
    // the deletion the text is one line, the last, with plain blanks.
    Load("<Z S0 A3 >one two three four five six seven");
    ASSERT_EQ(P(0).Lines().size(), 2u);
    // Character 3 is the first blank. Justifying stretches the drawn width of blanks and leaves
    // the measured width alone.
    EXPECT_GT(P(0).Records()[3].drawnWidth, P(0).Records()[3].width);
    // Removes " four five six", positions 13 to 26. The 19 characters left fit on one line of 28.
    Select({0, 13}, {0, 27});
    Attr().DeleteSelection();
    EXPECT_EQ(P(0).text, "one two three seven");
    ASSERT_EQ(P(0).Lines().size(), 1u);
    for (size_t i = 0; i < P(0).text.size(); ++i)
        EXPECT_EQ(P(0).Records()[i].drawnWidth, P(0).Records()[i].width) << i;
    // The caret after the last character stands where the widths say.
    CaretAt(0, 19);
    // Every character is 7 wide, so the caret belongs at 133. Leftover stretched blanks would push
    // it further right.
    EXPECT_EQ(Model().PlaceOf({0, 19}).x, 19 * 7);
}

TEST_F(EditTest, DeletionFlagsAndMessages)
{
    Load("<Z S0 >abcdef<Z S0 >gh");
    Attr().typing = true;
    Attr().pendingSizeSet = true;
    CaretAt(0, 2);
    // Without a selection the command reports an error and changes no text, but it still ends
    // typing and drops the pending values.
    Attr().DeleteSelection();
    EXPECT_EQ(messages.errors, (std::vector<std::string>{"SelectionMustExists"}));
    EXPECT_FALSE(Attr().typing);
    EXPECT_FALSE(Attr().AnyPending());
    EXPECT_EQ(P(0).text, "abcdef");

    Select({0, 1}, {0, 2});
    Attr().DeleteSelection();
    EXPECT_TRUE(Attr().deleting);
    // A deletion inside one paragraph raised the flag, and one that joins two paragraphs takes it
    // down. Here "acde" is joined with "gh".
    Select({0, 4}, {1, 0});
    Attr().DeleteSelection();
    EXPECT_FALSE(Attr().deleting);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"acdegh"}));
}

TEST_F(EditTest, DeletingAnEmbeddedObjectFreesItsControl)
{
    TNXHoggetto* picture = NewEmbedded(TOggettiHel::immagineNew);
    Load("<Z S0 >a" + Placeholder(picture) + "b");
    // The number is read before the deletion, so the check afterwards does not have to touch the
    // picture.
    const int number = picture->GetControlNumber();
    ASSERT_EQ(page.GetIndexedControlObject(number), picture);
    Select({0, 1}, {0, 2});
    Attr().DeleteSelection();
    EXPECT_EQ(P(0).text, "ab");
    EXPECT_EQ(page.GetIndexedControlObject(number), nullptr);
    EXPECT_FALSE(Attr().deleting); // the caret stood on the object
}

// --- replacing

TEST_F(EditTest, ReplacingKeepsTheLeadingRecordsAndLinksTheRest)
{
    // Five characters by two: the first two keep their runs and links.
    Load("<Z S0 >x<Y y1 >a<$01000005>bcde<%><Y >y");
    // Five selected characters give way to two. P takes the place of the bold, unlinked a, and Q
    // that of b with its link; the records of the other three go.
    Select({0, 1}, {0, 6});
    Attr().ReplaceSelection("PQ");
    EXPECT_EQ(P(0).text, "xPQy");
    EXPECT_TRUE(Bold(FontAt(0, 1)));
    EXPECT_EQ(P(0).Records()[2].linkId, 0x01000005);
    EXPECT_FALSE(Bold(FontAt(0, 3)));
    EXPECT_EQ(P(0).Records()[3].linkId, -1);
    Select({0, 1}, {0, 3}); // FontAt moved it
    EXPECT_EQ(Attr().GetSelectionText(), "PQ");

    // Two by five: the three more take the last selected character's link.
    Load("<Z S0 >a<$01000005>bc<%>d");
    // Two selected characters give way to five, so three records have to be made. They carry the
    // link and the measured width like the others.
    Select({0, 1}, {0, 3});
    Attr().ReplaceSelection("12345");
    EXPECT_EQ(P(0).text, "a12345d");
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(P(0).Records()[static_cast<size_t>(i)].linkId, 0x01000005) << i;
        EXPECT_EQ(P(0).Records()[static_cast<size_t>(i)].width, 7) << i;
    }
    EXPECT_EQ(P(0).Records()[6].linkId, -1);
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{0, 1}));
    // The selection now covers the new text: it starts at 1 and ends at 1 + 5 = 6.
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{0, 6}));
    EXPECT_EQ(Markup(), "<Z S0 >a<$01000005>12345<%>d");
}

// Replacing or deleting part of a word keeps the rest of the word in the
// look it had; a format tag is written only where the look changes.
TEST_F(EditTest, ReplacingOrDeletingPartOfAWordWritesNoEmptyFormatTag)
{
    struct Case {
        const char* what;
        const char* markup;
        int from, to;
        const char* text; // nullptr: delete
        const char* expected;
    };
    // Positions 4 to 9 of the first text are "pagina", so the final s remains and follows the new
    // word. Where a selection crosses runs, the new text takes the look of its first character:
    // plain from b in the fourth case, bold from b in the fifth.
    const Case cases[] = {
        {"shorter, plain", "<Z S0 >las paginas del libro", 4, 10, "HOJA", "<Z S0 >las HOJAs del libro"},
        {"longer, plain", "<Z S0 >las paginas", 4, 10, "HOJAZOS", "<Z S0 >las HOJAZOSs"},
        {"shorter, in a bold run", "<Z S0 >las <Y y1 >paginas<Y > del", 4, 10, "HOJA", "<Z S0 >las <Y y1 >HOJAs<Y > del"},
        {"shorter, from plain into bold", "<Z S0 >ab<Y y1 >cdef<Y >g", 1, 4, "X", "<Z S0 >aX<Y y1 >ef<Y >g"},
        {"shorter, from bold into plain", "<Z S0 >a<Y y1 >bc<Y >defg", 1, 5, "X", "<Z S0 >a<Y y1 >X<Y >fg"},
        {"deleted, plain", "<Z S0 >las paginas", 6, 10, nullptr, "<Z S0 >las pas"},
        {"deleted, from plain into bold", "<Z S0 >ab<Y y1 >cdef<Y >g", 1, 4, nullptr, "<Z S0 >a<Y y1 >ef<Y >g"},
    };
    for (const Case& c : cases) {
        Load(c.markup);
        Select({0, c.from}, {0, c.to});
        if (c.text)
            Attr().ReplaceSelection(c.text);
        else
            Attr().DeleteSelection();
        EXPECT_EQ(Markup(), c.expected) << c.what;
        // Read back, every character has the look it had before writing.
        const std::string written = Markup();
        // The looks are collected before the text is loaded again, because loading replaces the
        // paragraph that FontAt reads.
        std::vector<bool> bold;
        for (int i = 0; i < P(0).TextLength(); ++i)
            bold.push_back(Bold(FontAt(0, i)));
        Load(written);
        for (int i = 0; i < P(0).TextLength(); ++i)
            EXPECT_EQ(Bold(FontAt(0, i)), bold[static_cast<size_t>(i)]) << c.what << " character " << i;
    }
}

TEST_F(EditTest, AReplacementAcrossParagraphsChangesNothing)
{
    Load("<Z S0 >one<Z S0 >two");
    const std::string before = Markup();
    Select({0, 1}, {1, 1});
    Attr().ReplaceSelection("x");
    EXPECT_EQ(Markup(), before);
    // The refusal arrives as an information, not as an error, and the selection stays as the user
    // made it.
    EXPECT_EQ(messages.infos,
              (std::vector<std::string>{"Funzione non disponibile per parole non comprese interamente in un paragrafo."}));
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{0, 1}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{1, 1}));
}

// --- paragraph breaks

TEST_F(EditTest, ABreakSplitsTextRunsAndObjects)
{
    TNXHoggetto* picture = NewEmbedded(TOggettiHel::immagineNew);
    Load("<Z S0 >ab<Y y1 >c" + Placeholder(picture) + "d");
    const int32_t top = P(0).top;
    // The caret is between the bold c and the picture, so the picture and d move to the new
    // paragraph.
    CaretAt(0, 3);
    Attr().typing = true;
    Attr().InsertParagraphBreak();
    EXPECT_FALSE(Attr().typing);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abc", " d"}));
    // The picture was character 3 and is character 0 now; its position must be counted from the
    // new paragraph's start.
    EXPECT_EQ(P(1).ObjectOf(0), picture);
    // The first paragraph may keep slots in its object list, but none may still point to the
    // picture, or two paragraphs would claim it.
    for (TNXHoggetto* o : P(0).Objects())
        EXPECT_EQ(o, nullptr);
    EXPECT_TRUE(Bold(FontAt(0, 2)));
    EXPECT_TRUE(Bold(FontAt(1, 1))); // the new paragraph's own font is the one at the caret
    EXPECT_EQ(P(0).top, top);
    EXPECT_EQ(P(1).top, P(0).bottom + 1);
    CaretAt(0, 0);
    // One record for each character and one that closes the paragraph: 3 + 1 here, and 2 + 1 for
    // the blank and d.
    EXPECT_EQ(P(0).Records().size(), 4u);
    EXPECT_EQ(P(1).Records().size(), 3u);

    Load("<Z S0 >ab");
    // A break at the very end makes an empty paragraph and puts the caret into it.
    CaretAt(0, 2);
    Attr().InsertParagraphBreak();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", ""}));
    EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{1, 0}));
    EXPECT_EQ(Model().UpdateCount(), 0);
}

// --- objects

TEST_F(EditTest, AnObjectEntersAsAOneCharacterPlaceholder)
{
    Load("<Z S0 >abcd");
    CaretAt(0, 2);
    TNXHoggetto* picture = NewEmbedded(TOggettiHel::immagineNew);
    // The second argument asks for the focus once the object is placed, and the object remembers
    // it.
    EXPECT_TRUE(Attr().InsertObject(picture, true));
    EXPECT_EQ(P(0).text, "ab cd");
    EXPECT_EQ(P(0).ObjectOf(2), picture);
    const TNXHcharRec& r = P(0).Records()[2];
    EXPECT_EQ(r.width, 30); // the control's extent
    EXPECT_EQ(r.height, 20);
    EXPECT_TRUE(picture->FocusWhenPlaced());
    EXPECT_NE(picture->Control(), nullptr);
    // The caret stays in front of the new object, unlike after typed text.
    EXPECT_EQ(box->Caret().GetPosition(), (TNXHcharPos{0, 2}));
}

TEST_F(EditTest, ATableGetsAnEmptyParagraphOfItsOwn)
{
    struct Case {
        int caret;
        std::vector<std::string> texts;
        int table;
    };
    // A break is made only where there is text on that side: in the middle the text is split in
    // two, while at the start or the end no empty paragraph is left beside the table.
    const Case cases[] = {
        {2, {"ab", " ", "cd"}, 1},
        {0, {" ", "abcd"}, 0},
        {4, {"abcd", " "}, 1},
    };
    for (const Case& c : cases) {
        Load("<Z S0 >abcd");
        CaretAt(0, c.caret);
        // The page lives on from case to case, so the mark has to be taken off before each
        // insertion to show that this one set it.
        page.modified = false;
        TNXHoggetto* table = NewEmbedded(TOggettiHel::tabellaHtml);
        EXPECT_TRUE(Attr().InsertObject(table, false));
        EXPECT_EQ(Texts(), c.texts) << c.caret;
        EXPECT_TRUE(Model().IsTableParagraph(c.table)) << c.caret;
        EXPECT_EQ(P(c.table).ObjectOf(0), table);
        EXPECT_TRUE(page.modified);
    }
}

// --- linked paragraphs and the index

TEST_F(EditTest, ALinkedParagraphLinksEveryCharacter)
{
    Load("<Z S0 >abcd");
    CaretAt(0, 2);
    // The literal is cut in two because a hexadecimal escape takes in every hex digit that
    // follows, and the a after \xFA would become part of it.
    Attr().InsertLinkedParagraph("(contin\xFA" "a...)", 3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "(contin\xFA" "a...)", "cd"}));
    for (const TNXHcharRec& r : P(1).Records())
        EXPECT_EQ(r.linkId, 3);
    // The closing record carries the link like the others but has no width.
    EXPECT_EQ(P(1).Records().back().width, 0);
    EXPECT_EQ(P(1).Records()[0].width, 7);
    // The selection runs to the start of the following paragraph, so it covers the whole inserted
    // one, its end included.
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{1, 0}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{2, 0}));
    EXPECT_EQ(P(2).top, P(1).bottom + 1);
    EXPECT_EQ(Markup(), "<Z S0 >ab<Z S0 ><$00000003>(contin\xFA" "a...)<%><Z S0 >cd");
}

TEST_F(EditTest, AnIndexMakesOneLinkedEntryPerItem)
{
    TNXHoggetto* target = book.NewObject(TOggettiHel::testoHtml);
    target->SetName("Cap\xEDtulo");
    // An item's text is a level, a dot and a title. An item with a target is shown under the
    // target's name, so "x" does not appear in the text.
    const std::vector<TNXHTextAttributes::TIndexItem> items = {
        {"1.Intro", nullptr}, {"3.Deep", nullptr}, {"2.x", target}};

    Load("<Z S0 >abcd");
    CaretAt(0, 4);
    Attr().InsertIndex(items, kIndexLinkFrame, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abcd", "Intro", "Deep", "Cap\xEDtulo", ""}));
    EXPECT_EQ(P(1).Style().GetLeftMargin(), 0);
    // Each level after the first adds 10 mm: level 3 gives 20 mm, 75.6 pixels rounded to 76, and
    // level 2 gives 10 mm, 37.8 rounded to 38.
    EXPECT_EQ(P(2).Style().GetLeftMargin(), 76); // 20 mm
    EXPECT_EQ(P(3).Style().GetLeftMargin(), 38); // 10 mm
    EXPECT_EQ(P(1).Records()[0].linkId, -1);
    // Just one item has a target, so the page gains a single link. The empty frame name passed in
    // was replaced by a default one.
    ASSERT_EQ(page.links.size(), 1u);
    EXPECT_EQ(page.links[0], "vorta_default");
    EXPECT_EQ(page.windowModes[0], 1);
    EXPECT_EQ(page.targets[0], target->GetId());
    for (const TNXHcharRec& r : P(3).Records())
        EXPECT_EQ(r.linkId, 0x6F000000);
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{1, 0}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{4, 0}));

    Load("<Z S0 >abcd");
    CaretAt(0, 0);
    Attr().InsertIndex({{"1.a", target}}, kIndexObjectIds, "");
    // In this mode the characters carry the target's own id in place of the number of a page link.
    EXPECT_EQ(P(1).Records()[0].linkId, target->GetId());
    Attr().InsertIndex({{"1.a", target}}, kIndexLinkSameWindow, "frame");
    EXPECT_EQ(page.windowModes.back(), 0);
    // For the same window the frame name is dropped, although one was passed.
    EXPECT_EQ(page.links.back(), "");
}

TEST_F(EditTest, AnIndexWithoutEntriesLeavesTheTextAsItWas)
{
    Load("<Z S0 >abcd");
    CaretAt(0, 2);
    const std::string before = Markup();
    // The caret is in the middle of the text, so an insertion that split the paragraph before
    // looking at the list would leave two halves.
    Attr().InsertIndex({}, kIndexLinkSameWindow, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(Markup(), before);
}

} // namespace textEditTest
