/*
 * Checks the INI class against real files in a scratch folder. One test loads hand-written text
 * with mixed line ends, edits it through the same object, and compares both the object's answers
 * and the bytes on disk. The other covers the mode of a newly made file and a write that cannot
 * succeed.
 */
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace iniFileTest {

TEST(IniFile, WindowsRulesForSectionsKeysAndValues)
{
    const QString dir = tometest::newScratchSubdir("ini");
    const std::string name = (dir + "/book.tsp").toStdString();
    tometest::writeFile(QString::fromStdString(name),
                        "; comment\r\n[GlobalPasswords]\r\n  Pass3 = \"secret\" \r\npass4=x\n\n[other]\nk=v\r\n");
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("globalpasswords", "PASS3", "-"), "secret");
    EXPECT_EQ(ini.ReadString("GLOBALPASSWORDS", "pass4", "-"), "x");
    EXPECT_EQ(ini.ReadString("globalpasswords", "pass5", "-"), "-");
    EXPECT_EQ(ini.ReadString("missing", "k", "d"), "d");
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_EQ(ini.ReadSection("globalpasswords"), (std::vector<std::string>{"Pass3", "pass4"}));

    // An empty value still counts as a value: the key goes on existing, and reading it gives the
    // empty string instead of the default.
    ini.WriteString("globalpasswords", "pass3", "");
    ini.WriteString("globalpasswords", "pass0", "zero");
    ini.WriteInteger("new", "n", -5);
    EXPECT_TRUE(ini.ValueExists("globalpasswords", "pass3"));
    EXPECT_EQ(ini.ReadString("globalpasswords", "pass3", "-"), "");
    EXPECT_EQ(ini.ReadInteger("new", "N", 0), -5);
    // "v" is no number, so the integer read falls back to its default.
    EXPECT_EQ(ini.ReadInteger("other", "k", 7), 7);
    EXPECT_EQ(ini.ReadString("other", "k", ""), "v");
    // Read while `ini` is still alive, so the writes must have reached the disk without waiting
    // for its destructor.
    const QByteArray text = tometest::readFile(QString::fromStdString(name));
    EXPECT_FALSE(text.contains("Pass3 = \"secret\""));
    // A rewritten key keeps its place but takes the new spelling, a new key goes after the
    // section's last one, and the bare LF after pass4 has become CRLF.
    EXPECT_TRUE(text.contains("pass3=\r\npass4=x\r\npass0=zero\r\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("[new]\r\nn=-5\r\n"));

    ini.DeleteKey("globalpasswords", "PASS4");
    EXPECT_FALSE(ini.ValueExists("globalpasswords", "pass4"));
    ini.EraseSection("Other");
    EXPECT_FALSE(ini.SectionExists("other"));
}

TEST(IniFile, NewFilesTakeTheGivenModeAndUnwritableFilesRaise)
{
    const QString dir = tometest::newScratchSubdir("ini");
    const std::string name = (dir + "/p.tsp").toStdString();
    TIniFile ini(name, 0600);
    ini.WriteString("globalpasswords", "pass1", "a");
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Constructing over a missing folder does not raise; the write does, and "v" must not be
    // readable afterwards.
    TIniFile bad((dir + "/no/such/folder/x.ini").toStdString());
    EXPECT_THROW(bad.WriteString("s", "k", "v"), EWriteError);
    EXPECT_EQ(bad.ReadString("s", "k", "d"), "d");
}

} // namespace iniFileTest
