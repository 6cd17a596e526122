// The pointer over a page that a clicked link brought in the reading
// window: the pointer rests where the click was, and the X server shows the
// program's link hand over the new page's link under it at once, and while
// the pointer moves along that link; link after link.
#include "ReaderWindowFixture.h"

#include "PointerShapes.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTest>

namespace reachedPagePointerReaderTest {

using namespace pointerShapes;

class ReachedPagePointerReaderTest : public readerwindow::ReaderWindowFixture {};

// The link id under the pointer in the box; -1 over no link.
int32_t LinkUnderPointer(TNXHbox* box)
{
    const QPoint at = box->mapFromGlobal(QCursor::pos());
    const TNXHtextPos place = box->Navigator().HitTest(kHitAll, at.x(), at.y());
    if (place.paragraph < 0 || !TTextNavigator::IsPointOnPosition(at.x(), at.y(), place))
        return -1;
    return box->Navigator().GetLinkIdAt(place);
}

TEST_F(ReachedPagePointerReaderTest, TheLinkUnderTheRestingPointerShowsTheHandOnEveryPageReached)
{
    TPointerCatalogue known;
    if (const QString unreadable = TPointerCatalogue::WhyUnreadable(); !unreadable.isEmpty())
        GTEST_SKIP() << "the pointer the server shows cannot be read: " << unreadable.toStdString();
    QString why;
    ASSERT_TRUE(known.Build(why)) << "the standard pointers were not read: " << why.toStdString();
    // Each page opens with a link to the other, over the same place.
    const QString path = tometest::newScratchSubdir("paginaalcanzada") + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"uno", "dos"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        TNXHoggetto& one = *book.FindObject(0, pages[0]);
        TNXHoggetto& two = *book.FindObject(0, pages[1]);
        one.SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + LinkOpen(two) + "ir al destino de la prueba<%> ya"
                                                          + std::string(1, '\0')));
        two.SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + LinkOpen(one)
                                                          + "volver al principio del libro<%> fin"
                                                          + std::string(1, '\0')));
    };
    const std::vector<int> pages = readertest::WriteBook(path, plan);
    Start({path.toStdString()});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[0]);
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    std::string seen;
    ASSERT_TRUE(PointAt(box, TextPoint(box, 5)));
    ASSERT_TRUE(known.Shows("HANDPNT", seen)) << "over the cover's link the pointer is " << seen;

    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(::testing::Message() << "link " << round);
        const int32_t from = form->Editor->MainPageNumber();
        const QPointer<TNXHbox> old(form->Editor->GetMainTextBox());
        // Clicked where the pointer rests, as a hand clicks.
        ASSERT_TRUE(tometest::xdotool({"click", "1"}));
        ASSERT_TRUE(tometest::waitUntil(
            [&] {
                TNXHbox* now = form->Editor->GetMainTextBox();
                return form->Editor->MainPageNumber() != from && now && now != old.data() && now->isVisible();
            },
            10000))
            << "the link was not followed";
        readertest::Settle(*form);
        TNXHbox* shown = form->Editor->GetMainTextBox();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(LinkUnderPointer(shown), -1) << "the new page has no link under the pointer";
        EXPECT_TRUE(known.Shows("HANDPNT", seen))
            << "over the link of the page reached, the pointer resting, the pointer is " << seen;
        // A few pixels along the link.
        const QPoint along = QCursor::pos() + QPoint(4, 0);
        ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(along.x()), QString::number(along.y())}));
        ASSERT_NE(LinkUnderPointer(shown), -1);
        EXPECT_TRUE(known.Shows("HANDPNT", seen))
            << "moving along the link of the page reached, the pointer is " << seen;
        // The next click is no second click of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }
}

} // namespace reachedPagePointerReaderTest
