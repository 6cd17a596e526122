#pragma once
// A desktop of the test's own, as a user has one: a screen of the size the
// test names (800x600, 1024x768) with a real window manager on it (openbox,
// icewm) in its own settings. While it stands, the programs the test
// starts and the outside tools it asks (xwininfo, xprop, xdotool) use that
// screen; the test process's own windows stay on the process's display.
//
// What the screen shows is read from the window system, never from Qt:
// the window's inside from xwininfo, its frame from the window manager's
// _NET_FRAME_EXTENTS.
#include "PrivateDisplay.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace owndesktop {

// Runs one of the window system's tools and gives what it printed; empty
// when it failed or had not ended after 20 seconds.
inline QString ToolOutput(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The numbers of a CARDINAL property of a window ("-root" for the root).
inline std::vector<int> Cardinals(const QString& window, const char* property)
{
    const QStringList args = window == QLatin1String("-root")
                                 ? QStringList{QStringLiteral("-root"), QString::fromLatin1(property)}
                                 : QStringList{QStringLiteral("-id"), window, QString::fromLatin1(property)};
    const QString out = ToolOutput(QStringLiteral("xprop"), args);
    std::vector<int> values;
    if (!out.contains(QLatin1Char('=')))
        return values;
    static const QRegularExpression number(QStringLiteral("-?\\b[0-9]+\\b"));
    for (auto it = number.globalMatch(out.section(QLatin1Char('='), 1)); it.hasNext();)
        values.push_back(it.next().captured(0).toInt());
    return values;
}

// How a window stands on the screen, as the window system tells it.
struct TWindowOnScreen {
    QRect inside;  // the window's inside (xwininfo)
    QRect outside; // with the frame the window manager drew around it
    bool framed = false;
};

inline bool WindowOnScreen(const QString& window, TWindowOnScreen& seen)
{
    const QString text = ToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    static const QRegularExpression fields(
        QStringLiteral("Absolute upper-left X:\\s*(-?[0-9]+).*Absolute upper-left Y:\\s*(-?[0-9]+).*"
                       "Width:\\s*([0-9]+).*Height:\\s*([0-9]+).*Map State:\\s*(\\w+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = fields.match(text);
    if (!m.hasMatch() || m.captured(5) != QLatin1String("IsViewable"))
        return false;
    seen.inside = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    const std::vector<int> extents = Cardinals(window, "_NET_FRAME_EXTENTS");
    seen.framed = extents.size() == 4;
    seen.outside = seen.framed ? seen.inside.marginsAdded(QMargins(extents[0], extents[2], extents[1], extents[3]))
                               : seen.inside;
    return true;
}

inline std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

inline std::string Text(const TWindowOnScreen& seen)
{
    return "inside " + Text(seen.inside) + (seen.framed ? ", frame " + Text(seen.outside) : ", no frame");
}

// The window that has the keyboard, as the window manager says.
inline QString ActiveWindow()
{
    const QString out = ToolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    const QRegularExpressionMatch m = hex.match(out.section(QLatin1Char('#'), 1));
    return m.hasMatch() ? QString::number(m.captured(0).toULong(nullptr, 16)) : QString();
}

class TOwnDesktop {
public:
    TOwnDesktop() = default;
    TOwnDesktop(const TOwnDesktop&) = delete;
    TOwnDesktop& operator=(const TOwnDesktop&) = delete;

    ~TOwnDesktop()
    {
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(10000)) {
                m_manager.kill();
                m_manager.waitForFinished(10000);
            }
        }
        m_display.reset();
        if (m_hadDisplay)
            setenv("DISPLAY", m_previousDisplay.c_str(), 1);
        else if (m_started)
            unsetenv("DISPLAY");
    }

    // Starts the screen ("800x600") and the window manager ("openbox",
    // "icewm"); false, with the reason, when either is missing or did not
    // start.
    bool Start(const std::string& geometry, const QString& manager, std::string& why)
    {
        const QString program = QStandardPaths::findExecutable(manager);
        if (program.isEmpty()) {
            why = manager.toStdString() + " is not installed";
            return false;
        }
        for (const char* tool : {"xprop", "xwininfo", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                why = std::string(tool) + " is not installed";
                return false;
            }
        if (const char* now = std::getenv("DISPLAY")) {
            m_hadDisplay = true;
            m_previousDisplay = now;
        }
        m_started = true;
        m_display = std::make_unique<tometest::PrivateDisplay>();
        if (!m_display->start(geometry, why))
            return false;
        // Nothing of a user's: its settings are the ones it comes with.
        const QString home = tometest::newScratchSubdir(QStringLiteral("owndesktop-") + manager);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            env.insert(QString::fromLatin1(name), home);
        m_manager.setProcessEnvironment(env);
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        m_manager.setStandardErrorFile(QProcess::nullDevice());
        const pid_t parent = getpid();
        // It ends with the test process, however that ends.
        m_manager.setChildProcessModifier([parent] {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(0);
        });
        m_manager.start(program, manager == QLatin1String("openbox") ? QStringList{QStringLiteral("--sm-disable")}
                                                                      : QStringList{});
        if (!m_manager.waitForStarted(30000)) {
            why = manager.toStdString() + " did not start";
            return false;
        }
        // It has taken the screen once it names its check window on the
        // root and tells the room it leaves to windows.
        const bool taken = tometest::waitUntil(
            [&] {
                return m_manager.state() != QProcess::Running
                    || (!ToolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                             .contains(QStringLiteral("not found"))
                        && Cardinals(QStringLiteral("-root"), "_NET_WORKAREA").size() >= 4);
            },
            60000);
        if (m_manager.state() != QProcess::Running) {
            why = manager.toStdString() + " ended at its start";
            return false;
        }
        if (!taken) {
            why = manager.toStdString() + " did not take the screen within 60 s";
            return false;
        }
        return true;
    }

    // The whole screen.
    QRect Screen() const
    {
        const QString text = ToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
        static const QRegularExpression size(QStringLiteral("Width:\\s*([0-9]+).*Height:\\s*([0-9]+)"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = size.match(text);
        return m.hasMatch() ? QRect(0, 0, m.captured(1).toInt(), m.captured(2).toInt()) : QRect();
    }

private:
    std::unique_ptr<tometest::PrivateDisplay> m_display;
    QProcess m_manager;
    bool m_hadDisplay = false;
    bool m_started = false;
    std::string m_previousDisplay;
};

} // namespace owndesktop
