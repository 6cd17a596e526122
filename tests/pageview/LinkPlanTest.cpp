// What a main window does with a link, by object type, special-link kind
// and placement, and where it was activated: the authoring program's rules
// and the reading program's, planned by the one plan both share.
#include "pageview/uLinkPlan.h"

#include <gtest/gtest.h>

#include <string>

namespace linkPlanTest {

namespace {

// Builds a type 10 link in which nothing stands in the way of a jump: the target is resolved, the
// box is known and the anchor is 7. The tests then change one field at a time, so a different step
// can be put down to that field. What is not set here keeps the default of TLinkFacts; placement 0
// relies on this for senderIsMainView.
TLinkFacts Special(uint8_t kind, uint8_t placement, bool readOnly)
{
    TLinkFacts f;
    f.type = 10;
    f.kind = kind;
    f.placement = placement;
    f.anchor = 7;
    f.targetName = "Derecha";
    f.targetResolved = true;
    f.readOnly = readOnly;
    f.boxKnown = true;
    return f;
}

// Runs links of the plain object types through the authoring rules. Type 11 needs two conditions
// at once: reading mode alone or a page surface alone gives Nothing, and both together give
// ShortReference.
TEST(LinkPlanAuthoring, ObjectTypes)
{
    struct Case {
        uint8_t type;
        bool readOnly;
        bool surface;
        TLinkStep step;
    } cases[] = {
        {0, false, false, TLinkStep::FollowPage},   {1, false, false, TLinkStep::TextLink},
        {2, false, false, TLinkStep::Nothing},      {3, false, false, TLinkStep::FileLink},
        {4, false, false, TLinkStep::Unsupported},  {9, false, false, TLinkStep::Unsupported},
        {12, false, false, TLinkStep::Unsupported}, {11, false, true, TLinkStep::Nothing},
        {11, true, false, TLinkStep::Nothing},      {11, true, true, TLinkStep::ShortReference},
    };
    for (const Case& c : cases) {
        TLinkFacts f;
        f.type = c.type;
        f.readOnly = c.readOnly;
        f.sourceIsPageSurface = c.surface;
        // The cast is for the failure text: a uint8_t would be streamed as a character, so type 9
        // would print as a tab.
        EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, c.step) << int(c.type);
    }
}

// Plans each placement from 0 to 7 twice. While reading, the placement picks the step; while
// editing, these placements come down to FollowTarget, except 6, which goes to the anchor in both
// modes.
TEST(LinkPlanAuthoring, PagePlacementsInReadingAndEditingMode)
{
    struct Case {
        uint8_t placement;
        TLinkStep reading, editing;
    } cases[] = {
        {0, TLinkStep::ShowInPageFrame, TLinkStep::FollowTarget},
        {1, TLinkStep::ShowInTargetWindow, TLinkStep::FollowTarget},
        {2, TLinkStep::SecondaryWindow, TLinkStep::FollowTarget},
        {3, TLinkStep::NewWindow, TLinkStep::FollowTarget},
        {4, TLinkStep::Popup, TLinkStep::FollowTarget},
        {5, TLinkStep::FollowTarget, TLinkStep::FollowTarget},
        {6, TLinkStep::GoToAnchor, TLinkStep::GoToAnchor},
        {7, TLinkStep::Popup, TLinkStep::FollowTarget},
    };
    for (const Case& c : cases) {
        const TLinkPlan reading = PlanLink(Special(1, c.placement, true), kAuthoringLinks);
        EXPECT_EQ(reading.step, c.reading) << int(c.placement);
        // The anchor has to come through for each placement, also where the step is not
        // GoToAnchor.
        EXPECT_EQ(reading.anchor, 7);
        EXPECT_EQ(PlanLink(Special(1, c.placement, false), kAuthoringLinks).step, c.editing) << int(c.placement);
    }
    EXPECT_EQ(PlanLink(Special(1, 1, true), kAuthoringLinks).name, "Derecha");

    // Placement 3 opens a new window whatever the name.
    TLinkFacts f = Special(1, 3, true);
    // This name means the main window when a kind 2 link closes something; for a kind 1 link with
    // placement 3 it must change nothing.
    f.targetName = "_root";
    EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, TLinkStep::NewWindow);
    // Popups need a text box as the source; a page view source does nothing.
    for (uint8_t placement : {4, 7}) {
        // The facts are built anew on each pass, so the "_root" name set above does not carry
        // over.
        f = Special(1, placement, true);
        f.boxKnown = false;
        EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, TLinkStep::Nothing);
    }
    // Placement 0 only from the main view with a text box.
    f = Special(1, 0, true);
    // The box stays known here, so the Nothing can only come from the sending view.
    f.senderIsMainView = false;
    EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, TLinkStep::Nothing);
    // Without a target only the anchor placement acts.
    for (bool readOnly : {true, false}) {
        f = Special(1, 1, readOnly);
        // The same facts serve both checks: unresolved with placement 1 they give Nothing, and
        // changing just the placement to 6 gives GoToAnchor. The loop shows that the mode makes no
        // difference to either.
        f.targetResolved = false;
        EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, TLinkStep::Nothing);
        f.placement = 6;
        EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, TLinkStep::GoToAnchor);
    }
    // Unsaved page changes in reading mode: the question instead of the jump.
    f = Special(1, 1, true);
    // With this flag left at its default, the same facts gave ShowInTargetWindow in the table
    // above.
    f.pageUnsaved = true;
    EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, TLinkStep::AskStorePage);
}

// Covers the link kinds other than 1, with placement 0 throughout. Some rows differ in a single
// fact: kind 4 gives PreviousPage with a box and Nothing without one, and kind 6 gives AutoImport
// while editing and Nothing while reading.
TEST(LinkPlanAuthoring, OtherKinds)
{
    struct Case {
        uint8_t kind;
        bool readOnly, box;
        TLinkStep step;
    } cases[] = {
        {0, false, true, TLinkStep::Nothing},        {2, false, true, TLinkStep::CloseWindow},
        {3, false, true, TLinkStep::KeywordSearch},  {4, false, true, TLinkStep::PreviousPage},
        {5, true, true, TLinkStep::NextPage},        {4, false, false, TLinkStep::Nothing},
        {6, false, true, TLinkStep::AutoImport},     {6, true, true, TLinkStep::Nothing},
        {7, false, true, TLinkStep::Nothing},        {8, true, true, TLinkStep::PrintFrame},
        {9, true, true, TLinkStep::PrintNamed},      {10, false, true, TLinkStep::PluginLink},
    };
    for (const Case& c : cases) {
        TLinkFacts f = Special(c.kind, 0, c.readOnly);
        f.boxKnown = c.box;
        EXPECT_EQ(PlanLink(f, kAuthoringLinks).step, c.step) << int(c.kind);
    }
    TLinkFacts close = Special(2, 0, true);
    // The anchor alone selects the main window here, as the name is still "Derecha" and not
    // "_root".
    close.anchor = -2;
    EXPECT_EQ(PlanLink(close, kAuthoringLinks).step, TLinkStep::CloseMainWindow);
}

// The step depends on name and kind together, and letter case does not count. "_showprint" selects
// the print command for kind 9 but is an ordinary name for kind 8; "_root" selects the main window
// for kind 2 but is an ordinary name for kind 9.
TEST(LinkPlanAuthoring, NamedTargetsToCloseOrPrint)
{
    EXPECT_EQ(PlanNamedTarget("_showprint", 9), TNamedTargetStep::PrintCommand);
    EXPECT_EQ(PlanNamedTarget("_ShowPrint", 9), TNamedTargetStep::PrintCommand);
    EXPECT_EQ(PlanNamedTarget("_showprint", 8), TNamedTargetStep::Print);
    EXPECT_EQ(PlanNamedTarget("_root", 2), TNamedTargetStep::CloseMainWindow);
    EXPECT_EQ(PlanNamedTarget("_ROOT", 2), TNamedTargetStep::CloseMainWindow);
    EXPECT_EQ(PlanNamedTarget("Ayuda", 2), TNamedTargetStep::CloseWindow);
    EXPECT_EQ(PlanNamedTarget("_root", 9), TNamedTargetStep::Print);
}

} // namespace

TEST(LinkPlanReader, WhatTheReaderDoesWithALink)
{
    using St = TLinkStep;
    // Makes type 10 facts as Special does, but in reading mode with a known box, and with anchor
    // and name open to each row. A row that passes neither gets anchor 5 and "marco".
    const auto special = [](uint8_t kind, uint8_t placement, bool resolved, int32_t anchor = 5,
                            std::string name = "marco") {
        TLinkFacts f;
        f.type = 10;
        f.kind = kind;
        f.placement = placement;
        f.targetResolved = resolved;
        f.anchor = anchor;
        f.targetName = std::move(name);
        f.boxKnown = true;
        f.readOnly = true;
        return f;
    };
    // The base for the rows about plain object types: each copy differs from it in its type, and
    // shortOnSurface also in its source.
    TLinkFacts page;
    page.readOnly = true;
    page.type = 0;
    TLinkFacts text = page;
    text.type = 1;
    TLinkFacts zip = page;
    zip.type = 2;
    TLinkFacts file = page;
    file.type = 3;
    TLinkFacts odd = page;
    odd.type = 5;
    TLinkFacts shortRef = page;
    shortRef.type = 11;
    TLinkFacts shortOnSurface = shortRef;
    shortOnSurface.sourceIsPageSurface = true;
    // Equals the "named frame" row but for the mode. The reader's rules give Nothing, where the
    // authoring rules would follow the target.
    TLinkFacts editing = special(1, 1, true);
    editing.readOnly = false;
    // The counterpart of the "previous" row: the missing box alone turns PreviousPage into
    // Nothing.
    TLinkFacts noBox = special(4, 0, false);
    noBox.boxKnown = false;
    TLinkFacts fromOtherView = special(1, 0, true);
    fromOtherView.senderIsMainView = false;
    // The name column is the name expected in the plan, not the one in the facts. "same frame"
    // carries "marco" in its facts and still expects an empty name, while "named frame" must hand
    // it on. The two main window rows get there by different ways: one by anchor -2 under the name
    // "marco", the other by "_ROOT" with anchor 0.
    const struct {
        const char* what;
        TLinkFacts facts;
        St step;
        std::string name;
    } cases[] = {
        {"page", page, St::FollowPage, ""},
        {"text link", text, St::TextLink, ""},
        {"zip link", zip, St::Nothing, ""},
        {"embedded file", file, St::FileLink, ""},
        {"other type", odd, St::Unsupported, ""},
        {"reference in a box", shortRef, St::Nothing, ""},
        {"reference on a page", shortOnSurface, St::ShortReference, ""},
        {"same frame", special(1, 0, true), St::ShowInPageFrame, ""},
        {"same frame of another view", fromOtherView, St::Nothing, ""},
        {"named frame", special(1, 1, true), St::ShowInTargetWindow, "marco"},
        {"secondary window", special(1, 2, true), St::SecondaryWindow, "marco"},
        {"new window", special(1, 3, true), St::NewWindow, "marco"},
        {"popup", special(1, 4, true), St::Popup, "marco"},
        {"as a plain link", special(1, 5, true), St::FollowTarget, ""},
        {"anchor without target", special(1, 6, false), St::GoToAnchor, ""},
        {"no target", special(1, 1, false), St::Nothing, ""},
        {"placement 7 is the editor's", special(1, 7, true), St::Nothing, ""},
        {"placement 9", special(1, 9, true), St::Nothing, ""},
        {"go to target while editing", editing, St::Nothing, ""},
        {"close the program", special(2, 0, false, -2), St::CloseMainWindow, ""},
        {"close _root", special(2, 0, false, 0, "_ROOT"), St::CloseMainWindow, ""},
        {"close a window", special(2, 0, false, 0, "ayuda"), St::CloseWindow, "ayuda"},
        {"keywords", special(3, 0, false), St::KeywordSearch, ""},
        {"previous", special(4, 0, false), St::PreviousPage, ""},
        {"next", special(5, 0, false), St::NextPage, ""},
        {"previous outside a box", noBox, St::Nothing, ""},
        {"automatic import", special(6, 0, true), St::Nothing, ""},
        {"cart", special(7, 0, true), St::Nothing, ""},
        {"print frame", special(8, 0, false), St::PrintFrame, ""},
        {"print named", special(9, 0, false, 0, "_showprint"), St::PrintNamed, "_showprint"},
        {"plug-in", special(10, 0, false), St::PluginLink, ""},
        {"kind 0", special(0, 0, true), St::Nothing, ""},
    };
    for (const auto& c : cases) {
        const TLinkPlan plan = PlanLink(c.facts, kReaderLinks);
        EXPECT_EQ(plan.step, c.step) << c.what;
        EXPECT_EQ(plan.name, c.name) << c.what;
    }
    // Uses 7 instead of the helper's default 5, and an unresolved target, so the anchor must come
    // from the facts themselves.
    EXPECT_EQ(PlanLink(special(1, 6, false, 7), kReaderLinks).anchor, 7);
    EXPECT_EQ(PlanNamedTarget("_ShowPrint", 9), TNamedTargetStep::PrintCommand);
    // For kind 2 "_showprint" is a window name like others; it has its special meaning with kind
    // 9, as the line before shows.
    EXPECT_EQ(PlanNamedTarget("_showprint", 2), TNamedTargetStep::CloseWindow);
    EXPECT_EQ(PlanNamedTarget("_Root", 2), TNamedTargetStep::CloseMainWindow);
    EXPECT_EQ(PlanNamedTarget("_root", 9), TNamedTargetStep::Print);
}

} // namespace linkPlanTest
