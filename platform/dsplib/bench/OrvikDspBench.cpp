// Per-block costs of the numeric library's hot routines at the program's sizes (blocks of 2048
// samples, segments of 4096). The single-precision 4096-point transform should stay well under
// 20 us: each FFT filter runs two real transforms of that size per block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/dsplib/OrvikDsp.h"

namespace {

// The fixed seed gives the same input on every run, so timings can be compared. Callers pass
// different seeds to get unrelated vectors.
std::vector<float> Noise(size_t Count, uint32_t Seed) {
    std::mt19937 Gen(Seed);
    std::uniform_real_distribution<float> Dist(-1.0f, 1.0f);
    std::vector<float> V(Count);
    for (float& X : V) X = Dist(Gen);
    return V;
}

template <class T>
void ComplexFft(benchmark::State& State) {
    // The benchmark argument is the base-2 logarithm of the length: 11 means 2048 points and 12
    // means 4096. Tables and input are prepared before the timed loop and do not count.
    const int32_t Order = static_cast<int32_t>(State.range(0));
    const int32_t N = 1 << Order;
    std::vector<int32_t> Rev(N);
    std::vector<T> Sin(Order + 1), Cos(Order + 1), OutRe(N), OutIm(N);
    MakeReverseBitsLUT(Rev.data(), Order);
    // The table makers take Sin before Cos, while the transforms take Cos before Sin. Both
    // pointers have the same type, so a swap would compile unnoticed.
    if constexpr (sizeof(T) == sizeof(float)) MakeSinCosLUT_S(Sin.data(), Cos.data(), Order);
    else MakeSinCosLUT_D(Sin.data(), Cos.data(), Order);
    const std::vector<float> Re0 = Noise(N, 1), Im0 = Noise(N, 2);
    // Both precisions start from the same single-precision noise, so they transform equal values.
    const std::vector<T> Re(Re0.begin(), Re0.end()), Im(Im0.begin(), Im0.end());
    for (auto _ : State) {
        if constexpr (sizeof(T) == sizeof(float))
            FFT_S_2(Re.data(), Im.data(), OutRe.data(), OutIm.data(), N, Order, Rev.data(), Cos.data(), Sin.data());
        else
            FFT_D_2(Re.data(), Im.data(), OutRe.data(), OutIm.data(), N, Order, Rev.data(), Cos.data(), Sin.data());
        // Together these two calls make the compiler treat the output as used; otherwise it might
        // drop work whose result nobody reads.
        benchmark::DoNotOptimize(OutRe.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ComplexFft<float>)->Arg(11)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(ComplexFft<double>)->Arg(12)->Unit(benchmark::kMicrosecond);

void RealSplitStage(benchmark::State& State) {
    const int32_t Order = 12, N = 1 << Order;
    std::vector<float> Re = Noise(N, 3), Im = Noise(N, 4);
    for (auto _ : State) {
        // The buffers are not refilled between iterations, since the refill would be timed too.
        // Each call gets whatever the one before left in them.
        FFT_Real_S_1(Re.data(), Im.data(), N, Order);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RealSplitStage)->Unit(benchmark::kMicrosecond);

void Oscillator(benchmark::State& State) {
    std::vector<float> I(2048), Q(2048);
    // Phase lives outside the loop, so it is carried from one block to the next instead of
    // restarting at zero.
    double Phase = 0.0;
    for (auto _ : State) {
        GenFreq_S(&Phase, 0.1308996938995747, I.data(), Q.data(), 2048);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Oscillator)->Unit(benchmark::kMicrosecond);

void QuarterRateMixer(benchmark::State& State) {
    const std::vector<float> S = Noise(2048, 5);
    std::vector<float> I(2048), Q(2048);
    // The set-up runs once, ahead of the timed loop, so the figure covers the mixer alone.
    InitDDS(30, 16, 2048);
    for (auto _ : State) {
        MixerIQ_S_S_1(S.data(), I.data(), Q.data(), 2048);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QuarterRateMixer)->Unit(benchmark::kMicrosecond);

void HilbertFir(benchmark::State& State) {
    // Noise stands in for real coefficients, so only the time of this run means anything, not its
    // output. Work is longer than the output by the 128 coefficients plus two values.
    const std::vector<float> Work = Noise(128 + 2048 + 2, 6), Coeffs = Noise(128, 7);
    std::vector<float> Out(2048);
    for (auto _ : State) {
        sHilbert(Work.data(), Coeffs.data(), Out.data(), 128, 2048);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HilbertFir)->Unit(benchmark::kMicrosecond);

void BandPassDesign(benchmark::State& State) {
    std::vector<double> Coeffs(2048);
    for (auto _ : State) {
        // A complete 2048-coefficient design is timed in each iteration, written over the previous
        // one.
        CalcBPFilterCoeffs(2048, Coeffs.data(), 0.35, 0.04, -1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BandPassDesign)->Unit(benchmark::kMicrosecond);

}  // namespace

// This expands to main, which has to be at global scope, so it stays outside the unnamed
// namespace.
BENCHMARK_MAIN();
