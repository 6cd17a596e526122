// The status texts and enable states of a selection.
#include "authoring/uSelectionStatus.h"

#include <gtest/gtest.h>

#include <map>

namespace selectionStatusTest {

namespace {

// --- selection status ----------------------------------------------------------------

std::map<std::string, bool> AsMap(const std::vector<std::pair<std::string, bool>>& list)
{
    // Looking up a missing name with [] adds it as false. An EXPECT_FALSE on the result therefore
    // also passes for a name that was not listed, while an EXPECT_TRUE proves that it was. Of two
    // equal names the first is kept.
    return {list.begin(), list.end()};
}

TEST(SelectionStatus, EditedControlBringsItsToolbarsAndMenu)
{
    struct Case {
        TEditedControl control;
        const char* bars; // inserimenti formato parag table image floating: 0 off, 1 on, - unchanged
        bool handles, textMenus;
        const char* menu;
    } cases[] = {
        {TEditedControl::Picture, "000010", false, false, "Immagine2"},
        {TEditedControl::Table, "---100", true, true, "Tabella2"},
        {TEditedControl::IndependentFrame, "000001", false, false, "Cornicelibera1"},
        {TEditedControl::TextBox, "111000", true, true, ""},
        {TEditedControl::TableTextBox, "111100", true, true, "Tabella2"},
        {TEditedControl::FormButton, "000000", false, false, "Bottone2"},
        {TEditedControl::OtherVisual, "000000", false, false, "Oggetto1"},
        {TEditedControl::Other, "000000", false, false, ""},
    };
    for (const Case& c : cases) {
        const TEditStartRow& row = EditStartRow(c.control);
        // The order here must match the letters of Case::bars and the names in
        // EditStartToolbars(), because one index is used for the three.
        const TBar bars[] = {row.inserimenti, row.formato, row.parag, row.table, row.image, row.floating};
        for (int i = 0; i < 6; ++i) {
            // Any letter but '1' and '0' means unchanged: "---100" leaves the first three bars as
            // they are, turns the table bar on and the last two off.
            const TBar want = c.bars[i] == '1' ? TBar::On : c.bars[i] == '0' ? TBar::Off : TBar::Unchanged;
            EXPECT_EQ(bars[i], want) << c.menu << " bar " << EditStartToolbars()[i];
        }
        EXPECT_EQ(row.rulerHandles, c.handles);
        EXPECT_EQ(row.textMenus, c.textMenus);
        // A control without a menu of its own has an empty string here; a null pointer would fail
        // the comparison.
        EXPECT_STREQ(row.objectMenu, c.menu);
    }
}

TEST(SelectionStatus, TextBoxDescription)
{
    // The same facts are changed step by step down the test, so each block starts from the values
    // the block before it left.
    TTextFacts f;
    f.pageName = "Intro";
    f.pageIndex = 3;
    f.pageSlots = 9;
    f.frameName = "Principal";
    f.selParagraph = 2;
    f.selCharacter = 14;
    TStatusOutput out = DescribeText(f);
    // The index is shown as given, the slot count as the last index: 3 of 9 slots reads "@3/8".
    EXPECT_EQ(*out.panel3, "Texto: \"Intro\" @3/8; \"Principal\"");
    EXPECT_EQ(*out.panel0, "2: 14");
    EXPECT_EQ(out.copyCommands, std::optional<bool>(false));
    auto enabled = AsMap(out.enabled);
    EXPECT_FALSE(enabled["Collegamento1"]);
    EXPECT_FALSE(enabled["Removelink4"]);
    EXPECT_EQ(out.linkHint, std::optional<std::string>("Enlace"));

    // A new page in a nested frame, a selection inside a special link.
    f.pageStored = false;
    // A page not yet stored loses its numbers to "(página nueva)", and a frame out of view gets
    // "Marco:" before its name.
    f.frameInView = false;
    f.selection = true;
    f.hasLink = true;
    f.linkIsSpecial = true;
    f.linkDescription = "Página 2";
    // These three numbers decide the buttons checked below: style 3 presses both bold and italic,
    // alignment 2 presses centre, numbering 10 presses bullets and not numbers.
    f.style = 3;
    f.alignment = 2;
    f.numbering = 10;
    out = DescribeText(f);
    EXPECT_EQ(*out.panel3, "Texto: \"Intro\" (página nueva); Marco: \"Principal\"");
    EXPECT_EQ(out.linkHint, std::optional<std::string>("Enlace a: Página 2"));
    enabled = AsMap(out.enabled);
    for (const char* name : {"Collegamento1", "Emaillink1", "Pluginlink1", "Collegamentospeciale1",
                             "Proprietcollegamento2", "Seguicollegamentodoppioclic1", "Removelink4"})
        EXPECT_TRUE(enabled[name]) << name;
    auto down = AsMap(out.down);
    EXPECT_TRUE(down["BoldButton"]);
    EXPECT_TRUE(down["ItalicButton"]);
    EXPECT_TRUE(down["CenterAlign"]);
    EXPECT_FALSE(down["LeftAlign"]);
    EXPECT_TRUE(down["BulletsButton"]);
    EXPECT_FALSE(down["NumberButton"]);
    EXPECT_TRUE(down["LinkButton"]);

    // Without a selection a special link keeps only the special-link items.
    f.selection = false;
    // The facts still say that the caret is in a special link, so what changes here comes from the
    // missing selection alone.
    enabled = AsMap(DescribeText(f).enabled);
    EXPECT_TRUE(enabled["Collegamentospeciale1"]);
    EXPECT_FALSE(enabled["Pluginlink1"]);
    EXPECT_FALSE(enabled["Collegamentospecialevelocea1"]);

    // Reading mode: the one panel.
    f.editMode = false;
    // Reading mode fills `simple`, with the page name but no numbers or frame; the trailing space
    // belongs to the text.
    out = DescribeText(f);
    EXPECT_EQ(out.simple, std::optional<std::string>("Texto: \"Intro\" "));

    // No paragraph at the caret: nothing beyond the link hint.
    TTextFacts none;
    none.hasParagraph = false;
    out = DescribeText(none);
    // This tests whether the optionals hold a value: a copyCommands holding false would fail too,
    // as it would still be an instruction.
    EXPECT_FALSE(out.panel0 || out.panel3 || out.copyCommands);
    EXPECT_TRUE(out.down.empty());

    // A cell: the delete commands by the table's size.
    TTextFacts cell;
    cell.inTable = true;
    // One column and three rows: the last column can't be deleted, a row can.
    cell.columns = 1;
    cell.rows = 3;
    enabled = AsMap(DescribeText(cell).enabled);
    EXPECT_FALSE(enabled["CancColonna"]);
    EXPECT_FALSE(enabled["Eliminacolonna1"]);
    EXPECT_TRUE(enabled["CancRiga"]);
    EXPECT_TRUE(enabled["Eliminariga1"]);
}

TEST(SelectionStatus, PictureSizes)
{
    struct Case {
        bool percent;
        int w, h, sw, sh;
        const char* text;
    } cases[] = {
        {false, 120, 80, 120, 80, "120x80"},
        {false, 60, 40, 120, 80, "60x40 (120x80)"},
        {true, 60, 40, 120, 80, "50x50 % (120x80)"},
        {true, 120, 80, 120, 80, "100x100 %"},
        // A stored size of 0 divides nothing.
        {true, 30, 20, 0, 0, "30x20 (0x0)"},
        {true, 30, 20, 0, 20, "30x20 (0x20)"},
    };
    // The stored size follows in brackets when it differs from the shown one. In percent, 60 of
    // 120 and 40 of 80 give "50x50 %", and an unchanged picture gives "100x100 %" without
    // brackets. If either stored side is 0 the pixel size is shown instead.
    for (const Case& c : cases) {
        TPictureFacts f;
        f.percent = c.percent;
        f.width = c.w;
        f.height = c.h;
        f.storedWidth = c.sw;
        f.storedHeight = c.sh;
        const TStatusOutput out = DescribePictureStatus(f);
        EXPECT_EQ(*out.panel0, c.text);
        EXPECT_EQ(*out.panel3, "Imágen ");
        EXPECT_EQ(out.copyCommands, std::optional<bool>(true));
    }
    TPictureFacts zone;
    zone.zone = true;
    auto enabled = AsMap(DescribePictureStatus(zone).enabled);
    EXPECT_TRUE(enabled["LinkZone"]);
    EXPECT_TRUE(enabled["CancelClickZone"]);
    EXPECT_TRUE(enabled["PrimoPiano"]);
    // Default facts describe a picture that is no zone: the zone's cancel command and the
    // bring-to-front command are then off.
    TPictureFacts inLine;
    enabled = AsMap(DescribePictureStatus(inLine).enabled);
    EXPECT_FALSE(enabled["CancelClickZone"]);
    EXPECT_FALSE(enabled["PrimoPiano"]);
}

TEST(SelectionStatus, FramesAndOtherObjects)
{
    TFrameFacts frame;
    frame.width = 50;
    frame.height = 40;
    frame.percent = true;
    frame.frameName = "Lateral";
    TStatusOutput out = DescribeFrameStatus(frame);
    EXPECT_EQ(*out.panel0, "50x40 %");
    // The texts are compared letter by letter, so spelling and spaces count. Without a page name
    // "(undefined)" stands in its place.
    EXPECT_EQ(*out.panel3, "Marco indepentiente. (undefined); \"Lateral\" ");
    frame.pageName = "Notas";
    EXPECT_EQ(*DescribeFrameStatus(frame).panel3, "Marco indepentiente. Texto: \"Notas\" ; \"Lateral\" ");

    struct Case {
        uint8_t type;
        bool icon;
        const char* text;
    } cases[] = {
        {20, true, " "},
        {20, false, "Elemento di modulo. "},
        {21, false, "Elemento dinamico di modulo. "},
        {22, false, "Bottone di modulo. "},
        {23, false, "Inizio modulo. "},
        {24, false, "Oggetto multimediale. "},
        {13, false, " "},
    };
    for (const Case& c : cases) {
        // An icon outweighs the type: 20 alone gives a form element's text, 20 with an icon a
        // single space, as does type 13, which has no text here.
        out = DescribeOtherStatus(c.type, c.icon);
        EXPECT_EQ(*out.panel3, c.text);
        EXPECT_EQ(*out.panel0, " ");
    }
}

} // namespace

} // namespace selectionStatusTest
