/*
 * Checks the themed controls by painting them off screen and reading single pixels, along with the
 * colour mixing and toolbar rules behind them. The look rests on shared global colours: the first
 * page control to paint samples them from its own selected tab, and panels and buttons paint with
 * them. Tests that need known colours set these globals by hand before painting. The fixture
 * switches the look on and calls ResetXPColors around each of its tests, because the globals
 * outlive the widgets.
 */
#include "foundation/XPButton.h"
#include "foundation/XPColorExtra.h"
#include "foundation/XPTabs.h"
#include "foundation/uTB97ext.h"

#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace xPThemeTest {

namespace {

// Each test starts from the unsampled theme with the look on.
class XPTheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        XPLook = true;
        ResetXPColors();
    }
    // The tests without this fixture share the same globals, so the look is switched off and the
    // colours are reset after each test too.
    void TearDown() override
    {
        XPLook = false;
        ResetXPColors();
    }
};

// grab() renders the widget without showing a window and runs its paint code, including side
// effects such as the sampling of colours.
QImage paintOf(QWidget& w)
{
    return w.grab().toImage();
}

void enter(QWidget& w)
{
    // sendEvent delivers the event before it returns, so a local object is enough and hovering
    // does not depend on the real pointer.
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(XPColors, InterpolateColorWorksPerChannelInWholeNumbers)
{
    struct Case {
        QColor a, b;
        int step, steps;
        QColor expected;
    };
    // The change is cut to a whole number per channel and then added: 10 to 20 at 1/3 gives 10 + 3
    // = 13, and 200 to 100 gives 200 - 33 = 167.
    const Case cases[] = {
        {Qt::black, Qt::white, 50, 100, QColor(127, 127, 127)},
        {Qt::white, Qt::black, 50, 100, QColor(128, 128, 128)}, // the falling channel rounds towards c1
        {QColor(10, 200, 30), QColor(20, 100, 30), 1, 3, QColor(13, 167, 30)},
        {QColor(10, 200, 30), QColor(20, 100, 30), 3, 3, QColor(20, 100, 30)},
        {QColor(90, 90, 90), QColor(200, 10, 40), 0, 12, QColor(90, 90, 90)},
        {Qt::white, Qt::white, 5, 0, Qt::black}, // no steps: black
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpolateColor(c.a, c.b, c.step, c.steps), c.expected)
            << c.a.name().toStdString() << " " << c.b.name().toStdString() << " " << c.step << "/" << c.steps;
}

TEST(XPColors, GradientFillGivesEachRowItsStep)
{
    QImage img(4, 10, QImage::Format_RGB32);
    img.fill(Qt::green);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&img);
        GradientFill(p, QRect(1, 2, 2, 5), Qt::black, QColor(250, 250, 250));
        GradientFill(p, QRect(0, 0, 4, 0), Qt::red, Qt::red); // empty: nothing
    }
    // Row k gets step k of 5, so the last row stands at 4/5, which is 200, and the end colour 250
    // is not reached. The green checks after the loop lie just outside the rectangle, which covers
    // columns 1 to 2 and rows 2 to 6.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(QColor(img.pixel(1, 2 + k)), InterpolateColor(Qt::black, QColor(250, 250, 250), k, 5)) << k;
    EXPECT_EQ(QColor(img.pixel(0, 3)), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(1, 7)), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(1, 0)), QColor(Qt::green));
}

TEST_F(XPTheme, PanelBeforeAnyTabPaintsInButtonFace)
{
    TXPPanel panel;
    panel.resize(30, 20);
    const QImage img = paintOf(panel);
    EXPECT_EQ(QColor(img.pixel(15, 10)), SysBtnFace);
    EXPECT_EQ(QColor(img.pixel(0, 0)), SysBtnFace);
}

TEST_F(XPTheme, PanelOnATabSheetFadesBelowTheStrip)
{
    // With the colours set by hand, the expected pixels do not depend on how the platform style
    // draws a tab.
    XPColorsSampled = true;
    XPTabColor = QColor(200, 0, 0);
    XPPanelColor = QColor(0, 0, 200);
    TXPTabControl tabs;
    tabs.resize(200, 120);
    tabs.SetTabHeight(20);
    // Position decides the painting: this panel starts at y 20, right under the strip of height
    // 20, and fades. The second starts at 40 and stays flat, and the third touches the strip but
    // has its own colour.
    auto* atStrip = new TXPPanel(&tabs);
    atStrip->setGeometry(0, 20, 50, 30);
    auto* below = new TXPPanel(&tabs);
    below->setGeometry(60, 40, 50, 30);
    auto* plain = new TXPPanel(&tabs);
    plain->setGeometry(120, 20, 50, 30);
    plain->SetDefaultToXColor(false);
    plain->SetColor(Qt::yellow);

    const QImage fade = paintOf(*atStrip);
    // The fade takes 12 rows whatever the panel's height, and row 12 is the first in the plain
    // panel colour.
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(QColor(fade.pixel(10, row)), InterpolateColor(XPTabColor, XPPanelColor, row, 12)) << row;
    EXPECT_EQ(QColor(fade.pixel(10, 12)), XPPanelColor);
    EXPECT_EQ(QColor(fade.pixel(10, 29)), XPPanelColor);

    const QImage flat = paintOf(*below);
    EXPECT_EQ(QColor(flat.pixel(10, 0)), XPPanelColor);
    EXPECT_EQ(QColor(flat.pixel(10, 29)), XPPanelColor);

    EXPECT_EQ(QColor(paintOf(*plain).pixel(10, 0)), QColor(Qt::yellow));

    atStrip->SetTopGradientTrick(true);
    const QImage trick = paintOf(*atStrip);
    EXPECT_EQ(QColor(trick.pixel(10, 0)), XPTabColor);
    // With the trick on, the fade runs over the full height of 30 and ends in the button face
    // colour, so row 15 is halfway.
    EXPECT_EQ(QColor(trick.pixel(10, 15)), InterpolateColor(XPTabColor, SysBtnFace, 15, 30));
}

TEST_F(XPTheme, PanelRecoloursItsLabelsWhenInvalidated)
{
    XPPanelColor = QColor(1, 2, 3);
    TXPPanel panel;
    auto* label = new QLabel(&panel);
    auto* button = new QPushButton(&panel);
    // Read before Invalidate, since the default differs between styles; only the label may take
    // the panel's colour.
    const QColor buttonWindow = button->palette().color(QPalette::Window);
    panel.Invalidate();
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(button->palette().color(QPalette::Window), buttonWindow);
}

TEST_F(XPTheme, FirstPageControlToPaintSamplesItsSelectedTab)
{
    TXPPageControl pages;
    pages.resize(300, 200);
    pages.addTab(new QWidget, "uno");
    pages.addTab(new QWidget, "dos");
    // Selecting the second tab shows that the sampling follows the selection rather than the first
    // tab.
    pages.setCurrentIndex(1);
    paintOf(pages);

    ASSERT_TRUE(XPColorsSampled);
    // Rendering the tab again gives the reference for the two sampled points, both 5 pixels in
    // from its left edge: the bottom row for the tab colour, the top row for the highlight.
    const QImage tab = pages.Tabs()->RenderSelectedTab();
    const QRect r = pages.Tabs()->tabRect(1);
    EXPECT_EQ(XPTabColor, QColor(tab.pixel(r.left() + 5, r.bottom())));
    EXPECT_EQ(XPHighlightColor, QColor(tab.pixel(r.left() + 5, r.top())));
    EXPECT_EQ(XPPanelColor, InterpolateColor(XPTabColor, SysBtnFace, 50, 100));
    EXPECT_EQ(XPLight25, InterpolateColor(XPHighlightColor, XPPanelColor, 25, 100));
    EXPECT_EQ(XPLight75, InterpolateColor(XPHighlightColor, XPPanelColor, 75, 100));
    // The bottom of a QRect is the last row inside it, so one is added to get a height, measured
    // from the top of the page control.
    EXPECT_EQ(XPTabStripHeight, pages.Tabs()->mapTo(&pages, r.bottomLeft()).y() + 1);
}

TEST_F(XPTheme, TabControlInsideAPageControlNeverSamples)
{
    TXPPageControl pages;
    pages.resize(300, 200);
    auto* sheet = new QWidget;
    pages.addTab(sheet, "uno");
    // Because this control lies on a sheet of a page control, painting it must leave the globals
    // alone even though nothing has been sampled yet.
    auto* inner = new TXPTabControl(sheet);
    inner->resize(200, 100);
    inner->Tabs()->addTab("a");
    inner->Tabs()->addTab("b");
    const QColor before = XPPanelColor;
    paintOf(*inner);
    EXPECT_FALSE(XPColorsSampled);
    EXPECT_EQ(XPPanelColor, before);
}

TEST_F(XPTheme, SpeedButtonFrameShowsOnlyOnFlatButtonsUnderTheMouse)
{
    XPColorsSampled = true;
    XPHighlightColor = QColor(255, 0, 0);
    XPLight50 = QColor(0, 0, 255);
    TXPspeedButton flat;
    flat.resize(24, 24);
    flat.SetFlat(true);
    enter(flat);
    ASSERT_TRUE(flat.Hovered());
    QImage img = paintOf(flat);
    // The 24 pixel button has two rings: the outer one at 0 and 23 in XPLight50, the next at 1 and
    // 22 in the highlight colour. From pixel 2 inwards the fill is XPLight50 again.
    EXPECT_EQ(QColor(img.pixel(0, 0)), XPLight50);
    EXPECT_EQ(QColor(img.pixel(23, 23)), XPLight50);
    EXPECT_EQ(QColor(img.pixel(1, 1)), XPHighlightColor);
    EXPECT_EQ(QColor(img.pixel(22, 12)), XPHighlightColor);
    EXPECT_EQ(QColor(img.pixel(2, 2)), XPLight50);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&flat, &leave);
    EXPECT_FALSE(flat.Hovered());
    EXPECT_NE(QColor(paintOf(flat).pixel(0, 0)), XPLight50);

    TXPspeedButton raised;
    raised.resize(24, 24);
    // The same event has no effect here because the button is not flat.
    enter(raised);
    EXPECT_FALSE(raised.Hovered());
    EXPECT_NE(QColor(paintOf(raised).pixel(1, 1)), XPHighlightColor);
}

TEST(KoToolBar97, VisibleModeAndDisabledDecideShowingAndEnabling)
{
    struct Case {
        TVisibleMode mode;
        bool disabled;
        bool shown, enabled;
    };
    // In auto mode, disabling hides the bar but leaves it enabled. In the other two modes the
    // visibility is fixed and disabling acts on the enabled state.
    const Case cases[] = {
        {vmAuto, true, false, true},          {vmAuto, false, true, true},
        {vmEverVisible, true, true, false},   {vmEverVisible, false, true, true},
        {vmEverInvisible, true, false, false}, {vmEverInvisible, false, false, true},
    };
    for (const Case& c : cases) {
        QWidget form;
        auto* bar = new TKoToolBar97(&form);
        bar->SetVisibleMode(c.mode);
        bar->SetDisabled(c.disabled);
        // isHidden is asked because the form is never shown, so isVisible would be false for every
        // bar.
        EXPECT_EQ(!bar->isHidden(), c.shown) << c.mode << c.disabled;
        EXPECT_EQ(bar->isEnabled(), c.enabled) << c.mode << c.disabled;
    }
    // Switching an auto toolbar that is disabled to ever-visible shows it disabled.
    QWidget form;
    auto* bar = new TKoToolBar97(&form);
    bar->SetDisabled(true);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(bar->isEnabled());
    bar->SetVisibleMode(vmEverVisible);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(bar->isEnabled());
}

TEST_F(XPTheme, OwnTabDrawingFillsTheHotTabWithAGradient)
{
    TXPTabControl tabs;
    tabs.resize(300, 100);
    tabs.Tabs()->addTab("uno");
    tabs.Tabs()->addTab("dos");
    tabs.Tabs()->SetUseMSDrawing(false);
    SysBtnHighlight = QColor(250, 0, 0);
    SysBtnFace = QColor(0, 0, 250);
    tabs.Tabs()->grab(); // lays the tabs out
    const QRect hot = tabs.Tabs()->tabRect(1);
    // The move carries no pressed button, so it makes the second tab hot without selecting it.
    QMouseEvent move(QEvent::MouseMove, QPointF(hot.center()), QPointF(hot.center()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tabs.Tabs(), &move);
    ASSERT_EQ(tabs.Tabs()->HotTrackTab(), 1);
    const QImage img = tabs.Tabs()->grab().toImage();
    // The top row of the gradient has its start colour, so one pixel there is enough to recognise
    // the hot fill.
    EXPECT_EQ(QColor(img.pixel(hot.left() + 2, hot.top())), SysBtnHighlight);
    const QRect selected = tabs.Tabs()->tabRect(0);
    EXPECT_NE(QColor(img.pixel(selected.left() + 2, selected.top())), SysBtnHighlight);
    EXPECT_FALSE(XPColorsSampled); // the own drawing samples nothing
}

} // namespace xPThemeTest
