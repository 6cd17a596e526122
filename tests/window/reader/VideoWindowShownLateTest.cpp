// The playing device of a video whose window shows only after the play was
// asked for, as on a busy machine the window system shows a page's video
// window whenever it gets to it. The file waits for the window; once the
// window shows the video plays: no error ("Internal data stream error."),
// its position goes on, and its picture is on screen.
#include "MediaPlaces.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "pageview/uMediaDevice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace videoWindowShownLateTest {

// The pixels of the video's colour in the window's grab.
int VideoPixels(QWidget& window)
{
    const QImage grab = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x)
            if (mediaplaces::IsVideoColour(grab.pixel(x, y)))
                ++count;
    return count;
}

std::string Mode(TMediaMode m)
{
    switch (m) {
    case TMediaMode::NotReady: return "not ready";
    case TMediaMode::Stopped: return "stopped";
    case TMediaMode::Playing: return "playing";
    case TMediaMode::Paused: return "paused";
    default: return "other";
    }
}

TEST(VideoWindowShownLateTest, AVideoWhoseWindowShowsAfterItsPlayWasAskedForPlaysOn)
{
    const QString dir = tometest::newScratchSubdir("videoshownlate");
    const mediaplaces::TMediaFiles files = mediaplaces::MakeMediaFiles(dir);
    if (files.video.isEmpty())
        GTEST_SKIP() << files.why.toStdString();

    QWidget window;
    window.resize(400, 300);
    auto* panel = new QWidget(&window);
    panel->setGeometry(20, 20, mediaplaces::kVideoWidth, mediaplaces::kVideoHeight);
    std::unique_ptr<TMediaDevice> device = MakeMediaDevice();
    std::vector<std::string> errors;
    device->OnError = [&errors](const std::string& error) { errors.push_back(error); };
    device->SetDisplay(panel, QRect(0, 0, mediaplaces::kVideoWidth, mediaplaces::kVideoHeight));
    device->Open(files.video.toStdString());
    device->Play();
    // The window is not on screen yet, and the file is not given to the
    // media framework before it is: the framework sets up how it draws the
    // video when the video's window first shows, and then rebuilds its
    // video output under a stream that already runs, which may break the
    // stream. Unseen, the file is not read: its length stays unknown.
    const bool readUnseen = tometest::waitUntil([&] { return device->Length() > 0; }, 3000);
    EXPECT_FALSE(readUnseen) << "the file was read before the video's window showed (" << device->Length()
                             << " ms long, at " << device->Position() << " ms)";
    ASSERT_TRUE(tometest::showAndActivate(&window));

    // On screen, the video goes on: its position passes the first seconds
    // of the file, and its picture shows, and no error was met meanwhile.
    int pixels = 0;
    const bool went = tometest::waitUntil(
        [&] {
            if (!errors.empty())
                return true;
            pixels = VideoPixels(window);
            return device->Position() >= 2500 && pixels > 0;
        },
        30000);
    EXPECT_TRUE(errors.empty()) << "the video met an error: " << ::testing::PrintToString(errors);
    EXPECT_TRUE(went && errors.empty()) << "the video did not play on: at " << device->Position() << " ms, "
                                        << Mode(device->Mode()) << ", " << pixels << " pixels of it on screen";
    device.reset();
}

} // namespace videoWindowShownLateTest
