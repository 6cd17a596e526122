#pragma once
// Whether an anchor of a page is where the user sees it: its icon is shown
// and lies inside every widget around it, up to the window, the page's
// scroll bars left out. Read from the widgets alone.
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_icons.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace anchorinview {

inline bool IsAnchor(const TNXHoggetto* o, int number)
{
    return o && o->Type() == 11 && o->Subtype() == 14 && o->Rec().Get(RecMarker::Reference) == number;
}

// The icons of the anchor of that number in the view.
inline QList<TMyyBelPanel*> AnchorIcons(QWidget* view, int number)
{
    QList<TMyyBelPanel*> found;
    for (TMyyBelPanel* panel : view->findChildren<TMyyBelPanel*>())
        if (IsAnchor(panel->Object(), number))
            found.push_back(panel);
    return found;
}

// The part of a widget that shows its children: a page surface without its
// scroll bars.
inline QRect ShowingArea(QWidget* w)
{
    if (auto* page = dynamic_cast<TNXHpage*>(w))
        return QRect(0, 0, page->ClientWidth(), page->ClientHeight());
    return w->rect();
}

// Whether the icon lies inside every widget around it.
inline bool InView(QWidget* icon)
{
    if (!icon || !icon->isVisible() || icon->width() <= 0 || icon->height() <= 0)
        return false;
    for (QWidget* w = icon->parentWidget(); w; w = w->parentWidget()) {
        const QRect r(icon->mapTo(w, QPoint(0, 0)), icon->size());
        if (!ShowingArea(w).contains(r))
            return false;
        if (w->isWindow())
            break;
    }
    return true;
}

// One of the view's anchor icons of that number is in view.
inline bool AnchorInView(QWidget* view, int number)
{
    for (TMyyBelPanel* panel : AnchorIcons(view, number))
        if (InView(panel))
            return true;
    return false;
}

// Where the anchor's icons are, for a failure's message.
inline std::string DescribeAnchor(QWidget* view, int number)
{
    std::ostringstream out;
    const QList<TMyyBelPanel*> icons = AnchorIcons(view, number);
    if (icons.isEmpty())
        out << "no icon of anchor " << number << " in the view";
    for (TMyyBelPanel* panel : icons) {
        out << "anchor " << number << (panel->isVisible() ? " shown" : " hidden") << " at ";
        for (QWidget* w = panel; w && !w->isWindow(); w = w->parentWidget()) {
            out << w->metaObject()->className() << "(" << w->x() << "," << w->y() << " " << w->width() << "x"
                << w->height() << ")";
            if (auto* page = dynamic_cast<TNXHpage*>(w))
                out << "[scrolled " << page->VertPosition() << ", client " << page->ClientHeight() << "]";
            out << " in ";
        }
        out << "the window; ";
    }
    return out.str();
}

// The visible text box of the view whose paragraph holds the word, and the
// point of the word's second letter in it; nil when none.
inline TNXHbox* BoxWithWord(QWidget* view, const std::string& word, QPoint& at)
{
    QList<TNXHbox*> boxes = view->findChildren<TNXHbox*>();
    if (auto* self = qobject_cast<TNXHbox*>(view))
        boxes.push_front(self);
    for (TNXHbox* box : boxes) {
        if (!box->isVisible())
            continue;
        for (int p = 0; p < box->Model().ParagraphCount(); ++p) {
            const size_t i = box->Model().Paragraph(p).text.find(word);
            if (i == std::string::npos)
                continue;
            const TNXHtextPos pos = box->Navigator().Resolve(TNXHcharPos{p, static_cast<int>(i) + 2});
            at = QPoint(pos.x + 1, pos.y + pos.lineHeight / 2);
            return box;
        }
    }
    return nullptr;
}

// Whether a caret of the view still brings itself back into view at its
// next blinks, as it does for a while after a jump to an anchor.
inline bool CaretKeepsItselfInView(QWidget* view)
{
    QList<TNXHbox*> boxes = view->findChildren<TNXHbox*>();
    if (auto* self = qobject_cast<TNXHbox*>(view))
        boxes.push_front(self);
    for (TNXHbox* box : boxes)
        if (box->Caret().KeepInViewTicks() > 0)
            return true;
    return false;
}

// Waits until a page of the view shows the word and gives its box and
// point (BoxWithWord); with `toTop`, every page of the view is scrolled to
// its top first, once no caret would scroll it back. Nil when no page
// shows it.
inline TNXHbox* WordToClick(QWidget* view, const std::string& word, bool toTop, QPoint& at)
{
    TNXHbox* box = nullptr;
    if (!tometest::waitUntil([&] { return (box = BoxWithWord(view, word, at)) != nullptr; }))
        return nullptr;
    if (toTop) {
        if (!tometest::waitUntil([&] { return !CaretKeepsItselfInView(view); }, 10000)) {
            ADD_FAILURE() << "a caret still scrolls the view back to itself";
            return nullptr;
        }
        for (TNXHpage* page : view->findChildren<TNXHpage*>())
            page->SetVertPosition(0);
        QCoreApplication::processEvents();
        box = BoxWithWord(view, word, at);
    }
    return box;
}

} // namespace anchorinview
