// The command line of the reading program: its switches, the book search
// order, the book's own switches; the window layout a book asks for; the
// recent books.
#include "ReaderTestUtil.h"
#include "DesktopLocale.h"
#include "TestEnv.h"
#include "reader/uReaderLayout.h"
#include "reader/uReaderRecent.h"
#include "reader/uReaderStart.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace readerStartTest {

namespace {

std::string S(const QString& q) { return q.toStdString(); }

} // namespace

// The switches read alike on every desktop: on a Turkish one the upper
// case of "i" is not "I".
class ReaderSwitchesInLocale : public ::testing::TestWithParam<tometest::TDesktopLocale> {};

// Runs once for each desktop locale with the same table, so a switch read through locale-dependent
// upper casing fails on the desktop where the casing differs. "/initv" and "/delete" in lower case
// are the rows that need the "i" or the folding to come out alike.
TEST_P(ReaderSwitchesInLocale, FirstArgumentTable)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    // The expected flags follow the order of the EXPECT lines below, so a new flag needs a column
    // here, a value in each row and a check in the loop.
    struct Case {
        std::vector<std::string> args;
        bool any, install, noGroup, uninstall, del, brochure;
    };
    // Install is decided by a prefix: "/InitXYZ" passes, "/INI" is one letter short, and a V as
    // the sixth letter also sets noGroup. Uninstall needs the whole word, so "/DEINSTALL" sets
    // nothing. The brochure is recognised by its file name and does not count as a switch. The
    // last row shows that a switch after the book name is not looked at here.
    const Case cases[] = {
        {{}, false, false, false, false, false, false},
        {{"/INIT", "libro.nxh"}, true, true, false, false, false, false},
        {{"/initv", "libro.nxh"}, true, true, true, false, false, false},
        {{"/init", "libro.nxh"}, true, true, false, false, false, false},
        {{"/delete", "/x/"}, true, false, false, false, true, false},
        {{"BROCHURE.NXH"}, false, false, false, false, false, true},
        {{"/InitXYZ"}, true, true, false, false, false, false}, // five letters decide
        {{"/INI"}, false, false, false, false, false, false},
        {{"/DEINST", "libro.nxh"}, true, false, false, true, false, false},
        {{"/deinst"}, true, false, false, true, false, false},
        {{"/DEINSTALL"}, false, false, false, false, false, false}, // whole word only
        {{"/DELETE", "/x/"}, true, false, false, false, true, false},
        {{"Brochure.NXH"}, false, false, false, false, false, true},
        {{"libro.nxh", "/INIT"}, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const TReaderSwitches s = ParseReaderSwitches(c.args);
        // The label names the failing row; the first row has no arguments, so args[0] may not be
        // read there.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(s.anySwitch, c.any) << what;
        EXPECT_EQ(s.install, c.install) << what;
        EXPECT_EQ(s.installWithoutGroup, c.noGroup) << what;
        EXPECT_EQ(s.uninstall, c.uninstall) << what;
        EXPECT_EQ(s.deleteFolder, c.del) << what;
        EXPECT_EQ(s.brochure, c.brochure) << what;
    }
}

// Builds a program folder and a current folder that share one name, then asks for books in the
// order the search should try its places. The scan flag tells a book found by name from one picked
// out of the program folder.
TEST(ReaderBookSearch, OrderOfPlaces)
{
    const QString program = tometest::newScratchSubdir("prog");
    const QString current = tometest::newScratchSubdir("cwd");
    const TBookSearchPlaces places{S(program) + "/", S(current) + "/"};
    // b.nxh is written before a.nxh, so the later checks that expect a.nxh show that the first
    // book goes by name and not by order of creation.
    tometest::writeFile(program + "/b.nxh", "x");
    tometest::writeFile(program + "/a.nxh", "x");
    tometest::writeFile(program + "/solo.nxh", "x");
    tometest::writeFile(current + "/solo.nxh", "x");
    tometest::writeFile(current + "/mi libro.nxh", "x");
    const QString elsewhere = tometest::newScratchSubdir("elsewhere");
    tometest::writeFile(elsewhere + "/otro.nxh", "x");

    // Starts as true so that the false below proves the call wrote it. The calls without the third
    // argument leave it alone, so it is still false when the fallback has to turn it true.
    bool scan = true;
    // The current folder comes before the program folder.
    EXPECT_EQ(FindBookToOpen({"solo.nxh"}, places, &scan), S(current) + "/solo.nxh");
    // False means the book was found by its name.
    EXPECT_FALSE(scan);
    // A name in two arguments is joined; leading switches are skipped, a
    // later switch ends the name.
    EXPECT_EQ(FindBookToOpen({"/INIT", "mi", "libro.nxh", "/PAGE=3", "x"}, places), S(current) + "/mi libro.nxh");
    // An absolute name as given.
    EXPECT_EQ(FindBookToOpen({S(elsewhere) + "/otro.nxh"}, places), S(elsewhere) + "/otro.nxh");
    // A name only beside the program.
    tometest::writeFile(program + "/junto.nxh", "x");
    // The current folder has no junto.nxh, so the search goes on to the program folder instead of
    // falling back to a.nxh.
    EXPECT_EQ(FindBookToOpen({"junto.nxh"}, places), S(program) + "/junto.nxh");
    // Nothing of that name, or no name ("/SELF=" after the stub): the first
    // book of the program folder.
    EXPECT_EQ(FindBookToOpen({"/INIT", "/SELF=/tmp/x.exe"}, places, &scan), S(program) + "/a.nxh");
    EXPECT_TRUE(scan);
    // A name that is found nowhere does not end in failure: it gives the same book as no name at
    // all.
    EXPECT_EQ(FindBookToOpen({"falta.nxh"}, places), S(program) + "/a.nxh");
    // A folder is no book.
    const QString empty = tometest::newScratchSubdir("empty");
    // Both places are the same folder, which holds nothing but a folder named like a book. The
    // first check asks for it by name and the second leaves it to the scan; both must give an
    // empty result.
    const TBookSearchPlaces none{S(empty) + "/", S(empty) + "/"};
    tometest::writeFile(empty + "/carpeta.nxh/x", "x");
    EXPECT_EQ(FindBookToOpen({"carpeta.nxh"}, none), "");
    EXPECT_EQ(FindBookToOpen({}, none), "");
}

// The two full command lines spell the three switches in different cases and must give the same
// result. The page stays text, and a password on the command line is reported as refused.
TEST_P(ReaderSwitchesInLocale, BookSwitches)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    const TBookSwitches s = ParseBookSwitches({"libro.nxh", "/page=12", "/PASS2=Secreto", "/RESETPASS"});
    EXPECT_EQ(s.page, "12");
    EXPECT_TRUE(s.resetPasswords);
    EXPECT_TRUE(s.passwordRefused);
    const TBookSwitches small = ParseBookSwitches({"libro.nxh", "/Page=3", "/pass2=Secreto", "/resetpass"});
    EXPECT_EQ(small.page, "3");
    EXPECT_TRUE(small.resetPasswords);
    EXPECT_TRUE(small.passwordRefused);
    const TBookSwitches none = ParseBookSwitches({"libro.nxh", "/PAGE"});
    EXPECT_EQ(none.page, "") << "a page switch without '=' names no page";
    EXPECT_FALSE(none.passwordRefused);
    // The page text is cut to 127 characters: 200 digits go in and 127 remain.
    EXPECT_EQ(ParseBookSwitches({"/PAGE=" + std::string(200, '7')}).page.size(), 127u);
}

// Makes one run of each TEST_P above per desktop locale. The locale's name becomes the end of the
// test name, so it must be unique and hold nothing but letters, digits and underscores, or
// GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Desktops, ReaderSwitchesInLocale, ::testing::ValuesIn(tometest::desktopLocales()),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields are read by position: four flags, then width, height, left and top. The first string
// sets all flags and gives left and top the same value, so the second string is the one that tells
// neighbouring fields apart.
TEST(ReaderLayout, RdWindowFields)
{
    const TRdWindow w = ParseRdWindow("1,1,1,1,640,480,10,10,0,");
    EXPECT_TRUE(w.sizeFlag && w.noMenu && w.noToolbars && w.borderless);
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.top, 10);
    // Split at the commas this gives 0, 0, 1, 0, empty, "x", empty, -5. A size that is empty or no
    // number becomes 100, an empty left becomes 0, and a negative top is kept.
    const TRdWindow d = ParseRdWindow("0,0,1,0,,x,,-5,");
    EXPECT_FALSE(d.sizeFlag);
    EXPECT_TRUE(d.noToolbars);
    EXPECT_EQ(d.width, 100) << "empty width";
    EXPECT_EQ(d.height, 100) << "not a number";
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, -5);
}

// The first argument is the book's window mode and the second its own window settings. The checks
// cover modes 0, 1, 2, 3 and 10, and how mode 1 changes when the book brings settings.
TEST(ReaderLayout, ModeTable)
{
    // Mode 3 takes its place and size from the settings, here 640 wide.
    const TReaderLayout at = ComputeReaderLayout(3, "1,1,1,1,640,480,10,10,0,");
    EXPECT_FALSE(at.maximised);
    EXPECT_TRUE(at.borderless && at.noMenu && at.noToolbars && at.sizeFlag);
    EXPECT_EQ(at.placement, TLayoutPlacement::AtPosition);
    EXPECT_EQ(at.width, 640);

    const TReaderLayout full = ComputeReaderLayout(1, "");
    EXPECT_TRUE(full.maximised && full.borderless && full.noMenu && full.noToolbars);
    EXPECT_TRUE(full.fullScreenMode);
    EXPECT_FALSE(full.forcedFullScreen);

    // Mode 10 is maximised like mode 1, but is marked as forced and leaves the system menu.
    const TReaderLayout forced = ComputeReaderLayout(10, "");
    EXPECT_TRUE(forced.maximised && forced.forcedFullScreen && forced.systemMenuOnly);

    // The checks join the flags with "or" inside EXPECT_FALSE, so one flag that is set is enough
    // to fail.
    const TReaderLayout normal = ComputeReaderLayout(0, "");
    EXPECT_FALSE(normal.maximised || normal.borderless || normal.noMenu || normal.noToolbars);
    EXPECT_EQ(normal.placement, TLayoutPlacement::RestoreTop);
    EXPECT_EQ(ComputeReaderLayout(2, "").placement, TLayoutPlacement::Centre);
    // A full-screen book with its own settings keeps them.
    const TReaderLayout kept = ComputeReaderLayout(1, "0,0,0,0,,,,,");
    // The mode still decides that the window is maximised, while the four zero flags bring back
    // border, menu and toolbars.
    EXPECT_TRUE(kept.maximised);
    EXPECT_FALSE(kept.borderless || kept.noMenu || kept.noToolbars);
}

// The list runs from oldest to newest. The settings are cleared first because Save and Load go
// through them, and entries kept from an earlier run could otherwise turn up in the reloaded list.
TEST(ReaderRecent, FiveMostRecentLast)
{
    readertest::ClearReaderSettings();
    TReaderRecentFiles recent;
    for (const char* f : {"/a.nxh", "/b.nxh", "/c.nxh", "/d.nxh", "/e.nxh"})
        recent.Add(f);
    // Adding a file already listed moves it to the end: b leaves the second place and the count
    // stays five.
    recent.Add("/b.nxh");
    EXPECT_EQ(recent.Files(), (std::vector<std::string>{"/a.nxh", "/c.nxh", "/d.nxh", "/e.nxh", "/b.nxh"}));
    // A sixth file pushes out the oldest, here /a.nxh.
    recent.Add("/f.nxh");
    EXPECT_EQ(recent.Files(), (std::vector<std::string>{"/c.nxh", "/d.nxh", "/e.nxh", "/b.nxh", "/f.nxh"}));
    recent.Remove("/e.nxh");
    recent.Save();
    // A second object has nothing in memory, so what it lists must have come from the saved
    // settings, in the same order.
    TReaderRecentFiles again;
    again.Load();
    EXPECT_EQ(again.Files(), (std::vector<std::string>{"/c.nxh", "/d.nxh", "/b.nxh", "/f.nxh"}));
}

// The programs a book's folder offers come from its autorun.inf, and an entry counts when it names
// an existing file inside that folder.
TEST(ReaderCompanions, OnlyFilesInsideTheBooksFolder)
{
    const QString folder = tometest::newScratchSubdir("cd");
    const QString outside = tometest::newScratchSubdir("fuera");
    tometest::writeFile(folder + "/extras/visor.sh", "#!/bin/sh\n");
    tometest::writeFile(folder + "/leeme.txt", "x");
    tometest::writeFile(outside + "/malo.sh", "x");
    EXPECT_TRUE(CompanionPrograms(S(folder) + "/").empty()) << "no autorun.inf";
    // Entries 1 and 30 are good. Entry 2 climbs out with "..", which works because both scratch
    // folders share a parent; 3 is an absolute path outside; 4 and 31 name files that do not
    // exist; 5 is a folder. The gap between 5 and 30 must not end the reading.
    tometest::writeFile(folder + "/autorun.inf",
                        "[autorun]\r\ncdferun1=extras/visor.sh\r\ncdferunmode1=MAXIMIZE\r\ncdferun2=../" +
                            QFileInfo(outside).fileName().toUtf8() + "/malo.sh\r\ncdferun3=" + outside.toUtf8() +
                            "/malo.sh\r\ncdferun4=falta.sh\r\ncdferun5=extras\r\ncdferun30=leeme.txt\r\ncdferun31=x\r\n");
    // The paths come back in canonical form, so the expected ones are made canonical too; a
    // scratch folder reached through a symbolic link would otherwise compare unequal.
    EXPECT_EQ(CompanionPrograms(S(folder) + "/"),
              (std::vector<std::string>{S(QFileInfo(folder + "/extras/visor.sh").canonicalFilePath()),
                                        S(QFileInfo(folder + "/leeme.txt").canonicalFilePath())}));
}

} // namespace readerStartTest
