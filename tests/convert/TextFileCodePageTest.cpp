// Text files imported as pages (the plain text and the xText formats of the
// import dialog): a file that is valid UTF-8, as text files are here, comes
// into the book's code page, its byte-order mark dropped; any other file is
// read as written in that code page. The letters survive a save and a new
// load of the book. Expected bytes are written out by hand.
#include "ImportFixture.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uImportRun.h"
#include "platform/CodePage.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace textFileCodePageTest {

using namespace importfixture;

std::string PageMarkup(const TNXHoggetto& page)
{
    std::string bytes = page.ReadDataBytes();
    if (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    return bytes;
}

// The live pages of the book after `from`, by slot.
std::vector<TNXHoggetto*> PagesFrom(TNXHset& book, size_t from)
{
    std::vector<TNXHoggetto*> pages;
    const std::vector<int32_t> live = LivePageSlots(book);
    for (size_t i = from; i < live.size(); ++i)
        pages.push_back(book.FindObject(0, live[i]));
    return pages;
}

// The warnings the converter gives, kept instead of shown.
class TKeptWarnings : public TBookMessages {
public:
    std::vector<std::string> shown;
    void ShowInfo(const std::string& t) override { shown.push_back(t); }
    void ShowWarning(const std::string& t) override { shown.push_back(t); }
    void ShowError(const std::string& t) override { shown.push_back(t); }
    int AskYesNo(const std::string& t) override
    {
        shown.push_back(t);
        return idYes;
    }
    int AskYesNoAll(const std::string& t) override { return AskYesNo(t); }
};

// The words that tell how many characters became "?", or none for 0.
std::vector<std::string> ReplacedNote(int count)
{
    if (count == 0)
        return {};
    if (count == 1)
        return {"1 car\xC3\xA1" "cter de lo importado no existe en el juego de caracteres del hipertexto y se "
                "reemplaz\xC3\xB3 por \"?\"."};
    return {std::to_string(count) + " caracteres de lo importado no existen en el juego de caracteres del "
                                    "hipertexto y se reemplazaron por \"?\"."};
}

class TextFileCodePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tometest::newScratchSubdir("textfilecp").toStdString() + "/";
        BookServices::SetMessages(&warnings);
    }
    void TearDown() override { BookServices::SetMessages(nullptr); }

    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + name;
        tometest::writeFile(QString::fromStdString(path), QByteArray::fromStdString(bytes));
        return path;
    }

    // Saves the book and loads it into `reopened`.
    void SaveAndLoad(TNXHset& book, const std::string& name, TNXHset& reopened)
    {
        const std::string file = folder + name;
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        ASSERT_TRUE(LoadBook(reopened, file));
    }

    std::string folder;
    TKeptWarnings warnings;
};

TEST_F(TextFileCodePage, ATextFileComesInAsItsLettersInTheBooksCodePage)
{
    struct Case {
        const char* what;
        std::string file;
        uint8_t charSet; // of the book: 0 Latin (1252), 204 Cyrillic (1251)
        std::string markup;
        std::string shown; // UTF-8
        int replaced = 0;  // characters the code page lacks, made "?"
    };
    const Case cases[] = {
        {"UTF-8", "Canci\xC3\xB3n del r\xC3\xB3o\r\nA\xC3\xB1o nuevo\r\n", 0,
         "<Z S0 >Canci\xF3n del r\xF3o<Z S0 >A\xF1o nuevo", "Canci\xC3\xB3n del r\xC3\xB3o|A\xC3\xB1o nuevo"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFr\xC3\xB3 y \xC3\xB1\n", 0, "<Z S0 >r\xF3 y \xF1",
         "r\xC3\xB3 y \xC3\xB1"},
        {"Windows Latin bytes", "Canci\xF3n del r\xF3o\r\nA\xF1o \x80\r\n", 0,
         "<Z S0 >Canci\xF3n del r\xF3o<Z S0 >A\xF1o \x80", "Canci\xC3\xB3n del r\xC3\xB3o|A\xC3\xB1o \xE2\x82\xAC"},
        {"Latin-1 bytes that look like a lead byte", "\xC1nimo \xE9l\r\n", 0, "<Z S0 >\xC1nimo \xE9l",
         "\xC3\x81nimo \xC3\xA9l"},
        {"ASCII", "plain & <simple>\r\n", 0, "<Z S0 >plain &#38; &lt;simple&gt;", "plain & <simple>"},
        {"UTF-8 letters the Latin page lacks", "\xCE\xA9 \xE2\x82\xAC \xC3\xB1\r\n", 0, "<Z S0 >? \x80 \xF1",
         "? \xE2\x82\xAC \xC3\xB1", 1},
        // "Привет мир" and "<да>" into a Latin book: every Cyrillic letter
        // is one "?", and the brackets count as letters of the text.
        {"UTF-8 Cyrillic in a Latin book",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80\r\n<\xD0\xB4\xD0\xB0>\r\n", 0,
         "<Z S0 >?????? ???" "<Z S0 >&lt;??&gt;", "?????? ???|<??" ">", 11},
        {"UTF-8 in a Cyrillic book", "\xD0\x9C\xD0\xB8\xD1\x80 \xC2\xAB\xD0\xB4\xD0\xB0\xC2\xBB\r\n", 204,
         "<Z S0 >\xCC\xE8\xF0 \xAB\xE4\xE0\xBB", "\xD0\x9C\xD0\xB8\xD1\x80 \xC2\xAB\xD0\xB4\xD0\xB0\xC2\xBB"},
        {"Cyrillic code page bytes in a Cyrillic book", "\xCC\xE8\xF0\r\n", 204, "<Z S0 >\xCC\xE8\xF0",
         "\xD0\x9C\xD0\xB8\xD1\x80"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TNXHset book;
        book.NewBook();
        book.SetFontCharSet(c.charSet);
        const size_t before = LivePageSlots(book).size();
        ImportTestHost host(book);
        TImportOptions options;
        TImportRun run(host, options, {});
        warnings.shown.clear();
        run.ImportText({File("notas" + std::to_string(round) + ".txt", c.file)});
        EXPECT_EQ(warnings.shown, ReplacedNote(c.replaced));
        std::vector<TNXHoggetto*> made = PagesFrom(book, before);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(PageMarkup(*made[0]), c.markup);

        TNXHset reopened;
        SaveAndLoad(book, "notas" + std::to_string(round++) + ".nxh", reopened);
        made = PagesFrom(reopened, before);
        ASSERT_EQ(made.size(), 1u);
        const std::string markup = PageMarkup(*made[0]);
        EXPECT_EQ(markup, c.markup);
        // As the window shows it: each paragraph in the book's code page.
        std::string shown;
        for (size_t at = markup.find("<Z S0 >"); at != std::string::npos;) {
            const size_t next = markup.find("<Z S0 >", at + 7);
            std::string text = markup.substr(at + 7, next == std::string::npos ? std::string::npos : next - at - 7);
            for (auto [entity, letter] : {std::pair{"&#38;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}})
                for (size_t e = text.find(entity); e != std::string::npos; e = text.find(entity))
                    text.replace(e, std::string(entity).size(), letter);
            shown += (shown.empty() ? "" : "|") + platform::CodePageToUtf8(text, BookCodePage(&reopened));
            at = next;
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// An xText outline in UTF-8: titles, text and the links between the pages
// by their titles all read in the book's code page.
TEST_F(TextFileCodePage, AnXTextOutlineInUtf8NamesAndLinksItsPagesInTheBooksCodePage)
{
    TNXHset book;
    book.NewBook();
    const size_t before = LivePageSlots(book).size();
    ImportTestHost host(book);
    TImportOptions options;
    TImportRun run(host, options, {});
    run.ImportXText({File("esquema.xt", "\xEF\xBB\xBF.N Libro de canci\xC3\xB3n\r\n"
                                        ".P Canci\xC3\xB3n\r\n"
                                        "A\xC3\xB1o nuevo\r\n"
                                        ".P Coraz\xC3\xB3n\r\n"
                                        "ver ~canci\xC3\xB3n~\r\n")});
    EXPECT_EQ(book.Header().Get(BookHdr::Title), "Libro de canci\xF3n");

    TNXHset reopened;
    SaveAndLoad(book, "esquema.nxh", reopened);
    const std::vector<TNXHoggetto*> made = PagesFrom(reopened, before);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->GetName(), "Canci\xF3n");
    EXPECT_EQ(PageMarkup(*made[0]), "<Z S0 >A\xF1o nuevo<Z S0 >");
    EXPECT_EQ(made[1]->GetName(), "Coraz\xF3n");
    const std::string linked = PageMarkup(*made[1]);
    EXPECT_EQ(linked.find("(link)"), std::string::npos) << linked;
    const size_t at = linked.find("<$");
    ASSERT_NE(at, std::string::npos) << linked;
    uint32_t id = 0;
    ASSERT_TRUE(ReadMarkupReference(linked, at, id));
    TNXHoggetto* link = reopened.FindObjectById(static_cast<int32_t>(id));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Rec().Get(RecCommand::Target), made[0]->Index());
    EXPECT_NE(linked.find("canci\xF3n<%>"), std::string::npos) << linked;
    EXPECT_EQ(warnings.shown, ReplacedNote(0)) << "every letter is in the book's code page";
}

// An xText outline whose letters the book's code page lacks: the titles and
// the text take "?" for them, and the author is told how many.
TEST_F(TextFileCodePage, AnXTextOutlineSaysHowManyLettersTheBooksCodePageLacked)
{
    TNXHset book;
    book.NewBook();
    ImportTestHost host(book);
    TImportOptions options;
    TImportRun run(host, options, {});
    // ".P Ёлка" then "ёж" in a Latin book: six Cyrillic letters.
    run.ImportXText({File("cirilico.xt", ".P \xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\r\n\xD1\x91\xD0\xB6\r\n")});
    EXPECT_EQ(warnings.shown, ReplacedNote(6));
}

} // namespace textFileCodePageTest
