#pragma once
// A main window's secondary book windows: made on demand, found by name,
// told before and after the main book changes, and freed once they have
// closed. Both programs keep one beside their page view.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;
class TFseparato;
class TInsiemeCornici;
class TNXHbox;
class TNXHoggetto;

class TSecondaryWindowList : public QObject {
    Q_OBJECT
public:
    // `mainEditor` is the main window's page view; `parent` owns the list.
    TSecondaryWindowList(TInsiemeCornici* mainEditor, QObject* parent);
    ~TSecondaryWindowList() override;

    // The window of that name (case ignored), made when missing; "<<<new"
    // and "<<<pop" always make one.
    TFseparato* FindOrCreate(const std::string& name);
    // The window or a frame of a window that takes a target of that name.
    QObject* FindTarget(const std::string& name, TFseparato*& window);
    // Closes the first window of that name (case ignored); false when
    // there is none.
    bool CloseNamed(const std::string& name);
    // A special link that opens its target in a window: display 2 a named
    // window, 3 a new one, 4 and 7 a popup at the click in `box` (none
    // without a box).
    void ShowLinkTarget(TNXHoggetto& link, TNXHoggetto* target, TNXHbox* box);
    // A target for a name no frame of the main view has: the first window
    // with a frame or window of that name shows it as it is; else a new
    // window of that name without toolbar.
    void ShowInNamedWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, bool frameSet);
    void BeforeMainBookChange();
    void AfterMainBookChange();
    std::vector<TFseparato*> Windows() const;

private:
    TInsiemeCornici* m_mainEditor;
    std::vector<QPointer<TFseparato>> m_windows;
};
