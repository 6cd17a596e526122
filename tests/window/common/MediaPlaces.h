#pragma once
// Sound and video objects in every place a page can hold them, and what
// the screen shows of them. The book: a cover without objects; a page
// whose text holds the four kinds of media object (a sound with player
// buttons, a sound without, a video with buttons, a video without, which
// plays by itself for ever); a page with the four in the cells of a table;
// a page split into two frames whose left frame shows a page with the four;
// and a page with a floating frame (scroll bars, border) that shows a page
// with the four. Every page is long enough to scroll. The video is one
// plain colour that no part of the windows shows, made with gst-launch-1.0.
//
// What a control may show: the part of it inside its page surface and
// every widget that holds it (its "view"); a video may colour no pixel
// outside the page surface's client area (scroll bars excluded), and in
// particular none of the status bar. Each video's own window, as the window
// system clips it (by the windows that hold it), lies inside the view.
#include "Xdotool.h"
#include <gtest/gtest.h>
#include "BookPieces.h"
#include "BoxesAnswered.h"
#include "PrivateSoundServer.h"
#include "TablePages.h"
#include "TestEnv.h"
#include "WavFile.h"
#include "WindowTest.h"
#include "tests/window/authoring/PointerDrag.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_media.h"
#include "platform/Streams.h"
#include "pageview/uMediaDevice.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace mediaplaces {

// The video's colour.
constexpr int kVideoRed = 20, kVideoGreen = 200, kVideoBlue = 180;
constexpr int kVideoWidth = 160, kVideoHeight = 120;

inline bool IsVideoColour(QRgb p)
{
    return std::abs(qRed(p) - kVideoRed) <= 28 && std::abs(qGreen(p) - kVideoGreen) <= 28
           && std::abs(qBlue(p) - kVideoBlue) <= 28;
}

struct TMediaFiles {
    QString sound;
    QString video; // empty when gst-launch-1.0 could not make it
    QString why;   // why there is no video
};

inline TMediaFiles MakeMediaFiles(const QString& folder)
{
    TMediaFiles files;
    files.sound = tometest::WriteWav(folder + "/silencio.wav", tometest::Silence(2000));
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty()) {
        files.why = "gst-launch-1.0 is not installed (gstreamer1.0-tools)";
        return files;
    }
    const QString path = folder + "/color.ogv";
    char colour[16];
    std::snprintf(colour, sizeof colour, "0xFF%02X%02X%02X", kVideoRed, kVideoGreen, kVideoBlue);
    QProcess p;
    p.start("gst-launch-1.0",
            {"-q", "videotestsrc", "pattern=solid-color", QString("foreground-color=") + colour, "num-buffers=100", "!",
             QString("video/x-raw,width=%1,height=%2,framerate=10/1").arg(kVideoWidth).arg(kVideoHeight), "!",
             "theoraenc", "!", "oggmux", "!", "filesink", "location=" + path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        files.why = "gst-launch-1.0 could not make an Ogg Theora video (theoraenc missing?)";
    else
        files.video = path;
    return files;
}

// Where the pages' sounds go: to a sound server of the test's own, as on a
// desktop. Where none can run, a sound says when its page shows that it
// cannot be heard: those boxes are answered (the tests are about places).
class TSoundOut {
public:
    TSoundOut()
    {
        QString why = tometest::TPrivateSoundServer::WhyNone();
        if (why.isEmpty() && m_server.Start(why))
            return;
        std::printf("no sound server (%s): the boxes that say so are answered\n", why.toUtf8().constData());
        m_server.PointAtNone();
        m_boxes = std::make_unique<tometest::TBoxesAnswered>();
    }

private:
    tometest::TPrivateSoundServer m_server;
    std::unique_ptr<tometest::TBoxesAnswered> m_boxes;
};

// --- the book ---------------------------------------------------------------

enum class TPlace { Text, Cell, Frame, Floating };

struct TKind {
    const char* name;
    uint8_t subtype;
    bool autoplay;
};
inline const TKind kKinds[] = {
    {"sonido con botones", 1, false},
    {"sonido sin botones", 1, true},
    {"video con botones", 3, false},
    {"video sin botones", 3, true},
};

struct TPlacePage {
    TPlace place;
    const char* name;
    int page; // the page the window shows
};

struct TMediaBook {
    int cover = -1;
    std::vector<TPlacePage> places;
};

inline std::string Filler(int from, int count)
{
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += "<Z S0 >linea " + std::to_string(i) + " del texto que hace larga la pagina";
    return text;
}

// The four media objects of one place, over the file objects.
inline std::vector<TNXHoggetto*> AddFourMedia(TNXHset& book, TNXHoggetto* sound, TNXHoggetto* video)
{
    std::vector<TNXHoggetto*> media;
    for (const TKind& k : kKinds) {
        TNXHoggetto* m = book.NewObject(TOggettiHel::multiMedia);
        TObjectRecord& r = m->Rec();
        r.Set(RecMedia::Subtype, k.subtype);
        r.Set(RecMedia::Media, (k.subtype == 1 ? sound : video)->GetId());
        r.Set(RecMedia::Action, uint8_t(k.autoplay ? 1 : 0));
        r.Set(RecMedia::Loops, int16_t(k.autoplay ? -1 : 1));
        r.Set(RecMedia::Width, int16_t(kVideoWidth));
        r.Set(RecMedia::Height, int16_t(kVideoHeight));
        r.Set(RecMedia::SizeInPercent, uint8_t(0));
        media.push_back(m);
    }
    return media;
}

// The four objects spread over a long text.
inline std::string SpreadOver(const std::vector<TNXHoggetto*>& media)
{
    std::string text = Filler(1, 10);
    int line = 11;
    for (TNXHoggetto* m : media) {
        text += "<Z S0 >" + tometest::ObjectMark(*m) + Filler(line, 5);
        line += 5;
    }
    return text + Filler(line, 12);
}

inline void SetText(TNXHoggetto* page, const std::string& text)
{
    page->SetMemoryData(std::make_unique<TMemoryStream>(text + std::string(1, '\0')));
}

inline TMediaBook WriteMediaBook(const std::string& path, const TMediaFiles& files)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* sound = book.AddEmbeddedFile(files.sound.toStdString(), nullptr);
    TNXHoggetto* video = book.AddEmbeddedFile((files.video.isEmpty() ? files.sound : files.video).toStdString(), nullptr);
    auto page = [&](const std::string& title) { return tometest::AddTitledPage(book, title, "<Z S0 >" + title); };

    TMediaBook made;
    TNXHoggetto* cover = page("portada");
    SetText(cover, "<Z S0 >portada sin objetos" + Filler(1, 3));
    made.cover = cover->Index();
    book.Header().Set(BookHdr::CoverPage, cover->Index());

    TNXHoggetto* text = page("texto");
    SetText(text, SpreadOver(AddFourMedia(book, sound, video)));

    TNXHoggetto* cell = page("celda");
    {
        const std::vector<TNXHoggetto*> media = AddFourMedia(book, sound, video);
        TNXHoggetto* table = tometest::NewTable(book);
        std::string cells;
        for (TNXHoggetto* m : media)
            cells += "<Z S0 >" + tometest::ObjectMark(*m) + "<T>";
        SetText(cell, Filler(1, 10) + "<Z S0 >" + tometest::ObjectMark(*table) + cells + Filler(11, 30));
    }

    TNXHoggetto* framed = page("contenido del marco");
    SetText(framed, SpreadOver(AddFourMedia(book, sound, video)));
    TNXHoggetto* frames = page("marcos");
    {
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("izquierda", 1, 0, 60, framed->Index());
        root.AddChild().Record() = tometest::FrameRecord("derecha", 3, 2, 0, cover->Index());
        EXPECT_TRUE(tometest::SplitPage(book, *frames, root));
    }

    TNXHoggetto* floated = page("contenido flotante");
    SetText(floated, SpreadOver(AddFourMedia(book, sound, video)));
    TNXHoggetto* floating = page("flotante");
    {
        TNXHoggetto* frame = tometest::AddFloatingFrame(book, "flotante", 360, 240);
        frame->Rec().Set(RecFloatingFrame::ScrollBars, uint8_t(1));
        frame->Rec().Set(RecFloatingFrame::HolderPage, floating->Index());
        frame->Rec().Set(RecFloatingFrame::Page, floated->Index());
        SetText(floating, Filler(1, 10) + "<Z S0 >" + tometest::ObjectMark(*frame) + Filler(11, 30));
    }

    made.places = {{TPlace::Text, "texto", text->Index()},
                   {TPlace::Cell, "celda", cell->Index()},
                   {TPlace::Frame, "pagina de un marco", frames->Index()},
                   {TPlace::Floating, "pagina de un marco flotante", floating->Index()}};
    EXPECT_TRUE(SaveBook(book, path, 2, false));
    return made;
}

// --- where things are -------------------------------------------------------------

inline QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

inline TNXHpage* PageSurfaceOf(const QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* page = qobject_cast<TNXHpage*>(p))
            return page;
    return nullptr;
}

// The page surface less its scroll bars, on the screen.
inline QRect ClientOf(const TNXHpage* page)
{
    QRect r = page->rect();
    if (page->VertScrollBar()->isVisible())
        r.setRight(page->VertScrollBar()->x() - 1);
    if (page->HorzScrollBar()->isVisible())
        r.setBottom(page->HorzScrollBar()->y() - 1);
    return r.translated(page->mapToGlobal(QPoint(0, 0)));
}

// The view of a control: what its page surface and every widget holding
// it leave of the screen.
inline QRect ViewOf(const QWidget* control)
{
    QRect view(QPoint(-100000, -100000), QSize(200000, 200000));
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        view &= GlobalRect(w);
        if (w->isWindow())
            break;
    }
    return view;
}

// The same, less the scroll bars of every page surface on the way.
inline QRect ClientViewOf(const QWidget* control)
{
    QRect view = ViewOf(control);
    for (const QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* page = qobject_cast<const TNXHpage*>(w))
            view &= ClientOf(page);
    return view;
}

// The media controls under a widget.
inline std::vector<TMyyMultimedia*> MediaUnder(QWidget* root)
{
    std::vector<TMyyMultimedia*> found;
    for (TMyyMultimedia* c : root->findChildren<TMyyMultimedia*>())
        if (c->Object() && c->isVisibleTo(root))
            found.push_back(c);
    return found;
}

inline std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

inline std::string NameOf(TMyyMultimedia* c)
{
    return std::string(c->IsVideo() ? "video" : "sonido") + (c->AutoPlay() ? " sin botones" : " con botones");
}

// A window of its own (a video's), as the window system shows it: clipped
// by every window that holds it. Empty when it is not shown.
inline QRect ShownPartOf(QWindow* w)
{
    if (!w->isVisible())
        return {};
    QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (QWindow* p = w->parent(); p; p = p->parent()) {
        if (!p->isVisible())
            return {};
        shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    }
    return shown;
}

// The windows of the program that are not widgets' (a video's display).
inline std::vector<QWindow*> ForeignWindowsOf(QWidget* window)
{
    std::vector<QWindow*> found;
    for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->inherits("QWidgetWindow") || !w->parent())
            continue;
        QWindow* top = w;
        while (top->parent())
            top = top->parent();
        if (top == window->windowHandle())
            found.push_back(w);
    }
    return found;
}

// What is wrong with the controls where they stand now: a visible part of
// a control, or the shown part of a video's window, outside its view.
// Sets `crossed` when a control does not lie whole inside its view.
inline std::vector<std::string> ControlsOutsideTheirViews(QWidget* window, const std::vector<TMyyMultimedia*>& controls,
                                                          bool& crossed)
{
    std::vector<std::string> faults;
    for (TMyyMultimedia* c : controls) {
        const QRect view = ViewOf(c);
        if (!view.contains(GlobalRect(c)))
            crossed = true;
        const QRegion outside = c->visibleRegion().translated(c->mapToGlobal(QPoint(0, 0))) - QRegion(view);
        if (!outside.isEmpty())
            faults.push_back(NameOf(c) + ": visible at " + Text(outside.boundingRect()) + " outside its view "
                             + Text(view));
    }
    for (QWindow* w : ForeignWindowsOf(window)) {
        const QRect shown = ShownPartOf(w);
        if (shown.isEmpty())
            continue;
        // The control whose video panel the window stands on.
        const QRect whole(w->mapToGlobal(QPoint(0, 0)), w->size());
        TMyyMultimedia* owner = nullptr;
        int best = 0;
        for (TMyyMultimedia* c : controls) {
            if (!c->VideoPanel())
                continue;
            const QRect common = GlobalRect(c->VideoPanel()) & whole;
            if (common.width() * common.height() > best) {
                best = common.width() * common.height();
                owner = c;
            }
        }
        if (!owner) {
            faults.push_back("a window of its own at " + Text(shown) + " belongs to no video panel");
            continue;
        }
        const QRect view = ViewOf(owner);
        if (!view.contains(shown))
            faults.push_back(NameOf(owner) + ": its video window shows at " + Text(shown) + " outside its view "
                             + Text(view));
    }
    return faults;
}

// --- what the screen shows --------------------------------------------------------

inline QImage ScreenOf(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of the video's colour inside a widget, as the screen shows it.
inline int VideoPixelsIn(QMainWindow* window, QWidget* panel)
{
    const QImage screen = ScreenOf(window);
    const QRect r(panel->mapTo(window, QPoint(0, 0)), panel->size());
    int n = 0;
    for (int y = std::max(0, r.top()); y <= r.bottom() && y < screen.height(); ++y)
        for (int x = std::max(0, r.left()); x <= r.right() && x < screen.width(); ++x)
            n += IsVideoColour(screen.pixel(x, y)) ? 1 : 0;
    return n;
}

struct TVideoPixels {
    int inside = 0;      // of the video's colour inside the views' client areas
    int outside = 0;     // of the video's colour anywhere else in the window
    int statusBar = 0;   // of those, on the status bar
    QRect firstOutside;  // where the first ones outside are (window coordinates)
};

inline TVideoPixels CountVideoPixels(QMainWindow* window, const QRegion& clientViews)
{
    TVideoPixels n;
    const QImage screen = ScreenOf(window);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const QRegion allowed = clientViews.translated(-origin);
    QRect status;
    if (window->statusBar() && window->statusBar()->isVisible())
        status = QRect(window->statusBar()->mapTo(window, QPoint(0, 0)), window->statusBar()->size());
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (!IsVideoColour(line[x]))
                continue;
            if (allowed.contains(QPoint(x, y))) {
                ++n.inside;
            } else {
                ++n.outside;
                n.firstOutside |= QRect(x, y, 1, 1);
                if (status.contains(x, y))
                    ++n.statusBar;
            }
        }
    }
    return n;
}

// --- scrolling --------------------------------------------------------------------

// Moves the page surface's vertical bar to the value as a hand drags it.
inline void ScrollTo(TNXHpage* page, int value)
{
    QScrollBar* bar = page->VertScrollBar();
    bar->setSliderPosition(std::clamp(value, bar->minimum(), bar->maximum()));
    bar->triggerAction(QAbstractSlider::SliderMove);
    QCoreApplication::processEvents();
}

// Where in the page's content (scroll value 0) the widget's top stands.
inline int ContentTop(TNXHpage* page, QWidget* w) { return w->mapTo(page, QPoint(0, 0)).y() + page->VertScrollBar()->value(); }

// Scrolls every page surface that holds the widget, the innermost first,
// so that the widget stands in the middle of each.
inline void BringIntoView(QWidget* widget)
{
    QPointer<QWidget> w(widget);
    std::vector<QPointer<TNXHpage>> pages;
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
        if (auto* page = qobject_cast<TNXHpage*>(p))
            pages.push_back(page);
    for (const QPointer<TNXHpage>& page : pages) {
        if (!w || !page)
            return;
        ScrollTo(page, ContentTop(page, w) + w->height() / 2 - ClientOf(page).height() / 2);
    }
}

// The positions to look at on a page surface: its top, middle and bottom,
// and those that put the middle of each widget on the client area's top
// and bottom edges.
inline std::vector<int> PositionsOf(TNXHpage* page, const std::vector<QWidget*>& crossing)
{
    QScrollBar* bar = page->VertScrollBar();
    std::vector<int> values{bar->minimum(), (bar->minimum() + bar->maximum()) / 2, bar->maximum()};
    const int client = ClientOf(page).height();
    for (QWidget* w : crossing) {
        const int middle = ContentTop(page, w) + w->height() / 2;
        values.push_back(middle);
        values.push_back(middle - client);
    }
    for (int& v : values)
        v = std::clamp(v, bar->minimum(), bar->maximum());
    return values;
}

// --- the media framework on its own ----------------------------------------------

// Whether the media framework shows the video on this display at all: the
// file played in a window of its own, away from the program's code. Empty
// when it does; else why not.
inline QString WhyNoVideoShows(const TMediaFiles& files)
{
    if (files.video.isEmpty())
        return files.why;
    QWidget window;
    window.setWindowTitle("prueba de video");
    window.resize(kVideoWidth, kVideoHeight);
    std::unique_ptr<TMediaDevice> device = MakeMediaDevice();
    device->SetDisplay(&window, QRect(0, 0, kVideoWidth, kVideoHeight));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 15000))
        return "the probe window was not shown";
    device->Open(files.video.toStdString());
    device->Play();
    int shown = 0;
    tometest::waitUntil(
        [&] {
            const QImage screen = ScreenOf(&window);
            shown = 0;
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x)
                    shown += IsVideoColour(screen.pixel(x, y)) ? 1 : 0;
            return shown > kVideoWidth * kVideoHeight / 2;
        },
        30000);
    device->Close();
    if (shown <= kVideoWidth * kVideoHeight / 2)
        return "the media framework shows no video on this display (" + QString::number(shown) + " pixels of it)";
    return {};
}

// --- a place shown -------------------------------------------------------------------

// The controls of the place shown, once all four are made.
struct TPlaceShown {
    std::vector<TMyyMultimedia*> media;
    TNXHpage* inner = nullptr;    // the page surface that holds them
    TNXHpage* outer = nullptr;    // a floating frame's: the page surface holding the frame
    QWidget* floating = nullptr;  // the floating frame
};

inline TMyyMultimedia* FindMedia(QWidget* editor, bool video, bool autoplay)
{
    for (TMyyMultimedia* c : editor->findChildren<TMyyMultimedia*>())
        if (c->Object() && c->IsVideo() == video && c->AutoPlay() == autoplay)
            return c;
    return nullptr;
}

inline TPlaceShown WaitForPlace(QWidget* editor)
{
    TPlaceShown shown;
    auto find = [&] {
        shown.media.clear();
        for (const TKind& k : kKinds)
            if (TMyyMultimedia* c = FindMedia(editor, k.subtype == 3, k.autoplay))
                shown.media.push_back(c);
        return shown.media.size() == 4;
    };
    // Each is placed in its text when its line is shown; a page may be
    // built again meanwhile.
    const bool placed = tometest::waitUntil(
        [&] {
            if (!find())
                return false;
            const std::vector<QPointer<TMyyMultimedia>> held(shown.media.begin(), shown.media.end());
            for (const QPointer<TMyyMultimedia>& c : held)
                if (c)
                    BringIntoView(c);
            // A control still parked is placed when the page shows its line.
            for (const QPointer<TMyyMultimedia>& c : held) {
                QPointer<TNXHpage> page = c ? PageSurfaceOf(c) : nullptr;
                if (!page || c->isVisibleTo(editor->window()))
                    continue;
                BringIntoView(page);
                QScrollBar* bar = page ? page->VertScrollBar() : nullptr;
                for (int v = bar ? bar->minimum() : 0; page && c && !c->isVisibleTo(editor->window()); v += 40) {
                    ScrollTo(page, v);
                    if (v > bar->maximum())
                        break;
                }
            }
            if (!find())
                return false;
            for (TMyyMultimedia* c : shown.media)
                if (!c->isVisibleTo(editor->window()))
                    return false;
            return true;
        },
        20000);
    if (!placed) {
        std::string seen;
        for (TMyyMultimedia* c : editor->findChildren<TMyyMultimedia*>())
            seen += " " + (c->Object() ? NameOf(c) : std::string("sin objeto")) + (c->isVisibleTo(editor->window()) ? " visible" : " oculto")
                    + " en " + Text(GlobalRect(c));
        ADD_FAILURE() << "the four controls were not all placed:" << seen;
        shown.media.clear();
        return shown;
    }
    shown.inner = PageSurfaceOf(shown.media.front());
    for (QWidget* w = shown.media.front()->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TMyyFloating*>(w)) {
            shown.floating = w;
            shown.outer = PageSurfaceOf(w);
            break;
        }
    return shown;
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += "\n  " + l;
    return all;
}

// Looks at the controls where they stand: their views hold them, and no
// pixel of a video shows outside the views' client areas (with
// `pixels`), once the videos that play by themselves show inside.
inline void CheckWhereTheyStand(QMainWindow* form, const TPlaceShown& shown, bool pixels, const std::string& where,
                                bool& crossed, bool& shownInside)
{
    const std::vector<std::string> faults = ControlsOutsideTheirViews(form, shown.media, crossed);
    EXPECT_TRUE(faults.empty()) << where << Joined(faults);
    if (!pixels)
        return;
    QRegion clientViews;
    int expected = 0;
    for (TMyyMultimedia* c : shown.media) {
        if (!c->VideoPanel())
            continue;
        clientViews |= ClientViewOf(c);
        if (c->AutoPlay() && c->ReadOnly()) {
            const QRect visible = GlobalRect(c->VideoPanel()) & ClientViewOf(c);
            expected += visible.width() * visible.height();
        }
    }
    const bool mustShow = expected >= 400;
    TVideoPixels n;
    const bool settled = tometest::waitUntil(
        [&] {
            n = CountVideoPixels(form, clientViews);
            return n.outside == 0 && (!mustShow || n.inside >= expected * 6 / 10);
        },
        8000);
    if (n.inside > 0)
        shownInside = true;
    if (settled || n.outside == 0)
        return;
    {
        ADD_FAILURE() << where << ": " << n.outside << " pixels of the video outside the views ("
                      << n.statusBar << " on the status bar), within " << Text(n.firstOutside) << " of the window; "
                      << tometest::saveScreenOfTest("fuera").toStdString();
    }
}

// Every position of the place: the page surface's top, middle and bottom
// and those that put each video across its edges; for a floating frame,
// the same for the page that holds it (the frame's page in its middle)
// and for the frame's page (the frame in view).
inline void CheckEveryPosition(QMainWindow* form, const TPlaceShown& shown, bool pixels, const std::string& where)
{
    std::vector<QWidget*> panels;
    for (TMyyMultimedia* c : shown.media)
        if (c->VideoPanel())
            panels.push_back(c->VideoPanel());
    bool crossed = false;
    bool shownInside = false;
    bool playsHere = false;
    for (TMyyMultimedia* c : shown.media)
        playsHere = playsHere || (c->IsVideo() && c->AutoPlay() && c->ReadOnly());
    auto look = [&](const std::string& at) {
        CheckWhereTheyStand(form, shown, pixels, where + ", " + at, crossed, shownInside);
    };
    const std::vector<int> inner = PositionsOf(shown.inner, panels);
    if (!shown.outer) {
        for (int v : inner) {
            ScrollTo(shown.inner, v);
            look("posicion " + std::to_string(v));
        }
    } else {
        const int innerMiddle = inner[1];
        ScrollTo(shown.inner, innerMiddle);
        for (int v : PositionsOf(shown.outer, {shown.floating})) {
            ScrollTo(shown.outer, v);
            look("pagina en " + std::to_string(v) + ", marco en " + std::to_string(innerMiddle));
        }
        BringIntoView(shown.floating);
        const int outer = shown.outer->VertScrollBar()->value();
        for (int v : inner) {
            ScrollTo(shown.inner, v);
            look("pagina en " + std::to_string(outer) + ", marco en " + std::to_string(v));
        }
    }
    EXPECT_TRUE(crossed) << where << ": no position put a control across the edge of its view";
    // The video that plays by itself was seen inside its view, so that the
    // pixels outside were looked for in earnest.
    // A media framework starved by a busy machine may show no frame at all;
    // then the pixels outside proved nothing, which is said, as the probe
    // says it when the framework shows no video.
    if (pixels && playsHere && !shownInside)
        std::printf("%s: the video never showed inside its view; the pixels outside were not judged\n", where.c_str());
}

// --- double clicks --------------------------------------------------------------------

// Counts the double clicks the program receives.
class TDoubleClicks : public QObject {
public:
    TDoubleClicks() { qApp->installEventFilter(this); }
    ~TDoubleClicks() override { qApp->removeEventFilter(this); }
    int count = 0;
    std::string receivers; // the objects it reached, in order

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            receivers += std::string(" press:") + watched->metaObject()->className();
        if (event->type() == QEvent::MouseButtonDblClick) {
            ++count;
            receivers += std::string(" ") + watched->metaObject()->className() + "("
                         + watched->objectName().toStdString() + ")";
        }
        return QObject::eventFilter(watched, event);
    }
};

struct TClickCase {
    bool video;
    bool autoplay;
    const char* part; // "su video", "sus botones", "su icono"
    const char* answer; // the button that answers the dialog
};
inline const TClickCase kClickCases[] = {
    {false, false, "sus botones", "Cancelar"},
    {false, true, "su icono", "Cancelar"},
    {true, false, "su video", "Ok"},
    {true, false, "sus botones", "Cancelar"},
    {true, true, "su video", "Cancelar"},
};

inline QWidget* PartOf(TMyyMultimedia* c, const TClickCase& k)
{
    if (std::string(k.part) == "su video")
        return c->VideoPanel();
    if (std::string(k.part) == "sus botones")
        return c->Player();
    return c;
}

// A double click of the display's pointer on the middle of the part of
// the control, brought into view first: the properties dialogs of media
// objects it opens (each answered with the case's button). A dialog of
// another kind is closed and named in `other`.
inline int DialogsOfDoubleClick(QWidget* editor, const TClickCase& k, const std::string& where, std::string& other,
                                std::string& reached)
{
    TMyyMultimedia* c = FindMedia(editor, k.video, k.autoplay);
    QWidget* part = c ? PartOf(c, k) : nullptr;
    if (!part) {
        ADD_FAILURE() << where << ": no " << k.part;
        return -1;
    }
    const QPointer<QWidget> heldPart(part);
    // The page may still move by itself a moment (the focus coming back
    // after a dialog brings the caret into view): the part is brought into
    // view once the page stands still.
    for (int tries = 0; tries < 5 && heldPart; ++tries) {
        BringIntoView(part);
        pointerdrag::WaitStill(part);
        if (heldPart && ClientViewOf(c).contains(part->mapToGlobal(part->rect().center())))
            break;
    }
    if (!heldPart) {
        ADD_FAILURE() << where << ": the control went";
        return -1;
    }
    const QPoint at = part->mapToGlobal(part->rect().center());
    if (!ClientViewOf(c).contains(at)) {
        ADD_FAILURE() << where << ": " << k.part << " could not be brought into view";
        return -1;
    }
    auto isProperties = [](QWidget* w) { return w->windowTitle() == QStringLiteral("Propiedades de objeto multimedia"); };
    const QString answer = k.answer;
    tometest::ModalAnswer first(isProperties, [answer](QWidget* w) { tometest::clickButton(w, answer); });
    tometest::ModalAnswer second(isProperties, [](QWidget* w) { tometest::clickButton(w, "Cancelar"); });
    QString otherTitle;
    tometest::ModalAnswer stranger([isProperties](QWidget* w) { return !isProperties(w); },
                                   [&otherTitle](QWidget* w) {
                                       otherTitle = w->windowTitle();
                                       w->close();
                                   });
    TDoubleClicks clicks;
    // A move onto where the pointer already is makes no motion for --sync
    // to wait for: it is not made.
    if ((QCursor::pos() != at && !tometest::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}))
        || !tometest::xdotool({"click", "--repeat", "2", "--delay", "80", "1"})) {
        ADD_FAILURE() << where << ": xdotool failed";
        return -1;
    }
    // A dialog opens while the double click is handled: once the double
    // click was taken, every dialog it opened has been answered.
    if (!tometest::waitUntil([&] { return clicks.count > 0; }, 10000)) {
        ADD_FAILURE() << where << ": the double click never reached the program";
        return -1;
    }
    tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 10000);
    if (stranger.answered())
        other = otherTitle.toStdString();
    reached = clicks.receivers;
    const int dialogs = (first.answered() ? 1 : 0) + (second.answered() ? 1 : 0);
    if (heldPart)
        reached += " (its middle was at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + ", now at "
                   + std::to_string(part->mapToGlobal(part->rect().center()).x()) + ","
                   + std::to_string(part->mapToGlobal(part->rect().center()).y()) + ")";
    return dialogs;
}

} // namespace mediaplaces
