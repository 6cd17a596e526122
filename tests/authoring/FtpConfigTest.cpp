// Importing an FTP configuration file into the settings.
#include "authoring/uFtpConfig.h"

#include "TestEnv.h"
#include "convert/uNXHexp.h"
#include "foundation/u3Utils_settings.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace ftpConfigTest {

namespace {

class FtpConfigTest : public ::testing::Test {
protected:
    FtpConfigTest()
    {
        // Settings outlive a single test, so the section is cleared first. With no count stored,
        // the next import gets number 0.
        DeleteSettingsSection("ftpnet");
        dir = tometest::newScratchSubdir("ftpc");
    }
    // Writes the text to the scratch folder and gives back the path in the form that
    // ImportFtpConfig takes.
    std::string File(const char* name, const QByteArray& text)
    {
        const QString path = dir + "/" + name;
        tometest::writeFile(path, text);
        return path.toStdString();
    }
    QString dir;
};

TEST_F(FtpConfigTest, EveryKeyGoesToTheNextConfigurationWhichIsSelected)
{
    // Configurations are numbered from 0, so a total of 2 means that 0 and 1 are taken and the
    // import becomes number 2, raising the total to 3.
    WriteSetting("ftpnet", "numConfTot", "2");
    const std::string file = File("sitio.ftpc",
                                  "[ftp settings]\r\n"
                                  "ftpserver=ftp.ejemplo.es\r\n"
                                  "timeout=90\r\n"
                                  "port=2121\r\n"
                                  "initial-remote-folder=/www/libros\r\n"
                                  "username=ana\r\n"
                                  "www-url-label=http://www.ejemplo.es/\r\n"
                                  "passwords=1\r\n"
                                  "passive=0\r\n"
                                  "password=secreta\r\n"
                                  "label=Mi sitio\r\n");
    // Most keys are stored under another name: "initial-remote-folder" becomes "BaseDir" and
    // "label" becomes "nomeConf". "passwords" and "password" are two different keys: the first
    // says whether to keep one and goes to "savePass", the second is the password itself and goes
    // to "pass".
    const TFtpConfigImport r = ImportFtpConfig(file);
    EXPECT_EQ(r.number, 2);
    EXPECT_EQ(r.label, "Mi sitio");
    const std::string s = "ftpnet\\2";
    EXPECT_EQ(ReadSetting(s, "server"), "ftp.ejemplo.es");
    EXPECT_EQ(ReadSetting(s, "timeout"), "90");
    EXPECT_EQ(ReadSetting(s, "port"), "2121");
    EXPECT_EQ(ReadSetting(s, "BaseDir"), "/www/libros");
    EXPECT_EQ(ReadSetting(s, "user"), "ana");
    EXPECT_EQ(ReadSetting(s, "www"), "http://www.ejemplo.es/");
    EXPECT_EQ(ReadSetting(s, "savePass"), "1");
    EXPECT_EQ(ReadSetting(s, "passive"), "0");
    EXPECT_EQ(ReadSetting(s, "pass"), "secreta");
    EXPECT_EQ(ReadSetting(s, "nomeConf"), "Mi sitio");
    EXPECT_EQ(ReadSetting("ftpnet", "numConfTot"), "3");
    // Both selection settings must point to the configuration just imported.
    EXPECT_EQ(ReadSetting("ftpnet", "NumSelectedConf"), "2");
    EXPECT_EQ(ReadSetting("ftpnet", "NumSelectedConf0"), "2");
}

TEST_F(FtpConfigTest, MissingKeysTakeTheirDefaultsAndAFirstImportIsNumberZero)
{
    const TFtpConfigImport r = ImportFtpConfig(File("vacio.ftpc", "[ftp settings]\r\nftpserver=ftp.x.org\r\n"));
    EXPECT_EQ(r.number, 0);
    // With no label in the file, the name is "Default" followed by the configuration's number,
    // both in the result and in the settings.
    EXPECT_EQ(r.label, "Default0");
    const std::string s = "ftpnet\\0";
    EXPECT_EQ(ReadSetting(s, "server"), "ftp.x.org");
    EXPECT_EQ(ReadSetting(s, "timeout"), "60");
    EXPECT_EQ(ReadSetting(s, "port"), "21");
    EXPECT_EQ(ReadSetting(s, "BaseDir"), "/");
    EXPECT_EQ(ReadSetting(s, "user"), "");
    EXPECT_EQ(ReadSetting(s, "www"), kMakerAddress);
    EXPECT_EQ(ReadSetting(s, "savePass"), "1");
    EXPECT_EQ(ReadSetting(s, "passive"), "1");
    EXPECT_EQ(ReadSetting(s, "nomeConf"), "Default0");
    // This total is what gives the second import number 1, even though its file holds nothing but
    // the section heading.
    EXPECT_EQ(ReadSetting("ftpnet", "numConfTot"), "1");

    // A second import goes after it.
    EXPECT_EQ(ImportFtpConfig(File("otro.ftpc", "[ftp settings]\r\n")).number, 1);
}

TEST_F(FtpConfigTest, NoPasswordIsKeptWhenTheConfigurationSavesNone)
{
    // The file does carry a password, but "passwords=0" has the last word, and it must not reach
    // the settings.
    ImportFtpConfig(File("s.ftpc", "[ftp settings]\r\npasswords=0\r\npassword=secreta\r\n"));
    EXPECT_EQ(ReadSetting("ftpnet\\0", "savePass"), "0");
    EXPECT_EQ(ReadSetting("ftpnet\\0", "pass"), "");
}

TEST_F(FtpConfigTest, AMissingFileChangesNothing)
{
    // The file has to be opened before anything is written: the total is still unset after the
    // exception, so no half-made configuration is counted.
    EXPECT_THROW(ImportFtpConfig((dir + "/no.ftpc").toStdString()), EFOpenError);
    EXPECT_EQ(ReadSetting("ftpnet", "numConfTot"), "");
}

} // namespace

} // namespace ftpConfigTest
