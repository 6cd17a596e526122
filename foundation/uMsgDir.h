#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

class QObject;
namespace platform {
class SystemImageListView;
}

// Message boxes, folders and files, the command line, shell icons and
// shortcuts shared by every window of both programs. GUI thread only.
// Paths are UTF-8 with '/'; a folder that ends with a separator ends with '/'.

// ---- Message boxes ---------------------------------------------------------
// Button codes of the question boxes.
constexpr int idOk = platform::msgresult::Ok;         // 1
constexpr int idYes = platform::msgresult::Yes;       // 6
constexpr int idNo = platform::msgresult::No;         // 7
constexpr int idCancel = platform::msgresult::Cancel; // 2
constexpr int idAll = platform::msgresult::All;       // 8

void ShowInfo(const std::string& text);     // "Information", OK; failures swallowed
void ShowWarning(const std::string& text);  // "Warning!", OK
void ShowError(const std::string& text);    // "Error!", OK
int AskYesNo(const std::string& text);      // question caption; idYes or idNo
// The same with No as the answer that Return gives.
int AskYesNoDefaultNo(const std::string& text);
int AskYesNoCancel(const std::string& text);// question caption; idYes, idNo or idCancel
int AskYesNoAll(const std::string& text);   // "Information"; idYes, idNo or idAll

// The title of the question boxes; empty until the main window sets it.
void SetQuestionCaption(const std::string& caption);
std::string GetQuestionCaption();

// Makes the error box the place where the application object reports an
// exception that reached the event loop, the ciphers show their messages
// and timer handlers report their errors. Each program calls it at start.
void InstallErrorBoxReporter();

// ---- Folders and files -----------------------------------------------------
// The system's temporary folder, ending with '/', created when missing.
std::string GetTempFolder();
// The Windows folder: there is none here, so always empty.
std::string GetWindowsFolder();
// The applications menu folder (where program launchers go).
std::string GetProgramsFolder();

// Shell folder kinds and their freedesktop counterparts.
namespace ShellFolderKind {
constexpr uint8_t Desktop = 1;      // desktop
constexpr uint8_t QuickLaunch = 2;  // none
constexpr uint8_t SendTo = 3;       // none
constexpr uint8_t StartMenu = 4;    // applications menu
constexpr uint8_t Personal = 5;     // documents
constexpr uint8_t StartUp = 6;      // autostart
constexpr uint8_t Programs = 7;     // applications menu
constexpr uint8_t Favourites = 8;   // none
constexpr uint8_t ProgramFiles = 9; // none
} // namespace ShellFolderKind

// The folder of a shell folder kind, without a trailing '/'; empty for a
// kind without counterpart.
std::string GetShellFolder(uint8_t kind);

// Deletes the folder with everything in it; links are removed, never
// followed. Errors are ignored.
void DeleteFolderTree(const std::string& folder);
// Deletes every non-folder entry directly inside the folder. Errors ignored.
void DeleteFolderFiles(const std::string& folder);
// Copies the file, replacing the target; true on success.
bool CopyFileOverwrite(const std::string& source, const std::string& target);
// Size of the first file matching the path or mask; 0 when none matches.
int64_t FileSizeByName(const std::string& pathOrMask);

// The command-line parameters from number n (counted from 1) to the last,
// joined with single blanks; empty beyond the last.
std::string JoinParamsFrom(int n);
std::string JoinParamsFrom(int n, const std::vector<std::string>& params);

// ---- Shell icons -----------------------------------------------------------
// Index of the file's icon in the system image list, cached by extension;
// 3 (a program) for ".exe" and for names without extension.
int ShellIconIndex(const std::string& fileName);
// Records an index for the file's extension unless it has one already.
void AddShellIconIndex(const std::string& fileName, int index);
// Index of the temporary folder's icon, looked up once.
int TempFolderIconIndex();
// The number of shell icon lookups made so far (here and in the file browser).
long long ShellLookupCount();
// A small (16) and a large (32) view of the system image list, owned by owner.
void CreateSystemImageLists(platform::SystemImageListView*& smallList,
                            platform::SystemImageListView*& largeList, QObject* owner);

// ---- Shortcuts -------------------------------------------------------------
// Writes a shortcut (a desktop entry) to target, named linkName with its
// extension replaced by ".desktop", into folder (taken as it is, so it
// should end with '/'), or, when folder is empty, into the shell folder of
// kind. Nothing is written when that folder is empty. True when written.
bool CreateShortcut(const std::string& target, const std::string& linkName, uint8_t kind,
                    const std::string& folder);
// The target of a shortcut file; a name without folder is looked for in the
// shell folder of kind (empty when the kind has no folder). Empty when the
// file is no shortcut.
std::string ResolveShortcut(const std::string& linkFile, uint8_t kind);
