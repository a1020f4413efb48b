/*
 * Starts a sound server as a child process and stops it again with the object. The constructor
 * writes the server's script and folders under Root, spawns it with an environment of its own and
 * returns once the socket accepts a connection, or with Ready false and the reason in Why. The
 * destructor ends and reaps the child, so the object must live as long as its clients need the
 * server.
 */
#pragma once
// A PulseAudio server of the test's own, for the tests of the real sound path.
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

// The pulseaudio executable on PATH, or empty.
inline std::string FindOnPath(const std::string& Name) {
    const char* Path = std::getenv("PATH");
    // A fallback for when PATH is not set at all.
    std::string Dirs = Path ? Path : "/usr/bin:/bin";
    size_t At = 0;
    // With "a:b" the entries end at 1 and 3, then At is 4 and the loop stops. The <= lets an empty
    // last entry be tried too.
    while (At <= Dirs.size()) {
        const size_t End = std::min(Dirs.find(':', At), Dirs.size());
        const fs::path Candidate = fs::path(Dirs.substr(At, End - At)) / Name;
        if (access(Candidate.c_str(), X_OK) == 0) return Candidate.string();
        At = End + 1;
    }
    return {};
}

// Connecting shows that a server is listening; a socket file alone can be left behind by one that
// has gone.
inline bool CanConnect(const fs::path& Socket) {
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) return false;
    sockaddr_un Addr{};
    Addr.sun_family = AF_UNIX;
    // The last byte stays zero from the initialisation, so the path is terminated.
    std::strncpy(Addr.sun_path, Socket.c_str(), sizeof Addr.sun_path - 1);
    const bool Ok = connect(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) == 0;
    close(Fd);
    return Ok;
}

// A PulseAudio server of its own: private runtime, state and home folders, a unix socket
// that anyone may use, and a null sink whose monitor is the default source. It runs as root
// too (with a warning), so CI and a developer's machine start it the same way.
class PrivatePulse {
public:
    // ExtraConfig: more lines for the server's start-up script (another sink, say).
    explicit PrivatePulse(const fs::path& Root, const std::string& ExtraConfig = "")
        : Runtime(Root / "run"), Home(Root / "home"), Socket(Runtime / "native"), Log(Root / "pulse.log") {
        fs::create_directories(Runtime);
        fs::create_directories(Home / ".config" / "pulse");
        // Replacing takes away whatever access the umask left to the group and others.
        fs::permissions(Runtime, fs::perms::owner_all, fs::perm_options::replace);
        // ExtraConfig comes last, so it can build on the null sink or choose other defaults.
        testsupport::WriteFile(Root / "server.pa",
                               "load-module module-native-protocol-unix auth-anonymous=1 socket=" + Socket.string() +
                                   "\n"
                                   "load-module module-null-sink sink_name=orvik_null rate=48000 channels=2\n"
                                   "set-default-sink orvik_null\n"
                                   "set-default-source orvik_null.monitor\n" + ExtraConfig);
        // Tells a client that reads this file not to start a server by itself.
        testsupport::WriteFile(Root / "client.conf", "autospawn = no\n");
        const std::string Exe = FindOnPath("pulseaudio");
        if (Exe.empty()) {
            Why = "pulseaudio is not installed";
            return;
        }

        // The caller's HOME, runtime folder and PULSE_ variables are dropped, so that settings of
        // the user's own session do not reach this server.
        std::vector<std::string> Env;
        for (char** E = environ; *E; ++E) {
            const std::string_view V(*E);
            if (V.starts_with("HOME=") || V.starts_with("XDG_RUNTIME_DIR=") || V.starts_with("PULSE_")) continue;
            Env.emplace_back(V);
        }
        Env.push_back("HOME=" + Home.string());
        Env.push_back("XDG_RUNTIME_DIR=" + Runtime.string());
        Env.push_back("PULSE_RUNTIME_PATH=" + Runtime.string());
        Env.push_back("PULSE_STATE_PATH=" + (Runtime / "state").string());
        // -n with -F runs only the script above. Without daemonizing, Pid stays that of the server
        // itself, which waitpid and kill depend on. The idle time of -1 keeps it up while no
        // client is connected.
        const std::vector<std::string> Args = {
            Exe, "-n", "-F", (Root / "server.pa").string(), "--daemonize=no", "--exit-idle-time=-1",
            "--disallow-exit", "--use-pid-file=no", "--log-target=stderr", "--disable-shm=yes"};
        // These point into the strings of Args and Env, which must not change before the spawn.
        std::vector<char*> Argv, Envp;
        for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
        Argv.push_back(nullptr);
        for (auto& E : Env) Envp.push_back(E.data());
        Envp.push_back(nullptr);

        posix_spawn_file_actions_t Files;
        posix_spawn_file_actions_init(&Files);
        posix_spawn_file_actions_addopen(&Files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Files, 1, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Comes after the open of 1, so that both outputs share the log.
        posix_spawn_file_actions_adddup2(&Files, 1, 2);
        const int Rc = posix_spawn(&Pid, Exe.c_str(), &Files, nullptr, Argv.data(), Envp.data());
        posix_spawn_file_actions_destroy(&Files);
        if (Rc != 0) {
            // posix_spawn returns the error instead of setting errno, and Pid may hold anything
            // after a failure.
            Pid = -1;
            Why = std::string("pulseaudio did not run: ") + std::strerror(Rc);
            return;
        }
        // Ready once its socket answers; it may also give up (no permission, bad module).
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < End) {
            if (CanConnect(Socket)) {
                Ready = true;
                return;
            }
            int Status = 0;
            if (waitpid(Pid, &Status, WNOHANG) == Pid) {
                // Already reaped: the destructor must not signal a number the system may have
                // given to another process.
                Pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Reached on an early exit or after 10 s. In the second case Pid is kept, and the
        // destructor ends the server.
        Why = "pulseaudio did not start:\n" + testsupport::ReadFile(Log);
    }

    ~PrivatePulse() {
        if (Pid <= 0) return;
        kill(Pid, SIGTERM);
        // 100 waits of 20 ms give the server about 2 s to act on SIGTERM. After SIGKILL the wait
        // blocks until the child is reaped.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(Pid, nullptr, WNOHANG) == Pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }

    bool Ready = false;
    std::string Why;
    // Members are initialised in the order declared here, and Socket is built from Runtime, so
    // Runtime must stay ahead of it.
    const fs::path Runtime, Home, Socket, Log;

private:
    pid_t Pid = -1;
};


}  // namespace testsupport
