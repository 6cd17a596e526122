/*
 * Drives the spin edit and its button pair through key, mouse and focus events and checks the
 * text, the value and the callbacks that result. Steps from arrow keys and from button clicks end
 * in the same value, which is held within the range. Enter is followed beyond the control to a
 * parent that counts it. Layout tests show the widget before resizing it, because Qt holds back
 * resize events for hidden widgets.
 */
#include "foundation/KoSpin.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace koSpinTest {

namespace {

// Counts the Enter presses that reach a widget.
class EnterCounter : public QWidget {
public:
    int enters = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // The key is not handed to the base class, so it ends here. Key_Enter, the keypad key, is
        // not counted.
        if (e->key() == Qt::Key_Return)
            ++enters;
    }
};

void leave(QWidget* w)
{
    // Sent directly, so the handler runs even though the widget was never shown and never had the
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

} // namespace

TEST(KoSpinEdit, ValueReadsTextAndWritesWithinRange)
{
    struct Case {
        int minValue, maxValue;
        QString text;      // text set directly
        int read;          // Value() of that text
        int write, stored; // SetValue(write) leaves stored
    };
    const Case cases[] = {
        {0, 0, "12345", 12345, -99999, -99999}, // no range: anything goes
        {0, 0, "abc", 0, 7, 7},                 // no number reads as MinValue
        {5, 9, "x", 5, 20, 9},
        {5, 9, " 7 ", 7, -3, 5},
        {1, 10, "+4", 4, 10, 10},
    };
    // Equal limits of 0 mean no range, so -99999 is stored as it is. With 5 to 9, the text "x"
    // reads as 5, and writing 20 stores 9. Blanks around a number and a leading plus are accepted.
    for (const Case& c : cases) {
        TKoSpinEdit e;
        e.SetMinValue(c.minValue);
        e.SetMaxValue(c.maxValue);
        e.setText(c.text);
        EXPECT_EQ(e.Value(), c.read) << c.text.toStdString();
        e.SetValue(c.write);
        EXPECT_EQ(e.Value(), c.stored) << c.write;
        EXPECT_EQ(e.text(), QString::number(c.stored));
    }
}

TEST(KoSpinEdit, StartsAtZeroWithStepOne)
{
    TKoSpinEdit e;
    EXPECT_EQ(e.text(), "0");
    EXPECT_EQ(e.Increment(), 1);
    EXPECT_TRUE(e.EditorEnabled());
    EXPECT_TRUE(e.AutoSelect());
    EXPECT_EQ(e.Button()->FocusControl(), &e);
}

TEST(KoSpinEdit, TypingRefusesAnythingButSignsAndDigits)
{
    TKoSpinEdit e;
    // The field starts with "0", which would otherwise stand before the typed text. Letters are
    // dropped one by one, while a sign passes even between digits.
    e.clear();
    QTest::keyClicks(&e, "1a2b-x3");
    EXPECT_EQ(e.text(), "12-3");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "12-");
}

TEST(KoSpinEdit, EditorDisabledLeavesOnlyButtonsAndArrows)
{
    TKoSpinEdit e;
    e.SetEditorEnabled(false);
    e.setText("4");
    // The cursor stands behind the 4, so a Backspace that got through would delete it.
    e.setCursorPosition(1);
    QTest::keyClicks(&e, "59");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "4");

    QApplication::clipboard()->setText("77");
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), "4");

    // Stepping still works with the editor disabled: 4 goes up to 5, then two clicks bring it down
    // to 3.
    QTest::keyClick(&e, Qt::Key_Up);
    EXPECT_EQ(e.Value(), 5);
    QTest::mouseClick(e.Button()->DownButton(), Qt::LeftButton);
    QTest::mouseClick(e.Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(e.Value(), 3);
}

TEST(KoSpinEdit, PasteWorksWhileEditable)
{
    TKoSpinEdit e;
    e.clear();
    // The clipboard is shared beyond this test, so the text is set right before the paste.
    QApplication::clipboard()->setText("77");
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), "77");
}

TEST(KoSpinEdit, StepsStopAtTheLimitsAndAlwaysReport)
{
    TKoSpinEdit e;
    e.SetMinValue(1);
    e.SetMaxValue(10);
    e.SetValue(10);
    int clicks = 0;
    e.OnBtnClick = [&](TKoSpinEdit*) { ++clicks; };

    QTest::keyClick(&e, Qt::Key_Up);
    EXPECT_EQ(e.Value(), 10);
    EXPECT_EQ(clicks, 1);

    // The steps run 10, 6, 2 and then 1, since -2 is below the minimum. With the click at the
    // upper limit that makes 4 reports.
    e.SetIncrement(4);
    QTest::keyClick(&e, Qt::Key_Down);
    QTest::keyClick(&e, Qt::Key_Down);
    QTest::keyClick(&e, Qt::Key_Down);
    EXPECT_EQ(e.Value(), 1);
    EXPECT_EQ(clicks, 4);

    // A read-only field keeps its value, yet the click is still reported.
    e.SetReadOnly(true);
    QTest::mouseClick(e.Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(e.Value(), 1);
    EXPECT_EQ(clicks, 5);
}

TEST(KoSpinEdit, EnterReportsOnceAndGoesOnToTheParent)
{
    EnterCounter parent;
    auto* e = new TKoSpinEdit(&parent);
    int returns = 0;
    e->OnReturn = [&](TKoSpinEdit*) { ++returns; };
    e->setText("3");
    QTest::keyClick(e, Qt::Key_Return);
    // Delivers any key event that was posted rather than sent, so that a late or doubled Enter
    // would show in the counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(parent.enters, 1);
    EXPECT_EQ(e->text(), "3");
}

TEST(KoSpinEdit, LeavingTheFieldLimitsATypedValue)
{
    TKoSpinEdit e;
    e.SetMinValue(0);
    e.SetMaxValue(10);
    e.setText("50");
    // setText may leave a value outside the range; losing the focus brings 50 down to 10.
    leave(&e);
    EXPECT_EQ(e.text(), "10");
    e.setText("-0");
    leave(&e);
    EXPECT_EQ(e.text(), "-0"); // a value inside the range is left as typed
}

TEST(KoSpinEdit, KeepsTheHeightItsFontNeeds)
{
    TKoSpinEdit e;
    e.show();
    e.resize(80, 5);
    EXPECT_EQ(e.height(), e.MinHeight());
    e.resize(80, 40);
    EXPECT_EQ(e.height(), 40);
    // The button pair is 15 wide and keeps 2 px from the edges: it starts at 63 and is 40 - 4 = 36
    // high.
    EXPECT_EQ(e.Button()->geometry(), QRect(80 - 15 - 2, 2, 15, 36));
}

TEST(KoSpinButton, SplitsItsHeightBetweenTheButtons)
{
    struct Case {
        int h;
        QRect up, down;
    };
    // The buttons share one row, so their heights add up to h + 1. The upper one takes (h + 1) / 2
    // rounded down: for 24 that is 12, and the lower one starts at row 11 with 13 rows.
    const Case cases[] = {
        {25, QRect(0, 0, 20, 13), QRect(0, 12, 20, 13)},
        {24, QRect(0, 0, 20, 12), QRect(0, 11, 20, 13)},
        {17, QRect(0, 0, 20, 9), QRect(0, 8, 20, 9)},
    };
    for (const Case& c : cases) {
        TKoSpinButton b;
        b.show();
        b.resize(20, c.h);
        EXPECT_EQ(b.UpButton()->geometry(), c.up) << c.h;
        EXPECT_EQ(b.DownButton()->geometry(), c.down) << c.h;
    }
    TKoSpinButton narrow;
    narrow.show();
    // A width below 15 is raised to 15.
    narrow.resize(6, 20);
    EXPECT_EQ(narrow.width(), 15);
}

TEST(KoSpinButton, KeysClickTheButtonsAndEnterGoesToTheForm)
{
    EnterCounter form;
    auto* b = new TKoSpinButton(&form);
    int ups = 0, downs = 0;
    b->OnUpClick = [&](TKoSpinButton*) { ++ups; };
    b->OnDownClick = [&](TKoSpinButton*) { ++downs; };
    // Down clicks its button and makes it the focused one, so Space clicks it again: two downs in
    // all. Return clicks neither button and goes to the form.
    QTest::keyClick(b, Qt::Key_Down);
    EXPECT_EQ(b->FocusedButton(), b->DownButton());
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Up);
    QTest::keyClick(b, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(form.enters, 1);
}

TEST(KoSpinButton, NullGlyphGivesTheBuiltInTriangle)
{
    TKoSpinButton b;
    QPixmap other(4, 4);
    b.SetUpGlyph(other);
    EXPECT_EQ(b.UpGlyph().size(), QSize(4, 4));
    // A null pixmap does not clear the glyph but brings back the built-in one in place of the 4 by
    // 4 picture.
    b.SetUpGlyph(QPixmap());
    const QImage up = b.UpGlyph().toImage();
    ASSERT_EQ(up.size(), QSize(9, 3));
    // Rows of 1, 3 and 5 pixels from the top, centred.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(qAlpha(up.pixel(x, y)) != 0, std::abs(x - 4) <= y) << x << "," << y;
    // The lower triangle points the other way: row 0 reaches out to x = 2, while row 2 has its
    // centre set and x = 2 empty.
    const QImage down = b.DownGlyph().toImage();
    EXPECT_NE(qAlpha(down.pixel(4, 2)), 0);
    EXPECT_EQ(qAlpha(down.pixel(2, 2)), 0);
    EXPECT_NE(qAlpha(down.pixel(2, 0)), 0);
}

} // namespace koSpinTest
