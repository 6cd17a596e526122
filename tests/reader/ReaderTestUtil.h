#pragma once
// Book files and settings for the reading program's tests.
#include <QString>

#include <functional>
#include <memory>

#include <string>
#include <vector>

class TMainForm;
class TNXHset;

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
    // Protects the page of this index with password slot `passwordSlot`
    // (1 to 127; 128 and above name the same slots) holding `password`
    // (-1: no page protected).
    int protectedPage = -1;
    int passwordSlot = 0;
    std::string password;
    // Book properties to set.
    std::vector<std::pair<std::string, std::string>> properties;
    // Anything else the book should hold, added before it is saved.
    std::function<void(TNXHset& book, const std::vector<int>& pages)> extra;
};
std::vector<int> WriteBook(const QString& path, const TBookPlan& plan = {});

// Clears what the reading program keeps between runs.
void ClearReaderSettings();

// A reading window with these arguments, not shown yet.
std::unique_ptr<TMainForm> MakeWindow(const std::vector<std::string>& args);
// Runs a layout pass that is waiting.
void Settle(TMainForm& form);
// A window shown (its first showing finds the book) and laid out.
std::unique_ptr<TMainForm> OpenWindow(const std::vector<std::string>& args);
// The paragraphs of the page shown, each followed by "|".
std::string ShownText(TMainForm& form);

} // namespace readertest
