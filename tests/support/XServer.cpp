#include "tests/support/XServer.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <utility>

#include "tests/support/PrivatePulse.h"
#include "tests/support/ProgramRunner.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& Args, const fs::path& Out, bool ErrorsToo) {
    std::vector<char*> Argv;
    for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    posix_spawn_file_actions_addopen(&Files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Files, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (ErrorsToo) posix_spawn_file_actions_adddup2(&Files, 1, 2);
    else posix_spawn_file_actions_addopen(&Files, 2, "/dev/null", O_WRONLY, 0);
    pid_t Pid = -1;
    if (posix_spawn(&Pid, Args[0].c_str(), &Files, nullptr, Argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Files);
    return Pid;
}

void EndChild(pid_t Pid) {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    if (!WaitForExit(Pid, 5s)) KillAndReap(Pid);
}

namespace {

// The window manager has announced itself on the root window and finished setting up the
// screen (its work area comes last): a window mapped before that may be managed without
// being activated. Needs xprop.
bool Managed(const std::string& Probe, const std::string& Display) {
    const fs::path Out = fs::temp_directory_path() / ("orvik-xprop-" + std::to_string(getpid()));
    const pid_t Pid = Spawn({Probe, "-display", Display, "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}, Out);
    const bool Exited = WaitForExit(Pid, 5s).value_or(1) == 0;
    const std::string Text = Exited ? ReadFile(Out) : std::string();
    fs::remove(Out);
    return Text.find("window id") != std::string::npos && Text.find("_NET_WORKAREA(CARDINAL)") != std::string::npos;
}

// Xvfb picks a free display itself and writes its number to a pipe once it accepts
// connections: choosing the number here raced other test processes starting servers at the
// same moment, and a loser took the winner's display for its own.
std::string StartServer(const std::string& Exe, pid_t& Pid) {
    int Ends[2];
    if (::pipe(Ends) != 0) return {};
    ::fcntl(Ends[0], F_SETFD, FD_CLOEXEC);
    Pid = Spawn({Exe, "-displayfd", std::to_string(Ends[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                "/dev/null");
    ::close(Ends[1]);
    std::string Number;
    const auto Until = std::chrono::steady_clock::now() + 10s;
    while (Pid > 0 && std::chrono::steady_clock::now() < Until) {
        pollfd Wait{Ends[0], POLLIN, 0};
        if (::poll(&Wait, 1, 100) <= 0) continue;
        char Ch = 0;
        if (::read(Ends[0], &Ch, 1) != 1) break;  // the server ended without a display
        if (Ch == '\n') break;
        Number += Ch;
    }
    ::close(Ends[0]);
    if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos) {
        EndChild(std::exchange(Pid, -1));
        return {};
    }
    return ":" + Number;
}

}  // namespace

XServer::XServer(bool WithWindowManager) {
    // A busy machine can lose a start now and then: a few tries before giving up.
    for (int Attempt = 0; Attempt < 3; ++Attempt) {
        if (Start(WithWindowManager)) return;
        EndChild(std::exchange(ManagerPid, -1));
        EndChild(std::exchange(ServerPid, -1));
        Display.clear();
        WindowManager = false;
    }
}

bool XServer::Start(bool WithWindowManager) {
    const std::string Exe = FindOnPath("Xvfb");
    if (Exe.empty()) {
        Why = "Xvfb is not installed";
        return true;  // nothing to retry
    }
    Display = StartServer(Exe, ServerPid);
    if (Display.empty()) {
        Why = "Xvfb did not start";
        return false;
    }
    if (!WithWindowManager) return true;
    const std::string Manager = FindOnPath("openbox");
    if (Manager.empty()) {
        Why = "openbox is not installed";
        return true;
    }
    const fs::path Log = fs::temp_directory_path() / ("orvik-openbox-" + std::to_string(getpid()));
    ManagerPid = Spawn({"/usr/bin/env", "DISPLAY=" + Display, Manager, "--sm-disable"}, Log, true);
    const std::string Probe = FindOnPath("xprop");
    if (Probe.empty()) {  // nothing to ask: give it the time it usually needs
        std::this_thread::sleep_for(1s);
        WindowManager = IsRunning(ManagerPid);
    } else {
        for (int I = 0; I < 200 && IsRunning(ManagerPid) && !WindowManager; ++I) {
            std::this_thread::sleep_for(50ms);
            WindowManager = Managed(Probe, Display);
        }
    }
    if (!WindowManager) {
        Why = "openbox on " + Display + (IsRunning(ManagerPid) ? " did not get ready" : " ended") + ": " + ReadFile(Log);
    }
    fs::remove(Log);
    return WindowManager;
}

XServer::~XServer() {
    EndChild(ManagerPid);
    EndChild(ServerPid);
}

}  // namespace testsupport
