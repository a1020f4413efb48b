#include "tests/support/SealedHome.h"

#include "tests/support/Leftovers.h"
#include "tests/support/ProcessGuard.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Never destroyed: the exit handler below runs after the static objects are gone.
struct Sandbox {
    std::string Path;
    std::optional<std::set<std::string>> AtEnd;  // the home's files when the tests ended
    std::string JackDb;  // made during this process's run (not there at its start)
};

// The JACK library makes its metadata database here when PortAudio probes for a JACK server,
// server or not, and leaves it behind.
fs::path JackDbFolder() { return fs::path("/dev/shm") / ("jack_db-" + std::to_string(::getuid())); }

Sandbox& TheSandbox() {
    static auto* S = new Sandbox;
    return *S;
}

// Every file and folder of the home, with size and modification time.
std::set<std::string> Listing(const fs::path& Root) {
    std::set<std::string> Out;
    std::error_code Ec;
    for (fs::recursive_directory_iterator It(Root, fs::directory_options::skip_permission_denied, Ec), End;
         !Ec && It != End; It.increment(Ec)) {
        struct stat St {};
        if (::lstat(It->path().c_str(), &St) != 0) continue;
        Out.insert(It->path().string() + " " + std::to_string(St.st_size) + " " + std::to_string(St.st_mtim.tv_sec) +
                   "." + std::to_string(St.st_mtim.tv_nsec));
    }
    return Out;
}

void AtExit() {
    Sandbox& S = TheSandbox();
    if (S.Path.empty()) return;
    bool WrittenLate = false;
    if (S.AtEnd) {
        for (const std::string& Entry : Listing(S.Path)) {
            if (S.AtEnd->contains(Entry)) continue;
            std::fprintf(stderr, "Written after the tests ended (a static object's destructor?): %s\n", Entry.c_str());
            WrittenLate = true;
        }
    }
    std::error_code Ec;
    fs::remove_all(S.Path, Ec);
    if (!S.JackDb.empty()) fs::remove_all(S.JackDb, Ec);
    if (WrittenLate) ::_exit(1);
}

}  // namespace

void SealTestHome() {
    Sandbox& S = TheSandbox();
    if (!S.Path.empty()) return;
    std::error_code Ec;
    const fs::path Root = fs::path(ORVIK_TEST_HOMES_DIR);
    fs::create_directories(Root, Ec);
    std::string Template = (Root / "home-XXXXXX").string();
    if (!::mkdtemp(Template.data())) {
        std::fprintf(stderr, "cannot make a test home under %s\n", Root.c_str());
        std::abort();  // no test may run against the real home
    }
    S.Path = Template;
    if (!fs::exists(JackDbFolder(), Ec)) S.JackDb = JackDbFolder().string();
    const fs::path Home(Template);
    const struct {
        const char* Name;
        const char* Sub;
    } Folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& F : Folders) {
        const fs::path P = *F.Sub ? Home / F.Sub : Home;
        fs::create_directories(P, Ec);
        ::setenv(F.Name, P.c_str(), 1);
    }
    ::chmod((Home / "runtime").c_str(), 0700);  // private, as a session's is
    // As CTest runs them: never a real port of the machine the tests run on.
    ::setenv("ORVIKSDR_SIMULATE", "serial,parport,ftdi,tinyscr,usbxpress", 0);
    // The sound layer sets this once for the process; set here, no test appears to change it.
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    // An override from the caller's environment would lead outside the sandbox.
    ::unsetenv("ORVIKSDR_CONFIG_DIR");
    // Registered before any function-local static object is made: it runs after all of their
    // destructors.
    std::atexit(AtExit);
    InstallProcessGuard();
    EndLeftoversWithTheProcess();
    InstallTestDeadline();
}

int TestsEnded(int Result) {
    Sandbox& S = TheSandbox();
    if (!S.Path.empty()) S.AtEnd = Listing(S.Path);
    return ProcessGuardClean() ? Result : 1;
}

}  // namespace testsupport
