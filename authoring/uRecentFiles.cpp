/*
 * Keeps a short list of book files in memory between Load, which fills it from the settings, and
 * Save, which writes it back; Add and Remove change only the memory copy, so a change lasts only
 * after Save.
 */
#include "authoring/uRecentFiles.h"

#include "authoring/uFileKinds.h"
#include "foundation/u3Utils_settings.h"

#include <algorithm>

namespace {
const char* const kSection = "RecentFile";
}

void TRecentFiles::Load()
{
    m_entries.clear();
    for (int i = 0; i < kMaxEntries; ++i) {
        const std::string value = ReadSetting(kSection, std::to_string(i));
        if (!value.empty())
            m_entries.push_back(value);
    }
    m_accepting = true;
}

void TRecentFiles::Save() const
{
    // A list never loaded knows nothing of what is stored.
    if (!m_accepting)
        return;
    // Writes the unused slots too: with two entries, "2" to "4" become empty, so names stored
    // earlier do not return at the next Load.
    for (int i = 0; i < kMaxEntries; ++i) {
        const size_t at = static_cast<size_t>(i);
        WriteSetting(kSection, std::to_string(i), at < m_entries.size() ? m_entries[at] : std::string());
    }
}

TRecentFiles::TAddResult TRecentFiles::Add(const std::string& file)
{
    if (!m_accepting || file.empty() || IsInExamplesFolder(file) || !IsRecentBookExtension(file))
        return TAddResult::Ignored;
    const auto it = std::find(m_entries.begin(), m_entries.end(), file);
    if (it != m_entries.end()) {
        m_entries.erase(it);
        m_entries.push_back(file);
        return TAddResult::Moved;
    }
    // A loop, since Assign takes a list of any length: with seven entries, three go before the new
    // one enters.
    while (m_entries.size() >= static_cast<size_t>(kMaxEntries))
        m_entries.erase(m_entries.begin());
    m_entries.push_back(file);
    return TAddResult::Added;
}

bool TRecentFiles::Remove(const std::string& file)
{
    const auto it = std::find(m_entries.begin(), m_entries.end(), file);
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}
