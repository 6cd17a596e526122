// The window's speller in the offscreen window with the system's
// dictionaries: started at the first showing in the opened book's
// language, a misspelt Spanish word typed is marked and the page's speller
// suggests the right one; a new "lang" reopens it; a failure switches
// spelling off for later starts. Without the es_ES dictionary the tests
// skip.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uOptionsCommands.h"
#include "book/uNXHfile.h"
#include "foundation/uDialogFactories.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "tools/uKoSpellChecker.h"
#include "dialogs/u3opzProg.h"
#include "dialogs/uRegisterTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QPointer>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace mainFormSpellingTest {

namespace {

// Only the yes or no of the lookup is kept; aff and dic exist because the call needs somewhere to
// put the paths. Tests ask this first, so that a machine without the dictionary skips them instead
// of failing.
bool Installed(int locale)
{
    std::string aff, dic;
    return FindSpellEngine(locale, aff, dic);
}

// A book of one page in the language.
std::string WriteSpanishBook(const QString& file, int16_t language)
{
    TNXHset book;
    book.NewBook();
    // The language goes into the header before the save, since the window learns it only from the
    // file.
    book.Header().Set(BookHdr::Language, language);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    // The page data ends with a zero byte, added as a string of its own: a '\0' written inside the
    // literal would end the conversion to std::string and be lost.
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >hola" + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns the name.
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// Serves the event loop until `done` holds and returns whether it did. A plain sleep would not do,
// because work started by timers or posted events needs the loop to run.
template <class F>
bool ServeUntil(F done)
{
    // 1000 rounds with a pause of 10 ms each, so a condition that never comes true is given up
    // after some ten seconds.
    for (int round = 0; round < 1000 && !done(); ++round) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked once more, so that a condition met by the events of the last round still counts.
    return done();
}

// The tool dialogs registered for one test and taken out at its end.
struct TSpellingToolDialogs {
    // The dialogs have to be registered before a test triggers the options command, so this object
    // is made ahead of Start().
    TSpellingToolDialogs() { RegisterToolDialogs(); }
    ~TSpellingToolDialogs()
    {
        // The factories are not owned by the window and would stay registered for the following
        // tests. Just the names listed here are taken out.
        for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount"})
            DialogFactories::Unregister(name);
    }
};

// Runs `change` on the program options dialog once it is shown, then
// presses its button `button`.
void AnswerProgramOptions(const std::function<void(TFopzProg&)>& change, const char* button)
{
    // Call this before triggering the command: trigger() comes back only when the modal dialog has
    // closed, and the zero timer fires inside the dialog's own event loop. `change` and `button`
    // are captured by value because the lambda runs after this function has returned.
    QTimer::singleShot(0, [change, button] {
        auto* dialog = qobject_cast<TFopzProg*>(QApplication::activeModalWidget());
        // If another window or none is modal, the cast gives null and the assertion leaves the
        // lambda before the dialog is touched.
        ASSERT_NE(dialog, nullptr);
        change(*dialog);
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
}

class MainFormSpellingTest : public ::testing::Test {
protected:
    // The window is not made here but in Start(), so that each test can first write the options
    // the start is to read.
    MainFormSpellingTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // Marks the first run as done. Its message boxes would otherwise be counted among those a
        // test expects, such as the single one of the failure test.
        WriteOption("demoShown", "1");
    }
    // Everything that affects the first showing, from settings to queued box answers, must be in
    // place before this call. The default 3082 is the same number the tests pass to Installed()
    // for the es_ES dictionary.
    void Start(int16_t bookLanguage = 3082)
    {
        file = WriteSpanishBook(env.dir + "/libro.nxh", bookLanguage);
        form = authtest::ShownFormOn(file);
    }
    // Asks for the box afresh at each call, because showing the page again replaces it and an
    // older pointer would dangle.
    TNXHbox* Box() { return form->Editor()->GetMainTextBox(); }

    // The members are destroyed from the last to the first, so the window goes while the
    // environment and the box answerer still exist.
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string file;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(MainFormSpellingTest, AMisspeltWordTypedIsMarkedAndTheSpellerSuggests)
{
    if (!Installed(3082))
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    Start();
    TKoHunspellChecker* checker = form->SpellChecker();
    ASSERT_NE(checker, nullptr);
    ASSERT_TRUE(checker->IsOpen());
    EXPECT_EQ(checker->Language(), 3082) << "the book's language";
    // The page view holds the very same checker, so whatever the window does to it also holds for
    // the page.
    EXPECT_EQ(form->Editor()->PageSpellChecker(), checker);
    EXPECT_TRUE(form->Editor()->AutoSpellCheck);

    ASSERT_NE(Box(), nullptr);
    // Focus and the End key put the caret behind "hola", so the typed text makes "hola una
    // cancion".
    Box()->setFocus();
    QTest::keyClick(Box(), Qt::Key_End);
    QTest::keyClicks(Box(), QString::fromUtf8(" una cancion"));
    TNXHboxModel& model = Box()->Model();
    // The marks do not come with the keystroke but from a later check, hence the wait for the
    // first '!'.
    ASSERT_TRUE(ServeUntil([&] { return model.Paragraph(0).spelling.find('!') != std::string::npos; }))
        << "the page's check marked nothing in '" << model.Paragraph(0).text << "'";
    const std::string& text = model.Paragraph(0).text;
    const std::string& marks = model.Paragraph(0).spelling;
    const size_t word = text.find("cancion");
    ASSERT_NE(word, std::string::npos);
    // The marks run parallel to the text, one per byte. In "hola una cancion" the word starts at
    // 9, so positions 9 to 15 must be '!' and nothing before them.
    EXPECT_EQ(marks.substr(word, 7), "!!!!!!!");
    EXPECT_EQ(marks.find('!'), word) << "only the misspelt word: " << marks;

    std::vector<std::string> suggestions;
    form->Editor()->PageSpellChecker()->GetSuggestions("cancion", suggestions);
    // Suggestions come in code page 1252, where the accented letter is one byte, while the literal
    // here is UTF-8 with two; unconverted, the comparison could not match.
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), platform::Utf8ToCodePage("canción", 1252)),
              suggestions.end());
}

TEST_F(MainFormSpellingTest, ANewLanguageReopensTheSpeller)
{
    if (!Installed(3082) || !Installed(1033))
        GTEST_SKIP() << "the es_ES and en_US dictionaries are needed (hunspell-es, hunspell-en-us)";
    WriteSetting("orto", "matchfilelang", "0"); // the settings' language, not the book's
    Start();
    TKoHunspellChecker* checker = form->SpellChecker();
    ASSERT_TRUE(checker->IsOpen());
    // The book says 3082 and the checker 1034, which shows that the setting and not the book
    // decided.
    EXPECT_EQ(checker->Language(), 1034);
    EXPECT_FALSE(checker->CheckWord("house"));
    WriteSetting("orto", "lang", "1033");
    // The checker pointer is used on after this call: the window reopens the same object and does
    // not make a new one.
    form->LoadSpellOptions();
    ASSERT_TRUE(checker->IsOpen());
    EXPECT_EQ(checker->Language(), 1033);
    EXPECT_TRUE(checker->CheckWord("house"));
}

TEST_F(MainFormSpellingTest, SpellingOptionsAndAFailureThatSwitchesSpellingOff)
{
    // These are written before Start(), as the speller takes its options while the window is first
    // shown.
    WriteSetting("orto", "repeat", "1");
    WriteSetting("orto", "caps", "0");
    WriteSetting("orto", "auto", "0");
    // A dictionary folder whose word list is damaged: the speller fails.
    const QString bad = env.dir + "/dic";
    tometest::writeFile(bad + "/es_ES.aff", "SET UTF-8\n");
    tometest::writeFile(bad + "/es_ES.dic", "not a word list\n");
    WriteOption("SpellPath", authtest::S(bad));
    WriteSetting("orto", "matchfilelang", "0");
    // The answer is queued ahead because the failure box comes up inside Start(). No installed
    // dictionary is needed, so this test never skips.
    boxes.answerNext(platform::msgresult::Ok);
    Start();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error en Carga de Spell DLL " + authtest::S(bad) + "/es_ES.dic");
    TKoHunspellChecker* checker = form->SpellChecker();
    // The options reach the checker even though opening the dictionary fails.
    EXPECT_TRUE(checker->Options() & spoFindRepeatWord);
    EXPECT_FALSE(checker->Options() & spoIgnoreAllCaps);
    EXPECT_FALSE(checker->IsOpen());
    EXPECT_FALSE(form->Editor()->AutoSpellCheck);
    EXPECT_EQ(ReadOption("SpellDisable"), "1");
    // The spell folder is set through a free function and not through the window, so it is put
    // back by hand for the tests that follow.
    SetSpellFolder("");
}

TEST_F(MainFormSpellingTest, OkInTheProgramOptionsShowsThePageAgainWithItsEdits)
{
    TSpellingToolDialogs tools;
    Start();
    // A QPointer turns null when its box is deleted, which is how the test tells a new box from
    // the old one.
    QPointer<TNXHbox> before = Box();
    ASSERT_NE(before, nullptr);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_End);
    QTest::keyClicks(before, QStringLiteral(" nuevo"));
    // A copy and not a reference, since the box and its model are gone by the time the text is
    // compared.
    const std::string typed = before->Model().Paragraph(0).text;
    ASSERT_NE(typed.find("nuevo"), std::string::npos);

    AnswerProgramOptions([](TFopzProg&) {}, "BOk");
    form->Item("Opzionidelprogramma1")->trigger();
    QCoreApplication::processEvents();
    // The page was shown again from the book: a new box with the edit.
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->Model().Paragraph(0).text, typed);

    // Cancel shows nothing again.
    QPointer<TNXHbox> kept = Box();
    AnswerProgramOptions([](TFopzProg&) {}, "BAnnulla");
    form->Item("Opzionidelprogramma1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(kept.isNull());
}

TEST_F(MainFormSpellingTest, OkInTheProgramOptionsLoadsThemIntoTheWindow)
{
    if (!Installed(3082))
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    TSpellingToolDialogs tools;
    Start();
    TKoHunspellChecker* checker = form->SpellChecker();
    ASSERT_TRUE(checker->IsOpen());
    ASSERT_TRUE(form->Editor()->AutoSpellCheck);
    QAction* options = form->Item("Opzionidelprogramma1");
    ASSERT_TRUE(options->isEnabled());

    // Cancel: nothing the dialog shows reaches the window.
    QString sheet;
    // Capturing by reference is fine here, as the lambda runs during the trigger() below, while
    // `sheet` still exists.
    AnswerProgramOptions(
        [&](TFopzProg& d) {
            sheet = d.ActivePage();
            EXPECT_EQ(d.FormLimit(), 3) << "the window's own limit";
            d.findChild<QCheckBox*>(QStringLiteral("CBauto"))->setChecked(false);
            d.findChild<QSpinBox*>(QStringLiteral("EformLim"))->setValue(9);
        },
        "BAnnulla");
    options->trigger();
    EXPECT_EQ(sheet, QStringLiteral("TSeditor"));
    EXPECT_EQ(form->FormLimit(), 3);
    EXPECT_TRUE(form->Editor()->AutoSpellCheck);

    // OK: the form limit comes back and the spelling options are loaded.
    AnswerProgramOptions(
        [](TFopzProg& d) {
            // The same two changes as under Cancel, so that only the button makes the difference.
            d.findChild<QCheckBox*>(QStringLiteral("CBauto"))->setChecked(false);
            d.findChild<QSpinBox*>(QStringLiteral("EformLim"))->setValue(9);
        },
        "BOk");
    options->trigger();
    EXPECT_EQ(form->FormLimit(), 9);
    EXPECT_FALSE(form->Editor()->AutoSpellCheck) << "automatic checking switched off";
    EXPECT_TRUE(checker->IsOpen());

    // Spelling switched off in the dialog closes the window's speller.
    AnswerProgramOptions([](TFopzProg& d) { d.findChild<QCheckBox*>(QStringLiteral("cbdisable"))->setChecked(true); },
                         "BOk");
    options->trigger();
    EXPECT_EQ(ReadOption("SpellDisable"), "1");
    EXPECT_FALSE(checker->IsOpen());
    // The menu command goes along with the speller: closed speller, disabled entry.
    EXPECT_FALSE(form->Item("Controlloortografia1")->isEnabled());

    // And switched on again, the window opens it again.
    AnswerProgramOptions(
        [](TFopzProg& d) {
            d.findChild<QCheckBox*>(QStringLiteral("cbdisable"))->setChecked(false);
            // Ticked again because the earlier OK had stored it as off; without this the speller
            // would open but automatic checking would stay off.
            d.findChild<QCheckBox*>(QStringLiteral("CBauto"))->setChecked(true);
        },
        "BOk");
    options->trigger();
    EXPECT_EQ(ReadOption("SpellDisable"), "0");
    EXPECT_TRUE(checker->IsOpen());
    EXPECT_TRUE(form->Editor()->AutoSpellCheck);
}

TEST_F(MainFormSpellingTest, TheSpellerIsSetUpAgainAfterTheProgramOptionsWhateverTheirAnswer)
{
    if (!Installed(3082))
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    authtest::TFakeDialogs fakes;
    fakes.Add("TKoSpellerDialog");
    // Spelling off at the start; the options switch it on and are left
    // with Cancel.
    WriteOption("SpellDisable", "1");
    // This stands in for the real dialog: it only changes the stored option and answers Cancel.
    // The speller can therefore open only if the window reads the options again whatever the
    // answer was.
    fakes.Add("TFopzProg", [](QDialog&) {
        WriteOption("SpellDisable", "0");
        return static_cast<int>(QDialog::Rejected);
    });
    Start();
    TKoHunspellChecker* checker = form->SpellChecker();
    ASSERT_FALSE(checker->IsOpen());
    EXPECT_FALSE(form->Item("Controlloortografia1")->isEnabled());
    form->Item("Opzionidelprogramma1")->trigger();
    EXPECT_TRUE(checker->IsOpen());
    EXPECT_TRUE(form->Item("Controlloortografia1")->isEnabled());
    EXPECT_TRUE(form->Item("Controlloortografiaipertesto1")->isEnabled());
    // The Publish menu's options leave the speller as it is.
    fakes.Add("TFopzProg", [](QDialog&) {
        WriteOption("SpellDisable", "1");
        return static_cast<int>(QDialog::Accepted);
    });
    // The reverse case: the option now says off and the answer is OK, yet this command does not
    // set up the speller again, so it stays open.
    form->Item("Opzioni2")->trigger();
    EXPECT_TRUE(checker->IsOpen());
    EXPECT_TRUE(form->Item("Controlloortografia1")->isEnabled());
}

} // namespace mainFormSpellingTest
