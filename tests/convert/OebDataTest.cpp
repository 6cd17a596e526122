// The e-book export's data in the book and its settings: defaults, what a
// save and a reload keep, what blanks delete, and the compiler's argument
// list.
#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uOebData.h"
#include "foundation/u3Utils_settings.h"

#include <QDir>

#include <gtest/gtest.h>

namespace oebDataTest {

// Follows the e-book export's data through the two places that keep it. TOebEbookData is loaded
// from a book's properties and stored back into them, and SaveBook and LoadBook carry it to disk,
// so the first test reads it through a second book. TOebSettings goes through the application's
// settings and also takes a folder in which it looks for the compiler. The last test checks how an
// option text is split into arguments, without starting a program.
TEST(OebDataTest, TheDataSurvivesSaveAndReopenAndBlanksDeleteValues)
{
    const QString dir = tometest::newScratchSubdir("oeb-data");
    const std::string file = (dir + "/libro.nxh").toStdString();
    {
        // Confined to this block, so the reopened book can get its values from the file alone.
        TNXHset book;
        book.NewBook();
        const TOebEbookData fresh = TOebEbookData::Load(book);
        EXPECT_EQ(fresh.Identifier, "123456");
        EXPECT_EQ(fresh.Uid, "uid");
        EXPECT_EQ(fresh.Language, "en");
        EXPECT_EQ(fresh.CoverIndex, -1);
        // Set after fresh was loaded, so data knows neither value. Store must delete the publisher
        // because its new text is blank, and the index because Guide has no such row.
        book.GetPropertiesObject()->SetProperty("oebms_publisher", "Editorial vieja");
        book.GetPropertiesObject()->SetProperty("oebgs_index", "7");

        TOebEbookData data = fresh;
        // The outer blanks are trimmed, which gives "978-84-000".
        data.Identifier = "  978-84-000  ";
        data.Language = "es";
        data.CoverIndex = 2;
        // Page 0 is a real page and must not be taken for "no page".
        data.Guide["title-page"] = 0;
        data.Metadata["description"] = " Un libro & más ";
        data.Metadata["publisher"] = "   ";
        data.Metadata["Translator [trl]"] = "Ana";
        data.Store(book);
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, file));
    const TOebEbookData data = TOebEbookData::Load(book);
    EXPECT_EQ(data.Identifier, "978-84-000");
    EXPECT_EQ(data.Uid, "uid");
    EXPECT_EQ(data.Language, "es");
    EXPECT_EQ(data.CoverIndex, 2);
    EXPECT_EQ(data.CoverReplacesIndex, -1);
    EXPECT_EQ(data.Guide, (std::map<std::string, int32_t>{{"title-page", 0}})) << "a row without a page deletes";
    EXPECT_EQ(book.GetPropertiesObject()->GetProperty("oebms_publisher"), "") << "blanks delete the old value";
    EXPECT_EQ(data.MetadataText(), "description=Un libro & más\r\nTranslator [trl]=Ana\r\n");
    EXPECT_EQ(data.GuideText(), "title-page=0\r\n");
}

TEST(OebDataTest, SettingsKeepTheirDefaultsAndNeedACompilerForMobi)
{
    const QString dir = tometest::newScratchSubdir("oeb-settings");
    // Clears stored values, so the checks below see the defaults.
    DeleteSettingsSection("export");
    // Names a file that does not exist. The folder holds no compiler yet either, so the path comes
    // back empty and .mobi stays off although cbmobi is "1".
    WriteOption("mobi_compiler", (dir + "/no-existe").toStdString());
    WriteSetting("export", "cbmobi", "1");
    TOebSettings settings = TOebSettings::Load((dir + "/").toStdString());
    EXPECT_EQ(settings.MobiCompiler, "");
    EXPECT_FALSE(settings.CreateMobi) << "no compiler, no .mobi";
    EXPECT_TRUE(settings.StripAddedHtml);
    EXPECT_TRUE(settings.NoScripts);
    EXPECT_FALSE(settings.Strict);

    // The name is what counts, not the content. The configured path is still wrong, so the
    // compiler is found in the folder passed to Load, and the stored cbmobi takes effect again.
    tometest::writeFile(dir + "/mobigen", "#!/bin/sh\n");
    settings = TOebSettings::Load((dir + "/").toStdString());
    EXPECT_EQ(settings.MobiCompiler, (dir + "/mobigen").toStdString());
    EXPECT_TRUE(settings.CreateMobi);

    settings.NoScripts = false;
    settings.Strict = true;
    settings.MobiOptions = "-c1";
    settings.Save();
    EXPECT_EQ(ReadSetting("export", "cbstripjs"), "0");
    const TOebSettings again = TOebSettings::Load((dir + "/").toStdString());
    EXPECT_FALSE(again.NoScripts);
    EXPECT_TRUE(again.Strict);
    EXPECT_EQ(again.MobiOptions, "-c1");
}

TEST(OebDataTest, TheCompilerGetsThePackageThenTheOptionsAsArguments)
{
    // Blanks and line ends separate arguments and quotes hold one together. No shell reads them,
    // so ";" is an ordinary argument, and the package path stays whole despite its blank.
    const struct {
        const char* options;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {"/tmp/mi libro.opf"}},
        {"\r\n\r\n", {"/tmp/mi libro.opf"}},
        {"-c1 -verbose\r\n", {"/tmp/mi libro.opf", "-c1", "-verbose"}},
        {"-o \"salida final.mobi\"", {"/tmp/mi libro.opf", "-o", "salida final.mobi"}},
        {"; rm -rf ~", {"/tmp/mi libro.opf", ";", "rm", "-rf", "~"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MobiCompilerArguments("/tmp/mi libro.opf", c.options), c.arguments) << c.options;
}

} // namespace oebDataTest
