#pragma once
// The desktop's registration of one file extension, for this user only: a
// shared-mime-info package that gives the extension a type, and a launcher
// (desktop entry) that opens files of that type with a program, with extra
// verbs as the launcher's actions and the launcher made the user's default
// for the type. Both live under the user's data folder; the default is in
// the user's mimeapps.list. Removal touches only files that bear the
// program's own name.
#include <cstdint>
#include <string>
#include <vector>

class TATShell {
public:
    enum TParamPos : uint8_t { ppBefore = 0, ppAfter = 1 };
    // The size of the settings file of SaveToFile and LoadFromFile.
    static constexpr int kFileSize = 1539;

    // Empty folders stand for $XDG_DATA_HOME and $XDG_CONFIG_HOME (or
    // their defaults under $HOME).
    explicit TATShell(std::string dataHome = {}, std::string configHome = {});

    // ".nxh": lower-case, with a leading "."; setting it rereads the
    // registration.
    const std::string& Extension() const { return m_extension; }
    void SetExtension(const std::string& extension);

    std::string KeyName;      // names the launcher and the package files
    std::string TypeName;     // the type's description, the launcher's name
    std::string IconPath;
    std::string PathToApp;    // the program that opens the files
    bool ShowInNew = false;
    bool QuickView = false;
    // Extra verbs: "verb|parameters," for each.
    std::string ShellCommands;
    TParamPos ParamPos = ppBefore;
    // The type given to the extension; empty for the usual one.
    std::string MimeType;
    // The program's own name: only files whose names start with it are
    // ever removed. Empty for this program's file name.
    std::string OwnName;

    // Reads what the desktop has for the extension (the user's default
    // launcher first); false, with every property emptied, when nothing.
    bool ReadRegistration();
    // Writes the registration from the properties, then tells the desktop.
    // Only with a key name, an extension, an icon, a type name and a
    // program that is an existing absolute executable; a program outside
    // this suite needs the user's yes.
    bool RegisterExtension();
    // deleteType: removes the launcher and the package (our own files
    // only); otherwise only the user's default for the type goes.
    void UnregisterExtension(bool deleteType, bool notify);
    // The program that opens files of the extension, the user's default
    // first; empty when none.
    std::string GetAssociatedProgram();
    // The whole command of that launcher (program and its arguments, field
    // codes left out); empty when none.
    std::vector<std::string> GetAssociatedCommand();

    bool SaveToFile(const std::string& fileName);
    bool LoadFromFile(const std::string& fileName);
    // A copy of the registration in the settings store, under key.
    bool SaveToKey(const std::string& key);
    bool RestoreFromKey(const std::string& key);

    std::string LauncherFile() const;
    std::string PackageFile() const;
    std::string TypeOfExtension() const;
    // The desktop's caches of types and launchers, brought up to date.
    void NotifyDesktop() const;

private:
    void Normalise();
    void Clear();
    bool WriteLayout();
    std::string FindLauncher(std::string* type);
    std::string OwnProgramName() const;

    std::string m_dataHome;
    std::string m_configHome;
    std::string m_extension;
};

// The pieces of a text between commas; the text after the last comma is
// not a piece.
std::vector<std::string> SplitByComma(const std::string& text);
