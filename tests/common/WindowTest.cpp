#include "WindowTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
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
    if (!QTest::qWaitForWindowExposed(window, 15000))
        return false;
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 15000);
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
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    if (!waitUntil([&] { return menu->isVisible(); }, 5000))
        return false;
    for (int i = 1; i < captions.size(); ++i) {
        QAction* item = actionIn(menu->actions(), captions[i]);
        if (!item || !item->isEnabled()) {
            menu->close();
            return false;
        }
        const QPoint at = menu->actionGeometry(item).center();
        if (i + 1 < captions.size()) {
            QMenu* sub = item->menu();
            if (!sub)
                return false;
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            if (!waitUntil([&] { return sub->isVisible(); }, 5000))
                return false;
            menu = sub;
        } else {
            // The click may open a modal dialog and return only once it closes.
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        }
    }
    return true;
}

struct ModalAnswer::State {
    Match match;
    std::function<void(QWidget*)> answer;
    bool answered = false;
    QString className;
    QString title;
    QSize size;
    QTimer timer;
};

ModalAnswer::ModalAnswer(Match match, std::function<void(QWidget*)> answer)
    : state_(std::make_shared<State>())
{
    state_->match = std::move(match);
    state_->answer = std::move(answer);
    state_->timer.setInterval(50);
    std::weak_ptr<State> weak = state_;
    QObject::connect(&state_->timer, &QTimer::timeout, [weak] {
        auto s = weak.lock();
        if (!s || s->answered)
            return;
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || !s->match(w))
            return;
        // Let the window finish showing (and the window system map it)
        // before answering, as a person would.
        if (!w->windowHandle() || !w->windowHandle()->isExposed())
            return;
        s->answered = true;
        s->timer.stop();
        s->className = QString::fromLatin1(w->metaObject()->className());
        s->title = w->windowTitle();
        s->size = w->size();
        s->answer(w);
    });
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
            if (!waitUntil([&] { return button->isVisible(); }, 5000))
                continue;
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return true;
    }
    return false;
}

// --- file dialogs and message boxes answered as a user does

bool answerFileDialog(QWidget* window, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (!dialog)
        return false;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClicks(name, path);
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
