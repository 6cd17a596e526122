// The authoring program's preview (F11) of a page with videos whose files
// cannot play (random bytes, an empty file), each with player buttons:
// Play pressed once the preview has met the broken file says why in a
// box, and the caption then shows the same words in front of the video's
// panel.
#include "AuthoringWindow.h"
#include "BrokenVideoPlay.h"

#include <QTest>

namespace brokenVideoPlayPreviewTest {

using namespace authwin;

class BrokenVideoPlayPreviewTest : public AuthoringWindowTest {
protected:
    BrokenVideoPlayPreviewTest() : AuthoringWindowTest("brokenvideoplaypreview") {}
};

TEST_F(BrokenVideoPlayPreviewTest, PlayOnABrokenVideoShowsTheErrorOnItsCaptionInFront)
{
    const std::string book = brokenvideoplay::WriteBrokenVideosBook(env.dir);
    ASSERT_FALSE(book.empty());
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(OpenWindowOn(book));
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";

    const std::vector<TMyyMultimedia*> videos = brokenvideoplay::ShownBrokenVideos(form->Editor());
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
    brokenvideoplay::ExpectPlayShowsEachErrorOnTheCaption(form.get(), videos, boxes, "the preview");
}

} // namespace brokenVideoPlayPreviewTest
