// Feeds arbitrary bytes to the zip reading core the way its callers use it:
// as a raw DEFLATE stream; as an archive that is listed and whose entries
// are extracted; and as the archive of a stand-alone e-book, through the
// stub's listing pass and install pass (licence, passwords, overwrite
// questions and folders included), installing into a scratch folder.
#include "sfx/uSFXstub.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class TNullSink : public sfx::TZipSink {
public:
    void Put(const uint8_t*, size_t count) override
    {
        total += count;
        if (total > (64u << 20))
            throw 1; // stop a stream that only repeats itself
    }
    size_t total = 0;
};

// A window that answers every question at once.
class TQuietWindow : public sfx::TStubWindow {
public:
    void MessageBox(const std::string&, const std::string&) override {}
    std::string AskPassword() override { return "x"; }
    bool AskOverwrite(const std::string&, bool& dontAskAgain) override
    {
        dontAskAgain = false;
        return true;
    }
    void SetStatus(const std::string&) override {}
    void SetLicence(const std::string&) override {}
    void SetLabel(int, const std::string&) override {}
    void PostInstall() override {}
};

// A file in memory with the given bytes; its path under /proc.
class TMemFile {
public:
    TMemFile(const uint8_t* data, size_t size)
    {
        m_fd = memfd_create("archive", 0);
        if (m_fd >= 0 && write(m_fd, data, size) == static_cast<ssize_t>(size))
            std::snprintf(m_path, sizeof m_path, "/proc/self/fd/%d", m_fd);
    }
    ~TMemFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    const char* Path() const { return m_path; }

private:
    int m_fd = -1;
    char m_path[64] = "";
};

// A folder of its own under the temporary folder, removed at the end.
struct TScratch {
    TScratch()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/fuzz-sfx-XXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TScratch()
    {
        std::error_code error;
        if (!path.empty())
            std::filesystem::remove_all(path, error);
    }
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        sfx::TMemorySource source(std::string(reinterpret_cast<const char*>(data), size));
        TNullSink sink;
        try {
            sfx::InflateEntry(source, sink);
        } catch (int) {
        }
    }
    // Entry names are any bytes: the scratch folder is cleared by the
    // file system calls, not through Qt's (UTF-8) names.
    static TScratch scratch;
    if (scratch.path.empty())
        return 0;
    const std::string dir = scratch.path + "/run";
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directory(dir, error);

    // The archive on its own: listed, and each listed name extracted.
    const TMemFile archive(data, size);
    if (!*archive.Path())
        return 0;
    std::vector<std::string> names;
    sfx::ListZipEntries(archive.Path(), &names);
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        std::string result;
        sfx::ExtractZipEntry(archive.Path(), names[i], dir + "/extracted", result, true, "x");
    }

    // The same bytes behind a stub: the size field, then the archive.
    std::string ebook(8, '\0');
    ebook.append(reinterpret_cast<const char*>(data), size);
    const TMemFile book(reinterpret_cast<const uint8_t*>(ebook.data()), ebook.size());
    if (!*book.Path())
        return 0;
    sfx::TSFXStub stub;
    if (!stub.OpenOwnFile(book.Path(), 8))
        return 0;
    TQuietWindow window;
    stub.OverwriteMode = 2;
    stub.ProcessArchive(window, true);
    stub.SetAllMarks();
    stub.InstallDir = dir + "/inst";
    stub.ProcessArchive(window, false);
    return 0;
}
