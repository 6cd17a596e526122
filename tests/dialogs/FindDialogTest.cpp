// The find window over a page view of a small book: the page-search
// button's states, the book search with its "and"/"or" terms over the
// pages after the page shown and page 0 at its end, whole words in the page filter, the three replacements (one
// undo step per replacement), Cancel, and the reading program's build.
#include "tests/pageview/PageViewFakes.h"

#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "book/uNXHundo.h"
#include "convert/uRegisterConvert.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "dialogs/u3trovaF.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace findDialogTest {

namespace {

// A string of one zero byte, built by count because the literal "\0" would convert to an empty
// string. It closes the data of each page.
const std::string kZero(1, '\0');

// The book has pages 0 to 4. As a substring, "dos" stands twice in page 0, once in page 2 and once
// in page 4, inside "doscientos"; as a whole word it is in pages 0 and 2. Most expected numbers
// below follow from this. Each "<Z S0 >" begins a new line in the plain text.
class FindDialogTest : public ::testing::Test {
protected:
    FindDialogTest()
    {
        book.NewBook();
        for (const char* text : {"<Z S0 >uno dos<Z S0 >tres dos cuatro", "<Z S0 >cinco", "<Z S0 >seis dos",
                                 "<Z S0 >siete ocho", "<Z S0 >ocho nueve doscientos"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetMemoryData(std::make_unique<TMemoryStream>(text + kZero));
        }
        view.resize(500, 400);
        RegisterConvertServices();
        // With this on, edits made in the page shown reach the book when the view leaves that
        // page, so tests change the page before they read its stored text.
        view.SetSaveOnExit(true);
        view.SetLinkedNXHset(&book);
        view.SetMainPageNumber(0);
    }
    // Runs the deferred steps of a walk until it ends.
    void Settle(TFcerca& dialog)
    {
        // A search through the book works in steps run by the event loop, so its results are not
        // there when the click returns. The count of 10000 keeps a walk that never ends from
        // hanging the test. A failed ASSERT here leaves Settle but not the test that called it.
        for (int i = 0; i < 10000 && dialog.Busy(); ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(dialog.Busy());
    }
    // The text in the page's box, with edits not yet stored. It lacks the line break that
    // StoredText has at its start.
    std::string PageText()
    {
        TNXHbox* box = view.GetActiveTextBox();
        return box ? box->GetPlainText() : "(no box)";
    }
    // The text held by the book. For the page shown it can lag behind PageText until the page is
    // left.
    std::string StoredText(int index)
    {
        return book.ObjectAt(static_cast<int>(TOggettiHel::testoHtml), index)->GetPlainText(TNXHoggetto::kKeepCase);
    }
    // Members are destroyed in reverse order: the view goes before the book it is linked to, and
    // the two scopes outlast both.
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
};

TEST_F(FindDialogTest, PageSearchCaptionStates)
{
    TFcerca dialog(nullptr, &view, false);
    auto* button = dialog.findChild<QPushButton*>("BCNellaPagina");
    ASSERT_NE(button, nullptr);
    // an empty word does nothing
    dialog.BCNellaPaginaClick();
    EXPECT_TRUE(dialog.StatusText().isEmpty());
    dialog.ResetPageFind();
    EXPECT_EQ(dialog.PageFindCaption().toStdString(), TFcerca::kPageFindFresh);

    // Page 0 holds the word twice. The second click still leaves the "again" caption, as the
    // dialog learns that there is no more only when the third search fails.
    dialog.SetEdit2Text("dos");
    dialog.BCNellaPaginaClick();
    EXPECT_EQ(dialog.PageFindCaption().toStdString(), TFcerca::kPageFindAgain);
    dialog.BCNellaPaginaClick();
    EXPECT_EQ(dialog.PageFindCaption().toStdString(), TFcerca::kPageFindAgain);
    dialog.BCNellaPaginaClick(); // no third one
    EXPECT_EQ(dialog.PageFindCaption().toStdString(), TFcerca::kPageDone);
    EXPECT_EQ(dialog.StatusText().toStdString(), TFcerca::kPageDone);
    EXPECT_TRUE(button->isEnabled());
    // the next search starts again at the top of the page
    dialog.BCNellaPaginaClick();
    EXPECT_EQ(dialog.PageFindCaption().toStdString(), TFcerca::kPageFindAgain);
    // typing enables the button; a page change makes the caption fresh
    dialog.ResetPageFind();
    EXPECT_EQ(dialog.PageFindCaption().toStdString(), TFcerca::kPageFindFresh);
}

TEST_F(FindDialogTest, BookSearchTermsAndTheEndOfTheBook)
{
    TFcerca dialog(nullptr, &view, false);
    // The terms form two pairs, a with b and c with d: a page matches if it holds both words of
    // either pair, and an empty box in a pair asks for nothing.
    struct Case {
        int from;
        const char *a, *b, *c, *d;
        int expected; // page shown afterwards
        bool done;    // the search reached the end of the book
    };
    // The page shown is not searched. "ocho" with "nueve" passes page 3, which has the first word
    // alone, and stops at page 4. With "cinco" and "nueve" or "seis", no page has the first two
    // together, so page 2 matches through "seis".
    const Case cases[] = {
        {0, "dos", "", "", "", 2, false},         // the next page holding it
        {2, "dos", "", "", "", 4, false},         // a substring: "doscientos"
        {4, "dos", "", "", "", 0, true},          // no wrap-around: page 0 at the end
        {0, "ocho", "nueve", "", "", 4, false},   // "and": both words
        {0, "ocho", "", "", "", 3, false},        //
        {0, "cinco", "nueve", "seis", "", 2, false}, // "or": the second pair
        {0, "zzz", "", "", "", 0, true},          // nowhere
        {1, "cinco", "", "", "", 0, true},        // only in the page shown
        {0, "", "", "seis", "", 2, false},        // moved up into the empty first box
    };
    // One dialog serves all the cases, so each sets all four boxes; a word left from the case
    // before would change the search.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b + "/" + c.c + "/" + c.d + " from " + std::to_string(c.from));
        view.SetMainPageNumber(c.from);
        dialog.SetEdit2Text(c.a);
        dialog.findChild<QComboBox*>("Edit3")->setEditText(c.b);
        dialog.findChild<QComboBox*>("Edit5")->setEditText(c.c);
        dialog.findChild<QComboBox*>("Edit6")->setEditText(c.d);
        dialog.BContinuaNellIpertestoClick();
        Settle(dialog);
        EXPECT_EQ(view.MainPageNumber(), c.expected);
        // A found word must also clear the end message of an earlier case, as the fourth case
        // shows by following one that reached the end.
        if (c.done)
            EXPECT_EQ(dialog.StatusText().toStdString(), TFcerca::kBookDone);
        else
            EXPECT_NE(dialog.StatusText().toStdString(), TFcerca::kBookDone);
        EXPECT_TRUE(dialog.findChild<QPushButton*>("BContinuaNellIpertesto")->isEnabled());
    }
}

TEST_F(FindDialogTest, TheBookSearchSwitchesFramesOffWhenThePageTextDoesNotShowTheWord)
{
    TFcerca dialog(nullptr, &view, false);
    int switchedOff = 0;
    // the main window's frame display, as the page view's frames-only mode
    // hides the page's own text
    dialog.SetFramesOffHook([&] {
        ++switchedOff;
        view.SetShowFramesOnly(false);
        const int32_t page = view.MainPageNumber();
        // Asking for the page already shown changes nothing, so the view goes to no page and back
        // to build the page again with its own text.
        view.SetMainPageNumber(-1);
        view.SetMainPageNumber(page);
    });
    dialog.SetEdit2Text("seis");
    dialog.BContinuaNellIpertestoClick();
    Settle(dialog);
    EXPECT_EQ(view.MainPageNumber(), 2);
    EXPECT_EQ(switchedOff, 0) << "the word lies in the main text";

    view.SetMainPageNumber(0);
    // The walk still reaches page 2, but the word cannot be selected in a page whose text is
    // hidden, so the dialog calls the hook once and looks again.
    view.SetShowFramesOnly(true);
    dialog.BContinuaNellIpertestoClick();
    Settle(dialog);
    EXPECT_EQ(view.MainPageNumber(), 2);
    EXPECT_EQ(switchedOff, 1);
    TNXHbox* box = view.GetActiveTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetTextAttributes()->GetSelectionText(), "seis") << "found once the frames are off";
}

TEST_F(FindDialogTest, WholeWordsFilterThePages)
{
    TFcerca dialog(nullptr, &view, false);
    dialog.SetEdit2Text("dos");
    // the list with the options of the last search: none yet, substrings
    dialog.SpeedButton1Click();
    // Unlike the book search, the list includes the page shown.
    EXPECT_EQ(dialog.ResultPages(), (std::vector<int32_t>{0, 2, 4}));
    dialog.findChild<QCheckBox*>("CBcomp1")->setChecked(true);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("CBcomp")->isChecked()); // twins
    // Ticking the box is not enough for the list, which uses the options last applied.
    dialog.ApplySearchOptions();
    dialog.SpeedButton1Click();
    EXPECT_EQ(dialog.ResultPages(), (std::vector<int32_t>{0, 2}));
    // the book search passes "doscientos" by
    view.SetMainPageNumber(2);
    // From page 2 the one candidate left is page 4, where "dos" is only part of a word, so the
    // search reaches the end and shows page 0.
    dialog.BContinuaNellIpertestoClick();
    Settle(dialog);
    EXPECT_EQ(view.MainPageNumber(), 0);
    // match case
    dialog.findChild<QCheckBox*>("CBcaps")->setChecked(false);
    // The pages hold the word in small letters, so with the box cleared "DOS" is found nowhere.
    dialog.SetEdit2Text("DOS");
    dialog.ApplySearchOptions();
    dialog.SpeedButton1Click();
    EXPECT_TRUE(dialog.ResultPages().empty());
}

TEST_F(FindDialogTest, ReplaceOneAndPageEachOneUndoStep)
{
    TFcerca dialog(nullptr, &view, false);
    // Both questions are switched off, so no message box interrupts the replacements.
    dialog.findChild<QCheckBox*>("CBconferma")->setChecked(false);
    dialog.findChild<QCheckBox*>("CBconfT")->setChecked(false);
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("dosdos"); // holds the word: must not loop
    const int before = book.UndoList().UndoCount();
    dialog.BsostClick();
    EXPECT_EQ(PageText(), "uno dosdos\r\ntres dos cuatro");
    EXPECT_EQ(book.UndoList().UndoCount(), before + 1);
    // The whole page: the replacement made above holds the word twice, and
    // each occurrence is replaced once, after the one before it.
    dialog.BsostTutteClick();
    // Three matches are replaced: the two in "dosdos", making four, and the one in the second
    // line. With the single replacement before, that is 1 + 3 = 4 undo steps. The search must go
    // on after the inserted text, or it would find the word there again.
    EXPECT_EQ(PageText(), "uno dosdosdosdos\r\ntres dosdos cuatro");
    EXPECT_EQ(book.UndoList().UndoCount(), before + 4);
    EXPECT_EQ(dialog.StatusText().toStdString(), TFcerca::kPageReplaced);
    const std::vector<std::string> captions = book.UndoList().UndoCaptions();
    ASSERT_FALSE(captions.empty());
    // The caption is in a single-byte encoding, where \xF3 is the accented o; the n after it is no
    // hex digit and so ends the escape.
    EXPECT_EQ(captions.back(), "Replace la selecci\xF3n con: dosdos");
}

TEST_F(FindDialogTest, ReplaceAllInThePageReplacesEveryMatchWhereverTheCaretIs)
{
    platform::MessageBoxAnswerer answers;
    TFcerca dialog(nullptr, &view, false);
    auto* all = dialog.findChild<QPushButton*>("BsostTutte");
    auto* find = dialog.findChild<QPushButton*>("Bcerca2");
    ASSERT_NE(all, nullptr);
    ASSERT_NE(find, nullptr);
    dialog.findChild<QCheckBox*>("CBconferma")->setChecked(false);
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("X");
    const int start = book.UndoList().UndoCount();
    // How a case begins and what it should leave. The number of answers is also the number of
    // questions expected, so a case without answers must not ask.
    struct Case {
        const char* what;
        bool foundFirst;  // "Buscar" has selected the first one
        bool caretAtEnd;  // the caret after the last one
        bool confirm;
        std::vector<int> answers;
        std::string text;
    };
    const Case cases[] = {
        {"the first one selected", true, false, false, {}, "uno X\r\ntres X cuatro"},
        {"the caret past the last one", false, true, false, {}, "uno X\r\ntres X cuatro"},
        {"asked for each, No then Yes", false, true, true, {platform::msgresult::No, platform::msgresult::Yes},
         "uno dos\r\ntres X cuatro"},
    };
    for (const Case& c : cases) {
        // Takes back what the case before replaced, so each one starts from the same text; the
        // assertion after it makes sure of that.
        while (book.UndoList().UndoCount() > start)
            book.UndoList().Undo();
        ASSERT_EQ(PageText(), "uno dos\r\ntres dos cuatro") << c.what;
        TNXHbox* box = view.GetActiveTextBox();
        ASSERT_NE(box, nullptr);
        box->SetSelection({0, 0}, {0, 0});
        if (c.foundFirst)
            find->click();
        if (c.caretAtEnd)
            box->SetSelection({1, 15}, {1, 15});
        dialog.findChild<QCheckBox*>("CBconfT")->setChecked(c.confirm);
        for (int a : c.answers)
            answers.answerNext(a);
        // The list of shown messages grows through the whole test, so each case counts from here.
        const size_t asked = answers.shown().size();
        all->click();
        EXPECT_EQ(PageText(), c.text) << c.what;
        EXPECT_EQ(answers.shown().size() - asked, c.answers.size()) << c.what;
        EXPECT_EQ(dialog.StatusText().toStdString(), TFcerca::kPageReplaced) << c.what;
    }
}

TEST_F(FindDialogTest, ReplaceThroughTheBook)
{
    TFcerca dialog(nullptr, &view, false);
    dialog.findChild<QCheckBox*>("CBconfT")->setChecked(false);
    dialog.findChild<QCheckBox*>("CBcomp")->setChecked(true);
    // With no name given, findChild returns the first radio button it meets, so the test depends
    // on this one coming first in the window. It makes the walk start at page 0 and not at page 3,
    // which is shown.
    dialog.findChild<QRadioButton*>()->setChecked(true); // "Página 0"
    view.SetMainPageNumber(3);
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("DOS");
    dialog.BSostTutteIpertestoClick();
    Settle(dialog);
    // each page changed keeps one step of its own; the last page replaced
    // ("doscientos" is no whole word) also holds its replacement's step
    EXPECT_EQ(view.MainPageNumber(), 2);
    // Page 0 counts one step although two words changed in it; page 2 counts one for the page and
    // one for its single replacement.
    EXPECT_EQ(book.UndoList().UndoCount(), 3);
    EXPECT_EQ(dialog.StatusText().toStdString(), TFcerca::kBookReplaced);
    // the pages left keep their edits; "doscientos" is no whole word
    view.SetMainPageNumber(1);
    EXPECT_EQ(StoredText(0), "\r\nuno DOS\r\ntres DOS cuatro");
    EXPECT_EQ(StoredText(2), "\r\nseis DOS");
    EXPECT_EQ(StoredText(4), "\r\nocho nueve doscientos");
}

TEST_F(FindDialogTest, EveryPageOfABookReplacementComesBackOnUndoAndIsSaved)
{
    TFcerca dialog(nullptr, &view, false);
    dialog.findChild<QCheckBox*>("CBconfT")->setChecked(false);
    dialog.findChild<QRadioButton*>()->setChecked(true); // "Página 0"
    view.SetMainPageNumber(3);
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("XY");
    dialog.BSostTutteIpertestoClick();
    Settle(dialog);
    // Whole words are not asked for here, so "doscientos" matches as well and the walk ends on
    // page 4.
    EXPECT_EQ(view.MainPageNumber(), 4);
    view.SetMainPageNumber(4); // the page shown stays; nothing stored yet
    EXPECT_EQ(PageText(), "ocho nueve XYcientos");
    EXPECT_EQ(StoredText(0), "\r\nuno XY\r\ntres XY cuatro");
    EXPECT_EQ(StoredText(2), "\r\nseis XY");
    // undone step by step, every page comes back, the page shown too
    const std::vector<std::string> captions = book.UndoList().UndoCaptions();
    // The steps that stand for whole pages carry the same caption as those for single
    // replacements.
    for (const std::string& caption : captions)
        EXPECT_EQ(caption, "Replace la selecci\xF3n con: XY");
    int steps = 0;
    // The limit of 20 ends the loop if undoing never empties the list.
    while (book.UndoList().CanUndo() && steps < 20) {
        book.UndoList().Undo();
        ++steps;
    }
    EXPECT_FALSE(book.UndoList().CanUndo());
    EXPECT_EQ(view.MainPageNumber(), 4);
    EXPECT_EQ(PageText(), "ocho nueve doscientos");
    // Page 4 is the one shown, so it has to be left before its stored text can be compared.
    view.SetMainPageNumber(-1);
    EXPECT_EQ(StoredText(0), "\r\nuno dos\r\ntres dos cuatro");
    EXPECT_EQ(StoredText(2), "\r\nseis dos");
    EXPECT_EQ(StoredText(4), "\r\nocho nueve doscientos");
    // Undoing every step does not make the book count as unmodified.
    EXPECT_TRUE(book.Modified());
    const std::string file = (tometest::newScratchSubdir("findundo") + "/libro.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // Reading the file into a second book shows what was really saved. All five pages are
    // compared, also the two that the replacement never touched.
    TNXHset loaded;
    ASSERT_TRUE(LoadBook(loaded, file));
    const int type = static_cast<int>(TOggettiHel::testoHtml);
    const std::string expected[] = {"\r\nuno dos\r\ntres dos cuatro", "\r\ncinco", "\r\nseis dos", "\r\nsiete ocho",
                                    "\r\nocho nueve doscientos"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.ObjectAt(type, i)->GetPlainText(TNXHoggetto::kKeepCase), expected[i]) << "page " << i;
}

TEST_F(FindDialogTest, LeavingTheLastPageEndsTheBookReplacementsUndo)
{
    TFcerca dialog(nullptr, &view, false);
    dialog.findChild<QCheckBox*>("CBconfT")->setChecked(false);
    dialog.findChild<QRadioButton*>()->setChecked(true);
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("XY");
    dialog.BSostTutteIpertestoClick();
    Settle(dialog);
    // Without this the check below could pass because there was never anything to undo.
    ASSERT_TRUE(book.UndoList().CanUndo());
    // another page may be edited now: the kept pages would be stale
    view.SetMainPageNumber(1);
    EXPECT_FALSE(book.UndoList().CanUndo());
    EXPECT_EQ(StoredText(0), "\r\nuno XY\r\ntres XY cuatro");
}

TEST_F(FindDialogTest, TheBookReplacementStartsAtTheCaretOfThePageShown)
{
    TFcerca dialog(nullptr, &view, false);
    dialog.findChild<QCheckBox*>("CBconfT")->setChecked(false);
    dialog.SetEdit2Text("dos"); // the first one in the page is passed by
    // This selects the "dos" of the first line. The replacement then goes on from the selection,
    // so the first line keeps its word and the second one changes.
    dialog.BCNellaPaginaClick();
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("XY");
    dialog.BSostTutteIpertestoClick();
    Settle(dialog);
    // Page 0 may still be the page shown, and leaving it stores its text.
    view.SetMainPageNumber(-1);
    EXPECT_EQ(StoredText(0), "\r\nuno dos\r\ntres XY cuatro");
}

TEST_F(FindDialogTest, CancelEndsTheBookReplacementAtOnce)
{
    platform::MessageBoxAnswerer answers;
    TFcerca dialog(nullptr, &view, false);
    dialog.findChild<QCheckBox*>("CBconfT")->setChecked(true);
    dialog.findChild<QRadioButton*>()->setChecked(true);
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("X");
    // Yes replaces the first match of page 0; Cancel, at the second, ends the whole walk, so no
    // later page is visited and no third question comes.
    answers.answerNext({platform::msgresult::Yes, platform::msgresult::Cancel});
    const int before = book.UndoList().UndoCount();
    dialog.BSostTutteIpertestoClick();
    Settle(dialog);
    // Both answers were used, so the walk did get as far as the second question.
    EXPECT_EQ(answers.pendingAnswers(), 0);
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown()[0].text, "Replace dos? (-> X) ?");
    // the page's own step and the one replacement's
    EXPECT_EQ(book.UndoList().UndoCount(), before + 2);
    EXPECT_EQ(view.MainPageNumber(), 0);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("BSostTutteIpertesto")->isEnabled());
}

TEST_F(FindDialogTest, ReadingBuildNeverReplaces)
{
    TFcerca dialog(nullptr, &view, true);
    auto* tabs = dialog.findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->isTabVisible(2));
    // The page with the replacements cannot be chosen by name either: the dialog stays on, or goes
    // back to, the word search.
    dialog.setProperty("ActivePage", "TSsost");
    EXPECT_EQ(dialog.property("ActivePage").toString(), "TSparola");
    dialog.SetEsostSrcText("dos");
    dialog.SetEsostDestText("X");
    const int before = book.UndoList().UndoCount();
    // The handlers are called directly, since hiding the tab would not stop a call from elsewhere;
    // each has to refuse by itself.
    dialog.BsostClick();
    dialog.BsostTutteClick();
    dialog.BSostTutteIpertestoClick();
    // The book replacement did not even start a walk, so there is nothing to settle.
    EXPECT_FALSE(dialog.Busy());
    EXPECT_EQ(book.UndoList().UndoCount(), before);
    EXPECT_EQ(PageText(), "uno dos\r\ntres dos cuatro");
    // it still finds
    dialog.SetEdit2Text("dos");
    dialog.BContinuaNellIpertestoClick();
    Settle(dialog);
    EXPECT_EQ(view.MainPageNumber(), 2);
}

TEST_F(FindDialogTest, SearchSettingsOutliveTheWindow)
{
    {
        TFcerca dialog(nullptr, &view, false);
        dialog.findChild<QCheckBox*>("CBcomp")->setChecked(true);
        dialog.findChild<QCheckBox*>("CBcaps")->setChecked(false);
        dialog.findChild<QCheckBox*>("CBconferma")->setChecked(true);
        dialog.findChild<QCheckBox*>("CBconfT")->setChecked(false);
        dialog.findChild<QRadioButton*>()->setChecked(true);
        // The first window is gone at the end of this block, so what the second one shows can come
        // only from the saved options.
        dialog.SaveSearchOptions();
    }
    TFcerca dialog(nullptr, &view, false);
    dialog.show();
    // Read from the twin boxes, not from those set above, so this also shows that a loaded option
    // reaches both of a pair.
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("CBcomp1")->isChecked());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("CBcaps1")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("CBconferma")->isChecked());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("CBconfT")->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton*>()->isChecked());
    dialog.hide();
}

} // namespace

} // namespace findDialogTest
