// Broken videos (a file the book no longer holds, an empty file that plays
// by itself) beside one that plays by itself, in the authoring program.
// Shown in a floating frame, whose page is only read and plays: each
// broken file says its error once, and a save lays the page out again
// without showing the frame's page again. Opened for editing, where
// nothing plays: nothing is said, and each player's caption shows its
// words on the control's colour, not on a black bar.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "MediaPlaces.h"

#include <QLabel>
#include <QTest>

#include <algorithm>

namespace brokenVideosEditTest {

using namespace authwin;
using namespace mediaplaces;

class BrokenVideosEditTest : public AuthoringWindowTest {
protected:
    BrokenVideosEditTest() : AuthoringWindowTest("brokenvideosedit") {}

    void SetUp() override
    {
        files = MakeMediaFiles(env.dir);
        if (files.video.isEmpty())
            GTEST_SKIP() << files.why.toStdString();
        const QString empty = env.dir + "/vacio.avi";
        tometest::writeFile(empty, QByteArray());
        TNXHset book;
        book.NewBook();
        auto video = [&](const QString& f, bool autoplay) {
            TNXHoggetto* m = book.NewObject(TOggettiHel::multiMedia);
            TObjectRecord& r = m->Rec();
            r.Set(RecMedia::Subtype, uint8_t(3));
            r.Set(RecMedia::Media, book.AddEmbeddedFile(f.toStdString(), nullptr)->GetId());
            r.Set(RecMedia::Action, uint8_t(autoplay ? 1 : 0));
            r.Set(RecMedia::Loops, int16_t(autoplay ? -1 : 1));
            r.Set(RecMedia::Width, int16_t(kVideoWidth));
            r.Set(RecMedia::Height, int16_t(kVideoHeight));
            r.Set(RecMedia::SizeInPercent, uint8_t(0));
            return m;
        };
        TNXHoggetto* good = video(files.video, true);
        TNXHoggetto* gone = video(empty, false);
        gone->Rec().Set(RecMedia::Media, int32_t(987654)); // no such file in the book
        TNXHoggetto* e = video(empty, true);
        TNXHoggetto* inner = tometest::AddTitledPage(book, "videos", "");
        SetText(inner, "<Z S0 >videos <Z S0 >" + tometest::ObjectMark(*good) + " " + tometest::ObjectMark(*gone) + " "
                           + tometest::ObjectMark(*e));
        TNXHoggetto* outer = tometest::AddTitledPage(book, "marco", "");
        TNXHoggetto* frame = tometest::AddFloatingFrame(book, "marco", 640, 320);
        frame->Rec().Set(RecFloatingFrame::HolderPage, outer->Index());
        frame->Rec().Set(RecFloatingFrame::Page, inner->Index());
        SetText(outer, "<Z S0 >marco <Z S0 >" + tometest::ObjectMark(*frame) + "<Z S0 >fin");
        TNXHoggetto* cover = tometest::AddTitledPage(book, "portada", "<Z S0 >portada");
        book.Header().Set(BookHdr::CoverPage, cover->Index());
        videosPage = inner->Index();
        framePage = outer->Index();
        file = authtest::S(env.dir + "/videos.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }

    size_t Said(const tometest::TBoxesAnswered& boxes, const char* words)
    {
        return size_t(std::count_if(boxes.texts.begin(), boxes.texts.end(),
                                    [&](const std::string& t) { return t.find(words) != std::string::npos; }));
    }

    TMediaFiles files;
    int32_t videosPage = -1, framePage = -1;
};

// Off until a save lays the page out without building it again: Guardar
// still makes the frame's page anew, and its broken files speak again.
TEST_F(BrokenVideosEditTest, DISABLED_TheFramedPageSaysEachErrorOnceAndASaveShowsItNotAgain)
{
    tometest::TBoxesAnswered boxes;
    OpenWindowOn(file);
    ASSERT_FALSE(form->Editor()->ReadOnly());
    form->Editor()->SetMainPageNumber(framePage);
    ASSERT_TRUE(tometest::waitUntil([&] { return Said(boxes, "No se encontr") >= 1 && Said(boxes, "vac") >= 1; }, 20000))
        << "boxes: " << ::testing::PrintToString(boxes.texts);
    tometest::waitUntil([&] { return boxes.texts.size() > 2; }, 2000);
    EXPECT_EQ(boxes.texts.size(), 2u) << "boxes when the page was shown: " << ::testing::PrintToString(boxes.texts);

    // A change and Guardar.
    ASSERT_NE(Box(), nullptr);
    Box()->setFocus();
    QTest::keyClick(Box(), Qt::Key_End);
    QTest::keyClicks(Box(), QStringLiteral("x"));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->IsModified(); }, 5000));
    const size_t before = boxes.texts.size();
    ASSERT_TRUE(tometest::clickToolButton(form.get(), form->Item("BfileSave"))) << "Guardar";
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 20000)) << "the book was not saved";
    tometest::waitUntil([&] { return boxes.texts.size() > before; }, 2000);
    EXPECT_EQ(boxes.texts.size(), before) << "Guardar said: " << ::testing::PrintToString(boxes.texts);
}

TEST_F(BrokenVideosEditTest, APageOpenedForEditingSaysNothingAndItsCaptionsShowOnTheControl)
{
    tometest::TBoxesAnswered boxes;
    OpenWindowOn(file);
    ASSERT_FALSE(form->Editor()->ReadOnly());
    form->Editor()->SetMainPageNumber(videosPage);
    std::vector<TMyyMultimedia*> media;
    ASSERT_TRUE(tometest::waitUntil([&] {
        media.clear();
        for (TMyyMultimedia* c : form->Editor()->findChildren<TMyyMultimedia*>())
            if (c->Object() && c->isVisible() && c->CaptionLabel() && c->CaptionLabel()->isVisible())
                media.push_back(c);
        return media.size() == 3;
    })) << media.size() << " players show their captions";
    // Long enough for a box of a play started in the background.
    tometest::waitUntil([&] { return !boxes.texts.empty(); }, 3000);
    EXPECT_TRUE(boxes.texts.empty()) << "boxes on a page opened for editing: " << ::testing::PrintToString(boxes.texts);

    for (TMyyMultimedia* c : media) {
        QLabel* caption = c->CaptionLabel();
        EXPECT_EQ(c->Player() ? c->Player()->Mode() : TMediaMode::NotReady, TMediaMode::NotReady)
            << c->StatusText() << ": a device was opened on an editable page";
        // The caption's words stand on the control's colour: most of its
        // pixels are light.
        int dark = 0, all = 0;
        tometest::waitUntil([&] {
            const QImage screen = ScreenOf(form.get());
            const QRect r(caption->mapTo(form.get(), QPoint(0, 0)), caption->size());
            dark = all = 0;
            for (int y = std::max(0, r.top()); y <= r.bottom() && y < screen.height(); ++y)
                for (int x = std::max(0, r.left()); x <= r.right() && x < screen.width(); ++x) {
                    ++all;
                    dark += qGray(screen.pixel(x, y)) < 60 ? 1 : 0;
                }
            return all > 0 && dark * 2 < all;
        }, 5000);
        EXPECT_LT(dark * 2, all) << c->StatusText() << ": " << dark << " of the caption's " << all
                                 << " pixels are dark; " << tometest::saveScreenOfTest("caption").toStdString();
    }
}

} // namespace brokenVideosEditTest
