#pragma once
// The controls a toolbar holds behind its overflow button ("»"), where a
// window too narrow for the toolbar puts them, stay in reach of the keys:
// a Tab (or Shift+Tab) that passes over such a control on its way through
// the window's tab chain opens the toolbar over the window, as the
// overflow button opens it, and gives the keys to the control; once the
// keys go elsewhere in the window the toolbar closes again.
#include <QObject>
#include <QPointer>

class QToolBar;
class QWidget;

namespace platform {

class TToolbarOverflowKeys : public QObject {
public:
    // Belongs to `window` (Qt parent), whose toolbars it watches.
    explicit TToolbarOverflowKeys(QWidget* window);

    // The toolbar that holds the control behind its overflow button: the
    // toolbar is shown and the control would take the keys by Tab, were
    // the toolbar wide enough; nullptr for any other control.
    static QToolBar* OverflowToolbarOf(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keys went from `from` to `to` by Tab or Shift+Tab: the control
    // behind an overflow button that the tab chain passes between them.
    QWidget* PassedOver(QWidget* from, QWidget* to, bool forward) const;
    void Open(QToolBar* bar);
    void CloseUnless(const QWidget* focus);

    QWidget* m_window;
    // The control that had the keys last in the window.
    QPointer<QWidget> m_last;
    // The toolbar opened for the keys.
    QPointer<QToolBar> m_opened;
};

} // namespace platform
