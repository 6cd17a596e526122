/*
 * Keeps a tree of keys and typed values in one SQLite file and gives TRegistry its view of it, one
 * open key at a time. TRegistry turns a path into a folded key and hands it to the shared
 * SettingsStore, which works through cached statements under its mutex. A file that can't be used
 * for changes is replaced, for the rest of the run, by a database in memory, with the reason in
 * m_cause; a damaged one is renamed and a new one made. Cached statements belong to one
 * connection, so they are dropped before m_db is closed or replaced.
 */
#include "platform/Registry.h"

#include "platform/FileFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace ff = platform::filefaults;

// The one shared store: null until instance() fills it, and again after reset(). Callers hold
// g_instanceMutex.
std::unique_ptr<SettingsStore>& storeSlot()
{
    static std::unique_ptr<SettingsStore> store;
    return store;
}
std::mutex g_instanceMutex;

// The 16 bytes that a non-empty SQLite 3 database starts with, closing zero included. open() takes
// a file with other first bytes for damaged.
const char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// Indexes into m_statements. A slot must keep to one SQL text, because prepare() returns the
// cached statement without comparing the text it is given.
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

std::string folderOf(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
}

// Whether the user may write is asked of the system and of the file-system
// seam (a Write of the file, a Create beside it, a Rename there), so that
// tests run as the administrator meet a store they may not write.

// Why the user may not write the file: 0 when they may, else the errno.
int refusalOfFile(const std::string& file)
{
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Write, file))
            return e;
    // AT_EACCESS asks for the effective user, the one that a real write is judged by. EACCES
    // stands in when errno is 0, so that a refusal is never returned as 0.
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : (errno ? errno : EACCES);
}

// Why the store's folder takes no new files (its log, a new store, a
// damaged one set aside): 0 when it does, else the errno.
int refusalOfFolder(const std::string& file)
{
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Create, file + "-journal"))
            return e;
    const std::string folder = folderOf(file);
    // Making a file in a folder takes both write and search permission on the folder.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : (errno ? errno : EACCES);
}

std::string fileCause(int e)
{
    if (e == EACCES || e == EPERM)
        return "el archivo es de solo lectura";
    if (e == EROFS)
        return "el sistema de archivos es de solo lectura";
    return platform::fileErrorText(e);
}

std::string folderCause(const std::string& folder, int e)
{
    if (e == EACCES || e == EPERM)
        return "la carpeta " + folder + " es de solo lectura";
    if (e == EROFS)
        return "el sistema de archivos es de solo lectura";
    return platform::fileErrorText(e);
}

// Why the store's file took no change, from what its connection last met
// (`lastErrno`: the system's error as the failed call left it; SQLite does
// not keep every one).
std::string writeFailure(sqlite3* db, int lastErrno = 0)
{
    if (!db)
        return "no admite cambios";
    int e = sqlite3_system_errno(db);
    // The low byte of an SQLite code is its general kind, the bits above it the detail:
    // SQLITE_IOERR_WRITE is 778, and 778 & 0xFF is 10, SQLITE_IOERR. Only for that kind is
    // lastErrno used, since errno may otherwise be left over from an unrelated call.
    if (e == 0 && (sqlite3_errcode(db) & 0xFF) == SQLITE_IOERR)
        e = lastErrno;
    if (e != 0) {
        if (e == EACCES || e == EPERM)
            return "no tiene permiso para escribir en él";
        return fileCause(e);
    }
    switch (sqlite3_errcode(db) & 0xFF) {
    case SQLITE_FULL: return platform::fileErrorText(ENOSPC);
    case SQLITE_READONLY: return "el archivo es de solo lectura";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "otro programa lo tiene ocupado";
    case SQLITE_IOERR: return platform::fileErrorText(EIO);
    default: return "no admite cambios";
    }
}

bool isDamage(int rc)
{
    return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

std::string columnText(sqlite3_stmt* st, int col);

// SQLITE_OK when the database reads whole; SQLITE_CORRUPT when it is
// damaged; else the error that stopped the look.
int quickCheck(sqlite3* db, const char* schema)
{
    sqlite3_stmt* check = nullptr;
    const std::string sql = std::string("PRAGMA ") + schema + ".quick_check";
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        // quick_check answers a whole database with the single row "ok" and a damaged one with
        // rows of findings, so the first row settles it.
        if (rc == SQLITE_ROW)
            rc = columnText(check, 0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        else if (rc == SQLITE_DONE)
            rc = SQLITE_CORRUPT;
        else
            rc = sqlite3_errcode(db);
    }
    sqlite3_finalize(check);
    return rc;
}

// The file as an SQLite address: every byte but the plain ones escaped.
std::string fileUri(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        // Unsigned, because a byte above 0x7F in a signed char would give a negative index into
        // kHex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~') {
            uri += c;
        } else {
            // A bare '?' would start the address's parameters and a '#' its fragment. Each escaped
            // byte gives two hex digits, high half first: a space, 0x20, becomes "%20", and the
            // two bytes of "ñ" become "%C3%B1".
            uri += '%';
            uri += kHex[u >> 4];
            uri += kHex[u & 0xF];
        }
    }
    return uri;
}

// True when path names a key below key ("<key>\...").
bool isBelow(const std::string& path, const std::string& key)
{
    // The backslash test keeps out siblings that share a prefix: for the key "hkcu\a", "hkcu\a\b"
    // is below it, but "hkcu\ab\c" has 'b' at position 6 and is not. The key itself is not below
    // itself.
    return path.size() > key.size() + 1 && path.compare(0, key.size(), key) == 0 && path[key.size()] == '\\';
}

// Empty parts are dropped, so leading, trailing and doubled backslashes don't count: "\a\\b\" and
// "a\b" both give "a" and "b".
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
    // The pointer is asked for before the length, as fetching the value may convert it. Taking the
    // length from SQLite keeps zero bytes inside binary data; a null or empty column gives an
    // empty string.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
    const int n = sqlite3_column_bytes(st, col);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

void bindText(sqlite3_stmt* st, int idx, const std::string& s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers can bind temporaries such
    // as foldName(name).
    sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Resets a cached statement when it leaves scope.
struct StatementUse {
    sqlite3_stmt* st;
    explicit StatementUse(sqlite3_stmt* s) : st(s) {}
    ~StatementUse()
    {
        if (st) {
            // A statement that gave a row holds its read open until it is reset, so the reset must
            // happen even on an early return. Clearing the bindings lets go of the copied texts.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

} // namespace

// ---------------------------------------------------------------- store

SettingsStore& SettingsStore::instance()
{
    // The lock covers only the making of the store. The reference goes on being used after it is
    // released, so reset() must not run while another thread works with the store.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    auto& slot = storeSlot();
    if (!slot)
        slot = std::make_unique<SettingsStore>(defaultFileName());
    return *slot;
}

// Closes the shared store. The next instance() opens one anew and reads TOME_CONFIG_DIR again, so
// references taken earlier no longer hold.
void SettingsStore::reset()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    storeSlot().reset();
}

std::string SettingsStore::defaultFileName()
{
    QString dir;
    // An empty TOME_CONFIG_DIR counts as not set.
    if (const char* env = std::getenv("TOME_CONFIG_DIR"); env && *env)
        dir = QString::fromUtf8(env);
    else
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tome");
    return (dir + QStringLiteral("/settings.db")).toStdString();
}

SettingsStore::SettingsStore(const std::string& fileName) : m_fileName(fileName)
{
    // Sized once, before any prepare() indexes it; forgetStatements() nulls the entries but keeps
    // their number.
    m_statements.assign(kSlotCount, nullptr);
    open();
}

SettingsStore::~SettingsStore()
{
    // Statements go first: sqlite3_close_v2 keeps a connection alive for as long as one of its
    // statements is unfinalized.
    forgetStatements();
    if (m_db)
        sqlite3_close_v2(m_db);
}

// Runs before m_db is closed or replaced. The nulls make prepare() compile each statement again on
// the new connection; a stale one would still work on the old database.
void SettingsStore::forgetStatements()
{
    for (sqlite3_stmt*& st : m_statements) {
        sqlite3_finalize(st);
        st = nullptr;
    }
}

// Settles where the settings live for this run. A usable file is opened for change; a readable one
// that takes no changes is copied into memory; a damaged one is set aside and replaced by a new
// file. When none of this works, the store starts empty in memory.
void SettingsStore::open()
{
    const std::string folder = folderOf(m_fileName);

    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is not a regular file here, even when it
    // leads to one.
    const bool exists = ::lstat(m_fileName.c_str(), &st) == 0;
    bool damaged = false;
    bool empty = false;
    if (exists) {
        // Only a regular file is ever opened or set aside: anything else
        // found there is left exactly as it is.
        if (!S_ISREG(st.st_mode)) {
            keepInMemory(nullptr, "en su lugar hay algo que no es un archivo");
            return;
        }
        std::FILE* f = std::fopen(m_fileName.c_str(), "rb");
        if (!f) {
            keepInMemory(nullptr, "no se puede leer: " + platform::fileErrorText(errno ? errno : EIO));
            return;
        }
        char head[16] = {};
        const size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        // An empty file is an empty store (a full disk or a crash while the
        // store was first made leaves one).
        empty = st.st_size == 0;
        // A file of 1 to 15 bytes fills only part of head and is damaged whatever it holds; one of
        // 0 bytes is empty, not damaged.
        damaged = !empty && (n != sizeof head || std::memcmp(head, kHeader, sizeof head) != 0);
    }

    // For a new store the folder may not be there yet, so it is asked about further down, once it
    // has been made.
    const int folderRefusal = exists ? refusalOfFolder(m_fileName) : 0;
    if (!exists) {
        // A folder of our own is private; one that is already there (a
        // shared folder named by TOME_CONFIG_DIR) keeps its permissions.
        const QString qfolder = QString::fromStdString(folder);
        const bool folderExisted = QFileInfo(qfolder).isDir();
        if (!folderExisted && !QDir().mkpath(qfolder)) {
            keepInMemory(nullptr, "no se puede crear la carpeta " + folder);
            return;
        }
        if (!folderExisted)
            ::chmod(folder.c_str(), 0700);
        if (const int e = refusalOfFolder(m_fileName)) {
            keepInMemory(nullptr, folderCause(folder, e));
            return;
        }
        if (openFile(true) == Opened::Ok)
            return;
        // openFile() leaves a failed connection in m_db, and the argument is worked out before
        // keepInMemory() closes it, so its error can still be read.
        keepInMemory(nullptr, writeFailure(m_db));
        return;
    }

    const int fileRefusal = refusalOfFile(m_fileName);
    if (!damaged) {
        if (folderRefusal == 0 && fileRefusal == 0) {
            const Opened opened = openFile(false);
            if (opened == Opened::Ok)
                return;
            damaged = opened == Opened::Damaged;
            if (!damaged) {
                // The file took no change after all (a file system that says
                // more than it allows): read it.
                const std::string cause = writeFailure(m_db);
                // The cause had to be taken before this call, which closes the connection it is
                // read from. The copy itself records no cause, so a successful read is followed by
                // setting m_cause.
                const Opened read = readIntoMemory();
                if (read == Opened::Ok)
                    m_cause = cause;
                if (read != Opened::Damaged)
                    return;
                damaged = true;
            }
        } else if (empty) {
            // An empty file has nothing to copy, so the run starts with an empty store in memory.
            keepInMemory(nullptr, fileRefusal ? fileCause(fileRefusal) : folderCause(folder, folderRefusal));
            return;
        } else {
            const Opened read = readIntoMemory();
            if (read != Opened::Damaged) {
                if (read == Opened::Ok)
                    m_cause = fileRefusal ? fileCause(fileRefusal) : folderCause(folder, folderRefusal);
                return;
            }
            damaged = true;
        }
    }

    // A damaged store is kept aside under another name, and a new one made.
    if (folderRefusal != 0) {
        // Setting a file aside is a rename, which needs write permission on the folder rather than
        // on the file.
        keepInMemory(nullptr, "el archivo está dañado y no se puede apartar: " + folderCause(folder, folderRefusal));
        return;
    }
    if (!setAside())
        return;
    if (openFile(true) != Opened::Ok)
        keepInMemory(nullptr, writeFailure(m_db));
}

SettingsStore::Opened SettingsStore::openFile(bool create)
{
    forgetStatements();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Asked before the open, which may create the file. A file made here gets private permissions
    // and skips the damage check; one that was there keeps its permissions and is checked.
    const bool existed = ::access(m_fileName.c_str(), F_OK) == 0;
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_READWRITE;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(m_fileName.c_str(), &m_db, flags, nullptr);
    if (!existed && ::access(m_fileName.c_str(), F_OK) == 0)
        ::chmod(m_fileName.c_str(), 0600);
    if (rc != SQLITE_OK)
        return isDamage(rc) ? Opened::Damaged : Opened::Failed;
    // Another process holding the lock is waited for up to 10 seconds before a call gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 10000);
    // SQLite may open a write-protected file read-only although read-write was asked for, and
    // still report success.
    if (sqlite3_db_readonly(m_db, "main") != 0)
        return Opened::Failed;
    if (existed) {
        const int check = quickCheck(m_db, "main");
        if (check != SQLITE_OK)
            return isDamage(check) ? Opened::Damaged : Opened::Failed;
    }
    // The log is folded into the store every few pages and kept short, so
    // that the store's files stay as small as the settings they hold (a
    // system's limit on the size of files is no reason to lose them).
    if (!(exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") && exec("PRAGMA wal_autocheckpoint=16")
          && exec("PRAGMA journal_size_limit=65536") && makeTables()))
        return isDamage(sqlite3_errcode(m_db)) ? Opened::Damaged : Opened::Failed;
    return Opened::Ok;
}

SettingsStore::Opened SettingsStore::readIntoMemory()
{
    forgetStatements();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Without a log beside it the file holds every setting, and is read as
    // it stands, with nothing made beside it; with one, through the log,
    // which a folder that refuses new files may not allow.
    struct stat log {};
    // A log of 0 bytes holds no changes and counts as none.
    const bool withLog = ::stat((m_fileName + "-wal").c_str(), &log) == 0 && log.st_size > 0;
    int rc = SQLITE_CANTOPEN;
    // Without a log only the immutable pass runs. With one, the file is first read through its
    // log, and the immutable pass, which needs no locks and no files beside it, is the fallback.
    // Damage ends the search at once, since a second look would not mend it.
    for (const bool immutable : {false, true}) {
        if (!immutable && !withLog)
            continue;
        sqlite3* source = nullptr;
        const std::string uri = fileUri(m_fileName) + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
        rc = sqlite3_open_v2(uri.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(source, 10000);
            rc = quickCheck(source, "main");
        }
        if (rc == SQLITE_OK) {
            const bool copied = keepInMemory(source, std::string());
            // keepInMemory() copies from the source but leaves it open, so it is closed here
            // whether or not the copy succeeded.
            sqlite3_close_v2(source);
            return copied ? Opened::Ok : Opened::Failed;
        }
        // A failed open usually still hands back a connection that has to be closed; closing null
        // does nothing.
        sqlite3_close_v2(source);
        if (isDamage(rc))
            return Opened::Damaged;
    }
    keepInMemory(nullptr, "no se puede leer: " + std::string(sqlite3_errstr(rc)));
    return Opened::Failed;
}

bool SettingsStore::setAside()
{
    forgetStatements();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    const std::string base = m_fileName + ".dañado";
    for (int i = 1; i < 1000; ++i) {
        // The names tried are ".dañado", then ".dañado-2" up to ".dañado-999", so earlier damaged
        // stores are kept.
        const std::string aside = i == 1 ? base : base + "-" + std::to_string(i);
        struct stat st {};
        // A name is free only if its "-wal" name is free too: SQLite finds a log by the database's
        // name, so the two must move as a pair.
        if (::lstat(aside.c_str(), &st) == 0 || ::lstat((aside + "-wal").c_str(), &st) == 0)
            continue;
        const int e = platform::moveNoReplace(m_fileName, aside);
        // Someone else may have taken the name since the look above; the next one is tried.
        if (e == EEXIST)
            continue;
        if (e != 0) {
            keepInMemory(nullptr, "el archivo está dañado y no se puede apartar: " + platform::fileErrorText(e));
            return false;
        }
        // Its log goes with it: a new store must not take it for its own.
        if (::access((m_fileName + "-wal").c_str(), F_OK) == 0)
            platform::moveNoReplace(m_fileName + "-wal", aside + "-wal");
        // The "-shm" file is only an index over the log, which SQLite can build again, so it is
        // dropped rather than moved.
        platform::removeFile(m_fileName + "-shm");
        m_setAside = aside;
        return true;
    }
    keepInMemory(nullptr, "el archivo está dañado y no se puede apartar");
    return false;
}

// Puts a memory database in m_db, filled from `from` when one is given. The copy is made before
// the old connection is let go, and `from` stays the caller's to close. False can also mean that
// the copy failed while the memory store is in use all the same; only m_db tells whether there is
// a store.
bool SettingsStore::keepInMemory(sqlite3* from, const std::string& cause)
{
    sqlite3* memory = nullptr;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(memory);
        return false;
    }
    bool copied = true;
    if (from) {
        // The copy keeps the page size of what it copies.
        sqlite3_stmt* size = nullptr;
        if (sqlite3_prepare_v2(from, "PRAGMA main.page_size", -1, &size, nullptr) == SQLITE_OK
            && sqlite3_step(size) == SQLITE_ROW) {
            // A backup can't change the page size of a memory database, so with a different size
            // the copy would fail. The size has to be set while the new database is still empty.
            const std::string sql = "PRAGMA page_size=" + std::to_string(sqlite3_column_int(size, 0));
            sqlite3_exec(memory, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(size);
        sqlite3_backup* backup = sqlite3_backup_init(memory, "main", from, "main");
        // -1 copies every page in one step, and only SQLITE_DONE means that the whole database
        // came over.
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (sqlite3_backup_finish(backup) != SQLITE_OK)
            copied = false;
    }
    forgetStatements();
    if (m_db && m_db != from)
        sqlite3_close_v2(m_db);
    m_db = memory;
    m_inMemory = true;
    if (!cause.empty())
        m_cause = cause;
    // A copied store normally has its tables already; an empty one gets them here. If that fails,
    // m_db is left null, and later reads find nothing and changes return false.
    if (!makeTables()) {
        forgetStatements();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    return copied;
}

// Records why the last call failed and returns the -1 that change() takes as a refusal. It must
// run right after the failing call, before another one replaces SQLite's error or errno.
int SettingsStore::failed()
{
    const int lastErrno = errno;
    m_failure = writeFailure(m_db, lastErrno);
    return -1;
}

bool SettingsStore::makeTables()
{
    // In keys, path is the full folded path and name its last part as it was first written; in
    // vals, fname is the folded name that lookups use. The two roots have no row. Text compares
    // byte by byte, which the range queries over paths rely on.
    return exec("CREATE TABLE IF NOT EXISTS keys(path TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID")
        && exec("CREATE TABLE IF NOT EXISTS vals(key TEXT NOT NULL, fname TEXT NOT NULL, name TEXT NOT NULL,"
                " type INTEGER NOT NULL, data BLOB, PRIMARY KEY(key, fname)) WITHOUT ROWID");
}

// Runs a change and, if the file refuses it, runs it once more in memory. The change returns 1
// when done, 0 when there was nothing to do, and -1 through failed(). As it may run twice on
// different connections, it must prepare its statements inside itself and leave no transaction
// open when it fails.
template <class Change>
bool SettingsStore::change(Change&& c)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_db)
        return false;
    const int done = c();
    if (done >= 0 || m_inMemory)
        return done > 0;
    // The file refused the change (a full disk, a limit on the size of
    // files, rights taken away): the run goes on in memory from what the
    // file holds now.
    sqlite3* file = m_db;
    const std::string cause = m_failure;
    forgetStatements();
    // Nulled so that, if no memory database can be made, m_db doesn't go on pointing to the
    // connection closed below; the change then returns false.
    m_db = nullptr;
    keepInMemory(file, cause);
    sqlite3_close_v2(file);
    return m_db && c() > 0;
}

bool SettingsStore::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Compiles a slot's statement on first use and keeps it. Callers hold m_mutex until they are done
// with it, since all threads share the one statement and its bindings.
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
    // Bytes that are not UTF-8 decode to the replacement character. A lone byte 0xC9 becomes one
    // that takes 3 bytes, so the name goes to the ASCII branch unchanged, while a proper "É" folds
    // to "é". Such names stay distinct instead of all folding to the same replacement character.
    if (u.toUtf8().size() == static_cast<qsizetype>(name.size()) && !u.contains(QChar::ReplacementCharacter))
        return u.toCaseFolded().toStdString();
    // Not UTF-8: fold the ASCII letters only.
    std::string s = name;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Builds the key that the tables are searched by: for the current user, "\Software\\Tome\" gives
// "hkcu\software\tome", and an empty path gives the root, "hkcu".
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
    // The roots have no row in keys; they exist whenever there is a database.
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

// Creates the key and any missing parents. `key` must be the folded form of the same path as
// displayPath, which supplies the spelling to store.
bool SettingsStore::createKey(const std::string& key, const std::string& displayPath)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_db)
        return false;
    if (keyExists(key))
        return true;
    const std::vector<std::string> names = splitPath(displayPath);
    const std::vector<std::string> folded = splitPath(key);
    // The folded path has the root in front: "\A\B" gives the names A and B against hkcu, a and b,
    // so 2 + 1 must equal 3.
    if (names.size() + 1 != folded.size())
        return false;
    return change([&]() -> int {
        // IMMEDIATE takes the write lock at the start, so a file held by another program is
        // noticed here and not halfway through the rows.
        if (!exec("BEGIN IMMEDIATE"))
            return failed();
        bool ok = true;
        std::string path = folded[0];
        // One row for each level: "hkcu\a", then "hkcu\a\b". A level that is already there is
        // ignored and keeps its first spelling.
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
            return 1;
        // The cause is recorded before ROLLBACK, which would overwrite the error. The rollback is
        // needed after a failed COMMIT too, as that can leave the transaction open.
        const int failure = failed();
        exec("ROLLBACK");
        return failure;
    });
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
    // Both deletes share one transaction, so that no values stay behind without their key. They
    // take the same three parameters, hence the one loop.
    return change([&]() -> int {
        if (!exec("BEGIN IMMEDIATE"))
            return failed();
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
            return 1;
        const int failure = failed();
        exec("ROLLBACK");
        return failure;
    });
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
        // The range also returns deeper keys. For "hkcu\a" the search starts at position 7:
        // "hkcu\a\b" has no further backslash and is kept, "hkcu\a\b\c" has one at 8 and is left
        // out.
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

// Value.found stays false both for a value that isn't there and for a store without a database.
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
    return change([&]() -> int {
        // Writing over a value changes its type and data but not its name: after "Size" and then
        // "SIZE" there is one row, still listed as "Size".
        sqlite3_stmt* st = prepare(kWriteValue,
                                   "INSERT INTO vals(key, fname, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                                   " ON CONFLICT(key, fname) DO UPDATE SET type=excluded.type, data=excluded.data");
        if (!st)
            return failed();
        StatementUse use(st);
        bindText(st, 1, key);
        bindText(st, 2, foldName(name));
        bindText(st, 3, name);
        sqlite3_bind_int(st, 4, static_cast<int>(type));
        sqlite3_bind_blob(st, 5, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        return sqlite3_step(st) == SQLITE_DONE ? 1 : failed();
    });
}

bool SettingsStore::deleteValue(const std::string& key, const std::string& name)
{
    return change([&]() -> int {
        sqlite3_stmt* st = prepare(kDeleteValue, "DELETE FROM vals WHERE key=?1 AND fname=?2");
        if (!st)
            return failed();
        StatementUse use(st);
        bindText(st, 1, key);
        bindText(st, 2, foldName(name));
        if (sqlite3_step(st) != SQLITE_DONE)
            return failed();
        // Deleting a value that isn't there gives 0, not -1: the caller gets false, but the store
        // doesn't turn to memory for it.
        return sqlite3_changes(m_db) > 0 ? 1 : 0;
    });
}

// ---------------------------------------------------------------- TRegistry

std::string TRegistry::resolve(const std::string& path) const
{
    // A path that starts with a backslash is taken from the root, any other
    // from the open key.
    if (!path.empty() && path[0] == '\\')
        return path;
    // With "\Software\Tome" open, "Recent" gives "\Software\Tome\Recent". An empty path gives a
    // trailing backslash, which splitPath() drops, so it names the open key itself.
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
    // The members change only after this test, so a failed call leaves the key that was open
    // before still open.
    if (!store.keyExists(key) && !(canCreate && store.createKey(key, display)))
        return false;
    m_key = key;
    // Rebuilt with one backslash before each part, which makes it a path from the root that
    // resolve() can extend. For the root it is empty.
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
    // Deleting a key takes those below it along, so an open key among them is closed. The path was
    // resolved before this, since a relative one counts from the open key.
    if (m_open && (m_key == key || isBelow(m_key, key)))
        CloseKey();
    return SettingsStore::instance().deleteKey(key);
}

// Guards the reads and writes of data. The queries, the lists and DeleteValue don't throw without
// an open key; they answer false, Unknown or an empty list.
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

// A missing value passes, so that readers can return their default; only a value stored with
// another type throws.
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
    // A file that refuses the write is not an error by itself, as the store goes on in memory.
    // This throws only when the value could not be kept there either.
    if (!SettingsStore::instance().writeValue(m_key, name, TRegDataType::String, value))
        throw ERegistryException("No se pudo escribir el valor '" + name + "'");
}

int32_t TRegistry::ReadInteger(const std::string& name)
{
    requireOpen();
    const auto v = SettingsStore::instance().readValue(m_key, name);
    // A missing value reads as 0, the same as a stored 0; ValueExists() tells them apart.
    if (!v.found)
        return 0;
    checkType(v, TRegDataType::Integer, name);
    if (v.data.size() != 4)
        throw ERegistryException("Tipo de datos no válido para '" + name + "'");
    const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
    // Lowest byte first: 2C 01 00 00 gives 0x12C, 300, and four FF bytes give -1. Widening to
    // uint32_t before the shift keeps the top byte from overflowing an int.
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    requireOpen();
    const auto u = static_cast<uint32_t>(value);
    // Written byte by byte in the order ReadInteger() expects, whatever the machine's own: -2
    // becomes FE FF FF FF.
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
    // The data is bound with its length, so zero bytes in it are stored like any others.
    if (!SettingsStore::instance().writeValue(m_key, name, TRegDataType::Binary, data))
        throw ERegistryException("No se pudo escribir el valor '" + name + "'");
}
