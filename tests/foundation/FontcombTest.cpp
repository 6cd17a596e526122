/*
 * Checks the font and colour drop-downs: which entry a name or value selects, what is shown for
 * one that is not in the list, and when the change and click handlers run. Font tests use a
 * subclass that supplies its own font list, so they do not depend on installed fonts. Handlers
 * count or record their calls, which lets a test check that nothing was reported as well as that
 * something was.
 */
#include "foundation/Fontcomb.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace fontcombTest {

namespace {

// A font list that the test decides.
class FixedFontCombo : public TFFontComboBox {
public:
    QStringList fonts{"Arial", "Courier New", "Times New Roman"};
    // The list is filled here because a virtual call made in the base constructor would not reach
    // this class's ScreenFonts, and fonts would not exist yet.
    explicit FixedFontCombo() { Reset(QString()); }

protected:
    QStringList ScreenFonts() const override { return fonts; }
};

} // namespace

TEST(FontComboBox, FontNameMatchesWithoutCaseOrNotAtAll)
{
    FixedFontCombo c;
    int changes = 0;
    c.OnChange = [&](TFFontComboBox*) { ++changes; };
    c.SetFontName("arial");
    EXPECT_EQ(c.FontName(), "Arial");
    EXPECT_EQ(changes, 1);
    c.SetFontName("Arial"); // already shown: nothing
    EXPECT_EQ(changes, 1);
    // A font the text names but no one installed: no entry, but its name
    // is what the box shows.
    c.SetFontName("No Such Font");
    // No row is selected for a font that is not installed; FontName then has to answer from the
    // remembered name, which the placeholder text displays.
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.FontName(), "No Such Font");
    EXPECT_EQ(c.placeholderText(), "No Such Font");
    EXPECT_EQ(changes, 2);
    c.SetFontName("No Such Font");
    EXPECT_EQ(changes, 2);
    c.SetFontName("times new roman");
    EXPECT_EQ(c.FontName(), "Times New Roman");
    // Selecting an installed font clears the placeholder, so the missing name does not linger
    // behind it.
    EXPECT_EQ(c.placeholderText(), "");
    EXPECT_EQ(changes, 3);
    c.SetFontName("");
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.FontName(), "");
}

// On a Turkish desktop the upper case of "i" is "\u0130", yet a font that a
// book names in capitals is the installed one.
TEST(FontComboBox, FontNameInCapitalsOnATurkishDesktop)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    FixedFontCombo c;
    c.SetFontName("ARIAL");
    EXPECT_EQ(c.FontName(), "Arial");
    c.SetFontName("TIMES NEW ROMAN");
    EXPECT_EQ(c.FontName(), "Times New Roman");
    c.SetFontName("courier new");
    EXPECT_EQ(c.FontName(), "Courier New");
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow. The checks above are EXPECTs, which do not return early and skip this.
    QLocale::setDefault(before);
}

TEST(FontComboBox, RefillReportsOnlyAFontThatWentAway)
{
    FixedFontCombo c;
    c.SetFontName("Courier New");
    int changes = 0;
    c.OnChange = [&](TFFontComboBox*) { ++changes; };
    c.fonts = {"Times New Roman", "Courier New", "Verdana"};
    c.Reset(c.FontName());
    // Courier New moved from row 1 to row 0 in the new list; the same font in another row is no
    // change.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(c.FontName(), "Courier New");
    EXPECT_EQ(c.itemText(0), "Courier New"); // sorted
    c.fonts = {"Times New Roman"};
    c.Reset(c.FontName());
    // The font is gone from the list, which is reported once although the name itself stays.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.FontName(), "Courier New"); // still the text's font
    // Refilled again without it: nothing more went away.
    c.Reset(c.FontName());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.FontName(), "Courier New");
}

TEST(ColorComboBox, ColorValueSelectsItsEntryOrTheCustomOne)
{
    TFColorComboBox c;
    // Sixteen fixed colours in rows 0 to 15 and the custom entry in row 16.
    ASSERT_EQ(c.count(), 17);
    EXPECT_EQ(c.currentIndex(), 0); // black at creation
    EXPECT_EQ(c.itemText(16), QString::fromUtf8("\xC2\xA7 Custom / +"));
    EXPECT_EQ(c.itemText(3), "");

    struct Case {
        uint32_t color;
        int entry;
    };
    const Case cases[] = {{0xFF0000, 12}, {0xFFFFFF, 15}, {0x123456, 16}, {0x000080, 1}};
    for (const Case& k : cases) {
        c.SetColorValue(k.color);
        EXPECT_EQ(c.currentIndex(), k.entry) << std::hex << k.color;
        // ColorValue returns the exact value even for 0x123456, which matches no fixed colour and
        // is held by the custom entry.
        EXPECT_EQ(c.ColorValue(), k.color);
    }
    c.SetColorValue(0x123456);
    EXPECT_EQ(c.EntryColor(16), 0x123456u);
}

TEST(ColorComboBox, CustomEntryAsksForAColourBeforeTheClick)
{
    TFColorComboBox c;
    std::vector<std::string> order;
    c.OnCustomColor = [&](TFColorComboBox* box) {
        order.push_back("custom");
        // The colour is set while the custom handler runs, so a click handler called after it
        // already sees the chosen value.
        box->SetColorValue(0x00ABCDEF);
    };
    c.OnClick = [&](TFColorComboBox*) { order.push_back("click"); };
    c.setCurrentIndex(16);
    // setCurrentIndex does not emit activated, so the user's choice is signalled by hand.
    emit c.activated(16);
    EXPECT_EQ(order, (std::vector<std::string>{"custom", "click"}));
    EXPECT_EQ(c.ColorValue(), 0x00ABCDEFu);
    EXPECT_EQ(c.currentIndex(), 16);

    c.setCurrentIndex(9);
    emit c.activated(9);
    EXPECT_EQ(c.ColorValue(), 0x0000FFu);
}

TEST(ColorComboBox, SwatchSpansTheEntryWithoutNames)
{
    const QRect entry(0, 0, 100, 16);
    // QRect built from two points includes both corners. The entry covers rows 0 to 15, so 2 to 13
    // leaves two pixels above and below; beside a name the swatch ends at a fixed 23, and without
    // names it runs to 96 of the last column, 99.
    EXPECT_EQ(TFColorComboBox::SwatchRect(entry, true), QRect(QPoint(2, 2), QPoint(23, 13)));
    EXPECT_EQ(TFColorComboBox::SwatchRect(entry, false), QRect(QPoint(2, 2), QPoint(96, 13)));
}

} // namespace fontcombTest
