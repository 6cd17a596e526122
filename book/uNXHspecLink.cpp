/*
 * Converts the stored form of special links to plain structs and back. The command fields live in
 * the object's record, while the data stream holds either a fixed-size window block or a text of
 * lines. Both line formats are read through SpecialLinkLines and written with CR LF breaks. The
 * stream does not say which form it holds, so the caller must know from the link which reader to
 * use. Values are mostly read as stored and brought into their normal form when written.
 */
#include "book/uNXHspecLink.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Copying the bytes avoids an unaligned read. The caller must make sure that two bytes are there
// from `offset` on.
int16_t SpecLinkInt16(const std::string& bytes, size_t offset)
{
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 2);
    return v;
}

void SpecLinkPut16(std::string& bytes, size_t offset, int16_t v) { std::memcpy(bytes.data() + offset, &v, 2); }

uint8_t SpecLinkFlag(uint8_t v) { return v ? 1 : 0; }

std::string SpecLinkTrimBreaks(const std::string& text)
{
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        --n;
    return text.substr(0, n);
}

} // namespace

// --- window data --------------------------------------------------------------

TWindowData TWindowData::FromBytes(const std::string& bytes)
{
    TWindowData d;
    // A block that is too short gives the default settings as a whole, never a partly filled
    // struct. Extra bytes at the end are ignored.
    if (bytes.size() < static_cast<size_t>(kSize))
        return d;
    d.Left = SpecLinkInt16(bytes, 0);
    d.Top = SpecLinkInt16(bytes, 2);
    d.Width = SpecLinkInt16(bytes, 4);
    d.Height = SpecLinkInt16(bytes, 6);
    d.ScreenX = SpecLinkInt16(bytes, 8);
    d.ScreenY = SpecLinkInt16(bytes, 10);
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    d.Dependent = byteAt(13);
    d.FullScreen = byteAt(15);
    d.AddressBar = byteAt(16);
    d.MenuBar = byteAt(17);
    d.Resizable = byteAt(18);
    d.ScrollBars = byteAt(19);
    d.StatusBar = byteAt(20);
    d.Toolbar = byteAt(21);
    return d;
}

std::string TWindowData::ToBytes() const
{
    // Bytes without a field, such as 12 and 14, are written as zero. Flags are stored as 0 or 1,
    // so a flag read as 255 goes back as 1 and a round trip need not give identical bytes.
    std::string out(kSize, '\0');
    SpecLinkPut16(out, 0, Left);
    SpecLinkPut16(out, 2, Top);
    SpecLinkPut16(out, 4, Width);
    SpecLinkPut16(out, 6, Height);
    SpecLinkPut16(out, 8, ScreenX);
    SpecLinkPut16(out, 10, ScreenY);
    out[13] = static_cast<char>(SpecLinkFlag(Dependent));
    out[15] = static_cast<char>(SpecLinkFlag(FullScreen));
    out[16] = static_cast<char>(SpecLinkFlag(AddressBar));
    out[17] = static_cast<char>(SpecLinkFlag(MenuBar));
    out[18] = static_cast<char>(SpecLinkFlag(Resizable));
    out[19] = static_cast<char>(SpecLinkFlag(ScrollBars));
    out[20] = static_cast<char>(SpecLinkFlag(StatusBar));
    out[21] = static_cast<char>(SpecLinkFlag(Toolbar));
    return out;
}

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would typically give -25536.
int16_t TWindowData::Clamp16(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                     std::numeric_limits<int16_t>::max()));
}

// --- special link record --------------------------------------------------------

bool TSpecialLinkRecord::HasWindowData() const
{
    return Subtype == SpecialLink::LinkToTarget &&
           (Display == SpecialLink::OwnWindow || Display == SpecialLink::Popup ||
            Display == SpecialLink::MouseOverPopup);
}

// Negative anchors all fold into kNoAnchor, except the close-main-window value, which is kept only
// together with the CloseWindow subtype.
int32_t TSpecialLinkRecord::NormalAnchor(int32_t anchor, uint8_t subtype)
{
    if (anchor >= 0)
        return anchor;
    if (anchor == SpecialLink::kCloseMainWindow && subtype == SpecialLink::CloseWindow)
        return anchor;
    return SpecialLink::kNoAnchor;
}

TSpecialLinkRecord TSpecialLinkRecord::Read(const TObjectRecord& rec)
{
    TSpecialLinkRecord r;
    r.Subtype = rec.Get(RecCommand::Kind);
    r.Anchor = rec.Get(RecCommand::Anchor);
    r.Target = rec.Get(RecCommand::Target);
    r.Appear = rec.Get(RecCommand::ShowAs);
    r.Display = rec.Get(RecCommand::WindowMode);
    r.Name = rec.Get(RecCommand::WindowName);
    return r;
}

void TSpecialLinkRecord::Write(TObjectRecord& rec) const
{
    rec.Set(RecCommand::Kind, Subtype);
    // Read passes the anchor on as stored; here it is checked against the subtype being written,
    // so a leftover special value does not survive a change of subtype.
    rec.Set(RecCommand::Anchor, NormalAnchor(Anchor, Subtype));
    rec.Set(RecCommand::Target, Target);
    rec.Set(RecCommand::ShowAs, Appear ? 1 : 0);
    rec.Set(RecCommand::WindowMode, Display);
    rec.Set(RecCommand::WindowName, Name.substr(0, SpecialLink::kNameLength));
}

// --- data texts -----------------------------------------------------------------

std::vector<std::string> SpecialLinkLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (ch == '\0') {
            break;
        } else {
            line += ch;
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

TCartItem TCartItem::FromData(const std::string& data)
{
    const std::vector<std::string> lines = SpecialLinkLines(data);
    // Missing lines read as empty strings, so short data still gives a full item.
    auto at = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    return {at(0), at(1), at(2), at(3)};
}

std::string TCartItem::ToData() const
{
    // Fields are told apart by line number alone, so none may contain a line break: it would shift
    // the fields after it on reading.
    return Code + "\r\n" + Price + "\r\n" + Currency + "\r\n" + Description + "\r\n";
}

TPluginLinkData TPluginLinkData::Parse(const std::string& data)
{
    TPluginLinkData d;
    const std::vector<std::string> lines = SpecialLinkLines(data);
    if (!lines.empty())
        d.PluginId = lines[0];
    bool head = false;
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i] == kFutureMarker)
            break;
        if (lines[i] == kHeadsMarker && !head) {
            head = true;
            continue;
        }
        (head ? d.HeadLines : d.LinkLines).push_back(lines[i]);
    }
    return d;
}

std::string TPluginLinkData::LinkText() const
{
    std::string out;
    // The lines are joined without a separator, so breaks inside the link text are not restored.
    for (const std::string& line : LinkLines)
        out += line;
    return out;
}

std::string TPluginLinkData::Compose(const std::string& pluginId, const std::string& linkText,
                                     const std::string& headText)
{
    // The empty second line is the one Parse skips. Trailing breaks are trimmed because one is
    // added here, and the heads marker is written even when there is no head text.
    std::string out = pluginId + "\r\n\r\n" + SpecLinkTrimBreaks(linkText) + "\r\n" + kHeadsMarker + "\r\n";
    const std::string head = SpecLinkTrimBreaks(headText);
    if (!head.empty())
        out += head + "\r\n";
    return out;
}

// --- the streams of a link ----------------------------------------------------------

std::string SpecialLinkData(const TNXHoggetto& link) { return link.ReadDataBytes(); }

void SetSpecialLinkData(TNXHoggetto& link, const std::string& bytes)
{
    // Empty bytes remove the data altogether instead of leaving an empty stream.
    if (bytes.empty())
        link.DropData();
    else
        link.SetMemoryData(std::make_unique<TMemoryStream>(bytes));
}

TWindowData SpecialLinkWindow(const TNXHoggetto& link, bool& found)
{
    const std::string bytes = link.ReadDataBytes();
    // Tells stored settings from the defaults that FromBytes returns for short data; the struct
    // alone would not show the difference.
    found = bytes.size() >= static_cast<size_t>(TWindowData::kSize);
    return TWindowData::FromBytes(bytes);
}
