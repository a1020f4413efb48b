// The LMS noise reducer with its strongest preset (algorithm 1, 512 taps behind 128 samples)
// on one 2048-sample block, on both library routes; the time per iteration is the time per
// block. Each sample runs one pass over the taps, so the time grows with taps x block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/clsLMSFilter_S.h"

namespace {

constexpr int32_t Block = 2048;

void NoiseReducer(benchmark::State& State, bool UseSpl) {
    Orvik::ProbeDspLibraries();
    if (UseSpl && !Orvik::SPLAvailable) {
        State.SkipWithError("libnsp.so not accepted by the probe");
        return;
    }
    Orvik::SPLEnabled = UseSpl;
    {
        clsLMSFilter_S F;
        F.MaxFilterTaps = 512;
        F.MaxDelayLine = 256;
        F.FilterMode = 0;
        F.FilterTaps(512);
        F.DelayLineLen(128);
        F.LeakageFactor = 0.99999;
        F.Mu = 0.02;
        F.Algorithm = 1;
        F.NormaliseGain = true;
        F.Active = true;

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
            F.Filter(Work, Block);
            benchmark::DoNotOptimize(Work.data());
            benchmark::ClobberMemory();
        }
        State.SetItemsProcessed(State.iterations() * Block);
    }
    Orvik::SPLEnabled = false;
}

void BM_LMSNoiseReducer_Orvik(benchmark::State& State) { NoiseReducer(State, false); }
void BM_LMSNoiseReducer_Nsp(benchmark::State& State) { NoiseReducer(State, true); }

BENCHMARK(BM_LMSNoiseReducer_Orvik);
BENCHMARK(BM_LMSNoiseReducer_Nsp);

}  // namespace
