// A slide show whose second slide has the time -1 ("the chain stops
// here") in the reading program: the show moves from the first slide to
// the second after its second, and stays on the second: its timer does
// not run, and long after the first slide's time it still shows.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <gtest/gtest.h>

namespace slideChainStopTest {

class SlideChainStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        path = tometest::newScratchSubdir("slidechainstop") + "/diapositivas.nxh";
        // "uno" (1 s) -> "dos" (-1: the chain stops) -> "tres" (1 s) -> "uno".
        readertest::TBookPlan plan;
        plan.pages = {"uno", "dos", "tres"};
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            const int16_t times[] = {1, -1, 1};
            for (size_t i = 0; i < pages.size(); ++i) {
                TObjectRecord& r = book.FindObject(0, pages[i])->Rec();
                r.Set(RecPage::SlideDelay, times[i]);
                r.Set(RecPage::NextSlide, book.FindObject(0, pages[(i + 1) % pages.size()])->GetId());
            }
        };
        pages = readertest::WriteBook(path, plan);
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString path;
    std::vector<int> pages;
};

TEST_F(SlideChainStopTest, TheShowStaysOnTheSlideWhoseTimeIsMinusOne)
{
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[0]);
    // On a busy machine the first slide's second may already be over: its
    // next slide is then on its way.
    EXPECT_TRUE(form->Editor->Controller().AdvanceTimerActive() || form->Editor->Controller().PreviewLinkPending())
        << "the first slide does not move on";

    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[1]; }, 10000))
        << "the show did not reach the second slide: " << form->Editor->MainPageNumber();
    readertest::Settle(*form);
    EXPECT_EQ(readertest::ShownText(*form), "dos|");
    EXPECT_FALSE(form->Editor->Controller().AdvanceTimerActive()) << "the slide's timer runs";
    // Three times the other slides' time later, the show is still there.
    EXPECT_FALSE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() != pages[1]; }, 3000))
        << "the show moved on to page " << form->Editor->MainPageNumber();
    EXPECT_EQ(readertest::ShownText(*form), "dos|");
    EXPECT_FALSE(form->Editor->Controller().AdvanceTimerActive());
}

} // namespace slideChainStopTest
