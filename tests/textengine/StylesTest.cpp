// Character and paragraph styles: resolution against the style entry,
// override flags, units, and the Assign/AssignTo pairs.
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "foundation/uConvert.h"
#include "platform/Font.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"

#include <functional>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include <memory>

namespace stylesTest {

namespace {

// A style entry as the book keeps it (type 17), with distinct values in
// every field the styles read.
std::unique_ptr<TNXHoggetto> MakeEntry(const std::string& name = "Cuerpo")
{
    // The styles receive this entry as a raw pointer through get(), so a test must keep the
    // unique_ptr alive for as long as it reads through a style.
    auto e = std::make_unique<TNXHoggetto>();
    e->SetType(TOggettiHel::stileParagrafo);
    TObjectRecord& r = e->Rec();
    r.Set(RecStyle::Subtype, RecStyle::Live);
    r.Set(RecStyle::Name, name);
    r.Set(RecStyle::FontName, "Times New Roman");
    r.Set(RecStyle::FontSize, 12);
    r.Set(RecStyle::TextColor, 0x00112233);
    r.Set(RecStyle::FontStyle, 0x01);
    r.Set(RecStyle::LinkSize, -1);
    r.Set(RecStyle::LinkColor, 0x00FF0000);
    r.Set(RecStyle::LinkStyle, 0x04);
    r.Set(RecStyle::LeftMargin, 10);
    r.Set(RecStyle::RightMargin, 20);
    r.Set(RecStyle::SpaceAbove, 30);
    r.Set(RecStyle::SpaceBelow, 40);
    r.Set(RecStyle::LineHeight, 50);
    // A negative length in a 16-bit field: read without sign extension it would come back as 65521
    // instead of -15.
    r.Set(RecStyle::FirstIndent, -15);
    // This constant must equal 0, the entryValue that the units row of ParaProps expects.
    r.Set(RecStyle::Unit, umCentimetres);
    r.Set(RecStyle::Alignment, 3);
    r.Set(RecStyle::Numbering, 6);
    r.Set(RecStyle::KeyP, 7);
    r.Set(RecStyle::VerticalPos, 0);
    return e;
}

// One property of a paragraph style, reached as an integer.
struct ParaProp {
    const char* name;
    TParaProp prop;
    // Goes through the style's setter, which compares the value with the entry and so decides the
    // override flag.
    std::function<void(TNXHParaStyle&, int64_t)> set;
    std::function<int64_t(const TNXHParaStyle&)> get;
    // Writes the record directly and tells the style nothing, so a later get shows whether the
    // style reads the entry at the time of the call or kept a copy.
    std::function<void(TObjectRecord&, int64_t)> setEntry;
    int64_t entryValue; // what MakeEntry gives
    // This value must fit the record field, and so must other + 1, which the first test writes
    // into the entry.
    int64_t other;      // a value that differs from it
};

// The tests fix the bit layout: bold alone is 0x01, and underline with strike-out is 0x0C. The
// argument is cut to one byte, so table values must stay below 256.
TFontStyles Bits(int64_t v) { return TFontStyles::FromBits(static_cast<uint8_t>(v)); }

// The table lets one test body run over all integer-like properties. The font name is a string and
// has a test of its own. A new property needs a row here and a field in MakeEntry with the same
// value as entryValue, or the first check on that row fails.
std::vector<ParaProp> ParaProps()
{
    using S = TNXHParaStyle;
    using R = TObjectRecord;
    // The style setters take lengths and sizes as int32_t while the entry fields are written as
    // int16_t. The values here fit both widths; the sign-extension test covers one that does not.
    return {
        {"colour", TParaProp::Color, [](S& s, int64_t v) { s.SetColor(uint32_t(v)); },
         [](const S& s) { return int64_t(s.GetColor()); }, [](R& r, int64_t v) { r.Set(RecStyle::TextColor, int32_t(v)); },
         0x00112233, 0x000000FF},
        {"size", TParaProp::Size, [](S& s, int64_t v) { s.SetSize(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetSize()); }, [](R& r, int64_t v) { r.Set(RecStyle::FontSize, int16_t(v)); }, 12,
         18},
        {"style", TParaProp::Style, [](S& s, int64_t v) { s.SetStyle(Bits(v)); },
         [](const S& s) { return int64_t(s.GetStyle().Bits()); },
         [](R& r, int64_t v) { r.Set(RecStyle::FontStyle, uint8_t(v)); }, 1, 6},
        {"position", TParaProp::Position, [](S& s, int64_t v) { s.SetPosition(uint8_t(v)); },
         [](const S& s) { return int64_t(s.GetPosition()); },
         [](R& r, int64_t v) { r.Set(RecStyle::VerticalPos, uint8_t(v)); }, 0, 2},
        {"P value", TParaProp::PValue, [](S& s, int64_t v) { s.SetPValue(uint8_t(v)); },
         [](const S& s) { return int64_t(s.GetPValue()); }, [](R& r, int64_t v) { r.Set(RecStyle::KeyP, uint8_t(v)); }, 7, 9},
        {"alignment", TParaProp::Alignment, [](S& s, int64_t v) { s.SetAlignment(uint8_t(v)); },
         [](const S& s) { return int64_t(s.GetAlignment()); },
         [](R& r, int64_t v) { r.Set(RecStyle::Alignment, uint8_t(v)); }, 3, 2},
        {"numbering", TParaProp::Numbering, [](S& s, int64_t v) { s.SetNumbering(uint8_t(v)); },
         [](const S& s) { return int64_t(s.GetNumbering()); },
         [](R& r, int64_t v) { r.Set(RecStyle::Numbering, uint8_t(v)); }, 6, 10},
        {"units", TParaProp::Units, [](S& s, int64_t v) { s.SetUnits(uint8_t(v)); },
         [](const S& s) { return int64_t(s.GetUnits()); }, [](R& r, int64_t v) { r.Set(RecStyle::Unit, uint8_t(v)); }, 0, 5},
        {"line height", TParaProp::LineHeight, [](S& s, int64_t v) { s.SetLineHeight(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetLineHeight()); },
         [](R& r, int64_t v) { r.Set(RecStyle::LineHeight, int16_t(v)); }, 50, 24},
        {"first indent", TParaProp::FirstIndent, [](S& s, int64_t v) { s.SetFirstIndent(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetFirstIndent()); },
         [](R& r, int64_t v) { r.Set(RecStyle::FirstIndent, int16_t(v)); }, -15, 0},
        {"left margin", TParaProp::LeftMargin, [](S& s, int64_t v) { s.SetLeftMargin(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetLeftMargin()); },
         [](R& r, int64_t v) { r.Set(RecStyle::LeftMargin, int16_t(v)); }, 10, 100},
        {"right margin", TParaProp::RightMargin, [](S& s, int64_t v) { s.SetRightMargin(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetRightMargin()); },
         [](R& r, int64_t v) { r.Set(RecStyle::RightMargin, int16_t(v)); }, 20, 0},
        {"top margin", TParaProp::TopMargin, [](S& s, int64_t v) { s.SetTopMargin(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetTopMargin()); },
         [](R& r, int64_t v) { r.Set(RecStyle::SpaceAbove, int16_t(v)); }, 30, 5},
        {"bottom margin", TParaProp::BottomMargin, [](S& s, int64_t v) { s.SetBottomMargin(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetBottomMargin()); },
         [](R& r, int64_t v) { r.Set(RecStyle::SpaceBelow, int16_t(v)); }, 40, 6},
        {"link style", TParaProp::LinkStyle, [](S& s, int64_t v) { s.SetLinkStyle(Bits(v)); },
         [](const S& s) { return int64_t(s.GetLinkStyle().Bits()); },
         [](R& r, int64_t v) { r.Set(RecStyle::LinkStyle, uint8_t(v)); }, 4, 0},
        {"link colour", TParaProp::LinkColor, [](S& s, int64_t v) { s.SetLinkColor(uint32_t(v)); },
         [](const S& s) { return int64_t(s.GetLinkColor()); },
         [](R& r, int64_t v) { r.Set(RecStyle::LinkColor, int32_t(v)); }, 0x00FF0000, 0x0000FF00},
        {"link size", TParaProp::LinkSize, [](S& s, int64_t v) { s.SetLinkSize(int32_t(v)); },
         [](const S& s) { return int64_t(s.GetLinkSize()); },
         [](R& r, int64_t v) { r.Set(RecStyle::LinkSize, int16_t(v)); }, -1, 14},
    };
}

} // namespace

// Each row gets a fresh entry and style, because the steps leave the entry altered. The steps
// follow one flag from clear to set and back, and check after each move whether the getter answers
// from the entry or from the style's own value.
TEST(ParaStyleTest, EveryPropertyResolvesFromEntryOrOverride)
{
    for (const ParaProp& p : ParaProps()) {
        SCOPED_TRACE(p.name);
        auto entry = MakeEntry();
        TNXHParaStyle s;
        s.SetBaseStyle(entry.get());
        // Attaching a base copies no values into the style as overrides.
        EXPECT_FALSE(s.AnyOverride());
        EXPECT_EQ(p.get(s), p.entryValue);

        // A changed entry shows through while the property is not overridden.
        p.setEntry(entry->Rec(), p.other);
        // For the size row the entry went from 12 to 18 with no call on the style, and the getter
        // must already answer 18.
        EXPECT_EQ(p.get(s), p.other);
        p.setEntry(entry->Rec(), p.entryValue);

        // A differing value is kept and flagged; the entry no longer shows.
        p.set(s, p.other);
        EXPECT_TRUE(s.Overridden(p.prop));
        EXPECT_EQ(p.get(s), p.other);
        // A third value tells the two sources apart: with size, the style holds 18 and the entry
        // now holds 19, so a getter still reading the entry would be caught.
        p.setEntry(entry->Rec(), p.other + 1);
        EXPECT_EQ(p.get(s), p.other);
        // The entry must be put back before the next set, because the setter compares with the
        // entry's present field. With 19 left there, setting 12 would count as an override instead
        // of clearing the flag.
        p.setEntry(entry->Rec(), p.entryValue);

        // Setting the entry's own value clears the flag.
        p.set(s, p.entryValue);
        EXPECT_FALSE(s.Overridden(p.prop));
        EXPECT_FALSE(s.AnyOverride());
        // Equal values alone would not prove that the flag is gone. Changing the entry once more
        // shows that the getter follows it again and does not answer from the value set last.
        p.setEntry(entry->Rec(), p.other);
        EXPECT_EQ(p.get(s), p.other);

        // Only this style's own fields change: the character part keeps
        // every flag clear.
        for (int i = 0; i < kFontPropCount; ++i)
            EXPECT_FALSE(s.FontStyle().Overridden(static_cast<TFontProp>(i)));
    }
}

// Sets one property and then asks for all the flags in the table, 17 rows against 17. Two
// properties sharing a flag, or a setter that marks a neighbour, would make a pair with different
// names answer true.
TEST(ParaStyleTest, EachFlagIsItsOwn)
{
    const auto props = ParaProps();
    for (const ParaProp& p : props) {
        SCOPED_TRACE(p.name);
        auto entry = MakeEntry();
        TNXHParaStyle s;
        s.SetBaseStyle(entry.get());
        p.set(s, p.other);
        for (const ParaProp& q : props)
            EXPECT_EQ(s.Overridden(q.prop), q.prop == p.prop) << q.name;
    }
}

TEST(ParaStyleTest, FontNameIsComparedExactly)
{
    auto entry = MakeEntry();
    TNXHParaStyle s;
    s.SetBaseStyle(entry.get());
    EXPECT_EQ(s.GetFontName(), "Times New Roman");
    // A difference in case alone makes a different name, so it is stored as typed and flagged.
    s.SetFontName("times new roman");
    EXPECT_TRUE(s.Overridden(TParaProp::FontName));
    EXPECT_EQ(s.GetFontName(), "times new roman");
    s.SetFontName("Times New Roman");
    EXPECT_FALSE(s.Overridden(TParaProp::FontName));
    // With the flag cleared by the exact name, a new name in the entry shows through at once.
    entry->Rec().Set(RecStyle::FontName, "Arial");
    EXPECT_EQ(s.GetFontName(), "Arial");
}

TEST(ParaStyleTest, SixteenBitEntryValuesAreSignExtendedAndComparedAsSuch)
{
    auto entry = MakeEntry();
    entry->Rec().Set(RecStyle::FirstIndent, -20);
    entry->Rec().Set(RecStyle::LeftMargin, -1);
    TNXHParaStyle s;
    s.SetBaseStyle(entry.get());
    EXPECT_EQ(s.GetFirstIndent(), -20);
    EXPECT_EQ(s.GetLeftMargin(), -1);
    EXPECT_EQ(s.GetLinkSize(), -1); // a link keeps the size of its text
    // 65535 is not the entry's -1: it is kept as an override.
    s.SetLeftMargin(65535);
    // 65535 and -1 share the same low 16 bits, 0xFFFF. The entry's field must therefore be widened
    // to 32 bits with its sign before the comparison; cutting the new value to 16 bits would lose
    // the override.
    EXPECT_TRUE(s.Overridden(TParaProp::LeftMargin));
    EXPECT_EQ(s.GetLeftMargin(), 65535);
    s.SetLeftMargin(-1);
    EXPECT_FALSE(s.Overridden(TParaProp::LeftMargin));
}

TEST(ParaStyleTest, SetBaseStyleKeepsEarlierOverrides)
{
    auto a = MakeEntry("A");
    auto b = MakeEntry("B");
    // B's colour is the very value that will override A, which gives the case of an override equal
    // to its new base.
    b->Rec().Set(RecStyle::TextColor, 0x000000FF);
    b->Rec().Set(RecStyle::LeftMargin, 77);
    TNXHParaStyle s;
    s.SetBaseStyle(a.get());
    s.SetColor(0x000000FF); // differs from A
    s.SetFontName("Arial");
    // An override in the character part, made before the base changes, so the test can see that it
    // survives there too.
    s.FontStyle().SetSize(30);
    // One call moves both the style and its character part to the new base. It compares nothing
    // again: flags set against A stay, and unflagged properties begin to read B.
    s.SetBaseStyle(b.get());
    EXPECT_EQ(s.Base(), b.get());
    EXPECT_EQ(s.FontStyle().Base(), b.get());
    // The colour override now equals B's colour but stays flagged until set again.
    EXPECT_TRUE(s.Overridden(TParaProp::Color));
    EXPECT_EQ(s.GetColor(), 0x000000FFu);
    EXPECT_EQ(s.GetFontName(), "Arial");
    // The left margin was not overridden, so it follows the new base from 10 to 77.
    EXPECT_EQ(s.GetLeftMargin(), 77);
    EXPECT_TRUE(s.FontStyle().Overridden(TFontProp::Size));
    EXPECT_EQ(s.FontStyle().GetSize(), 30);
    // The setter now compares with B, finds the same colour and drops the flag.
    s.SetColor(0x000000FF);
    EXPECT_FALSE(s.Overridden(TParaProp::Color));
}

TEST(ParaStyleTest, DistancesInUnits)
{
    auto entry = MakeEntry();
    TNXHParaStyle s;
    s.SetBaseStyle(entry.get());

    // Pairs a distance in some unit with the whole pixel count expected after conversion and
    // rounding.
    struct Case {
        uint8_t units;
        float value;
        int32_t pixels;
    };
    // An inch is 96 pixels. One centimetre gives 96 / 2.54 = 37.8, rounded to 38; -0.5 centimetres
    // gives -18.9, rounded to -19; 1.5 points gives exactly 1.5 * 96 / 72 = 2.
    const Case cases[] = {
        {umInches, 1.0f, 96},        {umPoints, 72.0f, 96},    {umPica, 12.0f, 96},
        {umCentimetres, 1.0f, 38},   {umMillimeters, 10.0f, 38}, {umCentimetres, -0.5f, -19},
        {umPixel, 2.5f, 2},          {umPixel, 3.5f, 4},        {umPixel, -2.5f, -2}, // halves go to the even neighbour
        {umPoints, 1.5f, 2},         {umPixel, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.units) << " " << c.value);
        // The unit goes in first, because each setter below converts with the unit the style has
        // at that moment.
        s.SetUnits(c.units);
        s.SetLeftMarginInUnits(c.value);
        EXPECT_EQ(s.GetLeftMargin(), c.pixels);
        s.SetFirstIndentInUnits(c.value);
        EXPECT_EQ(s.GetFirstIndent(), c.pixels);
        // Negative cases run through the line height and the margins as well as the indent: none
        // of them is cut off at zero, so -0.5 centimetres gives -19 here too.
        s.SetLineHeightInUnits(c.value);
        EXPECT_EQ(s.GetLineHeight(), c.pixels);
        s.SetRightMarginInUnits(c.value);
        EXPECT_EQ(s.GetRightMargin(), c.pixels);
        s.SetTopMarginInUnits(c.value);
        EXPECT_EQ(s.GetTopMargin(), c.pixels);
        s.SetBottomMarginInUnits(c.value);
        EXPECT_EQ(s.GetBottomMargin(), c.pixels);
    }

    // Distances are kept in pixels, and a change of unit alters only how they are read: 48 pixels
    // are 48 / 96 = 0.5 inches, and 96 pixels are 72 points.
    s.SetUnits(umInches);
    s.SetLeftMargin(48);
    EXPECT_FLOAT_EQ(s.GetLeftMarginInUnits(), 0.5f);
    s.SetUnits(umPoints);
    s.SetRightMargin(96);
    EXPECT_FLOAT_EQ(s.GetRightMarginInUnits(), 72.0f);
    // The entry's unit (centimetres) applies while units are not overridden,
    // and to the entry's own distances.
    s.SetUnits(umCentimetres);
    EXPECT_FALSE(s.Overridden(TParaProp::Units));
    // A second style without overrides is needed, since the first one now carries its own value
    // for every distance.
    TNXHParaStyle fresh;
    fresh.SetBaseStyle(entry.get());
    // The tolerance allows for the float result: 50 pixels are about 1.3229 centimetres and -15
    // pixels about -0.3969.
    EXPECT_NEAR(fresh.GetLineHeightInUnits(), 50 / 96.0 * 2.54, 1e-4);
    EXPECT_NEAR(fresh.GetFirstIndentInUnits(), -15 / 96.0 * 2.54, 1e-4);
    // The entry's margin in units sets back to the same pixels: no flag.
    fresh.SetTopMarginInUnits(fresh.GetTopMarginInUnits());
    // 30 pixels are read as 0.79375 centimetres and must round back to exactly 30 for the setter
    // to see the entry's own value.
    EXPECT_FALSE(fresh.Overridden(TParaProp::TopMargin));
    EXPECT_EQ(fresh.GetTopMargin(), 30);
    // A unit byte that names no unit converts nothing.
    s.SetUnits(200);
    s.SetBottomMarginInUnits(12.0f);
    EXPECT_EQ(s.GetBottomMargin(), 12);
    EXPECT_FLOAT_EQ(s.GetBottomMarginInUnits(), 12.0f);
    // A value no pixel count holds is clamped to the lengths' range, not undefined.
    s.SetUnits(umInches);
    // 1e30 inches times 96 is far beyond a 32-bit integer, and converting such a float directly is
    // undefined in C++, so the limit has to apply before the conversion.
    s.SetBottomMarginInUnits(1e30f);
    EXPECT_EQ(s.GetBottomMargin(), TNXHParaStyle::kMaxLength);
    s.SetBottomMarginInUnits(-1e30f);
    EXPECT_EQ(s.GetBottomMargin(), -TNXHParaStyle::kMaxLength);
}

TEST(ParaStyleTest, AssignCopiesBaseThenValues)
{
    auto entry = MakeEntry();
    for (uint8_t units : {uint8_t(umCentimetres), uint8_t(umMillimeters), uint8_t(umInches), uint8_t(umPoints),
                          uint8_t(umPica), uint8_t(umPixel)}) {
        SCOPED_TRACE(int(units));
        // The plain source takes its unit from the entry, so changing it here sends the copied
        // distances through each unit in turn.
        entry->Rec().Set(RecStyle::Unit, units);
        // A source without any flag gives a copy without any flag, whatever the
        // unit the distances pass through.
        TNXHParaStyle plain;
        plain.SetBaseStyle(entry.get());
        TNXHParaStyle copy;
        copy.SetColor(5); // no base yet: kept as an override
        // Assign takes the base first and then passes the values through the setters. Each value
        // then equals the base's own, and this clears even the colour flag raised a moment ago.
        copy.Assign(plain);
        EXPECT_EQ(copy.Base(), entry.get());
        EXPECT_EQ(copy.FontStyle().Base(), entry.get());
        EXPECT_FALSE(copy.AnyOverride());
        for (int i = 0; i < kFontPropCount; ++i)
            EXPECT_FALSE(copy.FontStyle().Overridden(static_cast<TFontProp>(i)));
    }
    entry->Rec().Set(RecStyle::Unit, umCentimetres);

    // A source with overrides: each flagged value arrives flagged.
    TNXHParaStyle src;
    src.SetBaseStyle(entry.get());
    // Units are left out, so the source keeps the entry's centimetres and the distances are copied
    // through those. A source with a unit of its own is the subject of the next test.
    for (const ParaProp& p : ParaProps())
        if (p.prop != TParaProp::Units)
            p.set(src, p.other);
    src.SetFontName("Courier New");
    src.FontStyle().SetSize(99); // the source's character part is not what is copied
    TNXHParaStyle copy;
    copy.Assign(src);
    for (const ParaProp& p : ParaProps()) {
        SCOPED_TRACE(p.name);
        // The flags are compared as well as the values, since a copy that returned the right
        // numbers but lost a flag would change with the next edit of the entry. For units both
        // flags are clear.
        EXPECT_EQ(copy.Overridden(p.prop), src.Overridden(p.prop));
        EXPECT_EQ(p.get(copy), p.get(src));
    }
    EXPECT_EQ(copy.GetFontName(), "Courier New");
    // The character part takes the source's own character values.
    EXPECT_EQ(copy.FontStyle().GetSize(), 18);
    EXPECT_EQ(copy.FontStyle().GetFontName(), "Courier New");
    // 0x000000FF and 2 are the values that the colour and position rows set on the source.
    EXPECT_EQ(copy.FontStyle().GetColor(), 0x000000FFu);
    EXPECT_EQ(copy.FontStyle().GetPosition(), 2);
}

TEST(ParaStyleTest, AssignSetsTheUnitsBeforeTheDistancesPassThroughThem)
{
    // The source's distances are read in its units: the copy must take those
    // units before it converts them back, or 50 pixels read as inches would
    // come back through centimetres as 20.
    auto entry = MakeEntry(); // centimetres
    TNXHParaStyle src;
    src.SetBaseStyle(entry.get());
    src.SetUnits(umInches);
    // 50 pixels are 50 / 96 = 0.5208 inches. Taken as centimetres, the same number would give
    // 0.5208 * 96 / 2.54 = 19.7 pixels, which is the 20 mentioned above.
    src.SetLeftMargin(50);
    src.SetFirstIndent(-7);
    TNXHParaStyle copy;
    copy.SetBaseStyle(entry.get());
    copy.Assign(src);
    EXPECT_EQ(copy.GetUnits(), umInches);
    EXPECT_TRUE(copy.Overridden(TParaProp::Units));
    EXPECT_EQ(copy.GetLeftMargin(), 50);
    EXPECT_EQ(copy.GetFirstIndent(), -7);
    // The source did not override this margin. Its 20 pixels pass through inches, return as 20 and
    // match the entry, so no flag appears.
    EXPECT_EQ(copy.GetRightMargin(), 20);
    EXPECT_FALSE(copy.Overridden(TParaProp::RightMargin));
}

TEST(ParaStyleTest, AssignFromFontsAndCharacterStyles)
{
    auto entry = MakeEntry();
    auto other = MakeEntry("Otro");

    TNXHParaStyle s;
    s.SetBaseStyle(entry.get());
    // A paragraph value that the character sources below do not carry, set first to show that they
    // leave it alone.
    s.SetLeftMargin(99);

    TNXHFontStyle fs;
    fs.SetBase(other.get());
    fs.SetSize(20);
    fs.SetPosition(1);
    // Taking a character style replaces the base as well as the character values, and hands both
    // on to the character part.
    s.Assign(fs);
    EXPECT_EQ(s.Base(), other.get());
    EXPECT_EQ(s.GetSize(), 20);
    EXPECT_EQ(s.GetPosition(), 1);
    // The character style had no colour of its own, so its effective colour equals the new base's
    // and raises no flag.
    EXPECT_FALSE(s.Overridden(TParaProp::Color));
    EXPECT_EQ(s.GetLeftMargin(), 99); // paragraph values stay
    EXPECT_EQ(s.FontStyle().GetSize(), 20);
    EXPECT_EQ(s.FontStyle().GetPosition(), 1);

    TFont font;
    font.Name = "Arial";
    font.Size = 9;
    font.Style = {fsItalic};
    font.Color = 0x00ABCDEF;
    // A TFont brings name, size, style and colour, which replace the ones taken from the character
    // style.
    s.Assign(font);
    EXPECT_EQ(s.GetFontName(), "Arial");
    EXPECT_EQ(s.GetSize(), 9);
    EXPECT_EQ(s.GetStyle(), TFontStyles{fsItalic});
    EXPECT_EQ(s.GetColor(), 0x00ABCDEFu);
    EXPECT_EQ(s.GetPosition(), 1); // a TFont has no position
    EXPECT_EQ(s.FontStyle().GetFontName(), "Arial");
    EXPECT_EQ(s.FontStyle().GetPosition(), 1);

    TMyFont my;
    my.Name = "Wingdings";
    my.Position = 2;
    s.Assign(my);
    EXPECT_EQ(s.GetFontName(), "Wingdings");
    // The test did not set this size: 10 is what a new TMyFont holds. Every field is taken over,
    // including those left at their defaults, which is also why the colour becomes 0.
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.GetPosition(), 2);
    EXPECT_EQ(s.GetColor(), 0u);
    EXPECT_EQ(s.FontStyle().GetPosition(), 2);
    EXPECT_EQ(s.FontStyle().GetSize(), 10);
}

TEST(ParaStyleTest, AssignToGivesOwnValuesNotTheCharacterPart)
{
    auto entry = MakeEntry();
    TNXHParaStyle s;
    s.SetBaseStyle(entry.get());
    s.SetPosition(2);
    // The character part gets values that differ from the paragraph's, so a conversion that read
    // the wrong one would give Arial at 40.
    s.FontStyle().SetFontName("Arial");
    s.FontStyle().SetSize(40);

    TMyFont my;
    my.Assign(s);
    EXPECT_EQ(my.Name, "Times New Roman");
    EXPECT_EQ(my.Size, 12);
    EXPECT_EQ(my.Color, 0x00112233u);
    // Bold comes from the entry's style byte 0x01: the target gets effective values, not just the
    // overridden ones.
    EXPECT_EQ(my.Style, TFontStyles{fsBold});
    EXPECT_EQ(my.Position, 2);

    TFont font;
    // Set to values of their own beforehand, so that the last two checks can tell fields left
    // alone from fields reset.
    font.Charset = 238;
    font.Pitch = fpFixed;
    font.Assign(s);
    EXPECT_EQ(font.Name, "Times New Roman");
    EXPECT_EQ(font.Size, 12);
    EXPECT_EQ(font.Color, 0x00112233u);
    EXPECT_EQ(font.Charset, 238);
    EXPECT_EQ(font.Pitch, fpFixed);
}

TEST(FontStyleTest, EveryPropertyResolvesFromEntryOrOverride)
{
    auto entry = MakeEntry();
    TNXHFontStyle s;
    s.SetBase(entry.get());
    EXPECT_EQ(s.GetColor(), 0x00112233u);
    EXPECT_EQ(s.GetFontName(), "Times New Roman");
    EXPECT_EQ(s.GetSize(), 12);
    EXPECT_EQ(s.GetStyle(), TFontStyles{fsBold});
    EXPECT_EQ(s.GetPosition(), 0);

    // All five values differ from the entry's, so every flag must be up afterwards.
    s.SetColor(1);
    s.SetFontName("Arial");
    s.SetSize(13);
    s.SetStyle({fsUnderline, fsStrikeOut});
    s.SetPosition(1);
    for (int i = 0; i < kFontPropCount; ++i)
        EXPECT_TRUE(s.Overridden(static_cast<TFontProp>(i))) << i;
    // The entry's size moves while the style holds 13. The getter must keep answering 13.
    entry->Rec().Set(RecStyle::FontSize, 50);
    EXPECT_EQ(s.GetColor(), 1u);
    EXPECT_EQ(s.GetFontName(), "Arial");
    EXPECT_EQ(s.GetSize(), 13);
    EXPECT_EQ(s.GetStyle().Bits(), 0x0C);
    EXPECT_EQ(s.GetPosition(), 1);

    s.SetColor(0x00112233);
    s.SetFontName("Times New Roman");
    // The comparison is with the entry as it is now: 50 clears the flag, while the original 12
    // would keep it.
    s.SetSize(50);
    s.SetStyle({fsBold});
    s.SetPosition(0);
    for (int i = 0; i < kFontPropCount; ++i)
        EXPECT_FALSE(s.Overridden(static_cast<TFontProp>(i))) << i;
    // With the flags down, edits of the entry show through again, for the size and for the
    // position.
    entry->Rec().Set(RecStyle::FontSize, 8);
    entry->Rec().Set(RecStyle::VerticalPos, 2);
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_EQ(s.GetPosition(), 2);
}

TEST(FontStyleTest, AssignPairs)
{
    auto entry = MakeEntry();
    auto other = MakeEntry("Otro");
    // The other entry's size equals the source's override. Comparing with the target's old base
    // would therefore find no difference and lose the flag.
    other->Rec().Set(RecStyle::FontSize, 20);

    TNXHFontStyle src;
    src.SetBase(entry.get());
    src.SetSize(20); // differs from the source's base

    // The base is copied first, so the size is compared with the source's base.
    TNXHFontStyle dst;
    dst.SetBase(other.get());
    dst.Assign(src);
    EXPECT_EQ(dst.Base(), entry.get());
    EXPECT_TRUE(dst.Overridden(TFontProp::Size));
    EXPECT_EQ(dst.GetSize(), 20);
    TNXHFontStyle back;
    back.SetBase(entry.get());
    // The other entry no longer has 20, so the source's 20 is a real difference from the base it
    // is about to get.
    other->Rec().Set(RecStyle::FontSize, 12);
    src.SetBase(other.get()); // src's 20 now overrides the other entry's 12
    back.Assign(src);
    EXPECT_EQ(back.Base(), other.get());
    EXPECT_EQ(back.GetSize(), 20);
    EXPECT_FALSE(back.Overridden(TFontProp::Color));

    // From a paragraph style: its own character values, not its character part.
    TNXHParaStyle ps;
    ps.SetBaseStyle(entry.get());
    ps.SetStyle({fsItalic});
    // A different style in the character part, which must not turn up in the result.
    ps.FontStyle().SetStyle({fsUnderline});
    TNXHFontStyle fromPara;
    fromPara.Assign(ps);
    EXPECT_EQ(fromPara.Base(), entry.get());
    EXPECT_EQ(fromPara.GetStyle(), TFontStyles{fsItalic});
    EXPECT_TRUE(fromPara.Overridden(TFontProp::Style));
    EXPECT_FALSE(fromPara.Overridden(TFontProp::Size));

    // From a TFont: base and position stay.
    TNXHFontStyle f;
    f.SetBase(entry.get());
    f.SetPosition(2);
    TFont font;
    font.Name = "Times New Roman";
    font.Size = 12;
    font.Style = {fsBold};
    font.Color = 0x00112233;
    // The font repeats the entry's values one by one, so the setters find nothing to flag although
    // every value was assigned.
    f.Assign(font);
    EXPECT_EQ(f.Base(), entry.get());
    EXPECT_EQ(f.GetPosition(), 2);
    EXPECT_FALSE(f.Overridden(TFontProp::Color));
    EXPECT_FALSE(f.Overridden(TFontProp::FontName));

    // From a TMyFont: the position too.
    TMyFont my;
    f.Assign(my);
    EXPECT_EQ(f.GetPosition(), 0);
    EXPECT_FALSE(f.Overridden(TFontProp::Position));
    // An empty name is a value like any other: it hides the entry's name instead of falling back
    // to it.
    EXPECT_EQ(f.GetFontName(), "");
    EXPECT_EQ(f.GetSize(), 10);

    // AssignTo: effective values.
    TMyFont out;
    // The size is the target's own override, 20, while name, colour and style come from its base.
    out.Assign(dst);
    EXPECT_EQ(out.Size, 20);
    EXPECT_EQ(out.Name, "Times New Roman");
    EXPECT_EQ(out.Color, 0x00112233u);
    EXPECT_EQ(out.Style, TFontStyles{fsBold});
    TFont tf;
    tf.Assign(dst);
    EXPECT_EQ(tf.Size, 20);
    EXPECT_EQ(tf.Name, "Times New Roman");
}

TEST(FontStyleTest, NoBaseKeepsEveryValue)
{
    TNXHFontStyle s;
    EXPECT_EQ(s.GetFontName(), "");
    EXPECT_EQ(s.GetSize(), 0);
    // Zero is already what the getter returned, yet without a base there is nothing to compare
    // with, so setting it still raises the flag.
    s.SetSize(0);
    s.SetColor(0);
    EXPECT_TRUE(s.Overridden(TFontProp::Size));
    EXPECT_TRUE(s.Overridden(TFontProp::Color));
    auto entry = MakeEntry();
    s.SetBase(entry.get());
    // The entry has size 12, but the zero stored earlier is flagged and wins, while the name that
    // was not set now comes from the entry.
    EXPECT_EQ(s.GetSize(), 0); // the value set before the base came
    EXPECT_EQ(s.GetFontName(), "Times New Roman");

    TNXHParaStyle p;
    EXPECT_EQ(p.GetLeftMargin(), 0);
    // Reading in units needs no base either: zero pixels give zero in whatever unit applies.
    EXPECT_EQ(p.GetLeftMarginInUnits(), 0.0f);
    p.SetLeftMargin(0);
    EXPECT_TRUE(p.Overridden(TParaProp::LeftMargin));
}

TEST(MyFontTest, DefaultsAndAssignTo)
{
    TMyFont a;
    EXPECT_EQ(a.Name, "");
    EXPECT_TRUE(a.Style.Empty());
    EXPECT_EQ(a.Color, 0u);
    EXPECT_EQ(a.Size, 10);
    EXPECT_EQ(a.Position, 0);

    a.Name = "Courier New";
    a.Style = {fsBold, fsUnderline};
    a.Color = 0x00334455;
    a.Size = 11;
    a.Position = 1;
    TMyFont b;
    // Between two fonts of this class every field is copied, the position included.
    b.Assign(a);
    EXPECT_EQ(b.Name, "Courier New");
    EXPECT_EQ(b.Style, a.Style);
    EXPECT_EQ(b.Color, 0x00334455u);
    EXPECT_EQ(b.Size, 11);
    EXPECT_EQ(b.Position, 1);

    // A TFont takes name, size, style and colour; its character set and
    // pitch stay.
    TFont font;
    font.Charset = 161;
    font.Pitch = fpVariable;
    font.Assign(a);
    EXPECT_EQ(font.Name, "Courier New");
    EXPECT_EQ(font.Size, 11);
    EXPECT_EQ(font.Style, a.Style);
    EXPECT_EQ(font.Color, 0x00334455u);
    EXPECT_EQ(font.Charset, 161);
    EXPECT_EQ(font.Pitch, fpVariable);
}

TEST(MyFontTest, UnknownPairsRaiseConversionError)
{
    TMyFont my;
    TFont font;
    TNXHFontStyle fs;
    TNXHParaStyle ps;
    // A TFont does not fill a TMyFont, and the styles fill neither each other
    // through AssignTo nor a TMyFont's source.
    EXPECT_THROW(my.Assign(font), EConvertError);
    // EXPECT_THROW checks just the type, so a second call is made to read the text, which names
    // the source class first and then the target class.
    try {
        my.Assign(font);
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TFont to a TMyFont");
    }
    // The direction matters. A style can take a TFont through its own Assign, but here the font is
    // asked to write into a style, which it does not know how to do.
    EXPECT_THROW(font.AssignTo(ps), EConvertError);
    EXPECT_THROW(fs.AssignTo(ps), EConvertError);
    EXPECT_THROW(ps.AssignTo(fs), EConvertError);
}

TEST(ParaStyleTest, EntryDistancesSurviveTheTripThroughEveryUnit)
{
    // A copy goes through the units: every 16-bit distance must come back to
    // the same pixel count, or copies of plain paragraphs would gain flags.
    auto entry = MakeEntry();
    // The loop steps through the units as integers, so it relies on their constants being
    // consecutive from umCentimetres to umPixel.
    for (int units = umCentimetres; units <= umPixel; ++units) {
        entry->Rec().Set(RecStyle::Unit, static_cast<uint8_t>(units));
        TNXHParaStyle s;
        s.SetBaseStyle(entry.get());
        int failures = 0;
        // Covers the whole range of a 16-bit field. At most five failures are reported for a unit,
        // so that one bad conversion does not print thousands of lines.
        for (int px = -32768; px <= 32767 && failures < 5; ++px) {
            entry->Rec().Set(RecStyle::LeftMargin, static_cast<int16_t>(px));
            s.SetLeftMarginInUnits(s.GetLeftMarginInUnits());
            // The setter raises the flag when the converted value differs from the entry's, so a
            // clear flag means that the pixel count came back unchanged.
            if (s.Overridden(TParaProp::LeftMargin)) {
                ADD_FAILURE() << "unit " << units << " pixels " << px << " came back " << s.GetLeftMargin();
                ++failures;
                // Setting the entry's own count clears the flag again. Otherwise the style would
                // go on returning the stale override, and each later pixel count would fail for
                // the wrong reason.
                s.SetLeftMargin(px);
            }
        }
    }
}

} // namespace stylesTest
