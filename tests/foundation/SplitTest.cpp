/*
 * Checks splitter bars and a panel by sending them made-up mouse and enter events, then reading
 * back geometry, drag state or the pixels of a grabbed image. A drag runs as press, moves and
 * release: the press starts it, the moves shift an offset within the limits, and the release
 * leaves the target at its new size. SplitForm sets up a form, a target and a bar for the
 * TWKoSplit drag tests. The stripe and hover tests write shared colour globals before they grab an
 * image and call ResetXPColors() when they finish.
 */
#include "foundation/WKoSplit.h"
#include "foundation/uNXHsplit.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace splitTest {

namespace {

// A form 600 wide with a target aligned left (150 wide) and a bar beside it.
template <class Bar>
struct SplitForm {
    QWidget form;
    // Target and bar are children of the form, which deletes them unless a test has deleted one
    // first.
    QWidget* target;
    Bar* bar;

    explicit SplitForm(TAlign align = alLeft)
    {
        form.resize(600, 400);
        target = new QWidget(&form);
        platform::SetAlign(target, align);
        if (align == alLeft)
            target->setGeometry(0, 0, 150, 400);
        else if (align == alRight)
            target->setGeometry(450, 0, 150, 400);
        else
            target->setGeometry(0, 0, 600, 150);
        bar = new Bar(&form);
        if (align == alLeft)
            bar->setGeometry(150, 0, 3, 400);
        else if (align == alRight)
            bar->setGeometry(447, 0, 3, 400);
        else
            bar->setGeometry(0, 150, 600, 3);
        // This comes last because the bar takes its own alignment from the target's, which must be
        // set by then.
        bar->SetTargetControl(target);
    }

    // Points are in the bar's own coordinates: with the bar at x 150, (1, 1) lies at x 151 of the
    // form.
    void press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(bar, Qt::LeftButton, mods, at);
    }
    void moveTo(QPoint at)
    {
        // A move has no button of its own, so the first button argument is NoButton and the held
        // left button goes in the second. sendEvent() delivers at once, so a test can check the
        // drag right after the call.
        QMouseEvent e(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    }
    void release(QPoint at) { QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at); }
};

} // namespace

TEST(WKoSplit, TargetGivesTheBarItsAlignmentAndCursor)
{
    SplitForm<TWKoSplit> f;
    EXPECT_EQ(platform::GetAlign(f.bar), alLeft);
    EXPECT_EQ(f.bar->cursor().shape(), Qt::SplitHCursor);
    f.bar->SetSizeable(false);
    EXPECT_EQ(f.bar->cursor().shape(), Qt::ArrowCursor);

    // This is a stack object with a parent, so it must be declared after f: it is then destroyed
    // first and leaves the form's children before the form deletes them.
    QWidget client(&f.form);
    platform::SetAlign(&client, alClient);
    f.bar->SetTargetControl(&client);
    // A target that fills the client area is refused. The earlier target is dropped too, and the
    // bar loses its alignment.
    EXPECT_EQ(f.bar->TargetControl(), nullptr);
    EXPECT_EQ(platform::GetAlign(f.bar), alNone);
    // A bar does not accept itself as target.
    f.bar->SetTargetControl(f.bar);
    EXPECT_EQ(f.bar->TargetControl(), nullptr);

    TWKoSplit fresh;
    EXPECT_EQ(fresh.size(), QSize(3, 100));
    EXPECT_TRUE(fresh.Sizeable());
}

TEST(WKoSplit, DragResizesTheTargetWithinItsLimits)
{
    struct Case {
        TAlign align;
        int moveBy;       // along the bar's drag direction, in steps of one pixel
        // The two limits measure different things: minLimit is the smallest size of the target,
        // while maxLimit is the room to keep free beyond it, so 100 in a form of 600 allows 500.
        unsigned minLimit, maxLimit;
        int expected;
    };
    const Case cases[] = {
        {alLeft, 40, 0, 0, 190},
        {alLeft, -400, 50, 0, 50},   // the line stops where the target is 50 wide
        {alLeft, 500, 0, 100, 500},  // the target leaves 100 of the parent's 600 free
        {alLeft, 0, 0, 0, 150},      // a press and release without moving
        {alRight, -30, 0, 0, 180},
        {alTop, 25, 0, 0, 175},
    };
    for (const Case& c : cases) {
        SplitForm<TWKoSplit> f(c.align);
        f.bar->SetMintargetlimit(c.minLimit);
        f.bar->SetMaxTargetLimit(c.maxLimit);
        int began = 0, ended = 0;
        f.bar->Drag().OnBeginSplit = [&](QWidget*) { ++began; };
        f.bar->Drag().OnEndSplit = [&](QWidget*) { ++ended; };
        const bool vertical = c.align == alLeft || c.align == alRight;
        f.press(QPoint(1, 1));
        ASSERT_TRUE(f.bar->Drag().Dragging());
        const int step = c.moveBy < 0 ? -1 : 1;
        // The loop ends one step past moveBy so that moveBy itself is sent: for -400, d runs from
        // -1 to -400 and stops at -401. For 0 no move is sent.
        for (int d = step; c.moveBy != 0 && d != c.moveBy + step; d += step)
            f.moveTo(vertical ? QPoint(d, 1) : QPoint(1, d));
        f.release(vertical ? QPoint(c.moveBy, 1) : QPoint(1, c.moveBy));
        EXPECT_FALSE(f.bar->Drag().Dragging());
        // The expected size counts from the bar's origin, not from the press at 1: releasing at 40
        // gives 150 + 40 = 190. On the right the sign turns round, so -30 gives 180.
        EXPECT_EQ(vertical ? f.target->width() : f.target->height(), c.expected) << c.align << " " << c.moveBy;
        EXPECT_EQ(f.bar->Drag().Offset(), QPoint());
        // Both callbacks run exactly once per drag, even for the case that never moves.
        EXPECT_EQ(began, 1);
        EXPECT_EQ(ended, 1);
    }
}

TEST(WKoSplit, ALineThatJumpsPastTheLimitStopsAtIt)
{
    SplitForm<TWKoSplit> f;
    f.bar->SetMintargetlimit(50);
    f.press(QPoint(1, 1));
    f.moveTo(QPoint(-300, 1)); // one jump far to the left
    // The target is 150 wide and may shrink to 50, so the offset stops at 50 - 150 = -100 instead
    // of -300.
    EXPECT_EQ(f.bar->Drag().Offset().x(), -100);
    const QRect line = f.bar->Drag().LineRect();
    EXPECT_EQ(line.center().x(), 50);
    // The line starts 10 pixels above the bar. QRect::bottom() is the last row inside, so 399
    // matches a height of 400.
    EXPECT_EQ(line.top(), -10);
    EXPECT_EQ(line.bottom(), 399);
    f.release(QPoint(-300, 1));
    EXPECT_EQ(f.target->width(), 50);
    EXPECT_EQ(f.bar->x(), 50); // the bar stays against its target
    EXPECT_TRUE(f.bar->Drag().LineRect().isNull());
}

TEST(WKoSplit, OnlyAPlainLeftPressStartsADrag)
{
    for (Qt::KeyboardModifier mod : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        SplitForm<TWKoSplit> f;
        f.press(QPoint(1, 1), mod);
        EXPECT_FALSE(f.bar->Drag().Dragging()) << mod;
    }
    SplitForm<TWKoSplit> notSizeable;
    notSizeable.bar->SetSizeable(false);
    notSizeable.press(QPoint(1, 1));
    EXPECT_FALSE(notSizeable.bar->Drag().Dragging());

    TWKoSplit orphan; // no parent form, no target
    QTest::mousePress(&orphan, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_FALSE(orphan.Drag().Dragging());
}

TEST(WKoSplit, RemovingTheTargetEndsTheDrag)
{
    SplitForm<TWKoSplit> f;
    f.press(QPoint(1, 1));
    f.moveTo(QPoint(20, 1));
    // The target goes away in mid-drag. From here f.target dangles, so only the bar may be used.
    delete f.target;
    EXPECT_FALSE(f.bar->Drag().Dragging());
    EXPECT_EQ(f.bar->TargetControl(), nullptr);
    EXPECT_EQ(platform::GetAlign(f.bar), alNone);
    f.release(QPoint(20, 1)); // nothing left to resize
}

TEST(NXHSplit, PlacesItselfAtTheTargetsFarEdgeAndDragsTheSame)
{
    QWidget form;
    form.resize(600, 400);
    auto* target = new QWidget(&form);
    target->setGeometry(10, 20, 150, 200);
    platform::SetAlign(target, alTop);
    auto* bar = new TNXHSplit(&form);
    EXPECT_EQ(bar->size(), QSize(3, 3));
    bar->resize(150, 3);
    bar->SetTargetControl(target);
    // The far edge of a target aligned to the top is its lower one: 20 + 200 = 220.
    EXPECT_EQ(bar->y(), 220);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 30), QPointF(1, 30), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(1, 30));
    // As with TWKoSplit, the pointer's place in the bar is added in full: 200 + 30 = 230.
    EXPECT_EQ(target->height(), 230);

    // A target without alignment is refused, and the one set before is dropped.
    platform::SetAlign(target, alNone);
    bar->SetTargetControl(target);
    EXPECT_EQ(bar->TargetControl(), nullptr);
}

TEST(TigerSplit, DrawsOneStripePairPerStepLessOne)
{
    EnsureXPColors();
    XPPanelColor = QColor(0, 128, 0);
    QWidget form;
    auto* bar = new TTigerSplit(&form);
    platform::SetAlign(bar, alTop);
    bar->resize(100, 8);
    // Counts the places in row 4, the middle of the bar, where a light pixel has a dark one
    // directly to its right.
    auto stripes = [&] {
        const QImage img = bar->grab().toImage();
        const QRgb light = bar->palette().color(QPalette::Light).rgb();
        const QRgb dark = bar->palette().color(QPalette::Dark).rgb();
        int pairs = 0;
        for (int x = 0; x + 1 < img.width(); ++x)
            if (img.pixel(x, 4) == light && img.pixel(x + 1, 4) == dark)
                ++pairs;
        return pairs;
    };
    // With a step of 10 the stripes fall inside the width of 100 but not at its end: 100 / 10 - 1
    // = 9. A step of 25 gives 100 / 25 - 1 = 3.
    EXPECT_EQ(stripes(), 9);
    bar->SetLineStep(0);
    // A step of 0 is not kept; it reads back as 10.
    EXPECT_EQ(bar->LineStep(), 10);
    bar->SetLineStep(25);
    EXPECT_EQ(stripes(), 3);
    bar->SetTiger(false);
    EXPECT_EQ(stripes(), 0);
    bar->SetTiger(true);
    bar->SetLineStep(10);
    bar->SetTrucco(30);
    const QImage img = bar->grab().toImage();
    EXPECT_NE(QColor(img.pixel(10, 4)), XPPanelColor); // before the offset nothing is filled
    EXPECT_EQ(QColor(img.pixel(35, 4)), XPPanelColor);
    // The first stripe looked for after the offset is one step on: 30 + 10 = 40.
    EXPECT_EQ(img.pixel(40, 4), bar->palette().color(QPalette::Light).rgb());
    ResetXPColors();
}

TEST(NoBgPaintPanel, MarginDecidesTransparencyAndInsetsTheClientArea)
{
    TNoBgPaintPanel panel;
    panel.resize(50, 40);
    EXPECT_TRUE(panel.Transparent());
    EXPECT_EQ(panel.ClientRect(), QRect(0, 0, 50, 40));
    int painted = 0;
    panel.OnPaint = [&](TNoBgPaintPanel*) { ++painted; };

    panel.SetColor(QColor(10, 20, 30));
    panel.SetMargin(4);
    EXPECT_FALSE(panel.Transparent());
    // The margin is taken from both sides: 50 - 2 * 4 = 42 wide and 40 - 2 * 4 = 32 high.
    EXPECT_EQ(panel.ClientRect(), QRect(4, 4, 42, 32));
    const QImage img = panel.grab().toImage();
    // The corner lies in the margin, which is black; the panel's colour shows inside it.
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(20, 20)), QColor(10, 20, 30));
    EXPECT_GE(painted, 1);

    panel.SetMargin(0);
    EXPECT_TRUE(panel.Transparent());

    int clicks = 0;
    panel.OnMyClick = [&](TNoBgPaintPanel*) { ++clicks; };
    QTest::mouseClick(&panel, Qt::LeftButton);
    QTest::mouseClick(&panel, Qt::RightButton);
    // The left click counts and the right one does not.
    EXPECT_EQ(clicks, 1);
}

TEST(WKoSplit, HoverLineShowsInTheMiddleOnceTheThemeIsSampled)
{
    EnsureXPColors();
    // XPLook is a global, so its value is kept here and put back at the end.
    const bool look = XPLook;
    XPLook = true;
    XPColorsSampled = true;
    XPHighlightColor = QColor(255, 0, 0);
    XPPanelColor = QColor(0, 0, 255);
    SplitForm<TWKoSplit> f(alTop); // a bar 600 wide and 3 high
    // Nine rows leave room to tell the line from its surroundings: rows 3 and 4 carry the
    // highlight, while row 1 keeps the panel colour.
    f.bar->resize(600, 9);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(f.bar, &enter);
    ASSERT_TRUE(f.bar->Hovered());
    QImage img = f.bar->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(300, 4)), XPHighlightColor);
    EXPECT_EQ(QColor(img.pixel(300, 3)), XPHighlightColor);
    EXPECT_EQ(QColor(img.pixel(300, 1)), XPPanelColor);

    // The bar is still hovered here, so the missing line is due to the drag alone.
    f.press(QPoint(1, 1)); // not while dragging
    img = f.bar->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(300, 4)), XPPanelColor);
    f.release(QPoint(1, 1));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.bar, &leave);
    EXPECT_FALSE(f.bar->Hovered());
    XPLook = look;
    ResetXPColors();
}

namespace {

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints as usual.
        return false;
    }
    int paints = 0;
};

} // namespace

TEST(WKoSplit, EnteringAPanelPaintsItWithTheNextPaintNotAtOnce)
{
    // A panel that holds a page: the pointer entering it (as when the page
    // under the pointer is replaced) must not paint the panel and what it
    // holds there and then, only once with everything else that is due.
    QWidget form;
    form.resize(400, 300);
    auto* panel = new TWKoSplit(&form);
    panel->setGeometry(0, 0, 400, 300);
    auto* page = new QWidget(panel);
    page->setGeometry(10, 10, 380, 280);
    PaintCount count;
    // The count is taken on the page, since the point is whether painting the panel also repaints
    // the child it holds.
    page->installEventFilter(&count);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Paints left over from showing the form are handled before the counter is cleared; otherwise
    // they would be counted against the enter event.
    QCoreApplication::processEvents();
    count.paints = 0;

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(panel, &enter);
    EXPECT_TRUE(panel->Hovered());
    // No event loop has run since sendEvent(), so a paint counted here could only have been made
    // inside the handler.
    EXPECT_EQ(count.paints, 0) << "painted inside the enter event";
    // This runs the event loop, where a paint that was only scheduled arrives. One is allowed, and
    // none is fine too.
    QTest::qWait(50);
    EXPECT_LE(count.paints, 1);
}

} // namespace splitTest
