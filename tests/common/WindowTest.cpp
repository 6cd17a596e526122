#include "WindowTest.h"
#include "Xdotool.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace tometest {

namespace {

QString plainCaption(QString text)
{
    text.remove('&');
    text = text.trimmed();
    while (text.endsWith('.') || text.endsWith(QChar(0x2026)))
        text.chop(1);
    return text.trimmed();
}

QAction* actionIn(const QList<QAction*>& actions, const QString& caption)
{
    const QString want = plainCaption(caption);
    for (QAction* a : actions)
        if (!a->isSeparator() && plainCaption(a->text()).compare(want, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

QMenuBar* menuBarOf(QWidget* window)
{
    if (auto* bar = window->findChild<QMenuBar*>())
        return bar;
    return nullptr;
}

} // namespace

bool waitUntil(const std::function<bool()>& pred, int limitMs)
{
    return QTest::qWaitFor(pred, limitMs);
}

bool showAndActivate(QWidget* window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 30000))
        return false;
    // A window manager may pass over a request that came while it was
    // busy (or mapping the window), or hold a program's request older than
    // the last key it saw: it is asked again until it answers, at last as
    // the user asks it (through a pager, as a click on the task bar does).
    for (int round = 0; round < 8; ++round) {
        window->raise();
        window->activateWindow();
        if (round >= 2 && haveXdotool())
            xdotool({QStringLiteral("windowactivate"), QString::number(window->winId())});
        if (QTest::qWaitForWindowActive(window, 2000))
            return true;
    }
    return false;
}

QAction* findMenuAction(QWidget* window, const QStringList& captions)
{
    QMenuBar* bar = menuBarOf(window);
    if (!bar || captions.isEmpty())
        return nullptr;
    QList<QAction*> level = bar->actions();
    QAction* found = nullptr;
    for (const QString& caption : captions) {
        found = actionIn(level, caption);
        if (!found)
            return nullptr;
        if (QMenu* menu = found->menu()) {
            emit menu->aboutToShow(); // menus that fill themselves when opened
            level = menu->actions();
        } else {
            level.clear();
        }
    }
    return found;
}

bool clickMenu(QWidget* window, const QStringList& captions)
{
    QMenuBar* bar = menuBarOf(window);
    if (!bar || captions.isEmpty())
        return false;
    QAction* top = actionIn(bar->actions(), captions.front());
    if (!top || !top->isEnabled() || !top->menu())
        return false;
    // A menu left open on the way out would take the clicks that follow.
    const auto closeMenus = [] {
        for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        return false;
    };
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    if (!waitUntil([&] { return menu->isVisible(); }))
        return closeMenus();
    for (int i = 1; i < captions.size(); ++i) {
        QAction* item = actionIn(menu->actions(), captions[i]);
        if (!item || !item->isEnabled())
            return closeMenus();
        const QPoint at = menu->actionGeometry(item).center();
        if (i + 1 < captions.size()) {
            QMenu* sub = item->menu();
            if (!sub)
                return closeMenus();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            if (!waitUntil([&] { return sub->isVisible(); }))
                return closeMenus();
            menu = sub;
        } else {
            // The click may open a modal dialog and return only once it closes.
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        }
    }
    return true;
}

bool chooseFromComboList(QComboBox* combo, int row)
{
    if (!combo || row < 0 || row >= combo->count() || row == combo->currentIndex())
        return false;
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    QAbstractItemView* view = combo->view();
    if (!waitUntil([&] { return view->isVisible(); }, 10000))
        return false;
    if (!QTest::qWaitForWindowExposed(view->window(), 10000))
        return false;
    const QModelIndex entry = combo->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
    view->scrollTo(entry);
    QCoreApplication::processEvents();
    const QPoint at = view->visualRect(entry).center();
    // Two places on the entry: whichever the pointer already stands on,
    // one of the moves reaches the list.
    for (const QPoint& p : {at + QPoint(3, 0), at})
        QCursor::setPos(view->viewport()->mapToGlobal(p));
    if (!waitUntil([&] { return view->currentIndex() == entry; }, 10000)) {
        combo->hidePopup();
        return false;
    }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return waitUntil([&] { return !view->isVisible(); }, 10000);
}

bool movePointerAway()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCursor::setPos(screen ? screen->geometry().bottomRight() : QPoint(1279, 899));
    return waitUntil(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->underMouse())
                    return false;
            return true;
        },
        10000);
}

struct ModalAnswer::State {
    Match match;
    std::function<void(QWidget*)> answer;
    bool answered = false;
    QString className;
    QString title;
    QSize size;
    // The window answered, while it lives.
    QPointer<QWidget> window;
    // A matching window that the window system has not shown yet, and how
    // long it has been waited for.
    QPointer<QWidget> unexposed;
    QElapsedTimer unexposedSince;
    int unexposedTicks = 0;
    QTimer timer;
};

namespace {

constexpr int kAnswerTickMs = 50;
// A matching window that is still not exposed after this long (covered by
// another window, or mapped late on a loaded machine) is answered anyway.
constexpr int kUnexposedGraceMs = 3000;

// The answers alive, for the watchdog's report.
std::vector<std::weak_ptr<ModalAnswer::State>>& liveAnswers()
{
    static std::vector<std::weak_ptr<ModalAnswer::State>> answers;
    return answers;
}

// Both the time and the number of turns of the event loop: a loop held up
// by long work does not count as time the window was waited for.
bool waitedLongEnough(const QElapsedTimer& since, int ticks, int tickMs, int limitMs)
{
    return since.isValid() && since.elapsed() >= limitMs && static_cast<qint64>(ticks) * tickMs >= limitMs;
}

void tryToAnswer(ModalAnswer::State& s)
{
    if (s.answered)
        return;
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !s.match(w)) {
        s.unexposed = nullptr;
        return;
    }
    // Let the window finish showing (and the window system map it) before
    // answering, as a person would; but not for ever.
    if (!w->windowHandle() || !w->windowHandle()->isExposed()) {
        if (s.unexposed != w) {
            s.unexposed = w;
            s.unexposedSince.start();
            s.unexposedTicks = 0;
            return;
        }
        if (!waitedLongEnough(s.unexposedSince, ++s.unexposedTicks, kAnswerTickMs, kUnexposedGraceMs))
            return;
    }
    s.answered = true;
    s.timer.stop();
    s.window = w;
    s.className = QString::fromLatin1(w->metaObject()->className());
    s.title = w->windowTitle();
    s.size = w->size();
    s.answer(w);
}

} // namespace

ModalAnswer::ModalAnswer(Match match, std::function<void(QWidget*)> answer)
    : state_(std::make_shared<State>())
{
    state_->match = std::move(match);
    state_->answer = std::move(answer);
    state_->timer.setInterval(kAnswerTickMs);
    std::weak_ptr<State> weak = state_;
    QObject::connect(&state_->timer, &QTimer::timeout, [weak] {
        // The answer may open further modal windows and wait in them: the
        // state stays alive meanwhile even when the answer object goes.
        if (auto s = weak.lock())
            tryToAnswer(*s);
    });
    auto& live = liveAnswers();
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& a) { return a.expired(); }), live.end());
    live.push_back(state_);
    state_->timer.start();
}

ModalAnswer::~ModalAnswer()
{
    state_->timer.stop();
}

bool ModalAnswer::answered() const { return state_->answered; }
QString ModalAnswer::className() const { return state_->className; }
QString ModalAnswer::title() const { return state_->title; }
QSize ModalAnswer::size() const { return state_->size; }

ModalAnswer::Match messageBoxSaying(const QString& words)
{
    return [words](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->text().contains(words, Qt::CaseInsensitive);
    };
}

bool clickButton(QWidget* window, const QString& caption)
{
    const QString want = plainCaption(caption);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->isEnabled() && plainCaption(b->text()).compare(want, Qt::CaseInsensitive) == 0) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

void saveScreen(const QString& path)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(path);
}

// --- the watchdog of modal windows ---------------------------------------

namespace {

constexpr int kWatchTickMs = 100;
// After the watchdog closed a window: how long it may take to go.
constexpr int kCloseGraceMs = 5000;

int& marginSetting()
{
    static int margin = [] {
        bool ok = false;
        const int fromEnv = qEnvironmentVariableIntValue("TOME_MODAL_MARGIN_MS", &ok);
        return ok && fromEnv > 0 ? fromEnv : 20000;
    }();
    return margin;
}

QString screensFolder()
{
#ifdef TOME_WINDOW_SCREENS_DIR
    return QStringLiteral(TOME_WINDOW_SCREENS_DIR);
#else
    return QDir::tempPath() + QStringLiteral("/tome-window-screens");
#endif
}

QString describe(QWidget* w)
{
    QString text = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + w->windowTitle() +
                   QStringLiteral("\"");
    if (auto* box = qobject_cast<QMessageBox*>(w))
        text += QStringLiteral(" saying \"") + box->text() + QStringLiteral("\"");
    return text;
}

// Why nothing closed the window, from the answers alive.
QString whyStillOpen(QWidget* w)
{
    for (const auto& weak : liveAnswers()) {
        auto s = weak.lock();
        if (!s)
            continue;
        if (s->answered && s->window == w)
            return QStringLiteral("the answer given to it (ModalAnswer) did not close it");
        if (!s->answered && s->match && s->match(w))
            return QStringLiteral("a pending ModalAnswer matches it but never answered it");
    }
    return QStringLiteral("no pending ModalAnswer takes it");
}

QString otherWindows(QWidget* except)
{
    QStringList shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != except && top->isVisible() && top->isWindow())
            shown << describe(top);
    return shown.join(QStringLiteral(", "));
}

// Closes the window as its Cancel or Escape would; later than now, so that
// a window that closing opens is watched as well.
void closeLater(QWidget* w)
{
    QTimer::singleShot(0, w, [w] {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
}

class TModalWatchdog : public QObject {
public:
    TModalWatchdog()
    {
        timer_.setInterval(kWatchTickMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }

private:
    void tick()
    {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (w && !w->isVisible())
            w = nullptr;
        if (w != watched_) {
            watched_ = w;
            since_.start();
            ticks_ = 0;
            steps_ = 0;
            return;
        }
        if (!w)
            return;
        const int limit = steps_ == 0 ? modalMarginMs() : kCloseGraceMs;
        if (!waitedLongEnough(since_, ++ticks_, kWatchTickMs, limit))
            return;
        const qint64 waited = since_.elapsed();
        since_.start();
        ticks_ = 0;
        ++steps_;
        if (steps_ == 1) {
            report(w, waited);
            closeLater(w);
        } else if (steps_ == 2) {
            std::cerr << "[watchdog] " << describe(w).toStdString() << " did not close; hiding it" << std::endl;
            w->hide();
        } else {
            std::cerr << "[watchdog] " << describe(w).toStdString()
                      << " cannot be closed: the test program ends here" << std::endl;
            std::abort();
        }
    }

    void report(QWidget* w, qint64 waitedMs)
    {
        const bool popup = w->windowType() == Qt::Popup;
        const QString shot = saveScreenOfTest(QString::fromLatin1(w->metaObject()->className()));
        const QString what = describe(w);
        const QString why = popup ? QStringLiteral("nothing closed it") : whyStillOpen(w);
        const QString others = otherWindows(w);
        std::cerr << "[watchdog] " << (popup ? "popup " : "modal window ") << what.toStdString() << " open "
                  << waitedMs / 1000 << " s: " << why.toStdString() << "; screen saved to " << shot.toStdString()
                  << std::endl;
        ADD_FAILURE() << (popup ? "the popup " : "the modal window ") << what.toStdString() << " stayed open "
                      << waitedMs / 1000 << " s: " << why.toStdString() << " (other windows shown: "
                      << (others.isEmpty() ? std::string("none") : others.toStdString())
                      << "); screen saved to " << shot.toStdString() << "; it is closed now";
    }

    QTimer timer_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
    int ticks_ = 0;
    // 0 while waiting; 1 once reported and closed; 2 once hidden.
    int steps_ = 0;
};

} // namespace

int modalMarginMs() { return marginSetting(); }

ScopedModalMargin::ScopedModalMargin(int ms) : old_(marginSetting()) { marginSetting() = ms; }
ScopedModalMargin::~ScopedModalMargin() { marginSetting() = old_; }

void startModalWatchdog()
{
    static TModalWatchdog* watchdog = nullptr;
    if (!watchdog)
        watchdog = new TModalWatchdog; // lives as long as the program
}

QString saveScreenOfTest(const QString& what)
{
    const QString folder = screensFolder();
    QDir().mkpath(folder);
    QString name = QStringLiteral("outside-tests");
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    name += QLatin1Char('-') + what;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    name.replace(unsafe, QStringLiteral("_"));
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(n) + QStringLiteral(".png");
    saveScreen(path);
    return path;
}

// --- typing -------------------------------------------------------------

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(widget, ch.toLatin1());
            continue;
        }
        const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }
}

} // namespace tometest

// --- toolbars, drops and the X pointer -----------------------------------

#include <QToolBar>
#include <QToolButton>

namespace tometest {

bool clickToolButton(QWidget* window, QAction* action)
{
    if (!window || !action)
        return false;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        QWidget* button = bar->widgetForAction(action);
        if (!button || !bar->isVisible())
            continue;
        if (!button->isVisible()) {
            // Buttons that the toolbar has no room for are in its extension.
            auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            if (!more || !more->isVisible())
                continue;
            QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
            if (!waitUntil([&] { return button->isVisible(); }))
                continue;
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return true;
    }
    return false;
}

// --- file dialogs and message boxes answered as a user does

void waitForFileDialog(QWidget* window)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (!dialog)
        return;
    // Until the dialog is the active window, its name box cannot hold the
    // focus, and the dialog writes the name it selects once it has read its
    // folder (which on a loaded machine comes late) over what was typed.
    waitUntil([&] { return dialog->isActiveWindow() || !dialog->isVisible(); }, 10000);
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return;
    bool loaded = false;
    const QString folder = dialog->directory().absolutePath();
    const QMetaObject::Connection c = QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) {
        if (QDir(path) == QDir(folder))
            loaded = true;
    });
    waitUntil([&] { return loaded || model->rowCount(model->index(folder)) > 0 || !dialog->isVisible(); }, 5000);
    QObject::disconnect(c);
    QCoreApplication::processEvents();
}

bool answerFileDialog(QWidget* window, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (!dialog)
        return false;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    waitForFileDialog(dialog);
    // Pasted rather than typed key by key: the box's completer would list
    // the names that start with what was typed once it has read the
    // folder, and its list would take the Enter.
    name->setFocus();
    name->setText(path);
    if (QCompleter* completer = name->completer(); completer && completer->popup() && completer->popup()->isVisible())
        completer->popup()->hide();
    QTest::keyClick(name, Qt::Key_Return);
    return true;
}

ModalAnswer::Match fileDialog()
{
    return [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; };
}

bool clickBoxButton(QWidget* window, int standardButton)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    if (!box)
        return false;
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace tometest
