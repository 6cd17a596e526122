#pragma once
// What the main window does with a followed link: decided from the link
// object's type, a special link's kind and placement, and where the link
// was activated, without touching any window.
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
    IndependentWindow,  // a secondary window `name` without toolbar
    NewWindow,          // a new secondary window
    Popup,              // a borderless popup at the click
    GoToAnchor,         // the main view to `anchor`
    CloseMainWindowInfo,// "Cierre ventana: Programa de Lectura"
    CloseWindow,        // the secondary window `name`
    KeywordSearch,
    PreviousPage,
    NextPage,
    AutoImport,
    PrintFrame,         // the page of the source's frame
    PrintNamed,         // the frame or window `name`
    PluginLink
};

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

TLinkPlan PlanLink(const TLinkFacts& facts);

// Closing (kind 2) and printing (kinds 8, 9) a named target.
enum class TNamedTargetStep { FilePrint, CloseMainWindowInfo, CloseWindow, Print };
TNamedTargetStep PlanNamedTarget(const std::string& name, int kind);
