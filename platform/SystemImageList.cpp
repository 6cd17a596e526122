/*
 * Gives files, extensions and MIME types integer indexes into one shared list, and makes the icon
 * for an index when it is first asked for. Entries are added but never removed, so an index stays
 * valid while the program runs, even after the icons are dropped at the end of the GUI
 * application. SystemImageListView draws from the same list at its own size, so views of different
 * sizes agree on the indexes.
 */
#include "platform/SystemImageList.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>
#include <vector>

namespace platform {

// The three vectors run in parallel and byMime maps a name back to its place in them, so they must
// grow together. iconMade is kept apart because a null icon can be a finished result.
struct SystemImageList::Data {
    std::vector<QString> mimeNames;        // one per index
    mutable std::vector<QIcon> icons;      // made on first use
    mutable std::vector<bool> iconMade;
    QHash<QString, int> byMime;
    long long lookups = 0;
    bool postRoutineAdded = false;
};

namespace {
// Names of the fixed first entries; "inode/x-drive" is ours.
const char* const fixedNames[] = {"application/octet-stream", "inode/directory", "inode/x-drive",
                                  "application/x-executable"};
} // namespace

SystemImageList& SystemImageList::instance()
{
    static SystemImageList list;
    return list;
}

SystemImageList::SystemImageList() : d(std::make_unique<Data>())
{
    // The list is still empty, so these names take indexes 0 to 3 in array order; the fixed index
    // constants rely on that order.
    for (const char* name : fixedNames)
        indexOfMimeType(QString::fromLatin1(name));
}

SystemImageList::~SystemImageList() = default;

namespace {
// Icons belong to the GUI application: they are let go when it ends, and
// made again should another one start.
void forgetIcons()
{
    SystemImageList::instance().forgetIcons();
}
} // namespace

void SystemImageList::forgetIcons()
{
    // Only the icons go; names and indexes stay, so indexes held elsewhere keep their meaning.
    for (std::size_t i = 0; i < d->icons.size(); ++i) {
        d->icons[i] = QIcon();
        d->iconMade[i] = false;
    }
    // Qt runs a post routine once, so the next icon made has to register it again.
    d->postRoutineAdded = false;
}

int SystemImageList::indexOfMimeType(const QString& name)
{
    const auto it = d->byMime.constFind(name);
    if (it != d->byMime.constEnd())
        return it.value();
    // Taken before the push, the old size is the new entry's index: the first type after the four
    // fixed ones gets 4.
    const int index = static_cast<int>(d->mimeNames.size());
    d->mimeNames.push_back(name);
    d->icons.emplace_back();
    d->iconMade.push_back(false);
    d->byMime.insert(name, index);
    return index;
}

int SystemImageList::indexOfFile(const std::string& path)
{
    ++d->lookups;
    const QFileInfo info(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    // Directories are settled first, since they usually carry the execute permission too.
    if (info.isDir())
        return info.isRoot() ? DriveIndex : FolderIndex;
    if (info.isFile() && info.isExecutable())
        return ProgramIndex;
    // A missing file isn't guessed from its name; indexOfExtension does that.
    if (!info.exists())
        return UnknownFileIndex;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    if (!mime.isValid() || mime.isDefault())
        return UnknownFileIndex;
    return indexOfMimeType(mime.name());
}

int SystemImageList::indexOfExtension(const std::string& extension)
{
    ++d->lookups;
    // The extension brings its own dot: ".txt" becomes "file.txt". MatchExtension looks at the
    // name alone, so no such file need exist.
    const QString name = QStringLiteral("file") + QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()));
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return UnknownFileIndex;
    return indexOfMimeType(mime.name());
}

long long SystemImageList::lookupCount() const
{
    return d->lookups;
}

int SystemImageList::count() const
{
    return static_cast<int>(d->mimeNames.size());
}

std::string SystemImageList::mimeTypeName(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return d->mimeNames[static_cast<std::size_t>(index)].toStdString();
}

QIcon SystemImageList::icon(int index) const
{
    // Without a GUI application the null icon is returned but not remembered, so a later call can
    // still make the real one.
    if (index < 0 || index >= count() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QIcon();
    const auto i = static_cast<std::size_t>(index);
    if (d->iconMade[i])
        return d->icons[i];
    QFileIconProvider provider;
    QIcon icon;
    switch (index) {
    case FolderIndex: icon = provider.icon(QAbstractFileIconProvider::Folder); break;
    case DriveIndex: icon = provider.icon(QAbstractFileIconProvider::Drive); break;
    default: {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(d->mimeNames[i]);
        if (mime.isValid()) {
            // Tries the type's own theme icon, then its generic one, then the provider's plain
            // file icon.
            icon = QIcon::fromTheme(mime.iconName());
            if (icon.isNull())
                icon = QIcon::fromTheme(mime.genericIconName());
        }
        if (icon.isNull())
            icon = provider.icon(QAbstractFileIconProvider::File);
        break;
    }
    }
    d->icons[i] = icon;
    d->iconMade[i] = true;
    if (!d->postRoutineAdded) {
        // Registered with the first icon made, and only once per application, so that the icons
        // are released before the GUI goes.
        qAddPostRoutine(platform::forgetIcons);
        d->postRoutineAdded = true;
    }
    return icon;
}

SystemImageListView::SystemImageListView(int iconSize, QObject* owner) : QObject(owner), size_(iconSize) {}

int SystemImageListView::count() const
{
    return SystemImageList::instance().count();
}

QPixmap SystemImageListView::pixmap(int index) const
{
    const QIcon icon = SystemImageList::instance().icon(index);
    // The size is an upper bound: QIcon may return a smaller pixmap, but doesn't enlarge one.
    return icon.isNull() ? QPixmap() : icon.pixmap(size_, size_);
}

} // namespace platform
