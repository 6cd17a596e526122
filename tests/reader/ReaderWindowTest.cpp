// The reading main window offscreen: links and the history of visited
// pages, requests of other programs over the local socket, remarks across
// page changes and restarts, page passwords and the text size.
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/FileFaults.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "platform/MessageBox.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderMedia.h"
#include "reader/uReaderRequests.h"
#include "reader/uReaderSearch.h"
#include "reader/uReaderSecondaryWindows.h"
#include "reader/uReaderStart.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uTextMeasurer.h"
#include "dialogs/uRegisterTools.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QLineEdit>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace readerWindowTest {

namespace {

// Converts to UTF-8, the form in which paths and expected texts go to the parts of the reader that
// take std::string.
std::string S(const QString& q) { return q.toStdString(); }

using readertest::Settle;
using readertest::ShownText;

// A text link object of the book with the address.
TNXHoggetto* AddTextLink(TNXHset& book, const std::string& address)
{
    // The address is all that such a link needs here. The tests use "vorta:segundo.nxh|2" for a
    // book with a page and "vorta:segundo.nxh" for the book alone.
    TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
    link->Rec().Set(RecLink::Address, address);
    return link;
}

// Fills the three command fields of a special link. Kind 2 with anchor -2 and no window name is
// the combination that closes the reading window when it is followed.
TNXHoggetto* AddSpecialLink(TNXHset& book, uint8_t kind, int32_t anchor, const std::string& name)
{
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    link->Rec().Set(RecCommand::Kind, kind);
    link->Rec().Set(RecCommand::Anchor, anchor);
    link->Rec().Set(RecCommand::WindowName, name);
    return link;
}

// Sends one macro over a real local socket and hangs up at once, before
// the reader has read anything.
void SendAndHangUp(const QString& name, const std::string& macro)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    // ASSERT_TRUE returns from this helper alone. A failed connection is recorded as a failure,
    // but the calling test goes on and its own checks must then fail too.
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(QByteArray::fromStdString(macro));
    // The bytes have to be handed over before the hang-up, so the write is flushed and waited for
    // first. The reader then finds a complete request on a connection whose other end is already
    // gone.
    socket.flush();
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    // The hang-up may already be complete at this point, and waiting for a disconnection is not
    // valid on an unconnected socket, hence the check of the state.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}

// Gives the server its turn. One pass may not be enough, because accepting a connection, reading
// from it and noticing the hang-up can arrive as separate events, each raised while an earlier one
// is handled. A pass ends early when nothing is pending, so this is no fixed delay.
void LetEventsRun()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Fixture for all tests below. Each test begins with cleared reader settings and a scratch
// directory for its books, and `boxes` stands in for the user at message boxes: answerNext() sets
// the coming answer and shown() lists what appeared.
class ReaderWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        // Settings outlive a window, so those of an earlier test could otherwise decide how this
        // one opens. The list of remarks files is a section of its own and is deleted separately.
        readertest::ClearReaderSettings();
        DeleteSettingsSection("remarkfiles");
        dir = tometest::newScratchSubdir("readerwindow");
    }
    void TearDown() override
    {
        // Text size and program kind belong to the whole process, not to a window. Without this
        // reset the size test or a test that called AsReader() would change the starting point of
        // the tests after it.
        SetTextZoom(10);
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    // The books are written as the authoring program writes them; the
    // window then runs as the reading program.
    static void AsReader() { platform::setProgramKind(platform::ProgramKind::Reading); }
    // Make leaves the window unshown, so that a test can act before the first showing. Open
    // returns a window that already shows its book and can be checked at once.
    static std::unique_ptr<TMainForm> Make(const std::vector<std::string>& args) { return readertest::MakeWindow(args); }
    static std::unique_ptr<TMainForm> Open(const std::vector<std::string>& args) { return readertest::OpenWindow(args); }
    // Hidden files are listed too, so a leftover whose name begins with a dot would be noticed.
    // Sorting by name makes the list comparable with a fixed one.
    QStringList Files() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A test that expects no box checks at its end that shown() is empty. The list grows during
    // the whole test, so later checks count the earlier boxes as well.
    platform::MessageBoxAnswerer boxes;
    QString dir;
};

TEST_F(ReaderWindowTest, LinksShowPagesAndOtherBooksAndTheHistoryWalksThem)
{
    const QString first = dir + "/primero.nxh";
    const QString second = dir + "/segundo.nxh";
    readertest::TBookPlan other;
    other.title = "Otro";
    other.pages = {"otro cero", "otro uno", "otro dos"};
    readertest::WriteBook(second, other);
    readertest::TBookPlan plan;
    // Runs while the book is being written, so the links are stored in the file. The order
    // matters: the text links are fetched below by position, (1, 0) for the one with a page and
    // (1, 1) for the one without.
    plan.extra = [](TNXHset& book, const std::vector<int>&) {
        AddTextLink(book, "vorta:segundo.nxh|2");
        AddTextLink(book, "vorta:segundo.nxh");
        AddSpecialLink(book, 2, -2, "");
    };
    // The returned numbers identify the page objects, in the order of the planned pages: pages[0]
    // is "uno", pages[1] "dos" and pages[2] "tres". Links, history entries and page changes all
    // use these numbers.
    const std::vector<int> pages = readertest::WriteBook(first, plan);
    auto form = Open({S(first)});
    EXPECT_FALSE(form->Editor->AutoJump());
    EXPECT_TRUE(form->Editor->ActivePreview());
    TNXHset& book = form->mainNXHset();
    const std::string firstFile = S(first);
    const auto entry = [](const std::string& file, int page) { return TReaderHistory::Entry(file, page); };
    // Opening the book already records its first page, so the history is not empty before the
    // first link is followed.
    ASSERT_EQ(form->History().Items(), std::vector<std::string>{entry(firstFile, pages[0])});

    // A page link shows the page; each page goes into the history. The text
    // box is asked for each time: showing a page may make it anew.
    form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), book.FindObject(0, pages[2]));
    EXPECT_EQ(ShownText(*form), "tres|");
    form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), book.FindObject(0, pages[1]));
    EXPECT_EQ(ShownText(*form), "dos|");
    EXPECT_TRUE(form->Editor->isEnabled());
    // The entries stand in the order of the visits, not of the book: first page, third page,
    // second page. The current one is at index 2, the newest, which is why back is possible and
    // forward is not.
    EXPECT_EQ(form->History().Items(),
              (std::vector<std::string>{entry(firstFile, pages[0]), entry(firstFile, pages[2]), entry(firstFile, pages[1])}));
    EXPECT_TRUE(form->Item("BPrecedente")->isEnabled());
    EXPECT_TRUE(form->Item("Indietro1")->isEnabled());
    EXPECT_FALSE(form->Item("Bseguente")->isEnabled());
    EXPECT_EQ(form->HistoryCombo->count(), 3);
    EXPECT_EQ(form->HistoryCombo->currentIndex(), 2);

    // Back twice reaches the first entry: back is off, forward on.
    form->Item("BPrecedente")->trigger();
    // From index 2 one step back leads to index 1, the page "tres", and the next to index 0,
    // "uno". The two steps use different controls, which must work on the same history.
    EXPECT_EQ(ShownText(*form), "tres|");
    form->Item("Indietro1")->trigger();
    EXPECT_EQ(ShownText(*form), "uno|");
    EXPECT_EQ(form->History().Current(), 0);
    EXPECT_FALSE(form->Item("BPrecedente")->isEnabled());
    EXPECT_FALSE(form->Item("Indietro1")->isEnabled());
    EXPECT_TRUE(form->Item("Bseguente")->isEnabled());
    EXPECT_TRUE(form->Item("Avanti1")->isEnabled());
    EXPECT_EQ(form->History().Count(), 3) << "walking adds nothing";
    // The list: choosing an entry shows it.
    emit form->HistoryCombo->activated(2);
    // The signal is emitted by hand because a combo box sends activated() for a choice of the
    // user, not for an index set by the program. Index 2 is again the newest entry, from which the
    // next link adds to the end.
    EXPECT_EQ(ShownText(*form), "dos|");
    EXPECT_EQ(form->History().Current(), 2);

    // A "vorta:" link to another book with a page: that book, that page,
    // after its layout pass; the history keeps the first book's pages.
    form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), book.FindObject(1, 0));
    // Another book has to be loaded and laid out before its text can be read, so each change of
    // book in this test is followed by Settle. The page links above, inside one book, are checked
    // directly.
    Settle(*form);
    EXPECT_EQ(form->CurrentFile(), S(second));
    EXPECT_EQ(ShownText(*form), "otro dos|");
    // Three entries of the first book plus this one make four. Going back afterwards moves from
    // index 3 to index 2 and reopens the first book there, with the count unchanged.
    ASSERT_EQ(form->History().Count(), 4);
    EXPECT_EQ(form->History().At(3), entry(S(second), 2));
    // Back to the first book's page.
    form->BPrecedenteClick();
    Settle(*form);
    EXPECT_EQ(form->CurrentFile(), firstFile);
    EXPECT_EQ(ShownText(*form), "dos|");
    EXPECT_EQ(form->History().Count(), 4);
    EXPECT_EQ(form->History().Current(), 2);

    // A book link without a page shows that book's cover.
    form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), form->mainNXHset().FindObject(1, 1));
    Settle(*form);
    EXPECT_EQ(form->CurrentFile(), S(second));
    EXPECT_EQ(ShownText(*form), "otro cero|");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderWindowTest, AnObjectThatIsNoLinkAndTheCloseLink)
{
    const QString path = dir + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.extra = [](TNXHset& book, const std::vector<int>&) {
        // The two objects are fetched below as (10, 0), the special link, and (4, 0), the keyword.
        // The keyword is an object of the book that does nothing when it is followed as a link.
        AddSpecialLink(book, 2, -2, "");
        book.NewObject(TOggettiHel::keyword);
    };
    readertest::WriteBook(path, plan);
    auto form = Open({S(path)});
    TNXHset& book = form->mainNXHset();
    // The answer has to be ready beforehand, because the box appears and is answered inside the
    // EditorDoLink call.
    boxes.answerNext(platform::msgresult::Ok);
    form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), book.FindObject(4, 0));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Sin definir o sin apoyo.");
    EXPECT_TRUE(form->isVisible());
    // A secondary window that closed is freed after the current event.
    QPointer<QWidget> secondary = new QWidget;
    // QPointer becomes null when its widget is destroyed. The check before and the check after the
    // event pass together show that the release is put off, so code still running in the closing
    // window keeps a live object.
    form->ReleaseSecondaryWindow(secondary);
    EXPECT_FALSE(secondary.isNull());
    QCoreApplication::processEvents();
    EXPECT_TRUE(secondary.isNull());
    // A close link with anchor -2 closes the reading window.
    form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), book.FindObject(10, 0));
    // Closing hides the window but does not destroy it here: the unique_ptr still owns the form,
    // so it can be asked for its visibility.
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ReaderWindowTest, AnotherProgramsShowRequestShowsItsPage)
{
    const QString first = dir + "/libro.nxh";
    const QString second = dir + "/otro.nxh";
    readertest::WriteBook(first);
    readertest::TBookPlan other;
    other.pages = {"a", "b", "c"};
    readertest::WriteBook(second, other);

    // A request that comes before the first showing wins over the command line.
    auto early = Make({S(first)});
    early->RequestMacro("SHOW " + S(second) + "|1");
    EXPECT_EQ(early->PendingLink(), "vorta://" + S(second) + "|1");
    early->show();
    Settle(*early);
    EXPECT_EQ(early->CurrentFile(), S(second));
    EXPECT_EQ(ShownText(*early), "b|");
    EXPECT_TRUE(early->PendingLink().empty());
    early.reset();

    auto form = Open({S(first)});
    // The name is a path inside the scratch directory, so the socket belongs to this test and
    // disappears with its other files.
    const QString name = dir + "/tomeviewer-NeedHelp";
    ASSERT_TRUE(form->StartRequestService(name));
    // A second program that asks for the same name leaves it to the first.
    {
        // Inside this block the window hides the outer `second`, which is a path. It is destroyed
        // at the closing brace, before any request is sent, and must leave the first window's
        // service working.
        TMainForm second(ParseReaderSwitches({}), {});
        EXPECT_FALSE(second.StartRequestService(name));
    }
    // Sends as SendAndHangUp does, then lets the reader handle the request before returning, so
    // the lines after a call can check the result. A failed assertion in here leaves the lambda,
    // not the test.
    const auto send = [&](const std::string& macro) {
        QLocalSocket socket;
        socket.connectToServer(name);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(QByteArray::fromStdString(macro));
        socket.flush();
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(2000);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    send("SHOW " + S(first) + "|2\n");
    EXPECT_EQ(form->CurrentFile(), S(first));
    EXPECT_EQ(ShownText(*form), "tres|");
    // Refused requests change nothing.
    send("OPEN " + S(first) + "|0\n");
    // The refusals have different causes: a verb other than SHOW, a book that does not exist, and
    // an existing file that is not a book. None of them may bring up a message box either, which
    // the last check of the test covers.
    send("SHOW " + S(dir) + "/falta.nxh|0\n");
    send("SHOW /etc/passwd|0\n");
    EXPECT_EQ(ShownText(*form), "tres|");
    // Another book, lower case, without a line end.
    send("show " + S(second) + "|2");
    Settle(*form);
    EXPECT_EQ(form->CurrentFile(), S(second));
    EXPECT_EQ(ShownText(*form), "c|");
    // Covers every request of the test, the refused ones included: another program's bad request
    // must not interrupt the person who is reading.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderWindowTest, AClientThatHangsUpWhileItsRequestWaitsInABoxIsLetGoSafely)
{
    TReaderRequestServer server;
    const QString name = dir + "/peticiones";
    ASSERT_TRUE(server.Listen(name));
    std::vector<std::string> macros;
    // Replaces the window with a handler that stays busy, so the server is tested alone. While the
    // handler waits, the server must not free the connection whose request it is still delivering.
    server.OnMacro = [&macros](const std::string& macro) {
        // Recorded before the loop starts. The second request may arrive inside the first one's
        // loop, and recording after the wait would then put the two in reverse order.
        macros.push_back(macro);
        // As a message box does: an event loop of its own, long enough for
        // the client's hang-up to arrive in it.
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
    };
    SendAndHangUp(name, "SHOW /uno.nxh|1\n");
    SendAndHangUp(name, "SHOW /dos.nxh|2"); // no line end: taken at the hang-up
    LetEventsRun();
    // Each request arrives once and without its line end. The first must not be delivered again
    // when its client hangs up, and the second, which is ended by the hang-up alone, must not be
    // lost.
    EXPECT_EQ(macros, (std::vector<std::string>{"SHOW /uno.nxh|1", "SHOW /dos.nxh|2"}));
}

TEST_F(ReaderWindowTest, ARequestForAPageTheBookLacksChangesNothingAndADamagedBookSaysWhy)
{
    const QString first = dir + "/libro.nxh";
    const QString second = dir + "/otro.nxh";
    const std::vector<int> pages = readertest::WriteBook(first);
    readertest::TBookPlan other;
    other.pages = {"a", "b", "c"};
    readertest::WriteBook(second, other);
    const QString broken = dir + "/roto.nxh";
    const QString headerOnly = dir + "/cabecera.nxh";
    // Two kinds of damage: 200 bytes that were never a book, and the first 2000 bytes of a real
    // one, which begins correctly and then breaks off.
    tometest::writeFile(broken, QByteArray(200, 'x'));
    tometest::writeFile(headerOnly, tometest::readFile(first).left(2000));

    auto form = Open({S(first)});
    const QString name = dir + "/tomeviewer-NeedHelp";
    ASSERT_TRUE(form->StartRequestService(name));
    // Moves off the first page. A reader that wrongly fell back to the cover would then be told
    // apart from one that stayed where it was.
    form->Editor->SetMainPageNumber(pages[1]);
    const std::vector<std::string> history = form->History().Items();
    // Pages the book does not have: the reader stays where it is.
    for (const int page : {99999, pages.back() + 1}) {
        // One number is far outside the book and the other is just one past its last page, so an
        // error at the edge shows as well. With pages 0, 1 and 2, for example, the second request
        // asks for 3.
        SendAndHangUp(name, "SHOW " + S(first) + "|" + std::to_string(page) + "\n");
        LetEventsRun();
        Settle(*form);
        EXPECT_EQ(form->Editor->MainPageNumber(), pages[1]) << page;
        EXPECT_EQ(ShownText(*form), "dos|") << page;
    }
    EXPECT_EQ(form->History().Items(), history);
    // Another book asked for at a page it lacks shows its cover page.
    SendAndHangUp(name, "SHOW " + S(second) + "|99\n");
    LetEventsRun();
    Settle(*form);
    EXPECT_EQ(form->CurrentFile(), S(second));
    EXPECT_EQ(ShownText(*form), "a|");
    EXPECT_TRUE(boxes.shown().empty());
    // A damaged book is read as the book's loader reads it, whoever asks:
    // too short for a book, it could not be read, and an empty book stays.
    for (const QString& file : {broken, headerOnly}) {
        boxes.answerNext(platform::msgresult::Ok);
        SendAndHangUp(name, "SHOW " + S(file) + "|0\n");
        LetEventsRun();
        Settle(*form);
        ASSERT_FALSE(boxes.shown().empty()) << S(file);
        // The list still holds the box of the earlier round, so the newest is compared. The file
        // name in its text makes sure that it belongs to this round.
        EXPECT_EQ(boxes.shown().back().text, "Error al leer el archivo:  " + S(file));
        EXPECT_EQ(form->mainNXHset().NXHFileName(), "") << S(file);
    }
    // One box for each damaged file, and none repeated by the settling afterwards.
    EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(ReaderWindowTest, APageSwitchPastTheBookShowsTheCoverPageAndRecordsNoOther)
{
    const QString path = dir + "/libro.nxh";
    const std::vector<int> pages = readertest::WriteBook(path);
    auto form = Open({S(path), "/PAGE=99"});
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[0]);
    EXPECT_EQ(ShownText(*form), "uno|");
    // The history must hold the page that was shown, not the 99 that was asked for. Otherwise
    // going back later would lead to a page the book lacks.
    EXPECT_EQ(form->History().Items(), std::vector<std::string>{TReaderHistory::Entry(S(path), pages[0])});
    // A page the book has is still shown.
    auto second = Open({S(path), "/PAGE=" + std::to_string(pages[2])});
    EXPECT_EQ(ShownText(*second), "tres|");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderWindowTest, SalirClosesTheFindWindowAndTheSecondaryWindowsToo)
{
    const QString path = dir + "/libro.nxh";
    readertest::WriteBook(path);
    AsReader();
    // The tool dialogs have to be registered before the window opens, since a window opened
    // without them keeps its search commands disabled.
    RegisterToolDialogs();
    // Registered dialogs stay known to the whole process, so they are removed again even when an
    // ASSERT leaves the test early. The guard is declared before the form and is therefore
    // destroyed after it, when no window needs the dialogs any more.
    struct TUnregister {
        ~TUnregister()
        {
            for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount"})
                DialogFactories::Unregister(name);
        }
    } unregister;
    auto form = Open({S(path)});
    form->Item("Cercasostituisci1")->trigger();
    // Closing may destroy this window or just hide it. The QPointer allows for both: it becomes
    // null in the first case and can still be asked for its visibility in the second.
    QPointer<QDialog> find = form->Search()->FindDialog();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    QPointer<QWidget> secondary = form->SecondaryWindows()->FindOrCreateSecondaryWindow("<<<new");
    ASSERT_NE(secondary, nullptr);
    secondary->show();
    ASSERT_TRUE(secondary->isVisible());

    form->Item("FileExitItem")->trigger();
    LetEventsRun();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(find.isNull() || !find->isVisible());
    EXPECT_TRUE(secondary.isNull() || !secondary->isVisible());
    // No window is left to keep the program running.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}

TEST_F(ReaderWindowTest, RemarksStayPerPageAcrossPageChangesAndRestarts)
{
    const QString path = dir + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.title = "Mi libro: 1";
    const std::vector<int> pages = readertest::WriteBook(path, plan);
    // The file is named after the book's title, not after libro.nxh. Characters unfit for a file
    // name become underscores: in "Mi libro: 1" the first space gives one, the colon and the space
    // after it give two, hence Mi_libro__1.rem.
    const std::string remFile = S(dir) + "/Mi_libro__1.rem";
    {
        auto form = Open({S(path)});
        EXPECT_EQ(form->RemarksFileName(), remFile);
        form->Item("AddShowremarks1")->trigger();
        EXPECT_TRUE(form->RemarksMemo()->isVisible());
        form->RemarksMemo()->setPlainText(QStringLiteral("nota del\ncero § 'bien'"));
        // The page change does both halves of the work: it stores the memo under the page being
        // left, then loads the remark of the new page, which has none yet.
        form->Editor->SetMainPageNumber(pages[1]);
        EXPECT_EQ(form->RemarksMemo()->toPlainText(), QString());
        // A page left without touching the memo writes nothing.
        form->Editor->SetMainPageNumber(pages[2]);
        // Each page has its own section, named by the page number. A missing section shows that
        // passing through a page without typing leaves no empty entry behind.
        EXPECT_FALSE(TIniFile(remFile).SectionExists(std::to_string(pages[1])));
        form->RemarksMemo()->setPlainText(QStringLiteral("del dos"));
        // Hidden before the page change: still written.
        form->Item("AddShowremarks1")->trigger();
        EXPECT_FALSE(form->RemarksMemo()->isVisible());
        form->Editor->SetMainPageNumber(pages[0]);
        // The text has a line break, a character outside ASCII and quotes, all of which an ini
        // value cannot hold without care. It must come back from the file unchanged.
        EXPECT_EQ(form->RemarksMemo()->toPlainText(), QStringLiteral("nota del\ncero § 'bien'"));
        form->Item("AddShowremarks1")->trigger();
        // No page change follows this text, so closing the window has to store it. The file is
        // read after the block, when the window is gone.
        form->RemarksMemo()->setPlainText(QStringLiteral("cambiada al cerrar"));
        form->close();
    }
    EXPECT_EQ(TIniFile(remFile).ReadString(std::to_string(pages[0]), "remark", ""), "cambiada al cerrar");
    EXPECT_EQ(TIniFile(remFile).ReadString(std::to_string(pages[2]), "remark", ""), "del dos");
    // A second window in the same process plays the part of a restart: it has nothing but the file
    // from which to take the remarks.
    auto again = Open({S(path)});
    again->Editor->SetMainPageNumber(pages[2]);
    EXPECT_EQ(again->RemarksMemo()->toPlainText(), QStringLiteral("del dos"));
    again->Editor->SetMainPageNumber(pages[0]);
    EXPECT_EQ(again->RemarksMemo()->toPlainText(), QStringLiteral("cambiada al cerrar"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderWindowTest, ARemarkThatCannotBeWrittenAsksForAnotherFile)
{
    const QString path = dir + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.title = "Notas";
    const std::vector<int> pages = readertest::WriteBook(path, plan);
    const QString elsewhere = tometest::newScratchSubdir("remarks-elsewhere") + "/mias.rem";
    auto form = Open({S(path)});
    std::vector<TReaderFileAsk> asked;
    // Takes the place of the file dialog. Each question is kept so that its fields can be checked,
    // and the answer is a file in another directory, where writing works.
    form->AskFile = [&](const TReaderFileAsk& ask) {
        asked.push_back(ask);
        return S(elsewhere);
    };
    form->Item("AddShowremarks1")->trigger();
    {
        namespace ff = platform::filefaults;
        // The fault lasts until the closing brace. Everything after it runs with a working file
        // system, so what is then read back comes from the file that was really written.
        ff::Scope scope;
        ff::FailCreate("Notas.rem");
        boxes.answerNext(platform::msgresult::Ok);
        form->RemarksMemo()->setPlainText(QStringLiteral("no cabe aquí"));
        // This call runs the whole chain: storing the remark fails, the message box is answered,
        // another file is asked for, and the remark is written there before the call returns.
        form->Editor->SetMainPageNumber(pages[1]);
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "No es posible guardar los comentarios en el archivo predefinidos. En la siguiente ventana podrás elegir "
              "dónde guardar sus comentarios para el presente documento.");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].filter, "Observaciones (*.rem)|*.rem;");
    EXPECT_EQ(asked[0].defaultExt, ".rem");
    // The ini file holds one byte for each character, so the í typed in the memo is the single
    // byte ED here. Below, the memo turns it back into the same letter.
    EXPECT_EQ(TIniFile(S(elsewhere)).ReadString(std::to_string(pages[0]), "remark", ""), "no cabe aqu\xED");
    EXPECT_FALSE(QFile::exists(dir + "/Notas.rem"));
    // The chosen file stays the book's remarks file.
    EXPECT_EQ(form->RemarksFileName(), S(elsewhere));
    // Returning to the page reads the remark again, now from the chosen file, which shows that
    // later reads as well as writes go there.
    form->Editor->SetMainPageNumber(pages[0]);
    EXPECT_EQ(form->RemarksMemo()->toPlainText(), QStringLiteral("no cabe aquí"));
}

TEST_F(ReaderWindowTest, AProtectedPageAsksOnceAndKeepsTheAnswerBesideTheBook)
{
    const QString path = dir + "/libro.nxh";
    readertest::TBookPlan plan;
    // protectedPage is an index into the planned pages, so this protects "dos". Slot 130 appears
    // to the user as number 2, in the prompt "#2" and in the stored key "pass2".
    plan.protectedPage = 1;
    plan.passwordSlot = 130;
    plan.password = "Clave";
    const std::vector<int> pages = readertest::WriteBook(path, plan);
    ASSERT_EQ(Files(), QStringList{"libro.nxh"});
    tometest::writeFile(dir + "/libro.tvp1", "del usuario");
    AsReader();
    auto form = Open({S(path)});
    std::vector<std::string> prompts;
    // Stands in for the password dialog. The answer goes back through the reference, and the
    // result true means that the question was answered rather than cancelled.
    form->Passwords().SetAsk([&](const std::string& caption, const std::string& prompt, std::string& answer) {
        prompts.push_back(caption + "/" + prompt);
        answer = "Clave";
        return true;
    });
    form->Editor->SetMainPageNumber(pages[1]);
    EXPECT_EQ(ShownText(*form), "dos|");
    EXPECT_EQ(prompts, std::vector<std::string>{"Tomescribe/Por favor inserte la contraseña #2"});
    EXPECT_EQ(TIniFile(S(dir + "/libro.tvp")).ReadString("globalpasswords", "pass2", ""), "Clave");
    // The comparison is exact: a read or write right for the group or for others would make it
    // fail, as the file holds the reader's answers.
    EXPECT_EQ(std::filesystem::status(S(dir + "/libro.tvp")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The writability probe leaves another "<book>.tvp1" alone.
    EXPECT_EQ(tometest::readFile(dir + "/libro.tvp1"), "del usuario");
    EXPECT_EQ(Files(), (QStringList{"libro.nxh", "libro.tvp", "libro.tvp1"}));
    form.reset();

    // Another window: the stored answer serves, nobody is asked.
    auto again = Open({S(path)});
    again->Passwords().SetAsk([&](const std::string&, const std::string& prompt, std::string&) {
        prompts.push_back(prompt);
        return false;
    });
    again->Editor->SetMainPageNumber(pages[1]);
    EXPECT_EQ(ShownText(*again), "dos|");
    EXPECT_EQ(prompts.size(), 1u);

    // Reset from the menu, answered No: everything stays, the window too.
    boxes.answerNext(platform::msgresult::No);
    // The command is reached through two menu items, and each is used once, Resetpasswords3 with
    // No and Resetpasswords1 with Yes. Both must ask before anything is forgotten.
    again->Item("Resetpasswords3")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "¿Está seguro?\nNo será posible anular lo hecho.");
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(TIniFile(S(dir + "/libro.tvp")).ReadString("globalpasswords", "pass2", ""), "Clave");
    // Answered Yes: forgotten, and the window closes.
    boxes.answerNext(platform::msgresult::Yes);
    again->Item("Resetpasswords1")->trigger();
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(TIniFile(S(dir + "/libro.tvp")).ReadString("globalpasswords", "pass2", ""), "");
}

TEST_F(ReaderWindowTest, ABookThatKeepsNoPasswordsLeavesNothingInItsFolder)
{
    const QString path = dir + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.protectedPage = 2;
    plan.passwordSlot = 5;
    plan.password = "Secreto";
    // This property of the book forbids storing the answers on disk. Everything else is as in the
    // test before, apart from the page, the slot and the password.
    plan.properties = {{"e_cbnostore", "1"}};
    const std::vector<int> pages = readertest::WriteBook(path, plan);
    ASSERT_EQ(Files(), QStringList{"libro.nxh"});
    AsReader();
    auto form = Open({S(path)});
    int asked = 0;
    form->Passwords().SetAsk([&](const std::string&, const std::string&, std::string& answer) {
        ++asked;
        answer = "Secreto";
        return true;
    });
    form->Editor->SetMainPageNumber(pages[2]);
    EXPECT_EQ(ShownText(*form), "tres|");
    // Leaving the page and returning must not ask again: within one session the answer is kept in
    // memory, although nothing is written beside the book.
    form->Editor->SetMainPageNumber(pages[0]);
    form->Editor->SetMainPageNumber(pages[2]);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    form->close();
    // Checked again after closing, since a file could also be written at that moment, as the
    // remarks are.
    EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    // The answer lived in memory only: closing forgot it.
    std::string password;
    // The qualified name runs the base class's own lookup, past any override, so the store itself
    // is examined. The form still exists after close(), as the unique_ptr owns it.
    EXPECT_FALSE(form->Passwords().TPagePasswordStore::GetPagePassword(form->mainNXHset(), 5, password));
}

TEST_F(ReaderWindowTest, TextSizeRunsFromFiveToTwenty)
{
    const QString path = dir + "/libro.nxh";
    readertest::WriteBook(path);
    auto form = Open({S(path)});
    ASSERT_EQ(TextZoom(), 10);
    const int32_t page = form->Editor->MainPageNumber();
    // Traced from 10: nine steps up give 19, one more 20, and three further ones stay there.
    // Fourteen down give 6, one more 5, and two further ones stay at 5. Stopping next to each
    // limit first shows that the limit itself can be reached.
    const struct {
        const char* item;
        int times, zoom;
    } steps[] = {{"Naumenta", 9, 19}, {"Naumenta", 1, 20}, {"Naumenta", 3, 20},
                 {"Ndiminuisci", 14, 6}, {"Ndiminuisci", 1, 5}, {"Ndiminuisci", 2, 5}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.times; ++i)
            form->Item(s.item)->trigger();
        EXPECT_EQ(TextZoom(), s.zoom) << s.item << " x" << s.times;
        // A new size lays the text out again, and that must leave the reader on the same page.
        EXPECT_EQ(form->Editor->MainPageNumber(), page);
    }
}

TEST_F(ReaderWindowTest, AFlashMovieSaysItCannotPlayAndOtherFilesShowTheirName)
{
    const QString path = dir + "/libro.nxh";
    // The files hold no more than the opening bytes of their formats. That is enough, because
    // neither of them is played or drawn here.
    tometest::writeFile(dir + "/pelicula.swf", "FWS");
    tometest::writeFile(dir + "/imagen.gif", "GIF89a");
    readertest::TBookPlan plan;
    plan.extra = [this](TNXHset& book, const std::vector<int>& pages) {
        std::string text = "<Z S0 >uno ";
        for (const char* name : {"pelicula.swf", "imagen.gif"}) {
            TNXHoggetto* file = book.AddEmbeddedFile(S(dir + "/" + name), nullptr);
            TNXHoggetto* media = book.NewObject(TOggettiHel::multiMedia);
            media->Rec().Set(RecMedia::Subtype, uint8_t(5));
            // The media object refers to its file by number, so the file has to be embedded first.
            media->Rec().Set(RecMedia::Media, file->GetId());
            media->Rec().Set(RecMedia::Width, int16_t(120));
            media->Rec().Set(RecMedia::Height, int16_t(90));
            char mark[16];
            // The mark places the object in the page text by its number in eight hexadecimal
            // digits, for example <$0000001A> for 26. With its ending zero it takes 12 bytes,
            // which fits the buffer of 16.
            std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(media->GetId()));
            text += std::string(mark) + " ";
        }
        // Replaces the text of the first page by one that contains the marks. The closing zero is
        // added as a string of one character, because appending the literal "\0" would add
        // nothing.
        book.FindObject(0, pages[0])->SetMemoryData(std::make_unique<TMemoryStream>(text + std::string(1, '\0')));
    };
    readertest::WriteBook(path, plan);
    auto form = Open({S(path)});
    // The controls are made when the page is shown, one for each mark. The loop relies on
    // FlashMovie() and not on their order, which findChildren need not give in page order.
    const QList<TReaderMultimedia*> controls = form->Editor->findChildren<TReaderMultimedia*>();
    ASSERT_EQ(controls.size(), 2);
    for (TReaderMultimedia* control : controls) {
        ASSERT_NE(control->CaptionLabel(), nullptr);
        const std::string caption = control->CaptionLabel()->text().toStdString();
        if (control->FlashMovie()) {
            EXPECT_EQ(caption, "Macromedia Flash(tm) no es disponible.");
            EXPECT_NE(control->Icon(), nullptr) << "the placeholder picture";
            // isVisibleTo asks whether the label would show if its control did, so the check does
            // not depend on the state of the windows around it.
            EXPECT_TRUE(control->CaptionLabel()->isVisibleTo(control));
        } else {
            // The name of the file as the book unpacks it.
            EXPECT_EQ(QFileInfo(QString::fromStdString(caption)).fileName(), QStringLiteral("imagen.gif")) << caption;
            EXPECT_EQ(control->Icon(), nullptr);
        }
        EXPECT_EQ(control->Player(), nullptr) << "no player for kind 5";
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderWindowTest, OpenFramesAndWindowSizeCommands)
{
    const QString first = dir + "/libro.nxh";
    const QString second = dir + "/otro.nxh";
    readertest::WriteBook(first);
    readertest::TBookPlan other;
    other.pages = {"otro"};
    readertest::WriteBook(second, other);
    auto form = Open({S(first)});
    std::vector<TReaderFileAsk> asked;
    form->AskFile = [&](const TReaderFileAsk& ask) {
        asked.push_back(ask);
        return S(second);
    };
    form->Item("FileOpenItem")->trigger();
    Settle(*form);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].filter, "Tomescribe ebook (*.nxh)|*.nxh;");
    // The dialog starts in the folder of the book that is open, not in the current directory of
    // the process.
    EXPECT_EQ(asked[0].initialDir, S(dir));
    EXPECT_EQ(form->CurrentFile(), S(second));
    EXPECT_EQ(ShownText(*form), "otro|");

    // Frames shown or not, from the button.
    const bool nested = form->Editor->ShowNested();
    form->Item("NestedButton")->trigger();
    EXPECT_EQ(form->Editor->ShowNested(), !nested);
    // The button and the menu item show one setting, so using the button has to change the check
    // mark of the item too.
    EXPECT_EQ(form->Item("Mostracornici1")->isChecked(), !nested);

    // A book that forces full screen: the size items only say so.
    readertest::TBookPlan forced;
    forced.forceFullScreen = true;
    const QString full = dir + "/pantalla.nxh";
    readertest::WriteBook(full, forced);
    auto fullForm = Open({S(full)});
    ASSERT_TRUE(fullForm->ForcedFullScreen());
    const Qt::WindowStates state = fullForm->windowState();
    boxes.answerNext(platform::msgresult::Ok);
    fullForm->Item("Resize2")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Esta función fué deshabilitado por el autor del libro.");
    // The box alone would not prove that the command was refused, so the window state is compared
    // with the one remembered before it.
    EXPECT_EQ(fullForm->windowState(), state);
}

} // namespace

TEST_F(ReaderWindowTest, TheFindWindowFindsWithoutReplacingAndTheQuickSearchWalksTheBook)
{
    const QString path = dir + "/libro.nxh";
    readertest::TBookPlan plan;
    // The searched word stands on the last page alone, so finding it from the first page requires
    // the search to go on through the book.
    plan.pages = {"uno", "dos", "tres palabra"};
    readertest::WriteBook(path, plan);
    AsReader();
    const char* items[] = {"Cercasostituisci1", "Ripetiultimaricerca1", "Ripetinellipertesto1", "Cercaperparolachiave1",
                           "Cercaconoperatori1", "CercaKeyButton"};
    {
        // Without the find window the search commands stay disabled.
        auto form = Open({S(path)});
        for (const char* name : items)
            EXPECT_FALSE(form->Item(name)->isEnabled()) << name;
        // The quick search field need not exist when the find window is missing. If it does exist,
        // it must be disabled like the commands.
        if (form->QuickSearch()) {
            EXPECT_FALSE(form->QuickSearch()->isEnabled());
        }
    }
    RegisterToolDialogs();
    struct TUnregister {
        ~TUnregister()
        {
            for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount"})
                DialogFactories::Unregister(name);
        }
    } unregister;
    auto form = Open({S(path)});
    for (const char* name : items)
        EXPECT_TRUE(form->Item(name)->isEnabled()) << name;
    TReaderSearch* search = form->Search();
    ASSERT_NE(search, nullptr);

    form->Item("CercaKeyButton")->trigger(); // a book without keywords
    QDialog* find = search->FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    // The button chooses the tab by the book: without keywords it opens the word tab. The menu
    // item used next asks for the keyword tab in any case.
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSparola"));
    form->Item("Cercaperparolachiave1")->trigger();
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSkey"));
    // The reading build has no Replace tab: asking for it leaves the word tab.
    find->setProperty("ActivePage", QStringLiteral("TSsost"));
    EXPECT_NE(find->property("ActivePage").toString(), QStringLiteral("TSsost"));
    form->Item("Cercasostituisci1")->trigger();
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSparola"));
    // The commands have switched tabs several times by now. The same pointer shows that they share
    // one dialog, so what was typed in it is kept between them.
    EXPECT_EQ(search->FindDialog(), find) << "made once";

    // The quick search: not in the page shown, so on through the book.
    ASSERT_NE(form->QuickSearch(), nullptr);
    EXPECT_TRUE(form->QuickSearch()->isEnabled());
    form->QuickSearch()->setText(QStringLiteral("palabra"));
    EXPECT_TRUE(search->QuickSearchKeyPress(form->QuickSearch()));
    // The search runs on through the event loop after the key press returns, so the test has to
    // keep events going. The limit is 500 rounds of 10 ms, about five seconds, so that a search
    // that does not end fails the test instead of hanging it.
    for (int round = 0; round < 500 && find->property("Busy").toBool(); ++round)
        QTest::qWait(10);
    // Tells a search that ran out of time from one that finished without finding the word, which
    // the page text below would show.
    EXPECT_FALSE(find->property("Busy").toBool());
    Settle(*form);
    EXPECT_EQ(ShownText(*form), "tres palabra|");
    // The quick search works through the find window and leaves its word in that window's field.
    EXPECT_EQ(find->property("Edit2").toString(), QStringLiteral("palabra"));
}

} // namespace readerWindowTest
