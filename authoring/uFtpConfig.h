#pragma once
// FTP configuration files (".ftpc"): an ini file whose section
// "ftp settings" describes one publishing configuration, added to the
// settings as section "ftpnet\" + N after the N configurations already
// there, and selected.
#include <string>

struct TFtpConfigImport {
    std::string label;       // the configuration's name as stored
    int number = 0;          // N: its section is "ftpnet\" + N
};

// Reads the file and writes the configuration into the settings. The
// password is kept only when the file's "passwords" switch asks for saved
// passwords; the settings store is private to the user. Raises
// EFOpenError when the file cannot be read.
TFtpConfigImport ImportFtpConfig(const std::string& file);
