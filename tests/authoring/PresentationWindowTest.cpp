// The presentation window: it shows the presentation book in a book of its
// own while the author's book stays as it was, follows page links in its
// own view, hands programs and files to the main window's confirmed path
// in the presentation book's folder, and empties its book when it closes.
#include "AuthoringFixture.h"
#include "BookPieces.h"
#include "RecordingLinkLauncher.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3demoF.h"
#include "authoring/uSecondaryWindows.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3separatoF.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace presentationWindowTest {

using namespace authtest;
using platform::msgresult::No;
using platform::msgresult::Ok;
using platform::msgresult::Yes;

namespace {

using RecordingLauncher = tometest::RecordingLinkLauncher;

// The presentation book: three pages, the second one the cover.
struct TDemoBookPages {
    // Page indexes, as Index() and MainPageNumber() give them. They are not the values GetId()
    // returns, so a test that needs an id looks the page up with FindObject first.
    int32_t first = -1, cover = -1, last = -1;
};

// Builds the book in memory, saves it and lets it go, so only the file and the indexes remain. The
// tests rely on a loaded copy giving its pages the same indexes.
TDemoBookPages WriteDemoBook(const std::string& file)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Presentacion"));
    TDemoBookPages pages;
    std::vector<TNXHoggetto*> made;
    int16_t browse = 0;
    for (const char* text : {"bienvenida", "portada", "final"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // The zero is added as a character of its own, because joining C strings into a
        // std::string leaves their terminators out and the page's data is to end in one.
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + '\0'));
        // One browse sequence, in this order.
        page->Rec().Set(RecPage::BrowseGroup, int16_t(0));
        // The pages get the numbers 0, 1 and 2, so from the cover, number 1, the next page is
        // "final" and the previous one "bienvenida".
        page->Rec().Set(RecPage::BrowseNumber, browse++);
        made.push_back(page);
    }
    // The header names the cover by id, not by index, so this has to wait until the page has been
    // made.
    book.Header().Set(BookHdr::CoverPage, made[1]->GetId());
    pages.first = made[0]->Index();
    pages.cover = made[1]->Index();
    pages.last = made[2]->Index();
    // EXPECT and not ASSERT, since the fatal form returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(SaveBook(book, file, 2, false));
    return pages;
}

// Writes both books and installs the recording launcher before any window exists. Each test then
// calls Open() itself, so that it can change the files on disk first.
class PresentationWindowTest : public ::testing::Test {
protected:
    PresentationWindowTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // The presentation counts as already shown from the start; the broken-book test sets this
        // back to 0 just before its own call, so that it can see it become 1.
        WriteOption("demoShown", "1");
        // The canonical path has its symbolic links resolved, because the tests compare whole
        // paths as text. It comes out empty for a folder that does not exist, so env must have
        // made the folder by now. The slash at the end is needed, since file names are appended
        // directly.
        demoFolder = S(QFileInfo(env.dir).canonicalFilePath()) + "/prog/es_nxh/";
        QDir().mkpath(QString::fromStdString(demoFolder));
        demoFile = demoFolder + "demoTSC.nxh";
        demoPages = WriteDemoBook(demoFile);
        authorFile = WriteBook(env.dir + "/autor.nxh", {"texto del autor", "otra pagina"}, &authorPages);
        SetLinkLauncher(&launcher);
    }
    // The launcher is a member of this fixture, so the pointer handed out in the constructor is
    // taken back before the member dies. The main window goes next, while the environment and the
    // message box answers still exist.
    ~PresentationWindowTest() override
    {
        SetLinkLauncher(nullptr);
        form.reset();
    }
    void Open()
    {
        form = std::make_unique<TMainForm>(std::vector<std::string>{authorFile});
        form->resize(900, 650);
        form->show();
        QCoreApplication::processEvents();
    }
    // A presentation window of the main window on the presentation book.
    std::unique_ptr<TFdemo> MakeDemo()
    {
        // The window has two owners, the returned pointer and its Qt parent. That works as long as
        // the pointer dies before the main window: a deleted child takes itself off its parent's
        // list. Being a child also lets findChild find it.
        auto demo = std::make_unique<TFdemo>(*form, form.get());
        EXPECT_TRUE(demo->LoadBook(demoFile));
        demo->Preview->ShowCoverPage();
        demo->show();
        QCoreApplication::processEvents();
        return demo;
    }
    // Runs ShowPresentation; `inside` sees the window while it is up, then
    // the window is closed.
    void RunPresentation(const std::function<void(TFdemo&)>& inside)
    {
        // The timer is set before ShowPresentation because that call does not return while the
        // modal window is up; the window's own event loop fires the timer. A failed ASSERT leaves
        // only the lambda it stands in, so the flag tells the outer function whether the window
        // was reached.
        bool seen = false;
        QTimer::singleShot(0, form.get(), [&] {
            TFdemo* demo = form->findChild<TFdemo*>();
            ASSERT_NE(demo, nullptr);
            seen = true;
            EXPECT_TRUE(demo->isModal());
            inside(*demo);
            demo->close();
        });
        form->ShowPresentation();
        EXPECT_TRUE(seen) << "the presentation window was shown";
    }
    // The link is made in the window's own book, as a link on one of its pages would be, and each
    // call adds another object to that book.
    TNXHoggetto* TextLink(TFdemo& demo, const std::string& address)
    {
        TNXHoggetto* link = demo.NXHset1().NewObject(TOggettiHel::internetLink);
        link->Rec().Set(RecLink::Address, address);
        return link;
    }
    // Here the anchor comes before the target, the other way round from the helper it calls, so
    // that links without a target can leave it at -1.
    TNXHoggetto* SpecialLinkOf(TFdemo& demo, uint8_t subtype, int32_t anchor, const std::string& name,
                               int32_t target = -1, uint8_t display = SpecialLink::Replace)
    {
        return tometest::AddSpecialLink(demo.NXHset1(), subtype, target, anchor, display, name);
    }

    // Members are destroyed from the last to the first, so the environment, declared first,
    // outlives everything that uses its folder and settings.
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    RecordingLauncher launcher;
    std::string demoFolder, demoFile, authorFile;
    TDemoBookPages demoPages;
    std::vector<int32_t> authorPages;
    std::unique_ptr<TMainForm> form;
};

} // namespace

// Records the author's page, text and modified state, runs the presentation, and compares them
// again after it has closed.
TEST_F(PresentationWindowTest, ShowsItsOwnBookAndLeavesTheAuthorsUnsavedEdits)
{
    Open();
    TNXHbox* box = form->Editor()->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // Real key presses go through the editor's input path, so the modified state comes from typing
    // and is not set by hand.
    QTest::keyClicks(box, "xy");
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->IsModified());
    const std::string edited = Texts(form->Editor()->GetMainTextBox());
    // Makes sure the typed letters are in the recorded text; otherwise the comparison at the end
    // could pass without any edit to keep.
    ASSERT_NE(edited.find("xy"), std::string::npos);
    const int32_t authorPage = form->Editor()->MainPageNumber();

    // Guarded pointers turn null when their object is deleted, so they can still be asked after
    // the window is gone, which a plain pointer could not.
    QPointer<TFdemo> shown;
    QPointer<TNXHset> ownBook;
    RunPresentation([&](TFdemo& demo) {
        shown = &demo;
        ownBook = &demo.NXHset1();
        EXPECT_NE(&demo.NXHset1(), &form->mainNXHset());
        EXPECT_EQ(demo.Preview->LinkedNXHset(), &demo.NXHset1());
        EXPECT_EQ(demo.NXHset1().NXHFileName(), demoFile);
        EXPECT_EQ(demo.Preview->MainPageNumber(), demoPages.cover) << "opens on the cover";
        EXPECT_EQ(Texts(demo.Preview->GetMainTextBox()), "portada|");
        EXPECT_TRUE(demo.findChildren<QToolBar*>().isEmpty()) << "no toolbar";
        EXPECT_EQ(demo.windowTitle(), QStringLiteral("Welcome"));

        // A page link moves the window's own view, through the view's
        // link dispatch.
        TNXHoggetto* last = demo.NXHset1().FindObject(0, demoPages.last);
        // The link is posted, not followed on the spot, so the page is checked only after the
        // events have run.
        demo.Preview->PostLink(demo.Preview->GetMainTextBox(), last);
        QCoreApplication::processEvents();
        EXPECT_EQ(demo.Preview->MainPageNumber(), demoPages.last);
        EXPECT_EQ(Texts(demo.Preview->GetMainTextBox()), "final|");
        EXPECT_EQ(form->Editor()->MainPageNumber(), authorPage);
    });

    // Gives a deletion that was left to the event loop its turn before the pointers are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isNull()) << "the window is freed after it closed";
    EXPECT_TRUE(ownBook.isNull()) << "and its book with it";
    EXPECT_EQ(form->mainNXHset().NXHFileName(), authorFile);
    EXPECT_TRUE(form->IsModified()) << "the author's edits are still unsaved";
    EXPECT_EQ(form->Editor()->MainPageNumber(), authorPage);
    EXPECT_EQ(Texts(form->Editor()->GetMainTextBox()), edited);
    EXPECT_TRUE(boxes.shown().empty());
}

// This window belongs to the test, so closing hides it without freeing it, and its emptied view
// and book can still be examined.
TEST_F(PresentationWindowTest, ClosingEmptiesTheWindowsBookAndAnotherShowingLoadsItAgain)
{
    Open();
    auto demo = MakeDemo();
    // The book must hold objects now, or the count of zero after closing would prove nothing.
    ASSERT_GT(demo->NXHset1().LiveObjectCount(0), 0);
    demo->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(demo->Preview->MainPageNumber(), -1) << "the view shows no page";
    EXPECT_TRUE(demo->NXHset1().NXHFileName().empty());
    EXPECT_EQ(demo->NXHset1().LiveObjectCount(0), 0);
    EXPECT_EQ(form->mainNXHset().NXHFileName(), authorFile);

    // ShowPresentation uses the window that is there, loads the book again
    // and leaves the window to its maker.
    QPointer<TFdemo> kept = demo.get();
    // RunPresentation hands over the TFdemo it finds under the main window; the same address as
    // demo shows that no second window was used.
    RunPresentation([&](TFdemo& shown) {
        EXPECT_EQ(&shown, demo.get());
        EXPECT_EQ(shown.Preview->MainPageNumber(), demoPages.cover);
    });
    // The pointer would be null if ShowPresentation had freed a window it did not make.
    EXPECT_FALSE(kept.isNull());
}

TEST_F(PresentationWindowTest, LinksLeaveTheBookOnlyThroughTheConfirmedPathInItsOwnFolder)
{
    // A program beside the presentation book, none beside the author's.
    {
        QFile tool(QString::fromStdString(demoFolder + "herramienta.sh"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        // Adds the owner's execute permission to those the new file already has, so that it is a
        // file the system can start.
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        QFile notes(QString::fromStdString(demoFolder + "notas.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.close();
    }
    Open();
    auto demo = MakeDemo();
    TNXHbox* source = demo->Preview->GetMainTextBox();
    ASSERT_NE(source, nullptr);

    // One link and what it should lead to: the answers queued for the message box, whether a box
    // appears at all, and the exact calls the launcher records.
    struct Case {
        std::string address;
        std::vector<int> answers;
        bool asks;
        std::vector<std::string> calls;
    };
    const std::string tool = demoFolder + "herramienta.sh";
    // Web and mail addresses go out without a question. The program and the file each appear
    // twice: No leaves the launcher untouched, Yes gives one call with the full path. The start
    // folder is expected without its final slash, so ".../es_nxh/" is cut to ".../es_nxh".
    const std::vector<Case> cases = {
        {"http://example.com/guia", {}, false, {"open http://example.com/guia"}},
        {"mailto:autor@example.com", {}, false, {"open mailto:autor@example.com"}},
        {"run:herramienta.sh", {No}, true, {}},
        {"run:herramienta.sh", {Yes}, true, {"start " + tool + " in " + demoFolder.substr(0, demoFolder.size() - 1)}},
        {"notas.txt", {No}, true, {}},
        {"notas.txt", {Yes}, true, {"open " + demoFolder + "notas.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Calls and boxes pile up across the loop, so both are emptied to let each case count only
        // its own.
        launcher.calls.clear();
        boxes.clearShown();
        for (int a : c.answers)
            boxes.answerNext(a);
        demo->PreviewDoLink(demo->Preview, source, TextLink(*demo, c.address));
        EXPECT_EQ(launcher.calls, c.calls);
        EXPECT_EQ(boxes.shown().size(), c.asks ? 1u : 0u);
        // A failed EXPECT does not stop the test, so the list is checked again before its first
        // entry is read.
        if (c.asks && !boxes.shown().empty()) {
            // The box must name the file without its prefix: "run:herramienta.sh" has its colon at
            // 3, so the text from 4 on is sought. "notas.txt" has none, and npos + 1 wraps to 0,
            // which keeps the whole name.
            EXPECT_NE(boxes.shown()[0].text.find(c.address.substr(c.address.find(':') + 1)), std::string::npos)
                << boxes.shown()[0].text;
        }
        EXPECT_TRUE(demo->Preview->isEnabled());
        EXPECT_TRUE(demo->isVisible());
    }
    EXPECT_EQ(form->mainNXHset().NXHFileName(), authorFile);
}

TEST_F(PresentationWindowTest, BookLinksAndSpecialLinksActOnThisWindow)
{
    Open();
    auto demo = MakeDemo();
    const int32_t authorPage = form->Editor()->MainPageNumber();
    // Asks for the text box anew at each use, so that no pointer from before a page change is
    // passed on.
    auto source = [&] { return demo->Preview->GetMainTextBox(); };

    // Next and previous page of the browse sequence, in this window.
    demo->PreviewDoLink(demo->Preview, source(), SpecialLinkOf(*demo, SpecialLink::NextPage, -1, ""));
    EXPECT_EQ(demo->Preview->MainPageNumber(), demoPages.last);
    demo->PreviewDoLink(demo->Preview, source(), SpecialLinkOf(*demo, SpecialLink::PreviousPage, -1, ""));
    EXPECT_EQ(demo->Preview->MainPageNumber(), demoPages.cover);
    EXPECT_EQ(form->Editor()->MainPageNumber(), authorPage);
    EXPECT_EQ(form->mainNXHset().NXHFileName(), authorFile);

    // A target for the window's own name goes round the main window's
    // named-target search and comes back here.
    const int32_t first = demo->NXHset1().FindObject(0, demoPages.first)->GetId();
    demo->PreviewDoLink(demo->Preview, source(),
                        SpecialLinkOf(*demo, SpecialLink::LinkToTarget, -1, "DemoWindow", first,
                                      SpecialLink::NamedTarget));
    EXPECT_EQ(demo->Preview->MainPageNumber(), demoPages.first);
    EXPECT_EQ(form->Editor()->MainPageNumber(), authorPage);
    // Back to the cover, so that the next link to the first page has to move the view to pass.
    demo->Preview->ShowCoverPage();

    // A book link into its own book, by page.
    demo->PreviewDoLink(demo->Preview, source(),
                        TextLink(*demo, "vorta://demoTSC.nxh|" + std::to_string(demoPages.first)));
    EXPECT_EQ(demo->Preview->MainPageNumber(), demoPages.first);

    // A book that is not there: said, and the page stays.
    boxes.answerNext(Ok);
    demo->PreviewDoLink(demo->Preview, demo->Preview->GetMainTextBox(),
                        TextLink(*demo, "vorta://" + S(env.dir) + "/falta.nxh|0"));
    // The boxes were not cleared since the test began, so a count of one also shows that none of
    // the earlier links raised a message.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, LinkTexts::NotFound(S(env.dir) + "/falta.nxh"));
    EXPECT_EQ(demo->Preview->MainPageNumber(), demoPages.first);
    EXPECT_EQ(demo->NXHset1().NXHFileName(), demoFile);

    // An unknown object is no link.
    boxes.clearShown();
    boxes.answerNext(Ok);
    demo->PreviewDoLink(demo->Preview, demo->Preview->GetMainTextBox(), demo->NXHset1().NewObject(TOggettiHel::keyword));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Sin definir o sin apoyo.");

    // Closing the whole window closes this window, not the main one.
    boxes.clearShown();
    // The constant goes in as the anchor, which here says what to close and is no place on a page.
    demo->PreviewDoLink(demo->Preview, demo->Preview->GetMainTextBox(),
                        SpecialLinkOf(*demo, SpecialLink::CloseWindow, SpecialLink::kCloseMainWindow, ""));
    QCoreApplication::processEvents();
    EXPECT_FALSE(demo->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(boxes.shown().empty()) << "no \"Cierre ventana\" box";
    EXPECT_TRUE(demo->NXHset1().NXHFileName().empty());
}

TEST_F(PresentationWindowTest, TheMainWindowsNamedTargetsFindTheWindowByItsExactName)
{
    Open();
    auto demo = MakeDemo();
    EXPECT_EQ(demo->FindTargetByName("DemoWindow"), demo->Preview);
    EXPECT_EQ(demo->FindTargetByName("demowindow"), nullptr) << "the name compares exactly";

    // A page of the author's book shown in the window: the window loads
    // its own copy; the author's book and view stay.
    TNXHoggetto* page = form->mainNXHset().FindObject(0, authorPages[1]);
    ASSERT_NE(page, nullptr);
    const int32_t authorPage = form->Editor()->MainPageNumber();
    form->ShowInTargetWindow("DemoWindow", page, -1, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(demo->Preview->MainPageNumber(), authorPages[1]);
    // The text is checked besides the number, because a page of the presentation book could have
    // the same index as the author's page.
    EXPECT_EQ(Texts(demo->Preview->GetMainTextBox()), "otra pagina|");
    EXPECT_EQ(demo->Preview->LinkedNXHset(), &demo->NXHset1());
    EXPECT_EQ(form->Editor()->MainPageNumber(), authorPage);
    EXPECT_EQ(form->mainNXHset().NXHFileName(), authorFile);
    auto* windows = form->findChild<TSecondaryWindows*>();
    ASSERT_NE(windows, nullptr);
    EXPECT_TRUE(windows->Windows().empty()) << "no secondary window was made";
}

TEST_F(PresentationWindowTest, ABrokenPresentationBookIsSaidAndTheStartGoesOn)
{
    QFile broken(QString::fromStdString(demoFile));
    // Truncating replaces the valid book that the fixture wrote with a few bytes that are not a
    // book.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no es un libro");
    broken.close();
    Open();
    // Set after Open(), so that the value read at the end can only come from what ShowPresentation
    // did.
    WriteOption("demoShown", "0");
    boxes.answerNext({Ok, Ok});
    form->ShowPresentation();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, LinkTexts::NotFound(demoFile));
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(boxes.shown()[1].text.rfind("Oprimir F1", 0), 0u);
    EXPECT_EQ(form->findChild<TFdemo*>(), nullptr);
    // The option is set even though the book could not be loaded.
    EXPECT_EQ(ReadOption("demoShown"), "1");
}

} // namespace presentationWindowTest
