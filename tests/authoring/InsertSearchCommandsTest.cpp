// The insert and search commands offscreen on a real book, with the
// dialogs of the dialog factory registry faked: tables, pictures and
// multimedia objects land at the caret with their undo steps and stay after
// saving; the find dialog opens on the tab each command names.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "convert/uRegisterConvert.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "dialogs/u3trovaF.h"
#include "dialogs/uRegisterTools.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QImage>
#include <QLineEdit>
#include <QVariantList>

#include <iterator>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace insertSearchCommandsTest {

using namespace authtest;

namespace {

// QVariant can hold a void pointer without the object's type being registered. It carries the
// address alone and no ownership.
void* AsVoid(TNXHoggetto* o) { return static_cast<void*>(o); }

// A new table object as the new-table dialog makes it: unregistered.
TNXHoggetto* NewTable(TNXHset& book)
{
    // Returned as a raw pointer without an owner here. The fake dialog calls this in its accepted
    // branch, so a cancelled dialog leaves no table behind.
    auto* table = new TNXHoggetto();
    table->SetOwner(&book);
    table->SetType(TOggettiHel::tabellaHtml);
    table->InitAsNew();
    TObjectRecord& t = table->Rec();
    t.Set(RecTable::Rows, 2);
    t.Set(RecTable::Columns, 2);
    t.Set(RecTable::WidthInPercent, 1);
    t.Set(RecTable::WidthPercent, 80);
    t.Set(RecTable::Border, 1);
    t.Set(RecTable::Background, -1);
    // Fills 50 column entries although the table has two columns. Kinds take one byte each and
    // sizes two, hence the factor 2: the size of column 3 lies 6 bytes after the first.
    for (int c = 0; c < 50; ++c) {
        t.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
        t.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
    }
    // Four cells, a to d, match the two rows and two columns set above. The closing zero byte is
    // added by hand because a std::string made from a literal leaves the literal's terminator out
    // of its length.
    table->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >a<T><Z S0 >b<T><Z S0 >c<T><Z S0 >d<T>") + '\0'));
    return table;
}

// The tool dialogs registered for one test and taken out at its end.
struct TSearchToolDialogs {
    // Puts the real dialogs in the registry in place of fakes. Make this object before the command
    // that asks for a dialog.
    TSearchToolDialogs() { RegisterToolDialogs(); }
    ~TSearchToolDialogs()
    {
        // The registry is shared by the whole process. Names left in it would enable commands in
        // later tests that expect them to be disabled for want of a dialog.
        for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount"})
            DialogFactories::Unregister(name);
    }
};

// Opens a one-page book with the text "uno dos tres" and leaves the caret in it. Tests add fake
// dialogs, call Reopen so that the window takes them into account, trigger commands and then look
// at undo steps, shown dialogs and objects on the page.
class InsertSearchCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    InsertSearchCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        StartWindow(WriteBook(env.dir + "/insertar.nxh", {"uno dos tres"}));
        Reopen();
    }
    // The caret after the first word, described.
    void Reopen()
    {
        // This function hides the base one of the same name, so the base must be called
        // explicitly; without the qualifier it would call itself without end.
        TBookWindow::Reopen();
        if (Box()) {
            // Start and end are equal, so nothing is selected. Position 4 is just past "uno ",
            // before the d of "dos".
            Box()->SetSelection({0, 4}, {0, 4});
            // The selection was set from code, so the window is told to describe it anew before a
            // test uses a command.
            form->DescribeSelection();
        }
    }
    // Counts the objects of one class anywhere below the editor, since findChildren searches
    // through nested children too.
    template <class C>
    int Count()
    {
        return static_cast<int>(form->Editor()->findChildren<C*>().size());
    }

    // Declared first because the constructor body writes the book into its folder.
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    TFakeDialogs fakes;
};

} // namespace

TEST_F(InsertSearchCommandsTest, ANewTableLandsAtTheCaretAndStaysAfterSaving)
{
    EXPECT_FALSE(form->Item("TableButton")->isEnabled()) << "no new-table dialog yet";
    TNXHset* book = &form->mainNXHset();
    // The fake holds this by reference, so changing it later turns the same registered dialog from
    // cancelling to accepting.
    bool cancel = true;
    fakes.Add("TFnewTab", [book, &cancel](QDialog& d) {
        if (cancel)
            return int(QDialog::Rejected);
        // The dialog hands its result over as a property, which the insert command reads after the
        // dialog was accepted.
        d.setProperty("NewTable", QVariant::fromValue(AsVoid(NewTable(*book))));
        return int(QDialog::Accepted);
    });
    // The button was disabled when the window had no such dialog; reopening lets it pick up the
    // one just added.
    Reopen();
    ASSERT_TRUE(form->Item("TableButton")->isEnabled());
    const int steps = Steps();
    // The menu item and the toolbar button are two ways to the same dialog. The item is tried with
    // the cancelled dialog, the button with the accepted one.
    form->Item("Tabella1")->trigger();
    EXPECT_EQ(Steps(), steps) << "cancelled: nothing inserted";
    EXPECT_EQ(Count<TMyyTable>(), 0);

    cancel = false;
    form->Item("TableButton")->trigger();
    EXPECT_GT(Steps(), steps) << "the table's own paragraph, then the table";
    // The caption is in a one-byte encoding, where F3 is the accented o. The escape ends there
    // because the n after it is no hexadecimal digit.
    EXPECT_EQ(LastCaption(), "Inserci\xF3n del objeto ");
    EXPECT_EQ(Count<TMyyTable>(), 1);
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded());
    // Reading the book back from disk shows that the table was stored, and not merely kept in the
    // open page.
    Reopen();
    EXPECT_EQ(Count<TMyyTable>(), 1);
}

TEST_F(InsertSearchCommandsTest, WithoutATextBoxTheInsertCommandsDoNothing)
{
    fakes.Add("TFnewTab");
    fakes.Add("TFmultimedia");
    fakes.Add("TFimmagini");
    Reopen();
    // Must come after Reopen, which puts the caret into the text box. All dialogs are registered
    // here, so the missing text box is the one thing that stops the commands.
    form->Editor()->SelectControl(nullptr);
    for (const char* name : {"TableButton", "AniButton", "ImageButton", "Componentepersonalizzato1"})
        form->Item(name)->trigger();
    EXPECT_TRUE(ShownDialogs().empty());
    // These stay disabled even though the table, multimedia and picture dialogs are registered.
    for (const char* name : {"Tablefloating1", "Textfloating1", "Flash1", "Bottone1", "EmbedpluginactiveX1"})
        EXPECT_FALSE(form->Item(name)->isEnabled()) << name << " has no action";
}

TEST_F(InsertSearchCommandsTest, PicturesChosenTogetherAreInsertedInOrderAndSaidOkOnce)
{
    TNXHset* book = &form->mainNXHset();
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        // Widths of 4, 5 and 6 and different colours make three distinct pictures, so that none
        // can pass for a copy of another.
        QImage image(4 + i, 4, QImage::Format_RGB32);
        image.fill(QColor(40 * i, 90, 200));
        files.push_back(S(env.dir) + "/foto" + std::to_string(i) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(files.back())));
    }
    fakes.Add("TFimmagini", [book, files](QDialog& d) {
        QVariantList chosen;
        // release() gives up the ownership held by the result, so the object outlives this
        // expression and the receiver of the list has to take it over.
        for (const std::string& f : files)
            chosen << QVariant::fromValue(AsVoid(book->CreateImageObject(f, false, 4, 4).made.release()));
        d.setProperty("ChosenObjects", chosen);
        return int(QDialog::Accepted);
    });
    Reopen();
    // A single answer is queued for three pictures, since the confirmation comes once for the
    // whole batch.
    boxes.answerNext(platform::msgresult::Ok);
    const int steps = Steps();
    form->Item("Immagine1")->trigger();
    ASSERT_EQ(CountShown("TFimmagini"), 1);
    EXPECT_EQ(ShownDialogs().back().Given("Mode").toInt(), 4);
    EXPECT_FALSE(ShownDialogs().back().Given("RBfloat").toBool());
    // One undo step for each picture, so they can be undone one by one.
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_EQ(Count<TMyyImage>(), 3);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Ok");
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded());
    Reopen();
    EXPECT_EQ(Count<TMyyImage>(), 3);
}

TEST_F(InsertSearchCommandsTest, AMultimediaDialogEndingWithThreeOpensThePictureDialogAfter)
{
    // 3 is neither Rejected (0) nor Accepted (1). After AniButton this result asks for the picture
    // dialog as well.
    fakes.Add("TFmultimedia", [](QDialog&) { return 3; });
    fakes.Add("TFimmagini", [](QDialog&) { return int(QDialog::Rejected); });
    Reopen();
    form->Item("AniButton")->trigger();
    ASSERT_EQ(ShownDialogs().size(), 2u);
    EXPECT_EQ(ShownDialogs()[0].name, "TFmultimedia");
    EXPECT_EQ(ShownDialogs()[0].Given("ActivePage").toString(), QStringLiteral("TSmulti"));
    EXPECT_EQ(ShownDialogs()[1].name, "TFimmagini");
    form->Item("Componentepersonalizzato1")->trigger();
    // The fake still ends with 3, yet one dialog is added and not two: from this command the
    // result does not lead on to the picture dialog.
    ASSERT_EQ(ShownDialogs().size(), 3u);
    EXPECT_EQ(ShownDialogs()[2].Given("ActivePage").toString(), QStringLiteral("TabSheet1"));
    EXPECT_EQ(ShownDialogs()[2].Given("PrototypeId").toInt(), -1);
}

TEST_F(InsertSearchCommandsTest, SearchCommandsOpenTheFindDialogOnTheirTab)
{
    EXPECT_FALSE(form->Item("Cercasostituisci1")->isEnabled());
    fakes.Add("TFcerca");
    Reopen();
    TSearchCommands* search = form->SearchCommands();
    // The find dialog is not made with the window; the first search command that needs it makes
    // it.
    ASSERT_EQ(search->FindDialog(), nullptr);
    form->Item("Ripetiultimaricerca1")->trigger(); // F3 before any search
    ASSERT_NE(search->FindDialog(), nullptr);
    QDialog* find = search->FindDialog();
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSparola"));
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the window is not maximised";

    // The dialog is already on the word tab, so staying there shows that the button did not move
    // it to the keyword tab, as the menu command below does.
    form->Item("CercaKeyButton")->trigger(); // no keywords in the book
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSparola"));
    form->Item("Cercaperparolachiave1")->trigger();
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSkey"));
    form->Item("CercaSostituisci2")->trigger();
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSsost"));
    form->Item("Ripetinellipertesto1")->trigger(); // F4 on the replace tab while editing
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSsost"));
    EXPECT_EQ(search->FindDialog(), find) << "made once";

    // The stay-on-top flag depends on whether the window is maximised at the moment Find is
    // chosen, so the state is changed before the trigger.
    form->showMaximized();
    form->Item("Cercasostituisci1")->trigger();
    EXPECT_TRUE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->Item("Cercaconoperatori1")->trigger();
    EXPECT_TRUE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "only Find changes it";
}

TEST_F(InsertSearchCommandsTest, EnterInAnEmptyQuickSearchBoxDoesNothing)
{
    fakes.Add("TFcerca");
    QLineEdit box;
    // With no text the call returns false before any dialog is made.
    EXPECT_FALSE(form->SearchCommands()->QuickSearchKeyPress(&box));
    EXPECT_EQ(form->SearchCommands()->FindDialog(), nullptr);
    box.setText(QStringLiteral("dos"));
    // The result is not looked at, because the faked dialog does no searching. What counts is that
    // the typed text reaches its Edit2 property.
    form->SearchCommands()->QuickSearchKeyPress(&box);
    ASSERT_NE(form->SearchCommands()->FindDialog(), nullptr);
    EXPECT_EQ(form->SearchCommands()->FindDialog()->property("Edit2").toString(), QStringLiteral("dos"));
}

TEST_F(InsertSearchCommandsTest, TheQuickSearchFindsInThePageThroughTheRegisteredFindDialog)
{
    TSearchToolDialogs tools;
    ASSERT_TRUE(DialogFactories::Registered("TFcerca"));
    // The fixture leaves the caret at 4; the search is to begin at the top of the page.
    Box()->SetSelection({0, 0}, {0, 0});
    QLineEdit box;
    box.setText(QStringLiteral("tres"));
    EXPECT_TRUE(form->SearchCommands()->QuickSearchKeyPress(&box));
    QObject* find = form->SearchCommands()->FindDialog();
    ASSERT_NE(find, nullptr);
    // Found on the page: the page search's caption says so, and no search
    // through the book follows.
    EXPECT_EQ(find->property("BCNellaPaginaCaption").toString(),
              QString::fromUtf8("&Seguir en la p\xC3\xA1gina  F3"));
    EXPECT_FALSE(find->property("Busy").toBool());
    // In "uno dos tres" the words start at 0, 4 and 8, so the four letters of "tres" are selected
    // from 8 to 12.
    EXPECT_EQ(Box()->GetSelStart().character, 8);
    EXPECT_EQ(Box()->GetSelEnd().character, 12);
}

TEST_F(InsertSearchCommandsTest, ASearchOfTheFindDialogHoldsTheSaveReminderOffWhileItRuns)
{
    TSearchToolDialogs tools;
    Reopen();
    form->Item("Cercasostituisci1")->trigger();
    // The cast gives null for any other kind of dialog, so the check below also proves that the
    // real one was made.
    auto* find = qobject_cast<TFcerca*>(form->SearchCommands()->FindDialog());
    ASSERT_NE(find, nullptr);
    std::vector<std::pair<bool, bool>> seen; // (running, reminder allowed)
    // Sender and receiver live in one thread, so the function runs inside the signal and reads the
    // reminder state at that very moment. Reading it after the search would show just the final
    // state.
    QObject::connect(find, &TFcerca::CommandRunning, find,
                     [&](bool running) { seen.emplace_back(running, form->IsSaveReminderAllowed()); });
    find->setProperty("Edit2", QStringLiteral("tres"));
    Box()->SetSelection({0, 0}, {0, 0});
    // The button's slot is called by name and has returned before the next line, so both signals
    // have been recorded by then.
    QMetaObject::invokeMethod(find, "BCNellaPaginaClick");
    // One signal at the start and one at the end; a missing second one would leave the reminder
    // held off.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, false)) << "held off while the search runs";
    EXPECT_EQ(seen[1], std::make_pair(false, true)) << "allowed again after";
    EXPECT_TRUE(form->IsSaveReminderAllowed());
    EXPECT_EQ(Box()->GetSelStart().character, 8) << "the search itself ran";
}

// Shortcuts of the main window could take Ctrl+C, Ctrl+V and Ctrl+X away from the find dialog's
// edit boxes. They are therefore removed while that dialog is active and given back when it is
// not.
TEST_F(InsertSearchCommandsTest, WhileTheFindDialogIsActiveTheClipboardKeysActInItsBoxes)
{
    fakes.Add("TFcerca");
    Reopen();
    form->Item("Cercasostituisci1")->trigger();
    QDialog* find = form->SearchCommands()->FindDialog();
    ASSERT_NE(find, nullptr);
    const char* names[] = {"EditCopyItem", "EditPasteItem", "EditCutItem"};
    // Keys of the window's own choosing, put back as they were.
    form->Item("EditCopyItem")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Two keys on one action, so that putting back just the first would show up in the comparison.
    form->Item("EditPasteItem")->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    form->Item("EditCutItem")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    std::vector<QList<QKeySequence>> before;
    for (const char* name : names)
        before.push_back(form->Item(name)->shortcuts());

    // The second round shows that the keys given back can be taken and returned again.
    for (int round = 0; round < 2; ++round) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(find, &activate);
        // At this second event the shortcuts are already empty; storing them once more would
        // replace the kept keys with nothing.
        QCoreApplication::sendEvent(find, &activate); // twice: the keys kept are not lost
        for (const char* name : names)
            EXPECT_TRUE(form->Item(name)->shortcuts().isEmpty()) << name;
        EXPECT_FALSE(form->Menu("EditMenu")->isEnabled());
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(find, &deactivate);
        // Whole lists are compared, so the number and order of the keys must match as well.
        for (size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(form->Item(names[i])->shortcuts(), before[i]) << names[i];
        EXPECT_TRUE(form->Menu("EditMenu")->isEnabled());
    }
}

} // namespace insertSearchCommandsTest
