// Broken videos (a file the book no longer holds, an empty file that plays
// by itself) beside one that plays by itself, in the authoring program.
// Shown in a floating frame of a page being edited, or opened for
// editing, nothing plays: nothing is said, not on a save either, and each
// player's caption shows its words on the control's colour, not on a
// black bar, also where a video played in the preview before. The preview
// plays them: each broken file says its error once.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "MediaPlaces.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace brokenVideosEditTest {

using namespace authwin;
using namespace mediaplaces;

// The pixels of a caption as the screen shows it: its words stand on the
// control's colour, not on a black bar. Most of its pixels are light, and
// some are the dark ones of its letters.
struct TCaptionPixels {
    int dark = 0, all = 0;
    bool Reads() const { return all > 0 && dark * 2 < all && dark >= 20; }
};

TCaptionPixels CaptionPixels(QMainWindow* window, QLabel* caption)
{
    TCaptionPixels n;
    const QImage screen = ScreenOf(window);
    const QRect r(caption->mapTo(window, QPoint(0, 0)), caption->size());
    for (int y = std::max(0, r.top()); y <= r.bottom() && y < screen.height(); ++y)
        for (int x = std::max(0, r.left()); x <= r.right() && x < screen.width(); ++x) {
            ++n.all;
            n.dark += qGray(screen.pixel(x, y)) < 60 ? 1 : 0;
        }
    return n;
}

void ExpectCaptionReads(QMainWindow* window, TMyyMultimedia* c, const char* where)
{
    QLabel* caption = c->CaptionLabel();
    ASSERT_NE(caption, nullptr);
    TCaptionPixels n;
    tometest::waitUntil([&] { return (n = CaptionPixels(window, caption)).Reads(); }, 5000);
    EXPECT_TRUE(n.Reads()) << where << ", " << c->StatusText() << ": " << n.dark << " of the caption's " << n.all
                           << " pixels are dark; " << tometest::saveScreenOfTest("caption").toStdString();
}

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

// The media of the page a floating frame shows, on a page being edited.
std::vector<TMyyMultimedia*> FramedMedia(TInsiemeCornici* editor)
{
    std::vector<TMyyMultimedia*> media;
    for (TMyyFloating* f : editor->findChildren<TMyyFloating*>())
        if (f->isVisible())
            for (TMyyMultimedia* c : f->InnerView()->findChildren<TMyyMultimedia*>())
                if (c->Object() && c->isVisible())
                    media.push_back(c);
    return media;
}

// The frame on a page being edited plays nothing and says nothing; nor
// do Archivo > Guardar ebook/elibro and Guardar como, which take the book back
// from its file and build the page again. The preview (F11) plays the
// frame's page: each broken file says its error once, the good video
// plays and shows its picture after any resize, and editing again stops it.
TEST_F(BrokenVideosEditTest, TheFramedPageSaysEachErrorOnceInThePreviewAndASaveSaysNothing)
{
    tometest::TBoxesAnswered boxes;
    OpenWindowOn(file);
    ASSERT_FALSE(form->Editor()->ReadOnly());
    form->Editor()->SetMainPageNumber(framePage);
    auto framedShown = [&] { return FramedMedia(form->Editor()).size() == 3; };
    // Nothing plays on a page being edited: no device opens, no box comes.
    auto nothingPlays = [&](const char* when) {
        ASSERT_TRUE(tometest::waitUntil(framedShown, 20000)) << when << ": the frame's page was not shown";
        tometest::waitUntil([&] { return !boxes.texts.empty(); }, 3000);
        EXPECT_TRUE(boxes.texts.empty()) << when << ": " << ::testing::PrintToString(boxes.texts);
        for (TMyyMultimedia* c : FramedMedia(form->Editor())) {
            EXPECT_EQ(c->Player() ? c->Player()->Mode() : TMediaMode::NotReady, TMediaMode::NotReady)
                << when << ": " << c->MediaPath() << " was opened";
            EXPECT_TRUE(c->CaptionLabel() && c->CaptionLabel()->isVisible())
                << when << ": " << c->MediaPath() << " shows no caption";
            ExpectCaptionReads(form.get(), c, when);
        }
    };
    nothingPlays("the page shown for editing");

    // A change, then Archivo > Guardar ebook/elibro.
    ASSERT_NE(Box(), nullptr);
    Box()->setFocus();
    QTest::keyClick(Box(), Qt::Key_End);
    QTest::keyClicks(Box(), QStringLiteral("qzq"));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->IsModified(); }, 5000));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 20000)) << "the book was not saved";
    nothingPlays("Guardar ebook/elibro");

    // Archivo > Guardar como, under another name.
    const QString other = env.dir + "/otro.nxh";
    tometest::ModalAnswer saveAs(tometest::modalOf<QFileDialog>(), [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // A failed answer fails the test rather than leaving it waiting.
        QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        tometest::waitForFileDialog(dialog);
        name->setFocus();
        name->setText(other);
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar como"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return saveAs.answered() && form->CurrentFileName() == authtest::S(other); },
                                    20000))
        << "Guardar como did not save under " << authtest::S(other) << "; the book is " << form->CurrentFileName();
    ASSERT_EQ(form->Editor()->MainPageNumber(), framePage);
    nothingPlays("Guardar como");

    // The preview plays the frame's page: each broken file says why, once.
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";
    ASSERT_TRUE(tometest::waitUntil([&] { return Said(boxes, "No se encontr") >= 1 && Said(boxes, "vac") >= 1; }, 20000))
        << "boxes: " << ::testing::PrintToString(boxes.texts);
    tometest::waitUntil([&] { return boxes.texts.size() > 2; }, 2000);
    EXPECT_EQ(boxes.texts.size(), 2u) << "boxes in the preview: " << ::testing::PrintToString(boxes.texts);
    // The video that plays by itself from a file that holds a clip.
    auto goodPlays = [&] {
        for (TMyyMultimedia* c : FramedMedia(form->Editor()))
            if (c->AutoPlay() && QFileInfo(QString::fromStdString(c->MediaPath())).size() > 0)
                return c->Player() && c->Player()->Mode() == TMediaMode::Playing;
        return false;
    };
    EXPECT_TRUE(tometest::waitUntil([&] { return goodPlays(); }, 20000))
        << "the good video does not play in the preview";

    // Resizing the window shows no page again: nothing more is said, and
    // the same video plays on with its picture on the screen.
    TMyyMultimedia* good = nullptr;
    for (TMyyMultimedia* c : FramedMedia(form->Editor()))
        if (c->AutoPlay() && QFileInfo(QString::fromStdString(c->MediaPath())).size() > 0)
            good = c;
    ASSERT_NE(good, nullptr);
    const QPointer<TMyyMultimedia> shown(good);
    const QString whyNoPixels = WhyNoVideoShows(files);
    if (!whyNoPixels.isEmpty())
        std::printf("the screen is not looked at: %s\n", whyNoPixels.toUtf8().constData());
    const QSize sizes[] = {{800, 560}, {1100, 700}, {900, 620}};
    for (const QSize& size : sizes) {
        const size_t before = boxes.texts.size();
        form->resize(size);
        ASSERT_TRUE(tometest::waitUntil([&] { return form->size() == size; })) << "the window kept its size";
        tometest::waitUntil([&] { return boxes.texts.size() > before; }, 2000);
        EXPECT_EQ(boxes.texts.size(), before) << "a resize to " << size.width() << "x" << size.height()
                                              << " said: " << ::testing::PrintToString(boxes.texts);
        ASSERT_TRUE(shown) << "a resize built the frame's page again";
    }
    EXPECT_TRUE(tometest::waitUntil([&] { return goodPlays(); }, 20000)) << "after the resizes the video plays no more";
    if (whyNoPixels.isEmpty()) {
        int own = 0;
        EXPECT_TRUE(tometest::waitUntil([&] { return shown && (own = VideoPixelsIn(form.get(), shown->VideoPanel())) >
                                                                   kVideoWidth * kVideoHeight / 2; }, 20000))
            << "after the resizes the video shows " << own << " pixels of its picture; "
            << tometest::saveScreenOfTest("resized").toStdString();
    }

    // Editing again: the frame's page stops and says nothing more.
    const size_t said = boxes.texts.size();
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->Editor()->ReadOnly(); })) << "F11 did not end the preview";
    EXPECT_TRUE(tometest::waitUntil([&] { return !goodPlays(); }, 10000))
        << "the good video plays on in the page being edited";
    // Each player's caption reads again where its video played.
    for (TMyyMultimedia* c : FramedMedia(form->Editor())) {
        EXPECT_TRUE(tometest::waitUntil([&] { return c->CaptionLabel() && c->CaptionLabel()->isVisible(); }, 5000))
            << "editing again: " << c->MediaPath() << " shows no caption";
        ExpectCaptionReads(form.get(), c, "editing again");
    }
    tometest::waitUntil([&] { return boxes.texts.size() > said; }, 2000);
    EXPECT_EQ(boxes.texts.size(), said) << "editing again said: " << ::testing::PrintToString(boxes.texts);

    // What was saved is the book, with the change, read back anew.
    TNXHset back;
    ASSERT_TRUE(LoadBook(back, authtest::S(other))) << "the saved book does not open";
    TNXHoggetto* page = back.FindObject(0, framePage);
    ASSERT_NE(page, nullptr);
    const std::string text = page->ReadDataBytes();
    EXPECT_NE(text.find("qzq"), std::string::npos) << text;
}

TEST_F(BrokenVideosEditTest, APageOpenedForEditingSaysNothingAndItsCaptionsShowOnTheControlAfterThePreviewToo)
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
        EXPECT_EQ(c->Player() ? c->Player()->Mode() : TMediaMode::NotReady, TMediaMode::NotReady)
            << c->StatusText() << ": a device was opened on an editable page";
        ExpectCaptionReads(form.get(), c, "on the page opened for editing");
    }

    // The preview plays the page; editing again, each caption reads
    // where a video played and its window was.
    const QPointer<TMyyMultimedia> good = [&] {
        for (TMyyMultimedia* c : media)
            if (c->AutoPlay() && QFileInfo(QString::fromStdString(c->MediaPath())).size() > 0)
                return c;
        return static_cast<TMyyMultimedia*>(nullptr);
    }();
    ASSERT_NE(good, nullptr);
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";
    ASSERT_TRUE(tometest::waitUntil([&] { return good && good->Player() && good->Player()->Mode() == TMediaMode::Playing; },
                                    20000))
        << "the good video does not play in the preview";
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->Editor()->ReadOnly(); })) << "F11 did not end the preview";
    for (TMyyMultimedia* c : form->Editor()->findChildren<TMyyMultimedia*>())
        if (c->Object() && c->isVisible()) {
            EXPECT_TRUE(tometest::waitUntil([&] { return c->CaptionLabel() && c->CaptionLabel()->isVisible(); }, 5000))
                << "editing again: " << c->MediaPath() << " shows no caption";
            ExpectCaptionReads(form.get(), c, "editing again after the preview");
        }
}

} // namespace brokenVideosEditTest
