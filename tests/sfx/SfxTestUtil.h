#pragma once
// Helpers of the zip and stub tests: outside tools, test data, files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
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
};
std::string StoredZip(const std::vector<TRawEntry>& entries);

// A stand-alone e-book: the stub bytes, the 8-byte size field and the zip.
std::string MakeEbook(const std::string& stub, const std::string& zip, int64_t sizeAdjust = 0);

} // namespace sfxtest

// Traditional zip encryption checks a password against one byte of a random
// header, so a wrong password passes that check once in 256 archives. True
// when none of `wrong` passes the check of any entry of the archive; tests
// that expect a wrong password to be refused make their archive again until
// this holds.
bool WrongPasswordsFailTheCheck(const std::string& zip, const std::vector<std::string>& wrong);
