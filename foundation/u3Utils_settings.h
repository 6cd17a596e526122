#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Settings accessors: read and write one value at a time as text, under the
// program's settings key of the current user. They keep nothing between
// calls; the caller decides what an empty value means.

// Tells the user, once a run, that the settings store was damaged and set
// aside, or that the settings of the run cannot be kept, with the cause.
// Nothing when the store keeps them.
void TellWhereSettingsAreNotKept();

// "\SOFTWARE\BM\Tomescribe_S\" or, in the reading program, "\SOFTWARE\BM\Tomeviewer_S\".
std::string SettingsKey();

std::string ReadOption(const std::string& name);
// The option as a whole number; fallback when it is missing or not one.
int ReadOptionNumber(const std::string& name, int fallback);
void WriteOption(const std::string& name, const std::string& value);
void WriteOptionByte(const std::string& name, uint8_t value);

std::string ReadSetting(const std::string& section, const std::string& name);
void WriteSetting(const std::string& section, const std::string& name, const std::string& value);
void WriteSettingByte(const std::string& section, const std::string& name, uint8_t value);
void DeleteSettingsSection(const std::string& section);
void ListSettingsSubkeys(const std::string& section, std::vector<std::string>& list);

// Any key under the current user. ReadRegString gives "notfound" when the
// key cannot be opened, "" for a missing value.
std::string ReadRegString(const std::string& keyPath, const std::string& name);
void WriteRegString(const std::string& keyPath, const std::string& name, const std::string& value);

// One value addressed by a single path "<key path>\<value name>": read when
// read is true, else write value. Returns the text read.
std::string AccessRegistryValue(const std::string& path, const std::string& value, bool read);

// The action code (0 ask, 1 save, 2 run, 3 open with appPath) stored for a
// file extension, or defaultCode when the extension has no entry.
uint8_t GetExtensionAction(const std::string& extension, uint8_t defaultCode);
std::string GetExtensionAppPath(const std::string& extension);
