/*
 * Thin helpers over the platform layer, plus the little state they share for the life of the
 * process: the question caption, a map from extension to icon index, and the temporary folder's
 * icon. The box functions differ in title, icon and buttons and all end in
 * platform::showMessageBox; InstallErrorBoxReporter leads errors raised elsewhere there too.
 * Shortcuts are desktop entry files, written by CreateShortcut and read back by ResolveShortcut,
 * both asking GetShellFolder when no folder is given.
 */
#include "foundation/uMsgDir.h"

#include "codecs/Cryptcon.h"
#include "foundation/KoTimer.h"
#include "platform/DesktopEntry.h"
#include "platform/MessageBox.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/SystemImageList.h"
#include "platform/TomeApplication.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <map>

namespace {

std::string& questionCaption()
{
    static std::string caption;
    return caption;
}

int showBox(const char* title, const std::string& text, platform::MessageIcon icon, std::vector<int> buttons)
{
    return platform::showMessageBox({title, text, icon, std::move(buttons)});
}

std::string lowerUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toUtf8().toStdString();
}

// The extension of a file name with its dot ("" without one).
std::string extensionOf(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    const auto slash = fileName.rfind('/');
    // The last dot counts only when it stands after the last slash: in "/a.b/readme" the dot is at
    // 2 and the slash at 4, so there is no extension. A name such as ".profile" is all extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

// The shell icon cache: lower-cased extension -> image list index.
std::map<std::string, int>& iconCache()
{
    static std::map<std::string, int> cache;
    return cache;
}

// Marks the index as not looked up yet.
constexpr int unknownTempFolderIcon = -123456;
int tempFolderIcon = unknownTempFolderIcon;

bool isFile(const std::string& path)
{
    return QFileInfo(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))).isFile();
}

} // namespace

// ---- Message boxes ---------------------------------------------------------

void ShowInfo(const std::string& text)
{
    // An exception from the box ends here; the warning and error boxes let theirs through to the
    // caller.
    try {
        showBox("Information", text, platform::MessageIcon::Information, {platform::msgresult::Ok});
    } catch (...) {
    }
}

void ShowWarning(const std::string& text)
{
    showBox("Warning!", text, platform::MessageIcon::Warning, {platform::msgresult::Ok});
}

void ShowError(const std::string& text)
{
    showBox("Error!", text, platform::MessageIcon::Error, {platform::msgresult::Ok});
}

int AskYesNo(const std::string& text)
{
    return platform::showMessageBox(
        {questionCaption(), text, platform::MessageIcon::Question, {idYes, idNo}});
}

int AskYesNoDefaultNo(const std::string& text)
{
    platform::MessageBoxRequest request{questionCaption(), text, platform::MessageIcon::Question, {idYes, idNo}};
    request.defaultButton = idNo;
    return platform::showMessageBox(request);
}

int AskYesNoCancel(const std::string& text)
{
    return platform::showMessageBox(
        {questionCaption(), text, platform::MessageIcon::Question, {idYes, idNo, idCancel}});
}

int AskYesNoAll(const std::string& text)
{
    return showBox("Information", text, platform::MessageIcon::Information, {idYes, idNo, idAll});
}

void SetQuestionCaption(const std::string& caption)
{
    questionCaption() = caption;
}

std::string GetQuestionCaption()
{
    return questionCaption();
}

void InstallErrorBoxReporter()
{
    platform::TomeApplication::setErrorReporter([](const QString& text) { ShowError(text.toUtf8().toStdString()); });
    // The ciphers' "block error" and the errors of timer handlers reach the
    // user in the program's boxes too.
    SetCryptoMessageProc([](const std::string& message) {
        // The title is read when a message comes, so an application name set after this
        // installation still appears.
        platform::showMessageBox({QCoreApplication::applicationName().toStdString(), message,
                                  platform::MessageIcon::None, {platform::msgresult::Ok}});
    });
    SetTimerErrorReporter([](const std::string& message) { ShowError(message); });
}

// ---- Folders and files -----------------------------------------------------

std::string GetTempFolder()
{
    const std::string folder = platform::temporaryFolder();
    if (folder.empty())
        throw ETomeError("Unable to create directory");
    if (!platform::folderExists(folder))
        platform::makeFolderPath(folder);
    // Checked again because the creation above may have failed. The user is told, yet the name is
    // still returned, so a caller cannot take the folder's existence for granted.
    if (!platform::folderExists(folder)) {
        ShowError("The system can not create a temporary folder (" + folder
                  + "). Please correct and/or increase the powers of your MSWindows user.");
    }
    return folder;
}

std::string GetWindowsFolder()
{
    return {};
}

std::string GetProgramsFolder()
{
    return platform::freedesktopFolder(platform::FreedesktopFolder::ApplicationsMenu);
}

std::string GetShellFolder(uint8_t kind)
{
    switch (kind) {
    case ShellFolderKind::Desktop:
        return platform::freedesktopFolder(platform::FreedesktopFolder::Desktop);
    case ShellFolderKind::StartMenu:
    case ShellFolderKind::Programs:
        return platform::freedesktopFolder(platform::FreedesktopFolder::ApplicationsMenu);
    case ShellFolderKind::Personal:
        return platform::freedesktopFolder(platform::FreedesktopFolder::Documents);
    case ShellFolderKind::StartUp:
        return platform::freedesktopFolder(platform::FreedesktopFolder::Autostart);
    // Kinds without a folder here and unknown numbers end alike; CreateShortcut and
    // ResolveShortcut take the empty result as the sign to give up.
    default:
        return {};
    }
}

void DeleteFolderTree(const std::string& folder)
{
    platform::removeFolderTree(folder);
}

void DeleteFolderFiles(const std::string& folder)
{
    platform::removeFolderFiles(folder);
}

bool CopyFileOverwrite(const std::string& source, const std::string& target)
{
    return platform::copyFileReplacing(source, target);
}

int64_t FileSizeByName(const std::string& pathOrMask)
{
    const int64_t size = platform::firstMatchingFileSize(pathOrMask);
    // A negative size stands for no match; turned into 0, it looks the same as an empty file.
    return size < 0 ? 0 : size;
}

std::string JoinParamsFrom(int n)
{
    return JoinParamsFrom(n, platform::commandLineParameters());
}

std::string JoinParamsFrom(int n, const std::vector<std::string>& params)
{
    // Raised before the subtraction below: 0 would give -1, a huge value once unsigned, and
    // nothing would be joined.
    if (n < 1)
        n = 1;
    std::string joined;
    // With n = 2 and the parameters a, b, c the loop starts at index 1 and gives "b c"; with n = 4
    // it starts at 3 and gives nothing. Parameters that hold blanks are not quoted.
    for (std::size_t i = static_cast<std::size_t>(n - 1); i < params.size(); ++i) {
        if (i > static_cast<std::size_t>(n - 1))
            joined += ' ';
        joined += params[i];
    }
    return joined;
}

// ---- Shell icons -----------------------------------------------------------

int ShellIconIndex(const std::string& fileName)
{
    const std::string ext = lowerUtf8(extensionOf(fileName));
    if (ext.empty() || ext == ".exe")
        return platform::SystemImageList::ProgramIndex;
    auto& cache = iconCache();
    const auto it = cache.find(ext);
    if (it != cache.end())
        return it->second;
    platform::SystemImageList& list = platform::SystemImageList::instance();
    // Only an existing file named from the root is looked up itself; other names go by extension
    // alone. Whichever comes first settles the index for every later file with that extension.
    const bool fullPath = fileName.size() > 2 && fileName.front() == '/';
    const int index = fullPath && isFile(fileName) ? list.indexOfFile(fileName) : list.indexOfExtension(ext);
    cache.emplace(ext, index);
    return index;
}

void AddShellIconIndex(const std::string& fileName, int index)
{
    iconCache().emplace(lowerUtf8(extensionOf(fileName)), index);
}

int TempFolderIconIndex()
{
    // When GetTempFolder throws, the mark stays in place and the next call tries again.
    if (tempFolderIcon == unknownTempFolderIcon)
        tempFolderIcon = platform::SystemImageList::instance().indexOfFile(GetTempFolder());
    return tempFolderIcon;
}

long long ShellLookupCount()
{
    return platform::SystemImageList::instance().lookupCount();
}

void CreateSystemImageLists(platform::SystemImageListView*& smallList, platform::SystemImageListView*& largeList,
                            QObject* owner)
{
    smallList = new platform::SystemImageListView(16, owner);
    largeList = new platform::SystemImageListView(32, owner);
}

// ---- Shortcuts -------------------------------------------------------------

bool CreateShortcut(const std::string& target, const std::string& linkName, uint8_t kind, const std::string& folder)
{
    const std::string ext = extensionOf(linkName);
    const std::string base = linkName.substr(0, linkName.size() - ext.size());
    std::string destination = folder;
    // A given folder is neither created here nor completed with a slash; only the shell folder is.
    if (destination.empty()) {
        const std::string shellFolder = GetShellFolder(kind);
        if (shellFolder.empty())
            return false;
        platform::makeFolderPath(shellFolder);
        destination = shellFolder + "/";
    }

    platform::DesktopEntry entry;
    const auto slash = base.rfind('/');
    // linkName may carry a folder: "Sub/Read.lnk" is written as "Sub/Read.desktop" below the
    // destination, but the entry is named just "Read".
    entry.name = slash == std::string::npos ? base : base.substr(slash + 1);
    const QFileInfo info(QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size())));
    // Only an executable file becomes a launcher. A folder, a document or a missing target becomes
    // a link, and a relative path is made absolute for it.
    if (info.isFile() && info.isExecutable()) {
        entry.type = "Application";
        entry.exec = {target};
    } else {
        entry.type = "Link";
        // Encoding turns a blank in the path into %20; ResolveShortcut undoes it with toLocalFile.
        entry.url = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded).toStdString();
    }
    return platform::writeDesktopEntry(destination + base + ".desktop", entry);
}

std::string ResolveShortcut(const std::string& linkFile, uint8_t kind)
{
    std::string path = linkFile;
    // The name is used whole: ".desktop" is not added, so a link written by CreateShortcut must be
    // asked for with that ending.
    if (path.find('/') == std::string::npos) {
        const std::string shellFolder = GetShellFolder(kind);
        if (shellFolder.empty())
            return {};   // not the root folder: the kind has no folder here
        path = shellFolder + "/" + path;
    }
    const auto entry = platform::readDesktopEntry(path);
    if (!entry)
        return {};
    if (entry->type == "Link") {
        const QUrl url(QString::fromUtf8(entry->url.data(), static_cast<qsizetype>(entry->url.size())));
        return url.isLocalFile() ? url.toLocalFile().toUtf8().toStdString() : entry->url;
    }
    // Only the program is returned; arguments that follow it in exec are dropped.
    return entry->exec.empty() ? std::string() : entry->exec.front();
}
