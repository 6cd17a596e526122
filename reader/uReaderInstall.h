#pragma once
// Self-installation of the reading program for the current user: after a
// stand-alone e-book unpacked it ("/INIT", "/INITV"), its removal
// ("/DEINST") and the last stage of a removal ("/DELETE"), which a copy of
// the program runs from the temporary folder.
#include <string>
#include <vector>

struct TReaderSwitches;

// Where an installation writes.
struct TReaderInstallPlaces {
    std::string programFile; // the running reading program
    std::string dataHome;    // XDG data folder: applications/ and mime/ below it
    std::string tempFolder;  // the removing copy goes below it; ends with '/'
};
TReaderInstallPlaces DefaultInstallPlaces();

// A program the entry starts after its message loop.
struct TAfterExitCommand {
    std::string program;
    std::vector<std::string> args;
};

// Reads the switches into ReaderSwitches() and runs the stage they ask for.
void ReaderPreflight(const std::vector<std::string>& args, TAfterExitCommand& after,
                     const TReaderInstallPlaces& places = DefaultInstallPlaces());

void InstallReader(const std::vector<std::string>& args, const TReaderSwitches& switches,
                   const TReaderInstallPlaces& places);
void UninstallReader(const std::vector<std::string>& args, const TReaderInstallPlaces& places,
                     TAfterExitCommand& after);
// "/DELETE <folder>": removes the folder only when this program's own
// removal recorded it, after asking.
void DeleteInstalledFolder(const std::vector<std::string>& args);
// At the end of "/DELETE": the copy of the program that a removal put in a
// folder of its own in the temporary folder removes itself and that folder.
// Any other program file stays.
void RemoveRemovingCopy(const TReaderInstallPlaces& places);

std::string UnderscoresToBlanks(const std::string& text);

// The book the menu items name: the second argument, or (when that is a
// switch such as "/SELF=") the first book file beside the program.
std::string InstalledBookName(const std::vector<std::string>& args, const std::string& programFolder);

// The menu entries of a book installed with the program in programFolder:
// the book item and its uninstall item.
std::string BookMenuEntryFile(const TReaderInstallPlaces& places, const std::string& book, bool uninstallItem);
// The folder of the "Ebooks" group.
std::string EbooksMenuFolder(const TReaderInstallPlaces& places);

// The settings section that records the folders this program installed
// itself into ("1") and those whose removal it prepared ("remove"); each
// record is kept by the folder's exact path.
constexpr const char* kInstalledFoldersSection = "InstalledFolders";
// The books installed into those folders, one value per installation
// ("<folder><book>" is "1"): a book installed again into the same folder is
// still one installation, removed by its one uninstall item.
constexpr const char* kInstalledBooksSection = "InstalledBooks";
