/*
 * Turns the facts of a followed link into one step, with results that depend on the arguments
 * alone. PlanLink sorts by object type first and reads the kind only for special links; the kind
 * that shows a page goes on to ShowPage, which separates editable from reading views before it
 * looks at the placement. An empty plan means step Nothing, anchor -1 and no name. PlanNamedTarget
 * stands apart and needs only a name and a kind.
 */
#include "pageview/uLinkPlan.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string s) { return tome::text::asciiLower(std::move(s)); }

// Object types the main window follows.
enum : uint8_t { kPage = 0, kTextLink = 1, kZipLink = 2, kFileLink = 3, kSpecialLink = 10, kShortReference = 11 };

// Special link kinds.
enum : uint8_t {
    kNone = 0, kShowPage = 1, kCloseWindow = 2, kKeywordSearch = 3, kPrevious = 4, kNext = 5,
    kAutoImport = 6, kCartItem = 7, kPrintFrame = 8, kPrintNamed = 9, kPlugin = 10
};

TLinkPlan ShowPage(const TLinkFacts& f, const TLinkProgram& program)
{
    const int32_t anchor = f.anchor;
    // An editable view ignores every placement but 6: placement 4 with a resolved target gives
    // FollowTarget here, where a reading view would give Popup.
    if (!f.readOnly) {
        if (!program.editMode)
            return {};
        if (f.placement == 6)
            return {TLinkStep::GoToAnchor, anchor, {}};
        return f.targetResolved ? TLinkPlan{TLinkStep::FollowTarget, anchor, {}} : TLinkPlan{};
    }
    // Comes before the target and placement tests, so unsaved changes raise the question even when
    // the link would then lead nowhere.
    if (f.pageUnsaved)
        return {TLinkStep::AskStorePage, anchor, {}};
    // Placement 6 only moves to an anchor and so needs no resolved target.
    if (!f.targetResolved && f.placement != 6)
        return {};
    switch (f.placement) {
    case 0:
        if (f.senderIsMainView && f.boxKnown)
            return {TLinkStep::ShowInPageFrame, anchor, {}};
        return {};
    case 1:
        return {TLinkStep::ShowInTargetWindow, anchor, f.targetName};
    case 2:
        return {TLinkStep::SecondaryWindow, anchor, f.targetName};
    case 3:
        return {TLinkStep::NewWindow, anchor, f.targetName};
    case 7:
        // Placement 7 shares the popup rules of 4, including the need for a text box, but only
        // where the program allows it.
        if (!program.popupAtPlacement7)
            return {};
        [[fallthrough]];
    case 4:
        if (f.boxKnown)
            return {TLinkStep::Popup, anchor, f.targetName};
        return {};
    case 5:
        return {TLinkStep::FollowTarget, anchor, {}};
    case 6:
        return {TLinkStep::GoToAnchor, anchor, {}};
    default:
        return {};
    }
}

} // namespace

TLinkPlan PlanLink(const TLinkFacts& f, const TLinkProgram& program)
{
    switch (f.type) {
    case kPage:
        return {TLinkStep::FollowPage, -1, {}};
    case kTextLink:
        return {TLinkStep::TextLink, -1, {}};
    case kZipLink:
        return {};
    case kFileLink:
        return {TLinkStep::FileLink, -1, {}};
    case kShortReference:
        if (f.readOnly && f.sourceIsPageSurface)
            return {TLinkStep::ShortReference, -1, {}};
        return {};
    case kSpecialLink:
        break;
    default:
        return {TLinkStep::Unsupported, -1, {}};
    }
    switch (f.kind) {
    case kShowPage:
        return ShowPage(f, program);
    case kCloseWindow:
        // Anchor -2 closes the main window in both programs, while the name counts only with
        // rootNameClosesMain. The name is compared in lower case, so "_ROOT" matches too.
        if (f.anchor == -2 || (program.rootNameClosesMain && Lower(f.targetName) == "_root"))
            return {TLinkStep::CloseMainWindow, -1, {}};
        return {TLinkStep::CloseWindow, -1, f.targetName};
    case kKeywordSearch:
        return {TLinkStep::KeywordSearch, -1, {}};
    case kPrevious:
    case kNext:
        if (!f.boxKnown)
            return {};
        return {f.kind == kPrevious ? TLinkStep::PreviousPage : TLinkStep::NextPage, -1, {}};
    case kAutoImport:
        if (f.readOnly || !program.automaticImport)
            return {};
        return {TLinkStep::AutoImport, -1, {}};
    case kPrintFrame:
        return {TLinkStep::PrintFrame, -1, {}};
    case kPrintNamed:
        return {TLinkStep::PrintNamed, -1, f.targetName};
    case kPlugin:
        return {TLinkStep::PluginLink, -1, {}};
    case kNone:
    case kCartItem:
    default:
        return {};
    }
}

TNamedTargetStep PlanNamedTarget(const std::string& name, int kind)
{
    const std::string lower = Lower(name);
    if (kind == 9 && lower == "_showprint")
        return TNamedTargetStep::PrintCommand;
    // Unlike PlanLink, this takes "_root" as the main window whatever the program, as no
    // TLinkProgram is passed in.
    if (kind == 2)
        return lower == "_root" ? TNamedTargetStep::CloseMainWindow : TNamedTargetStep::CloseWindow;
    return TNamedTargetStep::Print;
}
