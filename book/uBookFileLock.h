#pragma once
#include <string>
#include <sys/types.h>

// The identity of a file as the disk names it: which file (device and
// inode) and what it held when looked at (size and modification time).
struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long mtimeNs = 0;
    bool Known() const { return size >= 0; }
    bool SameFile(const TFileIdentity& o) const { return Known() && o.Known() && device == o.device && inode == o.inode; }
    bool operator==(const TFileIdentity& o) const
    {
        return SameFile(o) && size == o.size && mtimeNs == o.mtimeNs;
    }
    bool operator!=(const TFileIdentity& o) const { return !(*this == o); }
    // The identity of the file a path names now (not Known() when none).
    static TFileIdentity OfPath(const std::string& path);
    // The identity of an open file.
    static TFileIdentity OfDescriptor(int fd);
};

// An exclusive advisory lock on one file, held while the object lives: an
// editor holds it on the book it edits, and a save on its work file. The
// system lets go of it when the process ends, however it ends, so a lock
// left by a killed program is no lock at all.
class TFileLock {
public:
    // Tries to lock the file the path names now; Held() tells whether it
    // worked (false also when another holder has it).
    explicit TFileLock(const std::string& path);
    // Makes a new file under the path (never an existing one), with no
    // more than the given rights, and locks it; Held() tells whether both
    // worked, Error() why not.
    enum TCreateNew { CreateNew };
    TFileLock(const std::string& path, TCreateNew, unsigned rights = 0666);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Whether another holder keeps the file locked (as opposed to a file
    // that could not be opened).
    bool Busy() const { return m_busy; }
    // The system's reason when nothing is held (0 when busy or held).
    int Error() const { return m_error; }
    // The file locked (not Known() when nothing is held).
    TFileIdentity Identity() const;
    // The rights the file system gave the file locked (0 when nothing is
    // held).
    unsigned Rights() const;

private:
    int m_fd = -1;
    bool m_busy = false;
    int m_error = 0;
    void Lock(int fd);
};
