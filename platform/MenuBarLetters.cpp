#include "platform/MenuBarLetters.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

#include <algorithm>

namespace platform {

namespace {

// The letter a caption underlines ('&' before it, "&&" being a plain '&'),
// in upper case; a null character when none.
QChar UnderlinedLetterOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

// The character a key stands for, in upper case; a null character for
// keys that type none.
QChar LetterOfKey(int key, const QString& text)
{
    if (key > 0x20 && key < 0x7f)
        return QChar(key).toUpper();
    if (text.size() == 1 && text[0].isPrint())
        return text[0].toUpper();
    return QChar();
}

// The entries of an open menu that its letter would choose.
bool MenuHasEntryWithLetter(const QMenu* menu, QChar letter)
{
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled() && UnderlinedLetterOf(a->text()) == letter)
            return true;
    return false;
}

// A letter typed in an open menu that several of its entries underline
// highlights the next of them that can be chosen, after the one
// highlighted, and opens nothing (the toolkit would stop at an entry that
// cannot be chosen, and open a submenu it highlights); a letter of one
// entry is left to the menu, which chooses it.
class TMenuEntryLetters : public QObject {
public:
    static constexpr const char* kName = "tome-menu-entry-letters";

    explicit TMenuEntryLetters(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(kName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->isVisible())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QChar letter = LetterOfKey(key->key(), key->text());
        if (letter.isNull())
            return false;
        QList<QAction*> entries;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && UnderlinedLetterOf(a->text()) == letter)
                entries.push_back(a);
        const bool anyChosen = std::any_of(entries.begin(), entries.end(), [](QAction* a) { return a->isEnabled(); });
        if (entries.size() < 2 || !anyChosen)
            return false;
        const qsizetype at = entries.indexOf(menu->activeAction());
        for (qsizetype step = 1; step <= entries.size(); ++step) {
            QAction* next = entries[(at + step) % entries.size()];
            if (next->isEnabled()) {
                Highlight(menu, next);
                return true;
            }
        }
        return true;
    }

private:
    // Moves the highlight to the entry as the arrow keys do, which open no
    // submenu (choosing an entry as active opens the one it holds).
    static void Highlight(QMenu* menu, QAction* entry)
    {
        for (qsizetype n = 0; n <= menu->actions().size() && menu->activeAction() != entry; ++n) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &down);
        }
    }
};

} // namespace

void watchMenuEntryLetters()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(QString::fromLatin1(TMenuEntryLetters::kName), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new TMenuEntryLetters(app));
}

TMenuBarLetters::TMenuBarLetters(QMenuBar* bar) : QObject(bar), m_bar(bar)
{
    setObjectName(QStringLiteral("MenuBarLetters"));
    for (QAction* menu : bar->actions()) {
        m_order.push_back(menu);
        connect(menu, &QAction::visibleChanged, this, [this, menu] { Place(menu); });
        if (menu->menu())
            menu->menu()->installEventFilter(this);
    }
    for (QAction* menu : bar->actions())
        Place(menu);
    bar->installEventFilter(this);
}

void TMenuBarLetters::Place(QAction* menu)
{
    const bool onBar = m_bar->actions().contains(menu);
    if (!menu->isVisible()) {
        if (onBar)
            m_bar->removeAction(menu);
        return;
    }
    if (onBar)
        return;
    // Before the first menu that follows it and stands on the bar.
    QAction* before = nullptr;
    const QList<QAction*> present = m_bar->actions();
    for (qsizetype i = m_order.indexOf(menu) + 1; i < m_order.size() && !before; ++i)
        if (m_order[i] && present.contains(m_order[i].data()))
            before = m_order[i].data();
    m_bar->insertAction(before, menu);
}

QList<QAction*> TMenuBarLetters::MenusWithLetter(QChar letter) const
{
    QList<QAction*> menus;
    if (letter.isNull())
        return menus;
    for (QAction* a : m_bar->actions())
        if (a->menu() && a->isVisible() && a->isEnabled() && !m_bar->actionGeometry(a).isEmpty()
            && UnderlinedLetterOf(a->text()) == letter)
            menus.push_back(a);
    return menus;
}

void TMenuBarLetters::Open(QAction* menu)
{
    m_bar->setActiveAction(menu);
    QMenu* popup = menu->menu();
    if (!popup || !popup->isVisible())
        return;
    for (QAction* entry : popup->actions())
        if (!entry->isSeparator() && entry->isVisible() && entry->isEnabled()) {
            popup->setActiveAction(entry);
            break;
        }
}

bool TMenuBarLetters::LetterInOpenMenu(QMenu* open, const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    const bool withAlt = mods == Qt::AltModifier;
    if (!withAlt && mods != Qt::NoModifier)
        return false;
    const QChar letter = LetterOfKey(key.key(), key.text());
    const QList<QAction*> menus = MenusWithLetter(letter);
    if (menus.isEmpty())
        return false;
    const qsizetype at = menus.indexOf(open->menuAction());
    if (!withAlt && (at < 0 || menus.size() < 2 || MenuHasEntryWithLetter(open, letter)))
        return false;
    QAction* next = at < 0 ? menus.first() : menus[(at + 1) % menus.size()];
    if (next != open->menuAction())
        Open(next);
    return true;
}

bool TMenuBarLetters::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar && event->type() == QEvent::Shortcut) {
        // Menus that share a letter make its shortcut ambiguous, and the
        // bar would open them in turn: the first one opens every time.
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->isAmbiguous() && shortcut->key().count() == 1) {
            const QList<QAction*> menus =
                MenusWithLetter(LetterOfKey(shortcut->key()[0].key(), QString()));
            if (!menus.isEmpty()) {
                Open(menus.first());
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* open = qobject_cast<QMenu*>(watched);
        if (!open || !open->isVisible() || !open->menuAction() || !m_bar->actions().contains(open->menuAction()))
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            if (key->isAutoRepeat() || m_passAlt)
                return QObject::eventFilter(watched, event);
            // Alt closes the open menu, unless a letter follows while it
            // is held: then it is the start of Alt and that letter.
            if (event->type() == QEvent::KeyPress) {
                m_altHeld = true;
                return true;
            }
            if (m_altHeld) {
                m_altHeld = false;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
                m_passAlt = true;
                QCoreApplication::sendEvent(open, &press);
                m_passAlt = false;
            }
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::KeyPress) {
            m_altHeld = false;
            if (LetterInOpenMenu(open, *key))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
