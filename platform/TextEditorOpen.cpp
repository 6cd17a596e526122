#include "platform/TextEditorOpen.h"

#include "platform/DesktopEntry.h"
#include "platform/Process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace platform {

namespace {

// The desktop file the desktop uses for plain text ("xdg-mime query
// default text/plain"); empty when the tool or the setting is missing.
std::string plainTextDesktopFile()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return {};
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // The query is a shell script that starts several tools of its own: on a
    // busy machine it may take seconds, while one that hangs must not hold
    // the program for ever.
    if (!query.waitForFinished(15000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    const QString name = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name).toStdString();
}

} // namespace

std::vector<std::string> textEditorCommand()
{
    const std::string desktopFile = plainTextDesktopFile();
    if (desktopFile.empty())
        return {};
    const std::optional<DesktopEntry> entry = readDesktopEntry(desktopFile);
    if (!entry || entry->type != "Application")
        return {};
    return entry->exec;
}

bool openInTextEditor(const std::string& file)
{
    const QFileInfo info(QString::fromStdString(file));
    if (!info.exists() || !info.isFile())
        return false;
    std::vector<std::string> command = textEditorCommand();
    if (command.empty())
        return false;
    const std::string program = command.front();
    command.erase(command.begin());
    command.push_back(info.absoluteFilePath().toStdString());
    return startProgram(program, command) > 0;
}

} // namespace platform
