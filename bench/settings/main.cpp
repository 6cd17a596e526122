// Times ReadOption and WriteOption on a fresh settings store and prints the
// median of each, in microseconds.
#include "foundation/u3Utils_settings.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Sorts the caller's vector in place, so the order of the calls is lost. The vector must not be
// empty. For an even count it takes the upper of the two middle values: index 5000 of 10,000.
double medianMicros(std::vector<double>& v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before the first option is written; the folder is deleted when main ends.
    setenv("TOME_CONFIG_DIR", dir.path().toUtf8().constData(), 1);
    constexpr int kCalls = 10000;
    using clock = std::chrono::steady_clock;

    std::vector<double> writes;
    writes.reserve(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        // The calls go round 100 names, so each is written 100 times: call 257 writes opt57.
        const std::string name = "opt" + std::to_string(i % 100);
        const auto t0 = clock::now();
        WriteOption(name, std::to_string(i));
        writes.push_back(std::chrono::duration<double, std::micro>(clock::now() - t0).count());
    }
    std::vector<double> reads;
    reads.reserve(kCalls);
    // Adds up the lengths read. Each name last received a four-digit value (opt57 holds 9957), so
    // full reads add up to 40,000; a sum of zero means nothing came back, and main returns 1.
    size_t check = 0;
    for (int i = 0; i < kCalls; ++i) {
        const std::string name = "opt" + std::to_string(i % 100);
        const auto t0 = clock::now();
        check += ReadOption(name).size();
        reads.push_back(std::chrono::duration<double, std::micro>(clock::now() - t0).count());
    }
    std::printf("ReadOption median: %.1f us (goal < 50 us)\n", medianMicros(reads));
    std::printf("WriteOption median: %.1f us (goal < 2000 us)\n", medianMicros(writes));
    return check == 0 ? 1 : 0;
}
