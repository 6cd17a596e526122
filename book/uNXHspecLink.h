#pragma once
// The stored forms that links opening windows share: the 22-byte window
// data record, the fixed record of a special link (type 10) and the texts
// its data stream holds (cart item, plug-in link lines). Every reader and
// writer of these bytes goes through here.
#include <cstdint>
#include <string>
#include <vector>

class TObjectRecord;
class TNXHoggetto;

// The window data record: position, size and features of a window that a
// link opens. Little-endian, no header.
struct TWindowData {
    static constexpr int kSize = 22;
    static constexpr int16_t kNotSet = -20000;

    int16_t Left = kNotSet;
    int16_t Top = 0;
    int16_t Width = 400;
    int16_t Height = 300;
    int16_t ScreenX = kNotSet;
    int16_t ScreenY = 0;
    uint8_t Dependent = 0;
    uint8_t FullScreen = 0;
    uint8_t AddressBar = 0;
    uint8_t MenuBar = 0;
    uint8_t Resizable = 0;
    uint8_t ScrollBars = 0;
    uint8_t StatusBar = 0;
    uint8_t Toolbar = 0;

    bool PositionSet() const { return Left != kNotSet; }
    bool SizeSet() const { return Width != kNotSet; }
    bool ScreenSet() const { return ScreenX != kNotSet; }

    // A record shorter than 22 bytes gives the defaults; longer data is
    // read from its start.
    static TWindowData FromBytes(const std::string& bytes);
    // Exactly 22 bytes; the two spare bytes 0, every flag 0 or 1.
    std::string ToBytes() const;
    // A number typed for a 16-bit field, held to the field's range.
    static int16_t Clamp16(int64_t value);
};

// The fixed record of a special link.
namespace SpecialLink {
enum Subtype : uint8_t {
    LinkToTarget = 1, CloseWindow = 2, KeywordSearch = 3, PreviousPage = 4, NextPage = 5,
    AutoImport = 6, CartItem = 7, PrintCurrent = 8, PrintNamed = 9, Plugin = 10
};
enum Display : uint8_t {
    Replace = 0, NamedTarget = 1, OwnWindow = 2, NewBrowserWindow = 3, Popup = 4,
    CurrentWithAnchor = 5, AnchorOnly = 6, MouseOverPopup = 7
};
// -1 no anchor; on a close-window link -2 closes the main window.
constexpr int32_t kNoAnchor = -1;
constexpr int32_t kCloseMainWindow = -2;
constexpr int kNameLength = 19;
} // namespace SpecialLink

struct TSpecialLinkRecord {
    uint8_t Subtype = SpecialLink::LinkToTarget;
    int32_t Anchor = SpecialLink::kNoAnchor;
    int32_t Target = -1;
    uint8_t Appear = 0;
    uint8_t Display = 0;
    std::string Name;

    // Whether the link's data stream holds a window data record.
    bool HasWindowData() const;
    // Anchors are 0 and up; the only other values kept are -1 and, on a
    // close-window link, -2.
    static int32_t NormalAnchor(int32_t anchor, uint8_t subtype);

    static TSpecialLinkRecord Read(const TObjectRecord& rec);
    // The name is cut to 19 bytes (the book's own code page, as stored).
    void Write(TObjectRecord& rec) const;
};

// The lines of a text as the dialogs and readers see them: split at CR LF,
// LF or CR; a last line without a break counts.
std::vector<std::string> SpecialLinkLines(const std::string& text);

// A cart item: four lines (code, price, currency or label, description).
struct TCartItem {
    std::string Code, Price, Currency, Description;
    static TCartItem FromData(const std::string& data);
    // The four lines as stored, each ended by CR LF; the texts as given.
    std::string ToData() const;
};

// The data of a plug-in link: the plug-in id, an empty line, the link text
// lines, "$$kovo-heads$$", the head lines; a "$$kovo-future$$" line ends
// what readers take.
struct TPluginLinkData {
    static constexpr const char* kHeadsMarker = "$$kovo-heads$$";
    static constexpr const char* kFutureMarker = "$$kovo-future$$";

    std::string PluginId;
    std::vector<std::string> LinkLines;
    std::vector<std::string> HeadLines;

    static TPluginLinkData Parse(const std::string& data);
    // The link lines joined without separators.
    std::string LinkText() const;
    // Link and head texts (lines joined by CR LF) as given; trailing breaks
    // are cut; the head text is written only when not empty.
    static std::string Compose(const std::string& pluginId, const std::string& linkText, const std::string& headText);
};

// The data stream of a special link as bytes (empty when it has none).
std::string SpecialLinkData(const TNXHoggetto& link);
// Replaces the data stream; an empty text leaves the link without data.
void SetSpecialLinkData(TNXHoggetto& link, const std::string& bytes);
// The window data of a link whose data holds one; nullptr-free: `found`
// tells whether the stream held at least 22 bytes.
TWindowData SpecialLinkWindow(const TNXHoggetto& link, bool& found);
