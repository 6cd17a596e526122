#pragma once
// Finding a word of a text box on the screen and clicking it as a user
// does: a point inside the word, and a double click that selects it.
#include "WindowTest.h"

#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace tometest {

// The paragraph and character where the word first stands in the box;
// {-1, -1} where it does not.
inline TNXHcharPos FindWord(TNXHbox* box, const std::string& word)
{
    for (int p = 0; box && p < box->Model().ParagraphCount(); ++p) {
        const size_t at = box->Model().Paragraph(p).text.find(word);
        if (at != std::string::npos)
            return TNXHcharPos{p, static_cast<int>(at)};
    }
    return TNXHcharPos{-1, -1};
}

// A point of the box inside the word that starts at `at` (by its third
// character); the box must show it.
inline QPoint PointInWord(TNXHbox* box, TNXHcharPos at)
{
    const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{at.paragraph, at.character + 2});
    return QPoint(p.x + 1, p.y + 3);
}

// A point of the box inside the word's first place; (-1, -1) where the
// box does not hold the word.
inline QPoint PointOfWord(TNXHbox* box, const std::string& word)
{
    const TNXHcharPos at = FindWord(box, word);
    return at.paragraph < 0 ? QPoint(-1, -1) : PointInWord(box, at);
}

// A double click at the point of the box, as the window system gives it:
// press, release, press, the double-click event, release.
inline void DoubleClickAt(QWidget* box, QPoint point)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, point);
    QTest::mousePress(box, Qt::LeftButton, {}, point);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(point), QPointF(box->mapToGlobal(point)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &twice);
    QTest::mouseRelease(box, Qt::LeftButton, {}, point);
}

// Double-clicks the word's first place in the box and waits until the
// box has a selection.
inline void DoubleClickWord(TNXHbox* box, const std::string& word)
{
    ASSERT_NE(box, nullptr);
    const QPoint point = PointOfWord(box, word);
    ASSERT_GE(point.x(), 0) << word << " is not in the box";
    DoubleClickAt(box, point);
    ASSERT_TRUE(waitUntil([&] { return box->Selection().hasSelection; })) << "the double click selected nothing";
}

} // namespace tometest
