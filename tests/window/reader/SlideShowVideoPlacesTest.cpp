// The reading program started on a book whose slide show runs through a
// video that plays by itself in every place it can stand: its own page,
// the frame of a split page, a floating frame and a table cell. Nobody
// touches the program: its own timer moves the show from slide to slide,
// and the show goes round and round, the program alive.
#include "ReaderProcess.h"
#include "SlideShowVideoBook.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

namespace slideShowVideoPlacesTest {

using readerprocess::TReaderProcess;

class SlideShowVideoPlacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = readerprocess::WhyNotRunnable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        dir = tometest::newScratchSubdir("slideshowvideos");
        files = mediaplaces::MakeMediaFiles(dir);
        if (files.video.isEmpty())
            GTEST_SKIP() << files.why.toStdString();
    }

    QString dir;
    mediaplaces::TMediaFiles files;
};

TEST_F(SlideShowVideoPlacesTest, TheShowGoesRoundEveryPlaceOfAVideoAndTheProgramLives)
{
    const QString book = dir + "/diapositivas.nxh";
    {
        TNXHset made;
        made.NewBook();
        TNXHoggetto* video = made.AddEmbeddedFile(files.video.toStdString(), nullptr);
        slideshowbook::AddShow(made, video, 1);
        ASSERT_TRUE(SaveBook(made, book.toStdString(), 2, false));
    }
    TReaderProcess reader({book}, dir);
    const QString window = reader.MainWindow("diapositivas.nxh", 60000);
    ASSERT_FALSE(window.isEmpty()) << "no main window; " << reader.HowItEnded().toStdString();

    // What the window shows, slide by slide, as the show moves on.
    std::vector<int> seen;
    auto look = [&] {
        const QImage grab = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
        const int slide = slideshowbook::SlideOnScreen(grab);
        if (slide >= 0 && (seen.empty() || seen.back() != slide))
            seen.push_back(slide);
    };
    auto trail = [&] {
        std::string t;
        for (int s : seen)
            t += std::string(" ") + slideshowbook::kSlides[size_t(s)].name;
        return t;
    };
    // Three rounds: each slide, and each place of the video, left and
    // entered again and again.
    const size_t changes = 3 * slideshowbook::kSlides.size();
    const bool went = tometest::waitUntil(
        [&] {
            if (!reader.Running())
                return true;
            look();
            return seen.size() > changes;
        },
        180000);
    ASSERT_TRUE(reader.Running()) << "the program " << reader.HowItEnded().toStdString() << "\nslides seen:" << trail();
    ASSERT_TRUE(went) << "the show stood still; slides seen:" << trail() << "\nwindows: "
                      << reader.WindowTitles().join(QStringLiteral(", ")).toStdString();
    // Every slide came (a look may miss one on a busy machine, never all
    // of its turns).
    for (size_t s = 0; s < slideshowbook::kSlides.size(); ++s)
        EXPECT_NE(std::find(seen.begin(), seen.end(), int(s)), seen.end())
            << slideshowbook::kSlides[s].name << " never showed; slides seen:" << trail();
}

} // namespace slideShowVideoPlacesTest
