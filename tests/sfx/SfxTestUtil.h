#pragma once
// Helpers of the zip and stub tests: outside tools, test data, files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sfxtest {

// True when the program is on the PATH.
bool HaveTool(const QString& program);

// Runs a program in a folder; returns its exit code (-1 when it could not
// start). stdinBytes goes to its input; its output lands in *out.
int RunTool(const QString& program, const QStringList& args, const QString& workDir,
        const QByteArray& stdinBytes = {}, QByteArray* out = nullptr);

// Deterministic test content: text-like, picture-like (smooth with noise)
// and random runs mixed; `seed` varies it.
std::string MixedBytes(size_t size, unsigned seed);
std::string RandomBytes(size_t size, unsigned seed);

std::string ReadAll(const QString& path);
void WriteAll(const QString& path, const std::string& bytes);

// Files of a folder (recursively), as relative paths, sorted.
QStringList ListFiles(const QString& folder);

// A small zip archive of Stored entries, written here byte by byte (for
// names and headers no zip tool would write). method is put in the headers
// as given.
struct TRawEntry {
    std::string name;
    std::string data;
    uint16_t method = 0;
    // What the headers declare: the uncompressed size and the CRC-32
    // (by default those of data).
    int64_t size = -1;
    int64_t crc = -1;
};
std::string StoredZip(const std::vector<TRawEntry>& entries);

// StoredZip of at least two entries, where the first entry's data takes in
// the second's local header and data (its sizes and CRC-32 cover them, so
// it checks) while the central directory still lists every entry.
std::string ZipHidingSecondEntry(const std::vector<TRawEntry>& entries);

// A small zip archive of Stored entries whose local headers hold all ones
// for the sizes, which the central directory keeps in its Zip64 field.
// The compressed size declared there is `compressedSize` (any 64-bit
// value) instead of the data's length when given.
struct TZip64Entry {
    std::string name;
    std::string data;
    std::optional<uint64_t> compressedSize;
};
std::string Zip64Zip(const std::vector<TZip64Entry>& entries);

// A raw DEFLATE stream (one block of fixed codes) of `text` followed by
// `zeros` zero bytes, which take 13 bits per 258: a small stream with a
// large output.
std::string DeflateTextAndZeros(const std::string& text, uint64_t zeros);

// Runs fn in a child process with at most `fileSizeLimit` bytes per file
// it writes (0: no limit) and gives its result; -1 when it did not end
// within timeoutMs (it is then killed) or ended abnormally.
int RunInChild(const std::function<int()>& fn, int timeoutMs, uint64_t fileSizeLimit = 0);

// A stand-alone e-book: the stub bytes, the 8-byte size field and the zip.
std::string MakeEbook(const std::string& stub, const std::string& zip, int64_t sizeAdjust = 0);

} // namespace sfxtest

// Traditional zip encryption checks a password against one byte of a random
// header, so a wrong password passes that check once in 256 archives. True
// when none of `wrong` passes the check of any entry of the archive; tests
// that expect a wrong password to be refused make their archive again until
// this holds.
bool WrongPasswordsFailTheCheck(const std::string& zip, const std::vector<std::string>& wrong);
