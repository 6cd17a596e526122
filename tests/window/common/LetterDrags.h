#pragma once
// Selections dragged with the display's pointer along a line of text, the
// button pressed on the left or on the right half of a letter, in the
// authoring and in the reading program, at whatever scale the program
// runs: the selection starts where a click on that screen pixel puts the
// caret, before the letter pressed, and Ctrl+C copies the text from that
// letter to the one the button is let go on.
#include "HandlePointers.h"
#include "WordClicks.h"

#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace letterDrags {

// The line the drags run along.
inline const std::string kLine =
    "Todo lo que ve aqui se puede cambiar. Escriba, borre, pruebe: el libro esta para practicar.";

struct TLetterDrag {
    const char* what;
    const char* pressed; // the letter pressed is the first of this text on the line
    bool rightHalf;      // pressed on the right half of the letter, else the left one
    const char* reached; // let go on the left half of the first letter of this text
    const char* copied;  // what Ctrl+C copies then
};

inline const std::vector<TLetterDrag>& Drags()
{
    static const std::vector<TLetterDrag> drags{
        {"the left half of the E of Escriba, rightwards", "Escriba", false, ", pruebe", "Escriba, borre"},
        {"the right half of the E of Escriba, rightwards", "Escriba", true, ", pruebe", "Escriba, borre"},
        {"the right half of the p of pruebe, rightwards", "pruebe", true, ": el", "pruebe"},
        {"the right half of the b of borre, leftwards", "borre", true, "Escriba", "Escriba, "},
        {"the left half of the c of cambiar, leftwards", "cambiar", false, "puede", "puede "},
    };
    return drags;
}

// The screen pixel (the server's) that shows the point `across` of the
// way over the letter at the character place, halfway down its line.
inline QPoint LetterPixel(TNXHbox* box, TNXHcharPos at, qreal across)
{
    const TNXHtextPos letter = box->Navigator().Resolve(at);
    const TNXHtextPos next = box->Navigator().Resolve(TNXHcharPos{at.paragraph, at.character + 1});
    const qreal x = letter.x + across * (next.x - letter.x);
    const QPointF global = box->mapToGlobal(QPointF(x, letter.y + letter.lineHeight / 2.0)) * box->devicePixelRatioF();
    return QPoint(static_cast<int>(std::floor(global.x())), static_cast<int>(std::floor(global.y())));
}

// The plain text the clipboard holds.
inline QString Copied()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->text() : QString();
}

// Drags along the line of the box for each case: pressed on the letter's
// half, moved in steps to the letter reached, let go; Ctrl+C, and the
// clipboard is read. `box` gives the box that shows the line.
template <class Box>
void CheckDrags(Box box)
{
    for (const TLetterDrag& drag : Drags()) {
        SCOPED_TRACE(drag.what);
        TNXHbox* shown = box();
        ASSERT_NE(shown, nullptr) << "no page shown";
        const TNXHcharPos line = tometest::FindWord(shown, kLine);
        ASSERT_GE(line.paragraph, 0) << "the page does not show the line";
        auto place = [&](const char* text) {
            return TNXHcharPos{line.paragraph, static_cast<int>(kLine.find(text))};
        };
        const TNXHcharPos pressed = place(drag.pressed);
        const int width = shown->Navigator().Resolve({pressed.paragraph, pressed.character + 1}).x
                          - shown->Navigator().Resolve(pressed).x;
        ASSERT_GE(width, 5) << "the letter is too narrow to have halves on every screen";
        const QPoint from = LetterPixel(shown, pressed, drag.rightHalf ? 0.75 : 0.25);
        const QPoint to = LetterPixel(shown, place(drag.reached), 0.25);

        // The selection of the case before is ended by a click at the end
        // of the line, long enough before the press not to make it a
        // double click.
        handlePointers::TMotionWatch watch(shown->devicePixelRatioF());
        const int last = static_cast<int>(kLine.size()) - 1;
        ASSERT_TRUE(watch.MoveTo(LetterPixel(shown, {line.paragraph, last}, 0.25)));
        ASSERT_TRUE(tometest::xdotool({"click", "1"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !shown->Selection().hasSelection; }, 10000))
            << "a click did not end the selection";
        QTest::qWait(QApplication::doubleClickInterval() + 100);

        {
            handlePointers::THeld button;
            ASSERT_TRUE(watch.MoveTo(from)) << "the program never saw the pointer on the letter pressed";
            ASSERT_TRUE(button.Press());
            for (int step = 1; step <= 4; ++step) {
                const QPoint at = from + (to - from) * step / 4;
                ASSERT_TRUE(watch.MoveTo(QPoint(at.x(), from.y())))
                    << "the program never saw the pointer at step " << step << " but at " << watch.Last();
            }
            ASSERT_TRUE(button.Release());
        }
        ASSERT_EQ(box(), shown) << "the page was shown anew";
        ASSERT_TRUE(tometest::waitUntil([] { return QWidget::mouseGrabber() == nullptr; }, 10000))
            << "the mouse is still held";
        ASSERT_TRUE(tometest::waitUntil([&] { return shown->Selection().hasSelection; }, 10000))
            << "the drag selected nothing";

        QApplication::clipboard()->clear();
        ASSERT_TRUE(tometest::xdotool({"key", "ctrl+c"}));
        const QString wanted = QString::fromLatin1(drag.copied);
        EXPECT_TRUE(tometest::waitUntil([&] { return Copied() == wanted; }, 10000))
            << "Ctrl+C copied \"" << Copied().toStdString() << "\" instead of \"" << drag.copied
            << "\" (pressed on screen pixel " << handlePointers::Pixel(from) << ", let go on "
            << handlePointers::Pixel(to) << "); the page holds a selection from "
            << shown->GetSelStart().character << " to " << shown->GetSelEnd().character << ", the keyboard is at "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no widget");
    }
}

} // namespace letterDrags
