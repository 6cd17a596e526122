// The HTML import: the tag table with its formatting stack, text and
// entities, links, pictures and maps, tables with placeholder cells, forms,
// scripts, notes and own marks; character sets; references that may not be
// read; our exported sites read back; and pages that outside programs wrote.
#include "convert/uHtmlImport.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uHtmlEntity.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "HtmlFixtureBooks.h"
#include "CorpusWords.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace htmlImportTest {

namespace {

// Stands in for the message boxes during an import. Each text is kept in call order behind a
// letter for its kind, so a test can compare both the wording and the number of messages.
// Questions are recorded and answered with yes, which lets an import run on without a user.
class TRecordedMessages : public TBookMessages {
public:
    std::vector<std::string> shown;
    void ShowInfo(const std::string& t) override { shown.push_back("I:" + t); }
    void ShowWarning(const std::string& t) override { shown.push_back("W:" + t); }
    void ShowError(const std::string& t) override { shown.push_back("E:" + t); }
    int AskYesNo(const std::string& t) override
    {
        shown.push_back("Q:" + t);
        return idYes;
    }
    int AskYesNoAll(const std::string& t) override { return AskYesNo(t); }
};

// Encodes a picture of one colour as a PNG in memory, so that tests need no picture file of their
// own. The buffer writes straight into the byte array, which is then copied with its length, zero
// bytes included.
std::string PngBytes(int width, int height, QRgb color)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    pixels.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    return png.toStdString();
}

// The paragraph and run tags a plain paragraph of the import begins with.
const std::string P = "<Z S0 A0 ><Y c000000 F\"Arial\" s10 y0 p0 >";

// Words of letters and digits (UTF-8), so that the blanks, bullets and
// rules of different writers compare equal.
std::vector<std::string> Words(const std::string& utf8)
{
    return tometest::LetterWords(utf8);
}

// Looks the program up in the search path. Tests that need an outside program ask this first and
// skip themselves when it is absent.
bool HasProgram(const char* name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Tries the two usual names of the LibreOffice starter in turn and gives the full path of the
// first one found. An empty string means that neither is installed.
QString OfficeProgram()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Runs a program; its standard output, or nothing when it failed.
std::optional<QByteArray> RunProgram(const QString& program, const QStringList& args, const QString& folder = {})
{
    // Success needs all four: the program starts, ends within 240 seconds, ends normally and
    // returns 0. Standard error stays out of the result, so the warnings of a converter never mix
    // with the text that a test compares.
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// Sets up an empty book in code page 1252 with an importer and a text exporter that both work on
// it. A test usually writes its HTML to the scratch folder through Import, then reads the page
// back as markup, as objects by their place in that markup, or as plain text. Messages go to the
// recorder, and the index of the page from the last Import stays in last.
class HtmlImport : public ::testing::Test {
protected:
    HtmlImport()
    {
        // The message receiver is shared by the whole process and points into this fixture. The
        // destructor takes it back, as it would otherwise point to an object that is gone.
        BookServices::SetMessages(&messages);
        SetKeepUpperChars(false);
        book.NewBook();
        book.SetFontCharSet(0); // code page 1252
        conv.SetLinkedNXHset(&book);
        text.SetLinkedNXHset(&book);
    }
    ~HtmlImport() override { BookServices::SetMessages(nullptr); }

    // Puts a file below the scratch folder and gives its full path. The name may hold folders, as
    // in "sub/b.htm"; they are made first, since writing the file would fail without them.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        tometest::writeFile(QString::fromStdString(path), QByteArray::fromStdString(bytes));
        return path;
    }

    // The stored text of a page ends in zero bytes, which are cut off here so that tests can
    // compare the markup with plain string literals. A page index that leads nowhere gives an
    // empty string.
    std::string Markup(int32_t page) const
    {
        const TNXHoggetto* p = book.FindObject(0, page);
        if (!p)
            return {};
        std::string m = p->ReadDataBytes();
        while (!m.empty() && m.back() == '\0')
            m.pop_back();
        return m;
    }

    // Imports one file of that content; the markup of its page.
    std::string Import(const std::string& html, const std::string& name = "page.htm")
    {
        // The index stays in last, so a test can look at the page's record and attributes after it
        // has the markup. With the default name each call overwrites the same page.htm, while the
        // book keeps the pages of earlier calls unless the test starts a new one.
        last = conv.ImportFiles({Write(name, html)}, false);
        return Markup(last);
    }

    // The page's text through the text export, as UTF-8.
    std::string PlainText(int32_t page)
    {
        // The exporter writes bytes in the book's character set. They are decoded as 1252 here, so
        // the result is right just for books in that code page.
        const std::string file = folder + "/page.txt";
        text.SetExportFileName(file);
        text.ExportPages({page});
        return platform::CodePageToUtf8(tometest::readFile(QString::fromStdString(file)).toStdString(), 1252);
    }

    // Finds the nth object reference in a markup, counted from 0, and gives its object in the
    // book. Link ends "<%>" don't count, as the search is for "<$". The result is null past the
    // last reference, which lets tests loop over k until null, and also when a reference can't be
    // read or its object isn't found.
    TNXHoggetto* Object(const std::string& markup, size_t nth = 0)
    {
        size_t at = 0;
        for (size_t k = 0;; ++k) {
            at = markup.find("<$", at);
            if (at == std::string::npos)
                return nullptr;
            if (k == nth)
                break;
            // Steps over the two characters just found; without this the next search would stop at
            // the same reference again.
            at += 2;
        }
        uint32_t id = 0;
        if (!ReadMarkupReference(markup, at, id))
            return nullptr;
        return book.FindObjectById(static_cast<int32_t>(id));
    }

    TRecordedMessages messages;
    TNXHset book;
    TNXHtoHtml conv;
    TNXHtoTxt text;
    int32_t last = -1;
    std::string folder = tometest::newScratchSubdir("htmlimport").toStdString();
};

} // namespace

// --- text, paragraphs and formatting ----------------------------------------------------------

TEST_F(HtmlImport, TagTable)
{
    // A run tag states the whole format and not just the change, so the end of an HTML tag writes
    // the former state out again. In H<sub>2</sub>O the 2 gets "s8 y0 p1" and the O gets "s10 y0
    // p0" once more. The y value is 1 for bold, 2 for italic and 4 for underlined.
    const std::string Bold = "<Y c000000 F\"Arial\" s10 y1 p0 >";
    const std::string Plain = "<Y c000000 F\"Arial\" s10 y0 p0 >";
    // Three hard blanks come out as blank, hard blank, blank. A paragraph tag writes its own pair
    // of tags even where one was just written, hence the doubled P between a and b in the second
    // case.
    const struct {
        std::string html;
        std::string markup;
    } cases[] = {
        {"plain text\r\nwithout tags", P + "plain text without tags"},
        {"<p>a<p>b", P + "a" + P + P + "b"},
        {"x&nbsp;&nbsp;&nbsp;y", P + "x \xA0 y"},
        {"<b>bold</b> not", "<Z S0 A0 >" + Bold + "bold" + Plain + " not"},
        {"x<strong>s</strong>", P + "x" + Bold + "s" + Plain},
        {"x<i>i</i>", P + "x<Y c000000 F\"Arial\" s10 y2 p0 >i" + Plain},
        {"x<u>u</u>", P + "x<Y c000000 F\"Arial\" s10 y4 p0 >u" + Plain},
        {"H<sub>2</sub>O", P + "H<Y c000000 F\"Arial\" s8 y0 p1 >2" + Plain + "O"},
        {"x<font color=\"#FF0000\" face=\"Verdana, Arial\" size=\"4\">r</font>",
         P + "x<Y cFF0000 F\"Verdana\" s14 y0 p0 >r" + Plain},
        {"<h1>T</h1>x", P + "<Y c000000 F\"Arial\" s" + std::to_string(HeadingPointSize('1')) + " y0 p0 >T" + Plain + P +
                            "x"},
        {"<ul><li>one<li>two</ul>", P + "<Z S0 A0 N10 >" + Plain + "one<Z S0 A0 N10 >" + Plain + "two"},
        {"<p align=center>c</p>", "<Z S0 A2 >" + Plain + "c" + P},
        {"<pre>a  b\nc</pre>", P + "<Y c000000 F\"Courier New\" s8 y0 p0 >a  b" +
                                   "<Z S0 A0 ><Y c000000 F\"Courier New\" s8 y0 p0 >c" + Plain + P},
        // Names match whole: none of these is bold, a line break or a cell.
        {"<bx>a</bx><body>b<big>c", P + "abc"},
        {"a<br>b", P + "a" + P + "b"},
        {"a<brx>b", P + "ab"},
        // Text never becomes tags.
        {"a &lt;b&gt; &amp; c", P + "a &lt;b&gt; &#38; c"},
        {"&lt;i&gt;x", P + "&lt;i&gt;x"},
        {"x > y < z", P + "x &gt; y &lt; z"},
        {"&#0;x&#9;y", P + "x\ty"},
        // A stray end of link ends no link.
        {"a</a>b", P + "ab"},
    };
    for (const auto& c : cases) {
        // Each case starts with a new book, so that no objects or styles of the case before can
        // change its markup.
        book.NewBook();
        const std::string html = c.html;
        EXPECT_EQ(Import(html), c.markup) << html;
    }
}

TEST_F(HtmlImport, APageOfTablesNestedHundredsDeepImportsWhole)
{
    // Each level puts a word in its first cell and opens the next table in its second, so all 300
    // tables are open at once when the innermost text comes. An import that gave up at some depth
    // would lose that text, the word after the tables or some of the table objects.
    constexpr int kDepth = 300;
    std::string html = "<html><body>";
    for (int d = 0; d < kDepth; ++d)
        html += "<table border=1><tr><td>nivel" + std::to_string(d) + "</td><td>";
    html += "fondo";
    for (int d = 0; d < kDepth; ++d)
        html += "</td></tr></table>";
    const std::string markup = Import(html + "despues</body></html>");
    ASSERT_NE(markup.find("fondo"), std::string::npos);
    EXPECT_NE(markup.find("nivel299"), std::string::npos);
    EXPECT_NE(markup.find("despues"), std::string::npos);
    int tables = 0;
    // Type 8 is the table type, the one the first fixture book names by <$08000000>. The loop goes
    // over the slots and leaves out the freed ones, so that just tables in use are counted.
    for (int i = 0; i < book.ObjectCount(8); ++i)
        if (const TNXHoggetto* o = book.ObjectAt(8, i); o && !o->IsFree())
            ++tables;
    EXPECT_EQ(tables, kDepth);
}

TEST_F(HtmlImport, TheHeadGivesTitleKeywordsColoursAndHeadText)
{
    // The keywords are parted by a comma and by a semicolon, the title holds a reference and ends
    // in a line break, and two of the tags in the head are of the sort that gets kept. Each of
    // these is checked separately below.
    const std::string html =
        "<html><head><title>Mi &amp; p\xE1gina\r\n</title>"
        "<meta name=\"keywords\" content=\"uno, dos;tres\">"
        "<meta name=\"generator\" content=\"x\">"
        "<meta name=\"author\" content=\"Ana\">"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
        "<!-- a comment -->"
        "</head><body bgcolor=\"#00FF00\" text=\"#0000FF\"><p>texto</body></html>";
    const std::string markup = Import(html);
    TNXHtesto* page = static_cast<TNXHtesto*>(book.FindObject(0, last));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName(), "Mi & p\xE1gina");
    EXPECT_EQ(page->Rec().Get(RecPage::BackgroundColor), 0x00FF00);
    // Colours are stored with red in the low byte. The page's "#0000FF" is blue and becomes
    // 0xFF0000, while the green of the background reads the same both ways. The body names no link
    // colour, so the next check shows the value a page has without one.
    EXPECT_EQ(page->Rec().Get(RecPage::TextColor), 0xFF0000);
    EXPECT_EQ(page->Rec().Get(RecPage::LinkColor), 0x0000FF);
    std::vector<std::string> keywords;
    for (int k = 0; k < RecPage::KeywordCount; ++k) {
        const int32_t index = page->Rec().Int32At(RecPage::Keywords + 4 * k);
        // A slot holds an index among the keyword objects or a negative number for none, so the
        // sign is tested before the lookup.
        if (TNXHoggetto* w = index >= 0 ? book.FindObject(T(TOggettiHel::keyword), index) : nullptr)
            keywords.push_back(w->GetName());
    }
    EXPECT_EQ(keywords, (std::vector<std::string>{"uno", "dos", "tres"}));
    // The attribute text: the file's path, then the head tags kept.
    const std::string attr = page->AttrStream()->Bytes();
    // The importer keeps the path in its canonical form, so the expected one is made canonical
    // too. Otherwise a scratch folder reached through a symbolic link would make the comparison
    // fail.
    const std::string path = QFileInfo(QString::fromStdString(folder + "/page.htm")).canonicalFilePath().toStdString();
    EXPECT_EQ(page->GetImportName(), path);
    // Eight bytes of the attribute text besides the path itself come before the head text, so that
    // is where the rest is cut off.
    const std::string head = attr.substr(8 + path.size());
    // The author tag and the comment are kept as written, each closed by a line break. The title,
    // keywords, generator and content type don't appear here.
    EXPECT_EQ(head, "<meta name=\"author\" content=\"Ana\">\r\n<!-- a comment -->\r\n");
    EXPECT_EQ(markup, P + "texto");
}

TEST_F(HtmlImport, CommentsBecomeNotesAndDeclarationsVanish)
{
    // The comment holds "--" in its middle to show that just "-->" ends it. The number between the
    // two lisnum marks goes away together with them, so the page text reads "bc" and not "b1. c".
    const std::string markup = Import("<!DOCTYPE html><?xml version=\"1.0\"?><p>a<!-- note -- text -->b"
                                      "<!lisnum>1. <!/lisnum>c");
    TNXHoggetto* note = Object(markup);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Type(), T(TOggettiHel::shortObj));
    EXPECT_EQ(note->Subtype(), 10);
    EXPECT_EQ(note->ReadDataBytes(), "n.n.\r\n note -- text ");
    // The note's reference stands exactly where the comment stood in the text, which keeps its
    // place when the page is written out again.
    EXPECT_EQ(markup, P + "a" + MarkupReference(static_cast<uint32_t>(note->GetId())) + "bc");
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::shortObj)), 1);
}

TEST_F(HtmlImport, SkipTablesPassesOverTableTagsOnly)
{
    // The title and tt tags begin with the same letter as the table tags and must not be passed
    // over with them: the page still gets its title, and the c stays in the text. The ends of the
    // cells leave a blank, so that a and b don't run together.
    conv.SkipTables = true;
    const std::string markup = Import("<title>T</title><table><tr><td>a</td><td>b</td></tr></table><tt>c</tt>");
    EXPECT_EQ(markup, P + "a b c");
    EXPECT_EQ(book.FindObject(0, last)->GetName(), "T");
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::tabellaHtml)), 0);
}

TEST_F(HtmlImport, PreviewStopsAtFiveThousandCharacters)
{
    conv.ImpPreview = true;
    // With 2000 paragraphs the whole markup would run to more than 80,000 characters, as the tags
    // of a plain paragraph alone take 41. The result may go past 5000 by less than 200.
    std::string html;
    for (int k = 0; k < 2000; ++k)
        html += "<p>palabra " + std::to_string(k);
    const std::string markup = Import(html);
    EXPECT_GE(markup.size(), 5000u);
    EXPECT_LT(markup.size(), 5200u);
}

TEST_F(HtmlImport, LongLinesAreCut)
{
    const std::string markup = Import(std::string(4000, 'x'));
    // The text is all lower-case x and the run tags hold no capital Z, so each Z counted belongs
    // to one paragraph tag. The 4000 characters must come out as three paragraphs.
    EXPECT_EQ(std::count(markup.begin(), markup.end(), 'Z'), 3);
}

// --- links, pictures, maps --------------------------------------------------------------------

TEST_F(HtmlImport, LinksToAddressesAndToPages)
{
    // This file stands beside the page, so the link to it can be taken as a link to a page. No
    // doc.pdf is written, and that link stays a plain address.
    Write("otra.htm", "<p>otra");
    const std::string markup = Import("<a href=\"doc.pdf\">pdf</a> <a href=\"otra.htm#s\">page</a> "
                                      "<a href=\"http://example.org/a.htm\">web</a> <a href=\"doc.pdf\">again</a>");
    TNXHoggetto* pdf = Object(markup, 0);
    TNXHoggetto* page = Object(markup, 1);
    TNXHoggetto* web = Object(markup, 2);
    ASSERT_TRUE(pdf && page && web);
    EXPECT_EQ(pdf->Type(), T(TOggettiHel::internetLink));
    EXPECT_EQ(pdf->GetName(), "doc.pdf");
    EXPECT_EQ(web->GetName(), "http://example.org/a.htm");
    EXPECT_EQ(Object(markup, 3), pdf); // an equal link is shared
    EXPECT_EQ(page->Type(), T(TOggettiHel::speclink));
    // Until the references are resolved, a link to another page is a speclink of subtype 6 that
    // keeps the file's canonical path as its data. The "#s" of the address isn't part of that
    // path.
    EXPECT_EQ(page->Subtype(), 6);
    EXPECT_EQ(page->ReadDataBytes(),
              QFileInfo(QString::fromStdString(folder + "/otra.htm")).canonicalFilePath().toStdString());
    // Each link ends in "<%>" and the texts hold no percent sign, so four of them mean that each
    // of the four links was closed once.
    EXPECT_EQ(std::count(markup.begin(), markup.end(), '%'), 4);
}

TEST_F(HtmlImport, LinkedPagesLeadToTheirPagesAfterTheFixUp)
{
    const std::string a = Write("a.htm", "<a href=\"sub/b.htm\">to b</a>");
    const std::string b = Write("sub/b.htm", "<a href=\"../a.htm\">back</a> <a href=\"c.HTM\">to c</a>");
    const std::string c = Write("sub/C.htm", "<p>c");
    const int32_t first = conv.ImportFiles({a, b, c}, false);
    ASSERT_GE(first, 0);
    // This has to come after the import of all three files: a.htm links to b.htm before that page
    // exists in the book. It puts the page itself in the place of the link that held a path.
    book.ResolvePageReferences();
    const std::string ma = Markup(first);
    // The files get consecutive page indexes in the order of the list, so b.htm is first + 1 and
    // C.htm is first + 2.
    const std::string mb = Markup(first + 1);
    EXPECT_EQ(Object(ma), book.FindObject(0, first + 1));
    // "../a.htm" leaves the folder of b: it stays a link as written.
    EXPECT_EQ(Object(mb, 0)->Type(), T(TOggettiHel::internetLink));
    EXPECT_EQ(Object(mb, 0)->GetName(), "../a.htm");
    // The name is found without its case.
    EXPECT_EQ(Object(mb, 1), book.FindObject(0, first + 2));
}

TEST_F(HtmlImport, PicturesWithMapsAltAndLowSource)
{
    // The two pictures and the target page must lie beside the page before the import. The file
    // nada.gif is left out on purpose, so that one picture can't be found.
    Write("foto.gif", std::string(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1));
    Write("baja.png", PngBytes(4, 3, qRgb(10, 20, 30)));
    Write("dest.htm", "x");
    const std::string markup =
        Import("<map name=\"Antes\"><area shape=rect coords=\"1,2,30,40\" href=\"dest.htm\">"
               "<area shape=circle coords=\"5,5,5\" href=\"http://x.org/\"></map>"
               "<img src=\"foto.gif\" usemap=\"#antes\" alt=\"Una foto\" width=50 height=x lowsrc=\"baja.png\">"
               "<img src=\"foto.gif\" usemap=\"#despues\">"
               "<map name=\"despues\"><area coords=\"0,0,2,2\" href=\"dest.htm\"></map>"
               "<img src=\"nada.gif\">");
    // The maps leave no reference in the markup, so the first two objects are the two pictures.
    // The first picture's map stands before it under "Antes" and is asked for as "#antes": map
    // names match without regard to case.
    TNXHoggetto* first = Object(markup, 0);
    TNXHoggetto* second = Object(markup, 1);
    ASSERT_TRUE(first && second);
    const TObjectRecord& r = first->Rec();
    EXPECT_EQ(first->Type(), T(TOggettiHel::immagineNew));
    EXPECT_EQ(r.Get(RecPicture::AltText), "Una foto");
    EXPECT_EQ(r.Get(RecPicture::Width), 50);
    // The height "x" is no number, so the value is the default of 100; the width of 50 is taken as
    // written.
    EXPECT_EQ(r.Get(RecPicture::Height), 100);
    EXPECT_EQ(r.Get(RecPicture::Border), 0);
    // A PNG becomes an image of the book too.
    TNXHoggetto* low = book.FindObject(T(TOggettiHel::immagine), r.Get(RecPicture::LowResImage));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->Rec().Get(RecImage::Width), 4);
    // Zone 0: the rectangle and the page link; zone 1 the default place.
    TNXHoggetto* link = book.FindObjectById(r.Int32At(RecPicture::Zones + RecZone::LinkId));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Type(), T(TOggettiHel::speclink));
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Left), 1);
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Top), 2);
    // HTML gives a rectangle by its corners and a zone keeps a size, so "1,2,30,40" becomes 30 - 1
    // = 29 wide and 40 - 2 = 38 high.
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Width), 29);
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Height), 38);
    // The second area is a circle, which a zone can't hold. It gets the default place, 10 from the
    // left and 20 wide, so that its link isn't lost. Zones lie RecZone::Size bytes apart, and the
    // third stays unused at -1.
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Size + RecZone::Left), 10);
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Size + RecZone::Width), 20);
    EXPECT_EQ(r.Int32At(RecPicture::Zones + 2 * RecZone::Size + RecZone::LinkId), -1);
    // A map that follows its picture still gives it its zones (width at least 5).
    EXPECT_NE(second->Rec().Int32At(RecPicture::Zones + RecZone::LinkId), -1);
    // The corners "0,0,2,2" would give a width of 2, which is raised to the least width of 5.
    EXPECT_EQ(second->Rec().Int16At(RecPicture::Zones + RecZone::Width), 5);
    // A picture that can't be found leaves "[i] " in the text where it stood; the test of
    // references outside the folder counts these marks.
    EXPECT_NE(markup.find("[i] "), std::string::npos);
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::immagine)), 2); // the GIF is added once
}

TEST_F(HtmlImport, ReferencesThatLeaveTheFolderAreNeverRead)
{
    // The page goes into the folder "dentro" and the files lie one level above it. They exist and
    // can be read, so a reference that was followed by mistake would show up as an image or a
    // style in the book.
    const std::string gif(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1);
    Write("secreto.gif", gif);
    Write("secreto.css", "/* x */\n/* Robado */\ndiv.s9 { font-size:30pt; }\n");
    const std::string outside = folder + "/secreto.gif";
    const std::string markup = Import(
        "<head><link rel=stylesheet href=\"../secreto.css\"></head>"
        "<body background=\"../secreto.gif\"><img src=\"../secreto.gif\"><img src=\"" + outside +
            "\"><img src=\"file://" + outside + "\"><img src=\"data:image/gif;base64,R0lGOD\">"
            "<img src=\"http://example.org/x.gif\"><img src=\"sub/../../secreto.gif\">"
            "<a href=\"../secreto.htm\">l</a><table background=\"../secreto.gif\"><tr><td>c</td></tr></table>",
        "dentro/page.htm");
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::immagine)), 0);
    // The style sheet is written like one of the program's own, with the style's name in a
    // comment. If it had been read, a style of that name could be found here.
    EXPECT_EQ(book.FindStyle("Robado"), nullptr);
    size_t pictures = 0;
    for (size_t at = markup.find("[i] "); at != std::string::npos; at = markup.find("[i] ", at + 1))
        ++pictures;
    // One mark for each of the six img tags: up one folder, absolute, file address, data address,
    // web address, and down and up again through "sub/../..". The backgrounds of the body and the
    // table leave no mark in the text.
    EXPECT_EQ(pictures, 6u);
    TNXHoggetto* link = Object(markup, 0);
    ASSERT_NE(link, nullptr);
    // A link out of the folder isn't followed, but it isn't lost either: it stays an ordinary
    // address.
    EXPECT_EQ(link->Type(), T(TOggettiHel::internetLink));
    EXPECT_EQ(book.FindObject(0, last)->Rec().Get(RecPage::BackgroundImage), -1);
}

// --- tables -------------------------------------------------------------------------------------

TEST_F(HtmlImport, TablesWithPlaceholderCells)
{
    const std::string markup =
        Import("<p>antes<table width=\"80%\" border=30 cellpadding=3 bgcolor=\"#FF0000\">"
               "<tr><td width=\"40%\">a</td><td width=120 bgcolor=\"#00FF00\">b</td><td>c</td></tr>"
               "<tr><td>d</td></tr>"
               "<tr><td>e</td><td>f</td></table>despu\xE9s");
    TNXHoggetto* table = Object(markup);
    ASSERT_NE(table, nullptr);
    const TObjectRecord& r = table->Rec();
    EXPECT_EQ(r.Get(RecTable::Rows), 3);
    EXPECT_EQ(r.Get(RecTable::Columns), 3);
    EXPECT_EQ(r.Get(RecTable::WidthInPercent), 1);
    EXPECT_EQ(r.Get(RecTable::WidthPercent), 80);
    // The page asks for a border of 30, and 20 is the most the table takes.
    EXPECT_EQ(r.Get(RecTable::Border), 20);
    EXPECT_EQ(r.Get(RecTable::CellPadding), 3);
    EXPECT_EQ(r.Get(RecTable::Background), 0x0000FF);
    // A column's kind tells how to read its size: 0 is percent, as with the 40% here, 1 is pixels,
    // as with 120, and 2 is a column whose cells gave no width.
    EXPECT_EQ(r.ByteAt(RecTable::ColumnKinds.offset), 0);
    EXPECT_EQ(r.Int16At(RecTable::ColumnSizes), 40);
    EXPECT_EQ(r.ByteAt(RecTable::ColumnKinds.offset + 1), 1);
    EXPECT_EQ(r.Int16At(RecTable::ColumnSizes + 2), 120);
    EXPECT_EQ(r.ByteAt(RecTable::ColumnKinds.offset + 2), 2);
    const std::string cells = table->ReadDataBytes();
    // One colour of four bytes for each of the nine cells, row by row. The green cell is the
    // second, so its colour begins at byte 4 and reads 00 FF 00.
    ASSERT_EQ(cells.size(), 9u * 4);
    EXPECT_EQ(static_cast<uint8_t>(cells[4]), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(cells[5]), 0xFF); // green, red in the low byte
    // One placeholder for the short second row, one for the open last row.
    EXPECT_EQ(std::count(markup.begin(), markup.end(), 'T'), 9); // only the cell ends hold a "T"
    // The row closed by its end tag is filled up with "patchtr" and the row still open at the end
    // of the table with "patchc". These two searches prove at least one of each; the count of nine
    // cell ends above proves that no row is left short.
    EXPECT_NE(markup.find("<Z S0 ><patchtr><T>"), std::string::npos);
    EXPECT_NE(markup.find("<Z S1 ><patchc><T>"), std::string::npos);
    EXPECT_NE(markup.find("<T><Z S0 A0 >"), std::string::npos); // the text after the table is style 0 again
    EXPECT_NE(markup.find("<Z S1 A0 ><Y c000000 F\"Arial\" s10 y0 p0 >a<T>"), std::string::npos);
}

TEST_F(HtmlImport, NestedAndUnclosedTables)
{
    // The inner table sits in the first cell of the outer one and must not add to its rows or
    // columns. The outer table is never closed and its last row has one cell; it still has to end
    // as two by two, which makes 16 bytes of cell colours.
    const std::string markup = Import("<table><tr><td>x<table><tr><td>in</td></tr></table></td><td>y</td></tr>"
                                      "<tr><td>z");
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::tabellaHtml)), 2);
    // The outer table's reference is written when it opens, before its first cell, so it comes
    // first in the markup.
    TNXHoggetto* outer = Object(markup, 0);
    TNXHoggetto* inner = Object(markup, 1);
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(inner->Rec().Get(RecTable::Rows), 1);
    EXPECT_EQ(inner->Rec().Get(RecTable::Columns), 1);
    EXPECT_EQ(outer->Rec().Get(RecTable::Rows), 2);
    EXPECT_EQ(outer->Rec().Get(RecTable::Columns), 2);
    EXPECT_EQ(outer->ReadDataBytes().size(), 16u);
}

// --- forms and media ----------------------------------------------------------------------------

TEST_F(HtmlImport, FormsAndTheirFields)
{
    Write("boton.gif", std::string(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1));
    const std::string markup = Import(
        "<form method=get action=\"/cgi\" enctype=\"multipart/form-data\">"
        "<input name=n value=v size=30><input type=password name=p><input type=checkbox name=c checked>"
        "<input type=submit><input type=reset value=Borrar><input type=image src=boton.gif name=i>"
        "<input type=button value=none>"
        "<select name=s><option value=1>Uno &amp; m\xE1s<option selected>Dos</select>"
        "<select name=l size=3 multiple><option>a</select>"
        "<textarea name=t rows=4 cols=20>l\xEDnea &lt;1&gt;\r\nl\xEDnea 2</textarea></form>"
        "<form action=\"MAILTO:ana@example.org\">");
    std::vector<TNXHoggetto*> objects;
    for (size_t k = 0; TNXHoggetto* o = Object(markup, k); ++k)
        objects.push_back(o);
    // Eleven objects from twelve tags that could make one: the plain button has no counterpart in
    // a book and is left out. Every index used below depends on that.
    ASSERT_EQ(objects.size(), 11u);
    TNXHoggetto* form = objects[0];
    EXPECT_EQ(form->Type(), T(TOggettiHel::inizioForm));
    EXPECT_EQ(form->Subtype(), 1);
    EXPECT_EQ(form->Rec().Get(RecFormStart::Action), "/cgi");
    EXPECT_EQ(form->Rec().Get(RecFormStart::HasEncoding), 1);
    EXPECT_EQ(form->Rec().Get(RecFormStart::Encoding), "multipart/form-data");
    EXPECT_EQ(objects[1]->Subtype(), 1);
    EXPECT_EQ(objects[1]->Rec().Get(RecFormField::Name), "n");
    EXPECT_EQ(objects[1]->Rec().Get(RecFormField::Value), "v");
    EXPECT_EQ(objects[1]->Rec().Get(RecFormField::Width), 30);
    EXPECT_EQ(objects[2]->Subtype(), 2);
    // The password field gives no size and gets a width of 20; the text field before it keeps its
    // own 30.
    EXPECT_EQ(objects[2]->Rec().Get(RecFormField::Width), 20);
    EXPECT_EQ(objects[3]->Subtype(), 7);
    EXPECT_EQ(objects[3]->Rec().Get(RecFormField::Checked), 1);
    EXPECT_EQ(objects[4]->Type(), T(TOggettiHel::bottoneCGI));
    EXPECT_EQ(objects[4]->Subtype(), 1);
    // A submit button without a value needs a caption, so it gets "Submit", while the reset button
    // keeps the one it brings.
    EXPECT_EQ(objects[4]->Rec().Get(RecButton::Caption), "Submit");
    EXPECT_EQ(objects[5]->Subtype(), 3);
    EXPECT_EQ(objects[5]->Rec().Get(RecButton::Caption), "Borrar");
    EXPECT_EQ(objects[6]->Subtype(), 2);
    EXPECT_GE(objects[6]->Rec().Get(RecButton::Image), 0);
    TNXHoggetto* drop = objects[7];
    EXPECT_EQ(drop->Subtype(), 9);
    EXPECT_EQ(drop->Rec().Get(RecFormField::Rows), 2);
    // Each option takes three lines: its text, its value and an "X" when it is selected. The
    // second option has no value, so its text serves for both. References are decoded, and Rows
    // above holds the number of options.
    EXPECT_EQ(drop->ReadDataBytes(), "Uno & m\xE1s\n1\n\nDos\nDos\nX\n");
    EXPECT_EQ(objects[8]->Subtype(), 8);
    EXPECT_EQ(objects[8]->Rec().Get(RecFormField::MultiSelect), 1);
    // For a list, Width holds how many rows it shows and not a width in characters; here that is
    // the SIZE of 3.
    EXPECT_EQ(objects[8]->Rec().Get(RecFormField::Width), 3);
    TNXHoggetto* area = objects[9];
    EXPECT_EQ(area->Subtype(), 4);
    EXPECT_EQ(area->Rec().Get(RecFormField::Rows), 4);
    EXPECT_EQ(area->Rec().Get(RecFormField::Columns), 20);
    EXPECT_EQ(area->ReadDataBytes(), "l\xEDnea <1>\r\nl\xEDnea 2");
    // A form that is sent by mail has a subtype of its own, whatever its method. The "MAILTO:" is
    // recognised in capitals and cut off, so the action holds just the address.
    EXPECT_EQ(objects[10]->Subtype(), 4);
    EXPECT_EQ(objects[10]->Rec().Get(RecFormStart::Action), "ana@example.org");
}

// Reads an HTML file as a browser does (Python's own parser, the file's
// declared character set) and prints, one a line, "tag name=value" for the
// addresses and values of links, pictures, forms, fields and options.
const char* kAttributeLister = R"PY(
import html.parser, re, sys
raw = open(sys.argv[1], 'rb').read()
m = re.search(rb'charset=([A-Za-z0-9_-]+)', raw)
text = raw.decode(m.group(1).decode() if m else 'utf-8')
class Lister(html.parser.HTMLParser):
    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if (tag, name) in (('a', 'href'), ('img', 'src'), ('form', 'action'), ('input', 'value'), ('option', 'value')):
                sys.stdout.write(tag + ' ' + name + '=' + (value or '') + '\n')
Lister().feed(text)
)PY";

// Character references in attribute values are read as the text's are:
// the addresses, fields, options and captions hold the characters, the
// book saved and opened again keeps them, and its HTML export gives a
// browser the addresses and values of the page it came from.
TEST_F(HtmlImport, ReferencesInAttributeValuesAreCharacters)
{
    // The file name itself holds an "&", while the page writes it as "&amp;". The picture is found
    // just when the reference is decoded before the file is looked for, which the missing "[i]"
    // below confirms.
    Write("pic&1.gif", std::string(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1));
    const std::string page =
        "<a href=\"q.cgi?x=1&amp;y=2\">q</a> "
        "<a href=\"http://example.org/b?caf&#233;=1&#x26;d=&eacute;\">b</a> "
        "<a href=\"http://example.org/c?a=1&b=2&copy=3&notit;\">c</a> "
        "<img src=\"pic&amp;1.gif\" alt=\"A &lt;B&gt;\">"
        "<form method=get action=\"envia.cgi?k=1&amp;l=2\">"
        "<input name=\"n&amp;m\" value=\"caf&#233;\">"
        "<select name=s><option value=\"a&amp;b\">x</select>"
        "<input type=submit value=\"Enviar &amp; ya\"></form>";
    const std::string markup = Import(page);
    EXPECT_EQ(markup.find("[i]"), std::string::npos) << markup;
    std::vector<TNXHoggetto*> objects;
    for (size_t k = 0; TNXHoggetto* o = Object(markup, k); ++k)
        objects.push_back(o);
    // Three links, the picture, the form, its text field, its select and its button, in the order
    // of the page.
    ASSERT_EQ(objects.size(), 8u) << markup;
    EXPECT_EQ(objects[0]->GetName(), "q.cgi?x=1&y=2");
    // All three ways of writing a reference appear here: decimal and named for the accented
    // letter, hexadecimal for the "&". The letter ends up as one byte of the book's code page.
    EXPECT_EQ(objects[1]->GetName(), "http://example.org/b?caf\xE9=1&d=\xE9");
    // In an attribute, "&copy" without a semicolon and followed by "=" is no reference but the
    // start of the next parameter. The name "notit" isn't a known one. Both therefore stay as
    // written; decoding them would break the address.
    EXPECT_EQ(objects[2]->GetName(), "http://example.org/c?a=1&b=2&copy=3&notit;");
    EXPECT_EQ(objects[3]->Type(), T(TOggettiHel::immagineNew));
    EXPECT_EQ(objects[3]->Rec().Get(RecPicture::AltText), "A <B>");
    EXPECT_EQ(objects[4]->Rec().Get(RecFormStart::Action), "envia.cgi?k=1&l=2");
    EXPECT_EQ(objects[5]->Rec().Get(RecFormField::Name), "n&m");
    EXPECT_EQ(objects[5]->Rec().Get(RecFormField::Value), "caf\xE9");
    EXPECT_EQ(objects[6]->ReadDataBytes(), "x\na&b\n\n");
    EXPECT_EQ(objects[7]->Rec().Get(RecButton::Caption), "Enviar & ya");

    // Saved, opened again and exported as HTML.
    const std::string file = folder + "/importado.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // A second book is loaded from the file, so what follows checks what was stored and not what
    // is still in memory. The page keeps its index through saving, which is why last can be used
    // for the export.
    TNXHset reopened;
    ASSERT_TRUE(LoadBook(reopened, file));
    TNXHtoHtml exporter;
    exporter.SetLinkedNXHset(&reopened);
    const QString site = QString::fromStdString(folder + "/sitio");
    QDir().mkpath(site);
    exporter.SetExportPath(site.toStdString());
    exporter.ExportPages({last});
    // The flag is shared by the whole process, so it goes back to the state this fixture starts
    // with.
    SetKeepUpperChars(false);
    const QStringList pages = QDir(site).entryList({"*.htm", "*.html"}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    const QString python = HasProgram("python3") ? QStandardPaths::findExecutable("python3") : QString();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed: its HTML parser reads the export";
    // The page, the site's start page that leads to it and its search page.
    std::string listed;
    for (const QString& name : pages) {
        const std::optional<QByteArray> read = RunProgram(python, {"-c", kAttributeLister, site + "/" + name});
        ASSERT_TRUE(read) << name.toStdString();
        listed += QString::fromUtf8(*read).toStdString();
    }
    // Each expected line ends in a line break, so a value that goes on with further characters
    // doesn't match. The values are the decoded ones, as a browser would send or follow them.
    for (const char* expected : {"a href=q.cgi?x=1&y=2\n", "a href=http://example.org/b?café=1&d=é\n",
                                 "a href=http://example.org/c?a=1&b=2&copy=3&notit;\n",
                                 "form action=envia.cgi?k=1&l=2\n", "input value=café\n", "option value=a&b\n",
                                 "input value=Enviar & ya\n"})
        EXPECT_NE(listed.find(expected), std::string::npos) << expected << " in:\n" << listed;
    // The picture went with the page.
    const size_t img = listed.find("img src=");
    ASSERT_NE(img, std::string::npos) << listed;
    // Cuts the address of the first picture out of the list: "img src=" has eight characters, and
    // the value runs to the end of its line. The address is relative to the site, so the file must
    // be there.
    const std::string src = listed.substr(img + 8, listed.find('\n', img) - img - 8);
    EXPECT_TRUE(QFileInfo::exists(site + "/" + QString::fromStdString(src))) << src;
}

// A select without SIZE is a drop-down of the default width; SIZE above one
// gives a list of that many rows. Kept so in the saved book.
TEST_F(HtmlImport, SelectSizeIsRowsOfAListAndNoDropDownWidth)
{
    const std::string markup =
        Import("<form><select name=a><option>x</select><select name=b size=1><option>y</select>"
               "<select name=c size=4><option>z</select></form>");
    const std::string file = folder + "/listas.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset reopened;
    ASSERT_TRUE(LoadBook(reopened, file));
    // The form is object 0, so the three selects are objects 1 to 3. Subtype 9 is the drop-down
    // and 8 the list. A SIZE of 1 counts as a drop-down with width 0, while a SIZE of 4 gives a
    // list and is kept as its width.
    const struct {
        size_t nth;
        int subtype, width;
    } expected[] = {{1, 9, 0}, {2, 9, 0}, {3, 8, 4}};
    for (const auto& e : expected) {
        TNXHoggetto* imported = Object(markup, e.nth);
        ASSERT_NE(imported, nullptr) << e.nth;
        // Saving keeps the object ids, so the id from the imported book finds the same field in
        // the reopened one.
        TNXHoggetto* field = reopened.FindObjectById(imported->GetId());
        ASSERT_NE(field, nullptr) << e.nth;
        EXPECT_EQ(field->Subtype(), e.subtype) << e.nth;
        EXPECT_EQ(field->Rec().Get(RecFormField::Width), e.width) << e.nth;
    }
}

TEST_F(HtmlImport, ScriptsOfForeignPagesAreLeftOutAndCounted)
{
    // One script stands in the head and two in the body, hence the three in the message. The first
    // holds "<b>" in a string, which must not be taken for a tag and turn the text bold.
    const std::string page = "<head><script>var h = '<b>';</script></head><body>a<script>alert(1)</script>b"
                             "<script>x()</script>";
    std::string markup = Import(page);
    EXPECT_EQ(markup, P + "ab");
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::shortObj)), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(" 3 scripts"), std::string::npos) << messages.shown[0];

    // Our own pages keep them, and so does any page when asked.
    messages.shown.clear();
    // The comment with "pagVorta" marks the page as one the program wrote itself, and for such a
    // page the scripts are kept without a message.
    markup = Import("<head><!-- pagVorta=\"0;a.nxh\" --><script>h()</script></head><body>a<script>s()</script>");
    TNXHoggetto* code = Object(markup);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Subtype(), 11);
    // A kept script of the body becomes an object of its own, with the whole element stored behind
    // four zero bytes.
    EXPECT_EQ(code->AttrStream()->Bytes(), std::string(4, '\0') + "<script>s()</script>");
    // A script of the head has no place in the text; it goes to the page's attributes, after the
    // path and the eight bytes beside it.
    EXPECT_EQ(static_cast<TNXHtesto*>(book.FindObject(0, last))->AttrStream()->Bytes().substr(8 + 
              QFileInfo(QString::fromStdString(folder + "/page.htm")).canonicalFilePath().size()),
              "<script>h()</script>\r\n");
    conv.KeepScripts = true;
    markup = Import(page);
    // The script of the head makes no object in the markup, so object 1 is the second script of
    // the body.
    EXPECT_EQ(Object(markup, 1)->Subtype(), 11);
    EXPECT_TRUE(messages.shown.empty());
}

// What a page offers browsers without floating frames, between "<iframe>"
// and "</iframe>", is no text of the page.
TEST_F(HtmlImport, TheFallbackOfAFloatingFrameIsNoPageText)
{
    // The expected values are words and not markup, because the fallback of a frame may hold
    // paragraphs and links of its own and the question is just whether its text gets into the
    // page. The end tag is also tried in mixed case.
    const struct {
        std::string html;
        std::vector<std::string> words;
    } cases[] = {
        {"<p>antes</p><iframe src=\"menu.html\" width=\"200\">Su navegador no puede mostrar marcos.</iframe>"
         "<p>despues</p>",
         {"antes", "despues"}},
        {"<p>uno <IFRAME SRC=menu.html><p>Sin <b>marcos</b>: <a href=\"menu.html\">el men\xFA</a></p></IfRaMe> dos",
         {"uno", "dos"}},
        {"<iframe src=\"a.html\">primero</iframe>medio<iframe src=\"b.html\">segundo</iframe>fin", {"medio", "fin"}},
        // A frame written as an empty element has no fallback: what follows is the page's.
        {"<p>arriba<iframe src=\"a.html\"/>abajo</p>", {"arriba", "abajo"}},
        // Without its end the frame's text is not taken for fallback: the page keeps it.
        {"<p>arriba<iframe src=\"a.html\">abajo", {"arriba", "abajo"}},
    };
    for (const auto& c : cases) {
        book.NewBook();
        book.SetFontCharSet(0);
        Import(c.html);
        EXPECT_EQ(Words(PlainText(last)), c.words) << c.html;
    }
}

// --- own marks ----------------------------------------------------------------------------------

TEST_F(HtmlImport, OwnStylesAreMappedByNameAndFormat)
{
    book.CreateDefaultStyles();
    // This style has the name and format of "Titulo" in the page, so the import has to share it.
    // Its colour 0x800000 is "c000080" in the page, as the record keeps red in the low byte.
    TNXHoggetto* kept = htmlfixtures::NewStyle(book, "Titulo", 16, 0x800000, 1);
    const int keptIndex = kept->Index();
    const std::string before = kept->Rec().BytesAt(0, 103);
    // The style list comes in pairs of lines, a name and then its format. A page's style numbers
    // count from 0 in this list, so vt_s2 means "Cita" and vt_s1 means "Titulo". The format of
    // "Rota" breaks off before its font, which is what the one message at the end is about.
    const std::string markup = Import(
        "<!VORTA><!vt_z styles\r\n"
        "Normal\r\nc000000 F\"Arial\" s10 y0 p0 \r\n"
        "Titulo\r\nc000080 F\"Arial\" s16 y1 p0 \r\n"
        "Cita\r\nc00FF00 F\"Times\" s12 y2 p0 P0 A2 \r\n"
        "Rota\r\nc00FF00 s12\r\n"
        ">\r\n<!vt_s2>cita<!vt_s1>titulo<!vt_l1034>");
    // The style of the same name and format is shared; the new one goes to
    // a free slot; no slot is overwritten.
    EXPECT_EQ(kept->Rec().BytesAt(0, 103), before);
    TNXHoggetto* cita = book.FindStyle("Cita");
    ASSERT_NE(cita, nullptr);
    EXPECT_GT(cita->Index(), keptIndex);
    EXPECT_EQ(cita->Rec().Get(RecStyle::FontSize), 12);
    EXPECT_EQ(cita->Rec().Get(RecStyle::Alignment), 2);
    EXPECT_EQ(cita->Rec().Get(RecStyle::FontName), "Times");
    // The tags carry the styles' indexes in this book and not the numbers of the page, 2 and 1,
    // which may belong to quite different styles here.
    EXPECT_EQ(markup, "<Z S" + std::to_string(cita->Index()) + " >cita<Z S" + std::to_string(keptIndex) + " >titulo");
    EXPECT_EQ(book.FindObject(0, last)->Rec().Get(RecPage::Language), 1034);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "I:Truncated line!");
}

TEST_F(HtmlImport, OwnTablesAndNotes)
{
    // The mark before the table gives what the HTML can't: two columns though the row has one
    // cell, with size 50 and kind 1 for the first. The width and the spacing still come from the
    // table tag itself.
    const std::string markup = Import("<!VORTA><!vt_t R=1 C=2 W0=50 P0=1><table width=\"70%\" cellspacing=4>"
                                      "<tr><td>a</td></tr></table><!vt_c una <nota>");
    TNXHoggetto* table = Object(markup, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rec().Get(RecTable::Columns), 2);
    EXPECT_EQ(table->Rec().Int16At(RecTable::ColumnSizes), 50);
    EXPECT_EQ(table->Rec().ByteAt(RecTable::ColumnKinds.offset), 1);
    // The mark says nothing about the second column, which gets the default size of 30. Its absent
    // cell is filled with "patchm", unlike the fillers used in tables of foreign pages.
    EXPECT_EQ(table->Rec().Int16At(RecTable::ColumnSizes + 2), 30);
    EXPECT_EQ(table->Rec().Get(RecTable::WidthPercent), 70);
    EXPECT_EQ(table->Rec().Get(RecTable::CellSpacing), 4);
    EXPECT_NE(markup.find("<Z S1 ><patchm><T>"), std::string::npos);
    TNXHoggetto* note = Object(markup, 1);
    ASSERT_NE(note, nullptr);
    // The note ends at the first ">", so the "<" before "nota" belongs to its text and is stored
    // as a reference, where it can't be read as the start of a tag.
    EXPECT_EQ(note->ReadDataBytes(), " una &lt;nota");
}

// --- character sets -----------------------------------------------------------------------------

TEST_F(HtmlImport, CharacterSets)
{
    const std::string utf8Text = "\xC3\xA1\xC3\xA9 \xE2\x82\xAC \xD0\xB6"; // á é € and a Cyrillic letter
    // The same text is declared in five ways and has to give the same page each time. Á, é and the
    // euro sign have a place in code page 1252, the euro at 0x80; the Cyrillic letter has none and
    // becomes "?".
    const struct {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"meta charset", "<meta charset=\"utf-8\"><p>" + utf8Text},
        {"content type", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><p>" + utf8Text},
        {"byte order mark", "\xEF\xBB\xBF<p>" + utf8Text},
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>" + utf8Text},
        {"utf-16", [&] {
             // Builds UTF-16 by hand: the mark FF FE, then the low byte of each unit before the
             // high one. The mark is the sole sign of the encoding, as the page declares nothing.
             const QString s = QString::fromStdString("<p>" + utf8Text);
             std::string b = "\xFF\xFE";
             for (const QChar c : s) {
                 b += static_cast<char>(c.unicode() & 0xFF);
                 b += static_cast<char>(c.unicode() >> 8);
             }
             return b;
         }()},
    };
    for (const auto& c : cases) {
        book.NewBook();
        book.SetFontCharSet(0);
        EXPECT_EQ(Import(c.bytes), P + "\xE1\xE9 \x80 ?") << c.name;
    }
    // Hexadecimal references as the decimal ones.
    book.NewBook();
    book.SetFontCharSet(0);
    // The dash is U+2014, which is 8212 in decimal and 0x97 in code page 1252. Both ways of
    // writing it must end in that byte.
    EXPECT_EQ(Import("<p>caf&#xE9; &#x2014; &#233;&#8212;"), P + "caf\xE9 \x97 \xE9\x97");
    // Latin-1 declared; and without a declaration, the book's own set.
    book.NewBook();
    book.SetFontCharSet(0);
    EXPECT_EQ(Import("<meta charset=iso-8859-1><p>\xE1\xF1"), P + "\xE1\xF1");
    book.NewBook();
    // From here on the book is Cyrillic, so the letter that became "?" above is kept as 0xE6. The
    // same letter is then tried as 1078, as hexadecimal 436 and as a bare byte without a
    // declaration, which is read in the book's own set.
    book.SetFontCharSet(204); // Cyrillic, code page 1251
    EXPECT_EQ(Import("<meta charset=utf-8><p>\xD0\xB6"), P + "\xE6");
    EXPECT_EQ(Import("<p>&#1078;"), P + "\xE6"); // a numeric entity names the same letter
    EXPECT_EQ(Import("<p>&#x436;&#X416;"), P + "\xE6\xC6"); // and a hexadecimal one
    book.SetCharSet("windows-1251");
    EXPECT_EQ(Import("<p>\xE6"), P + "\xE6");
    // The declaration is found in capitals, with an unquoted attribute, single quotes and no blank
    // before "charset".
    EXPECT_EQ(DeclaredHtmlCharSet("<html><head><META HTTP-EQUIV=content-type CONTENT='text/html;charset=windows-1250'>"),
              "windows-1250");
}

// --- hostile input ------------------------------------------------------------------------------

TEST_F(HtmlImport, EveryCutOfAPageReadsWithinTheText)
{
    Write("foto.gif", std::string(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1));
    // The page holds nearly every kind of element the importer knows, closed and unclosed, so that
    // the cuts fall inside tags, attribute values, references, comments and the program's own
    // marks.
    const std::string page =
        "<html><head><title>t</title><meta name=keywords content=a><script>x</script></head><body bgcolor=#FFFFFF>"
        "<p align=center>a &amp; &nbsp;<b>b</b><!-- c --><a href=\"x.htm\">l</a><img src=foto.gif usemap=#m>"
        "<map name=m><area coords=1,2,3,4 href=x.pdf></map><table><tr><td>c</td></tr></table>"
        "<select><option>o</select><textarea>t</textarea><embed src=x></embed><!vt_s1><?ord order=2>"
        "<!VORTA><!vt_t R=2 C=2><!vt_z\r\nn\r\nc000000 s10 \r\n>\r\n<!vt_c n></body></html>";
    // Cuts after every third byte, beginning with an empty file. Each of them, the empty one too,
    // has to give a page.
    for (size_t cut = 0; cut <= page.size(); cut += 3) {
        book.NewBook();
        Import(page.substr(0, cut));
        ASSERT_GE(last, 0) << cut;
    }
}

// --- our own sites read back --------------------------------------------------------------------

namespace {

// Letters and digits of a page's plain text, as UTF-8 words.
std::vector<std::string> PageWords(TNXHoggetto& page, int codePage)
{
    return Words(platform::CodePageToUtf8(page.GetPlainText(TNXHoggetto::kKeepCase), codePage));
}

} // namespace

TEST_F(HtmlImport, ExportedSitesComeBack)
{
    // The first fixture book, exported as a site and read into an empty book.
    TNXHset source;
    htmlfixtures::MakeFirstBook(source);
    TNXHtoHtml exporter;
    exporter.SetLinkedNXHset(&source);
    const std::string site = folder + "/site";
    exporter.SetExportPath(site);
    exporter.ExportPages(htmlfixtures::AllPages(source));
    // Put back before the import, so that the flag has the same state as in the other import
    // tests.
    SetKeepUpperChars(false);

    book.NewBook();
    book.CreateDefaultStyles();
    book.SetCharSet("windows-1252");
    const std::string cover = site + "/abc_index.html";
    std::vector<std::string> files;
    // Gathers the files that the cover leads to, without the cover itself, which is added in
    // front. That order makes the cover page first and the second page first + 1.
    TNXHtoHtml::CollectLinkedFiles(cover, files, {}, 3);
    ASSERT_EQ(files.size(), 1u);
    files.insert(files.begin(), cover);
    const int32_t first = conv.ImportFiles(files, false);
    ASSERT_GE(first, 0);
    book.ResolvePageReferences();
    TNXHoggetto* importedCover = book.FindObject(0, first);
    TNXHoggetto* importedSecond = book.FindObject(0, first + 1);
    ASSERT_TRUE(importedCover && importedSecond);

    // Page text and titles.
    for (const auto& [from, to] : {std::pair{0, importedCover}, std::pair{1, importedSecond}})
        EXPECT_EQ(PageWords(*to, 1252), PageWords(*source.FindObject(0, from), 1252)) << from;
    EXPECT_EQ(importedCover->GetName(), "Portada & <inicio>");
    // The name was "{x}Segunda" in the source. The part in braces doesn't reach the title of the
    // exported page and so can't come back.
    EXPECT_EQ(importedSecond->GetName(), "Segunda");
    // Styles by name and format.
    for (const char* name : {"Titulo", "Lista"}) {
        TNXHoggetto* made = book.FindStyle(name);
        ASSERT_NE(made, nullptr) << name;
        TNXHoggetto* original = source.FindStyle(name);
        EXPECT_EQ(made->Rec().Get(RecStyle::FontSize), original->Rec().Get(RecStyle::FontSize)) << name;
        // Compares the lowest bit alone, which is the one for bold.
        EXPECT_EQ(made->Rec().Get(RecStyle::FontStyle) & 1, original->Rec().Get(RecStyle::FontStyle) & 1) << name;
        EXPECT_EQ(made->Rec().Get(RecStyle::TextColor), original->Rec().Get(RecStyle::TextColor)) << name;
        EXPECT_EQ(made->Rec().Get(RecStyle::Numbering), original->Rec().Get(RecStyle::Numbering)) << name;
    }
    const std::string coverMarkup = Markup(first);
    const int titulo = book.FindStyle("Titulo")->Index();
    // The page must begin with the title style. "<Z S" and the blank after the number are five
    // characters, to which the digits of the index are added.
    EXPECT_EQ(coverMarkup.compare(0, 5 + std::to_string(titulo).size(), "<Z S" + std::to_string(titulo) + " "), 0)
        << coverMarkup;
    // Links between the pages lead to the right pages; the web link stays.
    std::vector<TNXHoggetto*> coverObjects;
    for (size_t k = 0; TNXHoggetto* o = Object(coverMarkup, k); ++k)
        coverObjects.push_back(o);
    // The cover has one link to the second page and one to the web. A third object would mean that
    // the import took something of the export for content.
    ASSERT_EQ(coverObjects.size(), 2u);
    EXPECT_EQ(coverObjects[0], importedSecond);
    EXPECT_EQ(coverObjects[1]->GetName(), "http://example.org/?a=1&b=\"2\"");
    const std::string secondMarkup = Markup(first + 1);
    TNXHoggetto* table = Object(secondMarkup, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rec().Get(RecTable::Rows), 2);
    EXPECT_EQ(table->Rec().Get(RecTable::Columns), 2);
    EXPECT_EQ(table->Rec().Get(RecTable::WidthPercent), 80);
    EXPECT_EQ(Object(secondMarkup, 1), importedCover);
    // The cells' text, cell by cell.
    std::vector<std::string> cells;
    const size_t tableAt = secondMarkup.find("<$");
    // A reference such as "<$08000000>" has eleven characters, so the first cell begins right
    // after it.
    size_t from = tableAt + 11;
    for (int k = 0; k < 4; ++k) {
        // Each cell ends in "<T>", and the next begins three characters later. The search for a
        // further paragraph tag starts at 1 to pass over the one that opens the cell.
        const size_t end = secondMarkup.find("<T>", from);
        ASSERT_NE(end, std::string::npos);
        // One paragraph a cell.
        EXPECT_EQ(secondMarkup.substr(from, end - from).find("<Z", 1), std::string::npos)
            << secondMarkup.substr(from, end - from);
        // Leaves out tags, blanks and hard blanks, so that just the visible text counts. The
        // fourth cell was empty in the source and must come back without text.
        std::string cell;
        bool tag = false;
        for (size_t i = from; i < end; ++i) {
            const char c = secondMarkup[i];
            if (c == '<')
                tag = true;
            else if (c == '>')
                tag = false;
            else if (!tag && c != ' ' && c != '\xA0')
                cell += c;
        }
        cells.push_back(cell);
        from = end + 3;
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"A1", "B1", "A2", ""}));
}

TEST_F(HtmlImport, ExportedPicturesAndZonesComeBack)
{
    TNXHset source;
    htmlfixtures::MakeThirdBook(source);
    TNXHtoHtml exporter;
    exporter.SetLinkedNXHset(&source);
    const std::string site = folder + "/tri";
    exporter.SetExportPath(site);
    exporter.ExportPages(htmlfixtures::AllPages(source));
    // The third fixture book turned the flag on for its export; the import is tested with it off,
    // as elsewhere.
    SetKeepUpperChars(false);

    book.NewBook();
    book.SetFontCharSet(204); // the same Cyrillic code page
    std::vector<std::string> files;
    // Takes the exported pages from the folder itself, without the search page, which is no page
    // of the book.
    for (const QString& name : QDir(QString::fromStdString(site)).entryList({"*.htm", "*.html"}, QDir::Files))
        if (name != "search-vorta.htm")
            files.push_back(site + "/" + name.toStdString());
    ASSERT_EQ(files.size(), 4u);
    const std::string cover = site + "/tri_index.html";
    ASSERT_NE(std::find(files.begin(), files.end(), cover), files.end());
    const int32_t first = conv.ImportFiles(files, false);
    ASSERT_GE(first, 0);
    book.ResolvePageReferences();
    int32_t coverPage = -1;
    // The files were imported in the order of the folder listing, not of the book, so the cover is
    // found by the path its page remembers.
    for (int i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* p = book.FindObject(0, i); p && !p->IsFree() &&
                                                    static_cast<TNXHtesto*>(p)->GetImportName() ==
                                                        QFileInfo(QString::fromStdString(cover)).canonicalFilePath().toStdString())
            coverPage = i;
    ASSERT_GE(coverPage, 0);
    const std::string markup = Markup(coverPage);
    EXPECT_EQ(PageWords(*book.FindObject(0, coverPage), 1251), PageWords(*source.FindObject(0, 0), 1251));
    TNXHoggetto* mapped = nullptr;
    // The cover shows the picture with the map first and the rollover second, so the first picture
    // found is the one whose zone is checked.
    for (size_t k = 0; TNXHoggetto* o = Object(markup, k); ++k)
        if (o->Type() == T(TOggettiHel::immagineNew) && !mapped)
            mapped = o;
    ASSERT_NE(mapped, nullptr);
    const TObjectRecord& r = mapped->Rec();
    EXPECT_EQ(r.Get(RecPicture::Width), 40);
    EXPECT_EQ(r.Get(RecPicture::Height), 30);
    EXPECT_GE(r.Get(RecPicture::LowResImage), 0);
    // The zone has the place and size that the fixture gave it. On the way it was a rectangle of
    // two corners, so an error of one in either direction would show here.
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Left), 1);
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Top), 2);
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Width), 10);
    EXPECT_EQ(r.Int16At(RecPicture::Zones + RecZone::Height), 20);
    // The zone leads to the page imported from the second page's file.
    TNXHoggetto* target = book.FindObjectById(r.Int32At(RecPicture::Zones + RecZone::LinkId));
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->IsPage());
    EXPECT_EQ(PageWords(*target, 1251), PageWords(*source.FindObject(0, 1), 1251));
    // The table of two cells and the note.
    bool table = false;
    for (size_t k = 0; TNXHoggetto* o = Object(markup, k); ++k)
        if (o->Type() == T(TOggettiHel::tabellaHtml))
            table = o->Rec().Get(RecTable::Columns) == 2 && o->Rec().Get(RecTable::Rows) == 1;
    EXPECT_TRUE(table);
}

// --- pages that outside programs wrote ----------------------------------------------------------

namespace {

// One Markdown text for both converter tests. It has what an import can lose: accents, runs inside
// sentences, a list, a table, a picture, and links to a page and to the web.
const char kDocument[] = "# T\xC3\xADtulo uno\n\n"
                         "Texto con acentos: \xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA \xC3\xB1, y **negrita**.\n\n"
                         "- uno\n- dos con *cursiva*\n\n"
                         "| Columna A | Columna B |\n|---|---|\n| c1 | c2 |\n| c3 | c4 |\n\n"
                         "![](pic.png)\n\n## Segundo\n\nFin con [enlace](otra.html) y [web](http://example.org/).\n";

} // namespace

TEST_F(HtmlImport, PagesWrittenByPandoc)
{
    if (!HasProgram("pandoc"))
        GTEST_SKIP() << "pandoc is not installed: it writes the HTML input and the text to compare with";
    // The document names pic.png and otra.html, so both must lie in its folder; without the
    // picture file, the count of picture objects below would fail.
    Write("pic.png", PngBytes(8, 6, qRgb(200, 10, 10)));
    Write("otra.html", "<p>otra");
    const std::string md = Write("doc.md", kDocument);
    const QString dir = QString::fromStdString(folder);
    ASSERT_TRUE(RunProgram("pandoc", {"-s", "-t", "html", "--metadata", "title=Doc", QString::fromStdString(md), "-o",
                               dir + "/doc.html"}));
    // Pandoc also reads its HTML back as plain text. That gives a second reading of the same file
    // to compare with, so the expected words need not be written down here.
    const std::optional<QByteArray> plain = RunProgram("pandoc", {"-f", "html", "-t", "plain", dir + "/doc.html"});
    ASSERT_TRUE(plain);
    const std::vector<std::string> expected = Words(plain->toStdString());

    const int32_t page = conv.ImportFiles({folder + "/doc.html"}, false);
    ASSERT_GE(page, 0);
    EXPECT_EQ(Words(PlainText(page)), expected);
    const std::string markup = Markup(page);
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::immagineNew)), 1);
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::tabellaHtml)), 1);
    EXPECT_NE(markup.find("N10 "), std::string::npos); // the list
    EXPECT_EQ(book.FindObject(0, page)->GetName(), "Doc");

    // Saved and opened again, the page keeps its text, objects and links.
    {
        const std::string file = folder + "/importado.nxh";
        // The reopened page must match in its markup, its plain text, its title and its number of
        // tables and pictures. The comparison of the markup also covers the ids of the objects
        // that it refers to.
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        TNXHset reopened;
        ASSERT_TRUE(LoadBook(reopened, file));
        TNXHoggetto* again = reopened.FindObject(0, page);
        ASSERT_NE(again, nullptr);
        std::string data = again->ReadDataBytes();
        while (!data.empty() && data.back() == '\0')
            data.pop_back();
        EXPECT_EQ(data, markup);
        EXPECT_EQ(Words(platform::CodePageToUtf8(again->GetPlainText(TNXHoggetto::kKeepCase), 1252)),
                  Words(platform::CodePageToUtf8(book.FindObject(0, page)->GetPlainText(TNXHoggetto::kKeepCase), 1252)));
        EXPECT_EQ(reopened.LiveObjectCount(T(TOggettiHel::tabellaHtml)), 1);
        EXPECT_EQ(reopened.LiveObjectCount(T(TOggettiHel::immagineNew)), 1);
        EXPECT_EQ(again->GetName(), "Doc");
    }

    // The same page in Latin-1 gives the same text.
    const std::optional<QByteArray> latin =
        RunProgram("iconv", {"-f", "UTF-8", "-t", "ISO-8859-1", dir + "/doc.html"});
    if (!latin) {
        std::cout << "iconv is not installed: the Latin-1 copy is left out\n";
        return;
    }
    QByteArray bytes = *latin;
    // The bytes are now Latin-1, so the declaration has to change with them; otherwise the page
    // would claim to be UTF-8 and the test would compare something else.
    bytes.replace("charset=\"utf-8\"", "charset=\"iso-8859-1\"");
    Write("latin.html", bytes.toStdString());
    const int32_t latinPage = conv.ImportFiles({folder + "/latin.html"}, false);
    ASSERT_GE(latinPage, 0);
    EXPECT_EQ(Words(PlainText(latinPage)), expected);
}

TEST_F(HtmlImport, PagesWrittenByLibreOffice)
{
    const QString office = OfficeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed: it writes the HTML input";
    if (!HasProgram("pandoc"))
        GTEST_SKIP() << "pandoc is not installed: it writes the document LibreOffice converts";
    Write("pic.png", PngBytes(8, 6, qRgb(200, 10, 10)));
    const std::string md = Write("doc.md", kDocument);
    const QString dir = QString::fromStdString(folder);
    // Runs in the scratch folder because the document names its picture by a relative path.
    ASSERT_TRUE(RunProgram("pandoc", {"-s", QString::fromStdString(md), "-o", dir + "/lo.odt"}, dir));
    // The profile in the scratch folder keeps this run apart from the user's own LibreOffice,
    // whose settings or open window could otherwise get in its way.
    ASSERT_TRUE(RunProgram(office, {"-env:UserInstallation=file://" + dir + "/profile", "--headless", "--convert-to", "html",
                             "--outdir", dir + "/out", dir + "/lo.odt"}));
    const QString html = dir + "/out/lo.html";
    ASSERT_TRUE(QFileInfo::exists(html));
    const std::optional<QByteArray> plain = RunProgram("pandoc", {"-f", "html", "-t", "plain", html});
    ASSERT_TRUE(plain);
    const int32_t page = conv.ImportFiles({html.toStdString()}, false);
    ASSERT_GE(page, 0);
    EXPECT_EQ(Words(PlainText(page)), Words(plain->toStdString()));
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::tabellaHtml)), 1);
}


// --- the fidelity corpus: documents LibreOffice and pandoc wrote -----------------------------

namespace {

QString CorpusFolder()
{
    return qEnvironmentVariable("TOME_TEST_DATA") + "/fidelity";
}

std::vector<std::string> CorpusPages()
{
    // Sorted by name, so that failures are reported in the same order on each machine.
    std::vector<std::string> files;
    for (const QString& name : QDir(CorpusFolder()).entryList({"*.html"}, QDir::Files, QDir::Name))
        files.push_back((CorpusFolder() + "/" + name).toStdString());
    return files;
}

using tometest::KeepsEveryWord;
using tometest::WithoutBom;

// The paragraphs of a markup: each paragraph tag with the text after it.
std::vector<std::pair<std::string, std::string>> Paragraphs(const std::string& markup)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t at = markup.find("<Z"); at != std::string::npos;) {
        const size_t close = markup.find('>', at);
        const size_t next = markup.find("<Z", close);
        std::string text;
        // For the last paragraph next is npos, so the end of the markup is the limit. Tags within
        // a paragraph, references to objects among them, are passed over by moving k to their ">".
        for (size_t k = close + 1; k < std::min(next, markup.size()); ++k) {
            if (markup[k] == '<') {
                k = markup.find('>', k);
                continue;
            }
            text += markup[k];
        }
        out.emplace_back(markup.substr(at, close + 1 - at), text);
        at = next;
    }
    return out;
}

// The texts of a table's cells, row by row, tags left out.
std::vector<std::string> TableCells(const std::string& markup, const TNXHoggetto& table)
{
    std::vector<std::string> cells;
    size_t at = markup.find(MarkupReference(static_cast<uint32_t>(table.GetId())));
    if (at == std::string::npos)
        return cells;
    // Starts behind the reference, which has eleven characters. Cell ends are then counted without
    // regard to which table they belong to, so the table must not hold another one.
    at += 11;
    const int count = table.Rec().Get(RecTable::Rows) * table.Rec().Get(RecTable::Columns);
    std::string cell;
    while (at < markup.size() && static_cast<int>(cells.size()) < count) {
        if (markup.compare(at, 3, "<T>") == 0) {
            while (!cell.empty() && cell.back() == ' ')
                cell.pop_back();
            cells.push_back(cell);
            cell.clear();
            at += 3;
        } else if (markup[at] == '<') {
            at = markup.find('>', at) + 1;
        } else {
            // Blanks before the first character of a cell are dropped here and those after the
            // last one at its end, so that the cells can be compared with plain literals. Blanks
            // between words stay.
            if (!(cell.empty() && markup[at] == ' '))
                cell += markup[at];
            ++at;
        }
    }
    return cells;
}

} // namespace

TEST_F(HtmlImport, CorpusKeepsEveryWordLibreOfficeReads)
{
    const std::vector<std::string> files = CorpusPages();
    // Guards against a wrong or empty data folder, with which the loop would check nothing and the
    // test would pass.
    ASSERT_GE(files.size(), 14u);
    for (const std::string& input : files) {
        // The one Russian document needs a book in code page 1251, as its letters would become "?"
        // in 1252. The same choice decides how the exported text is decoded.
        const bool russian = input.find("/ruso.") != std::string::npos;
        TNXHset target;
        target.NewBook();
        target.SetFontCharSet(russian ? 204 : 0);
        TNXHtoHtml reader;
        reader.SetLinkedNXHset(&target);
        const int32_t page = reader.ImportFiles({input}, false);
        ASSERT_GE(page, 0) << input;
        text.SetLinkedNXHset(&target);
        const std::string file = folder + "/corpus.txt";
        text.SetExportFileName(file);
        text.ExportPages({page});
        const std::string got =
            platform::CodePageToUtf8(tometest::readFile(QString::fromStdString(file)).toStdString(), russian ? 1251 : 1252);
        // The text that LibreOffice read from each page is stored beside it, under the page's full
        // name with ".txt" added. The check goes one way: each of those words must be in ours.
        const std::string expected = WithoutBom(tometest::readFile(QString::fromStdString(input + ".txt")).toStdString());
        std::string missing;
        EXPECT_TRUE(KeepsEveryWord(got, expected, missing))
            << input << ": \"" << missing << "\" is missing\n--- ours:\n" << got << "\n--- office:\n" << expected;
    }
}

// --- pages of tests/data/imports (made by its make.sh) -----------------------------------------

namespace {

std::string ImportsPage(const char* name)
{
    return (qEnvironmentVariable("TOME_TEST_DATA") + "/imports/" + name).toStdString();
}

// The words of each line of a text, lines without words left out.
std::vector<std::vector<std::string>> LineWords(const std::string& utf8)
{
    std::vector<std::vector<std::string>> lines;
    size_t at = 0;
    // The comparison lets at equal the length, which ends the loop cleanly both for a text that
    // closes with a line break and for one whose last line has none.
    while (at <= utf8.size()) {
        size_t end = utf8.find('\n', at);
        if (end == std::string::npos)
            end = utf8.size();
        std::vector<std::string> words = tometest::TextWords(utf8.substr(at, end - at));
        if (!words.empty())
            lines.push_back(words);
        at = end + 1;
    }
    return lines;
}

} // namespace

// A documentation tool marks words and code with spans inside sentences and
// code blocks: each line LibreOffice shows is one paragraph of the page, not
// cut at a span.
TEST_F(HtmlImport, SpansStayInsideTheirSentences)
{
    const std::string input = ImportsPage("sphinx.html");
    const int32_t page = conv.ImportFiles({input}, false);
    ASSERT_GE(page, 0);
    const std::string m = Markup(page);
    std::vector<std::vector<std::string>> paragraphs;
    int items = 0;
    for (const auto& [tag, text] : Paragraphs(m)) {
        // The markup holds bytes of the book's code page, while the stored text is UTF-8, so each
        // paragraph is converted before its words are taken.
        std::vector<std::string> words = Words(platform::CodePageToUtf8(text, 1252));
        if (words.empty())
            continue;
        paragraphs.push_back(words);
        // A numbered list keeps the bullet of the items of every list.
        items += tag.find(" N10 ") != std::string::npos ? 1 : 0;
    }
    const std::string office = WithoutBom(tometest::readFile(QString::fromStdString(input + ".txt")).toStdString());
    const std::vector<std::vector<std::string>> lines = LineWords(office);
    // The number of lines is fixed first, so a changed or missing text file is told apart from a
    // fault in the paragraphs.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(paragraphs, lines) << m;
    EXPECT_EQ(items, 3);
    // A whole sentence without a tag inside: the spans around its words left nothing behind. The
    // apostrophe is 0x92 in code page 1252.
    EXPECT_NE(m.find("Set the Controller\x92s ready_timeout parameter to wait longer."), std::string::npos) << m;
}

// A UTF-8 page that names no character set: its bytes beyond ASCII, all
// UTF-8, are read as UTF-8, as LibreOffice reads them. Bytes that make no
// UTF-8 keep the book's character set.
TEST_F(HtmlImport, UndeclaredUtf8PagesAreReadAsUtf8)
{
    const std::string input = ImportsPage("leers.pandoc.html");
    const int32_t page = conv.ImportFiles({input}, false);
    ASSERT_GE(page, 0);
    const std::string office = WithoutBom(tometest::readFile(QString::fromStdString(input + ".txt")).toStdString());
    const std::string got = PlainText(page);
    EXPECT_EQ(Words(got), Words(office)) << got;
    EXPECT_NE(got.find("l\xC3\xAA" "ers"), std::string::npos) << got;

    // The choice is made for the page as a whole. In the mixed case the last byte E9 makes no
    // UTF-8, so the valid pair C3 A9 before it is read as two characters of code page 1252 as
    // well.
    const struct {
        const char* name;
        std::string html;
        std::string text; // UTF-8
    } cases[] = {
        {"latin.htm", "<p>Die l\xEA" "ers</p>", "Die l\xC3\xAA" "ers"},                 // windows-1252 bytes
        {"mixed.htm", "<p>caf\xC3\xA9 y caf\xE9</p>", "caf\xC3\x83\xC2\xA9 y caf\xC3\xA9"}, // not all UTF-8
        {"short.htm", "<p>caf\xC3</p>", "caf\xC3\x83"},                              // a character cut short
        {"long.htm", "<p>\xC0\xAF</p>", "\xC3\x80\xC2\xAF"},                        // an overlong form
        {"ascii.htm", "<p>plain</p>", "plain"},
        {"emoji.htm", "<p>ok \xF0\x9F\x98\x80 \xE2\x80\x9Cs\xC3\xAD\xE2\x80\x9D</p>",
         "ok ? \xE2\x80\x9Cs\xC3\xAD\xE2\x80\x9D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Import(c.html, c.name);
        ASSERT_GE(last, 0);
        EXPECT_EQ(Words(PlainText(last)), Words(c.text)) << PlainText(last);
    }
}

TEST_F(HtmlImport, CorpusWhereLibreOfficeReadsItLive)
{
    const QString office = OfficeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed: the stored texts it read stand in for it";
    const QString dir = QString::fromStdString(folder);
    // One run converts the whole corpus, since starting LibreOffice takes far longer than
    // converting a page. The filters are named so that it reads the pages as text documents and
    // writes UTF-8.
    QStringList args{"-env:UserInstallation=file://" + dir + "/profile", "--headless", "--infilter=HTML (StarWriter)",
                     "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir + "/live"};
    const std::vector<std::string> files = CorpusPages();
    for (const std::string& f : files)
        args << QString::fromStdString(f);
    ASSERT_TRUE(RunProgram(office, args));
    for (const std::string& input : files) {
        // LibreOffice replaces the last extension, so "horario.lo.html" gives "horario.lo.txt",
        // whereas the stored text is called "horario.lo.html.txt".
        const QString base = QFileInfo(QString::fromStdString(input)).completeBaseName();
        const std::string live = WithoutBom(tometest::readFile(dir + "/live/" + base + ".txt").toStdString());
        const std::string stored = WithoutBom(tometest::readFile(QString::fromStdString(input + ".txt")).toStdString());
        EXPECT_EQ(Words(live), Words(stored)) << input;
    }
}

TEST_F(HtmlImport, ListItemsKeepTheirBullets)
{
    for (const char* name : {"listas.lo.html", "listas.pandoc.html"}) {
        const int32_t page = conv.ImportFiles({(CorpusFolder() + "/" + name).toStdString()}, false);
        ASSERT_GE(page, 0) << name;
        const auto paragraphs = Paragraphs(Markup(page));
        // Gives the tag of the first paragraph that holds the text. The word for a missing item
        // has no " N10 " in it, so a lost item fails the check and is named in the message.
        auto find = [&](const std::string& text) -> std::string {
            for (const auto& [tag, body] : paragraphs)
                if (body.find(text) != std::string::npos)
                    return tag;
            return "(missing)";
        };
        for (const char* item : {"Frutas", "manzanas rojas", "maduras", "lechuga", "Pan integral", "Lavar la fruta",
                                 "primero las peras", "Servir fr"})
            EXPECT_NE(find(item).find(" N10 "), std::string::npos) << name << ": " << item << " in " << find(item);
        // Lists inside lists are indented by their depth.
        EXPECT_EQ(find("Frutas").find(" l"), std::string::npos) << name;
        // The indent grows by 20 with each level: none for the outer list, 30 for a list inside it
        // and 50 for the one inside that.
        EXPECT_NE(find("manzanas rojas").find(" l30 "), std::string::npos) << name << find("manzanas rojas");
        EXPECT_NE(find("maduras").find(" l50 "), std::string::npos) << name << find("maduras");
        // No bulleted paragraph is left empty, its text in the next one.
        for (size_t k = 0; k < paragraphs.size(); ++k)
            if (paragraphs[k].first.find(" N10 ") != std::string::npos) {
                EXPECT_NE(paragraphs[k].second.find_first_not_of(' '), std::string::npos)
                    << name << ": empty item before " << (k + 1 < paragraphs.size() ? paragraphs[k + 1].second : "");
            }
    }
}

TEST_F(HtmlImport, CellsKeepTheirColumns)
{
    // The cells row by row, four to a row. The empty strings are the places that a joined cell
    // covers: they must stay as cells of their own, or the values after them would move one column
    // to the left.
    const std::vector<std::string> timetable = {
        "Hora", "Lunes", "Martes", "Importe", "9:00", "Matem\xE1ticas juntas", "", "10,00", "10:00", "Historia",
        "F\xEDsica", "12,50", "11:00", "Recreo largo", "", "0,00", "Total", "uno", "dos", "22,50"};
    // Some words are split into two literals because a hexadecimal escape takes in each
    // hexadecimal digit that follows: "\xEDa" would be read as one number.
    const std::vector<std::string> shifts = {"D\xED" "a", "Ma\xF1" "ana", "Tarde", "S\xE1" "bado", "Ana", "Luis", "",
                                             "Marta", "Pedro", "Domingo", "Sara", "Juan"};
    const struct {
        std::string file;
        std::string html;
        int columns;
        std::vector<std::string> cells;
    } cases[] = {
        {"horario.lo.html", "", 4, timetable},
        {"horario.pandoc.html", "", 4, timetable},
        {"turnos.lo.html", "", 3, shifts},
        {"turnos.pandoc.html", "", 3, shifts},
        // End tags of cells and rows may be left out.
        {"", "<table><tr><th>a<th>b<tr><td>1<td>2<tr><td>3<td>4</table><p>fin", 2, {"a", "b", "1", "2", "3", "4"}},
        {"", "<table><tr><td colspan=2>ancha<td>x<tr><td>1<td>2<td>3</table>", 3, {"ancha", "", "x", "1", "2", "3"}},
        {"", "<table><tr><td rowspan=3>alta</td><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table>", 2,
         {"alta", "1", "", "2", "", "3"}},
    };
    for (const auto& c : cases) {
        // A case names either a file of the corpus or its own HTML, which is written out first.
        const int32_t page = c.file.empty() ? conv.ImportFiles({Write("cells.htm", c.html)}, false)
                                            : conv.ImportFiles({(CorpusFolder() + "/" + c.file.c_str()).toStdString()}, false);
        ASSERT_GE(page, 0) << c.file << c.html;
        const std::string markup = Markup(page);
        TNXHoggetto* table = nullptr;
        for (size_t k = 0; TNXHoggetto* o = Object(markup, k); ++k)
            if (o->Type() == T(TOggettiHel::tabellaHtml) && !table)
                table = o;
        ASSERT_NE(table, nullptr) << c.file << c.html;
        EXPECT_EQ(table->Rec().Get(RecTable::Columns), c.columns) << c.file << c.html;
        // The expected cells fill the rows completely, so their number divided by the columns
        // gives the rows: 20 cells in 4 columns make 5. For the cell that spans three rows it is 6
        // cells in 2 columns, with an empty one below it in the second and third row.
        EXPECT_EQ(table->Rec().Get(RecTable::Rows), static_cast<int>(c.cells.size()) / c.columns) << c.file << c.html;
        EXPECT_EQ(TableCells(markup, *table), c.cells) << c.file << c.html << "\n" << markup;
    }
}

} // namespace htmlImportTest
