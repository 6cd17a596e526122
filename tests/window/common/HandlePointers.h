#pragma once
// The pointer over a table and over the size handles of a chosen table or
// picture, read back from the X server (PointerShapes.h) while the real
// pointer visits each pixel the screen shows of them, at whatever scale
// the program runs (QT_SCALE_FACTOR): the screen's pixels are the
// server's, the widgets' places the program's. A handle's pixels are
// those the screen shows of it, read back from the server too: its black
// frame and the white inside it.
//
// The book: its cover holds the line of plain text with the linked word
// "enlace" (PointerShapes.h), a table of two rows of two cells drawn
// 300 pixels wide with a wide border and wide spacing, the picture "foto"
// (120 x 80, no link) and a last line.
#include "PointerShapes.h"

#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/XorOverlay.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

namespace handlePointers {

using pointerShapes::TPointerCatalogue;

constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 80;
constexpr int kTableWidth = 300;
constexpr int kBorder = 4;
constexpr int kSpacing = 8;

// Fills the cover (page index `cover`); the link goes to the page `target`.
inline void AddTableAndPicture(TNXHset& book, int cover, int target)
{
    const TNXHoggetto& page = *book.FindObject(0, target);
    tometest::TTableShape shape;
    shape.border = kBorder;
    shape.cellSpacing = kSpacing;
    shape.cellPadding = 2;
    TNXHoggetto* table = tometest::NewTable(book, shape);
    table->Rec().Set(RecTable::WidthInPercent, 0);
    table->Rec().Set(RecTable::WidthPixels, kTableWidth);
    TNXHoggetto* picture =
        tometest::AddColouredPicture(book, "foto.png", Qt::darkCyan, kPictureWidth, kPictureHeight);
    book.FindObject(0, cover)
        ->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >" + pointerShapes::kPlainText + pointerShapes::LinkOpen(page) + "enlace<%> fin"
            + tometest::TableOfFourWords(*table) + "<Z S0 >foto " + tometest::ObjectMark(*picture)
            + " fin<Z S0 >ultima linea" + std::string(1, '\0')));
}

// The same, on a book whose cover and target are the first two of `pages`
// (page indexes).
inline void AddTableAndPictureToFirstPages(TNXHset& book, const std::vector<int>& pages)
{
    AddTableAndPicture(book, pages[0], pages[1]);
}

inline TMyyTable* TableOf(QWidget* view) { return pointerShapes::OnlyShown<TMyyTable>(view); }
inline TMyyImage* PictureOf(QWidget* view) { return pointerShapes::PictureOfWidth(view, kPictureWidth); }

// --- the parts of a table between its cells ---------------------------------------------

struct TTablePart {
    const char* what;
    QPoint (*at)(TMyyTable&); // in the table's coordinates
};

inline QRect CellRect(TMyyTable& table, int row, int col) { return table.CellBox(row, col)->geometry(); }

inline const std::vector<TTablePart>& TableParts()
{
    static const std::vector<TTablePart> parts{
        {"the gap between its columns",
         [](TMyyTable& t) {
             return QPoint((CellRect(t, 0, 0).right() + 1 + CellRect(t, 0, 1).left()) / 2,
                           CellRect(t, 0, 0).center().y());
         }},
        {"the spacing between its rows",
         [](TMyyTable& t) {
             return QPoint(CellRect(t, 0, 0).center().x(),
                           (CellRect(t, 0, 0).bottom() + 1 + CellRect(t, 1, 0).top()) / 2);
         }},
        {"its border", [](TMyyTable& t) { return QPoint(1, CellRect(t, 1, 1).center().y()); }},
    };
    return parts;
}

// Goes to each part of the table from the linked word and from the plain
// text of the line above it, and checks that the server shows the arrow
// there, not the pointer the text showed last.
inline void CheckTableParts(const TPointerCatalogue& known, TNXHbox* box, QWidget* view,
                            const std::string& linkPointer, const std::string& textPointer)
{
    for (const bool fromLink : {true, false}) {
        for (const TTablePart& part : TableParts()) {
            SCOPED_TRACE(::testing::Message() << part.what << ", from the " << (fromLink ? "linked" : "plain") << " text");
            std::string seen;
            const int character = fromLink ? pointerShapes::kLinkChar : pointerShapes::kPlainChar;
            ASSERT_TRUE(pointerShapes::PointAt(box, pointerShapes::TextPoint(box, character)));
            const std::string from = fromLink ? linkPointer : textPointer;
            EXPECT_TRUE(known.Shows(from, seen)) << "over the text the pointer is " << seen << ", not " << from;
            TMyyTable* table = TableOf(view);
            ASSERT_NE(table, nullptr) << "the table is not shown";
            const QPoint at = part.at(*table);
            ASSERT_TRUE(QRect(QPoint(0, 0), table->size()).contains(at)) << "no such place in the table";
            ASSERT_EQ(table->childAt(at), nullptr) << "a cell lies there";
            ASSERT_TRUE(pointerShapes::PointAt(table, at));
            EXPECT_TRUE(known.Shows("flecha", seen)) << "over " << part.what << " the pointer is " << seen;
        }
    }
}

// --- the size handles ------------------------------------------------------------------

// The resize pointer of each handle position (1 to 8): the corners point
// along their diagonal, the middles across their side.
inline std::string ResizePointer(int position)
{
    switch (position) {
    case 1: case 4: return "flecha diagonal de arriba a la izquierda";
    case 2: case 3: return "flecha diagonal de arriba a la derecha";
    case 5: case 6: return "flecha vertical";
    default: return "flecha horizontal";
    }
}

// The way a handle pulls its control's edges when dragged outward.
inline QPoint Outward(int position)
{
    static const QPoint ways[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    return ways[position - 1];
}

// The pointer motions the program has taken, in the screen's pixels.
class TMotionWatch : public QObject {
public:
    explicit TMotionWatch(qreal scale) : m_scale(scale) { qApp->installEventFilter(this); }
    ~TMotionWatch() override { qApp->removeEventFilter(this); }

    // Moves the real pointer onto the screen's pixel and waits until the
    // program has taken the motion there.
    bool MoveTo(const QPoint& pixel)
    {
        if (!tometest::warpPointer(pixel))
            return false;
        // The toolkit tells the pointer's place in its own pixels, the
        // fraction kept: the screen pixel's place divided by the scale. The
        // screen pixel next to it is a whole screen pixel away, so the
        // motion there before is never taken for this one.
        const QPointF wanted = QPointF(pixel) / m_scale;
        const qreal near = 0.5 / m_scale;
        return tometest::waitUntil(
            [&] {
                return std::abs(m_last.x() - wanted.x()) < near && std::abs(m_last.y() - wanted.y()) < near;
            },
            10000);
    }

    // Where the program last saw the pointer move, in the screen's pixels.
    std::string Last() const
    {
        const QPointF at = m_last * m_scale;
        return "(" + std::to_string(at.x()) + ", " + std::to_string(at.y()) + ")";
    }

protected:
    // The window hears of the motion first, and as the window system tells
    // it; its widgets are told the place rounded to the program's pixels.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && watched->isWindowType() && event->spontaneous())
            m_last = static_cast<QMouseEvent*>(event)->globalPosition();
        return false;
    }

private:
    qreal m_scale;
    QPointF m_last{-1000, -1000};
};

// Waits a while for the server to show the named pointer.
inline bool ShowsSoon(const TPointerCatalogue& known, const std::string& name, std::string& seen, int limitMs)
{
    std::optional<tometest::TServerCursor> last;
    const bool shown = tometest::waitUntil(
        [&] {
            last = tometest::serverCursor();
            return last && tometest::sameCursor(*last, known[name]);
        },
        limitMs);
    seen = known.Describe(last);
    return shown;
}

// The screen's pixels that lie wholly inside the widget, row by row.
inline std::vector<QPoint> PixelsOf(QWidget* widget)
{
    const qreal s = widget->devicePixelRatioF();
    const QPoint g = widget->mapToGlobal(QPoint(0, 0));
    const int left = static_cast<int>(std::ceil(g.x() * s - 1e-6));
    const int top = static_cast<int>(std::ceil(g.y() * s - 1e-6));
    const int right = static_cast<int>(std::floor((g.x() + widget->width()) * s + 1e-6)) - 1;
    const int bottom = static_cast<int>(std::floor((g.y() + widget->height()) * s + 1e-6)) - 1;
    std::vector<QPoint> pixels;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            pixels.push_back({x, y});
    return pixels;
}

inline std::string Pixel(const QPoint& p)
{
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}

// What the screen shows, read back from the X server, in its own pixels.
inline QImage ScreenImage()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The screen's pixels near the widget, the ones beside what it covers
// included, written out one letter a pixel (# black, . white, o other),
// for a person looking into a failure.
inline std::string Drawing(const QImage& screen, const QRect& area)
{
    std::ostringstream out;
    out << "the screen from " << Pixel(area.topLeft()) << ":\n";
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = screen.valid(x, y) ? screen.pixel(x, y) & 0xFFFFFF : 0x808080;
            out << (c == 0 ? '#' : c == 0xFFFFFF ? '.' : 'o');
        }
        out << "\n";
    }
    return out.str();
}

// Where to look for a handle on the screen: the screen pixels it covers,
// and a few beside.
inline QRect NearHandle(QWidget* handle)
{
    const std::vector<QPoint> inside = PixelsOf(handle);
    return QRect(inside.front(), inside.back()).adjusted(-4, -4, 4, 4);
}

// The square the screen shows of a handle: a black frame one screen pixel
// wide around white, about as large as the handle at the program's scale,
// near where the handle stands. Empty when the screen shows no such
// square there, or more than one.
inline QRect DrawnSquare(const QImage& screen, QWidget* handle)
{
    const QRect near = NearHandle(handle) & screen.rect();
    const int size = static_cast<int>(std::lround(TDragBorder::kSize * handle->devicePixelRatioF()));
    auto black = [&](int x, int y) { return (screen.pixel(x, y) & 0xFFFFFF) == 0; };
    auto white = [&](int x, int y) { return (screen.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    auto framed = [&](const QRect& r) {
        for (int x = r.left(); x <= r.right(); ++x)
            if (!black(x, r.top()) || !black(x, r.bottom()))
                return false;
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (!black(r.left(), y) || !black(r.right(), y))
                return false;
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x)
                if (!white(x, y))
                    return false;
        return true;
    };
    std::vector<QRect> found;
    for (int w = size - 1; w <= size + 1; ++w)
        for (int h = size - 1; h <= size + 1; ++h)
            for (int y = near.top(); y + h - 1 <= near.bottom(); ++y)
                for (int x = near.left(); x + w - 1 <= near.right(); ++x)
                    if (const QRect r(x, y, w, h); framed(r))
                        found.push_back(r);
    return found.size() == 1 ? found.front() : QRect();
}

// The squares the screen shows of the group's eight handles, once the
// screen shows each of them the same twice in a row. A handle the screen
// does not show whole fails the test, with what the screen shows there.
inline std::vector<QRect> DrawnSquares(TDragBorderGroup& group)
{
    std::vector<QRect> squares;
    QImage before;
    const bool steady = tometest::waitUntil(
        [&] {
            // The hint of a link the pointer rested on is a window over the
            // page, not the page.
            QToolTip::hideText();
            const QImage screen = ScreenImage();
            squares.clear();
            for (int i = 0; i < 8; ++i) {
                TDragBorder* handle = group.Handle(i);
                squares.push_back(handle && handle->isVisible() ? DrawnSquare(screen, handle) : QRect());
            }
            const bool same = screen == before;
            before = screen;
            return same && std::none_of(squares.begin(), squares.end(), [](const QRect& r) { return r.isEmpty(); });
        },
        30000);
    if (!steady) {
        for (int i = 0; i < 8; ++i) {
            TDragBorder* handle = group.Handle(i);
            EXPECT_FALSE(squares[i].isEmpty())
                << "the screen shows handle " << i + 1 << " without its whole frame; "
                << (handle ? Drawing(before, NearHandle(handle)) : std::string("it is gone"));
        }
        ADD_FAILURE() << "screen " << tometest::saveScreenOfTest(QStringLiteral("handles")).toStdString();
    }
    return squares;
}

// The screen pixels of a square, row by row.
inline std::vector<QPoint> PixelsIn(const QRect& square)
{
    std::vector<QPoint> pixels;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            pixels.push_back({x, y});
    return pixels;
}

// The ring of screen pixels around a square, its corners included.
inline std::vector<QPoint> RingAround(const QRect& square)
{
    const QRect outer = square.adjusted(-1, -1, 1, 1);
    std::vector<QPoint> ring;
    for (const QPoint& p : PixelsIn(outer))
        if (!square.contains(p))
            ring.push_back(p);
    return ring;
}

// Visits every screen pixel the screen shows of each of the group's
// eight handles, coming from the linked word of the text, and checks the
// handle's pointer there.
inline void CheckEveryHandlePixel(const TPointerCatalogue& known, TDragBorderGroup& group, TNXHbox* box,
                                  const std::string& linkPointer)
{
    const std::vector<QRect> squares = DrawnSquares(group);
    if (::testing::Test::HasFailure())
        return;
    std::string seen;
    ASSERT_TRUE(pointerShapes::PointAt(box, pointerShapes::TextPoint(box, pointerShapes::kLinkChar)));
    EXPECT_TRUE(known.Shows(linkPointer, seen)) << "over the link the pointer is " << seen;
    TMotionWatch watch(box->devicePixelRatioF());
    for (int i = 0; i < 8; ++i) {
        TDragBorder* handle = group.Handle(i);
        ASSERT_TRUE(handle && handle->isVisible()) << "handle " << i + 1 << " is not shown";
        const std::string wanted = ResizePointer(i + 1);
        const std::vector<QPoint> pixels = PixelsIn(squares[i]);
        ASSERT_FALSE(pixels.empty());
        std::ostringstream dead;
        int deadCount = 0;
        for (const QPoint& p : pixels) {
            ASSERT_TRUE(watch.MoveTo(p)) << "the program never saw the pointer at " << Pixel(p) << " but at "
                                         << watch.Last();
            // A wrong pointer is given a moment to change; after a few, the
            // handle is told as it is.
            if (!ShowsSoon(known, wanted, seen, deadCount ? 200 : 2000)) {
                dead << " " << Pixel(p) << ": " << seen << ";";
                if (++deadCount == 6)
                    break;
            }
        }
        EXPECT_EQ(deadCount, 0) << "handle " << i + 1 << " (" << pixels.size() << " screen pixels from "
                                << Pixel(pixels.front()) << " to " << Pixel(pixels.back())
                                << ") does not show \"" << wanted << "\" on" << dead.str();
    }
}

// Waits a while for the server to show a pointer other than the named one.
inline bool LeavesSoon(const TPointerCatalogue& known, const std::string& name, std::string& seen, int limitMs)
{
    std::optional<tometest::TServerCursor> last;
    const bool left = tometest::waitUntil(
        [&] {
            last = tometest::serverCursor();
            return last && !tometest::sameCursor(*last, known[name]);
        },
        limitMs);
    seen = known.Describe(last);
    return left;
}

// Goes from each handle's middle onto each screen pixel of the ring around
// the square the screen shows of it (of no other handle): the handle's
// pointer is left behind there.
inline void CheckNoPixelBesideAHandleShowsItsPointer(const TPointerCatalogue& known, TDragBorderGroup& group)
{
    const std::vector<QRect> squares = DrawnSquares(group);
    if (::testing::Test::HasFailure())
        return;
    TMotionWatch watch(group.Control()->devicePixelRatioF());
    auto onAHandle = [&](const QPoint& pixel) {
        return std::any_of(squares.begin(), squares.end(), [&](const QRect& r) { return r.contains(pixel); });
    };
    for (int i = 0; i < 8; ++i) {
        TDragBorder* handle = group.Handle(i);
        ASSERT_TRUE(handle && handle->isVisible()) << "handle " << i + 1 << " is not shown";
        const std::string wanted = ResizePointer(i + 1);
        const QPoint middle = squares[i].center();
        std::ostringstream taken;
        int takenCount = 0;
        for (const QPoint& outside : RingAround(squares[i])) {
            if (onAHandle(outside))
                continue;
            std::string seen;
            ASSERT_TRUE(watch.MoveTo(middle)) << "the program never saw the pointer at " << Pixel(middle);
            ASSERT_TRUE(ShowsSoon(known, wanted, seen, 2000))
                << "handle " << i + 1 << " shows " << seen << " on its middle " << Pixel(middle);
            ASSERT_TRUE(watch.MoveTo(outside)) << "the program never saw the pointer at " << Pixel(outside);
            if (!LeavesSoon(known, wanted, seen, takenCount ? 200 : 2000)) {
                taken << " " << Pixel(outside) << ";";
                if (++takenCount == 6)
                    break;
            }
        }
        EXPECT_EQ(takenCount, 0) << "beside handle " << i + 1 << " the pointer stays \"" << wanted << "\" on"
                                 << taken.str();
    }
}

// A button of the real pointer held down; a failed test lets it go.
class THeld {
public:
    THeld() = default;
    ~THeld()
    {
        if (m_down)
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    bool Press() { return m_down = tometest::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}); }
    bool Release()
    {
        m_down = false;
        return tometest::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

private:
    bool m_down = false;
};

// What one press on a handle and a drag outward and back showed.
struct TDragSeen {
    bool sized = false;  // a resize began
    QRect from;          // the control's bounds before
    QRect band;          // the rubber band at the outer end of the drag
    std::string pointer; // a pointer other than the handle's during the drag
};

// Presses the handle on the screen pixel, drags the pointer `reach` of the
// program's pixels outward in three steps and back to the press, where
// the button is let go. The pointer is read at each step when asked.
inline void DragHandle(const TPointerCatalogue* known, TDragBorderGroup& group, int position, const QPoint& pixel,
                       int reach, TDragSeen& result)
{
    QWidget* control = group.Control();
    // The control stands where its handles show it once its line is laid
    // out after the last resize.
    const TRect r = group.GetRect();
    result.from = QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    ASSERT_TRUE(tometest::waitUntil([&] { return control->geometry() == result.from; }, 10000))
        << "the control does not stand inside its handles";
    const qreal s = control->devicePixelRatioF();
    const QPoint way = Outward(position);
    TMotionWatch watch(s);
    THeld button;
    ASSERT_TRUE(watch.MoveTo(pixel));
    ASSERT_TRUE(button.Press());
    auto look = [&](const char* when) {
        std::string seen;
        if (known && result.pointer.empty() && !ShowsSoon(*known, ResizePointer(position), seen, 3000))
            result.pointer = seen + " " + when;
    };
    look("after the press");
    for (int step = 1; step <= 3; ++step) {
        const QPoint to = pixel + way * static_cast<int>(std::lround(reach * s * step / 3.0));
        ASSERT_TRUE(watch.MoveTo(to)) << "the program never saw the pointer at " << Pixel(to) << " but at "
                                       << watch.Last() << " (step " << step << " out)";
        if (step == 1)
            tometest::waitUntil([&] { return group.Sizing(); }, 2000);
        look("on the way out");
    }
    result.sized = group.Sizing();
    if (TXorOverlay* band = group.Band(); band && !band->Shown().empty())
        result.band = band->Shown().back();
    for (int step = 2; step >= 0; --step) {
        const QPoint to = pixel + way * static_cast<int>(std::lround(reach * s * step / 3.0));
        ASSERT_TRUE(watch.MoveTo(to)) << "the program never saw the pointer at " << Pixel(to) << " but at "
                                      << watch.Last() << " (step " << step << " back)";
        look("on the way back");
    }
    ASSERT_TRUE(button.Release());
    EXPECT_TRUE(tometest::waitUntil([&] { return !group.Sizing(); }, 10000)) << "the resize did not end";
}

// The handle's middle: the screen pixels of its four middle pixels, where
// the dotted outline crosses the handles of every side.
inline std::vector<QPoint> MiddlePixels(TDragBorder* handle)
{
    const int m = TDragBorder::kSize / 2;
    return {pointerShapes::ScreenPixel(handle, {m - 1, m - 1}), pointerShapes::ScreenPixel(handle, {m, m - 1}),
            pointerShapes::ScreenPixel(handle, {m - 1, m}), pointerShapes::ScreenPixel(handle, {m, m})};
}

// The four corner pixels of the square the screen shows of a handle: its
// first and last screen rows and columns, where the next widget's pixels
// begin.
inline std::vector<QPoint> CornerPixels(const QRect& square)
{
    return {square.topLeft(), square.topRight(), square.bottomLeft(), square.bottomRight()};
}

// Presses each handle on its middle pixels and on the corner pixels of
// the square the screen shows of it, and drags: each press begins a
// resize whose band moves the handle's edges, and only them, with the
// pointer; back where it began, the control keeps its size.
inline void CheckPressesOnHandles(TDragBorderGroup& group)
{
    constexpr int kReach = 6;
    const std::vector<QRect> squares = DrawnSquares(group);
    if (::testing::Test::HasFailure())
        return;
    for (int i = 0; i < 8; ++i) {
        std::vector<QPoint> pixels = MiddlePixels(group.Handle(i));
        const std::vector<QPoint> corners = CornerPixels(squares[i]);
        pixels.insert(pixels.end(), corners.begin(), corners.end());
        for (const QPoint& pixel : pixels) {
            SCOPED_TRACE(::testing::Message() << "handle " << i + 1 << " pressed on the screen pixel " << Pixel(pixel));
            ASSERT_TRUE(group.Handle(i) && group.Handle(i)->isVisible()) << "the handles went";
            TDragSeen seen;
            DragHandle(nullptr, group, i + 1, pixel, kReach, seen);
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_TRUE(seen.sized) << "the press and drag began no resize";
            if (!seen.sized)
                continue;
            // Each edge the handle pulls moved outward about as far as the
            // pointer (a pixel either way at a fractional scale); the others
            // stayed.
            const QPoint way = Outward(i + 1);
            const QRect& a = seen.from;
            const QRect& b = seen.band;
            auto moved = [](int by, int sign) { return sign == 0 ? by == 0 : by * sign >= kReach - 1 && by * sign <= kReach + 1; };
            EXPECT_TRUE(moved(b.left() - a.left(), way.x() < 0 ? -1 : 0)) << "left edge " << a.left() << " -> " << b.left();
            EXPECT_TRUE(moved(b.right() - a.right(), way.x() > 0 ? 1 : 0)) << "right edge " << a.right() << " -> " << b.right();
            EXPECT_TRUE(moved(b.top() - a.top(), way.y() < 0 ? -1 : 0)) << "top edge " << a.top() << " -> " << b.top();
            EXPECT_TRUE(moved(b.bottom() - a.bottom(), way.y() > 0 ? 1 : 0))
                << "bottom edge " << a.bottom() << " -> " << b.bottom();
            EXPECT_TRUE(tometest::waitUntil([&] { return group.Control()->size() == a.size(); }, 10000))
                << "let go where it was pressed, the control changed size";
        }
    }
}

// Presses each handle from the linked word's pointer and drags it out and
// back: the server shows the handle's resize pointer from the press to the
// release.
inline void CheckPointerDuringDrags(const TPointerCatalogue& known, TDragBorderGroup& group, TNXHbox* box,
                                    const std::string& linkPointer)
{
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(::testing::Message() << "handle " << i + 1);
        std::string seen;
        ASSERT_TRUE(pointerShapes::PointAt(box, pointerShapes::TextPoint(box, pointerShapes::kLinkChar)));
        EXPECT_TRUE(known.Shows(linkPointer, seen)) << "over the link the pointer is " << seen;
        TDragBorder* handle = group.Handle(i);
        ASSERT_TRUE(handle && handle->isVisible()) << "the handles went";
        TDragSeen drag;
        DragHandle(&known, group, i + 1, pointerShapes::ScreenPixel(handle, {2, 2}), 10, drag);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(drag.sized) << "the drag began no resize";
        EXPECT_EQ(drag.pointer, "") << "the pointer was not \"" << ResizePointer(i + 1) << "\" while the handle was held";
    }
}

} // namespace handlePointers
