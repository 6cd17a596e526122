#include "platform/IconTheme.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

namespace platform {

namespace {

// The "icons" folders of the system's data folders (/usr/share/icons...).
QStringList SystemIconFolders()
{
    return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                     QStandardPaths::LocateDirectory);
}

bool ThemeIn(const QStringList& folders, const QString& theme)
{
    for (const QString& folder : folders)
        if (QDir(folder).exists(theme + QStringLiteral("/index.theme")))
            return true;
    return false;
}

} // namespace

void EnsureIconTheme()
{
    const QString installed = QString::fromLatin1(kInstalledIconTheme);
    QStringList paths = QIcon::themeSearchPaths();
    if (!ThemeIn(paths, installed)) {
        // The platform named no folder holding it (the offscreen platform
        // names none at all): add the system's own.
        for (const QString& folder : SystemIconFolders())
            if (!paths.contains(folder))
                paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
    }
    const QString current = QIcon::themeName();
    if ((current.isEmpty() || current == QStringLiteral("hicolor")) && ThemeIn(paths, installed))
        QIcon::setThemeName(installed);
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
        QIcon::setFallbackThemeName(installed);
}

QIcon ThemeIcon(const char* name)
{
    const QString icon = QString::fromLatin1(name);
    return QIcon::hasThemeIcon(icon) ? QIcon::fromTheme(icon) : QIcon();
}

} // namespace platform
