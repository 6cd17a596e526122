/*
 * Decides what a followed link leads to, as a step with an anchor and a name, from facts the
 * caller has gathered. PlanReaderLink chooses by object type; only a special link goes on to its
 * kind, and kind 1 goes on to its placement in ReaderShowPage. An empty plan is the Nothing step
 * with anchor -1, unlike Unsupported, which only an unknown type gets.
 */
#include "reader/uReaderLinkPlan.h"

#include "platform/QtText.h"

namespace {

enum : uint8_t { kReaderPage = 0, kReaderTextLink = 1, kReaderZipLink = 2, kReaderFileLink = 3,
                 kReaderSpecialLink = 10, kReaderShortReference = 11 };

TReaderLinkPlan ReaderShowPage(const TReaderLinkFacts& f)
{
    const int32_t anchor = f.anchor;
    // Placement 6 only moves to an anchor, so it needs no resolved target. With an unresolved one,
    // placement 5 gives Nothing while 6 still gives GoToAnchor.
    if (!f.readOnly || (!f.targetResolved && f.placement != 6))
        return {};
    switch (f.placement) {
    case 0:
        // The page frame needs both a source in a text box and the main view as sender; the popup
        // of placement 4 needs only the box.
        if (f.senderIsMainView && f.boxKnown)
            return {TReaderLinkStep::ShowInPageFrame, anchor, {}};
        return {};
    case 1:
        return {TReaderLinkStep::ShowInTargetWindow, anchor, f.targetName};
    case 2:
        return {TReaderLinkStep::SecondaryWindow, anchor, f.targetName};
    case 3:
        return {TReaderLinkStep::NewWindow, anchor, {}};
    case 4:
        if (f.boxKnown)
            return {TReaderLinkStep::Popup, anchor, {}};
        return {};
    case 5:
        return {TReaderLinkStep::FollowTarget, anchor, {}};
    case 6:
        return {TReaderLinkStep::GoToAnchor, anchor, {}};
    default:
        // Placements above 6 are the authoring program's own.
        return {};
    }
}

} // namespace

TReaderLinkPlan PlanReaderLink(const TReaderLinkFacts& f)
{
    switch (f.type) {
    case kReaderPage:
        return {TReaderLinkStep::FollowPage, -1, {}};
    case kReaderTextLink:
        return {TReaderLinkStep::TextLink, -1, {}};
    case kReaderZipLink:
        return {};
    case kReaderFileLink:
        return {TReaderLinkStep::FileLink, -1, {}};
    case kReaderShortReference:
        if (f.readOnly && f.sourceIsPageSurface)
            return {TReaderLinkStep::ShortReference, -1, {}};
        return {};
    case kReaderSpecialLink:
        break;
    default:
        return {TReaderLinkStep::Unsupported, -1, {}};
    }
    switch (f.kind) {
    case 1:
        return ReaderShowPage(f);
    case 2:
        // Anchor -2 closes the main window whatever the name. The name is compared in lower case,
        // so "_ROOT" matches too, but CloseNamed passes it on as written.
        if (f.anchor == -2 || tome::text::asciiLower(f.targetName) == "_root")
            return {TReaderLinkStep::CloseMainWindow, -1, {}};
        return {TReaderLinkStep::CloseNamed, -1, f.targetName};
    case 3:
        return {TReaderLinkStep::KeywordSearch, -1, {}};
    case 4:
    case 5:
        if (!f.boxKnown)
            return {};
        return {f.kind == 4 ? TReaderLinkStep::PreviousPage : TReaderLinkStep::NextPage, -1, {}};
    case 8:
        return {TReaderLinkStep::PrintFrame, -1, {}};
    case 9:
        return {TReaderLinkStep::PrintNamed, -1, f.targetName};
    case 10:
        return {TReaderLinkStep::PluginLink, -1, {}};
    default:
        // 0, 6 (automatic import, not in the reading program) and 7.
        return {};
    }
}

TReaderNamedStep PlanReaderNamedTarget(const std::string& name, int kind)
{
    const std::string lower = tome::text::asciiLower(name);
    if (kind == 9 && lower == "_showprint")
        return TReaderNamedStep::PrintCommand;
    // "_root" is special only when closing: with kind 9 it falls through to Print, as does a kind
    // other than 2 and 9.
    if (kind == 2)
        return lower == "_root" ? TReaderNamedStep::CloseMainWindow : TReaderNamedStep::CloseWindow;
    return TReaderNamedStep::Print;
}
