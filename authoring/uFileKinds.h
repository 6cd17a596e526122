#pragma once
// What the file commands of the authoring window do with a file, decided by
// its extension: the table of the open command, the table of dropped files,
// the kind of writer a save uses, and the names of restored backups and
// emergency copies. Window-free, so the tables are tested as tables.
#include <cstdint>
#include <string>

class QDateTime;

// The extension of a file name, lower-cased, with its dot (".nxh"); empty
// when the file part has no dot.
std::string LowerExtension(const std::string& file);
// The file name with its extension (the part from the last dot of the file
// part) replaced; ext carries its dot, or is empty.
std::string ReplaceExtension(const std::string& file, const std::string& ext);
// The folder part, ending with '/'; empty for a bare name.
std::string FolderPart(const std::string& file);
// The file part after the last '/'.
std::string FilePart(const std::string& file);

// OpenFileByExtension's decision.
enum class TOpenKind {
    Book,           // ".nxh": opened as the book
    Backup,         // ".bak": restored to a copy, which is opened
    Settings,       // ".wzz", ".cus", ".ftpc": settings import (only ".ftpc" does anything)
    Picture,        // pictures: nothing but the focus back to the page
    Document,       // text-like documents: imported into a new book
    HtmlPage,       // ".htm", ".html": the HTML choice
    Other           // anything else: offered to the desktop's handler
};
TOpenKind OpenKindOf(const std::string& file);

// What a drop on the window does, by the first file's extension.
enum class TDropKind {
    Book,           // ".nxh"
    Settings,       // ".wzz", ".cus", ".ftpc"
    Picture,        // inserted at the caret
    Media,          // ignored
    Document,       // imported into the book (".htm"/".html" may name a page of a book)
    Other           // ignored
};
TDropKind DropKindOf(const std::string& file);

// The kinds of SaveToFile: 1 native book, 2 and 6 the export dialog, 3 HTML
// of the page shown, 4 RTF of it, 5 plain text of it, -1 and -2 the export
// dialog with ".htm" or ".rtf". The name's extension overrides the kind
// passed: ".nxh" gives 1, the plain-text extensions 5.
int SaveKindOf(const std::string& name, int kind);

// Extensions of books that the recent list takes.
bool IsRecentBookExtension(const std::string& file);

// The copy a ".bak" is restored to: the name with its extension replaced by
// "-restored-backup" + T + ".nxh", T being the moment as days since 30
// December 1899 (time as fraction) times 3600, rounded.
std::string RestoredBackupName(const std::string& backup, const QDateTime& now);

// The emergency copy of the current file: its name without the extension +
// "-(EmergencySaving)" and always the book extension ".nxh", since the copy
// is always the whole book.
std::string EmergencyName(const std::string& currentFile);

// The untitled book's name.
inline constexpr const char* kUntitled = "Sin T\xC3\xADtulo";

// The examples folder "es_nxh" beside the program (ProgramFolder), and whether a file lies
// in it (folders compared in lower case).
std::string ExamplesFolder();
bool IsInExamplesFolder(const std::string& file);
// The templates folder: "HypTemplates" beside the program, else the one
// three levels above the program's folder.
std::string TemplatesFolder();
// True when the file lies in "Templates" or "HypTemplates" (either place).
bool IsInTemplatesFolder(const std::string& file);

// True for a file that the desktop would run rather than open: a file with
// an execute permission bit, or a launcher, script or Windows program by
// extension.
bool IsExecutableFile(const std::string& file);
