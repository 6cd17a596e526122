#include "WindowManager.h"

#include "TestEnv.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tometest {

namespace {

QString runXprop(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xprop"), args);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The window ids of a WINDOW list property of the root window.
std::vector<unsigned long> rootWindowList(const char* property)
{
    const QString out = runXprop({QStringLiteral("-root"), QString::fromLatin1(property)});
    std::vector<unsigned long> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(out.section(QLatin1Char('#'), 1)); it.hasNext();)
        ids.push_back(it.next().captured(0).toULong(nullptr, 16));
    return ids;
}

// A configuration of its own: new windows take the focus, the focus does
// not follow the pointer, one desktop; a title bar dragged with the left
// button moves its window, exactly as far as the pointer went (no
// snapping to edges). Alt+Space opens a window's own menu and Alt+Tab goes
// to the next window, as in the window manager's own configuration.
const char* const kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <keyboard>
    <keybind key="A-space"><action name="ShowMenu"><menu>client-menu</menu></action></keybind>
    <keybind key="A-Tab"><action name="NextWindow"><finalactions><action name="Focus"/><action name="Raise"/><action name="Unshade"/></finalactions></action></keybind>
  </keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

} // namespace

WindowManager* WindowManager::shared(std::string& why)
{
    static std::unique_ptr<WindowManager> manager;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto candidate = std::unique_ptr<WindowManager>(new WindowManager);
        if (candidate->start(failure))
            manager = std::move(candidate);
    }
    why = failure;
    return manager.get();
}

bool WindowManager::start(std::string& why)
{
    if (!std::getenv("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        why = "no display of the test's own";
        return false;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (program.isEmpty()) {
        why = "openbox is not installed";
        return false;
    }
    for (const char* tool : {"xprop", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            why = std::string(tool) + " is not installed";
            return false;
        }
    const QString home = newScratchSubdir(QStringLiteral("windowmanager"));
    const QString config = home + QStringLiteral("/rc.xml");
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            why = "cannot write the window manager's configuration";
            return false;
        }
        file.write(kConfig);
    }
    const QByteArray programBytes = program.toLocal8Bit();
    const QByteArray configBytes = config.toLocal8Bit();
    const QByteArray homeBytes = home.toLocal8Bit();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        return false;
    }
    if (pid == 0) {
        // It ends with the test process, however that ends (a sanitizer's
        // abort, a kill at a time-out), and never outlives it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(0);
        // Nothing of the user's: its folders point into the scratch folder.
        setenv("HOME", homeBytes.constData(), 1);
        setenv("XDG_CONFIG_HOME", homeBytes.constData(), 1);
        setenv("XDG_CACHE_HOME", homeBytes.constData(), 1);
        setenv("XDG_DATA_HOME", homeBytes.constData(), 1);
        setenv("XDG_CONFIG_DIRS", homeBytes.constData(), 1);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(programBytes.constData(), "openbox", "--sm-disable", "--config-file", configBytes.constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_ = pid;
    // It has taken the screen once it names its check window on the root.
    const bool taken = waitUntil(
        [&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            return !rootWindowList("_NET_SUPPORTING_WM_CHECK").empty();
        },
        30000);
    if (pid_ < 0) {
        why = "openbox ended at its start";
        return false;
    }
    if (!taken) {
        why = "openbox did not take the screen within 30 s";
        return false;
    }
    return true;
}

WindowManager::~WindowManager()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) != 0)
            return;
        poll(nullptr, 0, 50);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

std::vector<unsigned long> WindowManager::stacking() const { return rootWindowList("_NET_CLIENT_LIST_STACKING"); }

unsigned long WindowManager::topmost() const
{
    const std::vector<unsigned long> ids = stacking();
    return ids.empty() ? 0 : ids.back();
}

QString WindowManager::title(unsigned long window)
{
    const QString id = QStringLiteral("0x") + QString::number(window, 16);
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        const QString out = runXprop({QStringLiteral("-id"), id, QString::fromLatin1(property)});
        const qsizetype open = out.indexOf(QLatin1Char('"'));
        const qsizetype close = out.lastIndexOf(QLatin1Char('"'));
        if (open >= 0 && close > open)
            return out.mid(open + 1, close - open - 1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    }
    return {};
}

std::vector<unsigned long> WindowManager::motifHints(unsigned long window)
{
    const QString out = runXprop({QStringLiteral("-id"), QStringLiteral("0x") + QString::number(window, 16),
                                  QStringLiteral("_MOTIF_WM_HINTS")});
    std::vector<unsigned long> values;
    static const QRegularExpression number(QStringLiteral("0x[0-9a-fA-F]+|\\b[0-9]+\\b"));
    for (auto it = number.globalMatch(out.section(QLatin1Char('='), 1)); it.hasNext();)
        values.push_back(it.next().captured(0).toULong(nullptr, 0));
    return values;
}

QStringList WindowManager::atoms(unsigned long window, const char* property)
{
    const QString out = runXprop({QStringLiteral("-id"), QStringLiteral("0x") + QString::number(window, 16),
                                  QString::fromLatin1(property)});
    if (!out.contains(QLatin1Char('=')))
        return {};
    QStringList names;
    for (const QString& name : out.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << name.trimmed();
    return names;
}

unsigned long WindowManager::windowProperty(unsigned long window, const char* property)
{
    const QString out = runXprop({QStringLiteral("-id"), QStringLiteral("0x") + QString::number(window, 16),
                                  QString::fromLatin1(property)});
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    const QRegularExpressionMatch m = hex.match(out.section(QLatin1Char('#'), 1));
    return m.hasMatch() ? m.captured(0).toULong(nullptr, 16) : 0;
}

unsigned long WindowManager::activeWindow()
{
    const QString out = runXprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    const QRegularExpressionMatch m = hex.match(out.section(QLatin1Char('#'), 1));
    return m.hasMatch() ? m.captured(0).toULong(nullptr, 16) : 0;
}

bool WindowManager::frameTopLeft(unsigned long window, QPoint& corner)
{
    const QString id = QStringLiteral("0x") + QString::number(window, 16);
    std::vector<unsigned long> extents;
    const QString out = runXprop({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    static const QRegularExpression number(QStringLiteral("\\b[0-9]+\\b"));
    if (out.contains(QLatin1Char('=')))
        for (auto it = number.globalMatch(out.section(QLatin1Char('='), 1)); it.hasNext();)
            extents.push_back(it.next().captured(0).toULong());
    if (extents.size() != 4)
        return false;
    QPoint inside;
    if (!insideTopLeft(window, inside))
        return false;
    corner = inside - QPoint(static_cast<int>(extents[0]), static_cast<int>(extents[2]));
    return true;
}

bool WindowManager::insideTopLeft(unsigned long window, QPoint& corner)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QStringLiteral("0x") + QString::number(window, 16)});
    if (!info.waitForFinished(10000)) {
        info.kill();
        info.waitForFinished(2000);
        return false;
    }
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s*(-?[0-9]+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?[0-9]+)"));
    const QRegularExpressionMatch mx = x.match(text), my = y.match(text);
    if (!mx.hasMatch() || !my.hasMatch())
        return false;
    corner = QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
    return true;
}

bool WindowManager::outerRect(unsigned long window, QRect& outer, bool& framed)
{
    const QString id = QStringLiteral("0x") + QString::number(window, 16);
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!info.waitForFinished(10000)) {
        info.kill();
        info.waitForFinished(2000);
        return false;
    }
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    static const QRegularExpression fields(QStringLiteral(
        "Absolute upper-left X:\\s*(-?[0-9]+).*Absolute upper-left Y:\\s*(-?[0-9]+).*Width:\\s*([0-9]+).*Height:\\s*([0-9]+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = fields.match(text);
    if (!m.hasMatch())
        return false;
    outer = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    std::vector<int> extents;
    const QString out = runXprop({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    static const QRegularExpression number(QStringLiteral("\\b[0-9]+\\b"));
    if (out.contains(QLatin1Char('=')))
        for (auto it = number.globalMatch(out.section(QLatin1Char('='), 1)); it.hasNext();)
            extents.push_back(it.next().captured(0).toInt());
    framed = extents.size() == 4;
    if (framed)
        outer = outer.marginsAdded(QMargins(extents[0], extents[2], extents[1], extents[3]));
    return true;
}

QStringList WindowManager::stackingTitles() const
{
    QStringList titles;
    for (unsigned long id : stacking())
        titles << title(id);
    return titles;
}

unsigned long WindowManager::windowOf(const QWidget* widget)
{
    return widget && widget->isWindow() ? static_cast<unsigned long>(widget->winId()) : 0;
}

void WindowManager::pressKey(const QString& key) { xdotoolOutput({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}); }

void WindowManager::typeKeys(const QString& text)
{
    xdotoolOutput({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool WindowManager::dragTitleBar(unsigned long window, const QPoint& to)
{
    QPoint corner;
    if (!frameTopLeft(window, corner))
        return false;
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QStringLiteral("0x") + QString::number(window, 16)});
    if (!info.waitForFinished(10000))
        return false;
    static const QRegularExpression width(QStringLiteral("Width:\\s*([0-9]+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?[0-9]+)"));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch mw = width.match(text), my = y.match(text);
    if (!mw.hasMatch() || !my.hasMatch())
        return false;
    // The middle of the title bar, between the frame's top and the inside;
    // of the part on the screen where the frame stands partly beside it.
    int left = corner.x(), right = corner.x() + mw.captured(1).toInt();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        left = std::max(left, screen->geometry().left());
        right = std::min(right, screen->geometry().right());
    }
    const QPoint grip((left + right) / 2, (corner.y() + my.captured(1).toInt()) / 2);
    const QPoint end = grip + (to - corner);
    const QPoint step = grip + (end - grip) / 2;
    auto n = [](int v) { return QString::number(v); };
    // Step by step, as a hand drags: the button goes down on the title bar,
    // the pointer moves, and the button comes up once the window manager
    // has brought the frame under the pointer (a busy window manager takes
    // the pointer's moves late, and a button let go before it began the
    // move would leave the window where it was).
    if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), n(grip.x()), n(grip.y()),
                  QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    bool moved = true;
    for (const QPoint& p : {grip + QPoint(5, 5), step, end})
        moved = moved && xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), n(p.x()), n(p.y())});
    QPoint now;
    waitUntil([&] { return frameTopLeft(window, now) && now == to; }, 10000);
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}) && moved;
}

void WindowManager::clickAt(int x, int y)
{
    xdotoolOutput({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y),
                QStringLiteral("click"), QStringLiteral("1")});
}

bool WindowManager::waitForTopmost(const QString& titlePattern, QString* seen, int limitMs) const
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(titlePattern));
    QString last;
    const bool found = waitUntil(
        [&] {
            last = title(topmost());
            return pattern.match(last).hasMatch();
        },
        limitMs);
    if (seen)
        *seen = found ? last : stackingTitles().join(QStringLiteral(" < "));
    return found;
}

} // namespace tometest
