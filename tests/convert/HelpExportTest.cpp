// The help projects and the e-book package written beside an export: the
// HTML Help contents, index and project, the JavaHelp set, the OPF package
// and its NCX. Small cases against their exact text; whole exports against
// the outside tools that read them (chmcmd, xmllint, epubcheck).
#include "convert/uNXHexp_help.h"
#include "convert/uNXHtoHtml.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"
#include "TestEnv.h"
#include "ExportFixture.h"
#include "HtmlFixtureBooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>

namespace helpExportTest {

namespace {

using htmlfixtures::SetText;

using htmlfixtures::NewPage;

// Each page holds its keywords as numbers in a fixed row of slots, so the link is made on the
// page's side and the keyword object itself stores no pages. An empty page list would give a
// keyword that no page carries.
TNXHoggetto* NewKeyword(TNXHset& book, const std::string& name, std::initializer_list<TNXHoggetto*> pages)
{
    // The keyword has to exist before the loop, because the pages store the index the book gave
    // it.
    TNXHoggetto* keyword = book.NewObject(TOggettiHel::keyword);
    keyword->SetName(name);
    // The first slot with a negative number counts as free. A page whose KeywordCount slots are
    // all taken is passed over without any report, so a case that needs many keywords on one page
    // should check that they arrived.
    for (TNXHoggetto* page : pages)
        for (int k = 0; k < RecPage::KeywordCount; ++k)
            if (page->Rec().Int32At(RecPage::Keywords + 4 * k) < 0) {
                // The slots are 32-bit numbers side by side, hence the step of 4 bytes: slot 2
                // lies at Keywords + 8.
                page->Rec().SetInt32At(RecPage::Keywords + 4 * k, keyword->Index());
                // Without this the keyword would also fill every later free slot of the page.
                break;
            }
    return keyword;
}

using htmlfixtures::Ref;

// The picture data holds zero bytes, so its length can't be found by looking for the end of a
// string. It has to come from sizeof, less the zero that the compiler adds after a literal.
const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";

// Replaces the whole chapter tree of the book with the given lines. An empty text leaves the tree
// object in place but without nodes, which the cases below use to see that no contents file is
// written.
void SetTree(TNXHset& book, const std::string& lines)
{
    // The ASSERT below leaves this helper only, not the case that called it. The failure is
    // recorded and the caller goes on with the tree it had.
    TNXHoggetto* tree = book.GetChapterTreeObject();
    ASSERT_NE(tree, nullptr);
    tree->SetMemoryData(std::make_unique<TMemoryStream>(lines));
}

// The book every case uses, in code page 1252: a cover, three chapter pages
// and a page left out of the exports; keywords, one on three pages and one
// on the left-out page only; a picture; and a chapter tree with a chapter,
// a drop of two levels, the left-out page and a skipped node.
struct THelpBook {
    // The book makes the objects that the pointers below refer to; nothing here deletes them, and
    // they are of use only while the book lives.
    TNXHset book;
    TNXHtesto* cover = nullptr;
    TNXHtesto* one = nullptr;
    TNXHtesto* two = nullptr;
    TNXHtesto* three = nullptr;
    TNXHtesto* outside = nullptr;
    TNXHoggetto* image = nullptr;

    // The order of creation matters: the expected texts pair the pages one, two and three with
    // 000001, 000002 and 000003, and the left-out page follows them as number 4. An object must
    // also exist before another one can name it by index or by Ref.
    THelpBook()
    {
        book.NewBook();
        book.Header().Set(BookHdr::CoverAsIndex, 0);
        book.SetFileNameField("/tmp/viaje.nxh");
        book.SetExpPrefix("abc");
        // Names and texts are therefore written as single bytes, such as \xF1 for ñ. The HTML Help
        // cases expect that same byte in the files, while the JavaHelp and OPF cases expect the
        // UTF-8 pair \xC3\xB1.
        book.SetCharSet("windows-1252");
        // The title carries &, <, > and quotes because the writers treat them differently. The
        // project file keeps all of them, the JavaHelp set escapes the first three and keeps the
        // quotes, and the HTML Help contents and the OPF title escape & and < but drop > and the
        // quotes.
        book.Header().Set(BookHdr::Title, "Viaje & <oto\xF1o> \"2026\"");
        book.Header().Set(BookHdr::Author, "Ana & Bel\xE9n");
        book.Header().Set(BookHdr::Copyright, "(c) 2026 <Ana>");
        // Expected again as Language=0x0C0A in the HTML Help project. The OPF language is set
        // apart from it, on the converter.
        book.Header().Set(BookHdr::Language, 0x0C0A);
        const std::string p = "<Z S0 >";
        cover = NewPage(book, "Portada", p + "Bienvenida al viaje.");
        image = book.NewObject(TOggettiHel::immagine);
        image->SetFileName("foto.gif");
        image->SetName("foto");
        // The length is passed because a string built from kGif alone would end at its first zero
        // byte; the 1 taken off leaves out the literal's closing zero.
        image->SetMemoryData(std::make_unique<TMemoryStream>(std::string(kGif, sizeof kGif - 1)));
        // The page text refers to this object and not to the image file. An export reaches
        // foto.gif in two steps, from the page to this picture and from there through MainImage to
        // the image.
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        r.Set(RecPicture::MainImage, image->Index());
        // The value -1 stands for no object here and in the two other links of this record, since
        // 0 is a valid index.
        r.Set(RecPicture::LowResImage, -1);
        r.Set(RecPicture::HoverImage, -1);
        r.Set(RecPicture::Align, 4);
        r.Set(RecPicture::Border, 0);
        r.Set(RecPicture::Width, 40);
        r.Set(RecPicture::Height, 30);
        r.Set(RecPicture::AltText, "Foto");
        // Filling every byte with 0xFF makes each 32-bit number in the zones read as -1, so one
        // call empties all the zones, whatever their fields are.
        r.FillRange(RecPicture::Zones, RecZone::Size * RecZone::Count, 0xFF);
        r.Set(RecPicture::WholeLink, -1);
        picture->SetAttrStream(nullptr);
        one = NewPage(book, "Cap\xEDtulo uno & m\xE1s", p + "Una foto: " + Ref(picture) + " y texto.");
        two = NewPage(book, "Segunda <parte>", p + "Texto de la segunda parte.");
        three = NewPage(book, "Tercera", p + "Vuelta a " + Ref(cover) + "la portada<%>.");
        // This page is in the book, in the tree and under a keyword, yet missing from Exported().
        // Each writer must then decide by the export list, not by what the book holds.
        outside = NewPage(book, "Fuera", p + "No se exporta.");
        // The cover gets the name abc_index.html in place of a numbered one, and the summary page
        // becomes the "contents" item and the "toc" reference of the OPF package.
        book.Header().Set(BookHdr::CoverPage, cover->Index());
        book.Header().Set(BookHdr::SummaryPage, three->Index());
        // The three keywords are made in an order that differs from the sorted one (barco, Zorro,
        // árbol), so a list that merely kept the order of creation would fail the index case.
        NewKeyword(book, "\xE1rbol & <ra\xEDz>", {one, two, three});
        NewKeyword(book, "Zorro", {outside});
        NewKeyword(book, "barco", {cover});
        // Each line is "a", the level, a comma, the page id, a comma and the caption. An id of -3
        // makes a chapter heading without a page, and the -2 line appears in no output. The
        // captions "uno", "dos" and "tres" differ from the page titles on purpose: the outputs
        // show the titles, so a page's caption in the tree is not what gets written.
        SetTree(book, "a1," + Id(cover) + ",Portada\r\na1,-3,Parte \"A\" & <B>\r\na2," + Id(one) +
                          ",uno\r\na3," + Id(two) + ",dos\r\na1," + Id(three) + ",tres\r\na2," + Id(outside) +
                          ",fuera\r\na1,-2,oculto\r\n");
    }
    // Tree lines name a page by GetId(), whereas export lists, header fields and the OPF guide use
    // Index(). The two must not be exchanged.
    static std::string Id(const TNXHoggetto* page) { return std::to_string(page->GetId()); }
    // The order counts: the project's file list, the index of JavaHelp and a spine made without
    // the tree all follow it.
    std::vector<int32_t> Exported() const { return {cover->Index(), one->Index(), two->Index(), three->Index()}; }
};

// The bytes are taken as they are, without decoding, so a case can tell code page 1252 from UTF-8
// and see the true line ends.
std::string ReadText(const QString& path)
{
    return tometest::readFile(path).toStdString();
}

// The text with every CR LF as a line feed.
std::string Lf(std::string text)
{
    // Erasing the CR leaves the position on the LF, and the next search goes on from there. For
    // "a\r\nb" the match is at 1 and the text becomes "a\nb". A CR that stands alone is kept.
    size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos)
        text.erase(at, 1);
    return text;
}

// Has to be asked of the raw text, before Lf(), which would hide the difference. An empty text
// passes too, so the exact comparison that follows is what notices a file without content.
bool HasBareLineFeed(const std::string& text)
{
    // The test for i == 0 comes first because a line feed at the very start has no character
    // before it to look at.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return true;
    return false;
}

// Looks the program up in the search path, so that a case depending on an outside tool can skip
// itself where the tool is not installed.
bool HaveTool(const char* name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Runs a tool in a folder: its exit code and what it printed.
int RunTool(const QString& program, const QStringList& args, QString& output, const QString& folder = QString())
{
    QProcess p;
    // With error output joined to normal output, the checks for an empty output also catch
    // warnings that a tool prints while still returning 0.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    // A program that can't be started or runs for more than three minutes gives -1, which no
    // caller takes for success. The output argument is then left as it was, so it may still hold
    // the text of an earlier run.
    if (!p.waitForStarted() || !p.waitForFinished(180000))
        return -1;
    output = QString::fromLocal8Bit(p.readAll());
    // After a crash the exit code means nothing, hence -1 in that case as well.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// GoogleTest builds a new fixture for each case, so a case may change the tree, the options or the
// page texts without disturbing the others. The usual path is to set options on conv, export the
// pages into the folder, call one of the writers and compare the files read back.
class HelpExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tometest::newScratchSubdir("help");
        // The converter is given the address of the book, so the book has to outlive it. The order
        // of the members sees to that: b is declared before conv and is destroyed after it.
        conv.SetLinkedNXHset(&b.book);
        conv.SetExportPath(folder.toStdString());
    }
    std::string Path(const char* name) const { return (folder + "/" + name).toStdString(); }
    std::string File(const char* name) const { return ReadText(folder + "/" + name); }
    bool Exists(const char* name) const { return QFileInfo::exists(folder + "/" + name); }
    // The site pages of the export, as the export dialog writes them.
    void ExportSite() { conv.ExportPages(b.Exported()); }
    // The pages of an e-book export, as the export dialog writes them: the
    // style sheet, each page in the e-book mode, then the files they use.
    void ExportEbook()
    {
        // The text ends with the opening html tag and its namespace, so the value covers the start
        // of the page up to that tag and not the document type alone.
        conv.DocType = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                       "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
        if (!conv.NoStyle)
            conv.WriteStyleSheet();
        // Page files are both named and written with mode 3. Each WritePage call adds the objects
        // it used to the one shared list, so the list is complete only after the last page.
        for (int32_t index : b.Exported()) {
            auto* page = dynamic_cast<TNXHtesto*>(b.book.FindObject(0, index));
            // The stream lives for one pass of the loop, so each page file is closed before the
            // next begins and before the package writer looks for it.
            TFileStream file(conv.ExportPath() + conv.ObjectFileName(page, 3), TFileStream::fmCreate);
            conv.WritePage(*page, file, 3, &files, nullptr);
        }
        // Must come after the page loop, which fills the list. These files are named with mode 2,
        // unlike the pages.
        for (TNXHoggetto* object : files)
            object->SaveDataToFile(conv.ExportPath() + conv.ObjectFileName(object, 2));
    }

    THelpBook b;
    TNXHtoHtml conv;
    QString folder;
    // Filled by ExportEbook() and then passed to WriteOpfPackage() for the manifest. Calling the
    // package writer first would hand it an empty list.
    std::vector<TNXHoggetto*> files;
};

} // namespace

// --- the chapter tree lines -------------------------------------------------------

TEST(ChapterTree, LinesBecomeNodes)
{
    // The input mixes the three line ends: CR LF, a lone LF after "roto" and a lone CR before
    // "ax". Each ends exactly one line, and the one at the very end adds no further node, so five
    // lines give five nodes. Only the first two commas separate fields, which is why the first
    // caption keeps its own comma.
    const std::vector<TChapterNode> nodes =
        ParseChapterTree("a2,-3,Cap\xEDtulo, con coma\r\nroto\na3,x,sin n\xFAmero\rax,7,nivel malo\r\na1\r\n");
    struct TCase {
        // The level is held twice, as written and as a number. For "ax" the text stays "x" while
        // the number falls back to 1.
        std::string levelText;
        int level;
        int32_t id;
        std::string caption;
    };
    // The last line, "a1", has a level but neither id nor caption. It is not treated as broken: it
    // gets id 1 and an empty caption, unlike "roto", which gets the error caption.
    const std::vector<TCase> expected{
        {"2", 2, -3, "Cap\xEDtulo, con coma"},
        {"2", 2, -3, "error decoding nodes"}, // the line before's level and id
        {"3", 3, 1, "sin n\xFAmero"},         // an id that is no number counts as 1
        {"x", 1, 7, "nivel malo"},            // so does a level
        {"1", 1, 1, ""},
    };
    // Must stop the case on a difference, since the loop below uses the same index in both lists.
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].LevelText, expected[i].levelText) << i;
        EXPECT_EQ(nodes[i].Level, expected[i].level) << i;
        EXPECT_EQ(nodes[i].Id, expected[i].id) << i;
        EXPECT_EQ(nodes[i].Caption, expected[i].caption) << i;
    }
    // A broken first line has no line before: it is skipped by every writer.
    EXPECT_EQ(ParseChapterTree("roto\r\n").at(0).Id, TChapterNode::kSkipped);
}

// --- HTML Help ----------------------------------------------------------------

TEST_F(HelpExport, HtmlHelpContentsNestOneListPerLevel)
{
    ExportSite();
    // The left-out page still counts for the nesting. It stands at level 2 after "Tercera", so a
    // list is opened for it and closed again, which gives the empty <ul></ul> pair in the expected
    // text.
    conv.WriteHtmlHelpContents(Path("libro.hhc"), b.Exported());
    // The expected text is made of raw strings joined with short ordinary ones. Escapes such as
    // \xF1 don't work inside a raw string, so each accented byte stands in a piece of its own.
    const std::string hhc = File("libro.hhc");
    EXPECT_FALSE(HasBareLineFeed(hhc));
    // Level 3 back to 1 closes both lists; the page left out of the export
    // is not listed, nor is the skipped node.
    EXPECT_EQ(Lf(hhc), R"(<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">
<html>
  <head>
    <meta name="generator" content="https://tome.example.org/ Tomescribe"/>
    <!-- Sitemap 1.0 -->
  </head>
<body>
  <object type="text/site properties">
    <param name="FrameName" value="right">
    <param name="Window Styles" value="0x800025">
    <param name="comment" value="title:Viaje &#38; &lt;oto)"
                      "\xF1"
                      R"(o 2026">
    <param name="comment" value="base:abc_index.html">
  </object>
  <ul>

      <li><object type="text/sitemap">
            <param name="Name" value="Portada">
            <param name="Local" value="abc_index.html">
          </object>
      <li><object type="text/sitemap">
            <param name="Name" value="Parte &#34;A&#34; &#38; &lt;B&gt;">
          </object>
      <ul>
        <li><object type="text/sitemap">
              <param name="Name" value="Cap)"
                      "\xED"
                      R"(tulo uno &#38; m)"
                      "\xE1"
                      R"(s">
              <param name="Local" value="abc_000001.html">
            </object>
        <ul>
          <li><object type="text/sitemap">
                <param name="Name" value="Segunda &lt;parte&gt;">
                <param name="Local" value="abc_000002.html">
              </object>
        </ul>
      </ul>
      <li><object type="text/sitemap">
            <param name="Name" value="Tercera">
            <param name="Local" value="abc_000003.html">
          </object>
      <ul>
      </ul>
  </ul></body>
</html>

)");

    // Without a tree there is no contents file at all.
    SetTree(b.book, "");
    // The file of the first call has to go first, or the last check would find it and say nothing
    // about the second call.
    QFile::remove(folder + "/libro.hhc");
    conv.WriteHtmlHelpContents(Path("libro.hhc"), b.Exported());
    EXPECT_FALSE(Exists("libro.hhc"));
}

// Every entry has the same form: a first Name for the entry itself, then a Name and a Local for
// each page. An entry for a title therefore shows the title twice, and one whose page was not
// exported has no Local.
TEST_F(HelpExport, HtmlHelpIndexListsKeywordsAndTitles)
{
    ExportSite();
    conv.WriteHtmlHelpIndex(Path("libro.hhk"), b.Exported(), true);
    const std::string hhk = File("libro.hhk");
    EXPECT_FALSE(HasBareLineFeed(hhk));
    // The part before the list is not compared. Keywords come first and titles after them, each
    // group sorted by itself. In plain byte order "Zorro" (Z is 0x5A) would precede "barco" (b is
    // 0x62); here it follows, and "árbol" comes last because its first byte is 0xE1.
    const std::string body = Lf(hhk).substr(Lf(hhk).find("  <UL>"));
    // The keyword on three pages names the three; the keyword of the page
    // left out has its entry without pages; sorting ignores the case of
    // ASCII letters, as the book's other name lists do; the left-out page is
    // among the titles, without a file.
    EXPECT_EQ(body, "  <UL>\n\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"barco\">\n"
                    "\t\t<param name=\"Name\" value=\"Portada\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_index.html\">\n"
                    "\t</OBJECT>\n\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"Zorro\">\n"
                    "\t</OBJECT>\n\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"\xE1rbol &#38; &lt;ra\xEDz&gt;\">\n"
                    "\t\t<param name=\"Name\" value=\"Cap\xEDtulo uno &#38; m\xE1s\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_000001.html\">\n"
                    "\t\t<param name=\"Name\" value=\"Segunda &lt;parte&gt;\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_000002.html\">\n"
                    "\t\t<param name=\"Name\" value=\"Tercera\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_000003.html\">\n"
                    "\t</OBJECT>\n\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"Cap\xEDtulo uno &#38; m\xE1s\">\n"
                    "\t\t<param name=\"Name\" value=\"Cap\xEDtulo uno &#38; m\xE1s\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_000001.html\">\n"
                    "\t</OBJECT>\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"Fuera\">\n"
                    "\t\t<param name=\"Name\" value=\"Fuera\">\n"
                    "\t</OBJECT>\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"Portada\">\n"
                    "\t\t<param name=\"Name\" value=\"Portada\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_index.html\">\n"
                    "\t</OBJECT>\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"Segunda &lt;parte&gt;\">\n"
                    "\t\t<param name=\"Name\" value=\"Segunda &lt;parte&gt;\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_000002.html\">\n"
                    "\t</OBJECT>\n"
                    "\t<LI> <OBJECT type=\"text/sitemap\">\n"
                    "\t\t<param name=\"Name\" value=\"Tercera\">\n"
                    "\t\t<param name=\"Name\" value=\"Tercera\">\n"
                    "\t\t<param name=\"Local\" value=\"abc_000003.html\">\n"
                    "\t</OBJECT>\n"
                    "  </ul></body>\n</html>\n\n");
}

// A twin has the name of its page with a hyphen in place of the underscore. The project lists one
// only if its file is in the folder, so the twin has to be written before the project: page two
// gets a twin line and the other pages don't.
TEST_F(HelpExport, HtmlHelpProjectMapsEveryWrittenPage)
{
    ExportSite();
    // A twin of page two, as a page with a frame set leaves it.
    tometest::writeFile(folder + "/abc-000002.html", "<html><body>twin</body></html>");
    conv.WriteHtmlHelpProject(Path("libro.hhp"), b.Exported());
    // The names of the compiled file, the contents, the index and the log all come from the
    // project's own name: libro.hhp gives libro.chm, libro.hhc, libro.hhk and libroLOGFILE.txt.
    const std::string hhp = File("libro.hhp");
    EXPECT_FALSE(HasBareLineFeed(hhp));
    // A page's number in [MAP] is its index, and a twin's is the index plus 16777216 (2 to the
    // power of 24), so that the two can't meet: 2 for page two and 16777218 for its twin. In
    // [FILES] the twin follows its page, in the other two sections it comes after all the pages.
    EXPECT_EQ(Lf(hhp), "; This help file was created with Tomescribe\n; Tomescribe\n; https://tome.example.org/\n\n"
                       "[OPTIONS]\nAuto Index=Yes\nCompatibility=1.0\nCompiled file=libro.chm\n"
                       "Contents file=libro.hhc\nDefault topic=abc_index.html\nDisplay compile progress=No\n"
                       "Error log file=libroLOGFILE.txt\nFull-text search=Yes\nIndex file=libro.hhk\n"
                       "Language=0x0C0A\nTitle=Viaje & <oto\xF1o> \"2026\"\nBinary TOC=No\nBinary Index=Yes\n"
                       "Default Font=\nCreate CHI file=No\n\n"
                       "[FILES]\nabc_index.html\nabc_000001.html\nabc_000002.html\nabc-000002.html\n"
                       "abc_000003.html\n\n"
                       "[ALIAS]\nabc_index=abc_index.html\nabc_000001=abc_000001.html\n"
                       "abc_000002=abc_000002.html\nabc_000003=abc_000003.html\nabc-000002=abc-000002.html\n\n\n"
                       ";use the Context Identifiers below (the numbers) to call\n"
                       ";a page for Context-Sensitive Help\n[MAP]\n"
                       "#define abc_index 0\n#define abc_000001 1\n#define abc_000002 2\n#define abc_000003 3\n"
                       "#define abc-000002 16777218\n");
}

// The exact texts above show that the files did not change; this case shows that a real compiler
// accepts them together.
TEST_F(HelpExport, ChmcmdCompilesTheProject)
{
    if (!HaveTool("chmcmd"))
        GTEST_SKIP() << "chmcmd is not installed: the HTML Help project was not compiled";
    ExportSite();
    // The three files must share the base name "libro", since the project refers to the contents
    // and the index by names made from its own.
    conv.WriteHtmlHelpContents(Path("libro.hhc"), b.Exported());
    conv.WriteHtmlHelpIndex(Path("libro.hhk"), b.Exported(), true);
    conv.WriteHtmlHelpProject(Path("libro.hhp"), b.Exported());
    QString output;
    // Runs inside the export folder because the project lists its files without a path.
    EXPECT_EQ(RunTool("chmcmd", {"libro.hhp"}, output, folder), 0) << output.toStdString();
    // Stops here if nothing was compiled, as the checks below read that file.
    ASSERT_TRUE(Exists("libro.chm")) << output.toStdString();
    // A CHM file keeps its directory of names uncompressed, so a plain search through the bytes
    // finds the pages it holds.
    const QByteArray chm = tometest::readFile(folder + "/libro.chm");
    for (const char* page : {"/abc_index.html", "/abc_000001.html", "/abc_000002.html", "/abc_000003.html"})
        EXPECT_TRUE(chm.contains(page)) << page;
    // Number 4 is the page left out of the export, which must not slip into the compiled help.
    EXPECT_FALSE(chm.contains("/abc_000004.html"));
}

// --- JavaHelp ------------------------------------------------------------------

TEST_F(HelpExport, JavaHelpFiles)
{
    ExportSite();
    // All four writers are given the path of the set, but only this one writes to it. The others
    // put Map.jhm, Index.xml and TOC.xml, under those fixed names, into the same folder.
    conv.WriteJavaHelpSet(Path("libro.hs"));
    // Unlike the HTML Help index, this one has no entry for "Zorro": items are made for each
    // exported page and its keywords, and that keyword's only page was left out.
    conv.WriteJavaHelpIndex(Path("libro.hs"), b.Exported());
    // Only chapters hold other items here. Page two is at level 3 below page one at level 2, yet
    // its item stands beside that of page one; the level shows in the indent alone. The NCX nests
    // the same two pages.
    conv.WriteJavaHelpToc(Path("libro.hs"), b.Exported());
    conv.WriteJavaHelpMap(Path("libro.hs"), b.Exported());
    // Cuts off the XML declaration and the document type, which end at the first blank line, and
    // compares the rest with plain line feeds.
    auto body = [](const std::string& text) { return Lf(text.substr(text.find("\n\n") + 2)); };
    // Compared without Lf(), so the line ends of this head are part of the check: they are single
    // line feeds, unlike those of the HTML Help files.
    EXPECT_EQ(File("libro.hs").substr(0, File("libro.hs").find("<helpset")),
              "<?xml version='1.0' encoding='UTF-8' ?>\n<!DOCTYPE helpset\n"
              "  PUBLIC \"-//Sun Microsystems Inc.//DTD JavaHelp HelpSet Version 1.0//EN\"\n"
              "         \"http://java.sun.com/products/javahelp/helpset_1_0.dtd\">\n\n");
    // The homeID has to be one of the targets in Map.jhm, where abc_index is found. Quotes stay as
    // they are in the title, which is element text, but become &#34; in the attributes of TOC.xml.
    EXPECT_EQ(body(File("libro.hs")),
              "<helpset version=\"1.0\">\n<title>Viaje &#38; &lt;oto\xC3\xB1o&gt; \"2026\"</title>\n  <maps>\n"
              "    <mapref location=\"Map.jhm\"/>\n    <homeID>abc_index</homeID>\n  </maps>\n  <view>\n"
              "    <name>TOC</name>\n    <label>TOC</label>\n    <type>javax.help.TOCView</type>\n"
              "    <data>TOC.xml</data>\n  </view>\n       <view>\n            <name>Index</name>\n"
              "            <label>Index</label>\n            <type>javax.help.IndexView</type>\n"
              "            <data>Index.xml</data>\n       </view>\n</helpset>\n");
    // Twin before site page, whether the twin was written or not.
    EXPECT_EQ(body(File("Map.jhm")), "<map version=\"1.0\">\n\n"
                                     "  <mapID target=\"abc-index\" url=\"abc-index.html\" />\n"
                                     "  <mapID target=\"abc_index\" url=\"abc_index.html\" />\n"
                                     "  <mapID target=\"abc-000001\" url=\"abc-000001.html\" />\n"
                                     "  <mapID target=\"abc_000001\" url=\"abc_000001.html\" />\n"
                                     "  <mapID target=\"abc-000002\" url=\"abc-000002.html\" />\n"
                                     "  <mapID target=\"abc_000002\" url=\"abc_000002.html\" />\n"
                                     "  <mapID target=\"abc-000003\" url=\"abc-000003.html\" />\n"
                                     "  <mapID target=\"abc_000003\" url=\"abc_000003.html\" />\n"
                                     "</map>\n");
    // One item per page that carries the keyword, in UTF-8.
    EXPECT_EQ(body(File("Index.xml")),
              "<index version=\"1.0\">\n\n"
              "  <indexitem target=\"abc_index\" text=\"barco\"/>\n"
              "  <indexitem target=\"abc_000001\" text=\"\xC3\xA1rbol &#38; &lt;ra\xC3\xADz&gt;\"/>\n"
              "  <indexitem target=\"abc_000002\" text=\"\xC3\xA1rbol &#38; &lt;ra\xC3\xADz&gt;\"/>\n"
              "  <indexitem target=\"abc_000003\" text=\"\xC3\xA1rbol &#38; &lt;ra\xC3\xADz&gt;\"/>\n"
              "</index>\n");
    // The chapter holds the pages below it; the page at level 1 closes it.
    EXPECT_EQ(body(File("TOC.xml")),
              "<toc version=\"1.0\">\n\n"
              "      <tocitem target=\"abc_index\" text=\"Portada\"/>\n"
              "      <tocitem text=\"Parte &#34;A&#34; &#38; &lt;B&gt;\">\n"
              "        <tocitem target=\"abc_000001\" text=\"Cap\xC3\xADtulo uno &#38; m\xC3\xA1s\"/>\n"
              "          <tocitem target=\"abc_000002\" text=\"Segunda &lt;parte&gt;\"/>\n"
              "      </tocitem>\n"
              "      <tocitem target=\"abc_000003\" text=\"Tercera\"/>\n"
              "</toc>\n");
}

// No pages are exported first: the table of contents is written from the book and the export list
// alone.
TEST_F(HelpExport, JavaHelpTocClosesEveryChapter)
{
    // Two sibling chapters, a chapter inside one, and chapters still open
    // at the end.
    const std::string one = THelpBook::Id(b.one), two = THelpBook::Id(b.two);
    // The second line at level 1 closes A before B opens. B1 at level 2 opens inside B and takes
    // page two, and the end of the tree closes B1 and then B, so there are three closing tags for
    // three chapters.
    SetTree(b.book, "a1,-3,A\r\na2," + one + ",uno\r\na1,-3,B\r\na2,-3,B1\r\na3," + two + ",dos\r\n");
    conv.WriteJavaHelpToc(Path("libro.hs"), b.Exported());
    const std::string toc = File("TOC.xml");
    EXPECT_EQ(Lf(toc.substr(toc.find("<toc "))), "<toc version=\"1.0\">\n\n"
                                                 "      <tocitem text=\"A\">\n"
                                                 "        <tocitem target=\"abc_000001\" text=\"Cap\xC3\xADtulo uno &#38; m\xC3\xA1s\"/>\n"
                                                 "      </tocitem>\n"
                                                 "      <tocitem text=\"B\">\n"
                                                 "        <tocitem text=\"B1\">\n"
                                                 "          <tocitem target=\"abc_000002\" text=\"Segunda &lt;parte&gt;\"/>\n"
                                                 "        </tocitem>\n"
                                                 "      </tocitem>\n"
                                                 "</toc>\n");
    // Without a tree there is no "TOC.xml".
    QFile::remove(folder + "/TOC.xml");
    // An empty tree must leave no file, and the one written above was removed so that the check
    // looks at this call only.
    SetTree(b.book, "");
    conv.WriteJavaHelpToc(Path("libro.hs"), b.Exported());
    EXPECT_FALSE(Exists("TOC.xml"));
}

TEST_F(HelpExport, JavaHelpFilesPassXmllint)
{
    if (!HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint is not installed: the JavaHelp set was not checked";
    ExportSite();
    conv.WriteJavaHelpSet(Path("libro.hs"));
    conv.WriteJavaHelpIndex(Path("libro.hs"), b.Exported());
    conv.WriteJavaHelpToc(Path("libro.hs"), b.Exported());
    conv.WriteJavaHelpMap(Path("libro.hs"), b.Exported());
    // The document types are checked only where the catalog holds them.
    QString output;
    // One document type, that of the table of contents, is looked up to decide for all four files.
    // The lookup is not tried without xmlcatalog, since the && stops at the first false.
    const bool dtds = HaveTool("xmlcatalog") &&
                      RunTool("xmlcatalog", {"/etc/xml/catalog", "-//Sun Microsystems Inc.//DTD JavaHelp TOC Version 1.0//EN"},
                          output) == 0;
    for (const char* name : {"libro.hs", "Map.jhm", "Index.xml", "TOC.xml"}) {
        // A new list for each file, because the file name is appended to it below. The option
        // --nonet keeps xmllint from fetching a document type, so only local copies can be used.
        QStringList args{"--noout", "--nonet"};
        if (dtds)
            args << "--valid";
        // xmllint reports namespace errors without failing.
        EXPECT_EQ(RunTool("xmllint", args << folder + "/" + name, output), 0) << name << "\n" << output.toStdString();
        // Needed besides the exit code, as a message may come with code 0.
        EXPECT_TRUE(output.isEmpty()) << name << "\n" << output.toStdString();
    }
    // Tells the reader of the test log that the weaker check was made, as the case passes either
    // way.
    if (!dtds)
        std::printf("[   NOTE   ] the JavaHelp DTDs are not in the XML catalog: checked for well-formedness only\n");
}

// --- OPF package and NCX --------------------------------------------------------

TEST(OpfMediaTypes, ByExtension)
{
    // Upper and lower case count the same in the extension, and a path before the name makes no
    // difference. An unknown extension and a missing one both give application/octet-stream, so
    // every file has some type for the manifest.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"clip.MPEG", "video/mpeg"},   {"photo.png", "image/png"},     {"a/b/foto.JPG", "image/jpeg"},
        {"song.mp3", "audio/mpeg"},    {"film.mp4", "video/mp4"},      {"dibujo.svg", "image/svg+xml"},
        {"estilo.css", "text/css"},    {"raro.xyz", "application/octet-stream"},
        {"sin_extension", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(MediaTypeOf(name), type) << name;
}

// Sets nearly every package option at once, so that a single expected text covers the metadata,
// manifest, spine and guide, and a second one the NCX.
TEST_F(HelpExport, OpfPackageAndNcxFollowTheTree)
{
    conv.StripJS = true;
    // This option and OpfUseToc are both needed for toc.ncx; the next case shows that OpfNcx alone
    // writes none.
    conv.OpfNcx = true;
    conv.OpfUseToc = true;
    conv.OpfIdentifier = "978-84-0000-000-0";
    conv.OpfUid = "BookId";
    conv.OpfLanguage = "es";
    // One "name=value" per line. A code in brackets becomes the role, so "Translator [trl]" gives
    // a contributor with the role trl, and "subject=" with no value gives no element. The last
    // literal is split because "a" is a hexadecimal digit: joined, it would be read as part of the
    // \xF1 escape.
    conv.OpfMetadata = "publisher=Ediciones <Oto\xF1o> & Co\r\nTranslator [trl]=Jos\xE9\r\nsubject=\r\ncoverage=Espa\xF1" "a";
    // Each line gives a reference type and the index of a page. The preface names the page left
    // out of the export, so the expected guide has no line for it.
    conv.OpfGuide = "text=" + std::to_string(b.one->Index()) + "\r\npreface=" + std::to_string(b.outside->Index());
    conv.OpfCoverImage = b.image;
    // This page gets linear="no", and the page after it in the spine an explicit linear="yes"; the
    // other pages carry no such attribute.
    conv.OpfNonLinearPage = b.two;
    // Must run before the package is written: it creates the page files and fills the list passed
    // to the writer.
    ExportEbook();
    // The 1 selects the package marked version="2.0". The same call writes toc.ncx beside the
    // package, so no separate call is made for it.
    conv.WriteOpfPackage(Path("libro.opf"), b.Exported(), 1, files);
    std::string opf = File("libro.opf");
    EXPECT_FALSE(HasBareLineFeed(opf));
    opf = Lf(opf);
    // The 9 is the length of "<dc:date>", which moves the position on to the date itself.
    const size_t date = opf.find("<dc:date>") + 9;
    // The ten characters of a date such as 2026-01-31 give way to a fixed word, so the expected
    // text holds on any day.
    opf.replace(date, 10, "{today}");
    // The cover picture is also a file of a page: it is listed once.
    EXPECT_EQ(opf, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"BookId\">\n"
                   "\t<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
                   "\t\t<dc:identifier id=\"BookId\" opf:scheme=\"ISBN\">978-84-0000-000-0</dc:identifier>\n"
                   "\t\t<dc:title>Viaje &#38; &lt;oto\xC3\xB1o 2026</dc:title>\n"
                   "\t\t<dc:language>es</dc:language>\n"
                   "\t\t<dc:date>{today}</dc:date>\n"
                   "\t\t<dc:rights>(c) 2026 &lt;Ana</dc:rights>\n"
                   "\t\t<dc:creator opf:role=\"aut\" >Ana &#38; Bel\xC3\xA9n</dc:creator>\n"
                   "\t\t<dc:contributor opf:role=\"oth\" >Tomescribe</dc:contributor>\n"
                   "\t\t<dc:publisher>Ediciones &lt;Oto\xC3\xB1o&gt; &#38; Co</dc:publisher>\n"
                   "\t\t<dc:contributor opf:role=\"trl\" >Jos\xC3\xA9</dc:contributor>\n"
                   "\t\t<dc:coverage>Espa\xC3\xB1" "a</dc:coverage>\n"
                   "\t\t<meta name=\"cover\" content=\"cover-image\"/>\n"
                   "\t</metadata>\n\t<manifest>\n"
                   "\t\t<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\" />\n"
                   "\t\t<item href=\"abc_i000000.gif\" id=\"cover-image\" media-type=\"image/gif\"/>\n"
                   "\t\t<item id=\"html-cover-page\" href=\"abc_index.html\" media-type=\"application/xhtml+xml\"/>\n"
                   "\t\t<item id=\"page1\" href=\"abc_000001.html\" media-type=\"application/xhtml+xml\"/>\n"
                   "\t\t<item id=\"page2\" href=\"abc_000002.html\" media-type=\"application/xhtml+xml\"/>\n"
                   "\t\t<item id=\"contents\" href=\"abc_000003.html\" media-type=\"application/xhtml+xml\"/>\n"
                   "\n\n\t\t<item id=\"css\" href=\"abc_style.css\" media-type=\"text/css\"/>\n"
                   "\t</manifest>\n"
                   "\t<spine toc=\"ncx\">\n"
                   "\t\t<itemref idref=\"html-cover-page\" />\n"
                   "\t\t\t<itemref idref=\"page1\" />\n"
                   "\t\t\t\t<itemref idref=\"page2\" linear=\"no\" />\n"
                   "\t\t<itemref idref=\"contents\" linear=\"yes\" />\n"
                   "\t</spine>\n"
                   "\t<guide>\n"
                   "\t\t<reference type=\"cover\" title=\"Cover\" href=\"abc_index.html\"/>\n"
                   "\t\t<reference type=\"toc\" title=\"TOC\" href=\"abc_000003.html\"/>\n"
                   "\t\t<reference type=\"text\" title=\"Cap\xC3\xADtulo uno &#38; m\xC3\xA1s\" href=\"abc_000001.html\"/>\n"
                   "\t</guide>\n</package>\n");
    // The chapter heading has no page and gets no navPoint, so page one stands at the outermost
    // place although its level is 2. The playOrder numbers run from 1 to 4 through the pages as
    // they come in the tree, and dtb:uid repeats the identifier of the package.
    const std::string ncx = File("toc.ncx");
    EXPECT_FALSE(HasBareLineFeed(ncx));
    // The page at level 3 sits inside the one at level 2; the page at
    // level 1 closes both.
    EXPECT_EQ(Lf(ncx), "<?xml version=\"1.0\"?>\n<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\"\n"
                       "   \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n\n"
                       "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n\n<head>\n"
                       "\t<meta name=\"dtb:uid\" content=\"978-84-0000-000-0\"/>\n"
                       "\t<meta name=\"dtb:depth\" content=\"2\"/>\n"
                       "\t<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
                       "\t<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n"
                       "<docTitle>\n\t<text>Viaje &#38; &lt;oto\xC3\xB1o 2026</text>\n</docTitle>\n\n<navMap>\n"
                       "\t\t<navPoint id=\"navPoint-1\" playOrder=\"1\">\n\t\t<navLabel>\n\t\t\t<text>Portada</text>\n"
                       "\t\t</navLabel>\n\t\t<content src=\"abc_index.html\"/>\n"
                       "\t\t</navPoint>\n"
                       "\n\t\t\t<navPoint id=\"navPoint-2\" playOrder=\"2\">\n\t\t\t<navLabel>\n"
                       "\t\t\t\t<text>Cap\xC3\xADtulo uno &#38; m\xC3\xA1s</text>\n"
                       "\t\t\t</navLabel>\n\t\t\t<content src=\"abc_000001.html\"/>\n"
                       "\n\t\t\t\t<navPoint id=\"navPoint-3\" playOrder=\"3\">\n\t\t\t\t<navLabel>\n"
                       "\t\t\t\t\t<text>Segunda &lt;parte&gt;</text>\n"
                       "\t\t\t\t</navLabel>\n\t\t\t\t<content src=\"abc_000002.html\"/>\n"
                       "\t\t\t\t</navPoint>\n"
                       "\t\t\t</navPoint>\n"
                       "\n\t\t<navPoint id=\"navPoint-4\" playOrder=\"4\">\n\t\t<navLabel>\n\t\t\t<text>Tercera</text>\n"
                       "\t\t</navLabel>\n\t\t<content src=\"abc_000003.html\"/>\n"
                       "\t\t</navPoint>\n"
                       "\n</navMap>\n</ncx>");
}

// Covers the package in its plainest form, and what becomes of a page whose file is gone by the
// time the package is written.
TEST_F(HelpExport, OpfSpineWithoutTheTree)
{
    // OpfNcx alone: no "toc.ncx", no item, no toc attribute; the spine
    // follows the export order.
    conv.OpfNcx = true;
    // With the cover marked, linear="yes" moves to page one, the next in the spine.
    conv.OpfNonLinearPage = b.cover;
    ExportEbook();
    // Has to stand between the export, which creates the file, and the package writer, which looks
    // for it.
    QFile::remove(folder + "/abc_000003.html"); // a page whose file is missing
    conv.WriteOpfPackage(Path("libro.opf"), b.Exported(), 1, files);
    const std::string opf = Lf(File("libro.opf"));
    EXPECT_FALSE(Exists("toc.ncx"));
    // Searching the whole package covers the manifest item, its media type and the spine attribute
    // at once.
    EXPECT_EQ(opf.find("ncx"), std::string::npos) << opf;
    // The closing bracket is part of the search text, so a spine tag with any attribute would not
    // be found.
    const size_t from = opf.find("\t<spine>");
    ASSERT_NE(from, std::string::npos) << opf;
    // Without the tree all the lines have the same indent, whatever the levels in the chapter
    // tree.
    EXPECT_EQ(opf.substr(from, opf.find("\t<guide>") - from),
              "\t<spine>\n"
              "\t\t<itemref idref=\"html-cover-page\" linear=\"no\" />\n"
              "\t\t<itemref idref=\"page1\" linear=\"yes\" />\n"
              "\t\t<itemref idref=\"page2\" />\n"
              "\n\t</spine>\n");
    // The missing page is also the summary page, so this covers the guide's "toc" reference along
    // with the manifest.
    EXPECT_EQ(opf.find("abc_000003.html"), std::string::npos);
}

// Checks only that both files can be parsed, not their exact text. The metadata has &, <, > and
// quotes in it, which would break the XML if they were written as they are.
TEST_F(HelpExport, OpfVersionZeroIsWellFormed)
{
    if (!HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint is not installed: the package was not checked";
    conv.OpfNcx = true;
    conv.OpfUseToc = true;
    conv.OpfMetadata = "Illustrator [ill]=Eva & <Luz>\r\ndescription=Un \"viaje\"";
    ExportEbook();
    // The 0 asks for the other form of the package, where the cases above pass 1.
    conv.WriteOpfPackage(Path("libro.opf"), b.Exported(), 0, files);
    QString output;
    for (const char* name : {"libro.opf", "toc.ncx"}) {
        // xmllint reports namespace errors, an undeclared prefix among them,
        // without failing.
        EXPECT_EQ(RunTool("xmllint", {"--noout", "--nonet", folder + "/" + name}, output), 0)
            << name << "\n" << output.toStdString() << File(name);
        // An undeclared namespace prefix would leave the exit code at 0 and show only in this
        // output.
        EXPECT_TRUE(output.isEmpty()) << name << "\n" << output.toStdString() << File(name);
    }
}

// The e-book as a reader gets it: the pages in the e-book mode with the
// options a strict package needs, the OPF 2.0 package with its NCX, zipped
// with the mimetype first and stored; epubcheck finds no error.
TEST_F(HelpExport, EpubPassesEpubcheck)
{
    // Both epubcheck and zip are needed, the one to check the book and the other to pack it.
    if (!exportfixture::HaveEpubcheck())
        GTEST_SKIP() << "epubcheck or zip is not installed: the e-book was not checked";
    conv.StrictEpub = true;
    conv.StripJS = true;
    conv.OpfNcx = true;
    conv.OpfUseToc = true;
    conv.OpfIdentifier = "urn:isbn:9788400000000";
    conv.OpfLanguage = "es";
    conv.OpfCoverImage = b.image;
    conv.OpfGuide = "text=" + std::to_string(b.one->Index());
    // A table and a web link in the pages too.
    TNXHoggetto* table = b.book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& t = table->Rec();
    // One row and two columns, with a width of 80 given in percent and no background picture (-1).
    t.Set(RecTable::Rows, 1);
    t.Set(RecTable::Columns, 2);
    t.Set(RecTable::Border, 1);
    t.Set(RecTable::CellPadding, 2);
    t.Set(RecTable::WidthInPercent, 1);
    t.Set(RecTable::WidthPercent, 80);
    t.Set(RecTable::Alignment, 1);
    t.Set(RecTable::Background, -1);
    // The kinds are stored as one byte per column, so the second column is at offset + 1, unlike
    // the 32-bit keyword slots with their step of 4.
    t.SetByteAt(RecTable::ColumnKinds.offset, 2);
    t.SetByteAt(RecTable::ColumnKinds.offset + 1, 2);
    table->SetAttrStream(nullptr);
    TNXHoggetto* web = b.book.NewObject(TOggettiHel::internetLink);
    // The address has an & in it, which has to be escaped in the link for the page to be valid
    // XHTML.
    web->SetName("http://example.org/?a=1&b=2");
    // Replaces the text of page two. It brings in an aligned paragraph, the table with its two
    // cells, the web link and bold type, markup that the book's short texts don't have.
    SetText(b.two, "<Z S0 A1 >Tabla:<Z S0 >" + Ref(table) + "<Z S0 >A &amp; B<T><Z S0 ><Y g1 >C<T>"
                   "<Z S0 >La " + Ref(web) + "web<%> y <Y y1 >negrita<Y y0 >.");
    ExportEbook();
    conv.WriteOpfPackage(Path("libro.opf"), b.Exported(), 1, files);

    // Lies one level above the export folder, so that packing the folder can't take in the archive
    // itself.
    const QString epub = folder + "/../libro.epub";
    QString output;
    // Stops the case if the archive could not be made, as there would be nothing to check.
    ASSERT_TRUE(exportfixture::ZipAsEpub(folder, "libro.opf", epub, output)) << output.toStdString();
    const int rc = exportfixture::RunEpubcheck(epub, output);
    EXPECT_EQ(rc, 0) << output.toStdString() << "\n" << File("libro.opf") << "\n" << File("toc.ncx");
    // Looks at the report as well as at the exit code, so a line marked ERROR fails the case even
    // if the code is 0.
    EXPECT_FALSE(output.contains("ERROR")) << output.toStdString();
}

} // namespace helpExportTest
