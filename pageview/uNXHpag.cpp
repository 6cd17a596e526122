/*
 * Runs the widget side of the page surface: layout, scrolling, modes, painting and the start and
 * stop of the spell check. Changes of size, range, scroll mode or read-only state end in Realign,
 * which decides which bars show and puts the text box at minus their values. Scrolling by bar,
 * wheel or call goes through a bar's value, whose change signal makes ScrollBarMoved shift the
 * box. The flag m_realigning keeps these two from running inside each other. On destruction the
 * page is closed first and the spell target released last.
 */
#include "pageview/uNXHpag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "platform/Colors.h"
#include "platform/ProgramKind.h"
#include "pageview/uKoSpellThread.h"
#include "pageview/uNXHpar.h"
#include "textengine/uNXHbox.h"

#include <QColor>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <thread>

// --- TNXHsfondo --------------------------------------------------------------------

TNXHsfondo::TNXHsfondo(QWidget* owner) : QWidget(owner)
{
    // Clicks pass through to the page beneath, so the background never takes the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TNXHsfondo::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect clip = event->rect();
    const QColor colour = ToQColor(PaletteRelative(m_color));
    const TNXHpicture* picture = m_image ? m_image->GetPicture() : nullptr;
    if (picture && !picture->Empty()) {
        // An opaque picture hides the colour by itself; the fill is needed only where something
        // can show through.
        if (!picture->IsOpaque())
            painter.fillRect(clip, colour);
        const int w = m_image->Rec().Get(RecImage::Width);
        const int h = m_image->Rec().Get(RecImage::Height);
        // The tile loops divide by both sizes and step by them, so zero must not get in. With w =
        // 200 and a clip from 450 to 700, the first tile starts at 200 * (450 / 200) = 400 and the
        // next at 600.
        if (w > 0 && h > 0) {
            const QImage image = picture->Image();
            // Tiles from the one that holds the clip's top-left corner.
            for (int y = h * (clip.top() / h); y <= clip.bottom(); y += h)
                for (int x = w * (clip.left() / w); x <= clip.right(); x += w)
                    painter.drawImage(x, y, image);
        }
    } else {
        painter.fillRect(clip, colour);
    }
}

// --- TNXHpage: life --------------------------------------------------------------------

TNXHpage::TNXHpage(QWidget* owner)
    : QWidget(owner), m_numbering(std::make_unique<TNXHundoIndiciList>()),
      m_hbar(new QScrollBar(Qt::Horizontal, this)), m_vbar(new QScrollBar(Qt::Vertical, this))
{
    for (QScrollBar* bar : {m_hbar, m_vbar}) {
        bar->setTracking(true);
        bar->setSingleStep(10);
        bar->setRange(0, 0);
        connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollBarMoved(); });
        // actionTriggered comes from the user's handling of the bar, while valueChanged also fires
        // when code sets the value. Only the former may release the caret.
        connect(bar, &QScrollBar::actionTriggered, this, [this] { ScrolledByUser(); });
    }
    // Without the timer ScheduleSpellCheck does nothing, so every use of m_spellTimer tests for
    // null.
    if (!platform::isReadingProgram()) {
        m_spellTimer = new QTimer(this);
        m_spellTimer->setInterval(2000);
        m_spellTimer->setSingleShot(true);
        connect(m_spellTimer, &QTimer::timeout, this, [this] { SpellTimerFired(); });
    }
    m_spellTarget = std::make_shared<TSpellCallTarget>(this);
    m_spellMode = 0;
    Realign();
}

TNXHpage::~TNXHpage()
{
    // An exception that left a destructor would end the program.
    try {
        ClosePage();
    } catch (...) {
        // a page that cannot close cleanly still goes
    }
    // a check that outlived the wait finds no page to call
    m_spellTarget->Release();
}

TNXHset* TNXHpage::Book()
{
    TPageViewServices* view = GetFrameSet();
    return view ? view->LinkedNXHset() : nullptr;
}

void TNXHpage::SetPopupMenu(QMenu* menu) { m_popup = menu; }
QMenu* TNXHpage::PopupMenu() const { return m_popup.data(); }
TNXHbox* TNXHpage::TextBox() const { return m_box.data(); }
TNXHsfondo* TNXHpage::Background() const { return m_background.data(); }

// --- modes ---------------------------------------------------------------------------

void TNXHpage::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    // Kept because m_readOnly itself no longer tells that the box could be edited before this
    // call.
    if (on && m_box)
        m_editedWhileShown = true;
    m_readOnly = on;
    // Text held because of an object without control stays read-only even when the page is set
    // editable.
    if (m_box)
        m_box->SetReadOnly(on || m_textHeld);
    // Read-only state decides whether the mode counts at all, so the same mode is applied again;
    // SetScrollMode would skip it as unchanged.
    ApplyScrollMode(m_scrollMode);
}

void TNXHpage::SetAnimated(bool on)
{
    if (on == m_animated)
        return;
    m_animated = on;
    if (m_box)
        m_box->SetAnimated(on);
}

void TNXHpage::SetShowFramesOnly(bool on)
{
    m_framesOnly = on;
    if (on) {
        // A range of 0 is never larger than the height, so Realign shows no vertical bar. Turning
        // the display off again restores neither the range nor the editable state; it just clears
        // the flag and repaints.
        m_vertRange = 0;
        if (!m_readOnly && m_box)
            m_editedWhileShown = true;
        m_readOnly = true;
        if (m_box)
            m_box->SetReadOnly(true);
        Realign();
    }
    update();
}

void TNXHpage::SetScrollMode(uint8_t mode)
{
    if (mode != m_scrollMode)
        ApplyScrollMode(mode);
}

void TNXHpage::ApplyScrollMode(uint8_t mode)
{
    m_scrollMode = mode;
    // An editable page may show both bars whatever the mode. On a read-only page modes 0 and 1
    // forbid them, 2 and 3 allow them, and any other value leaves the flags as they were. Allowed
    // bars still appear only when the range needs them.
    if (!m_readOnly) {
        m_horzVisible = m_vertVisible = true;
    } else if (mode == 0 || mode == 1) {
        m_horzVisible = m_vertVisible = false;
    } else if (mode == 2 || mode == 3) {
        m_horzVisible = m_vertVisible = true;
    }
    Realign();
}

// --- the page view and the frame -----------------------------------------------------

TPageViewServices* TNXHpage::GetFrameSet()
{
    // A view set directly wins over the one reached through the frame.
    if (m_pageView)
        return m_pageView;
    TPageFrameServices* frame = GetFrame();
    return frame ? frame->FrameSet() : nullptr;
}

TPageFrameServices* TNXHpage::GetFrame() const
{
    QWidget* parent = parentWidget();
    return parent ? dynamic_cast<TPageFrameServices*>(parent->parentWidget()) : nullptr;
}

// --- scrolling -----------------------------------------------------------------------

namespace {
int BarExtent(const QScrollBar* bar, Qt::Orientation o)
{
    // The size hint gives the bar's thickness even while it is hidden and has no useful geometry.
    const QSize hint = bar->sizeHint();
    return o == Qt::Vertical ? hint.width() : hint.height();
}
} // namespace

int TNXHpage::ClientWidth() const
{
    // isVisibleTo asks whether the bar would show once the page does, so the width is right before
    // the page is on screen.
    return width() - (m_vbar->isVisibleTo(this) ? BarExtent(m_vbar, Qt::Vertical) : 0);
}

int TNXHpage::ClientHeight() const
{
    return height() - (m_hbar->isVisibleTo(this) ? BarExtent(m_hbar, Qt::Horizontal) : 0);
}

void TNXHpage::SetHorzRange(int range)
{
    m_horzRange = std::max(range, 0);
    Realign();
}

void TNXHpage::SetVertRange(int range)
{
    m_vertRange = std::max(range, 0);
    Realign();
}

int TNXHpage::HorzPosition() const { return m_hbar->value(); }
int TNXHpage::VertPosition() const { return m_vbar->value(); }

void TNXHpage::SetHorzPosition(int position)
{
    // A changed value comes back through valueChanged to ScrollBarMoved, which moves the box; an
    // equal value moves nothing.
    m_hbar->setValue(std::clamp(position, m_hbar->minimum(), m_hbar->maximum()));
}

void TNXHpage::SetVertPosition(int position)
{
    m_vbar->setValue(std::clamp(position, m_vbar->minimum(), m_vbar->maximum()));
}

void TNXHpage::Realign()
{
    // A range set by the box during SetBounds lands here again. It is only stored, and the running
    // loop picks it up in its next round.
    if (m_realigning)
        return;
    m_realigning = true;
    // The box may change the ranges while it takes its new bounds; a few
    // rounds settle them.
    for (int round = 0; round < 3; ++round) {
        const int vbarWidth = BarExtent(m_vbar, Qt::Vertical);
        const int hbarHeight = BarExtent(m_hbar, Qt::Horizontal);
        bool showV = m_vertVisible && m_vertRange > height();
        // Each bar takes room from the other, so the vertical one is decided twice. With 16 pixel
        // bars, a page of 800 by 600 and ranges 900 by 590, the first test wants no vertical bar,
        // but the horizontal one leaves 584 of height and 590 no longer fits. Both show, with
        // maxima 116 and 6.
        bool showH = m_horzVisible && m_horzRange > width() - (showV ? vbarWidth : 0);
        showV = m_vertVisible && m_vertRange > height() - (showH ? hbarHeight : 0);
        const int clientW = std::max(0, width() - (showV ? vbarWidth : 0));
        const int clientH = std::max(0, height() - (showH ? hbarHeight : 0));

        m_vbar->setVisible(showV);
        m_hbar->setVisible(showH);
        m_vbar->setGeometry(clientW, 0, vbarWidth, clientH);
        m_hbar->setGeometry(0, clientH, clientW, hbarHeight);
        // The maximum is what does not fit, so the last position shows the end of the page. A
        // hidden bar gets 0, which also pulls its value back to 0.
        m_vbar->setRange(0, showV ? m_vertRange - clientH : 0);
        m_vbar->setPageStep(std::max(1, clientH));
        m_hbar->setRange(0, showH ? m_horzRange - clientW : 0);
        m_hbar->setPageStep(std::max(1, clientW));
        m_vbar->raise();
        m_hbar->raise();
        if (m_background)
            m_background->setGeometry(0, 0, clientW, clientH);

        const int vertRange = m_vertRange;
        const int horzRange = m_horzRange;
        // The box covers at least the client area, so a short page leaves no bare strip. At
        // vertical position 116 its top lies at -116.
        if (m_box)
            m_box->SetBounds(-m_hbar->value(), -m_vbar->value(), std::max(m_horzRange, clientW),
                             std::max(m_vertRange, clientH));
        // Ends once taking the bounds left both ranges alone; the limit on rounds stops a range
        // that keeps changing along with the bars.
        if (vertRange == m_vertRange && horzRange == m_horzRange)
            break;
    }
    m_realigning = false;
}

void TNXHpage::ScrollBarMoved()
{
    if (m_realigning || !m_box)
        return;
    // A fixed background picture is painted anew for the whole box.
    if (m_box->BackPictureMode() & 1)
        m_box->update();
    // Only the place changes; the size stays as Realign set it.
    m_box->SetBounds(-m_hbar->value(), -m_vbar->value(), m_box->width(), m_box->height());
}

void TNXHpage::ScrolledByUser()
{
    // A caret that has just been brought into view keeps itself there for
    // a few blinks while the page settles; not against the user's scroll.
    for (TNXHbox* box : findChildren<TNXHbox*>())
        box->Caret().StopKeepingInView();
}

void TNXHpage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Realign();
}

void TNXHpage::wheelEvent(QWheelEvent* event)
{
    const int notches = m_wheel.Take(event->angleDelta().y());
    try {
        if (notches != 0) {
            ScrolledByUser();
            // A positive count scrolls up by 100 pixels each: from 250 one notch leads to 150.
            // SetVertPosition clamps at both ends.
            SetVertPosition(VertPosition() - 100 * notches);
        }
    } catch (...) {
        // a wheel step that fails is forgotten
    }
    // Accepted even at the end of the range, so the parent does not scroll in its place.
    event->accept();
}

void TNXHpage::mousePressEvent(QMouseEvent* event)
{
    if (m_framesOnly)
        if (TPageViewServices* view = GetFrameSet()) {
            QWidget* parent = parentWidget();
            view->SelectFrame(parent ? parent->parentWidget() : nullptr);
        }
    QWidget::mousePressEvent(event);
}

void TNXHpage::paintEvent(QPaintEvent* event)
{
    // The background is erased only under a stored page.
    if (m_storedPage) {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
    }
}

// --- find and spelling hooks ----------------------------------------------------------

void TNXHpage::ScheduleSpellCheck(int mode)
{
    if (!m_spellTimer)
        return;
    m_spellMode = mode;
    // Starting a running single-shot timer begins its two seconds anew, so the check waits for a
    // pause and the last mode asked for counts.
    m_spellTimer->start();
}

void TNXHpage::StopSpellThread()
{
    if (m_spellTimer)
        m_spellTimer->stop();
    m_spellMode = -1;
    if (m_spellThread)
        m_spellThread->Terminate();
    // Gives up the page's share at once after asking the thread to end; WaitSpellThread is the one
    // that waits.
    m_spellThread.reset();
}

void TNXHpage::WaitSpellThread()
{
    if (m_spellTimer)
        m_spellTimer->stop();
    m_spellMode = -1;
    m_threadEnded = false;
    // Waits about two seconds at most, 41 rounds of 50 ms. Events are handled in between so that
    // calls queued for this thread can run and the end can be noticed; they may also clear
    // m_spellThread, hence the test in each round.
    for (int round = 0; m_spellThread && round < 41; ++round) {
        m_spellThread->Terminate();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
        if (m_threadEnded)
            break;
    }
    m_spellThread.reset();
}

// --- control numbering --------------------------------------------------------------

TNXHoggetto* TNXHpage::ObjectOfControl(QObject* control) const
{
    if (!control)
        return nullptr;
    TObjectControlFactory* factory = BookServices::Controls();
    return factory ? factory->ObjectOfControl(control) : nullptr;
}

TNXHoggetto* TNXHpage::GetIndexedControlObject(int controlNumber)
{
    return ObjectOfControl(m_numbering->GetControl(controlNumber));
}
