// The page text of a text box: loading it with the header and footer
// pages, writing back only the editable paragraphs after edits that move
// text, a text that could not be read never written back empty, and the
// background record with the reuse of an equal picture.
#include "EditFixture.h"

#include "book/uNXHset.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace boxStreamTest {

using namespace edittest;

namespace {

const std::string kZero(1, '\0');

// A page of the book as a text box loads it; the page object it records
// its background in.
class PageObjectPage : public EditPage {
public:
    using EditPage::EditPage;
    TNXHtesto* PageObject() const override { return object; }
    TNXHtesto* object = nullptr;
};

class BoxStreamTest : public EditTest {
protected:
    std::unique_ptr<TNXHtesto> PageWith(const std::string& text, uint8_t format = 2)
    {
        auto page = std::make_unique<TNXHtesto>();
        page->SetOwner(&book);
        page->SetType(TOggettiHel::testoHtml);
        page->InitAsNew();
        page->SetMemoryData(std::make_unique<TMemoryStream>(text));
        page->Rec().Set(RecPage::MarkupFormat, format);
        return page;
    }
    // A new box of the page, as the page surface makes one.
    TNXHbox* NewBox()
    {
        auto* b = new TNXHbox(&page, &book, &measurer);
        b->SetPage(&page);
        b->Model().SetBounds(0, 0, 200, 10);
        return b;
    }
    static std::vector<std::string> TextsOf(TNXHbox& b)
    {
        std::vector<std::string> out;
        for (int i = 0; i < b.Model().ParagraphCount(); ++i)
            out.push_back(b.Model().Paragraph(i).text);
        return out;
    }
    TNXHoggetto* Picture(const std::string& bytes, TNXHset& where)
    {
        TNXHoggetto* picture = where.NewObject(TOggettiHel::immagine);
        picture->SetMemoryData(std::make_unique<TMemoryStream>(bytes));
        picture->Rec().Set(RecImage::DataSize, static_cast<int32_t>(bytes.size()));
        return picture;
    }
};

} // namespace

TEST_F(BoxStreamTest, OnlyTheEditableParagraphsAreWrittenBackAfterAnEditThatMovesThem)
{
    auto header = PageWith("<Z S0 >cabeza" + kZero);
    auto footer = PageWith("<Z S0 >pie<Z S0 >pie dos" + kZero);
    auto body = PageWith("<Z S0 >primero<Z S0 >segundo" + kZero);
    box->LoadFromTextObject(*body, header.get(), footer.get());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"cabeza", "primero", "segundo", "pie", "pie dos"}));
    EXPECT_EQ(Model().HeaderCount(), 1);
    EXPECT_EQ(Model().FooterCount(), 2);
    EXPECT_FALSE(box->TextUnreadable());

    // A paragraph break in the first body paragraph moves the text after it.
    CaretAt(1, 3);
    Attr().InsertParagraphBreak();
    Select({3, 0}, {3, 0});
    Type("nuevo ");
    box->SaveToTextObject(*body);
    EXPECT_EQ(body->Rec().Get(RecPage::MarkupFormat), 2);
    const std::string stored = body->MemoryData()->Bytes();
    EXPECT_EQ(stored.find("cabeza"), std::string::npos);
    EXPECT_EQ(stored.find("pie"), std::string::npos);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\0'), 1);
    EXPECT_EQ(stored.back(), '\0');

    TNXHbox* again = NewBox();
    again->LoadFromTextObject(*body, header.get(), footer.get());
    EXPECT_EQ(TextsOf(*again),
              (std::vector<std::string>{"cabeza", "pri", "mero", "nuevo segundo", "pie", "pie dos"}));
    TMemoryStream written;
    again->WriteParagraphs(written);
    EXPECT_EQ(written.Bytes() + kZero, stored);
}

TEST_F(BoxStreamTest, ATextThatCouldNotBeReadIsNeverWrittenBackEmpty)
{
    struct Case {
        const char* what;
        std::string text;
        uint8_t format;
        bool unreadable;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"the older text format", "<Z S0 >viejo" + kZero, 1, true,
         {"baco; testo ver 1 ancora pres in nxhBox!"}},
        {"bytes without any markup", "\x01\x02 sin marcas" + kZero, 2, true, {}},
        {"an empty page", kZero, 2, false, {}},
        {"a page without bytes", "", 2, false, {}},
        {"a readable page", "<Z S0 >bien" + kZero, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.errors.clear();
        auto body = PageWith(c.text, c.format);
        TNXHbox* b = NewBox();
        b->LoadFromTextObject(*body, nullptr, nullptr);
        EXPECT_EQ(b->TextUnreadable(), c.unreadable);
        EXPECT_EQ(messages.errors, c.errors);
        b->SaveToTextObject(*body);
        if (c.unreadable) {
            EXPECT_EQ(body->MemoryData()->Bytes(), c.text) << "the stored text stays";
            EXPECT_EQ(body->Rec().Get(RecPage::MarkupFormat), c.format);
        } else {
            EXPECT_EQ(body->Rec().Get(RecPage::MarkupFormat), 2);
            EXPECT_EQ(body->MemoryData()->Bytes().back(), '\0');
        }
        delete b;
    }
}

TEST_F(BoxStreamTest, TheBackgroundRecordReusesAnEqualPictureOfTheBook)
{
    TNXHoggetto* shown = Picture("picture bytes", book);
    box->SetBackColor(0x123456);
    box->SetBackPicture(shown);
    TMemoryStream record;
    box->WriteBackground(record);
    const int pictures = book.ObjectCount(5);

    PageObjectPage otherPage(view);
    auto pageObject = PageWith("<Z S0 >" + kZero);
    otherPage.object = pageObject.get();
    TNXHbox reader(&otherPage, &book, &measurer);
    reader.SetPage(&otherPage);
    reader.ReadBackground(record);
    EXPECT_EQ(reader.BackColor(), 0x123456u);
    EXPECT_EQ(reader.BackPicture(), shown) << "the same object of the book";
    EXPECT_EQ(book.ObjectCount(5), pictures);
    EXPECT_EQ(pageObject->Rec().Get(RecPage::BackgroundImage), shown->GetId());
    EXPECT_EQ(pageObject->Rec().Get(RecPage::BackgroundColor), 0x123456);

    // In another book an equal picture at another index is found; where
    // there is none, the picture joins the book at an index of its own.
    TNXHset other;
    Picture("something else", other);
    Picture("something else too", other);
    TNXHoggetto* equal = Picture("picture bytes", other);
    TNXHbox there(nullptr, &other, &measurer);
    record.SetPosition(0);
    there.ReadBackground(record);
    EXPECT_EQ(there.BackPicture(), equal);

    TNXHset third;
    Picture("a", third);
    const int before = third.ObjectCount(5);
    TNXHbox fresh(nullptr, &third, &measurer);
    record.SetPosition(0);
    fresh.ReadBackground(record);
    ASSERT_NE(fresh.BackPicture(), nullptr);
    EXPECT_EQ(third.ObjectCount(5), before + 1);
    EXPECT_EQ(third.FindObject(5, fresh.BackPicture()->Index()), fresh.BackPicture());
    EXPECT_EQ(fresh.BackPicture()->ReadDataBytes(), "picture bytes");

    // Without a picture: the colour alone, and the picture goes.
    TMemoryStream colourOnly;
    colourOnly.WriteInteger(0x00FF00);
    reader.ReadBackground(colourOnly);
    EXPECT_EQ(reader.BackColor(), 0x00FF00u);
    EXPECT_EQ(reader.BackPicture(), nullptr);
    EXPECT_EQ(pageObject->Rec().Get(RecPage::BackgroundImage), -1);

    // An empty record changes nothing; nor does a damaged one, which
    // raises.
    TMemoryStream empty;
    reader.ReadBackground(empty);
    EXPECT_EQ(reader.BackColor(), 0x00FF00u);
    reader.SetBackPicture(shown);
    TMemoryStream cut(record.Bytes().substr(0, record.Bytes().size() - 3));
    EXPECT_THROW(reader.ReadBackground(cut), std::exception);
    EXPECT_EQ(reader.BackColor(), 0x00FF00u);
    EXPECT_EQ(reader.BackPicture(), shown);
}

} // namespace boxStreamTest
