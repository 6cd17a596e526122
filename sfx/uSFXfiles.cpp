/*
 * Works on folder descriptors rather than full paths, so each step stays tied to the folder opened
 * before it. An entry name is split into parts, its sub-folders are opened one level at a time
 * below a root, and the file is written there through TPendingFile. That class goes through
 * Create, Write and Commit in this order; Discard, also run by the destructor, drops whatever was
 * not committed.
 */
#include "uSFXfiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sfx {

TFolderHandle::~TFolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Closes the descriptor held so far, then empties the source so that its destructor does not close
// the same number again.
TFolderHandle& TFolderHandle::operator=(TFolderHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

TFolderHandle OpenFolder(const std::string& path)
{
    const std::string p = path.empty() ? std::string(".") : path;
    return TFolderHandle(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Both separators count on any platform: "a/./b\c.txt" gives a, b, c.txt. After a false return
// parts may hold a beginning, as with "a/../b", and must not be used.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts)
{
    parts.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::string part;
    auto flush = [&]() -> bool {
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
        return true;
    };
    for (char ch : name) {
        if (ch == '/' || ch == '\\') {
            if (!flush())
                return false;
        } else {
            part += ch;
        }
    }
    // The last part has no separator after it, so it is checked and stored here.
    if (!flush())
        return false;
    return !parts.empty();
}

TFolderHandle OpenSubFolders(const TFolderHandle& root, const std::vector<std::string>& parts, size_t count,
                             bool create)
{
    if (!root.IsOpen())
        return TFolderHandle();
    // A duplicate, so replacing current in the loop never closes the caller's root. A count of 0
    // returns this duplicate.
    TFolderHandle current(::dup(root.Fd()));
    for (size_t i = 0; i < count && i < parts.size() && current.IsOpen(); ++i) {
        const char* part = parts[i].c_str();
        int fd = ::openat(current.Fd(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST means something took the name in between; the second open applies the same
            // flags and still refuses a link.
            if (::mkdirat(current.Fd(), part, 0777) == 0 || errno == EEXIST)
                fd = ::openat(current.Fd(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // Closes the parent level. A failed open stores -1, which ends the loop and is returned as
        // a closed handle.
        current = TFolderHandle(fd);
    }
    return current;
}

bool EntryExists(const TFolderHandle& folder, const std::string& name)
{
    struct stat st;
    return folder.IsOpen() && ::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

TPendingFile::~TPendingFile()
{
    Discard();
}

bool TPendingFile::Create(const TFolderHandle& folder, const std::string& finalName, bool executable)
{
    Discard();
    if (!folder.IsOpen() || finalName.empty())
        return false;
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const mode_t mode = executable ? 0777 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".sfx%08x%04x.tmp", seed ^ static_cast<unsigned>(::getpid()),
                      counter.fetch_add(1) & 0xFFFF);
        // O_EXCL makes an existing name fail with EEXIST, and the next attempt then uses a new
        // counter value.
        const int fd = ::openat(folder.Fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // An own duplicate lets Commit and Discard work after the caller's folder handle is
            // closed.
            m_dirFd = ::dup(folder.Fd());
            m_fd = fd;
            m_tempName = name;
            m_finalName = finalName;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void TPendingFile::Write(const void* data, size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        // write() may take fewer bytes than asked: if 4 of 10 are taken, the next round offers the
        // remaining 6.
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteFailed{n < 0 ? errno : ENOSPC};
        p += n;
        count -= static_cast<size_t>(n);
    }
}

bool TPendingFile::Commit()
{
    if (m_fd < 0)
        return false;
    // Closed before renaming because close() can still report a write error, and such a file must
    // not get its final name.
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed || ::renameat(m_dirFd, m_tempName.c_str(), m_dirFd, m_finalName.c_str()) != 0) {
        Discard();
        return false;
    }
    ::close(m_dirFd);
    m_dirFd = -1;
    // With the name cleared, the destructor's Discard() finds nothing to remove.
    m_tempName.clear();
    return true;
}

void TPendingFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting the members makes a repeated call harmless.
    m_fd = -1;
    if (m_dirFd >= 0) {
        if (!m_tempName.empty())
            ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
        ::close(m_dirFd);
    }
    m_dirFd = -1;
    m_tempName.clear();
}

} // namespace sfx
