// The Help menu and the help of every window: the help book found in the
// examples folder (and which one when several are there), the second
// instance started on it with "/HELP" and the path as two arguments (a
// program that records its arguments stands in for this one), the box
// that names a missing book, the help-viewer start on the recorded
// arguments, the examples opened in this window, and F1 in the dialogs
// reaching the one help handler.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"
#include "TestEnv.h"

#include "dialogs/u3Err.h"
#include "authoring/u3FormTips.h"
#include "authoring/u3MainForm.h"
#include "authoring/u3Start.h"
#include "authoring/uHelpCommands.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3album.h"
#include "dialogs/u3cancella.h"
#include "dialogs/u3commentiF.h"
#include "dialogs/u3immagini.h"
#include "dialogs/u3newHyp.h"
#include "dialogs/u3propImm.h"
#include "dialogs/u3tabelleF.h"
#include "dialogs/uEditImg.h"
#include "dialogs/uFiles.h"
#include "dialogs/uImgFromClip.h"
#include "dialogs/uTrovaFile.h"
#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uHelpRequest.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "dialogs/u3wordcount.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace helpCommandsTest {

using authtest::S;

// Catches the addresses the desktop would open.
class HelpUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened. Tests that check several menu items clear the list
    // between them, so that each comparison sees one item's addresses.
    std::vector<std::string> urls;
public slots:
    // Called by name through the desktop's URL handler in place of a browser, so nothing leaves
    // the test process.
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

class HelpCommandsTest : public ::testing::Test {
protected:
    HelpCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("demoShown", "1");
        // Ends in a slash, because Book and the tests append file names to it directly.
        examples = env.dir + "/prog/es_nxh/";
        // The folder exists but holds no book yet, so a test that does not call Book runs the
        // missing-book case.
        QDir().mkpath(examples);
        // The program stands in for itself: it writes its arguments, one a
        // line, beside it.
        recorded = env.dir + "/prog/args.txt";
        // The script prints one argument a line into args.tmp and then renames it. StartedWith
        // polls for args.txt, so the rename keeps it from reading a half-written list. Both names
        // are built from $0, so a copy of the script records beside itself.
        tometest::writeFile(QString::fromStdString(env.programPath),
                            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                            "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
        // The execute permission is what lets the script be started as a program; a freshly
        // written file does not have it.
        QFile::setPermissions(QString::fromStdString(env.programPath),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Qt calls the slot by its name, so renaming "open" in the catcher would break this
        // without a compile error.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    }
    // The handler refers to the catcher, a member of this fixture, so it has to be taken out
    // before the catcher is destroyed.
    ~HelpCommandsTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    // Writes a one-page book whose text carries its own file name, so a test can tell from the
    // page which book was opened. Returns the path to expect in the arguments.
    std::string Book(const char* name)
    {
        return authtest::WriteBook(examples + QString::fromLatin1(name), {std::string("ayuda ") + name});
    }
    // Makes a window as if started with these arguments. Events are processed once so that work
    // queued by showing it is done before the test goes on. The caller owns the window.
    std::unique_ptr<TMainForm> Open(std::vector<std::string> args = {})
    {
        auto window = std::make_unique<TMainForm>(std::move(args));
        window->resize(900, 650);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    // The arguments the started program wrote; empty when it did not run
    // within a few seconds.
    std::vector<std::string> StartedWith()
    {
        // The program runs as a separate process, so its file appears some time after the trigger.
        // The loop looks every 20 ms, keeps the event loop going meanwhile and gives up after 5
        // seconds.
        QElapsedTimer wait;
        wait.start();
        while (!QFileInfo::exists(recorded) && wait.elapsed() < 5000)
            QTest::qWait(20);
        std::vector<std::string> args;
        QFile file(recorded);
        if (!file.open(QIODevice::ReadOnly))
            return args;
        // The output ends with a newline, so the split leaves an empty last piece: "/HELP\nbook\n"
        // gives "/HELP", "book" and "". Skipping empty lines drops it, and would drop an empty
        // argument as well.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                args.push_back(line.toStdString());
        file.close();
        // Removed so that the next call waits for a new start; a file left here would end that
        // wait at once with the old arguments.
        QFile::remove(recorded);
        return args;
    }

    // Declared first, so it is ready when the constructor body takes the folder and program path
    // from it.
    authtest::AuthoringEnv env;
    // Answers are queued with answerNext before the step that raises the box; shown() then lists
    // the boxes that came up.
    platform::MessageBoxAnswerer boxes;
    HelpUrlCatcher catcher;
    QString examples;
    // Where StartedWith looks. A test that moves the program must point this at the new folder.
    QString recorded;
};

// The whole text of the missing-book box, with the path that was looked for in brackets at its
// end.
std::string MissingBox(const std::string& path)
{
    return "No se encuentra la carpeta dos Ejemplos, \"es_nxh\". Puede ser que tenga que volver a lanzar la "
           "configuración (setup) para corregir este problema. (" +
           path + ")";
}

TEST_F(HelpCommandsTest, TheHelpBookIsTheFirstOfTheThreeNamesThatIsThere)
{
    const std::string folder = S(examples);
    struct Case {
        std::vector<const char*> present;
        const char* expected;
    };
    // Each row lists the files present and the one that must win. With quick_indexE.nxh and
    // index.nxh there, for example, the first name is missing and the second is taken.
    const Case cases[] = {
        {{"indexE.nxh", "quick_indexE.nxh", "index.nxh"}, "indexE.nxh"},
        {{"quick_indexE.nxh", "index.nxh"}, "quick_indexE.nxh"},
        {{"index.nxh"}, "index.nxh"},
        {{"indexE.nxh"}, "indexE.nxh"},
        {{}, "index.nxh"}, // the last one tried, though missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Emptied for every row, since a book left from the row before could win over the expected
        // one.
        QDir(examples).removeRecursively();
        QDir().mkpath(examples);
        for (const char* name : c.present)
            tometest::writeFile(examples + QString::fromLatin1(name), "x");
        EXPECT_EQ(THelpCommands::HelpBookPath(), folder + c.expected);
    }
    // A folder of that name is no book.
    QDir(examples).removeRecursively();
    // mkpath makes a directory with the name of the first choice. A check for mere existence would
    // accept it; the expected answer is the last name, as when the folder is empty.
    QDir().mkpath(examples + "indexE.nxh");
    EXPECT_EQ(THelpCommands::HelpBookPath(), folder + "index.nxh");
}

TEST_F(HelpCommandsTest, HelpStartsTheProgramOnTheBookInHelpViewerMode)
{
    auto window = Open();
    QAction* help = window->Item("Help1");
    ASSERT_TRUE(help->isEnabled());
    // The books are added from the last choice to the first and none is removed, so in each round
    // the new one must win over those already there.
    for (const char* name : {"index.nxh", "quick_indexE.nxh", "indexE.nxh"}) {
        SCOPED_TRACE(name);
        const std::string book = Book(name);
        help->trigger();
        // Exactly two arguments, the switch and then the path. Reading them also removes the
        // record, which readies the next round.
        EXPECT_EQ(StartedWith(), (std::vector<std::string>{"/HELP", book}));
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(catcher.urls.empty());
    // Help - Ejemplos does the same outside help-viewer mode.
    window->Item("Esempi1")->trigger();
    const std::vector<std::string> args = StartedWith();
    // All three books are present by now, so the first choice is expected again.
    EXPECT_EQ(args, (std::vector<std::string>{"/HELP", S(examples) + "indexE.nxh"}));

    // The second instance: the arguments it got open the book read-only.
    auto viewer = Open(args);
    EXPECT_TRUE(viewer->HelpViewerMode());
    EXPECT_TRUE(viewer->Editor()->ReadOnly());
    // args[0] is the switch and args[1] the book. Using the recorded list itself ties the two
    // halves together: what one instance sends is what the other must understand.
    EXPECT_EQ(viewer->mainNXHset().NXHFileName(), args[1]);
    EXPECT_EQ(authtest::Texts(viewer->Editor()->GetMainTextBox()), "ayuda indexE.nxh|");
    // There, Help - Ejemplos does nothing.
    viewer->Item("Esempi1")->trigger();
    // A program started by mistake would need a moment to write its record, so the absence is
    // checked after a short wait.
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(recorded));
}

// Blanks, double quotes and a dollar sign would be split or expanded if the command line passed
// through a shell or were joined into one string. The path must arrive unchanged as the second
// argument.
TEST_F(HelpCommandsTest, APathWithBlanksAndQuotesIsOneArgument)
{
    const QString program = env.dir + "/Mis \"programas\" $HOME/tomescribe";
    QDir().mkpath(QFileInfo(program).absolutePath() + "/es_nxh");
    QFile::copy(QString::fromStdString(env.programPath), program);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The help book is looked for beside the program, so changing the program path moves the
    // examples folder as well.
    SetProgramPathForTests(S(program));
    const std::string book =
        authtest::WriteBook(QFileInfo(program).absolutePath() + "/es_nxh/index.nxh", {"ayuda"});
    auto window = Open();
    window->Item("Help1")->trigger();
    // Set after the trigger without harm, because the path is first used in StartedWith; the
    // copied script writes beside itself.
    recorded = QFileInfo(program).absolutePath() + "/args.txt";
    EXPECT_EQ(StartedWith(), (std::vector<std::string>{"/HELP", book}));
}

TEST_F(HelpCommandsTest, AMissingHelpBookIsNamedAndTheOnlineHelpOpens)
{
    auto window = Open();
    // Queued before the trigger, because the box comes up while the command is still running.
    boxes.answerNext(platform::msgresult::Ok);
    window->Item("Help1")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    // With no book at all the box names index.nxh, the last of the three names tried.
    EXPECT_EQ(boxes.shown()[0].text, MissingBox(S(examples) + "index.nxh"));
    EXPECT_EQ(catcher.urls,
              (std::vector<std::string>{std::string("https://") + kProductWebAddress + "/spa/help/?trct-" +
                                        VersionText()}));
    EXPECT_FALSE(QFileInfo::exists(recorded));

    // The examples in the editor name it too, without the online help.
    boxes.clearShown();
    // The address from the first command has to go, or the check below could not show that this
    // command opens none.
    catcher.urls.clear();
    boxes.answerNext(platform::msgresult::Ok);
    window->Item("Esempiineditor1")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, MissingBox(S(examples) + "index.nxh"));
    EXPECT_TRUE(catcher.urls.empty());
}

TEST_F(HelpCommandsTest, TheExamplesInTheEditorOpenInThisWindow)
{
    // The middle name alone is present, so the command must use the same search order as the help
    // viewer does.
    const std::string book = Book("quick_indexE.nxh");
    auto window = Open();
    window->Item("Esempiineditor1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->mainNXHset().NXHFileName(), book);
    EXPECT_FALSE(window->HelpViewerMode());
    EXPECT_FALSE(window->Editor()->ReadOnly());
    EXPECT_EQ(authtest::Texts(window->Editor()->GetMainTextBox()), "ayuda quick_indexE.nxh|");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(recorded)) << "no second instance";
}

TEST_F(HelpCommandsTest, TheOtherProductsItemOpensTheMakersPage)
{
    auto window = Open();
    QAction* other = window->Item("LealtreversionidiVorta1");
    ASSERT_TRUE(other->isEnabled());
    other->trigger();
    ASSERT_EQ(catcher.urls.size(), 1u);
    // rfind with start position 0 can match at the very beginning and nowhere else, which makes
    // this a test for the prefix.
    EXPECT_EQ(catcher.urls[0].rfind(std::string("https://") + kProductWebAddress + "/", 0), 0u) << catcher.urls[0];
    EXPECT_NE(catcher.urls[0].find("1034"), std::string::npos) << catcher.urls[0];
}

// The web links of the Help menu open the maker's pages through the
// desktop, each with the program's version.
TEST_F(HelpCommandsTest, TheOnlineItemsOpenTheMakersPagesWithTheVersion)
{
    auto window = Open();
    const std::string site = std::string("https://") + kProductWebAddress;
    const struct {
        const char* item;
        const char* caption;
        std::string page;
    } cases[] = {
        {"Helponline1", "A&yuda (online)", site + "/spa/help/?trct-" + VersionText()},
        {"Support1", "&Foro (online)", site + "/spa/forum/?trct-" + VersionText()},
        {"Contactus1", "Contactarnos (online)...", site + "/spa/contact/?trct-" + VersionText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* item = window->Item(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text().toStdString(), c.caption);
        ASSERT_TRUE(item->isEnabled());
        // Being found by name does not prove that an item is in the Help menu, so its place there
        // is checked too.
        ASSERT_TRUE(window->Menu("HelpMenu")->actions().contains(item));
        catcher.urls.clear();
        item->trigger();
        EXPECT_EQ(catcher.urls, std::vector<std::string>{c.page});
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// Each dialog made on the main window's page view.
struct HelpKeyCase {
    const char* name;
    // The dialog is built when the test calls this, once a window with an open book exists. The
    // caller owns the dialog, which refers to that window and so must go first.
    std::function<std::unique_ptr<QDialog>(TMainForm&)> make;
    int boxes = 0; // what it says about a page without its object
};

// A new dialog that should answer F1 gets a row here. The last number is given where making or
// showing the dialog raises message boxes; TFPropImm raises one.
std::vector<HelpKeyCase> HelpKeyDialogs()
{
    return {
        {"TFTrovaFile", [](TMainForm& f) { return std::make_unique<TFTrovaFile>(&f); }},
        {"TFimgFromClip", [](TMainForm& f) { return std::make_unique<TFimgFromClip>(&f, &f.mainNXHset()); }},
        {"TFeditImg", [](TMainForm& f) { return std::make_unique<TFeditImg>(&f, f.Editor()); }},
        {"TFimmagini", [](TMainForm& f) { return std::make_unique<TFimmagini>(&f, f.Editor()); }},
        {"TFPropImm", [](TMainForm& f) { return std::make_unique<TFPropImm>(&f, f.Editor()); }, 1},
        {"TFalbum", [](TMainForm& f) { return std::make_unique<TFalbum>(&f, f.Editor()); }},
        {"TFCancella", [](TMainForm& f) { return std::make_unique<TFCancella>(&f, f.Editor()); }},
        {"TFFiles", [](TMainForm& f) { return std::make_unique<TFFiles>(&f); }},
        {"TFCollega", [](TMainForm& f) { return std::make_unique<TFCollega>(&f, f.Editor()); }},
        {"TFNewHyp", [](TMainForm& f) { return std::make_unique<TFNewHyp>(&f); }},
        {"TFcommenti", [](TMainForm& f) { return std::make_unique<TFcommenti>(&f, f.Editor()); }},
        {"TFaggInTab", [](TMainForm& f) { return std::make_unique<TFaggInTab>(&f); }},
        {"TFwordcount", [](TMainForm& f) { return std::make_unique<TFwordcount>(&f, f.Editor()); }},
        {"TFErr", [](TMainForm& f) { return std::make_unique<TFErr>(&f); }},
        {"TTipForm", [](TMainForm& f) { return std::make_unique<TTipForm>(&f); }},
    };
}

// F1 on the control that has the focus in the shown dialog.
void PressHelpKey(QDialog& dialog)
{
    dialog.show();
    // Qt reports a focus widget for the active window, so the dialog is made active before asking
    // for it.
    QApplication::setActiveWindow(&dialog);
    QWidget* target = QApplication::focusWidget();
    // There may be no focus widget, or one in another window; the key then goes to the dialog
    // itself.
    if (!target || target->window() != &dialog)
        target = &dialog;
    QTest::keyClick(target, Qt::Key_F1);
}

TEST_F(HelpCommandsTest, F1InTheDialogsAsksForHelpWithTheDialog)
{
    // This book lies outside the examples folder, so it is an ordinary open book and not a help
    // book.
    const std::string file = authtest::WriteBook(env.dir + "/libro.nxh", {"uno"});
    auto window = Open({file});
    std::vector<QWidget*> asked;
    // Set after the window is made, so that it takes the place of the window's own handler and
    // records the asker without starting help. It holds a reference to the local list and is
    // therefore taken out before the test ends.
    HelpRequest::SetHandler([&asked](QWidget* asker) { asked.push_back(asker); });
    for (const HelpKeyCase& c : HelpKeyDialogs()) {
        SCOPED_TRACE(c.name);
        asked.clear();
        for (int i = 0; i < c.boxes; ++i)
            boxes.answerNext(platform::msgresult::Ok);
        std::unique_ptr<QDialog> dialog = c.make(*window);
        PressHelpKey(*dialog);
        // One request and no more, naming the dialog even when the key went to a control inside
        // it.
        EXPECT_EQ(asked, (std::vector<QWidget*>{dialog.get()}));
        // With a modifier the key is no help key.
        asked.clear();
        QTest::keyClick(dialog.get(), Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_TRUE(asked.empty());
        dialog->hide();
    }
    HelpRequest::SetHandler({});
    // Zero means that every queued answer was used, so the box counts in the table are not too
    // high.
    EXPECT_EQ(boxes.pendingAnswers(), 0);
}

TEST_F(HelpCommandsTest, F1InADialogOpensTheMainWindowsHelp)
{
    const std::string file = authtest::WriteBook(env.dir + "/libro.nxh", {"uno"});
    auto window = Open({file});
    // Here the handler is the one the window installed, so the key runs the real help command.
    ASSERT_TRUE(HelpRequest::HasHandler());
    {
        TFFiles dialog(window.get());
        // No book has been written yet, so this first F1 must end in the missing-book box.
        boxes.answerNext(platform::msgresult::Ok);
        PressHelpKey(dialog);
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, MissingBox(S(examples) + "index.nxh"));

    const std::string book = Book("indexE.nxh");
    {
        // A second kind of dialog, now with a book present, takes the other way through the same
        // handler and starts the program.
        TFwordcount dialog(window.get(), window->Editor());
        PressHelpKey(dialog);
    }
    EXPECT_EQ(StartedWith(), (std::vector<std::string>{"/HELP", book}));
    // The window gone, help requests reach nothing.
    window.reset();
    // The window must take its handler out when it is destroyed, or a later F1 would call into a
    // dead object.
    EXPECT_FALSE(HelpRequest::HasHandler());
}

} // namespace helpCommandsTest

#include "HelpCommandsTest.moc"
