#pragma once
// Helpers of the zip and stub tests: outside tools, test data, files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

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

} // namespace sfxtest
