#include "foundation/uFormPlacement.h"

#include "foundation/u3Utils_settings.h"
#include "platform/ScreenFit.h"
#include "platform/WindowFrame.h"

#include <QEvent>
#include <QWidget>
#include <charconv>

namespace {

bool ParseWhole(const std::string& text, int& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [p, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && p == last;
}

// How often a form looks for its frame, and for how long after a showing
// (a window manager that has not framed the window by then draws none).
constexpr int kPlacementLookMs = 25;
constexpr qint64 kPlacementLookForMs = 15000;
// A window manager that will not put the frame there is not asked forever.
constexpr int kPlacementMostMoves = 3;
// How long a move asked of the window manager may take.
constexpr qint64 kPlacementAnswerMs = 2000;

bool& PlacementsStopped()
{
    static bool stopped = false;
    return stopped;
}

} // namespace

bool FormPlacementsStopped() { return PlacementsStopped(); }

void SetFormPlacementsStopped(bool stopped) { PlacementsStopped() = stopped; }

TFormPlacement::TFormPlacement(QWidget* form, std::string name)
    : QObject(form), m_form(form), m_section("forms\\" + std::move(name))
{
    m_look.setInterval(kPlacementLookMs);
    connect(&m_look, &QTimer::timeout, this, [this] { Look(); });
    Restore();
    form->installEventFilter(this);
}

void TFormPlacement::Restore()
{
    int left = 0, top = 0;
    try {
        if (ParseWhole(ReadSetting(m_section, "Left"), left) && ParseWhole(ReadSetting(m_section, "Top"), top)) {
            m_form->move(left, top);
            m_pending = QPoint(left, top);
        }
    } catch (const std::exception&) {
        // The form keeps the place the window system gives it.
    }
}

void TFormPlacement::Store()
{
    if (FormPlacementsStopped())
        return;
    const QPoint corner = FrameCorner();
    try {
        WriteSetting(m_section, "Left", std::to_string(corner.x()));
        WriteSetting(m_section, "Top", std::to_string(corner.y()));
    } catch (const std::exception&) {
        // A position that cannot be kept is not worth an error.
    }
}

QPoint TFormPlacement::FrameCorner() const
{
    // Qt may think the frame absent when it asked before the window
    // manager had drawn it: the frame seen once tells its size.
    if (m_frameOffset)
        return m_form->geometry().topLeft() - *m_frameOffset;
    return m_form->pos();
}

void TFormPlacement::StartLooking()
{
    m_moves = 0;
    m_askedFrom.reset();
    m_lastSeen.reset();
    m_shown.start();
    m_look.start();
}

void TFormPlacement::Look()
{
    if (!m_form->isVisible() || m_shown.elapsed() > kPlacementLookForMs) {
        m_look.stop();
        return;
    }
    if (m_form->isMinimized() || m_form->isMaximized())
        return;
    const std::optional<platform::TFramePlace> place = platform::FramePlace(m_form);
    if (!place)
        return;
    // In the program's pixels, as the place is kept.
    const QPoint corner = platform::ProgramPoint(m_form, place->corner);
    m_frameOffset = platform::ProgramPoint(m_form, place->inside) - corner;
    // Wherever the window manager or a kept place put it (a larger screen,
    // another monitor), the frame lies whole on the screen of the window
    // that opens the form.
    const QPoint wanted = platform::cornerOnItsScreen(m_form, m_pending.value_or(corner));
    if (!m_pending && wanted == corner) {
        m_look.stop();
        return;
    }
    m_pending = wanted;
    // A move asked for and not yet made by the window manager.
    if (m_askedFrom && *m_askedFrom == corner && m_asked.elapsed() < kPlacementAnswerMs)
        return;
    if (corner == wanted || m_moves >= kPlacementMostMoves) {
        m_pending.reset();
        m_look.stop();
        return;
    }
    // A frame seen once may still be on its way: it must stand still.
    if (!m_lastSeen || *m_lastSeen != corner) {
        m_lastSeen = corner;
        return;
    }
    // Moved by the frame, whatever Qt thinks of the frame.
    ++m_moves;
    m_askedFrom = corner;
    m_asked.start();
    if (!platform::MoveFrame(m_form, *place, platform::ScreenPoint(m_form, wanted)))
        m_form->move(m_form->pos() + (wanted - corner));
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::Show:
            // Back from minimised, the window manager brings the frame back
            // where it was; the frame it moves meanwhile (drawing the window
            // on its way back from the task bar) is none to put right.
            if (m_minimised) {
                m_minimised = false;
            } else {
                // The place kept, brought onto the screen it opens on now
                // that the form has its size.
                if (m_pending)
                    m_pending = platform::cornerOnItsScreen(m_form, *m_pending);
                StartLooking();
            }
            break;
        case QEvent::Hide:
            m_look.stop();
            m_pending.reset();
            m_minimised = m_form->isMinimized();
            if (!m_minimised) {
                Store();
                // Shown again, the frame comes back where it was hidden,
                // whatever place the window system gives the window.
                m_pending = FrameCorner();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
