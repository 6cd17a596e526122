#pragma once
// The engine of the self-extracting stub: it finds the zip archive behind
// the stub's own bytes, lists it, shows the licence it carries, installs
// its entries into the chosen folder and composes the command to start.
// It talks to its window only through TStubWindow, so that it runs the
// same under the dialogs, the unattended mode and the tests.
#include "uSFXderzip.h"
#include "uSFXfiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTemporaryDir;

namespace sfx {

// Ids of the main window's labels that the engine changes.
enum TStubLabel { slFolder = 100, slMessage = 132, slNotice1 = 120, slNotice2 = 121 };

// What the engine asks of its window.
class TStubWindow {
public:
    virtual ~TStubWindow() = default;
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // The password dialog; returns the text entered (at most 79 characters).
    virtual std::string AskPassword() = 0;
    // The overwrite question for ExistingName; true for "Sí". dontAskAgain
    // tells whether "No volver a preguntar" was ticked.
    virtual bool AskOverwrite(const std::string& existingName, bool& dontAskAgain) = 0;
    // The status line, painted at once.
    virtual void SetStatus(const std::string& text) = 0;
    // The licence box (bytes in the Windows code page).
    virtual void SetLicence(const std::string& text) = 0;
    virtual void SetLabel(int id, const std::string& text) = 0;
    // Presses "&Instalar" as soon as the current work is over.
    virtual void PostInstall() = 0;
};

// The size of the executable image at the head of a file, read from its
// own ELF headers (the end of its last segment, section or header table);
// 0 when the file does not start with an ELF image.
uint64_t ExecutableImageSize(const TZipFile& file);

class TSFXStub {
public:
    TSFXStub();
    ~TSFXStub();
    TSFXStub(const TSFXStub&) = delete;
    TSFXStub& operator=(const TSFXStub&) = delete;

    // Opens the executable that carries the archive. The archive starts 8
    // bytes after the stub's image (see ExecutableImageSize) unless
    // archiveStart is given.
    bool OpenOwnFile(const std::string& path, uint64_t archiveStart = 0);
    bool CloseOwnFile() { return m_own.Close(); }
    const std::string& OwnPath() const { return m_ownPath; }
    uint64_t ArchiveStart() const { return m_archiveStart; }

    // The listing pass (listing true) or the install pass.
    void ProcessArchive(TStubWindow& window, bool listing);
    // Sets the mark of every entry (the window does it after listing).
    void SetAllMarks();

    // State shared with the window.
    std::string LastPassword;
    std::string InstallDir;
    std::string RunCommand;
    bool LicenceShown = false;
    int OverwriteMode = 0; // 0 replace silently, 1 keep, 2 ask
    bool FileExistAnswer = false;
    std::string ExistingName;

    // The entries found by the listing pass, each with its mark.
    const std::vector<std::pair<std::string, bool>>& Marks() const { return m_marks; }
    // True when the last install pass went through every entry up to the
    // central directory and each one was installed or deliberately kept.
    bool InstallSucceeded() const { return m_installOk; }

    // The program to start and its arguments, from RunCommand: a bare name
    // that matched an installed file gives that file with "/INIT" and
    // "/SELF=" + the own path; a command with arguments gives its program
    // (relative to the install folder) and its switch and book name.
    std::string RunProgram() const;
    std::vector<std::string> RunArguments() const;

private:
    // Writes at most `keep` bytes of the entry; crcOk tells whether the
    // whole entry was written and its CRC-32 checked.
    bool ExtractStubEntry(TStubWindow& window, const TFolderHandle& folder, const std::string& finalName,
                          const std::string& path, const TZipEntry& entry, TZipKeys* keys, bool executable,
                          uint64_t keep, bool& crcOk);
    void ShowLicence(TStubWindow& window, const std::string& path);
    bool PrepareFolder(TStubWindow& window, const TFolderHandle& root, const std::vector<std::string>& parts,
                       const std::string& folderPath, TFolderHandle& folder);
    void ListingEntry(TStubWindow& window, const TZipEntry& entry, bool& stop);
    enum TEntryOutcome { eoNext, eoEndPass, eoEndWalk, eoPasswordFailed };
    // eoEndPass ends the pass at once; eoEndWalk ends the walk and still
    // checks the marks.
    TEntryOutcome InstallEntry(TStubWindow& window, const TZipEntry& entry);
    void ClearMark(const std::string& name);
    void SetRunCommandFromLicence(const std::string& line);

    TZipFile m_own;
    std::string m_ownPath;
    uint64_t m_archiveStart = 0;
    std::vector<std::pair<std::string, bool>> m_marks;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    bool m_installOk = false;
    // The command split for starting.
    std::string m_runProgram;
    std::vector<std::string> m_runArgs;
};

// Lower-cases A to Z only.
std::string LowerAscii(std::string text);

} // namespace sfx
