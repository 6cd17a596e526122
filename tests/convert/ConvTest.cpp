// The converter base: defaults, export folder and prefix, import pages,
// markup references, the clipboard object stream and the table repair.
#include "convert/uNXHexp.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace convTest {

namespace {

class TTestConv : public TNXHconv {
public:
    using TNXHconv::TNXHconv;
    using TNXHconv::ReportProgress;
    void ConvertToStream(TMemoryStream&, TStream&) override {}
    void ExportPages(const std::vector<int32_t>&) override {}
    void ExportPage(std::vector<TNXHoggetto*>&, std::vector<TNXHoggetto*>&, int32_t) override {}
    int32_t ImportFiles(const std::vector<std::string>&, bool) override { return 0; }
    void ImportToClipboardStream(const std::string&, TStream&, uint8_t, int32_t) override {}
};

TNXHoggetto* NewTable(TNXHset& book, int rows, int columns)
{
    TNXHoggetto* t = book.NewObject(TOggettiHel::tabellaHtml);
    t->Rec().Set(RecTable::Rows, static_cast<uint8_t>(rows));
    t->Rec().Set(RecTable::Columns, static_cast<uint8_t>(columns));
    return t;
}

} // namespace

TEST(Converter, DefaultsAndExportFolder)
{
    TTestConv conv;
    // The default lives in the user's data folder, never beside the program.
    const std::string folder = platform::userDataFolder() + "_tmp_export/";
    EXPECT_EQ(conv.ExportPath(), folder);
    EXPECT_NE(folder.rfind(platform::programFolder(), 0), 0u);
    EXPECT_EQ(conv.ExportFileName(), folder + "temp");
    EXPECT_EQ(conv.ImportPageColor, 0xFFFFFFu);
    EXPECT_FALSE(conv.ClipboardMode);
    EXPECT_EQ(conv.LinkedNXHset(), nullptr);

    conv.SetExportPath("");
    EXPECT_EQ(conv.ExportPath(), folder);

    const std::string target = tometest::newScratchSubdir("export").toStdString() + "/site/pages";
    conv.SetExportPath(target);
    EXPECT_EQ(conv.ExportPath(), target + "/");
    EXPECT_TRUE(QDir(QString::fromStdString(target)).exists());
    conv.SetExportPath(target + "/");
    EXPECT_EQ(conv.ExportPath(), target + "/");
    // The output file keeps its own name.
    EXPECT_EQ(conv.ExportFileName(), folder + "temp");

    // A folder that cannot be made is still taken; the writer reports it later.
    const QString file = tometest::newScratchSubdir("export-file") + "/plain";
    tometest::writeFile(file, "x");
    EXPECT_NO_THROW(conv.SetExportPath(file.toStdString() + "/sub"));
    EXPECT_EQ(conv.ExportPath(), file.toStdString() + "/sub/");
}

TEST(Converter, ExportPrefixIsFetchedOnce)
{
    TTestConv conv;
    EXPECT_EQ(conv.GetExportPrefix(), "");
    TNXHset book;
    book.SetExpPrefix("MiLibro");
    conv.SetLinkedNXHset(&book);
    EXPECT_EQ(conv.GetExportPrefix(), "milibro");
    book.SetExpPrefix("otro");
    EXPECT_EQ(conv.GetExportPrefix(), "milibro");
    // The book options write a new prefix straight into the cache.
    conv.ExportPrefixCache = "nuevo";
    EXPECT_EQ(conv.GetExportPrefix(), "nuevo");
}

TEST(Converter, NewImportPages)
{
    TNXHset book;
    TTestConv conv;
    EXPECT_EQ(conv.NewImportPage(), nullptr); // no book linked
    conv.SetLinkedNXHset(&book);
    conv.ImportPageColor = 0x00C0FFEE;

    TNXHtesto* first = conv.NewImportPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(book.FindObject(0, 0), first);
    EXPECT_FALSE(first->IsFree());
    EXPECT_EQ(first->ReadDataBytes(), std::string("<Z S0 >\0", 8));
    EXPECT_EQ(first->Rec().Get(RecPage::BackgroundImage), -1);
    EXPECT_EQ(first->Rec().Get(RecPage::BackgroundColor), 0x00C0FFEE);

    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    book.NewObject(TOggettiHel::immagine);
    TNXHoggetto* second = book.NewObject(TOggettiHel::immagine);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(image, second);
    conv.ImportBackground = second;
    TNXHtesto* next = conv.NewImportPage();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Index(), 1);
    EXPECT_EQ(next->Rec().Get(RecPage::BackgroundImage), second->Index());

    // A freed slot is taken again first.
    first->Delete();
    TNXHtesto* again = conv.NewImportPage();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Index(), 0);
}

TEST(Converter, MarkupReferencesResolve)
{
    uint32_t id = 0;
    EXPECT_TRUE(ReadMarkupReference("x<$0800001A>y", 1, id));
    EXPECT_EQ(id, 0x0800001Au);
    EXPECT_FALSE(ReadMarkupReference("<$0800001A", 0, id));   // cut short
    EXPECT_FALSE(ReadMarkupReference("<$08g0001A>", 0, id));  // not a digit
    EXPECT_FALSE(ReadMarkupReference("<$0800001A)", 0, id));
    EXPECT_EQ(MarkupReference(0x6F00000Bu), "<$6f00000b>");
    EXPECT_EQ(ClipboardObjectReference(0x1A), "<$ff00001a>");

    TNXHset book;
    TTestConv conv;
    TNXHoggetto* table = NewTable(book, 1, 1);
    EXPECT_EQ(conv.ResolveMarkupId(static_cast<uint32_t>(table->GetId())), nullptr); // no book
    conv.SetLinkedNXHset(&book);
    EXPECT_EQ(conv.ResolveMarkupId(static_cast<uint32_t>(table->GetId())), table);
    EXPECT_EQ(conv.ResolveMarkupId(0x08000063u), nullptr);

    // Page-local and control-numbered ids go through the registered lookup.
    struct Lookup : TMarkupObjectLookup {
        TNXHoggetto* object = nullptr;
        int32_t asked = -1;
        TNXHoggetto* PageLocalObject(TNXHtesto&, int32_t n) override { asked = n; return object; }
        TNXHoggetto* IndexedControlObject(TNXHundoIndiciList&, int32_t) override { return object; }
    } lookup;
    lookup.object = table;
    EXPECT_EQ(conv.ResolveMarkupId(0x6F000002u), nullptr); // no lookup, no page
    SetMarkupObjectLookup(&lookup);
    EXPECT_EQ(conv.ResolveMarkupId(0x6F000002u), nullptr); // no current page
    EXPECT_EQ(conv.ResolveMarkupId(0xFF000002u), nullptr); // no control list
    TNXHtesto page;
    conv.CurrentPage = &page;
    EXPECT_EQ(conv.ResolveMarkupId(0x6F000002u), table);
    EXPECT_EQ(lookup.asked, 2);
    SetMarkupObjectLookup(nullptr);
    EXPECT_EQ(conv.ResolveMarkupId(0x6F000002u), nullptr);
}

TEST(Converter, ProgressNamesTheConverter)
{
    TTestConv conv;
    conv.ReportProgress(1, 2, 3); // no handler: nothing happens
    std::vector<int> got;
    QObject* sender = nullptr;
    conv.OnExpProgress = [&](QObject* s, int pag, int tot, int phase) {
        sender = s;
        got = {pag, tot, phase};
    };
    conv.ReportProgress(4, 10, 1);
    EXPECT_EQ(sender, &conv);
    EXPECT_EQ(got, (std::vector<int>{4, 10, 1}));
}

TEST(Converter, ClipboardObjectStreamLayout)
{
    TNXHset book;
    TNXHoggetto* style = book.NewObject(TOggettiHel::stileParagrafo);
    TNXHoggetto* table = NewTable(book, 1, 2);
    TMemoryStream styleBytes, tableBytes;
    style->SaveToStream(styleBytes);
    table->SaveToStream(tableBytes);

    const std::string markup = "<Z S0 >a" + ClipboardObjectReference(0) + "<Z S1 >x<T><Z S1 >y<T><Z S0 >";
    TMemoryStream out;
    WriteClipboardObjectStream(out, {style}, {table}, 4, markup);

    out.SetPosition(0);
    EXPECT_EQ(out.ReadInteger(), 1);
    EXPECT_EQ(out.ReadInteger(), 0);
    EXPECT_EQ(out.ReadInteger(), 1);
    EXPECT_EQ(out.ReadInteger(), 17);
    EXPECT_EQ(out.ReadBytes(styleBytes.Size()), styleBytes.Bytes());
    EXPECT_EQ(out.ReadInteger(), 1);
    EXPECT_EQ(out.ReadInteger(), 8);
    EXPECT_EQ(out.ReadInteger(), 0);
    EXPECT_EQ(out.ReadBytes(tableBytes.Size()), tableBytes.Bytes());
    EXPECT_EQ(out.ReadInteger(), 4);
    EXPECT_EQ(out.ReadBytes(static_cast<int64_t>(markup.size()) + 1), markup + std::string(1, '\0'));
    EXPECT_EQ(out.Remaining(), 0);

    // The objects read back as they were written.
    out.SetPosition(16);
    TMemoryStream styleBack(out.ReadBytes(styleBytes.Size()));
    TNXHoggetto copy;
    copy.SetOwner(&book);
    copy.LoadFromStream(styleBack);
    EXPECT_EQ(copy.Type(), 17);
}

// --- table repair -----------------------------------------------------------

class TableRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        conv.SetLinkedNXHset(&book);
        one = NewTable(book, 1, 1);   // <$08000000>
        two = NewTable(book, 1, 2);   // <$08000001>
        none = NewTable(book, 1, 0);  // <$08000002>, no columns
        norow = NewTable(book, 0, 2); // <$08000003>, no rows
        ASSERT_EQ(one->GetId(), 0x08000000);
        ASSERT_EQ(norow->GetId(), 0x08000003);
    }
    std::string Repaired(std::string markup)
    {
        conv.RepairTableMarkup(markup);
        return markup;
    }

    TNXHset book;
    TTestConv conv;
    TNXHoggetto* one = nullptr;
    TNXHoggetto* two = nullptr;
    TNXHoggetto* none = nullptr;
    TNXHoggetto* norow = nullptr;
};

TEST_F(TableRepair, MarkupCases)
{
    const std::string tabs3(3, '\t');
    const struct {
        std::string in, out;
    } cases[] = {
        // Sound markup stays as it is (a table inside another's first cell).
        {"<Z S0 >p<Z S0 ><$08000001><Z S0 >a<Z S0 ><$08000000><Z S0 >in<T><T><Z S0 >two<T><Z S0 >",
         "<Z S0 >p<Z S0 ><$08000001><Z S0 >a<Z S0 ><$08000000><Z S0 >in<T><T><Z S0 >two<T><Z S0 >"},
        // A one-cell table after text, the markup ending at its cell end.
        {"<Z S0 >text<$08000000>cell<T>", "<Z S0 >text<Z S1 ><$08000000><Z S1 >cell<T><Z S1 >"},
        // In the first paragraph: an empty paragraph comes first.
        {"<Z S0 ><$08000000><Z S0 >c<T><Z S0 >after", "<Z S1 ><Z S0 ><$08000000><Z S0 >c<T><Z S0 >after"},
        {"<$08000000><Z S0 >c<T><Z S0 >", "<Z S1 ><$08000000><Z S0 >c<T><Z S0 >"},
        // Character-run tags before the reference go with it.
        {"<Z S0 >t<Y s12 ><Y c0000ff ><$08000000><Z S0 >c<T><Z S0 >",
         "<Z S0 >t<Z S1 ><Y s12 ><Y c0000ff ><$08000000><Z S0 >c<T><Z S0 >"},
        // Another tag before it: the paragraph starts right at the reference.
        {"<Z S0 >t<%><$08000000><Z S0 >c<T><Z S0 >", "<Z S0 >t<%><Z S1 ><$08000000><Z S0 >c<T><Z S0 >"},
        // Control characters after the reference and a cell end are passed over.
        {"<Z S0 ><Z S0 ><$08000000>\t<Z S0 >c<T>\t\tx",
         "<Z S0 ><Z S0 ><$08000000>\t<Z S0 >c<T>\t\t<Z S1 >x"},
        // A cell end outside every table.
        {"<Z S0 >a<T>b", "<Z S0 >a" + tabs3 + "b"},
        // A two-cell table cut after its first cell.
        {"<Z S0 >x<Z S0 ><$08000001><Z S0 >one<T>",
         "<Z S0 >x<Z S0 ><$08000001><Z S0 >one<T><Z S1 ><Z S1 ><T><Z S1 >"},
        // A cell without a paragraph of its own.
        {"<Z S0 >x<Z S0 ><$08000001><Z S0 >a<T>b<T><Z S0 >",
         "<Z S0 >x<Z S0 ><$08000001><Z S0 >a<T><Z S1 >b<T><Z S0 >"},
        // Markup without a paragraph tag.
        {"plain", "<Z S0 >plain"},
        // A table without columns is removed.
        {"<Z S0 >a<$08000002>b<T>c", "<Z S0 >a" + std::string(11, '\t') + "b" + tabs3 + "c"},
        // A reference to nothing stays, at the start of a paragraph.
        {"<Z S0 >x<$08000063>y", "<Z S0 >x<Z S1 ><$08000063><Z S1 >y"},
        // Other references are passed over whole.
        {"<Z S0 ><$05000000><T>", "<Z S0 ><$05000000>" + tabs3},
        // References and tags cut off at the end are read no further.
        {"<Z S0 >x<$0800", "<Z S0 >x<$0800"},
        {"<Z S0 >x<$08", "<Z S0 >x<$08"},
        {"<Z S0 >x<$", "<Z S0 >x<$"},
        {"<Z S0 >x<T", "<Z S0 >x<T"},
        // The markup ends at its zero byte.
        {std::string("<Z S0 >a<T>\0junk<T>", 19), "<Z S0 >a" + tabs3 + std::string("\0junk<T>", 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Repaired(c.in), c.out) << c.in;
}

TEST_F(TableRepair, TablesAreMendedInTheBook)
{
    // The table without columns is deleted.
    Repaired("<Z S0 >a<$08000002>b");
    EXPECT_TRUE(none->IsFree());

    // A table without rows gets one, and a background word per cell.
    norow->SetMemoryData(std::make_unique<TMemoryStream>(std::string("\x11\x22\x33\x00", 4)));
    EXPECT_EQ(Repaired("<Z S0 >x<Z S0 ><$08000003><Z S0 >a<T><Z S0 >b<T><Z S0 >"),
              "<Z S0 >x<Z S0 ><$08000003><Z S0 >a<T><Z S0 >b<T><Z S0 >");
    EXPECT_EQ(norow->Rec().Get(RecTable::Rows), 1);
    EXPECT_EQ(norow->ReadDataBytes(), std::string("\x11\x22\x33\x00\xFF\xFF\xFF\xFF", 8));

    // Two tables left open: the inner one is completed first.
    EXPECT_EQ(Repaired("<Z S0 >p<Z S0 ><$08000001><Z S0 >a<Z S0 ><$08000000><Z S0 >in"),
              "<Z S0 >p<Z S0 ><$08000001><Z S0 >a<Z S0 ><$08000000><Z S0 >in"
              "<Z S1 ><T><Z S1 >"
              "<Z S1 ><T><Z S1 ><T><Z S1 >");
}

} // namespace convTest
