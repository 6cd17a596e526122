// The examples book that the build writes beside tomescribe: the first
// start finds it, its writer leaves a book that is there alone, and its
// pages show their text in the book's styles, with a numbered list and
// links that lead to its pages.
#include "TestEnv.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3demoF.h"
#include "authoring/u3Start.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace examplesBookTest {

namespace {

namespace msg = platform::msgresult;

std::string S(const QString& text) { return text.toUtf8().toStdString(); }
// Text in a book is held in code page 1252, so it is converted before it is compared with the
// UTF-8 literals of these tests.
std::string Utf8(const std::string& bytes) { return platform::CodePageToUtf8(bytes, 1252); }

// Runs the book writer of the build; its exit code.
int MakeDemoBook(const QString& file)
{
    // -1 stands for a writer that could not start, crashed or ran longer than 60 seconds, which
    // keeps those cases apart from an exit code of its own.
    QProcess p;
    p.start(QStringLiteral(TOME_MAKE_DEMO_BOOK), {file});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// Settings in a fresh folder, the program at the given path.
class ProgramPlace {
public:
    ProgramPlace(const char* name, const std::string& program)
    {
        // A static initialiser runs once in the process, so the services are registered a single
        // time however many places the tests create.
        static const bool registered = [] {
            RegisterPageViewServices();
            return true;
        }();
        (void)registered;
        dir = tometest::newScratchSubdir(QString::fromUtf8(name));
        // The variable is set before the store is reset, so that settings read from here on come
        // from the fresh folder.
        env.set("TOME_CONFIG_DIR", dir + "/config");
        SettingsStore::reset();
        // With no program given, a path inside the scratch folder is used. No file is made there;
        // the tests need only its folder, where the fixture puts es_nxh.
        SetProgramPathForTests(program.empty() ? S(dir) + "/prog/tomescribe" : program);
    }
    ~ProgramPlace()
    {
        // Undone so that the next test does not inherit this program path or these settings.
        SetProgramPathForTests("");
        SettingsStore::reset();
    }

    QString dir;
    tometest::ScopedEnv env;
};

// A paragraph without a base style gives "(none)", which is in no list of expected names, so it
// fails with a readable message.
std::string StyleName(const TNXHparag& paragraph)
{
    const TNXHoggetto* base = paragraph.Style().Base();
    return base ? Utf8(base->GetName()) : std::string("(none)");
}

TEST(ExamplesBook, TheFirstStartFindsTheBookBesideTheProgram)
{
    const std::string program = TOME_SCRIBE_PROGRAM;
    // Keeps the program's folder with its slash: "/b/tomescribe" leads to "/b/es_nxh/demoTSC.nxh".
    const std::string book = program.substr(0, program.rfind('/') + 1) + "es_nxh/demoTSC.nxh";
    ASSERT_TRUE(QFileInfo(QString::fromStdString(book)).isFile()) << book << " is made with the build";

    // Started bare, and started on the book as scripts/tome run does.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{book}}) {
        ProgramPlace place("first-start", program);
        WriteOption("demoShown", "0");
        platform::MessageBoxAnswerer boxes;
        // Queued before the window exists, because the box opens during the start. The second
        // answer is a spare, as just one box is expected below.
        boxes.answerNext({msg::Ok, msg::Ok});
        {
            TMainForm window(args);
            // The presentation window shows the book's cover; closed here.
            std::string shownBook;
            QTimer closer;
            // Between show() and the end of processEvents() the test runs no code of its own, so a
            // timer looks for the presentation window every 20 ms. The book's name is copied
            // before the window closes, and it stays empty, failing the comparison below, if the
            // window never appears.
            QObject::connect(&closer, &QTimer::timeout, &window, [&] {
                TFdemo* demo = window.findChild<TFdemo*>();
                if (!demo || !demo->isVisible())
                    return;
                shownBook = demo->NXHset1().NXHFileName();
                EXPECT_GE(demo->Preview->MainPageNumber(), 0) << "a page is shown";
                demo->close();
            });
            closer.start(20);
            window.show();
            QCoreApplication::processEvents();
            closer.stop();
            EXPECT_EQ(shownBook, book);
            ASSERT_EQ(boxes.shown().size(), 1u) << boxes.shown()[0].text;
            EXPECT_EQ(boxes.shown()[0].text.rfind("Oprimir F1, luego hacer click en Tutorials", 0), 0u)
                << boxes.shown()[0].text;
        }
        // Checked after the main window is gone: the start itself must have turned the option from
        // 0 to 1.
        EXPECT_EQ(ReadOption("demoShown"), "1");
    }
}

TEST(ExamplesBook, TheWriterLeavesABookThatIsThereAlone)
{
    const QString dir = tometest::newScratchSubdir("writer");
    const QString file = dir + "/es_nxh/demoTSC.nxh";
    ASSERT_EQ(MakeDemoBook(file), 0);
    TNXHset made;
    ASSERT_TRUE(made.SetNXHFileName(S(file)));
    // Kind 0 is the pages, as in the other tests here.
    EXPECT_GE(made.LiveObjectCount(0), 4);

    // The user's copy, whatever it holds now, outlives the next build.
    const QByteArray edited = tometest::readFile(file) + QByteArray("cambios del usuario");
    // The added bytes make the file differ from what the writer has just produced, so a rewrite
    // could not go unnoticed. The second run must still exit with 0.
    tometest::writeFile(file, edited);
    ASSERT_EQ(MakeDemoBook(file), 0);
    EXPECT_EQ(tometest::readFile(file), edited);
}

// The pages of a fresh examples book, shown in the editor.
class ExamplesBookPages : public ::testing::Test {
protected:
    ExamplesBookPages() : place("pages", "")
    {
        // Marked as shown before the window is built, so that the presentation window does not
        // open over the pages under test.
        WriteOption("demoShown", "1");
        file = place.dir + "/prog/es_nxh/demoTSC.nxh";
        EXPECT_EQ(MakeDemoBook(file), 0);
        window = std::make_unique<TMainForm>(std::vector<std::string>{S(file)});
        window->show();
        QCoreApplication::processEvents();
    }

    TInsiemeCornici& Editor() { return *window->Editor(); }
    // Tests call this again after changing the page instead of holding on to the earlier box.
    TNXHbox& Box()
    {
        TNXHbox* box = Editor().GetMainTextBox();
        EXPECT_NE(box, nullptr);
        return *box;
    }
    TNXHset& Book() { return *Editor().LinkedNXHset(); }
    // Gives object indices, not a running count. With objects 0 to 3 and number 2 free, the result
    // is 0, 1, 3. The first one is taken as the cover.
    std::vector<int32_t> LivePages()
    {
        std::vector<int32_t> live;
        for (int i = 0; i < Book().ObjectCount(0); ++i)
            if (TNXHoggetto* page = Book().FindObject(0, i); page && !page->IsFree())
                live.push_back(i);
        return live;
    }

    // Declared first, so it is built before the window and destroyed after it; the settings and
    // program path stay in force for the window's whole life.
    ProgramPlace place;
    platform::MessageBoxAnswerer boxes;
    QString file;
    std::unique_ptr<TMainForm> window;
};

TEST_F(ExamplesBookPages, EveryPageShowsItsTextInTheBooksStyles)
{
    const std::vector<int32_t> pages = LivePages();
    ASSERT_GE(pages.size(), 4u) << "several pages";
    EXPECT_EQ(Book().GetCoverPageId(), pages[0]);
    EXPECT_EQ(Editor().MainPageNumber(), pages[0]) << "the book opens on its cover";

    const std::set<std::string> named = {"Título", "Subtítulo", "Texto", "Lista numerada", "Nota", "Navegación"};
    for (int32_t page : pages) {
        Editor().SetMainPageNumber(page);
        QCoreApplication::processEvents();
        TNXHbox& box = Box();
        auto& model = box.Model();
        ASSERT_GE(model.ParagraphCount(), 3) << "page " << page;

        // The page opens with its title, in the title style, bold and large.
        const TNXHparag& first = model.Paragraph(0);
        EXPECT_EQ(Utf8(first.text), Utf8(Book().FindObject(0, page)->Rec().Get(RecPage::Title))) << "page " << page;
        EXPECT_EQ(StyleName(first), "Título");
        EXPECT_GE(first.Style().GetSize(), 16);
        EXPECT_TRUE(first.Style().GetStyle().Contains(fsBold)) << "bold";

        int words = 0;
        for (int i = 0; i < model.ParagraphCount(); ++i) {
            const TNXHparag& p = model.Paragraph(i);
            EXPECT_TRUE(named.count(StyleName(p))) << "page " << page << " paragraph " << i << ": " << StyleName(p);
            // Despite the name this adds up bytes of text, one for each character in the code
            // page, so the limit of 200 below means characters.
            words += static_cast<int>(p.text.size());
        }
        EXPECT_GT(words, 200) << "page " << page << " has text to read";
    }
}

TEST_F(ExamplesBookPages, TheCoverHoldsANumberedListThatCounts)
{
    TNXHbox& box = Box();
    box.grab(); // numbers are given as the box paints
    auto& model = box.Model();
    std::vector<int> numbers;
    std::vector<std::string> items;
    for (int i = 0; i < model.ParagraphCount(); ++i) {
        const TNXHparag& p = model.Paragraph(i);
        if (p.Style().GetNumbering() == 6) {
            numbers.push_back(p.listNumber);
            items.push_back(Utf8(p.text));
        }
    }
    ASSERT_GE(numbers.size(), 3u);
    // The numbers must run 1, 2, 3 down the page without a gap or restart, even where other
    // paragraphs stand between the items.
    for (std::size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(numbers[k], static_cast<int>(k) + 1) << items[k];
    EXPECT_EQ(items[0].rfind("Escribir y dar formato", 0), 0u) << items[0];
}

TEST_F(ExamplesBookPages, LinksLeadToPagesOfTheBook)
{
    const std::vector<int32_t> pages = LivePages();
    std::set<int32_t> reached = {pages[0]};
    std::map<int32_t, std::set<int32_t>> targets;
    for (int32_t page : pages) {
        Editor().SetMainPageNumber(page);
        QCoreApplication::processEvents();
        TNXHbox& box = Box();
        for (int i = 0; i < box.Model().ParagraphCount(); ++i)
            for (const TNXHcharRec& rec : box.Model().Paragraph(i).Records()) {
                // -1 marks a run of text without a link.
                if (rec.linkId == -1)
                    continue;
                TNXHoggetto* target = box.Page() ? box.Page()->ResolveId(rec.linkId) : nullptr;
                ASSERT_NE(target, nullptr) << "page " << page << " link " << rec.linkId;
                // The links must stay inside this book; the count of reached pages below relies on
                // that.
                EXPECT_TRUE(target->IsPage() && !target->IsFree() && target->Owner() == &Book());
                targets[page].insert(target->Index());
            }
        // Indexing the map creates an empty set for a page without links, so such a page fails
        // here rather than being passed over.
        EXPECT_FALSE(targets[page].empty()) << "page " << page << " links onwards";
    }
    // Every page can be reached from the cover.
    for (bool grew = true; grew;) {
        // Repeats until a round adds nothing. If the cover links to page 1 and page 1 to page 2,
        // the first round adds 1, the second adds 2, and the third ends the loop.
        grew = false;
        // Iterates over a copy, so the pages added in this round are followed in the next one.
        for (int32_t from : std::set<int32_t>(reached))
            for (int32_t to : targets[from])
                grew |= reached.insert(to).second;
    }
    // Comparing sizes is enough, since each target was checked above to be a live page of this
    // book.
    EXPECT_EQ(reached.size(), pages.size());

    // Following the cover's second entry shows that page.
    Editor().SetMainPageNumber(pages[0]);
    QCoreApplication::processEvents();
    TNXHbox& cover = Box();
    int32_t link = -1;
    // Stops at the first paragraph with this opening and takes the link of its first run of text.
    // If none matches, link stays -1 and the next check fails.
    for (int i = 0; i < cover.Model().ParagraphCount() && link == -1; ++i)
        if (Utf8(cover.Model().Paragraph(i).text).rfind("Los estilos del libro", 0) == 0)
            link = cover.Model().Paragraph(i).Records()[0].linkId;
    ASSERT_NE(link, -1);
    cover.FollowLinkId(link);
    QCoreApplication::processEvents();
    EXPECT_EQ(Utf8(Box().Model().Paragraph(0).text), "Los estilos del libro");
}

TEST_F(ExamplesBookPages, AnEditSavedThereOutlivesTheNextBuild)
{
    EXPECT_NE(window->windowTitle().indexOf(QStringLiteral("[ejemplo]")), -1) << S(window->windowTitle());
    TNXHbox& box = Box();
    for (const QChar c : QStringLiteral("¡Hola! ")) {
        // The key code is 0 and the character travels in the event's text, so the test needs no
        // key for "¡". The text is expected to land before the title, where the caret stands in a
        // freshly opened book.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&box, &press);
    }
    ASSERT_EQ(Utf8(box.Model().Paragraph(0).text), "¡Hola! Bienvenido a Tomescribe");

    // Queued first, because FileSave asks its question before it returns.
    boxes.answerNext({msg::Yes});
    window->FileSave();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.rfind("¿Está seguro que quiere guardar este archivo en la carpeta de ejemplos?", 0), 0u)
        << boxes.shown()[0].text;
    EXPECT_TRUE(window->SaveSucceeded());
    // The editor is closed before the writer runs and a second book object opens the same file.
    window.reset();

    // The next build runs the writer over the folder again.
    ASSERT_EQ(MakeDemoBook(file), 0);
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(S(file)));
    // Read through a new book object, so the text found comes from the saved file and not from the
    // editor's memory.
    const std::string cover = Utf8(again.FindObject(0, again.GetCoverPageId())->ReadDataBytes());
    EXPECT_NE(cover.find("¡Hola! Bienvenido a Tomescribe"), std::string::npos) << cover;
}

} // namespace

} // namespace examplesBookTest
