#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Errors.h"

struct sqlite3;
struct sqlite3_stmt;

// The settings store that stands in for the registry: a tree of keys, each
// holding named values, kept in one SQLite file per user
// (<config folder>/tome/settings.db; TOME_CONFIG_DIR moves the folder).
//
// Key paths are backslash-separated texts (they are not file paths);
// empty components are dropped, every other component, "." and ".."
// included, is an ordinary key name, so a path can never leave its root.
// Key paths and value names compare without case. Nothing is cached:
// every call reads the file as it is now, so each program sees at once
// what the other wrote.
//
// A store that can be read is read. A damaged one (a file that is not a
// database, a corrupt database) is set aside under another name beside it
// and a new store made in its place. Where the file cannot be written (a
// read-only file, a folder that refuses new files, a write that fails
// during the run) or read at all, the settings of the run are kept in
// memory, starting from what the file held: the run behaves consistently,
// the file found there is never touched, and keptForTheRunOnly() says so
// with the cause.

class ERegistryException : public ETomeError {
public:
    using ETomeError::ETomeError;
};

enum class TRegRoot { CurrentUser, LocalMachine };

enum class TRegDataType { Unknown = 0, String = 1, Binary = 3, Integer = 4 };

class SettingsStore {
public:
    // The store of this process, opened on first use and kept open.
    static SettingsStore& instance();

    // Closes the process' store so that the next call opens it again from
    // the current TOME_CONFIG_DIR (tests move the folder between cases).
    static void reset();

    explicit SettingsStore(const std::string& fileName);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    static std::string defaultFileName();

    bool available() const { return m_db != nullptr; }
    const std::string& fileName() const { return m_fileName; }
    // True when the file does not keep the settings of this run: they live
    // in memory until the program ends.
    bool keptForTheRunOnly() const { return m_inMemory; }
    // Why the file does not keep them, in the user's words (no full stop).
    const std::string& notKeptCause() const { return m_cause; }
    // The name a damaged store was set aside under when it was opened;
    // empty when none was.
    const std::string& setAsideName() const { return m_setAside; }
    // True the first time only: what the store met is told once while it
    // is open (once a run).
    bool firstTelling() { return !std::exchange(m_told, true); }

    // The normalised (case-folded) form of a key path, "" for the root.
    static std::string normalizeKey(TRegRoot root, const std::string& path);
    static std::string foldName(const std::string& name);

    bool keyExists(const std::string& key);
    // Creates the key and its ancestors; false when the store is unavailable.
    bool createKey(const std::string& key, const std::string& displayPath);
    bool deleteKey(const std::string& key);
    std::vector<std::string> subkeyNames(const std::string& key);
    std::vector<std::string> valueNames(const std::string& key);

    struct Value {
        bool found = false;
        TRegDataType type = TRegDataType::Unknown;
        std::string data;
    };
    Value readValue(const std::string& key, const std::string& name);
    bool writeValue(const std::string& key, const std::string& name, TRegDataType type, const std::string& data);
    bool deleteValue(const std::string& key, const std::string& name);

private:
    enum class Opened { Ok, Damaged, Failed };
    void open();
    Opened openFile(bool create);
    Opened readIntoMemory();
    bool setAside();
    bool keepInMemory(sqlite3* from, const std::string& cause);
    bool makeTables();
    void forgetStatements();
    // Runs a change; when the file refuses it, the store goes on in memory
    // (told once by the caller) and the change is made there.
    template <class Change>
    bool change(Change&& c);
    // Notes why the file refused the change (the cause told) and gives
    // -1, a change's failure.
    int failed();
    sqlite3_stmt* prepare(int slot, const char* sql);
    bool exec(const char* sql);

    std::string m_fileName;
    sqlite3* m_db = nullptr;
    bool m_inMemory = false;
    std::string m_cause;
    std::string m_setAside;
    std::string m_failure;
    bool m_told = false;
    std::recursive_mutex m_mutex;
    std::vector<sqlite3_stmt*> m_statements;
};

// The registry access object of the class library, over the settings store.
class TRegistry {
public:
    TRegistry() = default;
    explicit TRegistry(TRegRoot root) : m_root(root) {}

    void SetRootKey(TRegRoot root) { m_root = root; CloseKey(); }
    TRegRoot RootKey() const { return m_root; }

    // Opens a key (a path relative to the root); with canCreate, makes it when
    // missing. False when it cannot be opened.
    bool OpenKey(const std::string& path, bool canCreate);
    bool OpenKeyReadOnly(const std::string& path) { return OpenKey(path, false); }
    void CloseKey() { m_key.clear(); m_open = false; }
    bool KeyExists(const std::string& path);
    bool DeleteKey(const std::string& path);
    const std::string& CurrentPath() const { return m_displayPath; }

    bool ValueExists(const std::string& name);
    bool DeleteValue(const std::string& name);
    TRegDataType GetDataType(const std::string& name);
    std::vector<std::string> GetKeyNames();
    std::vector<std::string> GetValueNames();

    // A missing value reads as "" (0 for integers, nothing for binary data);
    // a value of another type raises ERegistryException.
    std::string ReadString(const std::string& name);
    void WriteString(const std::string& name, const std::string& value);
    int32_t ReadInteger(const std::string& name);
    void WriteInteger(const std::string& name, int32_t value);
    bool ReadBool(const std::string& name) { return ReadInteger(name) != 0; }
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    std::string ReadBinaryData(const std::string& name);
    void WriteBinaryData(const std::string& name, const std::string& data);

private:
    std::string resolve(const std::string& path) const;
    void requireOpen() const;

    TRegRoot m_root = TRegRoot::CurrentUser;
    std::string m_key;
    std::string m_displayPath;
    bool m_open = false;
};
