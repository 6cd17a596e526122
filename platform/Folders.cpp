/*
 * Finds the program's and the user's folders, tests paths, removes folder contents, copies files,
 * matches file masks and keeps the command line. Paths are UTF-8 std::string outside and QString
 * only where Qt is called, with s and qs converting between them. Failures show in the result, as
 * an empty text, false or -1, while the removal functions skip what they cannot remove and say
 * nothing. The kept command line is the only state that lasts between calls.
 */
#include "platform/Folders.h"
#include "platform/FileFaults.h"
#include "platform/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using tome::text::qs;

std::string s(const QString& q)
{
    return q.toUtf8().toStdString();
}

// "a/b/" -> "a/b"; the root stays "/".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Deeper trees than this are left alone rather than risk the stack.
constexpr int maxFolderDepth = 512;

// Reads all the names before the caller removes anything, since removing entries during a readdir
// walk may upset it.
std::vector<std::string> entryNames(int folderFd)
{
    std::vector<std::string> names;
    // closedir closes the descriptor that fdopendir was given, and the caller still needs its own.
    // The copy shares the read position with folderFd, so a second listing through the same
    // descriptor would begin at the end.
    const int copy = ::dup(folderFd);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes the entries of an open folder. Every step works relative to the
// folder's descriptor and never follows a link, so nothing outside the
// folder can be reached even when entries are swapped meanwhile.
void clearFolder(int folderFd, bool withSubfolders, int depth)
{
    for (const std::string& name : entryNames(folderFd)) {
        struct stat st {};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A link to a folder lands here as well, because fstatat did not follow it; the link goes
        // and its target stays.
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(folderFd, name.c_str(), 0);
            continue;
        }
        // A folder left at the depth limit also keeps its parents, since a folder that is not
        // empty cannot be removed.
        if (!withSubfolders || depth >= maxFolderDepth)
            continue;
        const int sub = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            clearFolder(sub, true, depth + 1);
            ::close(sub);
        }
        ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

std::string temporaryFolder()
{
    // Named by the environment even when it does not exist yet (the caller
    // creates it), so not through QDir::tempPath(), which then gives "".
    QString named = qEnvironmentVariable("TMPDIR");
    if (named.isEmpty())
        named = QStringLiteral("/tmp");
    // A relative TMPDIR is taken from the current folder, and doubled or trailing slashes go:
    // "/var//tmp/" becomes "/var/tmp", and the slash added below gives "/var/tmp/".
    std::string folder = s(QDir::cleanPath(QDir(named).absolutePath()));
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string programFile()
{
    std::error_code ec;
    // The kernel's link names the running file however the program was started, and it works
    // before the application object exists.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty())
        return exe.string();
    if (QCoreApplication::instance())
        return s(QCoreApplication::applicationFilePath());
    return {};
}

std::string programFolder()
{
    const std::string file = programFile();
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string userDataFolder()
{
    return withSlash(s(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "/tome");
}

std::string userCacheFolder()
{
    return withSlash(s(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) + "/tome");
}

std::string freedesktopFolder(FreedesktopFolder which)
{
    QString folder;
    switch (which) {
    case FreedesktopFolder::Desktop:
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case FreedesktopFolder::Documents:
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case FreedesktopFolder::ApplicationsMenu:
        folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case FreedesktopFolder::Autostart: {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Without this test an unknown configuration folder would turn into "/autostart" at the
        // root.
        if (!config.isEmpty())
            folder = config + QStringLiteral("/autostart");
        break;
    }
    }
    return withoutTrailingSlashes(s(folder));
}

bool makeFolderPath(const std::string& folder)
{
    if (folder.empty())
        return false;
    // The result of mkpath is not used; the check after it answers for a folder made now and for
    // one that was already there.
    QDir().mkpath(qs(folder));
    return folderExists(folder);
}

bool folderExists(const std::string& folder)
{
    struct stat st {};
    return !folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path)
{
    // stat follows links, so a link whose target is gone does not exist by this test.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isPlainFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Answers only when stat fails with EACCES; a missing file gives an empty text. For "/a/b/c.txt"
// it tries "/a", then "/a/b", and returns "/a/b/" if that is the first folder without passage.
std::string folderRefusingPath(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) == 0 || errno != EACCES)
        return {};
    std::string full = path;
    // A relative path is completed from the current folder, so that the folders above it are
    // tested too.
    if (full.front() != '/') {
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        full = withSlash(here) + full;
    }
    // Each folder from the root down: the first that the user may not pass.
    for (size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
        const std::string folder = full.substr(0, slash);
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), X_OK) != 0)
            return folder + '/';
    }
    // No folder on the way admitted to refusing, which can happen because access judges the real
    // user and stat the effective one. The folder that holds the file is named instead.
    const size_t last = full.find_last_of('/');
    return full.substr(0, last + 1);
}

std::string folderRefusalText(const std::string& path, const std::string& folder)
{
    std::string user;
    // The effective user is the one whose rights decided; an account without an entry in the user
    // database is shown by its number.
    if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        user = pw->pw_name;
    else
        user = std::to_string(::geteuid());
    return "No se puede abrir el archivo " + path + ": la carpeta " + folder + " no deja entrar al usuario " + user
        + ".";
}

void removeFolderTree(const std::string& folder)
{
    if (folder.empty())
        return;
    // With a slash at the end, lstat would follow a link to a folder, and the folder it leads to
    // would be emptied instead of the link being removed.
    const std::string path = withoutTrailingSlashes(folder);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    clearFolder(fd, true, 0);
    ::close(fd);
    ::rmdir(path.c_str());
}

void removeFolderFiles(const std::string& folder)
{
    if (folder.empty())
        return;
    // Unlike in removeFolderTree, a link given as the folder is followed, and the files of the
    // folder it leads to are removed. Subfolders stay.
    const int fd = ::open(withoutTrailingSlashes(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    clearFolder(fd, false, 0);
    ::close(fd);
}

// Writes a temporary file beside the target and renames it over the target at the end, so a copy
// that fails part-way leaves the old target as it was.
bool copyFileReplacing(const std::string& source, const std::string& target)
{
    if (source.empty() || target.empty())
        return false;
    QFile in(qs(source));
    if (!QFileInfo(in).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    namespace ff = platform::filefaults;
    if (ff::Active() && ff::Check(ff::Op::Create, target) != 0)
        return false;
    // It has to be in the target's own folder, because rename cannot cross file systems. For
    // "/d/a.txt" the template is "/d/.a.txt.XXXXXX", whose X's Qt replaces to get an unused name.
    QTemporaryFile out(qs(siblingName(s(QFileInfo(qs(target)).absoluteFilePath()), ".XXXXXX")));
    if (!out.open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        int fault = 0;
        // A write that a rule would cut short counts as a failed copy, and none of this block is
        // written.
        if (ff::Active() && ff::AllowedWrite(target, n, fault) < n)
            return false;
        if (out.write(buffer, n) != n)
            return false;
    }
    // Buffered bytes may fail only now, so the flush must succeed before the target is replaced.
    if (!out.flush() || (ff::Active() && ff::Check(ff::Op::Flush, target) != 0))
        return false;
    // A QTemporaryFile is created for its owner alone, so the source's permissions have to be
    // carried over.
    out.setPermissions(in.permissions());
    if (renameFile(s(out.fileName()), target) != 0)
        return false;
    // Switched off only after the rename, so that every earlier return lets the destructor delete
    // the temporary file.
    out.setAutoRemove(false);
    return true;
}

// Cuts to at most room bytes, not characters. "año" takes 4 bytes in UTF-8; with room 2 the cut
// would fall on the second byte of "ñ", so it moves back to 1 and leaves "a".
std::string cutFileName(std::string file, size_t room)
{
    if (file.size() > room) {
        size_t cut = room;
        // Not inside a character of several bytes.
        while (cut > 0 && (static_cast<unsigned char>(file[cut]) & 0xC0) == 0x80)
            --cut;
        file.resize(cut);
    }
    return file;
}

std::string siblingName(const std::string& target, const std::string& suffix)
{
    constexpr size_t kLongestName = 255;
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
    // Room left for the file's own name after the leading dot and the suffix: ".XXXXXX" takes 7
    // bytes, so 255 - 7 - 1 = 247. The test keeps the unsigned subtraction from wrapping when the
    // suffix is very long.
    const size_t room = kLongestName > suffix.size() + 1 ? kLongestName - suffix.size() - 1 : 0;
    return folder + "." + cutFileName(file, room) + suffix;
}

// Compares device and inode, so two hard links, or a link and its target, are the same file. If
// either path cannot be examined the answer is false.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa;
    struct stat sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// A file mask as Windows reads it: '*' any run of characters, '?' any one
// character, every other character itself ("b[1].txt" names only itself).
QString maskToRegularExpression(const QString& mask)
{
    // The anchors make the mask cover the whole name. Plain characters gather in literal and are
    // escaped together at the next wildcard or at the end: "a*.t?t" becomes "\Aa.*\.t.t\z".
    QString re = QStringLiteral("\\A");
    QString literal;
    for (const QChar c : mask) {
        if (c != QLatin1Char('*') && c != QLatin1Char('?')) {
            literal += c;
            continue;
        }
        re += QRegularExpression::escape(literal);
        literal.clear();
        re += c == QLatin1Char('*') ? QStringLiteral(".*") : QStringLiteral(".");
    }
    return re + QRegularExpression::escape(literal) + QStringLiteral("\\z");
}

} // namespace

int64_t firstMatchingFileSize(const std::string& pathOrMask)
{
    if (pathOrMask.empty())
        return -1;
    const QString path = qs(pathOrMask);
    const bool wild = path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?'));
    // The exact name goes first because the search below ignores case: with both "A.txt" and
    // "a.txt" present, the one asked for must win. If it is missing, a name that differs only in
    // case is accepted.
    if (!wild) {
        const QFileInfo exact(path);
        if (exact.isFile())
            return exact.size();
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash in first place needs its own case, as left(0) would give an empty folder name
    // instead of the root.
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    QString pattern = path.mid(slash + 1);
    if (pattern.isEmpty())
        return -1;
    // Taken literally the mask would demand a dot and miss a name such as "README".
    if (pattern == QLatin1String("*.*")) // the usual "every file" mask
        pattern = QStringLiteral("*");
    const QRegularExpression re(maskToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::DotMatchesEverythingOption);
    // Unsorted, so when several files match, which one is measured depends on the order the folder
    // gives them.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& e : entries)
        if (re.match(e.fileName()).hasMatch())
            return e.size();
    return -1;
}

namespace {
std::vector<std::string>& keptCommandLine()
{
    static std::vector<std::string> kept;
    return kept;
}
// Separate from the list because a kept command line may be empty; without the flag, that case
// would fall through to Qt's arguments.
bool g_commandLineKept = false;
} // namespace

// Qt's application object takes the options it knows out of argv, so this must run before it is
// made if those options are to be kept.
void keepCommandLine(int argc, char** argv)
{
    keptCommandLine().clear();
    for (int i = 1; i < argc && argv; ++i)
        if (argv[i])
            keptCommandLine().emplace_back(argv[i]);
    g_commandLineKept = true;
}

std::vector<std::string> commandLineParameters()
{
    if (g_commandLineKept)
        return keptCommandLine();
    std::vector<std::string> params;
    // With nothing kept and no application object there is no source to ask, and the list is
    // empty.
    if (!QCoreApplication::instance())
        return params;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        params.push_back(s(args[i]));
    return params;
}

} // namespace platform
