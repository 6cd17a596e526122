// An independent frame on a page that shows the book's cover, whose slide
// leads back to that page: the slide steps never show the page inside a
// frame of itself, so the frames inside frames do not grow, and leaving
// the page frees every view it held.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace floatingFrameSlidesTest {

namespace {

std::string Mark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

// Lets posted calls (links) run and deferred deletions happen.
void LetEventsRun()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

class FloatingFrameSlidesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        platform::setProgramKind(platform::ProgramKind::Reading);
        path = tometest::newScratchSubdir("floatingslides") + "/libro.nxh";
        // The cover page "uno" moves on to page "dos" after a second; "dos"
        // holds an independent frame that shows the cover.
        readertest::TBookPlan plan;
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            TNXHoggetto* cover = book.FindObject(0, pages[0]);
            TNXHoggetto* second = book.FindObject(0, pages[1]);
            TNXHoggetto* frame = book.NewObject(TOggettiHel::inputStat);
            TObjectRecord& r = frame->Rec();
            r.Set(RecFormField::Subtype, RecFormField::FloatingFrame);
            r.Set(RecFormField::Name, "portada");
            r.Set(RecFloatingFrame::Page, pages[0]);
            r.Set(RecFloatingFrame::SizeInPercent, uint8_t(0));
            r.Set(RecFloatingFrame::Width, int16_t(300));
            r.Set(RecFloatingFrame::Height, int16_t(150));
            r.Set(RecFloatingFrame::BorderColor, 0);
            second->SetMemoryData(
                std::make_unique<TMemoryStream>("<Z S0 >dos " + Mark(frame) + " fin" + std::string(1, '\0')));
            for (int page : pages)
                book.FindObject(0, page)->Rec().Set(RecPage::NextSlide, -1);
            cover->Rec().Set(RecPage::SlideDelay, int16_t(1));
            cover->Rec().Set(RecPage::NextSlide, second->GetId());
        };
        pages = readertest::WriteBook(path, plan);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    // The page views of the window: the main one and every inner one.
    std::vector<TNXHCustomFrameSet*> Views(TMainForm& form)
    {
        std::vector<TNXHCustomFrameSet*> views;
        for (QWidget* w : form.findChildren<QWidget*>())
            if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(w))
                views.push_back(view);
        return views;
    }
    // The views the book knows of.
    static size_t BookViews(TMainForm& form)
    {
        const auto& views = form.mainNXHset().Views();
        return static_cast<size_t>(std::count_if(views.begin(), views.end(), [](auto* v) { return v != nullptr; }));
    }
    // One slide step: every slide timer that runs fires, through its event.
    int SlideStep(TMainForm& form)
    {
        int fired = 0;
        for (TNXHCustomFrameSet* view : Views(form)) {
            auto* timer = view->Controller().findChild<QTimer*>(QStringLiteral("AdvanceTimer"));
            if (!timer || !timer->isActive())
                continue;
            QTimerEvent tick(timer->timerId());
            QCoreApplication::sendEvent(timer, &tick);
            ++fired;
        }
        LetEventsRun();
        readertest::Settle(form);
        return fired;
    }

    QString path;
    std::vector<int> pages;
};

TEST_F(FloatingFrameSlidesTest, SlideStepsNeverNestThePageInsideItselfAndLeavingFreesItsViews)
{
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[0]);
    ASSERT_EQ(Views(*form).size(), 1u);
    // The views the book knows of (the window's own).
    const size_t bookViews = BookViews(*form);

    // The cover's slide shows the page with the frame; the frame shows the cover.
    ASSERT_EQ(SlideStep(*form), 1);
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[1]);
    ASSERT_EQ(form->findChildren<TMyyFloating*>().size(), 1);
    TMyyFloating* frame = form->findChildren<TMyyFloating*>().front();
    EXPECT_EQ(frame->InnerView()->MainPageNumber(), pages[0]);

    for (int step = 1; step <= 6; ++step) {
        SlideStep(*form);
        EXPECT_EQ(form->Editor->MainPageNumber(), pages[1]) << "step " << step;
        EXPECT_EQ(Views(*form).size(), 2u) << "step " << step << ": page views inside page views";
        EXPECT_EQ(form->findChildren<TMyyFloating*>().size(), 1) << "step " << step;
        EXPECT_EQ(BookViews(*form), bookViews + 1) << "step " << step;
        for (TNXHCustomFrameSet* view : Views(*form)) {
            if (view != form->Editor) {
                EXPECT_NE(view->MainPageNumber(), pages[1]) << "step " << step << ": the page inside itself";
            }
        }
    }

    // Leaving the page frees every view and frame it held.
    form->Editor->SetMainPageNumber(pages[2]);
    LetEventsRun();
    EXPECT_EQ(readertest::ShownText(*form), "tres|");
    EXPECT_EQ(Views(*form).size(), 1u);
    EXPECT_EQ(form->findChildren<TMyyFloating*>().size(), 0);
    EXPECT_EQ(BookViews(*form), bookViews);
}

} // namespace floatingFrameSlidesTest
