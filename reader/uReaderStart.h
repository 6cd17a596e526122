#pragma once
// What the reading program takes from its command line: the switch of the
// first argument, the book to open and the switches that follow the book.
#include <cstdint>
#include <string>
#include <vector>

// Process-wide flags, set once from the first argument.
struct TReaderSwitches {
    bool anySwitch = false;
    bool install = false;             // "/INIT..." (so "/INITV" too)
    bool installWithoutGroup = false; // "/INITV"
    bool uninstall = false;           // "/DEINST"
    bool deleteFolder = false;        // "/DELETE"
    bool brochure = false;            // first argument "brochure.nxh"
};

TReaderSwitches ParseReaderSwitches(const std::vector<std::string>& args);

// The reading program's own flags (ReaderPreflight sets them).
TReaderSwitches& ReaderSwitches();

// Where a book named on the command line is looked for. Both folders end
// with '/'.
struct TBookSearchPlaces {
    std::string programFolder;
    std::string currentFolder;
};

// The book the command line names: the arguments after the leading
// switches joined with blanks, up to an empty argument or the next switch;
// empty when it names none.
std::string NamedBook(const std::vector<std::string>& args);

// The book to open at the first showing: the arguments after the leading
// switches joined with blanks (up to an empty argument or the next switch),
// as given, else relative to the current folder, else relative to the
// program folder; when none of these is a file, the first "*.nxh" of the
// program folder (then folderScan is set). Empty when there is no book.
std::string FindBookToOpen(const std::vector<std::string>& args, const TBookSearchPlaces& places,
                           bool* folderScan = nullptr);

// The first "*.nxh" file of a folder (in name order); empty when none.
std::string FirstBookInFolder(const std::string& folder);

// The switches that act on the book once it is open.
struct TBookSwitches {
    std::string page;            // "/PAGE=<page>": the page asked for, empty when none
    bool resetPasswords = false; // "/RESETPASS"
    bool passwordRefused = false; // "/PASS...": not taken from a command line
};

// What the reader is told, once, when the command line carries passwords:
// a command line is visible to every user of the machine, so passwords
// are only taken when the book asks for them.
inline constexpr const char* kCommandLinePasswordText =
    "Las contraseñas no se toman de la línea de comandos: se pedirán al abrir las páginas que las necesiten.";
TBookSwitches ParseBookSwitches(const std::vector<std::string>& args);

bool IsPlainFile(const std::string& path);

// The companion programs that "autorun.inf" in a book's folder names
// (keys "cdferun1" to "cdferun30" of section [autorun]), as paths. Only
// files inside that folder are listed; names that lead out of it, or to
// nothing, are dropped.
std::vector<std::string> CompanionPrograms(const std::string& folder);
