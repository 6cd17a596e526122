#pragma once
// What the main window shows for the selected control: which toolbars and
// menus an edited control brings, and the status texts and enable states
// of a selection, as data computed from plain facts.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// --- the control that starts being edited

enum class TEditedControl { Picture, Table, IndependentFrame, TextBox, TableTextBox, FormButton, OtherVisual, Other };
enum class TBar : uint8_t { Off, On, Unchanged };
enum class TDescriber { Picture, Selection, IndependentFrame, OtherObject };

struct TEditStartRow {
    TBar inserimenti, formato, parag, table, image, floating;
    bool rulerHandles;
    bool textMenus;
    const char* objectMenu; // "" for none
    TDescriber describe;
};
const TEditStartRow& EditStartRow(TEditedControl control);
// The toolbar names in the order of the row's fields.
const char* const* EditStartToolbars();
// Shown or hidden with the text menus, and enabled or disabled with them.
const char* const* TextMenusShown();   // nil-terminated
const char* const* TextMenusEnabled(); // nil-terminated
const char* const* ObjectMenus();      // nil-terminated

// --- descriptions

struct TStatusOutput {
    std::optional<std::string> panel0, panel3, simple;
    std::vector<std::pair<std::string, bool>> enabled; // item name, state
    std::vector<std::pair<std::string, bool>> down;    // toolbar button, state
    std::optional<std::string> linkHint;
    std::optional<bool> copyCommands; // EnableCopyCommands with this value
};

// A selected text box.
struct TTextFacts {
    bool hasParagraph = true; // the caret lies in a paragraph
    uint8_t alignment = 0;
    uint8_t numbering = 0;
    bool hasTextAttributes = true;
    uint8_t style = 0;              // bit 0 bold, bit 1 italic
    bool hasLink = false;
    bool linkIsSpecial = false;     // type 10
    bool linkIsPlugin = false;      // type 10, kind 10
    std::string linkDescription;
    bool selection = false;         // the selection is not empty
    bool editMode = true;
    std::string pageName;
    bool pageStored = true;
    int32_t pageIndex = 0;
    int32_t pageSlots = 0;          // the book's page slots
    std::optional<std::string> frameName;
    bool frameInView = true;        // the frame lies directly in a page view
    int32_t selParagraph = 0, selCharacter = 0;
    bool inTable = false;
    int columns = 0, rows = 0;
};
TStatusOutput DescribeText(const TTextFacts& facts);

struct TPictureFacts {
    bool zone = false;          // a zone of the picture is selected
    bool floating = false;      // the picture floats
    bool hasLinkObject = false; // the picture has a link
    bool percent = false;
    int width = 0, height = 0;             // shown
    int storedWidth = 0, storedHeight = 0; // stored
};
TStatusOutput DescribePictureStatus(const TPictureFacts& facts);

struct TFrameFacts {
    bool selected = true;
    int width = 0, height = 0;
    bool percent = false;
    std::optional<std::string> pageName; // none: the frame shows no page
    std::string frameName;
};
TStatusOutput DescribeFrameStatus(const TFrameFacts& facts);

// Form fields and other on-page objects by their object type.
TStatusOutput DescribeOtherStatus(uint8_t type, bool iconPanel);
