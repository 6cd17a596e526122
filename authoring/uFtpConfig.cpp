/*
 * Copies one publishing configuration from an ini file into the program's settings and makes it
 * the selected one. The stored configuration count becomes the new section's number; the key table
 * drives the plain copies, and password and name follow separately. The raised count is written
 * last, once the section is filled.
 */
#include "authoring/uFtpConfig.h"

#include "convert/uNXHexp.h"
#include "foundation/u3Utils_settings.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

struct KeyCopy {
    const char* key;
    const char* defaultValue; // nullptr: see below
    const char* value;
};

// Keys of the file, their defaults and the values they become.
const KeyCopy kKeys[] = {
    {"ftpserver", "", "server"},
    {"timeout", "60", "timeout"},
    {"port", "21", "port"},
    {"initial-remote-folder", "/", "BaseDir"},
    {"username", "", "user"},
    {"www-url-label", kMakerAddress, "www"},
    {"passwords", "1", "savePass"},
    {"passive", "1", "passive"},
};

// The whole text must be a decimal number from 0 to 99999, anything else gives 0: "12" gives 12,
// while "12a", "-1" and "100000" give 0.
int ParseCount(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return (end && *end == '\0' && n >= 0 && n < 100000) ? static_cast<int>(n) : 0;
}

} // namespace

TFtpConfigImport ImportFtpConfig(const std::string& file)
{
    if (!QFileInfo(QString::fromStdString(file)).isFile())
        throw EFOpenError("No se puede abrir el archivo: " + file);
    const TIniFile ini(file);
    const char* const section = "ftp settings";

    TFtpConfigImport result;
    result.number = ParseCount(ReadSetting("ftpnet", "numConfTot"));
    const std::string target = "ftpnet\\" + std::to_string(result.number);
    for (const KeyCopy& k : kKeys)
        WriteSetting(target, k.value, ini.ReadString(section, k.key, k.defaultValue));
    // A configuration that does not keep passwords leaves none behind.
    const bool keepPassword = ini.ReadString(section, "passwords", "1") != "0";
    // Writing an empty text, rather than skipping the key, also clears a password already stored
    // under this number. Only the exact text "0" turns keeping off.
    WriteSetting(target, "pass", keepPassword ? ini.ReadString(section, "password", "") : std::string());
    result.label = ini.ReadString(section, "label", "Default" + std::to_string(result.number));
    WriteSetting(target, "nomeConf", result.label);

    const std::string n = std::to_string(result.number);
    WriteSetting("ftpnet", "NumSelectedConf0", n);
    WriteSetting("ftpnet", "NumSelectedConf", n);
    // With a count of 3 the section is "ftpnet\3", number 3 is selected and the count becomes 4.
    WriteSetting("ftpnet", "numConfTot", std::to_string(result.number + 1));
    return result;
}
