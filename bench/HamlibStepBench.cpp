// Tuning steps of the Hamlib oscillator against a live rigctld on loopback, through the
// network rig (the rig stays open; the step goes out on the rig's own thread):
//  - BM_HamlibStep: one step until the rig has it, with tracing off, and with tracing on at
//    the library's default debug level (warnings and errors) and at level 5; "steps/s" is
//    the rate at which steps are held (each reaches the rig before the next). Tracing at
//    the default level should cost no more than a tenth of a step.
//  - BM_HamlibStepHandOver: what one step costs the window (the hand-over only).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "frame/core/SharedVars.h"
#include "hardware/clsDDSNullIF.h"
#include "hardware/clsHamlib.h"
#include "platform/process/Process.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* Section = "RXModel.Hamlib";

int FreeLoopbackPort() {
    const int S = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof A;
    int Port = 0;
    if (::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 &&
        ::getsockname(S, reinterpret_cast<sockaddr*>(&A), &Len) == 0)
        Port = ntohs(A.sin_port);
    ::close(S);
    return Port;
}

bool Answers(int Port) {
    const int S = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    const bool Ok = ::connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
    ::close(S);
    return Ok;
}

// The trace log is a window: one application object for the whole program. The rig's
// settings go to a folder of the benchmark's own, never the user's.
void StartQt() {
    static char ConfigDir[] = "/tmp/orvik-hamlib-bench-XXXXXX";
    static const bool Own = ::mkdtemp(ConfigDir) != nullptr && ::setenv("ORVIKSDR_CONFIG_DIR", ConfigDir, 1) == 0;
    (void)Own;
    static int Argc = 1;
    static char Name[] = "HamlibStepBench";
    static char* Argv[] = {Name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication App(Argc, Argv);
}

// One rigctld (the dummy rig) for the whole program, ended with it.
struct Rigctld {
    int Port = 0;  // 0: not installed, or it did not start
    int32_t Pid = -1;
    Rigctld() {
        const int P = FreeLoopbackPort();
        const std::string Program = "/usr/bin/rigctld";
        if (P <= 0 || ::access(Program.c_str(), X_OK) != 0) return;
        Pid = plat::StartProcess(Program, {"-m", "1", "-T", "127.0.0.1", "-t", std::to_string(P)});
        if (Pid <= 0) return;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Answers(P) && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Answers(P)) Port = P;
    }
    ~Rigctld() {
        if (Pid <= 0) return;
        plat::RequestCloseChild(Pid);
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (plat::IsLiveChild(Pid) && std::chrono::steady_clock::now() < Deadline)  // reaps it
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

int RigctldPort() {
    static Rigctld Daemon;
    return Daemon.Port;
}

// Argument: the library's debug level while tracing, or -1 for tracing off.
void BM_HamlibStep(benchmark::State& State) {
    StartQt();
    const int Port = RigctldPort();
    if (Port == 0) {
        State.SkipWithError("rigctld is not installed or did not start (Debian package libhamlib-utils)");
        return;
    }
    const int Level = static_cast<int>(State.range(0));
    plat::SaveSetting("OrvikSDR", Section, "RigNo", "2");
    plat::SaveSetting("OrvikSDR", Section, "RigPort", "127.0.0.1:" + std::to_string(Port));
    plat::SaveSetting("OrvikSDR", Section, "HamlibDebugLevel", std::to_string(Level < 0 ? 3 : Level));
    clsDDSNullIF NullIF;
    clsHamlib Osc;
    Osc.LetRxName(Section);
    Osc.LetIFHandler(&NullIF);
    Osc.Initialise();
    TraceOn = Level >= 0;
    int32_t Frequency = 70000000;
    Osc.SetFrequency(Frequency);
    Osc.WaitForRig();  // the rig is opened here, not in the first step measured
    for (auto _ : State) {
        Frequency += 10;
        benchmark::DoNotOptimize(Osc.SetFrequency(Frequency));
        if (!Osc.WaitForRig()) {
            State.SkipWithError("the rig did not take a step within 5 s");
            break;
        }
    }
    TraceOn = false;
    State.counters["steps/s"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HamlibStep)->Arg(-1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HamlibStepHandOver(benchmark::State& State) {
    StartQt();
    const int Port = RigctldPort();
    if (Port == 0) {
        State.SkipWithError("rigctld is not installed or did not start (Debian package libhamlib-utils)");
        return;
    }
    plat::SaveSetting("OrvikSDR", Section, "RigNo", "2");
    plat::SaveSetting("OrvikSDR", Section, "RigPort", "127.0.0.1:" + std::to_string(Port));
    plat::SaveSetting("OrvikSDR", Section, "HamlibDebugLevel", "3");
    clsDDSNullIF NullIF;
    clsHamlib Osc;
    Osc.LetRxName(Section);
    Osc.LetIFHandler(&NullIF);
    Osc.Initialise();
    int32_t Frequency = 70000000;
    for (auto _ : State) {
        Frequency += 10;
        benchmark::DoNotOptimize(Osc.SetFrequency(Frequency));
    }
    Osc.WaitForRig();
}
BENCHMARK(BM_HamlibStepHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
