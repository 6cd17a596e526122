#pragma once
// Book files and settings for the reading program's tests.
#include <QString>

#include <string>
#include <vector>

namespace readertest {

// Writes a book whose pages hold the given texts (its chapter tree lists
// them in order), the cover on page `cover`, and the reader window
// settings. Returns the page indexes.
struct TBookPlan {
    std::string title = "Libro de prueba";
    std::vector<std::string> pages{"uno", "dos", "tres"};
    int cover = 0;
    int windowMode = 0;
    bool forceFullScreen = false;
    bool showTree = true;
    std::string rdwindow;
};
std::vector<int> WriteBook(const QString& path, const TBookPlan& plan = {});

// Clears what the reading program keeps between runs.
void ClearReaderSettings();

} // namespace readertest
