#include "platform/ModalFront.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

bool isModalWindow(const QWidget* w) { return w->isWindow() && w->windowModality() != Qt::NonModal; }

class ModalFront : public QObject {
public:
    explicit ModalFront(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(kName)); }

    static constexpr const char* kName = "tome-modal-front";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (returning_)
            watchReturn(watched, event);
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !isModalWindow(w))
            return false;
        if (type == QEvent::Show)
            modalShown(w);
        else
            modalHidden(w);
        return false;
    }

private:
    // The show event comes before the window is mapped: the windows on top
    // step back first, so the new window opens above them.
    void modalShown(QWidget* modal)
    {
        forget();
        returning_ = nullptr;
        if (modals_.empty()) {
            // The window that had the keyboard gets it back when the last
            // modal window closes. A box shown at once after another
            // finds no window active yet and keeps the one before it.
            QWidget* active = QApplication::activeWindow();
            if (active && active != modal && !isModalWindow(active))
                owner_ = active;
            else if (!chainOpen_)
                owner_ = nullptr;
        }
        if (std::find(modals_.begin(), modals_.end(), modal) == modals_.end())
            modals_.emplace_back(modal);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == modal || !top->isVisible() || isModalWindow(top) ||
                !top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                continue;
            QWindow* window = top->windowHandle();
            if (!window || !window->flags().testFlag(Qt::WindowStaysOnTopHint))
                continue;
            window->setFlag(Qt::WindowStaysOnTopHint, false);
            stepped_.emplace_back(top);
        }
    }

    void modalHidden(QWidget* modal)
    {
        modals_.erase(std::remove(modals_.begin(), modals_.end(), modal), modals_.end());
        forget();
        if (!modals_.empty())
            return;
        for (const QPointer<QWidget>& top : stepped_) {
            // A window whose own wish changed meanwhile keeps it.
            if (!top || !top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                continue;
            if (QWindow* window = top->windowHandle())
                window->setFlag(Qt::WindowStaysOnTopHint, true);
        }
        stepped_.clear();
        returning_ = nullptr;
        if (owner_ && owner_->isVisible()) {
            returning_ = owner_;
            asks_ = 0;
            const int round = ++returnRound_;
            if (QApplication::activeWindow() != owner_)
                askReturn();
            QTimer::singleShot(kReturnWatchMs, this, [this, round] {
                if (round == returnRound_)
                    returning_ = nullptr;
            });
        }
        chainOpen_ = true;
        QTimer::singleShot(0, this, [this] { chainOpen_ = false; });
    }

    void askReturn()
    {
        ++asks_;
        returning_->activateWindow();
    }

    // The window manager gives the keyboard to a window of its own choice
    // when a modal window goes, and may do so after the request above has
    // been met: for a moment after the last modal window closed, the
    // window that had the keyboard asks again whenever another window is
    // made active (a few times at most). The user's own press of a key or
    // a button, a window the program opens, or a new modal window ends it.
    void watchReturn(QObject* watched, QEvent* event)
    {
        auto* w = qobject_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->isAutoRepeat())
                return;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            returning_ = nullptr;
            return;
        case QEvent::Show:
            if (w && w->isWindow() && w != returning_ && w->windowType() != Qt::Popup
                && w->windowType() != Qt::ToolTip)
                returning_ = nullptr;
            return;
        case QEvent::WindowActivate:
            break;
        default:
            return;
        }
        if (!w || !w->isWindow() || w == returning_)
            return;
        if (!returning_->isVisible() || QApplication::activeModalWidget() || asks_ >= 3) {
            returning_ = nullptr;
            return;
        }
        askReturn();
    }

    // Windows deleted or hidden without a hide event (destroyed) drop out.
    void forget()
    {
        modals_.erase(std::remove_if(modals_.begin(), modals_.end(),
                                     [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); }),
                      modals_.end());
    }

    std::vector<QPointer<QWidget>> modals_;
    std::vector<QPointer<QWidget>> stepped_;
    QPointer<QWidget> owner_;
    bool chainOpen_ = false;
    // The window the keyboard goes back to, and how often it asked.
    QPointer<QWidget> returning_;
    int asks_ = 0;
    int returnRound_ = 0;
    static constexpr int kReturnWatchMs = 2000;
};

} // namespace

void keepModalWindowsInFront()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(QString::fromLatin1(ModalFront::kName), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new ModalFront(app));
}

void setStaysOnTop(QWidget* window, bool onTop)
{
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    QWindow* handle = window->windowHandle();
    if (!window->isVisible() || !handle) {
        window->setWindowFlags(flags);
        return;
    }
    window->overrideWindowFlags(flags);
    handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

} // namespace platform
