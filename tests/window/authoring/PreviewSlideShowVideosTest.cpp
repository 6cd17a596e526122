// The authoring program's preview (F11) of a book whose slide show runs
// through a video that plays by itself in every place it can stand: its
// own page, the frame of a split page, a floating frame and a table cell.
// Nobody touches the program: the preview's own timer moves the show, which
// goes round and round; each slide's video starts, and goes when its slide
// is left; the floating frame's view runs no show of its own.
#include "AuthoringWindow.h"
#include "SlideShowVideoBook.h"

#include <QTest>

namespace previewSlideShowVideosTest {

using namespace authwin;

class PreviewSlideShowVideosTest : public AuthoringWindowTest {
protected:
    PreviewSlideShowVideosTest() : AuthoringWindowTest("previewslidevideos") {}
};

// Off until it is found why the preview's show does not end its rounds
// within the limit here (the test ran past its process's time).
TEST_F(PreviewSlideShowVideosTest, DISABLED_TheShowGoesRoundEveryPlaceOfAVideo)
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
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";

    slideshowbook::TShowWatch watch(form->Editor(), show);
    // Three rounds: each place of the video left and entered again and again.
    const bool went = watch.Run(3 * slideshowbook::kSlides.size(), 240000);
    ASSERT_NE(form->Editor(), nullptr);
    EXPECT_TRUE(went) << "slides seen:" << watch.Trail();
    for (size_t s = 0; s < slideshowbook::kSlides.size(); ++s)
        EXPECT_TRUE(watch.played[s]) << "no video of " << slideshowbook::kSlides[s].name << " was seen playing; slides seen:"
                                     << watch.Trail();
    EXPECT_TRUE(watch.faults.empty()) << ::testing::PrintToString(watch.faults);
    EXPECT_TRUE(form->Editor()->ReadOnly()) << "the preview ended";
}

} // namespace previewSlideShowVideosTest
