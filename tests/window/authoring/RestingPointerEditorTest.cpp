// The pointer the X server shows where it comes to rest while a page is
// edited and something else had it: moved from a link onto plain text
// while the special links box (F5) or the link's pop-up menu is up, it
// shows the I-beam as soon as Escape has closed them, not the link hand;
// let go after dragging a picture's side handle out, where the handle no
// longer stands once the picture is laid out again, it shows the I-beam of
// the text there, not the handle's resize pointer. The tests named
// "AtEachScale" run at the program's scales 1, 1.25 and 2
// (tests/window/CMakeLists.txt).
#include "HandlePointers.h"
#include "PointerEditor.h"
#include "RestingPointer.h"
#include "WordClicks.h"

#include "dialogs/u3linkSpecF.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

#include <cmath>

namespace restingPointerEditorTest {

using namespace handlePointers;
using namespace pointerEditor;
using namespace restingPointer;

// A word of plain text in the cover's first paragraph ("llano"), away
// from the word the keys select ("texto").
constexpr int kRestChar = 8;

class RestingPointerEditorTest : public PointerEditorTest {
protected:
    RestingPointerEditorTest() : PointerEditorTest("reposo") {}

    void SetUp() override
    {
        PointerEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenBook("reposo.nxh", {kCover, kTarget}, AddTableAndPictureToFirstPages));
        ASSERT_TRUE(tometest::waitUntil([&] { return PictureOf(View()) && Box(); }))
            << "the page's picture is not shown";
    }
};

TEST_F(RestingPointerEditorTest, AfterTheSpecialLinksBoxClosesThePointerIsTheTextsAtEachScale)
{
    TNXHbox* box = Box();
    ASSERT_TRUE(tometest::waitUntil([&] { return box->hasFocus(); })) << "the page has not the keys";
    // The links box asks for a selection: the first word, by keys.
    ASSERT_TRUE(tometest::xdotool({"key", "ctrl+Home", "shift+ctrl+Right"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return box->GetSelStart() != box->GetSelEnd(); }))
        << "the keys selected nothing";
    std::string seen;
    ASSERT_TRUE(pointerShapes::PointAt(box, pointerShapes::TextPoint(box, pointerShapes::kLinkChar)));
    ASSERT_TRUE(known.Shows("EDITHAND", seen)) << "over the link the pointer is " << seen;
    std::string trouble;
    tometest::ModalAnswer answer(tometest::modalOf<TFLinkSpec>(),
                                 [&](QWidget* dialog) { MoveAwayAndEscape(dialog, box, kRestChar, trouble); });
    ASSERT_TRUE(tometest::xdotool({"key", "F5"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }))
        << "F5 opened no special links box";
    ASSERT_EQ(trouble, "");
    ExpectRestingPointer(known, box, "text", "cursor de texto", "after the special links box closed");
}

TEST_F(RestingPointerEditorTest, AfterTheLinksMenuClosesThePointerIsTheTextsAtEachScale)
{
    CloseMenuElsewhere(known, Box(), {pointerShapes::kLinkChar, "link", "EDITHAND"},
                       {kRestChar, "text", "cursor de texto"});
}

// The picture's left handle dragged out to the left, onto the word before
// the picture: the picture grows to the right, its left edge staying where
// the line puts it, and the pointer let go rests on that word.
TEST_F(RestingPointerEditorTest, AfterAHandleIsLetGoThePointerIsWhatLiesUnderItAtEachScale)
{
    TMyyImage* picture = PictureOf(View());
    ASSERT_TRUE(pointerShapes::PointAt(picture, QPoint(picture->width() / 2, picture->height() / 2)));
    ASSERT_TRUE(tometest::xdotool({"click", "1"}));
    TDragBorderGroup& group = picture->Borders();
    constexpr int kLeft = 7; // the middle of the left side
    QPoint last(-1, -1);
    int same = 0;
    ASSERT_TRUE(tometest::waitUntil([&] {
        QTest::qWait(30);
        TDragBorder* h = group.Handle(kLeft - 1);
        if (!h || !h->isVisible())
            return false;
        const QPoint now = h->mapToGlobal(QPoint(0, 0));
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 4;
    })) << "the click did not choose the picture";
    const int widthBefore = picture->width();
    const qreal s = picture->devicePixelRatioF();
    TDragBorder* handle = group.Handle(kLeft - 1);
    const QPoint pressed = pointerShapes::ScreenPixel(handle, {TDragBorder::kSize / 2, TDragBorder::kSize / 2});
    // The second letter of "foto", on the handle's height.
    const TNXHcharPos word = tometest::FindWord(Box(), "foto ");
    ASSERT_GE(word.paragraph, 0) << "no word before the picture";
    const TNXHtextPos letter = Box()->Navigator().Resolve(TNXHcharPos{word.paragraph, word.character + 1});
    const QPoint onWord(pointerShapes::ScreenPixel(Box(), QPoint(letter.x + 2, letter.y)).x(), pressed.y());
    ASSERT_GT(pressed.x() - onWord.x(), 8 * s) << "the word stands too near the picture";
    {
        TMotionWatch watch(s);
        THeld button;
        ASSERT_TRUE(watch.MoveTo(pressed));
        std::string seen;
        ASSERT_TRUE(ShowsSoon(known, ResizePointer(kLeft), seen, 10000)) << "over the handle the pointer is " << seen;
        ASSERT_TRUE(button.Press());
        for (int step = 1; step <= 4; ++step) {
            const QPoint to(pressed.x() + (onWord.x() - pressed.x()) * step / 4, pressed.y());
            ASSERT_TRUE(watch.MoveTo(to)) << "the program never saw the pointer at " << Pixel(to) << " but at "
                                          << watch.Last();
        }
        ASSERT_TRUE(tometest::waitUntil([&] { return group.Sizing(); })) << "the drag began no resize";
        ASSERT_TRUE(button.Release());
    }
    const int grown = static_cast<int>((pressed.x() - onWord.x()) / s);
    ASSERT_TRUE(tometest::waitUntil([&] { return !group.Sizing() && picture->width() >= widthBefore + grown - 1; }))
        << "the picture did not grow by " << grown << ": " << widthBefore << " -> " << picture->width();
    // The line laid out again puts the picture back after the word before
    // it: the pointer rests on that word, the handles away.
    ASSERT_TRUE(tometest::waitUntil([&] { return UnderPointer(Box()) == "text"; }))
        << "the pointer does not rest on the text but on " << UnderPointer(Box());
    ExpectRestingPointer(known, Box(), "text", "cursor de texto", "after the handle was let go");
}

} // namespace restingPointerEditorTest
