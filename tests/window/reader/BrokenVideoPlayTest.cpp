// The reading program's page with videos whose files cannot play (random
// bytes, an empty file), each with player buttons: Play pressed once the
// page has met the broken file says why in a box, and the caption then
// shows the same words in front of the video's panel.
#include "BrokenVideoPlay.h"
#include "ReaderTestUtil.h"

#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <gtest/gtest.h>

namespace brokenVideoPlayTest {

class BrokenVideoPlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("brokenvideoplay");
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override
    {
        form.reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    QString dir;
    std::unique_ptr<TMainForm> form;
};

TEST_F(BrokenVideoPlayTest, PlayOnABrokenVideoShowsTheErrorOnItsCaptionInFront)
{
    const std::string book = brokenvideoplay::WriteBrokenVideosBook(dir);
    ASSERT_FALSE(book.empty());
    tometest::TBoxesAnswered boxes;
    form = readertest::OpenWindow({book});
    form->resize(900, 600);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    const std::vector<TMyyMultimedia*> videos = brokenvideoplay::ShownBrokenVideos(form->Editor);
    // Nothing is said before Play.
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
    brokenvideoplay::ExpectPlayShowsEachErrorOnTheCaption(form.get(), videos, boxes, "the reader");
}

} // namespace brokenVideoPlayTest
