// The page commands of the authoring window: the page box and the page
// steps over deleted slots, header removal, copying a selection to a page
// template and saving a frame layout.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/uFileDialogs.h"
#include "authoring/uPageCommands.h"
#include "book/uNXHrecord.h"
#include "dialogs/uDialogHost.h"
#include "foundation/KoSpin.h"
#include "pageview/uNXHframeTree.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QTest>

#include <set>

namespace pageCommandsTest {

using authtest::S;

class PageCommandsTest : public ::testing::Test, protected authtest::TBookWindow {
protected:
    PageCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        dir = S(env.dir) + "/";
    }
    // The runner is set for the whole program and the tests' lambdas refer to their local
    // variables, so it is taken out before a later call could reach variables that are gone.
    ~PageCommandsTest() override { SetFileDialogRunner(nullptr); }

    // A book of ten pages "p0".."p9"; slots 2, 3, 4, 7 and 9 are deleted in
    // the window's book after it opened.
    void OpenTenPages()
    {
        // The text of each page carries its slot number, \"p0\" in slot 0 up to \"p9\" in slot 9.
        std::vector<std::string> texts;
        for (int i = 0; i < 10; ++i)
            texts.push_back("p" + std::to_string(i));
        StartWindow(authtest::WriteBook(QString::fromStdString(dir + "diez.nxh"), texts));
        Reopen();
        for (int i : {2, 3, 4, 7, 9})
            form->mainNXHset().FindObject(0, i)->Delete();
        // Deleting keeps the slots: the count stays 10 while the live pages are 0, 1, 5, 6 and 8.
        // The page steps below depend on these gaps, so the test stops here if they were closed
        // up.
        ASSERT_EQ(form->mainNXHset().ObjectCount(0), 10);
    }
    TKoSpinEdit* PageBox() { return form->findChild<TKoSpinEdit*>(QStringLiteral("PageNumber")); }
    // Red text is the box's sign that the number typed lies past the end of the book.
    bool BoxRed() { return PageBox()->palette().color(QPalette::Text) == QColor(Qt::red); }
    int32_t Shown() { return form->Editor()->MainPageNumber(); }
    void TypePage(const char* text)
    {
        // The text is set directly and then confirmed with the Return key, as an author would end
        // the entry.
        PageBox()->setText(QString::fromUtf8(text));
        QTest::keyClick(PageBox(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The texts of all message boxes shown so far, one to a line, for the failure messages.
    std::string Texts() const
    {
        std::string t;
        for (const auto& box : boxes.shown())
            t += box.text + "\n";
        return t;
    }

    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string dir;
};

TEST_F(PageCommandsTest, ThePageBoxAndThePageStepsSkipDeletedPagesAndStopAtTheEnds)
{
    OpenTenPages();
    ASSERT_NE(PageBox(), nullptr);
    EXPECT_EQ(PageBox()->text(), "0");

    // The rows run in order and each starts from the page the row before it left, so a row can't
    // be moved or taken out without working out the following ones again.
    struct TStep {
        const char* what;
        const char* typed; // typed into the box, or nil for a step
        int tag;
        int32_t page;
        bool red;
    } steps[] = {
        {"typed live page", "6", 0, 6, false},
        {"typed deleted, jump of -3 goes on to page 0", "3", 0, 0, false},
        {"typed deleted, jump of 2 goes on by 2", "2", 0, 6, false},
        {"typed text that is no number", "x", 0, 0, false},
        {"step back on page 0 stays", nullptr, -1, 0, false},
        {"step to a live page", nullptr, 1, 1, false},
        {"step over a deleted run", nullptr, 1, 5, false},
        {"and on", nullptr, 1, 6, false},
        {"over one deleted page", nullptr, 1, 8, false},
        {"back over it", nullptr, -1, 6, false},
    };
    // A typed number counts as a jump from the shown page, and a deleted target repeats the same
    // jump. From page 6, \"3\" is a jump of -3: slot 3 is deleted, so it goes on to 0. From page
    // 0, \"2\" is a jump of 2: slots 2 and 4 are deleted, so it ends on 6. The single steps work
    // alike with 1: from page 1 they pass 2, 3 and 4 and stop on 5.
    for (const TStep& s : steps) {
        // Pagina11 steps forward and Pagina12 steps back.
        if (s.typed)
            TypePage(s.typed);
        else
            form->Item(s.tag > 0 ? "Pagina11" : "Pagina12")->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(Shown(), s.page) << s.what;
        // The box has to show the page reached and not the number typed: after \"3\" it reads
        // \"0\".
        EXPECT_EQ(PageBox()->text().toStdString(), std::to_string(s.page)) << s.what;
        EXPECT_EQ(BoxRed(), s.red) << s.what;
    }

    // Past the end: the box turns red and the view shows a new page, which
    // takes a free slot of the book.
    const std::set<int32_t> before = {0, 1, 5, 6, 8};
    TypePage("25");
    EXPECT_TRUE(BoxRed());
    EXPECT_EQ(before.count(Shown()), 0u) << Shown();
    // The number typed was 25, but the box shows the slot the new page really got, and stays red
    // all the same.
    EXPECT_EQ(PageBox()->text().toStdString(), std::to_string(Shown()));
    // A number of a live page takes the red away again.
    TypePage("5");
    EXPECT_EQ(Shown(), 5);
    EXPECT_FALSE(BoxRed());
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
}

TEST_F(PageCommandsTest, TheDialogsCanCloseTheLinkExplorer)
{
    authtest::TFakeDialogs fakes;
    fakes.Add("TFricerca");
    OpenTenPages();
    DialogHost().CloseLinkExplorer(); // none open: nothing happens
    form->Item("Ricercheipertestualiecancellazioni1")->trigger();
    QDialog* explorer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<authtest::TFakeRegistryDialog*>(w); d && d->isVisible())
            explorer = d;
    ASSERT_TRUE(explorer);
    // The pointer is still used after this call, so closing has to hide the window and not destroy
    // it.
    DialogHost().CloseLinkExplorer();
    EXPECT_FALSE(explorer->isVisible());
    // Asked for again, the same window comes back.
    form->Item("Ricercheipertestualiecancellazioni1")->trigger();
    EXPECT_TRUE(explorer->isVisible());
}

TEST_F(PageCommandsTest, NoHeaderStoresMinusTwoReloadsThePageAndLeavesNoUndoStep)
{
    const QString file = QString::fromStdString(dir + "cabeza.nxh");
    {
        TNXHset book;
        book.NewBook();
        for (const char* text : {"portada", "texto", "cabeza"})
            book.NewObject(TOggettiHel::testoHtml)
                ->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + '\0'));
        // The header is stored as a page index: page 1, \"texto\", gets page 2, \"cabeza\", as its
        // header.
        book.FindObject(0, 1)->Rec().Set(RecPage::HeaderPage, 2);
        ASSERT_TRUE(SaveBook(book, S(file), 2, false));
    }
    StartWindow(S(file));
    Reopen(1);
    ASSERT_EQ(Shown(), 1);

    // The header jump first: the header page is shown.
    form->Item("VaiATestata1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), 2);
    // The jump left the header page on view. The next command works on the page shown, so page 1
    // has to be back first.
    form->Editor()->SetMainPageNumber(1);
    QCoreApplication::processEvents();

    // The count is taken after the page changes, just before the command, so that only the command
    // itself could alter it.
    const int steps = Steps();
    form->Item("Nessunaintestazione2")->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->mainNXHset().FindObject(0, 1)->Rec().Get(RecPage::HeaderPage), -2);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Shown(), 1);
    // The change leaves no undo step but still marks the book as modified, so that it is known to
    // need saving.
    EXPECT_TRUE(form->IsModified());

    // No header to jump to now: the page stays.
    form->Item("VaiATestata1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), 1);

    form->FileSave();
    ASSERT_TRUE(form->SaveSucceeded()) << Texts();
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(S(file)));
    // The value is read again from the file: -2 has to survive the save as it is and not turn into
    // a page number.
    EXPECT_EQ(saved.FindObject(0, 1)->Rec().Get(RecPage::HeaderPage), -2);
}

TEST_F(PageCommandsTest, CopyToTemplateWritesAOnePageBookWithTheSelectionAndTheBackground)
{
    const QString file = QString::fromStdString(dir + "libro.nxh");
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >uno dos tres") + '\0'));
        // The colour belongs to the page record and not to its text, so the template receives it
        // only if the record is copied along with the selection.
        page->Rec().Set(RecPage::BackgroundColor, 0x00336699);
        // The second page makes the later count of one live page mean something: it must not get
        // into the template.
        book.NewObject(TOggettiHel::testoHtml)
            ->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >otra") + '\0'));
        ASSERT_TRUE(SaveBook(book, S(file), 2, false));
    }
    StartWindow(S(file));
    Reopen(0);
    ASSERT_NE(Box(), nullptr);
    std::vector<TFileDialogRequest> requests;
    // The author types a name of another format: the book goes under the
    // book's extension.
    const std::string chosen = dir + "plantilla.rtf";
    // The runner stands in for the file dialog. It keeps each request, so the test can check both
    // what was asked for and how often.
    SetFileDialogRunner([&](const TFileDialogRequest& r) {
        requests.push_back(r);
        return TFileDialogAnswer{true, chosen, 2};
    });

    // Without a selection: the note, and nothing written.
    Box()->SetSelection({0, 0}, {0, 0});
    // The answer is queued before the command is triggered, because the message box appears while
    // the command runs.
    boxes.answerNext(platform::msgresult::Ok);
    form->Item("Copytotemplate1")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Primero seleccione una imágen o un bloque de texto!");
    // The selection is checked before a file name is asked for, so the runner has not been called
    // at all.
    EXPECT_TRUE(requests.empty());

    // The selection lies in paragraph 0 and its end is not included: in \"uno dos tres\" the
    // characters 4, 5 and 6 are \"dos\", and 7 is the blank after it.
    Box()->SetSelection({0, 4}, {0, 7});
    form->Item("Copytotemplate1")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter, "Guarde Tomescribe ebook (*.nxh)|*.nxh");
    EXPECT_EQ(requests[0].defaultExt, "nxh");
    // The proposed name is made from that of the open book: \"libro.nxh\" gives
    // \"Template_libro.nxh\".
    EXPECT_EQ(requests[0].fileName, "Template_libro.nxh");
    EXPECT_TRUE(requests[0].overwritePrompt);
    EXPECT_NE(requests[0].initialDir.find("Templates/"), std::string::npos) << requests[0].initialDir;
    // Nothing may be written under the .rtf name; the copy is opened below as plantilla.nxh, where
    // the extension was replaced and not added.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(chosen)));

    TNXHset copy;
    ASSERT_TRUE(copy.SetNXHFileName(dir + "plantilla.nxh"));
    ASSERT_EQ(copy.LiveObjectCount(0), 1);
    TNXHoggetto* page = copy.FindObject(0, 0);
    ASSERT_NE(page, nullptr);
    const std::string markup = page->ReadDataBytes();
    EXPECT_NE(markup.find("dos"), std::string::npos) << markup;
    EXPECT_EQ(markup.find("uno"), std::string::npos) << markup;
    EXPECT_EQ(page->Rec().Get(RecPage::BackgroundColor), 0x00336699);
    // The open book is as it was.
    EXPECT_EQ(form->mainNXHset().LiveObjectCount(0), 2);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PageCommandsTest, AFrameLayoutFileHoldsTheFrameStreamAndNeverAHalfOne)
{
    StartWindow(authtest::WriteBook(QString::fromStdString(dir + "marcos.nxh"), {"uno", "dos"}));
    Reopen(0);
    TInsiemeCornici* editor = form->Editor();
    ASSERT_NE(editor->RootFrame(), nullptr);
    const std::string layout = dir + "diseno.frm";
    // All three saves of this test go to the same file: the second replaces the first, and the
    // third has to leave the second in place.
    SetFileDialogRunner([&](const TFileDialogRequest& r) {
        EXPECT_EQ(r.filter, "Diseño del conjunto de marcos (*.frm)|*.frm");
        EXPECT_EQ(r.defaultExt, "frm");
        return TFileDialogAnswer{true, layout, 1};
    });

    // A page without frames: its single main frame.
    form->Item("SalvaDispCornici")->trigger();
    QFile single(QString::fromStdString(layout));
    ASSERT_TRUE(single.open(QIODevice::ReadOnly));
    const QByteArray bytes = single.readAll();
    single.close();
    ASSERT_EQ(bytes.size(), 8 + 58);
    // The length is given because the literal holds zero bytes; without it the array would end at
    // the first of them.
    EXPECT_EQ(bytes.left(8), QByteArray("\x34\x12\x00\x00\x3a\x00\x00\x00", 8));
    {
        // The bytes are also loaded as a layout, with the open book passed in, which shows that
        // the file can be used and not only that its size is right.
        TMemoryStream stream(bytes.toStdString());
        EXPECT_NE(LoadFrameLayout(stream, &form->mainNXHset()), nullptr);
    }

    // Split into frames: the file holds what the view writes as its frame
    // stream, and loads back into the view.
    editor->SetShowNested(true);
    QCoreApplication::processEvents();
    // The frames have to be shown before the main frame is split; the assertion below makes sure
    // that the split took place.
    editor->RootFrame()->SplitFrame(0, 100);
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->RootFrame()->HasChildFrames());
    // The expected bytes come from the view itself, so the test holds the file to the stream the
    // view writes and not to a fixed table.
    TMemoryStream expected;
    editor->SaveFrameTree(expected);
    // More than the 66 bytes of a single frame: the stream really contains the split, and the
    // comparison below can't pass with the earlier layout.
    ASSERT_GT(expected.Size(), 8 + 58);
    form->Item("SalvaDispCornici")->trigger();
    QFile split(QString::fromStdString(layout));
    ASSERT_TRUE(split.open(QIODevice::ReadOnly));
    const QByteArray splitBytes = split.readAll();
    split.close();
    EXPECT_EQ(splitBytes.toStdString(), expected.Bytes());
    TMemoryStream back(splitBytes.toStdString());
    editor->LoadFrameTree(back, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->RootFrame()->ChildFrames().size(), 2u);

    // Without a main frame: the error, and the file as it was.
    editor->ClearView();
    // This is the condition the error depends on, so it is made sure of before the command runs.
    ASSERT_EQ(editor->RootFrame(), nullptr);
    boxes.answerNext(platform::msgresult::Ok);
    form->Item("SalvaDispCornici")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Errore in salvataggio frames.");
    QFile kept(QString::fromStdString(layout));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file still holds the split layout byte for byte, so the command must not empty or
    // replace it before it knows that there is a frame to write.
    EXPECT_EQ(kept.readAll(), splitBytes);
}

TEST_F(PageCommandsTest, EditingAFrameAloneLeavesTheFramesAndShowsItsPage)
{
    StartWindow(authtest::WriteBook(QString::fromStdString(dir + "solo.nxh"), {"uno", "dos", "tres"}));
    Reopen(1);
    TInsiemeCornici* editor = form->Editor();
    form->Item("NestedButton")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->ShowNested());
    // The button and the menu item stand for one state: triggering the button has to check the
    // item too, and leaving the frames clears both.
    EXPECT_TRUE(form->Item("Mostracornici1")->isChecked());
    editor->RootFrame()->SplitFrame(1, 120);
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->RootFrame()->HasChildFrames());
    // The frame whose page is stored in the book.
    TNXHFrame* chosen = nullptr;
    for (const QPointer<TNXHFrame>& child : editor->RootFrame()->ChildFrames())
        if (child && child->PageSurface() && child->PageSurface()->StoredPage())
            chosen = child.data();
    ASSERT_NE(chosen, nullptr);
    // The page number is read now because the command below removes the frames; chosen must not be
    // used after it.
    const int32_t page = chosen->PageSurface()->StoredPageIndex();
    ASSERT_GE(page, 0);
    // The command works on the selected frame, and the frame is selected through the text box of
    // its page.
    editor->SelectControl(chosen->PageSurface()->TextBox());
    QCoreApplication::processEvents();

    // The frames go, and the frame with them, before the page is shown.
    form->Item("Editacornicedasola1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->ShowNested());
    EXPECT_FALSE(form->Item("NestedButton")->isChecked());
    EXPECT_FALSE(form->Item("Mostracornici1")->isChecked());
    EXPECT_EQ(editor->MainPageNumber(), page);
    EXPECT_TRUE(boxes.shown().empty()) << Texts();
}

} // namespace pageCommandsTest
