// The chapter tree and remarks panels of the authoring window, the error
// list of a failed save, the code panel's reference choice, the program
// options, the HTML exporter's options and the skin.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/uFileDialogs.h"
#include "authoring/uHistoryCommands.h"
#include "book/uNXHorderedTree.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/uTB97ext.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3propTestoF.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterPageDialogs.h"
#include "foundation/uTB97ext.h"
#include "foundation/KoRuler.h"
#include "foundation/KoTimer.h"
#include "foundation/u3Utils_text.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace mainFormPanelsTest {

using platform::msgresult::No;

namespace {

// Each test calls Start, which writes a three-page book to disk and opens it in a window, then
// acts on that window through form. pages maps a test's page numbers 0 to 2 to the Index the book
// gave each page. Index values are what the editor, the remark properties and the menu captions
// use, so a plain 0, 1 or 2 must go through pages first.
class MainFormPanelsTest : public ::testing::Test, public authtest::TBookWindow {
protected:
    // gtest makes the fixture while its test is already current, so current_test_info() is set
    // here and gives env the test's name.
    MainFormPanelsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    ~MainFormPanelsTest() override
    {
        // form comes from a base class, and bases are destroyed after members. Resetting it here
        // closes the window while boxes and env still exist.
        if (form) {
            // A test may leave the book modified, so closing can ask to save it. The queued No
            // answers let the window go without a save.
            boxes.answerNext({No, No, No});
            form.reset();
        }
        // A test may have installed a runner that captures its locals by reference, and those are
        // gone by now.
        SetFileDialogRunner(nullptr);
    }
    // A book of three pages; with a remark on some of them when asked.
    void Start(const std::vector<std::pair<int, std::string>>& remarks = {}, bool editProtected = false)
    {
        // The book is built in a local object and reaches the window through the file, so the
        // tests work on a loaded book.
        TNXHset book;
        book.NewBook();
        for (const char* text : {"Tapa", "Segunda", "Tercera"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            // The closing zero byte is added explicitly, because the string's own terminator is
            // not part of its length and would not be copied.
            page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + '\0'));
            pages.push_back(page->Index());
        }
        // The text is written as the property's raw value, without the escaping the memo's text
        // gets. A remark given to Start should therefore hold no quotes, section signs or line
        // breaks. For example, {2, "ya estaba"} goes under "remark" followed by pages[2].
        for (const auto& [page, text] : remarks)
            book.GetPropertiesObject()->SetProperty("remark" + std::to_string(pages[page]), text);
        if (editProtected)
            book.Header().Set(BookHdr::EditProtected, 1);
        const std::string name = authtest::S(env.dir) + "/libro.nxh";
        // A failed ASSERT leaves Start but not the test that called it, so the test would go on
        // without a window.
        ASSERT_TRUE(SaveBook(book, name, 2, false));
        StartWindow(name);
        Reopen();
    }
    QPlainTextEdit* Memo() { return form->RemarksMemo(); }
    // Returns the property as stored: Latin-1 bytes with the escapes still in place, not the text
    // the memo shows.
    std::string Stored(int page)
    {
        return form->mainNXHset().GetPropertiesObject()->GetProperty("remark" + std::to_string(pages[page]));
    }
    // Going to another page is also what stores the remark of the page being left, so tests use
    // this both to move and to commit an edit. Pending events run before it returns, so checks can
    // follow at once.
    void Show(int page)
    {
        form->Editor()->SetMainPageNumber(pages[page]);
        QCoreApplication::processEvents();
    }
    void OpenRemarks()
    {
        // The menu item toggles the panel, so this must be called while the panel is closed. If
        // the first page had a remark, the panel would be open already and this would close it.
        form->Item("AddShowremarks1")->trigger();
        ASSERT_TRUE(Memo()->isVisible());
    }
    // The focus enters the memo (the offscreen platform moves no focus).
    void Enter()
    {
        // An edit counts as the user's only after this event. Text put into the memo without it is
        // dropped when the page changes.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(Memo(), &in);
    }
    void Ticks(int n)
    {
        // Fires the shared timer by hand, so delays can be tested by counting ticks instead of
        // waiting.
        for (int i = 0; i < n; ++i)
            Ko100Timer().Timer();
    }

    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    // Filled by Start in page order. Empty until then, so Stored and Show need Start first.
    std::vector<int32_t> pages;
};

} // namespace

TEST_F(MainFormPanelsTest, RemarksAreStoredPerPageAsTheMemoWasEdited)
{
    Start({{2, "ya estaba"}});
    OpenRemarks();
    // Page 0 is shown and has no remark; the one given to Start belongs to page 2.
    EXPECT_EQ(Memo()->toPlainText(), "");
    // The cases share one window and run in order, so what one stores is there for the next; the
    // second and the last are read back at the end. Stored text is Latin-1, with a line break as a
    // section sign and an exclamation mark, and with quotes and section signs doubled. The
    // doubling keeps a typed section sign distinct from the start of a line break mark.
    struct Case {
        const char* what;
        int page;
        bool entered;
        QString typed;
        std::string stored; // the property afterwards
    } cases[] = {
        {"typed without entering the memo", 0, false, "nada", ""},
        {"entered and typed, with line breaks", 0, true, QString::fromUtf8("l\u00EDnea uno\nl\u00EDnea dos"),
         "l\xEDnea uno\xA7!l\xEDnea dos"},
        {"entered, left empty on a page without remark", 1, true, "", ""},
        {"an existing remark emptied", 2, true, "", ""},
        {"a quote and a section sign", 1, true, QString::fromUtf8("'a' \u00A7 b"), "''a'' \xA7\xA7 b"},
    };
    for (const Case& c : cases) {
        Show(c.page);
        if (c.entered)
            Enter();
        // setPlainText changes the text without moving the focus, so the first case is an edit
        // with no entry into the memo.
        Memo()->setPlainText(c.typed);
        // Page 0 is left for page 1, and pages 1 and 2 are left for page 0, so the page really
        // changes in each case.
        Show(c.page == 0 ? 1 : 0); // the page changes: the remark is stored
        EXPECT_EQ(Stored(c.page), c.stored) << c.what;
    }
    // Showing a page loads its remark, line breaks included.
    Show(0);
    EXPECT_EQ(Memo()->toPlainText(), QString::fromUtf8("l\u00EDnea uno\nl\u00EDnea dos"));
    Show(1);
    EXPECT_EQ(Memo()->toPlainText(), QString::fromUtf8("'a' \u00A7 b"));
}

TEST_F(MainFormPanelsTest, RemarksSurviveASaveAndReopening)
{
    Start();
    OpenRemarks();
    Show(1);
    Enter();
    Memo()->setPlainText("para revisar\notra vez");
    // Saving stores the remark of the page shown first, and loads it after.
    form->FileSave();
    ASSERT_TRUE(form->SaveSucceeded());
    EXPECT_EQ(Memo()->toPlainText(), "para revisar\notra vez");
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[1]);
    // Typing on in the memo after the save still counts.
    QString want = "para revisar\notra vez";
    // The memo is entered before the save and not again afterwards. The text typed next is stored
    // only if the save and its reload of the memo keep the mark that the memo was entered.
    Enter();
    form->FileSave();
    want += "\ny otra";
    Memo()->setPlainText(want);
    // Leaving the page moves the text into the book, and the save after it puts it in the file
    // that Reopen reads.
    Show(0);
    form->FileSave();
    ASSERT_TRUE(form->SaveSucceeded());
    Reopen();
    Show(1);
    EXPECT_EQ(Memo()->toPlainText(), want);
    // The memo uses bare line feeds but the property holds carriage return and line feed pairs, so
    // the expected text is converted first: "para revisar\notra vez" must compare as "para
    // revisar\r\notra vez".
    EXPECT_EQ(QString::fromLatin1(UnescapeLocalizedText(Stored(1))), QString(want).replace("\n", "\r\n"));
}

TEST_F(MainFormPanelsTest, AStoredRemarkIsAChangeEvenInPreview)
{
    // With the properties object in place from the start, the change found below comes from the
    // remark and not from creating that object.
    Start({{2, "otra"}}, true); // the book has its properties object already
    ASSERT_TRUE(form->Editor()->ReadOnly()) << "a protected book opens in preview";
    // Checked before the edit, so that the later IsModified can be put down to the stored remark.
    EXPECT_FALSE(form->IsModified());
    OpenRemarks();
    Enter();
    Memo()->setPlainText("nota");
    Show(1);
    EXPECT_EQ(Stored(0), "nota");
    EXPECT_TRUE(form->IsModified());
    // Closing asks to save it.
    boxes.clearShown();
    boxes.answerNext(No);
    // The call returns true although the answer is No: declining the save still lets the closing
    // go on.
    EXPECT_TRUE(form->AskSaveChanges());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("guardar los cambios"), std::string::npos);
}

TEST_F(MainFormPanelsTest, ABookWhoseFirstPageHasARemarkOpensThePanelOnce)
{
    // The first remark opens the panel by itself; the second is there to show that a later page
    // does not.
    Start({{0, "mire esto"}, {1, "y esto"}});
    EXPECT_TRUE(Memo()->isVisible());
    EXPECT_TRUE(form->Item("AddShowremarks1")->isChecked());
    EXPECT_EQ(Memo()->toPlainText(), "mire esto");
    // The automatic opening is used up after one time, so the user's closing of the panel holds
    // from here on.
    EXPECT_FALSE(form->RemarksAutoShow());
    form->Item("AddShowremarks1")->trigger();
    EXPECT_FALSE(Memo()->isVisible());
    Show(1); // another page with a remark does not open it again
    EXPECT_FALSE(Memo()->isVisible());
}

TEST_F(MainFormPanelsTest, TheTreeShowsThePageClickedAfter300MsButNotOnDelete)
{
    Start();
    QAction* see = form->Item("Seetree1");
    ASSERT_TRUE(see->isEnabled());
    see->trigger();
    TNXHorderedTree* tree = form->ChapterTree();
    ASSERT_TRUE(tree->isVisible());
    ASSERT_GE(tree->topLevelItemCount(), 1);
    // The page nodes of the tree; pick the third page.
    QTreeWidgetItem* third = nullptr;
    // The iterator walks nested nodes too, so the page is found at whatever depth the tree puts
    // it.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TNXHorderedTree::NodeId(*it) == pages[2])
            third = *it;
    ASSERT_NE(third, nullptr);
    // Puts the window on a known page, so that staying there and moving away can be told apart.
    Show(0);
    tree->setCurrentItem(third);
    QTest::keyClick(tree, Qt::Key_Delete);
    // Five ticks are more than the four that are enough for a click below, so a page change that
    // was merely delayed would show up here.
    Ticks(5);
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[0]) << "Delete shows nothing";
    // A key pressed and released in the tree acts as a click.
    QTest::keyClick(tree, Qt::Key_Down);
    // The Down key may itself move the current item, so the third page's node is made current
    // again before the delay runs out.
    tree->setCurrentItem(third);
    // Two ticks are too few and four in all are enough, which places the change around the third
    // tick.
    Ticks(2);
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[0]) << "not before 300 ms";
    Ticks(2);
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[2]);
    EXPECT_EQ(form->StartAction(), 7);

    see->trigger();
    EXPECT_FALSE(tree->isVisible());
}

TEST_F(MainFormPanelsTest, ThePageOrderCommandRefreshesTheTree)
{
    Start();
    authtest::TFakeDialogs fakes;
    fakes.Add("TFprint", [this](QDialog&) {
        TNXHorderedTree other;
        other.SetLinkedNXHset(&form->mainNXHset());
        other.Reload();
        other.setCurrentItem(other.topLevelItem(0));
        other.AddChapter("Cap\xEDtulo nuevo", true);
        other.StoreTree();
        return int(QDialog::Accepted);
    });
    form->Item("Seetree1")->trigger();
    auto captions = [&] {
        QStringList list;
        for (QTreeWidgetItemIterator it(form->ChapterTree()); *it; ++it)
            list << (*it)->text(0);
        return list;
    };
    // Taken after the tree is opened and before the command, as the new chapter is checked as one
    // more entry than here.
    const QStringList before = captions();
    form->Ordinepredefinitopagine1Click();
    const QStringList after = captions();
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(after.contains(QString::fromUtf8("Cap\u00EDtulo nuevo"))) << after.join("|").toStdString();
}

TEST_F(MainFormPanelsTest, ARenamedPageANewPageAndThePageShownAreWhatTheWindowShows)
{
    // The real dialogs are registered instead of fakes, because this test presses their buttons.
    RegisterPageDialogs();
    RegisterLinkDialogs();
    Start();
    form->Item("Seetree1")->trigger();
    TNXHorderedTree* tree = form->ChapterTree();
    ASSERT_TRUE(tree->isVisible());
    // Goes from a page's Index to its id, which is what the tree nodes carry, and returns null
    // when no node has it. The Index must belong to an existing page, since the found object is
    // used unchecked.
    const auto nodeOf = [&](int32_t index) -> QTreeWidgetItem* {
        const int32_t id = form->mainNXHset().FindObject(0, index)->GetId();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (TNXHorderedTree::NodeId(*it) == id)
                return *it;
        return nullptr;
    };
    // The tree's selection follows the page shown.
    Show(2);
    ASSERT_NE(nodeOf(pages[2]), nullptr);
    EXPECT_EQ(tree->currentItem(), nodeOf(pages[2]));
    Show(1);
    EXPECT_EQ(tree->currentItem(), nodeOf(pages[1]));
    Box()->setFocus();
    QCoreApplication::processEvents();

    // Page properties: a new title, OK.
    const QString renamed = QString::fromUtf8("P\u00E1gina renombrada");
    bool answered = false;
    // The action opens a modal dialog and does not return until it closes, so the answer is queued
    // first and runs inside the dialog's own event loop. If the active dialog is not the expected
    // one, answered stays false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFpropTesto*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->EditTit->setText(renamed);
        QTest::mouseClick(dialog->BOk, Qt::LeftButton);
        answered = true;
    });
    form->Item("BpropPagina")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(answered);
    EXPECT_EQ(form->mainNXHset().FindObject(0, pages[1])->GetName(), "P\xE1gina renombrada");
    EXPECT_TRUE(form->StatusPanel(3)->text().contains("\"" + renamed + "\"")) << form->StatusPanel(3)->text().toStdString();
    // The menus show a page as its title followed by its Index, as in "Página renombrada (@5)" for
    // Index 5.
    const QString entry = renamed + QStringLiteral(" (@%1)").arg(pages[1]);
    // Two separate menus list the pages, and both must take up the new title.
    for (const char* menuName : {"Vaiapagina1", "Collegamentospecialevelocea1"}) {
        QMenu* menu = form->HistoryCommands()->MenuNamed(menuName);
        ASSERT_NE(menu, nullptr) << menuName;
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        EXPECT_TRUE(texts.contains(entry)) << menuName << ": " << texts.join("|").toStdString();
    }
    // The node is looked up again, because a refresh of the tree may have replaced its items.
    ASSERT_NE(nodeOf(pages[1]), nullptr);
    EXPECT_EQ(nodeOf(pages[1])->text(0), renamed);
    EXPECT_EQ(tree->currentItem(), nodeOf(pages[1]));

    // A new page: in the tree at once, and selected there.
    const int before = form->mainNXHset().LiveObjectCount(0);
    bool created = false;
    // The new-page dialog is accepted as it opens, with nothing filled in.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QTest::mouseClick(dialog->BOk, Qt::LeftButton);
        created = true;
    });
    form->Item("NuovaPagina")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(created);
    ASSERT_EQ(form->mainNXHset().LiveObjectCount(0), before + 1);
    // The window moves to the page just created, so its Index is read from the editor instead of
    // being searched for in the book.
    const int32_t shown = form->Editor()->MainPageNumber();
    QTreeWidgetItem* added = nodeOf(shown);
    ASSERT_NE(added, nullptr) << "the new page is in the tree";
    EXPECT_EQ(tree->currentItem(), added);
    // The book's order keeps it: shown again, the tree still holds it.
    form->Item("Seetree1")->trigger();
    // The first trigger hides the tree and this one shows it again, so the page must also be found
    // in a tree that was reopened.
    form->Item("Seetree1")->trigger();
    EXPECT_NE(nodeOf(shown), nullptr);
}

TEST_F(MainFormPanelsTest, AFailedSaveListsItsErrors)
{
    Start();
    authtest::TFakeDialogs fakes;
    // No function is given, since this test needs just the record of what the dialog was handed.
    fakes.Add("TFlistErr");
    // The errors are put in directly, which tests the listing without having to make a save fail.
    form->mainNXHset().ErrorList() = {"uno.png: no se pudo leer", "dos.png: no se pudo leer"};
    form->ShowSaveErrors();
    ASSERT_EQ(authtest::ShownDialogs().size(), 1u);
    EXPECT_EQ(authtest::ShownDialogs()[0].Given("Caption").toString(), "Salvataggio non riuscito!");
    EXPECT_EQ(authtest::ShownDialogs()[0].Given("Errors").toStringList(),
              (QStringList{"uno.png: no se pudo leer", "dos.png: no se pudo leer"}));
    // The list takes the place of a message box; the user must not get both.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainFormPanelsTest, TheCodePanelsReferenceIsChosenInTheMainWindowsDialogs)
{
    Start();
    authtest::TFakeDialogs fakes;
    TNXHset& book = form->mainNXHset();
    TNXHoggetto* loose = nullptr;
    // The picture is given the book as owner but is not registered in it, like one just made in
    // the dialog. The unique_ptr is released because the object is handed over through the
    // property, and ChooseReference must then register it.
    fakes.Add("TFimmagini", [&](QDialog& d) {
        auto picture = std::make_unique<TNXHoggetto>();
        picture->SetOwner(&book);
        picture->SetType(TOggettiHel::immagine);
        picture->Delete();
        picture->InitAsNew();
        loose = picture.release();
        // The dialog passes its result as an untyped pointer in a property, so the type stored
        // here must match what the reader takes out.
        d.setProperty("ChosenObject", QVariant::fromValue(static_cast<void*>(loose)));
        return int(QDialog::Accepted);
    });
    fakes.Add("TFCollega", [&](QDialog& d) {
        d.setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(book.FindObject(0, pages[2]))));
        return int(QDialog::Accepted);
    });
    // id goes in as the present reference and comes out as the chosen one. Here it starts at -1,
    // so the id checked below must come from the picture.
    int32_t id = -1;
    DialogHost().ChooseReference(nullptr, 21, id);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(loose->Registered()) << "the chosen picture joins the book";
    EXPECT_EQ(id, loose->GetId());
    EXPECT_EQ(book.FindObjectById(id), loose);
    id = book.FindObject(0, pages[1])->GetId();
    // The kind 21 opened the picture dialog; 22 opens the link dialog. The second page goes in as
    // its initial target, and the third comes back as the result.
    DialogHost().ChooseReference(nullptr, 22, id);
    EXPECT_EQ(id, book.FindObject(0, pages[2])->GetId());
    ASSERT_EQ(authtest::ShownDialogs().size(), 2u);
    EXPECT_EQ(authtest::ShownDialogs()[0].Given("Mode").toInt(), 0);
    EXPECT_EQ(authtest::ShownDialogs()[1].Given("Mode").toInt(), 4);
    EXPECT_EQ(authtest::ShownDialogs()[1].Given("InitialTarget").value<void*>(), book.FindObject(0, pages[1]));
    EXPECT_TRUE(form->IsSaveReminderAllowed());
}

TEST_F(MainFormPanelsTest, ProgramOptionsReachTheirTargets)
{
    Start();
    struct Case {
        const char* option;
        const char* value;
        std::function<bool()> applied;
    } cases[] = {
        {"maxCacheImg", "33", [&] { return form->mainNXHset().MaxCacheImg == 33; }},
        {"undoDeep", "7", [&] { return form->mainNXHset().UndoDeep() == 7; }},
        {"Virgolette", "1", [&] { return form->Editor()->AutoEngQuote; }},
        {"Alt", "1", [&] { return form->mainNXHset().ImageNameAsText; }},
        {"Bak", "0", [&] { return !form->mainNXHset().KeepBackup; }},
        {"BordoSx", "1", [&] { return form->findChild<QWidget*>("PanelBordo")->isVisibleTo(form.get()); }},
    };
    // The condition is checked before the option is written as well, so a value that happens to be
    // the default cannot pass for an applied one. "Bak" is therefore tested by turning the backup
    // off, as it is on to begin with.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.applied()) << c.option << " before";
        WriteOption(c.option, c.value);
        // Writing an option has no effect on the open window until the options are loaded again.
        form->LoadProgramOptions();
        EXPECT_TRUE(c.applied()) << c.option;
    }
    // The save reminder: minutes from "TimeSave", 5 when it is no number.
    WriteOption("PromemSave", "1");
    WriteOption("TimeSave", "2");
    form->LoadProgramOptions();
    EXPECT_TRUE(form->SaveReminderRunning());
    WriteOption("PromemSave", "0");
    form->LoadProgramOptions();
    EXPECT_FALSE(form->SaveReminderRunning());
    // Whether the reminder is allowed is separate from whether it runs: turning the option off
    // stops it but leaves it allowed.
    EXPECT_TRUE(form->IsSaveReminderAllowed());
}

TEST_F(MainFormPanelsTest, BrowserItemsAreRebuiltWithoutDuplicates)
{
    Start();
    QMenu* preview = form->Menu("Anteprima1");
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(form->Item("N28")->isVisible());
    WriteSetting("Browser", "num", "2");
    // The names are stored with a leading space, yet the captions expected below have a single
    // space before the name.
    WriteSetting("Browser\\0", "Name", " Firefox");
    WriteSetting("Browser\\1", "Name", " Chromium");
    auto captions = [&] {
        QStringList list;
        for (QAction* a : preview->actions())
            list << a->text();
        return list;
    };
    form->LoadProgramOptions();
    const QStringList once = captions();
    form->LoadProgramOptions();
    // The second load must take out the entries of the first before adding its own, or the menu
    // would grow by four.
    EXPECT_EQ(captions(), once);
    EXPECT_TRUE(form->Item("N28")->isVisible());
    // Three fixed entries and two for each browser: 3 + 2 * 2 = 7. The browser entries start at
    // position 3.
    ASSERT_EQ(once.size(), 7);
    EXPECT_EQ(once.mid(3), (QStringList{QString::fromUtf8("La p\u00E1gina actual en Firefox"),
                                        "Todo el hipertexto en Firefox",
                                        QString::fromUtf8("La p\u00E1gina actual en Chromium"),
                                        "Todo el hipertexto en Chromium"}));
    // Position 5 is the first entry of the second browser. Its Tag is the browser's number counted
    // from 0, the same one as in the section "Browser\\1".
    EXPECT_EQ(preview->actions().at(5)->property("Tag").toInt(), 1);
    // With no browsers left, the earlier entries must go too, leaving the three fixed ones.
    WriteSetting("Browser", "num", "0");
    form->LoadProgramOptions();
    EXPECT_EQ(captions().size(), 3);
}

TEST_F(MainFormPanelsTest, TheHtmlExporterTakesItsOptionsFromTheBookOrTheSettings)
{
    // The settings are written before Start, because the exporter is set up without a further call
    // once the book is open.
    WriteSetting("htmlexp", "expSepImage", "1");
    WriteSetting("htmlexp", "expMetaTitle", "0");
    WriteSetting("htmlexp", "expTipoExt", "3");
    WriteSetting("htmlexp", "expImages", "fotos");
    WriteSetting("ftpnet", "numConfTot", "2");
    // The selected configuration names the section the domain is read from: "1" leads to
    // "ftpnet\\1" and its "www".
    WriteSetting("ftpnet", "NumSelectedConf0", "1");
    WriteSetting("ftpnet\\1", "www", "www.ejemplo.invalid");
    Start();
    TNXHtoHtml& html = form->mainNXHtoHtml();
    // From the settings; the defaults fill what they leave empty.
    EXPECT_TRUE(html.ExpSepImage);
    EXPECT_FALSE(html.ExpMetaTitle);
    EXPECT_TRUE(html.ExpMetaKey);
    EXPECT_TRUE(html.ExpAlt);
    EXPECT_EQ(html.ExpTipoExt, 3);
    EXPECT_EQ(html.ExpImages, "fotos");
    EXPECT_EQ(html.ExpKeys, "util");
    EXPECT_EQ(html.ExpKMain, "/");
    EXPECT_EQ(html.ExpDomain, "www.ejemplo.invalid");

    // A book with "expOrigName" (any value) gives all of them.
    TNXHoggetto* properties = form->mainNXHset().GetPropertiesObject();
    // The property's presence makes the switch, not its value, so "0" works too. From then on,
    // options the book lacks fall back to their defaults and not to the settings: "expImages"
    // gives "images" although the settings still say "fotos".
    properties->SetProperty("expOrigName", "0");
    properties->SetProperty("expDomain", "libro.invalid");
    properties->SetProperty("expKeys", "claves");
    form->ConfigureHtmlExporter();
    EXPECT_FALSE(html.ExpSepImage);
    EXPECT_TRUE(html.ExpMetaTitle);
    EXPECT_EQ(html.ExpTipoExt, 0);
    EXPECT_EQ(html.ExpImages, "images");
    EXPECT_EQ(html.ExpKeys, "claves");
    EXPECT_EQ(html.ExpDomain, "libro.invalid");

    // Without a domain anywhere: "tobeconfigured".
    properties->SetProperty("expDomain", "");
    // The settings' domain has to be emptied as well as the book's to reach the last fallback.
    WriteSetting("ftpnet\\1", "www", "");
    form->ConfigureHtmlExporter();
    EXPECT_EQ(html.ExpDomain, "tobeconfigured");
}

TEST_F(MainFormPanelsTest, ASkinIsSetKeptAfterARestartAndCleared)
{
    const QString picture = env.dir + "/fondo.png";
    QImage image(16, 16, QImage::Format_RGB32);
    // One solid colour, so a pixel read from a background is the same wherever the picture is
    // placed or repeated.
    image.fill(QColor(10, 120, 200));
    ASSERT_TRUE(image.save(picture));
    Start();
    // Looks the ruler up at each use, because the window is replaced halfway and a kept pointer
    // would go stale.
    auto ruler = [&] { return form->findChild<TKoRuler*>("Ruler"); };
    EXPECT_TRUE(ruler()->Background().isNull());
    SetFileDialogRunner([&](const TFileDialogRequest&) {
        TFileDialogAnswer a;
        a.ok = true;
        a.fileName = authtest::S(picture);
        return a;
    });
    form->Item("Skin1")->trigger();
    EXPECT_EQ(ReadOption("skinf"), authtest::S(picture));
    EXPECT_EQ(ruler()->Background().pixelColor(3, 3), QColor(10, 120, 200));
    EXPECT_FALSE(form->SkinImage().isNull());
    TKoToolBar97* bar = form->findChild<TKoToolBar97*>("ToolbarFile");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Background().pixelColor(3, 3), QColor(10, 120, 200));

    // A new window applies the stored skin at creation.
    boxes.answerNext({No, No});
    form.reset();
    StartWindow(file);
    EXPECT_FALSE(ruler()->Background().isNull());

    // Cancelling the dialog removes the skin.
    SetFileDialogRunner([](const TFileDialogRequest& r) {
        // Compares the last 9 characters, the length of "fondo.png", so the folder does not
        // matter. substr would throw on a shorter name, such as an empty one.
        EXPECT_EQ(r.fileName.substr(r.fileName.size() - 9), "fondo.png") << "the current skin is preselected";
        // An answer left at its defaults stands for a cancelled dialog.
        return TFileDialogAnswer{};
    });
    form->Skin1Click();
    EXPECT_EQ(ReadOption("skinf"), "");
    EXPECT_TRUE(ruler()->Background().isNull());
    // The assignment is intended: bar is fetched from the new window, and a null result is
    // reported.
    EXPECT_TRUE(bar = form->findChild<TKoToolBar97*>("ToolbarFile"));
    EXPECT_TRUE(bar->Background().isNull());
}

TEST_F(MainFormPanelsTest, TheHiddenDebuggerSwitchTogglesItsOption)
{
    Start();
    QAction* debugger = form->Item("Debugger1");
    EXPECT_FALSE(debugger->isVisible());
    form->Debugger1Click();
    EXPECT_EQ(ReadOption("dbdebuggerwin"), "1");
    // The second call writes "0" and does not remove the option, so the switch flips between two
    // stored values.
    form->Debugger1Click();
    EXPECT_EQ(ReadOption("dbdebuggerwin"), "0");
}

} // namespace mainFormPanelsTest
