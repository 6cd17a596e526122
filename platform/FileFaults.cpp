/*
 * Makes chosen file operations fail on request and counts reads and writes, then offers file
 * helpers that ask for a fault before they call the system. The shorthands build a Rule and hand
 * it to AddRule; Check and AllowedWrite walk the rules in the order they were added and keep each
 * rule's progress in its Live entry. Rules and counters share one mutex, while g_active lets
 * callers skip all of it when nothing is set. The helpers turn each outcome into 0 or an errno
 * value.
 */
#include "platform/FileFaults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <csignal>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform::filefaults {

// Relaxed order is enough, since the flag only says whether to look; the rules themselves are read
// under g_mutex.
std::atomic<bool> g_active{false};

namespace {

struct Live {
    Rule rule;
    int seen = 0;       // matching operations met so far
    int64_t written = 0; // bytes let through (writes)
    int failed = 0;      // writes it cut short
};

// Guards all the variables below it.
std::mutex g_mutex;
std::vector<Live> g_rules;
bool g_counting = false;
std::string g_countedPath;
Calls g_counted;

bool Matches(const Rule& r, Op op, const std::string& path)
{
    return r.op == op && (r.pathContains.empty() || path.find(r.pathContains) != std::string::npos);
}

} // namespace

void AddRule(const Rule& rule)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_rules.push_back(Live{rule});
    g_active.store(true, std::memory_order_relaxed);
}

void ClearRules()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_rules.clear();
    // Counting stops but g_counted stays, so Counted still gives the totals after the rules are
    // cleared.
    g_counting = false;
    g_active.store(false, std::memory_order_relaxed);
}

void CountCalls(const std::string& pathContains)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_counting = true;
    g_countedPath = pathContains;
    g_counted = Calls{};
    // Counting needs the flag too, even with no rule set, because callers may skip the seam while
    // Active() is false.
    g_active.store(true, std::memory_order_relaxed);
}

Calls Counted()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_counted;
}

void NoteCall(Op op, const std::string& path, int64_t bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_counting || (!g_countedPath.empty() && path.find(g_countedPath) == std::string::npos))
        return;
    if (op == Op::Read) {
        ++g_counted.reads;
        // A failed call may report a negative size; it counts as a call but must not lower the
        // byte total.
        g_counted.bytesRead += bytes > 0 ? bytes : 0;
    } else if (op == Op::Write) {
        ++g_counted.writes;
        g_counted.bytesWritten += bytes > 0 ? bytes : 0;
    }
}

void FailCreate(const std::string& pathContains, int passFirst)
{
    Rule r;
    r.op = Op::Create;
    r.pathContains = pathContains;
    r.passFirst = passFirst;
    AddRule(r);
}

void FailWriteAfter(const std::string& pathContains, int64_t bytes, int error)
{
    Rule r;
    r.op = Op::Write;
    r.pathContains = pathContains;
    r.bytesBefore = bytes;
    r.error = error;
    AddRule(r);
}

void DiskFullAfter(int64_t bytes)
{
    FailWriteAfter(std::string(), bytes, ENOSPC);
}

void FailFlush(const std::string& pathContains)
{
    Rule r;
    r.op = Op::Flush;
    r.pathContains = pathContains;
    AddRule(r);
}

void FailRename(const std::string& targetContains, int times, int error)
{
    Rule r;
    r.op = Op::Rename;
    r.pathContains = targetContains;
    r.times = times;
    r.error = error;
    AddRule(r);
}

void FailOwner(const std::string& pathContains)
{
    Rule r;
    r.op = Op::Owner;
    r.pathContains = pathContains;
    r.error = EPERM;
    AddRule(r);
}

// The rule's error never reaches the caller: changeMode takes a non-zero answer from Check as the
// sign to skip chmod and return success.
void IgnoreModes(const std::string& pathContains)
{
    Rule r;
    r.op = Op::Mode;
    r.pathContains = pathContains;
    AddRule(r);
}

void LoseFileSystem(const std::string& pathContains, int error)
{
    Rule r;
    r.op = Op::Look;
    r.pathContains = pathContains;
    r.error = error;
    AddRule(r);
}

void KillAt(Op op, const std::string& pathContains, int passFirst, int64_t bytes)
{
    Rule r;
    r.op = op;
    r.pathContains = pathContains;
    r.passFirst = passFirst;
    r.bytesBefore = bytes;
    r.kill = true;
    AddRule(r);
}

int Check(Op op, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Live& l : g_rules) {
        if (!Matches(l.rule, op, path))
            continue;
        // Each rule counts the matching operations that reach it. With passFirst 2 and times 1, n
        // = 0 and 1 pass, n = 2 fails and n = 3 onwards passes again. A rule that lets the
        // operation pass leaves the decision to later rules, but one that fires ends the walk, so
        // later rules do not count that operation.
        const int n = l.seen++;
        if (n < l.rule.passFirst)
            continue;
        if (l.rule.times >= 0 && n >= l.rule.passFirst + l.rule.times)
            continue;
        if (l.rule.kill)
            std::raise(SIGKILL);
        return l.rule.error;
    }
    return 0;
}

// The tightest matching rule decides. With bytesBefore 10 and two writes of 8, the first finds 10
// left and passes whole; the second finds 2 left, so 2 bytes are allowed and error is set. A third
// write finds 0 left and gets nothing.
int64_t AllowedWrite(const std::string& path, int64_t count, int& error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int64_t allowed = count;
    for (Live& l : g_rules) {
        if (!Matches(l.rule, Op::Write, path) || (l.rule.times >= 0 && l.failed >= l.rule.times))
            continue;
        const int64_t left = l.rule.bytesBefore - l.written;
        // The comparison is with the whole count, so the process dies before any part of the
        // crossing write is made. A write that ends exactly on the limit still passes.
        if (l.rule.kill && left < count)
            std::raise(SIGKILL);
        if (left < count)
            ++l.failed;
        // On a tie the error of the earlier rule stays. When the whole count is allowed, error is
        // left untouched, so callers must compare the result with count.
        if (left < allowed) {
            allowed = left < 0 ? 0 : left;
            error = l.rule.error;
        }
    }
    // Charged in a second pass because the final amount is known only after every rule has been
    // asked; otherwise a rule would be charged for bytes that another one held back.
    for (Live& l : g_rules)
        if (Matches(l.rule, Op::Write, path))
            l.written += allowed;
    return allowed;
}

} // namespace platform::filefaults

namespace platform {

namespace ff = platform::filefaults;

int renameFile(const std::string& from, const std::string& to)
{
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Rename, to))
            return e;
    // A failure must never come out as 0, which means success here, so EIO stands in if errno is
    // empty.
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : (errno ? errno : EIO);
}

int moveNoReplace(const std::string& from, const std::string& to)
{
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Rename, to))
            return e;
    // The kernel checks and renames in one step, so no entry can appear at the target in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is the answer of a file system without RENAME_NOREPLACE, ENOSYS that of a kernel
    // without the call; any other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno ? errno : EIO;
    // A file system that cannot refuse by itself: look first.
    struct stat st;
    // lstat rather than stat, so that a link leading nowhere also counts as an existing entry.
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : (errno ? errno : EIO);
}

int linkFile(const std::string& existing, const std::string& newName)
{
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Link, newName))
            return e;
    return ::link(existing.c_str(), newName.c_str()) == 0 ? 0 : (errno ? errno : EIO);
}

int removeFile(const std::string& path)
{
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Remove, path))
            return e;
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return 0;
    return errno ? errno : EIO;
}

int changeOwner(const std::string& path, unsigned owner, unsigned group)
{
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Owner, path))
            return e;
    return ::fchownat(AT_FDCWD, path.c_str(), owner, group, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : (errno ? errno : EIO);
}

int changeMode(const std::string& path, unsigned mode)
{
    if (ff::Active() && ff::Check(ff::Op::Mode, path) != 0)
        return 0;
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : (errno ? errno : EIO);
}

void syncFolder(const std::string& folder)
{
    // An empty name means the current folder, which is what a path without a slash leaves as its
    // folder part.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::string fileErrorText(int err)
{
    switch (err) {
    case ENOSPC: return "no hay espacio en el disco";
    case EDQUOT: return "cuota de disco excedida";
    case EFBIG: return "el archivo supera el tamaño máximo permitido";
    case ENOTCONN:
    case ENODEV:
    case ESTALE: return "el sistema de archivos ya no está disponible";
    case EIO: return "error de entrada/salida en el disco";
    default: return std::strerror(err);
    }
}

} // namespace platform
