#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

std::atomic<bool> g_forceReadOnly{false};
std::unique_ptr<SettingsStore>& storeSlot()
{
    static std::unique_ptr<SettingsStore> store;
    return store;
}
std::mutex g_instanceMutex;

const char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

enum Slot {
    kKeyExists,
    kInsertKey,
    kSubkeys,
    kValueNames,
    kReadValue,
    kWriteValue,
    kDeleteValue,
    kDeleteKeys,
    kDeleteValues,
    kSlotCount
};

// True when path names a key below key ("<key>\...").
bool isBelow(const std::string& path, const std::string& key)
{
    return path.size() > key.size() + 1 && path.compare(0, key.size(), key) == 0 && path[key.size()] == '\\';
}

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

std::string columnText(sqlite3_stmt* st, int col)
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
    const int n = sqlite3_column_bytes(st, col);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

void bindText(sqlite3_stmt* st, int idx, const std::string& s)
{
    sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Resets a cached statement when it leaves scope.
struct StatementUse {
    sqlite3_stmt* st;
    explicit StatementUse(sqlite3_stmt* s) : st(s) {}
    ~StatementUse()
    {
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

} // namespace

// ---------------------------------------------------------------- store

SettingsStore& SettingsStore::instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    auto& slot = storeSlot();
    if (!slot)
        slot = std::make_unique<SettingsStore>(defaultFileName());
    return *slot;
}

void SettingsStore::reset()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    storeSlot().reset();
}

void SettingsStore::setForceReadOnly(bool readOnly)
{
    g_forceReadOnly = readOnly;
}

std::string SettingsStore::defaultFileName()
{
    QString dir;
    if (const char* env = std::getenv("TOME_CONFIG_DIR"); env && *env)
        dir = QString::fromUtf8(env);
    else
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tome");
    return (dir + QStringLiteral("/settings.db")).toStdString();
}

SettingsStore::SettingsStore(const std::string& fileName) : m_fileName(fileName)
{
    m_statements.assign(kSlotCount, nullptr);
    if (!open() && m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

SettingsStore::~SettingsStore()
{
    for (sqlite3_stmt* st : m_statements)
        sqlite3_finalize(st);
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool SettingsStore::open()
{
    const QString file = QString::fromStdString(m_fileName);
    const QString folder = QFileInfo(file).absolutePath();
    const bool readOnly = g_forceReadOnly.load();

    struct stat st {};
    const bool exists = ::lstat(m_fileName.c_str(), &st) == 0;
    if (exists) {
        // Only a regular file that already is a database is ever opened:
        // anything else found there is left exactly as it is. An empty
        // file is an empty database (a full disk or a crash while the store
        // was first made leaves one): its tables are made below.
        if (!S_ISREG(st.st_mode))
            return false;
        if (st.st_size > 0) {
            std::FILE* f = std::fopen(m_fileName.c_str(), "rb");
            if (!f)
                return false;
            char head[16] = {};
            const size_t n = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
            if (n != sizeof head || std::memcmp(head, kHeader, sizeof head) != 0)
                return false;
        }
    } else {
        if (readOnly)
            return false;
        // A folder of our own is private; one that is already there (a
        // shared folder named by TOME_CONFIG_DIR) keeps its permissions.
        const bool folderExisted = QFileInfo(folder).isDir();
        if (!QDir().mkpath(folder))
            return false;
        if (!folderExisted)
            ::chmod(folder.toLocal8Bit().constData(), 0700);
    }

    int flags = SQLITE_OPEN_FULLMUTEX | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (!exists)
        flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(m_fileName.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(m_db, 10000);
    if (readOnly || sqlite3_db_readonly(m_db, "main") != 0)
        return false;
    if (!exists)
        ::chmod(m_fileName.c_str(), 0600);

    if (exists) {
        // A damaged database is not written to.
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
            return false;
        const bool ok = sqlite3_step(check) == SQLITE_ROW && columnText(check, 0) == "ok";
        sqlite3_finalize(check);
        if (!ok)
            return false;
    }
    // The log is folded into the store every few pages and kept short, so
    // that the store's files stay as small as the settings they hold (a
    // system's limit on the size of files is no reason to lose them).
    return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL")
        && exec("PRAGMA wal_autocheckpoint=16") && exec("PRAGMA journal_size_limit=65536")
        && exec("CREATE TABLE IF NOT EXISTS keys(path TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID")
        && exec("CREATE TABLE IF NOT EXISTS vals(key TEXT NOT NULL, fname TEXT NOT NULL, name TEXT NOT NULL,"
                " type INTEGER NOT NULL, data BLOB, PRIMARY KEY(key, fname)) WITHOUT ROWID");
}

int SettingsStore::systemError() const
{
    return m_db ? sqlite3_system_errno(m_db) : 0;
}

bool SettingsStore::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt* SettingsStore::prepare(int slot, const char* sql)
{
    if (!m_db)
        return nullptr;
    if (!m_statements[slot] && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statements[slot], nullptr) != SQLITE_OK)
        return nullptr;
    return m_statements[slot];
}

std::string SettingsStore::foldName(const std::string& name)
{
    const QString u = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (u.toUtf8().size() == static_cast<qsizetype>(name.size()) && !u.contains(QChar::ReplacementCharacter))
        return u.toCaseFolded().toStdString();
    // Not UTF-8: fold the ASCII letters only.
    std::string s = name;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string SettingsStore::normalizeKey(TRegRoot root, const std::string& path)
{
    std::string key = root == TRegRoot::CurrentUser ? "hkcu" : "hklm";
    for (const std::string& part : splitPath(path)) {
        key += '\\';
        key += foldName(part);
    }
    return key;
}

bool SettingsStore::keyExists(const std::string& key)
{
    if (key == "hkcu" || key == "hklm")
        return m_db != nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt* st = prepare(kKeyExists, "SELECT 1 FROM keys WHERE path=?1");
    if (!st)
        return false;
    StatementUse use(st);
    bindText(st, 1, key);
    return sqlite3_step(st) == SQLITE_ROW;
}

bool SettingsStore::createKey(const std::string& key, const std::string& displayPath)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_db)
        return false;
    if (keyExists(key))
        return true;
    const std::vector<std::string> names = splitPath(displayPath);
    const std::vector<std::string> folded = splitPath(key);
    if (names.size() + 1 != folded.size())
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    std::string path = folded[0];
    for (size_t i = 0; ok && i < names.size(); ++i) {
        path += '\\';
        path += folded[i + 1];
        sqlite3_stmt* st = prepare(kInsertKey, "INSERT OR IGNORE INTO keys(path, name) VALUES(?1, ?2)");
        if (!st) {
            ok = false;
            break;
        }
        StatementUse use(st);
        bindText(st, 1, path);
        bindText(st, 2, names[i]);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (ok && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

bool SettingsStore::deleteKey(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_db || key == "hkcu" || key == "hklm")
        return false;
    if (!keyExists(key))
        return false;
    // Every path below key lies between "key\" and "key]" ('\' + 1 == ']').
    const std::string low = key + "\\";
    const std::string high = key + "]";
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    for (auto [slot, sql] : {std::pair{kDeleteKeys, "DELETE FROM keys WHERE path=?1 OR (path>?2 AND path<?3)"},
                             std::pair{kDeleteValues, "DELETE FROM vals WHERE key=?1 OR (key>?2 AND key<?3)"}}) {
        sqlite3_stmt* st = prepare(slot, sql);
        if (!st) {
            ok = false;
            break;
        }
        StatementUse use(st);
        bindText(st, 1, key);
        bindText(st, 2, low);
        bindText(st, 3, high);
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
    }
    if (ok && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

std::vector<std::string> SettingsStore::subkeyNames(const std::string& key)
{
    std::vector<std::string> names;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt* st = prepare(kSubkeys, "SELECT path, name FROM keys WHERE path>?1 AND path<?2 ORDER BY path");
    if (!st)
        return names;
    StatementUse use(st);
    bindText(st, 1, key + "\\");
    bindText(st, 2, key + "]");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string path = columnText(st, 0);
        if (isBelow(path, key) && path.find('\\', key.size() + 1) == std::string::npos)
            names.push_back(columnText(st, 1));
    }
    return names;
}

std::vector<std::string> SettingsStore::valueNames(const std::string& key)
{
    std::vector<std::string> names;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt* st = prepare(kValueNames, "SELECT name FROM vals WHERE key=?1 ORDER BY fname");
    if (!st)
        return names;
    StatementUse use(st);
    bindText(st, 1, key);
    while (sqlite3_step(st) == SQLITE_ROW)
        names.push_back(columnText(st, 0));
    return names;
}

SettingsStore::Value SettingsStore::readValue(const std::string& key, const std::string& name)
{
    Value v;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt* st = prepare(kReadValue, "SELECT type, data FROM vals WHERE key=?1 AND fname=?2");
    if (!st)
        return v;
    StatementUse use(st);
    bindText(st, 1, key);
    bindText(st, 2, foldName(name));
    if (sqlite3_step(st) == SQLITE_ROW) {
        v.found = true;
        v.type = static_cast<TRegDataType>(sqlite3_column_int(st, 0));
        v.data = columnText(st, 1);
    }
    return v;
}

bool SettingsStore::writeValue(const std::string& key, const std::string& name, TRegDataType type, const std::string& data)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt* st = prepare(kWriteValue,
                               "INSERT INTO vals(key, fname, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                               " ON CONFLICT(key, fname) DO UPDATE SET type=excluded.type, data=excluded.data");
    if (!st)
        return false;
    StatementUse use(st);
    bindText(st, 1, key);
    bindText(st, 2, foldName(name));
    bindText(st, 3, name);
    sqlite3_bind_int(st, 4, static_cast<int>(type));
    sqlite3_bind_blob(st, 5, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    return sqlite3_step(st) == SQLITE_DONE;
}

bool SettingsStore::deleteValue(const std::string& key, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt* st = prepare(kDeleteValue, "DELETE FROM vals WHERE key=?1 AND fname=?2");
    if (!st)
        return false;
    StatementUse use(st);
    bindText(st, 1, key);
    bindText(st, 2, foldName(name));
    return sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(m_db) > 0;
}

// ---------------------------------------------------------------- TRegistry

std::string TRegistry::resolve(const std::string& path) const
{
    // A path that starts with a backslash is taken from the root, any other
    // from the open key.
    if (!path.empty() && path[0] == '\\')
        return path;
    if (m_open)
        return m_displayPath + "\\" + path;
    return path;
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate)
{
    const std::string display = resolve(path);
    const std::string key = SettingsStore::normalizeKey(m_root, display);
    SettingsStore& store = SettingsStore::instance();
    if (!store.available())
        return false;
    if (!store.keyExists(key) && !(canCreate && store.createKey(key, display)))
        return false;
    m_key = key;
    std::string shown;
    for (const std::string& part : splitPath(display))
        shown += "\\" + part;
    m_displayPath = shown;
    m_open = true;
    return true;
}

bool TRegistry::KeyExists(const std::string& path)
{
    return SettingsStore::instance().keyExists(SettingsStore::normalizeKey(m_root, resolve(path)));
}

bool TRegistry::DeleteKey(const std::string& path)
{
    const std::string key = SettingsStore::normalizeKey(m_root, resolve(path));
    if (m_open && (m_key == key || isBelow(m_key, key)))
        CloseKey();
    return SettingsStore::instance().deleteKey(key);
}

void TRegistry::requireOpen() const
{
    if (!m_open)
        throw ERegistryException("No hay ninguna clave abierta");
}

bool TRegistry::ValueExists(const std::string& name)
{
    return m_open && SettingsStore::instance().readValue(m_key, name).found;
}

bool TRegistry::DeleteValue(const std::string& name)
{
    return m_open && SettingsStore::instance().deleteValue(m_key, name);
}

TRegDataType TRegistry::GetDataType(const std::string& name)
{
    if (!m_open)
        return TRegDataType::Unknown;
    return SettingsStore::instance().readValue(m_key, name).type;
}

std::vector<std::string> TRegistry::GetKeyNames()
{
    return m_open ? SettingsStore::instance().subkeyNames(m_key) : std::vector<std::string>{};
}

std::vector<std::string> TRegistry::GetValueNames()
{
    return m_open ? SettingsStore::instance().valueNames(m_key) : std::vector<std::string>{};
}

static void checkType(const SettingsStore::Value& v, TRegDataType expected, const std::string& name)
{
    if (v.found && v.type != expected)
        throw ERegistryException("Tipo de datos no válido para '" + name + "'");
}

std::string TRegistry::ReadString(const std::string& name)
{
    requireOpen();
    const auto v = SettingsStore::instance().readValue(m_key, name);
    checkType(v, TRegDataType::String, name);
    return v.data;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    requireOpen();
    if (!SettingsStore::instance().writeValue(m_key, name, TRegDataType::String, value))
        throw ERegistryException("No se pudo escribir el valor '" + name + "'");
}

int32_t TRegistry::ReadInteger(const std::string& name)
{
    requireOpen();
    const auto v = SettingsStore::instance().readValue(m_key, name);
    if (!v.found)
        return 0;
    checkType(v, TRegDataType::Integer, name);
    if (v.data.size() != 4)
        throw ERegistryException("Tipo de datos no válido para '" + name + "'");
    const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    requireOpen();
    const auto u = static_cast<uint32_t>(value);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    if (!SettingsStore::instance().writeValue(m_key, name, TRegDataType::Integer, std::string(b, 4)))
        throw ERegistryException("No se pudo escribir el valor '" + name + "'");
}

std::string TRegistry::ReadBinaryData(const std::string& name)
{
    requireOpen();
    const auto v = SettingsStore::instance().readValue(m_key, name);
    checkType(v, TRegDataType::Binary, name);
    return v.data;
}

void TRegistry::WriteBinaryData(const std::string& name, const std::string& data)
{
    requireOpen();
    if (!SettingsStore::instance().writeValue(m_key, name, TRegDataType::Binary, data))
        throw ERegistryException("No se pudo escribir el valor '" + name + "'");
}
