// A page of the reading program with four videos: one whose file the book
// no longer holds (its box comes while the page is built), one whose file
// holds random bytes and one whose file is empty, both with player
// buttons, and one that plays by itself from a file whose name has an
// accent and a blank. The one that plays by itself shows its own picture;
// Play on each broken one says why it cannot play, once, and its panel
// shows no other video's picture.
#include "BoxesAnswered.h"
#include "MediaPlaces.h"
#include "ReaderTestUtil.h"

#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <random>

namespace brokenVideosTest {

using namespace mediaplaces;

// The pixels of the video's colour inside a widget, as the screen shows it.
int VideoPixelsIn(QMainWindow* window, QWidget* panel)
{
    const QImage screen = ScreenOf(window);
    const QRect r(panel->mapTo(window, QPoint(0, 0)), panel->size());
    int n = 0;
    for (int y = std::max(0, r.top()); y <= r.bottom() && y < screen.height(); ++y)
        for (int x = std::max(0, r.left()); x <= r.right() && x < screen.width(); ++x)
            n += IsVideoColour(screen.pixel(x, y)) ? 1 : 0;
    return n;
}

class BrokenVideosTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("brokenvideos");
        files = MakeMediaFiles(dir);
        const QString why = WhyNoVideoShows(files);
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The clip under a name with an accent and a blank.
        named = dir + QString::fromUtf8("/Película de prueba.ogv");
        ASSERT_TRUE(QFile::copy(files.video, named));
        noise = dir + "/ruido.avi";
        std::mt19937 random(7);
        QByteArray bytes;
        for (int i = 0; i < 20000; ++i)
            bytes.append(char(random() & 0xFF));
        tometest::writeFile(noise, bytes);
        empty = dir + "/vacio.avi";
        tometest::writeFile(empty, QByteArray());
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override
    {
        form.reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    QString dir, named, noise, empty;
    TMediaFiles files;
    std::unique_ptr<TMainForm> form;
};

TEST_F(BrokenVideosTest, EachPlayerShowsOnlyItsOwnFileAndABrokenFileItsError)
{
    const std::string path = (dir + "/videos.nxh").toStdString();
    {
        TNXHset book;
        book.NewBook();
        auto video = [&](const QString& file, bool autoplay) {
            TNXHoggetto* f = book.AddEmbeddedFile(file.toStdString(), nullptr);
            TNXHoggetto* m = book.NewObject(TOggettiHel::multiMedia);
            TObjectRecord& r = m->Rec();
            r.Set(RecMedia::Subtype, uint8_t(3));
            r.Set(RecMedia::Media, f->GetId());
            r.Set(RecMedia::Action, uint8_t(autoplay ? 1 : 0));
            r.Set(RecMedia::Loops, int16_t(autoplay ? -1 : 1));
            r.Set(RecMedia::Width, int16_t(kVideoWidth));
            r.Set(RecMedia::Height, int16_t(kVideoHeight));
            r.Set(RecMedia::SizeInPercent, uint8_t(0));
            return m;
        };
        TNXHoggetto* n = video(noise, false);
        TNXHoggetto* e = video(empty, false);
        TNXHoggetto* a = video(named, true);
        TNXHoggetto* gone = video(empty, false);
        gone->Rec().Set(RecMedia::Media, int32_t(987654)); // no such file in the book
        TNXHoggetto* page = tometest::AddTitledPage(book, "videos", "");
        SetText(page, "<Z S0 >videos <Z S0 >" + tometest::ObjectMark(*gone) + " " + tometest::ObjectMark(*n) + " " + tometest::ObjectMark(*e) + " " +
                          tometest::ObjectMark(*a));
        book.Header().Set(BookHdr::CoverPage, page->Index());
        ASSERT_TRUE(SaveBook(book, path, 2, false));
    }
    tometest::TBoxesAnswered boxes;
    form = readertest::OpenWindow({path});
    form->resize(1000, 650);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    std::vector<TMyyMultimedia*> media;
    ASSERT_TRUE(tometest::waitUntil([&] {
        media.clear();
        for (TMyyMultimedia* c : form->Editor->findChildren<TMyyMultimedia*>())
            if (c->Object() && c->IsVideo() && c->isVisible())
                media.push_back(c);
        return media.size() == 4;
    })) << media.size() << " videos shown";
    TMyyMultimedia* autoplay = nullptr;
    std::vector<TMyyMultimedia*> broken;
    for (TMyyMultimedia* c : media)
        if (!c->MediaPath().empty())
            (c->AutoPlay() ? autoplay : broken.emplace_back(c)) = c;
    ASSERT_NE(autoplay, nullptr);
    ASSERT_EQ(broken.size(), 2u);

    // The box of the missing file held the page up while it was built.
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts.front().find("No se encontr"), std::string::npos) << boxes.texts.front();
    int own = 0;
    EXPECT_TRUE(tometest::waitUntil([&] { return (own = VideoPixelsIn(form.get(), autoplay->VideoPanel())) >
                                                 kVideoWidth * kVideoHeight / 2; }, 20000))
        << "the video that plays by itself shows " << own << " pixels of its picture";

    for (TMyyMultimedia* c : broken) {
        const size_t before = boxes.texts.size();
        QToolButton* play = c->findChildren<QToolButton*>().value(0);
        ASSERT_NE(play, nullptr);
        QTest::mouseClick(play, Qt::LeftButton);
        EXPECT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() > before; }, 10000))
            << "Play on a broken video says nothing: " << c->MediaPath();
        int foreign = 0;
        tometest::waitUntil([&] { return (foreign = VideoPixelsIn(form.get(), c->VideoPanel())) > 0; }, 3000);
        EXPECT_EQ(foreign, 0) << "a broken video's panel shows another clip's picture";
        EXPECT_GT(VideoPixelsIn(form.get(), autoplay->VideoPanel()), kVideoWidth * kVideoHeight / 2)
            << "the video that plays by itself lost its picture";
        // The framework may report one broken file twice; it is said once.
        EXPECT_EQ(boxes.texts.size(), before + 1) << "boxes: " << ::testing::PrintToString(boxes.texts);
    }
}

} // namespace brokenVideosTest
