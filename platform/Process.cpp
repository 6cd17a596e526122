#include "platform/Process.h"
#include "platform/QtText.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace platform {

namespace {
using tome::text::qs;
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

bool openDocument(const std::string& pathOrUrl)
{
    if (pathOrUrl.empty())
        return false;
    const QString text = qs(pathOrUrl);
    QUrl url;
    // A scheme is at least two letters before the colon, so that nothing
    // that looks like a path is taken for a URL.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(text).hasMatch())
        url = QUrl(text, QUrl::TolerantMode);
    else
        url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(text));
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace platform
