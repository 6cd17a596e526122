#pragma once
// The visited pages of the reading program: book links
// "vorta://<file>|<page>", oldest first, and the position of the one shown.
// It lives as long as the window and is not cleared when a book opens.
#include <string>
#include <vector>

class TReaderHistory {
public:
    // The entry of a page of a book.
    static std::string Entry(const std::string& file, int page);

    // A page was shown: an entry that differs from the current one goes in
    // right after it (the later ones stay) and becomes current. True when
    // it went in.
    bool Record(const std::string& entry);
    // Makes an index current; false (and nothing changes) when out of range.
    bool Go(int index);

    int Current() const { return m_current; }
    int Count() const { return static_cast<int>(m_items.size()); }
    const std::string& At(int index) const { return m_items.at(static_cast<size_t>(index)); }
    const std::vector<std::string>& Items() const { return m_items; }
    bool CanGoBack() const { return m_current > 0; }
    bool CanGoForward() const { return m_current >= 0 && m_current < Count() - 1; }

private:
    std::vector<std::string> m_items;
    int m_current = -1;
};
