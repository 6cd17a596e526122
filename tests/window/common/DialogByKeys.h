#pragma once
// The dialogs of a program used with the keyboard only, as a keyboard user
// does: real key presses on the X display (xdotool). The first focus is
// the control the dialog names, or else its first field; Tab and
// Shift+Tab go round every control once, in screen order, with Ok and
// Cancelar after the fields, typing nothing; Return in a single-line field
// goes to Ok; Escape closes the dialog. Every choice of several buttons (a
// radio group) is entered by Tab and Shift+Tab on its checked button, the
// arrow keys move the choice, and Tab leaves it. A table opens every entry of a
// menu that asks something first (its caption ends with "...") and checks
// the dialog it opens; in each list of the window, what a double click on
// an item opens, Return on that item chosen by keys opens too.
#include "RealKeys.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "pageview/uNXHCornice.h"
#include "platform/DialogKeyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace dialogbykeys {

using tometest::waitUntil;

// One key press, or a chord such as "shift+Tab", on the X display.
inline bool Key(const char* keys)
{
    return tometest::PressKeys({QStringLiteral("--clearmodifiers"), QString::fromLatin1(keys)});
}

inline QWidget* Focus() { return QApplication::focusWidget(); }

inline QString NameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The widget and the window it is in, when that is not the dialog on top:
// a focus that went to another window shows as such.
inline QString PlaceOf(const QWidget* w)
{
    const QWidget* window = w ? w->window() : nullptr;
    const QWidget* modal = QApplication::activeModalWidget();
    if (!window || window == modal)
        return NameOf(w);
    return NameOf(w) + QStringLiteral(" of the window ") + NameOf(window)
        + (window->isActiveWindow() ? QString() : QStringLiteral(" (not active)"));
}

inline QString NamesOf(const std::vector<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* w : widgets)
        names << NameOf(w);
    return names.join(QStringLiteral(", "));
}

// Presses the key and waits until the focus has left the widget that had
// it; false when it stays.
inline bool KeyMovesFocus(const char* keys)
{
    QWidget* before = Focus();
    // On a busy machine a key can take seconds to reach the program.
    return Key(keys) && waitUntil([&] { return Focus() != before; }, 10000);
}

// A code editor: a view of pages that takes every key but Tab, one Tab
// stop as a whole.
inline bool IsCodeEditor(const QWidget* w) { return w->property(platform::kTypesNoTab).toBool(); }

inline bool InsidePreview(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (IsCodeEditor(w))
            return false;
        else if (dynamic_cast<const TNXHCustomFrameSet*>(w) || w->property(platform::kNoKeyboardFocus).toBool())
            return true;
    return false;
}

// Goes round the dialog with Tab (or Shift+Tab) until the focus is back
// where it started; the controls met, the first one first. What goes wrong
// is noted in `problems`, or failed at once without it.
inline std::vector<QWidget*> GoRound(bool forward, QStringList* problems = nullptr)
{
    const auto wrong = [problems](const QString& what) {
        if (problems)
            *problems << what;
        else
            ADD_FAILURE() << what.toStdString();
    };
    // The round starts once the keyboard is in the dialog on top (on a busy
    // machine the window system gives it the focus some time after it shows).
    waitUntil([] {
        const QWidget* modal = QApplication::activeModalWidget();
        return !modal || (Focus() && Focus()->window() == modal);
    }, 10000);
    std::vector<QWidget*> met{Focus()};
    // The controls met die with their window, which a failure elsewhere
    // may close meanwhile.
    const QPointer<QWidget> window(met.front() ? met.front()->window() : nullptr);
    // A dialog may hold a long list of rows of buttons.
    for (int presses = 0; presses < 300; ++presses) {
        QWidget* at = Focus();
        const bool moved = KeyMovesFocus(forward ? "Tab" : "shift+Tab");
        if (!window) {
            wrong(QStringLiteral("the window went while ") + (forward ? "Tab" : "Shift+Tab") + " went round it");
            return {};
        }
        if (!moved && met.size() == 1)
            return met; // the only control
        if (!moved) {
            wrong(QString::fromLatin1(forward ? "Tab" : "Shift+Tab") + " stays in " + NameOf(at) + " after "
                  + NamesOf(met));
            return met;
        }
        if (Focus() == met.front())
            return met;
        met.push_back(Focus());
    }
    wrong(QStringLiteral("the focus never came back: ") + NamesOf(met));
    return met;
}

// Escape closes the dialog.
inline void CloseByEscape(QWidget* dialog)
{
    QPointer<QWidget> open(dialog);
    // Under a window manager the keyboard comes back to the dialog a while
    // after a window it opened has closed: a key typed before goes to the
    // window that had it. One press more when the first reached nothing.
    const auto closed = [&] { return !open || !open->isVisible(); };
    bool gone = false;
    for (int press = 0; press < 2 && !gone; ++press) {
        waitUntil([&] { return closed() || open->isActiveWindow(); }, 5000);
        Key("Escape");
        gone = waitUntil(closed, 5000);
    }
    EXPECT_TRUE(gone) << "Escape left the dialog open, the focus on " << PlaceOf(Focus()).toStdString();
    if (open && open->isVisible())
        open->close();
}

// A control that Tab should reach in the window: it takes the focus by Tab
// itself (not through another widget), or is a code editor, is shown and
// enabled, and lies outside the previews.
inline bool TakesTab(const QWidget* w, const QWidget* window)
{
    return w->window() == window && ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || IsCodeEditor(w))
        && !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled() && !InsidePreview(w);
}

inline QRect PlaceIn(const QWidget* w, const QWidget* window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// A field by its name, or, without one, by its kind and what holds it.
inline QString FieldName(const QWidget* field)
{
    if (!field->objectName().isEmpty())
        return field->objectName();
    return QString::fromLatin1(field->metaObject()->className()) + QStringLiteral(" in ")
        + NameOf(field->parentWidget()) + QStringLiteral(" of ") + NameOf(field->window());
}

// The editor a list opens by itself on a chosen item that is clicked
// again (to rename it), which a busy machine also opens at a double click
// whose second click comes late: no field of the window. The editors a
// window opens in its lists on purpose have names of their own.
inline bool ListRenameEditor(const QLineEdit* e)
{
    const QWidget* viewport = e->parentWidget();
    return e->objectName().isEmpty() && viewport && qobject_cast<const QAbstractItemView*>(viewport->parentWidget());
}

// The texts of every field of the window, to see that no key typed into one.
inline QStringList FieldTexts(QWidget* window)
{
    QStringList texts;
    for (auto* e : window->findChildren<QLineEdit*>())
        if (!ListRenameEditor(e))
            texts << FieldName(e) + QLatin1Char('=') + e->text();
    for (auto* e : window->findChildren<QPlainTextEdit*>())
        texts << FieldName(e) + QLatin1Char('=') + e->toPlainText();
    for (auto* e : window->findChildren<QTextEdit*>())
        texts << FieldName(e) + QLatin1Char('=') + e->toPlainText();
    return texts;
}

inline QPushButton* ButtonNamed(QWidget* window, const QString& objectName, const QString& caption)
{
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        if ((b->objectName() == objectName || text == caption) && b->isVisibleTo(window) && b->isEnabled())
            return b;
    }
    return nullptr;
}

inline QPushButton* OkOf(QWidget* dialog) { return ButtonNamed(dialog, QStringLiteral("BOk"), QStringLiteral("Ok")); }

inline QPushButton* CancelOf(QWidget* dialog)
{
    return ButtonNamed(dialog, QStringLiteral("BAnnulla"), QStringLiteral("Cancelar"));
}

// The round of Tab presses, turned to start at the control that reads
// first (the top-most, then the left-most).
inline std::vector<QWidget*> FromFirstPlace(std::vector<QWidget*> round, const QWidget* window)
{
    auto first = std::min_element(round.begin(), round.end(), [&](const QWidget* a, const QWidget* b) {
        const QRect ra = PlaceIn(a, window);
        const QRect rb = PlaceIn(b, window);
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    std::rotate(round.begin(), first, round.end());
    return round;
}

// A control that takes text or a choice: a field, a code editor, a list,
// a box to tick, a button of a group; not a push button, nor the bar of a
// dialog's tabs.
inline bool IsField(const QWidget* w)
{
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (IsCodeEditor(p))
            return true;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w))
        return true;
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return button && !qobject_cast<const QPushButton*>(w) && button->isCheckable();
}

inline bool IsMultiLine(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// The control a dialog gives the first focus to, where it names one.
struct NamedFirstFocus {
    const char* dialogClass;
    const char* title; // the start of the title, or "" for every title
    const char* control; // names, by a space: the one of the tab shown
};
inline constexpr NamedFirstFocus kNamedFirstFocus[] = {
    {"TFstili", "Crée", "Enome"},
    {"TFstili", "Modif", "Enome"},
    {"TFstili", "", "NXHstili"},
    {"TFnewTab", "", "ListBox1"},
    {"TFstileRif", "", "RadioButton1"},
    {"TFancora", "", "Eancora"},
    {"TFaggInTab", "", "RGtipo"},
    {"TFmultimedia", "", "EditX"},
    {"TFCollega", "", "Edit1 EditFileAI EditMod EditHtml"},
};

// The named first control of the dialog, where one of the controls named
// is shown and enabled; a dialog whose named control is hidden (a panel
// of another choice) starts, as any other, at its first field.
inline const char* NamedFirstFocusOf(const QWidget* dialog)
{
    for (const NamedFirstFocus& n : kNamedFirstFocus)
        if (dialog->inherits(n.dialogClass) && dialog->windowTitle().startsWith(QString::fromUtf8(n.title))) {
            for (const QString& name : QString::fromLatin1(n.control).split(QLatin1Char(' ')))
                for (const QWidget* w : dialog->findChildren<QWidget*>(name))
                    if (w->isVisibleTo(dialog) && w->isEnabled())
                        return n.control;
            return nullptr;
        }
    return nullptr;
}

// Whether the widget is one of the named controls or lies inside it (a
// spin box's or a combo box's own field).
inline bool IsOrInside(const QWidget* w, const QString& names)
{
    const QStringList any = names.split(QLatin1Char(' '));
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (any.contains(w->objectName()))
            return true;
    return false;
}

// Notes a Return that reaches the dialog itself (the control with the
// focus passed it on, and the dialog gives it to its default button) and
// keeps it from going further, so that nothing is pressed.
class TReturnToDialog : public QObject {
public:
    explicit TReturnToDialog(QWidget* dialog) : m_dialog(dialog) { dialog->installEventFilter(this); }
    ~TReturnToDialog() override
    {
        if (m_dialog)
            m_dialog->removeEventFilter(this);
    }
    TReturnToDialog(const TReturnToDialog&) = delete;
    TReturnToDialog& operator=(const TReturnToDialog&) = delete;

    bool reached = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_dialog || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        reached = true;
        return true;
    }

private:
    QPointer<QWidget> m_dialog;
};

// Fields where Return runs a search of the dialog instead of Ok.
inline bool ReturnSearches(const QWidget* w)
{
    static const QStringList names{"Edit1", "EditFileAI", "EditAI", "EditFileZip", "EditZip", "EditMod",
                                   "EditHtml", "ECercaUrl", "EditFileF", "EditPa", "Eprinc", "EhcpPath"};
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (names.contains(w->objectName()))
            return true;
    return false;
}

inline bool IsSingleLine(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w);
}

// Return in a single-line field goes to Ok: the field passes it on to the
// dialog, and Ok is the dialog's default button (a dialog presses its
// default button at a Return). The field is the first focus when it is
// one, else the first such field of the round, reached by Tab. The Return
// is stopped at the dialog, so that Ok is not pressed and the book stays
// as it was.
inline QStringList ReturnProblems(QWidget* shown, QWidget* first, const std::vector<QWidget*>& fromStart)
{
    const QPointer<QWidget> dialog(shown);
    QPushButton* ok = OkOf(dialog);
    if (!ok)
        return {};
    const auto usable = [](const QWidget* w) { return w && IsSingleLine(w) && !ReturnSearches(w); };
    QWidget* field = usable(first) ? first : nullptr;
    for (QWidget* w : fromStart)
        if (!field && usable(w))
            field = w;
    if (!field)
        return {};
    for (int presses = 0; presses < 80 && dialog && Focus() != field; ++presses)
        if (!KeyMovesFocus("Tab"))
            break;
    if (!dialog || Focus() != field)
        return {QStringLiteral("Tab never reaches ") + NameOf(field)};
    QStringList problems;
    if (!ok->isDefault())
        problems << QStringLiteral("Ok is not the default button");
    TReturnToDialog filter(dialog);
    Key("Return");
    if (!waitUntil([&] { return filter.reached || !dialog || !dialog->isVisible(); }, 5000))
        problems << QStringLiteral("Return in ") + NameOf(field) + QStringLiteral(" stays in it");
    return problems;
}

// --- choices of several buttons ---------------------------------------------

// The choices of the window: the buttons of each exclusive group (or of a
// group marked as one choice), and the radio buttons of one parent that
// belong to no group.
inline std::vector<std::vector<QAbstractButton*>> ChoicesOf(QWidget* window)
{
    std::vector<std::vector<QAbstractButton*>> choices;
    const auto known = [&choices](const QAbstractButton* b) {
        for (const auto& c : choices)
            if (std::find(c.begin(), c.end(), b) != c.end())
                return true;
        return false;
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() != window || !b->isCheckable() || known(b))
            continue;
        std::vector<QAbstractButton*> choice;
        if (QButtonGroup* group = b->group()) {
            if (!group->exclusive() && !group->property(platform::kOneChoiceGroup).toBool())
                continue;
            for (QAbstractButton* m : group->buttons())
                choice.push_back(m);
        } else if (qobject_cast<QRadioButton*>(b) && b->autoExclusive()) {
            for (QAbstractButton* m : b->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
                if (qobject_cast<QRadioButton*>(m) && m->autoExclusive() && !m->group())
                    choice.push_back(m);
        }
        if (!choice.empty())
            choices.push_back(choice);
    }
    return choices;
}

// A button by its caption, any other widget by its name.
inline QString ButtonName(const QWidget* w)
{
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    QString text = b ? b->text() : QString();
    text.remove(QLatin1Char('&'));
    return text.isEmpty() ? NameOf(w) : QLatin1Char('"') + text + QLatin1Char('"');
}

inline QString ChoiceName(const std::vector<QAbstractButton*>& choice)
{
    QStringList names;
    for (const QAbstractButton* b : choice) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        names << (text.isEmpty() ? NameOf(b) : text);
    }
    return QStringLiteral("[") + names.join(QStringLiteral(" / ")) + QStringLiteral("]");
}

// Presses Tab (or Shift+Tab) until the focus is on the widget or inside it;
// false when it never gets there.
inline bool TabOnto(const std::function<bool(const QWidget*)>& there, bool forward = true)
{
    for (int presses = 0; presses < 200; ++presses) {
        if (there(Focus()))
            return true;
        if (!KeyMovesFocus(forward ? "Tab" : "shift+Tab"))
            return false;
    }
    return there(Focus());
}

// The widget stands on a tab that the dialog hides or disables.
inline bool OnClosedTab(QWidget* w, QWidget* window)
{
    for (QWidget* page = w; page && page != window; page = page->parentWidget())
        if (QWidget* stack = page->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(page) >= 0)
                if (!tabs->isTabVisible(tabs->indexOf(page)) || !tabs->isTabEnabled(tabs->indexOf(page)))
                    return true;
    return false;
}

// Brings the tab page that holds the widget to the front by keys: Tab to
// the bar of the tabs, then the arrow keys. Says what went wrong, or
// nothing.
inline QString ShowPageOf(QWidget* w, QWidget* window)
{
    std::vector<std::pair<QTabWidget*, int>> pages; // innermost first
    for (QWidget* page = w; page && page != window; page = page->parentWidget())
        if (QWidget* stack = page->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(page) >= 0)
                pages.emplace_back(tabs, tabs->indexOf(page));
    for (auto at = pages.rbegin(); at != pages.rend(); ++at) {
        const QPointer<QTabWidget> tabs = at->first;
        const int index = at->second;
        if (tabs->currentIndex() == index)
            continue;
        const QString which = QStringLiteral("the tab \"") + tabs->tabText(index) + QStringLiteral("\" of ")
            + NameOf(tabs);
        if (!TabOnto([&](const QWidget* f) { return f && tabs && f == tabs->tabBar(); }))
            return which + QStringLiteral(": Tab never reaches the bar of the tabs, stays on ") + PlaceOf(Focus());
        for (int presses = 0; presses < 20 && tabs && tabs->currentIndex() != index; ++presses) {
            // A dialog may send the focus into the page it shows.
            if (!TabOnto([&](const QWidget* f) { return f && tabs && f == tabs->tabBar(); }) || !tabs)
                return which + QStringLiteral(": Tab never comes back to the bar of the tabs, stays on ")
                    + PlaceOf(Focus()) + QStringLiteral(" at the tab ") + QString::number(tabs ? tabs->currentIndex() : -1);
            const int before = tabs->currentIndex();
            Key(before < index ? "Right" : "Left");
            if (!waitUntil([&] { return !tabs || tabs->currentIndex() != before; }, 5000))
                return which + QStringLiteral(": the arrows do not move off the tab ") + QString::number(before);
        }
        if (!tabs)
            return QStringLiteral("the tabs went");
        if (tabs->currentIndex() != index)
            return which + QStringLiteral(": the arrows stop on the tab ") + QString::number(tabs->currentIndex());
    }
    return {};
}

// The arrow key that moves from the button to another of the choice: the
// direction in which the nearest other button stands.
inline const char* ArrowFrom(const QAbstractButton* from, const std::vector<QAbstractButton*>& choice)
{
    const QPoint c = from->mapToGlobal(from->rect().center());
    for (const QAbstractButton* b : choice) {
        const QPoint p = b->mapToGlobal(b->rect().center());
        if (b != from && p.y() > c.y() + from->height() / 2)
            return "Down";
    }
    for (const QAbstractButton* b : choice) {
        const QPoint p = b->mapToGlobal(b->rect().center());
        if (b != from && p.x() > c.x() + from->width() / 2)
            return "Right";
    }
    for (const QAbstractButton* b : choice) {
        const QPoint p = b->mapToGlobal(b->rect().center());
        if (b != from && p.y() < c.y() - from->height() / 2)
            return "Up";
    }
    return "Left";
}

inline const char* OppositeArrow(const char* key)
{
    const QString k = QString::fromLatin1(key);
    return k == "Down" ? "Up" : k == "Up" ? "Down" : k == "Right" ? "Left" : "Right";
}

// A choice may ask something at once (a picture for a background): the
// window that asks is closed unanswered as soon as it shows, the dialog
// gets the keyboard back (as a window manager gives it), and `asked` is
// set.
class TOtherWindowsClosed {
public:
    explicit TOtherWindowsClosed(QWidget* dialog) : m_dialog(dialog)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!m_dialog || !modal || modal == m_dialog || modal->isAncestorOf(m_dialog))
                return;
            asked = true;
            if (auto* box = qobject_cast<QDialog*>(modal))
                box->reject();
            else
                modal->close();
            m_dialog->activateWindow();
        });
        m_timer.start(50);
    }
    bool asked = false;

private:
    QPointer<QWidget> m_dialog;
    QTimer m_timer;
};

// Every choice of several buttons of the dialog, its tab page brought to
// the front by keys: Tab enters it on its checked button and changes
// nothing, the next Tab leaves it, Shift+Tab comes back onto the checked
// button, an arrow key moves the focus and the choice to another button
// and the opposite arrow moves them back. Returns what is wrong.
inline QStringList ChoiceProblems(QWidget* shown)
{
    const QPointer<QWidget> dialog(shown);
    QStringList problems;
    TOtherWindowsClosed others(dialog);
    for (const std::vector<QAbstractButton*>& all : ChoicesOf(dialog)) {
        if (!dialog)
            return problems << QStringLiteral("the dialog went");
        std::vector<QPointer<QAbstractButton>> guarded(all.begin(), all.end());
        const auto gone = [&guarded] {
            return std::any_of(guarded.begin(), guarded.end(), [](const auto& b) { return !b; });
        };
        const QString name = ChoiceName(all);
        if (OnClosedTab(all.front(), dialog))
            continue; // a choice of another use of the dialog
        const QString unseen = ShowPageOf(all.front(), dialog);
        if (!unseen.isEmpty() || !dialog || gone()) {
            problems << name + QStringLiteral(": its tab page does not come to the front by keys: ") + unseen;
            continue;
        }
        std::vector<QAbstractButton*> choice;
        for (QAbstractButton* b : all)
            if (b->isVisibleTo(dialog) && b->isEnabled() && !InsidePreview(b))
                choice.push_back(b);
        if (choice.size() < 2)
            continue; // a choice of another panel, or none left to make
        const auto inChoice = [&choice](const QWidget* w) {
            return std::find(choice.begin(), choice.end(), w) != choice.end();
        };
        QAbstractButton* checked = nullptr;
        for (QAbstractButton* b : choice)
            if (b->isChecked())
                checked = b;
        // Enter it, leave it and come back. Before the first entry Qt lets
        // Tab stop on every button of a choice: the first entry is made from
        // the side where the checked button is not the first button met.
        std::vector<QAbstractButton*> order = choice;
        std::sort(order.begin(), order.end(), [&](const QAbstractButton* a, const QAbstractButton* b) {
            const QRect ra = PlaceIn(a, dialog);
            const QRect rb = PlaceIn(b, dialog);
            return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
        });
        const bool forward = checked != order.front();
        const char* in = forward ? "Tab" : "Shift+Tab";
        const char* out = forward ? "Shift+Tab" : "Tab";
        const auto onChecked = [&](const char* how) {
            if (checked && Focus() != checked)
                problems << name + QStringLiteral(": ") + QString::fromLatin1(how) + QStringLiteral(" enters on ")
                        + ButtonName(Focus()) + QStringLiteral(", not on the checked ") + ButtonName(checked);
            if (checked && !checked->isChecked())
                problems << name + QStringLiteral(": ") + QString::fromLatin1(how) + QStringLiteral(" changed the choice");
        };
        // The focus starts outside (the dialog may give it to the choice).
        if (inChoice(Focus()) && (!TabOnto([&](const QWidget* w) { return !inChoice(w); }, !forward) || !dialog || gone())) {
            problems << name + QStringLiteral(": the focus does not leave it");
            continue;
        }
        if (!TabOnto(inChoice, forward) || !dialog || gone()) {
            problems << name + QStringLiteral(": ") + QString::fromLatin1(in) + QStringLiteral(" never reaches it (stays on ")
                    + ButtonName(Focus()) + QStringLiteral(")");
            continue;
        }
        onChecked(in);
        QWidget* entered = Focus();
        if (!KeyMovesFocus(forward ? "Tab" : "shift+Tab") || !dialog || gone()) {
            problems << name + QStringLiteral(": ") + QString::fromLatin1(in) + QStringLiteral(" stays on ")
                    + ButtonName(entered);
            continue;
        }
        if (inChoice(Focus()))
            problems << name + QStringLiteral(": ") + QString::fromLatin1(in) + QStringLiteral(" goes on inside it, to ")
                    + ButtonName(Focus());
        if (!TabOnto(inChoice, !forward) || !dialog || gone()) {
            problems << name + QStringLiteral(": ") + QString::fromLatin1(out) + QStringLiteral(" never comes back to it");
            continue;
        }
        onChecked(out);
        if (!checked || Focus() != checked)
            continue;
        // The arrows move the choice, and back. A choice may ask something
        // at once (a picture for a background): that window is closed
        // unanswered, and the dialog's own answer to it is not judged.
        const char* arrow = ArrowFrom(checked, choice);
        others.asked = false;
        Key(arrow);
        const bool moved = waitUntil([&] {
            return !dialog || gone() || others.asked
                || (Focus() != checked && inChoice(Focus()) && !checked->isChecked()
                    && static_cast<QAbstractButton*>(Focus())->isChecked());
        }, 5000);
        if (!dialog || gone() || others.asked)
            continue;
        if (!moved) {
            problems << name + QStringLiteral(": ") + QString::fromLatin1(arrow) + QStringLiteral(" on the checked ")
                    + ButtonName(checked) + QStringLiteral(" leaves the focus on ") + ButtonName(Focus())
                    + (checked->isChecked() ? QStringLiteral(" and the choice where it was") : QString());
            continue;
        }
        Key(OppositeArrow(arrow));
        if (!waitUntil([&] { return !dialog || gone() || others.asked || (Focus() == checked && checked->isChecked()); },
                       5000)
            && dialog && !gone())
            problems << name + QStringLiteral(": ") + QString::fromLatin1(OppositeArrow(arrow))
                    + QStringLiteral(" does not move the choice back to ") + ButtonName(checked);
    }
    return problems;
}

// Each control of the round that a right click gives a pop-up of the
// dialog's own gives it on Shift+F10 too, with the keys on the control;
// Escape closes it and the keys stay. Returns what is wrong.
inline QStringList PopupKeyProblems(QWidget* shown, const std::vector<QWidget*>& round)
{
    const QPointer<QWidget> dialog(shown);
    QStringList problems;
    for (QWidget* w : round) {
        const QPointer<QWidget> control(w);
        if (!dialog || !control || !control->isVisible())
            break;
        const Qt::ContextMenuPolicy policy = control->contextMenuPolicy();
        if (policy != Qt::CustomContextMenu && policy != Qt::ActionsContextMenu)
            continue;
        control->setFocus(Qt::OtherFocusReason);
        if (!waitUntil([&] { return !control || Focus() == control; }, 5000) || !control)
            continue;
        Key("shift+F10");
        QMenu* shownMenu = nullptr;
        if (!waitUntil([&] {
                shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return shownMenu != nullptr || !dialog;
            }, 5000)) {
            problems << QStringLiteral("Shift+F10 on ") + NameOf(control) + QStringLiteral(" opens no pop-up");
            continue;
        }
        Key("Escape");
        if (!waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000)) {
            problems << QStringLiteral("Escape leaves the pop-up of ") + NameOf(control) + QStringLiteral(" open");
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        }
        if (dialog && !dialog->isVisible())
            return problems << QStringLiteral("Escape out of the pop-up of ") + NameOf(control)
                    + QStringLiteral(" closed the dialog");
    }
    return problems;
}

// Whether a round of Tab met the control: itself, the text of a code
// editor, or for a button of a choice, any button of that choice (a choice
// is entered on its checked button).
inline bool MetByRound(const QWidget* w, const std::vector<QWidget*>& round,
                       const std::vector<std::vector<QAbstractButton*>>& choices)
{
    if (std::any_of(round.begin(), round.end(),
                    [w](const QWidget* f) { return f == w || (IsCodeEditor(w) && w->isAncestorOf(f)); }))
        return true;
    return std::any_of(choices.begin(), choices.end(), [&](const auto& choice) {
        return std::find(choice.begin(), choice.end(), w) != choice.end()
            && std::any_of(choice.begin(), choice.end(), [&](const QWidget* b) {
                   return std::find(round.begin(), round.end(), b) != round.end();
               });
    });
}

// Whether the widget lies on a tab page that is not the one shown.
inline bool OnPageNotShown(const QWidget* w, const QWidget* window)
{
    for (const QWidget* page = w; page && page != window; page = page->parentWidget())
        if (const QWidget* stack = page->parentWidget())
            if (auto* tabs = qobject_cast<const QTabWidget*>(stack->parentWidget());
                tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 && tabs->currentWidget() != page)
                return true;
    return false;
}

// Every page of each set of tabs the dialog shows, by keys: from a
// control of the page shown, Ctrl+Tab brings the next page the tabs show
// (never a hidden one) and gives the keys to a control of it (of a choice,
// its checked button); on each page Tab goes round the dialog, meets every
// control the page shows and none of a page not shown. Ctrl+Shift+Tab
// goes back one page. Returns what is wrong.
inline QStringList TabPagesProblems(QWidget* shown)
{
    const QPointer<QWidget> dialog(shown);
    QStringList problems;
    // A page may ask something as it shows (an address to add to an empty
    // list): that window is closed unanswered.
    TOtherWindowsClosed others(dialog);
    const QList<QTabWidget*> all = dialog->findChildren<QTabWidget*>();
    for (QTabWidget* found : all) {
        const QPointer<QTabWidget> tabs(found);
        if (!dialog || !tabs || !tabs->isVisible())
            continue;
        std::vector<int> pages;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && tabs->isTabEnabled(i))
                pages.push_back(i);
        if (pages.size() < 2)
            continue;
        const QString name = NameOf(tabs);
        // The keys start on the first control of the page shown that no
        // inner set of tabs holds (Ctrl+Tab there turns the inner pages).
        const auto innerTabs = [&](const QWidget* w) {
            for (const QWidget* p = w->parentWidget(); p && p != tabs; p = p->parentWidget())
                if (qobject_cast<const QTabWidget*>(p))
                    return true;
            return false;
        };
        const auto keysOnPage = [&] {
            QWidget* start = nullptr;
            for (QWidget* w : tabs->currentWidget()->findChildren<QWidget*>())
                if (!start && TakesTab(w, dialog) && !OnPageNotShown(w, dialog) && !innerTabs(w))
                    start = w;
            if (!start)
                start = tabs->tabBar();
            start->setFocus(Qt::OtherFocusReason);
            if (!waitUntil([&] { return !dialog || Focus() == start; }, 5000) && dialog) {
                problems << name + QStringLiteral(": the keys do not stay on ") + NameOf(start);
                return false;
            }
            return true;
        };
        if (!keysOnPage())
            continue;
        bool locked = false;
        auto at = std::find(pages.begin(), pages.end(), tabs->currentIndex());
        if (at == pages.end()) {
            problems << name + QStringLiteral(": a hidden page is shown");
            continue;
        }
        for (size_t press = 0; press < pages.size() && dialog && tabs; ++press) {
            const size_t index = (static_cast<size_t>(at - pages.begin()) + 1) % pages.size();
            const int expected = pages[index];
            const QString page = QStringLiteral("\"") + tabs->tabText(expected).remove(QLatin1Char('&')).trimmed()
                + QStringLiteral("\" of ") + name;
            const int before = tabs->currentIndex();
            Key("ctrl+Tab");
            if (!waitUntil([&] { return !dialog || !tabs || tabs->currentIndex() == expected; }, 5000) || !dialog
                || !tabs) {
                // A dialog may keep its page whatever is asked (the kind of
                // an object already made): then a click would not turn it
                // either.
                if (dialog && tabs && tabs->currentIndex() == before) {
                    tabs->setCurrentIndex(expected);
                    locked = tabs->currentIndex() == before;
                    if (locked)
                        break;
                    tabs->setCurrentIndex(before);
                }
                if (dialog && tabs)
                    problems << QStringLiteral("Ctrl+Tab shows \"") + tabs->tabText(tabs->currentIndex())
                            + QStringLiteral("\", not ") + page;
                break;
            }
            at = pages.begin() + static_cast<std::ptrdiff_t>(index);
            QWidget* focus = Focus();
            QWidget* shownPage = tabs->currentWidget();
            if (!focus || !shownPage || !(shownPage->isAncestorOf(focus) || focus == tabs->tabBar())) {
                problems << QStringLiteral("Ctrl+Tab to ") + page + QStringLiteral(" leaves the keys on ")
                        + PlaceOf(focus);
                continue;
            }
            if (auto* radio = qobject_cast<QAbstractButton*>(focus); radio && radio->autoExclusive() && !radio->isChecked())
                problems << QStringLiteral("Ctrl+Tab to ") + page + QStringLiteral(" gives the keys to the unchosen ")
                        + NameOf(radio);
            QStringList roundProblems;
            const std::vector<QWidget*> round = GoRound(true, &roundProblems);
            if (!dialog || !tabs)
                break;
            for (const QString& p : roundProblems)
                problems << page + QStringLiteral(": ") + p;
            std::vector<QWidget*> hidden;
            for (QWidget* w : round)
                if (OnPageNotShown(w, dialog))
                    hidden.push_back(w);
            if (!hidden.empty())
                problems << page + QStringLiteral(": Tab reaches controls of a page not shown: ") + NamesOf(hidden);
            const std::vector<std::vector<QAbstractButton*>> choices = ChoicesOf(dialog);
            std::vector<QWidget*> missed;
            for (QWidget* w : tabs->currentWidget()->findChildren<QWidget*>())
                if (TakesTab(w, dialog) && !OnPageNotShown(w, dialog) && !MetByRound(w, round, choices))
                    missed.push_back(w);
            if (!missed.empty())
                problems << page + QStringLiteral(": Tab never reaches ") + NamesOf(missed);
            std::vector<QWidget*> onPage;
            for (QWidget* w : round)
                if (tabs->currentWidget()->isAncestorOf(w))
                    onPage.push_back(w);
            for (const QString& p : PopupKeyProblems(dialog, onPage))
                problems << page + QStringLiteral(": ") + p;
            if (!dialog || !tabs || !keysOnPage())
                break;
        }
        if (!dialog || !tabs)
            break;
        if (locked || !keysOnPage())
            continue;
        // And one page back.
        const size_t back = (static_cast<size_t>(at - pages.begin()) + pages.size() - 1) % pages.size();
        Key("ctrl+shift+Tab");
        if (!waitUntil([&] { return !dialog || !tabs || tabs->currentIndex() == pages[back]; }, 5000) && dialog && tabs)
            problems << QStringLiteral("Ctrl+Shift+Tab shows \"") + tabs->tabText(tabs->currentIndex())
                    + QStringLiteral("\", not \"") + tabs->tabText(pages[back]) + QStringLiteral("\" of ") + name;
    }
    return problems;
}

// The whole keyboard check of one dialog of ours: the first focus, the
// round of Tab and Shift+Tab, Return, and Escape that closes it. Returns
// what is wrong.
inline QStringList DialogByKeysProblems(QWidget* shown)
{
    const QPointer<QWidget> dialog(shown);
    QStringList problems;
    if (!waitUntil([&] { return !dialog || (Focus() && Focus()->window() == dialog); }, 5000) || !dialog) {
        CloseByEscape(dialog);
        return {QStringLiteral("no control of the dialog has the focus")};
    }
    // A dialog that names its first control may give it the focus a moment
    // after it shows.
    const char* named = NamedFirstFocusOf(dialog);
    if (named)
        waitUntil([&] { return !dialog || IsOrInside(Focus(), QString::fromLatin1(named)); }, 3000);
    if (!dialog)
        return {QStringLiteral("the dialog went")};
    const QPointer<QWidget> first(Focus());
    const QStringList textsBefore = FieldTexts(dialog);
    if (InsidePreview(Focus()))
        problems << QStringLiteral("the first focus is in a preview");
    // The controls Tab should reach as the dialog stands now.
    const auto takers = [&] {
        std::vector<QWidget*> found;
        if (dialog)
            for (QWidget* w : dialog->findChildren<QWidget*>())
                if (TakesTab(w, dialog))
                    found.push_back(w);
        return found;
    };
    std::vector<QWidget*> before = takers();
    std::vector<QWidget*> forward = GoRound(true, &problems);
    std::vector<QWidget*> backward = forward.empty() || !dialog ? forward : GoRound(false, &problems);
    // A control the rounds enabled on their way (Ok, once the list reached
    // by Tab has chosen its first entry, or once the dialog has chosen its
    // page a moment after it opened) is met by the way back only, or by
    // neither way: the dialog is gone round again in the state it has now,
    // until a round in both directions leaves it as it found it.
    const auto metBackOnly = [&] {
        return std::any_of(backward.begin(), backward.end(), [&](const QWidget* w) {
            return std::find(forward.begin(), forward.end(), w) == forward.end();
        });
    };
    for (int again = 0; again < 3 && dialog && !forward.empty() && !backward.empty()
                        && (metBackOnly() || takers() != before); ++again) {
        before = takers();
        forward = GoRound(true, &problems);
        backward = forward.empty() || !dialog ? forward : GoRound(false, &problems);
    }
    if (!dialog || forward.empty() || backward.empty()) {
        if (dialog)
            CloseByEscape(dialog);
        return problems << QStringLiteral("the dialog went while Tab went round it");
    }
    std::vector<QWidget*> expectedBack{forward.front()};
    expectedBack.insert(expectedBack.end(), forward.rbegin(), forward.rend() - 1);
    if (NamesOf(backward) != NamesOf(expectedBack))
        problems << QStringLiteral("Shift+Tab goes ") + NamesOf(backward);
    if (FieldTexts(dialog) != textsBefore)
        problems << QStringLiteral("Tab was typed into a field");

    // A choice of several buttons is reached through one of them.
    const std::vector<std::vector<QAbstractButton*>> choices = ChoicesOf(dialog);
    std::vector<QWidget*> missed;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (TakesTab(w, dialog) && !MetByRound(w, forward, choices))
            missed.push_back(w);
    if (!missed.empty())
        problems << QStringLiteral("Tab never reaches ") + NamesOf(missed);
    std::vector<QWidget*> twice;
    for (size_t i = 0; i < forward.size(); ++i)
        if (std::find(forward.begin() + static_cast<long>(i) + 1, forward.end(), forward[i]) != forward.end())
            twice.push_back(forward[i]);
    if (!twice.empty())
        problems << QStringLiteral("Tab meets twice ") + NamesOf(twice);

    // Screen order: going round from the control that reads first, no
    // control comes after one that stands wholly below it in its column.
    const std::vector<QWidget*> round = FromFirstPlace(forward, dialog);
    const auto at = [&](const QWidget* w) {
        return static_cast<int>(std::find(round.begin(), round.end(), w) - round.begin());
    };
    QStringList upwards;
    for (size_t i = 0; i < round.size(); ++i)
        for (size_t j = i + 1; j < round.size(); ++j) {
            const QRect a = PlaceIn(round[i], dialog);
            const QRect b = PlaceIn(round[j], dialog);
            const bool sameColumn = a.left() < b.right() && b.left() < a.right();
            if (sameColumn && b.bottom() < a.top())
                upwards << NameOf(round[i]) + QStringLiteral(" before ") + NameOf(round[j]);
        }
    if (!upwards.isEmpty())
        problems << QStringLiteral("not in screen order: ") + upwards.join(QStringLiteral("; "));
    // Side by side: of two controls where the middle of one lies within
    // the height of the other (a field beside its neighbour, a column of
    // buttons beside a high list), the left one comes first.
    QStringList leftwards;
    for (size_t i = 0; i < round.size(); ++i)
        for (size_t j = i + 1; j < round.size(); ++j) {
            const QRect a = PlaceIn(round[i], dialog);
            const QRect b = PlaceIn(round[j], dialog);
            const auto within = [](int y, const QRect& r) { return y >= r.top() && y <= r.bottom(); };
            const bool beside = within(a.center().y(), b) || within(b.center().y(), a);
            if (beside && b.right() < a.left())
                leftwards << NameOf(round[i]) + QStringLiteral(" before ") + NameOf(round[j]);
        }
    if (!leftwards.isEmpty())
        problems << QStringLiteral("not read left to right: ") + leftwards.join(QStringLiteral("; "));
    // A column: a row right under a tall control, within its width (a
    // list or a tree and the buttons under it), is read before the
    // controls that stand on the tall control's right, their middle within
    // its height (the next column), not after them.
    QStringList zigzags;
    for (QWidget* tall : round)
        for (QWidget* beside : round)
            for (QWidget* under : round) {
                const QRect t = PlaceIn(tall, dialog);
                const QRect b = PlaceIn(beside, dialog);
                const QRect u = PlaceIn(under, dialog);
                const bool besideTall = b.left() > t.right() && b.center().y() >= t.top()
                    && b.center().y() <= t.bottom() && t.height() >= 2 * b.height() && b.bottom() < u.top();
                const bool rightUnder = u.top() > t.bottom() && u.top() - t.bottom() <= u.height()
                    && u.left() >= t.left() && u.right() <= t.right() && t.height() >= 2 * u.height();
                if (besideTall && rightUnder && at(beside) < at(under))
                    zigzags << NameOf(beside) + QStringLiteral(" before ") + NameOf(under) + QStringLiteral(" under ")
                            + NameOf(tall);
            }
    if (!zigzags.isEmpty())
        problems << QStringLiteral("a column not read down: ") + zigzags.join(QStringLiteral("; "));

    QPushButton* ok = OkOf(dialog);
    QPushButton* cancel = CancelOf(dialog);
    for (QPushButton* button : {ok, cancel}) {
        if (!button || at(button) == static_cast<int>(round.size()))
            continue;
        const QRect place = PlaceIn(button, dialog);
        QStringList later;
        for (QWidget* w : round)
            if (PlaceIn(w, dialog).bottom() < place.top() && at(w) > at(button))
                later << NameOf(w);
        if (!later.isEmpty())
            problems << NameOf(button) + QStringLiteral(" comes before ") + later.join(QStringLiteral(", "));
    }

    std::vector<QWidget*> fromStart = round;
    if (cancel && at(cancel) < static_cast<int>(round.size()))
        std::rotate(fromStart.begin(), fromStart.begin() + (at(cancel) + 1) % static_cast<long>(round.size()),
                    fromStart.end());

    // The first focus: the control the dialog names, or else its first
    // field, going round from the control after Cancelar (the dialog's
    // first control), or from the one that reads first.
    if (named) {
        if (!IsOrInside(first, QString::fromLatin1(named)))
            problems << QStringLiteral("the first focus is on ") + NameOf(first) + QStringLiteral(", not ")
                    + QString::fromLatin1(named);
    } else {
        const auto field = std::find_if(fromStart.begin(), fromStart.end(), [](const QWidget* w) { return IsField(w); });
        if (field != fromStart.end() && *field != first)
            problems << QStringLiteral("the first focus is on ") + NameOf(first) + QStringLiteral(", not on the first field ")
                    + NameOf(*field);
    }

    if (!problems.isEmpty())
        problems << QStringLiteral("round: ") + NamesOf(round);
    problems << ReturnProblems(dialog, first, fromStart);
    if (dialog)
        problems << ChoiceProblems(dialog);
    if (dialog && dialog->isVisible())
        problems << PopupKeyProblems(dialog, forward);
    if (dialog && dialog->isVisible())
        problems << TabPagesProblems(dialog);
    if (dialog && dialog->isVisible())
        CloseByEscape(dialog);
    return problems;
}

// --- the window on its screen ------------------------------------------------

// The part of the widget that its window shows: its place in the window,
// cut by every widget around it and by the window's edges.
inline QRect ShownPart(const QWidget* w, const QWidget* window)
{
    QRect shown = PlaceIn(w, window);
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= PlaceIn(p, window);
    return shown & window->rect();
}

// The widget lies in a part of the window that scrolls (a list, a
// scrolling page), where the user brings it into sight.
inline bool InScrollingPart(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// A button that answers the window: Ok, Cancelar, its default button, a
// button of its row of standard buttons.
inline bool IsAnswerButton(QPushButton* b, QWidget* window)
{
    return b == OkOf(window) || b == CancelOf(window) || b->isDefault()
        || qobject_cast<const QDialogButtonBox*>(b->parentWidget());
}

inline QString RectText(const QRect& r)
{
    return QString::number(r.width()) + QLatin1Char('x') + QString::number(r.height()) + QStringLiteral(" at ")
        + QString::number(r.x()) + QLatin1Char(',') + QString::number(r.y());
}

// Where the screen shows the window, frame and all, once it stands still
// (with `framed`, once the window manager has framed it); what the window
// system says, not what Qt thinks. An empty rectangle when it never told.
inline QRect OuterPlace(QWidget* shown, bool framed)
{
    const QPointer<QWidget> window(shown);
    QRect last;
    int same = 0;
    waitUntil([&] {
        if (!window || !window->isVisible())
            return true;
        QRect now;
        bool hasFrame = false;
        if (!tometest::WindowManager::outerRect(tometest::WindowManager::windowOf(window), now, hasFrame)
            || (framed && !hasFrame)) {
            same = 0;
            last = QRect();
            return false;
        }
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 2;
    }, 15000);
    return same >= 2 ? last : QRect();
}

// The window lies whole on its screen, its frame too (the title bar that
// moves it included), and every control of it is in sight or in a part
// that scrolls, its buttons of answer always in sight; the size it keeps
// at least fits the screen too (maximised, its buttons stay in sight).
// With `framed`, a window manager frames the window. Returns what is
// wrong.
inline QStringList PlaceProblems(QWidget* shown, bool framed)
{
    const QPointer<QWidget> window(shown);
    if (!waitUntil([&] { return !window || (window->windowHandle() && window->windowHandle()->isExposed()); }, 15000))
        return {QStringLiteral("the window is never shown")};
    if (!window)
        return {};
    const QScreen* screen = window->screen();
    const QRect room = screen ? screen->geometry() : QRect();
    const QRect outer = OuterPlace(window, framed);
    // (A window that something else closed meanwhile is not judged.)
    if (!window || !window->isVisible())
        return {};
    if (outer.isEmpty())
        return {QStringLiteral("the window system never tells where the window stands")
                + (framed ? QStringLiteral(" in a frame") : QString())};
    QStringList problems;
    const QString seen = RectText(outer) + QStringLiteral(" on the ") + QString::number(room.width())
        + QLatin1Char('x') + QString::number(room.height()) + QStringLiteral(" screen");
    if (!room.contains(outer))
        problems << QStringLiteral("lies off the screen: ") + seen
                + (outer.top() < room.top() ? QStringLiteral(", its top edge above it") : QString());
    const QSize frame = outer.size() - window->size();
    const QSize least = window->minimumSize() + frame;
    if (least.width() > room.width() || least.height() > room.height())
        problems << QStringLiteral("its least size ") + QString::number(window->minimumWidth()) + QLatin1Char('x')
                + QString::number(window->minimumHeight()) + QStringLiteral(" does not fit the screen");
    QStringList cut, unreachable;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        auto* button = qobject_cast<QPushButton*>(w);
        if (w->window() != window || !w->isVisibleTo(window) || OnPageNotShown(w, window) || InsidePreview(w))
            continue;
        if (!button && !TakesTab(w, window))
            continue;
        if (ShownPart(w, window) == PlaceIn(w, window))
            continue;
        if (button && IsAnswerButton(button, window))
            cut << ButtonName(button);
        else if (!InScrollingPart(w, window))
            unreachable << ButtonName(w);
    }
    if (!cut.isEmpty())
        problems << QStringLiteral("the window (") + seen + QStringLiteral(") cuts off ") + cut.join(QStringLiteral(", "));
    if (!unreachable.isEmpty())
        problems << QStringLiteral("the window (") + seen + QStringLiteral(") cuts off, with nothing to scroll: ")
                + unreachable.join(QStringLiteral(", "));
    return problems;
}

// The bytes of a file (a saved book), empty when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Qt's own dialogs (files, printing, fonts, colours, message boxes) keep
// their own keyboard rules.
inline bool IsQtOwnDialog(const QWidget* w)
{
    const char* name = w->metaObject()->className();
    return name[0] == 'Q' && qstrcmp(name, "QDialog") != 0;
}

// The entries of a menu and its submenus, with the captions that reach each.
inline void CollectEntries(QMenu* menu, QStringList path, std::vector<std::pair<QStringList, QAction*>>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QString caption = a->text();
        caption.remove(QLatin1Char('&'));
        if (a->menu()) {
            CollectEntries(a->menu(), path + QStringList{caption}, out);
            continue;
        }
        out.emplace_back(path + QStringList{caption}, a);
    }
}

// What a menu entry did when the table opened it.
struct Outcome {
    QString entry;
    QString what;
};

// What the table asks of the program whose menus it opens.
struct TableRules {
    // Why an entry that ends with "..." is not opened; nullptr to open it.
    std::function<const char*(const QAction*)> skipReason;
    // A long menu is shared out among several runs, each opening its own
    // run of the entries, in menu order: this run opens the part `part`
    // (from 0) of `parts`.
    int part = 0;
    int parts = 1;
    // What the main window shows (its page), to see a window of the table
    // take it somewhere; empty to look at the windows only.
    std::function<QString()> mainPlace;
    // Brings the book back as it was saved, after a window of the table
    // was used (a double click or a key may choose what the window offers,
    // or change the book at once).
    std::function<void()> restore;
    // Each window is only looked at on its screen (PlaceProblems), not
    // gone round by keys.
    bool placesOnly = false;
    // A window manager frames the windows.
    bool framed = false;
};

// --- a double click and its keys ---------------------------------------------

// What the user sees of a window, to tell what a double click or a key
// did in one of its lists: whether it is open, the texts of its fields,
// the pages its tabs and previews show, the list's rows, and the main
// window's page.
struct TSeen {
    bool open = true;
    QStringList fields;
    QStringList pages;
    QString list;
    QString main;
};

inline QString ItemText(const QModelIndex& index)
{
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QStringLiteral("(none)");
}

// The rows a list shows, its first row and the check of the item used:
// a double click that enters a folder or ticks an item changes them; the
// item chosen or a branch opened does not.
inline QString ListState(const QAbstractItemView* view, const QPersistentModelIndex& item)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return {};
    const QModelIndex root = view->rootIndex();
    QString state = QString::number(model->rowCount(root)) + QStringLiteral(" rows, first \"")
        + ItemText(model->index(0, 0, root)) + QLatin1Char('"');
    if (item.isValid() && (model->flags(item) & Qt::ItemIsUserCheckable))
        state += QStringLiteral(", \"") + ItemText(item) + QStringLiteral("\" ")
            + (item.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("ticked") : QStringLiteral("not ticked"));
    return state;
}

inline TSeen SeenOf(QWidget* window, const QAbstractItemView* view, const QPersistentModelIndex& item,
                    const TableRules& rules)
{
    TSeen seen;
    seen.open = window && window->isVisible();
    if (seen.open) {
        seen.fields = FieldTexts(window);
        for (const QTabWidget* tabs : window->findChildren<QTabWidget*>())
            seen.pages << NameOf(tabs) + QStringLiteral(" on \"") + tabs->tabText(tabs->currentIndex()) + QLatin1Char('"');
        for (const QWidget* w : window->findChildren<QWidget*>())
            if (const auto* preview = dynamic_cast<const TNXHCustomFrameSet*>(w); preview && preview->isVisibleTo(window))
                seen.pages << NameOf(preview) + QStringLiteral(" on the page ") + QString::number(preview->MainPageNumber());
        if (view)
            seen.list = ListState(view, item);
    }
    if (rules.mainPlace)
        seen.main = rules.mainPlace();
    return seen;
}

inline bool operator==(const TSeen& a, const TSeen& b)
{
    return a.open == b.open && a.fields == b.fields && a.pages == b.pages && a.list == b.list && a.main == b.main;
}

// Every window that shows while a list of the window is used (a dialog
// that a double click opens, a message): its class and title are noted,
// and it is closed unanswered as soon as it shows, so that the window
// used gets the keys back. The windows shown before, and the one used,
// are left alone.
class TWindowsOpened {
public:
    explicit TWindowsOpened(QWidget* used) : m_used(used)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_before << w;
        QObject::connect(&m_timer, &QTimer::timeout, [this] { CloseNew(); });
        m_timer.start(50);
    }

    QStringList opened;

    void CloseNew()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w == m_used || m_before.contains(w) || qobject_cast<QMenu*>(w))
                continue;
            const Qt::WindowType type = w->windowType();
            if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
                continue;
            QString title = w->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(w))
                title += QStringLiteral(": ") + box->text();
            opened << QStringLiteral("opens the window ") + QString::fromLatin1(w->metaObject()->className())
                    + QStringLiteral(" \"") + title + QLatin1Char('"');
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
            if (m_used)
                m_used->activateWindow();
        }
    }

private:
    QPointer<QWidget> m_used;
    QList<QPointer<QWidget>> m_before;
    QTimer m_timer;
};

// What changed between two looks, in the user's words.
inline QStringList WhatChanged(const TSeen& a, const TSeen& b, const QString& closedHow)
{
    QStringList changes;
    if (a.open && !b.open)
        changes << QStringLiteral("closes the window") + closedHow;
    if (b.open) {
        // A field by its name: what it shows may hang on where the last
        // use of the window left it (a folder, a word of the book).
        for (const QString& f : b.fields)
            if (!a.fields.contains(f))
                changes << QStringLiteral("changes the field ") + f.section(QLatin1Char('='), 0, 0);
        for (const QString& f : a.fields)
            if (!b.fields.contains(f) && !std::any_of(b.fields.begin(), b.fields.end(), [&](const QString& g) {
                    return g.section(QLatin1Char('='), 0, 0) == f.section(QLatin1Char('='), 0, 0);
                }))
                changes << QStringLiteral("takes a field away: ") + f.section(QLatin1Char('='), 0, 0);
        for (const QString& p : b.pages)
            if (!a.pages.contains(p))
                changes << QStringLiteral("shows ") + p;
        if (a.list != b.list)
            changes << QStringLiteral("makes the list show other rows");
    }
    if (a.main != b.main)
        changes << QStringLiteral("takes the main window to ") + b.main;
    return changes;
}

// The lists of a window that a double click is tried on: every item view
// of its own, enabled and not part of a preview, shown or on a page of its
// tabs that the user can bring, with at least one row. By their place
// among the item views of the window, which a fresh window of the same
// kind has in the same order.
inline std::vector<std::pair<int, QString>> ListsToTry(QWidget* window)
{
    std::vector<std::pair<int, QString>> lists;
    const QList<QAbstractItemView*> views = window->findChildren<QAbstractItemView*>();
    for (int i = 0; i < views.size(); ++i) {
        QAbstractItemView* v = views[i];
        if (qobject_cast<QHeaderView*>(v) || v->window() != window || !v->isEnabled() || InsidePreview(v)
            || OnClosedTab(v, window) || !v->model()
            || v->model()->rowCount(v->rootIndex()) == 0)
            continue;
        // Hidden by a page of its tabs not shown, or else by nothing.
        bool hidden = false;
        for (const QWidget* p = v; p && p != window && !hidden; p = p->parentWidget())
            if (!p->isVisibleTo(p->parentWidget())) {
                const QWidget* stack = p->parentWidget();
                const auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
                hidden = !tabs || tabs->indexOf(const_cast<QWidget*>(p)) < 0;
            }
        if (!hidden)
            lists.emplace_back(i, NameOf(v));
    }
    return lists;
}

// Brings the page of the tabs that holds the widget to the front, as a
// click on its tab does (reaching a page by keys is checked elsewhere).
inline void BringPageOf(QWidget* w, QWidget* window)
{
    for (QWidget* page = w; page && page != window; page = page->parentWidget())
        if (QWidget* stack = page->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(page) >= 0)
                tabs->setCurrentWidget(page);
}

// A double click with the real pointer where it stands.
inline bool DoubleClickHere()
{
    return tometest::xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                              QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

// The place of the item in the list, once the list has settled: the same
// at three looks in a row (a list may be filled again, or scrolled, a while
// after its window shows, later still on a busy machine). An empty
// rectangle when it has not settled.
inline QRect SettledPlaceOf(QAbstractItemView* used, const std::function<QModelIndex()>& item)
{
    const QPointer<QAbstractItemView> view(used);
    QRect last;
    int same = 0;
    waitUntil([&] {
        if (!view || !view->isVisible() || !item().isValid()) {
            same = 0;
            return !view;
        }
        view->scrollTo(item());
        const QRect now = view->visualRect(item());
        same = now == last && view->viewport()->rect().contains(now.center()) ? same + 1 : 0;
        last = now;
        if (same < 2)
            QTest::qWait(50);
        return same >= 2;
    }, 15000);
    return view && same >= 2 ? last : QRect();
}

// Puts the real pointer onto the item of the list and waits until the
// list has it there: the item the list finds under the pointer is the
// item. The item's place is taken once the list has settled, and taken
// again when the pointer does not get there (the list moved it meanwhile,
// or the move never reached the list); the pointer always really moves,
// off a point where it stood already and back. False when it never gets
// there.
inline bool PointerOnItem(QAbstractItemView* used, const std::function<QModelIndex()>& item)
{
    const QPointer<QAbstractItemView> view(used);
    const auto there = [&] {
        if (!view || !item().isValid())
            return false;
        const QPoint local = view->viewport()->mapFromGlobal(QCursor::pos());
        return view->viewport()->underMouse() && view->indexAt(local).siblingAtColumn(0) == item().siblingAtColumn(0);
    };
    const auto move = [](const QPoint& p) {
        return tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                                  QString::number(p.y())});
    };
    for (int attempt = 0; attempt < 4 && view; ++attempt) {
        const QRect place = SettledPlaceOf(view, item);
        if (!view || place.isEmpty())
            return false;
        const QPoint local(place.left() + std::min(place.width() / 2, 30), place.center().y());
        const QPoint at = view->viewport()->mapToGlobal(local);
        // A pointer already there makes no move, and the list hears of none.
        const QPoint near = at + QPoint(0, place.height() > 2 ? 1 : 0) + QPoint(attempt % 2 ? -1 : 1, 0);
        if (QCursor::pos() == at && !move(near))
            continue;
        if (!move(at))
            continue;
        if (waitUntil(there, 5000))
            return true;
    }
    return there();
}

// How one try went: what the user saw happen, or why it could not be
// made.
struct TTry {
    QStringList did;
    QString failed;
    QString item;
    QString from; // the main window's place at the start
};

// Picks the item of the list (the one it has chosen, or else its first),
// by a click of the pointer or by keys (Tab to the list, the arrows), and
// then gives it a double click, or Return (and Space when Return does
// nothing). What the user sees happen is noted.
inline TTry UseItem(QWidget* window, QAbstractItemView* used, bool byKeys, const TableRules& rules)
{
    TTry result;
    // The window may go at a click or a key, and its list with it.
    const QPointer<QWidget> guard(window);
    const QPointer<QAbstractItemView> view(used);
    // How the window closed, noted when it closes (later too, by the Escape
    // that ends the try).
    const auto closedHow = std::make_shared<QString>();
    if (auto* dialog = qobject_cast<QDialog*>(window))
        QObject::connect(dialog, &QDialog::finished, dialog, [closedHow](int r) {
            *closedHow = r == QDialog::Accepted ? QStringLiteral(" as its Ok does") : QStringLiteral(" as Cancelar does");
        });
    BringPageOf(view, window);
    waitUntil([&] { return !view || view->isVisible(); }, 5000);
    if (!view)
        return result.failed = QStringLiteral("the list went"), result;
    // A list may be filled again a moment after its window shows: the item
    // is picked once it has settled, and found again by its text each time.
    waitUntil([] { return false; }, QApplication::doubleClickInterval() + 200);
    if (!view)
        return result.failed = QStringLiteral("the list went"), result;
    const QAbstractItemModel* model = view->model();
    // The item the list shows chosen, or else its first row.
    const QModelIndex current = view->currentIndex();
    const bool currentShown = current.isValid() && view->visualRect(current).intersects(view->viewport()->rect());
    result.item = ItemText(currentShown ? current : model->index(0, 0, view->rootIndex()));
    const auto target = [&]() -> QModelIndex {
        if (!view || !view->model())
            return {};
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole,
                                                           result.item, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.front();
    };
    if (!target().isValid())
        return result.failed = QStringLiteral("no item"), result;
    // The item is the list's current one and its only chosen one (the
    // rows of a list of several choices chosen before are left).
    const auto picked = [&] {
        const QModelIndex item = target();
        if (!guard || !view || !item.isValid() || view->currentIndex().siblingAtColumn(0) != item.siblingAtColumn(0))
            return false;
        if (view->selectionMode() == QAbstractItemView::NoSelection)
            return true;
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return view->selectionModel()->isSelected(item)
            && (rows.isEmpty() || (rows.size() == 1 && rows.front() == item.siblingAtColumn(0)));
    };
    if (byKeys) {
        const auto inList = [&view](const QWidget* f) { return f && view && (f == view || view->isAncestorOf(f)); };
        if (!TabOnto(inList) || !guard || !view)
            return result.failed = QStringLiteral("Tab never reaches the list, stays on ") + PlaceOf(Focus()), result;
        // The arrows up or down to the item, as a user goes.
        for (int presses = 0; presses < 60 && view && target().isValid()
             && view->currentIndex().siblingAtColumn(0) != target().siblingAtColumn(0);
             ++presses) {
            const QModelIndex before = view->currentIndex();
            const bool down = !before.isValid() || view->visualRect(target()).top() > view->visualRect(before).top();
            Key(down ? "Down" : "Up");
            if (!waitUntil([&] { return !view || view->currentIndex() != before; }, 5000))
                break;
        }
        if (view && !picked() && model->rowCount(view->rootIndex()) > 1) {
            // Away and back, as a user chooses the item alone by keys.
            const QModelIndex item = target();
            const bool last = item.row() + 1 >= model->rowCount(item.parent());
            for (const char* arrow : {last ? "Up" : "Down", last ? "Down" : "Up"}) {
                const QModelIndex before = view->currentIndex();
                Key(arrow);
                waitUntil([&] { return !view || view->currentIndex() != before; }, 5000);
            }
        } else if (view && !picked()) {
            Key("ctrl+space");
            waitUntil(picked, 5000);
        }
    } else {
        if (!PointerOnItem(view, target) || !view)
            return result.failed = QStringLiteral("the pointer does not get onto the item"), result;
        tometest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
        // A list that acts at a click (a tree of folders that opens the one
        // clicked) is no list that waits for a double click.
        if (!waitUntil(picked, 5000))
            return result;
    }
    if (!picked())
        return result.failed = QStringLiteral("the item is not chosen, the list is on \"")
                   + (view ? ItemText(view->currentIndex()) : QString()) + QLatin1Char('"'),
               result;
    // What the choice itself brings settles first; the double click that
    // follows is apart from the click that chose (the double-click time of
    // the platform).
    waitUntil([] { return false; }, QApplication::doubleClickInterval() + 200);
    if (!guard || !view)
        return result.failed = QStringLiteral("the window went as the item was chosen"), result;
    const QPersistentModelIndex item = target();
    // A busy machine may bring what the choice changes late: the window is
    // looked at once it shows the same over several looks in a row.
    TSeen settled = SeenOf(guard, view, item, rules);
    int same = 0;
    waitUntil([&] {
        if (!guard || !view)
            return true;
        const TSeen now = SeenOf(guard, view, item, rules);
        same = now == settled ? same + 1 : 0;
        settled = now;
        return same >= 5;
    }, 5000);
    if (!guard || !view)
        return result.failed = QStringLiteral("the window went as the item was chosen"), result;
    TWindowsOpened others(window);
    const TSeen before = SeenOf(guard, view, item, rules);
    const auto acted = [&] { return !others.opened.isEmpty() || !(SeenOf(guard, view, item, rules) == before); };
    if (byKeys) {
        for (const char* key : {"Return", "space"}) {
            Key(key);
            if (waitUntil(acted, 3000) || !guard || !guard->isVisible())
                break;
        }
    } else {
        // The list may have put its rows in another order at the click.
        if (!PointerOnItem(view, target))
            return result.failed = QStringLiteral("the pointer does not get back onto the item"), result;
        // Most lists do nothing at a double click: a shorter wait for them.
        DoubleClickHere();
        waitUntil(acted, 2000);
    }
    // A window the action opens may show a moment later.
    waitUntil([&] { others.CloseNew(); return false; }, 300);
    result.did = WhatChanged(before, SeenOf(guard, view, item, rules), *closedHow) + others.opened;
    return result;
}

// Opens the window of the menu entry afresh and uses the item of its list
// (by its place among the window's item views) by pointer or by keys;
// what the user saw happen, the window closed after. A window where
// something happened gives the book back as it was saved.
inline TTry TryList(QWidget* form, const QStringList& path, int listIndex, bool byKeys, const TableRules& rules)
{
    TTry result;
    // Each try starts from the book as it was saved.
    if (rules.restore)
        rules.restore();
    if (!tometest::showAndActivate(form))
        return result.failed = QStringLiteral("the window does not come back to the front"), result;
    const QString main = rules.mainPlace ? rules.mainPlace() : QString();
    result.from = main;
    QList<QWidget*> shownBefore;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shownBefore << w;
    bool used = false;
    const auto use = [&](QWidget* shown) {
        used = true;
        const QPointer<QWidget> window(shown);
        waitUntil([&] { return !window || (Focus() && Focus()->window() == window); }, 5000);
        const QList<QAbstractItemView*> views = window ? window->findChildren<QAbstractItemView*>() : QList<QAbstractItemView*>();
        if (listIndex >= views.size()) {
            result.failed = QStringLiteral("the window has no such list");
        } else {
            result = UseItem(window, views[listIndex], byKeys, rules);
            result.from = main;
        }
        // Whatever is still open is closed, by Escape where it takes it.
        for (int press = 0; press < 2 && window && window->isVisible(); ++press) {
            waitUntil([&] { return !window || window->isActiveWindow(); }, 3000);
            Key("Escape");
            waitUntil([&] { return !window || !window->isVisible(); }, 3000);
        }
        if (window && window->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                dialog->reject();
            else
                window->close();
        }
    };
    tometest::ModalAnswer answer([](QWidget* w) { return w->isWindow() && !IsQtOwnDialog(w); }, use);
    if (!tometest::clickMenu(form, path))
        return result.failed = QStringLiteral("the menu did not reach the entry"), result;
    if (!answer.answered()) {
        QWidget* shown = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !shownBefore.contains(w) && w != form && !qobject_cast<QMenu*>(w))
                    shown = w;
            return shown != nullptr;
        }, 3000);
        if (shown)
            use(shown);
    }
    waitUntil([] { return !QApplication::activeModalWidget(); }, 5000);
    if (!used)
        result.failed = QStringLiteral("the window did not open again");
    const QString mainAfter = rules.mainPlace ? rules.mainPlace() : QString();
    if (mainAfter != main && !result.did.join(QString()).contains(QStringLiteral("main window")))
        result.did << QStringLiteral("takes the main window to ") + mainAfter;
    if (rules.restore && (mainAfter != main || !result.did.isEmpty()))
        rules.restore();
    return result;
}

// What a double click did and what the keys did, where they differ.
inline QStringList TriesDiffer(const QString& name, const TTry& byClick, const TTry& byKeys)
{
    QStringList clicked = byClick.did;
    QStringList keyed = byKeys.did;
    clicked.sort();
    keyed.sort();
    if (clicked == keyed)
        return {};
    return {name + QStringLiteral(": a double click on \"") + byClick.item + QStringLiteral("\" ")
            + byClick.did.join(QStringLiteral(", ")) + QStringLiteral("; Return on \"") + byKeys.item + QStringLiteral("\" ")
            + (keyed.isEmpty() ? QStringLiteral("does nothing") : byKeys.did.join(QStringLiteral(", ")))
            + (byKeys.from != byClick.from
                   ? QStringLiteral(" (from ") + byClick.from + QStringLiteral(" and ") + byKeys.from + QStringLiteral(")")
                   : QString())};
}

// Every list of the window that a double click acts in acts the same way
// at Return (or Space) on its item chosen by keys: each list is tried on
// a fresh window, by the pointer first, and where the double click did
// something, by keys. Returns what differs, and notes each try.
inline QStringList DoubleClickProblems(QWidget* form, const QStringList& path,
                                       const std::vector<std::pair<int, QString>>& lists, const TableRules& rules,
                                       QString& notes)
{
    QStringList problems;
    for (const auto& [index, name] : lists) {
        const TTry byClick = TryList(form, path, index, false, rules);
        if (!byClick.failed.isEmpty()) {
            problems << name + QStringLiteral(": ") + byClick.failed;
            continue;
        }
        notes += QStringLiteral("; ") + name + QStringLiteral(" \"") + byClick.item + QStringLiteral("\" double click: ")
            + (byClick.did.isEmpty() ? QStringLiteral("nothing") : byClick.did.join(QStringLiteral(", ")));
        if (byClick.did.isEmpty())
            continue;
        const TTry byKeys = TryList(form, path, index, true, rules);
        if (!byKeys.failed.isEmpty()) {
            problems << name + QStringLiteral(" by keys: ") + byKeys.failed;
            continue;
        }
        problems << TriesDiffer(name, byClick, byKeys);
    }
    return problems;
}

// A list of a window that stays open (the chapter tree of a main window):
// what a double click on its item does, Return (or Space) on that item
// chosen by keys does too. `rules.restore` brings the window back to where
// it stood before each try. Returns what differs, and notes what the
// double click did.
inline QStringList ListOfWindowProblems(QWidget* window, QAbstractItemView* view, const TableRules& rules, QString& notes)
{
    const QString name = NameOf(view);
    if (rules.restore)
        rules.restore();
    const TTry byClick = UseItem(window, view, false, rules);
    if (!byClick.failed.isEmpty())
        return {name + QStringLiteral(": ") + byClick.failed};
    notes = name + QStringLiteral(" \"") + byClick.item + QStringLiteral("\" double click: ")
        + (byClick.did.isEmpty() ? QStringLiteral("nothing") : byClick.did.join(QStringLiteral(", ")));
    if (byClick.did.isEmpty())
        return {};
    if (rules.restore)
        rules.restore();
    const TTry byKeys = UseItem(window, view, true, rules);
    if (!byKeys.failed.isEmpty())
        return {name + QStringLiteral(" by keys: ") + byKeys.failed};
    return TriesDiffer(name, byClick, byKeys);
}

// Opens, one by one, every entry of the menu whose caption ends with "..."
// (the sign of an entry that asks something first) with the pointer: each
// dialog of ours is checked by keys; Qt's own dialogs, windows that are not
// modal and entries that open none are listed.
inline std::vector<Outcome> OpenEveryDialog(QWidget* form, QMenu* menu, const TableRules& rules)
{
    QString menuCaption = menu->title();
    menuCaption.remove(QLatin1Char('&'));
    std::vector<std::pair<QStringList, QAction*>> collected;
    CollectEntries(menu, {menuCaption}, collected);
    // The book opened again (TableRules::restore) makes some submenus
    // afresh: an entry gone is found again by its captions.
    std::vector<std::pair<QStringList, QPointer<QAction>>> entries(collected.begin(), collected.end());
    const auto entryAt = [&](const QStringList& path) -> QAction* {
        std::vector<std::pair<QStringList, QAction*>> now;
        CollectEntries(menu, {menuCaption}, now);
        for (const auto& [p, a] : now)
            if (p == path)
                return a;
        return nullptr;
    };

    // The parts share out the entries to open, whether enabled or not.
    const auto toOpen = static_cast<int>(std::count_if(collected.begin(), collected.end(), [&rules](const auto& e) {
        return e.second->text().trimmed().endsWith(QLatin1String("...")) && !rules.skipReason(e.second);
    }));
    int sharedOut = 0;
    std::vector<Outcome> outcomes;
    // A window that several entries open alike (the same class and title)
    // has its lists tried once, at the first entry that shows some.
    QStringList listsTried;
    for (const auto& [path, kept] : entries) {
        const QString entry = path.join(QStringLiteral(" > "));
        QAction* action = kept ? kept.data() : entryAt(path);
        if (!action) {
            outcomes.push_back({entry, QStringLiteral("not opened: the entry went with the book opened again")});
            continue;
        }
        if (!action->text().trimmed().endsWith(QLatin1String("..."))) {
            outcomes.push_back({entry, QStringLiteral("not opened: runs at once (no \"...\")")});
            continue;
        }
        if (const char* reason = rules.skipReason(action)) {
            outcomes.push_back({entry, QStringLiteral("not opened: ") + QString::fromLatin1(reason)});
            continue;
        }
        const int partOfEntry = sharedOut++ * rules.parts / std::max(toOpen, 1);
        if (partOfEntry != rules.part) {
            outcomes.push_back({entry, QStringLiteral("in part ") + QString::number(partOfEntry + 1)
                                           + QStringLiteral(" of ") + QString::number(rules.parts)});
            continue;
        }
        if (!action->isEnabled()) {
            outcomes.push_back({entry, QStringLiteral("not opened: disabled here (needs a selection)")});
            continue;
        }
        SCOPED_TRACE(entry.toStdString());
        if (!tometest::showAndActivate(form)) {
            ADD_FAILURE() << "the window does not come back to the front";
            break;
        }
        QList<QWidget*> shownBefore;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shownBefore << w;
        QString what;
        std::vector<std::pair<int, QString>> lists;
        // The window the answer below is looking at, which no other answer
        // takes meanwhile.
        QPointer<QWidget> inHand;
        tometest::ModalAnswer answer([](QWidget* w) { return w->isWindow(); },
                                     [&](QWidget* dialog) {
                                         inHand = dialog;
                                         const QString name = dialog->windowTitle() + QStringLiteral(" (")
                                             + QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char(')');
                                         // Every window lies on the screen, whose ever it is.
                                         const QStringList misplaced = PlaceProblems(dialog, rules.framed);
                                         if (!misplaced.isEmpty())
                                             ADD_FAILURE() << name.toStdString() << ": "
                                                           << misplaced.join(QStringLiteral("\n  ")).toStdString();
                                         if (IsQtOwnDialog(dialog)) {
                                             what = QStringLiteral("Qt's own ")
                                                 + QString::fromLatin1(dialog->metaObject()->className());
                                             CloseByEscape(dialog);
                                             return;
                                         }
                                         if (rules.placesOnly) {
                                             what = QStringLiteral("on the screen: ") + name + QStringLiteral(", ")
                                                 + QString::number(dialog->width()) + QLatin1Char('x')
                                                 + QString::number(dialog->height());
                                             CloseByEscape(dialog);
                                             return;
                                         }
                                         what = QStringLiteral("checked: ") + name;
                                         waitUntil([&] { return Focus() && Focus()->window() == dialog; }, 5000);
                                         lists = ListsToTry(dialog);
                                         const QString kind = QString::fromLatin1(dialog->metaObject()->className())
                                             + QLatin1Char('|') + dialog->windowTitle();
                                         if (listsTried.contains(kind)) {
                                             what += QStringLiteral("; its lists tried before");
                                             lists.clear();
                                         }
                                         // (One whose lists were empty may have filled them by now.)
                                         if (!lists.empty())
                                             listsTried << kind;
                                         const QStringList problems = DialogByKeysProblems(dialog);
                                         if (!problems.isEmpty())
                                             ADD_FAILURE() << what.toStdString() << ": "
                                                           << problems.join(QStringLiteral("\n  ")).toStdString();
                                     });
        // A file dialog that the dialog opens in turn is closed unanswered.
        tometest::ModalAnswer fileDialog([&inHand](QWidget* w) { return w != inHand && tometest::fileDialog()(w); },
                                         [&](QWidget* dialog) {
            what += QStringLiteral("; then Qt's own QFileDialog");
            CloseByEscape(dialog);
        });
        if (!tometest::clickMenu(form, path)) {
            outcomes.push_back({entry, QStringLiteral("not opened: the menu did not reach it")});
            continue;
        }
        waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }, 3000);
        // (Looking at one window lets events run, which may end another.)
        const QWidgetList tops = QApplication::topLevelWidgets();
        const std::vector<QPointer<QWidget>> opened(tops.begin(), tops.end());
        for (const QPointer<QWidget>& w : opened)
            if (w && w->isVisible() && !shownBefore.contains(w) && w != form && !qobject_cast<QMenu*>(w.data())) {
                what += (what.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("window ")
                    + QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" (closed)");
                const QString name = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"")
                    + w->windowTitle() + QLatin1Char('"');
                const QStringList misplaced = PlaceProblems(w, rules.framed);
                if (!misplaced.isEmpty())
                    ADD_FAILURE() << "window " << name.toStdString() << ": "
                                  << misplaced.join(QStringLiteral("\n  ")).toStdString();
                if (w && lists.empty() && !rules.placesOnly && w->isVisible())
                    lists = ListsToTry(w);
                if (w && w->isVisible())
                    w->close();
            }
        // What a double click in a list of the window opens, the keys open.
        const QStringList problems = DoubleClickProblems(form, path, lists, rules, what);
        if (!problems.isEmpty())
            ADD_FAILURE() << what.toStdString() << ": " << problems.join(QStringLiteral("\n  ")).toStdString();
        outcomes.push_back({entry, what.isEmpty() ? QStringLiteral("no dialog") : what});
    }
    return outcomes;
}

} // namespace dialogbykeys
