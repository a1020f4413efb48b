#pragma once
// A real rigctld (Hamlib's dummy rig) on a free loopback port, for tests and benchmarks that
// tune a rig through the network rig; ended with the object. The object owns its child: a port
// is used only while that child is alive and is the only process listening on it (rigctld may
// share its port with another through SO_REUSEPORT), never a rigctld of another test that
// happens to answer there. Header only: benchmarks use it without the
// test support library.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

class Rigctld {
public:
    static constexpr const char* Program = "/usr/bin/rigctld";

    // Starts on a free port; Port() is 0 and Why() says why when it did not start.
    Rigctld() {
        if (!Installed()) {
            Reason = "rigctld is not installed (Debian package libhamlib-utils)";
            return;
        }
        for (int Attempt = 0; Attempt < 5 && PortNo == 0; ++Attempt) {
            const int P = FreePort();
            if (P == 0) {
                Reason = "no free loopback port";
                continue;
            }
            Launch(P);  // a port lost to someone else between the probe and the bind: another one
        }
    }
    // Starts on that port only.
    explicit Rigctld(int Port) {
        if (!Installed()) Reason = "rigctld is not installed (Debian package libhamlib-utils)";
        else Launch(Port);
    }
    ~Rigctld() {
        Stop();
        if (Errors >= 0) ::close(Errors);
    }
    Rigctld(const Rigctld&) = delete;
    Rigctld& operator=(const Rigctld&) = delete;

    // Without rigctld a test skips; with it, a rigctld that does not start is a failure.
    static bool Installed() { return ::access(Program, X_OK) == 0; }

    // The port while this object's rigctld listens on it; 0 otherwise.
    int Port() const { return PortNo; }
    // Why the last start failed, in words.
    const std::string& Why() const { return Reason; }
    pid_t Pid() const { return Child; }

    // The rig's frequency in hertz as rigctld reports it; nothing when it did not answer a
    // whole number.
    std::optional<int64_t> Frequency(std::chrono::milliseconds Limit = std::chrono::seconds(2)) const {
        const auto Answer = Ask(PortNo, "f\n", Limit);
        if (!Answer || Answer->empty() || Answer->find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoll(*Answer);
    }

    // Ends it (SIGTERM, SIGKILL when it has not gone within five seconds). The port is kept
    // for Start.
    void Stop() {
        if (Child <= 0) return;
        ::kill(Child, SIGTERM);
        ::kill(Child, SIGCONT);  // a paused one could not act on SIGTERM
        if (!Reaped(std::chrono::seconds(5))) {
            ::kill(Child, SIGKILL);
            Reaped(std::chrono::seconds(5));
        }
        Child = -1;
        PortNo = 0;
    }
    // Starts it again on the port it had; false (and Why) when it did not.
    bool Start() {
        if (Child > 0 || LastPort == 0) return Child > 0;
        return Launch(LastPort);
    }
    // Freezes it: connections are taken by the kernel and never answered. Resume undoes it.
    bool Pause() const { return Child > 0 && ::kill(Child, SIGSTOP) == 0; }
    bool Resume() const { return Child > 0 && ::kill(Child, SIGCONT) == 0; }

    // One command over a fresh connection: the first line of the answer, whole, or nothing.
    // rigctld now and then resets a connection made right after another one, so a connection
    // reset or closed before the line ended is tried again on a new one a few times; a peer
    // that says nothing within Limit gives nothing.
    static std::optional<std::string> Ask(int Port, const std::string& Command,
                                          std::chrono::milliseconds Limit = std::chrono::seconds(2)) {
        for (int Try = 0; Try < 5; ++Try) {
            bool Reset = false;
            auto Answer = AskOnce(Port, Command, Limit, Reset);
            if (Answer || !Reset) return Answer;
        }
        return std::nullopt;
    }

    // A loopback port nothing uses at the moment; 0 when none is found. Drawn below the
    // kernel's range for outgoing connections and by chance: a port handed out by the kernel
    // and freed by a test that means to listen on it again went to the next asker.
    static int FreePort() {
        static std::mt19937 Draw{std::random_device{}()};
        std::uniform_int_distribution<int> Range(20000, 32000);
        for (int Attempt = 0; Attempt < 50; ++Attempt) {
            const int P = Range(Draw);
            const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in A = Address(P);
            const bool Free = ::bind(S, reinterpret_cast<const sockaddr*>(&A), sizeof A) == 0;
            ::close(S);
            if (Free) return P;
        }
        return 0;
    }

    // True when Pid holds a socket listening on Port (from /proc/net/tcp{,6} and the process's
    // descriptors).
    static bool Listens(pid_t Pid, int Port) {
        const std::vector<std::string> Inodes = ListeningInodes(Port);
        for (const std::string& Inode : Inodes)
            if (Holds(Pid, Inode)) return true;
        return false;
    }
    // True when Pid holds every socket listening on Port, on any address: a listener that
    // shares the port (SO_REUSEPORT) would take some of the connections meant for it.
    static bool ListensAlone(pid_t Pid, int Port) {
        const std::vector<std::string> Inodes = ListeningInodes(Port);
        if (Inodes.empty()) return false;
        for (const std::string& Inode : Inodes)
            if (!Holds(Pid, Inode)) return false;
        return true;
    }

private:
    static sockaddr_in Address(int Port) {
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        A.sin_port = htons(static_cast<uint16_t>(Port));
        return A;
    }

    static std::optional<std::string> AskOnce(int Port, const std::string& Command, std::chrono::milliseconds Limit,
                                              bool& Reset) {
        const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (S < 0) return std::nullopt;
        timeval Wait{};
        Wait.tv_sec = static_cast<time_t>(Limit.count() / 1000);
        Wait.tv_usec = static_cast<suseconds_t>(Limit.count() % 1000 * 1000);
        ::setsockopt(S, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof Wait);
        ::setsockopt(S, SOL_SOCKET, SO_SNDTIMEO, &Wait, sizeof Wait);
        const sockaddr_in A = Address(Port);
        std::optional<std::string> Answer;
        if (::connect(S, reinterpret_cast<const sockaddr*>(&A), sizeof A) != 0) {
            Reset = errno == ECONNRESET;
        } else if (::send(S, Command.data(), Command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Command.size())) {
            Reset = errno == ECONNRESET || errno == EPIPE;
        } else {
            std::string Text;
            for (;;) {
                char C = 0;
                const ssize_t N = ::recv(S, &C, 1, 0);
                if (N == 1) {
                    if (C == '\n') {
                        Answer = std::move(Text);
                        break;
                    }
                    Text += C;
                } else if (N == 0) {  // closed before the line ended
                    Reset = true;
                    break;
                } else if (errno != EINTR) {
                    Reset = errno == ECONNRESET;  // otherwise the time-out
                    break;
                }
            }
        }
        ::close(S);
        return Answer;
    }

    // True when Pid has the socket Inode among its descriptors.
    static bool Holds(pid_t Pid, const std::string& Inode) {
        const std::string Want = "socket:[" + Inode + "]";
        const std::string Fds = "/proc/" + std::to_string(Pid) + "/fd";
        DIR* Dir = ::opendir(Fds.c_str());
        if (Dir == nullptr) return false;
        bool Found = false;
        while (const dirent* E = ::readdir(Dir)) {
            char Target[128] = {};
            const std::string Link = Fds + "/" + E->d_name;
            const ssize_t N = ::readlink(Link.c_str(), Target, sizeof Target - 1);
            if (N > 0 && Want == std::string(Target, static_cast<size_t>(N))) {
                Found = true;
                break;
            }
        }
        ::closedir(Dir);
        return Found;
    }

    // The inodes of the sockets listening on Port, on any IPv4 or IPv6 address.
    static std::vector<std::string> ListeningInodes(int Port) {
        char Suffix[8];
        std::snprintf(Suffix, sizeof Suffix, ":%04X", Port);
        std::vector<std::string> Inodes;
        for (const char* Path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            std::ifstream Table(Path);
            std::string Line;
            std::getline(Table, Line);  // heading
            while (std::getline(Table, Line)) {
                std::istringstream Fields(Line);
                std::string Slot, LocalAddress, Remote, State, Queues, Timer, Retransmits, Uid, Timeout, Inode;
                Fields >> Slot >> LocalAddress >> Remote >> State >> Queues >> Timer >> Retransmits >> Uid >> Timeout >> Inode;
                const bool OnPort = LocalAddress.size() > 5 && LocalAddress.compare(LocalAddress.size() - 5, 5, Suffix) == 0;
                if (OnPort && State == "0A") Inodes.push_back(Inode);  // 0A: listening
            }
        }
        return Inodes;
    }

    // True once the child has ended and been reaped.
    bool Reaped(std::chrono::milliseconds Limit) {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        for (;;) {
            int Status = 0;
            const pid_t R = ::waitpid(Child, &Status, WNOHANG);
            if (R == Child || (R < 0 && errno == ECHILD)) return true;
            if (std::chrono::steady_clock::now() >= Deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // What the child wrote to its error output.
    std::string ErrorOutput() const {
        std::string Text;
        char Buffer[512];
        for (off_t At = 0;;) {
            const ssize_t N = ::pread(Errors, Buffer, sizeof Buffer, At);
            if (N <= 0) break;
            Text.append(Buffer, static_cast<size_t>(N));
            At += N;
        }
        while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
        return Text;
    }

    // Starts rigctld on P and waits until it answers there as the listener; false (and Why)
    // when it ended, did not answer or someone else answers on P.
    bool Launch(int P) {
        LastPort = P;
        if (Errors >= 0) ::close(Errors);
        Errors = ::memfd_create("rigctld-errors", MFD_CLOEXEC);
        std::vector<std::string> Args = {Program, "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(P)};
        std::vector<char*> Argv;
        for (std::string& A : Args) Argv.push_back(A.data());
        Argv.push_back(nullptr);
        posix_spawn_file_actions_t Files;
        posix_spawn_file_actions_init(&Files);
        posix_spawn_file_actions_addopen(&Files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Files, 1, "/dev/null", O_WRONLY, 0);
        if (Errors >= 0) posix_spawn_file_actions_adddup2(&Files, Errors, 2);
        pid_t Pid = -1;
        const int Failed = posix_spawn(&Pid, Program, &Files, nullptr, Argv.data(), environ);
        posix_spawn_file_actions_destroy(&Files);
        if (Failed != 0) {
            Reason = std::string("rigctld could not be started: ") + std::strerror(Failed);
            return false;
        }
        Child = Pid;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            int Status = 0;
            if (::waitpid(Child, &Status, WNOHANG) == Child) {
                Child = -1;
                Reason = "rigctld on port " + std::to_string(P) + " ended (" +
                         (WIFEXITED(Status) ? "status " + std::to_string(WEXITSTATUS(Status))
                                            : "signal " + std::to_string(WTERMSIG(Status))) +
                         "): " + ErrorOutput();
                return false;
            }
            if (Listens(Child, P) && !ListensAlone(Child, P)) {
                Reason = "rigctld (pid " + std::to_string(Child) + ") shares port " + std::to_string(P) +
                         " with another listener";
                Stop();
                return false;
            }
            if (ListensAlone(Child, P) && Ask(P, "f\n") && ListensAlone(Child, P)) {
                PortNo = P;
                return true;
            }
            if (std::chrono::steady_clock::now() >= Deadline) {
                Reason = "rigctld (pid " + std::to_string(Child) + ") did not answer as the only listener on port " +
                         std::to_string(P) + " within 10 s: " + ErrorOutput();
                Stop();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int PortNo = 0;
    int LastPort = 0;
    pid_t Child = -1;
    int Errors = -1;  // the child's error output, kept in memory for the reason of a failure
    std::string Reason;
};

}  // namespace testsupport
