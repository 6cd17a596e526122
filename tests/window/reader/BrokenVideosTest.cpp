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

#include <algorithm>
#include <random>

namespace brokenVideosTest {

using namespace mediaplaces;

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

// A floating frame that shows a page with a video that plays by itself
// beside two broken ones (a file the book no longer holds, and an empty
// file that plays by itself): each broken file says its error once when
// the page is shown; resizing the window shows no page again, so it says
// nothing more, and the same video goes on playing in the frame, its
// picture on the screen.
TEST_F(BrokenVideosTest, AResizeShowsNoPageAgainAndTheFramedVideoPlaysOn)
{
    const std::string path = (dir + "/marco.nxh").toStdString();
    int32_t good = -1;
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
        TNXHoggetto* gone = video(empty, false);
        gone->Rec().Set(RecMedia::Media, int32_t(987654)); // no such file in the book
        TNXHoggetto* e = video(empty, true);
        TNXHoggetto* a = video(named, true);
        good = a->GetId();
        TNXHoggetto* inner = tometest::AddTitledPage(book, "videos", "");
        SetText(inner, "<Z S0 >videos <Z S0 >" + tometest::ObjectMark(*a) + " " + tometest::ObjectMark(*gone) + " "
                           + tometest::ObjectMark(*e));
        TNXHoggetto* outer = tometest::AddTitledPage(book, "marco", "");
        TNXHoggetto* frame = tometest::AddFloatingFrame(book, "marco", 640, 320);
        frame->Rec().Set(RecFloatingFrame::HolderPage, outer->Index());
        frame->Rec().Set(RecFloatingFrame::Page, inner->Index());
        SetText(outer, "<Z S0 >marco <Z S0 >" + tometest::ObjectMark(*frame) + "<Z S0 >fin");
        book.Header().Set(BookHdr::CoverPage, outer->Index());
        ASSERT_TRUE(SaveBook(book, path, 2, false));
    }
    tometest::TBoxesAnswered boxes;
    form = readertest::OpenWindow({path});
    form->resize(1000, 650);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    TMyyMultimedia* autoplay = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] {
        autoplay = nullptr;
        for (TMyyMultimedia* c : form->Editor->findChildren<TMyyMultimedia*>())
            if (c->Object() && c->Object()->GetId() == good && c->isVisible())
                autoplay = c;
        return autoplay != nullptr;
    })) << "the video in the frame was not shown";
    // Each broken file said why, once.
    auto said = [&](const char* words) {
        return std::count_if(boxes.texts.begin(), boxes.texts.end(),
                             [&](const std::string& t) { return t.find(words) != std::string::npos; });
    };
    auto allSaid = [&] { return said("No se encontr") >= 1 && said("vac") >= 1; };
    ASSERT_TRUE(tometest::waitUntil(allSaid, 20000)) << "boxes: " << ::testing::PrintToString(boxes.texts);
    // Long enough for the boxes of a page built again.
    tometest::waitUntil([&] { return boxes.texts.size() > 2; }, 2000);
    EXPECT_EQ(boxes.texts.size(), 2u) << "boxes when the page was shown: " << ::testing::PrintToString(boxes.texts);
    const QPointer<TMyyMultimedia> shown(autoplay);
    auto playing = [&] { return shown && shown->Player() && shown->Player()->Mode() == TMediaMode::Playing; };
    EXPECT_TRUE(tometest::waitUntil(playing, 20000)) << "the video in the frame does not play";

    const QSize sizes[] = {{800, 560}, {1100, 700}, {900, 600}};
    for (const QSize& size : sizes) {
        const size_t before = boxes.texts.size();
        form->resize(size);
        ASSERT_TRUE(tometest::waitUntil([&] { return form->size() == size; })) << "the window kept its size";
        readertest::Settle(*form);
        tometest::waitUntil([&] { return boxes.texts.size() > before; }, 2000);
        EXPECT_EQ(boxes.texts.size(), before) << "a resize to " << size.width() << "x" << size.height()
                                              << " said: " << ::testing::PrintToString(boxes.texts);
        // The frame's page was not shown again: the same video plays on.
        ASSERT_TRUE(shown) << "a resize built the frame's page again";
    }
    EXPECT_TRUE(tometest::waitUntil(playing, 20000)) << "after the resizes the video in the frame plays no more";
    // And it shows its picture, not a black panel.
    int own = 0;
    EXPECT_TRUE(tometest::waitUntil([&] { return shown && (own = VideoPixelsIn(form.get(), shown->VideoPanel())) >
                                                               kVideoWidth * kVideoHeight / 2; }, 20000))
        << "after the resizes the video in the frame shows " << own << " pixels of its picture; "
        << tometest::saveScreenOfTest("resized").toStdString();
}

} // namespace brokenVideosTest
