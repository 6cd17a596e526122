#pragma once
// Creating extracted files safely: entry names never leave the folder they
// are extracted into, symbolic links are never followed below it, and a
// file only takes its final name once it is complete.
#include <cstddef>
#include <string>
#include <vector>

namespace sfx {

// A folder descriptor that closes itself.
class TFolderHandle {
public:
    TFolderHandle() = default;
    explicit TFolderHandle(int fd) : m_fd(fd) {}
    ~TFolderHandle();
    TFolderHandle(TFolderHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TFolderHandle& operator=(TFolderHandle&& other) noexcept;
    TFolderHandle(const TFolderHandle&) = delete;
    TFolderHandle& operator=(const TFolderHandle&) = delete;

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Opens a folder that the user or the caller chose (links in its path are
// followed: it is their choice). Closed handle when it cannot be opened.
TFolderHandle OpenFolder(const std::string& path);

// Splits an entry name at "/" and "\" into its parts, dropping empty and
// "." parts. False for a name that is absolute, carries a drive ("c:") or
// has a ".." part, or that has no part left.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts);

// Opens the first `count` parts as a chain of sub-folders below root,
// creating missing ones when asked, never following a symbolic link.
// Closed handle when a part is missing, is not a folder or is a link.
TFolderHandle OpenSubFolders(const TFolderHandle& root, const std::vector<std::string>& parts, size_t count,
                             bool create);

// True when `name` exists in the folder (a link counts, it is not followed).
bool EntryExists(const TFolderHandle& folder, const std::string& name);

// A file being written under a temporary name in its folder; Commit gives
// it its final name (replacing what had that name, a link included, without
// following it); anything else removes it.
class TPendingFile {
public:
    TPendingFile() = default;
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // False when the temporary file cannot be created. `executable` gives
    // the file the execute bits that the file mode creation mask allows.
    bool Create(const TFolderHandle& folder, const std::string& finalName, bool executable = false);
    // Raises EWriteFailed when not every byte is written.
    void Write(const void* data, size_t count);
    // Closes and renames; false (and the temporary file gone) on failure.
    bool Commit();
    void Discard();

private:
    int m_dirFd = -1;
    int m_fd = -1;
    std::string m_tempName;
    std::string m_finalName;
};

// Raised by TPendingFile::Write.
struct EWriteFailed {
    int error;
};

} // namespace sfx
