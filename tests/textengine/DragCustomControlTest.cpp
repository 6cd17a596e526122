/*
 * Checks how a drag control turns focus, clicks and its read-only and inactive states into a
 * selection with handles, and what it tells the page view about it. A control finds its view by
 * way of the widgets it sits in: FakePage hands out a FakeView, which keeps the start and stop
 * reports in order for the tests to compare. Focus needs a real active window, so the fixture
 * shows one, with an edit box outside the page to take the focus away. The last test drives a
 * handle with mouse events and follows the bounds and the sizing calls.
 */
#include "book/uPageViewServices.h"
#include "foundation/uKoTransCustom_borders.h"
#include "textengine/uDragCustomControl.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

namespace dragCustomControlTest {

namespace {

// A page view that writes down what the controls report.
class FakeView : public TPageViewServices {
public:
    // The control is compared by its address and is null where a control does not report itself.
    // The defaulted comparison lets whole lists of reports be checked at once.
    struct Report {
        std::string kind;
        QWidget* control;
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
    void DoEditStart(QWidget* control) override { reports.push_back({"start", control}); }
    void DoEditStop(QWidget* control) override { reports.push_back({"stop", control}); }
};

// Found by GoogleTest through the argument's namespace, so a failed comparison prints the reports
// in readable form.
void PrintTo(const FakeView::Report& r, std::ostream* os) { *os << r.kind << ":" << r.control; }

// A page surface shown in a page view (or in none).
class FakePage : public QWidget, public TPageViewHolder {
public:
    using QWidget::QWidget;
    // Null stands for a page that is not shown in a view; a test may set it later.
    TPageViewServices* view = nullptr;
    TPageViewServices* GetFrameSet() override { return view; }
};

// A zone or table: selected with handles, not given to the page view.
class Unreported : public TDragCustomControl {
public:
    using TDragCustomControl::TDragCustomControl;

protected:
    bool ReportsItself() const override { return false; }
};

class Sized : public TDragCustomControl {
public:
    using TDragCustomControl::TDragCustomControl;
    std::vector<std::string> calls;
    void BeginSizing() override { calls.push_back("begin"); }
    // Notes the width at the moment of the call, which shows whether the new size was already in
    // place when sizing ended.
    void EndSizing() override { calls.push_back("end:" + std::to_string(width())); }
};

// Sends both events directly to the widget, so they are handled before this returns. The release
// names the left button as the one that changed but none as still held, as Qt does for a real
// click.
void click(QWidget* w)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Handles exist only while they are needed, so a null one counts as not shown. isVisible() also
// depends on the parents, which is why the window must be on screen.
bool handlesShown(const TDragCustomControl* c)
{
    TDragBorder* h = c->Borders().Handle(0);
    return h && h->isVisible();
}

// A window with a page in a page view, a control on the page and an edit
// box elsewhere to move the focus to.
struct DragFixture : ::testing::Test {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    FakeView view;
    FakePage* page = nullptr;
    TDragCustomControl* control = nullptr;
    QLineEdit* elsewhere = nullptr;

    void SetUp() override
    {
        window->resize(400, 300);
        page = new FakePage(window.get());
        page->view = &view;
        page->setGeometry(0, 0, 300, 300);
        control = new TDragCustomControl(page);
        control->setGeometry(20, 30, 100, 50);
        elsewhere = new QLineEdit(window.get());
        elsewhere->setGeometry(310, 0, 80, 20);
        window->show();
        window->activateWindow();
        QCoreApplication::processEvents();
        // In a window that is not active setFocus() sends no focus event, and the tests would fail
        // for reasons that have nothing to do with the control.
        ASSERT_TRUE(window->isActiveWindow());
    }
    void TearDown() override
    {
        // Takes the widgets down while the view member still exists, since their controls hold on
        // to it.
        window.reset();
        // Objects given to deleteLater() wait for an event loop, which a test does not run, so
        // their deletion is carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void focusElsewhere()
    {
        elsewhere->setFocus();
        QCoreApplication::processEvents();
    }
};

using R = FakeView::Report;

} // namespace

TEST_F(DragFixture, FocusSelectsAndReportsTheControlAndLosingItDeselects)
{
    control->setFocus();
    EXPECT_TRUE(control->Selected());
    EXPECT_TRUE(handlesShown(control));
    EXPECT_EQ(control->Borders().HandleMode(), 2);
    EXPECT_EQ(view.reports, (std::vector<R>{{"start", control}}));

    focusElsewhere();
    EXPECT_FALSE(control->Selected());
    // Deselecting removes the handles altogether; they are not merely hidden.
    EXPECT_EQ(control->Borders().Handle(0), nullptr);
    EXPECT_EQ(view.reports, (std::vector<R>{{"start", control}, {"stop", control}}));
}

TEST_F(DragFixture, AClickTakesTheFocusUnlessReadOnlyOrInactive)
{
    click(control);
    EXPECT_TRUE(control->hasFocus());
    EXPECT_TRUE(control->Selected());
    // The focus has to be away before the loop, or hasFocus() would be true there without any
    // click.
    focusElsewhere();

    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "inactive");
        readOnly ? control->SetReadOnly(true) : control->SetInactive(true);
        // Drops the reports of the earlier click, so that an empty list speaks for this round
        // alone.
        view.reports.clear();
        click(control);
        EXPECT_FALSE(control->hasFocus());
        EXPECT_TRUE(view.reports.empty());
        readOnly ? control->SetReadOnly(false) : control->SetInactive(false);
    }
}

// Focus and selection are separate: a read-only control can hold the focus without becoming
// selected. The reports are uneven as well, since the start is held back but the stop is sent.
TEST_F(DragFixture, AReadOnlyControlWithTheFocusShowsNoHandlesButReportsItsDeselection)
{
    control->SetReadOnly(true);
    control->setFocus();
    EXPECT_TRUE(control->hasFocus());
    EXPECT_FALSE(control->Selected());
    EXPECT_FALSE(handlesShown(control));
    EXPECT_TRUE(view.reports.empty());

    // Selected all the same, it keeps the flag without handles.
    control->SetSelected(true);
    EXPECT_TRUE(control->Selected());
    EXPECT_FALSE(handlesShown(control));
    EXPECT_TRUE(view.reports.empty());

    // Losing the focus reports a deselection all the same.
    focusElsewhere();
    EXPECT_FALSE(control->Selected());
    EXPECT_EQ(view.reports, (std::vector<R>{{"stop", control}}));

    view.reports.clear();
    control->FocusLost(); // nothing was selected: still reported
    EXPECT_EQ(view.reports, (std::vector<R>{{"stop", control}}));
}

TEST_F(DragFixture, SwitchingAFocusedControlReadOnlyAndBack)
{
    control->setFocus();
    view.reports.clear();

    // Becoming read-only ends the selection although the focus stays where it is. Because the
    // control still has the focus, switching back selects it again and reports a new start.
    control->SetReadOnly(true);
    EXPECT_FALSE(handlesShown(control));
    EXPECT_FALSE(control->Selected());
    EXPECT_EQ(view.reports, (std::vector<R>{{"stop", control}}));

    view.reports.clear();
    control->SetReadOnly(false);
    EXPECT_TRUE(handlesShown(control));
    EXPECT_TRUE(control->Selected());
    EXPECT_EQ(view.reports, (std::vector<R>{{"start", control}}));

    // The same for a header or footer control.
    view.reports.clear();
    control->SetInactive(true);
    EXPECT_FALSE(handlesShown(control));
    EXPECT_EQ(view.reports, (std::vector<R>{{"stop", control}}));
}

TEST_F(DragFixture, AZoneOrTableShowsItsHandlesWithoutBeingTheViewsControl)
{
    auto* zone = new Unreported(page);
    zone->setGeometry(150, 30, 40, 40);
    // A child added to a window that is already shown stays hidden until show(), and a hidden
    // widget does not get the focus.
    zone->show();
    zone->setFocus();
    EXPECT_TRUE(handlesShown(zone));
    focusElsewhere();
    // The view still hears of both changes, but with a null control in place of the zone.
    EXPECT_EQ(view.reports, (std::vector<R>{{"start", nullptr}, {"stop", nullptr}}));
}

TEST_F(DragFixture, TheOutlineIsKeptOnlyWhileEditable)
{
    control->SetOutlined(true);
    ASSERT_NE(control->Borders().Side(0), nullptr);
    EXPECT_TRUE(control->Borders().Side(0)->isVisible());
    control->SetReadOnly(true);
    EXPECT_FALSE(control->Borders().Side(0)->isVisible());
    // The wish for an outline outlasts the read-only state, in which the sides are just hidden, so
    // it comes back without a new call.
    EXPECT_TRUE(control->Outlined());
    control->SetReadOnly(false);
    EXPECT_TRUE(control->Borders().Side(0)->isVisible());

    control->SetInactive(true);
    control->SetOutlined(true);
    // Asked for while the control is inactive, the outline does not reach the borders.
    EXPECT_FALSE(control->Borders().Outlined());
}

TEST_F(DragFixture, ThePageViewIsFoundThroughThePageOrTheHostControl)
{
    auto* inner = new TDragCustomControl(control);
    EXPECT_EQ(control->GetFrameSet(), &view);
    // The inner control's parent is no page, so the search goes on through the control that hosts
    // it.
    EXPECT_EQ(inner->GetFrameSet(), &view);

    // Not on a page: none, looked up again once there is one.
    FakePage loose;
    auto* stray = new TDragCustomControl(&loose);
    EXPECT_EQ(stray->GetFrameSet(), nullptr);
    FakeView later;
    loose.view = &later;
    // A search that found nothing is not remembered, so a view set afterwards is found by the next
    // call.
    EXPECT_EQ(stray->GetFrameSet(), &later);

    QWidget plain;
    auto* orphan = new TDragCustomControl(&plain);
    EXPECT_EQ(orphan->GetFrameSet(), nullptr);
}

TEST_F(DragFixture, AHostOfChildWindowsFollowsTheFocusEnteringAndLeavingIt)
{
    auto* host = new TDragCustomControl(page);
    // The host does not answer to its own focus events here; it counts as selected while one of
    // its children has the focus.
    host->SetReactsToFocus(false);
    host->setGeometry(150, 100, 100, 40);
    auto* edit = new QLineEdit(host);
    host->show();

    edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->Selected());
    EXPECT_EQ(view.reports, (std::vector<R>{{"start", host}}));

    // Moving inside the control changes nothing.
    auto* second = new QLineEdit(host);
    second->move(0, 20);
    second->show();
    second->setFocus();
    QCoreApplication::processEvents();
    // The focus went from one child to another without leaving the host, so there is neither a
    // stop nor a second start.
    EXPECT_EQ(view.reports.size(), 1u);

    focusElsewhere();
    EXPECT_FALSE(host->Selected());
    EXPECT_EQ(view.reports, (std::vector<R>{{"start", host}, {"stop", host}}));
}

TEST_F(DragFixture, HandlesFollowTheBoundsAndResizeTheControl)
{
    auto* sized = new Sized(page);
    sized->setGeometry(20, 100, 100, 50);
    sized->show();
    sized->setFocus();
    ASSERT_TRUE(handlesShown(sized));

    sized->SetBounds(30, 110, 80, 40);
    // TRect holds edges, not sizes: 30 + 80 gives the right edge 110 and 110 + 40 the bottom edge
    // 150.
    EXPECT_EQ(sized->Borders().GetRect(), (TRect{30, 110, 110, 150}));
    // The handle's corner lies 4 pixels before the control's corner at 110, 150 in both
    // directions.
    EXPECT_EQ(sized->Borders().Handle(3)->geometry().topLeft(), QPoint(106, 146));

    // Drag the bottom-right handle 10 pixels to the right.
    TDragBorder* h = sized->Borders().Handle(3);
    const QPointF at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, h->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(h, &press);
    // Positions are relative to the handle: from 3 to 13 is the drag of 10 pixels, with the height
    // unchanged.
    const QPointF to(13, 3);
    QMouseEvent move(QEvent::MouseMove, to, h->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, h->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(h, &release);

    // The width goes from 80 to 90, while the left and top edges and the height stay.
    EXPECT_EQ(sized->geometry(), QRect(30, 110, 90, 40));
    // One begin and one end enclose the drag, and the end already sees the final width.
    EXPECT_EQ(sized->calls, (std::vector<std::string>{"begin", "end:90"}));
    // The borders follow a resize by mouse as they do SetBounds: the right edge is now 30 + 90 =
    // 120.
    EXPECT_EQ(sized->Borders().GetRect(), (TRect{30, 110, 120, 150}));
}

} // namespace dragCustomControlTest
