#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// File-system fault seam. Tests make chosen file operations fail (a create,
// a write part-way, a flush, a rename, a full disk) to exercise the failure
// paths that a real disk rarely shows and that running as root hides.
// TFileStream consults it when it creates or opens a file for writing, when
// it writes and when it flushes; the file helpers below consult it too.
// With no rule set the cost is one relaxed atomic load.
// It also counts: the reads and writes the file code asks of the system
// for files under a path (on a slow file system, a network share or a
// FUSE mount, each call costs its round trip, whatever its size).
//
// Rules match a path when it contains `pathContains` (an empty text matches
// every path). Not thread-safe against rules changed while files are written:
// tests set rules before the operation and clear them after.

namespace platform::filefaults {

enum class Op { Create, Write, Flush, Rename, Link, Remove, Owner, Mode, Look, Read };

struct Rule {
    Op op = Op::Write;
    std::string pathContains;
    // Create, Flush, Rename, Link, Remove, Owner, Mode, Look: how many matching operations pass
    // before the fault; -1 = the fault never ends once it starts (every
    // later matching operation fails too), else it fires `times` times.
    // Write: -1 = every write past the limit fails, else the rule is spent
    // once it cut `times` writes short.
    int passFirst = 0;
    int times = -1;
    // Write: how many bytes (over every matching file together) still go
    // through before writes fail; the write that crosses the limit writes
    // only the bytes up to it.
    int64_t bytesBefore = 0;
    // The system error the failing operation reports (errno).
    int error = 5; // EIO
    // Instead of failing, the process is killed (SIGKILL) at that moment:
    // tests of work left behind by a program that died mid-way fork a
    // child that sets such a rule.
    bool kill = false;
};

extern std::atomic<bool> g_active;
inline bool Active() { return g_active.load(std::memory_order_relaxed); }

void AddRule(const Rule& rule);
void ClearRules();

// Shorthands.
void FailCreate(const std::string& pathContains, int passFirst = 0);
void FailWriteAfter(const std::string& pathContains, int64_t bytes, int error = 5);
void DiskFullAfter(int64_t bytes); // every path, ENOSPC
void FailFlush(const std::string& pathContains);
void FailRename(const std::string& targetContains, int times = -1, int error = 5);
// A file under the path cannot be given another owner or group, as for a
// user who is not the administrator (EPERM).
void FailOwner(const std::string& pathContains);
// Files under the path keep the mode they were created with: a change of
// mode reports success and changes nothing, as on a file system that
// ignores modes (a FUSE mount that drops chmod).
void IgnoreModes(const std::string& pathContains);
// A look at the open book file (its state on the disk) fails with the
// error, as when its file system goes away (ENOTCONN of a FUSE mount
// whose program ended).
void LoseFileSystem(const std::string& pathContains, int error);
// Kills the process at the first matching operation (Write: once `bytes`
// went through).
void KillAt(Op op, const std::string& pathContains, int passFirst = 0, int64_t bytes = 0);

// Consulted by the file code: 0 when the operation may go on, else the
// errno to fail with.
int Check(Op op, const std::string& path);
// How many of `count` bytes a write to the path may move; sets `error` when
// that is fewer than count.
int64_t AllowedWrite(const std::string& path, int64_t count, int& error);

// The calls counted since CountCalls: each read or write the system was
// asked for (a read that found the end of the file counts too).
struct Calls {
    int64_t reads = 0;
    int64_t writes = 0;
    int64_t bytesRead = 0;
    int64_t bytesWritten = 0;
};
// Starts counting the reads and writes of files whose path contains the
// text (an empty text counts every file), from zero; ClearRules stops it.
void CountCalls(const std::string& pathContains);
Calls Counted();
// Consulted by the file code at each read (Op::Read) or write (Op::Write)
// it asks of the system, with the bytes it moved.
void NoteCall(Op op, const std::string& path, int64_t bytes);

// Clears the rules when it goes (for tests).
class Scope {
public:
    Scope() = default;
    ~Scope() { ClearRules(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace platform::filefaults

namespace platform {

// File helpers that go through the seam. Each returns 0 on success, else
// an errno value.
int renameFile(const std::string& from, const std::string& to);   // atomic replace
// Moves a file or folder to a new name that must not exist yet: an existing
// entry there (file, folder, even an empty one, or link) is never replaced
// and gives EEXIST.
int moveNoReplace(const std::string& from, const std::string& to);
int linkFile(const std::string& existing, const std::string& newName);
int removeFile(const std::string& path);                          // ENOENT counts as success
// Gives the file another owner and group (a symbolic link itself, not
// the file it leads to).
int changeOwner(const std::string& path, unsigned owner, unsigned group);
// Gives the file (not a symbolic link) another mode.
int changeMode(const std::string& path, unsigned mode);
// Flushes a folder's entries to the disk (after a rename); errors ignored.
void syncFolder(const std::string& folder);

// Why a file operation failed, in the user's words (no full stop): a
// full disk, a quota, a file-size limit, a file system that went away are
// said as such; other causes in the system's text.
std::string fileErrorText(int err);

} // namespace platform
