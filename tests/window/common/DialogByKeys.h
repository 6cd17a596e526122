#pragma once
// The dialogs of a program used with the keyboard only, as a keyboard user
// does: real key presses on the X display (xdotool). The first focus is
// the control the dialog names, or else its first field; Tab and
// Shift+Tab go round every control once, in screen order, with Ok and
// Cancelar after the fields, typing nothing; Return in a single-line field
// goes to Ok; Escape closes the dialog. A table opens every entry of a
// menu that asks something first (its caption ends with "...") and checks
// the dialog it opens.
#include "RealKeys.h"
#include "WindowTest.h"

#include "pageview/uNXHCornice.h"
#include "platform/DialogKeyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

inline bool InsidePreview(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (dynamic_cast<const TNXHCustomFrameSet*>(w) || w->property(platform::kNoKeyboardFocus).toBool())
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
    for (int presses = 0; presses < 80; ++presses) {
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
    Key("Escape");
    EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, 5000)) << "Escape left the dialog open";
    if (open && open->isVisible())
        open->close();
}

// A control that Tab should reach in the window: it takes the focus by Tab
// itself (not through another widget), is shown and enabled, and lies
// outside the previews.
inline bool TakesTab(const QWidget* w, const QWidget* window)
{
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy()
        && w->isVisibleTo(window) && w->isEnabled() && !InsidePreview(w);
}

inline QRect PlaceIn(const QWidget* w, const QWidget* window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The texts of every field of the window, to see that no key typed into one.
inline QStringList FieldTexts(QWidget* window)
{
    QStringList texts;
    for (auto* e : window->findChildren<QLineEdit*>())
        texts << e->objectName() + QLatin1Char('=') + e->text();
    for (auto* e : window->findChildren<QPlainTextEdit*>())
        texts << e->objectName() + QLatin1Char('=') + e->toPlainText();
    for (auto* e : window->findChildren<QTextEdit*>())
        texts << e->objectName() + QLatin1Char('=') + e->toPlainText();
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

// A control that takes text or a choice: a field, a list, a box to tick,
// a button of a group; not a push button, nor the bar of a dialog's tabs.
inline bool IsField(const QWidget* w)
{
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
    std::vector<QWidget*> forward = GoRound(true, &problems);
    std::vector<QWidget*> backward = forward.empty() || !dialog ? forward : GoRound(false, &problems);
    // A control the first round enabled on its way (Ok, once the list
    // reached by Tab has chosen its first entry) is met by the way back
    // only: the dialog is gone round again in the state it has now.
    const auto metBackOnly = [&] {
        return std::any_of(backward.begin(), backward.end(), [&](const QWidget* w) {
            return std::find(forward.begin(), forward.end(), w) == forward.end();
        });
    };
    if (dialog && !forward.empty() && !backward.empty() && metBackOnly()) {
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

    std::vector<QWidget*> missed;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (TakesTab(w, dialog) && std::find(forward.begin(), forward.end(), w) == forward.end())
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

    QPushButton* ok = OkOf(dialog);
    QPushButton* cancel = CancelOf(dialog);
    const auto at = [&](const QWidget* w) {
        return static_cast<int>(std::find(round.begin(), round.end(), w) - round.begin());
    };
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
    if (dialog && dialog->isVisible())
        CloseByEscape(dialog);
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
};

// Opens, one by one, every entry of the menu whose caption ends with "..."
// (the sign of an entry that asks something first) with the pointer: each
// dialog of ours is checked by keys; Qt's own dialogs, windows that are not
// modal and entries that open none are listed.
inline std::vector<Outcome> OpenEveryDialog(QWidget* form, QMenu* menu, const TableRules& rules)
{
    QString menuCaption = menu->title();
    menuCaption.remove(QLatin1Char('&'));
    std::vector<std::pair<QStringList, QAction*>> entries;
    CollectEntries(menu, {menuCaption}, entries);

    std::vector<Outcome> outcomes;
    for (const auto& [path, action] : entries) {
        const QString entry = path.join(QStringLiteral(" > "));
        if (!action->text().trimmed().endsWith(QLatin1String("..."))) {
            outcomes.push_back({entry, QStringLiteral("not opened: runs at once (no \"...\")")});
            continue;
        }
        if (const char* reason = rules.skipReason(action)) {
            outcomes.push_back({entry, QStringLiteral("not opened: ") + QString::fromLatin1(reason)});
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
        tometest::ModalAnswer answer([](QWidget* w) { return w->isWindow(); },
                                     [&](QWidget* dialog) {
                                         if (IsQtOwnDialog(dialog)) {
                                             what = QStringLiteral("Qt's own ")
                                                 + QString::fromLatin1(dialog->metaObject()->className());
                                             CloseByEscape(dialog);
                                             return;
                                         }
                                         what = QStringLiteral("checked: ") + dialog->windowTitle() + QStringLiteral(" (")
                                             + QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char(')');
                                         const QStringList problems = DialogByKeysProblems(dialog);
                                         if (!problems.isEmpty())
                                             ADD_FAILURE() << what.toStdString() << ": "
                                                           << problems.join(QStringLiteral("\n  ")).toStdString();
                                     });
        // A file dialog that the dialog opens in turn is closed unanswered.
        tometest::ModalAnswer fileDialog(tometest::fileDialog(), [&](QWidget* dialog) {
            what += QStringLiteral("; then Qt's own QFileDialog");
            CloseByEscape(dialog);
        });
        if (!tometest::clickMenu(form, path)) {
            outcomes.push_back({entry, QStringLiteral("not opened: the menu did not reach it")});
            continue;
        }
        waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }, 3000);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !shownBefore.contains(w) && w != form && !qobject_cast<QMenu*>(w)) {
                what += (what.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("window ")
                    + QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" (closed)");
                w->close();
            }
        outcomes.push_back({entry, what.isEmpty() ? QStringLiteral("no dialog") : what});
    }
    return outcomes;
}

} // namespace dialogbykeys
