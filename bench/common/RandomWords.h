#pragma once
// Text of random lower-case words for the benchmarks, the same for a seed.
#include <random>
#include <string>

namespace bench {

inline std::string RandomWords(std::mt19937& rng, int length)
{
    std::uniform_int_distribution<int> wordLength(1, 9);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s;
    while (static_cast<int>(s.size()) < length) {
        const int n = wordLength(rng);
        for (int i = 0; i < n && static_cast<int>(s.size()) < length; ++i)
            s += static_cast<char>(letter(rng));
        if (static_cast<int>(s.size()) < length)
            s += ' ';
    }
    return s;
}

} // namespace bench
