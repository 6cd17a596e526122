/*
 * Exercises the ruler by setting margins and indent in units and reading marker positions back in
 * pixels, by sending mouse events to the markers, and by probing pixels of the painted widget.
 * Drag tests press at (5, 3), the marker's own point, then move and release, so a first move to 5
 * + n asks for a shift of n pixels. Callbacks installed before the release count what a drag
 * reports. The pixel figures rest on 96 pixels per inch, about 3.78 per millimetre. A further test
 * probes the tiled background of the panel.
 */
#include "foundation/KoRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace koRulerTest {

namespace {

// The point is local to the widget where it stands at the time of the call, so a marker that has
// already moved needs a new reckoning. sendEvent runs the handlers before it returns, which lets
// checks follow at once.
void moveMouse(QWidget* w, QPoint at)
{
    // A move has no button of its own, hence NoButton; the held left button goes in the second
    // argument, which marks the move as part of a drag.
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void doubleClick(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Where a marker's point stands, in pixels from the window start.
int pointOf(const TKoRuler& r, TKoRuler::MarkerId id)
{
    // The widget's left edge lies 5 pixels before its point and is shifted by the window start.
    // With x = 82 and a start of 30 this gives 82 + 5 - 30 = 57.
    return r.Marker(id)->x() + 5 - r.WindowStartOfs();
}

} // namespace

TEST(KoRuler, RoundsHalvesToTheEvenNeighbour)
{
    // Exact halves go to the even side in both signs, so 1.5 and 2.5 both give 2. The values just
    // beside 2.5 show that the rule applies to true halves and not to their neighbourhood.
    const std::pair<double, int> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},  {3.5, 4}, {-0.5, 0},
                                            {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {75.59, 76}};
    for (auto [v, r] : cases)
        EXPECT_EQ(RoundHalfEven(v), r) << v;
}

TEST(KoRuler, MarginsAndIndentPlaceTheMarkers)
{
    // The indent counts from the left margin, so -5 stands at 20 - 5 = 15 mm, or 56.69 px, rounded
    // to 57. The right margin counts back from the window end: 10 mm is 37.8 px, rounded to 38,
    // which leaves 362.
    TKoRuler r;
    r.SetWindowSize(400);
    r.SetMargLeft(20);
    r.SetIndent(-5);
    r.SetMargRight(10);
    EXPECT_EQ(r.Marker(TKoRuler::mkLeft)->Position(), 76);   // 20 mm = 75.59 px
    EXPECT_EQ(r.Marker(TKoRuler::mkLeftIndent)->Position(), 76);
    EXPECT_EQ(r.Marker(TKoRuler::mkIndent)->Position(), 57); // 15 mm
    EXPECT_EQ(r.Marker(TKoRuler::mkRight)->Position(), 400 - 38);
    EXPECT_EQ(pointOf(r, TKoRuler::mkIndent), 57);
    EXPECT_EQ(r.HintText(), "-5  [20:10]");
    EXPECT_EQ(r.Caption(), r.HintText());

    // A new window start moves the marker widgets but not their positions, which stay relative to
    // that start.
    r.SetWindowStartOfs(30);
    EXPECT_EQ(pointOf(r, TKoRuler::mkIndent), 57);
    EXPECT_EQ(r.Marker(TKoRuler::mkIndent)->x(), 30 + 57 - 5);

    // A negative size is ignored as a whole: both the old size and the marker placed from it
    // remain.
    r.SetWindowSize(-1);
    EXPECT_EQ(r.WindowSize(), 400);
    EXPECT_EQ(r.Marker(TKoRuler::mkRight)->Position(), 362);
}

TEST(KoRuler, DraggingTheLeftMarkerKeepsTheIndentMarkerInPlace)
{
    QWidget form;
    // The form owns the ruler and deletes it, so the test does not.
    auto* r = new TKoRuler(&form);
    r->SetWindowSize(400);
    r->SetMargLeft(20);
    r->SetIndent(-5);
    int started = 0, stopped = 0, both = 0;
    r->OnMoveStart = [&](TKoRuler*) { ++started; };
    r->OnMoveStop = [&](TKoRuler*) { ++stopped; };
    r->OnIAndLChangedAfterMove = [&](TKoRuler*) { ++both; };

    TKoMarker* left = r->Marker(TKoRuler::mkLeft);
    // The press alone reports the start, opens the hint and shows the locked marker at the place
    // the drag begins from.
    QTest::mousePress(left, Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(r->HintWindow()->isVisible());
    EXPECT_FALSE(r->LockedMarker(TKoRuler::mkLeft)->isHidden());
    EXPECT_EQ(r->LockedMarker(TKoRuler::mkLeft)->x(), left->x());

    // 19 px is about 5.03 mm, so the marker goes from 76 to 95. The indent marker stays at 57, and
    // the indent absorbs the change: 15 - 25 = -10. Whole pixels are not whole millimetres, hence
    // the tolerance of 0.2 below.
    moveMouse(left, QPoint(5 + 19, 3)); // 5 mm to the right
    EXPECT_EQ(left->Position(), 95);
    EXPECT_EQ(r->Marker(TKoRuler::mkLeftIndent)->Position(), 95);
    EXPECT_EQ(r->Marker(TKoRuler::mkIndent)->Position(), 57);
    EXPECT_NEAR(r->Indent(), -10.0, 0.2);
    EXPECT_NEAR(r->MargLeft(), 25.0, 0.2);
    EXPECT_EQ(r->HintText(), "-10  [25:0]");
    EXPECT_EQ(r->HintWindow()->Caption(), r->HintText());
    // The right marker's lower limit follows the left marker, which keeps the two from crossing.
    EXPECT_EQ(r->Marker(TKoRuler::mkRight)->Minimum(), 95);

    QTest::mouseRelease(left, Qt::LeftButton, Qt::NoModifier, QPoint(24, 3));
    // Moving the left margin under a fixed indent marker changes both values, so the combined
    // event reports it, once and by the end of the release.
    EXPECT_EQ(both, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(r->HintWindow()->isVisible());
    EXPECT_TRUE(r->LockedMarker(TKoRuler::mkLeft)->isHidden());
}

TEST(KoRuler, LeftWithIndentCarriesTheIndentAlong)
{
    QWidget form;
    auto* r = new TKoRuler(&form);
    r->SetWindowSize(400);
    r->SetMargLeft(20);
    r->SetIndent(5);
    int leftEvents = 0;
    r->OnLeftChangedAfterMove = [&](TKoRuler*) { ++leftEvents; };
    TKoMarker* both = r->Marker(TKoRuler::mkLeftIndent);
    QTest::mousePress(both, Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    // The shift of 38 px takes the left marker from 76 to 114. Unlike a drag of mkLeft, this one
    // keeps the indent value and moves its marker.
    moveMouse(both, QPoint(5 + 38, 3));
    QTest::mouseRelease(both, Qt::LeftButton, Qt::NoModifier, QPoint(43, 3));
    EXPECT_EQ(r->Marker(TKoRuler::mkLeft)->Position(), 114);
    EXPECT_FLOAT_EQ(r->Indent(), 5);
    // The expected pixel is computed from the margin the ruler now holds, because rounding margin
    // and indent separately could differ by one.
    EXPECT_EQ(r->Marker(TKoRuler::mkIndent)->Position(), RoundHalfEven(ConvertUnits(umMillimeters, umPixel, r->MargLeft() + 5)));
    EXPECT_EQ(leftEvents, 1);
}

TEST(KoRuler, IndentMarkerResistsEightMovesBeforeLeavingTheWindow)
{
    QWidget form;
    auto* r = new TKoRuler(&form);
    // Declared after the form, this stack child is destroyed first and leaves the form's child
    // list. In the reverse order the form would try to delete it.
    QWidget target(&form);
    target.setGeometry(0, 30, 300, 200);
    r->OnGetTarget = [&](TKoRuler*, QWidget*& t) { t = &target; };
    TKoMarker* indent = r->Marker(TKoRuler::mkIndent);
    QTest::mousePress(indent, Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    // The marker does not give way during these moves, so the same local point asks for -10 every
    // time. The ninth move below gets through.
    for (int move = 1; move <= 8; ++move) {
        moveMouse(indent, QPoint(-5, 3));
        EXPECT_EQ(indent->Position(), 0) << move;
        EXPECT_FALSE(indent->OutOfRange()) << move;
    }
    moveMouse(indent, QPoint(-5, 3));
    EXPECT_TRUE(indent->OutOfRange());
    EXPECT_EQ(indent->Position(), -10);
    // The usual offset would put the left edge at -10 - 5 = -15; outside the window the widget is
    // held at -7 while Position() still tells -10.
    EXPECT_EQ(indent->x(), -7);
    EXPECT_LT(r->Indent(), 0);
    EXPECT_EQ(indent->GuideX(), -100); // left of the target: no guide line
    QTest::mouseRelease(indent, Qt::LeftButton, Qt::NoModifier, QPoint(-5, 3));

    // Installed after the drag has ended, so that its release is not counted with the double
    // click.
    int indentEvents = 0;
    r->OnIndentChangedAfterMove = [&](TKoRuler* ruler) {
        ++indentEvents;
        EXPECT_FLOAT_EQ(ruler->Indent(), 0);
    };
    // A double click brings the indent back to 0 and clears the out-of-range state. The handler
    // already sees the new value when it runs.
    doubleClick(indent, QPoint(5, 3));
    QTest::mouseRelease(indent, Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    EXPECT_FALSE(indent->OutOfRange());
    EXPECT_EQ(indent->Position(), 0);
    EXPECT_EQ(indentEvents, 1);
}

TEST(KoRuler, GuideLineFollowsTheMarkerDownTheTarget)
{
    QWidget form;
    form.resize(500, 300);
    auto* r = new TKoRuler(&form);
    r->SetWindowSize(400);
    auto* target = new QWidget(&form);
    target->setGeometry(0, 30, 450, 200);
    r->OnGetTarget = [&](TKoRuler*, QWidget*& t) { t = target; };
    TKoMarker* right = r->Marker(TKoRuler::mkRight);
    QTest::mousePress(right, Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    moveMouse(right, QPoint(5 - 50, 3));
    EXPECT_EQ(right->Position(), 350);
    // The left edge is 350 - 5 = 345, which puts the line at 349. Ruler and target both start at x
    // = 0 in the form, so no further offset enters.
    EXPECT_EQ(right->GuideX(), 349); // the marker's left edge + 4
    EXPECT_NEAR(r->MargRight(), ConvertUnits(umPixel, umMillimeters, 50), 0.001);
    // The counterpart of the left marker's limit on the right one: each bounds the other's travel.
    EXPECT_EQ(r->Marker(TKoRuler::mkLeft)->Maximum(), 350);
    QTest::mouseRelease(right, Qt::LeftButton, Qt::NoModifier, QPoint(-45, 3));
    EXPECT_EQ(right->GuideX(), -100);
}

TEST(KoRuler, ChangingTheUnitKeepsTheMarkersInPlace)
{
    TKoRuler r;
    r.SetWindowSize(600);
    r.SetMargLeft(25);
    r.SetIndent(7);
    r.SetMargRight(12);
    const int indent = r.Marker(TKoRuler::mkIndent)->Position();
    const int left = r.Marker(TKoRuler::mkLeft)->Position();
    const int right = r.Marker(TKoRuler::mkRight)->Position();
    // The units are set one after another on the same ruler, so an error in one conversion would
    // carry into the next. The markers must not shift by even a pixel.
    for (TUnitOfMeasure unit : {umInches, umPoints, umPica, umCentimetres, umPixel, umMillimeters}) {
        r.SetUnitOfMeasure(unit);
        EXPECT_EQ(r.Marker(TKoRuler::mkIndent)->Position(), indent) << unit;
        EXPECT_EQ(r.Marker(TKoRuler::mkLeft)->Position(), left) << unit;
        EXPECT_EQ(r.Marker(TKoRuler::mkRight)->Position(), right) << unit;
        const bool metric = unit == umCentimetres || unit == umMillimeters || unit == umPixel;
        EXPECT_EQ(r.Divisions(), metric ? 10 : 12) << unit;
    }
    r.SetUnitOfMeasure(umInches);
    EXPECT_NEAR(r.MargLeft(), 25 / 25.4, 0.001);
}

TEST(KoRuler, MillimetreScaleTicksAndLabels)
{
    TKoRuler r;
    r.resize(300, 20);
    r.SetWindowSize(250);
    // Ruler and window are both white and the bevel is off, so that anything not white beside a
    // tick can be counted as label ink.
    r.SetColor(Qt::white);
    r.SetWindowColor(Qt::white);
    r.SetBevel(bvNone);
    r.SetMargLeft(40); // the markers stand clear of the first ticks
    EXPECT_NEAR(TKoRuler::PixelsPerTick(umMillimeters, 10), 3.7795, 0.0001);
    const QImage img = r.grab().toImage();
    auto black = [&](int x, int y) { return QColor(img.pixel(x, y)) == QColor(Qt::black); };
    // Major tick 10 at 37.8: from the bottom up to the mark size.
    EXPECT_TRUE(black(38, 4));
    EXPECT_TRUE(black(38, 14));
    // Medium tick 5 at 18.9: up to half the height less 2.
    EXPECT_TRUE(black(19, 9));
    EXPECT_FALSE(black(19, 6));
    // Minor tick 1 at 3.78: shadow, up to half the height.
    EXPECT_EQ(img.pixel(4, 12), r.palette().color(QPalette::Dark).rgb());
    EXPECT_NE(img.pixel(4, 9), r.palette().color(QPalette::Dark).rgb());
    // Tick 0 draws nothing.
    EXPECT_FALSE(black(0, 10));

    // Labels: text right of tick 10; none after the last tick that has less
    // than a full interval behind it inside the window.
    auto inkRight = [&](const QImage& im, int x) {
        // The box starts 2 px right of the tick to leave out its line, and covers the rows from 3
        // to 9.
        int n = 0;
        for (int dx = 2; dx < 14; ++dx)
            for (int y = 3; y < 10; ++y)
                n += QColor(im.pixel(x + dx, y)) != QColor(Qt::white);
        return n;
    };
    EXPECT_GT(inkRight(img, 38), 0);
    // Tick 10 gets its label only if tick 20, at 75.59 px, still fits: 75 is too short, 76 is
    // enough.
    r.SetWindowSize(75); // 20 ticks need 75.6 pixels
    EXPECT_EQ(inkRight(r.grab().toImage(), 38), 0);
    r.SetWindowSize(76);
    EXPECT_GT(inkRight(r.grab().toImage(), 38), 0);
}

TEST(KoRuler, WithoutControlsOnlyTheBackgroundShows)
{
    TKoRuler r;
    r.resize(200, 20);
    r.SetColor(QColor(10, 20, 30));
    r.SetShowControls(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(r.Marker(static_cast<TKoRuler::MarkerId>(i))->isHidden());
    const QImage img = r.grab().toImage();
    // Steps of 7 and 3 sample the whole area; ASSERT ends the test at the first wrong pixel
    // instead of reporting hundreds.
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 20; y += 3)
            ASSERT_EQ(QColor(img.pixel(x, y)), QColor(10, 20, 30)) << x << "," << y;
}

TEST(KoPanel, TilesFollowTheParentOriginWithTheTrick)
{
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.setPixel(0, 3, qRgb(0, 255, 0)); // bottom-left: the transparent colour
    QWidget outer;
    auto* inner = new QWidget(&outer);
    inner->move(1, 2);
    auto* panel = new TKoPanel(inner);
    panel->move(1, 0);
    panel->resize(8, 8);
    panel->SetBackground(tile);
    panel->SetColor(Qt::white);
    // Origin (1 + 1, 0 + 2): the red pixel lands where x + 2 and y + 2 are multiples of 4.
    QImage img = panel->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(6, 6)), QColor(Qt::red));
    // The green pixel is row 3 of the tile: (2 + 2) % 4 = 0 and (1 + 2) % 4 = 3.
    EXPECT_EQ(QColor(img.pixel(2, 1)), QColor(Qt::green));

    panel->SetBackgroundTrick(false); // origin (1, 0)
    img = panel->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(3, 0)), QColor(Qt::red));

    panel->SetBackgroundTransparent(true);
    img = panel->grab().toImage();
    // With x + 1 = 4 and y = 3 this is the tile's bottom-left pixel, which now lets the panel
    // colour through.
    EXPECT_EQ(QColor(img.pixel(3, 3)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(3, 0)), QColor(Qt::red));
}

TEST(KoRuler, AlignmentFollowsTheOrientation)
{
    // An alignment that does not suit the orientation is ignored and the old one stays. Turning
    // the ruler drops an alignment that no longer fits and swaps width and height.
    TKoRuler r;
    r.resize(200, 20);
    r.SetAlignRuler(alTop);
    EXPECT_EQ(r.AlignRuler(), alTop);
    r.SetAlignRuler(alLeft); // not for a horizontal ruler
    EXPECT_EQ(r.AlignRuler(), alTop);
    r.SetRulerKind(rbVertical);
    EXPECT_EQ(r.AlignRuler(), alNone);
    EXPECT_EQ(r.size(), QSize(20, 200));
    r.SetAlignRuler(alBottom);
    EXPECT_EQ(r.AlignRuler(), alNone);
    r.SetAlignRuler(alRight);
    EXPECT_EQ(r.AlignRuler(), alRight);
    EXPECT_EQ(platform::GetAlign(&r), alRight);
}

} // namespace koRulerTest
