/*
 * Provides a locale that writes numbers with a decimal comma, without needing it installed on the
 * system. The first request builds it with localedef in a temporary folder; later requests in the
 * process reuse the result, good or bad. ScopedDecimalCommaLocale then points LOCPATH at that
 * folder, switches the locale and puts both back when destroyed. Both settings belong to the whole
 * process, so other threads see the change too.
 */
#include "tests/support/DecimalCommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "tests/support/PrivatePulse.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

namespace testsupport {

namespace {

using namespace std::chrono_literals;

struct Built {
    std::filesystem::path Folder;  // the LOCPATH folder, once built
    pid_t Owner = -1;              // the process that built it: a forked child leaves it alone
    std::string Why;               // why it could not be built
    bool Tried = false;
};

// Never destroyed: the folder goes in the exit handler, after every static object.
Built& TheLocale() {
    static auto* B = new Built;
    return *B;
}

// The owner check matters after a fork: a child inherits this handler and would otherwise delete
// the folder its parent still uses.
void RemoveAtExit() {
    std::error_code Ec;
    if (!TheLocale().Folder.empty() && TheLocale().Owner == ::getpid()) std::filesystem::remove_all(TheLocale().Folder, Ec);
}

void Build(Built& B) {
    const std::string Localedef = FindOnPath("localedef");
    if (Localedef.empty()) {
        B.Why = "localedef is not installed (the libc-bin package)";
        return;
    }
    namespace fs = std::filesystem;
    const fs::path Sources = "/usr/share/i18n";
    if (!fs::exists(Sources / "locales" / "de_DE") ||
        !(fs::exists(Sources / "charmaps" / "UTF-8") || fs::exists(Sources / "charmaps" / "UTF-8.gz"))) {
        B.Why = "the locale sources for de_DE and UTF-8 are missing from " + Sources.string() + " (the locales package)";
        return;
    }
    // mkdtemp replaces the six X's in place, so it needs a string it can write to.
    std::string Template = (std::filesystem::temp_directory_path() / "orvik-locale-XXXXXX").string();
    if (!::mkdtemp(Template.data())) {
        B.Why = "cannot make a folder for the locale under " + std::filesystem::temp_directory_path().string();
        return;
    }
    const std::filesystem::path Folder = Template;
    B.Folder = Folder;
    B.Owner = ::getpid();
    // Registered before localedef runs, so the folder of a failed build is removed as well.
    std::atexit(RemoveAtExit);
    const std::filesystem::path Out = Folder / "localedef.out";
    const pid_t Pid = Spawn({Localedef, "-i", "de_DE", "-f", "UTF-8", (Folder / DecimalCommaLocaleName).string()}, Out, true);
    const std::optional<int> Code = Pid > 0 ? WaitForExit(Pid, 120s) : std::nullopt;
    if (!Code) EndChild(Pid);
    const std::string Said = ReadFile(Out);
    std::error_code Ec;
    // The output has been read into Said; the folder should hold just the locale.
    std::filesystem::remove(Out, Ec);
    // Exit code 1 means warnings only; the locale is there.
    if (!Code || (*Code != 0 && *Code != 1) || !std::filesystem::exists(Folder / DecimalCommaLocaleName / "LC_NUMERIC")) {
        B.Why = "localedef could not build " + std::string(DecimalCommaLocaleName) + " (" +
                (Code ? "exit code " + std::to_string(*Code) : std::string("no answer")) + "): " + Said;
    }
}

}  // namespace

std::filesystem::path DecimalCommaLocaleFolder(std::string& Why) {
    Built& B = TheLocale();
    if (!B.Tried) {
        // Set before the build, so a failure is not tried again and each caller gets the same
        // reason.
        B.Tried = true;
        Build(B);
    }
    Why = B.Why;
    return B.Why.empty() ? B.Folder : std::filesystem::path();
}

ScopedDecimalCommaLocale::ScopedDecimalCommaLocale() {
    const std::filesystem::path Folder = DecimalCommaLocaleFolder(Reason);
    if (Folder.empty()) return;
    const char* Now = std::setlocale(LC_ALL, nullptr);
    // Copied, because later setlocale calls may overwrite the text behind the pointer.
    PreviousLocale = Now ? Now : "C";
    if (const char* P = std::getenv("LOCPATH")) {
        HadLocPath = true;
        PreviousLocPath = P;
    }
    ::setenv("LOCPATH", Folder.c_str(), 1);
    // LOCPATH must be set by now, since setlocale looks there for the locale. On refusal the
    // variable is put back at once and Set stays false, so the destructor has nothing to undo.
    if (std::setlocale(LC_ALL, DecimalCommaLocaleName) == nullptr) {
        Reason = std::string("setlocale refused ") + DecimalCommaLocaleName + " from " + Folder.string();
        if (HadLocPath) ::setenv("LOCPATH", PreviousLocPath.c_str(), 1);
        else ::unsetenv("LOCPATH");
        return;
    }
    Set = true;
}

ScopedDecimalCommaLocale::~ScopedDecimalCommaLocale() {
    if (!Set) return;
    std::setlocale(LC_ALL, PreviousLocale.c_str());
    if (HadLocPath) ::setenv("LOCPATH", PreviousLocPath.c_str(), 1);
    else ::unsetenv("LOCPATH");
}

}  // namespace testsupport
