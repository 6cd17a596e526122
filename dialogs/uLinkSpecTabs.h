#pragma once
// Which tab of the special links dialog shows a special link, and which
// record a tab writes: the dialog's map between tabs (with the choice of
// their radio group) and the record's subtype and display.
#include <cstdint>
#include <optional>

enum class TLinkSpecTab : uint8_t {
    Ancora,         // TSancora
    Normal,         // TSnormal, choice of RGnormal
    Finestra,       // TSfinestra, choice of RGpopup
    Cornice,        // TScornice
    ChiudiFinestra, // TSchiudiFinestra
    Varie,          // TSvarie, choice of RGvarie
    AutoImport,     // TSht
    Carrello,       // TSCarrello
    Plugin          // TSplugin
};

struct TLinkSpecPlace {
    TLinkSpecTab tab;
    int choice = 0;
    bool operator==(const TLinkSpecPlace&) const = default;
};

struct TLinkSpecKind {
    uint8_t subtype;
    // Set for links to a target only; other subtypes keep the stored value.
    std::optional<uint8_t> display;
    bool operator==(const TLinkSpecKind&) const = default;
};

TLinkSpecPlace LinkSpecPlaceOf(uint8_t subtype, uint8_t display);
TLinkSpecKind LinkSpecKindOf(TLinkSpecPlace place);
