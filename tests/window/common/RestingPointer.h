#pragma once
// The pointer a user sees where it comes to rest while something else had
// it: moved over the page while a modal box or a pop-up menu was up, then
// left still as the box or the menu closes with Escape; let go after a
// drag where what it held no longer is. The X server must show the
// pointer of what lies under it at once, not the one shown before, which
// a further move of the pointer would mend.
#include "PointerShapes.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

namespace restingPointer {

using pointerShapes::TPointerCatalogue;

// What lies under the pointer (at `global`) in the box's text, by the
// box's own hit test alone: "link", "text" or "nothing".
inline std::string UnderPointerInText(TNXHbox* box, const QPoint& global = QCursor::pos())
{
    const QPoint at = box->mapFromGlobal(global);
    const TNXHtextPos place = box->Navigator().HitTest(kHitAll, at.x(), at.y());
    if (place.paragraph < 0 || !TTextNavigator::IsPointOnPosition(at.x(), at.y(), place))
        return "nothing";
    return box->Navigator().GetLinkIdAt(place) == -1 ? "text" : "link";
}

// What lies under the pointer in the box, by the box's own hit test: "link",
// "text" or "nothing"; "another widget" when something else is there.
inline std::string UnderPointer(TNXHbox* box)
{
    const QPoint global = QCursor::pos();
    if (QWidget* there = QApplication::widgetAt(global); there != box)
        return std::string("another widget (") + (there ? there->metaObject()->className() : "none") + ")";
    return UnderPointerInText(box, global);
}

// Moves the real pointer onto the widget's point and waits until the
// server has it there; the program may hear nothing of it (a modal box
// blocks the window, a pop-up menu holds the pointer).
inline bool MovePointerOnto(QWidget* widget, const QPoint& local)
{
    return tometest::warpPointer(pointerShapes::ScreenPixel(widget, local));
}

// The screen's point (the program's pixels) of the widget's point.
inline QPoint GlobalOf(QWidget* widget, const QPoint& local) { return widget->mapToGlobal(local); }

// Once the pointer came to rest on the box's text, where it is `kind`
// ("text" or "link"), the server shows `wanted` without a further move.
inline void ExpectRestingPointer(const TPointerCatalogue& known, TNXHbox* box, const std::string& kind,
                                 const std::string& wanted, const char* after)
{
    std::string seen;
    ASSERT_EQ(UnderPointer(box), kind) << "the pointer does not rest where it should " << after;
    EXPECT_TRUE(known.Shows(wanted, seen))
        << after << ", over the " << kind << " the pointer still is " << seen << ", not " << wanted;
}

// A place of the box's first paragraph and the pointer it shows.
struct TTextPlace {
    int character;
    std::string kind; // "text" or "link"
    std::string pointer;
};

// A right click on the box's first paragraph at `from` opens a pop-up
// menu; the pointer is moved onto `rest`, away from the menu, and Escape
// closes the menu.
inline void CloseMenuElsewhere(const TPointerCatalogue& known, TNXHbox* box, const TTextPlace& from,
                               const TTextPlace& rest)
{
    std::string seen;
    ASSERT_TRUE(pointerShapes::PointAt(box, pointerShapes::TextPoint(box, from.character)));
    ASSERT_TRUE(known.Shows(from.pointer, seen)) << "over the " << from.kind << " the pointer is " << seen;
    ASSERT_TRUE(tometest::xdotool({"click", "3"}));
    QWidget* menu = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] {
        menu = QApplication::activePopupWidget();
        return menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed();
    })) << "the right click opened no menu; the pointer rests on " << UnderPointer(box)
        << (box->isVisible() ? "" : " of a page gone");
    const QPoint to = pointerShapes::TextPoint(box, rest.character);
    ASSERT_FALSE(menu->frameGeometry().contains(GlobalOf(box, to))) << "the menu covers the place to rest on";
    ASSERT_TRUE(MovePointerOnto(box, to));
    ASSERT_TRUE(tometest::xdotool({"key", "Escape"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !QApplication::activePopupWidget(); }))
        << "Escape did not close the menu";
    ExpectRestingPointer(known, box, rest.kind, rest.pointer, "after the menu closed");
}

// The answer to a modal box opened while the pointer rests on the box's
// linked word: the pointer is moved onto the plain text at `plainChar`
// of the window below, away from the box, and Escape closes the box. What
// went wrong is told in `trouble`.
inline void MoveAwayAndEscape(QWidget* dialog, TNXHbox* box, int plainChar, std::string& trouble)
{
    const QPoint text = pointerShapes::TextPoint(box, plainChar);
    if (dialog->frameGeometry().contains(GlobalOf(box, text))) {
        // Put aside, in the screen's far corner.
        const QRect screen = dialog->screen()->availableGeometry();
        dialog->move(screen.right() - dialog->frameGeometry().width(), screen.bottom() - dialog->frameGeometry().height());
        tometest::waitUntil([&] { return !dialog->frameGeometry().contains(GlobalOf(box, text)); }, 10000);
    }
    if (dialog->frameGeometry().contains(GlobalOf(box, text)))
        trouble = "the box covers the plain text";
    else if (!MovePointerOnto(box, text))
        trouble = "the pointer could not be moved";
    if (!tometest::xdotool({"key", "Escape"}))
        trouble += " no Escape";
    if (!tometest::waitUntil([&] { return !dialog->isVisible(); }))
        trouble += " Escape did not close the box";
}

} // namespace restingPointer
