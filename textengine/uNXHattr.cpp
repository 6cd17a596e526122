/*
 * Keeps text formatting as a layer over an optional style entry: a property stores its own value
 * only where that differs from the entry, and is otherwise read from the entry's record at the
 * time of the call. TNXHFontStyle holds the character properties; TNXHParaStyle adds paragraph and
 * link properties and owns a TNXHFontStyle, to which it passes its entry. Setters go through Put
 * and getters through Read, sharing one flag per property. Lengths are stored in pixels and
 * converted only by the InUnits methods. Setters compare with the current entry, so the base must
 * be in place before values are copied in.
 */
#include "textengine/uNXHattr.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "foundation/uConvert.h"
#include "platform/Font.h"
#include "textengine/u3MyFont.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The style entry's value of each property; 16-bit fields sign-extended.
uint32_t EntryColor(const TObjectRecord& r) { return static_cast<uint32_t>(r.Get(RecStyle::TextColor)); }
// These accessors are passed to Put and Read as entryValue. The setter and getter of a property
// must name the same one, or a value would be compared with one record field and read back from
// another.
std::string EntryFontName(const TObjectRecord& r) { return r.Get(RecStyle::FontName); }
int32_t EntrySize(const TObjectRecord& r) { return r.Get(RecStyle::FontSize); }
// The record keeps the style set as bits; decoding it here lets Put compare two TFontStyles
// values.
TFontStyles EntryStyle(const TObjectRecord& r) { return TFontStyles::FromBits(r.Get(RecStyle::FontStyle)); }
uint8_t EntryPosition(const TObjectRecord& r) { return r.Get(RecStyle::VerticalPos); }
// From here down the accessors serve TNXHParaStyle alone; the ones above are shared with
// TNXHFontStyle.
uint8_t EntryAlignment(const TObjectRecord& r) { return r.Get(RecStyle::Alignment); }
uint8_t EntryPValue(const TObjectRecord& r) { return r.Get(RecStyle::KeyP); }
uint8_t EntryNumbering(const TObjectRecord& r) { return r.Get(RecStyle::Numbering); }
uint8_t EntryUnits(const TObjectRecord& r) { return r.Get(RecStyle::Unit); }
// The setters compare this and the other lengths below with pixel counts, so the record's lengths
// are pixels whatever its unit byte says.
int32_t EntryLineHeight(const TObjectRecord& r) { return r.Get(RecStyle::LineHeight); }
int32_t EntryFirstIndent(const TObjectRecord& r) { return r.Get(RecStyle::FirstIndent); }
int32_t EntryLeftMargin(const TObjectRecord& r) { return r.Get(RecStyle::LeftMargin); }
int32_t EntryRightMargin(const TObjectRecord& r) { return r.Get(RecStyle::RightMargin); }
int32_t EntryTopMargin(const TObjectRecord& r) { return r.Get(RecStyle::SpaceAbove); }
int32_t EntryBottomMargin(const TObjectRecord& r) { return r.Get(RecStyle::SpaceBelow); }
uint32_t EntryLinkColor(const TObjectRecord& r) { return static_cast<uint32_t>(r.Get(RecStyle::LinkColor)); }
int32_t EntryLinkSize(const TObjectRecord& r) { return r.Get(RecStyle::LinkSize); }
TFontStyles EntryLinkStyle(const TObjectRecord& r) { return TFontStyles::FromBits(r.Get(RecStyle::LinkStyle)); }

// The flag becomes true when the value differs from the base's (always
// without a base); the value is kept only then.
template <class T, class F>
void Put(const TNXHoggetto* base, bool& flag, T& store, const T& value, F entryValue)
{
    // The null test comes first because it keeps Rec() from being called without a base. With an
    // entry size of 10, setting 12 raises the flag and stores 12; setting 10 afterwards clears the
    // flag, and the property follows the entry again, even if the entry later changes to 11.
    flag = base == nullptr || !(value == entryValue(base->Rec()));
    if (flag)
        store = value;
}

template <class T, class F>
T Read(const TNXHoggetto* base, bool flag, const T& store, F entryValue)
{
    // The flag alone decides. After Put has cleared it, store may still hold an older value, which
    // must not be used.
    if (flag)
        return store;
    // No entry and nothing set yet: the result is the type's empty value, such as 0 or an empty
    // string.
    if (base == nullptr)
        return T{};
    return entryValue(base->Rec());
}

int32_t ClampLength(int32_t pixels)
{
    // The range is symmetric, so negative lengths such as a hanging first-line indent are kept
    // down to -kMaxLength.
    return std::clamp(pixels, -TNXHParaStyle::kMaxLength, TNXHParaStyle::kMaxLength);
}

// A unit byte outside the known units converts nothing.
TUnitOfMeasure UnitOfCode(uint8_t units)
{
    // umPixel is the highest code accepted. As the fallback it makes ToUnits and FromUnits go from
    // pixels to pixels.
    return units <= umPixel ? static_cast<TUnitOfMeasure>(units) : umPixel;
}

// Both styles give a plain font the same way: their resolved character
// values. False when dest is of another kind.
template <class Style>
bool AssignFontTo(const Style& style, TPersistent& dest)
{
    // A TFont gets no vertical position from here; only the TMyFont branch below passes it on.
    if (auto* font = dynamic_cast<TFont*>(&dest)) {
        font->Name = style.GetFontName();
        font->Size = style.GetSize();
        font->Style = style.GetStyle();
        font->Color = style.GetColor();
        return true;
    }
    if (auto* my = dynamic_cast<TMyFont*>(&dest)) {
        my->Name = style.GetFontName();
        my->Size = style.GetSize();
        my->Style = style.GetStyle();
        my->Color = style.GetColor();
        my->Position = style.GetPosition();
        return true;
    }
    return false;
}

} // namespace

// --- TNXHFontStyle ----------------------------------------------------------

#define FLAG(p) m_flags[static_cast<int>(TFontProp::p)]

// The setters may clear an override as well as create one: a value equal to the entry's leaves the
// property unflagged.
void TNXHFontStyle::SetColor(uint32_t value) { Put(m_base, FLAG(Color), m_color, value, EntryColor); }
void TNXHFontStyle::SetFontName(const std::string& value) { Put(m_base, FLAG(FontName), m_fontName, value, EntryFontName); }
void TNXHFontStyle::SetSize(int32_t value) { Put(m_base, FLAG(Size), m_size, value, EntrySize); }
void TNXHFontStyle::SetStyle(TFontStyles value) { Put(m_base, FLAG(Style), m_style, value, EntryStyle); }
void TNXHFontStyle::SetPosition(uint8_t value) { Put(m_base, FLAG(Position), m_position, value, EntryPosition); }

uint32_t TNXHFontStyle::GetColor() const { return Read(m_base, FLAG(Color), m_color, EntryColor); }
std::string TNXHFontStyle::GetFontName() const { return Read(m_base, FLAG(FontName), m_fontName, EntryFontName); }
int32_t TNXHFontStyle::GetSize() const { return Read(m_base, FLAG(Size), m_size, EntrySize); }
TFontStyles TNXHFontStyle::GetStyle() const { return Read(m_base, FLAG(Style), m_style, EntryStyle); }
uint8_t TNXHFontStyle::GetPosition() const { return Read(m_base, FLAG(Position), m_position, EntryPosition); }

#undef FLAG

void TNXHFontStyle::Assign(const TPersistent& source)
{
    if (const auto* fs = dynamic_cast<const TNXHFontStyle*>(&source)) {
        // The base must change before the setters run. Suppose the old entry has size 12, the
        // source's entry has 10 and the source overrides it with 12: compared with the old entry,
        // 12 would leave the flag clear, and after the switch the size would read as 10.
        m_base = fs->m_base;
        SetColor(fs->GetColor());
        SetFontName(fs->GetFontName());
        SetStyle(fs->GetStyle());
        SetPosition(fs->GetPosition());
        SetSize(fs->GetSize());
        return;
    }
    // Takes the paragraph's own character values, not those of the font style it owns.
    if (const auto* ps = dynamic_cast<const TNXHParaStyle*>(&source)) {
        m_base = ps->Base();
        SetColor(ps->GetColor());
        SetFontName(ps->GetFontName());
        SetStyle(ps->GetStyle());
        SetSize(ps->GetSize());
        SetPosition(ps->GetPosition());
        return;
    }
    // A plain font brings no base and no position, so both stay as they are. Its values are still
    // compared with the present entry, and those that match it end up as no override.
    if (const auto* font = dynamic_cast<const TFont*>(&source)) {
        SetColor(font->Color);
        SetFontName(font->Name);
        SetStyle(font->Style);
        SetSize(font->Size);
        return;
    }
    if (const auto* my = dynamic_cast<const TMyFont*>(&source)) {
        SetColor(my->Color);
        SetFontName(my->Name);
        SetStyle(my->Style);
        SetSize(my->Size);
        SetPosition(my->Position);
        return;
    }
    TPersistent::Assign(source);
}

// The receiver gets resolved values, with no link to the entry and no trace of which of them were
// overrides.
void TNXHFontStyle::AssignTo(TPersistent& dest) const
{
    if (!AssignFontTo(*this, dest))
        TPersistent::AssignTo(dest);
}

// --- TNXHParaStyle ----------------------------------------------------------

TNXHParaStyle::TNXHParaStyle() : m_font(std::make_unique<TNXHFontStyle>()) {}

// Deleting m_font needs the complete TNXHFontStyle type, which is available here.
TNXHParaStyle::~TNXHParaStyle() = default;

// Only the entry is swapped; the paragraph's flags are not worked out again. Overrides keep their
// values, even one that now equals the new entry's, until its setter runs again. Unflagged
// properties read from the new entry at once.
void TNXHParaStyle::SetBaseStyle(TNXHoggetto* entry)
{
    m_base = entry;
    m_font->SetBase(entry);
}

// The same macro name as above, but these flags are indexed by TParaProp instead of TFontProp,
// hence the #undef in between.
#define FLAG(p) m_flags[static_cast<int>(TParaProp::p)]

void TNXHParaStyle::SetColor(uint32_t value) { Put(m_base, FLAG(Color), m_color, value, EntryColor); }
void TNXHParaStyle::SetFontName(const std::string& value) { Put(m_base, FLAG(FontName), m_fontName, value, EntryFontName); }
void TNXHParaStyle::SetSize(int32_t value) { Put(m_base, FLAG(Size), m_size, value, EntrySize); }
void TNXHParaStyle::SetStyle(TFontStyles value) { Put(m_base, FLAG(Style), m_style, value, EntryStyle); }
void TNXHParaStyle::SetPosition(uint8_t value) { Put(m_base, FLAG(Position), m_position, value, EntryPosition); }
void TNXHParaStyle::SetAlignment(uint8_t value) { Put(m_base, FLAG(Alignment), m_alignment, value, EntryAlignment); }
void TNXHParaStyle::SetPValue(uint8_t value) { Put(m_base, FLAG(PValue), m_pValue, value, EntryPValue); }
void TNXHParaStyle::SetNumbering(uint8_t value) { Put(m_base, FLAG(Numbering), m_numbering, value, EntryNumbering); }
// Changes only how the InUnits methods read and write lengths; the stored pixel counts are not
// converted.
void TNXHParaStyle::SetUnits(uint8_t value) { Put(m_base, FLAG(Units), m_units, value, EntryUnits); }
// Lengths are clamped before the comparison, so it is the clamped value that decides whether there
// is an override. Read does not clamp, so an entry's own length comes back as recorded.
void TNXHParaStyle::SetLineHeight(int32_t pixels) { Put(m_base, FLAG(LineHeight), m_lineHeight, ClampLength(pixels), EntryLineHeight); }
void TNXHParaStyle::SetFirstIndent(int32_t pixels) { Put(m_base, FLAG(FirstIndent), m_firstIndent, ClampLength(pixels), EntryFirstIndent); }
void TNXHParaStyle::SetLeftMargin(int32_t pixels) { Put(m_base, FLAG(LeftMargin), m_leftMargin, ClampLength(pixels), EntryLeftMargin); }
void TNXHParaStyle::SetRightMargin(int32_t pixels) { Put(m_base, FLAG(RightMargin), m_rightMargin, ClampLength(pixels), EntryRightMargin); }
void TNXHParaStyle::SetTopMargin(int32_t pixels) { Put(m_base, FLAG(TopMargin), m_topMargin, ClampLength(pixels), EntryTopMargin); }
void TNXHParaStyle::SetBottomMargin(int32_t pixels) { Put(m_base, FLAG(BottomMargin), m_bottomMargin, ClampLength(pixels), EntryBottomMargin); }
void TNXHParaStyle::SetLinkColor(uint32_t value) { Put(m_base, FLAG(LinkColor), m_linkColor, value, EntryLinkColor); }
void TNXHParaStyle::SetLinkSize(int32_t value) { Put(m_base, FLAG(LinkSize), m_linkSize, value, EntryLinkSize); }
void TNXHParaStyle::SetLinkStyle(TFontStyles value) { Put(m_base, FLAG(LinkStyle), m_linkStyle, value, EntryLinkStyle); }

uint32_t TNXHParaStyle::GetColor() const { return Read(m_base, FLAG(Color), m_color, EntryColor); }
std::string TNXHParaStyle::GetFontName() const { return Read(m_base, FLAG(FontName), m_fontName, EntryFontName); }
int32_t TNXHParaStyle::GetSize() const { return Read(m_base, FLAG(Size), m_size, EntrySize); }
TFontStyles TNXHParaStyle::GetStyle() const { return Read(m_base, FLAG(Style), m_style, EntryStyle); }
uint8_t TNXHParaStyle::GetPosition() const { return Read(m_base, FLAG(Position), m_position, EntryPosition); }
uint8_t TNXHParaStyle::GetAlignment() const { return Read(m_base, FLAG(Alignment), m_alignment, EntryAlignment); }
uint8_t TNXHParaStyle::GetPValue() const { return Read(m_base, FLAG(PValue), m_pValue, EntryPValue); }
uint8_t TNXHParaStyle::GetNumbering() const { return Read(m_base, FLAG(Numbering), m_numbering, EntryNumbering); }
uint8_t TNXHParaStyle::GetUnits() const { return Read(m_base, FLAG(Units), m_units, EntryUnits); }
int32_t TNXHParaStyle::GetLineHeight() const { return Read(m_base, FLAG(LineHeight), m_lineHeight, EntryLineHeight); }
int32_t TNXHParaStyle::GetFirstIndent() const { return Read(m_base, FLAG(FirstIndent), m_firstIndent, EntryFirstIndent); }
int32_t TNXHParaStyle::GetLeftMargin() const { return Read(m_base, FLAG(LeftMargin), m_leftMargin, EntryLeftMargin); }
int32_t TNXHParaStyle::GetRightMargin() const { return Read(m_base, FLAG(RightMargin), m_rightMargin, EntryRightMargin); }
int32_t TNXHParaStyle::GetTopMargin() const { return Read(m_base, FLAG(TopMargin), m_topMargin, EntryTopMargin); }
int32_t TNXHParaStyle::GetBottomMargin() const { return Read(m_base, FLAG(BottomMargin), m_bottomMargin, EntryBottomMargin); }
uint32_t TNXHParaStyle::GetLinkColor() const { return Read(m_base, FLAG(LinkColor), m_linkColor, EntryLinkColor); }
int32_t TNXHParaStyle::GetLinkSize() const { return Read(m_base, FLAG(LinkSize), m_linkSize, EntryLinkSize); }
TFontStyles TNXHParaStyle::GetLinkStyle() const { return Read(m_base, FLAG(LinkStyle), m_linkStyle, EntryLinkStyle); }

#undef FLAG

// Looks at the paragraph's own flags only; overrides held in m_font do not count. Without a base,
// one call to a setter is enough to make this true.
bool TNXHParaStyle::AnyOverride() const
{
    for (bool f : m_flags)
        if (f)
            return true;
    return false;
}

float TNXHParaStyle::ToUnits(int32_t pixels) const
{
    return ConvertUnits(umPixel, UnitOfCode(GetUnits()), static_cast<float>(pixels));
}

int32_t TNXHParaStyle::FromUnits(float value) const
{
    // Kept as double because float cannot hold the int32_t maximum exactly: 2147483647 would
    // become 2147483648. NaN has to be sorted out before the range tests, since it fails both
    // comparisons and would reach the cast.
    const double px = ConvertUnits(UnitOfCode(GetUnits()), umPixel, value);
    // Nearest integer, a half to the even neighbour (the default rounding
    // mode); values no pixel count can hold are clamped.
    if (std::isnan(px))
        return 0;
    // For example, 2.5 gives 2, 3.5 gives 4 and 95.9999 gives 96.
    const double r = std::nearbyint(px);
    // Converting a double outside the int32_t range is undefined behaviour, so both ends return
    // early, infinities included. The length setters then narrow the result to kMaxLength.
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

// These setters interpret value in the units in force now, so the units must be set before the
// lengths.
void TNXHParaStyle::SetLineHeightInUnits(float value) { SetLineHeight(FromUnits(value)); }
void TNXHParaStyle::SetFirstIndentInUnits(float value) { SetFirstIndent(FromUnits(value)); }
void TNXHParaStyle::SetLeftMarginInUnits(float value) { SetLeftMargin(FromUnits(value)); }
void TNXHParaStyle::SetRightMarginInUnits(float value) { SetRightMargin(FromUnits(value)); }
void TNXHParaStyle::SetTopMarginInUnits(float value) { SetTopMargin(FromUnits(value)); }
void TNXHParaStyle::SetBottomMarginInUnits(float value) { SetBottomMargin(FromUnits(value)); }
float TNXHParaStyle::GetLineHeightInUnits() const { return ToUnits(GetLineHeight()); }
float TNXHParaStyle::GetFirstIndentInUnits() const { return ToUnits(GetFirstIndent()); }
float TNXHParaStyle::GetLeftMarginInUnits() const { return ToUnits(GetLeftMargin()); }
float TNXHParaStyle::GetRightMarginInUnits() const { return ToUnits(GetRightMargin()); }
float TNXHParaStyle::GetTopMarginInUnits() const { return ToUnits(GetTopMargin()); }
float TNXHParaStyle::GetBottomMarginInUnits() const { return ToUnits(GetBottomMargin()); }

void TNXHParaStyle::Assign(const TPersistent& source)
{
    if (const auto* ps = dynamic_cast<const TNXHParaStyle*>(&source)) {
        // Comes first for the same reason as in TNXHFontStyle::Assign: the setters below compare
        // with the new entry. It also moves m_font to that entry.
        SetBaseStyle(ps->Base());
        SetColor(ps->GetColor());
        SetFontName(ps->GetFontName());
        SetStyle(ps->GetStyle());
        SetSize(ps->GetSize());
        SetPosition(ps->GetPosition());
        SetAlignment(ps->GetAlignment());
        SetPValue(ps->GetPValue());
        SetNumbering(ps->GetNumbering());
        // Must precede the lengths. The source gives them in its own units and they are converted
        // back using this object's. If this object were still on pixels, a source length of 2.5
        // units would be stored as 2 pixels.
        SetUnits(ps->GetUnits());
        // The lengths travel as floats in the source's units; rounding in FromUnits brings a
        // slightly inexact result back to a whole pixel.
        SetFirstIndentInUnits(ps->GetFirstIndentInUnits());
        SetLeftMarginInUnits(ps->GetLeftMarginInUnits());
        SetRightMarginInUnits(ps->GetRightMarginInUnits());
        SetTopMarginInUnits(ps->GetTopMarginInUnits());
        SetBottomMarginInUnits(ps->GetBottomMarginInUnits());
        SetLineHeightInUnits(ps->GetLineHeightInUnits());
        SetLinkColor(ps->GetLinkColor());
        SetLinkSize(ps->GetLinkSize());
        SetLinkStyle(ps->GetLinkStyle());
        // Passing the paragraph itself gives m_font the same character values as set above.
        // Anything set separately in the source's own m_font is not carried over.
        m_font->Assign(*ps);
        return;
    }
    if (const auto* fs = dynamic_cast<const TNXHFontStyle*>(&source)) {
        // The new entry applies to the whole paragraph, not just to its characters: alignment,
        // margins and link properties without an override now read from it too.
        SetBaseStyle(fs->Base());
        SetColor(fs->GetColor());
        SetFontName(fs->GetFontName());
        SetStyle(fs->GetStyle());
        SetSize(fs->GetSize());
        SetPosition(fs->GetPosition());
        m_font->Assign(*fs);
        return;
    }
    // The base, position, paragraph and link properties stay unchanged, as a TFont supplies none
    // of them.
    if (const auto* font = dynamic_cast<const TFont*>(&source)) {
        SetColor(font->Color);
        SetFontName(font->Name);
        SetStyle(font->Style);
        SetSize(font->Size);
        // m_font is updated along with the paragraph's own values, so that the two agree on what
        // the font supplied.
        m_font->Assign(*font);
        return;
    }
    if (const auto* my = dynamic_cast<const TMyFont*>(&source)) {
        SetColor(my->Color);
        SetFontName(my->Name);
        SetStyle(my->Style);
        SetSize(my->Size);
        SetPosition(my->Position);
        m_font->Assign(*my);
        return;
    }
    TPersistent::Assign(source);
}

// Hands over the paragraph's own character values; m_font is not consulted, and paragraph and link
// properties have no place in either font type.
void TNXHParaStyle::AssignTo(TPersistent& dest) const
{
    if (!AssignFontTo(*this, dest))
        TPersistent::AssignTo(dest);
}
