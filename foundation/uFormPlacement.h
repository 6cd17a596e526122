#pragma once
// Keeps a dialog's window position (not its size) among the program's
// settings: section "forms\" + the form's name, values "Left" and "Top",
// the place of the window's frame. Made by the form when it is created:
// the position stored last time is taken at once, and the position is
// stored whenever the form is hidden; a form hidden and shown again
// comes back to that place too.
//
// The window system tells the size of the frame that a window manager
// draws only once the window is on the screen, and a busy window manager
// may frame the window well after it was shown; until then the stored
// place may have gone to the window's inside. So from each showing on the
// form looks, a few times a second, for its frame, and once the frame is
// known puts it right if it stands elsewhere, so that the frame comes back
// exactly where it was, before the user reaches for the title bar. A form
// that comes back from minimised (with its owner) is left where the window
// manager brings it back.
//
// The place kept is the frame's corner in the program's pixels. Wherever
// it was kept (a larger screen, another monitor, the gap between two), the
// form comes back with its frame whole on the screen of the window that
// opens it, as near to that place as that screen allows.
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <optional>
#include <string>

class QWidget;

// After the stored window positions were reset, nothing writes them again
// until the program ends (a test puts it back with false).
bool FormPlacementsStopped();
void SetFormPlacementsStopped(bool stopped);

class TFormPlacement : public QObject {
public:
    // Belongs to the form (Qt parent).
    TFormPlacement(QWidget* form, std::string name);

    const std::string& Section() const { return m_section; }
    void Restore();
    void Store();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // From a showing on, until the frame stands in place.
    void StartLooking();
    void Look();
    // The frame's corner as the user sees it.
    QPoint FrameCorner() const;

    QWidget* m_form;
    std::string m_section;
    // The frame's place still to be reached once the frame is known.
    std::optional<QPoint> m_pending;
    // Moves made to reach it since the form was shown; the frame's corner
    // when the last one was asked for, and since when.
    int m_moves = 0;
    std::optional<QPoint> m_askedFrom;
    // The frame's corner at the last look.
    std::optional<QPoint> m_lastSeen;
    QElapsedTimer m_asked;
    QTimer m_look;
    QElapsedTimer m_shown;
    // From the frame's corner to the window's inside, once a frame was seen.
    std::optional<QPoint> m_frameOffset;
    // Hidden by a minimise, not yet shown again.
    bool m_minimised = false;
};
