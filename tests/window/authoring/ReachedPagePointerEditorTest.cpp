// The pointer over a page that a link brought while a book is edited: a
// double click on a linked word and F2 on a link show the page it leads
// to under a pointer that rests where it was; the X server shows the
// program's link hand over the new page's link and the I-beam over its
// text at once, and while the pointer moves on them.
#include "PointerEditor.h"
#include "PointerShapes.h"
#include "RestingPointer.h"

#include "platform/Streams.h"

#include <QApplication>
#include <QTest>

namespace reachedPagePointerEditorTest {

using namespace pointerEditor;
using namespace pointerShapes;
using restingPointer::UnderPointerInText;

class ReachedPagePointerEditorTest : public PointerEditorTest {
protected:
    ReachedPagePointerEditorTest() : PointerEditorTest("paginaalcanzada") {}

    void SetUp() override
    {
        PointerEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each page opens with a link to the other, over the same place,
        // and a line of plain text below it.
        const TFill links = [](TNXHset& book, const std::vector<int>& made) {
            TNXHoggetto* one = book.FindObject(0, made[0]);
            TNXHoggetto* two = book.FindObject(0, made[1]);
            one->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + LinkOpen(*two)
                                                               + "ir al destino de la prueba<%> ya"
                                                               + "<Z S0 >texto llano de la primera pagina"
                                                               + std::string(1, '\0')));
            two->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + LinkOpen(*one)
                                                               + "volver al principio del libro<%> fin"
                                                               + "<Z S0 >texto llano de la segunda pagina"
                                                               + std::string(1, '\0')));
        };
        ASSERT_NO_FATAL_FAILURE(
            OpenBook("alcanzada.nxh", {{"uno", "<Z S0 >uno"}, {"dos", "<Z S0 >dos"}}, links, &pages));
        Reopen(pages[0]);
        ASSERT_EQ(form->Editor()->MainPageNumber(), pages[0]);
    }

    // The point of the text at a character of the box's body.
    QPoint PointOf(TNXHbox* box, int paragraph, int character)
    {
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{box->Model().HeaderCount() + paragraph, character});
        return QPoint(p.x + 2, p.y + p.lineHeight / 2);
    }

    // Waits for the page the link leads to.
    ::testing::AssertionResult Reached(int32_t page)
    {
        const bool shown = tometest::waitUntil(
            [&] {
                TNXHbox* now = Box();
                return form->Editor()->MainPageNumber() == page && now && now->isVisible();
            },
            10000);
        if (!shown)
            return ::testing::AssertionFailure() << "the link did not lead to page " << page << "; page "
                                                 << form->Editor()->MainPageNumber() << " is shown";
        QTest::qWait(100);
        QCoreApplication::processEvents();
        return ::testing::AssertionSuccess();
    }

    // F2 with the caret on the link at the start of the page.
    void FollowByF2()
    {
        TNXHbox* box = Box();
        ASSERT_TRUE(tometest::waitUntil([&] { return box->hasFocus(); }, 10000)) << "the page has not the keys";
        ASSERT_TRUE(tometest::xdotool({"key", "ctrl+Home", "Right", "Right"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return box->Caret().Place().character == 2; }, 5000));
        ASSERT_TRUE(tometest::xdotool({"key", "F2"}));
    }

    std::vector<int> pages;
};

TEST_F(ReachedPagePointerEditorTest, TheNewPageShowsItsPointersUnderTheRestingPointer)
{
    std::string seen;
    // A double click on the cover's link: the pointer then rests on the
    // link of the page reached.
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(PointAt(box, PointOf(box, 0, 5)));
    ASSERT_TRUE(known.Shows("EDITHAND", seen)) << "over the cover's link the pointer is " << seen;
    ASSERT_TRUE(tometest::xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(Reached(pages[1]));
    ASSERT_EQ(UnderPointerInText(Box()), "link");
    EXPECT_TRUE(known.Shows("EDITHAND", seen))
        << "after a double click, over the link of the page reached the pointer is " << seen;
    ASSERT_TRUE(tometest::xdotool({"mousemove_relative", "--sync", "4", "0"}));
    ASSERT_EQ(UnderPointerInText(Box()), "link");
    EXPECT_TRUE(known.Shows("EDITHAND", seen))
        << "moving along the link of the page reached by a double click, the pointer is " << seen;

    // F2, twice, the pointer resting on the plain text below the link.
    for (const int32_t to : {pages[0], pages[1]}) {
        SCOPED_TRACE(::testing::Message() << "F2 to page " << to);
        box = Box();
        ASSERT_TRUE(PointAt(box, PointOf(box, 1, 6)));
        ASSERT_TRUE(known.Shows("cursor de texto", seen)) << "over the plain text the pointer is " << seen;
        ASSERT_NO_FATAL_FAILURE(FollowByF2());
        ASSERT_TRUE(Reached(to));
        ASSERT_EQ(UnderPointerInText(Box()), "text");
        EXPECT_TRUE(known.Shows("cursor de texto", seen))
            << "after F2, over the text of the page reached the pointer is " << seen;
        ASSERT_TRUE(tometest::xdotool({"mousemove_relative", "--sync", "4", "0"}));
        ASSERT_EQ(UnderPointerInText(Box()), "text");
        EXPECT_TRUE(known.Shows("cursor de texto", seen))
            << "moving on the text of the page reached by F2, the pointer is " << seen;
    }
}

} // namespace reachedPagePointerEditorTest
