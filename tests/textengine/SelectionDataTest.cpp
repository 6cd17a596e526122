// Selection data: a selection written in each mode and inserted into a box
// of another book, with its links, styles, images and embedded objects
// given the ids they get there; the inserted text's markup and selection;
// undo of an insertion; damaged and hostile data changing nothing; the
// "externalfile" attribute read only from the program's own copies; and
// the conversions through a registered converter.
#include "EditFixture.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHset.h"
#include "textengine/uNXHconvServices.h"
#include "textengine/uTextPasteOrigin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace selectionDataTest {

using namespace edittest;

namespace {

// The caption is single-byte text: \xF3 is one byte, and the escape ends there because n is no hex
// digit.
const char* const kPaste = "Inserci\xF3n del clipboard ";
const char* const kStreamError = "Errore leggendo dati da stream!";

// The one-line edit of a form field, numbered in its page.
class NumberedEdit : public QLineEdit, public TUndoNumbered {
public:
    int32_t GetUndoIndex() override { return number; }
    void SetUndoIndex(int32_t n) override { number = n; }
    // Stays -1 until CreateControl enters the edit in a page's control list.
    int32_t number = -1;
    // Set by CreateControl, so that LinkPage can lead from a control number back to the object.
    TNXHoggetto* object = nullptr;
};

// A page that keeps copies of page-local links and resolves their ids.
class LinkPage : public EditPage {
public:
    using EditPage::EditPage;
    // A number that belongs to an edit is answered from the edit's own object pointer; any other
    // number goes to the base page.
    TNXHoggetto* GetIndexedControlObject(int number) override
    {
        if (auto* edit = dynamic_cast<NumberedEdit*>(controls.GetControl(number)))
            return edit->object;
        return EditPage::GetIndexedControlObject(number);
    }
    int32_t AddPageLocalLink(TNXHoggetto& link) override
    {
        // The copy is made by writing the link and reading it back, so the caller may pass a
        // temporary, as LocalCommandLink does. The stream must be rewound in between, and the
        // owner is set on the copy separately.
        TMemoryStream s;
        link.SaveToStream(s);
        s.SetPosition(0);
        auto copy = std::make_unique<TNXHoggetto>();
        copy->LoadFromStream(s);
        copy->SetOwner(link.Owner());
        // The top byte 0x6F marks a page-local id and the rest is the index in localLinks: the
        // first link gets 0x6F000000, the second 0x6F000001. It is computed before the push, while
        // size() is still the new link's index.
        const auto id = static_cast<int32_t>(0x6F000000u + localLinks.size());
        copy->SetLocalId(id);
        localLinks.push_back(std::move(copy));
        return id;
    }
    TNXHoggetto* ResolveId(int id) override
    {
        // Page-local ids are looked up here and all others in the book. An index past the list,
        // such as one kept from before localLinks was cleared, gives null.
        if (IdType(id) == 0x6F) {
            const auto n = static_cast<size_t>(IdIndex(id));
            return n < localLinks.size() ? localLinks[n].get() : nullptr;
        }
        return book ? book->FindObjectById(id) : nullptr;
    }
    // Set by Side; while it is null, only page-local ids resolve.
    TNXHset* book = nullptr;
    // Held by pointer, so that objects returned by ResolveId stay in place when the vector grows.
    std::vector<std::unique_ptr<TNXHoggetto>> localLinks;
};

// Counts the announcements of new styles, and lets a test choose the wrapper mode that is passed
// on to a converter.
class StyleView : public EditView {
public:
    using EditView::EditView;
    void DoAddStyle() override { ++stylesAdded; }
    bool WrapperMode() const override { return wrap; }
    int stylesAdded = 0;
    bool wrap = false;
};

// Controls made on whichever side's page the object is placed.
class SideControls : public TObjectControlFactory {
public:
    // The factory is global: it registers itself here and is taken out by the destructor, so it
    // has to exist before a test creates controls.
    SideControls() { BookServices::SetControls(this); }
    ~SideControls() override { BookServices::SetControls(nullptr); }
    // The new control is entered in the list of the page it is placed on. The number it gets there
    // is the one that the <$FF...> placeholders in the markup name.
    QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& where) override
    {
        auto& page = reinterpret_cast<LinkPage&>(where);
        if (kind == TControlKind::Edit) {
            auto* edit = new NumberedEdit;
            edit->object = &object;
            edit->number = page.controls.AddControl(edit);
            return edit;
        }
        // Tables get two cells, which the table tests fill with a1 and b1; the remaining kinds
        // share one plain numbered control.
        NumberedControl* c = kind == TControlKind::Table
            ? new CellTable(object.Owner(), measurer, page, object, 1, 2)
            : new NumberedControl;
        c->object = &object;
        c->number = page.controls.AddControl(c);
        return c;
    }
    // Gives -1 for a null control and for a control that this factory did not number.
    int ControlNumber(QObject* control) override
    {
        if (auto* edit = dynamic_cast<NumberedEdit*>(control))
            return edit->number;
        auto* c = dynamic_cast<NumberedControl*>(control);
        return c ? c->number : -1;
    }
    // One fixed size for each control keeps the layout independent of fonts and widget styles.
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        width = 30;
        height = 20;
        reapply = false;
    }
    // Passed to each CellTable made here, so the factory has to outlive the tables.
    TFixedTextMeasurer measurer;
};

// One book with a page view, a page and its text box.
struct Side {
    Side()
    {
        // The first style entry is made plain, so the S0 paragraphs of the tests start from a
        // known look in both books.
        PlainStyle(book.FindObject(17, 0), 0x04);
        // Without this the page could resolve only its page-local links, not ids of the book.
        page.book = &book;
        box = new TNXHbox(&page, &book, &measurer);
        box->SetPage(&page);
        box->Model().SetBounds(0, 0, 200, 10);
    }
    TNXHboxModel& Model() { return box->Model(); }
    TNXHTextAttributes& Attr() { return *box->GetTextAttributes(); }
    void Load(const std::string& markup)
    {
        std::string bytes = markup;
        // The markup ends with a zero byte, which tells the reader that no paragraph follows.
        bytes += '\0';
        TMemoryStream s(bytes);
        Model().Clear();
        // One paragraph is read per turn until ReadParagraphMarkup reports the last. The check
        // that the position moved ends the loop for input on which the reader makes no progress.
        for (;;) {
            const int64_t before = s.Position();
            TNXHparag& p = Model().AddParagraph();
            if (ReadParagraphMarkup(p, s, 0) || s.Position() == before)
                break;
        }
        Model().LayoutAll();
        // The caret goes to the start and the steps recorded so far are dropped, so that undo
        // checks see only what the test itself does.
        box->StoreSelection({0, 0}, {0, 0});
        book.UndoList().Clear();
    }
    std::string Markup()
    {
        // No closing zero byte is added here, so the result compares directly with a markup
        // literal.
        TMemoryStream s;
        WriteBoxParagraphs(Model(), s);
        return s.Bytes();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Model().ParagraphCount(); ++i)
            out.push_back(Model().Paragraph(i).text);
        return out;
    }
    void Select(TNXHcharPos from, TNXHcharPos to) { box->StoreSelection(from, to); }
    // Copying leaves a's selection on the copied range. The returned bytes are independent of the
    // book, so they can be damaged or pasted repeatedly.
    std::string Copy(TNXHcharPos from, TNXHcharPos to, int mode = kSelectionCopy)
    {
        Select(from, to);
        TMemoryStream s;
        Attr().WriteSelection(s, mode);
        return s.Bytes();
    }
    // Both ends of the selection go to one place, so the data is inserted at a caret and replaces
    // nothing.
    bool Paste(const std::string& data, TNXHcharPos at, bool takeStyle = false)
    {
        Select(at, at);
        TMemoryStream s(data);
        return Attr().InsertSelection(s, kPaste, takeStyle);
    }
    // The object has no control yet; Placeholder makes it, and has to run before the markup that
    // names the object is loaded.
    TNXHoggetto* NewEmbedded(TOggettiHel type)
    {
        auto* o = new TNXHoggetto;
        o->SetOwner(&book);
        o->SetType(type);
        o->InitAsNew();
        return o;
    }
    std::string Placeholder(TNXHoggetto* o)
    {
        // The number exists only once the control does, so the control comes first. Control 5
        // gives <$FF000005>: eleven characters, which fit the buffer with their zero.
        o->CreateControl(page.ControlPage());
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$FF%06x>", static_cast<unsigned>(o->GetControlNumber()));
        return mark;
    }
    // A page-local link of the page: a command link to `target` or an
    // external link to an address.
    int32_t LocalCommandLink(int32_t target)
    {
        // A local object is enough, since AddPageLocalLink stores a copy and returns the id of
        // that copy.
        TNXHoggetto link;
        link.SetOwner(&book);
        link.SetType(TOggettiHel::speclink);
        link.Delete();
        link.InitAsNew();
        link.Rec().Set(RecCommand::Kind, RecCommand::GoToPage);
        link.Rec().Set(RecCommand::Target, target);
        return page.AddPageLocalLink(link);
    }
    TNXHoggetto* Image(const std::string& bytes)
    {
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->SetMemoryData(std::make_unique<TMemoryStream>(bytes));
        image->SetName("pic");
        return image;
    }
    // A style entry that looks like no other: its own font size.
    TNXHoggetto* Style(const std::string& name, int16_t size)
    {
        TNXHoggetto* style = book.NewObject(TOggettiHel::stileParagrafo);
        PlainStyle(style, 0x04);
        style->SetName(name);
        style->Rec().Set(RecStyle::FontSize, size);
        return style;
    }
    // Null when the object has no control or one of another class, such as a form field's edit.
    NumberedControl* ControlOf(TNXHoggetto* o) { return dynamic_cast<NumberedControl*>(o->Control()); }

    // The order matters: the view is built on the book and the page on the view. Destruction runs
    // backwards, so the page goes, with its box, while book, measurer and view still exist.
    TNXHset book;
    TFixedTextMeasurer measurer;
    StyleView view{book};
    LinkPage page{view};
    TNXHbox* box; // child of the page
};

// Four bytes, lowest first, as the selection data stores its integers: 2 becomes 02 00 00 00 and
// -1 becomes four FF bytes. The cast to unsigned keeps the shift free of sign bits.
std::string Int(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// A pair can be compared and printed by the test framework without operators for TNXHcharPos.
std::pair<int, int> Place(TNXHcharPos p) { return {p.paragraph, p.character}; }

// The factory is declared before the two sides, so it is registered before they are built and is
// destroyed after them and their controls.
class SelectionDataTest : public ::testing::Test {
protected:
    CountingMessages messages;
    SideControls controls;
    Side a; // where text is copied
    Side b; // where it is inserted
};

} // namespace

TEST_F(SelectionDataTest, CopyIntoAnotherBookRemapsLinksStylesImagesAndObjects)
{
    // Book B already holds other objects, so every id differs there.
    b.Style("Other", 30);
    b.Image("other image bytes");
    TNXHoggetto* fancy = a.Style("Fancy", 21);
    TNXHoggetto* image = a.Image("image bytes");
    const int32_t second = a.LocalCommandLink(0);  // to the first page
    // The links form a chain, first to second to page 0. Copying therefore has to carry a link
    // that the text itself does not mention.
    const int32_t first = a.LocalCommandLink(second);
    TNXHoggetto* picture = a.NewEmbedded(TOggettiHel::immagineNew);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    char link[16];
    std::snprintf(link, sizeof link, "<$%08x>", static_cast<unsigned>(first));
    a.Load("<Z S0 >one <Y y1 >bold<Y > text<Z S" + std::to_string(fancy->Index()) + " >see " + link + "there<%> "
           + a.Placeholder(picture) + " end");

    TMemoryStream data;
    // From the b of bold to the end of the second paragraph. That one has 15 characters: "see
    // there " is 10, the picture takes position 10, and " end" follows.
    a.Select({0, 4}, {1, 15});
    TNXHpicture* shown = a.Attr().WriteSelection(data, kSelectionCopy);
    // WriteSelection returns the picture of the image that the selected object shows.
    EXPECT_EQ(shown, image->GetPicture());

    b.Load("<Z S0 >abcdef");
    const int stylesBefore = b.book.ObjectCount(17);
    ASSERT_TRUE(b.Paste(data.Bytes(), {0, 3}));

    EXPECT_EQ(b.Texts(), (std::vector<std::string>{"abcbold text", "see there   end" "def"}))
        << "the first paragraph joins the text before the caret, the last the text after it";
    // The style entry was registered in B under its own index.
    const int fancyInB = b.book.FindStyleIndex("Fancy");
    ASSERT_GE(fancyInB, 0);
    // The entry "Other" made above has already taken an index in B, so a number copied over
    // unchanged would point to the wrong style.
    EXPECT_NE(fancyInB, fancy->Index());
    EXPECT_EQ(b.Model().Paragraph(1).Style().Base(), b.book.FindObject(17, fancyInB));
    EXPECT_EQ(b.view.stylesAdded, 1);
    // Both command links became page-local links of B, the first leading to
    // the copy of the second.
    ASSERT_EQ(b.page.localLinks.size(), 2u);
    const TNXHparag& linked = b.Model().Paragraph(1);
    // Character 4 is the t of "there", the first one under the link.
    const int32_t newFirst = linked.Records()[4].linkId;
    TNXHoggetto* firstCopy = b.page.ResolveId(newFirst);
    ASSERT_NE(firstCopy, nullptr);
    // The target stored in the copied link has to be the new id in B. The old id could resolve to
    // the wrong link, since both pages number theirs from 0x6F000000.
    TNXHoggetto* secondCopy = b.page.ResolveId(firstCopy->Rec().Get(RecCommand::Target));
    ASSERT_NE(secondCopy, nullptr);
    EXPECT_NE(secondCopy, firstCopy);
    // Page 0 is an id of the book and not page-local, so it stays as it was.
    EXPECT_EQ(secondCopy->Rec().Get(RecCommand::Target), 0);
    // The picture object is a new object of B with a control there, showing
    // B's copy of the image.
    TNXHoggetto* pasted = linked.ObjectOf(10);
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, picture);
    EXPECT_EQ(pasted->Owner(), &b.book);
    ASSERT_NE(b.ControlOf(pasted), nullptr);
    // The image is looked up through the pasted picture's own record, which shows that the stored
    // index was rewritten for B.
    TNXHoggetto* imageInB = b.book.FindObject(5, pasted->Rec().Get(RecPicture::MainImage));
    ASSERT_NE(imageInB, nullptr);
    EXPECT_NE(imageInB->Index(), image->Index());
    EXPECT_EQ(imageInB->ReadDataBytes(), "image bytes");
    // The inserted text is selected.
    EXPECT_EQ(Place(b.box->GetSelStart()), Place({0, 3}));
    // The end lies after the 15 inserted characters and before "def", which joined the same
    // paragraph.
    EXPECT_EQ(Place(b.box->GetSelEnd()), Place({1, 15}));
    EXPECT_EQ(b.book.ObjectCount(17), stylesBefore + 1);

    // The same text again finds the style and the image already there.
    const int images = b.book.LiveObjectCount(5);
    ASSERT_TRUE(b.Paste(data.Bytes(), {0, 0}));
    // The number of styles is still just one above the start, although the text has now been
    // inserted twice.
    EXPECT_EQ(b.book.ObjectCount(17), stylesBefore + 1);
    EXPECT_EQ(b.book.LiveObjectCount(5), images);
    EXPECT_EQ(b.view.stylesAdded, 1);
    EXPECT_TRUE(messages.errors.empty());
}

// Format tags stand only where the look changes: pasted plain text into
// plain text writes none.
TEST_F(SelectionDataTest, PagesOfTheBookOfOriginBecomeLinksIntoItInAnotherBook)
{
    // Book A in a folder beside book B; both have their files.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("libros"));
    const std::string fileA = dir.filePath("libros/a.nxh").toStdString();
    const std::string fileB = dir.filePath("b.nxh").toStdString();
    for (const std::string& f : {fileA, fileB}) {
        QFile touch(QString::fromStdString(f));
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    a.book.SetFileNameField(fileA);
    b.book.SetFileNameField(fileB);
    // If the two books counted as one, no link would need an address and the cases below would
    // test nothing.
    ASSERT_FALSE(TTextOrigin::Of(a.book).IsBook(b.book));
    ASSERT_TRUE(TTextOrigin::Of(a.book).IsBook(a.book));

    // A text linking page 0 directly and page 2 through a command link.
    const int32_t command = a.LocalCommandLink(2);
    char tag[16];
    // The tag takes eight hex digits; page 0 is written the same way in the markup below.
    std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(command));
    a.Load("<Z S0 >ir al <$00000000>indice<%> o " + std::string(tag) + "anterior<%> fin");
    // The text "ir al indice o anterior fin" has 27 characters, so this is the whole paragraph.
    const std::string copied = a.Copy({0, 0}, {0, 27});

    struct Case {
        const char* name;
        std::string originFile;
        const char* indice; // the address each link gets; "" none
        const char* anterior;
        // Expected counts, links turned into addresses first and links dropped second.
        TOriginLinks done;
    };
    // The address is the path from B's folder to A's file, with a backslash, and the page number
    // after the bar. A book without a file has nothing to point to, so both links are dropped and
    // the text stays.
    const Case cases[] = {
        {"a book with its file", fileA, "vorta://libros\\a.nxh|0", "vorta://libros\\a.nxh|2", {2, 0}},
        {"a book without file", std::string(), "", "", {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.Load("<Z S0 >");
        // The page is shared by the cases; emptied, it numbers the links of each case from the
        // start again.
        b.page.localLinks.clear();
        TTextOrigin origin = TTextOrigin::Of(a.book);
        // Only the file is replaced, so the second case differs from the first in nothing but the
        // missing file.
        origin.file = c.originFile;
        TMemoryStream data(copied);
        // The links are rewritten in the data before it is inserted from the same stream; after
        // the insertion the old page numbers would already be taken as pages of B.
        const TOriginLinks done = LinkPagesToOrigin(data, origin, b.book);
        EXPECT_EQ(done.linked, c.done.linked);
        EXPECT_EQ(done.dropped, c.done.dropped);
        ASSERT_TRUE(b.Attr().InsertSelection(data, kPaste, false));
        ASSERT_EQ(b.Texts(), std::vector<std::string>{"ir al indice o anterior fin"});
        const TNXHparag& p = b.Model().Paragraph(0);
        // Gives the address behind a character. For a command link it first follows the link's
        // target to the external link; a missing link, or a target of -1, gives the empty text.
        auto addressAt = [&](int character, bool throughCommand) -> std::string {
            const int32_t id = p.Records()[static_cast<size_t>(character)].linkId;
            TNXHoggetto* link = id == -1 ? nullptr : b.page.ResolveId(id);
            if (link && throughCommand) {
                if (link->Type() != 10)
                    return "not a command link";
                const int32_t target = link->Rec().Get(RecCommand::Target);
                link = target == -1 ? nullptr : b.page.ResolveId(target);
            }
            if (!link)
                return "";
            return link->Type() == 1 ? link->GetName() : "type " + std::to_string(link->Type());
        };
        // "indice" covers characters 6 to 11 and "anterior" 15 to 22, so 7 and 16 lie inside the
        // two links.
        EXPECT_EQ(addressAt(7, false), c.indice);
        EXPECT_EQ(addressAt(16, true), c.anterior);
    }
}

// The program keeps one book object and makes or opens every book in it: a
// text copied from its book without file is judged by that book, not by
// the object. Saved, it is still the same book; a new or opened book in
// the same object is another.
TEST_F(SelectionDataTest, ABookMadeOrOpenedInTheSameObjectIsAnotherBook)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("libro.nxh").toStdString();
    TNXHset book;
    const TTextOrigin unsaved = TTextOrigin::Of(book);
    ASSERT_TRUE(unsaved.file.empty());
    EXPECT_TRUE(unsaved.IsBook(book));
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // The origin was taken while the book had no file. Saving gives the book a file but must not
    // make it a stranger to text copied before.
    EXPECT_TRUE(unsaved.IsBook(book)) << "the book saved counts as another";
    const TTextOrigin saved = TTextOrigin::Of(book);
    ASSERT_FALSE(saved.file.empty());

    // The object's address stays the same here, so comparing addresses would wrongly call this the
    // same book.
    book.NewBook();
    EXPECT_FALSE(unsaved.IsBook(book)) << "a new book counts as the one before";
    EXPECT_FALSE(saved.IsBook(book));
    const TTextOrigin made = TTextOrigin::Of(book);
    EXPECT_TRUE(made.IsBook(book));

    ASSERT_TRUE(book.SetNXHFileName(file));
    EXPECT_FALSE(made.IsBook(book)) << "an opened book counts as the new one before";
    // This origin was taken before NewBook, and opening the file brings its book back, so the
    // match has to survive the book being left and reopened.
    EXPECT_TRUE(saved.IsBook(book)) << "the book's own file is another book";
}

TEST_F(SelectionDataTest, TheInsertedTextKeepsItsMarkup)
{
    a.Load("<Z S0 >one <Y y1 >bold<Y > plain<Z S0 A2 >centred line<Z S0 >last words");
    struct Case {
        const char* name;
        TNXHcharPos from, to, at;
        const char* target;
        const char* expected;
    };
    // The first case takes "e bold " from "one bold plain" and puts it after the x, with the bold
    // tags spelled out inside the target's run. In the second, "last" joins the z left after the
    // caret. In the third, the empty target keeps its own S0 and does not take the A2.
    const Case cases[] = {
        {"inside one paragraph", {0, 2}, {0, 9}, {0, 1}, "<Z S0 >xyz",
         "<Z S0 >xe <Y y1 >bold<Y > yz"},
        {"across paragraphs", {0, 4}, {2, 4}, {0, 2}, "<Z S0 >xyz",
         "<Z S0 >xy<Y y1 >bold<Y > plain<Z S0 A2 >centred line<Z S0 >lastz"},
        {"whole paragraph into an empty one", {1, 0}, {1, 12}, {0, 0}, "<Z S0 >",
         "<Z S0 >centred line"},
        {"at the end", {2, 0}, {2, 4}, {0, 3}, "<Z S0 >xyz", "<Z S0 >xyzlast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = a.Copy(c.from, c.to);
        b.Load(c.target);
        ASSERT_TRUE(b.Paste(data, c.at));
        EXPECT_EQ(b.Markup(), c.expected);
        // Load emptied the undo list, so this shows that one insertion makes exactly one step,
        // however many paragraphs it brings.
        EXPECT_EQ(b.book.UndoList().UndoCaptions(), std::vector<std::string>{kPaste});
    }
}

TEST_F(SelectionDataTest, OneParagraphIntoTheMiddleSelectsWhatWasInserted)
{
    a.Load("<Z S0 >hello");
    // Characters 1 to 3 of "hello", which is "ell". Inserted at 2 they occupy 2 to 4, so the
    // selection ends at 5.
    const std::string data = a.Copy({0, 1}, {0, 4});
    b.Load("<Z S0 >abcdef");
    ASSERT_TRUE(b.Paste(data, {0, 2}));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"abellcdef"});
    EXPECT_EQ(Place(b.box->GetSelStart()), Place({0, 2}));
    EXPECT_EQ(Place(b.box->GetSelEnd()), Place({0, 5}));
}

TEST_F(SelectionDataTest, AnEmptyParagraphTakesOnlyALaterStyleEntry)
{
    TNXHoggetto* later = a.Style("Later", 27);
    // Entry 1 serves as the style that is not taken along, so the later entry needs an index above
    // it.
    ASSERT_GT(later->Index(), 1);
    a.Load("<Z S1 >plain<Z S" + std::to_string(later->Index()) + " >styled");
    const std::string plain = a.Copy({0, 0}, {0, 5});
    const std::string styled = a.Copy({1, 0}, {1, 6});

    b.Load("<Z S0 >");
    ASSERT_TRUE(b.Paste(plain, {0, 0}));
    // The pasted paragraph used entry 1, yet the empty target stays with its own entry 0.
    EXPECT_EQ(b.Model().Paragraph(0).Style().Base(), b.book.FindObject(17, 0));

    b.Load("<Z S0 >");
    ASSERT_TRUE(b.Paste(styled, {0, 0}));
    const int laterInB = b.book.FindStyleIndex("Later");
    // The index is looked up by name because B gives the entry a number of its own.
    ASSERT_GT(laterInB, 1);
    EXPECT_EQ(b.Model().Paragraph(0).Style().Base(), b.book.FindObject(17, laterInB));

    // Taking the style makes even a paragraph with text take it.
    b.Load("<Z S0 >abc");
    // The last argument asks for the style. The same data that left the empty paragraph alone now
    // changes one that has text.
    ASSERT_TRUE(b.Paste(plain, {0, 1}, true));
    EXPECT_EQ(b.Model().Paragraph(0).Style().Base(), b.book.FindObject(17, 1));
}

TEST_F(SelectionDataTest, ATableAtTheEndKeepsItsOwnParagraph)
{
    TNXHoggetto* table = a.NewEmbedded(TOggettiHel::tabellaHtml);
    const std::string mark = a.Placeholder(table);
    // The two cells follow the table's paragraph in the markup, each ended by <T>, and are read
    // into the table's control. The placeholder therefore has to name a control that exists.
    a.Load("<Z S0 >before<Z S0 >" + mark + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >after");
    ASSERT_TRUE(a.Model().Paragraph(1).IsTableParagraph());
    // From the middle of "before" to just after the table, so the selection ends with the table's
    // paragraph.
    const std::string data = a.Copy({0, 3}, {1, 1});

    b.Load("<Z S0 >xyz");
    ASSERT_TRUE(b.Paste(data, {0, 1}));
    // Elsewhere the last pasted paragraph joins the text after the caret. A table does not share
    // its paragraph, so "yz" gets a third one.
    ASSERT_EQ(b.Model().ParagraphCount(), 3);
    EXPECT_EQ(b.Model().Paragraph(0).text, "xore");
    EXPECT_TRUE(b.Model().Paragraph(1).IsTableParagraph());
    EXPECT_EQ(b.Model().Paragraph(2).text, "yz");
    // The cells came along into a new table of B.
    TNXHoggetto* copy = b.Model().Paragraph(1).ObjectOf(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, table);
    auto* cells = dynamic_cast<CellTable*>(copy->Control());
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->cells[0]->Model().Paragraph(0).text, "a1");
    EXPECT_EQ(cells->cells[1]->Model().Paragraph(0).text, "b1");
}

TEST_F(SelectionDataTest, AnImageCopiedAloneIsInsertedAsAPicture)
{
    b.Image("other image bytes");
    TNXHoggetto* image = a.Image("image bytes");
    TMemoryStream data;
    // This writes the image entry itself, with no text and no picture object around it. The
    // insertion has to make the picture object that shows it.
    WriteClipboardObject(data, *image);

    b.Load("<Z S0 >ab");
    ASSERT_TRUE(b.Paste(data.Bytes(), {0, 1}));
    // The space between the letters is the character that stands for the new picture.
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"a b"});
    TNXHoggetto* picture = b.Model().Paragraph(0).ObjectOf(1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Type(), 16);
    ASSERT_NE(b.ControlOf(picture), nullptr);
    TNXHoggetto* shown = b.book.FindObject(5, picture->Rec().Get(RecPicture::MainImage));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->Index(), image->Index());
    EXPECT_EQ(shown->ReadDataBytes(), "image bytes");
}

TEST_F(SelectionDataTest, AParagraphCountBeyondTheTextLeavesNoBrokenParagraph)
{
    // The cells' paragraph tags let a count pass that the text itself does
    // not fill: the paragraphs left over come in empty and whole.
    TNXHoggetto* table = a.NewEmbedded(TOggettiHel::tabellaHtml);
    const std::string mark = a.Placeholder(table);
    a.Load("<Z S0 >" + mark + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >after");
    std::string data = a.Copy({0, 0}, {1, 2});
    // The paragraph count is the four bytes right before the first paragraph tag. The probe below
    // makes sure that the place was found before it is overwritten.
    const size_t count = data.find("<Z S0 ><$") - 4;
    TMemoryStream probe(data.substr(count, 4));
    ASSERT_EQ(probe.ReadInteger(), 2);
    // The markup holds four paragraph tags, two for the text and two for the cells, so a count of
    // 4 agrees with the tags although just two paragraphs of text follow.
    data.replace(count, 4, Int(4));

    b.Load("<Z S0 >xyz");
    const std::string before = b.Markup();
    ASSERT_TRUE(b.Paste(data, {0, 1}));
    for (int i = 0; i < b.Model().ParagraphCount(); ++i) {
        // Even an empty paragraph has to come in with at least one record and one line.
        EXPECT_FALSE(b.Model().Paragraph(i).Records().empty()) << i;
        EXPECT_FALSE(b.Model().Paragraph(i).Lines().empty()) << i;
    }
    // The extra paragraphs have to go as well when the insertion is undone.
    b.book.UndoList().UndoLast();
    EXPECT_EQ(b.Markup(), before);
}

TEST_F(SelectionDataTest, UndoTakesAnInsertionBackWhole)
{
    TNXHoggetto* picture = a.NewEmbedded(TOggettiHel::immagineNew);
    a.Load("<Z S0 >one " + a.Placeholder(picture) + " two<Z S0 A2 >three<Z S0 >four");
    // Starts inside the first paragraph and ends inside the third, so the undo has to remove a
    // picture, a whole paragraph and two joins with the target's text.
    const std::string data = a.Copy({0, 2}, {2, 2});

    b.Load("<Z S0 >abc<Z S0 >def");
    const std::string before = b.Markup();
    ASSERT_TRUE(b.Paste(data, {1, 1}));
    // Without this the comparison after the undo would also hold for an insertion that did
    // nothing.
    ASSERT_NE(b.Markup(), before);
    ASSERT_TRUE(b.book.UndoList().CanUndo());
    b.book.UndoList().UndoLast();
    EXPECT_EQ(b.Markup(), before);
    // Nothing is left to undo, so the whole insertion was a single step.
    EXPECT_FALSE(b.book.UndoList().CanUndo());
}

TEST_F(SelectionDataTest, NoCaptionRecordsNoStep)
{
    a.Load("<Z S0 >hello");
    const std::string data = a.Copy({0, 0}, {0, 5});
    b.Load("<Z S0 >abc");
    // The insertion is called directly and not through Paste, which passes its own caption and
    // keeps the stream whose position is checked at the end.
    TMemoryStream s(data);
    b.Select({0, 1}, {0, 1});
    ASSERT_TRUE(b.Attr().InsertSelection(s, "", false));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"ahellobc"});
    EXPECT_FALSE(b.book.UndoList().CanUndo());
    EXPECT_EQ(s.Position(), static_cast<int64_t>(data.size())) << "the stream is left after the data";
}

TEST_F(SelectionDataTest, DataOfAnotherKindInsertsNothing)
{
    a.Load("<Z S0 >hello");
    std::string data = a.Copy({0, 0}, {0, 5});
    // The data starts with its kind, which WriteSelection sets to 1. Another kind is turned down
    // without a message, unlike damaged data of the right kind.
    data.replace(0, 4, Int(2));
    b.Load("<Z S0 >abc");
    EXPECT_FALSE(b.Paste(data, {0, 1}));
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"abc"});
    EXPECT_FALSE(b.book.UndoList().CanUndo());
    EXPECT_TRUE(messages.errors.empty());
}

// Every damaged stream: the box, the book and the page stay as they were,
// no undo step is recorded, and the damage is reported once.
class DamagedSelectionTest : public SelectionDataTest {
protected:
    // Builds data with one of everything that can be damaged: a link, styles, an image, an
    // embedded picture and two paragraphs. B gets an extra style and its own text, whose markup is
    // what each refusal is compared with.
    void SetUp() override
    {
        b.Style("Other", 30);
        TNXHoggetto* fancy = a.Style("Fancy", 21);
        TNXHoggetto* image = a.Image("image bytes");
        TNXHoggetto* picture = a.NewEmbedded(TOggettiHel::immagineNew);
        picture->Rec().Set(RecPicture::MainImage, image->Index());
        char link[16];
        std::snprintf(link, sizeof link, "<$%08x>", static_cast<unsigned>(a.LocalCommandLink(0)));
        a.Load("<Z S" + std::to_string(fancy->Index()) + " >see " + link + "there<%> " + a.Placeholder(picture)
               + "<Z S0 >end");
        valid = a.Copy({0, 0}, {1, 3});
        b.Load("<Z S0 >abc<Z S0 >def");
        markup = b.Markup();
    }
    // Inserts the data and expects no trace of it. Since a refusal leaves B as it was, a test can
    // call this many times on the same box.
    void ExpectRefused(const std::string& data, const char* what)
    {
        SCOPED_TRACE(what);
        // Emptied for each call, so that the comparison below means exactly one message for this
        // piece of data.
        messages.errors.clear();
        messages.infos.clear();
        // Counted before the attempt: styles, images or controls made before the damage was
        // noticed would show as a difference.
        const int styles = b.book.ObjectCount(17);
        const int images = b.book.ObjectCount(5);
        const int32_t controls = b.page.controls.Count();
        EXPECT_FALSE(b.Paste(data, {0, 1}));
        EXPECT_EQ(b.Markup(), markup);
        EXPECT_FALSE(b.book.UndoList().CanUndo());
        EXPECT_EQ(messages.errors, std::vector<std::string>{kStreamError});
        EXPECT_TRUE(messages.infos.empty());
        EXPECT_EQ(b.book.ObjectCount(17), styles);
        EXPECT_EQ(b.book.ObjectCount(5), images);
        EXPECT_TRUE(b.page.localLinks.empty());
        EXPECT_EQ(b.page.controls.Count(), controls);
    }
    std::string valid;
    std::string markup;
};

TEST_F(DamagedSelectionTest, EveryTruncationIsRefused)
{
    // Starts with no data at all and ends with everything but the closing zero byte, so each field
    // is cut at each of its bytes.
    for (size_t n = 0; n < valid.size(); ++n)
        ExpectRefused(valid.substr(0, n), ("cut at " + std::to_string(n)).c_str());
    // The whole data goes in.
    EXPECT_TRUE(b.Paste(valid, {0, 1}));
}

TEST_F(DamagedSelectionTest, HostileCountsSizesAndIdsAreRefused)
{
    // The layout of the valid data: kind, 1 link, the book objects (the two
    // styles and the image), 1 embedded object, 2 paragraphs.
    TMemoryStream s(valid);
    ASSERT_EQ(s.ReadInteger(), 1);
    // The number of links comes right after the four bytes of the kind.
    const size_t links = 4;
    ASSERT_EQ(s.ReadInteger(), 1);
    s.ReadInteger(); // type
    s.ReadInteger(); // old id
    const size_t firstBlock = static_cast<size_t>(s.Position());
    // Only used to move the stream past a block; what it loads is not looked at.
    TNXHoggetto skip;
    skip.LoadFromStream(s);
    const size_t books = static_cast<size_t>(s.Position());
    const int32_t bookCount = s.ReadInteger();
    ASSERT_EQ(bookCount, 3);
    // Each book object is a type followed by its block, so the first type lies right behind the
    // count.
    const size_t firstBookType = books + 4;
    for (int i = 0; i < bookCount; ++i) {
        s.ReadInteger();
        skip.LoadFromStream(s);
    }
    const size_t embedded = static_cast<size_t>(s.Position());
    ASSERT_EQ(s.ReadInteger(), 1);
    s.ReadInteger(); // type
    // The number the control had in A, which the placeholder in the markup refers to.
    const size_t control = static_cast<size_t>(s.Position());
    s.ReadInteger();
    skip.LoadFromStream(s);
    const size_t paragraphs = static_cast<size_t>(s.Position());
    ASSERT_EQ(s.ReadInteger(), 2);
    const size_t markupAt = static_cast<size_t>(s.Position());

    // Works on a copy and replaces four bytes by four, so the other places noted above stay valid.
    auto with = [&](size_t at, int32_t value) { return std::string(valid).replace(at, 4, Int(value)); };
    struct Case {
        const char* what;
        std::string data;
    };
    std::string placeholderTwice = valid;
    // The placeholder is 11 characters long: <$FF, six digits and the closing bracket. The second
    // one goes before the final zero byte, so the end of the markup stays intact.
    placeholderTwice.insert(valid.size() - 1, placeholderTwice.substr(valid.find("<$FF", markupAt), 11));
    std::string unknownControl = valid;
    // No embedded object in the data has the number 0xab, and the length is kept.
    unknownControl.replace(unknownControl.find("<$FF", markupAt), 11, "<$FF0000ab>");
    // The closing zero byte becomes an x, so the data keeps its size but the markup never ends.
    std::string noEnd = valid.substr(0, valid.size() - 1) + "x";
    // Counts and sizes are tried both far too large and negative, and the embedded and paragraph
    // counts also just above what the data holds. The size of the path lies at a fixed distance
    // into a block, with the size of the data four bytes after it.
    const Case cases[] = {
        {"link count too large", with(links, 1000000)},
        {"negative link count", with(links, -1)},
        {"book count too large", with(books, 0x7FFFFFFF)},
        {"negative book count", with(books, -2)},
        {"embedded count too large", with(embedded, 3)},
        {"negative embedded count", with(embedded, -1)},
        {"no paragraphs", with(paragraphs, 0)},
        {"negative paragraph count", with(paragraphs, -5)},
        {"more paragraphs than the markup holds", with(paragraphs, 3)},
        {"path size beyond the data", with(firstBlock + 4 + 1 + kRecordBufferSize, 0x10000000)},
        {"negative path size", with(firstBlock + 4 + 1 + kRecordBufferSize, -4)},
        {"data size beyond the data", with(firstBlock + 4 + 1 + kRecordBufferSize + 4, 0x7FFFFFF0)},
        {"a book object of another type", with(firstBookType, 8)},
        {"a link of another type", with(links + 4, 16)},
        {"a control number out of range", with(control, -7)},
        {"a placeholder naming no embedded object", unknownControl},
        {"one object placed twice", placeholderTwice},
        {"markup without its end", noEnd},
        {"only the kind", valid.substr(0, 4)},
    };
    for (const Case& c : cases)
        ExpectRefused(c.data, c.what);
}

TEST_F(SelectionDataTest, ExternalFileIsReadOnlyFromTheProgramsOwnCopies)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("shown.png").toStdString();
    // Width and height differ, so the checks on the pasted picture would notice the two swapped.
    QImage image(12, 7, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(file)));

    // A drag of a picture that shows a file: the data names a copy the
    // program wrote for it, and the target shows that copy.
    TNXHpicture own;
    own.SetImageNameL(file);
    ASSERT_FALSE(own.Empty());
    TNXHoggetto* picture = a.NewEmbedded(TOggettiHel::immagineNew);
    // With -1 the object shows no image of the book; what it shows is the picture set on the next
    // line.
    picture->Rec().Set(RecPicture::MainImage, -1);
    picture->SetOwnPicture(&own);
    a.Load("<Z S0 >x" + a.Placeholder(picture) + "y");
    const std::string dragged = a.Copy({0, 0}, {0, 3}, kSelectionDrag);
    // The copy is named in the data only: the page's own object keeps no
    // path that goes when the program ends.
    EXPECT_EQ(picture->GetAttribute("externalfile"), "");
    const std::string key = "externalfile=\"";
    const size_t at = dragged.find(key);
    ASSERT_NE(at, std::string::npos);
    // Takes the text between the quotes: it starts behind the key and is as long as the distance
    // to the next quote.
    const std::string named = dragged.substr(at + key.size(), dragged.find('"', at + key.size()) - at - key.size());
    EXPECT_TRUE(SelectionFiles::IsOwnCopy(named)) << named;
    // The data must name the copy and not the file that the picture was read from.
    EXPECT_NE(named, file);

    b.Load("<Z S0 >");
    ASSERT_TRUE(b.Paste(dragged, {0, 0}));
    // Character 0 is the x, so the picture is at 1.
    TNXHoggetto* shown = b.Model().Paragraph(0).ObjectOf(1);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->OwnPicture(), nullptr);
    EXPECT_EQ(shown->OwnPicture()->Width(), 12);
    // The record gets the size of the file's image as well, 12 by 7, since the data's own record
    // had no image to take it from.
    EXPECT_EQ(shown->Rec().Get(RecPicture::Width), 12);
    EXPECT_EQ(shown->Rec().Get(RecPicture::UnscaledHeight), 7);

    // Data naming any other path, an existing picture file included, shows
    // nothing from it.
    for (const std::string& path : {file, std::string("/etc/passwd"), named + "/../" + "shown.png"}) {
        // The three paths are an existing picture, a file of the system, and one that begins with
        // the name of an own copy and then climbs out of it. The last one would pass a test that
        // looks only at how the path begins.
        SCOPED_TRACE(path);
        TNXHoggetto* foreign = a.NewEmbedded(TOggettiHel::immagineNew);
        foreign->Rec().Set(RecPicture::MainImage, -1);
        // Set directly on the object, so the data carries the path just as it was given.
        foreign->SetAttribute("externalfile", path);
        a.Load("<Z S0 >" + a.Placeholder(foreign));
        const std::string data = a.Copy({0, 0}, {0, 1}, kSelectionDrag);
        b.Load("<Z S0 >");
        ASSERT_TRUE(b.Paste(data, {0, 0}));
        TNXHoggetto* pasted = b.Model().Paragraph(0).ObjectOf(0);
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->OwnPicture(), nullptr);
    }
}

TEST_F(SelectionDataTest, AnObjectBlockKeepsNoExternalPathFromTheData)
{
    // Blocks that name a file as their external path and carry no bytes of
    // their own (the file is only made after the data is written): an
    // image entry and the embedded picture that shows it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string secret = folder.filePath("secret.txt").toStdString();
    TNXHoggetto* image = a.book.NewObject(TOggettiHel::immagine);
    image->SetName("pic");
    // The image gets a path but no memory data, so any bytes found after the insertion could only
    // have come from the file.
    image->SetExternalPath(secret);
    TNXHoggetto* picture = a.NewEmbedded(TOggettiHel::immagineNew);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    picture->SetExternalPath(secret);
    a.Load("<Z S0 >" + a.Placeholder(picture));
    const std::string data = a.Copy({0, 0}, {0, 1});
    // Makes sure that the path really is in the data; otherwise the checks below would pass
    // without anything having been removed.
    ASSERT_NE(data.find(secret), std::string::npos) << "the blocks name the file";
    {
        QFile f(QString::fromStdString(secret));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // From here on the file exists, so following the path during or after the insertion would
        // bring up these bytes.
        f.write("private bytes");
    }

    b.Load("<Z S0 >");
    ASSERT_TRUE(b.Paste(data, {0, 0}));
    TNXHoggetto* pasted = b.Model().Paragraph(0).ObjectOf(0);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->ExternalPath(), "");
    EXPECT_EQ(pasted->ReadDataBytes(), "");
    TNXHoggetto* placed = b.book.FindObject(5, pasted->Rec().Get(RecPicture::MainImage));
    ASSERT_NE(placed, nullptr);
    // The image entry still comes in as a new object of B; just its path is dropped.
    EXPECT_NE(placed, image);
    EXPECT_EQ(placed->ExternalPath(), "");
    EXPECT_EQ(placed->ReadDataBytes(), "");

    // A private copy that this program wrote is kept.
    const std::string copy = SelectionFiles::MakeCopy(secret);
    // An empty result means that no copy was made, and the last comparison would then prove
    // nothing.
    ASSERT_FALSE(copy.empty());
    TNXHoggetto* own = a.NewEmbedded(TOggettiHel::immagineNew);
    own->Rec().Set(RecPicture::MainImage, -1);
    own->SetExternalPath(copy);
    a.Load("<Z S0 >" + a.Placeholder(own));
    const std::string ownData = a.Copy({0, 0}, {0, 1}, kSelectionDrag);
    b.Load("<Z S0 >");
    ASSERT_TRUE(b.Paste(ownData, {0, 0}));
    ASSERT_NE(b.Model().Paragraph(0).ObjectOf(0), nullptr);
    // The same field that was emptied above survives here, so the decision depends on which file
    // the path names.
    EXPECT_EQ(b.Model().Paragraph(0).ObjectOf(0)->ExternalPath(), copy);
}

TEST_F(SelectionDataTest, ADragCarriesNoStylesOrImagesACopyDoes)
{
    TNXHoggetto* fancy = a.Style("Fancy", 21);
    TNXHoggetto* image = a.Image("image bytes");
    TNXHoggetto* picture = a.NewEmbedded(TOggettiHel::immagineNew);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    a.Load("<Z S" + std::to_string(fancy->Index()) + " >x" + a.Placeholder(picture));
    for (int mode : {kSelectionCopy, kSelectionDrag, kSelectionPrint}) {
        SCOPED_TRACE(mode);
        a.Select({0, 0}, {0, 2});
        TMemoryStream s;
        TNXHpicture* result = a.Attr().WriteSelection(s, mode);
        // Writing leaves the position at the end, so the stream is rewound before its fields are
        // read back.
        s.SetPosition(0);
        EXPECT_EQ(s.ReadInteger(), 1);
        EXPECT_EQ(s.ReadInteger(), 0); // no links
        // In a copy the two book objects are the style "Fancy" and the image. Drag and print write
        // a count of 0, and these modes return no picture either.
        EXPECT_EQ(s.ReadInteger(), mode == kSelectionCopy ? 2 : 0);
        EXPECT_EQ(result != nullptr, mode == kSelectionCopy);
    }
}

TEST_F(SelectionDataTest, APrintCarriesTheFieldsShownTextAPasswordMasked)
{
    TNXHoggetto* name = a.NewEmbedded(TOggettiHel::inputStat);
    name->SetSubtype(1);
    TNXHoggetto* secret = a.NewEmbedded(TOggettiHel::inputStat);
    secret->SetSubtype(1);
    a.Load("<Z S0 >" + a.Placeholder(name) + a.Placeholder(secret));
    auto* nameEdit = qobject_cast<QLineEdit*>(name->Control());
    auto* secretEdit = qobject_cast<QLineEdit*>(secret->Control());
    ASSERT_TRUE(nameEdit && secretEdit);
    // The typed é is Unicode, while the stored value is single-byte text, so it is expected as the
    // one byte \xE9.
    nameEdit->setText(QString::fromUtf8("Jos\u00e9"));
    secretEdit->setText("hunter2");
    secretEdit->setEchoMode(QLineEdit::Password);

    // Reads back the value each field carries: kind, links, the book objects to step over, then
    // two embedded objects, each with its type and control number before its block.
    auto printed = [&](int mode) {
        TMemoryStream s(a.Copy({0, 0}, {0, 2}, mode));
        EXPECT_EQ(s.ReadInteger(), 1);
        EXPECT_EQ(s.ReadInteger(), 0); // links
        // A copy brings book objects along, so the number to skip depends on the mode.
        for (int32_t n = s.ReadInteger(); n > 0; --n) {
            s.ReadInteger();
            TNXHoggetto skipped;
            skipped.LoadFromStream(s);
        }
        EXPECT_EQ(s.ReadInteger(), 2);
        std::vector<std::string> values;
        for (int i = 0; i < 2; ++i) {
            s.ReadInteger();
            s.ReadInteger();
            TNXHoggetto field;
            field.LoadFromStream(s);
            values.push_back(field.GetAttribute("thevaluetoprint"));
        }
        return values;
    };
    // The password has seven characters and is printed as seven asterisks; in a copy neither field
    // carries its text.
    EXPECT_EQ(printed(kSelectionPrint), (std::vector<std::string>{"Jos\xE9", "*******"}));
    EXPECT_EQ(printed(kSelectionCopy), (std::vector<std::string>{"", ""}));
    // The live objects keep no typed value.
    EXPECT_EQ(name->GetAttribute("thevaluetoprint"), "");
    EXPECT_EQ(secret->GetAttribute("thevaluetoprint"), "");
}

TEST_F(SelectionDataTest, NothingIsWrittenOutsideTheText)
{
    a.Load("<Z S0 >hello");
    // Paragraph -1 lies outside the text. Nothing at all may be written then, not even the kind,
    // so the size stays 0.
    a.Select({-1, 0}, {0, 2});
    TMemoryStream s;
    EXPECT_EQ(a.Attr().WriteSelection(s, kSelectionCopy), nullptr);
    EXPECT_EQ(s.Size(), 0);
}

// --- conversions ------------------------------------------------------------------

namespace {

// A converter that writes the markup it is given and turns text into one
// paragraph per line.
class FakeConverter : public TSelectionConverter {
public:
    // The log belongs to the factory and is shared by its converters, so the factory has to
    // outlive them.
    explicit FakeConverter(std::vector<std::string>& log) : m_log(log) {}
    void ConvertToStream(TMemoryStream& source, TStream& destination) override
    {
        const std::string markup = source.ReadBytes(source.Remaining());
        m_log.push_back("convert");
        // The last byte is the zero that ends the markup; it is left out, and the brackets show
        // that the text went through here.
        destination.WriteBytes("[" + markup.substr(0, markup.size() - 1) + "]");
    }
    void ImportToClipboardStream(const std::string& source, TStream& destination, bool wrap,
                                 int32_t styleIndex) override
    {
        m_log.push_back(std::string(wrap ? "wrap " : "") + std::to_string(styleIndex));
        // The smallest valid selection data: kind 1, no links, no book objects, no embedded
        // objects, one paragraph. The markup and its closing zero byte follow.
        destination.WriteInteger(1);
        destination.WriteInteger(0);
        destination.WriteInteger(0);
        destination.WriteInteger(0);
        destination.WriteInteger(1);
        destination.WriteBytes("<Z S0 >" + source);
        destination.WriteByte(0);
    }

private:
    std::vector<std::string>& m_log;
};

class FakeConverters : public TSelectionConverterFactory {
public:
    // Registers itself for as long as it lives, so a test has converters only while it holds one
    // of these.
    FakeConverters() { TextServices::SetConverters(this); }
    ~FakeConverters() override { TextServices::SetConverters(nullptr); }
    std::unique_ptr<TSelectionConverter> MakeConverter(TSelectionConverterKind kind, TNXHset* book, TNXHtesto*,
                                                       TNXHundoIndiciList* numbering) override
    {
        // Logged before the converter's own entries, so the log shows which kind was asked for and
        // what it was then used for.
        log.push_back(kind == TSelectionConverterKind::Rtf ? "rtf" : "text");
        EXPECT_NE(book, nullptr);
        EXPECT_NE(numbering, nullptr);
        return std::make_unique<FakeConverter>(log);
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(SelectionDataTest, TheSelectionGoesThroughTheConverterAsMarkup)
{
    FakeConverters converters;
    a.Load("<Z S0 >one <Y y1 >bold<Z S0 >two");
    // From the e of "one" to after the w of "two", so both paragraphs are cut.
    a.Select({0, 2}, {1, 2});
    TMemoryStream text;
    a.Attr().SaveSelectionAsText(text);
    // The markup part of the selection data: the runs in effect at the start
    // are spelled out.
    TMemoryStream expected;
    // The last two arguments are the range in characters: from 2 to the end of the paragraph,
    // given as -1, and in the next call from 0 to 2.
    WriteParagraphMarkup(a.Model().Paragraph(0), expected, kMarkupStored, 2, -1);
    WriteParagraphMarkup(a.Model().Paragraph(1), expected, kMarkupStored, 0, 2);
    EXPECT_EQ(text.Bytes(), "[" + expected.Bytes() + "]");
    // Checks the cut at the end independently of the functions that built the expected text.
    EXPECT_NE(text.Bytes().find("bold<Z S0 >tw]"), std::string::npos);
    TMemoryStream rtf;
    a.Attr().SaveSelectionAsRtf(rtf);
    // Each save asks for a converter of its own kind and uses it once.
    EXPECT_EQ(converters.log, (std::vector<std::string>{"text", "convert", "rtf", "convert"}));
}

TEST_F(SelectionDataTest, ForeignTextIsInsertedThroughTheConverter)
{
    FakeConverters converters;
    TNXHoggetto* later = b.Style("Later", 27);
    // The paragraph takes the later entry, so the style index handed to the converter differs from
    // the default 0 and shows where it came from.
    b.Load("<Z S" + std::to_string(later->Index()) + " >abc");
    b.view.wrap = true;
    b.Select({0, 1}, {0, 1});
    TMemoryStream pasted(std::string("xy"));
    b.Attr().InsertPlainText(pasted);
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"axybc"});
    // The converter is told about the wrapper mode and the style of the paragraph at the caret.
    EXPECT_EQ(converters.log, (std::vector<std::string>{"text", "wrap " + std::to_string(later->Index())}));
    // Converted text goes in as a single step with the same caption as a paste of selection data.
    EXPECT_EQ(b.book.UndoList().UndoCaptions(), std::vector<std::string>{kPaste});
}

TEST_F(SelectionDataTest, WithoutConvertersNothingHappens)
{
    b.Load("<Z S0 >abc");
    b.Select({0, 1}, {0, 1});
    TMemoryStream pasted(std::string("xy"));
    // No factory is registered in this test, so there is nothing to convert with. Inserting leaves
    // the text alone, saving writes no bytes, and neither reports an error.
    b.Attr().InsertRtf(pasted);
    TMemoryStream out;
    b.Attr().SaveSelectionAsRtf(out);
    EXPECT_EQ(b.Texts(), std::vector<std::string>{"abc"});
    EXPECT_EQ(out.Size(), 0);
    EXPECT_TRUE(messages.errors.empty());
}

} // namespace selectionDataTest
