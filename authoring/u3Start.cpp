/*
 * Turns the command line into startup flags, sets title and version, and installs or removes the
 * program's desktop entries, file types and registry values. StartupPreflight fills the globals
 * that the accessors return, then runs DoInit and, for a removal, DoDeinst. Installation lists the
 * menu and file type files it writes in a setting, and removal looks there for what to delete. A
 * removal may leave a command in g_afterExit, which RunAfterExit starts when the program ends, so
 * RunAfterExit has to come last.
 */
#include "authoring/u3Start.h"

#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uPathRecords.h"
#include "foundation/uMsgDir.h"
#include "platform/DesktopEntry.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/QtText.h"
#include "tools/uATShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>

const char* const kFeedbackWebPage = "https://www.tomescribe.example/comentarios.htm";

namespace {

TStartupFlags g_flags;
std::string g_programTitle;
std::string g_versionText;
uint32_t g_packedVersion = 0;
// When not empty, this replaces the real path in ProgramPath, and so also changes every name
// derived from it: menu entries, file types and the folder to remove.
std::string g_programPathForTests;
// Empty params mean that nothing is to be started; only a prepared removal in DoDeinst fills them.
TAfterExitCommand g_afterExit;
// Held without ownership: nothing here deletes it, so the object has to live until the last
// ShowSplashOrTips call or be replaced by null.
TStartScreens* g_startScreens = nullptr;

const char* const kTitle = "Tomescribe BRIO!";
const char* const kWindowsKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
// Where the installation records what it wrote for the desktop.
const char* const kInstallSection = "install";
const char* const kInstallValue = "files";
// The folders an installation recorded as its own ("1") and those whose
// removal a removal run prepared ("remove"): only such a folder is removed.
// Each is kept by the folder's exact path.
const char* const kInstalledFoldersSection = "InstalledFolders";

using tome::text::asciiUpper;

using tome::text::asciiLower;

using tome::text::qs;

std::string ExeName()
{
    const std::string path = ProgramPath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only, so "a.b.c" becomes "a.b". A name whose only dot is its first
// character stays whole, which keeps the result from being empty.
std::string WithoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The applications menu folder, ending with '/'.
std::string AppsFolder()
{
    std::string apps = GetProgramsFolder();
    while (!apps.empty() && apps.back() == '/')
        apps.pop_back();
    // Reached for a folder of "/" as well as for none, since the loop strips every slash. The
    // exception ends the installation or removal step that asked, and DoInit or DoDeinst reports
    // it.
    if (apps.empty())
        throw EFCreateError("No applications menu folder");
    return apps + "/";
}

// The XDG data folder, parent of the applications menu folder.
std::string DataHome()
{
    std::string apps = GetProgramsFolder();
    while (!apps.empty() && apps.back() == '/')
        apps.pop_back();
    // With "/home/u/.local/share/applications" this gives "/home/u/.local/share". Without any
    // slash the result is empty.
    const auto slash = apps.rfind('/');
    return slash == std::string::npos ? std::string() : apps.substr(0, slash);
}

// Entries are joined by a newline, the mark at which InstalledFiles splits them, so a path in the
// list must not contain one.
void SaveInstalledFiles(const std::vector<std::string>& files)
{
    std::string joined;
    for (const std::string& f : files) {
        if (!joined.empty())
            joined += '\n';
        joined += f;
    }
    WriteSetting(kInstallSection, kInstallValue, joined);
}

// Reads the whole list, adds the file if it is not there yet and writes the list back; installing
// twice therefore leaves one entry for each file.
void RecordInstalledFile(const std::string& file)
{
    std::vector<std::string> files = InstalledFiles();
    if (std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
    SaveInstalledFiles(files);
}

// Removes the recorded files that pass the filter and forgets them.
template <typename Filter>
void RemoveInstalledFiles(Filter filter)
{
    // A file that passes the filter leaves the list even when it is already gone from the disk;
    // the others are written back in their old order.
    std::vector<std::string> kept;
    for (const std::string& f : InstalledFiles()) {
        if (filter(f))
            QFile::remove(qs(f));
        else
            kept.push_back(f);
    }
    SaveInstalledFiles(kept);
}

// A menu entry of the program's group; false when it cannot be written.
bool AddMenuItem(const std::string& fileName, const std::string& name, const std::vector<std::string>& exec)
{
    const std::string folder = AppsFolder() + "Brightmoor/";
    if (!platform::makeFolderPath(folder))
        return false;
    platform::DesktopEntry entry;
    entry.name = name;
    entry.exec = exec;
    const std::string file = folder + fileName;
    if (!platform::writeDesktopEntry(file, entry))
        return false;
    // Recorded only once the entry is on disk, so the list never names a menu item whose writing
    // failed.
    RecordInstalledFile(file);
    return true;
}

// The file names of a file type's registration: its shared-mime-info
// package and the launcher that opens files of that type.
std::string MimePackageFile(const std::string& extension)
{
    // The extension has to start with a dot, which substr drops: ".nxh" for a program "brio" ends
    // in "mime/packages/brio-nxh.xml". This has to match the path that RegisterExtension records
    // from shell.PackageFile(), or UnregisterExtension finds nothing to remove.
    return DataHome() + "/mime/packages/" + WithoutExtension(ExeName()) + "-" + extension.substr(1) + ".xml";
}

// Lies directly in the applications folder, not in the "Brightmoor/" group, and has to match the
// recorded shell.LauncherFile() in the same way.
std::string TypeLauncherFile(const std::string& extension)
{
    return AppsFolder() + WithoutExtension(ExeName()) + "-" + extension.substr(1) + ".desktop";
}

// Registration and removal both take the type name from here, so the two agree on it; a change
// would leave types registered under the old name behind.
std::string MimeTypeName(const std::string& extension)
{
    return "application/x-" + WithoutExtension(ExeName()) + "-" + extension.substr(1);
}

// Takes a file type's registration away: only the files that an
// installation recorded for it, and this user's default when it names
// them.
void UnregisterExtension(const std::string& extension)
{
    const std::string package = MimePackageFile(extension);
    const std::string launcher = TypeLauncherFile(extension);
    // Both paths are worked out before this call, and a file with one of these names that is not
    // in the recorded list is left alone.
    RemoveInstalledFiles([&](const std::string& f) { return f == package || f == launcher; });
    TATShell shell(DataHome());
    shell.SetExtension(extension);
    shell.KeyName = WithoutExtension(ExeName()) + "-" + extension.substr(1);
    shell.OwnName = WithoutExtension(ExeName());
    shell.MimeType = MimeTypeName(extension);
    shell.UnregisterExtension(false, true);
}

// KeyName, OwnName and MimeType are built just as in UnregisterExtension and have to stay alike
// there. A failed registration throws, which ends DoInit before its later steps, and the two files
// are recorded only after success.
void RegisterExtension(const std::string& extension, const std::string& typeName)
{
    TATShell shell(DataHome());
    shell.SetExtension(extension);
    shell.KeyName = WithoutExtension(ExeName()) + "-" + extension.substr(1);
    shell.OwnName = WithoutExtension(ExeName());
    shell.MimeType = MimeTypeName(extension);
    shell.TypeName = typeName;
    shell.IconPath = ProgramPath();
    shell.PathToApp = ProgramPath();
    shell.ShellCommands.clear();
    if (!shell.RegisterExtension())
        throw EWriteError("Cannot write " + shell.LauncherFile());
    RecordInstalledFile(shell.PackageFile());
    RecordInstalledFile(shell.LauncherFile());
}

// Needs g_packedVersion, so StartupPreflight calls it after the version has been worked out.
// Without the "es_nxh" folder beside the program nothing is written.
void WriteTipsHistory()
{
    // The name is lower-cased as written; the folder keeps its case, which
    // matters on a file system that tells cases apart.
    const std::string file = ProgramFolder() + "es_nxh/" + asciiLower(WithoutExtension(ExeName())) + ".tip";
    if (!QFileInfo(qs(ProgramFolder() + "es_nxh")).isDir())
        return;
    try {
        TIniFile ini(file);
        ini.WriteString("history", "num", "1");
        ini.WriteInteger("history", "progress", static_cast<int>(g_packedVersion));
    } catch (const ETomeError&) {
        // the file is read by nothing; a folder that cannot be written is no reason to stop
    }
}

// The folder that a removal deletes: the program lives three folder
// levels below a folder named "vorta3pro"; empty otherwise.
std::string FolderToRemove(const std::string& path)
{
    // Slashes are counted from the end of the path. In "/home/u/vorta3pro/a/b/c/brio" the fourth
    // is the one after "vorta3pro" and the fifth the one before it, so the text between them,
    // slashes included, is "/vorta3pro/" and the result is "/home/u/vorta3pro/".
    int count = 0;
    std::size_t fourth = std::string::npos;
    std::size_t fifth = std::string::npos;
    for (std::size_t i = path.size(); i-- > 0;) {
        if (path[i] != '/')
            continue;
        ++count;
        if (count == 4)
            fourth = i;
        if (count == 5) {
            fifth = i;
            break;
        }
    }
    // Fewer than five slashes means the program does not lie deep enough, and the empty result
    // tells callers that there is no folder to delete.
    if (fifth == std::string::npos)
        return {};
    // Both slashes are part of the comparison, so a folder such as "myvorta3pro" does not match;
    // upper and lower case do not matter.
    if (asciiLower(path.substr(fifth, fourth - fifth + 1)) != "/vorta3pro/")
        return {};
    return path.substr(0, fourth + 1);
}

} // namespace

// Absolute paths start with '/' as well, so a second slash or an existing file makes the argument
// a path: "/DEINST" is a switch, "/tmp/a.nxh" is not, and "/book" is one only while no such file
// exists.
bool IsSwitchArgument(const std::string& arg)
{
    if (arg.empty() || arg[0] != '/')
        return false;
    if (arg.find('/', 1) != std::string::npos)
        return false;
    return !platform::pathExists(arg);
}

// Looks at the first argument only, in either case. Installation needs just the beginning, so
// "/initx" counts too, while removal needs exactly "/DEINST"; the two can therefore never be set
// together.
TStartupFlags StartupFlagsFor(const std::vector<std::string>& args)
{
    TStartupFlags flags;
    if (args.empty() || !IsSwitchArgument(args.front()))
        return flags;
    const std::string first = asciiUpper(args.front());
    flags.install = first.substr(0, 5) == "/INIT";
    flags.remove = first == "/DEINST";
    flags.installOrRemove = flags.install || flags.remove;
    return flags;
}

const TStartupFlags& StartupFlags() { return g_flags; }

const std::string& ProgramTitle() { return g_programTitle; }
void SetProgramTitle(const std::string& title) { g_programTitle = title; }
const std::string& VersionText() { return g_versionText; }
uint32_t PackedVersion() { return g_packedVersion; }

uint32_t PackVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build)
{
    return (static_cast<uint32_t>(major) << 24) + (static_cast<uint32_t>(minor) << 16)
           + (static_cast<uint32_t>(release) << 8) + build;
}

std::string ProgramPath()
{
    if (!g_programPathForTests.empty())
        return g_programPathForTests;
    return QCoreApplication::applicationFilePath().toUtf8().toStdString();
}

// The result ends with '/' in both cases, so callers append a file name directly.
std::string ProgramFolder()
{
    const std::string path = ProgramPath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SetProgramPathForTests(const std::string& path) { g_programPathForTests = path; }

const TAfterExitCommand& AfterExitCommand() { return g_afterExit; }

void SetStartScreens(TStartScreens* screens) { g_startScreens = screens; }
TStartScreens* StartScreens() { return g_startScreens; }

// Best effort: a key that does not open or an ETomeError leaves the value unwritten without a
// word, so an installation goes on without it.
void WriteWindowsRegistryValue(const std::string& subKey, const std::string& name, const std::string& value)
{
    try {
        TRegistry reg(TRegRoot::LocalMachine);
        if (!reg.OpenKey(std::string(kWindowsKey) + subKey + "\\", true))
            return;
        reg.WriteString(name, value);
    } catch (const ETomeError&) {
        // nothing is written and nothing is reported
    }
}

void DeleteWindowsRegistryKey(const std::string& subKey)
{
    try {
        TRegistry reg(TRegRoot::LocalMachine);
        reg.DeleteKey(std::string(kWindowsKey) + subKey);
    } catch (const ETomeError&) {
    }
}

// An empty result also stands for a key that could not be opened or read, so callers cannot tell
// that from an empty value.
std::string ReadWindowsRegistryValue(const std::string& subKey, const std::string& name)
{
    try {
        TRegistry reg(TRegRoot::LocalMachine);
        if (!reg.OpenKeyReadOnly(std::string(kWindowsKey) + subKey))
            return {};
        return reg.ReadString(name);
    } catch (const ETomeError&) {
        return {};
    }
}

// Empty lines are skipped, so "a\n\nb" gives two files. The last entry has no newline after it:
// the end of the text closes it, and the next start then lies past the end and stops the loop.
std::vector<std::string> InstalledFiles()
{
    std::vector<std::string> files;
    const std::string joined = ReadSetting(kInstallSection, kInstallValue);
    std::size_t from = 0;
    while (from < joined.size()) {
        std::size_t nl = joined.find('\n', from);
        if (nl == std::string::npos)
            nl = joined.size();
        if (nl > from)
            files.push_back(joined.substr(from, nl - from));
        from = nl + 1;
    }
    return files;
}

// The order counts: flags decide the title, the version has to be ready before WriteTipsHistory,
// and both come before DoInit and DoDeinst. The result is DoInit's, which is true on each of its
// paths; DoDeinst's is not used.
bool StartupPreflight(const std::vector<std::string>& args)
{
    g_flags = StartupFlagsFor(args);
    const std::string title = g_flags.install ? "Tomescribe INST" : g_flags.remove ? "Tomescribe DEINST" : kTitle;
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(qs(title));

    TVersionNumbers v;
    // A version text that cannot be parsed leaves the default numbers of TVersionNumbers in place.
    if (const auto parsed = ParseVersionText(ProgramVersionText()))
        v = *parsed;
    g_versionText = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release)
                    + "." + std::to_string(v.build);
    g_packedVersion = PackVersion(v.major, v.minor, v.release, v.build);
    g_programTitle = title;

    if (g_flags.install)
        WriteTipsHistory();

    // The free-resource measure belongs to systems older than major version
    // 5; this system is never one of them, so the check always passes.

    const bool result = DoInit();
    if (g_flags.remove)
        DoDeinst();
    // RunAfterExit sets this back to "0", so the "1" stays behind when a run ends without getting
    // there.
    WriteOption("TryRun", "1");
    return result;
}

// Does nothing without the install flag. A menu item that cannot be written only brings a warning,
// but an exception skips all later steps, among them the folder record that a removal needs. What
// was written before it stays, and the result is still true.
bool DoInit()
{
    if (!g_flags.install)
        return true;
    try {
        const std::string exe = ExeName();
        const std::string program = ProgramPath();
        const std::string title = kTitle;
        WriteOption("demoShown", "0");
        WriteOption("LastFile", "");
        WriteOption("FolderMonitor", "0");
        PauseProcessingMessages(4, 30);

        // The program's group in the applications menu and its three items.
        platform::makeFolderPath(AppsFolder() + "Brightmoor/");
        if (!AddMenuItem(exe + ".desktop", title, {program}))
            ShowWarning("Error talking with MSWindows PM.  Por favor, vuelva a instalar. (2)");
        // The argument has to be the exact switch that StartupFlagsFor compares with, as in the
        // UninstallString below.
        if (!AddMenuItem(exe + "-deinst.desktop", "Desinstalar " + title, {program, "/DEINST"}))
            ShowWarning("Error talking with MSWindows PM.  Por favor, vuelva a instalar. (3)");
        if (!AddMenuItem(exe + "-help.desktop", "Ayuda sobre " + title, {program, "/HELP"}))
            ShowWarning("Error talking with MSWindows PM.  Por favor, vuelva a instalar. (4)");
        PauseProcessingMessages(1, 0);

        // Files and defaults of an earlier installation go first; run after RegisterExtension,
        // these calls would take away the registration just made.
        UnregisterExtension(".nxh");
        UnregisterExtension(".ftpc");
        WriteWindowsRegistryValue("App Paths\\" + exe, "Path", program);
        RegisterExtension(".ftpc", "Vorta FTP configuration");
        RegisterExtension(".nxh", "Vorta NXH hypertext");
        PauseProcessingMessages(1, 0);

        WriteWindowsRegistryValue("Uninstall\\Brightmoor_" + exe, "DisplayName", "Brightmoor " + WithoutExtension(exe));
        WriteWindowsRegistryValue("Uninstall\\Brightmoor_" + exe, "UninstallString",
                                  platform::desktopExecValue({program, "/DEINST"}));

        // The folder a removal may delete, when the program lives where an
        // installation puts it.
        if (const std::string folder = FolderToRemove(program); !folder.empty())
            WritePathRecord(kInstalledFoldersSection, folder, "1");

        if (AskYesNo("¿Pongo un ícono en el pupitre (desktop)?") == idYes)
            CreateShortcut(program, "Tomescribe", ShellFolderKind::Desktop, "");
        PauseProcessingMessages(11, 30);
    } catch (const std::exception&) {
        ShowInfo("Warning in DoInit. Make sure you are installing as ADMINISTRATOR, or you may have to reinstall.");
    }
    return true;
}

// Undoes what DoInit wrote, then prepares the deletion of the program's folder or offers to do it
// at once. An answer other than yes to the first question ends it before anything is removed.
bool DoDeinst()
{
    // Cleared before the question, so that a refusal leaves RunAfterExit with nothing to start.
    g_afterExit = {};
    try {
        const std::string exe = ExeName();
        // Only the folder that an installation of this program recorded.
        const std::string candidate = FolderToRemove(ProgramPath());
        // The folder has to pass two tests: its place in the path, and a record of "1" from an
        // installation. Failing either leaves it empty, and then no folder is deleted, neither
        // here nor after exit.
        const std::string folder =
            !candidate.empty() && ReadPathRecord(kInstalledFoldersSection, candidate) == "1" ? candidate : std::string();
        if (AskYesNo("¿Está seguro que quiere desinstalar? Esta acción borrará todo Tomescribe carpeta. (" + folder + ")")
            != idYes)
            return true;

        // The menu items of the program's group.
        const std::string group = AppsFolder() + "Brightmoor/";
        // rfind with position 0 tests whether the path starts with the group folder. The type
        // launchers lie outside it and are left to UnregisterExtension below.
        RemoveInstalledFiles([&](const std::string& f) { return f.rfind(group, 0) == 0; });
        PauseProcessingMessages(21, 25);
        QDir().rmdir(qs(group)); // only when empty

        UnregisterExtension(".nxh");
        UnregisterExtension(".ftpc");
        DeleteWindowsRegistryKey("App Paths\\" + exe);
        DeleteWindowsRegistryKey("Uninstall\\Brightmoor_" + exe);

        // The removal program runs after this run ends, from a copy in a
        // folder of its own that no other user can reach.
        bool prepared = false;
        if (!folder.empty()) {
            QTemporaryDir privateDir(qs(GetTempFolder() + "tomescribe-remove-XXXXXX"));
            // The copy has to outlive this object, because RunAfterExit starts it much later; the
            // automatic removal would delete it at the end of this block.
            privateDir.setAutoRemove(false);
            const std::string copy = privateDir.path().toStdString() + "/vevazuve";
            // The original lies inside the folder to be deleted, hence the copy elsewhere. Only
            // when the copy succeeds are the record changed and the command set.
            if (privateDir.isValid() && platform::copyFileReplacing(ProgramFolder() + "vevazuve", copy)) {
                QFile::setPermissions(qs(copy), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                // The record no longer reads "1", so another DoDeinst run would not accept this
                // folder.
                WritePathRecord(kInstalledFoldersSection, folder, "remove");
                g_afterExit.program = copy;
                g_afterExit.params = folder;
                prepared = true;
            } else if (privateDir.isValid()) {
                // With automatic removal switched off, the folder left by a failed copy has to be
                // deleted here.
                privateDir.remove();
            }
        }
        // Reached when the folder did not qualify or the copy failed. Only a folder that passed
        // both tests is offered for deletion, and its record is emptied afterwards.
        if (!prepared) {
            ShowInfo("Something to remove manually!");
            if (!folder.empty() && AskYesNo("¿Puedo borrar la carpeta? " + folder + "?") == idYes) {
                DeleteFolderTree(folder);
                WritePathRecord(kInstalledFoldersSection, folder, "");
            }
        }
        PauseProcessingMessages(10, 20);
        if (AskYesNo("Nos esmeramos en mejorar el programa Tomescribe. ¿No quisieras ayudarnos con tus comentarios y "
                     "sugerencias?")
            == idYes)
            platform::openDocument(kFeedbackWebPage);
        PauseProcessingMessages(6, 20);
    } catch (const std::exception&) {
        ShowInfo("Error in DoDeinst.");
    }
    return true;
}

// Relies on g_afterExit as DoDeinst left it, so an ordinary run only resets the option. A folder
// name with blanks still arrives whole.
void RunAfterExit()
{
    WriteOption("TryRun", "0");
    // The folder goes to the removal program as one argument: no shell
    // ever reads it.
    if (!g_afterExit.params.empty())
        platform::startProgram(g_afterExit.program, {g_afterExit.params});
}

// Any argument, such as a book to open, suppresses the start screen. Only "1" brings the tips; a
// missing option shows the splash. The result is true on every path.
bool ShowSplashOrTips(const std::vector<std::string>& args)
{
    if (!args.empty())
        return true;
    if (!g_startScreens)
        return true;
    if (ReadOption("tipOfTheDay") != "1")
        g_startScreens->ShowSplash();
    else
        g_startScreens->ShowWelcomeTips();
    return true;
}
