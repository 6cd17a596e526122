// The program's own words in books of other code pages: put into the
// book's code page with a missing letter as its base letter; the names of
// the two styles every book has read as the program wrote them.
#include "book/uNXHset.h"
#include "book/uNXHoggetto.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace programTextTest {

TEST(ProgramTextTest, AMissingLetterBecomesItsBaseLetter)
{
    struct Case {
        const char* utf8;
        int codePage;
        std::string expected;
    } cases[] = {
        {"Sin T\xC3\xADtulo", 1251, "Sin Titulo"},
        {"[ning\xC3\xBAn estilo]", 1251, "[ningun estilo]"},
        {"Tama\xC3\xB1o", 1251, "Tamano"},
        {"Sin T\xC3\xADtulo", 1250, "Sin T\xEDtulo"}, // Central European has "í"
        {"Sin T\xC3\xADtulo", 1252, "Sin T\xEDtulo"},
        {"\xD0\x9F\xD1\x80\xD0\xB8", 1251, "\xCF\xF0\xE8"}, // letters the page has stay
        {"\xE2\x82\xAC", 1251, "\x88"},                     // the euro sign is in 1251
        {"\xCE\xA9", 1252, "?"},                              // no base letter in the page
        {"\xC2\xA1Hola!", 1253, "?Hola!"},                    // no decomposition either
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Utf8ToCodePageNearest(c.utf8, c.codePage), c.expected) << c.utf8 << " in " << c.codePage;
}

TEST(ProgramTextTest, TheBooksCodePageTakesTheProgramsWords)
{
    TNXHset book;
    book.NewBook();
    EXPECT_EQ(ProgramTextIn(&book, "Sin T\xEDtulo "), "Sin T\xEDtulo ");
    EXPECT_EQ(ProgramTextIn(nullptr, "Bot\xF3n"), "Bot\xF3n");
    book.SetFontCharSet(204);
    ASSERT_EQ(BookCodePage(&book), 1251);
    EXPECT_EQ(ProgramTextIn(&book, "Sin T\xEDtulo "), "Sin Titulo ");
    EXPECT_EQ(ProgramTextIn(&book, "<Z S0 >Bot\xF3n de Radio: "), "<Z S0 >Boton de Radio: ");

    // A page made in the book is titled in its code page.
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Rec().Get(RecPage::Title).rfind("Sin Titulo ", 0), 0u) << page->Rec().Get(RecPage::Title);

    // Descriptions mix the program's words with the book's names in one page.
    TNXHoggetto* radio = book.NewObject(TOggettiHel::inputStat);
    radio->Rec().Set(RecFormField::Subtype, 6);
    radio->Rec().Set(RecFormField::Name, std::string("\xE8\xEC\xFF")); // имя
    const std::string description = radio->GetDescription();
    EXPECT_EQ(description.rfind("Boton de Radio: \xE8\xEC\xFF", 0), 0u) << description;
}

TEST(ProgramTextTest, TheBooksOwnStylesReadInTheProgramsWordsWhateverTheCodePage)
{
    TNXHset book;
    book.NewBook();
    book.SetFontCharSet(204);
    const std::string stored = book.DefaultStyle()->GetName();
    EXPECT_EQ(StyleNameToUtf8(&book, stored), "[ning\xC3\xBAn estilo]");
    EXPECT_EQ(StyleNameToUtf8(&book, book.DefaultTableStyle()->GetName()), "[ning\xC3\xBAn estilo en la tabla]");
    // Back to the name the book keeps, so that the style is found.
    EXPECT_EQ(StyleNameFromUtf8(&book, "[ning\xC3\xBAn estilo]"), stored);
    // Other names are the book's text, in its code page.
    EXPECT_EQ(StyleNameToUtf8(&book, "\xD2\xE8\xF2\xF3\xEB"), "\xD0\xA2\xD0\xB8\xD1\x82\xD1\x83\xD0\xBB"); // Титул
    EXPECT_EQ(StyleNameFromUtf8(&book, "\xD0\xA2\xD0\xB8\xD1\x82\xD1\x83\xD0\xBB"), "\xD2\xE8\xF2\xF3\xEB");
    // A book of the Latin page shows the same words.
    TNXHset latin;
    latin.NewBook();
    EXPECT_EQ(StyleNameToUtf8(&latin, latin.DefaultStyle()->GetName()), "[ning\xC3\xBAn estilo]");
}

} // namespace programTextTest
