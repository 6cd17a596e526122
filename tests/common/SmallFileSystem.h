#pragma once
// A small file system of the test's own (tmpfs) mounted on a folder and
// taken away at the end, to fill up as a full disk is. Only the
// administrator mounts one: elsewhere it says why not.
#include <QDir>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace tometest {

class TSmallFileSystem {
public:
    TSmallFileSystem(std::string folder, int64_t size) : m_folder(std::move(folder))
    {
        QDir().mkpath(QString::fromStdString(m_folder));
        const std::string options = "size=" + std::to_string(size);
        if (::geteuid() != 0)
            m_why = "only the administrator mounts a file system";
        else if (::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            m_why = std::string("mount: ") + std::strerror(errno);
        else
            m_mounted = true;
    }
    ~TSmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // The folder as it was given.
    const std::string& Folder() const { return m_folder; }

    int64_t Free() const
    {
        struct statvfs st {};
        return ::statvfs(m_folder.c_str(), &st) == 0 ? static_cast<int64_t>(st.f_bavail) * st.f_frsize : -1;
    }
    // Fills the file system but for `room` bytes.
    void LeaveFree(int64_t room)
    {
        std::ofstream filler(Filler(), std::ios::binary | std::ios::app);
        const std::string block(4096, '\x55');
        while (Free() - room >= static_cast<int64_t>(block.size())) {
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
            filler.flush();
        }
    }
    void MakeRoom() { ::unlink(Filler().c_str()); }

private:
    std::string Filler() const { return m_folder + "/relleno"; }

    std::string m_folder;
    std::string m_why;
    bool m_mounted = false;
};

} // namespace tometest
