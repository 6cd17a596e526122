/*
 * Keeps the formatting in force while HTML is written or read, and turns it into tags. A state
 * holds most values in a byte block laid out like a named style's record, so a style loads with
 * one copy. The list holds a current state and the saved ones under it: a push saves the current
 * state and goes on with a copy, a pop brings saved values back, wholly or in part depending on
 * the tag kind. A list takes either plain or tag pushes, not both. The size conversions and tag
 * writers keep nothing between calls.
 */
#include "convert/uHt2State.h"

#include "book/uNXHoggetto.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uMsgDir.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The field covers bytes 39 to 71, so a full 32-character name ends right before the font size at
// byte 72.
constexpr int kFontNameAt = 39;  // length byte and up to 32 characters
constexpr int kFontNameMax = 32;

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A value from the book inside a double-quoted attribute.
std::string AttributeText(const std::string& value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '&': out += "&#38;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string CssStringValue(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        // Unsigned, because with a signed char the bytes from 128 up would be negative and would
        // pass the test for control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\'' || ch == '\\' || ch == '&' || ch == '<' || ch == '>' || c < 32 || c == 127) {
            char hex[8];
            // The blank ends the CSS escape. Without it a quote followed by the letter a would
            // read as one longer hex number instead of 22 and then a.
            std::snprintf(hex, sizeof hex, "\\%x ", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// --- THt2State -------------------------------------------------------------

int16_t THt2State::Get16(int at) const
{
    // Low byte first. The cast brings the sign back: the bytes 00 and 83 hex, 33536 unsigned, read
    // as the -32000 that Reset stores as line height.
    return static_cast<int16_t>(m_block[at] | (m_block[at + 1] << 8));
}

int32_t THt2State::Get32(int at) const
{
    // Each byte is widened to 32 unsigned bits first, so that shifting the top byte by 24 cannot
    // run into the sign bit of an int.
    return static_cast<int32_t>(uint32_t(m_block[at]) | (uint32_t(m_block[at + 1]) << 8)
                                | (uint32_t(m_block[at + 2]) << 16) | (uint32_t(m_block[at + 3]) << 24));
}

void THt2State::Set16(int at, int16_t v)
{
    const auto u = static_cast<uint16_t>(v);
    m_block[at] = static_cast<uint8_t>(u);
    m_block[at + 1] = static_cast<uint8_t>(u >> 8);
}

void THt2State::Set32(int at, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        m_block[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

std::string THt2State::FontName() const
{
    // The length byte may come straight from a style record, so it is capped to keep the read
    // inside the name field.
    const int len = std::min<int>(m_block[kFontNameAt], kFontNameMax);
    return std::string(reinterpret_cast<const char*>(&m_block[kFontNameAt + 1]), static_cast<size_t>(len));
}

// Cuts the name at 32 bytes. Bytes of a longer earlier name stay behind the new length, where
// FontName does not read them, so two equal names can still differ in the raw block.
void THt2State::SetFontName(const std::string& name)
{
    const size_t len = std::min<size_t>(name.size(), kFontNameMax);
    m_block[kFontNameAt] = static_cast<uint8_t>(len);
    std::memcpy(&m_block[kFontNameAt + 1], name.data(), len);
}

void THt2State::Reset()
{
    // Must come first, since the setters below write into this same block.
    m_block.fill(0);
    Numbering = 0;
    PValue = 0;
    Position = 0;
    SetFontName("Arial");
    SetFontSize(10);
    SetColor(0);
    SetStyle(0);
    SetLinkSize(-1);
    SetLinkColor(0x00FF0000);
    SetLinkStyle(4);
    SetLeftMargin(10);
    SetRightMargin(10);
    SetTopMargin(0);
    SetBottomMargin(0);
    SetLineHeight(-32000);
    SetFirstIndent(0);
    SetUnit(1);
    SetAlignment(0);
    FontTagOpen = false;
    ImportStyleId = 0;
    ImportClassStyle = 0;
    ImportTable = nullptr;
}

// Copies are made through here because the copy constructor is deleted. The table pointer is
// copied as it is, so both states then refer to the same table object.
void THt2State::Assign(const TPersistent& source)
{
    const auto* from = dynamic_cast<const THt2State*>(&source);
    if (!from) {
        TPersistent::Assign(source);
        return;
    }
    m_block = from->m_block;
    Numbering = from->Numbering;
    PValue = from->PValue;
    Position = from->Position;
    FontTagOpen = from->FontTagOpen;
    ImportStyleId = from->ImportStyleId;
    ImportClassStyle = from->ImportClassStyle;
    ImportTable = from->ImportTable;
}

// Replaces the whole block but leaves the font-tag flag and the import fields as they were. The
// style's record must hold at least 100 bytes.
void THt2State::LoadFromStyle(const TNXHoggetto& style)
{
    const TObjectRecord& r = style.Rec();
    std::memcpy(m_block.data(), r.Data(), kBlockSize);
    Numbering = r.Get(RecStyle::Numbering);
    PValue = r.Get(RecStyle::KeyP);
    Position = r.Get(RecStyle::VerticalPos);
}

// Position, margins, alignment and numbering stay untouched; PopTag relies on this to end
// character formatting without undoing paragraph settings.
void THt2State::CopyCharacterFormat(const THt2State& from)
{
    SetColor(from.Color());
    SetFontName(from.FontName());
    SetFontSize(from.FontSize());
    SetStyle(from.Style());
    SetLinkSize(from.LinkSize());
    SetLinkColor(from.LinkColor());
    SetLinkStyle(from.LinkStyle());
}

// --- THt2StateList ---------------------------------------------------------

namespace {
std::unique_ptr<THt2State> FreshState()
{
    auto s = std::make_unique<THt2State>();
    s->Reset();
    return s;
}

std::unique_ptr<THt2State> CopyOf(const THt2State& s)
{
    auto copy = std::make_unique<THt2State>();
    copy->Assign(s);
    return copy;
}

// Lower than the tag kinds, so a plain entry stops the PopTag scans for kinds 1 and 2 without
// matching, while the other scans step over it.
constexpr int kPlainKind = -1;
} // namespace

THt2StateList::THt2StateList() : m_current(FreshState()) {}

THt2StateList::~THt2StateList() = default;

void THt2StateList::SaveCurrent()
{
    // After Clear there is no current state, so a push starts from the defaults.
    if (!m_current)
        m_current = FreshState();
    m_saved.push_back(CopyOf(*m_current));
    // The copy becomes the current state. A pointer taken from Current before a push therefore
    // refers to the saved entry afterwards and must be fetched again before changing anything.
    std::swap(m_saved.back(), m_current); // the saved entry is the original
}

void THt2StateList::Push()
{
    // The flag is set by the first PushTag and stays set, through Clear as well. The message does
    // not stop the push.
    if (m_tagMode)
        ShowInfo("bug!");
    SaveCurrent();
    m_kinds.push_back(kPlainKind);
}

// Goes back to the last saved state, or to a fresh default one when nothing is saved; the result
// tells which of the two happened.
bool THt2StateList::Pop()
{
    if (m_tagMode)
        ShowInfo("bug!");
    std::unique_ptr<THt2State> dropped = std::move(m_current);
    const bool hadSaved = !m_saved.empty();
    if (hadSaved) {
        m_current = std::move(m_saved.back());
        m_saved.pop_back();
        m_kinds.pop_back();
    } else {
        m_current = FreshState();
    }
    if (dropped) {
        // Style bits and position outlive the pop: if bold was switched on after the push, it is
        // still on in the restored state. Only the other values go back.
        m_current->SetStyle(dropped->Style());
        m_current->Position = dropped->Position;
    }
    // Keeps CloseInlineTags from writing a font end tag for the restored state.
    m_current->FontTagOpen = false;
    return hadSaved;
}

void THt2StateList::Clear()
{
    m_current.reset();
    m_saved.clear();
    m_kinds.clear();
}

void THt2StateList::PushTag(int kind)
{
    m_tagMode = true;
    SaveCurrent();
    m_kinds.push_back(kind);
}

// Takes one entry out of the middle of both lists, keeping them parallel. Entries above it move
// down by one, so indexes over this one are stale after the call.
std::unique_ptr<THt2State> THt2StateList::TakeSaved(size_t entry)
{
    std::unique_ptr<THt2State> s = std::move(m_saved[entry]);
    m_saved.erase(m_saved.begin() + static_cast<std::ptrdiff_t>(entry));
    m_kinds.erase(m_kinds.begin() + static_cast<std::ptrdiff_t>(entry));
    return s;
}

// Drops the entry and all those saved above it, which also closes whatever was left open inside a
// table or cell.
void THt2StateList::Restore(size_t entry)
{
    m_current = std::move(m_saved[entry]);
    m_saved.resize(entry);
    m_kinds.resize(entry);
}

bool THt2StateList::PopTag(int kind)
{
    // Read before an entry is removed. For kinds 2 to 4 the result only says that something was
    // saved, not that a matching entry was found.
    const bool anySaved = !m_saved.empty();
    // The first entry from the top for which stop() holds, or -1.
    auto scan = [&](auto stop) -> long {
        for (long i = static_cast<long>(m_saved.size()) - 1; i >= 0; --i)
            if (stop(m_kinds[static_cast<size_t>(i)]))
                return i;
        return -1;
    };

    switch (kind) {
    case 0: {
        const long at = scan([](int k) { return k == 0; });
        if (at < 0)
            return false;
        Restore(static_cast<size_t>(at));
        return true;
    }
    case 1: {
        // A cell end does not reach past the table it stands in: with kinds 1, 0 from the bottom,
        // the scan stops at the 0 and nothing changes.
        const long at = scan([](int k) { return k < 2; });
        if (at < 0 || m_kinds[static_cast<size_t>(at)] != 1)
            return false;
        Restore(static_cast<size_t>(at));
        return true;
    }
    case 2: {
        const long at = scan([](int k) { return k < 3; });
        if (at >= 0 && m_kinds[static_cast<size_t>(at)] == 2) {
            // Only the paragraph's own entry goes; later ones stay. With kinds 2, 3 for a bold tag
            // left open in a paragraph, the paragraph settings go back while bold stays in force
            // and its entry can still be popped.
            std::unique_ptr<THt2State> entry = TakeSaved(static_cast<size_t>(at));
            if (m_current) {
                entry->CopyCharacterFormat(*m_current);
                entry->Position = m_current->Position;
            }
            m_current = std::move(entry);
        }
        return anySaved;
    }
    case 3: {
        const long at = scan([](int k) { return k == 0 || k == 1 || k == 3; });
        if (at >= 0 && m_kinds[static_cast<size_t>(at)] == 3) {
            std::unique_ptr<THt2State> entry = TakeSaved(static_cast<size_t>(at));
            if (m_current)
                m_current->CopyCharacterFormat(*entry);
            else
                m_current = std::move(entry);
        }
        return anySaved;
    }
    case 4: {
        const long at = scan([](int k) { return k == 0 || k == 1 || k == 4; });
        if (at >= 0 && m_kinds[static_cast<size_t>(at)] == 4) {
            if (!m_current) {
                m_current = TakeSaved(static_cast<size_t>(at));
                return anySaved;
            }
            const bool isTop = static_cast<size_t>(at) + 1 == m_saved.size();
            // A sub or sup tag pushes kind 4, then kind 3. From size 12 the top entry gives back
            // size 12 but still holds position 1; the normal position 0 comes from the kind 4
            // entry.
            if (!isTop)
                m_current = TakeSaved(m_saved.size() - 1);
            const uint8_t position = TakeSaved(static_cast<size_t>(at))->Position;
            // Handles crossed end tags. With bold around sub the kinds are 3, 4, 3; a bold end tag
            // coming first uses up the upper 3, so the sub end tag takes the lower one and bold
            // ends here.
            if (isTop && at > 0 && m_kinds[static_cast<size_t>(at) - 1] == 3)
                m_current = TakeSaved(static_cast<size_t>(at) - 1);
            m_current->Position = position;
        }
        return anySaved;
    }
    default:
        return false;
    }
}

// --- size table and tag writers ---------------------------------------------

std::string HtmlFontSizeText(int points)
{
    for (size_t i = 0; i < kHtmlFontSizes.size(); ++i) {
        // The first table size not below the points wins, so sizes round up: 13 points meets 14,
        // the fourth entry, and gives +1.
        if (kHtmlFontSizes[i] >= points) {
            const int s = static_cast<int>(i) + 1;
            if (s <= 2)
                return s == 1 ? "-2" : "-1";
            return "+" + std::to_string(s - 3);
        }
    }
    return "34";
}

int HtmlFontSizeToPoints(const std::string& text)
{
    int size = 3;
    auto parse = [](const std::string& digits, int& value) {
        // Nine digits at most, so the sum below cannot overflow an int.
        if (digits.empty() || digits.size() > 9)
            return false;
        int v = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        value = v;
        return true;
    };
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        int v = 3;
        if (parse(text.substr(1), v))
            v = text[0] == '-' ? -v : v;
        else
            v = 3;
        // Relative sizes count from 3: +1 becomes 4, which is 14 points, and -2 becomes 1, which
        // is 8 points.
        size = v + 3;
    } else if (!parse(text, size)) {
        size = 3;
    }
    if (size >= 1 && size <= 7)
        return kHtmlFontSizes[static_cast<size_t>(size - 1)];
    return 12;
}

int HeadingPointSize(char digit)
{
    switch (digit) {
    case '1': return 27;
    case '2': return 19;
    case '3': return 14;
    case '4': return 12;
    case '5': return 10;
    case '6': return 8;
    default: return 12;
    }
}

// Relies on the table rising: the last size still below the points is kept. 12 gives 10, while 8
// has nothing below it and stays 8.
int SmallerHtmlFontSize(int points)
{
    int result = points;
    for (int size : kHtmlFontSizes)
        if (size < points)
            result = size;
    return result;
}

bool IsNonDefaultFont(const THtmlFont& font)
{
    return !(font.Size == 12 && font.Color == 0 && LowerAscii(font.Name) == "arial");
}

std::string FontOpenTag(const THtmlFont& baseFont, const THtmlFont& runFont, bool compatible, bool noStyle)
{
    std::string attributes;
    // The attributes are measured against fixed defaults, size 12, black and Arial, while the CSS
    // further down is measured against the base font.
    if ((compatible || noStyle) && IsNonDefaultFont(runFont)) {
        const std::string sizeText = HtmlFontSizeText(runFont.Size);
        // 11 points rounds up to the default size and gives +0, so no size attribute is written
        // for it either.
        if (runFont.Size != 12 && sizeText != "+0")
            attributes += " size=\"" + sizeText + "\"";
        if (runFont.Color != 0)
            attributes += " color=\"#" + ColorToHex(runFont.Color) + "\"";
        if (LowerAscii(runFont.Name) != "arial")
            attributes += " face=\"" + AttributeText(runFont.Name) + "\"";
    }
    std::string css;
    if (!noStyle) {
        if (runFont.Color != baseFont.Color)
            css += "color:#" + ColorToHex(runFont.Color) + ";";
        if (runFont.Name != baseFont.Name)
            css += "font-family:'" + CssStringValue(runFont.Name) + "';";
        if (runFont.Size != baseFont.Size)
            css += "font-size:" + std::to_string(runFont.Size) + "pt;";
        if (runFont.Style != baseFont.Style) {
            // Only the loss of bold or italic is written here; gaining either adds nothing to the
            // tag.
            if ((baseFont.Style & 1) && !(runFont.Style & 1))
                css += "font-weight:normal;";
            if ((baseFont.Style & 2) && !(runFont.Style & 2))
                css += "font-style:normal;";
            if ((runFont.Style & 12) != (baseFont.Style & 12)) {
                if (runFont.Style & 4)
                    css += "text-decoration:underline;";
                else if (runFont.Style & 8)
                    css += "text-decoration:line-through;";
                else
                    css += "text-decoration:normal;";
            }
        }
    }
    // An empty result means no tag was opened, so there is none to close later.
    if (attributes.empty() && css.empty())
        return {};
    std::string tag = "<font";
    if (!css.empty())
        tag += " style=\"" + css + "\"";
    return tag + attributes + ">";
}

// Writes the end tags from the inside out: position, italic, bold, then font. Start tags must be
// written in the opposite order to nest properly.
std::string CloseInlineTags(const THt2State& state, bool strict)
{
    std::string out;
    if (state.Position == 1)
        out += "</sub>";
    else if (state.Position == 2)
        out += "</sup>";
    if (state.Style() & 2)
        out += "</i>";
    if (state.Style() & 1)
        out += "</b>";
    if (!strict && state.FontTagOpen)
        out += "</font>";
    return out;
}

std::string CloseParagraphTags(const THt2State& state, int mode)
{
    std::string out;
    if (state.Numbering != 0 && mode != 3)
        out += "</li>";
    return out + "</div>\r\n";
}
