/*
 * Sends Qt events straight to widgets and checks how transparent controls and the resize frame
 * round a control respond. The first tests build small widget trees to follow a repaint rectangle
 * up through transparent parents, to count the window events of a move and to see who receives
 * Tab. The rest share a fixture with one opaque control and its group: selecting creates handles
 * and sides, a press followed by a move starts a resize with a rubber band, and the release
 * applies the new bounds. Freed handles go through Qt's deferred deletion, so tests flush that
 * queue before checking that an object is gone.
 */
#include "foundation/uKoTransCustom.h"
#include "foundation/uKoTransCustom_borders.h"
#include "platform/XorOverlay.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <memory>
#include <vector>

namespace koTransCustomTest {

namespace {

// A transparent control whose opacity the test chooses.
class Trans : public TKoTransCustomControl {
public:
    explicit Trans(QWidget* parent, bool opaque = false) : TKoTransCustomControl(parent), m_opaque(opaque) {}
    bool IsOpaque() const override { return m_opaque; }
    // Counts the key presses that reach keyPressEvent. A key that is used up earlier, for changing
    // the focus, leaves it unchanged.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }

private:
    bool m_opaque;
};

class MouseTrans : public TTransMouseControl {
public:
    using TTransMouseControl::TTransMouseControl;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Counts the window operations a widget goes through.
class WindowOps : public QObject {
public:
    // The filter is only registered, not handed over, so the counter stays a local of the test. Qt
    // drops the registration when either object is destroyed.
    explicit WindowOps(QWidget* w) { w->installEventFilter(this); }
    int moves = 0, resizes = 0, hides = 0, shows = 0;
    int total() const { return moves + resizes + hides + shows; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Move: ++moves; break;
        case QEvent::Resize: ++resizes; break;
        case QEvent::Hide: ++hides; break;
        case QEvent::Show: ++shows; break;
        default: break;
        }
        // Returning false lets the widget handle the event as usual, so counting does not alter
        // what is measured.
        return false;
    }
};

// Delivers the event synchronously to the given widget, whether or not it is visible or under the
// pointer. This lets a test keep driving a handle that the drag has hidden. The point is in the
// widget's own coordinates.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The buttons are those still held after the event, so a release reports none while a press
    // and a move report the left one.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A null widget gives an empty rectangle, so a missing side fails the comparison instead of
// crashing the test.
QRect geometryOf(const QWidget* w) { return w ? w->geometry() : QRect(); }

// A shown window with one control at (50, 60), 100 x 40, and its group.
struct GroupFixture : ::testing::Test {
    // The window owns the control as its Qt child. The raw pointers below are therefore valid only
    // until TearDown resets the window.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Trans* control = nullptr;
    TDragBorderGroup* group = nullptr;

    void SetUp() override
    {
        window->resize(400, 300);
        control = new Trans(window.get(), true);
        control->setGeometry(50, 60, 100, 40);
        group = new TDragBorderGroup(control);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        // Handles given up during a test are deleted only when this queue is processed. Flushing
        // it here keeps them from lingering into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST(KoTransCustom, InvalidationWalksUpThroughTransparentParents)
{
    // root (plain) > a > b > c > d, each 10 pixels in from its parent.
    QWidget root;
    auto* a = new Trans(&root);
    auto* b = new Trans(a);
    auto* c = new Trans(b);
    auto* d = new Trans(c);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(d)})
        w->setGeometry(10, 10, 200, 200);
    // The rectangle is in the coordinates of the innermost control. Each step up the tree has to
    // add that control's own offset of (10, 10).
    const QRect r(1, 2, 3, 4);

    // All transparent: up to the last transparent control, a.
    TTransparentTarget t = TKoTransCustomControl::ResolveTransparent(d, r);
    EXPECT_EQ(t.control, a);
    // Three steps, d to c to b to a, add 30 to each coordinate: the corner (1, 2) becomes (31, 32)
    // and the size stays 3 x 4.
    EXPECT_EQ(t.rect, r.translated(30, 30));

    // An opaque ancestor ends the walk.
    QWidget root2;
    auto* a2 = new Trans(&root2);
    auto* b2 = new Trans(a2, true);
    auto* c2 = new Trans(b2);
    auto* d2 = new Trans(c2);
    for (QWidget* w : {static_cast<QWidget*>(a2), static_cast<QWidget*>(b2), static_cast<QWidget*>(c2),
                       static_cast<QWidget*>(d2)})
        w->setGeometry(10, 10, 200, 200);
    t = TKoTransCustomControl::ResolveTransparent(d2, r);
    EXPECT_EQ(t.control, b2);
    // Only two steps are taken, d2 to c2 to b2, so the corner becomes (21, 22). The opaque control
    // is itself the target, although its own parent a2 is transparent.
    EXPECT_EQ(t.rect, r.translated(20, 20));

    // An opaque control, or one whose parent is not transparent, is its own target.
    t = TKoTransCustomControl::ResolveTransparent(b2, r);
    EXPECT_EQ(t.control, b2);
    EXPECT_EQ(t.rect, r);
    t = TKoTransCustomControl::ResolveTransparent(a, r);
    EXPECT_EQ(t.control, a);
    // A plain widget inside a transparent one stops the walk too.
    auto* plain = new QWidget(d);
    EXPECT_EQ(TKoTransCustomControl::ResolveTransparent(plain, r).control, plain);
    // The lookup asks only about the parent: a plain widget still reports d, while a reports null
    // because its parent is the plain root.
    EXPECT_EQ(TKoTransCustomControl::GetTransparentParent(plain), d);
    EXPECT_EQ(TKoTransCustomControl::GetTransparentParent(a), nullptr);
}

TEST(KoTransCustom, DirectMoveHidesWhileMovingAndSkipsAMoveToTheSamePlace)
{
    QWidget window;
    window.resize(300, 200);
    auto* control = new Trans(&window);
    control->setGeometry(10, 10, 50, 20);
    control->SetDirectMove(true);
    window.show();
    // Handles the events left over from showing the window before the counter is installed, so
    // that the totals below come from SetBounds alone.
    QCoreApplication::processEvents();

    WindowOps ops(control);
    control->SetBounds(10, 10, 50, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(ops.total(), 0);

    control->SetBounds(30, 40, 60, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(control->geometry(), QRect(30, 40, 60, 20));
    EXPECT_TRUE(control->isVisible());
    // Exactly one hide and one show prove that the control is taken off the screen once for the
    // whole change of position and width, not once for each.
    EXPECT_EQ(ops.hides, 1);
    EXPECT_EQ(ops.shows, 1);

    // Outside direct-move mode a move is a plain move.
    control->SetDirectMove(false);
    // The first counter is still installed and goes on counting, so a fresh one is needed to start
    // from zero.
    WindowOps plain(control);
    control->SetBounds(35, 40, 60, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(control->geometry(), QRect(35, 40, 60, 20));
    EXPECT_EQ(plain.hides, 0);
    EXPECT_EQ(plain.moves, 1);
}

TEST(KoTransCustom, TabIsAKeyForTheControlButMovesOnFromAMouseControl)
{
    QWidget window;
    auto* keeper = new Trans(&window);
    auto* passer = new MouseTrans(&window);
    // Gives Tab somewhere to go when the mouse control passes it on.
    auto* next = new QLineEdit(&window);
    next->move(0, 50);
    window.show();

    // The same event object is sent to both controls, so a different outcome can come only from
    // the control's class.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(keeper, &tab);
    EXPECT_EQ(keeper->keys, 1);
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(keeper, &backtab);
    EXPECT_EQ(keeper->keys, 2);

    QApplication::sendEvent(passer, &tab);
    EXPECT_EQ(passer->keys, 0);
    // An ordinary letter shows that the mouse control still receives keys and that the zero above
    // concerns Tab alone.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(passer, &letter);
    EXPECT_EQ(passer->keys, 1);
}

TEST_F(GroupFixture, SelectingPlacesEightHandlesAndFourSidesAroundTheControl)
{
    group->SetHandleMode(2);
    group->SetSelected(true);
    // Corners come first (top left, top right, bottom left, bottom right), then the middles of
    // top, bottom, left and right. An 8 x 8 handle is centred on its point: the left edge gives 50
    // - 4 = 46, the right edge 150 - 4 = 146, and the top middle 50 + (100 - 8) / 2 = 96.
    const std::vector<QPoint> at = {{46, 56}, {146, 56}, {46, 96}, {146, 96},
                                    {96, 56}, {96, 96},  {46, 76}, {146, 76}};
    for (int i = 0; i < 8; ++i) {
        TDragBorder* h = group->Handle(i);
        ASSERT_NE(h, nullptr);
        // Handle() counts from 0 but Position() from 1; the drag tests subtract 1 for the same
        // reason.
        EXPECT_EQ(h->Position(), i + 1);
        EXPECT_EQ(h->geometry(), QRect(at[i], QSize(8, 8))) << "position " << i + 1;
        EXPECT_TRUE(h->isVisible());
        EXPECT_TRUE(h->isEnabled());
        EXPECT_EQ(h->HandleMode(), 2);
        EXPECT_EQ(h->parentWidget(), window.get());
    }
    // The sides are one pixel thick and lie just outside the control: the top at 60 - 1 = 59, the
    // bottom at 60 + 40 = 100, the left at 49 and the right at 150.
    EXPECT_EQ(geometryOf(group->Side(0)), QRect(50, 59, 100, 1));
    EXPECT_EQ(geometryOf(group->Side(1)), QRect(50, 100, 100, 1));
    EXPECT_EQ(geometryOf(group->Side(2)), QRect(49, 60, 1, 40));
    EXPECT_EQ(geometryOf(group->Side(3)), QRect(150, 60, 1, 40));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(group->Side(i)->isVisible());
    // TRect holds left, top, right and bottom, with the right and bottom edges just past the last
    // pixel: 50 + 100 = 150 and 60 + 40 = 100.
    EXPECT_EQ(group->GetRect(), (TRect{50, 60, 150, 100}));

    // A new rectangle moves them along; the same one again does nothing.
    group->SetBoundsRect(10, 20, 30, 40);
    // The bottom right handle follows the new corner: 10 + 30 - 4 = 36 and 20 + 40 - 4 = 56.
    EXPECT_EQ(group->Handle(3)->geometry().topLeft(), QPoint(36, 56));
    EXPECT_EQ(geometryOf(group->Side(3)), QRect(40, 20, 1, 40));
    WindowOps ops(group->Handle(3));
    group->SetBoundsRect(10, 20, 30, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(ops.total(), 0);

    // Middles of a rectangle narrower than a handle round toward zero.
    group->SetBoundsRect(10, 10, 3, 5);
    // Integer division turns -5 / 2 into -2. Rounding down would give -3 and put the handle at 7,
    // so a shift in place of the division would break this.
    EXPECT_EQ(group->Handle(4)->geometry().topLeft(), QPoint(8, 6));  // 10 + (3 - 8) / 2 = 8
    EXPECT_EQ(group->Handle(6)->geometry().topLeft(), QPoint(6, 9));  // 10 + (5 - 8) / 2 = 9
}

TEST_F(GroupFixture, DeselectingFreesTheHandlesAndReselectingMakesFreshOnes)
{
    group->SetHandleMode(2);
    group->SetSelected(true);
    // A QPointer turns null when its object is destroyed, which tells a deleted handle from one
    // that is merely hidden.
    QPointer<TDragBorder> first = group->Handle(0);
    QPointer<TBoxBorder> side = group->Side(0);

    group->SetSelected(false);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(group->Handle(i), nullptr);
    EXPECT_FALSE(side->isVisible());
    // The group has already let go of the handles, but the objects exist until this flush. Without
    // it the next check would still find the first handle alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(side.isNull()); // the sides are kept

    // No handles exist at this moment, so the group has to remember the mode and give it to the
    // ones it creates next.
    group->SetHandleMode(1);
    group->SetSelected(true);
    ASSERT_NE(group->Handle(0), nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(group->Handle(i)->HandleMode(), 1);
    EXPECT_EQ(group->Side(0), side.data());
    EXPECT_TRUE(side->isVisible());

    // A handle mode set while shown reaches the handles that exist.
    group->SetHandleMode(2);
    EXPECT_EQ(group->Handle(7)->HandleMode(), 2);
}

TEST_F(GroupFixture, MarkingASelectedGroupTurnsItsHandlesSilver)
{
    group->SetSelected(true);
    TDragBorder* h = group->Handle(0);
    // grab() renders the handle itself, whatever covers it on the screen. Pixel (4, 4) lies in the
    // fill and the corners lie on the frame.
    QImage img = h->grab().toImage();
    EXPECT_EQ(img.pixelColor(4, 4), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));

    group->SetMarked(true);
    // Marking replaces the selection rather than adding to it: the selected flag falls, yet the
    // handles stay.
    EXPECT_FALSE(group->Selected());
    EXPECT_TRUE(group->Marked());
    EXPECT_EQ(group->Handle(0), h); // the same handles, now disabled
    EXPECT_FALSE(h->isEnabled());
    img = h->grab().toImage();
    EXPECT_EQ(img.pixelColor(4, 4), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(img.pixelColor(7, 7), QColor(Qt::black));

    // The selected flag is already false: deselecting leaves the mark.
    group->SetSelected(false);
    EXPECT_TRUE(h->isVisible());
    // Clearing the mark is what frees the handles here, as deselecting does for a selected group.
    group->SetMarked(false);
    EXPECT_EQ(group->Handle(0), nullptr);
}

TEST_F(GroupFixture, APermanentOutlineOutlivesTheSelection)
{
    // The outline needs no selection: it creates and shows the sides on its own, without handles.
    group->SetOutlined(true);
    ASSERT_NE(group->Side(0), nullptr);
    EXPECT_TRUE(group->Side(0)->isVisible());
    EXPECT_EQ(group->Handle(0), nullptr);
    EXPECT_EQ(geometryOf(group->Side(2)), QRect(49, 60, 1, 40));

    group->SetSelected(true);
    // Deselecting hides the sides of a group that has no outline. With the outline set they have
    // to stay.
    group->SetSelected(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(group->Side(i)->isVisible());

    group->SetOutlined(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(group->Side(i)->isVisible());
}

namespace {

// One drag: the handle's position from 1 to 8, the pointer's travel since the press, and the
// control's bounds expected after the release.
struct DragCase {
    int position;
    QPoint by;
    bool shift;
    QRect expected;
};

} // namespace

TEST_F(GroupFixture, DraggingAHandleResizesTheControlOnRelease)
{
    // The control is at (50, 60) to (150, 100).
    const std::vector<DragCase> cases = {
        {1, {30, 10}, false, {80, 70, 70, 30}},  {2, {30, 10}, false, {50, 70, 130, 30}},
        {3, {30, 10}, false, {80, 60, 70, 50}},  {4, {30, 10}, false, {50, 60, 130, 50}},
        {5, {30, 10}, false, {50, 70, 100, 30}}, {6, {30, 10}, false, {50, 60, 100, 50}},
        {7, {30, 10}, false, {80, 60, 70, 40}},  {8, {30, 10}, false, {50, 60, 130, 40}},
        // Shift on a corner takes the smaller distance for both.
        {4, {30, 10}, true, {50, 60, 110, 50}},  {1, {-5, 20}, true, {45, 55, 105, 45}},
        // ... and is ignored on a middle handle.
        {6, {30, 10}, true, {50, 60, 100, 50}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position << " shift " << c.shift);
        control->setGeometry(50, 60, 100, 40);
        // Deselecting and selecting again gives each case new handles, laid out round the reset
        // bounds instead of where the last drag left them.
        group->SetSelected(false);
        group->SetHandleMode(2);
        group->SetSelected(true);
        int begun = 0, ended = 0;
        group->OnBeginSizing = [&](TDragBorderGroup* g) {
            EXPECT_EQ(g, group);
            ++begun;
        };
        group->OnEndSizing = [&](TDragBorderGroup*) {
            ++ended;
            EXPECT_TRUE(DragBorderSizing()); // cleared after the event
        };
        TDragBorder* h = group->Handle(c.position - 1);
        const Qt::KeyboardModifiers mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;

        // The press alone begins nothing: the resize begins with the
        // first move.
        sendMouse(h, QEvent::MouseButtonPress, {3, 3});
        EXPECT_FALSE(DragBorderSizing());
        EXPECT_FALSE(group->Sizing());
        EXPECT_EQ(begun, 0);
        EXPECT_TRUE(h->isVisible());
        EXPECT_EQ(group->Band(), nullptr);

        // Moving from the press point by the case's distance makes the travel exactly c.by,
        // wherever inside the handle the press fell.
        sendMouse(h, QEvent::MouseMove, QPoint(3, 3) + c.by, mods);
        EXPECT_TRUE(DragBorderSizing());
        EXPECT_TRUE(group->Sizing());
        EXPECT_EQ(begun, 1);
        // The handle is hidden, not freed, during the drag. It has to stay alive because it still
        // processes the moves and the release.
        EXPECT_FALSE(h->isVisible());
        EXPECT_FALSE(group->Side(0)->isVisible());
        ASSERT_NE(group->Band(), nullptr);
        EXPECT_EQ(group->Band()->Shown(), std::vector<QRect>{c.expected});
        EXPECT_EQ(control->geometry(), QRect(50, 60, 100, 40)); // not yet

        // The group forgets the band on release, so a pointer taken beforehand is needed to see
        // that the band was erased. The object itself is still there until deferred deletion runs.
        QPointer<TXorOverlay> band = group->Band();
        sendMouse(h, QEvent::MouseButtonRelease, QPoint(3, 3) + c.by, mods);
        EXPECT_EQ(control->geometry(), c.expected);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(DragBorderSizing());
        EXPECT_FALSE(group->Sizing());
        EXPECT_EQ(group->Band(), nullptr);
        ASSERT_FALSE(band.isNull());
        EXPECT_TRUE(band->Shown().empty()); // erased before it goes
        EXPECT_TRUE(h->isVisible());
        EXPECT_TRUE(h->isEnabled());
        EXPECT_TRUE(group->Side(0)->isVisible());
        const QRect e = c.expected;
        // The frame must follow the new bounds: for the first case the bottom right handle lands
        // at 80 + 70 - 4 = 146 and 70 + 30 - 4 = 96.
        EXPECT_EQ(group->Handle(3)->geometry().topLeft(), QPoint(e.x() + e.width() - 4, e.y() + e.height() - 4));
        EXPECT_EQ(geometryOf(group->Side(1)), QRect(e.x(), e.y() + e.height(), e.width(), 1));
        // The handlers refer to counters local to this pass of the loop, so they must be removed
        // before those go out of scope.
        group->OnBeginSizing = nullptr;
        group->OnEndSizing = nullptr;
    }
}

TEST_F(GroupFixture, AClickOnAHandleChangesNothing)
{
    // A press and a release where the pointer stays: no resize begins or
    // ends, the control keeps its bounds and the handles stay shown.
    group->SetHandleMode(2);
    group->SetSelected(true);
    int begun = 0, ended = 0;
    group->OnBeginSizing = [&](TDragBorderGroup*) { ++begun; };
    group->OnEndSizing = [&](TDragBorderGroup*) { ++ended; };
    for (int position = 1; position <= 8; ++position) {
        SCOPED_TRACE(::testing::Message() << "position " << position);
        TDragBorder* h = group->Handle(position - 1);
        sendMouse(h, QEvent::MouseButtonPress, {3, 3});
        sendMouse(h, QEvent::MouseButtonRelease, {3, 3});
        EXPECT_EQ(group->Band(), nullptr);
        EXPECT_FALSE(group->Sizing());
        EXPECT_FALSE(DragBorderSizing());
        EXPECT_EQ(control->geometry(), QRect(50, 60, 100, 40));
        EXPECT_TRUE(h->isVisible());
    }
    // Checked once after all eight positions, since a single call from any handle would leave a
    // count above zero.
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(ended, 0);
    group->OnBeginSizing = nullptr;
    group->OnEndSizing = nullptr;
}

TEST_F(GroupFixture, AHandleInModeOneOnlyDrawsAndErasesTheBand)
{
    group->SetSelected(true); // mode 1 from creation
    TDragBorder* h = group->Handle(3);
    sendMouse(h, QEvent::MouseButtonPress, {3, 3});
    sendMouse(h, QEvent::MouseMove, {33, 13});
    QPointer<TXorOverlay> band = group->Band();
    ASSERT_FALSE(band.isNull());
    // The pointer travelled (30, 10), which in mode 2 would give 130 x 50. Here the band keeps the
    // control's present bounds.
    EXPECT_EQ(band->Shown(), std::vector<QRect>{QRect(50, 60, 100, 40)});
    sendMouse(h, QEvent::MouseButtonRelease, {33, 13});
    // One draw shows the rectangle and the second removes it.
    EXPECT_EQ(band->DrawCount(), 2);
    EXPECT_TRUE(band->Shown().empty());
    EXPECT_EQ(control->geometry(), QRect(50, 60, 100, 40));
    EXPECT_FALSE(DragBorderSizing());
}

TEST_F(GroupFixture, TheBandHoldsTheMouseForTheHiddenHandle)
{
    // Once its handle is hidden, the moves and the release arrive at the
    // band, which passes them to the pressed handle.
    group->SetHandleMode(2);
    group->SetSelected(true);
    TDragBorder* h = group->Handle(3);
    sendMouse(h, QEvent::MouseButtonPress, {3, 3});
    // A single pixel of movement is enough to begin the resize and create the band.
    sendMouse(h, QEvent::MouseMove, {4, 3});
    TXorOverlay* band = group->Band();
    ASSERT_NE(band, nullptr);
    // The handle sits at (146, 96), so the press is at (149, 99) in the window. The band is
    // addressed with the same coordinates, and the travel of (20, 5) gives 120 x 45.
    const QPoint pressInBand = h->mapTo(window.get(), QPoint(3, 3));
    sendMouse(band, QEvent::MouseMove, pressInBand + QPoint(20, 5));
    EXPECT_EQ(band->Shown(), std::vector<QRect>{QRect(50, 60, 120, 45)});
    sendMouse(band, QEvent::MouseButtonRelease, pressInBand + QPoint(20, 5));
    EXPECT_FALSE(group->Sizing());
    EXPECT_EQ(control->geometry(), QRect(50, 60, 120, 45));
    // A mouse grab left behind would send later clicks to the band instead of to the widget under
    // the pointer.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(GroupFixture, PressingAHandleLeavesTheFocusWithItsControl)
{
    // The parent takes the focus on a click, as a text box does; the
    // control has it, as a selected control has. A press routed as the
    // window system routes it must not hand the focus to the parent, which
    // would unselect the control and free the handle being pressed.
    window->setFocusPolicy(Qt::ClickFocus);
    control->setFocusPolicy(Qt::ClickFocus);
    window->activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus checks mean nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    control->setFocus();
    ASSERT_TRUE(control->hasFocus());
    group->SetHandleMode(2);
    group->SetSelected(true);
    TDragBorder* h = group->Handle(3);
    QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(control->hasFocus());
    sendMouse(h, QEvent::MouseMove, {5, 4});
    EXPECT_TRUE(control->hasFocus());
    EXPECT_TRUE(group->Sizing());
    QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_FALSE(group->Sizing());
    EXPECT_TRUE(control->hasFocus());
}

// The handles lie over the outline's sides, over a neighbour raised after
// them and over their control raised or lowered: every pixel of a handle
// is the handle's.
TEST_F(GroupFixture, HandlesLieOverTheSidesAndEveryNeighbour)
{
    auto handlesOnTop = [&](const char* when) {
        SCOPED_TRACE(when);
        // Qt keeps sibling widgets in stacking order, the topmost last: raise() moves a child to
        // the end of this list and lower() to its start. A greater index therefore means lying on
        // top.
        const QObjectList& kids = window->children();
        for (int h = 0; h < 8; ++h) {
            // A failed ASSERT leaves only this lambda, so the test goes on with its next stage.
            ASSERT_NE(group->Handle(h), nullptr);
            for (int s = 0; s < 4; ++s)
                EXPECT_GT(kids.indexOf(group->Handle(h)), kids.indexOf(group->Side(s)))
                    << "handle " << h + 1 << " under side " << s + 1;
            EXPECT_GT(kids.indexOf(group->Handle(h)), kids.indexOf(control)) << "handle " << h + 1;
        }
    };
    group->SetSelected(true);
    handlesOnTop("shown");
    group->SetSelected(false);
    // The sides now exist before the handles are created, the reverse of nothing being there, so
    // the order has to hold for reused sides too.
    group->SetOutlined(true);
    group->SetSelected(true);
    handlesOnTop("shown on a kept outline");
    auto* cover = new QWidget(window.get());
    cover->show();
    // Puts the control above its own handles, which BringToFront then has to undo along with the
    // covering widget.
    control->raise();
    group->BringToFront();
    handlesOnTop("brought to the front");
    EXPECT_GT(window->children().indexOf(group->Handle(0)), window->children().indexOf(cover));
    control->lower();
    group->BringToFront();
    handlesOnTop("the control sent to the back");
}

} // namespace koTransCustomTest
