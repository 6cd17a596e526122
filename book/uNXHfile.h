#pragma once
#include <cstdint>
#include <string>

// The native book file (".nxh"): a 1978-byte header, the object-type
// directory (offset, record size and count of each type), the int32 size of
// the record area, the record area (each type's records back to back) and
// the blob area. Files written here always hold 26 directory entries, so
// the record area starts at 2294.

class TNXHset;
class TStream;
class TBookHeader;
struct TBookDirectory;

// Where the record area starts for a header byte 1620 of `typeCountByte`.
constexpr int64_t RecordAreaStart(int typeCountByte) { return 1994 + 12 * static_cast<int64_t>(typeCountByte); }

// Whether a file's first bytes are the book magic "KOVO", in any letter
// case: the one check of every reader of book files.
bool HasBookMagic(const std::string& firstBytes);

// Reads and checks the header and the directory from the book's open file
// stream into the book's header and directory, and sets the blob area
// start. False (with the version messages where they apply) when the file
// is not a book this program reads, or when its directory does not fit
// the file.
bool ReadBookHeader(TNXHset& book);

// Replaces the book's contents with the file. An empty file opens as a new
// book bound to that name.
bool LoadBook(TNXHset& book, const std::string& name);

// Writes the book to the file and loads it again; true when the book's
// error list stays empty. The file is replaced only by a complete new file
// moved into place; every failure leaves it as it was.
bool SaveBook(TNXHset& book, const std::string& name, int version, bool emergency);

// A program that died while it wrote a book through its file left the old
// bytes in its work folder: they go back into the book, or where no
// clean-up takes them, and the user is told. False when something stays
// that the folder's clean-up must not remove.
bool RestoreInterruptedSaves(const std::string& workFolder);

// The exported file name of a page of another book; empty on any problem.
std::string OtherBookPageFileName(const std::string& file, int32_t id, const std::string& suffix);

// Reads and checks the header and directory of another book's file.
bool ReadOtherBookDirectory(TStream& stream, TBookHeader& header, TBookDirectory& directory);

// The title of a page of another book; empty on any problem.
std::string OtherBookPageTitle(const std::string& file, int32_t id);

namespace BookFile {
// The file name with its extension replaced (ext with its dot, or "").
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// A file name (UTF-8) made safe for an export prefix: every character other
// than an ASCII letter or digit becomes one "_", lower-cased.
std::string SafePrefix(const std::string& name);
// A stored export prefix (book text, which an older save or the author may
// have given letters beyond ASCII) as the files of an export are named:
// every byte beyond ASCII becomes "_", so that a file's name and the links
// to it are the same bytes whatever the pages' character set.
std::string ExportFilePrefix(const std::string& stored);
// The text of the unsupported-format messages.
std::string UnsupportedText();
// The file a name leads to through symbolic links (the name itself when it
// is none); a link that leads nowhere yet gives the name it points at.
std::string FileBehindLinks(const std::string& name);
// Whether the name leads to an existing file that is marked read-only:
// one nobody may write, or one this user may not write.
bool IsReadOnlyFile(const std::string& name);
} // namespace BookFile
