// A deleted named style replaced in the text of every page: the paragraph
// tags name the replacement and keep their own overrides.
#include "BookFakes.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace styleReplaceTest {

namespace {

class StyleReplaceTest : public ::testing::Test, public BookTestBase {
protected:
    StyleReplaceTest()
    {
        book.NewBook();
        for (int i = 2; i <= 12; ++i) { // styles 2 to 12
            TNXHoggetto* s = book.NewObject(TOggettiHel::stileParagrafo);
            s->SetName("E" + std::to_string(i));
        }
    }
    TNXHoggetto* Page(const std::string& markup, uint8_t slot = 0)
    {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
        page->Rec().Set(RecPage::PasswordSlot, slot);
        return page;
    }
    static std::string Text(TNXHoggetto* page)
    {
        const std::string data = page->ReadDataBytes();
        return data.substr(0, data.find('\0'));
    }
    TNXHoggetto* Style(int index) { return book.FindObject(T(TOggettiHel::stileParagrafo), index); }

    TNXHset book;
};

} // namespace

TEST_F(StyleReplaceTest, TagsOfTheStyleNameTheReplacementAndKeepTheirOverrides)
{
    TNXHoggetto* a = Page("<Z S5 c00FF00 y1 >uno<Z S12 >dos<Z S5 >S5 &lt;Z S5 tres");
    TNXHoggetto* b = Page("<Z S7 >nada");
    // Two pages still enciphered: the book knows the password of the
    // first, which is read as the editor shows it and changed; the second
    // cannot be read and is left as it is.
    passwords.passwords[4] = "clave";
    const std::string known = FakePasswords::Xor(std::string("<Z S5 >conocida") + '\0', "clave");
    const std::string unknown = FakePasswords::Xor(std::string("<Z S5 >cifrada") + '\0', "otra");
    TNXHoggetto* opened = Page("", 4);
    opened->SetMemoryData(std::make_unique<TMemoryStream>(known));
    TNXHoggetto* locked = Page("", 3);
    locked->SetMemoryData(std::make_unique<TMemoryStream>(unknown));
    book.SetModified(false);
    EXPECT_EQ(book.ReplaceStyleInPages(5, 3), 2);
    EXPECT_EQ(Text(a), "<Z S3 c00FF00 y1 >uno<Z S12 >dos<Z S3 >S5 &lt;Z S5 tres");
    EXPECT_EQ(Text(b), "<Z S7 >nada");
    EXPECT_EQ(Text(opened), "<Z S3 >conocida");
    EXPECT_EQ(locked->ReadDataBytes(), unknown) << "an enciphered page whose password is not known is left as it is";
    EXPECT_TRUE(Style(5)->IsFree());
    EXPECT_FALSE(Style(3)->IsFree());
    EXPECT_TRUE(book.Modified());
}

TEST_F(StyleReplaceTest, BuiltInStylesAndSelfReplacementChangeNothing)
{
    TNXHoggetto* page = Page("<Z S0 >a<Z S1 >b<Z S4 >c");
    struct Case {
        int32_t from, to;
    };
    for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{4, 4}, Case{4, 99}, Case{99, 4}}) {
        EXPECT_EQ(book.ReplaceStyleInPages(c.from, c.to), 0) << c.from << " -> " << c.to;
        EXPECT_EQ(Text(page), "<Z S0 >a<Z S1 >b<Z S4 >c");
    }
    EXPECT_FALSE(Style(0)->IsFree());
    EXPECT_FALSE(Style(1)->IsFree());
    EXPECT_FALSE(Style(4)->IsFree());
    EXPECT_EQ(book.ReplaceStyleInPages(4, 0), 1);
    EXPECT_EQ(Text(page), "<Z S0 >a<Z S1 >b<Z S0 >c");
}

} // namespace styleReplaceTest
