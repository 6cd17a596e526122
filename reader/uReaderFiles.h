#pragma once
// Files the reading program replaces: a copy over an existing file, and a
// book replaced by a downloaded update. A target is only ever replaced by a
// complete new file renamed into place; it is never deleted first.
#include <string>

// Copies source to a temporary file beside target and renames it over
// target. On failure target is as it was and error says why.
bool CopyFileOverTarget(const std::string& source, const std::string& target, std::string& error);

// The backup name of a book: its folder, "old-", the first n = 1, 2, ...
// for which no file exists, "-" and the book's file name.
std::string UpdateBackupName(const std::string& bookFile);

// Whether a file is a book: at least 80 bytes, the book magic "KOVO" (in any
// letter case) first, and its header and object directory read as a book's.
bool IsReadableBook(const std::string& file);

// Whether a downloaded file may replace a book: it opens as a book (every
// object reads whole from it) and holds a page. The trial opening says
// nothing to the user.
bool IsAcceptedBookUpdate(const std::string& file);

// Where an update of a book downloads to: a name beside the book that
// nothing holds yet (".<book>.download", else with "-2", "-3", ...).
std::string UpdateDownloadName(const std::string& bookFile);

// Puts a downloaded update in the book's place: when it is accepted the
// book becomes its backup and the download takes the book's name; the
// backup's name is given back. Otherwise (or when a rename fails) the
// download is removed, the book stays as it was and the result is empty.
std::string ReplaceBookWithUpdate(const std::string& bookFile, const std::string& download);

// The address of an update: the book's "upgradelink" followed by the
// book's file name (percent-encoded). Only http and https addresses are
// taken; a plain http one needs the reader's word first.
struct TUpdateAddress {
    bool valid = false;
    bool plainHttp = false;
    std::string url;
};
TUpdateAddress UpdateAddressFor(const std::string& upgradeLink, const std::string& bookFile);
