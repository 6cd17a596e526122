// Feeds arbitrary bytes to the zip walk (as an archive, entries decoded,
// deciphered with a fixed password when encrypted) and to the DEFLATE
// decoder as a raw stream.
#include "sfx/uSFXderzip.h"

#include <cstdint>
#include <cstdio>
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
    const int fd = memfd_create("archive", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        sfx::TZipFile file;
        if (file.Open(path)) {
            sfx::TZipWalker walker(file, 0);
            sfx::TZipEntry entry;
            for (int n = 0; n < 64 && walker.Next(entry) == sfx::TZipWalker::wsEntry; ++n) {
                sfx::TZipKeys keys;
                uint64_t pos = entry.dataPos, count = entry.compressedSize;
                if (entry.Encrypted()) {
                    uint8_t header[12] = {0};
                    file.ReadAt(pos, header, 12);
                    sfx::CheckPasswordHeader(header, entry.flags, "x", entry.dosTime, entry.crc, keys);
                    pos += 12;
                    count = count > 12 ? count - 12 : 0;
                }
                sfx::TEntrySource source(file, pos, count, entry.Encrypted() ? &keys : nullptr);
                TNullSink null;
                sfx::TCrcSink sink(&null);
                try {
                    if (entry.method == 8)
                        sfx::InflateEntry(source, sink);
                    else if (entry.method == 0)
                        sfx::CopyStoredEntry(source, sink);
                } catch (int) {
                }
            }
        }
    }
    close(fd);
    return 0;
}
