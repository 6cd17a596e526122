#include "textengine/uNXHbox.h"

#include "book/uNXHoggetto.h"
#include "book/uPageSurfaceServices.h"
#include "book/uNXHset.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"
#include "textengine/uQtTextMeasurer.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

// The shared blink timer and the caret it serves.
QPointer<QTimer> g_blinkTimer;
TNXHcursor* g_blinkCaret = nullptr;

TTextMeasurer& ProgramMeasurer()
{
    static TQtTextMeasurer measurer;
    return measurer;
}

} // namespace

// --- TNXHcursor --------------------------------------------------------------------

TNXHcursor::TNXHcursor(TNXHbox* box) : TKoTransCustomControl(box), m_box(box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(1, 1);
    hide(); // the box draws the caret; this control only holds its place
}

TNXHcursor::~TNXHcursor()
{
    if (g_blinkCaret == this) {
        if (g_blinkTimer)
            g_blinkTimer->stop();
        g_blinkCaret = nullptr; // the timer itself stays
    }
}

QTimer* TNXHcursor::BlinkTimer() { return g_blinkTimer.data(); }

void TNXHcursor::SetCaretVisible(bool visible, bool scroll)
{
    if (!visible)
        m_keepInView = 0;
    if (visible && !g_blinkTimer && !platform::isReadingProgram()) {
        g_blinkTimer = new QTimer(qApp); // the application owns it
        g_blinkTimer->setInterval(500);
        QObject::connect(g_blinkTimer.data(), &QTimer::timeout, qApp, [] {
            if (g_blinkCaret)
                g_blinkCaret->BlinkTick();
        });
        g_blinkCaret = this;
        m_blinkOwner = true;
    }
    if (g_blinkTimer) {
        if (visible) {
            if (g_blinkCaret && g_blinkCaret != this) {
                g_blinkCaret->m_blinkOwner = false;
                g_blinkCaret->Erase();
            }
            g_blinkCaret = this;
            m_blinkOwner = true;
        }
        if (visible)
            g_blinkTimer->start();
        else if (g_blinkCaret == this)
            g_blinkTimer->stop();
    }
    m_shown = visible;
    if (g_blinkTimer) {
        if (visible)
            PlaceAt(m_place, scroll);
        else
            Erase();
    }
}

TNXHcharPos TNXHcursor::GetPosition() const
{
    return {std::max(0, m_place.paragraph), std::max(0, m_place.character)};
}

void TNXHcursor::Erase()
{
    if (!m_drawn)
        return;
    m_drawn = false;
    m_box->update(geometry());
}

void TNXHcursor::PlaceAt(TNXHtextPos place, bool scroll)
{
    m_place = place;
    if (m_place.paragraph < 0) {
        m_place.paragraph = 0;
        m_place.paragraphRef = m_box->Model().ParagraphAt(0);
    }
    if (m_place.character < 0)
        m_place.character = 0;
    Erase();
    if (m_place.lineHeight < 0)
        return;
    setGeometry(m_place.x, m_place.y, 3, m_place.lineHeight);
    if (m_box->hasFocus() && !m_box->ReadOnly() && !m_box->Inactive()) {
        if (scroll)
            m_box->ScrollRectIntoView(m_box, m_place.x, m_place.y, m_place.lineHeight, 3);
        InvertCaret();
    }
}

void TNXHcursor::EnsureVisible()
{
    m_keepInView = 3;
    ScrollIntoView();
}

void TNXHcursor::ScrollIntoView()
{
    if (m_place.lineHeight >= 0)
        m_box->ScrollRectIntoView(m_box, m_place.x, m_place.y, m_place.lineHeight, 3);
}

void TNXHcursor::ScrollToTop()
{
    if (m_place.lineHeight < 0)
        return;
    const int clientHeight = m_box->Page() ? m_box->Page()->ClientHeight() : m_box->height();
    m_box->ScrollRectIntoView(m_box, m_place.x, m_place.y - 3, clientHeight - 3, 3);
}

void TNXHcursor::InvertCaret()
{
    if (platform::isReadingProgram())
        return;
    if (!m_blinkOwner || !g_blinkTimer || !g_blinkTimer->isActive())
        return;
    m_drawn = !m_drawn;
    m_box->update(geometry());
}

void TNXHcursor::BlinkTick()
{
    if (m_keepInView > 3) {
        --m_keepInView;
    } else if (m_keepInView > 0) {
        --m_keepInView;
        ScrollIntoView();
    }
    InvertCaret();
    // The caret of a box that another box's dragged text is over marks the
    // drop place: that box takes no focus, which would end the source's
    // selection; nor while the drop waits for the choice in its menu.
    if (TNXHbox::AnyTextDrag() || TNXHbox::DropChoicePending())
        return;
    if (m_blinkOwner && g_blinkTimer && g_blinkTimer->isActive() && !m_box->ReadOnly() &&
        m_box->focusPolicy() != Qt::NoFocus && !m_box->hasFocus() && m_box->isVisible() && m_box->isEnabled())
        m_box->setFocus();
}

// --- TNXHbox -------------------------------------------------------------------------

TNXHbox::TNXHbox(QWidget* parent, TNXHset* book, TTextMeasurer* measurer)
    : TDragCustomControl(parent),
      m_model(std::make_unique<TNXHboxModel>(book, measurer ? *measurer : ProgramMeasurer())),
      m_caret(new TNXHcursor(this)), m_dropCaret(new TNXHcursor(this))
{
    m_model->SetView(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled); // composed characters arrive whole
    setAcceptDrops(true);                    // files from the desktop
    setMouseTracking(true);                  // hover cursors and link hints
    m_textAttributes = std::make_unique<TNXHTextAttributes>(*this);
}

TNXHTextAttributes* TNXHbox::GetTextAttributes()
{
    return m_model->Updating() ? nullptr : m_textAttributes.get();
}

TNXHbox::~TNXHbox()
{
    m_model->SetLoaded(false);
    if (Page() && !platform::isReadingProgram())
        Page()->StopSpellThread();
    m_model->SetView(nullptr);
}

void TNXHbox::SetPage(TPageSurfaceServices* page) { m_model->SetPage(page); }

TPageViewServices* TNXHbox::GetFrameSet()
{
    if (Page())
        return Page()->GetFrameSet();
    return TDragCustomControl::GetFrameSet();
}

void TNXHbox::SetBounds(int left, int top, int width, int height) { m_model->SetBounds(left, top, width, height); }

void TNXHbox::ApplyBounds(int left, int top, int width, int height)
{
    TDragCustomControl::SetBounds(left, top, width, height);
}

void TNXHbox::InvalidateRect(int left, int top, int right, int bottom)
{
    TKoTransCustomControl::InvalidateTransparent(this, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

namespace {
// Where a control waits, left of the box, until its line is painted.
constexpr int kParkedX = -20000;
} // namespace

void TNXHbox::InvalidateAll() { update(); }

void TNXHbox::ParkControl(TNXHoggetto& object)
{
    if (auto* w = qobject_cast<QWidget*>(object.Control()))
        w->move(kParkedX, w->y());
}

void TNXHbox::AdoptControl(TNXHoggetto& object)
{
    if (auto* w = qobject_cast<QWidget*>(object.Control()))
        w->setParent(this);
}

void TNXHbox::ShowCaretIfEditing()
{
    if (hasFocus() && !ReadOnly())
        m_caret->ScrollIntoView();
}

void TNXHbox::SetReadOnly(bool on)
{
    if (on != ReadOnly()) {
        TDragCustomControl::SetReadOnly(on);
        m_model->SetReadOnly(on);
        // The mode goes to every draggable child; a child may go away meanwhile.
        const QList<QPointer<TDragCustomControl>> children = [this] {
            QList<QPointer<TDragCustomControl>> list;
            for (auto* c : findChildren<TDragCustomControl*>(Qt::FindDirectChildrenOnly))
                list.append(c);
            return list;
        }();
        for (const auto& c : children)
            if (c)
                c->SetReadOnly(on);
    }
    if (ReadOnly()) {
        if (Page() && !platform::isReadingProgram())
            Page()->StopSpellThread();
        if (m_caret->Shown())
            m_caret->SetCaretVisible(false);
    }
}

namespace {

// The table whose cell a box is; nil for any other box.
TNXHbox* ParentTable(const TNXHbox& box)
{
    auto* parent = qobject_cast<TNXHbox*>(box.parentWidget());
    return parent && dynamic_cast<TTableControl*>(parent) ? parent : nullptr;
}

} // namespace

void TNXHbox::FocusGained()
{
    if (ReadOnly() || Inactive())
        return;
    // A cell that takes the focus selects its table. A cell that gets the
    // focus back (after a menu or a dialog had it) is still the view's
    // selected control and keeps the text selected in it, as any other box
    // does: selecting the table starts no edit of another box.
    if (!dynamic_cast<TTableControl*>(this))
        if (TNXHbox* table = ParentTable(*this)) {
            const TTextSelection kept = m_selection;
            TPageViewServices* view = GetFrameSet();
            if (view && view->SelectedControl() == this)
                view->SelectControl(nullptr);
            table->SetSelected(true);
            if (kept.hasSelection && !m_selection.hasSelection) {
                m_selection = kept;
                m_selection.shown = false;
                ShowSelection();
            }
        }
    if (Page() && !platform::isReadingProgram())
        Page()->StopSpellThread();
    if (TPageViewServices* view = GetFrameSet()) {
        try {
            view->DoEditStart(this);
        } catch (const std::exception&) {
            // the view's own trouble; the box goes on
        }
    }
    m_caret->SetCaretVisible(true, !m_focusOnWayToControl);
    if (Page() && !platform::isReadingProgram())
        Page()->ScheduleSpellCheck(0);
}

bool TNXHbox::PointerOnLaidControl() const
{
    const QWidget* at = childAt(mapFromGlobal(QCursor::pos()));
    return at && at != m_caret && at != m_dropCaret;
}

// A press of the pointer on a control laid over the box (or on a widget of
// the control) gives the box the focus first, the control taking none from
// a click alone; the control then takes it in its own press handling. The
// page must not move to the caret meanwhile: the press would end on
// another place than it began.
void TNXHbox::focusInEvent(QFocusEvent* event)
{
    m_focusOnWayToControl = event->reason() == Qt::MouseFocusReason && PointerOnLaidControl();
    TDragCustomControl::focusInEvent(event);
    m_focusOnWayToControl = false;
}

void TNXHbox::FocusLost()
{
    if (TNXHbox* table = ParentTable(*this))
        table->SetSelected(false);
    if (TPageViewServices* view = GetFrameSet()) {
        try {
            view->DoEditStop(this);
        } catch (const std::exception&) {
        }
    }
    m_caret->SetCaretVisible(false);
    m_dropCaret->SetCaretVisible(false);
}


void TNXHbox::ScrollRectIntoView(QWidget* control, int x, int y, int height, int width)
{
    if (!control || !control->parentWidget())
        return;
    TPageSurfaceServices* page = nullptr;
    while (control) {
        QWidget* parent = control->parentWidget();
        if (!parent)
            return;
        if ((page = dynamic_cast<TPageSurfaceServices*>(parent)))
            break;
        // A control in a box's text (a table) whose line has not been
        // painted since it was made or laid out again is hidden or parked
        // aside: it stands where the layout puts it.
        QPoint at = control->pos();
        if (auto* host = qobject_cast<TNXHbox*>(parent); host && (control->isHidden() || at.x() <= kParkedX))
            host->LaidOutPlaceOf(control, at);
        x += at.x();
        y += at.y();
        control = parent;
    }
    if (!page)
        page = Page();
    if (!page)
        return;
    const int left = page->HorzPosition();
    const int top = page->VertPosition();
    if (x < left)
        page->SetHorzPosition(x);
    else if (x + width > left + page->ClientWidth())
        page->SetHorzPosition(x + width - page->ClientWidth());
    if (y < top)
        page->SetVertPosition(y);
    else if (y + height > top + page->ClientHeight())
        page->SetVertPosition(y + height - page->ClientHeight());
}

void TNXHbox::RefreshCaretPosition()
{
    const TNXHcharPos at = m_caret->GetPosition();
    const TNXHtextPos place = m_model->PlaceOf(at);
    if (m_caret->Shown())
        m_caret->MoveTo(place);
    else
        m_caret->SetPosition(place);
}

void TNXHbox::PostCellDropped(bool takeFocus)
{
    QPointer<TNXHbox> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, takeFocus] {
            if (!self || !self->IsObjectBox())
                return;
            if (TTableControl* table = TableControlOf(self->Model().OwnerObject()))
                table->RefreshInHost();
            if (takeFocus && self->focusPolicy() != Qt::NoFocus && self->isEnabled())
                self->setFocus();
        },
        Qt::QueuedConnection);
}

// --- undo ----------------------------------------------------------------------------

int32_t TNXHbox::GetUndoIndex()
{
    if (m_undoIndex < 0 && Page())
        if (TNXHundoIndiciList* numbering = Page()->ControlNumbering())
            m_undoIndex = numbering->AddControl(this);
    return m_undoIndex;
}

void TNXHbox::MarkModified()
{
    if (!platform::isReadingProgram())
        if (TPageViewServices* view = GetFrameSet())
            view->SetModified(true);
    if (Page())
        Page()->SetModified(true);
}

void TNXHbox::RefreshEditState()
{
    if (!m_selection.hasSelection && hasFocus() && !ReadOnly() && !Inactive())
        m_caret->SetCaretVisible(true);
    // The next keystroke starts a step of its own.
    m_textAttributes->ClearFlags();
    if (hasFocus())
        if (TPageViewServices* view = GetFrameSet())
            view->SelectControl(this);
}
