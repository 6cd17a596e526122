// The program options dialog: how each setting is read (missing values,
// "anything but 0"), the save reminder left alone under "ShowSave" 12,
// extension entries deleted only on OK, the spelling folder check, and
// settings that outlive the dialog.
#include "TestEnv.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "platform/MessageBox.h"
#include "dialogs/u3opzProg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace optionsDialogTest {

namespace {

class OptionsDialogTest : public ::testing::Test {
protected:
    // Settings outlive a dialog and a test, so each test starts by emptying the keys it may read.
    // Writing "" counts as a missing value, while the extension entries are removed as a whole
    // section.
    OptionsDialogTest()
    {
        for (const char* key : {"Bak", "TipOfTheDay", "AtStartBlank", "NotSaveTool", "maxCacheImg", "undoDeep",
                                "PromemSave", "TimeSave", "ShowSave", "SpellDisable", "SpellPath"})
            WriteOption(key, "");
        DeleteSettingsSection("ext");
        WriteOption("SpellDisable", "1");
    }
    // Answers the message boxes in the order of the answerNext() calls and keeps a record of those
    // shown.
    platform::MessageBoxAnswerer boxes;
};

TEST_F(OptionsDialogTest, HowEachSettingIsRead)
{
    struct Case {
        const char* key;
        const char* value; // "" stands for a missing value
        const char* box;
        bool ticked;
    };
    // The three rules differ on missing and odd values. "Bak" is off only for "0"; "TipOfTheDay"
    // is on when missing but off for "x"; "AtStartBlank" is on for "1" and off for both of the
    // others.
    const Case cases[] = {
        {"Bak", "", "CBbak", true},           {"Bak", "0", "CBbak", false},
        {"Bak", "x", "CBbak", true},          {"NotSaveTool", "2", "CBnotsavetool", true},
        {"TipOfTheDay", "", "CBSugg", true},  {"TipOfTheDay", "0", "CBSugg", false},
        {"TipOfTheDay", "x", "CBSugg", false}, {"AtStartBlank", "", "cbRegBlank", false},
        {"AtStartBlank", "1", "cbRegBlank", true}, {"AtStartBlank", "x", "cbRegBlank", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        WriteOption(c.key, c.value);
        // Built after the value is written, because the boxes are checked without the dialog ever
        // being shown.
        TFopzProg dialog(nullptr);
        auto* box = dialog.findChild<QCheckBox*>(c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), c.ticked);
    }
    TFopzProg dialog(nullptr);
    // None of these three numbers has been stored, so the fields show their defaults.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("EmaxCacheImg")->text(), "20");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("EundoDeep")->text(), "20");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("EditTime")->text(), "5");
    // "Sugerencia del día" enables the automatic closing
    dialog.findChild<QCheckBox*>("CBSugg")->setChecked(false);
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("CBautohide")->isEnabled());
}

TEST_F(OptionsDialogTest, OkWritesAndShowSaveTwelveKeepsTheReminder)
{
    {
        TFopzProg dialog(nullptr);
        dialog.findChild<QCheckBox*>("CBbak")->setChecked(false);
        dialog.findChild<QCheckBox*>("CBpromem")->setChecked(true);
        dialog.findChild<QLineEdit*>("EditTime")->setText("9");
        // Saves directly, without closing the dialog through its OK button.
        dialog.SaveSettings();
    }
    EXPECT_EQ(ReadOption("Bak"), "0");
    EXPECT_EQ(ReadOption("PromemSave"), "1");
    EXPECT_EQ(ReadOption("TimeSave"), "9");
    TFopzProg again(nullptr);
    EXPECT_FALSE(again.findChild<QCheckBox*>("CBbak")->isChecked());

    WriteOption("ShowSave", "12");
    TFopzProg dialog(nullptr);
    dialog.findChild<QCheckBox*>("CBpromem")->setChecked(false);
    dialog.findChild<QLineEdit*>("EditTime")->setText("30");
    dialog.SaveSettings();
    // Under "ShowSave" 12 saving passes over both reminder settings: the box was unticked and 30
    // typed, yet "1" and "9" from the first dialog remain.
    EXPECT_EQ(ReadOption("PromemSave"), "1");
    EXPECT_EQ(ReadOption("TimeSave"), "9");
}

TEST_F(OptionsDialogTest, DeletedExtensionGoesOnlyOnOk)
{
    for (const char* ext : {".pdf", ".doc"}) {
        // Each extension has a section of its own below "ext", such as ext\.pdf, holding its
        // program, name and kind.
        WriteSetting(std::string("ext\\") + ext, "appPath", "/usr/bin/visor");
        WriteSetting(std::string("ext\\") + ext, "nam", "Documento");
        WriteSetting(std::string("ext\\") + ext, "comp", "3");
    }
    {
        TFopzProg dialog(nullptr);
        // The list comes back sorted, although .pdf was written first.
        EXPECT_EQ(dialog.Extensions(), (std::vector<std::string>{".doc", ".pdf"}));
        // Changes the dialog's list alone; the stored section is untouched until SaveSettings(),
        // which is why Cancel loses nothing.
        dialog.DeleteExtension(".pdf");
        EXPECT_EQ(dialog.Extensions(), std::vector<std::string>{".doc"});
        dialog.reject(); // Cancel
    }
    EXPECT_EQ(ReadSetting("ext\\.pdf", "comp"), "3");
    EXPECT_EQ(ReadSetting("ext\\.doc", "comp"), "3");

    TFopzProg dialog(nullptr);
    dialog.DeleteExtension(".pdf");
    dialog.AddExtension(".odt", 1, "/usr/bin/otro", "Texto");
    // Writes the deletion and the addition together and leaves the .doc entry as it was.
    dialog.SaveSettings();
    EXPECT_EQ(ReadSetting("ext\\.pdf", "comp"), "");
    EXPECT_EQ(ReadSetting("ext\\.doc", "appPath"), "/usr/bin/visor");
    EXPECT_EQ(ReadSetting("ext\\.odt", "comp"), "1");
    EXPECT_EQ(ReadSetting("ext\\.odt", "nam"), "Texto");
}

TEST_F(OptionsDialogTest, ResettingWindowPositionsKeepsThemFromBeingWrittenAgain)
{
    // The stop applies to the whole program. Lifting it in a destructor also covers an early exit
    // through ASSERT, after which later tests could otherwise store no window position.
    struct TRestart {
        ~TRestart() { SetFormPlacementsStopped(false); }
    } restart;
    WriteSetting("forms\\TFCollega", "Left", "40");
    {
        TFopzProg d(nullptr);
        d.show();
        // Shown and moved, so the dialog has a position of its own that hiding it could store.
        d.move(123, 77);
        auto* reset = d.findChild<QPushButton*>(QStringLiteral("BdelReg"));
        ASSERT_NE(reset, nullptr);
        // No: everything stays.
        boxes.answerNext(platform::msgresult::No);
        reset->click();
        EXPECT_EQ(ReadSetting("forms\\TFCollega", "Left"), "40");
        EXPECT_FALSE(FormPlacementsStopped());
        // Yes: the positions are gone, and this dialog's own hiding does
        // not bring its position back.
        boxes.answerNext(platform::msgresult::Yes);
        reset->click();
        EXPECT_EQ(ReadSetting("forms\\TFCollega", "Left"), "");
        EXPECT_TRUE(FormPlacementsStopped());
        d.hide();
    }
    EXPECT_EQ(ReadSetting("forms\\TFopzProg", "Left"), "");
    // Any other window's placement writes nothing either.
    QWidget other;
    // Created after the stop, which shows that the stop is not tied to placements that already
    // existed.
    TFormPlacement placement(&other, "Otra");
    other.show();
    other.hide();
    EXPECT_EQ(ReadSetting("forms\\Otra", "Left"), "");
}

TEST_F(OptionsDialogTest, SpellFolderNeedsDictionaryPairs)
{
    WriteOption("SpellDisable", "1");
    TFopzProg dialog(nullptr);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("cbdisable")->isChecked());
    // With spelling disabled its panel is hidden. isVisibleTo() can tell this although the dialog
    // itself was never shown.
    EXPECT_FALSE(dialog.findChild<QWidget*>("PanelOrto")->isVisibleTo(&dialog));

    const QString empty = tometest::newScratchSubdir("sinpares");
    // An .aff file without the .dic of the same name is not a pair, so the folder is refused.
    tometest::writeFile(empty + "/solo.aff", "SET UTF-8\n");
    boxes.answerNext(platform::msgresult::Ok);
    EXPECT_FALSE(dialog.ChooseSpellFolder(empty.toStdString()));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Pruebe con otra carpeta! El archivo DLL no se ha encontrado en: " + empty.toStdString() + "/");
    // A refused folder leaves the stored path as it was.
    EXPECT_EQ(ReadOption("SpellPath"), "");

    const QString pairs = tometest::newScratchSubdir("pares");
    tometest::writeFile(pairs + "/es_ES.aff", "SET UTF-8\n");
    tometest::writeFile(pairs + "/es_ES.dic", "1\nhola\n");
    EXPECT_TRUE(dialog.ChooseSpellFolder(pairs.toStdString()));
    // An accepted folder is stored at once, without SaveSettings(), and gets a closing slash that
    // the argument did not have.
    EXPECT_EQ(ReadOption("SpellPath"), pairs.toStdString() + "/");
}

} // namespace

} // namespace optionsDialogTest
