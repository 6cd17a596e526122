#pragma once
// Keeps a dialog's window position (not its size) among the program's
// settings: section "forms\" + the form's name, values "Left" and "Top".
// Made by the form when it is created: the position stored last time is
// taken at once, and the position is stored whenever the form is hidden.
#include <QObject>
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
    QWidget* m_form;
    std::string m_section;
};
