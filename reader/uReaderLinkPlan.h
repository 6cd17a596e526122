#pragma once
// What the reading main window does with a followed link, decided from the
// link object's type, a special link's kind and placement, and where the
// link was activated, without touching any window.
#include <cstdint>
#include <string>

enum class TReaderLinkStep {
    Nothing,
    Unsupported,        // "Sin definir o sin apoyo."
    FollowPage,         // a page object, with `anchor`
    TextLink,           // the text link's address
    FileLink,           // an embedded file
    ShortReference,     // the referenced object, as a special link
    ShowInPageFrame,    // the target in the frame of the source's page
    ShowInTargetWindow, // the target in the frame or window `name`
    SecondaryWindow,    // the target in the secondary window `name`
    NewWindow,          // the target in a new secondary window
    Popup,              // the target in a popup at the click
    FollowTarget,       // the target as a plain link, with `anchor`
    GoToAnchor,         // the main view to `anchor`
    CloseMainWindow,
    CloseNamed,         // the window `name`
    KeywordSearch,
    PreviousPage,
    NextPage,
    PrintFrame,         // the page of the source's frame
    PrintNamed,         // the frame or window `name`
    PluginLink
};

struct TReaderLinkFacts {
    uint8_t type = 26;
    // A special link's record.
    uint8_t kind = 0;
    uint8_t placement = 0;
    int32_t anchor = -1;
    std::string targetName;
    bool targetResolved = false;
    // Where it was activated.
    bool readOnly = true;
    bool boxKnown = false;        // the source lies in a text box
    bool senderIsMainView = true;
    bool sourceIsPageSurface = false;
};

struct TReaderLinkPlan {
    TReaderLinkStep step = TReaderLinkStep::Nothing;
    int32_t anchor = -1;
    std::string name;
};

TReaderLinkPlan PlanReaderLink(const TReaderLinkFacts& facts);

// Closing (kind 2) and printing (kind 9) a named target.
enum class TReaderNamedStep { PrintCommand, CloseMainWindow, CloseWindow, Print };
TReaderNamedStep PlanReaderNamedTarget(const std::string& name, int kind);
