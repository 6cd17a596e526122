#pragma once
// What a main window does with a followed link: decided from the link
// object's type, a special link's kind and placement, and where the link
// was activated, without touching any window. Both programs plan with it;
// what differs between them is the data they pass in (TLinkProgram).
#include <cstdint>
#include <string>

enum class TLinkStep {
    Nothing,
    Unsupported,        // "Sin definir o sin apoyo."
    FollowPage,         // a page, with `anchor`
    FollowTarget,       // the special link's target object, as a page link with `anchor`
    TextLink,           // the text link's address
    FileLink,           // an embedded file
    ShortReference,     // the referenced object, as a special link
    AskStorePage,       // unsaved page changes: ask, store and show again
    ShowInPageFrame,    // the target in the frame of the source's page
    ShowInTargetWindow, // the target in the frame or window `name`
    SecondaryWindow,    // a secondary window `name` without toolbar
    NewWindow,          // a new secondary window
    Popup,              // a borderless popup at the click
    GoToAnchor,         // the main view to `anchor`
    CloseMainWindow,    // the program's main window (the authoring program only says so)
    CloseWindow,        // the secondary window `name`
    KeywordSearch,
    PreviousPage,
    NextPage,
    AutoImport,
    PrintFrame,         // the page of the source's frame
    PrintNamed,         // the frame or window `name`
    PluginLink
};

// What one program's windows do differently with links.
struct TLinkProgram {
    bool editMode = true;            // a page link acts in an editable view too
    bool popupAtPlacement7 = true;   // placement 7 opens a popup as 4 does
    bool automaticImport = true;     // kind 6 imports in an editable view
    bool rootNameClosesMain = false; // a close link naming "_root" closes the main window
};
// The authoring program: an edit mode, automatic import, placement 7.
inline constexpr TLinkProgram kAuthoringLinks{};
// The reading program: read-only views; "_root" is its main window.
inline constexpr TLinkProgram kReaderLinks{false, false, false, true};

struct TLinkFacts {
    uint8_t type = 26;
    // A special link's record.
    uint8_t kind = 0;
    uint8_t placement = 0;
    int32_t anchor = -1;
    std::string targetName;
    bool targetResolved = false;
    // Where it was activated.
    bool readOnly = false;        // the view is in reading mode
    bool boxKnown = false;        // the source lies in a text box
    bool senderIsMainView = true;
    bool sourceIsPageSurface = false;
    bool pageUnsaved = false;     // the view holds page changes outside the temporary frame set
};

struct TLinkPlan {
    TLinkStep step = TLinkStep::Nothing;
    int32_t anchor = -1;
    std::string name;
};

TLinkPlan PlanLink(const TLinkFacts& facts, const TLinkProgram& program);

// Closing (kind 2) and printing (kinds 8, 9) a named target.
enum class TNamedTargetStep { PrintCommand, CloseMainWindow, CloseWindow, Print };
TNamedTargetStep PlanNamedTarget(const std::string& name, int kind);
