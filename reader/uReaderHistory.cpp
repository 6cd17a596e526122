/*
 * Adds entries to the list of visited pages and moves the current position within it.
 */
#include "reader/uReaderHistory.h"

std::string TReaderHistory::Entry(const std::string& file, int page)
{
    return "vorta://" + file + "|" + std::to_string(page);
}

bool TReaderHistory::Record(const std::string& entry)
{
    if (m_current >= 0 && m_items[static_cast<size_t>(m_current)] == entry)
        return false;
    // With A, B, C and A current, recording D gives A, D, B, C.
    m_items.insert(m_items.begin() + (m_current + 1), entry);
    ++m_current;
    return true;
}

bool TReaderHistory::Go(int index)
{
    if (index < 0 || index >= Count())
        return false;
    m_current = index;
    return true;
}
