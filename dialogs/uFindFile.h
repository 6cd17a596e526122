#pragma once
// TFindFile: finds the entries of one folder, or of a whole folder tree
// (breadth first), whose names match a pattern, without case. Folders are
// told from files by their type; symbolic links to folders are listed but
// never entered. It may run on a worker thread: it reads only its own
// fields, which are set before the start, and Abort may be called from any
// thread.
#include "foundation/EnumSet.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

enum TAttrOption { ffReadOnly, ffHidden, ffSystem, ffVolumeID, ffDirectory, ffArchive };
using TAttrOptions = TEnumSet<TAttrOption>;

class TFindFile {
public:
    // The folder to search; a trailing '/' is added when missing.
    std::string Directory;
    // Name patterns ('*', '?') separated by ';'; "*.*" takes every name.
    std::string Filter = "*.*";
    bool Recurse = false;
    // Which entries may be found: folders only with ffDirectory, hidden
    // entries (names starting with '.') only with ffHidden.
    TAttrOptions Attributes{ffReadOnly, ffHidden, ffSystem, ffArchive};
    std::vector<std::string> Files;

    std::function<void()> BeforeExecute;
    std::function<void()> AfterExecute;
    // Every folder before it is searched; setting abort ends the search.
    std::function<void(const std::string& path, bool& abort)> OnNewPath;
    // Every entry found, with its full path.
    std::function<void(const std::string& fileName)> OnFind;

    // Runs one search; the abort flag is cleared at its start.
    void Execute();
    // Ends a running search at its next entry.
    void Abort() { m_abort = true; }
    bool Aborted() const { return m_abort; }

    int64_t FoldersFound() const { return m_folders; }
    int64_t FilesFound() const { return m_files; }
    int64_t BytesFound() const { return m_bytes; }

    // The name matches one of the patterns (without case).
    static bool Matches(const std::string& name, const std::string& filter);

private:
    // Searches one folder; its subfolders (links not) go to the end of
    // subfolders when given.
    void SearchFolder(const std::string& folder, const std::vector<std::string>& patterns,
                      std::deque<std::string>* subfolders);
    void SearchTree(const std::string& root, const std::vector<std::string>& patterns);

    std::atomic<bool> m_abort{false};
    int64_t m_folders = 0;
    int64_t m_files = 0;
    int64_t m_bytes = 0;
};
