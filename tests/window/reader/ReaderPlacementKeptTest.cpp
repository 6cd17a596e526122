// The reading window under a real window manager stays where its user put
// it while books open in it: by Abrir, by a recent file, the same book
// again and a book update, one after the other; a book that places the
// window off the screen opens it with its title bar on the screen.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/window/authoring/PointerDrag.h"

#include "platform/MessageBox.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderDownload.h"
#include "reader/uReaderStart.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace readerPlacementKeptTest {

using tometest::WindowManager;

// Serves the book file it was given for any address, at once.
class TServedBook : public TBookDownloader {
public:
    explicit TServedBook(QByteArray book) : m_book(std::move(book)) {}
    void Start(const std::string&, const std::string& file, TProgress progress, TFinished finished) override
    {
        tometest::writeFile(QString::fromStdString(file), m_book);
        progress(m_book.size(), m_book.size());
        QMetaObject::invokeMethod(qApp, [finished] { finished(true, ""); }, Qt::QueuedConnection);
    }
    void Cancel() override {}

private:
    QByteArray m_book;
};

class ReaderPlacementKeptTest : public readerwindow::ReaderWindowFixture {
protected:
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        const QString dir = tometest::newScratchSubdir("placementkept");
        book = dir + "/libro.nxh";
        other = dir + "/otro.nxh";
        readertest::TBookPlan plan;
        plan.properties = {{"upgradelink", "https://libros.example/nuevos/"}};
        readertest::WriteBook(book, plan);
        plan.pages = {"otro libro"};
        readertest::WriteBook(other, plan);
        const QByteArray served = tometest::readFile(other);
        BookDownloads::SetMaker([served] { return std::make_unique<TServedBook>(served); });
    }
    void TearDown() override
    {
        ReaderWindowFixture::TearDown();
        BookDownloads::SetMaker(nullptr);
    }

    // Where the window manager has put the window's frame.
    static QPoint Place(TMainForm& form)
    {
        QCoreApplication::processEvents();
        return form.frameGeometry().topLeft();
    }
    // Waits until the window stands still (the same place over several
    // rounds of events) and returns where.
    static QPoint StillPlace(TMainForm& form)
    {
        QPoint last = Place(form);
        int same = 0;
        tometest::waitUntil(
            [&] {
                QTest::qWait(40);
                const QPoint now = Place(form);
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 5;
            },
            5000);
        return last;
    }

    QString book, other;
    platform::MessageBoxAnswerer boxes;
};

TEST_F(ReaderPlacementKeptTest, TheWindowStaysWhereItsUserPutItWhileBooksOpen)
{
    ASSERT_NO_FATAL_FAILURE(Start({book.toStdString()}));
    StillPlace(*form);
    // The user moves the window down and right.
    const QString id = QString::number(WindowManager::windowOf(form.get()));
    ASSERT_TRUE(tometest::xdotool({"windowmove", "--sync", id, "120", "260"}));
    const QPoint put = StillPlace(*form);
    ASSERT_GT(put.y(), 150) << "the window did not move: " << put.x() << "," << put.y();

    struct Case {
        const char* how;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"Abrir", [&] {
             form->AskFile = [&](const TReaderFileAsk&) { return other.toStdString(); };
             form->Item("FileOpenItem")->trigger();
         }},
        {"a recent file", [&] {
             QAction* recent = nullptr;
             for (QAction* a : form->findChildren<QAction*>(QStringLiteral("RecentFile")))
                 if (a->text().contains(QStringLiteral("libro.nxh")))
                     recent = a;
             ASSERT_NE(recent, nullptr);
             recent->trigger();
         }},
        {"the same book again", [&] {
             form->AskFile = [&](const TReaderFileAsk&) { return book.toStdString(); };
             form->Item("FileOpenItem")->trigger();
         }},
        {"an update", [&] {
             form->RunUpdateWindow = [](TFErrR& w) {
                 w.show();
                 w.TimerStep();
                 for (int i = 0; i < 50 && w.State() == TFErrR::Downloading; ++i)
                     QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                 w.Button1Click();
                 return w.result();
             };
             form->Item("AutomaticUpdate1")->trigger();
         }},
        {"a second update", [&] { form->Item("AutomaticUpdate1")->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.act();
        readertest::Settle(*form);
        const QPoint now = StillPlace(*form);
        EXPECT_EQ(now, put) << "the window went from " << put.x() << "," << put.y() << " to " << now.x() << ","
                            << now.y();
    }
}

// A book that opens the window at a place of its own, off the screen (made
// on a larger screen, or on another beside it): the title bar stands on
// the screen, and the user takes the window there and moves it.
TEST_F(ReaderPlacementKeptTest, ABookThatPlacesTheWindowOffTheScreenOpensItOnTheScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const auto text = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
    const QPoint places[] = {{99999, 99999}, {-5000, -5000}, {99999, 100}, {100, -5000}};
    for (const QPoint& place : places) {
        SCOPED_TRACE("placed at " + text(place));
        readertest::TBookPlan plan;
        plan.windowMode = 3;
        plan.rdwindow = "1,0,0,0,500,400," + std::to_string(place.x()) + "," + std::to_string(place.y()) + ",0,";
        const QString placed = tometest::newScratchSubdir("placementoff") + "/fuera.nxh";
        readertest::WriteBook(placed, plan);
        ASSERT_NO_FATAL_FAILURE(Start({placed.toStdString()}));
        const unsigned long id = WindowManager::windowOf(form.get());
        std::string seen;
        const bool reachable = tometest::waitUntil([&] {
            QPoint corner;
            if (!WindowManager::frameTopLeft(id, corner))
                return (seen = "no frame"), false;
            seen = text(corner);
            // The frame's thin border may stand just beside the screen.
            const QRect reach = room.adjusted(-2, -2, 0, 0);
            return reach.contains(corner) && corner.y() < room.bottom() - 20 && corner.x() < room.right() - 20;
        }, 20000);
        EXPECT_TRUE(reachable) << "the frame stands at " << seen;
        // Its title bar takes the pointer: a drag brings it anywhere. (On a
        // busy machine the window may still be settling when the first
        // drag begins: a user who sees it not follow takes it again.)
        const QPoint to(70, 50);
        bool dragged = false;
        for (int attempt = 0; attempt < 3 && !dragged; ++attempt) {
            EXPECT_TRUE(WindowManager::dragTitleBar(id, to)) << "no title bar to drag";
            dragged = tometest::waitUntil([&] {
                QPoint corner;
                seen = WindowManager::frameTopLeft(id, corner) ? text(corner) : "no frame";
                return seen == text(to);
            }, 5000);
        }
        EXPECT_TRUE(dragged) << "the window did not move to " << text(to) << ", it is at " << seen;
        form.reset();
    }
}

} // namespace readerPlacementKeptTest
