/*
 * Finds the program folder and picks the folder for the program's data. The program folder itself
 * is used if it is writable; otherwise a per-user folder is created and filled with the shipped
 * data files. When no such folder can be had, the answer falls back to the program folder, so
 * callers may get one they cannot write to.
 */
#include "platform/process/AppPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

namespace {

// An unset variable and an empty one both give an empty string, so callers treat them alike.
std::string EnvText(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? std::string(Value) : std::string();
}

// Creating a file in a folder takes write and search permission together. AT_EACCESS tests the
// effective user, the one file operations use, not the real one.
bool WritableByUs(const fs::path& Folder) {
    return ::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

fs::path HomeDir() {
    std::string Home = EnvText("HOME");
    if (!Home.empty()) return Home;
    if (const passwd* Pw = ::getpwuid(::geteuid()); Pw && Pw->pw_dir) return Pw->pw_dir;
    return {};
}

// XDG_DATA_HOME counts only when absolute; relative values are to be ignored.
fs::path UserDataHome() {
    fs::path Xdg = EnvText("XDG_DATA_HOME");
    if (Xdg.is_absolute()) return Xdg;
    fs::path Home = HomeDir();
    if (Home.empty()) return {};
    return Home / ".local" / "share";
}

bool IsShippedDataFile(const fs::path& File) {
    std::string Ext = File.extension().string();
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Ext == ".bpl" || Ext == ".thm" || Ext == ".cal" || Ext == ".ini";
}

// Copies the shipped files that the data folder lacks; the user's own copies are kept.
void SeedDataDir(const fs::path& From, const fs::path& To) {
    std::error_code Ec;
    for (fs::directory_iterator It(From, Ec), End; !Ec && It != End; It.increment(Ec)) {
        std::error_code EntryEc;
        if (!It->is_regular_file(EntryEc) || !IsShippedDataFile(It->path())) continue;
        const fs::path Target = To / It->path().filename();
        // symlink_status does not follow links, so even a dangling link placed by the user counts
        // as present and is left alone.
        if (fs::exists(fs::symlink_status(Target, EntryEc))) continue;
        fs::copy_file(It->path(), Target, fs::copy_options::skip_existing, EntryEc);
    }
}

}  // namespace

fs::path ExecutablePath() {
    std::error_code Ec;
    fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
    return Ec ? fs::path() : Exe;
}

fs::path ProgramDir() {
    std::string Home = EnvText("ORVIKSDR_HOME");
    if (!Home.empty()) return Home;
    return ExecutablePath().parent_path();
}

fs::path DataDir() {
    const fs::path Program = ProgramDir();
    if (WritableByUs(Program)) return Program;

    const fs::path DataHome = UserDataHome();
    if (DataHome.empty()) return Program;
    const fs::path Data = DataHome / "OrvikSDR";
    std::error_code Ec;
    fs::create_directories(Data, Ec);
    if (!fs::is_directory(Data, Ec)) return Program;  // read the shipped files where they are

    // Seeded once per run: the trace log asks for this folder on every line.
    static std::mutex SeededLock;
    static std::set<std::pair<fs::path, fs::path>> Seeded;
    // Held during the copying too, so a second thread cannot get the folder back while it is half
    // seeded. The set is keyed by both folders: a changed environment seeds the new pair.
    std::lock_guard Guard(SeededLock);
    if (Seeded.emplace(Program, Data).second) SeedDataDir(Program, Data);
    return Data;
}

std::string ExecutableName() { return ExecutablePath().stem().string(); }

}  // namespace plat
