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
#include <QToolButton>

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
    // The window goes before the sound server it plays to.
    void TearDown() override { form.reset(); }

    TSoundOut sound;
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
            const int dialogs = DialogsOfDoubleClick(form->Editor(), k, where, other, reached);
            EXPECT_EQ(dialogs, expected) << where << "; it reached" << reached;
            EXPECT_EQ(other, "") << where << ": another window opened";
        }
    }
}

// One click of the display's pointer on a video with player buttons that
// stands whole in the view, the page scrolled down: the page stays where
// it is, and the click does its work (the play button plays, a click on
// the video selects the object).
TEST_F(MediaPlacesTest, OneClickOnAVideoInViewLeavesThePageWhereItIs)
{
    const int textPage = book.places.front().page;
    for (const char* part : {"el boton de reproducir", "su video"}) {
        SCOPED_TRACE(part);
        // The page shown afresh: the caret at its top, no object selected.
        form->Editor()->SetMainPageNumber(book.cover);
        form->Editor()->SetMainPageNumber(textPage);
        const TPlaceShown shown = WaitForPlace(form->Editor());
        ASSERT_EQ(shown.media.size(), 4u);
        TMyyMultimedia* c = FindMedia(form->Editor(), true, false);
        ASSERT_NE(c, nullptr);
        const QPointer<TMyyMultimedia> held(c);
        // Another object higher up selected by a click, as a user leaves it.
        TMyyMultimedia* icon = FindMedia(form->Editor(), false, true);
        ASSERT_NE(icon, nullptr);
        BringIntoView(icon);
        pointerdrag::WaitStill(icon);
        ASSERT_TRUE(pointerdrag::ClickAt(icon->mapToGlobal(icon->rect().center()))) << "xdotool failed";
        ASSERT_TRUE(tometest::waitUntil([&] { return icon->hasFocus(); }, 10000)) << "the icon took no focus";
        ASSERT_TRUE(held);
        BringIntoView(c);
        pointerdrag::WaitStill(c);
        ASSERT_TRUE(held);
        QScrollBar* bar = shown.inner->VertScrollBar();
        const int before = bar->value();
        ASSERT_GT(before, bar->minimum()) << "the page is at its top";
        ASSERT_TRUE(ClientViewOf(c).contains(GlobalRect(c))) << "the video is not whole in view: " << Text(GlobalRect(c))
                                                              << " in " << Text(ClientViewOf(c));
        const bool play = std::string(part) != "su video";
        QWidget* target = play ? c->Player()->findChildren<QToolButton*>().value(0) : c->VideoPanel();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(pointerdrag::ClickAt(target->mapToGlobal(target->rect().center()))) << "xdotool failed";
        // Whatever the click starts (focus, selection, the caret's place)
        // has run once the control is selected and events are done.
        TPageViewServices* view = held ? held->GetFrameSet() : nullptr;
        const bool done = tometest::waitUntil(
            [&] {
                if (!held)
                    return false;
                if (play)
                    return held->Player()->Mode() == TMediaMode::Playing;
                return view && view->SelectedControl() == held.data();
            },
            10000);
        QTest::qWait(300);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), before) << "the page scrolled";
        ASSERT_TRUE(held) << "the control went";
        EXPECT_TRUE(done) << (play ? "the video does not play: mode " + std::to_string(int(held->Player()->Mode()))
                                   : std::string("the object is not selected"));
        if (held && held->Player())
            held->Player()->StopAndRewind();
    }
}

} // namespace mediaPlacesTest
