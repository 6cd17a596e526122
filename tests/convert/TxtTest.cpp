// The plain-text converter: markup to text, text export and import, the
// xText import and pasted text.
#include "convert/uNXHtoTxt.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "TestEnv.h"

#include <cstring>
#include <gtest/gtest.h>

namespace txtTest {

namespace {

// Appends the zero byte that stored page markup ends with; Markup() takes it off again. A
// one-character string is needed, because adding the literal "\0" would add an empty C string and
// so nothing.
std::string Z(const std::string& s)
{
    return s + std::string(1, '\0');
}

TNXHoggetto* NewTable(TNXHset& book, int rows, int columns)
{
    TNXHoggetto* t = book.NewObject(TOggettiHel::tabellaHtml);
    t->Rec().Set(RecTable::Rows, static_cast<uint8_t>(rows));
    t->Rec().Set(RecTable::Columns, static_cast<uint8_t>(columns));
    return t;
}

TNXHoggetto* NewReference(TNXHset& book, uint8_t subtype, int32_t referenced)
{
    TNXHoggetto* r = book.NewObject(TOggettiHel::shortObj);
    r->SetSubtype(subtype);
    r->Rec().Set(RecMarker::Reference, referenced);
    return r;
}

// The tag carries the object's id, not its index, so the object must exist before the markup that
// points to it is built.
std::string Ref(const TNXHoggetto* o)
{
    return MarkupReference(static_cast<uint32_t>(o->GetId()));
}

// Takes markup without its ending zero. Pages get indexes in the order they are made, from 0 in an
// empty book, and the import tests count on that.
TNXHtesto* NewPage(TNXHset& book, const std::string& name, const std::string& markup)
{
    auto* page = static_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
    page->SetName(name);
    page->SetMemoryData(std::make_unique<TMemoryStream>(Z(markup)));
    return page;
}

// EXPECT is used because the ASSERT macros return from the function and so need one of type void.
std::string Markup(const TNXHoggetto& page)
{
    std::string bytes = page.ReadDataBytes();
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    bytes.pop_back();
    return bytes;
}

class TextConv : public ::testing::Test {
protected:
    TextConv() { conv.SetLinkedNXHset(&book); }

    std::string ToText(const std::string& markup)
    {
        TMemoryStream source(Z(markup));
        TMemoryStream out;
        conv.MarkupToText(source, out);
        return out.Bytes();
    }

    std::string File(const std::string& name, const std::string& bytes)
    {
        const QString path = tometest::newScratchSubdir("txt") + "/" + QString::fromStdString(name);
        tometest::writeFile(path, QByteArray::fromStdString(bytes));
        return path.toStdString();
    }

    // Declared before conv and therefore destroyed after it, so the book linked in the constructor
    // outlives the converter.
    TNXHset book;
    TNXHtoTxt conv;
};

} // namespace

TEST_F(TextConv, MarkupToTextCases)
{
    // A 2 by 2 table takes four cells, each ended by a T tag: the second and fourth end a row with
    // CR LF, the others give a tab. The row length comes from this object, as the markup has no
    // row ends.
    TNXHoggetto* table = NewTable(book, 2, 2);
    // Nested in the outer table's second cell: the text "in" gets its own row end, then the outer
    // cell adds another, hence two CR LF before c.
    TNXHoggetto* one = NewTable(book, 1, 1);
    TNXHoggetto* page = NewReference(book, 23, 0x0012ABCD);
    TNXHoggetto* text = NewReference(book, 27, 0);
    text->SetMemoryData(std::make_unique<TMemoryStream>(std::string("hola")));
    TNXHoggetto* remark = NewReference(book, 10, 5);

    // The first paragraph tag writes no break and the second writes CR LF, so a and b give one
    // break and none at either end. Text ahead of the first paragraph tag is dropped: "lead"
    // vanishes, and markup without a tag gives nothing.
    struct Case {
        std::string markup, text;
    } cases[] = {
        {"<Z S0 >a<Z S0 >b", "a\r\nb"},
        {"no tag at all", ""},
        {"lead<Z S0 >x", "x"},
        {"<Z S0 ><Y c112233 >r&amp;d &lt;&gt;<Z S1 F\"Arial\" >e", "r&d <>\r\ne"},
        // Cells: tab between columns, CR LF after each row; the paragraph
        // after the table starts without another break.
        {"<Z S0 >" + Ref(table) + "<Z S0 >a<T><Z S0 >b<T><Z S0 >c<T><Z S0 >d<T><Z S0 >after",
         "a\tb\r\nc\td\r\nafter"},
        // Paragraphs of one cell are lines, as on a page; a nested table
        // keeps its cells.
        {"<Z S0 >" + Ref(table) + "<Z S0 >a<Z S0 >a2<T><Z S0 >" + Ref(one) + "<Z S0 >in<T><T><Z S0 >c<T><Z S0 >d<T>",
         "a\r\na2\tin\r\n\r\nc\td\r\n"},
        {"<Z S0 >" + Ref(table) + "<Z S0 >uno<Z S0 >dos<T><Z S0 >b<T><Z S0 >c<T><Z S0 >d<T>",
         "uno\r\ndos\tb\r\nc\td\r\n"},
        {"<Z S0 >x<T>y", "xy"}, // a cell end outside a table
        {"<Z S0 >" + Ref(page) + " " + Ref(text) + Ref(remark), "!RefP:0012abcd !ReCP:hola!"},
        {"<Z S0 >" + MarkupReference(0x0100ABCD) + "gone<%>", "gone"},
        {"<Z S0 >a<D x>hidden<d>b<F>f<f><R>r<r>c", "abc"},
        // Cut short: neither an open block nor a broken tag reads past the end.
        {"<Z S0 >a<D x>never closed", "a"},
        {"<Z S0 >a<$0800", "a"},
        {"<Z S0 >a<Y c11", "a"},
        {"<Z S0 >a&", "a "},
        // Control characters are no text, also as entities; a tab is.
        {std::string("<Z S0 >a&#0;b\x01" "c&#7;d\te&#9;f\x1B"), "abcd\te\tf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToText(c.markup), c.text) << c.markup;

    // Only memory streams are read.
    TMemoryStream out;
    // The file holds an ordinary paragraph, so the empty output below comes from the kind of
    // stream and not from its content.
    const QString path = tometest::newScratchSubdir("txt-file") + "/m";
    tometest::writeFile(path, "<Z S0 >a");
    TFileStream file(path.toStdString(), TFileStream::fmOpenRead);
    conv.MarkupToText(file, out);
    EXPECT_EQ(out.Size(), 0);
}

TEST_F(TextConv, ClipboardTextEndsWithZero)
{
    TMemoryStream source(Z("<Z S0 >a<Z S0 >b"));
    TMemoryStream out;
    conv.ConvertToStream(source, out);
    EXPECT_TRUE(conv.ClipboardMode);
    EXPECT_EQ(out.Bytes(), Z("a\r\nb"));
}

TEST_F(TextConv, ExportPagesStartOnLinesOfTheirOwn)
{
    TNXHtesto* first = NewPage(book, "uno", "<Z S0 >one<Z S0 >last");
    TNXHtesto* second = NewPage(book, "dos", "<Z S0 >next<Z S0 >two");
    const std::string name = tometest::newScratchSubdir("txt-export").toStdString() + "/book.txt";
    // These 26 bytes outlast the 20 bytes exported, so the last six would remain if the old file
    // were written over without being emptied first.
    tometest::writeFile(QString::fromStdString(name), "old content that is longer");
    conv.SetExportFileName(name);
    std::vector<int> progress;
    // pag is the place in the list, not the page's index, and tot counts the entry 77 too,
    // although it has no page: three entries give 0, 1, 2.
    conv.OnExpProgress = [&](QObject* sender, int pag, int tot, int phase) {
        EXPECT_EQ(sender, &conv);
        EXPECT_EQ(tot, 3);
        EXPECT_EQ(phase, 1);
        progress.push_back(pag);
    };
    conv.ExportPages({second->Index(), first->Index(), 77});
    EXPECT_EQ(tometest::readFile(QString::fromStdString(name)).toStdString(),
              "next\r\ntwo\r\none\r\nlast");
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(conv.CurrentPage, nullptr);

    std::vector<TNXHoggetto*> files, written;
    conv.ExportPage(files, written, first->Index());
    EXPECT_EQ(tometest::readFile(QString::fromStdString(name)).toStdString(), "one\r\nlast");

    conv.SetExportFileName(tometest::scratchDir().toStdString() + "/no/such/folder/x.txt");
    EXPECT_THROW(conv.ExportPages({first->Index()}), EFCreateError);
}

TEST_F(TextConv, TextFilesBecomePages)
{
    NewPage(book, "existing", "<Z S0 >x");
    const std::string a = File("a.txt", "first <b>\tT&C\r\n\r\nlast");
    const std::string empty = File("empty.txt", "");
    // A lone LF and a lone CR each end a line, and the LF at the very end opens no fourth
    // paragraph.
    const std::string lf = File("lf.txt", "one\ntwo\rthree\n");
    // A file that cannot be found is passed over without using up an index: four names give pages
    // 1, 2 and 3, and the result is the first of them.
    const int32_t first = conv.ImportFiles({tometest::scratchDir().toStdString() + "/missing.txt", a, empty, lf}, true);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Markup(*book.FindObject(0, 1)), "<Z S0 >first &lt;b&gt;        T&#38;C<Z S0 ><Z S0 >last");
    EXPECT_EQ(Markup(*book.FindObject(0, 2)), "<Z S0 >");
    EXPECT_EQ(Markup(*book.FindObject(0, 3)), "<Z S0 >one<Z S0 >two<Z S0 >three");

    // Read back as text it gives the file's lines.
    TMemoryStream source(book.FindObject(0, 1)->ReadDataBytes());
    TMemoryStream out;
    conv.MarkupToText(source, out);
    EXPECT_EQ(out.Bytes(), "first <b>        T&C\r\n\r\nlast");

    TNXHset none;
    TNXHtoTxt other;
    other.SetLinkedNXHset(&none);
    EXPECT_EQ(other.ImportFiles({tometest::scratchDir().toStdString() + "/missing.txt"}, false), -1);
}

TEST_F(TextConv, XTextOutlines)
{
    NewPage(book, "Old", "<Z S0 >old");
    const std::string outline =
        "before the first node\r\n"
        ".N My Book\r\n"
        "About it\r\n"
        ".P One\r\n"
        "see ~two~ and ~Old~ and ~None~\r\n"
        ".X not a node\r\n"
        ".O Hidden\r\n"
        "dropped\r\n"
        ".P Two\r\n"
        "open ~tilde\r\n";
    // The nameless .P at the end starts no page, and the link back to One crosses from this file
    // into the first.
    const std::string second = ".P Three\nback to ~One~ a&b\n.P\n";
    const int32_t first = conv.ImportXText({File("a.xt", outline), tometest::scratchDir().toStdString() + "/none.xt",
                                            File("b.xt", second)});

    EXPECT_EQ(book.Header().Get(BookHdr::Title), "My Book");
    const std::string info = book.Header().Get(BookHdr::Description);
    // Going through c_str() compares up to the first zero, whatever the field holds after it.
    EXPECT_EQ(std::string(info.c_str()), "before the first node\r\nAbout it\r\n");

    ASSERT_EQ(first, 1);
    TNXHoggetto* one = book.FindObject(0, 1);
    TNXHoggetto* two = book.FindObject(0, 2);
    TNXHoggetto* three = book.FindObject(0, 3);
    ASSERT_TRUE(one && two && three);
    EXPECT_EQ(one->GetName(), "One");
    EXPECT_EQ(two->GetName(), "Two");
    EXPECT_EQ(three->GetName(), "Three");
    EXPECT_EQ(book.FindObject(0, 4), nullptr); // ".P" alone is text

    // One links "two" to page Two and "Old" to the page that was there.
    const std::string m = Markup(*one);
    // The paragraph tag is 7 characters and "see " is 4, so the reference tag starts at 11. It is
    // 11 long, which puts the link text at 22; after "two", its end tag and " and " the next
    // reference starts at 33, and its text at 44.
    ASSERT_EQ(m.substr(0, 11), "<Z S0 >see ");
    uint32_t id = 0;
    ASSERT_TRUE(ReadMarkupReference(m, 11, id));
    TNXHoggetto* link = book.FindObjectById(static_cast<int32_t>(id));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Type(), T(TOggettiHel::speclink));
    EXPECT_EQ(link->Rec().Get(RecCommand::Kind), 1);
    // The outline says ~two~ and finds page Two, so case does not matter and a link may name a
    // page that comes later. Target is a page index, not an id.
    EXPECT_EQ(link->Rec().Get(RecCommand::Target), two->Index());
    EXPECT_EQ(link->Rec().Get(RecCommand::Anchor), -1);
    EXPECT_EQ(link->Rec().Get(RecCommand::ShowAs), 0);
    EXPECT_EQ(link->Rec().Get(RecCommand::WindowMode), 0);
    EXPECT_EQ(m.substr(22, 14), "two<%> and <$0");
    uint32_t oldId = 0;
    ASSERT_TRUE(ReadMarkupReference(m, 33, oldId));
    EXPECT_EQ(book.FindObjectById(static_cast<int32_t>(oldId))->Rec().Get(RecCommand::Target), 0);
    // A name without a page stays as marked text. The last line end leaves an empty paragraph
    // here, unlike in ImportFiles.
    EXPECT_EQ(m.substr(44), "Old<%> and (link)None(link)<Z S0 >.X not a node<Z S0 >");

    EXPECT_EQ(Markup(*two), "<Z S0 >open ~tilde<Z S0 >");
    const std::string t = Markup(*three);
    EXPECT_EQ(t.substr(0, 20), "<Z S0 >back to <$0a0");
    EXPECT_EQ(t.substr(26), "One<%> a&#38;b<Z S0 >.P<Z S0 >");
}

TEST_F(TextConv, PastedText)
{
    auto paste = [&](const std::string& text, uint8_t mode, int32_t style) {
        TMemoryStream dest;
        conv.ImportToClipboardStream(text, dest, mode, style);
        return dest.TakeBytes();
    };
    // Four integers of four bytes open the stream; the last is the number of objects in list B,
    // which follow directly.
    auto header = [](int32_t countB) {
        TMemoryStream s;
        s.WriteInteger(1);
        s.WriteInteger(0);
        s.WriteInteger(0);
        s.WriteInteger(countB);
        return s.TakeBytes();
    };
    auto tail = [](int32_t paragraphs, const std::string& markup) {
        TMemoryStream s;
        s.WriteInteger(paragraphs);
        s.WriteBytes(markup);
        s.WriteByte(0);
        return s.TakeBytes();
    };

    EXPECT_EQ(paste("", 0, 4), header(0) + tail(1, "<Z S4 >"));
    EXPECT_EQ(paste("a<b\r\n\tc\r\n", 0, 2), header(0) + tail(2, "<Z S2 >a&lt;b<Z S2 >        c"));
    // Mode 9 drops the text but still writes a complete stream, with no paragraphs and empty
    // markup.
    EXPECT_EQ(paste("x", 9, 2), header(0) + tail(0, ""));

    // The code panel: the style "Code" is made once, notations become
    // reference objects of list B.
    ASSERT_EQ(book.FindStyleIndex("Code"), -1);
    const std::string bytes = paste("see !RefP:0000002a and !ReCP:a b! !Other !RefI:12", 1, 3);
    const int code = book.FindStyleIndex("Code");
    ASSERT_GE(code, 0);
    TNXHoggetto* style = book.FindStyle("code");
    EXPECT_EQ(style->Rec().Get(RecStyle::FontName), "Courier New");
    EXPECT_EQ(style->Rec().Get(RecStyle::FontSize), 10);
    // The digits ff mark a reference into list B and the low digits count from 0, so the two
    // notations become ff000000 and ff000001. The rest stays text: !Other is no notation and 12 is
    // not eight digits.
    const std::string expected = "<Z S" + std::to_string(code) + " >see <$ff000000> and <$ff000001> !Other !RefI:12";
    // The end alone is compared, because the list B objects stand ahead of it; the extra 1 is the
    // ending zero.
    EXPECT_EQ(bytes.substr(bytes.size() - expected.size() - 1), Z(expected));
    TMemoryStream in(bytes);
    EXPECT_EQ(in.ReadInteger(), 1);
    EXPECT_EQ(in.ReadInteger(), 0);
    EXPECT_EQ(in.ReadInteger(), 0);
    ASSERT_EQ(in.ReadInteger(), 2);
    TNXHoggetto first;
    EXPECT_EQ(in.ReadInteger(), T(TOggettiHel::shortObj));
    EXPECT_EQ(in.ReadInteger(), 0);
    // The type stands in the stream ahead of the object's own data, so it is set before loading.
    first.SetType(TOggettiHel::shortObj);
    first.LoadFromStream(in);
    EXPECT_EQ(first.Subtype(), 23);
    EXPECT_EQ(first.Rec().Get(RecMarker::Reference), 0x2A);
    TNXHoggetto second;
    EXPECT_EQ(in.ReadInteger(), T(TOggettiHel::shortObj));
    EXPECT_EQ(in.ReadInteger(), 1);
    second.SetType(TOggettiHel::shortObj);
    second.LoadFromStream(in);
    EXPECT_EQ(second.Subtype(), 27);
    EXPECT_EQ(second.ReadDataBytes(), "a b");
    // Reading the paragraph count here also shows that both loads consumed exactly their own
    // bytes.
    EXPECT_EQ(in.ReadInteger(), 1);

    paste("again", 1, 0);
    EXPECT_EQ(book.FindStyleIndex("Code"), code);
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::shortObj)), 0); // notations are not registered

    // A notation without eight hexadecimal digits stays text.
    for (const char* text : {"!RefY:Z1234567", "!RefP:-1234567", "!RefP: 1234567", "!RefP:+1234567", "!RefP:0x123456"}) {
        SCOPED_TRACE(text);
        std::string pasted;
        // Signs, a leading blank and the 0x prefix are forms that std::stoul accepts, while a
        // leading Z makes it throw; all of them must end as plain text.
        ASSERT_NO_THROW(pasted = paste(text, 1, 0));
        EXPECT_EQ(pasted.substr(pasted.size() - std::strlen(text) - 1), Z(text));
        EXPECT_EQ(pasted.substr(0, 16), header(0));
    }
}

} // namespace txtTest
