// The import routines over a book: an RTF import fills the free page slots
// first and indexes the new pages in that order; without the summary the
// first new page is shown; the WinHelp-source report; the word-processor
// import through RTF files in the book's temporary folder that never stay
// behind; HTML imports that put the shown page back.
#include "ImportFixture.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uImportRun.h"
#include "foundation/u3Utils_settings.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace importRunTest {

using namespace importfixture;

namespace {

// Drives the import routines against a new book and checks what they leave in its page slots, the
// shown page, the message boxes and the temporary folder. A test writes its source files into a
// scratch folder, builds a TImportRun over the shared host, calls a routine and reads the result
// back with LivePageSlots and Markup. SetUp creates the book's contents before the host, because
// the host works on that same book. Box answers have to be queued before the call that shows the
// box. The last two tests use soffice and pandoc and skip themselves where either is absent.
class ImportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash lets the tests append a file name directly, as in folder +
        // "falta.html".
        folder = tometest::newScratchSubdir("importrun").toStdString() + "/";
        book.NewBook();
        host = std::make_unique<ImportTestHost>(book);
    }
    // Returns the full path, so the result can go straight into an import call. The name may hold
    // a subfolder, such as "uno/informe.md"; the test that does this creates the folder first.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        tometest::writeFile(QString::fromStdString(folder + name), QByteArray::fromStdString(bytes));
        return folder + name;
    }
    TNXHtesto* NewPage(const std::string& text)
    {
        return htmlfixtures::NewPage(book, text, "<Z S0 >" + text);
    }
    // Dereferences the slot unchecked, so callers pass the number of a live page.
    std::string Markup(int32_t slot) { return book.ObjectAt(0, slot)->ReadDataBytes(); }

    // Declared first, so it is set up before the book and the host and outlives both.
    exportfixture::ScopedUserFolders userFolders;
    platform::MessageBoxAnswerer boxes;
    std::string folder;
    TNXHset book;
    // Declared after the book, so it is destroyed before the book it refers to.
    std::unique_ptr<ImportTestHost> host;
};

} // namespace

TEST_F(ImportRun, AnRtfImportFillsTheFreeSlotsFirstAndIndexesThePagesInThatOrder)
{
    // Pages 1 and 3 of five are free.
    for (const char* t : {"cero", "uno", "dos", "tres", "cuatro"})
        NewPage(t);
    ASSERT_EQ(book.ObjectCount(0), 5);
    // A freed page keeps its place in the table as a hole, and these two holes are what
    // CollectFreePageSlots has to find.
    book.ObjectAt(0, 1)->ResetToFree();
    book.ObjectAt(0, 3)->ResetToFree();
    host->base.shownPage = 2;
    const std::string file = Write("tres.rtf", RtfPages({"alfa", "beta", "gamma", "delta"}));

    TImportOptions options;
    options.Summary = true;
    TImportRun run(*host, options, {});
    std::vector<int32_t> freeSlots;
    // Collected before the import, which fills these slots; afterwards they are live and look like
    // any other page.
    TImportRun::CollectFreePageSlots(book, freeSlots);
    EXPECT_EQ(freeSlots, (std::vector<int32_t>{1, 3}));
    // Slots from this number on were appended by the import. With a count of 5, four new pages
    // that reuse 1 and 3 would be indexed as 1, 3, 5, 6.
    const int32_t countBefore = book.ObjectCount(0);
    ASSERT_TRUE(run.ImportRtf({file}, false, false));
    // The 2 is the page the contents links lead to; it appears in the markup below as <$00000002>.
    const std::vector<TNXHtesto*> pages = run.BuildImportIndex(2, freeSlots, countBefore);

    // Every page the import made is indexed: the free slots first, then the
    // appended ones in slot order.
    std::vector<int32_t> made;
    for (const int32_t slot : LivePageSlots(book))
        if (slot == 1 || slot == 3 || slot >= countBefore)
            made.push_back(slot);
    // A lower bound, one for each source page. It is an assertion because the next lines read the
    // first two elements.
    ASSERT_GE(made.size(), 4u);
    EXPECT_EQ(made[0], 1);
    EXPECT_EQ(made[1], 3);
    std::vector<int32_t> indexed;
    for (TNXHtesto* p : pages)
        indexed.push_back(p->Index());
    EXPECT_EQ(indexed, made);
    // Each has a title and links to its neighbours and to the page shown.
    for (TNXHtesto* p : pages) {
        EXPECT_FALSE(p->GetName().empty()) << p->Index();
        EXPECT_NE(Markup(p->Index()).find("<$00000002>(Contenidos)<%>"), std::string::npos) << Markup(p->Index());
    }
    // Neither the import nor the index may leave the view on one of the new pages.
    EXPECT_EQ(host->base.shownPage, 2);
    EXPECT_GE(host->caretToStart, 1);
}

TEST_F(ImportRun, WithoutTheSummaryNoIndexIsMadeAndTheFirstNewPageIsShown)
{
    // Takes slot 0, so live[1] below is the first page the import made.
    NewPage("uno");
    host->base.shownPage = 0;
    const std::string file = Write("dos.rtf", RtfPages({"alfa", "beta"}));
    TImportOptions options;
    options.Summary = false;
    TImportRun run(*host, options, {});
    // The whole routine in one call, where the test above goes through collecting, importing and
    // indexing step by step.
    run.ImportRtfPages({file});
    const std::vector<int32_t> live = LivePageSlots(book);
    ASSERT_EQ(live.size(), 3u); // "uno" and the two pages
    EXPECT_EQ(host->base.shownPage, live[1]);
    EXPECT_NE(Markup(live[1]).find("alfa"), std::string::npos);
    for (const int32_t slot : live)
        EXPECT_EQ(Markup(slot).find("(Contenidos)"), std::string::npos) << Markup(slot);
    // The counter goes up in ClearSelectionAtPageStart, so zero means the step that the indexing
    // test counts did not happen here.
    EXPECT_EQ(host->caretToStart, 0);
}

TEST_F(ImportRun, TheHelpSourceReportListsPagesKeywordsAndMissingLinks)
{
    struct Case {
        std::vector<std::pair<std::string, int>> report;
        std::string text;
    };
    // The number beside an entry picks its section: 0 for pages, 1 for keywords, 2 for links not
    // imported. The second case lists its link first, yet the text still puts the pages first, and
    // an empty section reads "ninguna".
    const Case cases[] = {
        {{{"(....Tema", 0}, {"alfa", 1}},
         "  Páginas importadas:\n(....Tema\n  Palabras claves importadas:\nalfa\n  Enlaces no importados:\nninguna\n"},
        {{{"perdido", 2}, {"(....A", 0}, {"(....B", 0}},
         "  Páginas importadas:\n(....A\n(....B\n  Palabras claves importadas:\nninguna\n"
         "  Enlaces no importados:\nperdido\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpSourceReportText(c.report), c.text);

    // A source whose one jump finds its topic: "ninguna" under the links;
    // the converter leaves its WinHelp mode afterwards.
    const std::string file = Write("ayuda.rtf", std::string(kRtfHead) +
                                                    "#{\\footnote # uno}${\\footnote $ Primero}"
                                                    "\\pard Ver {\\uldb el otro}{\\v dos}\\par\\page"
                                                    "#{\\footnote # dos}${\\footnote $ Segundo}\\pard Hola\\par}");
    // Queued beforehand because the routine shows its report in a box before it returns.
    boxes.answerNext(platform::msgresult::Ok);
    TImportRun run(*host, TImportOptions{}, {});
    const std::string text = run.ImportRtfHelpSource({file});
    EXPECT_NE(text.find("  Enlaces no importados:\nninguna\n"), std::string::npos) << text;
    // "Primero" comes from the $ footnote of the first topic, so the report names pages by their
    // titles. The # footnote holds the name that the hidden text of a jump refers to, here "dos".
    EXPECT_NE(text.find("Primero"), std::string::npos) << text;
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, text);
    EXPECT_FALSE(host->rtf.WinHelpMode);
}

TEST_F(ImportRun, WordDocumentsGoThroughRtfFilesThatNeverStayBehind)
{
    // RTF bytes under a .doc name are enough for the fake converter. Its two pages are the two
    // live pages counted below.
    const std::string doc = Write("carta.doc", RtfPages({"querido", "amigo"}));
    TImportOptions options;
    options.Summary = false;
    {
        TImportRun run(*host, options, {});
        run.ImportWord({doc}, false);
        // Read while the run is still alive, so an empty folder shows that ImportWord itself
        // removed the files and not the destructor.
        const std::string temp = run.WordTempFolder();
        // rfind with position 0 tests for a prefix: the folder must lie inside the book's own
        // temporary folder.
        EXPECT_EQ(temp.rfind(platform::withSlash(book.GetTempFolder()), 0), 0u) << temp;
        EXPECT_TRUE(QDir(QString::fromStdString(temp)).isEmpty()) << temp;
    }
    // One document gives exactly one conversion, made from the path that was passed in.
    EXPECT_EQ(host->fake.sources, std::vector<std::string>{doc});
    EXPECT_EQ(LivePageSlots(book).size(), 2u);

    // A conversion that fails makes no page and leaves no file.
    host->fake.failAt = 0;
    // failAt counts files from 0, so the single document fails here; the -1 set further down lets
    // no file fail that way.
    TImportRun failing(*host, options, {});
    failing.ImportWord({doc}, false);
    // Still the two pages of the first import.
    EXPECT_EQ(LivePageSlots(book).size(), 2u);
    EXPECT_TRUE(QDir(QString::fromStdString(failing.WordTempFolder())).isEmpty());

    // An error in the middle of the import still removes the targets.
    host->fake.failAt = -1;
    // Throws from inside the conversion. ImportWord has to clean up while the exception passes
    // through it and must not swallow it.
    host->fake.beforeFile = [](int) { throw std::runtime_error("parado"); };
    TImportRun stopped(*host, options, {});
    EXPECT_THROW(stopped.ImportWord({doc}, false), std::runtime_error);
    EXPECT_TRUE(QDir(QString::fromStdString(stopped.WordTempFolder())).isEmpty());
}

TEST_F(ImportRun, ANewBookFromADocumentSaysSoOnlyAfterARealImport)
{
    const std::string rtf = Write("libro.rtf", RtfPages({"primera", "segunda"}));
    // Left at the defaults, with which the contents links checked below are made.
    TImportOptions options;
    TImportRun run(*host, options, {});
    boxes.answerNext(platform::msgresult::Ok);
    EXPECT_TRUE(run.ImportDocumentAsNewBook(rtf));
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Compares the beginning alone, since more text may follow the first sentence.
    EXPECT_EQ(boxes.shown()[0].text.rfind("El documento se ha convertido a una forma hiperenlazado.\n", 0), 0u);
    // The book was empty, so the first imported page has slot 0, and that is the page the links
    // lead back to.
    EXPECT_EQ(host->base.shownPage, 0);
    // Every page but the first links back to it.
    for (const int32_t slot : LivePageSlots(book))
        if (slot > 0) {
            EXPECT_NE(Markup(slot).find("<$00000000>(Contenidos)<%>"), std::string::npos) << Markup(slot);
        }

    // A conversion that is not available says so, and nothing more.
    boxes.clearShown();
    // Makes the fake converter refuse the document, so the routine has to return false without
    // showing the success message.
    host->fake.failAt = 0;
    const std::string doc = Write("nada.doc", "no");
    EXPECT_FALSE(run.ImportDocumentAsNewBook(doc));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ImportRun, AnHtmlImportShowsTheFirstNewPageAndNoteOnlyOnce)
{
    // The option remembers that the note has been shown. It is emptied first so that a "1" left by
    // an earlier run cannot suppress the note.
    DeleteSettingsSection("impHTML");
    WriteOption("impHTML", "");
    const std::string page = Write("hola.html", "<html><body><p>hola mundo</p></body></html>");
    host->base.shownPage = 0;
    TImportRun run(*host, TImportOptions{}, {});
    // One answer for one note: the second import below has none queued and must not ask.
    boxes.answerNext(platform::msgresult::Ok);
    run.ImportHtml({page});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(ReadOption("impHTML"), "1");
    const std::vector<int32_t> live = LivePageSlots(book);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(host->base.shownPage, live[0]);
    // The "1" stored by the first import keeps the box away, so the count stays at one.
    run.ImportHtml({page});
    EXPECT_EQ(boxes.shown().size(), 1u) << "the note shows once";

    // Nothing made: the page shown before is shown again.
    host->base.shownPage = live[0];
    // This file was never written, so the import has no page to show.
    run.ImportHtml({folder + "falta.html"});
    EXPECT_EQ(host->base.shownPage, live[0]);
}

TEST_F(ImportRun, ADocMadeBySofficeFromAnOdtImportsItsText)
{
    if (!exportfixture::HaveTool("soffice") || !exportfixture::HaveTool("pandoc"))
        GTEST_SKIP() << "soffice or pandoc is not installed";
    // The accented letter is written as UTF-8, bytes C3 B3. The final check looks for the single
    // byte F3, so the text must have been converted to the book's one-byte code page on its way
    // through .odt, .doc and RTF.
    const std::string md = Write("nota.md", "# Informe\n\nEl texto del informe con acentos: cami\xC3\xB3n.\n");
    QString out;
    ASSERT_EQ(exportfixture::RunTool("pandoc", {QString::fromStdString(md), "-o", QString::fromStdString(folder + "nota.odt")}, out), 0) << out.toStdString();
    // A profile inside the scratch folder keeps this soffice apart from the user's settings and
    // from an instance that is already running.
    ASSERT_EQ(exportfixture::RunTool("soffice",
                                     {"-env:UserInstallation=file://" + QString::fromStdString(folder) + "profile",
                                      "--headless", "--convert-to", "doc", "--outdir", QString::fromStdString(folder),
                                      QString::fromStdString(folder + "nota.odt")},
                                     out, 180000),
              0)
        << out.toStdString();
    // A zero exit code alone does not prove that a file was written.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "nota.doc"))) << out.toStdString();

    // Switches the host from the fake to the real converter, so it has to be set before ImportWord
    // runs.
    host->base.useSoffice = true;
    TImportOptions options;
    options.Summary = false;
    TImportRun run(*host, options, {});
    run.ImportWord({folder + "nota.doc"}, false);
    std::string all;
    for (const int32_t slot : LivePageSlots(book))
        all += Markup(slot);
    EXPECT_NE(all.find("El texto del informe con acentos: cami\xF3n."), std::string::npos) << all;
    EXPECT_TRUE(QDir(QString::fromStdString(run.WordTempFolder())).isEmpty());
}

// Two documents of one name from two folders are two conversions: each
// text is imported once, and the temporary files go.
TEST_F(ImportRun, TwoDocumentsOfOneNameAreEachImportedOnce)
{
    if (!exportfixture::HaveTool("soffice") || !exportfixture::HaveTool("pandoc"))
        GTEST_SKIP() << "soffice or pandoc is not installed";
    // The folders must exist before Write puts files into them.
    QDir().mkpath(QString::fromStdString(folder + "uno"));
    QDir().mkpath(QString::fromStdString(folder + "dos"));
    const std::string first = Write("uno/informe.md", "El informe del primer trimestre.\n");
    const std::string second = Write("dos/informe.md", "El informe del segundo trimestre.\n");
    QString out;
    for (const std::string& md : {first, second}) {
        const QString odt = QString::fromStdString(md).replace(".md", ".odt");
        ASSERT_EQ(exportfixture::RunTool("pandoc", {QString::fromStdString(md), "-o", odt}, out), 0) << out.toStdString();
    }

    host->base.useSoffice = true;
    TImportOptions options;
    options.Summary = false;
    TImportRun run(*host, options, {});
    // Both documents are called informe.odt, so temporary files named by the base name alone would
    // collide and one text would replace the other.
    run.ImportWord({folder + "uno/informe.odt", folder + "dos/informe.odt"}, true);
    std::string all;
    for (const int32_t slot : LivePageSlots(book))
        all += Markup(slot) + "\n";
    // Counts the places where the text begins, moving on one byte after a match. A count of 0
    // below would mean a lost document and 2 one imported twice.
    const auto count = [&all](const std::string& text) {
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("El informe del primer trimestre."), 1u) << all;
    EXPECT_EQ(count("El informe del segundo trimestre."), 1u) << all;
    EXPECT_TRUE(QDir(QString::fromStdString(run.WordTempFolder())).isEmpty());
}

} // namespace importRunTest
