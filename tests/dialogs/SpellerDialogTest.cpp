// The spelling dialog over the real speller: a small Spanish word list
// written as a dictionary of the system's folder, a host that records what
// the dialog tells it, and a page of an open book checked through the page
// view (change, change everywhere, ignore, add, editing the red word and
// taking the edit back, delete a repeated word, cancel, undo). The
// system's own es_ES dictionary is used where its suggestions are meant.
#include "DialogFixture.h"
#include "book/uNXHundo.h"
#include "dialogs/uKoSpellerDialog.h"
#include "dialogs/uRegisterBookOptionDialogs.h"
#include "foundation/u3Utils_settings.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace spellerDialogTest {

using namespace dialogfixture;

namespace {

// Book bytes (code page 1252) from UTF-8 source text.
std::string B(const char* utf8) { return platform::Utf8ToCodePage(utf8, 1252); }

void WriteWordList(const QString& folder, const std::vector<std::string>& words)
{
    QDir().mkpath(folder);
    tometest::writeFile(folder + "/es_ES.aff", "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n");
    std::string dic = std::to_string(words.size()) + "\n";
    for (const std::string& w : words)
        dic += w + "\n";
    tometest::writeFile(folder + "/es_ES.dic", QByteArray::fromStdString(dic));
}

// What the dialog told its host, in order.
class RecordingHost : public TKoSpellHost {
public:
    // One text to check. The start value is the place up to which the text is to be passed over; 0
    // checks it from the beginning.
    struct TText {
        std::string text;
        int start;
    };
    std::deque<TText> texts;
    std::vector<std::string> events;
    int ends = 0;
    // Hands out the queued texts from the front. An empty text tells the checker that there is no
    // more, and start is then left as it came. The call is recorded even when nothing is left,
    // which is why the event lists of finished checks have a last get before end.
    void GetPar(std::string& text, int& start) override
    {
        events.push_back("get");
        if (texts.empty()) {
            text.clear();
            return;
        }
        text = texts.front().text;
        start = texts.front().start;
        texts.pop_front();
    }
    // Written as status, position and length, so flag 1 3,4 is an unknown word of four characters
    // at index 3. A repeated word comes with status 11.
    void Misspelling(int status, int position, int length) override
    {
        events.push_back("flag " + std::to_string(status) + " " + std::to_string(position) + "," +
                         std::to_string(length));
    }
    // The position and length name the part of the text to replace, and an empty text deletes it.
    // In these tests the last number is 1 for the word on which change everywhere was pressed and
    // 0 for other changes.
    void ChangeText(int position, int length, const std::string& text, int kind) override
    {
        events.push_back("change " + std::to_string(position) + "," + std::to_string(length) + " '" + text + "' " +
                         std::to_string(kind));
    }
    void End() override
    {
        ++ends;
        events.push_back("end");
    }
};

class SpellerDialogTest : public LinkDialogFixture {
protected:
    // The order matters. The configuration folder is set before the settings store is reset, so
    // the test does not touch the user's own settings. The word list and the dictionary folder
    // must be in place before the checker opens, and the language is chosen before that as well.
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        dir = tometest::newScratchSubdir("speller");
        env.set("TOME_CONFIG_DIR", dir + "/config");
        QDir().mkpath(dir + "/config");
        SettingsStore::reset();
        WriteWordList(dir + "/dic", {"el", "perro", "come", "carne", "la", "casa", "y", "gato", "grande", "uno",
                                     "dos", "tres", "de", "mi"});
        SetSpellFolder("");
        SetSystemDictionaryFolders({(dir + "/dic").toStdString()});
        RegisterBookOptionDialogs();
        checker.SetLanguage(3082);
        checker.Open();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // checker that is not open.
        ASSERT_TRUE(checker.IsOpen());
        checker.ShowProgressWin = false;
        checker.SetDialogHost(&host);
        checker.SetDialogModes(false, false);
    }
    void TearDown() override
    {
        // The host is declared after the checker and is therefore destroyed first. Taking it out
        // here keeps the checker from holding a pointer to a dead object.
        checker.SetDialogHost(nullptr);
        LinkDialogFixture::TearDown();
        // The folder list is shared by the whole program, so it is put back for the tests that
        // want the installed dictionaries.
        SetSystemDictionaryFolders({"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"});
        SettingsStore::reset();
    }
    // Call this after a check has made the dialog: the result of the cast is used without a null
    // test.
    TKoSpellerDialog& Dialog() { return *dynamic_cast<TKoSpellerDialog*>(checker.Dialog()); }
    QString Red() const
    {
        // The characters painted red in the line.
        QString red;
        QTextCursor c(dialog->Misspelling->document());
        const QString all = dialog->Misspelling->toPlainText();
        for (int i = 0; i < all.size(); ++i) {
            // A text cursor reports the format of the character before it, so character i is read
            // with the cursor at i + 1. Separate red runs would come out joined into one string.
            c.setPosition(i + 1);
            if (c.charFormat().foreground().color() == Qt::red)
                red += all[i];
        }
        return red;
    }
    std::vector<QString> Suggestions() const
    {
        std::vector<QString> list;
        for (int i = 0; i < dialog->Variants->count(); ++i)
            list.push_back(dialog->Variants->item(i)->text());
        return list;
    }
    void Start()
    {
        // The check returns while the dialog is still showing its first word, so the tests can
        // press the buttons afterwards. If nothing is misspelled, the dialog is already closed on
        // return.
        checker.CheckWithDialog();
        dialog = &Dialog();
    }
    // A user typing into the line at a place.
    void TypeAt(int position, const QString& text)
    {
        // The text goes in through the document, not through key events, so the dialog has to
        // notice the change from the document itself. The position counts characters before the
        // insertion.
        QTextCursor c(dialog->Misspelling->document());
        c.setPosition(position);
        c.insertText(text);
    }

    QString dir;
    tometest::ScopedEnv env;
    TKoHunspellChecker checker;
    RecordingHost host;
    // Not owned: the dialog comes from the checker. It is null until Start has run, and Red and
    // Suggestions read through it without a check.
    TKoSpellerDialog* dialog = nullptr;
};

} // namespace

TEST_F(SpellerDialogTest, ChangeOnceAndEverywhereReachTheHostWhereTheyHappen)
{
    // In the first text pero is at index 3. In the second, kasa is at 3 and 13, and the second
    // place stays 13 after the change because casa has the same length.
    host.texts = {{"el pero come", 0}, {"la kasa y la kasa", 0}};
    Start();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(),
              QString::fromUtf8("Control de Ortograf\xC3\xAD" "a ") + QString::fromUtf8(LocaleLanguageName(3082).c_str()));
    EXPECT_EQ(dialog->InfoMsg->text(), QStringLiteral("Palabra Desconocida:"));
    EXPECT_EQ(dialog->Misspelling->toPlainText(), QStringLiteral("el pero come"));
    EXPECT_EQ(Red(), QStringLiteral("pero"));
    ASSERT_FALSE(Suggestions().empty());
    EXPECT_EQ(Suggestions().front(), QStringLiteral("perro"));
    EXPECT_TRUE(dialog->ChangeAllButton->isEnabled());
    EXPECT_TRUE(dialog->AddButton->isEnabled());

    dialog->ChangeButton->click();
    // The second text: "kasa" there, changed everywhere with a typed choice.
    EXPECT_EQ(Red(), QStringLiteral("kasa"));
    // The suggestions are replaced by a single known one, so the result does not depend on what
    // the speller offers for kasa.
    dialog->Variants->clear();
    dialog->Variants->addItem(QStringLiteral("casa"));
    dialog->Variants->setCurrentRow(0);
    dialog->ChangeAllButton->click();

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host.ends, 1);
    // Changing everywhere flags kasa once. The later one is changed without a second flag when the
    // check reaches it, and so with kind 0. The text after that is empty, which ends the check and
    // hides the dialog.
    EXPECT_EQ(host.events, (std::vector<std::string>{"get", "flag 1 3,4", "change 3,4 'perro' 0", "get",
                                                     "flag 1 3,4", "change 3,4 'casa' 1", "change 13,4 'casa' 0",
                                                     "get", "end"}));
}

TEST_F(SpellerDialogTest, TheDialogComesBackWhereTheUserLeftIt)
{
    // Clears any place saved earlier, so the values read below can come from this move alone.
    DeleteSettingsSection("forms\\");
    host.texts = {{"el pero come", 0}};
    Start();
    ASSERT_TRUE(dialog->isVisible());
    dialog->move(143, 87);
    dialog->CancelButton->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(ReadSetting("forms\\TKoSpellerDialog", "Left"), "143");
    EXPECT_EQ(ReadSetting("forms\\TKoSpellerDialog", "Top"), "87");
    // A checker made later (the next session) opens its dialog there.
    TKoHunspellChecker later;
    // Built by hand and not shown, so the saved place has to be applied during construction.
    TKoSpellerDialog again(nullptr, later);
    EXPECT_EQ(again.pos(), QPoint(143, 87));
}

TEST_F(SpellerDialogTest, IgnoreEverywhereAndAddLetTheWordPassFromThenOn)
{
    host.texts = {{"uno zzq dos zzq tres", 0}, {"wwx mi wwx", 0}};
    Start();
    EXPECT_EQ(Red(), QStringLiteral("zzq"));
    // Four unknown words give just two flags: the second zzq passes after ignoring everywhere, and
    // the second wwx passes because it has been added.
    dialog->SkipAllButton->click();
    EXPECT_EQ(Red(), QStringLiteral("wwx"));
    dialog->AddButton->click();
    EXPECT_EQ(host.events, (std::vector<std::string>{"get", "flag 1 4,3", "get", "flag 1 0,3", "get", "end"}));
    // The added word is in the user's word file.
    EXPECT_TRUE(checker.CheckWord("wwx"));
    // Checked in the file as well, since the word has to last beyond this checker.
    EXPECT_NE(tometest::readFile(QString::fromStdString(checker.UserDictionaryPath())).indexOf("wwx"), -1);
}

TEST_F(SpellerDialogTest, OnlyTheRedWordEditsAndTakingTheEditBackRestoresEverything)
{
    host.texts = {{"el gatto come", 0}};
    Start();
    ASSERT_EQ(Red(), QStringLiteral("gatto"));
    // Records whether each of the seven controls is visible and enabled. The whole list is
    // compared after the edit is taken back, so a control left in its editing state is noticed.
    auto states = [this] {
        std::vector<std::pair<bool, bool>> s;
        for (QWidget* w : std::initializer_list<QWidget*>{dialog->ChangeButton, dialog->ChangeAllButton,
                                                          dialog->SkipAllButton, dialog->SkipButton,
                                                          dialog->AddButton, dialog->DelButton, dialog->Variants})
            s.emplace_back(w->isVisibleTo(dialog), w->isEnabled());
        return s;
    };
    const auto before = states();

    // Typing into the protected part of the line is undone at once.
    TypeAt(0, QStringLiteral("X"));
    EXPECT_EQ(dialog->Misspelling->toPlainText(), QStringLiteral("el gatto come"));
    EXPECT_FALSE(dialog->Editing());
    EXPECT_FALSE(dialog->CancelEdit->isVisibleTo(dialog));

    // Inside the red word it is an edit.
    TypeAt(5, QStringLiteral("Z"));
    // Index 5 is between the a and the first t of gatto. The inserted letter must join the red
    // run, giving gaZtto. During an edit the word can be changed once, but changing everywhere,
    // ignoring everywhere and adding are disabled.
    EXPECT_TRUE(dialog->Editing());
    EXPECT_EQ(Red(), QStringLiteral("gaZtto"));
    EXPECT_TRUE(dialog->CancelEdit->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->ChangeButton->isEnabled());
    EXPECT_FALSE(dialog->ChangeAllButton->isEnabled());
    EXPECT_FALSE(dialog->SkipAllButton->isEnabled());
    EXPECT_FALSE(dialog->AddButton->isEnabled());

    dialog->CancelEdit->click();
    EXPECT_EQ(dialog->Misspelling->toPlainText(), QStringLiteral("el gatto come"));
    EXPECT_EQ(Red(), QStringLiteral("gatto"));
    EXPECT_FALSE(dialog->CancelEdit->isVisibleTo(dialog));
    EXPECT_EQ(states(), before);

    // An edit applied: the edited word replaces the flagged one.
    {
        // Select only the red run and type the new word over it.
        QTextCursor c(dialog->Misspelling->document());
        c.setPosition(3);
        // Moving with KeepAnchor selects from 3 to 8, the five letters of gatto, and inserting
        // over a selection replaces it. The red run must survive having all its letters replaced.
        c.setPosition(3 + Red().size(), QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("gato"));
    }
    EXPECT_EQ(dialog->EditedRun(), "gato");
    dialog->ChangeButton->click();
    // The host gets the place and length of the flagged word in its own text, 3 and 5, although
    // the new word has four letters.
    EXPECT_EQ(host.events, (std::vector<std::string>{"get", "flag 1 3,5", "change 3,5 'gato' 0", "get", "end"}));
}

TEST_F(SpellerDialogTest, ARepeatedWordOffersOnlyDeleteAndSkip)
{
    // The repeated-word check is added to the default options here, which leaves the other checks
    // as they are.
    checker.SetOptions(kDefaultSpellOptions | spoFindRepeatWord);
    host.texts = {{"mi casa casa grande", 0}};
    Start();
    EXPECT_EQ(dialog->InfoMsg->text(), QStringLiteral("Palabra repetida:"));
    EXPECT_EQ(Red(), QStringLiteral("casa"));
    EXPECT_TRUE(dialog->DelButton->isVisibleTo(dialog) && dialog->DelButton->isEnabled());
    EXPECT_TRUE(dialog->SkipButton->isVisibleTo(dialog) && dialog->SkipButton->isEnabled());
    EXPECT_TRUE(dialog->CancelButton->isEnabled());
    EXPECT_FALSE(dialog->ChangeButton->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->ChangeAllButton->isEnabled());
    EXPECT_FALSE(dialog->SkipAllButton->isEnabled());
    EXPECT_FALSE(dialog->AddButton->isEnabled());
    EXPECT_FALSE(dialog->Variants->isEnabled());
    dialog->DelButton->click();
    // The second casa is flagged at 8 with length 4, but the deletion starts at 7 and takes 5
    // characters. The blank before the word goes too, leaving mi casa grande with single blanks.
    EXPECT_EQ(host.events, (std::vector<std::string>{"get", "flag 11 8,4", "change 7,5 '' 0", "get", "end"}));
}

TEST_F(SpellerDialogTest, AStartPlaceBlanksTheTextUpToItAndCancelStops)
{
    // Start place 5: the check begins at the seventh character.
    host.texts = {{"zzqzz zzq", 5}, {"wwx", 0}};
    Start();
    // In this text zzqzz fills indexes 0 to 4, the blank is 5 and zzq starts at 6. The first word
    // is unknown too but is passed over, and the flagged position still counts from the beginning
    // of the whole text.
    EXPECT_EQ(Red(), QStringLiteral("zzq"));
    EXPECT_EQ(host.events, (std::vector<std::string>{"get", "flag 1 6,3"}));
    EXPECT_FALSE(checker.StopRequested());
    dialog->CancelButton->click();
    EXPECT_TRUE(checker.StopRequested());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(host.events.back(), "end");
    // A new check clears the stop request; a host with nothing ends at once.
    host.texts.clear();
    checker.CheckWithDialog();
    EXPECT_FALSE(checker.StopRequested());
    EXPECT_EQ(host.ends, 2);
}

TEST_F(SpellerDialogTest, ExtraBlanksCollapseBeforeTheLastTwoCharacters)
{
    // The last two characters stay as they are, and the run of blanks right before them is
    // dropped. In ab followed by four blanks and c the last two are a blank and c, so one blank
    // remains. With cd at the end the last two are letters, so the whole run goes and the words
    // join. Texts shorter than two characters come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"x   y", "x y"}, {"x y", "x y"}, {"ab    c", "ab c"}, {"ab    cd", "abcd"}, {"a", "a"}, {"", ""}, {"  .", " ."}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TKoSpellerDialog::CollapseExtraSpaces(in), out) << in;
}

// The page of the editor checked through the page view, modally as the
// menu command does it; the buttons are pressed while the dialog runs.
TEST_F(SpellerDialogTest, APageIsCheckedInPlaceAndTheChangeUndoes)
{
    // The fixture's recorder is taken out so that the page view can put in its own host for the
    // check; the test expects null again afterwards.
    checker.SetDialogHost(nullptr);
    editor.SetLinkedSpellChecker(&checker);
    TNXHtesto* page = NewPage(book, "Perro", "<Z S0 >el pero come");
    editor.SetMainPageNumber(page->Index());
    TNXHbox* box = editor.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Model().Paragraph(0).text, "el pero come");
    std::vector<std::string> seen;
    // Presses the button from inside the modal loop. If the dialog is not up yet, it posts itself
    // again after 10 ms. The function captures itself by reference, so it must live until the last
    // timer has fired.
    std::function<void()> press = [&] {
        auto* d = dynamic_cast<TKoSpellerDialog*>(checker.Dialog());
        if (!d || !d->isVisible()) {
            QTimer::singleShot(10, press);
            return;
        }
        seen.push_back(d->Misspelling->toPlainText().toStdString());
        d->ChangeButton->click();
    };
    // Posted before the check starts, because CheckSpelling does not return until the dialog is
    // done.
    QTimer::singleShot(0, press);
    editor.CheckSpelling();
    EXPECT_EQ(seen, std::vector<std::string>{"el pero come"});
    EXPECT_EQ(box->Model().Paragraph(0).text, "el perro come");
    EXPECT_EQ(checker.DialogHost(), nullptr) << "the host is taken back";
    book.UndoList().Undo();
    // The box is asked for again, so the check does not rely on the earlier pointer outliving the
    // undo.
    EXPECT_EQ(editor.GetMainTextBox()->Model().Paragraph(0).text, "el pero come");
}

// Cancel in a check of the whole book stops at the page it was pressed on.
TEST_F(SpellerDialogTest, CancelInABookCheckStopsThePageWalk)
{
    editor.SetLinkedSpellChecker(&checker);
    int shown = 0;
    std::function<void()> cancel = [&] {
        auto* d = dynamic_cast<TKoSpellerDialog*>(checker.Dialog());
        if (!d || !d->isVisible()) {
            QTimer::singleShot(10, cancel);
            return;
        }
        // Counted just before the click. After it the function does not post itself again, so it
        // cancels one dialog and the walk has to end by itself.
        ++shown;
        EXPECT_TRUE(d->BSalta->isVisible()) << "another page can be asked for";
        d->CancelButton->click();
    };
    QTimer::singleShot(0, cancel);
    editor.CheckSpellingBook();
    EXPECT_EQ(shown, 1) << "the first page holds an unknown word; the walk stops there";
}

TEST(SpellerDialogSpanish, APageGetsSpanishSuggestions)
{
    std::string aff, dic;
    // Without the installed dictionary the test is skipped and not failed, since no word list of
    // its own stands in for it.
    if (!FindSpellEngine(3082, aff, dic))
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    RegisterBookOptionDialogs();
    TKoHunspellChecker checker;
    checker.SetLanguage(3082);
    checker.Open();
    ASSERT_TRUE(checker.IsOpen());
    checker.ShowProgressWin = false;
    checker.SetDialogModes(false, false);
    RecordingHost host;
    host.texts = {{B("El perro come cancion."), 0}};
    checker.SetDialogHost(&host);
    checker.CheckWithDialog();
    auto* dialog = dynamic_cast<TKoSpellerDialog*>(checker.Dialog());
    ASSERT_NE(dialog, nullptr);
    std::vector<QString> list;
    for (int i = 0; i < dialog->Variants->count(); ++i)
        list.push_back(dialog->Variants->item(i)->text());
    EXPECT_NE(std::find(list.begin(), list.end(), QString::fromUtf8("canci\xC3\xB3n")), list.end());
    dialog->ChangeButton->click();
    // The event at index 2 follows get and flag. The word cancion starts at 14 and has 7
    // characters, and the replacement is in the book's code page, where the accented letter takes
    // one byte. No suggestion is picked here, so the button must apply the dialog's own choice.
    EXPECT_EQ(host.events.at(2), "change 14,7 '" + B("canción") + "' 0");
    // The host is a local declared after the checker and dies before it, so it is detached here.
    checker.SetDialogHost(nullptr);
}

} // namespace spellerDialogTest
