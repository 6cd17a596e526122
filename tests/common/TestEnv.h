#pragma once
#include <QString>

#include <map>
#include <optional>
#include <string>

namespace tometest {

// A folder private to this test process, removed when it ends.
QString scratchDir();

// Makes a fresh, empty folder under scratchDir() and returns its path.
QString newScratchSubdir(const QString& name);

// Writes bytes to a file, creating folders on the way.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();
    void set(const char* name, const QString& value);

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace tometest
