/*
 * Keeps file names in order from oldest to newest and ties each position to a numbered setting.
 * Load and Save walk the same slots in the same direction, so the order survives a round trip.
 */
#include "reader/uReaderRecent.h"

#include "foundation/u3Utils_settings.h"

#include <algorithm>

void TReaderRecentFiles::Add(const std::string& file)
{
    const auto at = std::find(m_files.begin(), m_files.end(), file);
    // Taking the old entry out first means a listed file never pushes another one out, even when
    // the list is full.
    if (at != m_files.end())
        m_files.erase(at);
    else if (m_files.size() >= kMax)
        m_files.erase(m_files.begin());
    m_files.push_back(file);
}

void TReaderRecentFiles::Remove(const std::string& file)
{
    const auto at = std::find(m_files.begin(), m_files.end(), file);
    if (at != m_files.end())
        m_files.erase(at);
}

void TReaderRecentFiles::Load()
{
    m_files.clear();
    for (std::size_t n = 0; n < kMax; ++n) {
        const std::string file = ReadSetting("RecentFile", std::to_string(n));
        // Gaps and repeats close up: stored "a", "", "a", "b" loads as a, b.
        if (!file.empty() && std::find(m_files.begin(), m_files.end(), file) == m_files.end())
            m_files.push_back(file);
    }
}

void TReaderRecentFiles::Save() const
{
    // Every slot is written; with two files, slots 2 to 4 get empty text, which wipes names from a
    // longer list saved earlier.
    for (std::size_t n = 0; n < kMax; ++n)
        WriteSetting("RecentFile", std::to_string(n), n < m_files.size() ? m_files[n] : std::string());
}
