#pragma once
// The Alt letters of a window's menu bar used as a user does: Alt and the
// underlined letter of each menu the bar shows, then Escape until the
// keyboard is back where it was.
#include "RealKeys.h"
#include "WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace tometest {

// The letter a caption underlines ('&' before it, "&&" being a plain '&'),
// in lower case; a null character when none.
inline QChar UnderlinedLetter(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// xdotool's name of the key that types the letter.
inline QString KeyNameOf(QChar letter)
{
    if (letter == QLatin1Char('?'))
        return QStringLiteral("question");
    return QString(letter);
}

// The menus the bar shows and that open, by their letters, each letter's
// in the bar's order.
inline std::map<QChar, std::vector<QMenu*>> ShownMenusByLetter(QMenuBar* bar)
{
    std::map<QChar, std::vector<QMenu*>> letters;
    for (QAction* a : bar->actions()) {
        const QChar letter = UnderlinedLetter(a->text());
        if (a->menu() && a->isVisible() && a->isEnabled() && !bar->actionGeometry(a).isEmpty() && !letter.isNull())
            letters[letter].push_back(a->menu());
    }
    return letters;
}

inline QString Plain(const QString& caption) { return QString(caption).remove(QLatin1Char('&')); }

// Notes the release of the Alt key reaching the program: once it is
// noted, the program has taken the whole combination the key was part of.
class TAltRelease : public QObject {
public:
    TAltRelease() { qApp->installEventFilter(this); }
    ~TAltRelease() override { qApp->removeEventFilter(this); }
    TAltRelease(const TAltRelease&) = delete;
    TAltRelease& operator=(const TAltRelease&) = delete;

    bool released = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt)
            released = true;
        return false;
    }
};

inline QString NameOf(QWidget* widget)
{
    return widget ? QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName()
                  : QStringLiteral("no widget");
}

// Escape, as often as it takes (twice at most), until no menu is open and
// the keyboard is back at `focus`: the first closes a menu, and the bar,
// when it kept the keyboard, gives it back at the second. Notes in `wrong`
// what stays wrong, and puts it right for the next case.
inline void EscapeTo(QWidget* focus, const QString& what, QStringList& wrong)
{
    for (int escape = 0; escape < 2 && (QApplication::activePopupWidget() || QApplication::focusWidget() != focus);
         ++escape) {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* had = QApplication::focusWidget();
        if (!PressKeys({QStringLiteral("Escape")})) {
            wrong << what + QStringLiteral(": xdotool failed");
            break;
        }
        waitUntil([&] { return QApplication::activePopupWidget() != popup || QApplication::focusWidget() != had; },
                  5000);
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        wrong << what + QStringLiteral(": Escape left a menu open");
        popup->close();
    }
    if (QApplication::focusWidget() != focus) {
        wrong << what + QStringLiteral(": Escape left the keyboard with ") + NameOf(QApplication::focusWidget());
        if (focus)
            focus->setFocus();
    }
}

// The menu open now, once one is open (nullptr when none opens).
inline QMenu* OpenMenu(QMenu* other = nullptr)
{
    QMenu* open = nullptr;
    waitUntil(
        [&] {
            open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return open && open != other;
        },
        5000);
    return open;
}

// Alt and the letter of every menu the window's bar shows, pressed at least
// twice: each press must open the first shown menu with that letter, and
// Escape must give the keyboard back to the widget that had it. Where
// shown menus share a letter, Alt and the letter pressed again while the
// menu is open move on to the next, and from the last back to the first.
// Then Alt and the letter of each menu the bar holds but does not show,
// where no shown menu has that letter: nothing opens and the keyboard
// stays where it was. Returns what went wrong, one line each (empty: all
// went well); `when` names the case in them.
inline QStringList UseMenuLetters(QWidget* window, const QString& when)
{
    QStringList wrong;
    QMenuBar* bar = window->findChild<QMenuBar*>();
    if (!bar)
        return {when + QStringLiteral(": no menu bar")};
    QWidget* focus = QApplication::focusWidget();
    const auto letters = ShownMenusByLetter(bar);
    if (letters.empty())
        return {when + QStringLiteral(": the bar shows no menu with a letter")};
    auto seen = [](QMenu* open) {
        return open ? QStringLiteral("\"") + Plain(open->title()) + QStringLiteral("\" opened")
                    : QStringLiteral("no menu opened");
    };
    for (const auto& [letter, menus] : letters) {
        const QString key = QStringLiteral("alt+") + KeyNameOf(letter);
        const std::size_t presses = std::max<std::size_t>(2, menus.size() + 1);
        for (std::size_t press = 1; press <= presses; ++press) {
            const QString what = when + QStringLiteral(", ") + key + QStringLiteral(" #") + QString::number(press);
            if (!PressKeys({key}))
                return wrong << what + QStringLiteral(": xdotool failed");
            QMenu* open = OpenMenu();
            if (open != menus.front())
                wrong << what + QStringLiteral(": ") + seen(open) + QStringLiteral(", not \"")
                             + Plain(menus.front()->title()) + QStringLiteral("\"");
            EscapeTo(focus, what, wrong);
        }
        if (menus.size() < 2)
            continue;
        // The letter again, with the menu open: the next menu, round.
        const QString what = when + QStringLiteral(", ") + key + QStringLiteral(" pressed again");
        if (!PressKeys({key}))
            return wrong << what + QStringLiteral(": xdotool failed");
        QMenu* open = OpenMenu();
        for (std::size_t again = 1; again <= menus.size() && open; ++again) {
            QMenu* expected = menus[again % menus.size()];
            if (!PressKeys({key}))
                return wrong << what + QStringLiteral(": xdotool failed");
            QMenu* now = OpenMenu(open);
            if (now != expected) {
                wrong << what + QStringLiteral(" ") + QString::number(again) + QStringLiteral(" time(s): ")
                             + seen(now) + QStringLiteral(", not \"") + Plain(expected->title())
                             + QStringLiteral("\"");
                break;
            }
            open = now;
        }
        EscapeTo(focus, what, wrong);
    }

    std::set<QChar> unshown;
    for (QMenu* menu : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        const QChar letter = UnderlinedLetter(menu->menuAction()->text());
        if (!letter.isNull() && !letters.count(letter))
            unshown.insert(letter);
    }
    TAltRelease alt;
    for (QChar letter : unshown) {
        const QString what = when + QStringLiteral(", alt+") + KeyNameOf(letter) + QStringLiteral(" (no menu shown)");
        alt.released = false;
        if (!PressKeys({QStringLiteral("alt+") + KeyNameOf(letter)}))
            return wrong << what + QStringLiteral(": xdotool failed");
        if (!waitUntil([&] { return alt.released; }, 5000))
            wrong << what + QStringLiteral(": the program never had the keys");
        if (QApplication::activePopupWidget())
            wrong << what + QStringLiteral(": a menu opened");
        if (QApplication::focusWidget() != focus)
            wrong << what + QStringLiteral(": the keyboard went to ") + NameOf(QApplication::focusWidget());
        EscapeTo(focus, what, wrong);
    }
    return wrong;
}

inline void WalkSubmenus(QMenu* sub, const QString& what, QStringList& wrong, int depth);

// In a submenu open now: every letter that two or more of its entries
// underline, pressed alone once more than there are such entries, chooses
// the next of them in turn and runs nothing; a submenu of it opens on
// Return and is walked the same way, and Escape brings back its entry.
inline void WalkSubmenuLetters(QMenu* sub, const QString& what, QStringList& wrong, int depth = 0)
{
    std::map<QChar, std::vector<QAction*>> shared;
    for (QAction* a : sub->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !UnderlinedLetter(a->text()).isNull())
            shared[UnderlinedLetter(a->text())].push_back(a);
    for (const auto& [letter, entries] : shared) {
        if (entries.size() < 2)
            continue;
        const QString at = what + QStringLiteral(" > ") + Plain(sub->title()) + QStringLiteral(", ") + KeyNameOf(letter);
        QAction* current = sub->activeAction();
        for (std::size_t press = 1; press <= entries.size() + 1; ++press) {
            auto after = std::find(entries.begin(), entries.end(), current);
            QAction* expected = after == entries.end() || after + 1 == entries.end() ? entries.front() : *(after + 1);
            PressKeys({KeyNameOf(letter)});
            if (!waitUntil([&] { return sub->activeAction() == expected; }, 5000)
                || QApplication::activePopupWidget() != sub) {
                wrong << at + QStringLiteral(" #") + QString::number(press) + QStringLiteral(": ")
                             + (QApplication::activePopupWidget() != sub
                                    ? QStringLiteral("the submenu closed")
                                    : QStringLiteral("\"") + Plain(sub->activeAction() ? sub->activeAction()->text() : QString())
                                          + QStringLiteral("\" chosen, not \"") + Plain(expected->text()) + QStringLiteral("\""));
                return;
            }
            current = expected;
        }
    }
    WalkSubmenus(sub, what, wrong, depth);
}

// In a menu open now: each of its submenus, reached by the arrows, opens on
// Return and is walked by its letters; Escape brings back its entry.
inline void WalkSubmenus(QMenu* sub, const QString& what, QStringList& wrong, int depth)
{
    if (depth > 2)
        return;
    for (QAction* entry : sub->actions()) {
        QMenu* inner = entry->menu();
        if (!inner || !entry->isVisible() || !entry->isEnabled() || QApplication::activePopupWidget() != sub)
            continue;
        const QString at = what + QStringLiteral(" > ") + Plain(sub->title()) + QStringLiteral(" > ") + Plain(entry->text());
        // The arrows reach the entry whatever its letter.
        for (int press = 0; press < 60 && sub->activeAction() != entry; ++press) {
            QAction* before = sub->activeAction();
            PressKeys({QStringLiteral("Down")});
            waitUntil([&] { return sub->activeAction() != before; }, 5000);
        }
        if (sub->activeAction() != entry)
            continue;
        PressKeys({QStringLiteral("Return")});
        if (!waitUntil([&] { return QApplication::activePopupWidget() == inner; }, 5000)) {
            wrong << at + QStringLiteral(": Return did not open the submenu");
            return;
        }
        WalkSubmenuLetters(inner, at, wrong, depth + 1);
        PressKeys({QStringLiteral("Escape")});
        if (!waitUntil([&] { return QApplication::activePopupWidget() == sub; }, 5000) || sub->activeAction() != entry) {
            wrong << at + QStringLiteral(": Escape did not bring back its entry");
            return;
        }
    }
}

// In each menu the window's bar shows, opened by its Alt letter, every
// letter that two or more of its entries underline, pressed alone once
// more than there are such entries: each press chooses the next of them
// that can be chosen (the first, from an entry without the letter), in the
// menu's order and round again, passing over the disabled ones, and runs
// none and opens no submenu. A highlighted submenu opens on Right, and
// Escape closes it leaving its entry highlighted, after which the letter
// goes on to the next entry. Returns what went wrong, one line each;
// `when` names the case in them.
inline QStringList UseEntryLetters(QWidget* window, const QString& when)
{
    QStringList wrong;
    QMenuBar* bar = window->findChild<QMenuBar*>();
    if (!bar)
        return {when + QStringLiteral(": no menu bar")};
    QWidget* focus = QApplication::focusWidget();
    for (const auto& [letter, menus] : ShownMenusByLetter(bar)) {
        for (std::size_t i = 0; i < menus.size(); ++i) {
            QMenu* menu = menus[i];
            const QString where = when + QStringLiteral(", \"") + Plain(menu->title()) + QStringLiteral("\"");
            std::map<QChar, std::vector<QAction*>> shared;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible() && !UnderlinedLetter(a->text()).isNull())
                    shared[UnderlinedLetter(a->text())].push_back(a);
            for (const auto& [entryLetter, entries] : shared) {
                std::vector<QAction*> chosen;
                for (QAction* a : entries)
                    if (a->isEnabled())
                        chosen.push_back(a);
                if (entries.size() < 2 || chosen.empty())
                    continue;
                const QString what = where + QStringLiteral(", ") + KeyNameOf(entryLetter);
                for (std::size_t open = 0; open <= i; ++open)
                    if (!PressKeys({QStringLiteral("alt+") + KeyNameOf(letter)}))
                        return wrong << what + QStringLiteral(": xdotool failed");
                if (!waitUntil([&] { return QApplication::activePopupWidget() == menu; }, 5000)) {
                    wrong << what + QStringLiteral(": the menu did not open");
                    EscapeTo(focus, what, wrong);
                    continue;
                }
                QAction* current = menu->activeAction();
                for (std::size_t press = 1; press <= entries.size() + 1; ++press) {
                    auto after = std::find(chosen.begin(), chosen.end(), current);
                    QAction* expected = after == chosen.end() || after + 1 == chosen.end() ? chosen.front() : *(after + 1);
                    if (!PressKeys({KeyNameOf(entryLetter)}))
                        return wrong << what + QStringLiteral(": xdotool failed");
                    const bool moved = waitUntil([&] { return menu->activeAction() == expected; }, 5000);
                    if (!moved || QApplication::activePopupWidget() != menu) {
                        wrong << what + QStringLiteral(" #") + QString::number(press) + QStringLiteral(": ")
                                     + (QApplication::activePopupWidget() != menu
                                            ? QStringLiteral("the menu closed")
                                            : QStringLiteral("\"")
                                                  + Plain(menu->activeAction() ? menu->activeAction()->text() : QString())
                                                  + QStringLiteral("\" chosen, not \"") + Plain(expected->text())
                                                  + QStringLiteral("\""));
                        break;
                    }
                    current = expected;
                }
                // A highlighted submenu opens on Right; Escape closes it and
                // leaves its entry highlighted, and the letter goes on.
                for (QAction* entry : chosen) {
                    QMenu* sub = entry->menu();
                    if (!sub || QApplication::activePopupWidget() != menu)
                        continue;
                    const QString at = what + QStringLiteral(", \"") + Plain(entry->text()) + QStringLiteral("\"");
                    for (std::size_t press = 0; press <= entries.size() && menu->activeAction() != entry; ++press)
                        PressKeys({KeyNameOf(entryLetter)});
                    if (menu->activeAction() != entry) {
                        wrong << at + QStringLiteral(": the letter never highlights it");
                        break;
                    }
                    // Right opens the first submenu of a letter, Return the next.
                    const bool byReturn = entry != chosen.front();
                    PressKeys({byReturn ? QStringLiteral("Return") : QStringLiteral("Right")});
                    if (!waitUntil([&] { return QApplication::activePopupWidget() == sub; }, 5000)) {
                        wrong << at + (byReturn ? QStringLiteral(": Return") : QStringLiteral(": Right"))
                                     + QStringLiteral(" did not open the submenu");
                        break;
                    }
                    WalkSubmenuLetters(sub, at, wrong);
                    PressKeys({QStringLiteral("Escape")});
                    if (!waitUntil([&] { return QApplication::activePopupWidget() == menu; }, 5000)
                        || menu->activeAction() != entry) {
                        wrong << at + QStringLiteral(": Escape left ")
                                     + (QApplication::activePopupWidget() == menu
                                            ? QStringLiteral("another entry highlighted")
                                            : QStringLiteral("no menu open"));
                        break;
                    }
                    auto after = std::find(chosen.begin(), chosen.end(), entry);
                    QAction* expected = after + 1 == chosen.end() ? chosen.front() : *(after + 1);
                    PressKeys({KeyNameOf(entryLetter)});
                    if (!waitUntil([&] { return menu->activeAction() == expected; }, 5000)
                        || QApplication::activePopupWidget() != menu) {
                        wrong << at + QStringLiteral(": after Escape the letter reached \"")
                                     + Plain(menu->activeAction() ? menu->activeAction()->text() : QString())
                                     + QStringLiteral("\", not \"") + Plain(expected->text()) + QStringLiteral("\"");
                        break;
                    }
                }
                EscapeTo(focus, what, wrong);
            }
            // Every submenu of the menu, whatever its letter.
            const QList<QAction*> entriesOfMenu = menu->actions();
            const bool hasSubmenus = std::any_of(entriesOfMenu.begin(), entriesOfMenu.end(), [](QAction* a) {
                return a->menu() && a->isVisible() && a->isEnabled();
            });
            if (!hasSubmenus)
                continue;
            for (std::size_t open = 0; open <= i; ++open)
                PressKeys({QStringLiteral("alt+") + KeyNameOf(letter)});
            if (!waitUntil([&] { return QApplication::activePopupWidget() == menu; }, 5000)) {
                wrong << where + QStringLiteral(": the menu did not open");
            } else {
                WalkSubmenus(menu, where, wrong, 0);
            }
            EscapeTo(focus, where, wrong);
        }
    }
    return wrong;
}

} // namespace tometest
