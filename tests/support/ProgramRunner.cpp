/*
 * Runs the program in a sandbox and waits for it without hanging the test. The constructor
 * prepares the settings, the Add methods copy files beside them, and Start spawns the program with
 * an environment that points it to the sandbox's folders. The pid it returns belongs to the
 * caller, who has to reap it through WaitForExit or KillAndReap; IsRunning only looks.
 */
#include "tests/support/ProgramRunner.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

std::string EnvEntry(const std::string& Name, const std::string& Value) { return Name + "=" + Value; }

// Keeps the environment of the test but the variables the sandbox sets or removes.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& Own, const std::vector<std::string>& Removed) {
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) {
        const std::string Entry(*E);
        const std::string Name = Entry.substr(0, Entry.find('='));
        bool Replaced = std::find(Removed.begin(), Removed.end(), Name) != Removed.end();
        // The "=" is part of the comparison, so an inherited PATH is not taken as replaced by an
        // entry such as PATHS=x.
        for (const auto& O : Own)
            if (O.compare(0, Name.size() + 1, Name + "=") == 0) Replaced = true;
        if (!Replaced) Env.push_back(Entry);
    }
    Env.insert(Env.end(), Own.begin(), Own.end());
    return Env;
}

}  // namespace

// A crystal I/Q receiver model: it needs no serial port, so start-up asks nothing about one.
constexpr const char* CrystalModelSettings = "[frmMain]\r\nSDRModelNo=13\r\n";

ProgramSandbox::ProgramSandbox() {
    WriteFile(ConfigDir() / "OrvikSDR.ini", CrystalModelSettings);
    // A runtime folder must be private to its user, as the session's own is.
    std::filesystem::permissions(RuntimeDir(), std::filesystem::perms::owner_all);
}

void ProgramSandbox::AddDspLibrary() { AddFile(BuildProgramDir() / "libOrvik.so", "libOrvik.so"); }

void ProgramSandbox::AddBandPlan(const std::string& FileName) {
    AddFile(ShippedFile("HF_Bands.bpl"), FileName);
}

void ProgramSandbox::AddFile(const std::filesystem::path& From, const std::string& FileName) {
    std::filesystem::copy_file(From, ProgramDir() / FileName, std::filesystem::copy_options::overwrite_existing);
}

pid_t ProgramSandbox::Start(const std::vector<std::string>& Args) {
    const std::string Exe = (Executable.empty() ? ProgramExecutable() : Executable).string();
    std::vector<std::string> Own = {
        EnvEntry("ORVIKSDR_HOME", ProgramDir().string()),
        EnvEntry("ORVIKSDR_CONFIG_DIR", ConfigDir().string()),
        EnvEntry("XDG_RUNTIME_DIR", RuntimeDir().string()),
        EnvEntry("XDG_DATA_HOME", (Scratch.Path() / "data").string()),
        EnvEntry("QT_QPA_PLATFORM", "offscreen"),
        EnvEntry("ORVIKSDR_SIMULATE", "serial,parport,ftdi,tinyscr"),  // never a real port of this machine
        EnvEntry("ORVIKSDR_MSGBOX_LOG", MsgBoxLog().string()),
    };
    // Without scripted boxes, a value inherited from the test's own environment must not answer
    // them either, so it is removed rather than just not set.
    std::vector<std::string> Removed;
    if (ScriptedBoxes) Own.push_back(EnvEntry("ORVIKSDR_MSGBOX_ANSWERS", MsgBoxAnswers.empty() ? std::string("ok") : MsgBoxAnswers));
    else Removed.push_back("ORVIKSDR_MSGBOX_ANSWERS");
    for (const auto& E : ExtraEnv) {
        // An extra entry takes the place of a default of the same name: QT_QPA_PLATFORM=xcb drops
        // the offscreen one. Among extras of one name the last wins.
        std::erase_if(Own, [&](const std::string& O) { return O.substr(0, O.find('=') + 1) == E.substr(0, E.find('=') + 1); });
        Own.push_back(E);
    }
    std::vector<std::string> Env = ChildEnvironment(Own, Removed);
    // The pointers refer to the strings in Env, so Env must not change until the spawn is done.
    std::vector<char*> EnvP;
    for (auto& E : Env) EnvP.push_back(E.data());
    EnvP.push_back(nullptr);
    std::vector<std::string> ArgStore = {Exe};
    ArgStore.insert(ArgStore.end(), Args.begin(), Args.end());
    std::vector<char*> ArgP;
    for (auto& A : ArgStore) ArgP.push_back(A.data());
    ArgP.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    ::posix_spawn_file_actions_init(&Actions);
    const std::string Stderr = StderrLog().string();
    ::posix_spawn_file_actions_addopen(&Actions, 2, Stderr.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t Pid = -1;
    const int Spawned = ::posix_spawn(&Pid, Exe.c_str(), &Actions, nullptr, ArgP.data(), EnvP.data());
    ::posix_spawn_file_actions_destroy(&Actions);
    return Spawned == 0 ? Pid : -1;
}

// Gives the exit code, or 128 plus the signal number: a program ended by SIGKILL (9) gives 137.
// Nothing is returned when the time runs out, and the program is then still running and still to
// be reaped. -1 means that waitpid failed, as it does for a child already reaped.
std::optional<int> WaitForExit(pid_t Pid, std::chrono::milliseconds Timeout) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        int Status = 0;
        const pid_t R = ::waitpid(Pid, &Status, WNOHANG);
        if (R == Pid) {
            if (WIFEXITED(Status)) return WEXITSTATUS(Status);
            if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
            return -1;
        }
        if (R < 0) return -1;
        // Checked after waitpid, so a timeout of zero still looks once.
        if (std::chrono::steady_clock::now() >= Deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool IsRunning(pid_t Pid) {
    siginfo_t Info{};
    // WNOWAIT leaves an ended child unreaped, so WaitForExit can still fetch its status. With
    // WNOHANG the call also succeeds while the child runs, and si_pid then stays 0.
    if (::waitid(P_PID, static_cast<id_t>(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return Info.si_pid == 0;
}

void KillAndReap(pid_t Pid) {
    // Start returns -1 on failure, and kill with -1 would signal every process this user may
    // signal.
    if (Pid <= 0) return;
    ::kill(Pid, SIGKILL);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
}

std::filesystem::path ProgramExecutable() { return BuildProgramDir() / "OrvikSDR"; }

bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (Condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look, for a condition that came true during the final sleep or a timeout of zero.
    return Condition();
}

}  // namespace testsupport
