/*
 * Takes an exclusive flock on a file and reads its identity through stat. Both constructors open a
 * descriptor and pass it to Lock, which keeps it or records the failure; later questions go to
 * that descriptor, so renaming the path does not mislead them.
 */
#include "book/uBookFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileIdentity IdentityOf(const struct stat& st)
{
    TFileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

} // namespace

TFileIdentity TFileIdentity::OfPath(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return IdentityOf(st);
}

TFileIdentity TFileIdentity::OfDescriptor(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return IdentityOf(st);
}

TFileLock::TFileLock(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    Lock(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

TFileLock::TFileLock(const std::string& path, TCreateNew, unsigned rights)
{
    Lock(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(rights & 0777)));
}

void TFileLock::Lock(int fd)
{
    if (fd < 0) {
        m_error = errno;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may overwrite it.
        m_busy = errno == EWOULDBLOCK;
        m_error = m_busy ? 0 : errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

TFileLock::~TFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TFileIdentity TFileLock::Identity() const
{
    return TFileIdentity::OfDescriptor(m_fd);
}

unsigned TFileLock::Rights() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    // Unlike the mask at creation, this one keeps the set-id and sticky bits.
    return st.st_mode & 07777;
}
