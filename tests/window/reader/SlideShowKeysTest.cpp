// The keys while a slide show runs in the reading window: Tab brings them
// to the contents tree and to the history box, and each stays there while
// the show goes on from slide to slide (a slide takes the keys to its page
// only from a page). Real keys under a window manager.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHCornice_controller.h"
#include "reader/u3MainFormR.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace slideShowKeysTest {

using tometest::WindowManager;

class SlideShowKeysTest : public readerwindow::ReaderWindowFixture {
protected:
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        path = tometest::newScratchSubdir("slideshowkeys") + "/diapositivas.nxh";
        // Four slides of one second each, round and round.
        readertest::TBookPlan plan;
        plan.pages = {"uno", "dos", "tres", "cuatro"};
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            for (size_t i = 0; i < pages.size(); ++i) {
                TObjectRecord& r = book.FindObject(0, pages[i])->Rec();
                r.Set(RecPage::SlideDelay, int16_t(1));
                r.Set(RecPage::NextSlide, book.FindObject(0, pages[(i + 1) % pages.size()])->GetId());
            }
        };
        readertest::WriteBook(path, plan);
    }
    // Waits until the show has gone on to two more slides.
    bool TwoSlidesLater()
    {
        for (int slide = 0; slide < 2; ++slide) {
            const int32_t from = form->Editor->MainPageNumber();
            if (!tometest::waitUntil([&] { return form->Editor->MainPageNumber() != from; }, 10000))
                return false;
        }
        readertest::Settle(*form);
        return true;
    }

    QString path;
};

TEST_F(SlideShowKeysTest, TheTreeAndTheHistoryBoxKeepTheKeysWhileTheShowGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));
    ASSERT_TRUE(form->Editor->Controller().AdvanceTimerActive()) << "the show does not run";
    QAction* tree = form->findChild<QAction*>(QStringLiteral("SeeTree1"));
    ASSERT_TRUE(tree && tree->isEnabled());
    if (!tree->isChecked())
        tree->trigger();
    readertest::Settle(*form);
    for (const char* name : {"ChapterTree", "HistoryCombo"}) {
        SCOPED_TRACE(name);
        auto* control = form->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(control && control->isVisible());
        for (int presses = 0; presses < 8 && QApplication::focusWidget() != control; ++presses) {
            QWidget* at = QApplication::focusWidget();
            WindowManager::pressKey(QStringLiteral("Tab"));
            tometest::waitUntil([&] { return QApplication::focusWidget() != at; }, 3000);
        }
        ASSERT_EQ(QApplication::focusWidget(), control) << "Tab never reached it: " << Focused().toStdString();
        ASSERT_TRUE(TwoSlidesLater()) << "the show stopped on page " << form->Editor->MainPageNumber();
        EXPECT_EQ(QApplication::focusWidget(), control) << "a slide took the keys to " << Focused().toStdString() << "; active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : std::string("none")) << ", window manager: " << WindowManager::title(WindowManager::activeWindow()).toStdString();
    }
}

// The history box's list opened during the show, by a click and by
// Alt+Down, stays open while two slides go on, and closed with Escape gives
// the keys back to the box, which keeps them through the next slides.
TEST_F(SlideShowKeysTest, TheHistoryBoxKeepsTheKeysAfterItsListWasOpenedAndClosed)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));
    ASSERT_TRUE(form->Editor->Controller().AdvanceTimerActive()) << "the show does not run";
    auto* box = form->findChild<QComboBox*>(QStringLiteral("HistoryCombo"));
    ASSERT_TRUE(box && box->isVisible());
    ASSERT_TRUE(tometest::waitUntil([&] { return box->isEnabled(); }, 10000)) << "the history box stays disabled";
    for (int presses = 0; presses < 8 && QApplication::focusWidget() != box; ++presses) {
        QWidget* at = QApplication::focusWidget();
        WindowManager::pressKey(QStringLiteral("Tab"));
        tometest::waitUntil([&] { return QApplication::focusWidget() != at; }, 3000);
    }
    ASSERT_EQ(QApplication::focusWidget(), box) << "Tab never reached it: " << Focused().toStdString();
    for (const char* way : {"click", "Alt+Down", "click", "Alt+Down"}) {
        SCOPED_TRACE(way);
        if (QLatin1String(way) == QLatin1String("click")) {
            const QPoint at = box->mapToGlobal(box->rect().center());
            ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
            ASSERT_TRUE(tometest::xdotool({"click", "1"}));
        } else {
            WindowManager::pressKey(QStringLiteral("alt+Down"));
        }
        ASSERT_TRUE(tometest::waitUntil([&] { return box->view()->isVisible(); }, 10000)) << "the list did not open";
        ASSERT_TRUE(TwoSlidesLater()) << "the show stopped while the list was open";
        if (box->view()->isVisible())
            WindowManager::pressKey(QStringLiteral("Escape"));
        ASSERT_TRUE(tometest::waitUntil([&] { return !box->view()->isVisible(); }, 10000))
            << "Escape did not close the list";
        ASSERT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == box; }, 5000))
            << "the keys went to " << Focused().toStdString() << " when the list closed";
        ASSERT_TRUE(TwoSlidesLater()) << "the show stopped on page " << form->Editor->MainPageNumber();
        EXPECT_EQ(QApplication::focusWidget(), box) << "a slide took the keys to " << Focused().toStdString();
    }
}

// A window that turns active while the keys are nowhere in it gives them
// to its first control (the history box): so at a start on a slow machine,
// when the first slide has gone on before the window manager gave the
// window the keys. That is no place the user chose: the page takes them.
TEST_F(SlideShowKeysTest, ThePageTakesTheKeysWhenTheWindowTurnsActiveWithTheKeysNowhere)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));
    ASSERT_TRUE(TwoSlidesLater()) << "the show does not run: page " << form->Editor->MainPageNumber();
    QWidget other;
    other.setWindowTitle(QStringLiteral("otra"));
    other.resize(200, 100);
    ASSERT_TRUE(tometest::showAndActivate(&other)) << "the other window was not shown active";
    if (QWidget* keys = form->focusWidget())
        keys->clearFocus();
    ASSERT_EQ(form->focusWidget(), nullptr);
    // The keys leave the page for a moment at each slide (its page goes):
    // they are waited for, not asked to stay still.
    const auto keysOnPage = [&] { return form->Editor->isAncestorOf(QApplication::focusWidget()); };
    ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the reading window was not shown active again";
    EXPECT_TRUE(tometest::waitUntil(keysOnPage, 10000))
        << "the keys went to " << Focused().toStdString() << " instead of the page";
    // The keys go on with the page from slide to slide (they land on each
    // new page a little after it shows).
    ASSERT_TRUE(TwoSlidesLater()) << "the show stopped on page " << form->Editor->MainPageNumber();
    EXPECT_TRUE(tometest::waitUntil(keysOnPage, 10000))
        << "a slide took the keys to " << Focused().toStdString() << "; active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : std::string("none"))
        << ", window manager: " << WindowManager::title(WindowManager::activeWindow()).toStdString();
}

} // namespace slideShowKeysTest
