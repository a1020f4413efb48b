// Band-plan files at their largest: 18 sub-bands with 18 used presets each (about 0.5 MB).
// Goals on one core: loading the plan under 50 ms, a preset's first use (51 profile reads)
// under 20 ms, the exit save of the whole plan under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "controls/modBandPlan.h"
#include "platform/profile/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

// A plan with every record used, read and changed, as after a long session.
BandPlan FullPlan(const fs::path& File) {
    modBandPlan::BandPlans.clear();
    modBandPlan::RegisterBandPlan(File.string(), File.filename().string());
    BandPlan Plan = modBandPlan::BandPlans.back();
    modBandPlan::InitSubBands(Plan);
    Plan.Loaded = true;
    for (SubBand& S : Plan.SubBands) {
        S.Settings.Loaded = S.Settings.Changed = true;
        S.Settings.FreqCurrent = 7000000 + S.Index * 1000;
        S.Settings.LMSNRMu = 0.003;
        for (Preset& P : S.Presets) {
            P.Settings = S.Settings;
            P.Settings.FreqCurrent += P.Index * 10 + 1;
            P.Description = "A preset with a longer description " + std::to_string(P.Index);
        }
    }
    return Plan;
}

struct Files {
    fs::path Dir;
    fs::path File;
    Files() {
        char Template[] = "/tmp/orvik-bplbench-XXXXXX";
        Dir = ::mkdtemp(Template);
        File = Dir / "Full.bpl";
        BandPlan Plan = FullPlan(File);
        modBandPlan::SaveBandPlan(Plan);
    }
    ~Files() {
        std::error_code Ec;
        fs::remove_all(Dir, Ec);
    }
};

Files& Shared() {
    static Files F;
    return F;
}

void BM_LoadFullPlan(benchmark::State& State) {
    const fs::path File = Shared().File;
    State.counters["bytes"] = static_cast<double>(fs::file_size(File));
    for (auto _ : State) {
        modBandPlan::BandPlans.clear();
        modBandPlan::RegisterBandPlan(File.string(), "Full.bpl");
        BandPlan& Plan = modBandPlan::BandPlans.back();
        modBandPlan::InitSubBands(Plan);
        benchmark::DoNotOptimize(modBandPlan::LoadBandPlan(Plan));
    }
}
BENCHMARK(BM_LoadFullPlan)->Unit(benchmark::kMillisecond);

// The first use of a preset in a plan file not read by the profile routines before.
void BM_FirstPresetUse(benchmark::State& State) {
    const fs::path File = Shared().File;
    modBandPlan::BandPlans.clear();
    modBandPlan::RegisterBandPlan(File.string(), "Full.bpl");
    BandPlan& Plan = modBandPlan::BandPlans.back();
    modBandPlan::InitSubBands(Plan);
    modBandPlan::LoadBandPlan(Plan);
    int Round = 0;
    for (auto _ : State) {
        State.PauseTiming();
        RadioSettings& R = Plan.SubBands[3].Presets[5].Settings;
        R.Loaded = false;
        // Touching the file makes the kept parse stale, as a first use finds it.
        fs::last_write_time(File, fs::file_time_type::clock::now() + std::chrono::seconds(++Round));
        State.ResumeTiming();
        modBandPlan::LoadPresetRadioSettings(0, 3, 5);
    }
}
BENCHMARK(BM_FirstPresetUse)->Unit(benchmark::kMillisecond);

void BM_SaveFullPlan(benchmark::State& State) {
    const fs::path File = Shared().File;
    BandPlan Plan = FullPlan(File);
    int Round = 0;
    for (auto _ : State) {
        Plan.Caption = "Round " + std::to_string(++Round);  // every save writes
        benchmark::DoNotOptimize(modBandPlan::SaveBandPlan(Plan));
    }
}
BENCHMARK(BM_SaveFullPlan)->Unit(benchmark::kMillisecond);

}  // namespace
