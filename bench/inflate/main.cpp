// bench_inflate [megabytes]: makes a file of mixed text and pictures
// (100 MB unless told), deflates it with Info-ZIP zip -9, and times the
// decoding of that entry by our decoder (with its CRC-32), by zlib's
// inflate (with zlib's CRC-32) and by unzip -p to /dev/null.
#include "sfx/uSFXderzip.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#ifdef BENCH_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Builds the same bytes on each run, as the seed is fixed. Runs of 20,000 to 219,999 bytes follow
// one another, the last clipped to the size asked for; each is text with 6 chances in 10, a smooth
// picture with 3, random bytes with 1.
std::string Mixed(size_t size)
{
    static const char* words[] = {"el ",     "libro ", "de ",   "la ",  "página ", "enlace ", "ventana ",
                                  "texto ",  "imagen ", "y ",   "que ", "con ",    "para ",   "una ",
                                  "\r\n",    "capítulo ", "lectura ", "tomo ", "índice ", "nota "};
    std::mt19937 rng(1);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        const unsigned kind = rng() % 10;
        const size_t run = 20000 + rng() % 200000;
        const size_t end = std::min(size, s.size() + run);
        if (kind < 6) { // text
            while (s.size() < end)
                s += words[rng() % 20];
        } else if (kind < 9) { // an uncompressed picture: smooth rows, a little noise
            // Neighbouring bytes differ little, so they deflate partly. With w = 300, byte 605 is
            // column 5 of row 2: 5/3 + 2/2 = 2, plus noise of 0 to 2.
            const unsigned w = 200 + rng() % 600;
            for (size_t i = 0; s.size() < end; ++i)
                s += static_cast<char>(((i % w) / 3 + (i / w) / 2 + (rng() % 3)) & 0xFF);
        } else { // a compressed picture
            while (s.size() < end)
                s += static_cast<char>(rng());
        }
    }
    // Text is added by whole words and may run past the end; the cut makes the size exact.
    s.resize(size);
    return s;
}

// Drops the decoded bytes, so that no storing is timed, but counts them for the length check.
class TNullSink : public sfx::TZipSink {
public:
    void Put(const uint8_t*, size_t count) override { total += count; }
    size_t total = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const size_t mb = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 100;
    char dirTemplate[] = "/tmp/bench-inflate-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template must be a writable array.
    if (!mkdtemp(dirTemplate))
        return 1;
    const std::string dir = dirTemplate;
    const std::string data = Mixed(mb << 20);
    {
        FILE* f = std::fopen((dir + "/datos.bin").c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    std::printf("input: %zu MB of mixed text and pictures\n", data.size() >> 20);
    // The cd keeps the folder out of the entry's name.
    if (std::system(("cd " + dir + " && zip -q -9 -X a.zip datos.bin").c_str()) != 0) {
        std::printf("Info-ZIP zip is needed to make the entry\n");
        return 1;
    }
    sfx::TZipFile file;
    file.Open(dir + "/a.zip");
    sfx::TZipWalker walker(file, 0);
    sfx::TZipEntry entry;
    walker.Next(entry);
    // The deflated bytes are read into memory beforehand, so both in-process decoders are timed
    // without disk reads.
    std::string raw(entry.compressedSize, '\0');
    file.ReadAt(entry.dataPos, raw.data(), raw.size());
    std::printf("deflated entry: %.1f MB\n", raw.size() / 1048576.0);
    const double outMb = data.size() / 1048576.0;

    double best = 1e9;
    bool ok = true;
    // The fastest of three rounds counts. Source and sinks are made anew, so that CRC and byte
    // count start afresh.
    for (int round = 0; round < 3; ++round) {
        sfx::TMemorySource source(raw);
        TNullSink null;
        sfx::TCrcSink sink(&null);
        const auto t0 = Clock::now();
        // The decoding must stand first: && goes left to right, and the CRC and the total are
        // complete only after it.
        ok = sfx::InflateEntry(source, sink) == sfx::TInflateResult::irOk && sink.Crc() == entry.crc &&
             null.total == data.size();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    std::printf("our decoder + CRC-32:   %7.1f MB/s %s\n", outMb / best, ok ? "" : "(WRONG RESULT)");
    const double ours = outMb / best;

#ifdef BENCH_HAVE_ZLIB
    std::string out(1 << 16, '\0');
    double zbest = 1e9;
    for (int round = 0; round < 3; ++round) {
        z_stream z{};
        // Minus 15 asks for raw deflate data with a 32 KB window: a zip entry has no zlib header
        // or trailer.
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(raw.data());
        z.avail_in = static_cast<uInt>(raw.size());
        uLong crc = crc32(0, nullptr, 0);
        const auto t0 = Clock::now();
        int r;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            r = inflate(&z, Z_NO_FLUSH);
            // The 64 KB buffer is reused on each pass, so the CRC takes in just the bytes written
            // this time, before they are overwritten.
            crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size() - z.avail_out));
        } while (r == Z_OK);
        zbest = std::min(zbest, Seconds(t0, Clock::now()));
        inflateEnd(&z);
    }
    std::printf("zlib inflate + crc32:   %7.1f MB/s\n", outMb / zbest);
    std::printf("ratio ours / zlib:      %7.2f\n", ours / (outMb / zbest));
#endif
    // One run only, which includes starting the shell and unzip and reading the archive.
    const auto t0 = Clock::now();
    const int rc = std::system(("unzip -p " + dir + "/a.zip > /dev/null").c_str());
    const double t = Seconds(t0, Clock::now());
    if (rc == 0)
        std::printf("unzip -p > /dev/null:   %7.1f MB/s (whole process)\n", outMb / t);
    std::system(("rm -rf " + dir).c_str());
    return ok ? 0 : 1;
}
