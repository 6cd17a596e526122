/*
 * Stores and finds settings by path, each function opening the section's key for itself. Writing
 * uses the encoded name; reading tries that first and then falls back to a value named by the
 * plain path.
 */
#include "foundation/uPathRecords.h"

#include "foundation/u3Utils_settings.h"
#include "platform/Registry.h"

#include <QByteArray>

namespace {

constexpr char kExactRecordMark = '=';

// "/a" becomes "=2f61" and "/A" becomes "=2f41", so the names still differ when case is ignored.
std::string ExactRecordName(const std::string& path)
{
    return kExactRecordMark + QByteArray::fromStdString(path).toHex().toStdString();
}

// The path a value's name stands for: the name itself for an earlier value.
std::string PathOfRecordName(const std::string& name)
{
    if (name.empty() || name[0] != kExactRecordMark)
        return name;
    return QByteArray::fromHex(QByteArray::fromStdString(name.substr(1))).toStdString();
}

bool OpenPathRecords(TRegistry& reg, const std::string& section)
{
    return reg.OpenKeyReadOnly(SettingsKey() + section + "\\");
}

} // namespace

std::map<std::string, std::string> ReadPathRecords(const std::string& section)
{
    std::map<std::string, std::string> records;
    TRegistry reg(TRegRoot::CurrentUser);
    if (!OpenPathRecords(reg, section))
        return records;
    for (const std::string& name : reg.GetValueNames()) {
        const bool exact = !name.empty() && name[0] == kExactRecordMark;
        const std::string path = PathOfRecordName(name);
        // An encoded value overwrites and a plain one only fills a gap, so the order of the names
        // does not matter.
        if (exact || !records.count(path))
            records[path] = reg.ReadString(name);
    }
    return records;
}

std::string ReadPathRecord(const std::string& section, const std::string& path)
{
    TRegistry reg(TRegRoot::CurrentUser);
    if (!OpenPathRecords(reg, section))
        return {};
    // Existence is tested rather than the text, so a record written as empty still wins over the
    // earlier value.
    if (reg.ValueExists(ExactRecordName(path)))
        return reg.ReadString(ExactRecordName(path));
    // The names are compared here, byte for byte, because a lookup by name would also accept a
    // path in different case.
    for (const std::string& name : reg.GetValueNames())
        if (name == path)
            return reg.ReadString(name);
    return {};
}

void WritePathRecord(const std::string& section, const std::string& path, const std::string& value)
{
    WriteSetting(section, ExactRecordName(path), value);
    // The earlier value of exactly this path is not read any more.
    TRegistry reg(TRegRoot::CurrentUser);
    if (!OpenPathRecords(reg, section))
        return;
    for (const std::string& name : reg.GetValueNames())
        if (name == path)
            reg.DeleteValue(name);
}
