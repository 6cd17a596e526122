#pragma once
// The desktops whose locales change how the C library reads words and
// numbers: Turkish, where the upper case of "i" is not "I", and German,
// where the decimal sign is ','. A test sets the process's locale as the
// programs take it from LANG at their start (Qt calls setlocale(LC_ALL,
// "")), and puts the one before back at its end.
#include <clocale>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tometest {

struct TDesktopLocale {
    const char* name;   // as a test's name shows it
    const char* locale; // as LANG holds it
};

inline void PrintTo(const TDesktopLocale& l, std::ostream* out) { *out << l.name; }

inline const std::vector<TDesktopLocale>& desktopLocales()
{
    static const std::vector<TDesktopLocale> all = {
        {"C", "C.UTF-8"}, {"Turkish", "tr_TR.UTF-8"}, {"German", "de_DE.UTF-8"}};
    return all;
}

class ScopedLocale {
public:
    explicit ScopedLocale(const char* locale)
    {
        if (const char* before = std::setlocale(LC_ALL, nullptr))
            m_before = before;
        m_set = std::setlocale(LC_ALL, locale) != nullptr;
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale()
    {
        if (m_before)
            std::setlocale(LC_ALL, m_before->c_str());
    }
    // False when the system has no such locale (locale-gen makes it).
    bool set() const { return m_set; }

private:
    std::optional<std::string> m_before;
    bool m_set = false;
};

inline bool localeInstalled(const char* locale) { return ScopedLocale(locale).set(); }

} // namespace tometest

// Skips the test with a message when the locale is not installed; else
// sets it for the rest of the scope.
#define TOME_USE_DESKTOP_LOCALE(loc)                                                                                   \
    ::tometest::ScopedLocale desktopLocaleScope_(loc);                                                                 \
    if (!desktopLocaleScope_.set())                                                                                    \
    GTEST_SKIP() << "the locale " << (loc) << " is not installed (add it to /etc/locale.gen and run locale-gen)"
