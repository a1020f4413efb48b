#pragma once
// A locale that writes numbers with a decimal comma (de_DE.UTF-8), for tests that show numbers
// never depend on the user's locale. Few machines have it installed, so it is built from the
// system's locale sources (the "locales" package, a test dependency) with localedef into a
// private folder: once per test process, removed when the process ends. Programs and the C
// library find it through LOCPATH.
#include <filesystem>
#include <string>

namespace testsupport {

inline constexpr const char* DecimalCommaLocaleName = "de_DE.UTF-8";

// The folder to put in LOCPATH; empty when the locale cannot be built, with Why saying why
// (localedef missing, the sources missing, its own message).
std::filesystem::path DecimalCommaLocaleFolder(std::string& Why);

// The whole process (LC_ALL) in the decimal-comma locale while the object lives; the locale
// and LOCPATH are put back afterwards. Active() false (and Why set) when it could not be set.
class ScopedDecimalCommaLocale {
public:
    ScopedDecimalCommaLocale();
    ~ScopedDecimalCommaLocale();
    ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;
    bool Active() const { return Set; }
    const std::string& Why() const { return Reason; }

private:
    bool Set = false;
    std::string Reason;
    std::string PreviousLocale;
    bool HadLocPath = false;
    std::string PreviousLocPath;
};

}  // namespace testsupport
