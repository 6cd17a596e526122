#pragma once
// The recent files list of the authoring window: up to five book files,
// oldest first, newest last, kept in the settings section "RecentFile"
// (values "0" to "4"). Entries are compared exactly, as file names on this
// system are: "a.nxh" and "A.nxh" are two files. The window keeps one menu
// item per entry and rebuilds them from Entries() after a change.
#include <string>
#include <vector>

class TRecentFiles {
public:
    static constexpr int kMaxEntries = 5;

    // Reads the section; every non-empty value is an entry. From then on
    // new entries are accepted.
    void Load();
    // Writes the entries to "0".."count-1" and empties the values above;
    // nothing when the list was never loaded.
    void Save() const;

    // Takes the entries as they are (oldest first) as a loaded list.
    void Assign(const std::vector<std::string>& entries)
    {
        m_entries = entries;
        m_accepting = true;
    }

    // New entries are taken only after the list was loaded.
    bool Accepting() const { return m_accepting; }
    void SetAccepting(bool on) { m_accepting = on; }

    enum class TAddResult { Ignored, Moved, Added };
    // Enters a book file: nothing before Load, nor for files in the
    // examples folder or without a book extension; a file already listed
    // moves to the end; a sixth file drops the oldest.
    TAddResult Add(const std::string& file);
    // Removes the entry equal to the name; false when there is none.
    bool Remove(const std::string& file);

    const std::vector<std::string>& Entries() const { return m_entries; }
    bool Empty() const { return m_entries.empty(); }

private:
    std::vector<std::string> m_entries;
    bool m_accepting = false;
};
