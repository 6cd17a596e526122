// The text box's mouse: placing the caret, selecting by dragging past a
// small threshold, the cursor and the link hint while hovering, double
// clicks on words and links, and clicks on links.
#include "book/uNXHoggetto.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/uNXHbox_hint.h"
#include "platform/Controls.h"
#include "platform/ScreenCursors.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QtMath>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace {

// The mouse must move further than this from the press, on either axis,
// before a selection or a drag begins.
constexpr int kDragThreshold = 4;

// Mouse cursors of the text, by their number in the screen's cursor table:
// 2 and 4 the link hands of read-only and of editable text, and the edit
// cursor of the chosen set (the I-beam by default).
enum class TTextCursor { Default, Edit, Drag, ReadOnlyLink, EditLink };

QCursor ShapeOf(TTextCursor cursor)
{
    switch (cursor) {
    case TTextCursor::Edit:
        return platform::EditCursor();
    case TTextCursor::Drag:
        return QCursor(Qt::DragMoveCursor);
    case TTextCursor::ReadOnlyLink:
        return platform::ScreenCursor(2, Qt::PointingHandCursor);
    case TTextCursor::EditLink:
        return platform::ScreenCursor(4, Qt::PointingHandCursor);
    case TTextCursor::Default:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}

uint8_t KindOf(const TNXHtextPos& place) { return place.paragraphRef ? place.paragraphRef->kind : uint8_t{kParagBody}; }

QWidget* ViewWidgetOf(TPageViewServices* view) { return dynamic_cast<QWidget*>(view); }

// Set when a click has followed a link, until the next press: the second
// click of a double click that began on the link lands on whatever the
// link showed, and must not select there.
bool gClickFollowedLink = false;

} // namespace

// --- press ---------------------------------------------------------------------------

void TNXHbox::mousePressEvent(QMouseEvent* event)
{
    m_noMouseDownYet = false;
    gClickFollowedLink = false;
    if (m_model->Updating() || m_dblClickPending) {
        event->accept();
        return;
    }
    const QPoint point = PixelPoint(*event);
    const Qt::MouseButton button = event->button();
    const TNXHtextPos hit = m_nav.HitTest(4, point.x(), point.y());
    const TNXHtextPos any = m_nav.HitTest(kHitAll, point.x(), point.y());
    if (any.paragraph < 0) {
        TDragCustomControl::mousePressEvent(event);
        return;
    }
    m_pressKind = KindOf(hit);
    if (ReadOnly() && KindOf(any) != kParagBody) {
        // Header and footer text is only shown: a press there starts no
        // selection of the text below it, and ends the one there was.
        if (button != Qt::RightButton && m_selection.hasSelection)
            ClearSelection();
        TDragCustomControl::mousePressEvent(event);
        return;
    }
    if (!(ReadOnly() || (!Inactive() && KindOf(any) == kParagBody)) || hit.paragraph < 0) {
        TDragCustomControl::mousePressEvent(event);
        return;
    }

    m_caret->SetPosition(hit);
    m_selection.dragCandidate = false;
    if (m_selection.hasSelection) {
        if (TTextNavigator::IsPointOnPosition(point.x(), point.y(), hit) && IsInSelection(hit.CharPos()) &&
            !ReadOnly()) {
            if (!hasFocus() && platform::CanFocus(*this))
                setFocus(Qt::MouseFocusReason);
            m_dragButton = button;
            m_selection.dragCandidate = true;
        } else if (button != Qt::RightButton) {
            ClearSelection();
        }
    }
    m_selection.selecting = false;
    m_selection.made = false;
    if (button != Qt::RightButton || m_selection.dragCandidate) {
        m_pressPoint = point;
        m_selection.pressPlace = hit;
        m_selection.buttonDown = true;
        if (!m_selection.dragCandidate) {
            m_selection.anchor = m_selection.end = hit;
            if (ReadOnly()) {
                if (QWidget* view = ViewWidgetOf(GetFrameSet()); view && platform::CanFocus(*view))
                    view->setFocus(Qt::MouseFocusReason);
            } else if (!hasFocus() && platform::CanFocus(*this)) {
                setFocus(Qt::MouseFocusReason);
            }
        }
        m_caret->SetCaretVisible(false);
    }
    TDragCustomControl::mousePressEvent(event);
}

// --- move ----------------------------------------------------------------------------

void TNXHbox::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_textDrag) {
        DragMoveTo(event->globalPosition().toPoint());
        return;
    }
    if (m_model->Updating() || m_dblClickPending || Dragging() || m_model->ParagraphCount() == 0)
        return;
    const QPoint point = PixelPoint(*event);
    TNXHtextPos place;
    if (m_selection.buttonDown && !m_selection.selecting) {
        // A selection starts where a click there would have put the caret,
        // before the character pressed on whichever half of it, in
        // read-only text as in editable text: not where the pointer is
        // once it has moved far enough to start it.
        place = m_selection.pressPlace;
    } else if (m_selection.selecting) {
        const int mode = ReadOnly() ? int{kHitAll} : int{m_pressKind};
        place = NearestEdge(m_nav.HitTest(mode, point.x(), point.y()), point.x());
    } else {
        place = m_nav.HitTest(kHitAll, point.x(), point.y());
    }
    if (place.paragraph < 0 || place.character < 0)
        return;

    if (m_selection.buttonDown && (std::abs(point.x() - m_pressPoint.x()) > kDragThreshold ||
                                   std::abs(point.y() - m_pressPoint.y()) > kDragThreshold)) {
        if (m_selection.dragCandidate) {
            m_selection.buttonDown = false;
            m_selection.dragCandidate = false;
            m_dragShift = event->modifiers();
            BeginDrag();
            DragSelection();
            // The drag runs on until the release, unless none started.
            if (!m_textDrag)
                EndDrag();
            return;
        }
        HideSelection();
        m_selection.buttonDown = false;
        m_selection.selecting = true;
        m_selection.hasSelection = true;
        m_selection.shown = true;
        m_selection.anchor = m_selection.end = place;
        m_textAttributes->ClearFlags();
        if (TPageViewServices* view = GetFrameSet()) {
            view->SelectControl(this);
            view->SwitchSelectionBox(this);
        }
    }

    if (m_selection.selecting) {
        m_pressPoint = point;
        InvalidateRange(place, m_selection.end, true);
        m_selection.buttonDown = false;
        m_selection.end = place;
        m_caret->SetPosition(place);
        m_caret->ScrollIntoView();
        return;
    }
    Hover(place, point);
}

QPoint TNXHbox::PixelPoint(const QMouseEvent& event) const
{
    // The toolkit hands a widget the pointer's place rounded to the
    // widget's whole pixels; the place in the window keeps the part of a
    // pixel that a screen pixel of a scaled screen adds. An event made by
    // hand may carry no such place.
    const qreal ratio = devicePixelRatioF();
    const QPointF offset(mapTo(window(), QPoint(0, 0)));
    const QPointF at = event.position();
    const QPointF exact = event.scenePosition() - offset;
    if (std::abs(exact.x() - at.x()) >= 1 || std::abs(exact.y() - at.y()) >= 1) {
        const qreal half = 0.5 / ratio;
        return QPoint(qFloor(at.x() + half), qFloor(at.y() + half));
    }
    // The window's screen pixel under the pointer, and its middle in the
    // box's pixels. Reckoned from the whole screen pixel, so that a middle
    // on a character's left edge (at a scale of one and a half, every
    // other pixel of the text's) lands there and not a rounding short.
    constexpr qreal kRounding = 1e-6;
    const QPointF screen = event.scenePosition() * ratio;
    const QPointF middle(std::floor(screen.x() + kRounding) + 0.5, std::floor(screen.y() + kRounding) + 0.5);
    const QPointF inBox = middle / ratio - offset;
    return QPoint(qFloor(inBox.x() + kRounding), qFloor(inBox.y() + kRounding));
}

TNXHtextPos TNXHbox::NearestEdge(const TNXHtextPos& hit, int x)
{
    if (hit.paragraph < 0 || hit.character < 0 || !hit.paragraphRef ||
        hit.character >= hit.paragraphRef->TextLength() || 2 * x + 1 <= hit.x + hit.xEnd)
        return hit;
    TNXHtextPos after = hit;
    ++after.character;
    return m_nav.Resolve(after);
}

void TNXHbox::Hover(const TNXHtextPos& place, const QPoint& point)
{
    int32_t link = -1;
    bool inSelection = false;
    if (TTextNavigator::IsPointOnPosition(point.x(), point.y(), place)) {
        link = m_nav.GetLinkIdAt(place);
        if (m_selection.hasSelection)
            inSelection = IsInSelection(place.CharPos());
    }
    const bool plain = ReadOnly() || KindOf(place) != kParagBody;
    if (link == -1) {
        m_hoveredLink = -1;
        setToolTip(QString());
        setCursor(ShapeOf(plain ? TTextCursor::Default : inSelection ? TTextCursor::Drag : TTextCursor::Edit));
        return;
    }
    setCursor(ShapeOf(plain ? TTextCursor::ReadOnlyLink : inSelection ? TTextCursor::Drag : TTextCursor::EditLink));
    if (link != m_hoveredLink || toolTip().isEmpty()) {
        m_hoveredLink = link;
        try {
            if (TNXHoggetto* object = Page() ? Page()->ResolveId(link) : nullptr)
                setToolTip(HintTextFromBook(object->GetDescription()));
        } catch (const std::exception&) {
            // a link whose description cannot be read has no hint
        }
    }
}

// --- double click and release ------------------------------------------------------------

void TNXHbox::DblClick()
{
    m_dblClickPending = true;
    m_dblClickAfterLink = gClickFollowedLink;
    gClickFollowedLink = false;
    TDragCustomControl::DblClick();
}

void TNXHbox::HandleDoubleClickRelease(const QPoint& point)
{
    // The first click followed a link: this one is done.
    if (m_dblClickAfterLink)
        return;
    const TNXHtextPos hit = m_nav.HitTest(4, point.x(), point.y());
    const TNXHtextPos any = m_nav.HitTest(kHitAll, point.x(), point.y());
    if (any.paragraph >= 0 && TTextNavigator::IsPointOnPosition(point.x(), point.y(), any) &&
        !m_selection.hasSelection) {
        const int32_t link = m_nav.GetLinkIdAt(any);
        if (link != -1) {
            FollowLinkId(link);
            return;
        }
    }
    if (Inactive() || hit.paragraph < 0 || hit.character < 0)
        return;
    // Header and footer text is only shown: the word nearest to it in the
    // text below is not the one pointed at.
    if (any.paragraph >= 0 && KindOf(any) != kParagBody)
        return;
    m_selection.buttonDown = false;
    HideSelection();
    m_selection.anchor = m_nav.WordLeft(hit, true);
    m_selection.end = m_nav.WordRight(hit, true);
    m_nav.ClearBoundary();
    m_selection.hasSelection = !(m_selection.anchor.CharPos() == m_selection.end.CharPos());
    m_selection.shown = m_selection.hasSelection;
    // The word is a selection made: Shift and the arrow keys go on from
    // its end, as after a drag.
    m_selection.made = m_selection.hasSelection;
    m_caret->SetPosition(m_selection.anchor);
    m_caret->SetCaretVisible(!m_selection.hasSelection && !ReadOnly());
    ShowSelection();
    m_textAttributes->ClearFlags();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(this);
}

void TNXHbox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = PixelPoint(*event);
    m_lastRelease = mapToGlobal(point);
    if (m_textDrag) {
        // The release drops the dragged text where it is.
        const QPointer<TNXHbox> self(this);
        FinishTextDrag(event->globalPosition().toPoint());
        if (!self)
            return;
        m_selection.buttonDown = false;
        TDragCustomControl::mouseReleaseEvent(event);
        return;
    }
    TDragCustomControl::mouseReleaseEvent(event);
    if (m_dblClickPending) {
        if (!m_model->Updating())
            HandleDoubleClickRelease(point);
        m_dblClickPending = false;
        return;
    }
    if (m_model->Updating() || Dragging() || m_noMouseDownYet)
        return;

    m_selection.dragCandidate = false;
    m_selection.buttonDown = false;
    if (m_selection.selecting) {
        m_selection.selecting = false;
        m_selection.made = true;
        m_selection.hasSelection = !(m_selection.anchor.CharPos() == m_selection.end.CharPos());
    }
    if (!m_selection.hasSelection) {
        ClickWithoutSelection(point, event->button());
    } else if (event->button() == Qt::RightButton) {
        // A right click on a selection opens the text's own menu on it;
        // the selection stays for the menu's commands.
        if (ReadOnly())
            if (TPageViewServices* view = GetFrameSet())
                view->DoClick();
        const QPointer<TNXHbox> self(this);
        ShowContextMenu(0, m_nav.HitTest(m_pressKind, point.x(), point.y()), Qt::RightButton);
        if (!self)
            return;
    }

    m_textAttributes->ClearFlags();
    if (TPageViewServices* view = GetFrameSet()) {
        if (!(Inactive() && !ReadOnly()))
            view->SelectControl(this);
        view->SwitchSelectionBox(this);
    }
    // A click on an editable table outside its cells: the first cell takes
    // the caret.
    if (!ReadOnly() && !Inactive())
        if (auto* table = dynamic_cast<TTableControl*>(this))
            if (TNXHbox* cell = BoxOf(table->GetCell(0, 0))) {
                if (platform::CanFocus(*cell))
                    cell->setFocus(Qt::MouseFocusReason);
                cell->MoveCaretTo(cell->Navigator().TextStart());
                cell->Caret().SetCaretVisible(true);
            }
}

void TNXHbox::ClickWithoutSelection(const QPoint& point, Qt::MouseButton button)
{
    const TNXHtextPos near = m_nav.HitTest(m_pressKind, point.x(), point.y());
    const TNXHtextPos any = m_nav.HitTest(kHitAll, point.x(), point.y());
    TPageViewServices* view = GetFrameSet();
    if (ReadOnly() || Inactive() || button == Qt::RightButton) {
        int32_t link = -1;
        if (any.paragraph >= 0 && TTextNavigator::IsPointOnPosition(point.x(), point.y(), any))
            link = m_nav.GetLinkIdAt(any);
        if (link == -1) {
            if (ReadOnly() && view)
                view->DoClick();
            // On a header or footer, the menu is the one of the header and
            // footer, not the one of the editable text nearest to it.
            const bool onHeader = any.paragraph >= 0 && KindOf(any) != kParagBody;
            ShowContextMenu(0, onHeader ? any : near, button);
        } else {
            if (!ReadOnly() && !hasFocus() && platform::CanFocus(*this))
                setFocus(Qt::MouseFocusReason);
            TNXHoggetto* object = Page() ? Page()->ResolveId(link) : nullptr;
            const int type = object ? object->Type() : -1;
            if (ReadOnly()) {
                FollowLinkId(link);
                gClickFollowedLink = button == Qt::LeftButton;
            } else if (type == T(TOggettiHel::testoHtml) || type == T(TOggettiHel::internetLink) ||
                       type == T(TOggettiHel::genLink)) {
                if (view)
                    view->SetPopupLink(object);
                setToolTip(QString());
                ClearSelection();
                if (near.paragraph >= 0)
                    m_caret->MoveTo(near);
                ShowContextMenu(2, near, button);
            } else if (type == T(TOggettiHel::speclink)) {
                if (view)
                    view->SetPopupLink(object);
                setToolTip(QString());
                ClearSelection();
                ShowContextMenu(1, near, button);
            } else {
                FollowLinkId(link);
                gClickFollowedLink = button == Qt::LeftButton;
            }
        }
    } else {
        ClearSelection();
        if (near.paragraph >= 0)
            m_caret->MoveTo(near);
    }
    if (!m_selection.hasSelection && !ReadOnly() && !Inactive())
        m_caret->SetCaretVisible(true);
}
