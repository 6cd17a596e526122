#pragma once
// Keeps a dialog's window position (not its size) among the program's
// settings: section "forms\" + the form's name, values "Left" and "Top",
// the place of the window's frame. Made by the form when it is created:
// the position stored last time is taken at once, and the position is
// stored whenever the form is hidden; a form hidden and shown again
// comes back to that place too.
//
// The window system tells the size of the frame that a window manager
// draws only once the window is on the screen; until then the stored
// place is given to the window as if it had no frame, and the window is
// put right as soon as its frame is known, so that the frame comes back
// exactly where it was.
#include <QObject>
#include <QPoint>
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
    void PutFrameInPlace();

    QWidget* m_form;
    std::string m_section;
    // The frame's place still to be reached once the frame is known.
    std::optional<QPoint> m_pending;
};
