// The authoring program's preview (F11) of a book whose slide show runs
// through a video that plays by itself in every place it can stand: its
// own page, the frame of a split page, a floating frame and a table cell.
// Nobody touches the program: the preview's own timer moves the show, which
// goes round and round; each slide's video starts, and goes when its slide
// is left; the floating frame's view runs no show of its own.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "SlideShowVideoBook.h"

#include <QTest>

namespace previewSlideShowVideosTest {

using namespace authwin;

class PreviewSlideShowVideosTest : public AuthoringWindowTest {
protected:
    PreviewSlideShowVideosTest() : AuthoringWindowTest("previewslidevideos") {}
};

TEST_F(PreviewSlideShowVideosTest, TheShowGoesRoundEveryPlaceOfAVideo)
{
    const mediaplaces::TMediaFiles files = mediaplaces::MakeMediaFiles(env.dir);
    if (files.video.isEmpty())
        GTEST_SKIP() << files.why.toStdString();
    slideshowbook::TShowBook show;
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* video = book.AddEmbeddedFile(files.video.toStdString(), nullptr);
        show = slideshowbook::AddShow(book, video, 1);
        show.videos.clear();
        file = authtest::S(env.dir + "/diapositivas.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    ASSERT_EQ(form->Editor()->MainPageNumber(), show.slides[0]);
    // A box that a video's error opens would hold the show, and this test
    // too (its event loop runs inside ours): each is answered and kept.
    tometest::TBoxesAnswered boxes;
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";

    slideshowbook::TShowWatch watch(form->Editor(), show);
    // Two rounds and the first slide again: each place of the video
    // entered and left twice.
    const bool went = watch.Run(2 * slideshowbook::kSlides.size(), 120000);
    ASSERT_NE(form->Editor(), nullptr);
    EXPECT_TRUE(boxes.texts.empty()) << "boxes over the show: " << ::testing::PrintToString(boxes.texts)
                                     << "; slides seen:" << watch.Trail();
    EXPECT_TRUE(went) << "slides seen:" << watch.Trail();
    for (size_t s = 0; s < slideshowbook::kSlides.size(); ++s)
        EXPECT_TRUE(watch.played[s]) << "no video of " << slideshowbook::kSlides[s].name << " was seen playing; slides seen:"
                                     << watch.Trail();
    EXPECT_TRUE(watch.faults.empty()) << ::testing::PrintToString(watch.faults);
    EXPECT_TRUE(form->Editor()->ReadOnly()) << "the preview ended";
}

} // namespace previewSlideShowVideosTest
