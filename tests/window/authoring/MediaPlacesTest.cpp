// Sound and video objects in page text, in a table cell, in a frame's page
// and in a floating frame's page of the authoring window, under a window
// manager, with the display's pointer: one double click on any part of an
// editable object (its player buttons, its video, its icon) opens its
// properties dialog once, and once only; the floating frame's page, which
// is only shown, opens none. At every scroll position each control shows
// only inside the page view that holds it: its widget and its video's own
// window stay inside, and no pixel of a video shows outside the page's
// client area (the status bar, the frame's border and scroll bars).
#include "AuthoringWindow.h"
#include "MediaPlaces.h"
#include "WindowManager.h"

#include <QStatusBar>

#include <cstdio>

namespace mediaPlacesTest {

using namespace authwin;
using namespace mediaplaces;

class MediaPlacesTest : public AuthoringWindowTest {
protected:
    MediaPlacesTest() : AuthoringWindowTest("mediaplaces") {}

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed: no pointer to double-click with";
        std::string why;
        if (!tometest::WindowManager::shared(why))
            std::printf("no window manager (%s): the windows stand bare\n", why.c_str());
        files = MakeMediaFiles(env.dir);
        whyNoPixels = WhyNoVideoShows(files);
        if (!whyNoPixels.isEmpty())
            std::printf("the screen is not looked at: %s\n", whyNoPixels.toUtf8().constData());
        book = WriteMediaBook(authtest::S(env.dir + "/medios.nxh"), files);
        OpenWindowOn(authtest::S(env.dir + "/medios.nxh"));
    }

    TMediaFiles files;
    QString whyNoPixels;
    TMediaBook book;
};

TEST_F(MediaPlacesTest, OneDoubleClickOpensOneDialogAndEveryControlStaysInsideItsView)
{
    ASSERT_FALSE(form->Editor()->ReadOnly());
    // No part of the windows has the video's colour.
    form->Editor()->SetMainPageNumber(book.cover);
    TVideoPixels none;
    EXPECT_TRUE(tometest::waitUntil([&] { return (none = CountVideoPixels(form.get(), {})).outside == 0; }, 5000))
        << none.outside << " pixels of the video's colour on a page without videos";

    for (const TPlacePage& place : book.places) {
        SCOPED_TRACE(place.name);
        form->Editor()->SetMainPageNumber(place.page);
        const TPlaceShown shown = WaitForPlace(form->Editor());
        ASSERT_EQ(shown.media.size(), 4u) << place.name;
        ASSERT_NE(shown.inner, nullptr);
        CheckEveryPosition(form.get(), shown, whyNoPixels.isEmpty(), place.name);

        // The floating frame's page is only shown: its objects are edited
        // on their own page.
        const int expected = place.place == TPlace::Floating ? 0 : 1;
        for (const TClickCase& k : kClickCases) {
            const std::string where = std::string(place.name) + ": " + (k.video ? "video" : "sonido")
                                      + (k.autoplay ? " sin botones, en " : " con botones, en ") + k.part;
            std::string other, reached;
            int dialogs = DialogsOfDoubleClick(form->Editor(), k, where, other, reached);
            if (dialogs == kMoved) {
                // The first click of an object can make the page bring its
                // caret into view; the second double click finds it still.
                std::printf("%s: the page moved under the pointer (%s); once more\n", where.c_str(), reached.c_str());
                dialogs = DialogsOfDoubleClick(form->Editor(), k, where, other, reached);
            }
            EXPECT_EQ(dialogs, expected) << where << "; it reached" << reached;
            EXPECT_EQ(other, "") << where << ": another window opened";
        }
    }
}

} // namespace mediaPlacesTest
