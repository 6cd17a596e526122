// The export routines of the export dialog on a fixture book with frames
// and a picture: which files each format writes, in which order, what is
// put back when a routine ends early, and the outputs checked by the real
// tools (tidy, unrtf, chmcmd, soffice) when they are installed.
#include "ExportFixture.h"

#include "convert/uExportRun.h"
#include "convert/uOfficeConvert.h"
#include "foundation/u3Utils_settings.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace exportRunTest {

using namespace exportfixture;

namespace {

// One progress report as the callback receives it, without the sender.
struct ProgressStep {
    int pag, tot, phase;
};

// Runs the export routines on the fixture book with a test host, a choice the tests adjust, and
// scripted answers for message boxes. Run() makes a runner whose progress reports end up in steps;
// the tests then look at the folder, the boxes shown and the host's records.
class ExportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tometest::newScratchSubdir("exportrun").toStdString() + "/";
        // The export starts with the text page on show, so a test can tell whether that page is
        // shown again afterwards.
        host.shownPage = fixture.text->Index();
        // The entries follow the book's order, all ticked: cover, menu, text, notes, photo. Tests
        // rely on this order, for instance when one removes entry 1 to leave out the menu.
        for (int i = 0; i < fixture.book.ObjectCount(0); ++i)
            choice.Entries.push_back({fixture.book.FindObject(0, i)->GetId(), true});
        // No help compiler is asked for unless a test turns this on.
        choice.RunHcp = false;
    }
    // Makes a new runner at each call, but all of them add to the same steps, which nothing
    // clears: after two runs the list holds the reports of both.
    TExportRun Run()
    {
        return TExportRun(host, choice, [this](QObject*, int pag, int tot, int phase) {
            steps.push_back({pag, tot, phase});
        });
    }
    // Ticks exactly the given pages and unticks the rest; an empty list unticks everything. The
    // entries keep their places, so the order of the arguments has no effect on the order of the
    // export.
    void Tick(std::initializer_list<TNXHoggetto*> pages)
    {
        for (auto& e : choice.Entries) {
            e.Ticked = false;
            for (TNXHoggetto* p : pages)
                e.Ticked = e.Ticked || p->GetId() == e.Data;
        }
    }
    bool Exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(folder + name)); }
    QStringList Files() const
    {
        // Subfolders and hidden files are not listed, and the names come sorted.
        return QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
    }
    // Gives the phases in the order they were entered, with repeats in a row folded: reports of 1,
    // 1, 2, 3, 3 give 1, 2, 3. A phase that came back later would appear twice, so the result also
    // shows a wrong order.
    std::vector<int> Phases() const
    {
        std::vector<int> out;
        for (const ProgressStep& s : steps)
            if (out.empty() || out.back() != s.phase)
                out.push_back(s.phase);
        return out;
    }

    // The order matters: the user folders are redirected before the book and the host are made,
    // and the book must exist before the host, which keeps a reference to it.
    ScopedUserFolders userFolders;
    ExportBook fixture;
    ExportTestHost host{fixture.book};
    TExportChoice choice;
    std::string folder;
    std::vector<ProgressStep> steps;
    platform::MessageBoxAnswerer boxes;
};

void SetChapterTree(ExportBook& b)
{
    // Writes one line per page, made of "a1", the object id and the name, ended by CR LF. An HTML
    // Help export of a book without this tree stops first at a hint about the table of contents.
    std::string lines;
    for (TNXHtesto* p : {b.cover, b.menu, b.text, b.notes, b.photo})
        lines += "a1," + std::to_string(p->GetId()) + "," + p->GetName() + "\r\n";
    b.book.GetChapterTreeObject()->SetMemoryData(std::make_unique<TMemoryStream>(lines));
}

} // namespace

TEST_F(ExportRun, SiteWritesTickedPagesFramePagesOnceAndCopiesPictures)
{
    // The cover frames show menu, notes and text. Of these only the text page is ticked, so the
    // test covers a page that is both ticked and framed beside two that are only framed.
    Tick({fixture.cover, fixture.text, fixture.photo});
    std::vector<int32_t> ids;
    std::vector<int32_t> shownDuring;
    host.onPageNumber = [&](int32_t p) { shownDuring.push_back(p); };
    Run().ExportHtmlPages(folder, &ids, nullptr, 0);
    TNXHtoHtml& html = host.html;
    // Ticked pages in list order, then the frame pages the cover shows that
    // were not written yet; the text page is ticked and framed: listed once.
    EXPECT_EQ(ids, (std::vector<int32_t>{fixture.cover->Index(), fixture.text->Index(), fixture.photo->Index(),
                                         fixture.menu->Index(), fixture.notes->Index()}));
    for (TNXHtesto* p : {fixture.cover, fixture.text, fixture.photo})
        EXPECT_TRUE(Exists(html.ObjectFileName(p, 0))) << html.ObjectFileName(p, 0);
    for (TNXHtesto* p : {fixture.menu, fixture.text, fixture.notes})
        EXPECT_TRUE(Exists(html.ObjectFileName(p, 1))) << html.ObjectFileName(p, 1);
    // The menu was reached through the cover's frames alone, so it has a frame file but no page
    // file of its own.
    EXPECT_FALSE(Exists(html.ObjectFileName(fixture.menu, 0)));
    EXPECT_TRUE(Exists("lp_style.css"));
    EXPECT_TRUE(Exists("search-vorta.htm"));
    EXPECT_TRUE(Exists("lp_js.js"));
    // Variant 2 of ObjectFileName names the copy of a picture.
    EXPECT_TRUE(Exists(html.ObjectFileName(fixture.image, 2)));
    EXPECT_EQ(Phases(), (std::vector<int>{1, 2, 3}));
    // No page shown while exporting; the text page shown again afterwards.
    EXPECT_EQ(shownDuring, (std::vector<int32_t>{-1, fixture.text->Index()}));
    EXPECT_TRUE(boxes.shown().empty());

    if (!HaveTool("tidy"))
        GTEST_SKIP() << "tidy is not installed: the pages are not checked";
    int checked = 0;
    for (const QString& name : Files()) {
        if (!name.endsWith(".html") && !name.endsWith(".htm"))
            continue;
        QString output;
        const int code = RunTool("tidy", {"-errors", "-q", QString::fromStdString(folder) + name}, output);
        // tidy ends with 1 when it has only warnings and with 2 when it found errors, so warnings
        // are let through.
        EXPECT_LT(code, 2) << name.toStdString() << "\n" << output.toStdString();
        ++checked;
    }
    // Three page files and three frame files make six, and the search page comes on top; the check
    // keeps the loop from passing on a folder with nothing to read.
    EXPECT_GE(checked, 6);
}

TEST_F(ExportRun, PageFileThatCannotBeMadeEndsTheExportWithThePageShownAgain)
{
    platform::filefaults::Scope faults;
    // The cover comes before the text page in the list, so its file is already written when the
    // fault strikes.
    platform::filefaults::FailCreate(host.html.ObjectFileName(fixture.text, 0));
    choice.Entries.erase(choice.Entries.begin() + 1); // the menu page is not ticked
    EXPECT_THROW(Run().ExportHtmlSite(folder), EStreamError);
    EXPECT_EQ(host.shownPage, fixture.text->Index());
    EXPECT_TRUE(Exists(host.html.ObjectFileName(fixture.cover, 0))); // written before the fault: stays

    host.shownPage = -1; // an export started with no page shown leaves none
    host.onPageNumber = [](int32_t p) { EXPECT_EQ(p, -1); };
    // The fault is still in force, so the second export fails in the same way, this time with no
    // page to go back to.
    EXPECT_THROW(Run().ExportHtmlSite(folder), EStreamError);
    EXPECT_EQ(host.shownPage, -1);
}

TEST_F(ExportRun, PictureThatCannotBeCopiedIsListedAtTheEnd)
{
    platform::filefaults::Scope faults;
    const std::string picture = host.html.ObjectFileName(fixture.image, 2);
    platform::filefaults::FailCreate(picture);
    boxes.answerNext(platform::msgresult::Ok);
    // The runner is kept in a variable because its list of failed copies is read after the export.
    TExportRun run = Run();
    // A picture that fails must not throw: the export goes on, the pages are written and one box
    // names the file.
    run.ExportHtmlSite(folder);
    ASSERT_EQ(run.NotCopied().size(), 1u);
    EXPECT_EQ(run.NotCopied()[0], folder + picture);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find(picture), std::string::npos) << boxes.shown()[0].text;
    EXPECT_TRUE(Exists(host.html.ObjectFileName(fixture.photo, 0)));
}

TEST_F(ExportRun, CopiesStayInsideTheExportFolder)
{
    // From a/b/ the name "../../fuera.gif" would land in the export test's own folder, two levels
    // up. The picture must instead be copied into the inner folder, once. The test does not create
    // that folder, so the export has to.
    const std::string inner = folder + "a/b/";
    fixture.image->SetFileName("../../fuera.gif");
    Run().ExportHtmlSite(inner);
    EXPECT_FALSE(Exists("fuera.gif"));
    EXPECT_FALSE(Exists("a/fuera.gif"));
    const QStringList copied = QDir(QString::fromStdString(inner)).entryList({"*.gif"}, QDir::Files);
    EXPECT_EQ(copied.size(), 1) << copied.join(",").toStdString();
}

TEST_F(ExportRun, HelpProjectWithoutTableOfContentsIsWrittenAfterTheHint)
{
    // The project files take their base name from here: "Ayuda.chm" gives Ayuda.hhp and Ayuda.hhk.
    choice.Eprinc = "Ayuda.chm";
    boxes.answerNext(platform::msgresult::Ok);
    Run().ExportHelpProject(folder, 1);
    EXPECT_TRUE(Exists("Ayuda.hhp"));
    EXPECT_TRUE(Exists("Ayuda.hhk"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("Tabla de Materias"), std::string::npos);
}

TEST_F(ExportRun, HtmlHelpProjectCompilesWithChmcmd)
{
    SetChapterTree(fixture);
    choice.Eprinc = "/elsewhere/Ayuda.chm"; // only its name counts
    // A .chw file left from an earlier help file must be gone after the export.
    tometest::writeFile(QString::fromStdString(folder + "Ayuda.chw"), "cache");
    Run().ExportHelpProject(folder, 1);
    for (const char* name : {"Ayuda.hhc", "Ayuda.hhk", "Ayuda.hhp"})
        EXPECT_TRUE(Exists(name)) << name;
    EXPECT_FALSE(Exists("Ayuda.chw"));
    EXPECT_TRUE(boxes.shown().empty());
    if (!HaveTool("chmcmd"))
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed: the project is not compiled";
    QString output;
    // The project is named without its folder, so chmcmd has to run inside it. Success is judged
    // by the .chm file that appears, not by the exit code.
    RunTool("chmcmd", {"Ayuda.hhp"}, output, 120000, QString::fromStdString(folder));
    EXPECT_TRUE(Exists("Ayuda.chm")) << output.toStdString();
    EXPECT_GT(QFileInfo(QString::fromStdString(folder + "Ayuda.chm")).size(), 1000);
}

TEST_F(ExportRun, JavaHelpSetBesideItsFiles)
{
    SetChapterTree(fixture);
    // Only the help set is named after the book, "Libro.jar" giving Libro.hs; the map, index and
    // contents files have fixed names.
    choice.Eprinc = "Libro.jar";
    Run().ExportHelpProject(folder, 11);
    for (const char* name : {"Libro.hs", "Map.jhm", "Index.xml", "TOC.xml"})
        EXPECT_TRUE(Exists(name)) << name;
    EXPECT_FALSE(Exists("Libro.hhp"));
}

TEST_F(ExportRun, HtmlHelpCompilerIsTheStoredProgramElseChmcmd)
{
    WriteSetting("ext\\.hhp", "appPath", "/opt/ayuda/compilar");
    EXPECT_EQ(HtmlHelpCompiler(), "/opt/ayuda/compilar");
    // An empty setting counts as none, and this also keeps the made-up path from reaching later
    // tests. Where chmcmd is not installed, both sides of the next comparison are empty.
    WriteSetting("ext\\.hhp", "appPath", "");
    EXPECT_EQ(HtmlHelpCompiler(), QStandardPaths::findExecutable("chmcmd").toStdString());
    EXPECT_NE(HtmlHelpCompilerMissingText().find("chmcmd"), std::string::npos);
}

TEST_F(ExportRun, RtfPerPageNamesTheCoverIndexAndReadsBackWithUnrtf)
{
    Tick({fixture.text, fixture.cover});
    host.rtf.SetLinkedNXHset(&fixture.book);
    TExportRun run = Run();
    host.rtf.OnExpProgress = nullptr;
    // The page files are written by a direct call here, so the test gives the converter its folder
    // itself.
    host.rtf.SetExportPath(folder);
    std::vector<std::string> names;
    run.WriteRtfPageFiles(names);
    // List order: the cover comes first in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"lpindex.rtf", "lp00000" + std::to_string(fixture.text->Index()) +
                                                                  ".rtf"}));
    // Sorted by name the digits come before "index", so the order is the reverse of the one in
    // names. The text page has index 2, hence lp000002.rtf.
    EXPECT_EQ(Files(), (QStringList{"lp000002.rtf", "lpindex.rtf"}));
    EXPECT_EQ(Phases().front(), 0); // the pages are brought to the current markup first
    if (!HaveTool("unrtf"))
        GTEST_SKIP() << "unrtf is not installed: the files are not read back";
    QString output;
    ASSERT_EQ(RunTool("unrtf", {"--text", QString::fromStdString(folder + names[1])}, output), 0)
        << output.toStdString();
    // The text looked for stops before the accented letter, so the result does not hang on how
    // unrtf writes it.
    EXPECT_TRUE(output.contains("El texto del cap")) << output.toStdString();
}

TEST_F(ExportRun, RtfOneFileHoldsTheTickedPagesInListOrder)
{
    // The notes are passed first on purpose: the file must follow the list, where the menu
    // precedes them.
    Tick({fixture.notes, fixture.menu});
    choice.Eprinc = "Libro.rtf";
    Run().ExportRtfOneFile(folder);
    ASSERT_TRUE(Exists("Libro.rtf"));
    if (!HaveTool("unrtf"))
        GTEST_SKIP() << "unrtf is not installed: the file is not read back";
    QString output;
    ASSERT_EQ(RunTool("unrtf", {"--text", QString::fromStdString(folder + "Libro.rtf")}, output), 0);
    const qsizetype menu = output.indexOf("principal"), notes = output.indexOf("Notas al margen");
    EXPECT_GE(menu, 0) << output.toStdString();
    EXPECT_GE(notes, 0) << output.toStdString();
    EXPECT_LT(menu, notes); // the menu comes first in the list
    EXPECT_FALSE(output.contains("Portada del libro"));
}

TEST_F(ExportRun, WinHelpModeIsResetAlsoWhenTheExportEndsEarly)
{
    SetChapterTree(fixture);
    choice.Eprinc = "Ayuda.rtf";
    // Cancel at the first report: the routine ends through its error path.
    TExportRun cancelled(host, choice, [](QObject*, int, int, int) { throw EExportCancelled(); });
    EXPECT_THROW(cancelled.ExportWinHelp(folder), EExportCancelled);
    EXPECT_FALSE(host.rtf.WinHelpMode);
    // The same host is used again, so this run also shows that a cancelled export leaves the
    // converter fit for the next one.
    Run().ExportWinHelp(folder);
    EXPECT_FALSE(host.rtf.WinHelpMode);
    for (const char* name : {"Ayuda.rtf", "Ayuda.CNT", "Ayuda.HPJ"})
        EXPECT_TRUE(Exists(name)) << name;
}

TEST_F(ExportRun, WinHelpCompilerChoices)
{
    choice.Eprinc = "Ayuda.rtf";
    tometest::writeFile(QString::fromStdString(folder + "Ayuda.hlp"), "older");
    Run().ExportWinHelp(folder); // compiler not asked for: the old .hlp stays
    EXPECT_TRUE(Exists("Ayuda.hlp"));
    EXPECT_TRUE(boxes.shown().empty());

    choice.RunHcp = true;
    choice.UseRegistered = false;
    choice.HcpPath = folder + "no-hay-compilador";
    // Two answers are queued, one for each of the two runs below that end in a box. The boxes
    // shown add up, so the second message is found at index 1.
    boxes.answerNext({platform::msgresult::Ok, platform::msgresult::Ok});
    Run().ExportWinHelp(folder);
    EXPECT_FALSE(Exists("Ayuda.hlp")); // removed before the compiler would run
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "No se encontró el archivo: " + choice.HcpPath);

    choice.UseRegistered = true; // no WinHelp compiler exists here: said so
    Run().ExportWinHelp(folder);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_NE(boxes.shown()[1].text.find("WinHelp"), std::string::npos);
}

namespace {

// A program that writes its arguments, one a line, into a file beside it.
std::string ArgumentLogger(const std::string& dir)
{
    // The blanks in the name make the test fail if the program's path is ever split into words.
    const std::string path = dir + "compilador con blanco.sh";
    // The script writes to args.tmp and then renames it, so whoever waits for args.txt finds it
    // complete.
    tometest::writeFile(QString::fromStdString(path),
                        QByteArray::fromStdString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir + "args.tmp\"\n"
                                                  "mv \"" + dir + "args.tmp\" \"" + dir + "args.txt\"\n"));
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The arguments the logger was started with (it runs detached).
QStringList LoggedArguments(const std::string& dir)
{
    const QString file = QString::fromStdString(dir + "args.txt");
    // Generous: a loaded machine may take its time to start the program.
    QDeadlineTimer limit(60000);
    while (!QFileInfo::exists(file) && !limit.hasExpired())
        QTest::qWait(50);
    // Each argument is one line, so a path with a blank stays one entry; the empty piece after the
    // last line break is dropped.
    return QString::fromUtf8(tometest::readFile(file)).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(ExportRun, CompilersGetTheProjectAsOneArgument)
{
    const std::string tools = tometest::newScratchSubdir("compilers").toStdString() + "/";
    const std::string logger = ArgumentLogger(tools);
    SetChapterTree(fixture);
    choice.RunHcp = true;
    choice.UseRegistered = false;
    choice.HcpPath = logger;
    // The blank is the point of the test: split at it, the project path would arrive as two
    // arguments and the list would have three entries, not two.
    choice.Eprinc = "Mi ayuda.rtf";
    Run().ExportWinHelp(folder);
    EXPECT_EQ(LoggedArguments(tools), (QStringList{"/C", QString::fromStdString(folder + "Mi ayuda.HPJ")}));

    // The program registered for ".hpj" is the one asked for by default.
    QFile::remove(QString::fromStdString(tools + "args.txt"));
    WriteSetting("ext\\.hpj", "appPath", logger);
    choice.UseRegistered = true;
    Run().ExportWinHelp(folder);
    // The setting is cleared before the check, so it is gone even when the check fails.
    WriteSetting("ext\\.hpj", "appPath", "");
    EXPECT_EQ(LoggedArguments(tools), (QStringList{"/C", QString::fromStdString(folder + "Mi ayuda.HPJ")}));

    QFile::remove(QString::fromStdString(tools + "args.txt"));
    WriteSetting("ext\\.hhp", "appPath", logger);
    choice.Eprinc = "Mi ayuda.chm";
    Run().ExportHelpProject(folder, 1);
    WriteSetting("ext\\.hhp", "appPath", "");
    // The HTML Help compiler gets the project alone, without the "/C" that the WinHelp one gets.
    EXPECT_EQ(LoggedArguments(tools), (QStringList{QString::fromStdString(folder + "Mi ayuda.hhp")}));
    EXPECT_TRUE(boxes.shown().empty());
}

// With no page ticked a text export says so and writes nothing.
TEST_F(ExportRun, TextOfNoTickedPageSaysSoAndWritesNoFile)
{
    Tick({});
    choice.Eprinc = "Libro.txt";
    boxes.answerNext(platform::msgresult::Ok);
    // The first Run is the fixture's, the second the runner's entry point, which takes the number
    // of the format and returns false when nothing was exported.
    EXPECT_FALSE(Run().Run(5, folder));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "No se ha elegido ninguna página para exportar.");
    EXPECT_FALSE(Exists("Libro.txt"));
    Tick({fixture.text});
    Run().ExportText(folder);
    EXPECT_NE(tometest::readFile(QString::fromStdString(folder + "Libro.txt")).indexOf("El texto del cap"), -1);
}

TEST_F(ExportRun, DocWithoutOfficeIsReportedAndLeavesNoTemporaryRtf)
{
    host.fake.available = false;
    choice.Eprinc = "Libro.doc";
    boxes.answerNext(platform::msgresult::Ok);
    EXPECT_FALSE(Run().Run(6, folder));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kOfficeUnavailableText);
    EXPECT_TRUE(Files().isEmpty());
    // A .doc is made by way of an RTF file in this temporary folder. If the folder was never made,
    // the list is empty as well.
    EXPECT_TRUE(QDir(QString::fromStdString(fixture.book.GetTempFolder() + "/rtftmp"))
                    .entryList(QDir::Files)
                    .isEmpty());
}

TEST_F(ExportRun, DocPerPageConvertsEachTickedPageAndRemovesTheRtf)
{
    Tick({fixture.cover, fixture.notes});
    EXPECT_TRUE(Run().Run(7, folder));
    // The fake converter notes each source it was given and copies it to its target, so the files
    // can be followed without an office program.
    ASSERT_EQ(host.fake.sources.size(), 2u);
    EXPECT_EQ(QFileInfo(QString::fromStdString(host.fake.sources[0])).fileName(), "lpindex.rtf");
    EXPECT_EQ(Files(), (QStringList{"lp000003.doc", "lpindex.doc"}));
    // The fake saw these files during the conversion; by now they must be deleted.
    for (const std::string& rtf : host.fake.sources)
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rtf))) << rtf;
}

TEST_F(ExportRun, TheConversionWaitsForTheOfficeProgramWithoutRunningEvents)
{
    // An office program that takes a while, then writes its output where
    // it was told to.
    const QString bin = tometest::newScratchSubdir("office");
    const QString program = bin + "/lento";
    // The loop eats arguments until only the source is left, keeping the values after --convert-to
    // and --outdir. For fuente.rtf and the format doc it writes fuente.doc in the output folder,
    // after a second's sleep that gives a waiting event time to run.
    tometest::writeFile(program, "#!/bin/sh\n"
                                 "while [ $# -gt 1 ]; do\n"
                                 "  case \"$1\" in --convert-to) f=$2;; --outdir) d=$2;; esac; shift\n"
                                 "done\n"
                                 "sleep 1\n"
                                 "n=$(basename \"$1\"); echo hecho > \"$d/${n%.*}.$f\"\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    WriteOption("MsWordAppBas", program.toStdString());
    const std::string source = bin.toStdString() + "/fuente.rtf";
    tometest::writeFile(QString::fromStdString(source), "{\\rtf1 x}");
    bool ran = false;
    // The timer lives with this test: should the conversion let it pass,
    // it must not fire later, in another test, on a variable that is gone.
    QObject scope;
    // A timer of zero fires as soon as events are processed, so ran turns true if the conversion
    // lets even one pass of them through.
    QTimer::singleShot(0, &scope, [&ran] { ran = true; });
    TSofficeConverter office;
    // The result is the number of files converted, here one of one.
    EXPECT_EQ(office.Convert({source}, {folder + "fuente.doc"}, "doc", {}, 3), 1);
    EXPECT_TRUE(Exists("fuente.doc"));
    EXPECT_FALSE(ran) << "an event ran inside the conversion";
    WriteOption("MsWordAppBas", "");
}

TEST_F(ExportRun, DocMadeBySofficeTurnsBackIntoTheText)
{
    if (!OfficeConversionAvailable())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    host.useSoffice = true;
    Tick({fixture.text});
    choice.Eprinc = "Libro.doc";
    ASSERT_TRUE(Run().Run(6, folder));
    ASSERT_TRUE(Exists("Libro.doc"));
    const std::string back = tometest::newScratchSubdir("docback").toStdString() + "/";
    TSofficeConverter office;
    // The .doc is turned back into plain text by the office program itself, in a folder of its
    // own, so that the text can be searched without reading the binary format.
    ASSERT_EQ(office.Convert({folder + "Libro.doc"}, {back + "Libro.txt"}, "txt", {}, 3), 1);
    EXPECT_NE(tometest::readFile(QString::fromStdString(back + "Libro.txt")).indexOf("El texto del cap"), -1);
}

// An earlier export stays when the office program fails; a conversion
// that succeeds replaces it whole.
TEST_F(ExportRun, AFailedDocConversionKeepsTheEarlierExport)
{
    const QString bin = tometest::newScratchSubdir("office-falla");
    const QString failing = bin + "/falla";
    tometest::writeFile(failing, "#!/bin/sh\necho 'Error: source file could not be loaded'\nexit 1\n");
    QFile::setPermissions(failing, QFile::permissions(failing) | QFileDevice::ExeOwner);
    const QString working = bin + "/convierte";
    tometest::writeFile(working, "#!/bin/sh\n"
                                 "while [ $# -gt 1 ]; do\n"
                                 "  case \"$1\" in --convert-to) f=$2;; --outdir) d=$2;; esac; shift\n"
                                 "done\n"
                                 "n=$(basename \"$1\"); cp \"$1\" \"$d/${n%.*}.$f\"\n");
    QFile::setPermissions(working, QFile::permissions(working) | QFileDevice::ExeOwner);
    host.useSoffice = true;
    Tick({fixture.text});
    choice.Eprinc = "Libro.doc";
    // The text of the earlier export is unlike anything the scripts write, so the later reads show
    // at once whether the file was touched.
    tometest::writeFile(QString::fromStdString(folder + "Libro.doc"), "la exportación de ayer");

    WriteOption("MsWordAppBas", failing.toStdString());
    boxes.answerNext(platform::msgresult::Ok);
    Run().Run(6, folder);
    EXPECT_EQ(tometest::readFile(QString::fromStdString(folder + "Libro.doc")), "la exportación de ayer");
    ASSERT_FALSE(boxes.shown().empty());
    // The box must carry the office program's own words, not just say that the conversion failed.
    EXPECT_NE(boxes.shown().back().text.find("source file could not be loaded"), std::string::npos)
        << boxes.shown().back().text;

    WriteOption("MsWordAppBas", working.toStdString());
    ASSERT_TRUE(Run().Run(6, folder));
    EXPECT_EQ(tometest::readFile(QString::fromStdString(folder + "Libro.doc")).left(5), "{\\rtf");
    // Nothing but the finished document may be left, neither a temporary file nor a copy of the
    // earlier export.
    EXPECT_EQ(Files(), QStringList{"Libro.doc"});
    WriteOption("MsWordAppBas", "");
}

} // namespace exportRunTest
