/*
 * Checks the hint window in two ways: called directly to paint, measure and convert texts, and
 * driven by tool tip and leave events sent to plain widgets. A hint with a bar is split, its short
 * part going to the window and its long part to the parent as a status tip. The character set and
 * the installed window outlive a single test, so what one test sets is still there for the next.
 */
#include "foundation/uNXHbox_hint.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QStatusTipEvent>

#include <vector>
#include <gtest/gtest.h>
#include <QApplication>

namespace hintWindowTest {

namespace {

// The hint window as it paints a text, in a fixed size.
QImage paintedHint(const QString& text)
{
    // Both images of a comparison get the same rectangle, so they can differ only in what is
    // painted, not in size.
    uNXHbox::TKoHintWindow w;
    w.ActivateHint(QRect(0, 0, 160, 40), text);
    QImage img = w.grab().toImage();
    w.ReleaseHint();
    return img;
}

void askToolTip(QWidget* w)
{
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(HintWindow, ShowsAmpersandsAndMarkupAsTheyAre)
{
    // With accelerator prefixes "a&&b" and "a&b" would look the same.
    EXPECT_NE(paintedHint("a&&b"), paintedHint("a&b"));
    EXPECT_NE(paintedHint("<b>x</b>"), paintedHint("x"));
}

TEST(HintWindow, LongHintsWrapAtWordBoundaries)
{
    uNXHbox::TKoHintWindow w;
    const QFontMetrics fm(w.font());
    const QString text = "uno dos tres cuatro cinco seis siete ocho nueve diez";
    const QRect one = w.CalcHintRect(10000, text);
    // The width holds "cuatro cinco " and no more, so the ten words must take at least four lines,
    // and the result may be at most six pixels wider than that.
    const QRect narrow = w.CalcHintRect(fm.horizontalAdvance("cuatro cinco "), text);
    EXPECT_EQ(one.height(), fm.height() + 2);
    EXPECT_GE(narrow.height(), 4 * fm.height());
    EXPECT_LE(narrow.width(), fm.horizontalAdvance("cuatro cinco ") + 6);
}

TEST(HintWindow, BookTextIsReadInTheHintCharacterSet)
{
    struct Case {
        uint8_t charSet;
        std::string bytes;
        QString text;
    };
    const Case cases[] = {
        {1, "\xE1\x80", QString::fromUtf8("\xC3\xA1\xE2\x82\xAC")},   // default set: 1252
        {204, "\xC0\xE1", QString::fromUtf8("\xD0\x90\xD0\xB1")},     // Cyrillic
        {238, "\xB9\xE6", QString::fromUtf8("\xC4\x85\xC4\x87")},     // Eastern Europe
        {161, "\xE1", QString::fromUtf8("\xCE\xB1")},                 // Greek
    };
    for (const Case& c : cases) {
        SetHintCharSet(c.charSet);
        EXPECT_EQ(HintTextFromBook(c.bytes), c.text) << int(c.charSet);
    }
    // The set is kept between calls, so it goes back to 1, the default, for the tests that follow.
    SetHintCharSet(1);
}

TEST(HintWindow, EveryToolTipGoesThroughTheApplicationHintWindow)
{
    InstallApplicationHintWindow();
    InstallApplicationHintWindow(); // twice is harmless
    QWidget owner;
    owner.setToolTip("Guardar & <i>cerrar</i>");
    askToolTip(&owner);
    uNXHbox::TKoHintWindow* hint = ApplicationHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    // The text has no bar, so the caption is the whole of it, ampersand and tags included.
    EXPECT_EQ(hint->Caption(), owner.toolTip());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&owner, &leave);
    EXPECT_FALSE(hint->isVisible());

    QWidget silent;
    askToolTip(&silent);
    EXPECT_FALSE(hint->isVisible());
}

namespace {
// Keeps the status tips that reach it, as the main window does.
class TStatusCatcher : public QWidget {
public:
    std::vector<QString> tips;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::StatusTip) {
            tips.push_back(static_cast<QStatusTipEvent*>(e)->tip());
            return true;
        }
        return QWidget::event(e);
    }
};
} // namespace

TEST(HintWindow, AHintWithABarShowsItsShortPartAndSendsTheLongOne)
{
    // The first bar is the one that splits: "uno|dos|tres" gives "uno" and "dos|tres". Without a
    // bar both parts are the whole text, and a bar at the start leaves the short part empty.
    struct Case {
        QString hint, shortPart, longPart;
    } cases[] = {
        {QString::fromUtf8("Ir a la p\xC3\xA1gina|Salta a la p\xC3\xA1gina 3"), QString::fromUtf8("Ir a la p\xC3\xA1gina"),
         QString::fromUtf8("Salta a la p\xC3\xA1gina 3")},
        {"solo", "solo", "solo"},
        {"|largo", "", "largo"},
        {"uno|dos|tres", "uno", "dos|tres"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortHint(c.hint), c.shortPart) << c.hint.toStdString();
        EXPECT_EQ(LongHint(c.hint), c.longPart) << c.hint.toStdString();
    }

    InstallApplicationHintWindow();
    TStatusCatcher window;
    auto* link = new QWidget(&window);
    link->setToolTip(cases[0].hint);
    askToolTip(link);
    uNXHbox::TKoHintWindow* hint = ApplicationHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Caption(), cases[0].shortPart);
    ASSERT_EQ(window.tips.size(), 1u);
    EXPECT_EQ(window.tips[0], cases[0].longPart);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    ASSERT_EQ(window.tips.size(), 2u);
    EXPECT_TRUE(window.tips[1].isEmpty()) << "the status line is given back";
}

} // namespace hintWindowTest
