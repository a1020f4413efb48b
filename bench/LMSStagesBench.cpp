// The two LMS stages as the audio stage runs them: one 512-sample block at 12 kHz through the
// noise reducer's strongest preset (algorithm 1, 512 taps behind 128) and the notch (algorithm
// 0, 49 taps behind 128), each alone and one after the other. The time per iteration is the
// time per block; the receive chain runs both once per 2048-sample input block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/clsLMSFilter_S.h"

namespace {

constexpr int32_t Block = 512;

void Preset(clsLMSFilter_S& F, bool NoiseReducer) {
    F.MaxFilterTaps = 512;
    F.MaxDelayLine = 256;
    F.FilterMode = NoiseReducer ? 0 : 1;
    F.FilterTaps(NoiseReducer ? 512 : 49);
    F.DelayLineLen(128);
    F.LeakageFactor = 0.99999;
    F.Mu = 0.02;
    F.Algorithm = NoiseReducer ? 1 : 0;
    F.NormaliseGain = true;
    F.Active = true;
}

void Stages(benchmark::State& State, bool NoiseReducer, bool Notch) {
    Orvik::ProbeDspLibraries();
    Orvik::SPLEnabled = false;
    {
        clsLMSFilter_S Reducer, Notcher;
        Preset(Reducer, true);
        Preset(Notcher, false);
        // A tone in a little deterministic noise, at the level the AGC delivers.
        std::vector<float> Input(Block), Work(Block);
        uint32_t Seed = 12345;
        for (int32_t n = 0; n < Block; ++n) {
            Seed = Seed * 1664525u + 1013904223u;
            const double Noise = (static_cast<double>(Seed >> 8) / 16777216.0 - 0.5) * 2000.0;
            Input[n] = static_cast<float>(8000.0 * std::sin(0.5236 * n) + Noise);
        }
        for (auto _ : State) {
            Work = Input;
            if (NoiseReducer) Reducer.Filter(Work, Block);
            if (Notch) Notcher.Filter(Work, Block);
            benchmark::DoNotOptimize(Work.data());
            benchmark::ClobberMemory();
        }
        State.SetItemsProcessed(State.iterations() * Block);
    }
}

void BM_LMSStage_NoiseReducer(benchmark::State& S) { Stages(S, true, false); }
void BM_LMSStage_Notch(benchmark::State& S) { Stages(S, false, true); }
void BM_LMSStage_Both(benchmark::State& S) { Stages(S, true, true); }

BENCHMARK(BM_LMSStage_NoiseReducer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LMSStage_Notch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LMSStage_Both)->Unit(benchmark::kMicrosecond);

}  // namespace
