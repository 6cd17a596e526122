// Sound and video objects in page text, in a table cell, in a frame's page
// and in a floating frame's page of the reading window, under a window
// manager: the videos play, and at every scroll position each control
// shows only inside the page view that holds it: its widget and its
// video's own window stay inside, and no pixel of a video shows outside the
// page's client area (the status bar, the frame's border and scroll bars).
// A double click of the display's pointer on any part of an object opens
// nothing here.
#include "MediaPlaces.h"
#include "ReaderTestUtil.h"
#include "WindowManager.h"

#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace mediaPlacesReaderTest {

using namespace mediaplaces;

class MediaPlacesReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed: no pointer to double-click with";
        std::string why;
        if (!tometest::WindowManager::shared(why))
            std::printf("no window manager (%s): the windows stand bare\n", why.c_str());
        readertest::ClearReaderSettings();
        const QString dir = tometest::newScratchSubdir("mediaplacesreader");
        files = MakeMediaFiles(dir);
        whyNoPixels = WhyNoVideoShows(files);
        if (!whyNoPixels.isEmpty())
            std::printf("the screen is not looked at: %s\n", whyNoPixels.toUtf8().constData());
        path = (dir + "/medios.nxh").toStdString();
        book = WriteMediaBook(path, files);
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    TSoundOut sound;
    TMediaFiles files;
    QString whyNoPixels;
    std::string path;
    TMediaBook book;
};

TEST_F(MediaPlacesReaderTest, EveryControlStaysInsideItsViewAndADoubleClickOpensNothing)
{
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path});
    form->resize(900, 650);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_EQ(form->Editor->MainPageNumber(), book.cover);
    TVideoPixels none;
    EXPECT_TRUE(tometest::waitUntil([&] { return (none = CountVideoPixels(form.get(), {})).outside == 0; }, 5000))
        << none.outside << " pixels of the video's colour on a page without videos";

    for (const TPlacePage& place : book.places) {
        SCOPED_TRACE(place.name);
        form->Editor->SetMainPageNumber(place.page);
        readertest::Settle(*form);
        const TPlaceShown shown = WaitForPlace(form->Editor);
        ASSERT_EQ(shown.media.size(), 4u) << place.name;
        ASSERT_NE(shown.inner, nullptr);
        CheckEveryPosition(form.get(), shown, whyNoPixels.isEmpty(), place.name);

        for (const TClickCase& k : kClickCases) {
            const std::string where = std::string(place.name) + ": " + (k.video ? "video" : "sonido")
                                      + (k.autoplay ? " sin botones, en " : " con botones, en ") + k.part;
            std::string other, reached;
            EXPECT_EQ(DialogsOfDoubleClick(form->Editor, k, where, other, reached), 0) << where << "; it reached" << reached;
            EXPECT_EQ(other, "") << where << ": a window opened";
        }
    }
}

} // namespace mediaPlacesReaderTest
