// Times ReplaceAll on texts of growing size, for replacements that make the
// text shorter (each one may make the next occurrence) and longer, and
// prints the time per megabyte of text: it should stay about the same as
// the text grows.
//   bench_replaceall [largest size in MB]
#include "foundation/u3Utils_text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Case {
    const char* name;
    const char* head;
    const char* unit; // repeated to the size asked
    const char* tail;
    const char* pattern;
    const char* replacement;
};

double timeOne(const Case& c, size_t size, size_t& outSize)
{
    std::string text = c.head;
    const std::string unit = c.unit;
    while (text.size() < size)
        text += unit;
    text += c.tail;
    const auto start = std::chrono::steady_clock::now();
    ReplaceAll(text, c.pattern, c.replacement);
    const auto end = std::chrono::steady_clock::now();
    outSize = text.size();
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const long largest = argc > 1 ? std::atol(argv[1]) : 16;
    const Case cases[] = {
        {"aa -> a (halves every run)", "", "a", "", "aa", "a"},
        {"a(bc)...d, bcd -> d (each makes the next)", "a", "bc", "d", "bcd", "d"},
        {"a...ab, ab -> bbaa (grows)", "", "a", "b", "ab", "bbaa"},
        {"a -> xyz (grows everywhere)", "", "a", "", "a", "xyz"},
    };
    std::printf("%-42s %8s %12s %10s\n", "case", "MB in", "bytes out", "s per MB");
    for (const Case& c : cases) {
        for (long mb = 1; mb <= largest; mb *= 2) {
            size_t out = 0;
            const double s = timeOne(c, static_cast<size_t>(mb) << 20, out);
            std::printf("%-42s %8ld %12zu %10.4f\n", c.name, mb, out, s / static_cast<double>(mb));
        }
    }
    return 0;
}
