#include "tests/support/Leftovers.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {
namespace {

constexpr const char* Mark = "ORVIK_TEST_OWNER";

// The processes whose environment holds Entry ("NAME=value"), but this one.
std::vector<pid_t> Marked(const std::string& Entry) {
    std::vector<pid_t> Out;
    DIR* Proc = ::opendir("/proc");
    if (!Proc) return Out;
    while (const dirent* E = ::readdir(Proc)) {
        char* End = nullptr;
        const long Pid = std::strtol(E->d_name, &End, 10);
        if (Pid <= 0 || *End != '\0' || Pid == ::getpid()) continue;
        const std::string Path = std::string("/proc/") + E->d_name + "/environ";
        const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (Fd < 0) continue;
        std::string Env;
        char Buffer[4096];
        for (ssize_t N; (N = ::read(Fd, Buffer, sizeof Buffer)) > 0;) Env.append(Buffer, static_cast<size_t>(N));
        ::close(Fd);
        for (size_t At = 0; At < Env.size();) {
            const size_t Next = Env.find('\0', At);
            if (Env.compare(At, (Next == std::string::npos ? Env.size() : Next) - At, Entry) == 0) {
                Out.push_back(static_cast<pid_t>(Pid));
                break;
            }
            if (Next == std::string::npos) break;
            At = Next + 1;
        }
    }
    ::closedir(Proc);
    return Out;
}

// The watcher: waits for the end of the pipe (its parent is gone), then ends what is marked.
[[noreturn]] void Watch(int ReadEnd, const std::string& Entry) {
    const int Null = ::open("/dev/null", O_RDWR);
    for (int Fd : {0, 1, 2}) ::dup2(Null, Fd);
    for (int Fd = 3; Fd < 1024; ++Fd)
        if (Fd != ReadEnd) ::close(Fd);
    ::setsid();  // a terminal's or runner's signal to the tests' group is not for it
    char Byte;
    while (::read(ReadEnd, &Byte, 1) != 0) {
    }
    for (const int Signal : {SIGTERM, SIGKILL}) {
        const std::vector<pid_t> Left = Marked(Entry);
        if (Left.empty()) break;
        for (const pid_t P : Left) {
            ::kill(P, SIGCONT);  // a stopped one could not act on SIGTERM
            ::kill(P, Signal);
        }
        ::usleep(1000 * 1000);
    }
    ::_exit(0);
}

struct Running {
    std::mutex Lock;
    std::string Name;
    std::chrono::steady_clock::time_point Since;
    bool Active = false;
};

Running& Current() {
    static auto* R = new Running;  // never destroyed: the watchdog may outlive static objects
    return *R;
}

class Deadline : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& Info) override {
        Running& R = Current();
        std::lock_guard Hold(R.Lock);
        R.Name = std::string(Info.test_suite_name()) + "." + Info.name();
        R.Since = std::chrono::steady_clock::now();
        R.Active = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        Running& R = Current();
        std::lock_guard Hold(R.Lock);
        R.Active = false;
    }
};

}  // namespace

void EndLeftoversWithTheProcess() {
    static bool Started = false;
    if (Started) return;
    Started = true;
    std::random_device Random;
    const std::string Value = std::to_string(::getpid()) + "-" + std::to_string(Random());
    ::setenv(Mark, Value.c_str(), 1);
    int Ends[2];
    if (::pipe(Ends) != 0) return;
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        ::close(Ends[1]);
        Watch(Ends[0], std::string(Mark) + "=" + Value);
    }
    ::close(Ends[0]);
    // Only this process holds the write end: what it starts does not keep the watcher waiting.
    ::fcntl(Ends[1], F_SETFD, FD_CLOEXEC);
}

void InstallTestDeadline() {
    static bool Installed = false;
    if (Installed) return;
    Installed = true;
    long Seconds = 240;  // inside the runner's 300 s; a busy machine runs the slowest tests 20 times slower
    if (const char* S = std::getenv("ORVIK_TEST_DEADLINE_SECONDS"); S && std::atol(S) > 0) Seconds = std::atol(S);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Deadline);
    std::thread([Seconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Running& R = Current();
            std::lock_guard Hold(R.Lock);
            if (!R.Active || std::chrono::steady_clock::now() - R.Since < std::chrono::seconds(Seconds)) continue;
            std::fprintf(stderr, "\n%s has run for %ld s without ending (a wait without a deadline?): the process ends here\n",
                         R.Name.c_str(), Seconds);
            std::fflush(stderr);
            ::_exit(1);
        }
    }).detach();
}

}  // namespace testsupport
