/*
 * An event filter on the application takes the tool tip requests of widgets and shows the part
 * before the bar in one shared window, made at the first tip; the part after the bar goes to the
 * widget as a status tip. Show records the owner and starts the timer, and Hide undoes both when
 * the owner is left, on a click, key or wheel turn, or at the timeout. The hint character set is
 * separate state, used when book bytes become hint text.
 */
#include "foundation/uNXHbox_hint.h"

#include "platform/CodePage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>

#include <algorithm>

namespace {

uint8_t g_hintCharSet = 1;

// Catches the tool tip requests of every widget and shows them in the
// application's hint window instead of Qt's own tip.
class THintFilter : public QObject {
public:
    explicit THintFilter(QObject* parent) : QObject(parent)
    {
        m_hideTimer.setSingleShot(true);
        connect(&m_hideTimer, &QTimer::timeout, this, [this] { Hide(); });
    }

    uNXHbox::TKoHintWindow* Window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ToolTip: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || widget->toolTip().isEmpty())
                return false; // items of views and menus keep their own tips
            Show(widget, static_cast<QHelpEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::Leave:
            // Leave events of all widgets pass here, but only leaving the tip's owner ends the
            // tip.
            if (watched == m_owner)
                Hide();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            Hide();
            break;
        default:
            break;
        }
        // The event still reaches its receiver, so the click or key that hides a tip also does its
        // normal work.
        return false;
    }

private:
    void Show(QWidget* widget, const QPoint& globalPos)
    {
        if (!m_window) {
            m_window = new uNXHbox::TKoHintWindow(nullptr);
            m_window->setAttribute(Qt::WA_DeleteOnClose, false);
            connect(this, &QObject::destroyed, m_window, &QObject::deleteLater);
        }
        const QString hint = widget->toolTip();
        const QString text = ShortHint(hint);
        QRect screenArea(0, 0, 1024, 768);
        if (const QScreen* screen = widget->screen())
            screenArea = screen->availableGeometry();
        QRect r = m_window->CalcHintRect(screenArea.width(), text);
        r.moveTo(globalPos + QPoint(0, 20));
        if (r.right() > screenArea.right())
            r.moveRight(screenArea.right());
        // A tip that would cross the bottom edge goes above the pointer instead of sliding up over
        // it. With the screen's bottom at 1079, the pointer at 1060 and a tip 20 high, the bottom
        // would be 1099, so it moves to 1056.
        if (r.bottom() > screenArea.bottom())
            r.moveBottom(globalPos.y() - 4);
        // The left edge is corrected last, so a tip wider than the screen keeps the start of its
        // text visible.
        r.moveLeft(std::max(r.left(), screenArea.left()));
        m_owner = widget;
        m_window->ActivateHint(r, text);
        m_hideTimer.start(10000);
        if (hint.contains(QLatin1Char('|'))) {
            m_statusShown = true;
            QStatusTipEvent tip(LongHint(hint));
            QCoreApplication::sendEvent(widget, &tip);
        }
    }

    void Hide()
    {
        m_hideTimer.stop();
        // The empty status tip clears the long text, so it must go out before the owner is
        // forgotten. The guarded pointer is null if the widget was deleted while its tip was up.
        if (m_statusShown && m_owner) {
            QStatusTipEvent tip{QString()};
            QCoreApplication::sendEvent(m_owner.data(), &tip);
        }
        m_statusShown = false;
        m_owner = nullptr;
        if (m_window)
            m_window->ReleaseHint();
    }

    QPointer<uNXHbox::TKoHintWindow> m_window;
    QPointer<QWidget> m_owner;
    QTimer m_hideTimer;
    bool m_statusShown = false;
};

// Turns null when the application object deletes the filter, so ApplicationHintWindow then answers
// null.
QPointer<THintFilter> g_filter;

} // namespace

namespace uNXHbox {

TKoHintWindow::TKoHintWindow(QWidget* parent) : platform::THintWindow(parent) {}

void TKoHintWindow::Paint(QPainter& painter)
{
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setFont(font());
    painter.drawText(TextRect(), TextFlags(), Caption());
}

} // namespace uNXHbox

void SetHintCharSet(uint8_t charSet)
{
    g_hintCharSet = charSet;
}

uint8_t HintCharSet()
{
    return g_hintCharSet;
}

QString HintTextFromBook(const std::string& bytes)
{
    return QString::fromStdString(platform::CodePageToUtf8(bytes, platform::CodePageOfCharSet(g_hintCharSet)));
}

QString ShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // Only the first bar divides: "a|b|c" has the short part "a" and the long part "b|c".
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void InstallApplicationHintWindow()
{
    // Without an application object nothing is installed, and the call must be repeated once there
    // is one.
    if (g_filter || !qApp)
        return;
    g_filter = new THintFilter(qApp);
    qApp->installEventFilter(g_filter);
}

uNXHbox::TKoHintWindow* ApplicationHintWindow()
{
    return g_filter ? g_filter->Window() : nullptr;
}
