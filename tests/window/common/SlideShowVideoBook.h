#pragma once
// A slide show through every place a video can stand. The book: page
// "video" holds a video that plays by itself for ever; page "marcos" is
// split, its left frame showing "video" and its right frame a page of its
// own; page "flotante" holds a floating frame that shows "video"; page
// "celda" holds a video of its own in a cell of a table. The chain runs
// video -> marcos -> flotante -> celda -> video, each slide shown for the
// same seconds, so the show moves in and out of each place for ever.
//
// Each slide has a background colour of its own that covers most of the
// window while it shows (the right frame of "marcos" has that slide's),
// so a grab of the window says which slide is shown, from another
// process too.
#include "BookPieces.h"
#include "MediaPlaces.h"
#include "TablePages.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_media.h"
#include "WindowTest.h"

#include <QPointer>

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace slideshowbook {

struct TSlide {
    const char* name;
    QRgb colour;
};
// The slides in the order of the show.
inline const std::array<TSlide, 4> kSlides{{
    {"video", qRgb(250, 214, 64)},
    {"marcos", qRgb(232, 120, 204)},
    {"flotante", qRgb(112, 150, 250)},
    {"celda", qRgb(168, 240, 112)},
}};

struct TShowBook {
    std::vector<int32_t> slides; // page indexes, in the order of kSlides
    std::vector<TNXHoggetto*> videos; // only while the book is open
};

inline int32_t ColourRef(QRgb c) { return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16); }

// A video object that plays by itself, endlessly, over the file object.
inline TNXHoggetto* AddSelfPlayingVideo(TNXHset& book, TNXHoggetto* file)
{
    TNXHoggetto* m = book.NewObject(TOggettiHel::multiMedia);
    TObjectRecord& r = m->Rec();
    r.Set(RecMedia::Subtype, uint8_t(3));
    r.Set(RecMedia::Media, file->GetId());
    r.Set(RecMedia::Action, uint8_t(1));
    r.Set(RecMedia::Loops, int16_t(-1));
    r.Set(RecMedia::Width, int16_t(mediaplaces::kVideoWidth));
    r.Set(RecMedia::Height, int16_t(mediaplaces::kVideoHeight));
    r.Set(RecMedia::SizeInPercent, uint8_t(0));
    return m;
}

// Writes the show into the book (new pages and objects; the cover is the
// first slide) and returns its pages. `extraOnVideo` is placed in the text
// of the video's page after the video (marks of other objects).
inline TShowBook AddShow(TNXHset& book, TNXHoggetto* videoFile, int seconds, const std::string& extraOnVideo = {})
{
    TShowBook made;
    auto page = [&](const TSlide& s, const std::string& text) {
        TNXHoggetto* p = tometest::AddTitledPage(book, s.name, text);
        p->Rec().Set(RecPage::BackgroundColor, ColourRef(s.colour));
        return p;
    };
    TNXHoggetto* video = AddSelfPlayingVideo(book, videoFile);
    made.videos.push_back(video);
    TNXHoggetto* first = page(kSlides[0], "<Z S0 >video <Z S0 >" + tometest::ObjectMark(*video) + extraOnVideo + "<Z S0 >fin");

    TNXHoggetto* split = page(kSlides[1], "<Z S0 >marcos");
    TNXHoggetto* right = page(kSlides[1], "<Z S0 >derecha");
    {
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("izquierda", 1, 0, 40, first->Index());
        root.AddChild().Record() = tometest::FrameRecord("derecha", 3, 2, 0, right->Index());
        EXPECT_TRUE(tometest::SplitPage(book, *split, root));
    }

    TNXHoggetto* floating = page(kSlides[2], "<Z S0 >flotante");
    {
        TNXHoggetto* frame = tometest::AddFloatingFrame(book, "flotante", 360, 260);
        frame->Rec().Set(RecFloatingFrame::HolderPage, floating->Index());
        frame->Rec().Set(RecFloatingFrame::Page, first->Index());
        mediaplaces::SetText(floating, "<Z S0 >flotante <Z S0 >" + tometest::ObjectMark(*frame) + "<Z S0 >fin");
    }

    TNXHoggetto* cell = page(kSlides[3], "<Z S0 >celda");
    {
        TNXHoggetto* own = AddSelfPlayingVideo(book, videoFile);
        made.videos.push_back(own);
        TNXHoggetto* table = tometest::NewTable(book);
        mediaplaces::SetText(cell, "<Z S0 >celda <Z S0 >" + tometest::ObjectMark(*table) + "<Z S0 >"
                                       + tometest::ObjectMark(*own)
                                       + "<T><Z S0 >dos<T><Z S0 >tres<T><Z S0 >cuatro<T><Z S0 >fin");
    }

    const std::vector<TNXHoggetto*> chain{first, split, floating, cell};
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->Rec().Set(RecPage::SlideDelay, int16_t(seconds));
        chain[i]->Rec().Set(RecPage::NextSlide, chain[(i + 1) % chain.size()]->GetId());
        made.slides.push_back(chain[i]->Index());
    }
    right->Rec().Set(RecPage::NextSlide, -1);
    book.Header().Set(BookHdr::CoverPage, first->Index());
    return made;
}

// The slide a grab of the window shows: the one whose colour covers most
// of it (at least a fifth); -1 when none does.
inline int SlideOnScreen(const QImage& grab)
{
    std::array<int, kSlides.size()> counts{};
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); y += 2) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            for (size_t s = 0; s < kSlides.size(); ++s) {
                const QRgb c = kSlides[s].colour;
                if (std::abs(qRed(line[x]) - qRed(c)) <= 6 && std::abs(qGreen(line[x]) - qGreen(c)) <= 6
                    && std::abs(qBlue(line[x]) - qBlue(c)) <= 6)
                    ++counts[s];
            }
    }
    int best = -1;
    for (size_t s = 0; s < kSlides.size(); ++s)
        if (best < 0 || counts[s] > counts[size_t(best)])
            best = int(s);
    const int looked = ((image.width() + 1) / 2) * ((image.height() + 1) / 2);
    return best >= 0 && counts[size_t(best)] * 5 >= looked ? best : -1;
}

// Watches a page view run the show by its own timer, in this process:
// every slide it shows, whether the video of each slide was seen asked to
// play, whether the videos of the slide left were freed, and whether an
// inner view of a floating frame ran a show of its own.
class TShowWatch {
public:
    TShowWatch(TNXHCustomFrameSet* view, const TShowBook& book) : m_view(view), m_book(book) {}

    // Waits until the view has changed its page `changes` times and each
    // slide's video was seen playing; false when the limit passed first.
    bool Run(size_t changes, int limitMs)
    {
        return tometest::waitUntil(
            [&] {
                Look();
                return m_view && trail.size() > changes
                       && std::all_of(played.begin(), played.end(), [](bool p) { return p; });
            },
            limitMs);
    }

    std::vector<int> trail; // the slides shown, in order
    std::array<bool, kSlides.size()> played{}; // a video of the slide seen playing
    std::vector<std::string> faults;

    std::string Trail() const
    {
        std::string t;
        for (int s : trail)
            t += std::string(" ") + kSlides[size_t(s)].name;
        return t;
    }

private:
    int SlideOf(int32_t page) const
    {
        for (size_t i = 0; i < m_book.slides.size(); ++i)
            if (m_book.slides[i] == page)
                return int(i);
        return -1;
    }
    void Look()
    {
        if (!m_view)
            return;
        const int slide = SlideOf(m_view->MainPageNumber());
        if (slide < 0)
            return;
        if (trail.empty() || trail.back() != slide) {
            // The videos of the slide left went with it.
            for (const QPointer<TMyyMultimedia>& c : m_videos)
                if (c)
                    faults.push_back(std::string("a video of ") + kSlides[size_t(trail.back())].name
                                     + " outlived its slide");
            m_videos.clear();
            trail.push_back(slide);
        }
        for (TMyyMultimedia* c : m_view->findChildren<TMyyMultimedia*>()) {
            if (!c->Object() || !c->IsVideo())
                continue;
            if (std::find(m_videos.begin(), m_videos.end(), c) == m_videos.end())
                m_videos.emplace_back(c);
            if (c->Player() && c->Player()->Mode() == TMediaMode::Playing)
                played[size_t(slide)] = true;
        }
        for (TMyyFloating* f : m_view->findChildren<TMyyFloating*>())
            if (f->InnerView() && f->InnerView()->Controller().AdvanceTimerActive()) {
                const std::string fault = std::string("the floating frame's view runs a show of its own on ")
                                          + kSlides[size_t(slide)].name;
                if (std::find(faults.begin(), faults.end(), fault) == faults.end())
                    faults.push_back(fault);
            }
    }

    QPointer<TNXHCustomFrameSet> m_view;
    const TShowBook& m_book;
    std::vector<QPointer<TMyyMultimedia>> m_videos;
};

} // namespace slideshowbook
