#include "platform/DialogKeyboard.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

bool insideKeyboardFree(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kNoKeyboardFocus).toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Widgets that hold controls of their own and are walked into.
bool isContainer(const QWidget* w)
{
    return qobject_cast<const QTabWidget*>(w) || qobject_cast<const QStackedWidget*>(w)
        || qobject_cast<const QGroupBox*>(w) || qobject_cast<const QScrollArea*>(w);
}

// A code editor that takes every key but Tab (marked with kTypesNoTab):
// one Tab stop as a whole, whatever its own focus policy.
bool isCodeEditor(const QWidget* w) { return w->property(kTypesNoTab).toBool(); }

bool isControl(const QWidget* w) { return (w->focusPolicy() != Qt::NoFocus || isCodeEditor(w)) && !isContainer(w); }

// The widget or one inside it can take the focus. The others (labels,
// pictures) take no part in the order: a tall picture beside a column of
// rows would otherwise tie rows above and below it together.
bool holdsControls(const QWidget* w)
{
    if (w->focusPolicy() != Qt::NoFocus)
        return true;
    const auto inside = w->findChildren<QWidget*>();
    return std::any_of(inside.begin(), inside.end(),
                       [](const QWidget* c) { return !c->isWindow() && c->focusPolicy() != Qt::NoFocus; });
}

struct Placed {
    QWidget* widget;
    QRect rect;
    size_t index = 0; // among the children placed
};

// Two widgets stand side by side, and read left to right, when the middle
// of one lies within the height of the other: the fields of one line, and
// also a column of buttons beside a list that stands as high as all of
// them, which is read whole before the list on its right.
bool readsBefore(const Placed& a, const Placed& b)
{
    const int halfHeight = std::max(a.rect.height(), b.rect.height()) / 2;
    if (std::abs(a.rect.center().y() - b.rect.center().y()) <= halfHeight || a.rect.top() == b.rect.top())
        return a.rect.left() < b.rect.left();
    return a.rect.top() < b.rect.top();
}

// The places in reading order; an insertion sort, since the order of
// places is not transitive in every layout.
void sortByReading(std::vector<Placed>& places)
{
    std::vector<Placed> sorted;
    sorted.reserve(places.size());
    for (const Placed& p : places) {
        auto at = sorted.end();
        while (at != sorted.begin() && readsBefore(p, *(at - 1)))
            --at;
        sorted.insert(at, p);
    }
    places = std::move(sorted);
}

// A row right under a tall widget, in its column: within its width, at
// most its own height below it, and at most half as high as the widget
// (a list or a tree and the row of buttons under it).
bool rowUnder(const QRect& tall, const QRect& column, const QRect& row)
{
    return row.top() >= column.bottom() && row.top() - column.bottom() <= row.height() && row.left() >= tall.left()
        && row.right() <= tall.right() && tall.height() >= 2 * row.height();
}

// A widget on the line of a row under a tall widget, outside the tall
// widget's width and not itself under another tall widget: the row is
// read along its line, with that widget (a check box of the labels'
// column beside a field under a tall field), not down the tall widget's
// column.
bool lineMateOutside(const std::vector<Placed>& placed, const QRect& tall, const QRect& row, size_t other)
{
    const QRect& mate = placed[other].rect;
    const bool sameLine = std::abs(mate.center().y() - row.center().y()) <= std::max(row.height(), mate.height()) / 2;
    if (!sameLine || (mate.right() >= tall.left() && mate.left() <= tall.right()) || 2 * mate.height() > tall.height())
        return false;
    for (size_t k = 0; k < placed.size(); ++k)
        if (k != other && rowUnder(placed[k].rect, placed[k].rect, mate))
            return false;
    return true;
}

// Reading order of the children of one widget: rows from top to bottom,
// each from left to right; a tall widget (a list, a tree) is read down
// with the rows under it before what stands beside it, as a column,
// unless a row has a mate on its line outside the column.
std::vector<QWidget*> childrenInReadingOrder(QWidget* parent)
{
    std::vector<Placed> placed;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && holdsControls(w))
            placed.push_back({w, w->geometry()});
    }
    // The column each widget is read in, named by its tall widget; the
    // tallest gather their columns first, before a lower one of their
    // rows can.
    std::vector<size_t> byHeight(placed.size());
    for (size_t i = 0; i < placed.size(); ++i)
        byHeight[i] = i;
    std::stable_sort(byHeight.begin(), byHeight.end(),
                     [&](size_t a, size_t b) { return placed[a].rect.height() > placed[b].rect.height(); });
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> columnOf(placed.size(), kNone);
    std::vector<QRect> columnRect(placed.size());
    for (size_t head : byHeight) {
        if (columnOf[head] != kNone)
            continue;
        columnOf[head] = head;
        QRect rect = placed[head].rect;
        for (bool grew = true; grew;) {
            grew = false;
            QRect row;
            for (size_t j = 0; j < placed.size(); ++j)
                if (columnOf[j] == kNone && rowUnder(placed[head].rect, rect, placed[j].rect)
                    && std::none_of(byHeight.begin(), byHeight.end(), [&](size_t k) {
                           return k != j && k != head && columnOf[k] != head
                               && lineMateOutside(placed, placed[head].rect, placed[j].rect, k);
                       })) {
                    columnOf[j] = head;
                    row = row.united(placed[j].rect);
                    grew = true;
                }
            rect = rect.united(row);
        }
        columnRect[head] = rect;
    }
    std::vector<Placed> heads;
    for (size_t i = 0; i < placed.size(); ++i)
        if (columnOf[i] == i)
            heads.push_back({placed[i].widget, columnRect[i], i});
    sortByReading(heads);
    std::vector<QWidget*> out;
    out.reserve(placed.size());
    for (const Placed& head : heads) {
        out.push_back(head.widget);
        std::vector<Placed> rows;
        for (size_t j = 0; j < placed.size(); ++j)
            if (columnOf[j] == head.index && j != head.index)
                rows.push_back(placed[j]);
        sortByReading(rows);
        for (const Placed& r : rows)
            out.push_back(r.widget);
    }
    return out;
}

void collectControls(QWidget* parent, std::vector<QWidget*>& out)
{
    if (QLayout* layout = parent->layout())
        layout->activate();
    for (QWidget* child : childrenInReadingOrder(parent)) {
        if (insideKeyboardFree(child))
            continue;
        if (isControl(child)) {
            out.push_back(child);
            continue;
        }
        collectControls(child, out);
    }
}

QPushButton* okButton(QWidget* dialog)
{
    const auto buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->objectName() == QLatin1String("BOk"))
            return b;
    for (QPushButton* b : buttons) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        if (text.compare(QLatin1String("Ok"), Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

void makeOkDefault(QWidget* dialog)
{
    const auto buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->isDefault())
            return;
    if (QPushButton* ok = okButton(dialog))
        ok->setDefault(true);
}

// The arrow keys walk a tab bar's tabs; its scroll buttons, which Qt
// makes Tab stops, are for the mouse.
void scrollButtonsTakeNoTab(QWidget* dialog)
{
    for (QTabBar* bar : dialog->findChildren<QTabBar*>())
        for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (b->objectName().startsWith(QLatin1String("Scroll")))
                b->setFocusPolicy(Qt::NoFocus);
}

void multiLineFieldsPassTab(QWidget* dialog)
{
    for (QPlainTextEdit* e : dialog->findChildren<QPlainTextEdit*>())
        e->setTabChangesFocus(true);
    for (QTextEdit* e : dialog->findChildren<QTextEdit*>())
        e->setTabChangesFocus(true);
}

// Qt's own dialogs order their controls themselves, but for the page
// setup, a form of fields in boxes like ours whose own order goes from the
// paper back up to the units above it.
bool isOurDialog(const QWidget* w)
{
    if (!qobject_cast<const QDialog*>(w))
        return false;
    const char* name = w->metaObject()->className();
    return name[0] != 'Q' || qstrcmp(name, "QDialog") == 0 || qstrcmp(name, "QPageSetupDialog") == 0;
}

bool takesTab(const QWidget* w)
{
    return ((w->focusPolicy() & Qt::TabFocus) || isCodeEditor(w)) && !w->focusProxy() && w->isVisible()
        && w->isEnabled() && !insideKeyboardFree(w);
}

// Gives the keys to a Tab stop: a code editor gives them to the text
// inside it that had them last, or else to its first control.
void focusStop(QWidget* stop, Qt::FocusReason reason)
{
    if (isCodeEditor(stop)) {
        QWidget* inside = stop->focusWidget();
        if (!inside || !stop->isAncestorOf(inside) || !inside->isVisible()) {
            inside = nullptr;
            for (QWidget* w : stop->findChildren<QWidget*>())
                if (!inside && !w->isWindow() && w->focusPolicy() != Qt::NoFocus && w->isVisible() && w->isEnabled())
                    inside = w;
        }
        if (inside) {
            inside->setFocus(reason);
            return;
        }
    }
    stop->setFocus(reason);
}

// The buttons that make one choice together with the button: the buttons
// of its exclusive group, or else the radio buttons beside it (those of
// its parent in no group); empty for a button of no such group.
QList<QAbstractButton*> choiceMates(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || !button->isCheckable())
        return {};
    if (const QButtonGroup* group = button->group()) {
        if (group->exclusive() || group->property(kOneChoiceGroup).toBool())
            return group->buttons();
        return {};
    }
    if (!button->autoExclusive() || !button->parentWidget())
        return {};
    QList<QAbstractButton*> mates = button->parentWidget()->findChildren<QAbstractButton*>();
    mates.removeIf([](const QAbstractButton* b) { return !b->autoExclusive() || !b->isCheckable() || b->group(); });
    return mates;
}

// A button of a choice that the keyboard may reach. Its focus policy is
// not asked: Qt takes the Tab focus (a tool button's only focus) from the
// buttons of a group that lack the focus, and gives it back to the one
// that gets it.
bool mayTakeChoice(const QWidget* w)
{
    return !w->focusProxy() && w->isVisible() && w->isEnabled() && !insideKeyboardFree(w);
}

// The button through which Tab enters the choice that `w` (a control of
// the window) belongs to: the checked one; with none checked (or the
// checked one out of reach), `w` itself; nullptr when `w` is out of reach.
QWidget* choiceStop(QWidget* w, const QList<QAbstractButton*>& mates)
{
    for (QAbstractButton* b : mates)
        if (b->isChecked() && b->window() == w->window() && mayTakeChoice(b))
            return b;
    return mayTakeChoice(w) ? w : nullptr;
}

// The next control in the tab chain that may keep the focus.
QWidget* nextTaker(QWidget* from, bool forward)
{
    QWidget* w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (w->window() == from->window() && takesTab(w))
            return w;
    }
}

// The controls of the window that Tab reaches, in screen order; a control
// that hands its focus to another stands for that one.
std::vector<QWidget*> tabStops(QWidget* window)
{
    std::vector<QWidget*> controls;
    collectControls(window, controls);
    std::vector<QWidget*> stops;
    const auto met = [&stops](const QWidget* w) { return std::find(stops.begin(), stops.end(), w) != stops.end(); };
    for (QWidget* w : controls) {
        while (w->focusProxy())
            w = w->focusProxy();
        if (w->window() != window)
            continue;
        // A choice of several buttons is one stop, its checked button.
        const QList<QAbstractButton*> mates = choiceMates(w);
        if (!mates.isEmpty()) {
            if (std::none_of(mates.begin(), mates.end(), met))
                if (QWidget* stop = choiceStop(w, mates))
                    stops.push_back(stop);
            continue;
        }
        if (takesTab(w) && !met(w))
            stops.push_back(w);
    }
    return stops;
}

// Where the widget stands among the stops: its own stop, or its choice's.
std::vector<QWidget*>::const_iterator findStop(const std::vector<QWidget*>& stops, const QWidget* w)
{
    const auto at = std::find(stops.begin(), stops.end(), w);
    if (at != stops.end())
        return at;
    const QList<QAbstractButton*> mates = choiceMates(w);
    return std::find_if(stops.begin(), stops.end(), [&mates](QWidget* s) {
        return std::find(mates.begin(), mates.end(), s) != mates.end();
    });
}

// The stop after (or before) the one that holds `from`; nullptr when
// `from` lies in no stop, as inside a control that moves Tab itself.
QWidget* neighbourStop(QWidget* from, bool forward)
{
    const std::vector<QWidget*> stops = tabStops(from->window());
    for (QWidget* w = from; w && !w->isWindow(); w = w->parentWidget()) {
        const auto at = findStop(stops, w);
        if (at == stops.end())
            continue;
        const auto count = static_cast<std::ptrdiff_t>(stops.size());
        const std::ptrdiff_t index = at - stops.begin();
        return stops[static_cast<size_t>((index + (forward ? 1 : count - 1)) % count)];
    }
    return nullptr;
}

// The focus went to `to` or into it.
bool holds(const QWidget* stop, const QWidget* to)
{
    return stop == to || stop->isAncestorOf(to) || to->focusProxy() == stop;
}

// A control that takes text or a choice: a field, a list, a box to tick,
// a button of a group; not a push button, nor the bar of a dialog's tabs.
bool isField(const QWidget* w)
{
    if (isCodeEditor(w))
        return true;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
        return !qobject_cast<const QScrollArea*>(w);
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return button && !qobject_cast<const QPushButton*>(w) && button->isCheckable();
}

// A dialog that gives the focus to none of its fields starts at its first
// field, where a user starts typing or choosing, not at the bar of its
// tabs or at a button above the fields (a tab page shown before the
// dialog hands the focus to its first control, whatever it is). Qt's page
// setup names no field of its own: the focus it may have given by then
// (to the paper size, the first control it made, once the window manager
// activated it) goes to the first field on the screen too.
void focusFirstField(QWidget* dialog)
{
    const QWidget* had = dialog->focusWidget();
    bool inField = false;
    for (const QWidget* w = had; w && !w->isWindow() && !inField; w = w->parentWidget())
        inField = w == had ? isField(w) : isCodeEditor(w);
    const bool namesItsField = dialog->metaObject()->className()[0] != 'Q'
        || qstrcmp(dialog->metaObject()->className(), "QDialog") == 0;
    if (had && had->isVisible() && inField && namesItsField)
        return;
    const std::vector<QWidget*> stops = tabStops(dialog);
    const auto field = std::find_if(stops.begin(), stops.end(), [](const QWidget* w) { return isField(w); });
    if (field != stops.end())
        focusStop(*field, Qt::OtherFocusReason);
}

// Ctrl+Tab (forward) or Ctrl+Shift+Tab in a tab page of a dialog: the
// next page whose tab is shown and enabled (hidden pages are passed over),
// with the keys on its first control in Tab order (a choice's checked
// button). False when the control lies in no tab page.
bool switchTabPage(QWidget* focus, bool forward)
{
    for (QWidget* p = focus; p && !p->isWindow(); p = p->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(p);
        if (!tabs)
            continue;
        const int count = tabs->count();
        int page = tabs->currentIndex();
        for (int pass = 0; pass < count; ++pass) {
            page = (page + (forward ? 1 : count - 1)) % count;
            if (tabs->isTabVisible(page) && tabs->isTabEnabled(page))
                break;
        }
        if (page < 0 || page == tabs->currentIndex())
            return true;
        tabs->setCurrentIndex(page);
        QWidget* shown = tabs->widget(page);
        for (QWidget* stop : tabStops(tabs->window()))
            if (shown && shown->isAncestorOf(stop)) {
                focusStop(stop, Qt::TabFocusReason);
                return true;
            }
        // A page without controls: its tabs take the keys.
        if (QTabBar* bar = tabs->tabBar(); bar && bar->isVisible())
            bar->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

class DialogKeyboardFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && isOurDialog(w)) {
                multiLineFieldsPassTab(w);
                scrollButtonsTakeNoTab(w);
                makeOkDefault(w);
                orderTabsByPlace(w);
                // Once the dialog's own showing is done, which may change
                // its tab page and with it the focus.
                QTimer::singleShot(0, w, [w] { focusFirstField(w); });
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto* press = static_cast<QKeyEvent*>(event);
            const int key = press->key();
            m_tabKey = key == Qt::Key_Tab || key == Qt::Key_Backtab;
            if (PassedToDialog(qobject_cast<QWidget*>(watched), *press))
                return true;
            if (m_tabKey && (press->modifiers() & Qt::ControlModifier)) {
                auto* w = qobject_cast<QWidget*>(watched);
                if (w && w == QApplication::focusWidget() && isOurDialog(w->window())) {
                    // The page's first control takes the keys, not the
                    // control after the one that had them.
                    m_tabKey = false;
                    const bool forward = key == Qt::Key_Tab && !(press->modifiers() & Qt::ShiftModifier);
                    if (switchTabPage(w, forward))
                        return true;
                }
            }
        } else if (event->type() == QEvent::FocusIn) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w)
                return focusIn(w, static_cast<QFocusEvent*>(event)->reason());
        }
        return false;
    }

private:
    // Tab, Shift+Tab and Escape typed in an editor that types no Tab go to
    // its dialog: the next (or previous) control, or Cancelar.
    bool PassedToDialog(QWidget* w, const QKeyEvent& press)
    {
        if (!w || w != QApplication::focusWidget() || !isOurDialog(w->window()))
            return false;
        const int key = press.key();
        const bool tab = (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                         && !(press.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (!tab && key != Qt::Key_Escape)
            return false;
        bool marked = false;
        for (QWidget* p = w; p && !p->isWindow() && !marked; p = p->parentWidget())
            marked = p->property(kTypesNoTab).toBool();
        if (!marked)
            return false;
        if (key == Qt::Key_Escape) {
            if (auto* dialog = qobject_cast<QDialog*>(w->window()))
                dialog->reject();
            return true;
        }
        const bool forward = key == Qt::Key_Tab && !(press.modifiers() & Qt::ShiftModifier);
        QWidget* next = neighbourStop(w, forward);
        if (!next)
            next = nextTaker(w, forward);
        if (next) {
            m_tabKey = false;
            focusStop(next, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return true;
    }

    bool focusIn(QWidget* w, Qt::FocusReason reason)
    {
        // Tab and Shift+Tab move to the next control in screen order, also
        // where the window's focus chain would skip a control or go round
        // a part of the window (compound controls confuse it).
        const bool tabbing = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if (tabbing && m_tabKey && m_last && m_last != w && m_last->window() == w->window() && isOurDialog(w->window())) {
            QWidget* expected = neighbourStop(m_last, reason == Qt::TabFocusReason);
            if (expected && !holds(expected, w)) {
                focusStop(expected, reason);
                return true;
            }
        }
        if (!insideKeyboardFree(w)) {
            m_last = w;
            return false;
        }
        QWidget* target = nullptr;
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            target = nextTaker(w, reason == Qt::TabFocusReason);
        else if (m_last && m_last->window() == w->window() && m_last->isVisible() && m_last->isEnabled())
            target = m_last;
        else
            target = nextTaker(w, true);
        if (!target)
            return false;
        target->setFocus(reason);
        return true;
    }

    QPointer<QWidget> m_last;
    // The last key pressed was Tab or Shift+Tab (not an arrow key that
    // moves the focus with the same reason).
    bool m_tabKey = false;
};

} // namespace

void installDialogKeyboard()
{
    static QPointer<DialogKeyboardFilter> installed;
    if (installed || !qApp)
        return;
    installed = new DialogKeyboardFilter(qApp);
    qApp->installEventFilter(installed);
}

void orderTabsByPlace(QWidget* window)
{
    std::vector<QWidget*> controls;
    collectControls(window, controls);
    for (size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

} // namespace platform
