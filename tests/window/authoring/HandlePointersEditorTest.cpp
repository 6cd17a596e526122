// The pointer the X server shows over a table and over the size handles of
// a chosen table and picture while a page is edited, the real pointer on
// every screen pixel the screen shows of each handle (read back from the
// server): the handle's resize pointer on each, whatever the dotted
// outline or the text showed there, its first and last screen rows and
// columns at every scale too, and no pixel of the ring around it shows
// it; a press on a handle's middle or on the corner pixels shown of it
// begins a resize; the handle's pointer stays while it is held; the
// table's gaps, row spacing and border show the arrow, not the pointer
// the text showed last, in the preview too. The tests named "AtEachScale"
// run at the program's scales 1, 1.25, 1.75 and 2
// (tests/window/CMakeLists.txt).
#include "HandlePointers.h"
#include "PointerEditor.h"

namespace handlePointersEditorTest {

using namespace handlePointers;
using namespace pointerEditor;

class HandlePointersEditorTest : public PointerEditorTest {
protected:
    HandlePointersEditorTest() : PointerEditorTest("asas") {}

    void SetUp() override
    {
        PointerEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenBook("asas.nxh", {kCover, kTarget}, AddTableAndPictureToFirstPages));
        ASSERT_TRUE(tometest::waitUntil([&] { return TableOf(View()) && PictureOf(View()); }))
            << "the page's table and picture are not shown";
        ASSERT_NE(Box(), nullptr);
    }

    // Chooses the table (a click into its first cell) or the picture (a
    // click on it) and waits until its handles stand still on the screen.
    TDragBorderGroup* Choose(bool table)
    {
        QWidget* target = table ? static_cast<QWidget*>(TableOf(View())->CellBox(0, 0)) : PictureOf(View());
        if (!pointerShapes::PointAt(target, QPoint(4, target->height() / 2)) || !tometest::xdotool({"click", "1"}))
            return nullptr;
        TDragBorderGroup& group = table ? TableOf(View())->Borders() : PictureOf(View())->Borders();
        QPoint last(-1, -1);
        int same = 0;
        const bool still = tometest::waitUntil([&] {
            QTest::qWait(30);
            TDragBorder* h = group.Handle(7);
            if (!h || !h->isVisible() || !group.Side(0) || !group.Side(0)->isVisible())
                return false;
            const QPoint now = h->mapToGlobal(QPoint(0, 0));
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 4;
        });
        return still ? &group : nullptr;
    }
};

TEST_F(HandlePointersEditorTest, EveryPixelOfEachHandleShowsItsPointerAndTakesThePressAtEachScale)
{
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "the table" : "the picture");
        TDragBorderGroup* group = Choose(table);
        ASSERT_NE(group, nullptr) << "the click did not choose it";
        CheckEveryHandlePixel(known, *group, Box(), "EDITHAND");
        if (HasFatalFailure())
            return;
        CheckPressesOnHandles(*group);
        if (HasFatalFailure())
            return;
    }
}

// A handle takes no screen pixel of what lies beside it: the text, the
// outline and the control keep their pointers there.
TEST_F(HandlePointersEditorTest, NoPixelBesideAHandleShowsItsPointerAtEachScale)
{
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "the table" : "the picture");
        TDragBorderGroup* group = Choose(table);
        ASSERT_NE(group, nullptr) << "the click did not choose it";
        CheckNoPixelBesideAHandleShowsItsPointer(known, *group);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(HandlePointersEditorTest, AHeldHandleKeepsItsPointerUntilLetGoAtEachScale)
{
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "the table" : "the picture");
        TDragBorderGroup* group = Choose(table);
        ASSERT_NE(group, nullptr) << "the click did not choose it";
        CheckPointerDuringDrags(known, *group, Box(), "EDITHAND");
        if (HasFatalFailure())
            return;
    }
}

TEST_F(HandlePointersEditorTest, TheTableBetweenItsCellsShowsTheArrowAtEachScale)
{
    CheckTableParts(known, Box(), View(), "EDITHAND", "cursor de texto");
}

// The preview (F11) shows the page as the reading program does: over the
// table's parts the arrow, not the link hand of the text.
TEST_F(HandlePointersEditorTest, TheTableInThePreviewShowsTheArrowAtEachScale)
{
    ASSERT_TRUE(tometest::xdotool({"key", "F11"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); }, 10000))
        << "F11 did not show the preview";
    ASSERT_TRUE(tometest::waitUntil([&] { return Box() && Box()->ReadOnly() && TableOf(View()); }, 10000))
        << "the previewed page shows no table";
    CheckTableParts(known, Box(), View(), "HANDPNT", "flecha");
}

} // namespace handlePointersEditorTest
