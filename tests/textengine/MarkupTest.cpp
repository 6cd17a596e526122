// Paragraph markup: the writer's four forms byte for byte, read-back of what
// it writes, id remapping, tables through the table control, and markup
// from other producers or damaged pages.
#include "FakeBox.h"

#include "foundation/u3Utils_text.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHmarkup_keys.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace markupTest {

using namespace faketext;

namespace {

// Shapes a style entry (type 17) with plain values: Arial 10, black, no style
// bits; links blue, underlined, keeping the text's size.
void StyleEntry(TNXHoggetto* e, const std::string& name)
{
    TObjectRecord& r = e->Rec();
    r.Set(RecStyle::Subtype, RecStyle::Live);
    r.Set(RecStyle::Name, name);
    r.Set(RecStyle::FontName, "Arial");
    r.Set(RecStyle::FontSize, 10);
    r.Set(RecStyle::TextColor, 0);
    r.Set(RecStyle::FontStyle, 0);
    r.Set(RecStyle::LinkSize, -1);
    r.Set(RecStyle::LinkColor, 0xFF0000);
    r.Set(RecStyle::LinkStyle, 0x04);
    for (RecInt16 f : {RecStyle::LeftMargin, RecStyle::RightMargin, RecStyle::SpaceAbove, RecStyle::SpaceBelow,
                       RecStyle::LineHeight, RecStyle::FirstIndent})
        r.Set(f, 0);
    r.Set(RecStyle::Unit, 5);
    r.Set(RecStyle::Alignment, 0);
    r.Set(RecStyle::Numbering, 0);
    r.Set(RecStyle::KeyP, 0);
    r.Set(RecStyle::VerticalPos, 0);
}

std::string Z(const std::string& s) { return s + std::string(1, '\0'); }

class MarkupTest : public ::testing::Test {
protected:
    MarkupTest()
    {
        // The new book's two style entries, with known values.
        StyleEntry(book.FindObject(17, 0), "Normal");
        StyleEntry(book.FindObject(17, 1), "Titulo");
        book.FindObject(17, 1)->Rec().Set(RecStyle::FontSize, 16);
        controls.book = &book;
        controls.measurer = &box.Fixed();
    }

    // A registered object of the book with a control numbered in the page.
    TNXHoggetto* Embed(TOggettiHel type)
    {
        TNXHoggetto* o = book.NewObject(type);
        o->CreateControl(reinterpret_cast<TNXHpage*>(&book)); // only passed through
        box.controls[o->GetControlNumber()] = o;
        return o;
    }
    FakeTable* TableOf(TNXHoggetto* o) { return dynamic_cast<FakeTable*>(o->Control()); }

    // Loads the markup into a fresh box and writes it back.
    std::string RoundTrip(const std::string& markup)
    {
        box.paragraphs.clear();
        box.Load(markup);
        return box.Save();
    }
    std::string Write(const TNXHparag& p, int mode, int from = 0, int to = -1)
    {
        TMemoryStream s;
        WriteParagraphMarkup(p, s, mode, from, to);
        return s.Bytes();
    }

    CountingMessages messages;
    FakeControls controls;
    TNXHset book;
    FakeBox box{&book};
};

// --- the writer and read-back -----------------------------------------------------

TEST_F(MarkupTest, PlainParagraphReadsBackWithoutOverrides)
{
    EXPECT_EQ(RoundTrip(Z("<Z S0 >x")), Z("<Z S0 >x"));
    ASSERT_EQ(box.paragraphs.size(), 1u);
    const TNXHparag& p = *box.paragraphs[0];
    EXPECT_EQ(p.text, "x");
    EXPECT_FALSE(p.Style().AnyOverride());
    EXPECT_EQ(p.Records().size(), 2u); // the character and the closing record
    EXPECT_EQ(p.Style().Base(), book.FindObject(17, 0));
}

TEST_F(MarkupTest, StoredTextsReadBackByteForByte)
{
    const char* texts[] = {
        // centred; a bold run that is also an external link
        "<Z S0 A2 >a&lt;<Y y1 ><$01000005>b<%>",
        // every paragraph key, in order
        "<Z S1 c0000FF F\"Courier New\" s14 y6 p2 P3 A3 N6 M2 L30 I-12 l5 r6 t7 b8 C00FF00 S18 Y9 >text",
        // runs with every run key; a link to a page across a run
        "<Z S0 ><Y c102030 F\"Times New Roman\" s12 y15 p1 >ab<Y >cd<$00000003>e<Y y2 >f<%>g",
        // escapes and bytes from the upper half
        "<Z S0 >&#38;&lt;&gt;\xE9\xF1\xFC",
        // two links in a row; a page-local link
        "<Z S0 ><$01000001>one<$6f000002>two<%>",
        // empty paragraphs and a second paragraph of another style
        "<Z S0 ><Z S1 N10 >b",
    };
    for (const char* t : texts)
        EXPECT_EQ(RoundTrip(Z(t)), Z(t)) << t;
}

TEST_F(MarkupTest, ReadRecordsCarryRunsLinksAndMetrics)
{
    box.Load(Z("<Z S0 >a<Y s20 >b<$01000005>c<%>d"));
    const TNXHparag& p = *box.paragraphs[0];
    ASSERT_EQ(p.text, "abcd");
    const auto& r = p.Records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].fontRun, -1);
    EXPECT_EQ(r[1].fontRun, 0);
    EXPECT_EQ(p.FontRuns()[0]->GetSize(), 20);
    EXPECT_EQ(r[0].height, 20); // 10 points
    EXPECT_EQ(r[1].height, 40); // 20 points
    EXPECT_EQ(r[2].height, 40); // the link keeps the run's size
    EXPECT_EQ(r[0].width, 7);
    EXPECT_EQ(r[0].linkId, -1);
    EXPECT_EQ(r[2].linkId, 0x01000005);
    EXPECT_EQ(r[3].linkId, -1);
    EXPECT_EQ(r[4].width, 0); // the closing record
    ASSERT_EQ(p.Lines().size(), 1u);
    EXPECT_EQ(p.Lines()[0]->count, 4);
    EXPECT_EQ(p.Lines()[0]->height, p.defaultLineHeight);
    EXPECT_EQ(box.updates, 0);
    EXPECT_GT(box.opened, 0);
}

TEST_F(MarkupTest, LongParagraphsHoldOnlyTheRoomTheirTextNeeds)
{
    // A page of long paragraphs: each read paragraph keeps about its own
    // characters' worth of room, not the doubling a char-by-char read leaves
    // behind (up to twice the memory on a large page).
    const std::string mixed =
        std::string(4000, 'a') + "<Y y1 >" + std::string(200, 'b') + "&amp;<$01000005>c<%><Y y0 >d";
    const struct {
        const char* what;
        std::string markup;
    } cases[] = {
        {"plain", "<Z S0 >" + std::string(5000, 'a') + "<Z S0 >b"},
        {"runs, an entity and a link", "<Z S0 >" + mixed + "<Z S0 >b"},
        {"last paragraph", "<Z S1 >" + std::string(4500, 'c')},
    };
    for (const auto& c : cases) {
        box.paragraphs.clear();
        box.Load(Z(c.markup));
        ASSERT_FALSE(box.paragraphs.empty()) << c.what;
        const TNXHparag& p = *box.paragraphs[0];
        ASSERT_GT(p.text.size(), 4000u) << c.what;
        EXPECT_LE(p.text.capacity(), c.markup.size()) << c.what;
        EXPECT_LE(p.Records().capacity(), c.markup.size() + 1) << c.what;
        EXPECT_EQ(p.Records().size(), p.text.size() + 1) << c.what;
    }
}

TEST_F(MarkupTest, LinkLookIsMeasured)
{
    // Links are underlined by exclusive or, take the link colour and, when
    // the style gives one, the link size.
    book.FindObject(17, 0)->Rec().Set(RecStyle::LinkSize, 15);
    box.Load(Z("<Z S0 y4 >a<$01000001>b<Y s20 >c<%>d"));
    const auto& r = box.paragraphs[0]->Records();
    EXPECT_EQ(r[1].height, 30); // the link size
    EXPECT_EQ(r[2].height, 30); // a run inside such a link keeps the link font
    EXPECT_EQ(r[3].height, 40); // after the link: the run's font
    bool sawLinkFont = false;
    for (const TMeasureFont& f : box.Fixed().Selected())
        if (f.Size == 15) {
            EXPECT_EQ(f.Color, 0xFF0000u);
            EXPECT_TRUE(f.Style.Empty()); // underline xor underline
            sawLinkFont = true;
        }
    EXPECT_TRUE(sawLinkFont);

    // Without a link size a run inside the link gives its size.
    book.FindObject(17, 0)->Rec().Set(RecStyle::LinkSize, -1);
    box.paragraphs.clear();
    box.Load(Z("<Z S0 ><$01000001>b<Y s20 >c<%>"));
    EXPECT_EQ(box.paragraphs[0]->Records()[1].height, 40);
}

TEST_F(MarkupTest, WriterForms)
{
    box.Load(Z("<Z S0 A2 >ab<Y y1 >cd<$01000005>ef<%>gh"));
    const TNXHparag& p = *box.paragraphs[0];
    struct Case {
        int mode, from, to;
        const char* expected;
    };
    const Case cases[] = {
        {kMarkupStored, 0, -1, "<Z S0 A2 >ab<Y y1 >cd<$01000005>ef<%>gh"},
        {kMarkupWhole, 0, 100, "<Z S0 A2 >ab<Y y1 >cd<$01000005>ef<%>gh"},
        // the paragraph continues the one before it as a run
        {kMarkupContinuation, 0, -1, "<Y c000000 F\"Arial\" s10 y0 p0 >ab<Y y1 >cd<$01000005>ef<%>gh"},
        // a range: the font in effect first, the link opened and closed
        {kMarkupStored, 3, 5, "<Z S0 A2 ><Y c000000 F\"Arial\" s10 y1 p0 >d<$01000005>e<%>"},
        {kMarkupStored, 4, 6, "<Z S0 A2 ><Y c000000 F\"Arial\" s10 y1 p0 ><$01000005>ef<%>"},
        {kMarkupStored, 2, 3, "<Z S0 A2 ><Y y1 >c"},
        // deletion form: the whole paragraph whatever the range
        {kMarkupDeletion, 3, 5, "<Z S0 A2 >ab<Y y1 >cd<$01000005>ef<%>gh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(p, c.mode, c.from, c.to), c.expected) << c.mode << " " << c.from << " " << c.to;
}

TEST_F(MarkupTest, OverrideEqualToEntryIsNotWritten)
{
    TNXHparag& p = box.AddParagraph();
    TMemoryStream s(Z("<Z S0 c0000FF >x"));
    ReadParagraphMarkup(p, s, 0);
    p.Style().SetColor(0); // back to the entry's colour
    EXPECT_EQ(Write(p, kMarkupStored), "<Z S0 >x");
}

TEST_F(MarkupTest, FontNameIsCutToTwentyInParagraphTagsOnly)
{
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    box.Load(Z("<Z S0 F\"" + name25 + "\" >a<Y F\"" + name25 + "\" >b"));
    const TNXHparag& p = *box.paragraphs[0];
    EXPECT_EQ(p.Style().GetFontName(), name25.substr(0, 20));
    EXPECT_EQ(p.FontRuns()[0]->GetFontName(), name25);
}

TEST_F(MarkupTest, AFontNameWithADoubleQuoteReadsBackWhole)
{
    // Set through the font box, the name is written and read back with its
    // quote; the keys and the text after it stay as they were.
    const std::string name = "My \"Font\"";
    box.Load(Z("<Z S0 >a<Y s12 >b"));
    box.paragraphs[0]->Style().SetFontName(name);
    box.paragraphs[0]->FontRuns()[0]->SetFontName(name);
    const std::string stored = box.Save();
    box.paragraphs.clear();
    box.Load(stored);
    ASSERT_EQ(box.paragraphs.size(), 1u);
    const TNXHparag& p = *box.paragraphs[0];
    EXPECT_EQ(p.text, "ab");
    EXPECT_EQ(p.Style().GetFontName(), name);
    EXPECT_EQ(p.FontRuns()[0]->GetFontName(), name);
    EXPECT_EQ(p.FontRuns()[0]->GetSize(), 12);
    EXPECT_EQ(box.Save(), stored);
}

TEST_F(MarkupTest, StyleIndexWithoutEntryReadsAsEntryZero)
{
    EXPECT_EQ(RoundTrip(Z("<Z S7 >x")), Z("<Z S0 >x"));
    EXPECT_EQ(box.paragraphs[0]->Style().Base(), book.FindObject(17, 0));
}

// --- ids and objects ------------------------------------------------------------------

TEST_F(MarkupTest, PasteRemapsStylesLocalLinksAndControls)
{
    TNXHoggetto* picture = Embed(TOggettiHel::immagineNew);
    const int32_t number = picture->GetControlNumber();
    const std::vector<int32_t> oldIds = {0x11000003, 0x6F000002};
    const std::vector<int32_t> newIds = {0x11000001, 0x6F000009};
    const std::vector<int32_t> oldControls = {77};
    const std::vector<int32_t> newControls = {number};
    TMarkupIdMaps maps{&oldControls, &newControls, &oldIds, &newIds};

    box.Load(Z("<Z S3 ><$6f000002>a<$6f000005>b<%>c<$FF00004d>"), 0, maps);
    const TNXHparag& p = *box.paragraphs[0];
    EXPECT_EQ(p.Style().Base(), book.FindObject(17, 1));
    EXPECT_EQ(p.Records()[0].linkId, 0x6F000009);
    EXPECT_EQ(p.Records()[1].linkId, -1); // no new id: the link is lost, the character stays
    EXPECT_EQ(p.text, "abc ");
    ASSERT_EQ(p.Objects().size(), 1u);
    EXPECT_EQ(p.Objects()[0], picture);
    box.paragraphs[0]->Objects().clear(); // the book keeps the picture and its control
}

TEST_F(MarkupTest, EmbeddedObjectsTakeTheirExtentAndWriteTheirMark)
{
    TNXHoggetto* picture = Embed(TOggettiHel::immagineNew);
    auto* control = dynamic_cast<FakeControl*>(picture->Control());
    control->width = 64;
    control->height = 48;
    const std::string mark = "<$FF" + IntToHexLower(static_cast<uint32_t>(control->number), 6) + ">";
    const std::string text = "<Z S0 >a" + mark + "b<$FF00ffff>c";
    // An unknown control number leaves a plain blank.
    EXPECT_EQ(RoundTrip(Z(text)), Z("<Z S0 >a" + mark + "b c"));
    TNXHparag& p = *box.paragraphs[0];
    EXPECT_EQ(p.text, "a b c");
    EXPECT_TRUE(p.HasObjectAt(1));
    EXPECT_FALSE(p.HasObjectAt(3));
    EXPECT_EQ(p.Records()[1].width, 64);
    EXPECT_EQ(p.Records()[1].height, 48);
    EXPECT_EQ(p.Records()[3].width, 7);
    p.Objects().clear();
}

TEST_F(MarkupTest, TablesCarryTheirCellsInTheStoredForm)
{
    controls.tableRows = 1;
    controls.tableCols = 2;
    TNXHoggetto* tableObject = Embed(TOggettiHel::tabellaHtml);
    FakeTable* table = TableOf(tableObject);
    ASSERT_NE(table, nullptr);
    const std::string mark = "<$FF" + IntToHexLower(static_cast<uint32_t>(table->number), 6) + ">";
    const std::string stored = "<Z S0 >" + mark + "<Z S0 >c&lt;1<T><Z S1 >x<Z S0 ><$01000002>y<%><T><Z S0 >after";

    EXPECT_EQ(RoundTrip(Z(stored)), Z(stored));
    ASSERT_EQ(box.paragraphs.size(), 2u);
    TNXHparag& host = *box.paragraphs[0];
    EXPECT_EQ(host.GetTable(), table);
    EXPECT_EQ(table->loads, 1);
    EXPECT_EQ(table->loadedHost, &box);
    EXPECT_EQ(table->Cell(0, 0)->paragraphs[0]->text, "c<1");
    ASSERT_EQ(table->Cell(0, 1)->paragraphs.size(), 2u);
    EXPECT_EQ(box.paragraphs[1]->text, "after");

    // Whole-paragraph form: the mark alone; deletion form: the cells when
    // the table lies inside the range, else "<@>".
    EXPECT_EQ(Write(host, kMarkupWhole), "<Z S0 >" + mark);
    EXPECT_EQ(Write(host, kMarkupContinuation), "<Z S0 >" + mark);
    EXPECT_EQ(Write(host, kMarkupDeletion, 0, 1), "<Z S0 >" + mark + "<Z S0 >c&lt;1<T><Z S1 >x<Z S0 ><$01000002>y<%><T>");
    EXPECT_EQ(Write(host, kMarkupDeletion, 1, 1), "<Z S0 >" + mark + "<@>");

    // "<@>" leaves the cells as they are; reader mode 1 takes the mark as
    // a bare reference.
    box.paragraphs[0]->Objects().clear();
    box.paragraphs.clear();
    box.Load(Z("<Z S0 >" + mark + "<@><Z S0 >z"));
    EXPECT_EQ(table->loads, 1);
    EXPECT_EQ(table->Cell(0, 0)->paragraphs[0]->text, "c<1");
    EXPECT_EQ(box.paragraphs.size(), 2u);
    box.paragraphs[0]->Objects().clear();
    box.paragraphs.clear();
    box.Load(Z("<Z S0 >" + mark), 1);
    EXPECT_EQ(table->loads, 1);
    EXPECT_TRUE(box.paragraphs[0]->IsTableParagraph());
    box.paragraphs[0]->Objects().clear();
}

TEST_F(MarkupTest, ACellWithoutParagraphsReadsBackEmptyAndTheTextAfterItStays)
{
    // A cell that holds no paragraph is written as its "<T>" alone; the
    // reader ends that cell there and goes on with the table's paragraph.
    controls.tableRows = 1;
    controls.tableCols = 2;
    TNXHoggetto* tableObject = Embed(TOggettiHel::tabellaHtml);
    FakeTable* table = TableOf(tableObject);
    ASSERT_NE(table, nullptr);
    const std::string mark = "<$FF" + IntToHexLower(static_cast<uint32_t>(table->number), 6) + ">";
    const std::string stored = "<Z S0 >" + mark + "<Z S0 >a<T><T>b&gt;c<Z S0 >after";
    EXPECT_EQ(RoundTrip(Z(stored)), Z(stored));
    EXPECT_TRUE(table->Cell(0, 1)->paragraphs.empty());
    ASSERT_EQ(box.paragraphs.size(), 2u);
    EXPECT_EQ(box.paragraphs[0]->text, " b>c");
    EXPECT_EQ(box.paragraphs[1]->text, "after");
    box.paragraphs[0]->Objects().clear();
}

TEST_F(MarkupTest, TableInsideItsOwnCellIsNotReadAgain)
{
    TNXHoggetto* tableObject = Embed(TOggettiHel::tabellaHtml);
    FakeTable* table = TableOf(tableObject);
    for (auto& cell : table->cells)
        cell->controls = box.controls;
    const std::string mark = "<$FF" + IntToHexLower(static_cast<uint32_t>(table->number), 6) + ">";
    box.Load(Z("<Z S0 >" + mark + "<Z S0 >" + mark + "<T><Z S0 >b<T><Z S0 >after"));
    EXPECT_EQ(table->loads, 1);
    ASSERT_EQ(table->Cell(0, 0)->paragraphs.size(), 1u);
    EXPECT_EQ(table->Cell(0, 0)->paragraphs[0]->text, " ");
    EXPECT_TRUE(table->Cell(0, 0)->paragraphs[0]->Objects().empty());
    EXPECT_EQ(table->Cell(0, 1)->paragraphs[0]->text, "b");
    ASSERT_EQ(box.paragraphs.size(), 2u);
    box.paragraphs[0]->Objects().clear();
}

TEST_F(MarkupTest, HeaderAndFooterKindReachesTheTable)
{
    TNXHoggetto* tableObject = Embed(TOggettiHel::tabellaHtml);
    FakeTable* table = TableOf(tableObject);
    const std::string mark = "<$FF" + IntToHexLower(static_cast<uint32_t>(table->number), 6) + ">";
    TNXHparag& p = box.AddParagraph();
    p.kind = kParagFooter;
    TMemoryStream s(Z("<Z S0 >" + mark + "<Z S0 >a<T><Z S0 >b<T>"));
    EXPECT_TRUE(ReadParagraphMarkup(p, s, 0));
    EXPECT_EQ(table->loadedKind, kParagFooter);
    EXPECT_EQ(s.Position(), s.Size() - 1); // at the zero byte
    p.Objects().clear();
}

// --- other producers and damaged text -------------------------------------------------------

TEST_F(MarkupTest, ReaderTakesWhatOtherProducersWrite)
{
    struct Case {
        const char* markup;
        const char* text;
    };
    const Case cases[] = {
        {"<Z S0 >a&amp;b", "a&b"},
        {"<Z S0 >a\tb\r\nc\x03", "abc"},            // characters below 32 vanish
        {"<Z S0 >a<D x=1>hidden<d>b", "ab"},          // skipped blocks
        {"<Z S0 >a<F>hidden<f>b<R>hidden<r>c", "abc"},
        {"<Z S0 >a<Q whatever>b<$05000001>c", "abc"}, // unknown tags and link kinds
        {"<Z S0 >a<T>b", "a"},                        // a cell's end
        {"junk<Z S0 >x", "x"},                        // bytes before the first tag
    };
    for (const Case& c : cases) {
        box.paragraphs.clear();
        box.Load(Z(c.markup));
        ASSERT_FALSE(box.paragraphs.empty()) << c.markup;
        EXPECT_EQ(box.paragraphs[0]->text, c.text) << c.markup;
    }
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_TRUE(messages.infos.empty());
}

TEST_F(MarkupTest, KeysOutOfOrderAndAfterThemAreIgnored)
{
    box.Load(Z("<Z S0 s12 c00FF00 A2 >x"));
    const TNXHParaStyle& st = box.paragraphs[0]->Style();
    EXPECT_EQ(st.GetSize(), 12);
    EXPECT_FALSE(st.Overridden(TParaProp::Color));
    EXPECT_FALSE(st.Overridden(TParaProp::Alignment));
    EXPECT_EQ(box.paragraphs[0]->text, "x");

    // The "absent" number reads as absent.
    box.paragraphs.clear();
    box.Load(Z("<Z S0 s-10000000 A2 >x"));
    EXPECT_FALSE(box.paragraphs[0]->Style().Overridden(TParaProp::Size));
    EXPECT_EQ(box.paragraphs[0]->Style().GetAlignment(), 2);
}

TEST_F(MarkupTest, NegativeStyleIndexLeavesTheParagraphEmpty)
{
    TNXHparag& p = box.AddParagraph();
    TMemoryStream s(Z("<Z S-1 >abc<Z S0 >d"));
    EXPECT_FALSE(ReadParagraphMarkup(p, s, 0));
    EXPECT_TRUE(p.Records().empty());
    EXPECT_TRUE(p.Lines().empty());
    EXPECT_EQ(s.Position(), 8); // after the tag
    box.paragraphs.clear();
    box.Load(Z("<Z S-1 >abc<Z S0 >d"));
    ASSERT_EQ(box.paragraphs.size(), 1u);
    EXPECT_EQ(box.paragraphs[0]->text, "d");
}

TEST_F(MarkupTest, DoubledRunTagsMakeOneRun)
{
    box.Load(Z("<Z S0 ><Y s20 y1 ><Y c0000FF >x<Y i1 g0 >y"));
    const TNXHparag& p = *box.paragraphs[0];
    ASSERT_EQ(p.FontRuns().size(), 2u);
    const TNXHFontStyle& run = *p.FontRuns()[0];
    EXPECT_EQ(run.GetSize(), 20);
    EXPECT_TRUE(run.GetStyle().Contains(fsBold));
    EXPECT_EQ(run.GetColor(), 0xFF0000u);
    // i and g switch single bits of the style in effect.
    const TNXHFontStyle& second = *p.FontRuns()[1];
    EXPECT_TRUE(second.GetStyle().Contains(fsItalic));
    EXPECT_FALSE(second.GetStyle().Contains(fsBold));
    EXPECT_EQ(second.GetSize(), 10); // a new run: absent keys take the entry's values
}

TEST_F(MarkupTest, ReadingStopsAtTheZeroByte)
{
    box.Load(std::string("<Z S0 >ab\0<Z S0 >cd&&\0x", 24));
    ASSERT_EQ(box.paragraphs.size(), 1u);
    EXPECT_EQ(box.paragraphs[0]->text, "ab");
}

TEST_F(MarkupTest, BrokenKeysAreReportedOncePerLoad)
{
    // A number without its blank, a colour cut short, a font name without
    // its quote: each paragraph keeps its text, the load shows one box.
    box.Load(Z("<Z S0 s1234567890123456>a<Z S0 c12>bbbbbbbbbbbbbbbb<Z S0 A2 F\"Arial >c<Z S0 ><Y s99999999999999 >d"));
    ASSERT_EQ(box.paragraphs.size(), 4u);
    EXPECT_EQ(messages.errors, std::vector<std::string>{"Truncated line!"});
    EXPECT_TRUE(messages.infos.empty());
    EXPECT_EQ(box.paragraphs[2]->Style().GetAlignment(), 2); // keys before the broken one hold
    EXPECT_EQ(box.paragraphs[3]->text, "d");

    // Only a name without its quote: an information box.
    messages.errors.clear();
    box.paragraphs.clear();
    box.Load(Z("<Z S0 F\"Arial >c"));
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(messages.infos, std::vector<std::string>{"Truncated line!"});
}

TEST_F(MarkupTest, DamagedTextNeverReadsPastItsEnd)
{
    // Without a zero byte and cut in every kind of place; run under the
    // address sanitizer these also show that nothing past the buffer is read.
    const std::string cuts[] = {
        "<",      "<Z",       "<Z S",     "<Z S0",        "<Z S0 c12",       "<Z S0 F\"Ar",
        "<Z S0 >a<$0100", "<Z S0 >a<$FF00", "<Z S0 >a<D", "<Z S0 >a<D>never closed", "<Z S0 >a<Y s1",
        "<Z S0 >a&#3",     "<Z S0 >a&&",  "<Z S0 >a<T", "<Z S0 >a<%",
    };
    for (const std::string& cut : cuts) {
        box.paragraphs.clear();
        auto buffer = std::make_unique<TMemoryStream>(cut);
        box.ReadParagraphs(*buffer);
        EXPECT_LE(buffer->Position(), buffer->Size()) << cut;
        EXPECT_EQ(box.updates, 0) << cut;
    }
    // An unclosed block ends the text there: what follows it is not read,
    // neither in its paragraph nor after it.
    box.paragraphs.clear();
    TMemoryStream unclosed(Z("<Z S0 >a<D>b<Z S0 >c<D>d"));
    box.ReadParagraphs(unclosed);
    ASSERT_EQ(box.paragraphs.size(), 1u);
    EXPECT_EQ(box.paragraphs[0]->text, "a");
    EXPECT_EQ(unclosed.Position(), unclosed.Size());
}

TEST_F(MarkupTest, ADamagedPageIsReadOnceUpToItsZeroByte)
{
    // A picture under control number 1 and a table of two cells under 2.
    Embed(TOggettiHel::immagineNew);
    TNXHoggetto* tableObject = Embed(TOggettiHel::tabellaHtml);
    FakeTable* table = TableOf(tableObject);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->number, 2);

    struct Case {
        std::string bytes;
        int mode;
        std::vector<std::string> texts; // the paragraphs read
        int64_t end;                     // where the reading stops
    };
    // A page met in the field: an entity, a table whose first cell starts
    // with a paragraph tag cut by the zero byte, then more entities after it.
    const std::string page("<Z S0 A2 >a& S0 ><$FF000002><Z\0 atildeS0 <$FF000002><s9 >b y&&uot", 65);
    const Case cases[] = {
        {page, 0, {"a  S0 > "}, 30},
        {page, 1, {"a  S0 > "}, 30},
        // A table mark cut by the zero byte: its cells are not looked for after it.
        {std::string("<Z S0 >a<$FF000002\0<Z S0 >c<T><Z S0 >d<T>", 41), 0, {"a "}, 18},
        // A block closed after the zero byte, with entities on both sides.
        {std::string("<Z S0 >&amp;<D>\0<d>&amp;b", 25), 0, {"&&b"}, 25},
        // "&&" takes the byte after it, but never the zero byte.
        {std::string("<Z S0 >x&&\0<Z S0 >y", 19), 0, {"x&"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " mode " + std::to_string(c.mode));
        box.paragraphs.clear();
        TMemoryStream s(c.bytes);
        box.ReadParagraphs(s, c.mode);
        std::vector<std::string> texts;
        for (auto& p : box.paragraphs) {
            texts.push_back(p->text);
            p->Objects().clear(); // the table belongs to the book
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(s.Position(), c.end);
        for (auto& cell : table->cells)
            EXPECT_TRUE(cell->paragraphs.empty());
    }
    box.paragraphs.clear();
}

TEST_F(MarkupTest, OnlyMemoryStreamsAreRead)
{
    class OtherStream : public TStream {
    public:
        int64_t Read(void*, int64_t) override { return 0; }
        int64_t Write(const void*, int64_t n) override { return n; }
        int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
        int64_t Size() const override { return 0; }
        void SetSize(int64_t) override {}
    } other;
    TNXHparag& p = box.AddParagraph();
    EXPECT_FALSE(ReadParagraphMarkup(p, other, 0));
    EXPECT_TRUE(p.Records().empty());
}

} // namespace

// The tag scanning that the screen and the printed paragraphs both read
// with: link and object tags, blocks that are skipped, a link's font.
TEST(MarkupCursorTest, IdTagsAndSkippedBlocks)
{
    struct IdCase {
        std::string bytes;
        bool whole;
        uint8_t kind;
        uint32_t number;
    };
    const IdCase ids[] = {
        {"<$00000012>", true, 0, 0x12},
        {"<$03ABCDEF>", true, 3, 0xABCDEF},
        {"<$6F000001>", true, 111, 1},
        {"<$FF000007>", true, 255, 7},
        {"<$0000", false, 0, 0},                               // the digits run past the stream
        {std::string("<$000\0" "0012>", 11), false, 0, 0},    // the text ends inside the digits
    };
    for (const IdCase& c : ids) {
        SCOPED_TRACE(c.bytes);
        TMemoryStream stream(c.bytes);
        TMarkupCursor cursor(stream);
        uint8_t kind = 99;
        uint32_t number = 0, id = 0;
        EXPECT_EQ(cursor.IdTag(kind, number, id), c.whole);
        if (c.whole) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(id, static_cast<uint32_t>(c.kind) << 24 | c.number);
        }
    }

    struct BlockCase {
        std::string bytes;
        char letter;
        size_t end;
    };
    const BlockCase blocks[] = {
        {"<D x>abc<d>rest", 'D', 11},
        {"<F>a<r><f>", 'F', 10},
        {"<R>no close here", 'R', TMarkupCursor::npos},
        {std::string("<D>a\0b<d>", 9), 'D', 9}, // looked for past the zero byte
    };
    for (const BlockCase& b : blocks) {
        SCOPED_TRACE(b.bytes);
        TMemoryStream stream(b.bytes);
        TMarkupCursor cursor(stream);
        EXPECT_EQ(cursor.BlockEnd(b.letter, 1), b.end);
    }
}

// Entities are decoded within their text, wherever the text's zero byte
// lies; the cursor always moves past what it read.
TEST(MarkupCursorTest, EntitiesStayInsideTheirText)
{
    struct Case {
        std::string bytes;
        size_t from;
        char decoded;
        size_t after;
    };
    const Case cases[] = {
        {"&amp;x", 0, '&', 5},
        {"&lt", 0, '<', 3},
        {"&#225;x", 0, '\xE1', 6},
        {std::string("&#22\0" "5", 6), 0, '\x16', 4}, // the number ends at the zero byte
        {"&&x", 0, '&', 3},
        {std::string("&&\0x", 4), 0, '&', 2},        // "&&" does not take the zero byte
        {std::string("&\0", 2), 0, ' ', 1},          // nothing after the "&"
        {std::string("a\0&amp;b", 8), 2, '&', 7},     // an entity of the next text
        {std::string("a\0b&&\0c", 7), 3, '&', 5},
        {"&zz;", 0, ' ', 1},                         // an unknown name passes the "&" only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        TMemoryStream stream(c.bytes);
        TMarkupCursor cursor(stream);
        cursor.SetPos(c.from);
        EXPECT_EQ(cursor.ReadEntity(), c.decoded);
        EXPECT_EQ(cursor.Pos(), c.after);
    }

    // Advancing over a tag's letters stops at the zero byte.
    TMemoryStream cut(std::string("<Z\0 S0 >", 8));
    TMarkupCursor cursor(cut);
    cursor.Advance(3);
    EXPECT_EQ(cursor.Pos(), 2u);
    cursor.Advance(3);
    EXPECT_EQ(cursor.Pos(), 2u);
}

TEST(MarkupCursorTest, AFontNameUndoesTheQuoteEscape)
{
    const std::pair<std::string, std::string> cases[] = {
        {"F\"Arial\" ", "Arial"},
        {"F\"My &quot;Font&quot;\" ", "My \"Font\""},
        {"F\"&&quot;quot;\" ", "&\"quot;"},
        {"F\"&quot\" ", "&quot"},
    };
    for (const auto& [bytes, name] : cases) {
        SCOPED_TRACE(bytes);
        TMemoryStream stream(bytes);
        TMarkupCursor cursor(stream);
        std::string value;
        EXPECT_EQ(cursor.FontName(value), TMarkupKey::Present);
        EXPECT_EQ(value, name);
        EXPECT_EQ(cursor.Pos(), bytes.size());
    }
}

TEST_F(MarkupTest, ALinksFontTakesTheStylesLinkLook)
{
    TNXHParaStyle style;
    style.SetBaseStyle(book.FindObject(17, 0));
    style.FontStyle().Assign(style);
    TMyFont font;
    ApplyLinkFont(font, style);
    EXPECT_EQ(font.Color, 0xFF0000u);
    EXPECT_EQ(font.Style.Bits(), 0x04);
    EXPECT_EQ(font.Size, 10); // a negative link size keeps the text's size
    book.FindObject(17, 0)->Rec().Set(RecStyle::LinkSize, 14);
    style.SetBaseStyle(book.FindObject(17, 0));
    ApplyLinkFont(font, style);
    EXPECT_EQ(font.Size, 14);
}

} // namespace markupTest
