#pragma once
// File types of the desktop: which program opens the files of an extension,
// and the registration of the reading program for book files. A type is a
// shared-mime-info package (a glob for the extension) and a launcher
// (desktop entry) that lists the type, both under the user's data folder.
#include <string>

class TATShell {
public:
    // dataHome: the XDG data folder the registration goes to; data
    // folders searched are this one and XDG_DATA_DIRS.
    explicit TATShell(std::string dataHome);

    std::string Extension;   // ".nxh"
    std::string IconPath;
    bool ShowInNew = false;  // no counterpart here
    std::string TypeName;    // the type's description
    std::string PathToApp;   // the program that opens the files
    std::string KeyName;     // names the launcher file
    std::string MimeType = "application/x-nxh-ebook";

    // The launcher (desktop file name) of a program that opens files of
    // Extension; empty when no program does.
    std::string GetAssociatedProgram() const;
    // Declares the type and makes PathToApp its program; false when the
    // files cannot be written.
    bool RegisterExtension() const;

private:
    std::string m_dataHome;
};
