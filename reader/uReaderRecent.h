#pragma once
// The reading program's recent books: at most five, the most recent last.
#include <string>
#include <vector>

class TReaderRecentFiles {
public:
    static constexpr std::size_t kMax = 5;
    // A listed file moves to the end; a new one is appended, the oldest
    // dropped when the list is full.
    void Add(const std::string& file);
    void Remove(const std::string& file);
    const std::vector<std::string>& Files() const { return m_files; }

    // Section "RecentFile", values "0" to "4" of the settings.
    void Load();
    void Save() const;

private:
    std::vector<std::string> m_files;
};
