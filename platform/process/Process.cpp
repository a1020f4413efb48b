#include "platform/process/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace plat {

namespace {

std::mutex ProcRootLock;
fs::path ProcRoot = "/proc";

fs::path CurrentProcRoot() {
    std::lock_guard Guard(ProcRootLock);
    return ProcRoot;
}

std::mutex ChildrenLock;
std::vector<pid_t> Children;  // started by StartProcess, not yet reaped; oldest first

bool ReadSmallFile(const fs::path& File, std::string& Text) {
    std::ifstream In(File, std::ios::binary);
    if (!In) return false;
    Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return true;
}

// Both separators: a Windows program run through a compatibility layer shows a
// backslash path in argv[0].
std::string BaseName(std::string_view Path) {
    const size_t Slash = Path.find_last_of("/\\");
    return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

bool ParsePid(const char* Name, int32_t& Pid) {
    if (!Name[0]) return false;
    int64_t Value = 0;
    for (const char* P = Name; *P; ++P) {
        if (*P < '0' || *P > '9') return false;
        Value = Value * 10 + (*P - '0');
        if (Value > INT32_MAX) return false;
    }
    Pid = static_cast<int32_t>(Value);
    return Pid > 0;
}

// The state letter follows the last ')' of /proc/<pid>/stat (the name itself may hold ')').
bool IsZombieOrGone(const fs::path& ProcessDir) {
    std::string Stat;
    if (!ReadSmallFile(ProcessDir / "stat", Stat)) return true;
    const size_t Close = Stat.rfind(')');
    if (Close == std::string::npos || Close + 2 >= Stat.size()) return false;
    const char State = Stat[Close + 2];
    return State == 'Z' || State == 'X' || State == 'x';
}

// Caller holds ChildrenLock. Returns false (and forgets the child) once it has ended.
bool CheckChildLocked(pid_t Pid) {
    auto It = std::find(Children.begin(), Children.end(), Pid);
    if (It == Children.end()) return false;
    int Status = 0;
    pid_t Result;
    do {
        Result = ::waitpid(Pid, &Status, WNOHANG);
    } while (Result < 0 && errno == EINTR);
    if (Result == 0) return true;
    // Ended and reaped now, or reaped by someone else (ECHILD): either way no longer ours.
    Children.erase(It);
    return false;
}

char ToLowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

std::string_view WithoutExe(std::string_view Name) {
    if (Name.size() >= 4) {
        std::string_view Tail = Name.substr(Name.size() - 4);
        if (Tail[0] == '.' && ToLowerAscii(Tail[1]) == 'e' && ToLowerAscii(Tail[2]) == 'x' &&
            ToLowerAscii(Tail[3]) == 'e')
            return Name.substr(0, Name.size() - 4);
    }
    return Name;
}

}  // namespace

bool TakeProcessSnapshot(std::vector<ProcessEntry>& Entries) {
    Entries.clear();
    const fs::path Root = CurrentProcRoot();
    DIR* Dir = ::opendir(Root.c_str());
    if (!Dir) return false;
    while (const dirent* Item = ::readdir(Dir)) {
        int32_t Pid = 0;
        if (!ParsePid(Item->d_name, Pid)) continue;
        const fs::path ProcessDir = Root / Item->d_name;
        if (IsZombieOrGone(ProcessDir)) continue;

        ProcessEntry Entry;
        Entry.Pid = Pid;
        if (ReadSmallFile(ProcessDir / "comm", Entry.Comm) && !Entry.Comm.empty() &&
            Entry.Comm.back() == '\n')
            Entry.Comm.pop_back();

        std::error_code Ec;
        std::string Exe = fs::read_symlink(ProcessDir / "exe", Ec).string();
        constexpr std::string_view Deleted = " (deleted)";  // the file was replaced while running
        if (Exe.size() > Deleted.size() && Exe.ends_with(Deleted)) Exe.resize(Exe.size() - Deleted.size());
        if (!Ec) Entry.ExeName = BaseName(Exe);

        std::string CmdLine;
        if (ReadSmallFile(ProcessDir / "cmdline", CmdLine))
            Entry.Argv0Name = BaseName(std::string_view(CmdLine.c_str()));  // up to the first NUL
        Entries.push_back(std::move(Entry));
    }
    ::closedir(Dir);
    return true;
}

bool SameExecutableName(std::string_view A, std::string_view B) {
    A = WithoutExe(A);
    B = WithoutExe(B);
    if (A.empty() || A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (ToLowerAscii(A[I]) != ToLowerAscii(B[I])) return false;
    return true;
}

bool EntryHasName(const ProcessEntry& Entry, std::string_view ExeName) {
    return SameExecutableName(Entry.Comm, ExeName) || SameExecutableName(Entry.ExeName, ExeName) ||
           SameExecutableName(Entry.Argv0Name, ExeName);
}

int IsProcessRunning(std::string_view ExeName) {
    ReapChildren();  // an ended child of ours is no longer running
    std::vector<ProcessEntry> Entries;
    if (!TakeProcessSnapshot(Entries)) return -1;
    for (const ProcessEntry& Entry : Entries)
        if (EntryHasName(Entry, ExeName)) return 1;
    return 0;
}

void SetProcRoot(const fs::path& Root) {
    std::lock_guard Guard(ProcRootLock);
    ProcRoot = Root.empty() ? fs::path("/proc") : Root;
}

namespace {

// Why Path cannot be run, from what the spawn gave (Error) and what the file is.
std::string NotStartedBecause(const std::string& Path, int Error) {
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(St.st_mode)) return "is a folder, not a program";
    if (!S_ISREG(St.st_mode)) return "is not a regular file";
    if (::access(Path.c_str(), X_OK) != 0) return "is not executable (no execute permission)";
    if (Error == ENOEXEC) return "is not a program this system can run";
    return std::strerror(Error);
}

}  // namespace

int32_t StartProcess(const std::string& Path, const std::vector<std::string>& Args, std::string* Why) {
    if (Path.empty()) {
        if (Why) *Why = "no program named";
        return -1;
    }
    std::vector<char*> Argv;
    Argv.reserve(Args.size() + 2);
    Argv.push_back(const_cast<char*>(Path.c_str()));
    for (const std::string& Arg : Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);

    // The child starts with default signal handling and nothing blocked, whatever this
    // program has set up for itself.
    posix_spawnattr_t Attr;
    if (::posix_spawnattr_init(&Attr) != 0) return -1;
    sigset_t Empty, All;
    sigemptyset(&Empty);
    sigfillset(&All);
    ::posix_spawnattr_setsigmask(&Attr, &Empty);
    ::posix_spawnattr_setsigdefault(&Attr, &All);
    ::posix_spawnattr_setpgroup(&Attr, 0);
    ::posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::lock_guard Guard(ChildrenLock);
    pid_t Pid = -1;
    const int Error = ::posix_spawn(&Pid, Path.c_str(), nullptr, &Attr, Argv.data(), environ);
    ::posix_spawnattr_destroy(&Attr);
    if (Error != 0 || Pid <= 0) {
        if (Why) *Why = NotStartedBecause(Path, Error);
        return -1;
    }
    Children.push_back(Pid);
    return static_cast<int32_t>(Pid);
}

bool IsLiveChild(int32_t Pid) {
    if (Pid <= 0) return false;
    std::lock_guard Guard(ChildrenLock);
    return CheckChildLocked(static_cast<pid_t>(Pid));
}

std::vector<int32_t> LiveChildren() {
    std::lock_guard Guard(ChildrenLock);
    std::vector<int32_t> Live;
    const std::vector<pid_t> Known = Children;
    for (pid_t Pid : Known)
        if (CheckChildLocked(Pid)) Live.push_back(static_cast<int32_t>(Pid));
    return Live;
}

bool RequestCloseChild(int32_t Pid) {
    if (Pid <= 0) return false;
    std::lock_guard Guard(ChildrenLock);
    // Only we reap our children, so a child alive at this check keeps its id (at worst as a
    // zombie) until we collect it: the signal cannot reach a stranger.
    if (!CheckChildLocked(static_cast<pid_t>(Pid))) return false;
    return ::kill(static_cast<pid_t>(Pid), SIGTERM) == 0;
}

void ReapChildren() { (void)LiveChildren(); }

}  // namespace plat
