#include "foundation/uFormPlacement.h"

#include "foundation/u3Utils_settings.h"
#include "platform/WindowFrame.h"

#include <QEvent>
#include <QScreen>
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
    m_frameOffset = place->inside - place->corner;
    // Wherever the window manager or a stored place put it, the title bar
    // stays where the user can take it.
    // On the screen the form stands on; a form on no screen keeps its place.
    const QScreen* screen = m_form->screen();
    const QPoint wantedCorner = m_pending.value_or(place->corner);
    const QPoint reachable = screen ? platform::ReachableCorner(wantedCorner, screen) : wantedCorner;
    if (!m_pending && reachable == place->corner) {
        m_look.stop();
        return;
    }
    m_pending = reachable;
    // A move asked for and not yet made by the window manager.
    if (m_askedFrom && *m_askedFrom == place->corner && m_asked.elapsed() < kPlacementAnswerMs)
        return;
    const QPoint wanted = *m_pending;
    if (place->corner == wanted || m_moves >= kPlacementMostMoves) {
        m_pending.reset();
        m_look.stop();
        return;
    }
    // A frame seen once may still be on its way: it must stand still.
    if (!m_lastSeen || *m_lastSeen != place->corner) {
        m_lastSeen = place->corner;
        return;
    }
    // Moved by the frame, whatever Qt thinks of the frame.
    ++m_moves;
    m_askedFrom = place->corner;
    m_asked.start();
    if (!platform::MoveFrame(m_form, *place, wanted))
        m_form->move(m_form->pos() + (wanted - place->corner));
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::Show:
            // Back from minimised, the window manager brings the frame back
            // where it was; the frame it moves meanwhile (drawing the window
            // on its way back from the task bar) is none to put right.
            if (m_minimised)
                m_minimised = false;
            else
                StartLooking();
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
