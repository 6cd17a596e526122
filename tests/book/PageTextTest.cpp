// The page-level text operations: browse sequences, the upgrade of old
// markup, titles from the text, navigation links, keywords, plain text,
// search words, word counts and style replacement.
#include "BookFileTestUtil.h"
#include "CodePageReference.h"
#include "foundation/u3Utils_text.h"

#include <gtest/gtest.h>

namespace pageTextTest {

namespace {

// An id holds the type in its top byte and the index below it, so the first picture (type 16,
// index 0) is written 10000000. Going through uint32_t keeps an id with the top bit set from being
// handled as a negative number.
std::string Hex8(int32_t id) { return IntToHexLower(static_cast<uint32_t>(id), 8); }
std::string Data(const TNXHoggetto& o) { return o.ReadDataBytes(); }

// A fresh book is built for each test, so indexes start again there and the tests may rely on the
// order in which they create objects.
class PageTextTest : public ::testing::Test, public BookTestBase {
protected:
    TNXHset book;

    // Builds a page that holds the given markup. An empty string skips SetMemoryData, so the page
    // keeps whatever NewObject gave it; tests that need a page with no data stream call DropData
    // themselves. With zero set to false the data lacks its closing zero byte.
    TNXHtesto* Page(const std::string& markup = {}, bool zero = true)
    {
        // The cast relies on NewObject making a TNXHtesto for this type. The tests don't delete
        // the pointer.
        auto* page = static_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
        if (!markup.empty())
            page->SetMemoryData(std::make_unique<TMemoryStream>(zero ? markup + std::string(1, '\0') : markup));
        return page;
    }
    // Makes a page at the given place of a browse group. Both values are stored as 16-bit numbers,
    // and -1 as the number means that the page belongs to no sequence.
    TNXHtesto* InSequence(int group, int number)
    {
        TNXHtesto* p = Page("<Z S0 >x");
        p->Rec().Set(RecPage::BrowseGroup, static_cast<int16_t>(group));
        p->Rec().Set(RecPage::BrowseNumber, static_cast<int16_t>(number));
        return p;
    }
    // Reads the keyword slots straight from the record: 32-bit values placed 4 bytes apart, so
    // slot 2 starts 8 bytes after RecPage::Keywords. The tests show that a slot holds the index of
    // a keyword object and that -1 marks it empty.
    std::vector<int32_t> Keywords(const TNXHoggetto& page) const
    {
        std::vector<int32_t> k;
        for (int i = 0; i < RecPage::KeywordCount; ++i)
            k.push_back(page.Rec().Int32At(RecPage::Keywords + 4 * i));
        return k;
    }
};

// --- browse sequences ----------------------------------------------------------

TEST_F(PageTextTest, BrowseSequenceNeighbours)
{
    TNXHtesto* one = InSequence(1, 1);
    TNXHtesto* five = InSequence(1, 5);
    // This page has to be created before threeAgain, since the two share number 3 and the expected
    // neighbour of pages 1 and 5 is the one with the lower index.
    TNXHtesto* three = InSequence(1, 3);
    // Number 4 lies between 3 and 5 on purpose: a search that ignored the group would pick this
    // page as a neighbour.
    TNXHtesto* otherGroup = InSequence(2, 4);
    TNXHtesto* outside = InSequence(1, -1);
    TNXHtesto* freed = InSequence(1, 4);
    freed->Delete();
    TNXHtesto* threeAgain = InSequence(1, 3);

    struct Case {
        TNXHtesto* page;
        TNXHtesto* previous;
        TNXHtesto* next;
    };
    // Neighbours need a strictly lower or higher number: three and threeAgain both carry 3, yet
    // neither is the other's neighbour, and both go from 1 to 5.
    const Case cases[] = {
        {one, one, three},          // first of the sequence
        {five, three, five},        // last; equal numbers give the lower index
        {three, one, five},         // the free page numbered 4 is not looked at
        {threeAgain, one, five},
        {otherGroup, otherGroup, otherGroup}, // alone in its group
        {outside, outside, outside},          // not in a sequence
    };
    for (const Case& c : cases) {
        // A page without a neighbour answers with its own index and not with an error value, so
        // callers detect the end of a sequence by comparing the result with Index().
        EXPECT_EQ(c.page->PreviousPageIndex(), c.previous->Index()) << "page " << c.page->Index();
        EXPECT_EQ(c.page->NextPageIndex(), c.next->Index()) << "page " << c.page->Index();
    }
}

TEST_F(PageTextTest, PagesOutsideTheSequenceAreNoNeighbours)
{
    // The other page's -1 is below 2, so a plain search for the highest number under 2 would
    // wrongly return it as the previous page.
    TNXHtesto* two = InSequence(1, 2);
    InSequence(1, -1); // same group, no number
    EXPECT_EQ(two->PreviousPageIndex(), two->Index());
    EXPECT_EQ(two->NextPageIndex(), two->Index());
}

// --- old markup ------------------------------------------------------------------

const std::string kHead = "<Z S0 C0000FF >";
// The run tag that the upgrade writes for a given font state. The default keys are the state of
// plain text on a page from OldPage: black, Arial, s10 and y0.
std::string RunTag(const std::string& keys = "c000000 F\"Arial\" s10 y0") { return "<Y " + keys + " p0 >"; }
// Para names this constant in its default argument, which is evaluated at each call. The calls
// happen while tests run, after this constant has been set up.
const std::string kRun = RunTag();
// A paragraph tag together with the run tag that follows it. The keys begin with the style number
// and must end in a blank: "0 A2 " gives "<Z S0 A2 C0000FF >" and then the run.
std::string Para(const std::string& keys, const std::string& run = kRun)
{
    return "<Z S" + keys + "C0000FF >" + run;
}

// Fixture for pages still in the old markup. The expected texts are put together from kHead, Para
// and RunTag, which depend on the two colours that OldPage sets, so these have to change together.
class OldMarkupTest : public PageTextTest {
protected:
    // An old page of this book (text colour black, link colour blue).
    TNXHtesto* OldPage(const std::string& markup, bool zero = true)
    {
        TNXHtesto* p = Page(markup, zero);
        // Format 1 is what makes UpgradeMarkup act on the page; it leaves 2 behind.
        p->Rec().Set(RecPage::MarkupFormat, 1);
        p->Rec().Set(RecPage::TextColor, 0x000000);
        // The record keeps red in the lowest byte, while the markup writes red first. So 0xFF0000
        // is blue and comes out as C0000FF.
        p->Rec().Set(RecPage::LinkColor, 0xFF0000);
        return p;
    }
    // Upgrades a new old-format page and returns its raw bytes, closing zero included. The page
    // stays in the book, so repeated calls within a test keep adding pages.
    std::string Upgraded(const std::string& markup, bool zero = true)
    {
        TNXHtesto* p = OldPage(markup, zero);
        p->UpgradeMarkup();
        EXPECT_EQ(p->Rec().Get(RecPage::MarkupFormat), 2);
        return Data(*p);
    }
};

// A paragraph tag brings its own run tag, while the head of the page gets one only when something
// needs it: "hola" gives head, run and text, but "<C>b" has no run between the head and the new
// paragraph.
TEST_F(OldMarkupTest, EachOldTagBecomesItsMarkup)
{
    struct Case {
        const char* old;
        std::string expected;
    };
    // Bold adds 1 and italic adds 2 to the y key, so both together give y3. Each open <U> adds 40
    // to the l key: "<U><U></U>" goes 40, 80, 40, and a </U> with none open stays at zero, where
    // the key is left out. The literal with \x1F is split because a hex escape would take the
    // following b as another digit.
    const Case cases[] = {
        {"hola", kRun + "hola"},
        {"<B>a</B>b", RunTag("c000000 F\"Arial\" s10 y1") + "a" + kRun + "b"},
        {"<I>a</I>b", RunTag("c000000 F\"Arial\" s10 y2") + "a" + kRun + "b"},
        {"<B><I>a", RunTag("c000000 F\"Arial\" s10 y3") + "a"},
        {"<P>a</P>b", RunTag("c000000 F\"Courier New\" s10 y0") + "a" + kRun + "b"},
        {"<TT>a</TT>b", RunTag("c000000 F\"Courier New\" s10 y0") + "a" + kRun + "b"},
        {"<FONT COLOR=#FF8000>a", RunTag("cFF8000 F\"Arial\" s10 y0") + "a"},
        {"<FONT SIZE=7>a", RunTag("c000000 F\"Arial\" s34 y0") + "a"},
        {"<FONT SIZE=1>a", RunTag("c000000 F\"Arial\" s8 y0") + "a"},
        {"<FONT SIZE=5>a", RunTag("c000000 F\"Arial\" s19 y0") + "a"},
        // a digit outside 1 to 7 keeps the size in effect
        {"<FONT SIZE=3><FONT SIZE=9>a", RunTag("c000000 F\"Arial\" s12 y0") + "a"},
        {"<FONT SIZE=0>a", kRun + "a"},
        {"a<U>b", kRun + "a" + Para("0 A0 l40 ") + "b"},
        {"<U><U></U>b", Para("0 A0 l40 ") + Para("0 A0 l80 ") + Para("0 A0 l40 ") + "b"},
        {"</U>b", Para("0 A0 ") + "b"},
        {"<C>b", Para("0 A2 ") + "b"},
        {"<DIV ALIGN=RIGHT>b", Para("0 A1 ") + "b"},
        {"<C><DIV ALIGN=LEFT>b", Para("0 A2 ") + Para("0 A0 ") + "b"},
        {"<C><DIV>b", Para("0 A2 ") + Para("0 A0 ") + "b"},
        {"a<BR>b", kRun + "a" + Para("0 A0 ") + "b"},
        {"a<L>b", kRun + "a" + Para("0 A0 ") + "b"},
        // a new paragraph keeps the font
        {"<B>a<BR>b", RunTag("c000000 F\"Arial\" s10 y1") + "a" + Para("0 A0 ", RunTag("c000000 F\"Arial\" s10 y1")) + "b"},
        {"a\x01\x09\x1F" "b\r\nc", kRun + "abc"},
        {"&lt;&amp;x", kRun + "&lt;&amp;x"},
        // a lone "&" is a character, written as the reader takes it
        {"AT&T", kRun + "AT&#38;T"},
        {"a & b&", kRun + "a &#38; b&#38;"},
        {"&#;x&;", kRun + "&#;x&#38;;"},
        {"a<%>b", kRun + "a<%>b"},
        {"<HR>a", "<HR>" + kRun + "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Upgraded(c.old), kHead + c.expected + std::string(1, '\0')) << c.old;
}

// Two outcomes are told apart. A tag that is recognised but lacks what it needs, or is unknown,
// has its "<" written as &lt; so that it shows as text, while a bare "<" or "<B" cut off by the
// end of the data keeps its "<".
TEST_F(OldMarkupTest, BrokenTagsAreKeptWithoutReadingPastTheData)
{
    struct Case {
        const char* old;
        std::string expected;
    };
    const Case cases[] = {
        // cut off by the end of the data
        {"a<FONT COL", kRun + "a&lt;FONT COL"},
        {"a<FONT COLOR=#12", kRun + "a&lt;FONT COLOR=#12"},
        {"a<B", kRun + "a<B"},
        {"a<", kRun + "a<"},
        {"a<$0500", kRun + "a&lt;$0500"},
        // closed, but not what the tag needs
        {"a<FONT COLOR=#12>b", kRun + "a&lt;FONT COLOR=#12>b"},
        {"a<FONT COLOR=#12345G>b", kRun + "a&lt;FONT COLOR=#12345G>b"},
        {"a<FONT SIZE=>b", kRun + "a&lt;FONT SIZE=>b"},
        {"a<FONT SIZE=x>b", kRun + "a&lt;FONT SIZE=x>b"},
        {"a<FONT FACE=Arial>b", kRun + "a&lt;FONT FACE=Arial>b"},
        {"a<$0500>b", kRun + "a&lt;$0500>b"},
        {"a<TX>b", kRun + "a&lt;TX>b"},
        {"a<ZZ>b", kRun + "a&lt;ZZ>b"},
    };
    for (const Case& c : cases) {
        // Without the zero byte the end of the stream is the only limit, so this run shows whether
        // the parser stops there. Both runs must give the same text, closed by one zero byte.
        EXPECT_EQ(Upgraded(c.old, false), kHead + c.expected + std::string(1, '\0')) << c.old;
        EXPECT_EQ(Upgraded(c.old, true), kHead + c.expected + std::string(1, '\0')) << c.old;
    }
    // Nothing after the zero byte is read.
    EXPECT_EQ(Upgraded(std::string("a<B\0c>d", 7), false), kHead + kRun + "a<B" + std::string(1, '\0'));
}

TEST_F(OldMarkupTest, TablesAndTheirCells)
{
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    // Two rows by one column make two cells, so the second cell end met after the table's mark
    // closes the table.
    table->Rec().Set(RecTable::Rows, 2);
    table->Rec().Set(RecTable::Columns, 1);
    table->Rec().Set(RecTable::Alignment, 1);
    const std::string mark = "<$" + Hex8(table->GetId()) + ">";

    // "a" and "b" fill the two cells. The first cell end starts a paragraph with the table's
    // alignment 1; the second closes the table, and "y" returns to the A2 that <C> had set before
    // it. Bold is still on in the paragraph that holds the mark but is gone after the first cell
    // end, although no </B> was read.
    const std::string out = Upgraded("<C><B>x" + mark + "a<TF>b<TE>y");
    const std::string bold = RunTag("c000000 F\"Arial\" s10 y1");
    EXPECT_EQ(out, kHead + Para("0 A2 ") + bold + "x"
                       // the used paragraph ends; the table paragraph takes its alignment
                       + Para("0 A2 ", bold) + Para("1 A1 ") + mark + "a"
                       // a cell ends: the table's alignment, font reset
                       + "<T>" + Para("1 A1 ") + "b"
                       // the last cell: the alignment before the table
                       + "<T>" + Para("0 A2 ") + "y" + std::string(1, '\0'));

    // Alignments other than 0, 1 and 3 are centred; an unused paragraph
    // is not ended first.
    for (const auto& [stored, written] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 2}}) {
        // The upgrade reads the alignment from the table's record at the time it runs, so the same
        // mark can be reused with another stored value: 7 comes out as A2.
        table->Rec().Set(RecTable::Alignment, static_cast<uint8_t>(stored));
        EXPECT_EQ(Upgraded(mark), kHead + kRun + Para("1 A" + std::to_string(written) + " ") + mark + std::string(1, '\0'))
            << stored;
    }
    // A cell end outside any table would end the page's text there: it
    // only ends the paragraph, and the text after it stays.
    EXPECT_EQ(Upgraded("<TE><TF>a"), kHead + Para("0 A0 ") + Para("0 A0 ") + "a" + std::string(1, '\0'));
    // The loop above left 7 in the record, so the alignment is set again before the next expected
    // text, which has A1.
    table->Rec().Set(RecTable::Alignment, 1);
    // Three cell ends meet a table of two cells. The first two write <T>; the third comes when the
    // table is already closed, so it just starts a new paragraph before "d".
    EXPECT_EQ(Upgraded(mark + "a<TF>b<TE>c<TE>d"), kHead + kRun + Para("1 A1 ") + mark + "a" + "<T>" + Para("1 A1 ") + "b"
                                                      + "<T>" + Para("0 A0 ") + "c" + Para("0 A0 ") + "d"
                                                      + std::string(1, '\0'));
}

// Each kind of mark has its own fate: an id in OldIds is replaced by its partner in NewIds, a type
// 2 id without a partner becomes 0, an image gets a picture object, a field of subtype 12 becomes
// an object of type 11, and the other marks stay as they are.
TEST_F(OldMarkupTest, OldIdsBecomeTheirCurrentObjects)
{
    TNXHoggetto* file = book.NewObject(TOggettiHel::genLink);
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::Name, "foto");
    TNXHoggetto* panelField = book.NewObject(TOggettiHel::inputStat);
    panelField->SetSubtype(12);
    panelField->Rec().Set(RecFormField::Name, "panel");
    TNXHoggetto* textField = book.NewObject(TOggettiHel::inputStat);
    textField->SetSubtype(3);
    TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
    // What a loader of an old book leaves: old file links and clickable
    // maps are now files and images.
    book.OldIds() = {MakeObjectId(2, 4), MakeObjectId(6, 2)};
    // The two lists run in parallel: entry i of NewIds is the current object for entry i of
    // OldIds, so they must keep the same length and order.
    book.NewIds() = {file->GetId(), image->GetId()};

    // The counts are taken before the upgrade because new objects go at the end of their type: the
    // old count is the index of the first one made.
    const int pictures = book.ObjectCount(16);
    const int markers = book.ObjectCount(11);
    auto mark = [](int32_t id) { return "<$" + Hex8(id) + ">"; };
    // The image is referred to twice, once by its current id and once by the old id (6, 2). Each
    // reference gets a picture of its own, which is why the count of type 16 grows by 2.
    const std::string out = Upgraded(mark(MakeObjectId(2, 4)) + "f" + mark(MakeObjectId(2, 9)) + "g"
                                     + mark(image->GetId()) + mark(MakeObjectId(6, 2)) + mark(panelField->GetId())
                                     + mark(textField->GetId()) + mark(link->GetId()) + "z" + mark(MakeObjectId(5, 77)));

    // These are ASSERTs because the ObjectAt calls below would otherwise hand back objects that
    // don't exist, which the test then dereferences.
    ASSERT_EQ(book.ObjectCount(16), pictures + 2);
    ASSERT_EQ(book.ObjectCount(11), markers + 1);
    TNXHoggetto* picture1 = book.ObjectAt(16, pictures);
    TNXHoggetto* picture2 = book.ObjectAt(16, pictures + 1);
    TNXHoggetto* marker = book.ObjectAt(11, markers);
    EXPECT_EQ(out, kHead + mark(file->GetId()) + kRun + "f" + mark(0) + "g" + mark(picture1->GetId())
                       + mark(picture2->GetId()) + mark(marker->GetId()) + mark(textField->GetId()) + mark(link->GetId())
                       + "z" + mark(MakeObjectId(5, 77)) + std::string(1, '\0'));

    for (TNXHoggetto* p : {picture1, picture2}) {
        EXPECT_EQ(p->Type(), 16);
        EXPECT_TRUE(p->Registered());
        // MainImage holds the index of the image, not its full id, while the mark in the text
        // holds the picture's full id.
        EXPECT_EQ(p->Rec().Get(RecPicture::MainImage), image->Index());
        EXPECT_EQ(p->Rec().Get(RecPicture::AltText), "foto");
    }
    EXPECT_EQ(marker->Type(), 11);
    EXPECT_EQ(marker->Subtype(), 12);
    EXPECT_EQ(marker->Rec().Get(RecFormField::Name), "panel");
    // The new object takes over the subtype and the name of the field, and the field itself is
    // freed. The field of subtype 3 is untouched.
    EXPECT_TRUE(panelField->IsFree());
    EXPECT_FALSE(textField->IsFree());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OldMarkupTest, OnlyOldPagesWithDataAreUpgraded)
{
    TNXHtesto* current = Page("<Z S0 >ya");
    current->UpgradeMarkup();
    // The explicit length of 10 is 7 for the tag, 2 for "ya" and 1 for the zero byte; without it
    // the string would stop before the zero.
    EXPECT_EQ(Data(*current), std::string("<Z S0 >ya\0", 10));

    TNXHtesto* empty = OldPage("");
    // The upgrade must not create data for a page that has none, and the format stays 1 because
    // nothing was converted.
    empty->DropData();
    empty->UpgradeMarkup();
    EXPECT_EQ(empty->Rec().Get(RecPage::MarkupFormat), 1);
    EXPECT_EQ(empty->DataStream(), nullptr);
}

// --- title from the text -------------------------------------------------------------

TEST_F(PageTextTest, TitleFromText)
{
    struct Case {
        std::string text;
        std::string title;
    };
    // In the last case % and # both turn into blanks, so "50% #1" ends up with three blanks in a
    // row. Had the cut at three blanks come after that replacement, the title would be just "50".
    // The literal after \xFA is split because the next letter, a, would be read as part of the hex
    // escape.
    const Case cases[] = {
        {"<Z S0 >Cap\xEDtulo uno<Z S0 >m\xE1s", "Cap\xEDtulo uno"},
        {"<Z S0 >(...contin\xFA" "a)<Z S0 >Segunda parte<Z S0 >m\xE1s", "Segunda parte"},
        // short paragraphs are joined by a blank
        {"<Z S0 >ab<Z S0 >cd<Z S0 >efghij<Z S0 >kl", "ab cd efghij"},
        // cut before three blanks, unless they start within the first two characters
        {"<Z S0 >ab<Z S0 ><Z S0 ><Z S0 >zzzzzz<Z S0 >", "ab"},
        {"<Z S0 >a<Z S0 ><Z S0 ><Z S0 >bcdefg<Z S0 >", "a   bcdefg"},
        // tags inside a paragraph are no text; leading blanks go
        {"<Z S0 >   Hola <Y y1 >mundo<%>!<Z S0 >x", "Hola mundo!"},
        // more than 35 characters end the search
        {"<Z S0 >" + std::string(50, 'x'), std::string(36, 'x')},
        {"<Z S0 >Tom &amp; Jerry &lt;1&gt; \"x\" y<Z S0 >", "Tom + Jerry [1] \x94x\x94 y"},
        // unsafe characters become blanks after the cut
        {"<Z S0 >50% #1<Z S0 >", "50   1"},
    };
    // A new page per case is needed, since a call that succeeds replaces the placeholder title and
    // a second call would then leave the page alone.
    for (const Case& c : cases) {
        TNXHtesto* p = Page(c.text);
        p->Rec().Set(RecPage::Title, "Sin T\xEDtulo 12");
        p->TitleFromText();
        EXPECT_EQ(p->Rec().Get(RecPage::Title), c.title) << c.text;
    }
}

TEST_F(PageTextTest, TitleFromTextLeavesOtherTitles)
{
    // Only a title of the "Sin T\xEDtulo" kind is replaced; one that the user chose stays even if
    // the text offers a longer one.
    TNXHtesto* titled = Page("<Z S0 >Texto largo de verdad");
    titled->Rec().Set(RecPage::Title, "Mi p\xE1gina");
    titled->TitleFromText();
    EXPECT_EQ(titled->Rec().Get(RecPage::Title), "Mi p\xE1gina");

    // Empty paragraphs, an empty string and blanks alone give no title, and the placeholder is
    // kept instead of being emptied.
    for (const std::string text : {"<Z S0 ><Z S0 >", "", "<Z S0 >   "}) {
        TNXHtesto* p = Page(text);
        p->Rec().Set(RecPage::Title, "Sin T\xEDtulo 3");
        p->TitleFromText();
        EXPECT_EQ(p->Rec().Get(RecPage::Title), "Sin T\xEDtulo 3") << text;
    }
}

// --- navigation links --------------------------------------------------------------------

TEST_F(PageTextTest, NavigationLinksAreAppendedAsOneParagraph)
{
    TNXHtesto* first = Page("<Z S0 >x");
    TNXHtesto* second = Page("<Z S0 >y");
    // The ids in the expected links follow from these indexes, so the rest of the test has no
    // meaning if they differ.
    ASSERT_EQ(first->Index(), 0);
    ASSERT_EQ(second->Index(), 1);
    first->AppendNavigationLinks(0);
    EXPECT_EQ(Data(*first), std::string("<Z S0 >x\0", 9)) << "the page with index 0 gets none";

    second->AppendNavigationLinks(MakeObjectId(0, 0x12345));
    // The links come from the page's own index, minus one and plus one: index 1 gives 00000000 and
    // 00000002. No page with index 2 exists at this moment, so the method doesn't check that the
    // next page is there. The new text goes in front of the zero byte.
    const std::string expected = "<Z S0 >y<Z S0 ><$00000000>&lt;&lt;<%> <$00000002>&gt;&gt;<%> "
                                 "<$00012345>(Contenidos)<%><Z S0 >";
    EXPECT_EQ(Data(*second), expected + std::string(1, '\0'));

    // Data without its zero byte gets the links at its end.
    TNXHtesto* third = Page("<Z S0 >z", false);
    third->AppendNavigationLinks(0);
    // The 16 characters cover the 8 of the old text, the 7 of the new paragraph tag and the "<" of
    // the first link, enough to see that nothing slipped in between.
    EXPECT_EQ(Data(*third).substr(0, 16), "<Z S0 >z<Z S0 ><");
    EXPECT_EQ(Data(*third).back(), '\0');

    TNXHtesto* empty = Page();
    empty->DropData();
    empty->AppendNavigationLinks(0);
    EXPECT_EQ(empty->DataStream(), nullptr);
}

// --- keywords ----------------------------------------------------------------------------

TEST_F(PageTextTest, KeywordsFillTheSlotsFromTheStart)
{
    TNXHoggetto* uno = book.NewObject(TOggettiHel::keyword);
    uno->SetName("uno");
    TNXHtesto* p = Page("<Z S0 >x");
    // Slots 0 and 2 are in use and slot 1 is empty. With false as the last argument the names are
    // written from slot 0 on, so the 9 is overwritten and the 7 survives.
    p->Rec().SetInt32At(RecPage::Keywords + 4 * 0, 9);
    p->Rec().SetInt32At(RecPage::Keywords + 4 * 2, 7);
    const int before = book.ObjectCount(4);

    TNXHtesto::TReportList report;
    p->AddKeywords({"uno", "dos"}, &report, false);

    ASSERT_EQ(book.ObjectCount(4), before + 1);
    TNXHoggetto* dos = book.ObjectAt(4, before);
    EXPECT_EQ(dos->GetName(), "dos");
    const std::vector<int32_t> k = Keywords(*p);
    EXPECT_EQ(k[0], uno->Index());
    EXPECT_EQ(k[1], dos->Index());
    EXPECT_EQ(k[2], 7); // slots after the new ones stay
    ASSERT_EQ(report.size(), 1u);
    // The report lists the names for which a keyword object was made. "uno" was found by its name
    // and reused, so it isn't in it.
    EXPECT_EQ(report[0], (std::pair<std::string, int>("dos", 1)));

    // The same names again: nothing new, nothing reported.
    report.clear();
    p->AddKeywords({"dos"}, &report, false);
    EXPECT_EQ(book.ObjectCount(4), before + 1);
    EXPECT_TRUE(report.empty());
    // The second call starts at slot 0 again and replaces "uno" there.
    EXPECT_EQ(Keywords(*p)[0], dos->Index());
}

TEST_F(PageTextTest, KeptKeywordsMoveToTheFront)
{
    TNXHtesto* p = Page("<Z S0 >x");
    // With true as the last argument the used slots are packed first, in their order: 3 from slot
    // 1 and 2 from slot 4 go to slots 0 and 1, and the new keyword lands in slot 2.
    p->Rec().SetInt32At(RecPage::Keywords + 4 * 1, 3);
    p->Rec().SetInt32At(RecPage::Keywords + 4 * 4, 2);
    p->AddKeywords({"nueva"}, nullptr, true);
    const int32_t nueva = book.FindSameObject(*book.ObjectAt(4, book.ObjectCount(4) - 1))->Index();
    std::vector<int32_t> expected(20, -1);
    expected[0] = 3;
    expected[1] = 2;
    expected[2] = nueva;
    EXPECT_EQ(Keywords(*p), expected);

    // An empty list leaves an already packed page as it was. The report may be null.
    p->AddKeywords({}, nullptr, true);
    EXPECT_EQ(Keywords(*p), expected);
}

TEST_F(PageTextTest, KeywordsBeyondTwentySlotsAreMadeButNotPut)
{
    TNXHtesto* p = Page("<Z S0 >x");
    // Slots 0 to 18 get 100 to 118, which leaves slot 19 as the one free place for three names.
    for (int i = 0; i < 19; ++i)
        p->Rec().SetInt32At(RecPage::Keywords + 4 * i, 100 + i);
    TNXHtesto::TReportList report;
    p->AddKeywords({"a", "b", "c"}, &report, true);
    const std::vector<int32_t> k = Keywords(*p);
    EXPECT_EQ(k[18], 118);
    // All three keyword objects are made and reported, even though just "a" finds a slot.
    ASSERT_EQ(report.size(), 3u);
    // A loose object outside the book serves as the search key: its type and name are enough for
    // FindSameObject to return the book's own keyword.
    TNXHoggetto probe;
    probe.SetType(TOggettiHel::keyword);
    probe.SetName("a");
    const TNXHoggetto* a = book.FindSameObject(probe);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(k[19], a->Index());
}

// --- plain text, search words and word counts ----------------------------------------------

TEST_F(PageTextTest, PlainText)
{
    // The <D> and <F> blocks go with their contents, while a link loses its tags and keeps its
    // text, which joins the word before it. Every paragraph tag gives a line break, the first one
    // too. Entities are decoded after the tags are gone, so "<b>" in the result is text.
    TNXHtesto* p = Page("<Z S0 >Hola <Y y1 >Mundo<D x>oculto<d><F>nota<f><$01000002>Enlace<%><Z S1 >&lt;B&gt; Adi\xF3s\x03.");
    EXPECT_EQ(p->GetPlainText(0), "\r\nhola mundoenlace\r\n<b> adi\xF3s.");
    EXPECT_EQ(p->GetPlainText(TNXHoggetto::kKeepCase), "\r\nHola MundoEnlace\r\n<B> Adi\xF3s.");

    // Old markup only loses its tags.
    TNXHtesto* old = Page("<B>Uno</B><DIV>dos<D>tres<d>");
    // In old markup <D> is not a block to hide, so "tres" stays, and <DIV> gives no line break.
    old->Rec().Set(RecPage::MarkupFormat, 1);
    EXPECT_EQ(old->GetPlainText(0), "unodostres");

    // A block without its end: only its tag goes.
    EXPECT_EQ(Page("<Z S0 >a<D>b")->GetPlainText(0), "\r\nab");
}

TEST_F(PageTextTest, MatchSearchWords)
{
    // The words form two pairs, a with b and c with d. Both words of a pair must occur, and the
    // second pair counts when the first fails. The result is the first word of the pair that
    // matched, spelled as the caller wrote it: "GATO" comes back as "GATO" though the page has
    // "Gato".
    TNXHtesto* p = Page("<Z S0 >El Gato come <Y y1 >pescado");
    struct Case {
        const char *a, *b;
        int flags;
        const char *c, *d;
        std::string result;
    };
    const Case cases[] = {
        {"gato", "", 0, "", "", "gato"},
        {"GATO", "", 0, "", "", "GATO"},
        {"gato", "", TNXHoggetto::kKeepCase, "", "", ""},
        {"Gato", "", TNXHoggetto::kKeepCase, "", "", "Gato"},
        {"gato", "come", 0, "", "", "gato"},
        {"gato", "perro", 0, "pescado", "", "pescado"},
        {"gato", "perro", 0, "pescado", "leche", ""},
        {"perro", "", 0, "", "", ""},
        {"", "", 0, "come", "", "come"},       // an empty first pair takes the second
        {"", "gato", 0, "", "", "gato"},       // an empty first word takes its "and" word
        {"perro", "", 0, "", "come", "come"},
        {"", "", 0, "", "", ""},
        {"come pescado", "", 0, "", "", "come pescado"}, // a run tag between them is no text
    };
    for (const Case& c : cases)
        EXPECT_EQ(p->MatchSearchWords(c.a, c.b, c.flags, c.c, c.d), c.result)
            << c.a << "|" << c.b << "|" << c.flags << "|" << c.c << "|" << c.d;

    EXPECT_EQ(Page()->MatchSearchWords("gato", "", 0, "", ""), "");
}

// The search through the book ignores the case of every letter of the
// book's code page, as the case-pairs tables kept with the tests pair them:
// a page that holds the small letter is found by its capital and the other
// way round. Letters with accents of the Latin pages, and every Cyrillic
// letter (Ё, Ў, Є, Ї, І, Ґ, Ђ...).
TEST_F(PageTextTest, SearchWordsIgnoreTheCaseOfEveryLetterOfTheBooksCodePage)
{
    const struct {
        int codePage;
        uint8_t charSet;
    } pages[] = {{1250, 238}, {1251, 204}, {1252, 0}};
    for (const auto& cp : pages) {
        SCOPED_TRACE(cp.codePage);
        // The font character set selects the code page by which case is ignored, so it has to be
        // set before the searches below.
        book.SetFontCharSet(cp.charSet);
        const auto pairs = tometest::ReadCasePairs(cp.codePage);
        // An empty table would let the loop below pass without testing a single letter.
        ASSERT_FALSE(pairs.empty());
        for (const auto& [capital, small] : pairs) {
            // The x and y around the letter are small in both words, so under match case the
            // letter under test is the one thing that can make them differ.
            const std::string upper = std::string("x") + static_cast<char>(capital) + "y";
            const std::string lower = std::string("x") + static_cast<char>(small) + "y";
            TNXHtesto* holdsSmall = Page("<Z S0 >uno " + lower + " dos");
            TNXHtesto* holdsCapital = Page("<Z S0 >UNO " + upper + " DOS");
            EXPECT_EQ(holdsSmall->MatchSearchWords(upper, "", 0, "", ""), upper) << "capital 0x" << std::hex << int(capital);
            EXPECT_EQ(holdsCapital->MatchSearchWords(lower, "", 0, "", ""), lower) << "small 0x" << std::hex << int(small);
            // Under match case neither finds the other.
            EXPECT_EQ(holdsSmall->MatchSearchWords(upper, "", TNXHoggetto::kKeepCase, "", ""), "");
            EXPECT_EQ(holdsCapital->MatchSearchWords(lower, "", TNXHoggetto::kKeepCase, "", ""), "");
        }
    }
    // In a Cyrillic book "ЁЛКА" finds "ёлка" and "ЩУКА" "щука".
    book.SetFontCharSet(204);
    // Cyrillic case can't be handled with a single offset in code page 1251: 0xCB and 0xEB lie
    // 0x20 apart, but 0xA8 and 0xB8 just 0x10.
    TNXHtesto* tree = Page("<Z S0 >\xB8\xEB\xEA\xE0 \xF9\xF3\xEA\xE0");
    EXPECT_EQ(tree->MatchSearchWords("\xA8\xCB\xCA\xC0", "\xD9\xD3\xCA\xC0", 0, "", ""), "\xA8\xCB\xCA\xC0");
    // A capital is no other letter: "Ё" does not find "е".
    EXPECT_EQ(Page("<Z S0 >\xE5")->MatchSearchWords("\xA8", "", 0, "", ""), "");
}

TEST(CountTextWords, Rules)
{
    struct Case {
        std::string text;
        int flags;
        int words, paragraphs, characters;
    };
    // Blanks and signs add to the characters only with kCountOtherChars, so "uno dos" gives 6 or
    // 7; line breaks are not counted in either mode. Digits do count as characters, but a group
    // made of digits alone is a word only with kCountNumbers. A line feed ends a paragraph, while
    // a lone carriage return neither does so nor splits a word.
    const Case cases[] = {
        {"", 0, 0, 0, 0},
        {"uno dos", 0, 2, 0, 6},
        {"uno dos", kCountOtherChars, 2, 0, 7},
        {"123 abc", 0, 1, 0, 6},
        {"123 abc", kCountNumbers, 2, 0, 6},
        {"a1b 2c", 0, 2, 0, 5},
        {"uno\r\ndos\n", 0, 2, 2, 6},
        {"uno\r\ndos\n", kCountOtherChars, 2, 2, 6},
        {"a\rb", 0, 1, 0, 2},
        {"a\xF1o \xC1\xC9", 0, 2, 0, 5},     // characters from 192 up are letters
        {"a\xB7" "b", kCountOtherChars, 2, 0, 3}, // 128 to 191 are not
        {"x--y.", kCountOtherChars, 2, 0, 5},
        {"\n\n", 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        // The starting values differ from zero because the function adds to both counters; a
        // caller can sum over several texts but has to clear them first.
        int paragraphs = 10, characters = 100;
        EXPECT_EQ(CountTextWords(c.text, c.flags, paragraphs, characters), c.words) << c.text;
        EXPECT_EQ(paragraphs, 10 + c.paragraphs) << c.text;
        EXPECT_EQ(characters, 100 + c.characters) << c.text;
    }
}

TEST_F(PageTextTest, CountWordsOfAPage)
{
    TNXHtesto* p = Page("<Z S0 >uno <Y y1 >dos<Z S0 >tres 4");
    int paragraphs = 0, characters = 0;
    // The words are uno, dos and tres, as "4" alone is no word without kCountNumbers. The
    // characters are 3 + 3 + 4 + 1 = 11, and the two paragraph tags give the two paragraphs.
    EXPECT_EQ(p->CountWords(0, paragraphs, characters), 3);
    EXPECT_EQ(paragraphs, 2);
    EXPECT_EQ(characters, 11);

    p->Delete();
    // Both counters are cleared because CountWords adds to them; a deleted page then contributes
    // nothing.
    paragraphs = characters = 0;
    EXPECT_EQ(p->CountWords(0, paragraphs, characters), 0);
    EXPECT_EQ(paragraphs, 0);
}

// --- style replacement -------------------------------------------------------------------------

TEST_F(PageTextTest, ReplaceStyleRewritesTheParagraphTags)
{
    // The book's save counter is the value that a changed page gets as its change stamp, so 9 must
    // differ from the 1 set below for the checks to mean something.
    book.Header().Set(BookHdr::SaveCounter, 9);
    TNXHtesto* p = Page("<Z S2 >a<Z S0 >b<Z S2 c00FF00 >c<Z S12 >d<Z S20 >e");
    p->SetChangeStamp(1);

    // No paragraph uses style 7, so the method returns false and the stamp stays at 1.
    EXPECT_FALSE(p->ReplaceStyle(7, 1));
    EXPECT_EQ(p->GetChangeStamp(), 1);

    // The style number is compared as a whole: S12 and S20 contain a 2 and are left alone. Going
    // from 2 to 15 makes the data longer and going back makes it shorter, so both directions of
    // resizing are covered.
    EXPECT_TRUE(p->ReplaceStyle(2, 15));
    EXPECT_EQ(Data(*p), std::string("<Z S15 >a<Z S0 >b<Z S15 c00FF00 >c<Z S12 >d<Z S20 >e") + std::string(1, '\0'));
    EXPECT_EQ(p->GetChangeStamp(), 9);

    EXPECT_TRUE(p->ReplaceStyle(15, 2));
    EXPECT_EQ(Data(*p), std::string("<Z S2 >a<Z S0 >b<Z S2 c00FF00 >c<Z S12 >d<Z S20 >e") + std::string(1, '\0'));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PageTextTest, ReplaceStyleLeavesATruncatedTag)
{
    TNXHtesto* p = Page("<Z S2 >a<Z S2222222222222 >b<Z S2");
    // The call returns true because the first tag was replaced. The tag with the overlong number
    // and the one without an end are kept as they are, and each leads to one message.
    EXPECT_TRUE(p->ReplaceStyle(2, 3));
    EXPECT_EQ(Data(*p), std::string("<Z S3 >a<Z S2222222222222 >b<Z S2") + std::string(1, '\0'));
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"E:Truncated line!", "E:Truncated line!"}));
}

} // namespace

// --- an old page through the book file -----------------------------------------------------

namespace oldPage {
using namespace ::bookfiletest;

// Takes an old page through loading, saving and loading again. Loading leaves the markup as it
// was; the conversion happens during the save, where the picture object that the new markup needs
// is made as well.
TEST_F(BookFileTest, OldPageIsUpgradedBySaving)
{
    const std::string old = std::string("<C>Hola <B>mundo</B><$06000000>") + '\0';
    OldBook file;
    file.version = 1;
    file.entries = 9;
    file.Add(0, Record(0, 200, [&](TObjectRecord& r) {
                 r.Set(RecPage::Subtype, 0);
                 r.Set(RecPage::Title, "viejo");
                 r.Set(RecPage::DataPos, 0);
                 // The size includes the closing zero byte, which was added to the string above,
                 // and must match the bytes placed in file.blobs.
                 r.Set(RecPage::DataSize, static_cast<int32_t>(old.size()));
                 // These are the same colours that OldPage uses, so kHead, Para and RunTag can
                 // build the expected text here too.
                 r.Set(RecPage::TextColor, 0x000000);
                 r.Set(RecPage::LinkColor, 0xFF0000);
             }));
    // The old file stores this object under type 6, and the page refers to it as 06000000. After
    // loading it counts as an image of type 5.
    file.Add(6, Record(6, 667, [](TObjectRecord& r) {
                 r.Set(RecImage::Subtype, 0);
                 r.Set(RecImage::Name, "mapa");
                 r.SetInt32At(0, static_cast<int32_t>(0));
                 r.SetInt32At(174, 0);
             }));
    file.blobs = old;
    const std::string name = Path("viejo.nxh");
    WriteAll(name, file.Bytes());

    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name)) << Lines(messages.shown);
    // The page is still in format 1 here, which shows that the later 2 comes from saving and not
    // from loading.
    ASSERT_EQ(book.ObjectAt(0, 0)->Rec().Get(RecPage::MarkupFormat), 1);
    const std::string saved = Path("nuevo.nxh");
    ASSERT_TRUE(SaveBook(book, saved, 2, false)) << Lines(book.ErrorList());

    TNXHset again;
    ASSERT_TRUE(LoadBook(again, saved)) << Lines(messages.shown);
    const TNXHoggetto* page = again.ObjectAt(0, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Rec().Get(RecPage::MarkupFormat), 2);
    EXPECT_EQ(page->Rec().Get(RecPage::Title), "viejo");
    // The mark of the old map has become a picture of type 16 whose MainImage is the image at
    // index 0, so the text ends in 10000000.
    ASSERT_EQ(again.ObjectCount(16), 1);
    const TNXHoggetto* picture = again.ObjectAt(16, 0);
    ASSERT_EQ(again.ObjectCount(5), 1);
    EXPECT_EQ(picture->Rec().Get(RecPicture::MainImage), 0);
    EXPECT_EQ(page->ReadDataBytes(), kHead + Para("0 A2 ") + "Hola " + RunTag("c000000 F\"Arial\" s10 y1") + "mundo"
                                         + kRun + "<$10000000>" + std::string(1, '\0'));
}

} // namespace oldPage

} // namespace pageTextTest
