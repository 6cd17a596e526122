// The main window's file commands offscreen: opening books and other
// files, editing and saving, Save As, failed saves, the emergency copy, the
// recent files and settings files. Questions are answered through the
// message-box answerer and the file dialogs through their seam.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uFileDialogs.h"
#include "authoring/uFileKinds.h"
#include "convert/u3ScegliApriHtml.h"
#include "convert/u3impF.h"
#include "convert/uNXHexp.h"
#include "convert/u3expF.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3immagini.h"
#include "dialogs/u3propImm.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterPictureDialogs.h"

#include "TestEnv.h"
#include "WhenShown.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uHtmlEntity.h"
#include "foundation/uNXHbox_hint.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "pageview/uRegisterPageView.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QPointer>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include "convert/uRegisterConvert.h"
#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace mainFormFileTest {

namespace {

using platform::msgresult::Cancel;
using platform::msgresult::No;
using platform::msgresult::Ok;
using platform::msgresult::Yes;

// The zero byte that ends a page's stored markup. It is made by count, since a literal holding
// only a zero would give an empty string when appended.
const std::string kZero(1, '\0');

// A book of pages with the given texts, saved under the name.
void WriteBook(const std::string& name, const std::vector<std::string>& texts)
{
    TNXHset book;
    book.NewBook();
    for (const std::string& text : texts) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // The markup of one paragraph: the "<Z S0 >" mark, the text, and the closing zero byte.
        // The page takes over the stream through the unique_ptr.
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + kZero));
    }
    ASSERT_TRUE(SaveBook(book, name, 2, false));
}

// The stored markup of every live page of a book file, in index order.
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

// The user types over the first paragraph of the page shown.
void TypeOverFirstParagraph(TNXHbox* box, const std::string& markup)
{
    auto& model = box->Model();
    // Changes the model directly instead of sending keys: the markup is parsed into a new
    // paragraph made for this model, and the new one takes the place of paragraph 0.
    auto rewritten = std::make_unique<TNXHparag>(&model);
    TMemoryStream text(markup);
    ReadParagraphMarkup(*rewritten, text, 0);
    // Frees the old first paragraph, so a reference to it taken before this call must not be used
    // afterwards.
    model.Paragraphs()[0] = std::move(rewritten);
    // From the first paragraph to the last, so this lays out the whole page again; the new text
    // may be longer or shorter than the old one and move what follows.
    model.ReflowParagraphs(0, model.ParagraphCount() - 1);
    // Reports the change, which was made past the box's own editing; the tests rely on the window
    // being modified afterwards.
    box->MarkModified();
}

using tometest::WhenShown;

// The dialogs the program registers at start, for one test.
class TRealDialogs {
public:
    // Has to be created before the action that opens a dialog. Without these registrations the
    // window takes other paths: a test below without this object gets a warning where the export
    // dialog would open.
    TRealDialogs()
    {
        RegisterLinkDialogs();
        RegisterPictureDialogs();
        RegisterExportDialog();
    }
    // The registry is global and outlives this object, so what was added is taken out by name. A
    // dialog added by the three Register calls needs its name in this list, or it stays registered
    // for later tests in the process.
    ~TRealDialogs()
    {
        for (const char* name : {"TFCollega", "TFLinkSpec", "TFeditLink", "TFancora", "TFlinkPlugin", "TFimmagini",
                                 "TFPropImm", "TFalbum", "TFCancella", "TFexp"})
            DialogFactories::Unregister(name);
    }
};

// Drops the files on a widget as the desktop does.
void DropFiles(QWidget* on, const std::vector<std::string>& files)
{
    // The events hold only a pointer to this object. That is enough because sendEvent delivers
    // them before it returns, while the data is still in scope.
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& f : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
    data.setUrls(urls);
    // Qt's drag and drop begins with an enter event, in which the widget accepts or refuses the
    // data, so it is sent before the drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
}

// Shows a window in a folder of the test's own without opening a book; each test writes and opens
// what it needs. Message boxes are answered from a queue, and file dialogs by a runner that a test
// installs first.
class MainFormFileTest : public ::testing::Test {
protected:
    MainFormFileTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // Past the first run: no presentation at the first showing.
        WriteOption("demoShown", "1");
        // The HTML import's one-time note was seen.
        WriteOption("impHTML", "1");
        // The import dialog, when it is shown modally, imports what it holds.
        TFimp::SetRunner([](TFimp& d) {
            d.BOkClick();
            return d.result();
        });
        dir = authtest::S(env.dir) + "/";
        program = dir + "prog/";
        // Made only now, because the options and the import runner above have to be in place
        // before the window is first shown.
        form = std::make_unique<TMainForm>();
        form->resize(700, 500);
        form->show();
        QCoreApplication::processEvents();
    }
    // Both runners are global and would outlive the test. The one from AnswerSaveDialog also holds
    // this object's address, so it must be gone before the members are destroyed.
    ~MainFormFileTest() override
    {
        SetFileDialogRunner(nullptr);
        TFimp::SetRunner(nullptr);
    }

    // Answers the next save dialogs with a name (and filter index).
    void AnswerSaveDialog(const std::string& name, int filterIndex = 1)
    {
        // Stays in place for later file dialogs until another runner replaces it, so name and
        // filter are kept by value. An empty name plays a cancelled dialog: ok is false. Each
        // request is stored first, which lets a test see what was proposed.
        SetFileDialogRunner([this, name, filterIndex](const TFileDialogRequest& r) {
            requests.push_back(r);
            TFileDialogAnswer a;
            a.ok = !name.empty();
            a.fileName = name;
            a.filterIndex = filterIndex;
            return a;
        });
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> t;
        for (const auto& box : boxes.shown())
            t.push_back(box.title);
        return t;
    }
    std::string Texts() const
    {
        std::string t;
        for (const auto& box : boxes.shown())
            t += box.text + "\n";
        return t;
    }
    std::string Caption() const { return form->windowTitle().toUtf8().toStdString(); }
    // Asked anew each time, because opening, saving or turning a page may leave another box in
    // place of the last one.
    TNXHbox* MainBox() { return form->Editor()->GetMainTextBox(); }

    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string dir;
    std::string program;
    std::unique_ptr<TMainForm> form;
    // Destroyed before the window, being declared after it. This works because the destructor has
    // already removed the runner that writes here.
    std::vector<TFileDialogRequest> requests;
};

TEST_F(MainFormFileTest, OpensABookShowsItsCoverAndEntersItInTheRecentList)
{
    const std::string file = dir + "libro.nxh";
    WriteBook(file, {"uno", "dos"});
    form->OpenFileByExtension(file, false);

    EXPECT_EQ(form->CurrentFileName(), file);
    EXPECT_EQ(form->mainNXHset().NXHFileName(), file);
    // rfind with start 0 matches only at the beginning, so the caption must start with the file
    // name without its folder; what follows the program name is left open.
    EXPECT_EQ(Caption().rfind("libro.nxh - Tomescribe", 0), 0u) << Caption();
    EXPECT_EQ(form->RecentFiles(), std::vector<std::string>{file});
    EXPECT_EQ(form->LastFileName(), file);
    EXPECT_TRUE(form->IsEditSession());
    EXPECT_FALSE(form->Editor()->ReadOnly());
    EXPECT_FALSE(form->IsModified());
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
}

TEST_F(MainFormFileTest, FindFileOpensTheBookTheFindDialogChose)
{
    const std::string file = dir + "hallado.nxh";
    WriteBook(file, {"uno"});
    authtest::TFakeDialogs fakes;
    fakes.Add("TFTrovaFile", [&file](QDialog& d) {
        d.setProperty("FoundFile", QString::fromStdString(file));
        return QDialog::Accepted;
    });
    form->Trovafile1Click();
    EXPECT_TRUE(requests.empty()) << "no file dialog when the find dialog is there";
    EXPECT_EQ(form->CurrentFileName(), file);
}

TEST_F(MainFormFileTest, AnEditSavedWithFileSaveIsThereWhenTheBookIsReadAgain)
{
    const std::string file = dir + "editar.nxh";
    WriteBook(file, {"uno", "dos"});
    form->OpenFileByExtension(file, false);
    ASSERT_NE(MainBox(), nullptr);
    // Touches the first page and leaves the second alone, so the saved file must hold "cambiado"
    // from the view and "dos" from the stored page.
    TypeOverFirstParagraph(MainBox(), "<Z S0 >cambiado" + kZero);
    EXPECT_TRUE(form->IsModified());

    form->FileSave();
    EXPECT_TRUE(form->SaveSucceeded());
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    EXPECT_FALSE(form->IsModified());
    EXPECT_EQ(form->CurrentFileName(), file);
    const std::string pages = PagesOf(file);
    EXPECT_NE(pages.find("cambiado"), std::string::npos) << pages;
    EXPECT_NE(pages.find("dos"), std::string::npos) << pages;
    // The previous file became the backup.
    EXPECT_NE(PagesOf(ReplaceExtension(file, ".bak")).find("uno"), std::string::npos);

    // Opening it again in the window shows the edit.
    form->OpenFileByExtension(file, false);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "cambiado");
}

TEST_F(MainFormFileTest, SavingKeepsTheSelectionWhereItWas)
{
    const std::string file = dir + "caret.nxh";
    WriteBook(file, {"uno", "dos"});
    form->OpenFileByExtension(file, false);
    ASSERT_NE(MainBox(), nullptr);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >primera linea cambiada" + kZero);
    form->Editor()->SelectControl(MainBox());
    // Positions are paragraph and character. 8 to 13 covers "linea" in "primera linea cambiada",
    // the end not included. It lies beyond the length of the old text "uno", so it can be restored
    // only on the edited page.
    MainBox()->SetSelection({0, 8}, {0, 13});
    form->FileSave();
    ASSERT_TRUE(form->SaveSucceeded());
    // Fetched again, since saving may rebuild the page and put a new box in its place.
    TNXHbox* box = MainBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(form->Editor()->SelectedControl(), box);
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{0, 8}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{0, 13}));
}

TEST_F(MainFormFileTest, SavingKeepsTheCaretInATableCellOfASplitView)
{
    // A page with a 2 x 2 table between two paragraphs.
    const std::string file = dir + "celda.nxh";
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
        TObjectRecord& r = table->Rec();
        r.Set(RecTable::Rows, 2);
        r.Set(RecTable::Columns, 2);
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, 100);
        r.Set(RecTable::Background, -1);
        // Fills 50 column entries, of which two are in use, with the same kind and size, so both
        // columns get an equal share. Kinds are one byte apart and sizes two: column 1 is at
        // offsets 1 and 2.
        for (int c = 0; c < 50; ++c) {
            r.SetByteAt(RecTable::ColumnKinds.offset + c, TableLayout::Proportional);
            r.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
        }
        char mark[16];
        // The reference is "<$", the id as eight hexadecimal digits and ">", 11 characters and a
        // closing zero, which fit in the 16 bytes.
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(table->GetId()));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // The table's cells follow its reference row by row, each ended by "<T>": a1, b1, then "a2
        // dos", b2. "antes" and "despues" are the paragraphs around it.
        page->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >antes<Z S0 >" + std::string(mark) +
            "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2 dos<T><Z S0 >b2<T><Z S0 >despues" + kZero));
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    form->OpenFileByExtension(file, false);
    TInsiemeCornici* view = form->Editor();
    ASSERT_NE(view->RootFrame(), nullptr);
    view->RootFrame()->SplitFrame(0, 120);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->RootFrame()->HasChildFrames());
    // Finds the cell through the widgets now in the view, so it can be asked again after the save.
    // With no table or more than one it gives null, which the test asserts against.
    auto cellOf = [view](int row, int col) -> TNXHbox* {
        const auto tables = view->findChildren<TMyyTable*>();
        return tables.size() == 1 ? tables[0]->CellBox(row, col) : nullptr;
    };
    // Climbs the parents until it meets a frame. The name is compared instead of the pointer, as
    // the save may build the frames anew.
    auto frameOf = [](QObject* o) -> std::string {
        for (; o; o = o->parent())
            if (auto* frame = dynamic_cast<TNXHFrame*>(o))
                return frame->FrameName();
        return "(none)";
    };
    // Row 1, column 0 is the third cell, "a2 dos"; the selection from 3 to 6 below is its word
    // "dos".
    TNXHbox* cell = cellOf(1, 0);
    ASSERT_NE(cell, nullptr);
    const std::string frameName = frameOf(cell);
    view->SelectControl(cell);
    cell->SetSelection({0, 3}, {0, 6});
    // Nothing was typed, so the book is marked as changed by hand to give the save something to
    // write.
    form->SetModified(true);
    form->FileSave();
    ASSERT_TRUE(form->SaveSucceeded());

    TNXHbox* again = cellOf(1, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(view->SelectedControl(), again);
    EXPECT_EQ(again->GetSelStart(), (TNXHcharPos{0, 3}));
    EXPECT_EQ(again->GetSelEnd(), (TNXHcharPos{0, 6}));
    EXPECT_EQ(frameOf(again), frameName);
}

TEST_F(MainFormFileTest, TextCopiedAndPastedWithTheKeysIsSavedWithTheBook)
{
    const std::string file = dir + "pegar.nxh";
    WriteBook(file, {"uno", "dos"});
    form->OpenFileByExtension(file, false);
    RegisterConvertServices(); // as the program does at start
    TNXHbox* box = MainBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();

    // The user selects the text, copies it, goes to its end and pastes.
    box->SelectAll();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "uno");
    // Ctrl+End drops the selection, so the paste follows the text instead of replacing it and
    // "uno" becomes "unouno".
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->Model().Paragraph(0).text, "unouno");
    // The pasted text is selected: End leaves it for its end, and a second
    // paste adds another copy there.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->Model().Paragraph(0).text, "unounouno");
    EXPECT_TRUE(form->IsModified());

    form->FileSave();
    EXPECT_TRUE(form->SaveSucceeded());
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    EXPECT_NE(PagesOf(file).find("dos"), std::string::npos);
    form->OpenFileByExtension(file, false);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "unounouno");
}

TEST_F(MainFormFileTest, SaveAsMakesTheNewSafeNameTheCurrentFileAndLeavesTheOldOne)
{
    const std::string file = dir + "viejo.nxh";
    WriteBook(file, {"uno"});
    // The bytes are kept for a comparison after Save As: the old file must not change by a single
    // byte even though the edit was made while it was open.
    const QByteArray before = tometest::readFile(QString::fromStdString(file));
    form->OpenFileByExtension(file, false);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >nuevo" + kZero);

    // The blank in this name is replaced by "_" on saving. The file then has another name than the
    // user gave, which is why one box tells the new one.
    AnswerSaveDialog(dir + "otro libro.nxh");
    boxes.answerNext(platform::msgresult::Ok); // where the book now lives
    form->FileSaveAs();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].fileName, dir + "viejo");
    EXPECT_EQ(requests[0].initialDir, dir);
    EXPECT_EQ(requests[0].defaultExt, ".nxh");

    const std::string saved = dir + "otro_libro.nxh";
    EXPECT_TRUE(form->SaveSucceeded()) << Texts();
    EXPECT_EQ(form->CurrentFileName(), saved);
    EXPECT_EQ(Caption().rfind("otro_libro.nxh - Tomescribe", 0), 0u) << Caption();
    // Oldest first: the new name is added at the end, and the old book stays in the list.
    EXPECT_EQ(form->RecentFiles(), (std::vector<std::string>{file, saved}));
    EXPECT_NE(PagesOf(saved).find("nuevo"), std::string::npos);
    EXPECT_EQ(tometest::readFile(QString::fromStdString(file)), before);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "nuevo");
    ASSERT_EQ(boxes.shown().size(), 1u) << Texts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("El libro se guard\xC3\xB3 como:", 0), 0u) << Texts();
    EXPECT_NE(boxes.shown()[0].text.find(saved), std::string::npos) << Texts();
}

TEST_F(MainFormFileTest, AFailedSaveIsReportedAsFailedAndTheFileOnDiskStaysWhole)
{
    const std::string file = dir + "falla.nxh";
    // The long second page makes the book far larger than the 3000 bytes after which writing
    // fails, so the fault strikes with part of the file written.
    WriteBook(file, {"uno", std::string(20000, 'x')});
    const QByteArray before = tometest::readFile(QString::fromStdString(file));
    form->OpenFileByExtension(file, false);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >perdido" + kZero);

    {
        platform::filefaults::Scope faults;
        platform::filefaults::FailWriteAfter(dir, 3000);
        // Answers are used in the order given: Yes to the question, then Ok to the report of the
        // failed save.
        boxes.answerNext({Yes, Ok}); // save the changes? then the error list
        // False means that the changes were not saved, so a caller must not replace the book.
        EXPECT_FALSE(form->AskSaveChanges());
    }
    EXPECT_FALSE(form->SaveSucceeded());
    ASSERT_EQ(Titles().size(), 2u) << Texts();
    EXPECT_EQ(Titles()[1], "Salvataggio non riuscito!");
    EXPECT_EQ(tometest::readFile(QString::fromStdString(file)), before);
    EXPECT_EQ(form->CurrentFileName(), file);
    EXPECT_TRUE(form->IsModified());
    // No work file is left beside the book.
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList({"*.tmp"}, QDir::Files).size(), 0);

    // Once the disk works again the same book saves.
    boxes.clearShown();
    // The fault ended with its Scope. The edit is still in the window, and a plain second save
    // writes it.
    form->FileSave();
    EXPECT_TRUE(form->SaveSucceeded()) << Texts();
    EXPECT_NE(PagesOf(file).find("perdido"), std::string::npos);
}

TEST_F(MainFormFileTest, TheQuestionBeforeReplacingTheBook)
{
    const std::string file = dir + "pregunta.nxh";
    WriteBook(file, {"uno"});
    form->OpenFileByExtension(file, false);
    EXPECT_TRUE(form->AskSaveChanges()); // nothing changed: no question

    TypeOverFirstParagraph(MainBox(), "<Z S0 >tocado" + kZero);
    boxes.answerNext(Cancel);
    // Cancel leaves by an exception, apart from the two return values: true lets the caller go on,
    // false stands for a failed save.
    EXPECT_THROW(form->AskSaveChanges(), EAbort);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "¿Quiere guardar los cambios hechos a " + file + "?");

    // New, cancelled: the book stays.
    boxes.answerNext(Cancel);
    // FileNew itself takes care of that exception; the command ends and nothing is thrown out of
    // it.
    form->FileNew();
    EXPECT_EQ(form->CurrentFileName(), file);

    // New, not saved: an untitled book, the file untouched.
    boxes.answerNext(No);
    form->FileNew();
    EXPECT_EQ(form->CurrentFileName(), kUntitled);
    EXPECT_EQ(PagesOf(file).find("tocado"), std::string::npos);
}

TEST_F(MainFormFileTest, SavingAnUntitledBookAsksForANameAndCancellingLeavesItUnsaved)
{
    form->NewBook();
    EXPECT_EQ(form->CurrentFileName(), kUntitled);
    AnswerSaveDialog("");
    // A book without a file name cannot simply be written, so Save turns into Save As; the one
    // request shows it.
    form->FileSave();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(form->SaveSucceeded());
    EXPECT_EQ(form->CurrentFileName(), kUntitled);
    EXPECT_EQ(Caption().rfind(std::string(kUntitled) + " - Tomescribe", 0), 0u) << Caption();
}

TEST_F(MainFormFileTest, ANewBookSavedUnderANameTakesItAsItsWholeTitle)
{
    // Archivo > Nuevo, then Guardar todo under the name chosen.
    form->Item("FileNewItem")->trigger();
    ASSERT_EQ(form->CurrentFileName(), kUntitled);
    const std::string file = dir + "nuevo.nxh";
    AnswerSaveDialog(file);
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded());
    QFile in(QString::fromStdString(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Four bytes, the length byte at 4 and the 79 bytes of the title field from 5 on: 84 in all.
    const QByteArray head = in.read(84);
    ASSERT_EQ(head.size(), 84);
    // The title field: its length, the name without extension, then zeros
    // to the end of its 79 bytes.
    EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(head[4])), 5);
    EXPECT_EQ(head.mid(5, 5), QByteArray("nuevo"));
    // Bytes 10 to 83, the 74 behind the five letters of "nuevo", must be zero; nothing of an
    // earlier title may remain there.
    EXPECT_EQ(head.mid(10), QByteArray(84 - 10, '\0'));
}

TEST_F(MainFormFileTest, CancellingSaveAsLeavesTheBookAsItWas)
{
    const std::string file = dir + "intacto.nxh";
    WriteBook(file, {"uno", "dos"});
    // A book read from a file and a new one without a file, since Save As starts from a different
    // name in each case.
    const std::function<void()> starts[] = {
        [&] { form->OpenFileByExtension(file, false); },
        [&] { form->NewBook(); },
    };
    for (const auto& start : starts) {
        start();
        ASSERT_FALSE(form->IsModified());
        AnswerSaveDialog("");
        form->FileSaveAs();
        // The window, the book and the view each answer for the modified state, so the three are
        // checked apart.
        EXPECT_FALSE(form->IsModified());
        EXPECT_FALSE(form->mainNXHset().Modified());
        EXPECT_FALSE(form->Editor()->Modified());
        EXPECT_NE(MainBox(), nullptr) << "the page is shown again";
        // Closing asks nothing.
        EXPECT_TRUE(form->AskSaveChanges());
        EXPECT_TRUE(boxes.shown().empty()) << Texts();
    }
    // An edit made before stays an unsaved edit.
    form->OpenFileByExtension(file, false);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >cambiado" + kZero);
    AnswerSaveDialog("");
    form->FileSaveAs();
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "cambiado");
}

TEST_F(MainFormFileTest, AnRtfFileOpensAsANewBookWhoseFirstPageIndexesItsText)
{
    // As pandoc writes RTF: accents as "\u" characters with a "?" after.
    const std::string rtf = dir + "documento.rtf";
    tometest::writeFile(QString::fromStdString(rtf),
                        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n"
                        "{\\pard \\ql \\f0 \\sa180 \\b \\fs36 T\\u237?tulo\\par}\n"
                        "{\\pard \\ql \\f0 \\sa180 P\\u225?gina con {\\b negrita}\\par}\n}\n");
    form->OpenFileByExtension(rtf, false);
    EXPECT_EQ(form->CurrentFileName(), rtf);
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    // The first page shows an index of the pages made; the text is on the
    // page its entry names.
    auto indexed = [this] {
        // Empty paragraphs are left out, so the list holds just the page names of the index.
        std::vector<std::string> entries;
        TNXHboxModel& model = MainBox()->Model();
        for (int i = 0; i < model.ParagraphCount(); ++i)
            if (!model.Paragraph(i).text.empty())
                entries.push_back(model.Paragraph(i).text);
        return entries;
    };
    auto textPage = [this]() -> TNXHoggetto* {
        // Starts at 1 because page 0 is the index. The search text stops before "negrita", since
        // in the stored markup the change to bold stands between the words.
        for (int i = 1; i < form->mainNXHset().ObjectCount(0); ++i)
            if (TNXHoggetto* p = form->mainNXHset().FindObject(0, i); p && !p->IsFree())
                if (p->ReadDataBytes().find("P\xE1gina con ") != std::string::npos)
                    return p;
        return nullptr;
    };
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(form->Editor()->MainPageNumber(), 0);
    TNXHoggetto* page = textPage();
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> entries = indexed();
    // The text page is found by its content and the index entry by the page's name, so the test
    // does not depend on how many pages the import makes.
    EXPECT_NE(std::find(entries.begin(), entries.end(), page->GetName()), entries.end());
    form->Editor()->SetMainPageNumber(page->Index());
    ASSERT_NE(MainBox(), nullptr);
    // The view holds one byte per letter in the book's character set: 237 from the file is 0xED
    // here.
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "T\xEDtulo");
    EXPECT_EQ(MainBox()->Model().Paragraph(1).text, "P\xE1gina con negrita");

    // Saved as a book and opened again, the same index and text.
    AnswerSaveDialog(dir + "documento.nxh");
    form->FileSaveAs();
    EXPECT_EQ(form->CurrentFileName(), dir + "documento.nxh");
    EXPECT_NE(PagesOf(dir + "documento.nxh").find("P\xE1gina con "), std::string::npos);
    form->OpenFileByExtension(dir + "documento.nxh", false);
    form->Editor()->SetMainPageNumber(0);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(indexed(), entries);
    ASSERT_NE(textPage(), nullptr);
}

// Saving a book made from a word processor's document opens the export
// dialog on the document's name with ".htm" in place of its extension; the
// document itself is not written.
TEST_F(MainFormFileTest, SavingABookFromADocumentOpensTheExportDialogOnItsHtmlName)
{
    TRealDialogs dialogs;
    const std::string rtf = dir + "documento.rtf";
    const QByteArray source = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n\\pard uno\\par\\page\n\\pard dos\\par\n}";
    tometest::writeFile(QString::fromStdString(rtf), source);
    form->OpenFileByExtension(rtf, false);
    ASSERT_EQ(form->CurrentFileName(), rtf);
    for (const char* ext : {".rtf", ".doc", ".wri"}) {
        SCOPED_TRACE(ext);
        const std::string name = dir + "documento" + ext;
        // Just the window's file name is changed; no .doc or .wri file is written. Save goes by
        // the extension of this name.
        form->SetCurrentFile(name);
        std::string given;
        // Armed before Save is triggered, because the dialog is handled while the trigger is still
        // running. It notes the name proposed in Eprinc and then cancels the export.
        WhenShown<TFexp>([&given](TFexp& d) {
            given = d.property("Eprinc").toString().toStdString();
            d.BAnnulla->click();
        });
        requests.clear();
        // Ready in case Save As were opened: it would record a request and name otro.nxh as the
        // target. Both are checked to be missing.
        AnswerSaveDialog(dir + "otro.nxh");
        form->Item("FileSaveItem")->trigger();
        EXPECT_EQ(given, "documento.htm");
        EXPECT_TRUE(requests.empty()) << "no Save As";
        EXPECT_TRUE(boxes.shown().empty()) << Texts();
        EXPECT_EQ(form->CurrentFileName(), name);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(tometest::readFile(QString::fromStdString(rtf)), source);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "otro.nxh")));
}

TEST_F(MainFormFileTest, ANewBookFromAnRtfIndexesItsPagesOnTheFirstInOneUndoStep)
{
    const std::string rtf = dir + "capitulos.rtf";
    // Two "\page" marks divide the document into three parts, each of which has to become at least
    // one page.
    tometest::writeFile(QString::fromStdString(rtf),
                        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n\\pard uno\\par\\page\n\\pard dos\\par\\page\n"
                        "\\pard tres\\par\n}");
    SetFileDialogRunner([rtf](const TFileDialogRequest&) {
        TFileDialogAnswer a;
        a.ok = true;
        a.fileName = rtf;
        return a;
    });
    boxes.answerNext(Ok);
    form->Newebookimportingdocrtf1Click();
    ASSERT_EQ(boxes.shown().size(), 1u) << Texts();
    EXPECT_EQ(boxes.shown()[0].text,
              "El documento se ha convertido a una forma hiperenlazado.\n"
              "el programa utiliza marcadores de p\xC3\xA1ginas o Encabezamientos (cuando disponibles).\n"
              "Usar cortar & pegar y CRTL+CRTL- para ajustar.");
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(form->Editor()->MainPageNumber(), 0);
    // Page 0 names every other page; each of them links back to page 0.
    TNXHset& book = form->mainNXHset();
    std::vector<std::string> names;
    for (int i = 1; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* p = book.FindObject(0, i); p && !p->IsFree()) {
            names.push_back(p->GetName());
            // The reference with id 0 leads to page 0. The link text "(Contenidos)" stands between
            // it and the closing "<%>".
            EXPECT_NE(p->ReadDataBytes().find("<$00000000>(Contenidos)<%>"), std::string::npos) << i;
        }
    const int others = static_cast<int>(names.size());
    std::vector<std::string> entries;
    for (int i = 0; i < MainBox()->Model().ParagraphCount(); ++i)
        if (!MainBox()->Model().Paragraph(i).text.empty())
            entries.push_back(MainBox()->Model().Paragraph(i).text);
    // The index must list the pages by name in the order of their index numbers, with none missing
    // and none twice.
    EXPECT_EQ(entries, names);
    EXPECT_GE(others, 3);
    // One undo takes the whole index away again.
    form->UndoButtonClick();
    ASSERT_NE(MainBox(), nullptr);
    // The index was inserted as a whole: after a single undo no paragraph of page 0 may keep any
    // of its lines.
    for (int i = 0; i < MainBox()->Model().ParagraphCount(); ++i)
        EXPECT_TRUE(MainBox()->Model().Paragraph(i).text.empty()) << MainBox()->Model().Paragraph(i).text;
}

// A Russian document written in code page 1251 makes a Cyrillic book: the
// page view shows its letters, and what the window keeps of the book's
// character set (hints, entities) follows.
TEST_F(MainFormFileTest, ANewBookFromARussianDocumentIsACyrillicBook)
{
    const std::string rtf = (qEnvironmentVariable("TOME_TEST_DATA") + "/languages/ruso.cp1251.rtf").toStdString();
    SetFileDialogRunner([rtf](const TFileDialogRequest&) {
        TFileDialogAnswer a;
        a.ok = true;
        a.fileName = rtf;
        return a;
    });
    // Both are set to Western values first. They are kept outside the book, so without this an
    // earlier setting could make the checks below pass by chance.
    SetEntityCodePage(1252);
    SetHintCharSet(0);
    boxes.answerNext(Ok);
    form->Newebookimportingdocrtf1Click();
    ASSERT_EQ(boxes.shown().size(), 1u) << Texts();
    TNXHset& book = form->mainNXHset();
    // 204 is the Windows character set number for Russian and goes with code page 1251. The book
    // and the two settings outside it must agree, or hints and entities would use other letters
    // than the page.
    EXPECT_EQ(book.GetFontCharSet(), 204);
    EXPECT_EQ(book.GetCharSet(), "windows-1251");
    EXPECT_EQ(HintCharSet(), 204);
    EXPECT_EQ(EntityCodePage(), 1251);
    // "Вчера мы гуляли" in code page 1251, in the view of the page that holds it.
    const std::string words = "\xC2\xF7\xE5\xF0\xE0 \xEC\xFB \xE3\xF3\xEB\xFF\xEB\xE8";
    bool shown = false;
    for (int i = 1; i < book.ObjectCount(0) && !shown; ++i) {
        TNXHoggetto* p = book.FindObject(0, i);
        if (!p || p->IsFree() || p->ReadDataBytes().find(words) == std::string::npos)
            continue;
        // Finding the bytes in the page data is not enough; the page is shown and the words are
        // looked for in the view's paragraphs as well.
        form->Editor()->SetMainPageNumber(i);
        ASSERT_NE(MainBox(), nullptr);
        for (int k = 0; k < MainBox()->Model().ParagraphCount(); ++k)
            shown = shown || MainBox()->Model().Paragraph(k).text.find(words) != std::string::npos;
    }
    EXPECT_TRUE(shown);
}

TEST_F(MainFormFileTest, AnExportedPageFindsItsBookBesideItWhateverTheCase)
{
    std::vector<int32_t> pages;
    const std::string book = authtest::WriteBook(QString::fromStdString(dir + "libro.nxh"), {"uno", "dos"}, &pages);
    const std::string html = dir + "pagina.htm";
    // The page names its source in an HTML comment: the page index, a semicolon and the book. The
    // name is in capitals here while the file is libro.nxh, so a lookup that minds the case would
    // miss it on a case-sensitive disk.
    tometest::writeFile(QString::fromStdString(html),
                        QByteArray("<html><head>\n<!-- pagVorta=\"") + QByteArray::number(pages[1]) +
                            ";LIBRO.NXH\" -->\n</head><body>dos</body></html>\n");
    std::string offered;
    // Plays the user: notes the book the dialog was given, picks the first choice and presses OK.
    // The local variable is captured by reference, so the runner is removed right after the call.
    TFScegliApriHtml::SetRunner([&](TFScegliApriHtml& d) {
        offered = d.SourceBook;
        d.RGaeh->SetItemIndex(0);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        return d.result();
    });
    form->OpenFileByExtension(html, false);
    TFScegliApriHtml::SetRunner(nullptr);
    // The name offered is the file's own spelling, not the capitals from the page.
    EXPECT_EQ(offered, book);
    EXPECT_EQ(form->CurrentFileName(), book);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "dos");
}

TEST_F(MainFormFileTest, ATextFileOpensAsANewBookThatIsSavedAsABook)
{
    const std::string text = dir + "notas.txt";
    tometest::writeFile(QString::fromStdString(text), "primera\r\nsegunda\r\n");
    form->OpenFileByExtension(text, false);
    EXPECT_EQ(form->CurrentFileName(), text);
    // The recent list is left alone: the text file became the source of a new book and was not
    // opened as one.
    EXPECT_TRUE(form->RecentFiles().empty());
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "primera");

    // Saving never writes the shown page over the text file.
    AnswerSaveDialog(dir + "notas.nxh");
    // The window has a name, notas.txt, but it is no book name, so Save goes through Save As and
    // proposes the same name without extension.
    form->FileSave();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].fileName, dir + "notas");
    EXPECT_EQ(form->CurrentFileName(), dir + "notas.nxh");
    EXPECT_EQ(tometest::readFile(QString::fromStdString(text)), "primera\r\nsegunda\r\n");
    EXPECT_NE(PagesOf(dir + "notas.nxh").find("segunda"), std::string::npos);
}

TEST_F(MainFormFileTest, SaveAsTextWritesThePageShownAndAOnePageBookTakesThatFile)
{
    const std::string file = dir + "uno.nxh";
    WriteBook(file, {"hola mundo"});
    form->OpenFileByExtension(file, false);

    AnswerSaveDialog(dir + "salida.txt", 1);
    form->FileSaveAs();
    EXPECT_TRUE(form->SaveSucceeded()) << Texts();
    // "hola mundo" has ten characters; what the writer puts after them, such as a line end, is not
    // checked.
    EXPECT_EQ(tometest::readFile(QString::fromStdString(dir + "salida.txt")).toStdString().substr(0, 10),
              "hola mundo");
    EXPECT_EQ(form->CurrentFileName(), dir + "salida.txt");

    // A failing write leaves the earlier text whole and says so.
    const QByteArray before = tometest::readFile(QString::fromStdString(dir + "salida.txt"));
    // Active to the end of the test. Writing stops after 3 bytes, far less than the text, so the
    // new file cannot be completed.
    platform::filefaults::Scope faults;
    platform::filefaults::FailWriteAfter(dir, 3);
    boxes.answerNext(Ok);
    AnswerSaveDialog(dir + "salida.txt", 1);
    form->FileSaveAs();
    EXPECT_FALSE(form->SaveSucceeded());
    EXPECT_EQ(Titles(), std::vector<std::string>{"Error!"});
    EXPECT_EQ(tometest::readFile(QString::fromStdString(dir + "salida.txt")), before);
}

TEST_F(MainFormFileTest, FormatsWithoutAWriterHereAreReportedNotSaved)
{
    const std::string file = dir + "rtf.nxh";
    WriteBook(file, {"uno"});
    form->OpenFileByExtension(file, false);
    boxes.answerNext(Ok);
    // Filter 2 with an .htm name asks for an export, but no export dialog is registered in this
    // test. The window must warn, keep the book's name and write no file.
    AnswerSaveDialog(dir + "pagina.htm", 2);
    form->FileSaveAs();
    EXPECT_FALSE(form->SaveSucceeded());
    EXPECT_EQ(Titles(), std::vector<std::string>{"Warning!"});
    EXPECT_EQ(form->CurrentFileName(), file);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "pagina.htm")));
}

// An HTML page exported from a book, opened with File > Abrir: the link
// dialog copies the page out of its book into a new page of the open book,
// or into the cover page of a new book.
TEST_F(MainFormFileTest, AnExportedPageIsCopiedFromItsBookIntoTheOpenBookOrANewOne)
{
    TRealDialogs dialogs;
    std::vector<int32_t> pages;
    authtest::WriteBook(QString::fromStdString(dir + "origen.nxh"), {"uno", "dos copiada"}, &pages);
    const std::string html = dir + "exportada.htm";
    tometest::writeFile(QString::fromStdString(html),
                        QByteArray("<html><head>\n<!-- pagVorta=\"") + QByteArray::number(pages[1]) +
                            ";origen.nxh\" -->\n</head><body>dos copiada</body></html>\n");
    const std::string open = dir + "abierto.nxh";
    WriteBook(open, {"abierto"});
    form->OpenFileByExtension(open, false);

    auto openThroughTheMenu = [&](int choice) {
        // choice - 3 turns the choice number used by the test into a row of the radio group: 6 is
        // row 3 and 5 is row 2.
        TFScegliApriHtml::SetRunner([choice](TFScegliApriHtml& d) {
            d.RGaeh->SetItemIndex(choice - 3);
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            return d.result();
        });
        SetFileDialogRunner([html](const TFileDialogRequest&) {
            TFileDialogAnswer a;
            a.ok = true;
            a.fileName = html;
            a.filterIndex = 3;
            return a;
        });
        // Shared with the handler, which is held elsewhere and might run after this function has
        // left; a local pair would be gone by then. The -1 remains if the dialog does not appear.
        auto seen = std::make_shared<std::pair<int, std::string>>(-1, std::string());
        // The second function is the condition for acting: the handler waits until OK is enabled,
        // since a click on a disabled button does nothing.
        WhenShown<TFCollega>(
            [seen](TFCollega& d) {
                seen->first = d.Mode;
                seen->second = d.SourceBookFile;
                d.BOk->click();
            },
            [](TFCollega& d) { return d.BOk->isEnabled(); });
        form->Item("FileOpenItem")->trigger();
        TFScegliApriHtml::SetRunner(nullptr);
        SetFileDialogRunner(nullptr);
        return *seen;
    };

    // "insertar copia de la página en el hipertexto corriente": a new page
    // of the open book, kept when the book is saved.
    auto seen = openThroughTheMenu(6);
    EXPECT_EQ(seen.first, 10);
    EXPECT_EQ(seen.second, dir + "origen.nxh");
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    EXPECT_EQ(form->CurrentFileName(), open);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text.substr(0, 11), "dos copiada");
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded()) << Texts();
    const std::string saved = PagesOf(open);
    EXPECT_NE(saved.find("abierto"), std::string::npos) << saved;
    EXPECT_NE(saved.find("dos copiada"), std::string::npos) << saved;
    // The page that was there and the copied one; a third would mean that something was imported
    // besides.
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 2);

    // "abrir un hipertexto nuevo con la página copiado como la primera
    // página": the cover page of a new untitled book, marked changed.
    seen = openThroughTheMenu(5);
    EXPECT_EQ(seen.first, 10);
    EXPECT_EQ(form->CurrentFileName(), kUntitled);
    // One live page: the copy became the cover itself and was not added behind an empty one.
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 1);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text.substr(0, 11), "dos copiada");
    EXPECT_TRUE(form->IsModified());
    EXPECT_FALSE(form->Editor()->ReadOnly());
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
}

// A dropped page exported from a book at hand is copied from that book at
// the caret; nothing is imported.
TEST_F(MainFormFileTest, ADroppedExportedPageIsCopiedFromItsBook)
{
    TRealDialogs dialogs;
    std::vector<int32_t> pages;
    authtest::WriteBook(QString::fromStdString(dir + "origen.nxh"), {"uno", "dos copiada"}, &pages);
    const std::string html = dir + "soltada.htm";
    // The HTML body says "importada" while the page in the book says "dos copiada". The text that
    // arrives tells whether the book or the HTML was read.
    tometest::writeFile(QString::fromStdString(html),
                        QByteArray("<html><head>\n<!-- pagVorta=\"") + QByteArray::number(pages[1]) +
                            ";origen.nxh\" -->\n</head><body>importada</body></html>\n");
    const std::string open = dir + "abierto.nxh";
    WriteBook(open, {"abierto"});
    form->OpenFileByExtension(open, false);
    ASSERT_NE(MainBox(), nullptr);
    // The copy goes in at the caret, so the text box has the focus before the drop.
    MainBox()->setFocus();
    bool shown = false;
    WhenShown<TFCollega>(
        [&shown](TFCollega& d) {
            shown = d.Mode == 10;
            d.BOk->click();
        },
        [](TFCollega& d) { return d.BOk->isEnabled(); });
    DropFiles(MainBox(), {html});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 1) << "nothing imported";
    const std::string text = authtest::Texts(MainBox());
    EXPECT_NE(text.find("dos copiada"), std::string::npos) << text;
    EXPECT_NE(text.find("abierto"), std::string::npos) << text;
    EXPECT_EQ(text.find("importada"), std::string::npos) << text;
}

// A picture file dropped on the text: the picture dialog on that file,
// then the new picture's properties; the picture sits inline at the caret
// and is saved with the book.
TEST_F(MainFormFileTest, ADroppedPictureIsPlacedThroughThePictureDialogs)
{
    TRealDialogs dialogs;
    const std::string open = dir + "abierto.nxh";
    WriteBook(open, {"abierto"});
    form->OpenFileByExtension(open, false);
    const std::string picture = dir + "foto.jpg";
    // A real picture is written, 40 pixels wide; the same 40 must turn up as the width stored in
    // the picture's record.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "JPG"));
    ASSERT_NE(MainBox(), nullptr);
    MainBox()->setFocus();
    QCoreApplication::processEvents();

    int chooserMode = -1;
    std::string startFile;
    bool properties = false;
    // Both handlers are armed before the drop, because the properties dialog follows the chooser
    // within the same drop event.
    WhenShown<TFimmagini>(
        [&](TFimmagini& d) {
            chooserMode = d.Mode;
            startFile = d.StartFile;
            d.BOk->click();
        },
        [](TFimmagini& d) { return d.BOk->isEnabled(); });
    WhenShown<TFPropImm>([&](TFPropImm& d) {
        properties = true;
        d.BOk->click();
    });
    DropFiles(MainBox(), {picture});
    EXPECT_EQ(chooserMode, 3);
    EXPECT_EQ(startFile, picture);
    EXPECT_TRUE(properties);
    EXPECT_TRUE(boxes.shown().empty()) << Texts();

    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded()) << Texts();
    // The saved file is read into another set, which shows that the picture and the reference to
    // it both reached the disk.
    TNXHset book;
    ASSERT_TRUE(book.SetNXHFileName(open));
    TNXHoggetto* placed = nullptr;
    // Pictures are listed under their own type number, apart from the pages, which are type 0.
    // Free slots are skipped.
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::immagineNew)); ++i)
        if (TNXHoggetto* o = book.FindObject(T(TOggettiHel::immagineNew), i); o && !o->IsFree())
            placed = o;
    ASSERT_NE(placed, nullptr);
    // Not floating means that the picture stands in the text, so the page must hold its reference;
    // that is checked below.
    EXPECT_FALSE(placed->IsFloating());
    EXPECT_EQ(placed->Rec().Get(RecPicture::Width), 40);
    const std::string pages = PagesOf(open);
    EXPECT_NE(pages.find(authtest::MarkOf(*placed)), std::string::npos) << pages;
    EXPECT_NE(pages.find("abierto"), std::string::npos) << pages;
}

// Save As with the other formats and an HTML, RTF or Word name opens the
// export dialog on that name; a changed book is saved first when the user
// agrees, and without it nothing is exported.
TEST_F(MainFormFileTest, SaveAsInAnotherFormatOpensTheExportDialogOnThatName)
{
    TRealDialogs dialogs;
    const std::string file = dir + "libro.nxh";
    WriteBook(file, {"uno"});
    for (const char* name : {"pagina.htm", "pagina.rtf", "pagina.doc"}) {
        SCOPED_TRACE(name);
        form->OpenFileByExtension(file, false);
        std::string given;
        WhenShown<TFexp>([&given](TFexp& d) {
            given = d.property("Eprinc").toString().toStdString();
            d.BAnnulla->click();
        });
        // The second filter leads to the export dialog, which gets the name without its folder.
        AnswerSaveDialog(dir + name, 2);
        form->Item("FileSaveAsItem")->trigger();
        EXPECT_EQ(given, name) << "the dialog takes the name and the format it belongs to";
        EXPECT_TRUE(boxes.shown().empty()) << Texts();
        EXPECT_EQ(form->CurrentFileName(), file);
    }

    // Changed: "Hay que guardar el archivo localmente primero."; no.
    TypeOverFirstParagraph(MainBox(), "<Z S0 >cambiado" + kZero);
    // This flag and its handler serve both rounds. After No the dialog is not opened and the
    // handler keeps waiting, so the Yes round arms nothing new and sets exported through it.
    bool exported = false;
    WhenShown<TFexp>([&exported](TFexp& d) {
        exported = true;
        d.BAnnulla->click();
    });
    boxes.answerNext(No);
    AnswerSaveDialog(dir + "pagina.htm", 2);
    form->Item("FileSaveAsItem")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u) << Texts();
    EXPECT_EQ(boxes.shown()[0].text, "Hay que guardar el archivo localmente primero.");
    EXPECT_FALSE(exported);
    QCoreApplication::processEvents();
    // Yes: the book is saved, then exported.
    boxes.clearShown();
    boxes.answerNext(Yes);
    AnswerSaveDialog(dir + "pagina.htm", 2);
    form->Item("FileSaveAsItem")->trigger();
    EXPECT_TRUE(exported);
    // The edit is in the book file although the export itself was cancelled: the save comes first
    // and is not taken back.
    EXPECT_NE(PagesOf(file).find("cambiado"), std::string::npos);
}

TEST_F(MainFormFileTest, AViewInItsErrorStateSavesAnEmergencyBookBesideTheFile)
{
    const std::string file = dir + "roto.nxh";
    WriteBook(file, {"uno", "dos"});
    const QByteArray before = tometest::readFile(QString::fromStdString(file));
    form->OpenFileByExtension(file, false);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >salvado" + kZero);
    // A page that breaks while it is built latches the view's error state.
    form->Editor()->OnPageChanged = [](QObject*) { throw std::runtime_error("roto"); };
    boxes.answerNext(Ok);
    // The throwing handler runs during this change of page. The exception does not come out here:
    // the view shows a box, answered by the Ok above, and sets its latch.
    form->Editor()->SetMainPageNumber(1);
    ASSERT_TRUE(form->Editor()->ErrorLatch());
    boxes.clearShown();

    boxes.answerNext(Ok);
    form->FileSave();
    // The mark goes between the book's name and its extension, so roto.nxh is left beside the copy
    // untouched.
    const std::string emergency = dir + "roto-(EmergencySaving).nxh";
    EXPECT_TRUE(form->SaveSucceeded());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error desconocido. Archivo guardado como: " + emergency +
                                         ". ¡Por favor salga del programa y vuelva a lanzar Windows!");
    EXPECT_EQ(tometest::readFile(QString::fromStdString(file)), before);
    const std::string pages = PagesOf(emergency);
    EXPECT_NE(pages.find("salvado"), std::string::npos) << pages;
    EXPECT_NE(pages.find("dos"), std::string::npos) << pages;
}

TEST_F(MainFormFileTest, ABookOpenedOrMadeAfterTheTemporaryDisplayStoresItsEdits)
{
    // A link shown in a target frame switched the temporary display on;
    // the next book, opened or new, is edited and saved as usual.
    const std::string first = dir + "primero.nxh";
    const std::string second = dir + "segundo.nxh";
    WriteBook(first, {"uno"});
    WriteBook(second, {"dos"});
    // The same checks for both ways to a fresh book: opening the second file, then starting a new
    // one.
    for (const bool viaNew : {false, true}) {
        SCOPED_TRACE(viaNew ? "new book" : "opened book");
        form->OpenFileByExtension(first, false);
        form->Editor()->SetTmpFrameSetMode(true);
        ASSERT_TRUE(form->Editor()->IsShowingTmpFrameSet());
        // The temporary display turns SaveOnExit off. If that carried over to the next book, its
        // edits would not be stored, so opening or making a book has to switch both back.
        ASSERT_FALSE(form->Editor()->SaveOnExit());

        if (viaNew)
            form->NewBook();
        else
            form->OpenFileByExtension(second, false);
        EXPECT_FALSE(form->Editor()->IsShowingTmpFrameSet());
        EXPECT_TRUE(form->Editor()->SaveOnExit());
        EXPECT_FALSE(form->Editor()->ReadOnly());
        ASSERT_NE(MainBox(), nullptr);
        TypeOverFirstParagraph(MainBox(), "<Z S0 >guardado" + kZero);
        const std::string target = viaNew ? dir + "nuevo.nxh" : second;
        if (viaNew)
            AnswerSaveDialog(target);
        form->FileSave();
        EXPECT_TRUE(form->SaveSucceeded()) << Texts();
        const std::string pages = PagesOf(target);
        EXPECT_NE(pages.find("guardado"), std::string::npos) << pages;
        WriteBook(second, {"dos"});
    }
}

TEST_F(MainFormFileTest, AViewInItsErrorStateKeepsItsBookUntilSavedAndClosed)
{
    const std::string file = dir + "roto.nxh";
    const std::string other = dir + "otro.nxh";
    WriteBook(file, {"uno", "dos"});
    WriteBook(other, {"otro"});
    form->OpenFileByExtension(file, false);
    form->Editor()->OnPageChanged = [](QObject*) { throw std::runtime_error("roto"); };
    boxes.answerNext(Ok);
    form->Editor()->SetMainPageNumber(1);
    ASSERT_TRUE(form->Editor()->ErrorLatch());
    // The latch stays set without the handler. It is removed so that a box in the loop below comes
    // from the refusal and not from another exception.
    form->Editor()->OnPageChanged = nullptr;
    const std::string caption = Caption();
    ASSERT_NE(MainBox(), nullptr);
    const std::string shown = MainBox()->Model().Paragraph(0).text;

    // Opening, dropping or making a book is refused: only saving and
    // leaving are safe; the book and the title stay.
    const std::function<void()> replacements[] = {
        [&] { form->OpenFileByExtension(other, false); },
        [&] { form->OpenBook(other, false); },
        [&] { form->NewBook(); },
        [&] { form->OpenFileByExtension(dir + "nota.txt", false); },
    };
    tometest::writeFile(QString::fromStdString(dir + "nota.txt"), "nota");
    for (const auto& replace : replacements) {
        boxes.clearShown();
        // One answer for each attempt, whichever command is tried: the refusal shows a single box
        // and changes neither the book, the title nor the page.
        boxes.answerNext(Ok);
        replace();
        ASSERT_EQ(boxes.shown().size(), 1u) << Texts();
        EXPECT_EQ(boxes.shown()[0].text,
                  "Error desconocido. Será mejor guardar y salir. Talvez tenga que encender el equipo de nuevo.");
        EXPECT_EQ(form->mainNXHset().NXHFileName(), file);
        EXPECT_EQ(Caption(), caption);
        ASSERT_NE(MainBox(), nullptr);
        EXPECT_EQ(MainBox()->Model().Paragraph(0).text, shown);
        // Paints at once, so a view that cannot be drawn in this state would fail here.
        form->Editor()->repaint();
    }
}

// The HTML choice answered through its controls: what it showed, then the
// given choice pressed with OK (or Cancel).
struct THtmlChoiceAnswer {
    bool fromBook = false;    // the book choices were offered
    bool searchShown = false; // "Buscar..." shown
    std::string label;
    std::string sourceBook;
};

TEST_F(MainFormFileTest, AnExportedPageOpensItsOwnBookAtThatPage)
{
    std::vector<int32_t> pages;
    const std::string book = authtest::WriteBook(QString::fromStdString(dir + "libro.nxh"), {"uno", "dos"}, &pages);
    const std::string html = dir + "pagina.htm";
    tometest::writeFile(QString::fromStdString(html),
                        QByteArray("<html><head>\n<!-- pagVorta=\"") + QByteArray::number(pages[1]) +
                            ";libro.nxh\" -->\n</head><body>dos</body></html>\n");
    THtmlChoiceAnswer seen;
    int pick = 0;
    TFScegliApriHtml::SetRunner([&](TFScegliApriHtml& d) {
        // isHidden asks for the widget's own state, so the answer does not depend on whether the
        // dialog itself is on the screen when the runner gets it.
        seen.fromBook = !d.RGaeh->isHidden() && d.RGkind->isHidden();
        seen.searchShown = !d.BCerca->isHidden();
        seen.label = d.Label1->text().toStdString();
        seen.sourceBook = d.SourceBook;
        d.RGaeh->SetItemIndex(pick);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        return d.result();
    });

    // "editar esta página en su propio hipertexto": the book, at that page.
    form->OpenFileByExtension(html, false);
    TFScegliApriHtml::SetRunner(nullptr);
    EXPECT_TRUE(seen.fromBook);
    EXPECT_FALSE(seen.searchShown);
    EXPECT_EQ(seen.sourceBook, book);
    EXPECT_EQ(seen.label, "Esta página HTML viene del hipertexto  \"" + book +
                              "\": Tomescribe utilizará la página en su formato nativo, o sea, se formará la página del "
                              "hipertexto.");
    EXPECT_EQ(form->CurrentFileName(), book);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "dos");
    EXPECT_FALSE(form->Editor()->ReadOnly());
    // Opening a book through its exported page marks it as changed, which is why the flag is
    // cleared before the next opening; otherwise the window would ask whether to save.
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(boxes.shown().empty()) << Texts();

    // "abrir una copia del hipertexto": the book as a template, untitled.
    form->SetModified(false);
    pick = 1;
    TFScegliApriHtml::SetRunner([&](TFScegliApriHtml& d) {
        d.RGaeh->SetItemIndex(pick);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        return d.result();
    });
    form->OpenFileByExtension(html, false);
    TFScegliApriHtml::SetRunner(nullptr);
    EXPECT_EQ(form->CurrentFileName(), kUntitled);
    EXPECT_NE(PagesOf(book).find("dos"), std::string::npos) << "the book file itself is untouched";
    ASSERT_NE(MainBox(), nullptr);
    // The copy opens on its first page, "uno", and not on the exported page "dos" as above.
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "uno");
    EXPECT_TRUE(form->IsModified());
}

// "abrir una copia del hipertexto" goes through the new book dialog, which
// opens on the page's book at the page; what it answers is opened.
TEST_F(MainFormFileTest, ACopyOfAnExportedPagesBookIsChosenInTheNewBookDialog)
{
    std::vector<int32_t> pages;
    const std::string book = authtest::WriteBook(QString::fromStdString(dir + "origen.nxh"), {"uno", "dos"}, &pages);
    const std::string other = dir + "otro.nxh";
    WriteBook(other, {"otro libro"});
    const std::string html = dir + "exportada.htm";
    tometest::writeFile(QString::fromStdString(html),
                        QByteArray("<html><head>\n<!-- pagVorta=\"") + QByteArray::number(pages[1]) +
                            ";origen.nxh\" -->\n</head><body>dos</body></html>\n");
    TFScegliApriHtml::SetRunner([](TFScegliApriHtml& d) {
        d.RGaeh->SetItemIndex(1);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        return d.result();
    });
    // answer is what the dialog leaves in FileName: a path gives an untitled copy of that book, an
    // empty name gives a blank book. firstLine is the beginning of the page then shown.
    const struct {
        const char* what;
        int result;
        std::string answer; // the dialog's FileName after it
        std::string firstLine;
    } cases[] = {
        {"the page's book", QDialog::Accepted, book, "uno"},
        {"another book", QDialog::Accepted, other, "otro libro"},
        {"a blank book", QDialog::Accepted, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew in each turn, so that the list of shown dialogs starts empty and the count of
        // one holds every time.
        authtest::TFakeDialogs fakes;
        fakes.Add("TFNewHyp", [&c](QDialog& d) {
            d.setProperty("FileName", QString::fromStdString(c.answer));
            return c.result;
        });
        form->OpenFileByExtension(other, false);
        form->OpenFileByExtension(html, false);
        ASSERT_EQ(authtest::ShownDialogs().size(), 1u);
        // Given returns what the window passed to the dialog: the exported page's book as the
        // proposal and its page for the preview.
        EXPECT_EQ(authtest::ShownDialogs()[0].Given("FileName").toString().toStdString(), book);
        EXPECT_EQ(authtest::ShownDialogs()[0].Given("PreviewPage").toInt(), pages[1]);
        EXPECT_EQ(form->CurrentFileName(), kUntitled);
        ASSERT_NE(MainBox(), nullptr);
        EXPECT_EQ(MainBox()->Model().Paragraph(0).text.substr(0, c.firstLine.size()), c.firstLine);
        // An empty firstLine would match any text above, so the blank book is recognised by its
        // single page.
        if (c.firstLine.empty()) {
            EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 1);
        }
    }
    // Left without OK: the open book stays.
    authtest::TFakeDialogs fakes;
    fakes.Add("TFNewHyp", [](QDialog&) { return QDialog::Rejected; });
    form->OpenFileByExtension(other, false);
    form->OpenFileByExtension(html, false);
    TFScegliApriHtml::SetRunner(nullptr);
    EXPECT_EQ(form->CurrentFileName(), other);
    EXPECT_FALSE(form->IsModified());
}

TEST_F(MainFormFileTest, APlainHtmlPageIsImportedIntoTheBookOrANewOne)
{
    const std::string book = dir + "abierto.nxh";
    WriteBook(book, {"abierto"});
    form->OpenFileByExtension(book, false);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >sin guardar" + kZero);
    const std::string html = dir + "llana.html";
    // A page without a pagVorta comment, so it has no book of its own. Its link names a second
    // file, which matters for the choice that takes linked pages along.
    tometest::writeFile(QString::fromStdString(html),
                        "<html><head><title>Llana</title></head><body>hola <a href=\"otra.html\">otra</a></body></html>\n");
    tometest::writeFile(QString::fromStdString(dir + "otra.html"), "<p>segunda p\xC3\xA1gina");
    // Installs a runner for one row of RGkind: 0 imports into the open book, 1 makes a new book
    // from the page, 2 also brings the linked pages.
    auto answer = [&](int pick) {
        TFScegliApriHtml::SetRunner([pick](TFScegliApriHtml& d) {
            d.RGkind->SetItemIndex(pick);
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            return d.result();
        });
    };

    // "importar la página en el hipertexto actual": the open book keeps its
    // edit and gets the page, which is shown.
    answer(0);
    form->OpenFileByExtension(html, true);
    // No question about the unsaved edit: the import adds to the open book and replaces nothing.
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    EXPECT_EQ(form->CurrentFileName(), book);
    ASSERT_NE(MainBox(), nullptr);
    EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "hola otra ");
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 2);
    EXPECT_TRUE(form->IsModified());

    // A new book whose first page is the page; with its linked pages.
    for (int pick : {1, 2}) {
        SCOPED_TRACE(pick);
        answer(pick);
        boxes.clearShown();
        // A new book replaces the open one with its unsaved changes, so here the question does
        // come.
        boxes.answerNext(No); // the changes are not saved
        form->OpenFileByExtension(html, true);
        EXPECT_NE(form->CurrentFileName(), book);
        ASSERT_NE(MainBox(), nullptr);
        EXPECT_EQ(MainBox()->Model().Paragraph(0).text, "hola otra ");
        // The new book's own first page, and what was imported.
        EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), pick == 1 ? 2 : 3);
    }
    // The page link leads to the page read from the linked file.
    TNXHoggetto* first = nullptr;
    TNXHoggetto* second = nullptr;
    for (int i = 0; i < form->mainNXHset().ObjectCount(0); ++i)
        if (TNXHoggetto* p = form->mainNXHset().FindObject(0, i); p && !p->IsFree()) {
            // The pages are told apart by their text, since their index numbers depend on the
            // import. The book searched is the one from the last turn, with the linked page.
            const std::string text = p->ReadDataBytes();
            if (text.find("hola") != std::string::npos)
                first = p;
            else if (text.find("segunda") != std::string::npos)
                second = p;
        }
    ASSERT_TRUE(first && second);
    const std::string markup = first->ReadDataBytes();
    uint32_t id = 0;
    // Takes the first reference in the page, which has to be its link, and resolves the id in it;
    // the result must be the page made from otra.html.
    ASSERT_TRUE(ReadMarkupReference(markup, markup.find("<$"), id));
    EXPECT_EQ(form->mainNXHset().FindObjectById(static_cast<int32_t>(id)), second);
    TFScegliApriHtml::SetRunner(nullptr);

    // Cancel does nothing at all.
    const int pages = form->mainNXHset().LiveObjectCount(0);
    TFScegliApriHtml::SetRunner([](TFScegliApriHtml& d) {
        QTest::mouseClick(d.Button2, Qt::LeftButton);
        return d.result();
    });
    boxes.clearShown();
    form->OpenFileByExtension(html, true);
    TFScegliApriHtml::SetRunner(nullptr);
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), pages);
}

TEST_F(MainFormFileTest, AnExportedPageWhoseBookIsMissingAsksBeforeImporting)
{
    const std::string html = dir + "huerfana.htm";
    tometest::writeFile(QString::fromStdString(html), "<!-- pagVorta=\"3;perdido.nxh\" -->\n<html></html>\n");
    THtmlChoiceAnswer seen;
    int clicks = 0;
    TFScegliApriHtml::SetRunner([&](TFScegliApriHtml& d) {
        seen.searchShown = !d.BCerca->isHidden();
        seen.label = d.Label1->text().toStdString();
        d.RGaeh->SetItemIndex(0);
        // No: the dialog stays open for the search; Yes: the page is imported.
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        // The first click brings the question, answered No, and leaves the dialog open without
        // acceptance; the second brings it again, answered Yes. An acceptance at the first click
        // would leave the count at 1.
        ++clicks;
        if (d.result() != QDialog::Accepted) {
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            ++clicks;
        }
        return d.result();
    });
    boxes.answerNext({No, Yes});
    form->OpenFileByExtension(html, false);
    TFScegliApriHtml::SetRunner(nullptr);
    EXPECT_TRUE(seen.searchShown);
    EXPECT_EQ(seen.label, "Esta página HTML viene del hipertexto \"" + dir + "perdido.nxh" +
                              "\". Tomescribe no la encuentra. Oprima Search (Búsqueda). Si no realiza la búsqueda, "
                              "el HTML se editará, y se perderá el formato de la página.");
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(boxes.shown().size(), 2u) << Texts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("El Tomescribe hipertexto que pertenece a la página seleccionada no se "
                                          "encontró.",
                                          0),
              0u);
    // Without its book the page is imported as a plain page.
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 2);
}

TEST_F(MainFormFileTest, TemplateAndExampleFoldersAskUnlessSavingATemplate)
{
    form->NewBook();
    const std::string templates = program + "HypTemplates/";
    QDir().mkpath(QString::fromStdString(templates));

    // Saving as a template proposes a name of its own and does not ask.
    AnswerSaveDialog(templates + "modelo.nxh");
    form->Salvacomemodello1Click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].initialDir, templates);
    // The book is still untitled; a number is put behind its name and the extension added, in the
    // template folder.
    EXPECT_EQ(requests[0].fileName, std::string(kUntitled) + "1.nxh");
    EXPECT_TRUE(form->SaveSucceeded());
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(templates + "modelo.nxh")));

    // A plain Save As there asks; Cancel saves nothing.
    boxes.answerNext(Cancel);
    // Same folder, other command: as the save was not asked for as a template, the window wants a
    // confirmation, and Cancel ends the command without a file.
    AnswerSaveDialog(templates + "otro.nxh");
    form->FileSaveAs();
    EXPECT_FALSE(form->SaveSucceeded());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(templates + "otro.nxh")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "¿Está seguro que quiere guardar este archivo como patrón?Elija NO para cambiar el path.");

    // The examples folder: No leads to Save As, where the user picks
    // another place.
    boxes.clearShown();
    requests.clear();
    const std::string examples = program + "es_nxh/";
    int asked = 0;
    // Answers by turn: the first dialog gets a name in the examples folder, a second one a name
    // outside it. So No at the question must lead to a second dialog, not end the command.
    SetFileDialogRunner([&](const TFileDialogRequest& r) {
        requests.push_back(r);
        TFileDialogAnswer a;
        a.ok = true;
        a.fileName = ++asked == 1 ? examples + "demo.nxh" : dir + "fuera.nxh";
        return a;
    });
    boxes.answerNext(No);
    form->FileSaveAs();
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(examples + "demo.nxh")));
    EXPECT_EQ(form->CurrentFileName(), dir + "fuera.nxh");
    EXPECT_TRUE(form->SaveSucceeded());
}

TEST_F(MainFormFileTest, TheExportPrefixIsSetOnceAtTheFirstSaveAs)
{
    form->NewBook();
    AnswerSaveDialog(dir + "Un nombre muy largo de libro.nxh");
    boxes.answerNext(platform::msgresult::Ok); // saved as "Un_nombre_muy_largo_de_libro.nxh"
    form->FileSaveAs();
    // Made from the file name in lower case, "_" for each blank, cut after 16 characters: "Un
    // nombre muy largo de libro" gives "un_nombre_muy_la".
    EXPECT_EQ(form->mainNXHset().GetExpPrefix(), "un_nombre_muy_la");
    AnswerSaveDialog(dir + "corto.nxh");
    form->FileSaveAs();
    // Unchanged although the book is now called corto.nxh: a prefix once set is kept.
    EXPECT_EQ(form->mainNXHset().GetExpPrefix(), "un_nombre_muy_la");
}

// A name with letters beyond ASCII gives the prefix that the book would
// take from it itself: ASCII letters and digits, every other letter "_",
// the same bytes in any character set the exported pages declare.
TEST_F(MainFormFileTest, TheExportPrefixOfANameBeyondAsciiIsAsciiAsTheBooksOwn)
{
    // One "_" stands for a letter, not for a byte: the n with tilde takes two bytes in UTF-8, the
    // Chinese letters three each. In the last name the accented letter and the blank give one
    // each, hence two in a row.
    const std::pair<const char*, const char*> cases[] = {
        {"ni\xC3\xB1o.nxh", "ni_o"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.nxh", "____"},     // Hebrew
        {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB9\xA6.nxh", "___"}, // Chinese
        {"Caf\xC3\xA9 2.nxh", "caf__2"},
    };
    for (const auto& [name, prefix] : cases) {
        form->NewBook();
        // A new book starts without a prefix; otherwise the one from the previous turn would be
        // kept and the name not used.
        ASSERT_TRUE(form->mainNXHset().GetExpPrefix().empty());
        AnswerSaveDialog(dir + name);
        // The box about the changed name comes only if the name has a blank, so an answer is
        // queued for that case alone; letters beyond ASCII need no such notice.
        if (std::string(name).find(' ') != std::string::npos)
            boxes.answerNext(platform::msgresult::Ok); // saved with "_" for the blank
        form->FileSaveAs();
        EXPECT_EQ(form->mainNXHset().GetExpPrefix(), prefix) << name;
    }
}

TEST_F(MainFormFileTest, TheRecentMenuFollowsTheListAndAFailedLoadLeavesIt)
{
    std::vector<std::string> files;
    // Six books for a list that holds five: opening r5 pushes r0 out, so r1 is the oldest left.
    for (int i = 0; i < 6; ++i) {
        files.push_back(dir + "r" + std::to_string(i) + ".nxh");
        WriteBook(files.back(), {"p"});
        form->OpenFileByExtension(files.back(), false);
    }
    ASSERT_EQ(form->RecentFiles().size(), 5u);
    EXPECT_EQ(form->RecentFiles().front(), files[1]);
    // The recent items stand last in the File menu, oldest first.
    QStringList captions;
    for (QAction* a : form->Menu("FileMenu")->actions())
        captions << a->text();
    ASSERT_GE(captions.size(), 5);
    // Row i of the last five entries belongs to files[i + 1], since files[0] has left the list:
    // the first row is r1 and the last r5.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(captions[captions.size() - 5 + i].toStdString(), files[size_t(i) + 1]);
    EXPECT_TRUE(form->Item("Nrecent")->isVisible());

    // A listed book that no longer loads goes from the list.
    QFile::remove(QString::fromStdString(files[3]));
    // The file exists but is no book, so the load fails on its content rather than on a missing
    // file.
    tometest::writeFile(QString::fromStdString(files[3]), "esto no es un libro");
    boxes.answerNext({Ok, Ok, Ok});
    form->OpenFileByExtension(files[3], false);
    const std::vector<std::string> left = form->RecentFiles();
    EXPECT_EQ(left.size(), 4u);
    EXPECT_EQ(std::count(left.begin(), left.end(), files[3]), 0);
}

TEST_F(MainFormFileTest, ABackupIsRestoredToANewBookAndNeverOverAnExistingOne)
{
    const std::string book = dir + "copia.nxh";
    WriteBook(book, {"respaldo"});
    const std::string bak = dir + "copia.bak";
    QFile::copy(QString::fromStdString(book), QString::fromStdString(bak));

    form->OpenFileByExtension(bak, false);
    const std::string opened = form->CurrentFileName();
    // Only the beginning is compared, because the name goes on with a part made from the time.
    EXPECT_NE(opened.find(dir + "copia-restored-backup"), std::string::npos) << opened;
    EXPECT_EQ(LowerExtension(opened), ".nxh");
    EXPECT_NE(PagesOf(opened).find("respaldo"), std::string::npos);

    // With the copy's name taken, nothing older is opened.
    form->NewBook();
    const QDateTime now = QDateTime::currentDateTime();
    // The name depends on the time of opening. Taking the names for now and for 30 seconds later
    // covers the clock moving on between this line and the call below.
    for (int s : {0, 30})
        tometest::writeFile(QString::fromStdString(RestoredBackupName(bak, now.addSecs(s))), "viejo");
    boxes.answerNext(Ok);
    form->OpenFileByExtension(bak, false);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Error!"});
    EXPECT_EQ(form->CurrentFileName(), kUntitled);
}

TEST_F(MainFormFileTest, AnFtpConfigurationFileIsImportedAndKeptUnlessTheUserAgrees)
{
    form->NewBook();
    // After the configurations the window writes at its first run.
    const int before = std::stoi(ReadSetting("ftpnet", "numConfTot"));
    // The configurations are numbered from 0, so the present count is the number the next one
    // gets.
    const std::string section = "ftpnet\\" + std::to_string(before);
    const std::string ftpc = dir + "sitio.ftpc";
    tometest::writeFile(QString::fromStdString(ftpc), "[ftp settings]\r\nftpserver=ftp.x.org\r\nlabel=X\r\n");
    // Ok to the notice that the configuration was added, No to the question whether the file may
    // be deleted.
    boxes.answerNext({Ok, No});
    form->OpenFileByExtension(ftpc, false);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Se ha agregado la configuración FTP \"X\"");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(ftpc)));
    EXPECT_EQ(ReadSetting(section, "server"), "ftp.x.org");

    boxes.answerNext({Ok, Yes});
    form->OpenFileByExtension(ftpc, false);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ftpc)));
    // Two more than at the start: the second import of the same file adds another entry and does
    // not replace the first.
    EXPECT_EQ(ReadSetting("ftpnet", "numConfTot"), std::to_string(before + 2));
}

TEST_F(MainFormFileTest, OtherFilesAreNeverStartedWithoutConsentAndProgramsNever)
{
    form->NewBook();
    const std::string program = dir + "instalar.sh";
    tometest::writeFile(QString::fromStdString(program), "#!/bin/sh\n");
    boxes.answerNext(Ok);
    form->OpenFileByExtension(program, false);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Warning!"});

    boxes.clearShown();
    const std::string sheet = dir + "hoja.ods";
    tometest::writeFile(QString::fromStdString(sheet), "x");
    boxes.answerNext(No);
    form->OpenFileByExtension(sheet, false);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The document is treated differently from the script: its icon shows that a question was
    // asked, and No ends it.
    EXPECT_EQ(boxes.shown()[0].icon, platform::MessageIcon::Question);

    // Pictures only give the focus back.
    boxes.clearShown();
    form->OpenFileByExtension(dir + "foto.jpg", false);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(form->CurrentFileName(), kUntitled);
}

TEST_F(MainFormFileTest, DroppedFilesDecideByTheFirstAndKeepTheirWholePath)
{
    // Five nested folders make the path longer than 260 characters, the classic Windows limit, at
    // which a fixed buffer would cut it.
    const std::string deep = dir + std::string(40, 'a') + "/" + std::string(40, 'b') + "/" +
                             std::string(40, 'c') + "/" + std::string(40, 'd') + "/" + std::string(60, 'e') +
                             "/libro.nxh";
    ASSERT_GT(deep.size(), 260u);
    WriteBook(deep, {"profundo"});
    // The book comes first and decides; the text file after it is ignored and does not even have
    // to exist.
    form->EditorDropFile(nullptr, {deep, "/x/otro.txt"}, nullptr);
    EXPECT_EQ(form->CurrentFileName(), deep);

    // A dropped text file becomes a page of the open book.
    const std::string text = dir + "suelto.txt";
    tometest::writeFile(QString::fromStdString(text), "caido\r\n");
    const int before = form->mainNXHset().LiveObjectCount(0);
    form->EditorDropFile(nullptr, {text}, nullptr);
    // The live count grows by one while the file name stays: the text was added to the open book
    // and did not replace it.
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), before + 1);
    EXPECT_EQ(form->CurrentFileName(), deep);

    // Media and pictures with no dialogs here change nothing.
    form->EditorDropFile(nullptr, {"/x/v.avi", "/x/f.gif"}, nullptr);
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), before + 1);
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
}

TEST_F(MainFormFileTest, FilesDroppedOnThePageReachTheMainWindow)
{
    const std::string book = dir + "abierto.nxh";
    WriteBook(book, {"uno", "dos"});
    form->OpenFileByExtension(book, false);
    TNXHbox* box = MainBox();
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->ReadOnly());

    // A text file dropped on the page's text becomes a page of the book.
    const std::string text = dir + "soltado.txt";
    tometest::writeFile(QString::fromStdString(text), "caido\r\n");
    const int before = form->mainNXHset().LiveObjectCount(0);
    // The events are sent here one by one instead of through DropFiles, because the test also
    // checks that the enter event was accepted.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(text))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), before + 1);
    EXPECT_EQ(form->CurrentFileName(), book);
}

} // namespace

} // namespace mainFormFileTest
