#pragma once
// Editing and preview: the edit button "EditButton" (down while editing),
// the menu item "Sololettura1" (F11, checked in preview) and the query-view
// button "BDBloc" with its item "Vediquery1", which has no view of its own.
// Switching shows or hides every editing item, button and toolbar, changes
// the status bar and the page view's read-only state, and asks for the
// book's edit password before editing.
#include "authoring/uCommandGroup.h"

#include <cstddef>

// How an item follows the mode.
enum class TEditModeShow {
    Editing,       // visible while editing, hidden in preview
    Preview,       // visible only in preview
    Never,         // hidden in both
    HideInPreview, // hidden when preview starts; the selection decides while editing
};

struct TEditModeItem {
    const char* name;
    TEditModeShow show;
};

// The items whose visibility follows the mode.
const TEditModeItem* EditModeItems(std::size_t& count);

class TEditModeCommands : public TCommandGroup {
public:
    explicit TEditModeCommands(TMainForm& form);

    void EditButtonClick(QObject* sender);
    void Sololettura1Click();
    void Vediquery1Click();
    void BDBlocClick() {}
    // The mode a book opens in (no password question): the edit button's
    // state, then everything that follows it. `describe`: the selected
    // text box is described again (the modified mark follows the book).
    void ApplyMode(bool editing, bool describe = true);

    // Whether the text's digest matches the book's edit password digest
    // ("." or empty: no password).
    static bool PasswordMatches(const std::string& digest, const std::string& text);

private:
    void ShowItemsFor(bool editing);
};
