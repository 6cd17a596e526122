/*
 * Searches a folder, or a tree breadth first, for entries whose names match a list of patterns,
 * and keeps the paths, counts and byte total. Execute resets the results, splits the filter once
 * and hands the patterns to SearchFolder, either directly or through SearchTree's queue.
 * SearchFolder reads and sorts the whole folder before it calls out, so the callbacks run with no
 * directory handle open. They run on the thread that called Execute, and m_abort is what stops the
 * loops early.
 */
#include "dialogs/uFindFile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>

namespace {

// Splits at ';' and trims spaces only, dropping empty parts: " *.txt ;;*.*" gives "*.txt" and "*".
// An empty filter gives no patterns, and then no name matches.
std::vector<std::string> FindFilePatterns(const std::string& filter)
{
    std::vector<std::string> patterns;
    size_t at = 0;
    while (at <= filter.size()) {
        size_t end = filter.find(';', at);
        if (end == std::string::npos)
            end = filter.size();
        std::string p = filter.substr(at, end - at);
        while (!p.empty() && p.front() == ' ')
            p.erase(0, 1);
        while (!p.empty() && p.back() == ' ')
            p.pop_back();
        // Every name, also one without a dot.
        if (p == "*.*")
            p = "*";
        if (!p.empty())
            patterns.push_back(p);
        // After the last part this is size() + 1, which ends the loop.
        at = end + 1;
    }
    return patterns;
}

bool FindFileMatches(const std::string& name, const std::vector<std::string>& patterns)
{
    for (const std::string& p : patterns)
        if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}

struct TFoundEntry {
    std::string name;
    bool folder = false;    // by its type (a link to a folder counts)
    bool realFolder = false; // a folder that is no link: one to enter
};

// The entries of a folder in name order; an unreadable folder has none.
std::vector<TFoundEntry> FindFileEntries(const std::string& folder)
{
    std::vector<TFoundEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        // "." and ".." must go, or a recursive search would queue the same folder and its parent
        // again without end.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        TFoundEntry entry{n};
        unsigned char type = e->d_type;
        // Some file systems leave the type unknown. lstat is used so that a link still shows as a
        // link; if it fails, the entry counts as a file.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (lstat((folder + n).c_str(), &st) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        entry.realFolder = type == DT_DIR;
        entry.folder = entry.realFolder;
        if (type == DT_LNK) {
            struct stat st {};
            // stat follows the link, so a link to a folder is listed as one while realFolder stays
            // false. A dangling link fails here and counts as a file.
            entry.folder = stat((folder + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const TFoundEntry& a, const TFoundEntry& b) { return a.name < b.name; });
    return entries;
}

std::string FindFileWithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

bool TFindFile::Matches(const std::string& name, const std::string& filter)
{
    return FindFileMatches(name, FindFilePatterns(filter));
}

void TFindFile::Execute()
{
    // Cleared before BeforeExecute, so an Abort made from that callback still holds.
    m_abort = false;
    Files.clear();
    m_folders = m_files = m_bytes = 0;
    if (BeforeExecute)
        BeforeExecute();
    // Without this test an empty Directory would become "/" and the search would start at the
    // root.
    if (!Directory.empty()) {
        const std::vector<std::string> patterns = FindFilePatterns(Filter);
        if (Recurse)
            SearchTree(FindFileWithSlash(Directory), patterns);
        else
            SearchFolder(FindFileWithSlash(Directory), patterns, nullptr);
    }
    if (AfterExecute)
        AfterExecute();
}

void TFindFile::SearchFolder(const std::string& folder, const std::vector<std::string>& patterns,
                             std::deque<std::string>* subfolders)
{
    const std::vector<TFoundEntry> entries = FindFileEntries(folder);
    // Subfolders are queued before the attribute and name tests, so with "*.txt" a folder "docs"
    // is still entered though it is not listed itself.
    if (subfolders)
        for (const TFoundEntry& e : entries)
            if (e.realFolder)
                subfolders->push_back(folder + e.name + '/');
    bool abort = false;
    if (OnNewPath)
        OnNewPath(folder, abort);
    if (abort)
        m_abort = true;
    if (m_abort)
        return;
    for (const TFoundEntry& e : entries) {
        if (m_abort)
            return;
        if (e.folder && !Attributes.Contains(ffDirectory))
            continue;
        if (e.name[0] == '.' && !Attributes.Contains(ffHidden))
            continue;
        if (!FindFileMatches(e.name, patterns))
            continue;
        const std::string path = folder + e.name;
        Files.push_back(path);
        if (e.folder) {
            ++m_folders;
        } else {
            ++m_files;
            struct stat st {};
            // lstat again: a link adds its own size, not that of its target.
            if (lstat(path.c_str(), &st) == 0)
                m_bytes += st.st_size;
        }
        if (OnFind)
            OnFind(path);
    }
}

void TFindFile::SearchTree(const std::string& root, const std::vector<std::string>& patterns)
{
    // Taking from the front while SearchFolder appends at the back finishes one level before the
    // next begins.
    std::deque<std::string> queue{root};
    while (!queue.empty() && !m_abort) {
        const std::string folder = queue.front();
        queue.pop_front();
        SearchFolder(folder, patterns, &queue);
    }
}
