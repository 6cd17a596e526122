// The HTML site writer and the page body writer: file names, whole sites
// checked file by file against golden copies and by outside checkers,
// escaping of book values, names that would leave the export folder, the
// e-book mode in UTF-8, and the paragraph writer's formatting.
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoHtml_body.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uHtmlEntity.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "HtmlFixtureBooks.h"
#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <map>

namespace htmlExportTest {

using namespace htmlfixtures;

namespace {

// Keys are paths relative to the folder, so a scratch folder and its golden copy can be compared.
// The map keeps them sorted, which makes two listings of the same files equal whatever order the
// iterator returns them in. Files in subfolders such as images/ are included.
std::map<QString, QByteArray> ReadFolder(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes = tometest::readFile(path);
        // Parts of the bytes depend on the build and on where the program lives. Both become fixed
        // placeholders, so a golden copy stays valid when the version or the program folder
        // changes.
        bytes.replace(QByteArray("<!-- ver") + ProgramVersionText().c_str(), "<!-- ver{version}");
        // The search page names the template it did not find.
        bytes.replace(QByteArray::fromStdString(platform::programFolder()), "{program}/");
        files[QDir(folder).relativeFilePath(path)] = bytes;
    }
    return files;
}

// Compares an exported folder with its golden copy file by file;
// TOME_UPDATE_GOLDEN=1 writes the golden copy instead.
void ExpectGoldenSite(const QString& folder, const QString& name)
{
    // With the variable set nothing is compared. The golden folder is removed first, so files the
    // export no longer writes disappear from it too, and what gets stored already carries the
    // placeholders put in by ReadFolder.
    const QString golden = QString(TOME_CONVERT_GOLDEN) + "/" + name;
    const auto actual = ReadFolder(folder);
    if (qEnvironmentVariableIsSet("TOME_UPDATE_GOLDEN")) {
        QDir(golden).removeRecursively();
        for (const auto& [file, bytes] : actual)
            tometest::writeFile(golden + "/" + file, bytes);
        return;
    }
    // The golden copy goes through the same reader. Its placeholders do not match the text being
    // replaced, so they come through unchanged.
    const auto expected = ReadFolder(golden);
    // Comparing the lists of names first makes a missing or an extra file show up by name, not as
    // a difference in content.
    std::vector<std::string> actualNames, expectedNames;
    for (const auto& e : actual)
        actualNames.push_back(e.first.toStdString());
    for (const auto& e : expected)
        expectedNames.push_back(e.first.toStdString());
    // This has to be an ASSERT: actual.at() below throws for a file that was not exported. It
    // leaves only this helper, so the calling test goes on with its own checks.
    ASSERT_EQ(actualNames, expectedNames);
    for (const auto& [file, bytes] : expected)
        EXPECT_EQ(actual.at(file).toStdString(), bytes.toStdString()) << file.toStdString();
}

// Runs a checker on a file: its exit code and what it printed.
int RunChecker(const QString& program, const QStringList& args, QString& output)
{
    // Checkers such as tidy and xmllint report on the error channel, so the channels are merged to
    // get their messages into output. A program that does not start, or runs longer than 60
    // seconds, gives -1 and leaves output as it was. The QProcess destructor ends a process that
    // is still running.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return -1;
    output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

std::string ReadText(const QString& path)
{
    return tometest::readFile(path).toStdString();
}

// Sets up one converter, linked to one book and writing into a scratch folder. The book starts
// without content, so a test fills it with a fixture or with NewBook() before it writes. Tests
// that need several books link their own and must link the next one before using conv again.
class HtmlExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This setting is not a member of conv, so a new fixture object does not reset it. Setting
        // it here keeps a value left by another test from changing the expected output.
        SetKeepUpperChars(false);
        folder = tometest::newScratchSubdir("site");
        conv.SetLinkedNXHset(&book);
        conv.SetExportPath(folder.toStdString());
    }
    // The name is taken as UTF-8, so an accented file name is spelled with its UTF-8 bytes here,
    // although the page text refers to it in the book's character set.
    std::string Page(const std::string& name) { return ReadText(folder + "/" + QString::fromStdString(name)); }
    // Writes a single page into memory, with no file involved. Mode 0 is the site page and mode 3
    // the e-book page. The lists files and twins are not cleared between calls, so what they
    // collect adds up over a test.
    std::string Write(TNXHtesto& page, int mode)
    {
        TMemoryStream s;
        conv.WritePage(page, s, mode, &files, &twins);
        return s.Bytes();
    }
    // The body text of a one-page markup, between the base tag and the end.
    std::string Body(const std::string& markup, int mode = 0)
    {
        // The markup replaces the text of page 0, so the book must already have that page. The
        // change stays in the book: a later Write or Body in the same test starts from it.
        TNXHtesto* page = dynamic_cast<TNXHtesto*>(book.FindObject(0, 0));
        SetText(page, markup);
        const std::string html = Write(*page, mode);
        // An e-book page has no base tag, so its body starts right after the body tag. In other
        // modes the text searched for includes the first "<div", to be sure that the paragraph
        // directly follows the base tag.
        const std::string from = mode == 3 ? "<body>\n" : "<base target=\"_top\"/>\n<div";
        size_t at = html.find(from, html.find("<body"));
        // The 4 is the length of "<div": outside mode 3 the position steps back over it, so the
        // returned text starts with the first paragraph's own tag.
        at = mode == 3 ? at + from.size() : at + from.size() - 4;
        return html.substr(at, html.rfind("\n</body>") - at);
    }

    // The book is declared before the converter that is linked to it. Members are destroyed in
    // reverse order, so the converter goes first and its linked book is still there at that
    // moment.
    TNXHset book;
    TNXHtoHtml conv;
    QString folder;
    std::vector<TNXHoggetto*> files, twins;
};

} // namespace

namespace {

// The pages of an exported folder (".htm" and ".html").
QStringList PagesOf(const QString& folder)
{
    // Looks at the top level only, so an images folder is left out. Redirect pages and the search
    // page match the filter as well, so callers that expect only book pages have to allow for
    // them.
    return QDir(folder).entryList({"*.htm", "*.html"}, QDir::Files);
}

} // namespace

TEST_F(HtmlExport, ObjectFileNames)
{
    book.NewBook();
    book.Header().Set(BookHdr::CoverAsIndex, 0);
    book.SetExpPrefix("abc");
    std::vector<TNXHtesto*> pages;
    // Eleven pages are needed to reach index 10, the first whose number shows that names use
    // lower-case hexadecimal: 10 becomes 00000a, padded to six digits.
    for (int i = 0; i <= 10; ++i)
        pages.push_back(NewPage(book, "p", "<Z S0 >"));
    book.Header().Set(BookHdr::CoverPage, 0);
    // The second argument picks the kind of name. 0 is the site page, with "_" after the prefix,
    // and 1 its twin, with "-", so both can lie in one folder. The cover has "index" in place of
    // its number.
    EXPECT_EQ(conv.ObjectFileName(pages[10], 0), "abc_00000a.html");
    EXPECT_EQ(conv.ObjectFileName(pages[10], 1), "abc-00000a.html");
    EXPECT_EQ(conv.ObjectFileName(pages[0], 0), "abc_index.html");
    EXPECT_EQ(conv.ObjectFileName(pages[0], 1), "abc-index.html");
    // ExpTipoExt chooses the extension, 0 for ".htm" and 1 for ".html". Kind 3, the e-book page,
    // is named like the site page.
    conv.ExpTipoExt = 0;
    EXPECT_EQ(conv.ObjectFileName(pages[10], 3), "abc_00000a.htm");
    conv.ExpTipoExt = 1;

    // Aliases name the site page only with the alias option; never the twin.
    pages[3]->Rec().Set(RecPage::HtmlRedirect, "mi p\xE1gina?.html");
    EXPECT_EQ(conv.ObjectFileName(pages[3], 0), "abc_000003.html");
    conv.ExpOrigHtml = true;
    // The blank and the question mark each become "_", while the accented byte stays as it is in
    // the book's character set.
    EXPECT_EQ(conv.ObjectFileName(pages[3], 0), "mi_p\xE1gina_.html");
    EXPECT_EQ(conv.ObjectFileName(pages[3], 1), "abc-000003.html");
    conv.ExpOrigHtml = false;

    // The custom index names the cover page, also when it is an alias.
    book.Header().Set(BookHdr::CoverAsIndex, 1);
    book.GetPropertiesObject()->SetProperty("index", "portada.htm");
    EXPECT_EQ(conv.ObjectFileName(pages[0], 0), "portada.htm");
    EXPECT_EQ(conv.ObjectFileName(pages[0], 1), "abc-index.html");

    // Pictures and files, in the images folder or beside the pages.
    TNXHoggetto* image = nullptr;
    // Objects are numbered by type, so the third image has index 2 although eleven pages exist.
    // The letter "i" in the name keeps image numbers apart from page numbers.
    for (int i = 0; i < 3; ++i)
        image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, "Photo.JPG");
    // A generated name takes only the extension from the stored name and puts it in lower case, so
    // "Photo.JPG" gives ".jpg". With ExpOrigName below, the stored name is kept with its capitals.
    EXPECT_EQ(conv.ObjectFileName(image, 2), "abc_i000002.jpg");
    conv.ExpSepImage = true;
    EXPECT_EQ(conv.ObjectFileName(image, 2), "images/abc_i000002.jpg");
    conv.ExpOrigName = true;
    EXPECT_EQ(conv.ObjectFileName(image, 2), "images/Photo.JPG");
    conv.ExpOrigName = false;
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    // The picture is number 0 of its type but refers to image 2. Equal names therefore show that
    // the name comes from the main image and not from the picture's own index.
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    EXPECT_EQ(conv.ObjectFileName(picture, 0), conv.ObjectFileName(image, 0));

    TNXHoggetto* file = book.NewObject(TOggettiHel::genLink);
    // The folder is still "images/" because ExpSepImage stays on. ExpOrigName is off again, yet
    // the .mov and .class files keep their stored names, while the .zip gets a generated one with
    // a lower-case extension.
    const std::vector<std::pair<std::string, std::string>> fileCases = {
        {"Datos.ZIP", "images/abc_g000000.zip"},
        {"video.mov", "images/video.mov"},
        {"Applet.class", "images/Applet.class"},
    };
    for (const auto& [stored, expected] : fileCases) {
        file->Rec().Set(RecFile::FileName, stored);
        EXPECT_EQ(conv.ObjectFileName(file, 2), expected) << stored;
    }

    TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
    link->SetName("http://x.org/?a=1&b=2");
    // A link's name is its address. It comes back ready for use in an attribute, with "&" written
    // as "&#38;".
    EXPECT_EQ(conv.ObjectFileName(link, 0), "http://x.org/?a=1&#38;b=2");
    // An object that has no file gives an empty name, and so does a null pointer, so a caller can
    // ask without checking first.
    EXPECT_EQ(conv.ObjectFileName(book.NewObject(TOggettiHel::keyword), 0), "");
    EXPECT_EQ(conv.ObjectFileName(nullptr, 0), "");
}

TEST_F(HtmlExport, NamesFromBookContentStayInTheExportFolder)
{
    book.NewBook();
    book.SetExpPrefix("abc");
    TNXHtesto* cover = NewPage(book, "p", "<Z S0 >x");
    TNXHtesto* other = NewPage(book, "q", "<Z S0 >y");
    book.Header().Set(BookHdr::CoverPage, cover->Index());
    book.Header().Set(BookHdr::CoverAsIndex, 1);
    // The values try the different ways to name another folder: "/" in the index and the image
    // name, "\" and a drive colon in the alias.
    book.GetPropertiesObject()->SetProperty("index", "../../fuera.html");
    other->Rec().Set(RecPage::HtmlRedirect, "..\\..\\c:\\win.ini");
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, "../../../etc/evil.gif");
    conv.ExpOrigName = true;

    const std::vector<std::pair<const TNXHoggetto*, int>> objects = {{cover, 0}, {other, 0}, {image, 2}};
    for (const auto& [object, variant] : objects) {
        const std::string name = conv.ObjectFileName(object, variant);
        // The name ".." has no separator in it, so the three searches below would not notice it.
        // That is why it is compared on its own.
        EXPECT_NE(name, "..");
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
        EXPECT_EQ(name.find(':'), std::string::npos) << name;
    }
    // A name that is only ".." has its dots replaced, and a control byte becomes "_". The literal
    // "a\x01" "b" is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(SafeExportName(".."), "__");
    EXPECT_EQ(SafeExportName("a\x01" "b"), "a_b");

    // A whole export writes nothing outside its folder.
    const QString outside = QFileInfo(folder).absolutePath();
    const QStringList before = QDir(outside).entryList(QDir::Files);
    // With this option the alias of the second page becomes its file name, so the export also has
    // to create a file from the value with backslashes and a colon.
    conv.ExpOrigHtml = true;
    conv.ExportPages(AllPages(book));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), before);
    // Each "/" of "../../fuera.html" has become "_". The dots stay, because without a separator
    // they are part of an ordinary file name.
    EXPECT_TRUE(QFile::exists(folder + "/.._.._fuera.html"));
}

TEST_F(HtmlExport, FirstBookSite)
{
    MakeFirstBook(book);
    std::vector<std::pair<int, int>> progress;
    // Records pairs of phase and page. The fixture book gives two pages in phase 1, and since no
    // twin is written there is no call with phase 2.
    conv.OnExpProgress = [&](QObject*, int pag, int, int phase) { progress.push_back({phase, pag}); };
    conv.ExportPages(AllPages(book));
    ExpectGoldenSite(folder, "first");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));

    // The marker names the book by its file name alone.
    const std::string cover = Page("abc_index.html");
    EXPECT_NE(cover.find("<!-- pagVorta=\"0;Mi libro.nxh\" -->"), std::string::npos);
    EXPECT_EQ(cover.find("/home/autora"), std::string::npos);
    // The alias gets a redirect page to the site page.
    // File names are UTF-8 on the disk; the page refers to them in its own
    // character set.
    const std::string redirect = Page("otra_p\xC3\xA1gina.html");
    EXPECT_NE(redirect.find("<!-- pagVorta=\"1;Mi libro.nxh\" REDIR -->"), std::string::npos);
    EXPECT_NE(redirect.find("URL=abc_000001.html"), std::string::npos);
}

TEST_F(HtmlExport, ThePageMarkerReadsBackWhatTheWriterWrote)
{
    MakeFirstBook(book);
    conv.ExportPages(AllPages(book));
    // -2 is a value this test never expects, so an output that the reader left untouched would be
    // noticed.
    int32_t page = -2;
    std::string bookFile;
    ASSERT_TRUE(TNXHtoHtml::ReadPageMarker((folder + "/abc_index.html").toStdString(), page, bookFile));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(bookFile, "Mi libro.nxh");
    ASSERT_TRUE(TNXHtoHtml::ReadPageMarker((folder + "/otra_p\xC3\xA1gina.html").toStdString(), page, bookFile));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(bookFile, "Mi libro.nxh");

    struct Case {
        const char* what;
        std::string text;
        bool found;
        int32_t page;
        std::string book;
    } cases[] = {
        {"the older form", "<html>\n<!--pageVorta=\"7;viejo.NXH\" -->\n", true, 7, "viejo.NXH"},
        {"a page that is no number", "<!-- pagVorta=\"x;b.nxh\" -->\n", true, 0, "b.nxh"},
        {"a book that is no book file", "<!-- pagVorta=\"3;b.htm\" -->\n", true, 3, ""},
        {"an older marker with a Windows path", "<!--pageVorta=\"4;C:\\Libros\\Viejo.nxh\" -->\n", true, 4,
         "Viejo.nxh"},
        {"an older marker with a path", "<!-- pagVorta=\"5;/home/ana/libros/otro.nxh\" -->\n", true, 5, "otro.nxh"},
        {"no marker", "<html><body>hola</body></html>\n", false, -1, ""},
        {"a marker after the first 100 lines", std::string(100, '\n') + "<!-- pagVorta=\"2;b.nxh\" -->\n", false, -1,
         ""},
    };
    // One file is overwritten for each case, and page and bookFile carry over from the case
    // before. The "no marker" cases therefore also show that a failed read resets both, to -1 and
    // to the empty string.
    for (const Case& c : cases) {
        const QString file = folder + "/marcador.htm";
        tometest::writeFile(file, QByteArray::fromStdString(c.text));
        EXPECT_EQ(TNXHtoHtml::ReadPageMarker(file.toStdString(), page, bookFile), c.found) << c.what;
        EXPECT_EQ(page, c.page) << c.what;
        EXPECT_EQ(bookFile, c.book) << c.what;
    }
    EXPECT_FALSE(TNXHtoHtml::ReadPageMarker((folder + "/no-existe.htm").toStdString(), page, bookFile));
    EXPECT_EQ(page, -1);
}

TEST_F(HtmlExport, SecondBookSite)
{
    MakeSecondBook(book);
    conv.WatermarkText = "<p>Copia de prueba</p>";
    // Only page 0 is exported, so the golden folder holds what that one page brings with it, not
    // the whole book.
    conv.ExportPages({0});
    ExpectGoldenSite(folder, "second");
}

TEST_F(HtmlExport, ExportedPagesPassTidy)
{
    if (QStandardPaths::findExecutable("tidy").isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    for (auto make : {MakeFirstBook, MakeSecondBook}) {
        // The book lives for one round of the loop only, while the converter stays linked to it.
        // The next book must be linked before the converter is used again, as is done at the start
        // of each round and for the third book after the loop.
        TNXHset one;
        make(one);
        conv.SetLinkedNXHset(&one);
        // The cache is cleared with each change of book, so that a prefix kept for the former book
        // cannot get into the file names of the next.
        conv.ExportPrefixCache.clear();
        conv.ExportPages(AllPages(one));
    }
    int checked = 0;
    conv.ExpTipoExt = 0; // the third book's pages are ".htm"
    TNXHset third;
    MakeThirdBook(third);
    conv.SetLinkedNXHset(&third);
    conv.ExportPrefixCache.clear();
    conv.ExportPages(AllPages(third));
    for (const QString& name : PagesOf(folder)) {
        QString output;
        // tidy exits with 1 when it has only warnings and with 2 when it has errors, so warnings
        // are accepted here.
        const int code = RunChecker("tidy", {"-errors", "-q", folder + "/" + name}, output);
        EXPECT_LT(code, 2) << name.toStdString() << "\n" << output.toStdString();
        EXPECT_FALSE(output.contains("Error:")) << name.toStdString() << "\n" << output.toStdString();
        ++checked;
    }
    // The loop passes without a single check if the folder is empty, so a minimum number of pages
    // is required.
    EXPECT_GE(checked, 9);
}

TEST_F(HtmlExport, EbookPagesAreWellFormedUtf8)
{
    const bool haveXmllint = !QStandardPaths::findExecutable("xmllint").isEmpty();
    // The default document type is replaced by an XML declaration, the XHTML 1.1 type and a root
    // element with its namespace, as an XML parser such as xmllint expects of an XHTML page.
    conv.DocType = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                   "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    int page = 0;
    for (auto make : {MakeFirstBook, MakeSecondBook}) {
        TNXHset one;
        make(one);
        // Values with every character that needs care in a tag or in text.
        one.Header().Set(BookHdr::Author, "\xC1ngel <\"&\x01'> \x80");
        conv.SetLinkedNXHset(&one);
        conv.ExportPrefixCache.clear();
        for (int32_t index : AllPages(one)) {
            auto* p = dynamic_cast<TNXHtesto*>(one.FindObject(0, index));
            TMemoryStream s;
            conv.WritePage(*p, s, 3, &files, nullptr);
            const std::string html = s.Bytes();
            // Decoding puts a replacement character where bytes are not UTF-8, so the text comes
            // back different from the original if the page holds one such sequence.
            EXPECT_TRUE(QString::fromUtf8(html).toUtf8().toStdString() == html) << "not UTF-8: " << html;
            EXPECT_EQ(html.find("<base"), std::string::npos);
            EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
            // Traces the author value through the writer: byte C1 becomes the UTF-8 pair C3 81,
            // the markup characters and the double quote become references, the single quote
            // stays, the control byte 01 is dropped, and byte 80 becomes the euro sign, E2 82 AC.
            EXPECT_NE(html.find("\xC3\x81ngel &lt;&#34;&#38;'&gt; \xE2\x82\xAC"), std::string::npos) << html;
            // The counter runs on from the first book to the second, so pages with the same index
            // in both books do not overwrite each other.
            const QString path = folder + QString("/ebook%1.xhtml").arg(page++);
            tometest::writeFile(path, QByteArray::fromStdString(html));
            if (haveXmllint) {
                QString output;
                EXPECT_EQ(RunChecker("xmllint", {"--noout", path}, output), 0) << output.toStdString() << html;
            }
        }
    }
    EXPECT_GE(page, 5);
    // The skip comes last on purpose: the checks above that need no outside program run on
    // machines without xmllint too.
    if (!haveXmllint)
        GTEST_SKIP() << "xmllint is not installed";
}

TEST_F(HtmlExport, HeadValuesAreEscapedForTheirPlace)
{
    MakeFirstBook(book);
    auto* cover = dynamic_cast<TNXHtesto*>(book.FindObject(0, 0));
    // Renaming the keyword changes what the cover's keywords tag must show, because that tag is
    // built from the keyword objects when the page is written.
    TNXHoggetto* k = book.FindObject(T(TOggettiHel::keyword), 0);
    k->SetName("a\"b<c>&d");
    const std::string html = Write(*cover, 0);
    EXPECT_NE(html.find("<title>Portada &#38; &lt;inicio&gt;\n</title>"), std::string::npos);
    // A comma follows each keyword, the last one included. The quote has to be a reference here,
    // or it would end the content attribute early.
    EXPECT_NE(html.find("<meta name=\"keywords\" content=\"a&#34;b&lt;c&gt;&#38;d,dos,\"/>"), std::string::npos);
    EXPECT_NE(html.find("<meta name=\"author\" content=\"Ana &#34;la autora&#34; &lt;ana@example.org&gt;\"/>"),
              std::string::npos);
    EXPECT_NE(html.find("<meta name=\"title\" content=\"Portada &#38; &lt;inicio&gt;\"/>"), std::string::npos);
    EXPECT_NE(html.find("href=\"http://example.org/?a=1&#38;b=&#34;2&#34;\""), std::string::npos);
    // The brace prefix of a title is not shown.
    auto* second = dynamic_cast<TNXHtesto*>(book.FindObject(0, 1));
    EXPECT_NE(Write(*second, 0).find("<title>Segunda\n</title>"), std::string::npos);
    // Without the keywords option no keywords tag is written.
    conv.ExpMetaKey = false;
    conv.ExpMetaTitle = false;
    // The options are read while a page is being written, so the same page written again shows
    // their effect.
    const std::string plain = Write(*cover, 0);
    EXPECT_EQ(plain.find("name=\"keywords\""), std::string::npos);
    EXPECT_EQ(plain.find("name=\"title\""), std::string::npos);
}

TEST_F(HtmlExport, ParagraphWriter)
{
    MakeFirstBook(book);
    // The tags used in the cases: Z opens a paragraph, with S for the style index, A for the
    // alignment and M for the unit. Y changes the run format, where y adds 1 for bold and 2 for
    // italic, so y3 is both and y0 neither. In "<$00000001>" the first two digits are the object
    // type and the other six its index, here page 1.
    struct Case {
        const char* markup;
        const char* body;
    };
    // The unit key changes how a value is written: with M5 the indent of -10 comes out as -10px,
    // while with M1 the line height of 38 comes out as 10mm. Closing tags always nest, so a format
    // that must outlive an outer one is closed and opened again.
    const Case cases[] = {
        // An empty paragraph still closes with a blank.
        {"<Z S0 >", "<div class=\"s0\">\n&#160;</div>\r\n"},
        // A run of blanks keeps its first one.
        {"<Z S0 >a   b", "<div class=\"s0\">\na &nbsp;&nbsp;b&#160;</div>\r\n"},
        // Alignment as attribute and style, class by style index.
        {"<Z S3 A2 >x", "<div align=\"center\" class=\"s3\" style=\"text-align: center;\">\n<!lisnum>1. <!/lisnum>x&#160;</li></div>\r\n"},
        // Numbering counts and restarts after other paragraphs.
        {"<Z S3 >a<Z S3 >b<Z S0 >c<Z S3 >d",
         "<div class=\"s3\">\n<!lisnum>1. <!/lisnum>a&#160;</li></div>\r\n<div class=\"s3\">\n<!lisnum>2. "
         "<!/lisnum>b&#160;</li></div>\r\n<div class=\"s0\">\nc&#160;</div>\r\n<div class=\"s3\">\n<!lisnum>1. "
         "<!/lisnum>d&#160;</li></div>\r\n"},
        // Italic on and off inside bold keeps the bold open.
        {"<Z S0 ><Y y1 >a<Y y3 >b<Y y1 >c", "<div class=\"s0\">\n<b>a<i>b</i>c&#160;</b></div>\r\n"},
        // Bold off while italic stays: the tags stay nested.
        {"<Z S0 ><Y y3 >a<Y y2 >b", "<div class=\"s0\">\n<b><i>a</i></b><i>b&#160;</i></div>\r\n"},
        // Turning bold off inside a bold style.
        {"<Z S2 >a<Y y0 >b",
         "<div class=\"s2\">\n<b>a</b><font style=\"font-weight:normal;\">b&#160;</font></div>\r\n"},
        // Paragraph keys become CSS in the paragraph's unit.
        {"<Z S0 M5 I-10 l20 >x", "<div class=\"s0\" style=\"text-indent: -10px;margin-left: 20px;\">\nx&#160;</div>\r\n"},
        {"<Z S0 M1 L38 >x", "<div class=\"s0\" style=\"line-height: 10mm;\">\nx&#160;</div>\r\n"},
        // Formatting never crosses a link's edge.
        {"<Z S0 >a<$00000001><Y y1 >b<%><Y y0 >c",
         "<div class=\"s0\">\na<a class=\"s0\" href=\"abc_000001.html\"><b>b</b></a>c&#160;</div>\r\n"},
        // A link left open at the end of its paragraph is closed there.
        {"<Z S0 ><$00000001>a<Z S0 >b",
         "<div class=\"s0\">\n<a class=\"s0\" href=\"abc_000001.html\">a&#160;</a></div>\r\n<div class=\"s0\">\nb&#160;</div>\r\n"},
        // Entities of the markup and characters that need one.
        {"<Z S0 >&lt;&#38;&gt;\xE9", "<div class=\"s0\">\n&lt;&#38;&gt;&eacute;&#160;</div>\r\n"},
        // The floating-object paragraph opens no div.
        {"<Z S0 >a<Z S0 f0 >b", "<div class=\"s0\">\nab&#160;</div>\r\n"},
        // Blocks are passed over, also without their end.
        {"<Z S0 >a<Dxyz<d>b<F never closed", "<div class=\"s0\">\nab&#160;</div>\r\n"},
        // A paragraph header without its end ends the text.
        {"<Z S0 >a<Z S0 ", "<div class=\"s0\">\na&#160;</div>\r\n"},
        // Sub- and superscript.
        {"<Z S0 >H<Y p1 >2<Y p0 >O", "<div class=\"s0\">\nH<sub>2</sub>O&#160;</div>\r\n"},
    };
    // Each call replaces the page text and writes the page afresh, so numbering starts at 1 again
    // and no open format carries over from the case before.
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.markup), c.body) << c.markup;

    // In the e-book mode: no named entities, no number marks, bullets as text.
    book.FindObject(17, 3)->Rec().Set(RecStyle::Numbering, 10);
    // The same paragraph style wrote "1. " between number marks in mode 0. With the numbering
    // value changed to 10 it now writes a dash as plain text, and the accented letter comes as
    // UTF-8 bytes where mode 0 has "&eacute;".
    EXPECT_EQ(Body("<Z S3 >\xE9 &lt;", 3), "<div class=\"s3\">\n- &#160;\xC3\xA9 &lt;&#160;</div>\r\n");
    // With this option the centred paragraph keeps only its style, without the align attribute
    // that mode 0 adds, and the run's c key leaves no tag at all.
    conv.StrictEpub = true;
    EXPECT_EQ(Body("<Z S0 A2 ><Y c0000FF >x", 3), "<div class=\"s0\" style=\"text-align: center;\">\nx&#160;</div>\r\n");
}

TEST_F(HtmlExport, TruncatedKeysAreReportedOncePerPage)
{
    MakeFirstBook(book);
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    // The markup holds two run tags whose key lacks its closing blank, the second without ">" as
    // well. Both are passed over, the text between them is kept, and a single box reports them.
    EXPECT_EQ(Body("<Z S0 ><Y s12>a<Y s1"), "<div class=\"s0\">\na&#160;</div>\r\n");
    EXPECT_EQ(answers.shown().size(), 1u);
}

TEST_F(HtmlExport, ExportPageCollectsFilesAndCopiesNone)
{
    MakeFirstBook(book);
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, "fondo.gif");
    // The picture's bytes are held in memory, so the test needs no source file on the disk and can
    // compare the copied file with them later.
    image->SetMemoryData(std::make_unique<TMemoryStream>(std::string("GIF89a")));
    book.FindObject(0, 0)->Rec().Set(RecPage::BackgroundImage, image->Index());
    book.FindObject(0, 0)->Rec().Set(RecPage::BackgroundMode, 3);

    std::vector<TNXHoggetto*> fileList, written;
    // ExportPage writes the page itself and only lists the files it refers to. Copying them is
    // left to the caller, which is why the picture does not exist yet after this call.
    conv.ExportPage(fileList, written, 0);
    ASSERT_EQ(fileList.size(), 1u);
    EXPECT_EQ(fileList[0], image);
    EXPECT_EQ(written, std::vector<TNXHoggetto*>{book.FindObject(0, 0)});
    EXPECT_FALSE(QFile::exists(folder + "/abc_i000000.gif"));
    // Background mode 3 shows the picture once and keeps it fixed while the page scrolls.
    EXPECT_NE(Page("abc_index.html").find("style=\"background-image: url(abc_i000000.gif); background-repeat: "
                                          "no-repeat; background-attachment: fixed;\""),
              std::string::npos);

    // A whole export copies the picture.
    conv.ExportPages({0});
    // ExportPages does the step ExportPage leaves out, so the picture's bytes now lie beside the
    // page.
    EXPECT_EQ(tometest::readFile(folder + "/abc_i000000.gif"), QByteArray("GIF89a"));
}

namespace {

// An object writer that opens every referenced page as a single page: the
// page goes to the twin list and is named as a twin.
class TTwinLinkWriter : public TNXHdefaultObjectWriter {
public:
    // Called with the cursor on an object tag. It stands in for the default handling, so it has to
    // move the cursor past the tag and write the opening link itself.
    void WriteObjectTag(THtmlBodyWriter& body) override
    {
        // A tag such as "<$00000001>" is 11 characters long. The eight digits after "<$" are the
        // object's id in hexadecimal. They are copied before SkipPastTagEnd, which moves the
        // cursor away from the tag.
        const std::string ref(body.Cursor(), 11);
        TNXHoggetto* target = body.Book().FindObjectById(static_cast<int32_t>(std::stoul(ref.substr(2, 8), nullptr, 16)));
        body.SkipPastTagEnd();
        // A page that is linked several times is listed once, so its twin is written only once.
        AddOnce(body.Lists().TwinList, target);
        body.Buffer() += "<a href=\"" + body.Writer().ObjectFileName(target, 1) + "\">";
        // Records that a link is open, so the body writer can put the closing tag where the "<%>"
        // of the markup stands.
        body.CurrentLink = target;
    }
};

} // namespace

TEST_F(HtmlExport, TwinsAreWrittenAndAFailedTwinIsReported)
{
    MakeFirstBook(book);
    TNXHtesto* third = NewPage(book, "Tercera", "<Z S0 >tres");
    third->Rec().Set(RecPage::NoSingleFrame, 1);
    // The cover links to pages 1 and 2, so the twin list gets two entries in that order. The first
    // is made to fail below, which leaves the second to show that the loop carries on.
    SetText(book.FindObject(0, 0), "<Z S0 ><$00000001>uno<%> <$00000002>tres<%>");
    // The converter takes ownership of the object writer.
    conv.SetObjectWriter(std::make_unique<TTwinLinkWriter>());

    platform::filefaults::Scope faults;
    platform::filefaults::FailCreate("abc-000001.html");
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    std::vector<std::pair<int, int>> progress;
    conv.OnExpProgress = [&](QObject*, int pag, int, int phase) { progress.push_back({phase, pag}); };
    conv.ExportPages({0});

    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_NE(answers.shown()[0].text.find("abc-000001.html) - Pag.1"), std::string::npos);
    EXPECT_FALSE(QFile::exists(folder + "/abc-000001.html"));
    // The export went on with the next twin, which breaks out of a frame
    // set that does not show it.
    const std::string twin = Page("abc-000002.html");
    EXPECT_NE(twin.find("if(self.name==top.name){\nlocation.href=\"abc_000002.html\"\n}"), std::string::npos);
    // Only page 0 is exported, so phase 1 has one entry. In phase 2 the number is the position in
    // the list of twins, 0 and 1, not the page index, which would be 1 and 2. The twin that failed
    // is counted too.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}}));
}

TEST_F(HtmlExport, PicturesOfAPageAreTheirImages)
{
    MakeThirdBook(book);
    conv.ExpTipoExt = 0;
    conv.ExportPages(AllPages(book));
    const std::string cover = Page("tri_index.htm");
    // Image 0, 1 and 2 are not pages 0, 1 and 2.
    EXPECT_NE(cover.find("<img src=\"tri_i000000.gif\""), std::string::npos) << cover;
    EXPECT_NE(cover.find(" lowsrc=\"tri_i000001.gif\""), std::string::npos);
    EXPECT_NE(cover.find("VortaF_over('i000001','tri_i000002.gif')"), std::string::npos);
    EXPECT_NE(cover.find("<img border=\"0\" alt=\"tres\" src=\"tri_i000002.gif\""), std::string::npos) << cover;
    // The length is given because the picture data may contain zero bytes, where a plain string
    // conversion would stop. Minus 1 leaves out the terminating zero of the literal.
    const QByteArray gif(kGif, sizeof kGif - 1);
    for (const char* name : {"tri_i000000.gif", "tri_i000001.gif", "tri_i000002.gif"})
        EXPECT_EQ(tometest::readFile(folder + "/" + name), gif) << name;
    // Every page file is a page, none the raw text of one.
    for (const QString& name : PagesOf(folder))
        EXPECT_TRUE(name == "search-vorta.htm" || tometest::readFile(folder + "/" + name).startsWith("<!DOCTYPE"))
            << name.toStdString() << "\n" << ReadText(folder + "/" + name);
}

TEST_F(HtmlExport, EbookPagesWithObjectsPassXmllint)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    MakeThirdBook(book);
    conv.DocType = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                   "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    conv.OpfMultimedia = true;
    // Pages are named by their index, which is enough here since only one book is written.
    for (int32_t index : AllPages(book)) {
        const std::string html = Write(*dynamic_cast<TNXHtesto*>(book.FindObject(0, index)), 3);
        const QString path = folder + QString("/ebook%1.xhtml").arg(index);
        tometest::writeFile(path, QByteArray::fromStdString(html));
        QString output;
        EXPECT_EQ(RunChecker("xmllint", {"--noout", path}, output), 0) << output.toStdString() << html;
        if (index == 0) {
            // The Cyrillic text arrives as such, the pictures as pictures.
            EXPECT_NE(html.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos) << html;
            EXPECT_NE(html.find("<img src=\"tri_i000000.gif\""), std::string::npos) << html;
        }
    }
}

TEST_F(HtmlExport, AnAliasNeverReplacesAFileOfTheExport)
{
    MakeFirstBook(book);
    book.Header().Set(BookHdr::CoverAsIndex, 1);
    book.GetPropertiesObject()->SetProperty("index", "index.htm");
    TNXHtesto* third = NewPage(book, "Tercera", "<Z S0 >tres");
    TNXHtesto* fourth = NewPage(book, "Cuarta", "<Z S0 >cuatro");
    TNXHtesto* fifth = NewPage(book, "Quinta", "<Z S0 >cinco");
    struct Case {
        TNXHtesto* page;
        const char* alias;   // the name of a file the export writes
        const char* written; // what that file keeps
    };
    // Each alias clashes with another kind of file: the cover under its custom index name, the
    // style sheet, the file of another page and the script. The cases stand in page order, and the
    // report is compared with them entry by entry.
    const Case cases[] = {
        {dynamic_cast<TNXHtesto*>(book.FindObject(0, 1)), "index.htm", "<!-- pagVorta=\"0;"},
        {third, "abc_style.css", "/* Brightmoor Vorta CSS */"},
        {fourth, "abc_000001.html", "<!-- pagVorta=\"1;"},
        {fifth, "abc_js.js", "// Shopping cart"},
    };
    // ExpOrigHtml is off, so an alias does not rename its page but asks for an extra redirect
    // page. That redirect is what would overwrite the other file.
    for (const Case& c : cases)
        c.page->Rec().Set(RecPage::HtmlRedirect, c.alias);
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    conv.ExportPages(AllPages(book));

    // An ASSERT, since the loop below reads the report by the index of the case.
    ASSERT_EQ(conv.ExportReport().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = Page(cases[i].alias);
        EXPECT_NE(text.find(cases[i].written), std::string::npos) << cases[i].alias << "\n" << text;
        // A redirect page carries "REDIR" in its marker, so finding none shows that the file still
        // holds its own content.
        EXPECT_EQ(text.find("REDIR"), std::string::npos) << cases[i].alias;
        const std::string& line = conv.ExportReport()[i];
        EXPECT_NE(line.find(cases[i].alias), std::string::npos) << line;
        EXPECT_NE(line.find("Pag." + std::to_string(cases[i].page->Index())), std::string::npos) << line;
    }
    // One box lists them all.
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_NE(answers.shown()[0].text.find("abc_js.js"), std::string::npos);

    // Without clashes the report is empty again, and the aliases lead to
    // their pages.
    platform::MessageBoxAnswerer quiet;
    third->Rec().Set(RecPage::HtmlRedirect, "tercera.html");
    // The loop works on copies of the cases, but these point to the same pages. An empty alias
    // means that no redirect page is written.
    for (const Case& c : {cases[0], cases[2], cases[3]})
        c.page->Rec().Set(RecPage::HtmlRedirect, "");
    // The second export goes into the same folder, where the files of the first still lie. They do
    // not count as clashes: the report is started anew and covers this export only.
    conv.ExportPages(AllPages(book));
    EXPECT_TRUE(conv.ExportReport().empty());
    EXPECT_TRUE(quiet.shown().empty());
    EXPECT_NE(Page("tercera.html").find("URL=abc_000002.html"), std::string::npos);
}

TEST_F(HtmlExport, AnEmptyCustomIndexLeavesTheCoverItsName)
{
    MakeFirstBook(book);
    book.Header().Set(BookHdr::CoverAsIndex, 1);
    // The property exists but is empty. Taken literally it would leave the cover without a file
    // name, so the generated name is used instead.
    book.GetPropertiesObject()->SetProperty("index", "");
    TNXHtesto* cover = dynamic_cast<TNXHtesto*>(book.FindObject(0, 0));
    EXPECT_EQ(conv.ObjectFileName(cover, 0), "abc_index.html");
    conv.ExportPages(AllPages(book));
    const std::string home = Page("abc_index.html");
    EXPECT_NE(home.find("<!-- pagVorta=\"0;Mi libro.nxh\" -->"), std::string::npos) << home;
    // The page that links to the cover names it.
    EXPECT_NE(Page("abc_000001.html").find("href=\"abc_index.html\">volver</a>"), std::string::npos);
    // Searches for "URL=" followed at once by the closing quote, which is a redirect without a
    // target. The redirect of the second page has an address there and so does not match.
    for (const QString& name : PagesOf(folder))
        EXPECT_EQ(ReadText(folder + "/" + name).find("URL=\""), std::string::npos) << name.toStdString();
}

TEST_F(HtmlExport, BookValuesCannotLeaveTheirPlace)
{
    MakeFirstBook(book);
    // A run's font name cannot end its CSS string.
    const std::string font = Body("<Z S0 >a<Y F\"x';color:red;x:'\" >b");
    // In the font name each single quote becomes the CSS escape "\27 ". The blank belongs to the
    // escape and ends it, so that a hexadecimal digit after it would not be read as part of the
    // number.
    EXPECT_EQ(font.find("';color:red"), std::string::npos) << font;
    EXPECT_NE(font.find("font-family:'x\\27 ;color:red;x:\\27 ';"), std::string::npos) << font;

    // Comments hold no "--" and do not end in "-".
    const std::pair<const char*, const char*> comments[] = {
        {"nota --->", "nota - - ->"}, {"a-", "a- "}, {"--", "- - "}, {"a\x01-b", "a-b"}};
    // A blank goes between two hyphens in a row and after a hyphen at the end, so "nota --->"
    // becomes "nota - - ->" and cannot close the comment. Control bytes are dropped, not replaced
    // by "_" as in file names.
    for (const auto& [text, comment] : comments)
        EXPECT_EQ(HtmlCommentText(text), comment) << text;
    // The marker uses the name without its folder. The double hyphen gets its blank, while the
    // single one before ".nxh" stays, since it is neither doubled nor at the end.
    book.SetFileNameField("/tmp/libro--nuevo-.nxh");
    const std::string page = Write(*dynamic_cast<TNXHtesto*>(book.FindObject(0, 0)), 3);
    EXPECT_NE(page.find("<!-- pagVorta=\"0;libro- -nuevo-.nxh\" -->"), std::string::npos) << page;

    // A stored file name is an address in the page and a name on the disk.
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->SetFileName("a&b#c d%.gif");
    image->SetMemoryData(std::make_unique<TMemoryStream>(std::string("GIF89a")));
    book.FindObject(0, 0)->Rec().Set(RecPage::BackgroundImage, image->Index());
    conv.ExpOrigName = true;
    conv.ExportPages({0});
    // The blank of the stored name is already "_" in the file name. The address then encodes what
    // has a meaning of its own there: "&" as %26, "#" as %23 and "%" as %25. The file on the disk
    // keeps these characters.
    EXPECT_NE(Page("abc_index.html").find("background=\"a%26b%23c_d%25.gif\""), std::string::npos)
        << Page("abc_index.html");
    EXPECT_EQ(tometest::readFile(folder + "/a&b#c_d%.gif"), QByteArray("GIF89a"));
    // The slash stays, since it separates the images folder from the name, and so does a byte
    // above 127. A backslash or a colon is encoded.
    const std::pair<const char*, const char*> names[] = {
        {"a&b#c?d%e.gif", "a%26b%23c%3Fd%25e.gif"},
        {"x\"y'z<w>(v).png", "x%22y%27z%3Cw%3E%28v%29.png"},
        {"images/f\xE1" "cil-1_2~3.jpg", "images/f\xE1" "cil-1_2~3.jpg"},
        {"c:x\\y", "c%3Ax%5Cy"},
    };
    for (const auto& [name, address] : names)
        EXPECT_EQ(PercentEncodedName(name), address) << name;
}

TEST_F(HtmlExport, TheCartScriptIsWritten)
{
    MakeFirstBook(book);
    conv.ExportPages(AllPages(book));
    const std::string script = Page("abc_js.js");
    EXPECT_NE(script.find("function MyAddAndShowCart(code, price, currency, description, evenColor, oddColor)"),
              std::string::npos);
    EXPECT_NE(script.find("var colpari"), std::string::npos);
    EXPECT_NE(script.find("var coldisp"), std::string::npos);
    if (QStandardPaths::findExecutable("node").isEmpty())
        GTEST_SKIP() << "node is not installed: the script was not checked";
    QString output;
    // With --check node only parses the script and does not run it, so this finds syntax errors
    // and nothing about what the functions do.
    EXPECT_EQ(RunChecker("node", {"--check", folder + "/abc_js.js"}, output), 0) << output.toStdString();
}

TEST_F(HtmlExport, TextEndsAndBytesThatNameNoCharacter)
{
    MakeFirstBook(book);
    // Counts opening and closing tags separately: "<table" does not match inside "</table>",
    // because of the slash.
    auto count = [](const std::string& text, const std::string& word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    };
    // A table still open at the end of the text is closed there.
    const std::string open = Body("<Z S0 >x<Z S0 ><$08000000><Z S0 >A1<T><Z S0 >B1");
    // The markup opens table 0 with "<$08000000>", where 08 is the type, and never closes it.
    // Equal counts of opening and closing tags show that the writer ended the cell, the paragraph
    // and the table by itself.
    EXPECT_EQ(count(open, "<table"), 1u);
    EXPECT_EQ(count(open, "</table>"), 1u) << open;
    EXPECT_EQ(count(open, "<td"), count(open, "</td>")) << open;
    EXPECT_EQ(count(open, "<div"), count(open, "</div>")) << open;
    // A table without columns writes no table.
    book.FindObject(8, 0)->Rec().Set(RecTable::Columns, 0);
    // The same markup is written again, now with zero columns. The record stays changed for the
    // rest of the test, but the texts below use no table.
    const std::string none = Body("<Z S0 >x<Z S0 ><$08000000><Z S0 >A1<T><Z S0 >B1");
    EXPECT_EQ(none.find("<table"), std::string::npos) << none;
    EXPECT_EQ(count(none, "<div"), count(none, "</div>")) << none;

    // "&#0;" is no character; a byte the code page leaves undefined is
    // the replacement character.
    for (int mode : {0, 3}) {
        const std::string body = Body("<Z S0 >a&#0;b\x81" "c", mode);
        EXPECT_EQ(body.find('\0'), std::string::npos) << mode;
        // Byte 81 has no character in windows-1252, so U+FFFD takes its place: as the bytes EF BF
        // BD in the e-book and as &#65533; in the site page. The "&#0;" leaves nothing behind, so
        // "a" and "b" stand side by side.
        EXPECT_NE(body.find(mode == 3 ? "ab\xEF\xBF\xBD" "c" : "ab&#65533;c"), std::string::npos) << mode << body;
    }

    // A book that names no character set declares the one of its text.
    book.SetCharSet("");
    EXPECT_NE(Write(*dynamic_cast<TNXHtesto*>(book.FindObject(0, 0)), 0).find("charset=windows-1252"),
              std::string::npos);
    EXPECT_NE(Body("<Z S0 >\x80", 3).find("\xE2\x82\xAC"), std::string::npos); // the euro sign, not U+0080

    // Blanks after a blank stay blanks of their own in a double-byte page.
    book.SetCharSet("windows-936");
    // In code page 936 the bytes B0 A1 are one character, E5 95 8A in UTF-8. Of the three blanks
    // the first stays plain and the other two become &#160;, and none is taken for half of a
    // double-byte character.
    const std::string chinese = Body("<Z S0 >\xB0\xA1   \xB0\xA1", 3);
    EXPECT_NE(chinese.find("\xE5\x95\x8A &#160;&#160;\xE5\x95\x8A"), std::string::npos) << chinese;
}

} // namespace htmlExportTest
