#pragma once
// The pointer over a table and over the size handles of a chosen table or
// picture, read back from the X server (PointerShapes.h) while the real
// pointer visits each pixel the screen shows of them, at whatever scale
// the program runs (QT_SCALE_FACTOR): the screen's pixels are the
// server's, the widgets' places the program's.
//
// The book: its cover holds the line of plain text with the linked word
// "enlace" (PointerShapes.h), a table of two rows of two cells drawn
// 300 pixels wide with a wide border and wide spacing, the picture "foto"
// (120 x 80, no link) and a last line.
#include "PointerShapes.h"

#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/XorOverlay.h"

#include <QMouseEvent>
#include <QProcess>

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

// Visits every screen pixel of each of the group's eight handles, coming
// from the linked word of the text, and checks the handle's pointer there.
inline void CheckEveryHandlePixel(const TPointerCatalogue& known, TDragBorderGroup& group, TNXHbox* box,
                                  const std::string& linkPointer)
{
    std::string seen;
    ASSERT_TRUE(pointerShapes::PointAt(box, pointerShapes::TextPoint(box, pointerShapes::kLinkChar)));
    EXPECT_TRUE(known.Shows(linkPointer, seen)) << "over the link the pointer is " << seen;
    TMotionWatch watch(box->devicePixelRatioF());
    for (int i = 0; i < 8; ++i) {
        TDragBorder* handle = group.Handle(i);
        ASSERT_TRUE(handle && handle->isVisible()) << "handle " << i + 1 << " is not shown";
        const std::string wanted = ResizePointer(i + 1);
        const std::vector<QPoint> pixels = PixelsOf(handle);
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

// The screen pixels just outside the widget, along its four sides, that
// lie wholly outside it.
inline std::vector<QPoint> PixelsBeside(QWidget* widget)
{
    const qreal s = widget->devicePixelRatioF();
    const QPointF g = QPointF(widget->mapToGlobal(QPoint(0, 0))) * s;
    const QPointF end = QPointF(widget->mapToGlobal(QPoint(widget->width(), widget->height()))) * s;
    const std::vector<QPoint> inside = PixelsOf(widget);
    const QPoint first = inside.front();
    const QPoint last = inside.back();
    std::vector<QPoint> beside;
    for (int y = first.y(); y <= last.y(); ++y) {
        if (first.x() <= g.x() + 1e-6)
            beside.push_back({first.x() - 1, y});
        if (last.x() + 1 >= end.x() - 1e-6)
            beside.push_back({last.x() + 1, y});
    }
    for (int x = first.x(); x <= last.x(); ++x) {
        if (first.y() <= g.y() + 1e-6)
            beside.push_back({x, first.y() - 1});
        if (last.y() + 1 >= end.y() - 1e-6)
            beside.push_back({x, last.y() + 1});
    }
    return beside;
}

// Goes from each handle's middle onto each screen pixel beside it (of no
// other handle): the handle's pointer is left behind there.
inline void CheckNoPixelBesideAHandleShowsItsPointer(const TPointerCatalogue& known, TDragBorderGroup& group)
{
    TMotionWatch watch(group.Control()->devicePixelRatioF());
    auto onAHandle = [&](const QPoint& pixel) {
        for (int i = 0; i < 8; ++i) {
            const std::vector<QPoint> others = PixelsOf(group.Handle(i));
            if (std::find(others.begin(), others.end(), pixel) != others.end())
                return true;
        }
        return false;
    };
    for (int i = 0; i < 8; ++i) {
        TDragBorder* handle = group.Handle(i);
        ASSERT_TRUE(handle && handle->isVisible()) << "handle " << i + 1 << " is not shown";
        const std::string wanted = ResizePointer(i + 1);
        const QPoint middle = pointerShapes::ScreenPixel(handle, {TDragBorder::kSize / 2, TDragBorder::kSize / 2});
        std::ostringstream taken;
        int takenCount = 0;
        for (const QPoint& outside : PixelsBeside(handle)) {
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

// The handle's four corner pixels on the screen: its first and last
// screen rows and columns, where the next widget's pixels begin.
inline std::vector<QPoint> CornerPixels(TDragBorder* handle)
{
    const std::vector<QPoint> all = PixelsOf(handle);
    const QPoint first = all.front();
    const QPoint last = all.back();
    return {first, QPoint(last.x(), first.y()), QPoint(first.x(), last.y()), last};
}

// Presses each handle on its middle pixels and on its corner pixels and
// drags: each press begins a resize whose band moves the handle's edges,
// and only them, with the pointer; back where it began, the control keeps
// its size.
inline void CheckPressesOnHandles(TDragBorderGroup& group)
{
    constexpr int kReach = 6;
    for (int i = 0; i < 8; ++i) {
        std::vector<QPoint> pixels = MiddlePixels(group.Handle(i));
        const std::vector<QPoint> corners = CornerPixels(group.Handle(i));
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
