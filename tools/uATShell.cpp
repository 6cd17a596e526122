/*
 * Ties a file extension to a program on a freedesktop desktop and reads such a tie back.
 * Registering writes a MIME package that maps the extension to a type, a launcher that accepts the
 * type, and a default line in mimeapps.list. Reading follows the same chain from extension to
 * types to launcher and fills the object's fields. Launcher and package share KeyName as their
 * base name. SetExtension reloads the fields, so callers set the extension first and fill the
 * fields before RegisterExtension. The fields can also be kept in a fixed-size file or under a
 * settings key.
 */
#include "tools/uATShell.h"

#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "platform/DesktopEntry.h"
#include "platform/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

using tome::text::qs;
using tome::text::ss;

namespace {

// The programs of this suite: registering one of them needs no question.
const char* const kShellSuitePrograms[] = {"tomescribe", "tomeviewer", "tomesfx"};
const char* const kShellDefaults = "Default Applications";

// An empty or relative variable is ignored, as the XDG rules ask; with XDG_DATA_HOME unset,
// "/.local/share" is appended to the home path.
std::string ShellEnvFolder(const char* variable, const char* fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return ss(value);
    return ss(QDir::homePath()) + fallbackBelowHome;
}

// The groups of a desktop entry file: group -> key -> raw value (escapes
// of string values undone).
using TShellGroups = std::map<std::string, std::map<std::string, std::string>>;

// Takes a backslash together with the character after it, so two backslashes followed by n give
// one backslash and an n, not a line break. An unknown escape loses its backslash; a lone one at
// the end is kept.
std::string ShellUnescape(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The counterpart of ShellUnescape. Without it a line break in a name would start a new line, and
// so a new key, in the launcher.
std::string ShellEscape(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

// A file that cannot be opened gives an empty map. Key lines before the first group header are
// skipped, a repeated group is merged, and the last of repeated keys wins.
TShellGroups ShellReadGroups(const QString& file)
{
    TShellGroups groups;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return groups;
    std::string group;
    for (const QByteArray& raw : in.readAll().split('\n')) {
        const std::string line = raw.trimmed().toStdString();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            groups[group];
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || group.empty())
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t from = eq + 1;
        while (from < line.size() && line[from] == ' ')
            ++from;
        groups[group][key] = ShellUnescape(line.substr(from));
    }
    return groups;
}

// Empty parts are skipped, so a closing semicolon adds nothing: "a;b;" gives a and b.
std::vector<std::string> ShellSplitList(const std::string& value)
{
    std::vector<std::string> items;
    for (const QString& item : qs(value).split(';', Qt::SkipEmptyParts))
        items.push_back(ss(item));
    return items;
}

// The user's folder comes first because the searches take the first match, which lets a user's
// launcher hide a system one of the same name.
std::vector<QString> ShellDataFolders(const std::string& dataHome)
{
    std::vector<QString> folders{qs(dataHome)};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
        if (std::find(folders.begin(), folders.end(), dir) == folders.end())
            folders.push_back(dir);
    return folders;
}

// The types that the mime packages of a data folder give a glob.
void ShellTypesFromPackages(const QString& dataFolder, const QString& glob, std::vector<std::string>& types)
{
    QDir packages(dataFolder + QStringLiteral("/mime/packages"));
    for (const QString& name : packages.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QFile file(packages.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QString type;
        // atEnd is also true after a parse error, so a broken package ends the loop and keeps the
        // types found before it.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            // A glob belongs to the mime-type element opened last, so the type is remembered until
            // the next one.
            if (xml.name() == QLatin1String("mime-type"))
                type = xml.attributes().value(QLatin1String("type")).toString();
            else if (xml.name() == QLatin1String("glob") && !type.isEmpty()
                     && xml.attributes().value(QLatin1String("pattern")).toString().compare(glob, Qt::CaseInsensitive)
                         == 0
                     && std::find(types.begin(), types.end(), ss(type)) == types.end())
                types.push_back(ss(type));
        }
    }
}

// The file of a launcher in the data folders' applications folders.
QString ShellLauncherPath(const std::vector<QString>& folders, const std::string& launcher)
{
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/applications/") + qs(launcher);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// The Exec value of an action split at its field code: the arguments
// before and after it.
void ShellSplitExec(const std::string& value, std::vector<std::string>& before, std::vector<std::string>& after)
{
    // Example: "/usr/bin/p -a %f -b" puts the program and -a before, and -b after; 3 is the length
    // of " %f". Without that field code the whole value counts as before.
    const size_t at = value.find(" %f");
    if (at == std::string::npos) {
        before = platform::parseDesktopExecValue(value);
        after.clear();
        return;
    }
    before = platform::parseDesktopExecValue(value.substr(0, at));
    after = platform::parseDesktopExecValue(value.substr(at + 3));
}

std::string ShellJoin(const std::vector<std::string>& items, size_t from)
{
    std::string out;
    for (size_t i = from; i < items.size(); ++i)
        out += (out.empty() ? "" : " ") + items[i];
    return out;
}

// A launcher action id: letters, digits and '-'.
std::string ShellActionId(const std::string& verb)
{
    // Other characters are dropped, so "Ver 1" gives Ver1; a verb without an allowed character
    // gives an empty id, which WriteLayout skips.
    std::string id;
    for (const char c : verb)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            id += c;
    return id;
}

// KeyName becomes part of paths that are written and removed. Refusing '/' and the two dot names
// keeps those paths in their own folders.
bool ShellPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.';
    });
}

// The user's mimeapps.list with the default of a type set (launcher not
// empty) or taken away; a file left with nothing is removed.
void ShellSetDefault(const std::string& configHome, const std::string& type, const std::string& launcher,
                     const std::string& onlyIf)
{
    const QString path = qs(configHome) + QStringLiteral("/mimeapps.list");
    std::vector<std::string> lines;
    {
        QFile in(path);
        if (in.open(QIODevice::ReadOnly))
            for (const QByteArray& raw : in.readAll().split('\n'))
                lines.push_back(raw.toStdString());
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
    }
    const std::string head = std::string("[") + kShellDefaults + "]";
    bool inDefaults = false, done = false;
    // Index of the group header in `out`; the start value lines.size() means that the header was
    // not met.
    size_t defaultsAt = lines.size();
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '[') {
            // The group ends here without the type, so its line is added before the next header;
            // later it would fall into another group.
            if (inDefaults && !done && !launcher.empty()) {
                out.push_back(type + "=" + launcher);
                done = true;
            }
            inDefaults = line == head;
            if (inDefaults)
                defaultsAt = out.size();
        } else if (inDefaults && line.rfind(type + "=", 0) == 0) {
            const std::string current = line.substr(type.size() + 1);
            // When removing, a line that names another launcher is the user's choice and stays.
            // The value may end with a semicolon, so both forms are compared.
            if (!onlyIf.empty() && current != onlyIf && current != onlyIf + ";") {
                out.push_back(line);
                continue;
            }
            if (!launcher.empty() && !done)
                out.push_back(type + "=" + launcher);
            done = true;
            continue;
        }
        out.push_back(line);
    }
    // Reached when the group is the last one or is missing; only a missing group needs its header
    // first.
    if (!done && !launcher.empty()) {
        if (defaultsAt == lines.size() && !inDefaults) {
            out.push_back(head);
        }
        out.push_back(type + "=" + launcher);
    }
    // nothing but empty groups: the file goes
    const bool empty = std::all_of(out.begin(), out.end(),
                                   [](const std::string& l) { return l.empty() || l[0] == '[' || l[0] == '#'; });
    // Comment lines do not keep the file either. Returning here also avoids making the config
    // folder when there is nothing to write.
    if (empty) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(qs(configHome));
    // The old list is replaced only on commit, so a failed write leaves the user's defaults as
    // they were.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const std::string& line : out)
        file.write((line + "\n").c_str());
    file.commit();
}

// A string takes a 256-byte slot: one length byte, then up to 255 bytes; longer text is cut. "abc"
// at 512 puts 3 at 512 and the letters at 513 to 515. The record must already have its full size,
// and replacing n bytes by n bytes keeps the later offsets in place.
void ShellPutString(std::string& record, size_t at, const std::string& value)
{
    const size_t n = std::min<size_t>(value.size(), 255);
    record[at] = static_cast<char>(n);
    record.replace(at + 1, n, value.substr(0, n));
}

std::string ShellGetString(const std::string& record, size_t at)
{
    // Without the unsigned cast a length of 128 or more could turn negative and then into a huge
    // count.
    const size_t n = static_cast<unsigned char>(record[at]);
    return record.substr(at + 1, n);
}

} // namespace

// Only text closed by a comma is a piece: "a,b," gives a and b, while "a,b" gives only a.
// ReadRegistration therefore ends each command with a comma.
std::vector<std::string> SplitByComma(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return pieces;
}

TATShell::TATShell(std::string dataHome, std::string configHome)
    : m_dataHome(dataHome.empty() ? ShellEnvFolder("XDG_DATA_HOME", "/.local/share") : std::move(dataHome)),
      m_configHome(configHome.empty() ? ShellEnvFolder("XDG_CONFIG_HOME", "/.config") : std::move(configHome))
{
}

// Lower-cases the extension and adds a dot when it has none: "TXT" becomes ".txt". An empty one
// becomes ".", which RegisterExtension refuses. Running it again changes nothing, so several
// methods simply start with it.
void TATShell::Normalise()
{
    std::string ext = tome::text::asciiLower(m_extension);
    if (ext.find('.') == std::string::npos)
        ext = "." + ext;
    m_extension = ext;
}

// Loads what is registered for the new extension, which replaces KeyName, TypeName and the other
// loaded fields, or empties them when nothing is found.
void TATShell::SetExtension(const std::string& extension)
{
    m_extension = extension;
    ReadRegistration();
}

std::string TATShell::OwnProgramName() const
{
    if (!OwnName.empty())
        return OwnName;
    return ss(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// A set MimeType wins. Otherwise the type is built from the extension, which must already be
// normalised: ".abc" gives application/x-abc, and a bare dot application/x-unknown.
std::string TATShell::TypeOfExtension() const
{
    if (!MimeType.empty())
        return MimeType;
    if (m_extension == ".nxh")
        return "application/x-nxh-ebook";
    return "application/x-" + (m_extension.size() > 1 ? m_extension.substr(1) : std::string("unknown"));
}

// Follows the current KeyName, so after a change of KeyName it points at another file and the
// earlier one stays behind.
std::string TATShell::LauncherFile() const { return m_dataHome + "/applications/" + KeyName + ".desktop"; }

std::string TATShell::PackageFile() const { return m_dataHome + "/mime/packages/" + KeyName + ".xml"; }

// Leaves the extension, MimeType, OwnName and ParamPos alone, so they outlive a reload.
void TATShell::Clear()
{
    KeyName.clear();
    IconPath.clear();
    PathToApp.clear();
    TypeName.clear();
    ShellCommands.clear();
    QuickView = false;
    ShowInNew = false;
}

// The launcher that opens the extension's files: the user's default for
// one of its types, else the first launcher that lists one.
std::string TATShell::FindLauncher(std::string* foundType)
{
    const QString glob = QStringLiteral("*") + qs(m_extension);
    const std::vector<QString> folders = ShellDataFolders(m_dataHome);
    std::vector<std::string> types;
    // The packages are read directly, so a type just written counts even before the MIME database
    // is rebuilt. These types also come first in the searches below.
    for (const QString& folder : folders)
        ShellTypesFromPackages(folder, glob, types);
    // Matches by name only, so no such file has to exist. Qt's default type means no match and is
    // left out.
    const QMimeType known =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + qs(m_extension), QMimeDatabase::MatchExtension);
    if (known.isValid() && !known.isDefault() && std::find(types.begin(), types.end(), ss(known.name())) == types.end())
        types.push_back(ss(known.name()));
    if (types.empty())
        return {};
    // the user's choice
    std::vector<QString> lists{qs(m_configHome) + QStringLiteral("/mimeapps.list"),
                               qs(m_dataHome) + QStringLiteral("/applications/mimeapps.list")};
    for (const QString& list : lists) {
        const TShellGroups groups = ShellReadGroups(list);
        const auto defaults = groups.find(kShellDefaults);
        if (defaults == groups.end())
            continue;
        for (const std::string& type : types) {
            const auto entry = defaults->second.find(type);
            if (entry == defaults->second.end())
                continue;
            // A default whose launcher file is gone is passed over and the next candidate is
            // tried.
            for (const std::string& launcher : ShellSplitList(entry->second))
                if (!ShellLauncherPath(folders, launcher).isEmpty()) {
                    if (foundType)
                        *foundType = type;
                    return launcher;
                }
        }
    }
    // With no usable default, the first launcher that lists one of the types is taken, by folder
    // and then by name.
    for (const QString& folder : folders) {
        QDir applications(folder + QStringLiteral("/applications"));
        for (const QString& name : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const TShellGroups groups = ShellReadGroups(applications.filePath(name));
            const auto main = groups.find("Desktop Entry");
            if (main == groups.end() || !main->second.count("MimeType"))
                continue;
            for (const std::string& type : ShellSplitList(main->second.at("MimeType")))
                if (std::find(types.begin(), types.end(), type) != types.end()) {
                    if (foundType)
                        *foundType = type;
                    return ss(name);
                }
        }
    }
    return {};
}

bool TATShell::ReadRegistration()
{
    Normalise();
    const std::string launcher = FindLauncher(nullptr);
    // The empty name is tested first, since ShellLauncherPath would then find the applications
    // folder itself.
    const QString path = launcher.empty() ? QString() : ShellLauncherPath(ShellDataFolders(m_dataHome), launcher);
    if (path.isEmpty()) {
        Clear();
        return false;
    }
    const TShellGroups groups = ShellReadGroups(path);
    const auto main = groups.find("Desktop Entry");
    Clear();
    KeyName = launcher.substr(0, launcher.size() - std::string(".desktop").size());
    // A launcher without its main group still counts as registered, but only KeyName is filled.
    if (main == groups.end())
        return true;
    auto value = [&main](const char* key) {
        const auto it = main->second.find(key);
        return it == main->second.end() ? std::string() : it->second;
    };
    TypeName = value("Name");
    IconPath = value("Icon");
    const std::vector<std::string> exec = platform::parseDesktopExecValue(value("Exec"));
    PathToApp = exec.empty() ? std::string() : exec.front();
    ShowInNew = value("X-Tome-ShowInNew") == "true";
    QuickView = value("X-Tome-QuickView") == "true";
    for (const std::string& id : ShellSplitList(value("Actions"))) {
        const auto action = groups.find("Desktop Action " + id);
        if (action == groups.end())
            continue;
        const auto name = action->second.find("Name");
        const auto command = action->second.find("Exec");
        if (name == action->second.end() || command == action->second.end())
            continue;
        std::vector<std::string> before, after;
        ShellSplitExec(command->second, before, after);
        // parameters before the file keep a blank after them
        std::string parameters = ShellJoin(before, 1);
        parameters += " " + ShellJoin(after, 0);
        // Leading blanks go: "p -a %f" leaves "-a ", "p %f -b" leaves "-b" and "p %f" leaves
        // nothing. The finished entry reads, for example, "Ver|-b,", the form that WriteLayout
        // splits again.
        parameters.erase(0, parameters.find_first_not_of(' ') == std::string::npos ? parameters.size()
                                                                                   : parameters.find_first_not_of(' '));
        ShellCommands += name->second + "|" + parameters + ",";
    }
    return true;
}

// Writes the package, then the launcher, then the default, so that the default names a launcher
// that already exists. A failing step returns at once and leaves the earlier files in place. The
// extension must be normalised by the caller, as the type and the glob pattern are built from it.
bool TATShell::WriteLayout()
{
    const QFileInfo program(qs(PathToApp));
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable()) {
        ShowError("Error: Program not found: " + PathToApp);
        return false;
    }
    const std::string base = ss(program.fileName());
    const bool ours = std::any_of(std::begin(kShellSuitePrograms), std::end(kShellSuitePrograms),
                                  [&base](const char* name) { return base == name; });
    if (!ours && AskYesNo("¿Abrir los archivos " + m_extension + " con " + PathToApp + "?") != idYes)
        return false;
    if (!ShellPlainFileName(KeyName))
        return false;
    const std::string type = TypeOfExtension();

    // The type.
    const QString packages = qs(m_dataHome) + QStringLiteral("/mime/packages");
    QDir().mkpath(packages);
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("mime-info"));
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    w.writeStartElement(QStringLiteral("mime-type"));
    w.writeAttribute(QStringLiteral("type"), qs(type));
    w.writeTextElement(QStringLiteral("comment"), qs(TypeName));
    // An empty element closes itself, so the two end calls below belong to mime-type and
    // mime-info.
    w.writeEmptyElement(QStringLiteral("glob"));
    w.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*") + qs(m_extension));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    QSaveFile package(qs(PackageFile()));
    if (!package.open(QIODevice::WriteOnly))
        return false;
    package.write(xml.toUtf8());
    if (!package.commit())
        return false;

    // The launcher, kept out of the menus, with the extra verbs as actions.
    QDir().mkpath(qs(m_dataHome) + QStringLiteral("/applications"));
    platform::DesktopEntry entry;
    entry.name = TypeName;
    entry.exec = {PathToApp};
    entry.fieldCode = "%f";
    entry.mimeTypes = {type};
    entry.noDisplay = true;
    if (!platform::writeDesktopEntry(LauncherFile(), entry))
        return false;
    std::string extra;
    if (!IconPath.empty())
        extra += "Icon=" + ShellEscape(IconPath) + "\n";
    // The X- prefix marks private keys that other desktop software ignores; ReadRegistration
    // compares them with "true".
    if (ShowInNew)
        extra += "X-Tome-ShowInNew=true\n";
    if (QuickView)
        extra += "X-Tome-QuickView=true\n";
    std::string actions, groups;
    std::set<std::string> ids;
    for (const std::string& piece : SplitByComma(ShellCommands)) {
        const size_t bar = piece.find('|');
        const std::string verb = piece.substr(0, bar);
        const std::string id = ShellActionId(verb);
        // Two verbs that shrink to the same id, such as "Ver 1" and "Ver1", would give two groups
        // of one name; the first is kept.
        if (id.empty() || !ids.insert(id).second)
            continue;
        std::vector<std::string> parameters;
        // Parameters are split at blanks, so a single parameter cannot hold one.
        if (bar != std::string::npos)
            for (const QString& p : qs(piece.substr(bar + 1)).split(' ', Qt::SkipEmptyParts))
                parameters.push_back(ss(p));
        std::string exec;
        if (parameters.empty())
            exec = platform::desktopExecValue({PathToApp}) + " %f";
        else if (ParamPos == ppBefore) {
            // For the program /usr/bin/p and the piece "Ver|-x", ppBefore leads to "/usr/bin/p -x
            // %f" and the other branch to "/usr/bin/p %f -x". The field code is added outside
            // desktopExecValue because it must not be quoted.
            std::vector<std::string> argv{PathToApp};
            argv.insert(argv.end(), parameters.begin(), parameters.end());
            exec = platform::desktopExecValue(argv) + " %f";
        } else {
            exec = platform::desktopExecValue({PathToApp}) + " %f " + platform::desktopExecValue(parameters);
        }
        actions += id + ";";
        // Exec is built as a command first and then escaped as a string value; ShellReadGroups
        // undoes the second step before ShellSplitExec parses the first.
        groups += "\n[Desktop Action " + id + "]\nName=" + ShellEscape(verb) + "\nExec=" + ShellEscape(exec) + "\n";
    }
    if (!actions.empty())
        extra += "Actions=" + actions + "\n";
    // The extra keys go before the action groups because they must land in the main group, with
    // which the file is taken to end; after an action header they would belong to that action.
    if (!extra.empty() || !groups.empty()) {
        QFile launcher(qs(LauncherFile()));
        if (!launcher.open(QIODevice::Append))
            return false;
        launcher.write((extra + groups).c_str());
    }
    // This user's default for the type.
    ShellSetDefault(m_configHome, type, KeyName + ".desktop", {});
    return true;
}

// Refuses an empty key name, icon, type name or extension and an unusable program, without a
// message. The desktop's caches are rebuilt only once the files are written.
bool TATShell::RegisterExtension()
{
    Normalise();
    if (KeyName.empty() || m_extension == "." || IconPath.empty() || TypeName.empty())
        return false;
    const QFileInfo program(qs(PathToApp));
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable())
        return false;
    if (!WriteLayout())
        return false;
    NotifyDesktop();
    return true;
}

// Acts only on a launcher whose KeyName starts with this program's own name: for tomeviewer,
// "tomeviewer-x" is handled and "other" is left alone. The default is then dropped if it still
// names this launcher, but the files go only when deleteType is set. KeyName must still hold the
// registered name.
void TATShell::UnregisterExtension(bool deleteType, bool notify)
{
    Normalise();
    const std::string own = OwnProgramName();
    const bool ours = !own.empty() && ShellPlainFileName(KeyName) && KeyName.rfind(own, 0) == 0;
    if (ours) {
        const std::string type = TypeOfExtension();
        ShellSetDefault(m_configHome, type, {}, KeyName + ".desktop");
        if (deleteType) {
            QFile::remove(qs(LauncherFile()));
            QFile::remove(qs(PackageFile()));
        }
    }
    if (notify)
        NotifyDesktop();
}

std::string TATShell::GetAssociatedProgram()
{
    const std::vector<std::string> exec = GetAssociatedCommand();
    return exec.empty() ? std::string() : exec.front();
}

// Looks the launcher up afresh and leaves the loaded fields as they are, apart from normalising
// the extension.
std::vector<std::string> TATShell::GetAssociatedCommand()
{
    Normalise();
    const std::string launcher = FindLauncher(nullptr);
    if (launcher.empty())
        return {};
    const TShellGroups groups = ShellReadGroups(ShellLauncherPath(ShellDataFolders(m_dataHome), launcher));
    const auto main = groups.find("Desktop Entry");
    if (main == groups.end() || !main->second.count("Exec"))
        return {};
    return platform::parseDesktopExecValue(main->second.at("Exec"));
}

// The tools rebuild the caches made from the written files. Each one is waited for, so the calling
// thread blocks until it ends; a missing tool or folder is skipped.
void TATShell::NotifyDesktop() const
{
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mimeTool.isEmpty() && QFileInfo::exists(qs(m_dataHome) + QStringLiteral("/mime/packages")))
        QProcess::execute(mimeTool, {qs(m_dataHome) + QStringLiteral("/mime")});
    const QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktopTool.isEmpty() && QFileInfo::exists(qs(m_dataHome) + QStringLiteral("/applications")))
        QProcess::execute(desktopTool, {qs(m_dataHome) + QStringLiteral("/applications")});
}

// --- the settings file

bool TATShell::SaveToFile(const std::string& fileName)
{
    // The layout is fixed: strings at 0, 256, 512, 768, 1025 and 1281, each in a 256-byte slot,
    // and single bytes at 1024, 1537 and 1538. The byte at 1024 is why the next slot starts at
    // 1025. LoadFromFile uses the same offsets, so both must change together, and kFileSize must
    // be above 1538.
    std::string record(kFileSize, '\0');
    ShellPutString(record, 0, KeyName);
    ShellPutString(record, 256, m_extension);
    ShellPutString(record, 512, IconPath);
    ShellPutString(record, 768, TypeName);
    record[1024] = ShowInNew ? 1 : 0;
    ShellPutString(record, 1025, PathToApp);
    ShellPutString(record, 1281, ShellCommands);
    record[1537] = static_cast<char>(ParamPos);
    record[1538] = QuickView ? 1 : 0;
    QSaveFile file(qs(fileName));
    // The order matters: commit is reached only after a full write, so a failure keeps an older
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(record.data(), kFileSize) != kFileSize || !file.commit()) {
        ShowError("Could not open " + fileName);
        return false;
    }
    return true;
}

bool TATShell::LoadFromFile(const std::string& fileName)
{
    QFile file(qs(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError("Could not open " + fileName);
        return false;
    }
    std::string record = file.read(kFileSize).toStdString();
    // A short file is filled with zeros, so its missing strings read as empty and its missing
    // flags as false.
    record.resize(kFileSize, '\0');
    KeyName = ShellGetString(record, 0);
    m_extension = ShellGetString(record, 256);
    IconPath = ShellGetString(record, 512);
    TypeName = ShellGetString(record, 768);
    ShowInNew = record[1024] != 0;
    PathToApp = ShellGetString(record, 1025);
    ShellCommands = ShellGetString(record, 1281);
    // A byte other than 1 becomes ppBefore, so an unexpected value does not reach the enum.
    ParamPos = record[1537] == 1 ? ppAfter : ppBefore;
    QuickView = record[1538] != 0;
    return ReadRegistration();
}

// --- copies in the settings store

bool TATShell::SaveToKey(const std::string& key)
{
    Normalise();
    // Stores what is registered now, not what the caller has put in the fields, since this reloads
    // them; ParamPos is kept from the object.
    if (!ReadRegistration())
        return false;
    std::string section = key;
    // For .txt, the keys "Shell" and "Shell\" both lead to the section "Shell\.txt", one per
    // extension.
    if (section.empty() || section.back() != '\\')
        section += '\\';
    section += m_extension;
    WriteSetting(section, "Extension", m_extension);
    WriteSetting(section, "KeyName", KeyName);
    WriteSetting(section, "TypeName", TypeName);
    WriteSetting(section, "IconPath", IconPath);
    WriteSetting(section, "PathToApp", PathToApp);
    WriteSetting(section, "ShellCommands", ShellCommands);
    WriteSettingByte(section, "ShowInNew", ShowInNew ? 1 : 0);
    WriteSettingByte(section, "QuickView", QuickView ? 1 : 0);
    WriteSettingByte(section, "ParamPos", static_cast<uint8_t>(ParamPos));
    return ReadSetting(section, "Extension") == m_extension;
}

bool TATShell::RestoreFromKey(const std::string& key)
{
    Normalise();
    std::string section = key;
    if (section.empty() || section.back() != '\\')
        section += '\\';
    section += m_extension;
    // The stored extension marks a saved copy; without it the other fields are left untouched.
    if (ReadSetting(section, "Extension") != m_extension)
        return false;
    KeyName = ReadSetting(section, "KeyName");
    TypeName = ReadSetting(section, "TypeName");
    IconPath = ReadSetting(section, "IconPath");
    PathToApp = ReadSetting(section, "PathToApp");
    ShellCommands = ReadSetting(section, "ShellCommands");
    ShowInNew = ReadSetting(section, "ShowInNew") == "1";
    QuickView = ReadSetting(section, "QuickView") == "1";
    ParamPos = ReadSetting(section, "ParamPos") == "1" ? ppAfter : ppBefore;
    // The fields must be set by now, as RegisterExtension writes from them. The answer comes from
    // reading the registration back.
    RegisterExtension();
    return ReadRegistration();
}
