#pragma once
// Videos with player buttons whose files cannot play (random bytes, an
// empty file), and Play pressed on each as a user does: with the
// display's pointer, once the page has been shown long enough for the
// media framework to have met the broken file. The box says why, and
// then the video's caption shows the same words in front of its panel,
// as the screen shows it.
#include "BoxesAnswered.h"
#include "MediaPlaces.h"
#include "Xdotool.h"
#include "tests/window/authoring/PointerDrag.h"

#include <QLabel>
#include <QToolButton>

#include <random>

namespace brokenvideoplay {

struct TBrokenFile {
    const char* name;
    bool noise;        // random bytes; else empty
    const char* words; // what the box and the caption say of it
};
inline const TBrokenFile kBrokenFiles[] = {
    {"ruido.avi", true, "No se puede reproducir el archivo"},
    {"vacio.avi", false, "vac\xC3\xADo"},
};

// Writes the broken files and a book whose cover page holds a video with
// buttons for each, in the order of kBrokenFiles; gives the book's path.
inline std::string WriteBrokenVideosBook(const QString& folder)
{
    TNXHset book;
    book.NewBook();
    std::string marks;
    for (const TBrokenFile& f : kBrokenFiles) {
        QByteArray bytes;
        std::mt19937 random(5);
        for (int i = 0; f.noise && i < 20000; ++i)
            bytes.append(char(random() & 0xFF));
        const QString file = folder + "/" + f.name;
        tometest::writeFile(file, bytes);
        TNXHoggetto* m = book.NewObject(TOggettiHel::multiMedia);
        TObjectRecord& r = m->Rec();
        r.Set(RecMedia::Subtype, uint8_t(3));
        r.Set(RecMedia::Media, book.AddEmbeddedFile(file.toStdString(), nullptr)->GetId());
        r.Set(RecMedia::Action, uint8_t(0));
        r.Set(RecMedia::Loops, int16_t(1));
        r.Set(RecMedia::Width, int16_t(mediaplaces::kVideoWidth));
        r.Set(RecMedia::Height, int16_t(mediaplaces::kVideoHeight));
        r.Set(RecMedia::SizeInPercent, uint8_t(0));
        marks += " " + tometest::ObjectMark(*m);
    }
    TNXHoggetto* page = tometest::AddTitledPage(book, "videos", "");
    mediaplaces::SetText(page, "<Z S0 >videos <Z S0 >" + marks + " fin");
    book.Header().Set(BookHdr::CoverPage, page->Index());
    const std::string path = (folder + "/rotos.nxh").toStdString();
    return SaveBook(book, path, 2, false) ? path : std::string();
}

// The videos shown under the widget, in the order of kBrokenFiles (their
// files' names); empty until all are shown.
inline std::vector<TMyyMultimedia*> ShownBrokenVideos(QWidget* under)
{
    std::vector<TMyyMultimedia*> shown;
    tometest::waitUntil(
        [&] {
            shown.clear();
            for (const TBrokenFile& f : kBrokenFiles)
                for (TMyyMultimedia* c : under->findChildren<TMyyMultimedia*>())
                    if (c->Object() && c->IsVideo() && c->isVisible() && c->Player()
                        && QString::fromStdString(c->MediaPath()).endsWith(f.name))
                        shown.push_back(c);
            return shown.size() == std::size(kBrokenFiles);
        },
        20000);
    if (shown.size() != std::size(kBrokenFiles))
        shown.clear();
    return shown;
}

// The pixels of a caption as the screen shows it: words on a light
// ground, in front of whatever its panel holds. Most of its pixels are
// light, and some are the dark ones of its letters.
struct TCaptionPixels {
    int dark = 0, all = 0;
    bool Reads() const { return all > 0 && dark * 2 < all && dark >= 20; }
};

inline TCaptionPixels CaptionPixels(QMainWindow* window, QLabel* caption)
{
    TCaptionPixels n;
    const QImage screen = mediaplaces::ScreenOf(window);
    const QRect r(caption->mapTo(window, QPoint(0, 0)), caption->size());
    for (int y = std::max(0, r.top()); y <= r.bottom() && y < screen.height(); ++y)
        for (int x = std::max(0, r.left()); x <= r.right() && x < screen.width(); ++x) {
            ++n.all;
            n.dark += qGray(screen.pixel(x, y)) < 60 ? 1 : 0;
        }
    return n;
}

// The visible widget that lies above every other one on the caption's
// panel, as the panel stacks its children.
inline QWidget* TopOfPanel(QLabel* caption)
{
    QWidget* top = nullptr;
    for (QObject* o : caption->parentWidget()->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible())
            top = w;
    return top;
}

// For each broken video: waits until the page has met its broken file
// (as a user who reads the page first), presses its Play button with the
// display's pointer, and expects one box that says why, then the caption
// shown with the box's words, on top of its panel and read on the screen.
inline void ExpectPlayShowsEachErrorOnTheCaption(QMainWindow* window, const std::vector<TMyyMultimedia*>& videos,
                                                 tometest::TBoxesAnswered& boxes, const std::string& where)
{
    ASSERT_EQ(videos.size(), std::size(kBrokenFiles)) << where << ": the broken videos were not shown";
    ASSERT_TRUE(tometest::haveXdotool()) << "xdotool is missing (a test package)";
    for (size_t i = 0; i < videos.size(); ++i) {
        const TBrokenFile& f = kBrokenFiles[i];
        const QPointer<TMyyMultimedia> video(videos[i]);
        const std::string what = where + ", " + f.name;
        // The device opened with the page; the framework meets the file's
        // fault on its own time.
        EXPECT_TRUE(tometest::waitUntil(
            [&] { return video && video->Player()->Device() && !video->Player()->Device()->ErrorMessage().empty(); },
            20000))
            << what << ": the page never met the broken file";
        ASSERT_TRUE(video) << what << ": the page was built again";
        QToolButton* play = video->Player()->findChildren<QToolButton*>().value(0);
        ASSERT_NE(play, nullptr);
        ASSERT_TRUE(pointerdrag::WaitStill(play)) << what << ": the Play button does not stand still";
        const size_t before = boxes.texts.size();
        ASSERT_TRUE(pointerdrag::MoveTo(play->mapToGlobal(play->rect().center()))) << what;
        ASSERT_TRUE(tometest::xdotool({"click", "1"})) << what;
        ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() > before; }, 20000))
            << what << ": Play said nothing";
        const std::string said = boxes.texts[before];
        EXPECT_EQ(said.rfind(".", 0), 0u) << what << ": not the status text: " << said;
        EXPECT_NE(said.rfind(".0.", 0), 0u) << what << ": the error has no number: " << said;
        EXPECT_NE(said.find(f.words), std::string::npos) << what << ": " << said;
        EXPECT_EQ(said.find("AFTPLAY"), std::string::npos) << what << ": " << said;

        ASSERT_TRUE(video) << what << ": the page was built again";
        QLabel* caption = video->CaptionLabel();
        ASSERT_NE(caption, nullptr);
        EXPECT_TRUE(tometest::waitUntil([&] { return caption->isVisible() && caption->text().toStdString() == said; },
                                        5000))
            << what << ": after the box \"" << said << "\" the caption reads \"" << caption->text().toStdString()
            << "\" (" << (caption->isVisible() ? "shown" : "hidden") << ")";
        QWidget* top = TopOfPanel(caption);
        EXPECT_EQ(top, caption) << what << ": above the caption lies "
                                << (top ? top->metaObject()->className() : "nothing");
        TCaptionPixels n;
        tometest::waitUntil([&] { return (n = CaptionPixels(window, caption)).Reads(); }, 5000);
        EXPECT_TRUE(n.Reads()) << what << ": the screen shows " << n.dark << " dark of the caption's " << n.all
                               << " pixels; " << tometest::saveScreenOfTest("caption").toStdString();
        // Said once.
        tometest::waitUntil([&] { return boxes.texts.size() > before + 1; }, 2000);
        EXPECT_EQ(boxes.texts.size(), before + 1) << what << ": " << ::testing::PrintToString(boxes.texts);
    }
}

} // namespace brokenvideoplay
