// Tuning steps of the Hamlib oscillator against a live rigctld on loopback, through the
// network rig (the rig stays open; the step goes out on the rig's own thread):
//  - BM_HamlibStep: one step until the rig has it, with tracing off, and with tracing on at
//    the library's default debug level (warnings and errors) and at level 5; "steps/s" is
//    the rate at which steps are held (each reaches the rig before the next). Tracing at
//    the default level should cost no more than a tenth of a step.
//  - BM_HamlibStepHandOver: what one step costs the window (the hand-over only).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <string>

#include "frame/core/SharedVars.h"
#include "hardware/clsDDSNullIF.h"
#include "hardware/clsHamlib.h"
#include "platform/settings/Settings.h"
#include "tests/support/Rigctld.h"

namespace {

constexpr const char* Section = "RXModel.Hamlib";

// The trace log is a window: one application object for the whole program. The rig's
// settings go to the private store the benchmark main makes and removes.
void StartQt() {
    static int Argc = 1;
    static char Name[] = "HamlibStepBench";
    static char* Argv[] = {Name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication App(Argc, Argv);
    std::setlocale(LC_NUMERIC, "C");  // as the program does: the rig library needs it
}

// One rigctld (the dummy rig) for the whole program, ended with it; 0 when it is not there
// or did not start.
testsupport::Rigctld& Daemon() {
    static testsupport::Rigctld Running;
    return Running;
}
int RigctldPort() { return Daemon().Port(); }
const std::string& RigctldWhy() { return Daemon().Why(); }

// A rig on the daemon, opened through the receiver model's settings.
struct Rig {
    explicit Rig(int Port, int DebugLevel) {
        plat::SaveSetting("OrvikSDR", Section, "RigNo", "2");
        plat::SaveSetting("OrvikSDR", Section, "RigPort", "127.0.0.1:" + std::to_string(Port));
        plat::SaveSetting("OrvikSDR", Section, "HamlibDebugLevel", std::to_string(DebugLevel));
        Osc.LetRxName(Section);
        Osc.LetIFHandler(&NullIF);
        Osc.Initialise();
    }
    clsDDSNullIF NullIF;
    clsHamlib Osc;
};

// Argument: the library's debug level while tracing, or -1 for tracing off.
void BM_HamlibStep(benchmark::State& State) {
    StartQt();
    const int Port = RigctldPort();
    if (Port == 0) {
        State.SkipWithError(RigctldWhy().c_str());
        return;
    }
    const int Level = static_cast<int>(State.range(0));
    Rig R(Port, Level < 0 ? 3 : Level);
    clsHamlib& Osc = R.Osc;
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
        State.SkipWithError(RigctldWhy().c_str());
        return;
    }
    Rig R(Port, 3);
    clsHamlib& Osc = R.Osc;
    int32_t Frequency = 70000000;
    for (auto _ : State) {
        Frequency += 10;
        benchmark::DoNotOptimize(Osc.SetFrequency(Frequency));
    }
    Osc.WaitForRig();
}
BENCHMARK(BM_HamlibStepHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
