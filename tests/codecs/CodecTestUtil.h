/*
 * Turns hex into bytes and back and makes repeatable test input. The generators draw only on a
 * std::mt19937 seeded by the caller, whose sequence the C++ standard fixes, so a failing size and
 * seed can be run again.
 */
#pragma once
#include <cstdint>
#include <random>
#include <string>

namespace codectest {

inline std::string FromHex(const std::string& hex)
{
    std::string out;
    // A last odd digit is dropped, and std::stoi throws when a pair does not start with a hex
    // digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte such as 0x9A gives indexes 9 and 10 ("9A") instead of a negative
    // one.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(rng() & 0xFF);
    return s;
}

// Text with the repetitions of a book: words, punctuation, paragraphs,
// now and then a run of blanks or a stretch of random bytes.
inline std::string BookText(size_t n, uint32_t seed)
{
    static const char* words[] = {
        "el", "la", "de", "que", "y", "en", "los", "se", "del", "las", "un", "por", "con", "no",
        "una", "su", "para", "es", "al", "lo", "como", "pero", "sus", "le", "ya", "o", "libro",
        "capítulo", "página", "historia", "tiempo", "mundo", "casa", "noche", "camino", "ciudad",
        "palabras", "silencio", "memoria", "ventana", "entonces", "siempre", "nunca", "después"};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 64);
    while (s.size() < n) {
        const unsigned r = rng() % 1000;
        if (r < 3) {
            s.append(16 + rng() % 40, ' ');
        } else if (r < 5) {
            for (int k = 0; k < 20; ++k)
                s.push_back(char(rng() & 0xFF));
        } else {
            s += words[rng() % (sizeof words / sizeof *words)];
            const unsigned p = rng() % 20;
            s += p == 0 ? ". " : p == 1 ? ", " : p == 2 ? ".\r\n" : " ";
        }
    }
    // The last piece usually overshoots n; the cut may split a two-byte letter.
    s.resize(n);
    return s;
}

} // namespace codectest
