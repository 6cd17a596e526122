/*
 * Finds the desktop launcher that opens files of an extension, and writes the two files that make
 * a program such a launcher. Both halves rest on the layout of an XDG data folder: mime/packages
 * ties a glob to a MIME type, and applications holds launchers that list the types they take. A
 * lookup goes from extension to types and from types to launcher; a registration writes the same
 * chain in that order. The public fields are the input and must be set before the calls, Extension
 * with its leading dot.
 */
#include "reader/uATShell.h"

#include "platform/DesktopEntry.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/QtText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using tome::text::qs;

// The order is the priority: the user's own folder comes first, so its launchers win over the
// system's. A folder named twice is kept once and not scanned again.
std::vector<QString> DataFolders(const std::string& dataHome)
{
    std::vector<QString> folders{qs(dataHome)};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // An unset variable and an empty one both take the XDG default.
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
        if (std::find(folders.begin(), folders.end(), dir) == folders.end())
            folders.push_back(dir);
    return folders;
}

// The types that a mime package of a data folder gives the extension.
void TypesFromPackages(const QString& dataFolder, const QString& glob, std::set<std::string>& types)
{
    QDir packages(dataFolder + QStringLiteral("/mime/packages"));
    for (const QString& name : packages.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        QFile file(packages.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QString type;
        // Malformed XML also ends this loop, so the types read before the error still count.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            // A glob is a child of its mime-type element, so the last type seen is the one it
            // belongs to.
            if (xml.name() == QLatin1String("mime-type"))
                type = xml.attributes().value(QLatin1String("type")).toString();
            else if (xml.name() == QLatin1String("glob") && !type.isEmpty()
                     && xml.attributes().value(QLatin1String("pattern")).toString().compare(glob, Qt::CaseInsensitive) == 0)
                types.insert(type.toStdString());
        }
    }
}

} // namespace

TATShell::TATShell(std::string dataHome) : m_dataHome(std::move(dataHome)) {}

std::string TATShell::GetAssociatedProgram() const
{
    if (Extension.empty())
        return {};
    const QString glob = QStringLiteral("*") + qs(Extension);
    std::set<std::string> types;
    // Only the name is matched, so no such file has to exist: ".nxh" is asked about as "x.nxh".
    // The default type is what Qt answers for an unknown extension and would match unrelated
    // launchers.
    const QMimeType known = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + qs(Extension), QMimeDatabase::MatchExtension);
    if (known.isValid() && !known.isDefault())
        types.insert(known.name().toStdString());
    const std::vector<QString> folders = DataFolders(m_dataHome);
    // Reading the packages directly also finds a type that the MIME database does not know yet,
    // such as one registered where update-mime-database is not installed.
    for (const QString& folder : folders)
        TypesFromPackages(folder, glob, types);
    if (types.empty())
        return {};
    for (const QString& folder : folders) {
        QDirIterator it(folder + QStringLiteral("/applications"), {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const auto entry = platform::readDesktopEntry(path.toStdString());
            if (!entry)
                continue;
            for (const std::string& type : entry->mimeTypes)
                if (types.count(type))
                    return it.fileName().toStdString();
        }
    }
    return {};
}

// The file names come from KeyName, so registering again under the same key replaces both files:
// "abc" gives abc-books.xml and abc-books.desktop.
bool TATShell::RegisterExtension() const
{
    const QString home = qs(m_dataHome);
    if (home.isEmpty() || Extension.empty())
        return false;
    // The type.
    const QString packages = home + QStringLiteral("/mime/packages");
    QDir().mkpath(packages);
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("mime-info"));
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    w.writeStartElement(QStringLiteral("mime-type"));
    w.writeAttribute(QStringLiteral("type"), qs(MimeType));
    w.writeTextElement(QStringLiteral("comment"), qs(TypeName));
    // An empty element closes by itself once its attribute is written, so the two end calls below
    // close mime-type and mime-info.
    w.writeEmptyElement(QStringLiteral("glob"));
    w.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*") + qs(Extension));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    QSaveFile package(packages + QStringLiteral("/") + qs(KeyName) + QStringLiteral("-books.xml"));
    if (!package.open(QIODevice::WriteOnly))
        return false;
    package.write(xml.toUtf8());
    // A failed write makes commit fail too, and a package from an earlier registration then stays
    // as it was.
    if (!package.commit())
        return false;
    // The program that opens it, kept out of the menus.
    const QString applications = home + QStringLiteral("/applications");
    QDir().mkpath(applications);
    platform::DesktopEntry entry;
    entry.name = TypeName;
    entry.exec = {PathToApp};
    entry.fieldCode = "%f";
    entry.mimeTypes = {MimeType};
    entry.noDisplay = true;
    const std::string launcher = (applications + QStringLiteral("/") + qs(KeyName) + QStringLiteral("-books.desktop")).toStdString();
    if (!platform::writeDesktopEntry(launcher, entry))
        return false;
    // The desktop's caches, when its tools are there.
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // Both files are already written here, so a missing tool does not change the result. The first
    // tool takes the mime folder, the second the applications folder.
    if (!mimeTool.isEmpty())
        platform::startProgram(mimeTool.toStdString(), {(home + QStringLiteral("/mime")).toStdString()});
    const QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktopTool.isEmpty())
        platform::startProgram(desktopTool.toStdString(), {applications.toStdString()});
    return true;
}
