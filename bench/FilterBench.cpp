// The FFT filter's per-block cost: one Filter_FFT_S_1 pass on a 2048-sample block (two real
// transforms of 4096 points, one complex product, the overlap add), on both routes, and the
// complex FFT object alone at 4096 points. The goal is under 20 us per filter pass on the
// default route.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/clsFFT.h"
#include "dsp/clsFFTFilter.h"

namespace {

constexpr int32_t Block = 2048;

bool SelectRoute(benchmark::State& State, bool UseSpl) {
    Orvik::ProbeDspLibraries();
    if (UseSpl && !Orvik::SPLAvailable) {
        State.SkipWithError("libnsp.so not accepted by the probe");
        return false;
    }
    Orvik::SPLEnabled = UseSpl;
    return true;
}

void FilterPass(benchmark::State& State, bool UseSpl) {
    if (!SelectRoute(State, UseSpl)) return;
    clsFFTFilter Filter;
    Filter.SegmentSize = 2 * Block;
    Filter.Points = Block;
    Filter.FSampling = 48000;
    Filter.NormaliseGain = true;
    Filter.FLow = 300;
    Filter.FHigh = 2700;
    if (!Filter.init(Block) || !Filter.MakeFilter()) {
        State.SkipWithError("filter set-up failed (libOrvik.so missing?)");
        return;
    }
    std::vector<float> Work(2 * Block + 1);
    std::vector<float> Signal(Block);
    for (int32_t N = 0; N < Block; ++N) Signal[N] = static_cast<float>(std::sin(0.1 * N) + 0.3 * std::cos(0.71 * N));
    // The block is copied in each time, as the receive chain does (a fraction of a
    // microsecond); pausing the clock for it would cost more than the copy.
    for (auto _ : State) {
        std::copy(Signal.begin(), Signal.end(), Work.begin());
        if (!Filter.Filter_FFT_S_1(Work)) {
            State.SkipWithError("filter pass failed");
            break;
        }
        benchmark::DoNotOptimize(Work.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Block);
    Orvik::SPLEnabled = false;
}

void ComplexFFT(benchmark::State& State, bool UseSpl) {
    if (!SelectRoute(State, UseSpl)) return;
    constexpr int32_t Points = 4096;
    clsFFT F;
    if (!F.FFTInit(Points)) {
        State.SkipWithError("libOrvik.so or its table routines missing");
        return;
    }
    std::vector<float> InRe(Points), InIm(Points), OutRe(Points), OutIm(Points);
    for (int32_t N = 0; N < Points; ++N) {
        InRe[N] = static_cast<float>(std::sin(0.01 * N));
        InIm[N] = static_cast<float>(std::cos(0.003 * N));
    }
    for (auto _ : State) {
        if (!F.FFT_S_2(InRe, InIm, OutRe, OutIm)) {
            State.SkipWithError("transform failed");
            break;
        }
        benchmark::DoNotOptimize(OutRe.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Points);
    Orvik::SPLEnabled = false;
}

void BM_FilterFFT_S_1_Orvik(benchmark::State& State) { FilterPass(State, false); }
void BM_FilterFFT_S_1_Nsp(benchmark::State& State) { FilterPass(State, true); }
void BM_clsFFT_4096_Orvik(benchmark::State& State) { ComplexFFT(State, false); }
void BM_clsFFT_4096_Nsp(benchmark::State& State) { ComplexFFT(State, true); }

BENCHMARK(BM_FilterFFT_S_1_Orvik);
BENCHMARK(BM_FilterFFT_S_1_Nsp);
BENCHMARK(BM_clsFFT_4096_Orvik);
BENCHMARK(BM_clsFFT_4096_Nsp);

}  // namespace
