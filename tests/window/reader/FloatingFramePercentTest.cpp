// An independent frame sized in percent (half the page's width, 40 % of
// its visible height) in the reading window: as the window grows and
// shrinks, in width, in height and in both, the frame keeps its share of
// the page, both ways.
#include "ReaderWindowFixture.h"

#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/common/BookPieces.h"
#include "tests/common/TablePages.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"

#include <gtest/gtest.h>

namespace floatingFramePercentTest {

class FloatingFramePercentTest : public readerwindow::ReaderWindowFixture {};

TEST_F(FloatingFramePercentTest, AFrameSizedInPercentFollowsTheWindowBothWays)
{
    const QString path = tometest::newScratchSubdir("floatingpercent") + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"uno", "contenido del marco"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        TNXHoggetto* frame = tometest::AddFloatingFrame(book, "lateral");
        TObjectRecord& r = frame->Rec();
        r.Set(RecFloatingFrame::HolderPage, pages[0]);
        r.Set(RecFloatingFrame::Page, pages[1]);
        r.Set(RecFloatingFrame::SizeInPercent, uint8_t(1));
        r.Set(RecFloatingFrame::Width, int16_t(50));
        r.Set(RecFloatingFrame::Height, int16_t(40));
        book.FindObject(0, pages[0])
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno <Z S0 >" + tometest::ObjectMark(*frame) +
                                                            "<Z S0 >fin" + std::string(1, '\0')));
    };
    readertest::WriteBook(path, plan);
    Start({path.toStdString()});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(form->findChildren<TMyyFloating*>().size(), 1);
    TNXHpage* page = form->Editor->RootFrame() ? form->Editor->RootFrame()->PageSurface() : nullptr;
    ASSERT_NE(page, nullptr);

    // What the frame should measure: half the width the text is laid out
    // in (the page's less the text's margins), 40 % of the page's visible
    // height; and what it measures.
    auto frame = [&]() -> TMyyFloating* {
        const QList<TMyyFloating*> frames = form->findChildren<TMyyFloating*>();
        return frames.size() == 1 ? frames[0] : nullptr;
    };
    auto wanted = [&] {
        const int reference = frame() ? frame()->ReferenceWidth() : 0;
        if (reference > page->ClientWidth() || reference < page->ClientWidth() - 40)
            return QSize(-1, -1); // the text is not laid out in the page's width
        return QSize(reference / 2, page->ClientHeight() * 40 / 100);
    };
    auto measured = [&] { return frame() ? frame()->size() : QSize(); };
    auto text = [](const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };

    const QSize start = form->size();
    const struct Step {
        const char* what;
        int dw, dh;
    } steps[] = {
        {"taller", 0, 200},  {"shorter", 0, -150}, {"wider", 250, 0},     {"narrower", -200, 0},
        {"larger", 200, 180}, {"smaller", -220, -200}, {"back", 0, 0},
    };
    for (const Step& s : steps) {
        const QSize size = s.dw == 0 && s.dh == 0 ? start : form->size() + QSize(s.dw, s.dh);
        form->resize(size);
        EXPECT_TRUE(tometest::waitUntil([&] { return form->size() == size; })) << s.what << ": the window stayed "
                                                                                << text(form->size());
        readertest::Settle(*form);
        EXPECT_TRUE(tometest::waitUntil([&] { return measured() == wanted(); }, 5000))
            << s.what << ": the frame is " << text(measured()) << ", its share of the page " << text(wanted());
    }
}

} // namespace floatingFramePercentTest
