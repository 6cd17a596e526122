#pragma once
// The start and the end of the authoring program: the preflight that reads
// the first command-line argument, the installation and removal runs, the
// splash or welcome window at a plain start, and what runs after the
// message loop.
#include <cstdint>
#include <string>
#include <vector>

// A first argument that is a switch ("/" and a keyword). File paths start
// with "/" here too: an argument that holds a further "/" or names an
// existing file is a file, not a switch.
bool IsSwitchArgument(const std::string& arg);

// Set once by StartupPreflight from the first argument, never changed later.
struct TStartupFlags {
    bool installOrRemove = false;
    bool install = false;  // "/INIT" by its first five characters, any case
    bool remove = false;   // "/DEINST" whole, any case
};
// The flags a first argument gives (args without the program itself).
TStartupFlags StartupFlagsFor(const std::vector<std::string>& args);
const TStartupFlags& StartupFlags();

// "Tomescribe INST", "Tomescribe DEINST" or "Tomescribe BRIO!".
const std::string& ProgramTitle();
void SetProgramTitle(const std::string& title);
// "major.minor.release.build" and major*2^24 + minor*2^16 + release*2^8 + build.
const std::string& VersionText();
uint32_t PackedVersion();
uint32_t PackVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build);

// The running program's file and its folder (ending with '/'). A test may
// place the program elsewhere; an empty path puts the real one back.
std::string ProgramPath();
std::string ProgramFolder();
void SetProgramPathForTests(const std::string& path);

// The maker's feedback page (the product's address: foundation/tvAPIThing.h).
extern const char* const kFeedbackWebPage;

// The program run after the message loop has ended: a removal run leaves
// the copy of the removal program and the folder it deletes.
struct TAfterExitCommand {
    std::string program;
    std::string params;
};
const TAfterExitCommand& AfterExitCommand();

// What the start shows before the main window exists. The about box and
// the welcome window stand behind this; until they are installed a plain
// start shows neither.
class TStartScreens {
public:
    virtual ~TStartScreens() = default;
    virtual void ShowSplash() = 0;        // the about box, modeless, painted at once
    virtual void ShowWelcomeTips() = 0;   // the welcome window
    virtual bool SplashExists() const = 0;
    virtual void PrepareSplashForWindow() = 0; // hide its picture, show its frame, repaint
    virtual void RepaintSplash() = 0;
    virtual void FreeSplash() = 0;
    virtual bool TipsOpen() const = 0;
    virtual void FreeTips() = 0;
    virtual void SetTipsCaption(const std::string& caption) = 0;
    // The main window has shown (its first showing is over).
    virtual void MainWindowShown() {}
};
void SetStartScreens(TStartScreens* screens);
TStartScreens* StartScreens();

// Flags, title, version, tips history file, resource check, installation
// or removal and "TryRun"; false when system resources are too low.
bool StartupPreflight(const std::vector<std::string>& args);
// The installation (does nothing unless the install flag is set); always true.
bool DoInit();
// The removal; always true.
bool DoDeinst();
// "TryRun" := "0" and the after-exit program, when it has a parameter text.
void RunAfterExit();
// The splash or the welcome window at a start without arguments; always true.
bool ShowSplashOrTips(const std::vector<std::string>& args);

// The machine-wide values below "\SOFTWARE\Microsoft\Windows\CurrentVersion\"
// (kept in the settings store's machine root).
void WriteWindowsRegistryValue(const std::string& subKey, const std::string& name, const std::string& value);
void DeleteWindowsRegistryKey(const std::string& subKey);
std::string ReadWindowsRegistryValue(const std::string& subKey, const std::string& name);

// The files an installation wrote for the desktop (menu entries, file
// types, the desktop icon), as recorded for the removal.
std::vector<std::string> InstalledFiles();
