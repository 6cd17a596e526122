#include "platform/Process.h"
#include "platform/QtText.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace platform {

namespace {
using tome::text::qs;

QUrl DocumentUrl(const std::string& pathOrUrl)
{
    const QString text = qs(pathOrUrl);
    // A scheme is at least two letters before the colon, so that nothing
    // that looks like a path is taken for a URL.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(text));
}

// In a desktop session Qt hands URLs to xdg-open without waiting for its
// exit code, so a desktop with no browser or mail program fails unseen:
// there the opener is run here and its exit code read. Other platforms
// (and URL handlers that a program registers) go through Qt.
QString DesktopOpener()
{
    const QString platform = QGuiApplication::platformName();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        || (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))))
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

// Runs the opener; true when it started. `answered` hears its exit code
// when it ends.
bool RunOpener(const QString& opener, const QUrl& url, const std::function<void(int)>& answered)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded())});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, answered](int exitCode, QProcess::ExitStatus status) {
                         if (answered)
                             answered(status == QProcess::NormalExit ? openResultOfExitCode(exitCode)
                                                                     : OpenResult::Failed);
                         process->deleteLater();
                     });
    process->start();
    if (process->waitForStarted())
        return true;
    delete process;
    return false;
}

} // namespace

long long startProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder)
{
    if (program.empty())
        return -1;
    QStringList args;
    for (const std::string& a : arguments)
        args << qs(a);
    qint64 pid = -1;
    if (!QProcess::startDetached(qs(program), args, qs(workingFolder), &pid))
        return -1;
    return pid;
}

int openResultOfExitCode(int exitCode)
{
    switch (exitCode) {
    case 0:
        return OpenResult::Opened;
    case 2:
        return OpenResult::FileNotFound;
    case 3:
    case 4:
        return OpenResult::NoProgram;
    default:
        return OpenResult::Failed;
    }
}

void openDocument(const std::string& pathOrUrl, const std::function<void(int result)>& answered)
{
    auto answer = [&answered](int result) {
        if (answered)
            answered(result);
    };
    if (pathOrUrl.empty()) {
        answer(OpenResult::FileNotFound);
        return;
    }
    const QUrl url = DocumentUrl(pathOrUrl);
    if (!url.isValid()) {
        answer(OpenResult::FileNotFound);
        return;
    }
    const QString opener = DesktopOpener();
    if (!opener.isEmpty()) {
        if (!RunOpener(opener, url, answered))
            answer(OpenResult::NoProgram);
        return;
    }
    answer(QDesktopServices::openUrl(url) ? OpenResult::Opened : OpenResult::NoProgram);
}

bool openDocument(const std::string& pathOrUrl)
{
    // Only an answer given before the call returns counts; a later one is
    // the desktop's own business.
    struct TState {
        bool returned = false;
        bool refused = false;
    };
    const auto state = std::make_shared<TState>();
    openDocument(pathOrUrl, [state](int result) {
        if (!state->returned)
            state->refused = result <= 32;
    });
    state->returned = true;
    return !state->refused;
}

} // namespace platform
