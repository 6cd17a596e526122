#pragma once
// The Alt letters of a menu bar go to the menus the bar shows. A menu that
// the program hides stands off the bar while hidden and comes back at its
// place when shown again, so that its letter never competes with the
// letter of a shown menu (Alt+A opens "&Archivo" at every press, not at
// every other one while a hidden "T&abla" holds the same letter).
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;

namespace platform {

class TMenuBarLetters : public QObject {
public:
    // Watches the menus the bar holds now, in their order; owned by the bar.
    explicit TMenuBarLetters(QMenuBar* bar);

private:
    // Puts the menu on the bar or takes it off, as its visibility says.
    void Place(QAction* menu);

    QMenuBar* m_bar;
    QList<QPointer<QAction>> m_order;
};

} // namespace platform
