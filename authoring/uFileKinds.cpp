/*
 * Sorts files by extension and by folder, and derives the names of copies, using little more than
 * the path text. The kind tables go through LowerExtension, which makes them independent of case,
 * and then compare with fixed lists. The folder tests go through LiesIn and rely on folder names
 * that end in '/'. The disk is consulted just to find the templates folder and to see whether a
 * file can be executed.
 */
#include "authoring/uFileKinds.h"

#include "authoring/u3Start.h"
#include "foundation/u3Utils_files.h"
#include "platform/QtText.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using tome::text::asciiLower;

// Compares exactly, so ext must already be lower case and carry its dot, as LowerExtension returns
// it.
bool OneOf(const std::string& ext, std::initializer_list<const char*> list)
{
    for (const char* e : list)
        if (ext == e)
            return true;
    return false;
}

bool FolderExists(const std::string& folder)
{
    return QFileInfo(QString::fromStdString(folder)).isDir();
}

// True when file lies directly or deeper in folder (lower case compared).
bool LiesIn(const std::string& file, const std::string& folder)
{
    // An empty folder would be a prefix of every path, so it is refused here.
    if (folder.empty())
        return false;
    const std::string f = asciiLower(FolderPart(file));
    const std::string d = asciiLower(folder);
    // A plain prefix test, which needs the '/' at the end of folder: "/a/book/" does not match
    // "/a/books/", while "/a/book" would.
    return f.compare(0, d.size(), d) == 0;
}

} // namespace

std::string LowerExtension(const std::string& file)
{
    // Cut to the file part first, so a dot in a folder name is not taken for an extension:
    // "/a.b/guide" gives an empty result.
    const std::string name = FilePart(file);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    return asciiLower(name.substr(dot));
}

std::string ReplaceExtension(const std::string& file, const std::string& ext)
{
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    // A last dot before the last slash belongs to a folder, so the extension is appended:
    // "/a.b/guide" with ".rtf" becomes "/a.b/guide.rtf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file + ext;
    return file.substr(0, dot) + ext;
}

std::string FolderPart(const std::string& file)
{
    const size_t slash = file.rfind('/');
    // The slash is kept, so a file name can be appended directly and LiesIn can compare whole
    // folder names.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string FilePart(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

TOpenKind OpenKindOf(const std::string& file)
{
    const std::string ext = LowerExtension(file);
    if (ext == ".nxh")
        return TOpenKind::Book;
    if (ext == ".bak")
        return TOpenKind::Backup;
    if (OneOf(ext, {".wzz", ".cus", ".ftpc"}))
        return TOpenKind::Settings;
    if (OneOf(ext, {".gif", ".jpg", ".wmf", ".jpeg", ".bmp"}))
        return TOpenKind::Picture;
    if (OneOf(ext, {".txt", ".ini", ".asc", ".rtf", ".pas", ".c", ".cpp", ".doc", ".wri"}))
        return TOpenKind::Document;
    if (OneOf(ext, {".htm", ".html"}))
        return TOpenKind::HtmlPage;
    return TOpenKind::Other;
}

// Differs from OpenKindOf on purpose of use: HTML files count as documents here, media files have
// their own kind, and ".bak" falls to Other.
TDropKind DropKindOf(const std::string& file)
{
    const std::string ext = LowerExtension(file);
    if (ext == ".nxh")
        return TDropKind::Book;
    if (OneOf(ext, {".wzz", ".cus", ".ftpc"}))
        return TDropKind::Settings;
    // Every kind of picture file that the insert-picture dialog takes.
    if (OneOf(ext, {".gif", ".jpg", ".wmf", ".jpeg", ".bmp", ".png"}))
        return TDropKind::Picture;
    if (OneOf(ext, {".mpg", ".wmv", ".mpeg", ".avi"}))
        return TDropKind::Media;
    if (OneOf(ext, {".txt", ".ini", ".asc", ".rtf", ".pas", ".c", ".cpp", ".doc", ".wri", ".htm", ".html"}))
        return TDropKind::Document;
    return TDropKind::Other;
}

// "notes.txt" passed with kind 3 gives 5, while "page.htm" with kind 3 stays 3 because its
// extension is in neither list.
int SaveKindOf(const std::string& name, int kind)
{
    const std::string ext = LowerExtension(name);
    if (ext == ".nxh")
        return 1;
    if (OneOf(ext, {".txt", ".c", ".pas", ".asc", ".ini"}))
        return 5;
    return kind;
}

bool IsRecentBookExtension(const std::string& file)
{
    return OneOf(LowerExtension(file), {".nxh", ".nxr", ".nxhr"});
}

std::string RestoredBackupName(const std::string& backup, const QDateTime& now)
{
    // Days since 30 December 1899 with the time of day as fraction, as the
    // clock on the wall shows them.
    const double days = double(QDate(1899, 12, 30).daysTo(now.date())) +
                        double(now.time().msecsSinceStartOfDay()) / 86400000.0;
    // One day counts 3600, so the number grows by one every 24 seconds. Noon on 1 January 1900 is
    // 2.5 days, which gives 9000, and "guide.bak" becomes "guide-restored-backup9000.nxh".
    const long long t = std::llround(days * 3600.0);
    return ReplaceExtension(backup, "-restored-backup" + std::to_string(t) + ".nxh");
}

std::string EmergencyName(const std::string& currentFile)
{
    // The extension is removed first, so "/b/guide.nxh" becomes "/b/guide-(EmergencySaving).nxh"
    // and stays in the same folder.
    return ReplaceExtension(currentFile, "") + "-(EmergencySaving).nxh";
}

std::string ExamplesFolder()
{
    return ProgramFolder() + "es_nxh/";
}

bool IsInExamplesFolder(const std::string& file)
{
    return LiesIn(file, ExamplesFolder());
}

std::string TemplatesFolder()
{
    const std::string beside = ProgramFolder() + "HypTemplates/";
    if (FolderExists(beside))
        return beside;
    // Returned without a test, so the caller may get a folder that does not exist.
    return UpThreeFolders(ProgramFolder()) + "HypTemplates/";
}

bool IsInTemplatesFolder(const std::string& file)
{
    const std::string program = ProgramFolder();
    const std::string up = UpThreeFolders(program);
    // Tries four folders, both names under both bases, whichever one TemplatesFolder would choose.
    for (const std::string& base : {program, up})
        for (const char* name : {"Templates/", "HypTemplates/"})
            if (LiesIn(file, base + name))
                return true;
    return false;
}

bool IsExecutableFile(const std::string& file)
{
    const std::string ext = LowerExtension(file);
    // The extension decides before the disk is asked, so such a file counts even without an
    // execute permission or when it does not exist.
    if (OneOf(ext, {".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".msi", ".desktop", ".sh", ".bash", ".run",
                    ".bin", ".appimage", ".jar", ".py", ".pl", ".rb", ".vbs", ".js", ".lnk"}))
        return true;
    const QFileInfo info(QString::fromStdString(file));
    // isFile keeps folders out, because they commonly carry the execute permission too.
    return info.isFile() && info.isExecutable();
}
