// The main window's Edit commands offscreen on a real book: undo by key,
// menu and drop-down, cut, copy and paste by menu, toolbar and keys, the
// modified state, the toolbars and status of each selected control, and
// links followed from a page.
#include "RecordingLinkLauncher.h"
#include "AuthoringFixture.h"

#include "../../apps/tomescribe/ExamplesBook.h"
#include "authoring/u3MainForm.h"
#include "authoring/uFileDialogs.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "book/uUndoBox.h"
#include "convert/uRegisterConvert.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uTB97ext.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"
#include "platform/FileFaults.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace mainFormEditTest {

namespace {

using platform::msgresult::No;
using platform::msgresult::Ok;
using platform::msgresult::Yes;

// A string of one zero byte, built by count because a literal "\0" converted to std::string would
// stop at the zero and come out empty.
const std::string kZero(1, '\0');

// Reads the book back from disk into a set of its own, so the result shows what was saved and not
// what the window still holds. Page data is joined in index order with "|" after each page,
// skipping free slots; a file that does not load gives "(not loaded)".
std::string PagesOf(const std::string& name)
{
    TNXHset book;
    if (!book.SetNXHFileName(name))
        return "(not loaded)";
    std::string all;
    for (int i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree())
            all += page->ReadDataBytes() + "|";
    return all;
}

// Gives a test its own folder, a saved book of two pages, "uno dos" and "tres", and a shown window
// with that book open. gtest builds a new object for each test, so no edit carries over to the
// next.
class MainFormEditTest : public ::testing::Test {
protected:
    MainFormEditTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // Set before the window is made, because it matters when the window is first shown.
        WriteOption("demoShown", "1");
        RegisterConvertServices();
        dir = authtest::S(env.dir) + "/";
        file = authtest::WriteBook(env.dir + "/libro.nxh", {"uno dos", "tres"}, &pages);
        form = authtest::ShownFormOn(file);
    }

    // Asked from the editor on each call instead of being kept, so after a book is reopened a test
    // gets the box now shown and not a pointer to the former one.
    TNXHbox* Box() { return form->Editor()->GetMainTextBox(); }
    QAction* Item(const char* name) { return form->Item(name); }
    std::string Text() { return Box() ? Box()->Model().Paragraph(0).text : "(no box)"; }
    std::string Panel(int n) { return form->StatusPanel(n)->text().toUtf8().toStdString(); }
    // The button, the menu item and the drop-down must agree. UndoDisabled is not the negation of
    // this: with one of the three out of step both return false, so either expectation fails.
    bool UndoEnabled()
    {
        return Item("UndoButton")->isEnabled() && Item("EditUndoItem")->isEnabled() && Item("UndoDrop")->isEnabled();
    }
    bool UndoDisabled()
    {
        return !Item("UndoButton")->isEnabled() && !Item("EditUndoItem")->isEnabled() && !Item("UndoDrop")->isEnabled();
    }
    void Focus()
    {
        Box()->setFocus();
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: the window goes first, while the message-box
    // answerer and the test folder it may still use exist.
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string dir;
    std::string file;
    std::vector<int32_t> pages;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormEditTest, TypingIsUndoneByCtrlZAndTheMenuUntilNothingIsLeft)
{
    ASSERT_NE(Box(), nullptr);
    Focus();
    EXPECT_TRUE(UndoDisabled());
    // The caret stands at the start of the page, so the letters land before "uno dos". Both keys
    // form one undo step: the single Ctrl+Z below takes away "x" and "y" together.
    QTest::keyClicks(Box(), "xy");
    EXPECT_EQ(Text(), "xyuno dos");
    EXPECT_TRUE(UndoEnabled()) << "the typing described the selection";
    EXPECT_EQ(Panel(1), "HY modificado");

    QTest::keyClick(Box(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "uno dos");
    EXPECT_TRUE(UndoDisabled()) << "the last step was undone";

    // Ctrl+Shift+Z is no key of the window; nothing is undone by it.
    QTest::keyClicks(Box(), "a");
    QTest::keyClick(Box(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(Text().find('a'), std::string::npos);
    // Edit > Deshacer.
    Item("EditUndoItem")->trigger();
    EXPECT_EQ(Text(), "uno dos");
    EXPECT_TRUE(UndoDisabled());
    EXPECT_FALSE(Item("RedoButton")->isEnabled()) << "no redo steps are recorded";
}

TEST_F(MainFormEditTest, TheDropDownUndoesTheChosenNumberOfStepsNewestFirst)
{
    ASSERT_NE(Box(), nullptr);
    Focus();
    QTest::keyClicks(Box(), "a");
    QTest::keyClick(Box(), Qt::Key_Return);
    QTest::keyClicks(Box(), "b");
    TNXHundoList& list = form->mainNXHset().UndoList();
    ASSERT_GE(list.UndoCount(), 3) << "typing, paragraph, typing";
    const int steps = list.UndoCount();
    ASSERT_EQ(Box()->Model().ParagraphCount(), 2);

    // The user picks the second row: two steps go.
    std::vector<std::string> captions;
    // Queued before the drop-down is triggered, because trigger() returns only when the picker has
    // closed; the timer fires inside the picker's own event loop and plays the user there.
    QTimer::singleShot(0, [&] {
        TUndoBox* picker = list.Picker();
        ASSERT_NE(picker, nullptr);
        for (int i = 0; i < picker->count(); ++i)
            captions.push_back(picker->item(i)->text().toStdString());
        // Rows count from 0 and the choice includes the ones above it: row 1 stands for two steps,
        // the typed "b" and the paragraph break.
        picker->SelectUpTo(1);
        QTest::keyClick(picker, Qt::Key_Return);
    });
    Item("UndoDrop")->trigger();
    ASSERT_GE(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Inserción del texto ");
    EXPECT_EQ(captions[1], "Inserción del párrafo ");
    EXPECT_EQ(list.UndoCount(), steps - 2);
    // Before the undo the paragraphs were "a" and "buno dos". Taking back "b" and then the break
    // joins them to "auno dos"; the step that typed "a" remains, which keeps Undo enabled.
    EXPECT_EQ(Box()->Model().ParagraphCount(), 1);
    EXPECT_EQ(Text(), "auno dos");
    EXPECT_TRUE(UndoEnabled());
    // Cancelled with Escape: nothing changes.
    QTimer::singleShot(0, [&] { QTest::keyClick(list.Picker(), Qt::Key_Escape); });
    Item("UndoDrop")->trigger();
    EXPECT_EQ(list.UndoCount(), steps - 2);
}

TEST_F(MainFormEditTest, CutCopyAndPasteByMenuToolbarAndKeysAreSavedWithTheBook)
{
    ASSERT_NE(Box(), nullptr);
    Focus();
    EXPECT_FALSE(Item("CopyButton")->isEnabled()) << "nothing selected";
    QTest::keyClick(Box(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(Item("CopyButton")->isEnabled());
    EXPECT_TRUE(Item("EditCutItem")->isEnabled());

    Item("CopyButton")->trigger(); // toolbar
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "uno dos");
    // End without Shift drops the selection and moves the caret to the end; otherwise the paste
    // would replace the selected text instead of following it.
    QTest::keyClick(Box(), Qt::Key_End);
    ASSERT_TRUE(Item("EditPasteItem")->isEnabled());
    Item("EditPasteItem")->trigger(); // menu
    EXPECT_EQ(Text(), "uno dosuno dos");

    // Keys: select the first word, cut it, paste it at the end.
    Box()->SetSelection({0, 0}, {0, 4});
    // Characters 0 to 3, "uno " with its blank, go to the clipboard and "dosuno dos" is left. The
    // end position 4 is not part of the selection.
    QTest::keyClick(Box(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), "dosuno dos");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "uno ");
    EXPECT_FALSE(Item("CutButton")->isEnabled()) << "nothing selected after the cut";
    QTest::keyClick(Box(), Qt::Key_End);
    Item("PasteButton")->trigger();
    EXPECT_EQ(Text(), "dosuno dosuno ");
    EXPECT_TRUE(form->IsModified());

    Item("FileSaveItem")->trigger();
    EXPECT_TRUE(form->SaveSucceeded());
    EXPECT_EQ(Panel(1), "") << "saved";
    EXPECT_FALSE(form->IsModified());
    const std::string stored = PagesOf(file);
    // The untouched page was stored as "uno dos" followed at once by the zero byte. The edited
    // text still contains "uno dos", but with more letters after it, so the search needs the zero
    // to tell the two apart.
    EXPECT_EQ(stored.find("uno dos" + kZero), std::string::npos) << "the file holds the edit: " << stored;
    form->OpenFileByExtension(file, false);
    EXPECT_EQ(Text(), "dosuno dosuno ");
}

TEST_F(MainFormEditTest, CtrlUUnderlinesTheSelectionAndTakesItBack)
{
    ASSERT_NE(Box(), nullptr);
    Focus();
    QTest::keyClick(Box(), Qt::Key_End, Qt::ShiftModifier);
    TNXHTextAttributes* text = Box()->GetTextAttributes();
    ASSERT_NE(text, nullptr);
    // The mask picks out the underline bit, value 4, so other style bits of the selected text do
    // not affect the checks.
    EXPECT_EQ(text->GetStyle() & 4, 0);
    QTest::keyClick(Box(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(text->GetStyle() & 4, 4);
    QTest::keyClick(Box(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(text->GetStyle() & 4, 0);
    EXPECT_TRUE(UndoEnabled());
    EXPECT_EQ(Text(), "uno dos");

    // No text box selected: the key does nothing.
    form->Editor()->SelectControl(nullptr);
    const int steps = form->mainNXHset().UndoList().UndoCount();
    QTest::keyClick(form.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(form->mainNXHset().UndoList().UndoCount(), steps);
}

TEST_F(MainFormEditTest, PasteItemsFollowTheClipboard)
{
    // Switched off by hand first: the checks below can then pass only if the clipboard change
    // switches them on again.
    for (const char* name : {"PasteButton", "EditPasteItem"})
        Item(name)->setEnabled(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("nuevo"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Item("PasteButton")->isEnabled());
    EXPECT_TRUE(Item("EditPasteItem")->isEnabled());
}

TEST_F(MainFormEditTest, ChangesMadeBeforeEditingWasSwitchedOnAreUnsaved)
{
    // A book with an edit password opens in preview, outside an edit session.
    TNXHset book;
    ASSERT_TRUE(book.SetNXHFileName(file));
    // Both header fields are stored in the file before the window opens it; the protection is what
    // keeps the window out of an edit session.
    book.Header().Set(BookHdr::EditProtected, uint8_t(1));
    book.Header().Set(BookHdr::EditPassword, std::string("ABCDEFGHIJKLMN"));
    const std::string locked = dir + "cerrado.nxh";
    ASSERT_TRUE(SaveBook(book, locked, 2, false));
    form->OpenFileByExtension(locked, false);
    ASSERT_FALSE(form->IsEditSession());
    EXPECT_FALSE(form->IsModified());
    form->mainNXHset().SetModified(true); // a remark typed in preview
    EXPECT_TRUE(form->IsModified());
}

// The toolbars, menus and status of each kind of selected control.
TEST_F(MainFormEditTest, EachSelectedControlBringsItsToolbarsAndStatus)
{
    TNXHset examples;
    BuildExamplesBook(examples);
    const std::string name = dir + "objetos.nxh";
    ASSERT_TRUE(SaveBook(examples, name, 2, false));
    form->OpenFileByExtension(name, false);
    TInsiemeCornici* editor = form->Editor();
    TMyyImage* picture = nullptr;
    TMyyTable* table = nullptr;
    TMyyButton* button = nullptr;
    // Stops at the first page that has a picture. The other two are looked up in the same turn, so
    // the assertion below also requires the table and the button to be on that page.
    for (int i = 0; i < form->mainNXHset().ObjectCount(0) && !picture; ++i) {
        editor->SetMainPageNumber(i);
        QCoreApplication::processEvents();
        picture = editor->findChild<TMyyImage*>();
        table = editor->findChild<TMyyTable*>();
        button = editor->findChild<TMyyButton*>();
    }
    ASSERT_TRUE(picture && table && button);
    ASSERT_FALSE(picture->Zones().empty());

    auto disabled = [&](const char* bar) {
        return static_cast<TKoToolBar97*>(form->Toolbar(bar))->Disabled();
    };
    // Asks the action that stands for the menu, since a QMenu itself is visible only while it is
    // popped up.
    auto menuShown = [&](const char* menu) { return form->Menu(menu)->menuAction()->isVisible(); };
    for (const char* menu : {"Immagine2", "Tabella2", "Oggetto1"})
        EXPECT_FALSE(menuShown(menu)) << "no object selected yet: " << menu;
    // image, tableBar and format hold the expected disabled state, not the enabled one. The
    // picture row, false, true, true, therefore means that the image bar is usable and the table
    // and format bars are off. panel3 is just the beginning of the status text.
    struct Case {
        const char* what;
        QWidget* control;
        bool image, tableBar, format;
        const char* menu;
        const char* panel3;
    } cases[] = {
        {"text", Box(), true, true, false, "", "Texto: "},
        {"cell", table->CellBox(0, 0), true, false, false, "Tabella2", "Texto: "},
        {"picture", picture, false, true, true, "Immagine2", "Imágen "},
        {"zone", picture->Zones()[0], false, true, true, "Immagine2", "Imágen "},
        {"button", button, true, true, true, "Bottone2", "Bottone di modulo. "},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.control, nullptr) << c.what;
        QTest::mouseClick(c.control, Qt::LeftButton, {}, QPoint(3, 3));
        QCoreApplication::processEvents();
        EXPECT_EQ(disabled("ToolBarImage"), c.image) << c.what;
        EXPECT_EQ(disabled("ToolbarTable"), c.tableBar) << c.what;
        EXPECT_EQ(disabled("ToolbarFormato"), c.format) << c.what;
        for (const char* menu : {"Immagine2", "Tabella2"})
            EXPECT_EQ(menuShown(menu), std::string(menu) == c.menu) << c.what << " " << menu;
        if (std::string(c.menu) == "Bottone2") {
            EXPECT_TRUE(menuShown("Bottone2")) << c.what;
        }
        // rfind with start 0 can match only at the very beginning, so this is a prefix test and
        // the rest of the status text is free.
        EXPECT_EQ(Panel(3).rfind(c.panel3, 0), 0u) << c.what << ": " << Panel(3);
    }
}

TEST_F(MainFormEditTest, LinksShowPagesAnchorsAndOtherBooksAndAskBeforeRunning)
{
    TInsiemeCornici* editor = form->Editor();
    ASSERT_NE(Box(), nullptr);
    // A reference to the window's own set, which stays the same object when another book is loaded
    // into it; the file name read through it below changes with the book.
    TNXHset& book = form->mainNXHset();

    // A page of the open book.
    form->EditorDoLink(editor, Box(), book.FindObject(0, pages[1]));
    EXPECT_EQ(editor->MainPageNumber(), pages[1]);

    // A page of another book: that book is loaded and the page shown.
    std::vector<int32_t> otherPages;
    const std::string other = authtest::WriteBook(env.dir + "/otro.nxh", {"a", "b", "c"}, &otherPages);
    TNXHset otherBook;
    ASSERT_TRUE(otherBook.SetNXHFileName(other));
    if (form->IsModified())
        boxes.answerNext(No); // not saved
    form->EditorDoLink(editor, Box(), otherBook.FindObject(0, otherPages[2]));
    EXPECT_EQ(book.NXHFileName(), other);
    EXPECT_EQ(editor->MainPageNumber(), otherPages[2]);

    // A text link into the first book, at its second page.
    TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
    // The address is made of the scheme, the book's file name, a bar and the page index. The name
    // has no folder; it is found beside the book now open.
    link->Rec().Set(RecLink::Address, std::string("vorta://libro.nxh|") + std::to_string(pages[1]));
    if (form->IsModified())
        boxes.answerNext(No);
    form->EditorDoLink(editor, Box(), link);
    EXPECT_EQ(book.NXHFileName(), file);
    EXPECT_EQ(editor->MainPageNumber(), pages[1]);

    // A "run:" link asks first; refused, nothing starts.
    tometest::RecordingLinkLauncher launcher;
    // From here runs are recorded in this local object instead of reaching the desktop. It is
    // taken out again at the end of the test, before the object goes out of scope.
    SetLinkLauncher(&launcher);
    QFile doc(env.dir + "/../guia-enlaces.txt");
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    TNXHoggetto* run = book.NewObject(TOggettiHel::internetLink);
    run->Rec().Set(RecLink::Address, std::string("run:../guia-enlaces.txt"));
    boxes.answerNext(No);
    form->EditorDoLink(editor, Box(), run);
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_NE(boxes.shown().back().text.find("guia-enlaces.txt"), std::string::npos);

    // A keyword object is no link.
    boxes.clearShown();
    boxes.answerNext(Ok);
    form->EditorDoLink(editor, Box(), book.NewObject(TOggettiHel::keyword));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Sin definir o sin apoyo.");
    EXPECT_TRUE(editor->isEnabled());
    SetLinkLauncher(nullptr);
}

TEST_F(MainFormEditTest, ASaveLinkNeverLosesTheLinkedFileNorAnEarlierCopy)
{
    TInsiemeCornici* editor = form->Editor();
    TNXHset& book = form->mainNXHset();
    const QString source = env.dir + "/anexo.txt";
    tometest::writeFile(source, "contenido del anexo");
    ASSERT_TRUE(QFile::link(source, env.dir + "/enlace.txt"));
    TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
    link->Rec().Set(RecLink::Address, std::string("save:anexo.txt"));

    std::vector<TFileDialogRequest> requests;
    std::string chosen;
    // chosen is captured by reference, so each turn changes the answer by assigning to it. The
    // runner is cleared at the end of the test because it refers to these locals.
    SetFileDialogRunner([&](const TFileDialogRequest& request) {
        requests.push_back(request);
        TFileDialogAnswer answer;
        answer.ok = true;
        answer.fileName = chosen;
        return answer;
    });

    // The dialog proposes the file's own name; taken as it stands, or by
    // another path to the same file, the file stays as it is.
    for (const QString& name : {source, env.dir + "/./anexo.txt", env.dir + "/enlace.txt"}) {
        // All three names lead to the linked file. Copying it onto itself could open the target
        // for writing and empty the source before it was read.
        chosen = authtest::S(name);
        form->EditorDoLink(editor, Box(), link);
        EXPECT_EQ(tometest::readFile(source), "contenido del anexo") << chosen;
    }
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].fileName, "anexo.txt");
    EXPECT_TRUE(requests[0].overwritePrompt) << "replacing a file is asked first";
    EXPECT_TRUE(boxes.shown().empty());

    // A copy that fails half-way leaves the earlier copy whole and says so.
    const QString copy = env.dir + "/copia.txt";
    tometest::writeFile(copy, "copia anterior");
    chosen = authtest::S(copy);
    {
        platform::filefaults::Scope faults;
        // The text to copy has 19 bytes, so the write breaks after the fourth, in the middle of
        // the copy. The Scope ends with the block, and the later copy runs without the fault.
        platform::filefaults::FailWriteAfter("copia.txt", 4);
        boxes.answerNext(Ok);
        form->EditorDoLink(editor, Box(), link);
    }
    EXPECT_EQ(tometest::readFile(copy), "copia anterior");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error al escribir el archivo:" + chosen + "; (MSWin CopyFile Fails)");

    // A copy that succeeds replaces it whole; no work file stays behind.
    form->EditorDoLink(editor, Box(), link);
    EXPECT_EQ(tometest::readFile(copy), "contenido del anexo");
    EXPECT_EQ(tometest::readFile(source), "contenido del anexo");
    // The pattern and the Hidden filter also catch a leftover work file whose name contains
    // "copia".
    EXPECT_EQ(QDir(env.dir).entryList({"*copia*"}, QDir::Files | QDir::Hidden), QStringList{"copia.txt"});
    SetFileDialogRunner(nullptr);
}

TEST_F(MainFormEditTest, ARunLinkToAScriptInTheBooksFolderAsksNamingItWhileADocumentOpensAtOnce)
{
    TInsiemeCornici* editor = form->Editor();
    TNXHset& book = form->mainNXHset();
    // Questions and launches carry the resolved path, so the expected text must not keep a
    // symbolic link that the test folder may lie under.
    const std::string here = authtest::S(QFileInfo(env.dir).canonicalFilePath()) + "/";
    tometest::writeFile(env.dir + "/guion.py", "print('hola')\n");
    tometest::writeFile(env.dir + "/copia.pl", "print 1;\n");
    tometest::writeFile(env.dir + "/juego.jar", "PK\x03\x04");
    // An ordinary text extension with a "#!" first line; the next file has no extension at all.
    // Both have to be asked about like the scripts with a known extension.
    tometest::writeFile(env.dir + "/leeme.txt", "#!/bin/sh\nrm -rf ~\n");
    tometest::writeFile(env.dir + "/tarea", "echo hola\n");
    tometest::writeFile(env.dir + "/informe.pdf", "%PDF-1.4\n");
    tometest::writeFile(env.dir + "/marcado.pdf", "%PDF-1.4\n");
    // Adds the owner's execute permission to the ones already there. Beside its name, this is the
    // one difference from informe.pdf, which opens without a question.
    QFile::setPermissions(env.dir + "/marcado.pdf", QFile::permissions(env.dir + "/marcado.pdf") | QFileDevice::ExeOwner);
    tometest::RecordingLinkLauncher launcher;
    SetLinkLauncher(&launcher);
    auto follow = [&](const std::string& text) {
        TNXHoggetto* run = book.NewObject(TOggettiHel::internetLink);
        run->Rec().Set(RecLink::Address, text);
        form->EditorDoLink(editor, Box(), run);
    };

    // Refused: nothing opens; each question names its file.
    for (const char* name : {"guion.py", "copia.pl", "juego.jar", "leeme.txt", "tarea"}) {
        boxes.clearShown();
        boxes.answerNext(No);
        follow(std::string("run:") + name);
        EXPECT_TRUE(launcher.calls.empty()) << name;
        ASSERT_EQ(boxes.shown().size(), 1u) << name;
        EXPECT_NE(boxes.shown()[0].text.find(here + name), std::string::npos) << boxes.shown()[0].text;
    }
    // The executable one is a program: asked, and started only on Yes.
    boxes.clearShown();
    boxes.answerNext(No);
    follow("runm:marcado.pdf");
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_EQ(boxes.shown().size(), 1u);

    // Agreed, the script goes to the desktop; a plain document goes at once.
    boxes.clearShown();
    boxes.answerNext(Yes);
    // The queued Yes serves the script; informe.pdf follows with no answer waiting, and the count
    // of one box shows that it needed none.
    follow("run:guion.py");
    follow("run:informe.pdf");
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"open " + here + "guion.py", "open " + here + "informe.pdf"}));
    SetLinkLauncher(nullptr);
}

} // namespace

namespace {

TEST_F(MainFormEditTest, AClosedWindowIsReleasedAfterTheEventThatClosedIt)
{
    QPointer<QObject> closed = new QObject;
    form->PostRelease(closed, 0);
    EXPECT_FALSE(closed.isNull()) << "not inside the present event";
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed.isNull());

    // Gone before the call arrives: nothing to free.
    auto* early = new QObject;
    // Deleted before the posted release is handled. The window must notice that the object is gone
    // and not free it a second time.
    form->PostRelease(early, 3);
    delete early;
    QCoreApplication::processEvents();

    boxes.answerNext(Ok);
    form->PostRelease(nullptr, 7);
    QCoreApplication::processEvents();
    // One box for both calls: an object that is already gone passes in silence, while a null
    // pointer given from the start is reported.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Incorrected par in ACM_DESTROY");
}

} // namespace

} // namespace mainFormEditTest
