// The frame tree stream: the record's bytes, trees written and read back,
// trees written by others (other ids, short and long records), damaged and
// hostile streams, frame layout files, the frameset text and the text that
// a saved book keeps beside its frame maps.
#include "pageview/uNXHframeTree.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace frameTreeTest {

namespace {

int32_t I32(const std::string& s, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

std::string Bytes(const TFrameRecord& r)
{
    return std::string(reinterpret_cast<const char*>(r.Bytes().data()), TFrameRecord::kSize);
}

TFrameRecord Record(int32_t id, int32_t parent, const std::string& name, uint8_t kind, uint8_t unit, int32_t size,
                    int32_t page = -1)
{
    TFrameRecord r;
    r.SetId(id);
    r.SetParentId(parent);
    r.SetName(name);
    r.SetKind(kind);
    r.SetSizeUnit(unit);
    if (unit == TFrameRecord::kPixels)
        r.SetPixelSize(size);
    else
        r.SetPercent(size);
    r.SetPageRef(page);
    return r;
}

// A page split into a 30 % top frame and a "*" frame below it; the lower
// frame is split again into a 200-pixel column and a "*" column.
void FillTwoLevelTree(TNonVisCornice& root)
{
    root.Record() = Record(0, -1, "Pag1", 1, TFrameRecord::kPercent, 100);
    TNonVisCornice& top = root.AddChild();
    top.Record() = Record(0, -1, "Arriba", 0, TFrameRecord::kPercent, 30, 2);
    top.Record().SetScrolling(false);
    top.Record().SetResizable(true);
    top.Record().SetFrameBorder(0);
    top.Record().SetMarginWidth(4);
    top.Record().SetMarginHeight(6);
    top.Record().SetColour(0x00336699);
    top.Record().Bytes()[42] = 0x5A; // reserved bytes travel unchanged
    top.Record().Bytes()[50] = 0xA5;
    TNonVisCornice& bottom = root.AddChild();
    bottom.Record() = Record(0, -1, "Abajo", 3, TFrameRecord::kRest, 70);
    bottom.Record().SetSpacing(5);
    TNonVisCornice& left = bottom.AddChild();
    left.Record() = Record(0, -1, "Indice", 1, TFrameRecord::kPixels, 200, 3);
    TNonVisCornice& right = bottom.AddChild();
    right.Record() = Record(0, -1, "Texto", 5, TFrameRecord::kRest, 100, 4);
}

std::string Write(const TNonVisCornice& root)
{
    TMemoryStream s;
    EXPECT_TRUE(root.WriteFrameTree(s));
    return s.Bytes();
}

std::unique_ptr<TNonVisCornice> Read(const std::string& bytes, int size = TFrameRecord::kSize)
{
    TMemoryStream s(bytes);
    auto root = std::make_unique<TNonVisCornice>();
    root->ReadFrameTree(s, size);
    return root;
}

// The shape of a tree as text: names with their children in brackets.
std::string Shape(const TNonVisCornice& node)
{
    std::string out = node.Record().Name();
    if (node.ChildCount() > 0) {
        out += "[";
        for (size_t i = 0; i < node.ChildCount(); ++i)
            out += (i ? "," : "") + Shape(node.Child(i));
        out += "]";
    }
    return out;
}

// Every record of two trees equal but for what the tree itself says (ids,
// parent ids, has-children).
void ExpectSameLayout(const TNonVisCornice& a, const TNonVisCornice& b)
{
    TFrameRecord ra = a.Record(), rb = b.Record();
    for (TFrameRecord* r : {&ra, &rb}) {
        r->SetId(0);
        r->SetParentId(0);
        r->SetHasChildren(false);
    }
    EXPECT_EQ(Bytes(ra), Bytes(rb)) << a.Record().Name();
    ASSERT_EQ(a.ChildCount(), b.ChildCount()) << a.Record().Name();
    for (size_t i = 0; i < a.ChildCount(); ++i)
        ExpectSameLayout(a.Child(i), b.Child(i));
}

std::string Frameset(const TNonVisCornice& root, TFramePageNamer* namer = nullptr,
                     std::vector<TNXHoggetto*>* pages = nullptr)
{
    TMemoryStream s;
    int64_t count = 7;
    WriteFramesetHtml(root, s, namer, count, pages);
    EXPECT_EQ(count, 7 + s.Size());
    return s.Bytes();
}

} // namespace

TEST(FrameRecord, FieldsSitAtTheirOffsets)
{
    TFrameRecord r;
    // The defaults of a new frame.
    EXPECT_EQ(r.ParentId(), -1);
    EXPECT_TRUE(r.Scrolling());
    EXPECT_EQ(r.PageRef(), -1);
    EXPECT_EQ(r.Percent(), 100);
    EXPECT_EQ(r.Colour(), 0x8000000Fu);
    EXPECT_EQ(r.FrameBorder(), 1);
    EXPECT_EQ(r.PixelSize(), 20);
    EXPECT_EQ(r.Spacing(), 3);

    r.SetId(0x11223344);
    r.SetParentId(0x55667788);
    r.SetName("Marco");
    r.SetKind(5);
    r.SetMarginWidth(6);
    r.SetMarginHeight(7);
    r.SetScrolling(false);
    r.SetHasChildren(true);
    r.SetResizable(true);
    r.SetPageRef(0x00000102);
    r.SetPercent(45);
    r.SetColour(0x00ABCDEF);
    r.SetFrameBorder(0);
    r.SetPixelSize(321);
    r.SetSpacing(9);
    r.SetSizeUnit(2);
    const std::string b = Bytes(r);
    ASSERT_EQ(b.size(), 58u);
    EXPECT_EQ(I32(b, 0), 0x11223344);
    EXPECT_EQ(I32(b, 4), 0x55667788);
    EXPECT_EQ(b.substr(8, 20), std::string("\x05Marco") + std::string(14, '\0'));
    EXPECT_EQ(b.substr(28, 6), std::string("\x05\x06\x07\x00\x01\x01", 6));
    EXPECT_EQ(I32(b, 34), 0x102);
    EXPECT_EQ(I32(b, 38), 45);
    EXPECT_EQ(I32(b, 42), 0);
    EXPECT_EQ(I32(b, 46), 0x00ABCDEF);
    EXPECT_EQ(b[50], 0);
    EXPECT_EQ(b[51], 0);
    EXPECT_EQ(I32(b, 52), 321);
    EXPECT_EQ(b[56], 9);
    EXPECT_EQ(b[57], 2);
}

TEST(FrameRecord, NamesAreCutToNineteenBytes)
{
    TFrameRecord r;
    r.SetName("un nombre demasiado largo");
    EXPECT_EQ(r.Name(), "un nombre demasiado");
    EXPECT_EQ(r.Bytes()[8], 19);
    // A stored length byte above 19 never reads past the name field.
    r.Bytes()[8] = 255;
    EXPECT_EQ(r.Name(), "un nombre demasiado");
    r.SetName("");
    EXPECT_EQ(r.Name(), "");
}

TEST(FrameTreeStream, NestedTreeWrittenAndReadBack)
{
    TNonVisCornice root;
    FillTwoLevelTree(root);
    const std::string bytes = Write(root);
    ASSERT_EQ(bytes.size(), 5u * 58);

    // Depth first, ids unique, parents and has-children as the tree says.
    const int32_t parents[] = {-1, 1, 1, 3, 3};
    const char hasChildren[] = {1, 0, 1, 0, 0};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(I32(bytes, 58 * i), static_cast<int32_t>(i + 1));
        EXPECT_EQ(I32(bytes, 58 * i + 4), parents[i]);
        EXPECT_EQ(bytes[58 * i + 32], hasChildren[i]);
    }

    auto back = Read(bytes);
    EXPECT_EQ(Shape(*back), "Pag1[Arriba,Abajo[Indice,Texto]]");
    ExpectSameLayout(root, *back);
    const TFrameRecord& top = back->Child(0).Record();
    EXPECT_EQ(top.MarginWidth(), 4);
    EXPECT_EQ(top.MarginHeight(), 6);
    EXPECT_EQ(top.Colour(), 0x00336699u);
    EXPECT_EQ(top.Bytes()[42], 0x5A);
    EXPECT_EQ(top.Bytes()[50], 0xA5);
    EXPECT_EQ(back->Child(1).Child(0).Record().PixelSize(), 200);
    // Written again, the same bytes.
    EXPECT_EQ(Write(*back), bytes);
}

// A tree that another program wrote: any ids, the records of an ancestor's
// next child after a grandchild, records that belong to no frame at the end.
TEST(FrameTreeStream, ForeignIdsAndWhereChildrenEnd)
{
    const std::string bytes = Bytes(Record(-7, -1, "R", 1, 0, 100)) + Bytes(Record(0x7FFFFFFF, -7, "A", 0, 0, 40)) +
                              Bytes(Record(12, 0x7FFFFFFF, "A1", 1, 0, 50)) + Bytes(Record(12, 12, "A1a", 1, 0, 50)) +
                              Bytes(Record(99, 0x7FFFFFFF, "A2", 4, 0, 50)) + Bytes(Record(5, -7, "B", 3, 2, 0)) +
                              Bytes(Record(6, 1234, "suelto", 0, 0, 10));
    TMemoryStream s(bytes);
    TNonVisCornice root;
    root.ReadFrameTree(s, 58);
    EXPECT_EQ(Shape(root), "R[A[A1[A1a],A2],B]");
    // Reading stopped at the record that belongs to nobody.
    EXPECT_EQ(s.Position(), 6 * 58);

    // The same layout under other ids reads to the same tree.
    TMemoryStream rewritten(Write(root));
    TNonVisCornice renumbered;
    renumbered.ReadFrameTree(rewritten, 58);
    ExpectSameLayout(root, renumbered);
    EXPECT_EQ(Shape(renumbered), Shape(root));
}

// A user changes the layout of a tree read from a stream: the change is what
// is read back, the rest stays.
TEST(FrameTreeStream, EditedTreeReadsBackWithTheEdit)
{
    TNonVisCornice root;
    FillTwoLevelTree(root);
    auto edited = Read(Write(root));
    edited->Child(0).Record().SetPercent(25);
    edited->Child(0).Record().SetName("Cabecera");
    TNonVisCornice& extra = edited->Child(1).AddChild();
    extra.Record() = Record(0, -1, "Notas", 5, TFrameRecord::kPixels, 80, 9);
    edited->Child(1).Child(1).Record().SetKind(1);

    auto back = Read(Write(*edited));
    EXPECT_EQ(Shape(*back), "Pag1[Cabecera,Abajo[Indice,Texto,Notas]]");
    EXPECT_EQ(back->Child(0).Record().Percent(), 25);
    EXPECT_EQ(back->Child(1).Child(2).Record().PixelSize(), 80);
    EXPECT_EQ(back->Child(1).Child(2).Record().PageRef(), 9);
    ExpectSameLayout(*edited, *back);
}

TEST(FrameTreeStream, ShortRecordsTakeTheirDefaults)
{
    // Records of 50 bytes: the pixel size, spacing and unit are not stored.
    TFrameRecord a = Record(1, -1, "R", 1, TFrameRecord::kPixels, 100);
    a.SetMarginWidth(2);
    TFrameRecord b = Record(2, 1, "H", 0, TFrameRecord::kRest, 60);
    const std::string bytes = Bytes(a).substr(0, 50) + Bytes(b).substr(0, 50);
    TMemoryStream layout;
    layout.WriteInteger(4660);
    layout.WriteInteger(50);
    layout.WriteBytes(bytes);
    auto root = LoadFrameLayout(layout, nullptr);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->ChildCount(), 1u);
    struct Row {
        const TFrameRecord& r;
        int spacing;
    };
    // Margins stored: spacing 3; none stored: spacing 0. Margins end at 0.
    const Row rows[] = {{root->Record(), 3}, {root->Child(0).Record(), 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.r.Name());
        EXPECT_EQ(row.r.SizeUnit(), TFrameRecord::kPercent);
        EXPECT_EQ(row.r.PixelSize(), 20);
        EXPECT_EQ(row.r.FrameBorder(), 0);
        EXPECT_EQ(row.r.Spacing(), row.spacing);
        EXPECT_EQ(row.r.Colour(), TFrameRecord::kBtnFace);
        EXPECT_EQ(row.r.MarginWidth(), 0);
        EXPECT_EQ(row.r.MarginHeight(), 0);
    }
    EXPECT_EQ(root->Child(0).Record().Percent(), 60);
    EXPECT_EQ(layout.Position(), 8 + 100);
}

TEST(FrameTreeStream, LongerRecordsSkipWhatTheyAdd)
{
    const std::string pad(6, '\x7F');
    const std::string bytes = Bytes(Record(1, -1, "R", 1, 0, 100)) + pad + Bytes(Record(2, 1, "A", 0, 0, 30)) + pad +
                              Bytes(Record(3, 1, "B", 3, 2, 0)) + pad;
    auto root = Read(bytes, 64);
    EXPECT_EQ(Shape(*root), "R[A,B]");
    EXPECT_EQ(root->Child(0).Record().Percent(), 30);
}

// Damaged and hostile streams are refused with a format error; nothing
// reads past the bytes that are there.
TEST(FrameTreeStream, DamagedStreamsAreRefused)
{
    const std::string one = Bytes(Record(1, -1, "R", 1, 0, 100));
    const std::string two = one + Bytes(Record(2, 1, "A", 0, 0, 30));
    std::string chain; // every record the child of the one before
    for (int i = 0; i < 200; ++i)
        chain += Bytes(Record(i + 1, i == 0 ? -1 : i, "n", 1, 0, 100));
    std::string selfLoop = Bytes(Record(5, -1, "R", 1, 0, 100));
    for (int i = 0; i < 100; ++i)
        selfLoop += Bytes(Record(5, 5, "x", 1, 0, 100));
    struct Row {
        const char* what;
        std::string bytes;
        int size;
    };
    const Row rows[] = {
        {"empty", "", 58},
        {"record size 0", two, 0},
        {"record size 7", two, 7},
        {"negative record size", two, -58},
        {"record size past the end", two, 1 << 30},
        {"top record cut short", one.substr(0, 57), 58},
        {"child record cut short", two.substr(0, 58 + 30), 58},
        {"nesting without end", chain, 58},
        {"records that are their own parents", selfLoop, 58},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TMemoryStream s(row.bytes);
        TNonVisCornice root;
        EXPECT_THROW(root.ReadFrameTree(s, row.size), EFormatError);
    }
    // Nesting up to the limit is a tree like any other.
    std::string deep;
    for (int i = 0; i <= kMaxFrameDepth; ++i)
        deep += Bytes(Record(i + 1, i == 0 ? -1 : i, "n", 1, 0, 100));
    EXPECT_NO_THROW(Read(deep));
}

TEST(FrameLayoutFile, WrittenAndReadAgain)
{
    const QString folder = tometest::newScratchSubdir("frm");
    const std::string path = (folder + "/dos niveles.frm").toStdString();
    TNonVisCornice root;
    FillTwoLevelTree(root);
    {
        TFileStream out(path, TFileStream::fmCreate);
        ASSERT_TRUE(SaveFrameLayout(root, out));
    }
    const std::string file = tometest::readFile(QString::fromStdString(path)).toStdString();
    ASSERT_EQ(file.size(), 8u + 5 * 58);
    EXPECT_EQ(I32(file, 0), 4660);
    EXPECT_EQ(I32(file, 4), 58);
    EXPECT_EQ(file.substr(8), Write(root));

    TFileStream in(path, TFileStream::fmOpenRead);
    in.Seek(0, TSeekOrigin::soEnd); // read from the start wherever the stream stands
    auto back = LoadFrameLayout(in, nullptr);
    ASSERT_TRUE(back);
    ExpectSameLayout(root, *back);
}

TEST(FrameLayoutFile, SingleFramesAndOtherFiles)
{
    // A top frame without children writes nothing, not even the head.
    TNonVisCornice single;
    TMemoryStream out;
    EXPECT_TRUE(SaveFrameLayout(single, out));
    EXPECT_EQ(out.Size(), 0);

    // An empty stream changes nothing.
    TMemoryStream empty;
    EXPECT_EQ(LoadFrameLayout(empty, nullptr), nullptr);

    // Anything that does not begin with 4660.
    for (const std::string& bytes : {std::string("\x35\x12", 2), std::string("\x35\x12\0\0\0\0\0\0", 8) + "x",
                                    std::string("<html>", 6) + std::string(100, ' ')}) {
        TMemoryStream s(bytes);
        try {
            LoadFrameLayout(s, nullptr);
            ADD_FAILURE() << "read " << bytes;
        } catch (const EFormatError& e) {
            EXPECT_STREQ(e.what(), "¡Error en el formato del archivo!");
        }
    }
    // The right head over a damaged tree.
    TMemoryStream damaged;
    damaged.WriteInteger(4660);
    damaged.WriteInteger(58);
    damaged.WriteBytes(std::string(20, 'x'));
    EXPECT_THROW(LoadFrameLayout(damaged, nullptr), EFormatError);
}

TEST(FramesetHtml, TwoLevelMapWithoutConverter)
{
    TNonVisCornice root;
    FillTwoLevelTree(root);
    auto stored = Read(Write(root));
    EXPECT_EQ(Frameset(*stored), "<FRAMESET ROWS=\"30%,*\" BORDER=\"3\" FRAMESPACING=\"3\" >\r\n"
                                 "<FRAME NAME=\"Arriba\" SRC=\"$00000002\" SCROLLING=\"no\" FRAMEBORDER=\"no\" >\r\n"
                                 "<FRAMESET NAME=\"Abajo\" COLS=\"200,*\" BORDER=\"5\" FRAMESPACING=\"5\" >\r\n"
                                 "<FRAME NAME=\"Indice\" SRC=\"$00000003\" SCROLLING=\"auto\" NORESIZE>\r\n"
                                 "<FRAME NAME=\"Texto\" SRC=\"$00000004\" SCROLLING=\"auto\" NORESIZE>\r\n"
                                 "</FRAMESET>\r\n"
                                 "</FRAMESET>\r\n");
}

TEST(FramesetHtml, DirectionsUnitsAndNames)
{
    struct Row {
        uint8_t kind;
        uint8_t unitA, unitB;
        const char* head;
    };
    const Row rows[] = {
        {0, 0, 2, "<FRAMESET COLS=\"40%,*\" "},   {1, 1, 0, "<FRAMESET ROWS=\"120,60%\" "},
        {2, 2, 2, "<FRAMESET COLS=\"*,*\" "},     {3, 0, 1, "<FRAMESET COLS=\"40%,60\" "},
        {4, 1, 1, "<FRAMESET ROWS=\"120,60\" "},  {5, 0, 0, "<FRAMESET ROWS=\"40%,60%\" "},
        {6, 0, 2, "<FRAMESET  BORDER"},           {0, 7, 2, "<FRAMESET COLS=\",*\" "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.kind) << "/" << int(row.unitA));
        TNonVisCornice root;
        root.Record() = Record(1, -1, "R", row.kind, 0, 100);
        root.AddChild().Record() = Record(2, 1, "a", 0, row.unitA, 120);
        root.Child(0).Record().SetPercent(40);
        root.AddChild().Record() = Record(3, 1, "b", 0, row.unitB, 60);
        const std::string html = Frameset(root);
        EXPECT_EQ(html.rfind(row.head, 0), 0u) << html;
    }

    // Names from the book are escaped; control characters are left out.
    TNonVisCornice root;
    root.Record() = Record(1, -1, "R", 1, 0, 100);
    TNonVisCornice& inner = root.AddChild();
    inner.Record() = Record(2, 1, "a\"b<c>&\x01" "d", 0, 0, 50);
    inner.AddChild().Record() = Record(3, 2, "x\" onload=\"y", 0, 2, 0);
    const std::string html = Frameset(root);
    EXPECT_NE(html.find("<FRAMESET NAME=\"a&#34;b&lt;c&gt;&#38;d\" COLS=\"*\""), std::string::npos) << html;
    EXPECT_NE(html.find("<FRAME NAME=\"x&#34; onload=&#34;y\" SRC=\"$ffffffff\""), std::string::npos) << html;
    // A top frame never writes a name.
    EXPECT_EQ(html.find("NAME=\"R\""), std::string::npos);
}

namespace {

class FakeNamer : public TFramePageNamer {
public:
    std::string FramePageFileName(TNXHoggetto& page) override
    {
        return "p" + std::to_string(page.Index()) + (page.Index() == 2 ? "&\"x\".html" : ".html");
    }
};

TNXHoggetto* LivePage(TNXHset& book)
{
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetSubtype(RecPage::Live);
    page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >texto") + '\0'));
    return page;
}

} // namespace

TEST(FramesetHtml, ConverterNamesThePagesAndListsThem)
{
    TNXHset book;
    book.NewBook();
    while (book.ObjectCount(0) < 5)
        LivePage(book);
    book.FindObject(0, 4)->ResetToFree();
    TNonVisCornice root;
    root.SetBook(&book);
    root.Record() = Record(1, -1, "R", 0, 0, 100);
    // Pages 2 and 3, page 2 again (as an id with its type byte), a free
    // page, no page and a page the book does not have.
    const int32_t refs[] = {2, 3, 0x09000002, MakeObjectId(0, 3), 4, -1, 77};
    for (int32_t ref : refs)
        root.AddChild().Record() = Record(2, 1, "f", 1, 2, 0, ref);
    FakeNamer namer;
    std::vector<TNXHoggetto*> pages;
    const std::string html = Frameset(root, &namer, &pages);
    EXPECT_NE(html.find("SRC=\"p2&#38;&#34;x&#34;.html\""), std::string::npos) << html;
    EXPECT_NE(html.find("SRC=\"p3.html\""), std::string::npos) << html;
    size_t empty = 0;
    for (size_t at = html.find("SRC=\"\""); at != std::string::npos; at = html.find("SRC=\"\"", at + 1))
        ++empty;
    EXPECT_EQ(empty, 3u);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], book.FindObject(0, 2));
    EXPECT_EQ(pages[1], book.FindObject(0, 3));
}

namespace {

class QuietMessages : public TBookMessages {
public:
    std::vector<std::string> shown;
    void ShowInfo(const std::string& t) override { shown.push_back(t); }
    void ShowWarning(const std::string& t) override { shown.push_back(t); }
    void ShowError(const std::string& t) override { shown.push_back(t); }
    int AskYesNo(const std::string&) override { return 7; }
    int AskYesNoAll(const std::string&) override { return 7; }
};

class FrameMapBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        BookServices::SetMessages(&messages);
        RegisterFrameTreeWriter();
        folder = tometest::newScratchSubdir("books");
    }
    void TearDown() override
    {
        BookServices::SetFrameTrees(nullptr);
        BookServices::SetMessages(nullptr);
    }
    // The frameset text the saved file keeps for frame map `index`.
    std::string StoredFrameset(TNXHset& book, int32_t index)
    {
        const TNXHoggetto* map = book.FindObject(T(TOggettiHel::mappaFrame), index);
        EXPECT_NE(map, nullptr);
        if (!map)
            return {};
        const std::string file = tometest::readFile(QString::fromStdString(book.NXHFileName())).toStdString();
        const int64_t at = book.BlobAreaStart() + map->Rec().Get(RecFrameMap::HtmlPos);
        const int32_t size = map->Rec().Get(RecFrameMap::HtmlSize);
        if (size < 0 || at + size > static_cast<int64_t>(file.size()))
            return "(outside the file)";
        return file.substr(static_cast<size_t>(at), static_cast<size_t>(size));
    }
    QuietMessages messages;
    QString folder;
};

} // namespace

// A saved book keeps the frameset text of each frame map beside the map's
// records; after the layout is changed and the book saved again, the text
// and the records follow the change, and other maps keep theirs.
TEST_F(FrameMapBook, SavedBookKeepsTheFramesetTextOfEachMap)
{
    TNXHset book;
    book.NewBook();
    while (book.ObjectCount(0) < 5)
        LivePage(book);
    TNonVisCornice root;
    FillTwoLevelTree(root);
    auto addMap = [&](const std::string& records, int size) {
        TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
        map->Rec().Set(RecFrameMap::FrameRecordSize, size);
        map->SetMemoryData(std::make_unique<TMemoryStream>(records));
        return map->Index();
    };
    const int32_t first = addMap(Write(root), 58);
    // A damaged map: saved as it is, with no frameset text.
    const int32_t damaged = addMap(std::string(30, '\x01'), 58);
    const std::string name = (folder + "/marcos.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << (book.ErrorList().empty() ? "" : book.ErrorList()[0]);
    const std::string before = Frameset(*Read(Write(root)));
    EXPECT_EQ(StoredFrameset(book, first), before);
    EXPECT_EQ(StoredFrameset(book, damaged), "");
    EXPECT_EQ(book.FindObject(9, damaged)->ReadDataBytes(), std::string(30, '\x01'));

    // The author gives the top frame 25 % and splits the lower right frame.
    TNXHoggetto* map = book.FindObject(T(TOggettiHel::mappaFrame), first);
    auto tree = ReadFrameMap(*map);
    ASSERT_TRUE(tree);
    tree->Child(0).Record().SetPercent(25);
    TNonVisCornice& right = tree->Child(1).Child(1);
    right.Record().SetKind(4);
    right.AddChild().Record() = Record(0, -1, "Uno", 0, TFrameRecord::kPercent, 50, 1);
    right.AddChild().Record() = Record(0, -1, "Dos", 3, TFrameRecord::kRest, 0, 0);
    map->SetMemoryData(std::make_unique<TMemoryStream>(Write(*tree)));
    ASSERT_TRUE(SaveBook(book, name, 2, false));

    const std::string after = StoredFrameset(book, first);
    EXPECT_NE(after.find("ROWS=\"25%,*\""), std::string::npos) << after;
    EXPECT_NE(after.find("<FRAMESET NAME=\"Texto\" ROWS=\"50%,*\""), std::string::npos) << after;
    EXPECT_NE(after.find("<FRAME NAME=\"Dos\" SRC=\"$00000000\""), std::string::npos) << after;
    auto reloaded = ReadFrameMap(*book.FindObject(T(TOggettiHel::mappaFrame), first));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(Shape(*reloaded), "Pag1[Arriba,Abajo[Indice,Texto[Uno,Dos]]]");
    EXPECT_EQ(StoredFrameset(book, damaged), "");
}

TEST(FrameMap, MapsWithoutDataOrWithShortRecords)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
    map->DropData();
    EXPECT_EQ(ReadFrameMap(*map), nullptr);

    // Records of 38 bytes, as an older layout stored them.
    TNonVisCornice root;
    FillTwoLevelTree(root);
    const std::string full = Write(root);
    std::string shortRecords;
    for (size_t i = 0; i < full.size(); i += 58)
        shortRecords += full.substr(i, 38);
    map->Rec().Set(RecFrameMap::FrameRecordSize, 38);
    map->SetMemoryData(std::make_unique<TMemoryStream>(shortRecords));
    auto tree = ReadFrameMap(*map);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->Book(), &book);
    EXPECT_EQ(tree->Child(1).Book(), &book);
    EXPECT_EQ(Shape(*tree), "Pag1[Arriba,Abajo[Indice,Texto]]");
    // The percent is past byte 38: it keeps the reader's default.
    EXPECT_EQ(tree->Child(0).Record().PageRef(), 2);
    EXPECT_EQ(tree->Child(0).Record().Percent(), 100);
    EXPECT_EQ(tree->Child(1).Child(0).Record().SizeUnit(), TFrameRecord::kPercent);
}

} // namespace frameTreeTest
