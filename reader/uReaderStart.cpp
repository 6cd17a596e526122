/*
 * Turns command line arguments into start flags, a book path and book switches, and lists the
 * programs a book's folder offers. Telling a switch from an absolute path is the common base,
 * since both begin with '/': NamedBook skips leading switches and joins the name, and
 * FindBookToOpen resolves it against the folders. Nothing is opened or started here.
 */
#include "reader/uReaderStart.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>

namespace {

using tome::text::qs;

using tome::text::asciiUpper;

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// A switch begins with '/' like an absolute path does: "/INIT", "/PAGE=12",
// "/SELF=/x/libro" are switches, "/home/x/libro.nxh" (a '/' before any '=')
// or an existing file is a name.
bool IsSwitch(const std::string& arg)
{
    if (arg.empty() || arg[0] != '/')
        return false;
    const std::string head = arg.substr(0, arg.find('='));
    // An existing file wins over the switch form, so a book directly under the root can still be
    // named.
    return head.find('/', 1) == std::string::npos && !IsPlainFile(arg);
}

} // namespace

TReaderSwitches ParseReaderSwitches(const std::vector<std::string>& args)
{
    TReaderSwitches s;
    if (args.empty())
        return s;
    const std::string first = asciiUpper(args[0]);
    // Compares the first five characters only, so "/INITV" sets both install flags. A shorter
    // argument simply does not match.
    s.install = first.compare(0, 5, "/INIT") == 0;
    s.installWithoutGroup = first == "/INITV";
    s.uninstall = first == "/DEINST";
    s.deleteFolder = first == "/DELETE";
    // The brochure flag is left out: it marks a book name, not a switch.
    s.anySwitch = s.install || s.uninstall || s.deleteFolder;
    s.brochure = tome::text::asciiEqualNoCase(args[0], "brochure.nxh");
    return s;
}

TReaderSwitches& ReaderSwitches()
{
    // One object for the whole process, made at the first call; callers get a reference and can
    // change it.
    static TReaderSwitches switches;
    return switches;
}

bool IsPlainFile(const std::string& path)
{
    // The name's bytes as given: a name need not be UTF-8.
    return platform::pathExists(path) && !platform::folderExists(path);
}

std::string FirstBookInFolder(const std::string& folder)
{
    QDir dir(qs(folder));
    // Hidden files count as well, so a folder holding only ".a.nxh" still gives a book.
    const QStringList names = dir.entryList({QStringLiteral("*.nxh")}, QDir::Files | QDir::Hidden, QDir::Name);
    if (names.isEmpty())
        return {};
    // The folder is joined as it stands and must end with '/'.
    return folder + names.first().toStdString();
}

std::string NamedBook(const std::vector<std::string>& args)
{
    // What follows the leading switches, up to an empty argument or the
    // next switch (a name with blanks may come as several arguments).
    std::size_t i = 0;
    while (i < args.size() && IsSwitch(args[i]))
        ++i;
    std::string name;
    // Arguments "/INIT", "Mi", "libro.nxh", "/PAGE=3" give "Mi libro.nxh". Each gap becomes one
    // blank, however many were typed.
    for (bool first = true; i < args.size() && !args[i].empty() && !IsSwitch(args[i]); ++i, first = false)
        name += (first ? "" : " ") + args[i];
    return name;
}

std::string FindBookToOpen(const std::vector<std::string>& args, const TBookSearchPlaces& places, bool* folderScan)
{
    if (folderScan)
        *folderScan = false;
    std::string name = NamedBook(args);
    if (!name.empty()) {
        const std::string given = name;
        if (!IsAbsolute(name)) {
            // The current folder comes first. The program folder is taken without a test, because
            // the check below covers that path and an absolute one alike.
            if (IsPlainFile(places.currentFolder + given))
                name = places.currentFolder + given;
            else
                name = places.programFolder + given;
        }
    }
    if (!IsPlainFile(name)) {
        name = FirstBookInFolder(places.programFolder);
        // Set when the scan is tried, even if it finds no book.
        if (folderScan)
            *folderScan = true;
    }
    return IsPlainFile(name) ? name : std::string();
}

TBookSwitches ParseBookSwitches(const std::vector<std::string>& args)
{
    TBookSwitches s;
    for (const std::string& arg : args) {
        const std::string up = asciiUpper(arg);
        if (up.compare(0, 5, "/PAGE") == 0 && up.find('=') != std::string::npos) {
            // Cut from the argument as typed, not from the upper-case copy, so the page keeps its
            // case: "/page=Intro" gives "Intro". When the switch is repeated, the last one counts.
            s.page = arg.substr(arg.find('=') + 1, 127);
        } else if (up.compare(0, 10, "/RESETPASS") == 0) {
            s.resetPasswords = true;
        } else if (up.compare(0, 5, "/PASS") == 0) {
            // Only the fact is recorded; the password text itself is not kept.
            s.passwordRefused = true;
        }
    }
    return s;
}

std::vector<std::string> CompanionPrograms(const std::string& folder)
{
    std::vector<std::string> programs;
    const std::string inf = folder + "autorun.inf";
    if (!IsPlainFile(inf))
        return programs;
    try {
        const TIniFile ini(inf);
        // The canonical path resolves links and "..", so the comparison sees real places. The
        // closing '/' keeps "/m/libro2/x" from passing as part of "/m/libro".
        const QString root = QFileInfo(qs(folder)).canonicalFilePath() + '/';
        for (int n = 1; n <= 30; ++n) {
            const std::string run = ini.ReadString("autorun", "cdferun" + std::to_string(n), "");
            // Numbers may have gaps: an empty entry is passed over and the search goes on to 30.
            if (run.empty())
                continue;
            const QString target = QFileInfo(qs(folder + run)).canonicalFilePath();
            // If the folder cannot be resolved, root is just "/", which would match every absolute
            // path; the size test rules that out.
            if (root.size() > 1 && !target.isEmpty() && target.startsWith(root) && QFileInfo(target).isFile())
                programs.push_back(target.toStdString());
        }
    } catch (...) {
    }
    // An error while reading ends the loop but keeps the programs found before it.
    return programs;
}
