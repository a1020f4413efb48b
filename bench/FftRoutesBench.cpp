// Orvik::FFTS on a 4096-point complex transform (the FFT filter's segment) on both routes:
// libOrvik.so's FFT_S_2 with its tables, and the fast library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/NspLibrary.h"
#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"

namespace {

constexpr int32_t Order = 12;
// The order is the base-2 logarithm of the size: 1 << 12 gives 4096 points.
constexpr int32_t Points = 1 << Order;

void FftRoute(benchmark::State& State, bool UseSpl) {
    Orvik::ProbeDspLibraries();
    if (UseSpl && !Orvik::SPLAvailable) {
        State.SkipWithError("libnsp.so not accepted by the probe");
        return;
    }
    // The switch is global, so a run sets it for either route instead of relying on what an
    // earlier benchmark left.
    Orvik::SPLEnabled = UseSpl;

    std::vector<int32_t> BitRev(Points);
    // The table routines get bare pointers and cannot grow a vector, so the sizes are fixed
    // beforehand: 13 entries each here, 4096 for BitRev.
    std::vector<float> Cos(Order + 1), Sin(Order + 1);
    // Sine goes before cosine here but after it in FFTS; both are float pointers, so a swap would
    // still compile.
    if (!Orvik::DllCall(&Orvik::DllRoutines::MakeReverseBitsLUT, BitRev.data(), Order) ||
        !Orvik::DllCall(&Orvik::DllRoutines::MakeSinCosLUT_S, Sin.data(), Cos.data(), Order)) {
        State.SkipWithError("libOrvik.so or its table routines missing");
        return;
    }
    std::vector<float> InRe(Points), InIm(Points), OutRe(Points), OutIm(Points);
    for (int32_t n = 0; n < Points; ++n) {
        InRe[n] = static_cast<float>(std::sin(0.01 * n));
        InIm[n] = static_cast<float>(std::cos(0.003 * n));
    }

    for (auto _ : State) {
        if (!Orvik::FFTS(InRe.data(), InIm.data(), OutRe.data(), OutIm.data(), Points, Order, BitRev.data(),
                         Cos.data(), Sin.data())) {
            State.SkipWithError("transform failed");
            // SkipWithError only marks the run as failed; leaving the loop is up to the caller.
            break;
        }
        benchmark::DoNotOptimize(OutRe.data());
        benchmark::DoNotOptimize(OutIm.data());
        benchmark::ClobberMemory();
    }
    // Items are points, 4096 per iteration, so the reported rate is points per second, not
    // transforms.
    State.SetItemsProcessed(State.iterations() * Points);
    Orvik::SPLEnabled = false;
}

void BM_FFTS_Orvik(benchmark::State& State) { FftRoute(State, false); }
void BM_FFTS_Nsp(benchmark::State& State) { FftRoute(State, true); }

BENCHMARK(BM_FFTS_Orvik);
BENCHMARK(BM_FFTS_Nsp);

}  // namespace
