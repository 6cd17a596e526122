// Digests a large file with TMD5 and with the system's md5sum, and prints
// both speeds in MB/s and their ratio.
//   bench_md5 [file] [size in MB]
// Without a file, a temporary one of the given size (default 512 MB) is made.
#include "codecs/Md5unit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Writes the blocks of a generator with a fixed seed, so each run with the same size digests the
// same bytes. False when the file can't be opened or written in full.
bool makeFile(const std::string& path, long long megabytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // One block is 1,048,576 bytes, while the speeds count 1e6 bytes as a MB: the default 512
    // blocks show up as 536.9 MB.
    std::vector<unsigned char> block(1 << 20);
    uint32_t x = 12345;
    for (long long m = 0; m < megabytes; ++m) {
        for (auto& b : block) {
            x = x * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator, which wraps at 32
            // bits, repeat after a short period.
            b = static_cast<unsigned char>(x >> 24);
        }
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            std::fclose(f);
            return false;
        }
    }
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(f) == 0;
}

// Runs md5sum on the file (argument list, no shell); true when it ran.
bool runMd5sum(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is dropped, or its digest line would land among the results.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string prog = "md5sum";
    std::vector<char*> argv = {prog.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid;
    const int rc = posix_spawnp(&pid, "md5sum", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A tool killed by a signal or ending with a nonzero code counts as not run.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path;
    bool temporary = false;
    long long megabytes = 512;
    if (argc > 2)
        megabytes = std::atoll(argv[2]);
    // A "-" in place of the file keeps the temporary one and still lets a size follow, as in
    // "bench_md5 - 1024".
    if (argc > 1 && std::string(argv[1]) != "-") {
        path = argv[1];
    } else {
        // mkstemp writes the chosen name over the X's, so this must be a writable array.
        char name[] = "/tmp/bench_md5_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return 1;
        close(fd);
        path = name;
        temporary = true;
        if (!makeFile(path, megabytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 1;
    std::fseek(f, 0, SEEK_END);
    const double mb = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);

    // Warm the page cache so both readers see the same conditions.
    MD5FileDigest(path);

    double best = 1e30, bestTool = 1e30;
    bool toolRan = true;
    std::string digest;
    // The fastest of three rounds counts, which leaves out rounds slowed by other work. After one
    // failure md5sum is not tried again.
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        digest = MD5ToHex(MD5FileDigest(path));
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, seconds(t0, t1));
        if (toolRan) {
            t0 = std::chrono::steady_clock::now();
            toolRan = runMd5sum(path);
            t1 = std::chrono::steady_clock::now();
            bestTool = std::min(bestTool, seconds(t0, t1));
        }
    }
    std::printf("file: %s (%.1f MB), digest %s\n", path.c_str(), mb, digest.c_str());
    std::printf("TMD5:   %.1f MB/s\n", mb / best);
    if (toolRan) {
        std::printf("md5sum: %.1f MB/s\n", mb / bestTool);
        // Both read the same bytes, so the ratio of speeds is the inverse ratio of times: 0.8 s
        // for md5sum against 1.0 s for TMD5 gives 0.80.
        std::printf("ratio:  %.2f (goal >= 0.80)\n", bestTool / best);
    } else {
        std::printf("md5sum: not available\n");
    }
    if (temporary)
        std::remove(path.c_str());
    return 0;
}
