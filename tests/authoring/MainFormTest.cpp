// The main window offscreen: the book named on the command line shown and
// edited, the switches of the command line, the designed menus, the
// settings kept between two runs and the question when closing.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "convert/PageSetup.h"
#include "convert/uRegisterPrint.h"
#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uMsgDir.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "DesktopLocale.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QApplication>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace mainFormTest {

using namespace authtest;
namespace msg = platform::msgresult;

namespace {

// The user types over the first paragraph of the page shown.
void TypeOverFirstParagraph(TNXHbox* box, const std::string& markup)
{
    // Works on the model directly instead of sending keys, so the steps a keystroke would bring
    // along, new layout and changed mark, are done here by hand.
    auto& model = box->Model();
    auto rewritten = std::make_unique<TNXHparag>(&model);
    TMemoryStream text(markup);
    ReadParagraphMarkup(*rewritten, text, 0);
    // The assignment destroys the former paragraph, so no reference to it may be kept across this
    // call.
    model.Paragraphs()[0] = std::move(rewritten);
    // The whole range is laid out again, from paragraph 0 to the last one, because a new first
    // paragraph can move everything below it.
    model.ReflowParagraphs(0, model.ParagraphCount() - 1);
    // Without this mark the window would take the page as unchanged, and neither ask when closing
    // nor save the text.
    box->MarkModified();
}

// Loads the file into a book of its own, so a test sees what is really on disk and not what the
// open window holds in memory. A failure comes back as a text in brackets, which then shows up in
// the test's message.
std::string StoredPage(const std::string& file, int32_t index)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return "(not loaded)";
    TNXHoggetto* page = book.FindObject(0, index);
    return page ? page->ReadDataBytes() : std::string("(none)");
}

class MainFormTest : public ::testing::Test {
protected:
    // The environment takes the name of the running test. The book has three pages, and `pages`
    // receives their numbers in the same order, so pages[0] is "uno" and pages[2] is "tres".
    MainFormTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // Past the first run: no presentation at the first showing.
        WriteOption("demoShown", "1");
        book = WriteBook(env.dir + "/libro.nxh", {"uno", "dos", "tres"}, &pages);
    }

    // Takes the arguments without the program's name. The events are served once so that the first
    // showing is complete; a start action from a switch is still pending afterwards, which the
    // tests rely on when they read StartAction().
    std::unique_ptr<TMainForm> Open(std::vector<std::string> args)
    {
        auto window = std::make_unique<TMainForm>(std::move(args));
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Tests keep their windows as local variables, so these are gone before the answerer and the
    // environment are destroyed.
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string book;
    std::vector<int32_t> pages;
};

TEST_F(MainFormTest, ShowsTheFirstPageOfTheBookNamedOnTheCommandLine)
{
    auto window = Open({book});
    TInsiemeCornici* editor = window->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Texts(editor->GetMainTextBox()), "uno|");
    EXPECT_EQ(window->CurrentFileName(), book);
    // The recent list, and with it the last file, takes books only once the
    // first showing has loaded the list, which it does after opening.
    EXPECT_EQ(window->LastFileName(), "");
    EXPECT_TRUE(window->IsEditSession());
    EXPECT_FALSE(editor->ReadOnly());
    // Compared by address: the view edits the window's own book and no copy of it.
    EXPECT_EQ(editor->LinkedNXHset(), &window->mainNXHset());
    EXPECT_TRUE(editor->SaveOnExit());
    EXPECT_FALSE(editor->AutoJump());
    EXPECT_TRUE(editor->ActivePreview());
    EXPECT_EQ(window->windowTitle().toStdString(),
              "libro.nxh - Tomescribe BRIO! - " + std::string(kProductWebAddress) + " - ");
    EXPECT_FALSE(window->IsModified());
    EXPECT_TRUE(boxes.shown().empty());
    // One page-setup dialog, handed to the page view for printing.
    auto* pageSetup = qobject_cast<TPageSetupDialog*>(editor->PageSetupDialog());
    ASSERT_NE(pageSetup, nullptr);
    // The search through the window's children makes sure that the dialog handed to the view is
    // the only one.
    EXPECT_EQ(window->findChildren<TPageSetupDialog*>().size(), 1);
    EXPECT_EQ(pageSetup->RegString, "\\Software\\BM\\printerProfiles");
    EXPECT_EQ(pageSetup->Options(), (TPageOptions{TPageSetupFlags::poDefaultMinMargins, TPageSetupFlags::poMargins,
                                                  TPageSetupFlags::poHundredthsOfMillimeters}));
    // With the unit of hundredths of a millimetre set in the options above, 1000 means a margin of
    // 10 mm on every side.
    for (int32_t margin : {pageSetup->MarginLeft(), pageSetup->MarginTop(), pageSetup->MarginRight(),
                           pageSetup->MarginBottom()})
        EXPECT_EQ(margin, 1000);
}

TEST_F(MainFormTest, EditsOfAPageAreKeptWhenAnotherPageIsShownAndSaved)
{
    auto window = Open({book});
    TInsiemeCornici* editor = window->Editor();
    TypeOverFirstParagraph(editor->GetMainTextBox(), "<Z S0 >uno cambiado");
    EXPECT_TRUE(window->IsModified());
    // Leaving the page has to carry the edit from the box into the book, because the box is
    // rebuilt for the next page. Going back below shows whether it did.
    editor->SetMainPageNumber(pages[2]);
    EXPECT_EQ(Texts(editor->GetMainTextBox()), "tres|");
    editor->SetMainPageNumber(pages[0]);
    EXPECT_EQ(Texts(editor->GetMainTextBox()), "uno cambiado|");
    EXPECT_TRUE(window->IsModified()) << "the book keeps the change until it is saved";

    // Closing with Yes saves the change into the file.
    boxes.answerNext(msg::Yes);
    EXPECT_TRUE(window->close());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "¿Quiere guardar los cambios hechos a " + book + "?");
    // Read from the file again, and the third page too, so that saving one page is seen not to
    // disturb another.
    EXPECT_NE(StoredPage(book, pages[0]).find("uno cambiado"), std::string::npos) << StoredPage(book, pages[0]);
    EXPECT_NE(StoredPage(book, pages[2]).find("tres"), std::string::npos);
}

// The answers that write nothing; Yes is covered by the test before. Each round opens the same
// file anew, which works because neither No nor Cancel changes it.
TEST_F(MainFormTest, CloseQuestionAnswers)
{
    struct Case {
        int answer;
        bool closes;
        bool fileChanged;
    };
    for (const Case c : {Case{msg::No, true, false}, Case{msg::Cancel, false, false}}) {
        SCOPED_TRACE(c.answer);
        auto window = Open({book});
        TypeOverFirstParagraph(window->Editor()->GetMainTextBox(), "<Z S0 >otra cosa");
        // Forgets the boxes of the round before, so that exactly one question can be expected.
        boxes.clearShown();
        boxes.answerNext(c.answer);
        EXPECT_EQ(window->close(), c.closes);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].buttons, (std::vector<int>{msg::Yes, msg::No, msg::Cancel}));
        EXPECT_EQ(StoredPage(book, pages[0]).find("otra cosa") != std::string::npos, c.fileChanged);
        if (!c.closes) {
            EXPECT_TRUE(window->Editor()->Modified()) << "the page view keeps its changed mark";
            EXPECT_TRUE(window->IsModified());
            EXPECT_TRUE(window->IsSaveReminderAllowed());
            // This state belongs to the class and not to one window, so a cancelled attempt has to
            // take it back; a later window would otherwise find a close still requested.
            EXPECT_FALSE(TMainForm::CloseRequested());
            // The second attempt, answered No, closes.
            boxes.answerNext(msg::No);
            EXPECT_TRUE(window->close());
        }
    }
}

TEST_F(MainFormTest, ClosingInTheErrorStateOffersTheEmergencySave)
{
    // The copy lies beside the book, with the addition put between name and extension: libro.nxh
    // gives libro-(EmergencySaving).nxh.
    const std::string emergency = env.dir.toStdString() + "/libro-(EmergencySaving).nxh";
    struct Case {
        int answer;
        bool closes;
        bool saved;
    };
    // Cancel comes first and ends with a No, so the second round still finds the book as it was
    // written.
    for (const Case c : {Case{msg::Cancel, false, false}, Case{msg::Yes, true, true}}) {
        SCOPED_TRACE(c.answer);
        // Removes what an earlier round may have left, so that the file's existence speaks for
        // this round alone.
        QFile::remove(QString::fromStdString(emergency));
        auto window = Open({book});
        // The edit is made on the first page before anything breaks. The failure then comes on the
        // way to the second page, and the emergency copy must still contain the edit.
        TypeOverFirstParagraph(window->Editor()->GetMainTextBox(), "<Z S0 >rescatado");
        // A page that breaks while it is built latches the view's error state.
        window->Editor()->OnPageChanged = [](QObject*) { throw std::runtime_error("roto"); };
        // For the box with which the view reports the exception; it is cleared below and not
        // counted with the closing questions.
        boxes.answerNext(msg::Ok);
        window->Editor()->SetMainPageNumber(pages[1]);
        // The handler is taken out again so that later showings do not throw anew. The error state
        // must last without it, which the next assertion checks.
        window->Editor()->OnPageChanged = nullptr;
        ASSERT_TRUE(window->Editor()->ErrorLatch());
        boxes.clearShown();

        // The answers are used in the order queued: the first for the closing question, the
        // second, with Yes only, for the box about the copy.
        boxes.answerNext(c.answer);
        if (c.saved)
            boxes.answerNext(msg::Ok); // the box that names the emergency copy
        EXPECT_EQ(window->close(), c.closes);
        ASSERT_GE(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "¿Quiere guardar los cambios hechos a " + book + "?");
        EXPECT_EQ(QFile::exists(QString::fromStdString(emergency)), c.saved);
        if (c.saved) {
            ASSERT_EQ(boxes.shown().size(), 2u);
            EXPECT_EQ(boxes.shown()[1].text, "Error desconocido. Archivo guardado como: " + emergency +
                                                 ". ¡Por favor salga del programa y vuelva a lanzar Windows!");
            EXPECT_NE(StoredPage(emergency, pages[0]).find("rescatado"), std::string::npos);
            EXPECT_EQ(StoredPage(book, pages[0]).find("rescatado"), std::string::npos) << "the book file stays";
        } else {
            EXPECT_EQ(boxes.shown().size(), 1u);
            EXPECT_TRUE(window->isVisible());
            // Closing again, without saving, quits.
            boxes.answerNext(msg::No);
            // No leaves without writing a copy, so the next round does not depend on this one.
            EXPECT_TRUE(window->close());
        }
    }
}

TEST_F(MainFormTest, AnUnchangedBookClosesWithoutAQuestion)
{
    auto window = Open({book});
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(boxes.shown().empty());
    // Also a state of the class, which can be asked without a window.
    EXPECT_TRUE(TMainForm::Closing());
    EXPECT_EQ(window->Editor()->LinkedNXHset(), nullptr) << "the page view lets go of the book";
}

// Runs once with positions being stored and once with storing stopped. The value "Left" is enough
// as a sign that the placement was written.
TEST_F(MainFormTest, ClosingKeepsTheWindowsPositionUnlessThePositionsWereReset)
{
    const std::string key = SettingsKey() + "forms\\MainForm";
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        // Clears what the round before stored; otherwise the second round would find the first
        // one's position and seem to have written it.
        WriteRegString(key, "Left", "");
        // The switch is set through a free function and outlives the window, hence the reset at
        // the end of the test.
        SetFormPlacementsStopped(reset);
        auto window = Open({book});
        EXPECT_TRUE(window->close());
        // The window is destroyed before the check, so anything it writes at its very end is
        // included.
        window.reset();
        // With reset false the value must be filled, with reset true it must still be empty, so
        // emptiness equals `reset`.
        EXPECT_EQ(ReadRegString(key, "Left").empty(), reset);
    }
    SetFormPlacementsStopped(false);
}

// Each row opens a window of its own, checks what the switch selected, runs the pending action and
// closes. The start action is 0 for none, 1 for /PRINT, 2 for /PVORTA and 3 for /PFTP; 7 is its
// value once it has been run.
TEST_F(MainFormTest, CommandLineSwitches)
{
    const QString missing = env.dir + "/no-existe.nxh";
    struct Case {
        std::vector<std::string> args;
        int startAction;
        bool opens;
        bool help;
    };
    const Case cases[] = {
        {{book}, 0, true, false},
        {{"/PRINT", book}, 1, true, false},
        {{"/print", book}, 1, true, false},
        {{"/PVORTA", book}, 2, true, false},
        {{"/PFTP", book}, 3, true, false},
        {{"/OTRA", book}, 0, true, false},  // an unknown keyword is ignored, the file still opened
        {{"/PRINT"}, 1, false, false},      // no file: the start choice
        {{S(missing)}, 0, false, false},    // no such file: said, then the start choice
        {{"/HELP", book}, 0, true, true},
    };
    // The print switch runs the print command, which without a kept
    // printer asks for one first; here the choice is cancelled.
    int printerAsked = 0;
    // The runner takes the place of the printer dialog, counts its calls and answers false, which
    // is a cancelled choice, so that no test prints.
    SetPrinterDialogRunner([&printerAsked](QPrinter&, QWidget*) {
        ++printerAsked;
        return false;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Cleared each round, because without a file on the command line the start choice would
        // take the last file and the rows expecting a new book could fail.
        WriteOption("LastFile", "");
        // The counter runs on over all rows, so each row looks at the difference.
        const int askedBefore = printerAsked;
        // True only for the row with the missing file; it alone needs an answer waiting before the
        // window opens.
        const bool named = c.args.back() == S(missing);
        if (named)
            boxes.answerNext(platform::msgresult::Ok);
        auto window = Open(c.args);
        if (named) {
            // A book named that is not there is told, naming it.
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_NE(boxes.shown().front().text.find("no-existe.nxh"), std::string::npos);
            // Once checked, the box is forgotten, so the test can demand at its end that no row
            // showed an unexpected one.
            boxes.clearShown();
        }
        EXPECT_EQ(window->StartAction(), c.startAction);
        EXPECT_EQ(window->HelpViewerMode(), c.help);
        if (c.opens) {
            EXPECT_EQ(Texts(window->Editor()->GetMainTextBox()), "uno|");
            EXPECT_EQ(window->mainNXHset().NXHFileName(), book);
        } else {
            EXPECT_EQ(window->CurrentFileName(), "Sin Título");
            EXPECT_TRUE(window->mainNXHset().NXHFileName().empty());
            EXPECT_FALSE(window->Editor()->ReadOnly()) << "a new book is editable";
        }
        // Runs the pending action at once instead of waiting for its timer, which keeps the rows
        // short and their order certain.
        window->RunDeferredStartAction();
        QCoreApplication::processEvents();
        // Holds for rows without a switch too: 0 also turns into 7.
        EXPECT_EQ(window->StartAction(), 7);
        // Only a start action of 1 asks for the printer, once per row. The row "/PRINT" without a
        // file asks as well, since a new book is open by then.
        EXPECT_EQ(printerAsked - askedBefore, c.startAction == 1 ? 1 : 0);
        EXPECT_TRUE(window->close());
    }
    // The runner refers to a local counter, so it has to be taken out before this function
    // returns.
    SetPrinterDialogRunner(nullptr);
    EXPECT_TRUE(boxes.shown().empty());
}

// The switches in small letters on a Turkish and a German desktop too: the
// Turkish upper case of "i" is not "I", yet "/print" prints.
class MainFormSwitchesInLocale : public MainFormTest, public ::testing::WithParamInterface<tometest::TDesktopLocale> {};

TEST_P(MainFormSwitchesInLocale, SwitchesInAnyCase)
{
    // Set before the first window is made, so that the switches are read under this locale.
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    struct Case {
        std::vector<std::string> args;
        int startAction;
        bool help;
    };
    // The lower-case "i" of "/print" tests conversion to upper case, and the capital in "/prInt"
    // the opposite direction, where a Turkish desktop turns "I" into a dotless letter.
    const Case cases[] = {
        {{"/print", book}, 1, false}, {{"/Print", book}, 1, false}, {{"/PRINT", book}, 1, false},
        {{"/pvorta", book}, 2, false}, {{"/pftp", book}, 3, false}, {{"/help", book}, 0, true},
        {{"/prInt", book}, 1, false},
    };
    // The deferred action is not run by hand here; the runner is there in case it comes up while
    // events are served.
    SetPrinterDialogRunner([](QPrinter&, QWidget*) { return false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        WriteOption("LastFile", "");
        auto window = Open(c.args);
        EXPECT_EQ(window->StartAction(), c.startAction);
        EXPECT_EQ(window->HelpViewerMode(), c.help);
        EXPECT_EQ(window->mainNXHset().NXHFileName(), book);
        EXPECT_TRUE(window->close());
    }
    SetPrinterDialogRunner(nullptr);
    EXPECT_TRUE(boxes.shown().empty());
}

// The locale's name becomes part of the test's name, so a failure tells which desktop it was
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Desktops, MainFormSwitchesInLocale, ::testing::ValuesIn(tometest::desktopLocales()),
                         [](const auto& info) { return std::string(info.param.name); });

// Stands in for the start windows and writes down, in order, what the main window does with them.
// The two flags say which of them exist; a test sets them before opening a window, and the Free
// calls turn them off so that later questions get a true answer.
class Screens : public TStartScreens {
public:
    std::vector<std::string> log;
    bool splash = true;
    bool tips = true;
    // Not logged, because showing is not part of the takeover and the tests compare the log as a
    // whole.
    void ShowSplash() override {}
    void ShowWelcomeTips() override {}
    bool SplashExists() const override { return splash; }
    void PrepareSplashForWindow() override { log.push_back("prepare"); }
    void RepaintSplash() override {}
    void FreeSplash() override { log.push_back("free splash"); splash = false; }
    bool TipsOpen() const override { return tips; }
    void FreeTips() override { log.push_back("free tips"); tips = false; }
    void SetTipsCaption(const std::string& caption) override { log.push_back("caption " + caption); }
};

// Three starts with the same screens: both present, only the welcome window left with
// "autoHideTip" on, and a start with a switch. The expected logs are complete lists, so any
// additional call fails the test.
TEST_F(MainFormTest, TheFirstShowingTakesOverFromTheSplashAndTheWelcomeWindow)
{
    Screens screens;
    // Only the address is registered, so `screens` must outlive every window that uses it; the
    // inner blocks destroy each window before it is taken out.
    SetStartScreens(&screens);
    {
        auto window = Open({book});
        EXPECT_EQ(screens.log, (std::vector<std::string>{"prepare", "caption Tips"}));
        window->CloseSplash();
        EXPECT_EQ(screens.log.back(), "free splash");
    }
    screens.log.clear();
    // The splash was already freed in the first block, which turned the flag off. It is set here
    // again so that the second case can be read by itself.
    screens.splash = false;
    WriteOption("autoHideTip", "1");
    {
        auto window = Open({book});
        EXPECT_EQ(screens.log, (std::vector<std::string>{"free tips"}));
        EXPECT_EQ(ReadOption("TipPassed"), "3");
    }
    screens.log.clear();
    // The block before freed the welcome window, so it is declared open again; otherwise there
    // would be nothing to free.
    screens.tips = true;
    {
        auto window = Open({"/PRINT", book});
        EXPECT_EQ(screens.log, (std::vector<std::string>{"free tips"}));
        // One more than after the start before: the stored count goes on from window to window.
        EXPECT_EQ(ReadOption("TipPassed"), "4");
    }
    SetStartScreens(nullptr);
}

TEST_F(MainFormTest, TheDeferredStartActionRunsAfterTheFirstShowing)
{
    auto window = Open({"/PFTP", book});
    EXPECT_EQ(window->StartAction(), 3);
    QElapsedTimer wait;
    wait.start();
    // Here the action comes by itself from the event loop. The loop ends when the state is 7 or
    // after five seconds, and the check below then tells which of the two it was.
    while (window->StartAction() != 7 && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window->StartAction(), 7);
    EXPECT_TRUE(window->IsSaveReminderAllowed());
}

TEST_F(MainFormTest, HelpViewerModeShowsTheBookReadOnly)
{
    auto window = Open({"/HELP", book});
    EXPECT_TRUE(window->Editor()->ReadOnly());
    EXPECT_FALSE(window->IsEditSession());
    // The title begins with "Libro de prueba" here, while the edit session of the same book begins
    // with the file name libro.nxh.
    EXPECT_EQ(window->windowTitle().toStdString(),
              "Libro de prueba - (Tomescribe BRIO!) - " + std::string(kProductWebAddress) + " - ");
    for (const char* name : {"EditMenu", "Inserisci1", "Formato1", "Ipertesto1", "Opzioni1", "FileNewItem",
                             "Nuovoda1", "Esporta1", "Mostrademo1", "EditButton", "ToolbarSep9711"})
        EXPECT_FALSE(window->Item(name)->isVisible()) << name;
    EXPECT_TRUE(window->Item("Help1")->isVisible());
    EXPECT_EQ(window->Item("Help1")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_NE(window->Toolbar("ToolbarFile")->findChild<QWidget*>("QuickSearch"), nullptr);
    // Nothing is asked when closing, even after a change.
    window->SetModified(true);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(boxes.shown().empty());
}

// Opens without arguments three times, with other options each time. Each window is destroyed at
// the end of its block, before the options for the next start are written.
TEST_F(MainFormTest, StartChoiceTakesTheLastFileUnlessToldToStartBlank)
{
    WriteOption("LastFile", book);
    {
        auto window = Open({});
        EXPECT_EQ(window->CurrentFileName(), book);
        EXPECT_EQ(Texts(window->Editor()->GetMainTextBox()), "uno|");
    }
    WriteOption("AtStartBlank", "1");
    {
        auto window = Open({});
        EXPECT_EQ(window->CurrentFileName(), "Sin Título");
    }
    WriteOption("AtStartBlank", "0");
    // A last file that has been deleted leads to a new book. No box answer is queued, unlike for a
    // missing file named on the command line.
    WriteOption("LastFile", S(env.dir + "/borrado.nxh"));
    {
        auto window = Open({});
        EXPECT_EQ(window->CurrentFileName(), "Sin Título");
    }
}

TEST_F(MainFormTest, MenusToolbarsAndPopupsCarryTheirNames)
{
    TMainForm window;
    // Every named entry is found by its object name, as localisation and
    // the command handlers find them.
    ASSERT_GT(window.ItemNames().size(), 250u);
    for (const std::string& name : window.ItemNames()) {
        // The search by object name and the window's own lookup must lead to the same object, or a
        // caption changed through one would not show through the other.
        QAction* action = window.findChild<QAction*>(QString::fromStdString(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(window.Item(name), action) << name;
    }
    for (const char* name : {"FileMenu", "EditMenu", "Inserisci1", "Inserisci2", "Formato1", "Ipertesto1",
                             "Internet1", "Opzioni1", "HelpMenu", "Immagine2", "Tabella2", "Moduli1", "Html1", "Html2"})
        EXPECT_NE(window.Menu(name), nullptr) << name;
    for (const char* name : {"ToolbarFile", "ToolbarFormato", "ToolbarParag", "ToolbarHistory", "ToolbarEdit",
                             "ToolbarInserimenti", "ToolBarImage", "ToolbarFloating", "ToolbarTable"})
        EXPECT_NE(window.findChild<QToolBar*>(name), nullptr) << name;
    const char* popups[] = {"PopupMenuTabella", "PopupMenuCorniceFiglia", "PopupMenuCorniceUnica",
                            "PopupMenuSemplice", "PopupMenuInput",         "PopupMenuFloating",
                            "PopupMenuButton",  "PopupHeader",            "PopupSpecLink",
                            "PopupMenuSpell",   "PopupGenLink",           "PopupMenuCus",
                            "PopupMenuImmagine", "PopupMenuZona",         "PopupMenuChPag",
                            "PopupMenuCommenti"};
    for (const char* name : popups)
        EXPECT_NE(window.findChild<QMenu*>(name), nullptr) << name;
    using P = TNXHCustomFrameSet;
    // The view picks its popup by a constant and the window by name. The pairs are compared
    // because the names do not always match: PopupInactive is PopupHeader, and PopupMultimedia is
    // PopupMenuInput.
    EXPECT_EQ(window.Editor()->Popup(P::PopupSpell), window.Popup("PopupMenuSpell"));
    EXPECT_EQ(window.Editor()->Popup(P::PopupInactive), window.Popup("PopupHeader"));
    EXPECT_EQ(window.Editor()->Popup(P::PopupButton), window.Popup("PopupMenuButton"));
    EXPECT_EQ(window.Editor()->Popup(P::PopupMultimedia), window.Popup("PopupMenuInput"));

    // Commands of other parts of the program stand disabled until their
    // handlers are in place; closing the window works.
    for (const char* name : {"EditUndoItem", "EditCutItem", "Collegamento1", "Immagine1", "Opzionidelprogramma1",
                             "HelpAboutItem", "UndoButton"})
        EXPECT_FALSE(window.Item(name)->isEnabled()) << name;
    for (const char* name : {"FileExitItem", "FileNewItem", "FileOpenItem", "FileSaveItem", "FileSaveAsItem",
                             "NewButton", "BfileSave", "FontName", "ParStyle"})
        EXPECT_TRUE(window.Item(name)->isEnabled()) << name;
}

TEST_F(MainFormTest, RightClickingTextOrALinkShowsTheTextBoxMenus)
{
    const std::string file = S(env.dir + "/enlaces.nxh");
    {
        TNXHset linked;
        linked.NewBook();
        TNXHoggetto* first = linked.NewObject(TOggettiHel::testoHtml);
        // The target page is made before the first page's text, because the link needs its id.
        TNXHoggetto* second = linked.NewObject(TOggettiHel::testoHtml);
        second->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >destino") + '\0'));
        // Eight hexadecimal digits and the closing zero. An id of 26, for instance, is written as
        // 0000001a.
        char id[9];
        std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(second->GetId()));
        // The link runs from the marker with the id to "<%>" and encloses "alla". The markers are
        // not part of the text, so the paragraph reads "ir alla y texto llano", and positions are
        // counted in that.
        first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >ir <$" + std::string(id) +
                                                             ">alla<%> y texto llano" + std::string(1, '\0')));
        ASSERT_TRUE(SaveBook(linked, file, 2, false));
    }
    auto window = Open({file});
    // Clicks are sent to places worked out from the layout, so the window has to be up before they
    // are asked for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TNXHbox* box = window->Editor()->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Model().Paragraph(0).text, "ir alla y texto llano");
    const auto rightClickShows = [&](int character, const char* popup) {
        // All three popups are hidden first, so a visible one can only come from this click.
        for (const char* name : {"PopupMenuTabella", "PopupGenLink", "PopupSpecLink"})
            window->Popup(name)->hide();
        // Turns the character into its place in the box; the 2 and 5 pixels added move the click
        // from the corner into the letter.
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, character});
        QTest::mouseClick(box, Qt::RightButton, Qt::NoModifier, QPoint(p.x + 2, p.y + 5));
        QMenu* menu = window->Popup(popup);
        EXPECT_TRUE(menu->isVisible()) << popup;
        int entries = 0;
        // Counts what a user could choose; separators and hidden entries do not count.
        for (QAction* a : menu->actions())
            entries += a->isVisible() && !a->isSeparator();
        EXPECT_GT(entries, 0) << popup << ": a menu with nothing to choose";
        // Its Insert submenu offers the Insert menu's entries.
        EXPECT_TRUE(menu->actions().contains(window->Menu("Inserisci2")->menuAction())) << popup;
        menu->hide();
    };
    // Counted in "ir alla y texto llano", 12 is the "x" of "texto", outside the link.
    rightClickShows(12, "PopupMenuTabella"); // plain text: the page's menu
    // Position 4 is the first "l" of "alla", inside the link.
    rightClickShows(4, "PopupGenLink");      // a page link
    // The Insert entries went along into the popup's Insert submenu, and
    // come back when the main Insert menu opens.
    EXPECT_TRUE(window->Menu("Inserisci2")->actions().contains(window->Item("Simbolo1")));
    EXPECT_FALSE(window->Menu("Inserisci1")->actions().contains(window->Item("Simbolo1")));
    // The signal is sent without opening the menu, since its handler alone brings the entries
    // back.
    emit window->Menu("Inserisci1")->aboutToShow();
    EXPECT_TRUE(window->Menu("Inserisci1")->actions().contains(window->Item("Simbolo1")));
    EXPECT_TRUE(window->Menu("Inserisci2")->actions().isEmpty());
}

TEST_F(MainFormTest, ThisProgramsMenuConfiguration)
{
    // The window is never shown here. What is checked is in place after construction, and an
    // action's isVisible() tells its own setting and does not depend on the window being on
    // screen.
    TMainForm window;
    for (const char* name : {"Prendiipertestodallarete2", "Internet2", "Mostrademo1", "Moduli1", "Internet1", "Meta1",
                             "Html1", "Html2", "EmbedpluginactiveX1", "Collegamentoautokey1", "Internetftp1",
                             "Linktoshoppingcart1", "Stampacorrentecornice1", "InputsButton", "ButtonButton", "BCDROM",
                             "BinsDBloc", "CustomButton", "BInternet", "Imagemapfloating1", "Tablefloating1",
                             "Textfloating1", "RedoButton", "RedoDrop", "Precedente1", "BDBloc", "Vediquery1"})
        EXPECT_FALSE(window.Item(name)->isVisible()) << name;
    for (const char* name : {"SaveSFXebook1", "SaveMobiEpub1", "BEbook", "Passwords1", "Seetree1",
                             "Imagegalleryphotoalbum1", "Newebookimportingdocrtf1", "Indice1", "Linktofollowingpage1",
                             "Slides1", "Vaiaprossimaslide1"})
        EXPECT_TRUE(window.Item(name)->isVisible()) << name;
    for (const char* name : {"Flash1", "Controlloortografia1", "Controlloortografiaipertesto1"})
        EXPECT_FALSE(window.Item(name)->isEnabled()) << name;
    // Both entries of a pair carry the same caption, so one of them has to be hidden or the menu
    // would offer the command twice. The counts below check that.
    EXPECT_EQ(window.Item("FileSaveItem")->text(), window.Item("Saveebook1")->text());
    EXPECT_EQ(window.Item("FileOpenItem")->text(), window.Item("Openebook1")->text());
    EXPECT_EQ(window.Item("FileNewItem")->text(), window.Item("Newebook1")->text());
    EXPECT_EQ(window.Item("Ripetinellipertesto1")->text(), window.Item("Repeatintheebook1")->text());
    // Each of these commands shows once, enabled where its handler is in place.
    auto shown = [](QMenu* menu, const char* caption) {
        std::vector<QAction*> found;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->text() == QString::fromUtf8(caption))
                found.push_back(a);
        return found;
    };
    for (const char* caption : {"&Nuevo ebook/elibro", "&Abrir ebook/elibro...", "&Guardar ebook/elibro"}) {
        const auto found = shown(window.Menu("FileMenu"), caption);
        ASSERT_EQ(found.size(), 1u) << caption;
        EXPECT_TRUE(found[0]->isEnabled()) << caption;
    }
    EXPECT_EQ(shown(window.Menu("EditMenu"), "Repetir en el ebook/e&libro").size(), 1u);
    EXPECT_EQ(window.Item("LealtreversionidiVorta1")->text(), "Otros programas de Brightmoor (online)...");
    // The floating variants take the caption of the plain command and append to it, so they follow
    // when that caption changes.
    EXPECT_EQ(window.Item("Imagemapfloating1")->text(), window.Item("Immagine1")->text() + " (flotante)");
    EXPECT_EQ(window.Item("Tablefloating1")->text(), window.Item("Tabella1")->text() + " (flotante)");
    EXPECT_EQ(window.Item("Sfondo2")->text(), window.Item("Sfondo1")->text());
    EXPECT_EQ(window.Item("Primopiano2")->text(), window.Item("PrimoPiano1")->text());
    EXPECT_EQ(window.Menu("Inserisci2")->title(), window.Menu("Inserisci1")->title());
    // The edit toolbars wait for edit mode: hidden and disabled, ruler hidden.
    for (const char* name : {"ToolbarFormato", "ToolbarParag", "ToolbarEdit", "ToolBarImage", "ToolbarTable",
                             "ToolbarInserimenti", "ToolbarFloating"}) {
        // isHidden() and not isVisible(), because in a window that is not shown no toolbar is
        // visible, whatever its own setting.
        EXPECT_TRUE(window.Toolbar(name)->isHidden()) << name;
        // The cast is not checked at run time, so every toolbar listed here must really be a
        // TKoToolBar97.
        EXPECT_TRUE(static_cast<TKoToolBar97*>(window.Toolbar(name))->Disabled()) << name;
    }
    EXPECT_EQ(GetQuestionCaption(), "Tomescribe");
}

TEST_F(MainFormTest, SettingsAreWrittenAtTheEndAndReadAtTheNextStart)
{
    // Two recent files and a form limit as an earlier run would have left them. "NotSaveTool" is
    // set to 0 because the toolbar state is expected to be stored at the end.
    WriteSetting("RecentFile", "0", book);
    WriteSetting("RecentFile", "1", "/otro/viejo.nxh");
    WriteOption("FormLim", "7");
    WriteOption("NotSaveTool", "0");
    {
        auto window = Open({book});
        EXPECT_EQ(window->FormLimit(), 7);
        EXPECT_EQ(window->RecentFiles(), (std::vector<std::string>{book, "/otro/viejo.nxh"}));
        EXPECT_TRUE(window->Item("Nrecent")->isVisible());
        // The recent files are the last entries of the File menu.
        const QList<QAction*> fileItems = window->Menu("FileMenu")->actions();
        ASSERT_GE(fileItems.size(), 2);
        EXPECT_EQ(fileItems.back()->text().toStdString(), "/otro/viejo.nxh");
        // A hidden toolbar and a moved window are the two changes that the second window below
        // must show again.
        window->Toolbar("ToolbarHistory")->setVisible(false);
        window->move(123, 45);
        EXPECT_TRUE(window->close());
    }
    // The book of the command line opened before the recent list was
    // loaded: it is no last file.
    EXPECT_EQ(ReadOption("LastFile"), "");
    EXPECT_EQ(ReadSetting("RecentFile", "0"), book);
    EXPECT_EQ(ReadSetting("RecentFile", "1"), "/otro/viejo.nxh");
    EXPECT_NE(ReadRegString(SettingsKey() + "toolbar", "State"), "notfound");
    // This test has not written the language or the net settings below; the first run fills them
    // in with its own defaults.
    EXPECT_EQ(ReadSetting("orto", "lang"), "1034");
    EXPECT_EQ(ReadSetting("vortanet", "numConfTot"), "1");
    EXPECT_EQ(ReadSetting("vortanet\\0", "vortaCGI"), "vortad.dll");
    EXPECT_EQ(ReadSetting("ftpnet\\0", "user"), "anonymous");

    // Values the user changed stay as they are at the next start.
    WriteSetting("ftpnet\\0", "user", "yo");
    WriteSetting("orto", "lang", "1040");
    // Below the smallest limit on purpose: the stored 1 has to come out as 3, while the 7 above
    // was taken as it stood.
    WriteOption("FormLim", "1");
    {
        // Not shown either, so the position and the toolbars must already be restored by the
        // constructor.
        TMainForm window;
        EXPECT_EQ(window.FormLimit(), 3) << "at least 3";
        EXPECT_EQ(window.pos(), QPoint(123, 45));
        EXPECT_TRUE(window.Toolbar("ToolbarHistory")->isHidden()) << "toolbar positions loaded";
    }
    // The defaults are written only where nothing is stored, so the start has left both changed
    // values alone.
    EXPECT_EQ(ReadSetting("ftpnet\\0", "user"), "yo");
    EXPECT_EQ(ReadSetting("orto", "lang"), "1040");
}

TEST_F(MainFormTest, SaveReminderAsksOnlyWhileAllowedAndChanged)
{
    auto window = Open({book});
    // The timer's handler is called directly, so the test neither waits for an interval nor
    // depends on its length.
    window->TimerSaveTimer();
    EXPECT_TRUE(boxes.shown().empty()) << "nothing changed";

    TypeOverFirstParagraph(window->Editor()->GetMainTextBox(), "<Z S0 >recordatorio");
    // Going to the background forbids the reminder and puts a plain text in the status bar;
    // AppActivate() below allows the reminder again.
    window->AppDeActivate();
    EXPECT_FALSE(window->IsSaveReminderAllowed());
    EXPECT_TRUE(window->StatusSimple());
    EXPECT_EQ(window->findChild<QLabel*>("StatusSimple")->text(), "Background...");
    // No answer is queued, although the book has been changed: the handler must return before it
    // asks.
    window->TimerSaveTimer();
    EXPECT_TRUE(boxes.shown().empty()) << "not while the program is in the background";

    window->AppActivate();
    EXPECT_TRUE(window->IsSaveReminderAllowed());
    boxes.answerNext(msg::Yes);
    window->SetSaveReminderInterval(5);
    window->TimerSaveTimer();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Otra advertencia: ¿Quiere guardar?");
    // The handler has to start the timer again after the question, or the user would be reminded
    // just once.
    EXPECT_TRUE(window->SaveReminderRunning()) << "started again";
    EXPECT_NE(StoredPage(book, pages[0]).find("recordatorio"), std::string::npos);
    EXPECT_FALSE(window->IsModified());
    EXPECT_EQ(Texts(window->Editor()->GetMainTextBox()), "recordatorio|") << "the page shown again after saving";
    // Needs no answer, because the reminder's Yes has saved the book and nothing is left to ask
    // about.
    EXPECT_TRUE(window->close());
}

TEST_F(MainFormTest, HintsTakeTheStatusBarAndGiveItBack)
{
    TMainForm window;
    EXPECT_FALSE(window.StatusSimple());
    // Sent straight to the window, as Qt does when the mouse is over an entry with a status tip.
    QStatusTipEvent tip(QStringLiteral("Abre un libro"));
    QCoreApplication::sendEvent(&window, &tip);
    EXPECT_TRUE(window.StatusSimple());
    EXPECT_EQ(window.findChild<QLabel*>("StatusSimple")->text(), "Abre un libro");
    // An empty tip is Qt's sign that the hint is over; the window then goes from the plain text
    // back to its panels.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(&window, &none);
    EXPECT_FALSE(window.StatusSimple());
    EXPECT_EQ(window.StatusPanel(0)->minimumWidth(), 100);
    EXPECT_EQ(window.StatusPanel(1)->alignment(), Qt::AlignCenter);
}

TEST_F(MainFormTest, TheFirstRunShowsTheQuickStartHintOnce)
{
    // Takes back what the fixture's constructor wrote, so that this start counts as the first.
    WriteOption("demoShown", "0");
    // Two answers for two boxes, which both come up while the window opens.
    boxes.answerNext({msg::Ok, msg::Ok});
    {
        auto window = Open({book});
        ASSERT_EQ(boxes.shown().size(), 2u);
        // The path is the program's own folder, cut after the last slash, with the demo book's
        // place appended: /a/b/prog would give /a/b/es_nxh/demoTSC.nxh.
        EXPECT_EQ(boxes.shown()[0].text, "No se encontró el archivo: " + env.programPath.substr(0, env.programPath.rfind('/') + 1)
                                             + "es_nxh/demoTSC.nxh");
        // rfind with position 0 looks only at the start of the text, so this asks whether the
        // message begins with these words.
        EXPECT_EQ(boxes.shown()[1].text.rfind("Oprimir F1, luego hacer click en Tutorials", 0), 0u);
    }
    EXPECT_EQ(ReadOption("demoShown"), "1");
    boxes.clearShown();
    // The option now says "1", so a second window with the same book must open without a box; no
    // answer is queued for one.
    auto again = Open({book});
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace

} // namespace mainFormTest
