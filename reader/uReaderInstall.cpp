#include "reader/uReaderInstall.h"

#include "tools/uATShell.h"
#include "reader/uReaderStart.h"

#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uPathRecords.h"
#include "foundation/uMsgDir.h"
#include "platform/DesktopEntry.h"
#include "platform/Folders.h"
#include "platform/QtText.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <map>

namespace {

using tome::text::qs;

std::string FolderOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string NameOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void ProcessMessages(int count, int ms, bool sleepFirst)
{
    for (int i = 0; i < count; ++i) {
        if (sleepFirst)
            QThread::msleep(static_cast<unsigned long>(ms));
        QCoreApplication::processEvents();
        if (!sleepFirst)
            QThread::msleep(static_cast<unsigned long>(ms));
    }
}

// A book file name that removal may delete: a plain ".nxh" name, no folder part.
bool IsPlainBookName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    return qs(name).endsWith(QStringLiteral(".nxh"), Qt::CaseInsensitive) && name.size() > 4;
}

// Whether this book in this folder is a counted installation.
bool IsCountedInstallation(const std::string& folder, const std::string& book)
{
    return ReadPathRecord(kInstalledBooksSection, folder + book) == "1";
}

// The counted installations of other books in the folder.
int OtherInstallationsIn(const std::string& folder, const std::string& book)
{
    int count = 0;
    for (const auto& [path, value] : ReadPathRecords(kInstalledBooksSection))
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path.find('/', folder.size()) == std::string::npos && path != folder + book && value == "1")
            ++count;
    return count;
}

// The folder of a removing copy of the program: a folder of its own in
// the temporary folder.
constexpr const char* kRemovingCopyFolder = "tomeviewer-remove-";

} // namespace

TReaderInstallPlaces DefaultInstallPlaces()
{
    TReaderInstallPlaces places;
    places.programFile = platform::programFile();
    places.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    places.tempFolder = platform::temporaryFolder();
    return places;
}

std::string UnderscoresToBlanks(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '_')
            c = ' ';
    return out;
}

std::string InstalledBookName(const std::vector<std::string>& args, const std::string& programFolder)
{
    if (args.size() >= 2 && !args[1].empty() && args[1].compare(0, 6, "/SELF=") != 0)
        return args[1];
    return NameOf(FirstBookInFolder(programFolder));
}

std::string EbooksMenuFolder(const TReaderInstallPlaces& places) { return places.dataHome + "/applications/Ebooks"; }

std::string BookMenuEntryFile(const TReaderInstallPlaces& places, const std::string& book, bool uninstallItem)
{
    // One name per program folder and book, whatever the book is called.
    const QByteArray key = qs(FolderOf(places.programFile) + '\n' + book).toUtf8();
    const std::string hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16).toStdString();
    std::string file = EbooksMenuFolder(places) + "/tomeviewer-" + hash;
    file += uninstallItem ? "-uninstall.desktop" : ".desktop";
    return file;
}

void ReaderPreflight(const std::vector<std::string>& args, TAfterExitCommand& after, const TReaderInstallPlaces& places)
{
    TReaderSwitches& switches = ReaderSwitches();
    switches = ParseReaderSwitches(args);
    const char* title = switches.install ? "Tomescribe INST" : switches.uninstall ? "Tomescribe DEINST" : "Tomescribe";
    SetQuestionCaption(title);
    InstallReader(args, switches, places);
    if (switches.uninstall)
        UninstallReader(args, places, after);
    if (switches.deleteFolder) {
        DeleteInstalledFolder(args);
        RemoveRemovingCopy(places);
    }
}

void InstallReader(const std::vector<std::string>& args, const TReaderSwitches& switches,
                   const TReaderInstallPlaces& places)
{
    if (args.empty() || !switches.anySwitch || !switches.install)
        return;
    try {
        const std::string program = places.programFile;
        const std::string folder = FolderOf(program);
        const std::string book = InstalledBookName(args, folder);
        // The "Ebooks" group: the book and its uninstall item.
        if (!switches.installWithoutGroup && !book.empty()) {
            const std::string caption = UnderscoresToBlanks(WithoutExtension(book));
            platform::makeFolderPath(EbooksMenuFolder(places));
            platform::DesktopEntry item;
            item.name = caption;
            item.exec = {program, book};
            item.path = folder;
            if (!platform::writeDesktopEntry(BookMenuEntryFile(places, book, false), item))
                ShowWarning("PM error 2");
            platform::DesktopEntry uninstall;
            uninstall.name = "Uninstall " + caption;
            uninstall.exec = {program, "/DEINST", book};
            uninstall.path = folder;
            if (!platform::writeDesktopEntry(BookMenuEntryFile(places, book, true), uninstall))
                ShowWarning("PM error 2");
        }
        // Book files open with this program when no other program owns them.
        TATShell shell(places.dataHome);
        shell.SetExtension(".nxh");
        if (shell.GetAssociatedProgram().empty()) {
            shell.IconPath = program;
            shell.PathToApp = program;
            shell.ShowInNew = true;
            shell.TypeName = "Vorta hypertext/ebook";
            shell.KeyName = NameOf(program) + "-books";
            shell.OwnName = NameOf(program);
            shell.RegisterExtension();
        }
        // The folder is recorded as one of this program's installations:
        // only such a folder is ever removed.
        WritePathRecord(kInstalledFoldersSection, folder, "1");
        // Installed again into the same folder, the book is counted once:
        // one uninstall item removes it.
        if (!IsCountedInstallation(folder, book)) {
            WritePathRecord(kInstalledBooksSection, folder + book, "1");
            WriteOption("inst", std::to_string(std::max(0, ReadOptionNumber("inst", 0)) + 1));
        }
        ProcessMessages(21, 50, false);
    } catch (...) {
    }
}

void UninstallReader(const std::vector<std::string>& args, const TReaderInstallPlaces& places, TAfterExitCommand& after)
{
    try {
        if (AskYesNo("¿Está seguro que quiere desinstalar?") != idYes)
            return;
        const std::string folder = FolderOf(places.programFile);
        const std::string book = args.size() >= 2 ? args[1] : std::string();
        // The group's items.
        if (!book.empty()) {
            QFile::remove(qs(BookMenuEntryFile(places, book, false)));
            QFile::remove(qs(BookMenuEntryFile(places, book, true)));
        }
        QDir().rmdir(qs(EbooksMenuFolder(places))); // only when empty
        // The counter.
        const int n = ReadOptionNumber("inst", 1);
        WriteOption("LastFile", book);
        WriteOption("inst", std::to_string(n - 1));
        // The last installation of this folder removes it; an installation
        // that was not recorded by book goes by the counter alone.
        bool last = n < 2;
        if (IsCountedInstallation(folder, book)) {
            WritePathRecord(kInstalledBooksSection, folder + book, "");
            last = OtherInstallationsIn(folder, book) == 0;
        }
        if (last) {
            // The last installation: a copy of the program removes the
            // folder after this run ends, when the folder is one this
            // program installed itself into.
            bool prepared = false;
            if (ReadPathRecord(kInstalledFoldersSection, folder) == "1") {
                QTemporaryDir privateDir(qs(places.tempFolder + kRemovingCopyFolder + "XXXXXX"));
                privateDir.setAutoRemove(false);
                const std::string copy = privateDir.path().toStdString() + "/" + NameOf(places.programFile);
                if (privateDir.isValid() && platform::copyFileReplacing(places.programFile, copy)) {
                    QFile::setPermissions(qs(copy), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    WritePathRecord(kInstalledFoldersSection, folder, "remove");
                    after.program = copy;
                    after.args = {"/DELETE", folder};
                    prepared = true;
                } else if (privateDir.isValid()) {
                    privateDir.remove();
                }
            }
            if (!prepared)
                ShowInfo("Something to remove manually!");
        } else if (IsPlainBookName(book)) {
            // Other installations remain: only this book goes.
            QFile::remove(qs(folder + book));
        }
        ProcessMessages(25, 10, true);
    } catch (...) {
        ShowInfo("Error in deinstall. You may have to reinstall.");
    }
}

void DeleteInstalledFolder(const std::vector<std::string>& args)
{
    QThread::msleep(500);
    if (args.size() < 2 || args[1].empty())
        return;
    std::string folder = args[1];
    if (folder.back() != '/')
        folder += '/';
    // Only the folder whose removal this program prepared, never one that
    // the command line alone names.
    if (folder[0] != '/' || folder == "/" || ReadPathRecord(kInstalledFoldersSection, folder) != "remove")
        return;
    const QString home = QDir::homePath() + '/';
    if (qs(folder) == home)
        return;
    if (AskYesNo("¿Puedo borrar la carpeta? " + folder + "?") != idYes)
        return;
    DeleteFolderTree(folder);
    DeleteFolderTree(folder);
    WritePathRecord(kInstalledFoldersSection, folder, "");
}

void RemoveRemovingCopy(const TReaderInstallPlaces& places)
{
    // Only a copy that a removal made: the program file alone in a folder
    // of its own, right in the temporary folder. The running program's
    // file may go; the folder goes once it is empty.
    const std::string folder = FolderOf(places.programFile);
    const std::string parent = FolderOf(folder.empty() ? folder : folder.substr(0, folder.size() - 1));
    const std::string own = NameOf(folder.empty() ? folder : folder.substr(0, folder.size() - 1));
    if (folder.empty() || parent != places.tempFolder || own.rfind(kRemovingCopyFolder, 0) != 0 ||
        own.size() == std::string(kRemovingCopyFolder).size())
        return;
    QFile::remove(qs(places.programFile));
    QDir().rmdir(qs(folder));
}
