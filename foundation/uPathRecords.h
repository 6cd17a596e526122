#pragma once
// Settings values kept by a path (a folder, a file), one per path, under a
// section of the program's settings key. The settings compare value names
// without case, and two paths that differ only in case are two places: a
// value is named by its path's bytes in hexadecimal after a mark. A value
// that an earlier version named by the path itself is still read, when its
// name is the path exactly, until the path's value is written again.
#include <map>
#include <string>

std::string ReadPathRecord(const std::string& section, const std::string& path);
void WritePathRecord(const std::string& section, const std::string& path, const std::string& value);
// Every value of the section by its path; a path's own value wins over an
// earlier one of the same path.
std::map<std::string, std::string> ReadPathRecords(const std::string& section);
