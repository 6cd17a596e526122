// The recent files list: order, the cap of five, exact names, and what the
// settings section holds after it is written.
#include "authoring/u3Start.h"
#include "authoring/uFileKinds.h"
#include "authoring/uRecentFiles.h"

#include "foundation/u3Utils_settings.h"

#include <gtest/gtest.h>

namespace recentFilesTest {

namespace {

// The list starts out unloaded and each test loads it when it needs to, because the state before
// loading is itself under test.
class RecentFilesTest : public ::testing::Test {
protected:
    RecentFilesTest()
    {
        DeleteSettingsSection("RecentFile");
        // Puts the program in /opt/tome, which makes /opt/tome/es_nxh the examples folder; the
        // destructor clears the path again for later tests.
        SetProgramPathForTests("/opt/tome/tomescribe");
    }
    ~RecentFilesTest() override { SetProgramPathForTests(""); }
    // Reads the five slots straight from the settings, past the list, so that values left over in
    // the upper slots show up.
    std::vector<std::string> Stored()
    {
        std::vector<std::string> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(ReadSetting("RecentFile", std::to_string(i)));
        return v;
    }
    TRecentFiles list;
};

using V = std::vector<std::string>;

TEST_F(RecentFilesTest, NothingIsTakenBeforeTheListWasLoaded)
{
    WriteSetting("RecentFile", "0", "/d/guardado.nxh");
    EXPECT_EQ(list.Add("/d/a.nxh"), TRecentFiles::TAddResult::Ignored);
    EXPECT_TRUE(list.Empty());
    // Nor does an unloaded list write over what is stored.
    list.Save();
    EXPECT_EQ(ReadSetting("RecentFile", "0"), "/d/guardado.nxh");
    list.Load();
    EXPECT_EQ(list.Add("/d/a.nxh"), TRecentFiles::TAddResult::Added);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(list.Entries(), (V{"/d/guardado.nxh", "/d/a.nxh"}));
}

// Adding 1 again turns 1, 2, 3 into 2, 3, 1. Files 4 and 5 fill the five places, and 6 pushes out
// 2, by then the oldest.
TEST_F(RecentFilesTest, OldestFirstReopenedMovesToTheEndSixthDropsTheOldest)
{
    list.Load();
    for (const char* f : {"/d/1.nxh", "/d/2.nxh", "/d/3.nxh"})
        list.Add(f);
    EXPECT_EQ(list.Add("/d/1.nxh"), TRecentFiles::TAddResult::Moved);
    EXPECT_EQ(list.Entries(), (V{"/d/2.nxh", "/d/3.nxh", "/d/1.nxh"}));
    for (const char* f : {"/d/4.nxh", "/d/5.nxh", "/d/6.nxh"})
        list.Add(f);
    EXPECT_EQ(list.Entries(), (V{"/d/3.nxh", "/d/1.nxh", "/d/4.nxh", "/d/5.nxh", "/d/6.nxh"}));
}

// Case does not matter for the extension or the examples folder, and an empty name is refused.
TEST_F(RecentFilesTest, OnlyBooksOutsideTheExamplesFolder)
{
    list.Load();
    struct Case {
        const char* file;
        bool taken;
    } cases[] = {
        {"/d/libro.nxh", true},          {"/d/libro.NXR", true},       {"/d/libro.nxhr", true},
        {"/d/notas.txt", false},         {"/d/libro.bak", false},      {"/d/pagina.htm", false},
        {"/opt/tome/es_nxh/index.nxh", false}, {"/opt/tome/ES_NXH/demo.nxh", false}, {"", false},
    };
    // Added and Moved both count as taken.
    for (const Case& c : cases)
        EXPECT_EQ(list.Add(c.file) != TRecentFiles::TAddResult::Ignored, c.taken) << c.file;
}

TEST_F(RecentFilesTest, NamesDifferingInCaseAreTwoFilesForAddingAndRemoving)
{
    list.Load();
    list.Add("/d/Libro.nxh");
    EXPECT_EQ(list.Add("/d/libro.nxh"), TRecentFiles::TAddResult::Added);
    EXPECT_FALSE(list.Remove("/d/LIBRO.nxh"));
    EXPECT_TRUE(list.Remove("/d/Libro.nxh"));
    EXPECT_EQ(list.Entries(), V{"/d/libro.nxh"});
}

// Slot 1 is empty, so loading closes the gap and gives a, b, c. With b removed, saving must also
// blank slots 2 and 3, which still hold b and c.
TEST_F(RecentFilesTest, WrittenAndReadBackWithoutStaleValuesAbove)
{
    WriteSetting("RecentFile", "0", "/d/a.nxh");
    WriteSetting("RecentFile", "1", "");
    WriteSetting("RecentFile", "2", "/d/b.nxh");
    WriteSetting("RecentFile", "3", "/d/c.nxh");
    list.Load();
    EXPECT_EQ(list.Entries(), (V{"/d/a.nxh", "/d/b.nxh", "/d/c.nxh"}));

    list.Remove("/d/b.nxh");
    list.Save();
    EXPECT_EQ(Stored(), (V{"/d/a.nxh", "/d/c.nxh", "", "", ""}));

    // A second list shares nothing with the first but the settings, so it sees only what was
    // saved.
    TRecentFiles again;
    again.Load();
    EXPECT_EQ(again.Entries(), (V{"/d/a.nxh", "/d/c.nxh"}));
}

} // namespace

} // namespace recentFilesTest
