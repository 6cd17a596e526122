// A negative page number names no page: the page switch of the command
// line and the page of another program's request are refused as a page
// past the book's end is, and the history records only pages the book has.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderHistory.h"

#include <QLocalSocket>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace negativePageTest {

class NegativePageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("negativepage");
        path = dir + "/libro.nxh";
        pages = readertest::WriteBook(path);
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    std::unique_ptr<TMainForm> Open(const std::vector<std::string>& args)
    {
        std::unique_ptr<TMainForm> form = readertest::OpenWindow(args);
        EXPECT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
        return form;
    }
    std::string Entry(const QString& book, int page) const { return TReaderHistory::Entry(book.toStdString(), page); }
    // Sends a request line as another program does, and lets it act.
    void Request(TMainForm& form, const QString& service, const QByteArray& line)
    {
        QLocalSocket socket;
        socket.connectToServer(service);
        ASSERT_TRUE(socket.waitForConnected(10000));
        socket.write(line);
        socket.flush();
        // The service lets the client go once it has read the line and
        // then acts on it from the event queue: the request is done once
        // the client is let go and the queue is run.
        ASSERT_TRUE(tometest::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 15000))
            << "the service did not take the request";
        QCoreApplication::sendPostedEvents();
        readertest::Settle(form);
    }

    QString dir;
    QString path;
    std::vector<int> pages;
};

TEST_F(NegativePageTest, APageSwitchBelowZeroShowsTheCoverPageAsOnePastTheEnd)
{
    const int objects = [this] {
        TNXHset probe;
        probe.SetNXHFileName(path.toStdString());
        return probe.ObjectCount(0);
    }();
    for (const std::string page : {"99", "-1", "-2", "-7"}) {
        std::unique_ptr<TMainForm> form = Open({path.toStdString(), "/PAGE=" + page});
        EXPECT_EQ(form->Editor->MainPageNumber(), pages[0]) << page;
        EXPECT_EQ(readertest::ShownText(*form), "uno|") << page;
        EXPECT_EQ(form->History().Items(), std::vector<std::string>{Entry(path, pages[0])}) << page;
        EXPECT_EQ(form->mainNXHset().ObjectCount(0), objects) << page << ": a page was made";
    }
}

TEST_F(NegativePageTest, ARequestForAPageBelowZeroChangesNothingAsOnePastTheEnd)
{
    std::unique_ptr<TMainForm> form = Open({path.toStdString(), "/PAGE=" + std::to_string(pages[1])});
    ASSERT_EQ(readertest::ShownText(*form), "dos|");
    const QString service = dir + "/peticiones";
    ASSERT_TRUE(form->StartRequestService(service));
    const std::vector<std::string> history = form->History().Items();
    // Any message box is recorded and closed as a user closes it.
    QString boxText;
    tometest::ModalAnswer box(tometest::modalOf<QMessageBox>(), [&boxText](QWidget* w) {
        boxText = static_cast<QMessageBox*>(w)->text();
        QTest::keyClick(w, Qt::Key_Return);
    });

    for (const char* page : {"99", "-5", "-1"}) {
        Request(*form, service, "SHOW " + path.toUtf8() + "|" + page + "\n");
        EXPECT_EQ(form->Editor->MainPageNumber(), pages[1]) << page;
        EXPECT_EQ(readertest::ShownText(*form), "dos|") << page;
        EXPECT_EQ(form->History().Items(), history) << page;
    }
    EXPECT_FALSE(box.answered()) << boxText.toStdString();
    for (const std::string& entry : form->History().Items())
        EXPECT_EQ(entry.find("|-"), std::string::npos) << entry;
}

} // namespace negativePageTest
