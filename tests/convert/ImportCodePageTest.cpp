// Documents in the code page of another script: a book that an import makes
// takes the document's code page, so that its text survives the import, a
// save and a reload; a book that already holds text keeps its own, and the
// import says how many characters it had to replace. The documents are
// those that LibreOffice and pandoc wrote from the texts of
// tests/data/languages/src (and two written by hand in code page 1251);
// the texts themselves are the reference, read through the code page tables
// kept with the tests.
#include "CorpusWords.h"
#include "ImportFixture.h"
#include "HtmlFixtureBooks.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uImportRun.h"
#include "foundation/u3Utils_settings.h"
#include "platform/MessageBox.h"
#include "CodePageReference.h"
#include "TestEnv.h"
#include "CorpusWords.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace importCodePageTest {

using namespace importfixture;

namespace {

// Each text, with the font character set and the code page of its script.
struct TLanguage {
    const char* base;
    uint8_t charSet;
    int codePage;
};
constexpr TLanguage kLanguages[] = {
    {"ruso", 204, 1251},     {"griego", 161, 1253}, {"turco", 162, 1254},     {"hebreo", 177, 1255},
    {"arabe", 178, 1256},    {"baltico", 186, 1257}, {"checo", 238, 1250},    {"vietnamita", 163, 1258},
    {"tailandes", 222, 874}, {"espanol", 0, 1252},
};

QString Folder()
{
    return qEnvironmentVariable("TOME_TEST_DATA") + "/languages";
}

std::string Document(const std::string& name)
{
    return (Folder() + "/" + QString::fromStdString(name)).toStdString();
}

// The text as written: the source without its metadata and without the
// marks of headings and list items.
QString SourceText(const std::string& base)
{
    QFile file(Folder() + "/src/" + QString::fromStdString(base) + ".md");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << base;
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression("^---\\n.*?\\n---\\n", QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression("^(# |- )", QRegularExpression::MultilineOption));
    return text;
}

// The code page of a font character set, as the format defines the sets.
int CodePageOfSet(uint8_t charSet)
{
    for (const TLanguage& l : kLanguages)
        if (l.charSet == charSet)
            return l.codePage;
    return 1252;
}

// Bytes of a code page as text, through the reference table.
QString Decode(const std::string& bytes, int codePage)
{
    const tometest::CodePageReference table = tometest::ReadCodePageReference(codePage);
    QString text;
    for (const unsigned char b : bytes) {
        const char32_t c = table[b].value_or(U'\uFFFD');
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

// The text of every live page of the book, read in the book's code page.
QString BookText(TNXHset& book)
{
    const int codePage = CodePageOfSet(book.GetFontCharSet());
    QString text;
    for (const int32_t slot : LivePageSlots(book))
        text += Decode(book.ObjectAt(0, slot)->GetPlainText(TNXHoggetto::kKeepCase), codePage) + "\n";
    return text;
}

// How many characters of the text the code page has no byte for.
int CharactersNotIn(const QString& text, int codePage)
{
    const tometest::CodePageReference table = tometest::ReadCodePageReference(codePage);
    std::map<char32_t, bool> held;
    for (const auto& c : table)
        if (c)
            held[*c] = true;
    int missing = 0;
    for (const char32_t c : text.toUcs4())
        if (c >= 0x80 && !held.count(c))
            ++missing;
    return missing;
}

bool IsRtf(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".rtf") == 0;
}

// What the converters tell the author, kept instead of shown.
class TRecordedMessages : public TBookMessages {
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

class ImportCodePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tometest::newScratchSubdir("importcodepage").toStdString() + "/";
        WriteOption("impHTML", "1");
        BookServices::SetMessages(&messages);
    }
    void TearDown() override { BookServices::SetMessages(nullptr); }

    // Imports the document as the commands do: an RTF file makes a new
    // book of its own, an HTML page goes into the book given.
    void Import(TNXHset& book, const std::string& document)
    {
        ImportTestHost host(book);
        TImportOptions options;
        TImportRun run(host, options, {});
        if (IsRtf(document)) {
            boxes.answerNext(platform::msgresult::Ok); // the closing note
            run.ImportDocumentAsNewBook(document);
        } else {
            run.ImportHtml({document});
        }
    }

    // The boxes shown that tell of replaced characters.
    std::vector<std::string> ReplacementNotes() const
    {
        std::vector<std::string> notes;
        for (const std::string& text : messages.shown)
            if (text.find("reemplaz") != std::string::npos)
                notes.push_back(text);
        return notes;
    }

    exportfixture::ScopedUserFolders userFolders;
    platform::MessageBoxAnswerer boxes;
    TRecordedMessages messages;
    std::string folder;
};

// The documents of every text: what pandoc and LibreOffice wrote.
std::vector<std::string> DocumentsOf(const std::string& base)
{
    std::vector<std::string> names;
    for (const char* writer : {".pandoc", ".lo"})
        for (const char* kind : {".rtf", ".html"})
            names.push_back(base + writer + kind);
    if (base == "ruso")
        for (const char* kind : {".cp1251.rtf", ".cp1251.html"})
            names.push_back(base + kind);
    return names;
}

} // namespace

TEST_F(ImportCodePage, ANewBookTakesTheCodePageOfTheDocumentAndKeepsItsTextThroughASave)
{
    for (const TLanguage& language : kLanguages) {
        const std::string written = SourceText(language.base).toStdString();
        ASSERT_GE(tometest::LetterWords(written).size(), 8u) << language.base;
        for (const std::string& name : DocumentsOf(language.base)) {
            SCOPED_TRACE(name);
            messages.shown.clear();
            TNXHset book;
            book.NewBook();
            Import(book, Document(name));
            EXPECT_EQ(book.GetFontCharSet(), language.charSet);
            std::string missing;
            const QString imported = BookText(book);
            EXPECT_TRUE(tometest::KeepsEveryWord(imported.toStdString(), written, missing))
                << "\"" << missing << "\" is missing from\n" << imported.toStdString();
            EXPECT_TRUE(ReplacementNotes().empty()) << ReplacementNotes().front();

            // Saved and opened again, the book reads the same.
            const std::string file = folder + language.base + ".nxh";
            ASSERT_TRUE(SaveBook(book, file, 2, false));
            TNXHset reopened;
            ASSERT_TRUE(LoadBook(reopened, file));
            EXPECT_EQ(reopened.GetFontCharSet(), language.charSet);
            EXPECT_EQ(BookText(reopened), imported);
        }
    }
}

TEST_F(ImportCodePage, ABookWithTextKeepsItsCodePageAndSaysHowManyCharactersWereReplaced)
{
    const QString russian = SourceText("ruso");
    const int notInWestern = CharactersNotIn(russian, 1252);
    ASSERT_GT(notInWestern, 100);
    for (const std::string& name : DocumentsOf("ruso")) {
        SCOPED_TRACE(name);
        messages.shown.clear();
        TNXHset book;
        book.NewBook();
        book.SetFontCharSet(0);
        TNXHtesto* page = htmlfixtures::NewPage(book, "Portada", "<Z S0 >Un texto en espa\xF1ol");
        if (IsRtf(name)) {
            // Into the open book, as the import dialog does.
            ImportTestHost host(book);
            TImportOptions options;
            options.Summary = false;
            TImportRun run(host, options, {});
            run.ImportRtfPages({Document(name)});
        } else {
            Import(book, Document(name));
        }
        EXPECT_EQ(book.GetFontCharSet(), 0);
        EXPECT_EQ(page->ReadDataBytes().substr(0, 26), "<Z S0 >Un texto en espa\xF1ol");
        const std::vector<std::string> notes = ReplacementNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(std::to_string(notInWestern) + " "), std::string::npos) << notes[0];
        // Each letter the page cannot show became one "?", none a letter of
        // the page's own.
        QString imported = BookText(book);
        ASSERT_EQ(imported.count(QString::fromUtf8("Un texto en espa\u00F1ol")), 1);
        imported.remove(QString::fromUtf8("Un texto en espa\u00F1ol"));
        EXPECT_EQ(imported.count('?'), notInWestern) << imported.toStdString();
        EXPECT_FALSE(imported.contains(QRegularExpression("[\\x{C0}-\\x{FF}]"))) << imported.toStdString();
    }

    // Letters written as numeric references count the same.
    messages.shown.clear();
    TNXHset book;
    book.NewBook();
    book.SetFontCharSet(0);
    htmlfixtures::NewPage(book, "Portada", "<Z S0 >Un texto");
    const std::string page = folder + "referencias.html";
    tometest::writeFile(QString::fromStdString(page), "<p>&#1055;&#x440;&#1080; caf&#233; &#8364;</p>");
    Import(book, page);
    ASSERT_EQ(ReplacementNotes().size(), 1u);
    EXPECT_EQ(ReplacementNotes()[0].rfind("3 caracteres ", 0), 0u) << ReplacementNotes()[0];
}

// Which code page a new book takes: the one that holds the document's
// letters; with no letters to tell, the one the document names; with none
// named, the book's own.
TEST_F(ImportCodePage, TheLettersChooseThePageAndWithoutLettersTheDeclaration)
{
    const std::string rtfHead = "{\\rtf1\\ansi";
    const struct {
        std::string name;
        std::string document;
        uint8_t charSet;
        int replaced = 0; // letters the page chosen lacks
    } cases[] = {
        {"a.rtf", rtfHead + "\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\'cf\\'f0\\'e8\\par}", 204},
        {"b.rtf", rtfHead + "\\ansicpg1253\\deff0{\\fonttbl{\\f0 Arial;}}Only ASCII here.\\par}", 161},
        // The font's set, not the head's page, tells what its bytes are.
        {"c.rtf", rtfHead + "\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Arial;}}a {\\f1 \\'e1\\'e2} b\\par}",
         161},
        {"d.rtf", rtfHead + "{\\fonttbl{\\f0\\cpg1257 Arial;}}\\f0 \\'e0\\'e8\\'e6\\par}", 186},
        // Letters of the font table, the style sheet and the information
        // group are no text; a symbol font's bytes no letters.
        {"e.rtf", rtfHead + "{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\stylesheet{\\s0 \\u1053?;}}"
                            "{\\info{\\title \\u1053?\\u1072?}}{\\f1 \\'e1\\'e2}\\u233? caf\\u233?\\par}",
         0},
        {"f.rtf", rtfHead + "{\\fonttbl{\\f0 Arial;}}\\u3626?\\u3617?\\u3594?\\u3634?\\u3618?\\par}", 222},
        {"g.html", "<meta charset=\"utf-8\"><p>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</p>", 177},
        {"h.html", "<meta charset=\"windows-1256\"><p>only ASCII</p>", 178},
        // Letters in tags are no text: the attribute's Greek counts for nothing.
        {"i.html", "<meta charset=\"utf-8\"><p title=\"\xCE\xB1\xCE\xB2\xCE\xB3\">\xC5\x99\xC5\xAF</p>", 238},
        {"j.html", "<p>no declaration, no letters</p>", 0},
        // Letters written as numeric references are letters too, and so
        // are those written by name: the Cyrillic page lacks the "e" with
        // its accent.
        {"k.html", "<meta charset=\"iso-8859-1\"><p>&#1055;&#1088;&#x438; caf&#233;</p>", 204, 1},
        {"l.html", "<p>&Agrave; &Egrave; &#x43F; caf&eacute;</p>", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        const std::string file = folder + c.name;
        tometest::writeFile(QString::fromStdString(file), QByteArray::fromStdString(c.document));
        TNXHset book;
        book.NewBook();
        book.SetFontCharSet(0);
        ImportTestHost host(book);
        const int32_t first = IsRtf(c.name) ? host.rtf.ImportFiles({file}, true) : host.html.ImportFiles({file}, false);
        ASSERT_GE(first, 0);
        EXPECT_EQ(book.GetFontCharSet(), c.charSet);
        EXPECT_EQ(book.GetCharSet(), c.charSet == 0 ? std::string("iso-8859-1")
                                                    : "windows-" + std::to_string(CodePageOfSet(c.charSet)));
        if (c.replaced == 0) {
            EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
        } else {
            ASSERT_EQ(ReplacementNotes().size(), 1u);
            EXPECT_EQ(ReplacementNotes()[0].rfind(std::to_string(c.replaced) + " car", 0), 0u) << ReplacementNotes()[0];
        }
    }
}

namespace {

// The text with its runs of blanks and line breaks as one blank, without
// blanks at its ends.
QString Simplified(const QString& text)
{
    return text.simplified();
}

// The text as a code page holds it: each character it lacks a "?".
QString AsCodePageHoldsIt(const QString& text, int codePage)
{
    const tometest::CodePageReference table = tometest::ReadCodePageReference(codePage);
    std::map<char32_t, bool> held;
    for (const auto& c : table)
        if (c)
            held[*c] = true;
    QString out;
    for (const char32_t c : text.toUcs4()) {
        const char32_t shown = c < 0x80 || held.count(c) ? c : U'?';
        out += QString::fromUcs4(&shown, 1);
    }
    return out;
}

} // namespace

// Letters written as entities, named or numbered up to 255, are characters:
// a Cyrillic book takes each one its code page holds and a "?" for each it
// lacks, counted with the others, as for any letter of the text. pandoc
// wrote the page with every letter beyond ASCII as a numeric reference.
TEST_F(ImportCodePage, EntitiesAreCharactersOfTheBooksCodePage)
{
    const std::string page = (qEnvironmentVariable("TOME_TEST_DATA") + "/imports/referencias.pandoc.html").toStdString();
    const QString office = QString::fromStdString(
        tometest::WithoutBom(tometest::readFile(QString::fromStdString(page + ".txt")).toStdString()));
    const QString expected = Simplified(AsCodePageHoldsIt(office, 1251));
    const int lacking = static_cast<int>(expected.count('?'));
    ASSERT_EQ(lacking, 3); // the "\u00E9" of "caf\u00E9", the "\u00F1" of "a\u00F1o" and the half
    TNXHset book;
    book.NewBook();
    book.SetFontCharSet(204);
    htmlfixtures::NewPage(book, "Portada", "<Z S0 >\xD2\xE5\xEA\xF1\xF2");
    Import(book, page);
    EXPECT_EQ(book.GetFontCharSet(), 204);
    const QString imported = Simplified(BookText(book));
    EXPECT_TRUE(imported.endsWith(expected)) << imported.toStdString() << "\n" << expected.toStdString();
    ASSERT_EQ(ReplacementNotes().size(), 1u);
    EXPECT_EQ(ReplacementNotes()[0].rfind("3 caracteres ", 0), 0u) << ReplacementNotes()[0];

    // Named entities and numbers, in the text and in the title.
    const struct {
        int charSet;
        const char* html;
        const char* title; // UTF-8
        const char* text;
        int replaced;
    } cases[] = {
        {204, "<title>Caf&eacute; &laquo;1&raquo;</title><p>caf&eacute; &#233; &#xE9; &copy; &frac12; &laquo;x&raquo;</p>",
         "Caf? \u00AB1\u00BB", "caf? ? ? \u00A9 ? \u00ABx\u00BB", 5},
        {161, "<title>&Agrave;</title><p>&plusmn;&#177; &eacute; &sup2;</p>", "?", "\u00B1\u00B1 ? \u00B2", 2},
        {0, "<title>&Agrave;</title><p>caf&eacute; &#233; &frac12;</p>", "\u00C0", "caf\u00E9 \u00E9 \u00BD", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        messages.shown.clear();
        TNXHset target;
        target.NewBook();
        target.SetFontCharSet(static_cast<uint8_t>(c.charSet));
        htmlfixtures::NewPage(target, "Portada", "<Z S0 >x");
        const std::string file = folder + "entidades.html";
        tometest::writeFile(QString::fromStdString(file), QByteArray(c.html));
        Import(target, file);
        const int codePage = CodePageOfSet(target.GetFontCharSet());
        const std::vector<int32_t> pages = LivePageSlots(target);
        ASSERT_EQ(pages.size(), 2u);
        TNXHoggetto& imported = *target.ObjectAt(0, pages.back());
        EXPECT_EQ(Decode(imported.GetName(), codePage).toStdString(), c.title);
        EXPECT_EQ(Simplified(Decode(imported.GetPlainText(TNXHoggetto::kKeepCase), codePage)).toStdString(), c.text);
        const std::vector<std::string> notes = ReplacementNotes();
        if (c.replaced == 0) {
            EXPECT_TRUE(notes.empty()) << notes.front();
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].rfind(std::to_string(c.replaced) + " caracteres ", 0), 0u) << notes[0];
        }
    }
}

} // namespace importCodePageTest
