#include "foundation/uFormPlacement.h"

#include "foundation/u3Utils_settings.h"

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
    try {
        WriteSetting(m_section, "Left", std::to_string(m_form->x()));
        WriteSetting(m_section, "Top", std::to_string(m_form->y()));
    } catch (const std::exception&) {
        // A position that cannot be kept is not worth an error.
    }
}

void TFormPlacement::PutFrameInPlace()
{
    if (!m_pending || !m_form->isVisible())
        return;
    const QPoint frame = m_form->frameGeometry().topLeft();
    // Without a frame the window already stands where it should.
    if (frame == m_form->geometry().topLeft())
        return;
    const QPoint wanted = *m_pending;
    m_pending.reset();
    if (frame != wanted)
        m_form->move(wanted);
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::Hide:
            m_pending.reset();
            if (!m_form->isMinimized()) {
                Store();
                // Shown again, the frame comes back where it was hidden,
                // whatever place the window system gives the window.
                m_pending = m_form->pos();
            }
            break;
        // The first events after the window reached the screen.
        case QEvent::Move:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            PutFrameInPlace();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
