#pragma once
// The Alt letters of a menu bar go to the menus the bar shows. A menu that
// the program hides stands off the bar while hidden and comes back at its
// place when shown again, so that its letter never competes with the
// letter of a shown menu (Alt+A opens "&Archivo" at every press, not at
// every other one while a hidden "T&abla" holds the same letter).
//
// Where two shown menus share a letter, Alt and the letter open the first
// of them at every press; the letter pressed again while one of them is
// open (with Alt, or alone when the open menu has no entry with it) moves
// on to the next, and from the last back to the first.
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;

namespace platform {

class TMenuBarLetters : public QObject {
public:
    // Watches the menus the bar holds now, in their order; owned by the bar.
    explicit TMenuBarLetters(QMenuBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the menu on the bar or takes it off, as its visibility says.
    void Place(QAction* menu);
    // The menus the bar shows and that open, with this letter, in the
    // bar's order.
    QList<QAction*> MenusWithLetter(QChar letter) const;
    // A key pressed in an open menu of the bar; true when it moved on.
    bool LetterInOpenMenu(QMenu* open, const QKeyEvent& key);
    // Opens the menu as its letter does, its first entry chosen.
    void Open(QAction* menu);

    QMenuBar* m_bar;
    QList<QPointer<QAction>> m_order;
    // Alt went down in an open menu and no key followed yet.
    bool m_altHeld = false;
    // The Alt press handed on to the menu, as it was held back.
    bool m_passAlt = false;
};

// In every open menu of the program, a letter that more than one entry
// underlines moves among its entries at each press; an entry that cannot
// be chosen is passed over (the toolkit stops at it, and the letter then
// reaches none of them). Needs the application object; calling it again
// does nothing.
void watchMenuEntryLetters();

} // namespace platform
