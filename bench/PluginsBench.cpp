// Cost of the plug-ins' device work on the simulated backends: one Corvel frame (549 line
// changes, what CloseHW may wait for), the two Corvel runs of a new LO (each opens the data
// file and the port afresh), and one FenwaH retune from the host that moves the panel
// (twelve 40-byte words).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ftdi/SimulatedFtdi.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/SerialSim.h"
#include "plugins/corvel/Corvel.h"
#include "plugins/fenwa_h/FenwaPlugin.h"

namespace {

namespace fs = std::filesystem;

void CorvelFrame(benchmark::State& State) {
    ::setenv("ORVIKSDR_SIMULATE", "serial", 1);
    const int32_t Port = corvel::OpenComPort(1);
    const corvel::TunerData Data = corvel::DecodeRecord("0123456789ABCDEF0123456789abcdef5\r\n");
    for (auto _ : State) {
        corvel::SendFrame(Port, Data);
        State.PauseTiming();
        plat::SerialSim::ClearLineChanges("/dev/ttyS0");
        State.ResumeTiming();
    }
    plat::CloseSerialPort(Port);
}
BENCHMARK(CorvelFrame);

void CorvelRun(benchmark::State& State) {
    ::setenv("ORVIKSDR_SIMULATE", "serial", 1);
    const fs::path Folder = fs::temp_directory_path() / "orvik-corvel-bench";
    fs::create_directories(Folder);
    {
        std::ofstream Out(Folder / "fqdata.dat", std::ios::binary);
        for (int N = 0; N < 29851; ++N) {
            char Text[40];
            std::snprintf(Text, sizeof Text, "%033X\r\n", N);
            Out << Text;
        }
    }
    const fs::path Before = fs::current_path();
    fs::current_path(Folder);
    corvel::CorvelTuner Tuner(nullptr);
    int32_t Lo = 7000000;
    for (auto _ : State) {
        Tuner.SetHWLO(Lo += 1000);
        while (Tuner.TuningActive()) {
        }  // the new LO's two runs
        State.PauseTiming();
        plat::SerialSim::ClearLineChanges("/dev/ttyS0");
        State.ResumeTiming();
    }
    fs::current_path(Before);
    fs::remove_all(Folder);
}
BENCHMARK(CorvelRun)->Unit(benchmark::kMicrosecond);

void FenwaHRetune(benchmark::State& State) {
    plat::SimulatedFtdi& Sim = plat::UseSimulatedFtdi();
    fenwah::FenwaPlugin Plugin(fenwah::MainEdition, {});
    char Name[EXTIO_TEXT_BUFFER_SIZE], Model[EXTIO_TEXT_BUFFER_SIZE];
    int32_t Type = 0;
    Plugin.InitHW(Name, Model, &Type);
    int32_t Lo = 7000000;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Plugin.SetHWLO(Lo += 10));
        State.PauseTiming();
        Sim.ClearRecords();
        State.ResumeTiming();
    }
    Plugin.CloseHW();
    plat::SetFtdiDriver(nullptr);
}
BENCHMARK(FenwaHRetune);

}  // namespace
