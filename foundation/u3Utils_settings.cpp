/*
 * Reads and writes the program's settings as text values under a per-program branch of the current
 * user's registry. The option and section functions build a key path from SettingsKey and pass
 * through readValue or writeValue, while the Reg functions use the caller's path as it stands. A
 * write through writeValue ends by telling the user, when there is cause, that settings were set
 * aside or cannot be kept. The extension functions read their entries from the "ext" section.
 */
#include "foundation/u3Utils_settings.h"

#include "platform/ProgramKind.h"
#include "platform/Registry.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>

namespace {

std::string readValue(const std::string& keyPath, const std::string& name, std::string result)
{
    TRegistry reg(TRegRoot::CurrentUser);
    // The result parameter arrives as the fallback and is returned only when the key does not
    // open; once it opens, the answer is whatever ReadString gives for the name.
    if (reg.OpenKey(keyPath, true))
        result = reg.ReadString(name);
    return result;
}

void writeValue(const std::string& keyPath, const std::string& name, const std::string& value)
{
    TRegistry reg(TRegRoot::CurrentUser);
    if (reg.OpenKey(keyPath, true)) {
        // An ERegistryException stops here, so the caller is not told of the failed write. The
        // notice below still runs, also when the key did not open.
        try {
            reg.WriteString(name, value);
        } catch (const ERegistryException&) {
        }
    }
    TellWhereSettingsAreNotKept();
}

std::string optionsKey() { return SettingsKey() + "options\\"; }
std::string sectionKey(const std::string& section) { return SettingsKey() + section + "\\"; }

} // namespace

void TellWhereSettingsAreNotKept()
{
    SettingsStore& store = SettingsStore::instance();
    std::string text;
    if (!store.setAsideName().empty())
        text = "Los ajustes del programa en " + store.fileName() + " estaban dañados: se apartaron como "
            + store.setAsideName() + " y el programa empieza con ajustes nuevos.";
    if (store.keptForTheRunOnly() || !store.available()) {
        if (!text.empty())
            text += "\r";
        text += "No se pueden guardar los ajustes del programa en " + store.fileName()
            + (store.notKeptCause().empty() ? std::string() : ": " + store.notKeptCause())
            + ".\rEl programa sigue, pero no conservará los cambios de los ajustes.";
    }
    // firstTelling is asked last, so a call with nothing to tell does not reach it.
    if (text.empty() || !store.firstTelling())
        return;
    platform::showMessageBox({QCoreApplication::applicationName().toStdString(), text, platform::MessageIcon::Warning,
                              {platform::msgresult::Ok}});
}

std::string SettingsKey()
{
    return platform::isReadingProgram() ? "\\SOFTWARE\\BM\\Tomeviewer_S\\" : "\\SOFTWARE\\BM\\Tomescribe_S\\";
}

std::string ReadOption(const std::string& name)
{
    return readValue(optionsKey(), name, std::string());
}

int ReadOptionNumber(const std::string& name, int fallback)
{
    const std::string text = ReadOption(name);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number that fits an int: "-3" gives -3, while "12a", "+5", " 12"
    // and an overflow give the fallback.
    return text.empty() || ec != std::errc() || end != text.data() + text.size() ? fallback : value;
}

void WriteOption(const std::string& name, const std::string& value)
{
    writeValue(optionsKey(), name, value);
}

void WriteOptionByte(const std::string& name, uint8_t value)
{
    WriteOption(name, std::to_string(value));
}

std::string ReadSetting(const std::string& section, const std::string& name)
{
    return readValue(sectionKey(section), name, std::string());
}

void WriteSetting(const std::string& section, const std::string& name, const std::string& value)
{
    writeValue(sectionKey(section), name, value);
}

void WriteSettingByte(const std::string& section, const std::string& name, uint8_t value)
{
    WriteSetting(section, name, std::to_string(value));
}

void DeleteSettingsSection(const std::string& section)
{
    TRegistry reg(TRegRoot::CurrentUser);
    reg.DeleteKey(SettingsKey() + section);
}

void ListSettingsSubkeys(const std::string& section, std::vector<std::string>& list)
{
    // Cleared first, so the list is empty, not stale, when the key does not open.
    list.clear();
    TRegistry reg(TRegRoot::CurrentUser);
    if (reg.OpenKey(sectionKey(section), true))
        list = reg.GetKeyNames();
}

std::string ReadRegString(const std::string& keyPath, const std::string& name)
{
    return readValue(keyPath, name, "notfound");
}

void WriteRegString(const std::string& keyPath, const std::string& name, const std::string& value)
{
    writeValue(keyPath, name, value);
}

std::string AccessRegistryValue(const std::string& path, const std::string& value, bool read)
{
    // The last backslash parts key and name: "A\B\Name" gives "A\B\" and "Name". A path without a
    // backslash, or with one at the end, returns an empty text before the registry is touched.
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return std::string();
    const std::string keyPath = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    if (keyPath.empty() || name.empty())
        return std::string();
    TRegistry reg(TRegRoot::CurrentUser);
    if (!reg.OpenKey(keyPath, true)) {
        const std::string text = "Key not found in registry:" + keyPath + ", (string \"" + name + "\")";
        // The class library's plain message box: the program's title, OK.
        platform::showMessageBox({QCoreApplication::applicationName().toStdString(), text,
                                  platform::MessageIcon::None, {platform::msgresult::Ok}});
        return std::string();
    }
    if (read)
        return reg.ReadString(name);
    // Written directly, not through writeValue: an ERegistryException passes to the caller and no
    // notice about unkept settings follows.
    reg.WriteString(name, value);
    return std::string();
}

uint8_t GetExtensionAction(const std::string& extension, uint8_t defaultCode)
{
    std::vector<std::string> subkeys;
    ListSettingsSubkeys("ext", subkeys);
    const std::string wanted = SettingsStore::foldName(extension);
    const bool found = std::any_of(subkeys.begin(), subkeys.end(),
                                   [&](const std::string& k) { return SettingsStore::foldName(k) == wanted; });
    if (!found)
        return defaultCode;
    const std::string comp = ReadSetting("ext\\" + extension, "comp");
    // A listed extension with no "comp" text means code 0, not defaultCode, which is kept for
    // unlisted extensions and unreadable numbers.
    if (comp.empty())
        return 0;
    // A decimal integer as the class library reads one: optional sign, digits.
    const char* first = comp.data();
    const char* last = comp.data() + comp.size();
    // std::from_chars takes a minus sign but no plus, so a leading "+" is skipped by hand.
    if (*first == '+')
        ++first;
    int32_t code = 0;
    const auto [end, ec] = std::from_chars(first, last, code);
    if (ec != std::errc() || end != last || first == last)
        return defaultCode;
    // Only the low byte is kept: 300 gives 44 and -1 gives 255.
    return static_cast<uint8_t>(code & 0xFF);
}

std::string GetExtensionAppPath(const std::string& extension)
{
    return ReadSetting("ext\\" + extension, "appPath");
}
