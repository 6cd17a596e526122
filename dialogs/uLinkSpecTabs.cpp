/*
 * Translates between the subtype and display bytes of a special link and the dialog tab, with its
 * radio choice, that shows them. LinkSpecPlaceOf goes from record to tab and LinkSpecKindOf from
 * tab to record. Both read the same arrays, in which the position of an entry is the index of its
 * radio button, so the entries must keep the order of the buttons. Neither keeps state, and both
 * have a fallback for values they do not know.
 */
#include "dialogs/uLinkSpecTabs.h"

#include "book/uNXHspecLink.h"

#include <array>

namespace {

using namespace SpecialLink;

// RGnormal: 0 current window with anchor, 1 replace the page, 2 new
// browser window. RGpopup: 0 own window, 1 popup, 2 mouse-over popup.
constexpr std::array<uint8_t, 3> kNormalDisplays{CurrentWithAnchor, Replace, NewBrowserWindow};
constexpr std::array<uint8_t, 3> kWindowDisplays{OwnWindow, Popup, MouseOverPopup};
// RGvarie: the subtypes in the order of its choices.
constexpr std::array<uint8_t, 5> kVarieSubtypes{KeywordSearch, PreviousPage, NextPage, PrintCurrent, PrintNamed};

template <size_t N>
int LinkSpecIndexOf(const std::array<uint8_t, N>& values, uint8_t v)
{
    for (size_t i = 0; i < N; ++i)
        if (values[i] == v)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TLinkSpecPlace LinkSpecPlaceOf(uint8_t subtype, uint8_t display)
{
    switch (subtype) {
    case LinkToTarget:
        if (display == NamedTarget)
            return {TLinkSpecTab::Cornice, 0};
        if (display == AnchorOnly)
            return {TLinkSpecTab::Ancora, 0};
        if (const int i = LinkSpecIndexOf(kWindowDisplays, display); i >= 0)
            return {TLinkSpecTab::Finestra, i};
        if (const int i = LinkSpecIndexOf(kNormalDisplays, display); i >= 0)
            return {TLinkSpecTab::Normal, i};
        // A display found in neither array is shown as Replace, choice 1 of the normal tab;
        // writing that tab back then stores Replace in place of the unknown value.
        return {TLinkSpecTab::Normal, 1};
    case CloseWindow: return {TLinkSpecTab::ChiudiFinestra, 0};
    case AutoImport: return {TLinkSpecTab::AutoImport, 0};
    case CartItem: return {TLinkSpecTab::Carrello, 0};
    case Plugin: return {TLinkSpecTab::Plugin, 0};
    default:
        if (const int i = LinkSpecIndexOf(kVarieSubtypes, subtype); i >= 0)
            return {TLinkSpecTab::Varie, i};
        return {TLinkSpecTab::Normal, 1};
    }
}

TLinkSpecKind LinkSpecKindOf(TLinkSpecPlace place)
{
    // A choice outside the array gives entry 0 instead of reading past the end: Finestra with
    // choice 3 becomes OwnWindow, Varie with -1 becomes KeywordSearch.
    auto pick = [](const auto& values, int choice) {
        return values[static_cast<size_t>(choice >= 0 && choice < static_cast<int>(values.size()) ? choice : 0)];
    };
    switch (place.tab) {
    case TLinkSpecTab::Ancora: return {LinkToTarget, AnchorOnly};
    case TLinkSpecTab::Normal: return {LinkToTarget, pick(kNormalDisplays, place.choice)};
    case TLinkSpecTab::Finestra: return {LinkToTarget, pick(kWindowDisplays, place.choice)};
    case TLinkSpecTab::Cornice: return {LinkToTarget, NamedTarget};
    case TLinkSpecTab::ChiudiFinestra: return {CloseWindow, std::nullopt};
    case TLinkSpecTab::Varie: return {pick(kVarieSubtypes, place.choice), std::nullopt};
    case TLinkSpecTab::AutoImport: return {AutoImport, std::nullopt};
    case TLinkSpecTab::Carrello: return {CartItem, std::nullopt};
    case TLinkSpecTab::Plugin: return {Plugin, std::nullopt};
    }
    return {LinkToTarget, Replace};
}
