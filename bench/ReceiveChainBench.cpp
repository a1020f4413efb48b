// Cost of one 2048-sample block through the receive chains: the I/Q chain in plain AM, USB, LSB
// and FM and in its heaviest setting (SAM, LMS noise reducer and notch, audio notch with its peak
// search, dynamic filter, IF filter and noise blanker all on), and the audio-input chain the
// same way. Reported per block, with the real-time factor (block period / processing time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "bench/BenchMain.h"
#include "controls/FilterRebuild.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "platform/settings/Settings.h"
#include "receive/AudioLevel.h"
#include "receive/ReceiveChain.h"
#include "receive/ReceiveWork.h"
#include "receive/SampleBlock.h"

namespace {

enum Mode : int32_t { AM = 0, USB = 1, LSB = 2, FM = 4, SAM = 6 };

// Start-up once: constants, processing objects, work arrays and filter tables. The objects go
// at the end as the main window's unload releases them, while the settings store they save
// into is still there.
void StartUp() {
    static bool Done = false;
    if (Done) return;
    Done = true;
    plat::ReloadSettings();
    PublicConstants::InitConstants();
    CurrentIFOffset = PublicConstants::IFOffset;
    ProcessingObjects::CreateProcessingObjects();
    bench::AtEnd(&ProcessingObjects::ReleaseProcessingObjects);
    ReceiveWork::Allocate();
    FilterRebuild::InitFilterTables();
    AudioLevel::SetAGCHistoryLength(static_cast<int32_t>(std::nearbyint(PublicConstants::BinWidth)));
    AudioLevel::SetAGCAttackSamples(48);
    AGCOn = true;
}

void Configure(int32_t DemodMode, bool IQ, bool Heaviest, bool LMS) {
    using namespace ProcessingObjects;
    StartUp();
    CurDemodMode = DemodMode;
    IQInput = IQ;
    const bool Sideband = DemodMode == USB || DemodMode == LSB;
    CurFilterLo = Sideband ? 200 : 100;
    CurFilterHi = Sideband ? 3000 : 4500;
    CurIFFilterMode = 2;
    LMSFilter->Active = Heaviest;
    FilterRebuild::MakeFilters();
    IFFilter->Active = Heaviest;
    NoiseBlanker->Active = Heaviest;
    LMSNoiseReducer->Active = Heaviest && LMS;
    LMSNotchFilter->Active = Heaviest && LMS;
    NotchFilter->FLow = 950;
    NotchFilter->FHigh = 1050;
    NotchFilter->BandReject = true;
    NotchFilter->MakeFilter();
    NotchFilter->Active = Heaviest;
    NotchType = 0;
    DynFilterActive = Heaviest;
    DynamicFilter->Active = Heaviest;
    ReceiveChain::ResetState();
}

// AM at 50 % with a 1 kHz tone on the wanted carrier: 12 kHz on the IF, 12 kHz below the LO
// on the I/Q baseband.
void Fill(SampleBlock& I, SampleBlock& Q, int64_t& Count, bool IQ) {
    const int32_t N = PublicConstants::BlockSize;
    for (int32_t n = 0; n < N; ++n, ++Count) {
        const double t = static_cast<double>(Count) / PublicConstants::SampleRate;
        const double Env = 6000.0 * (1.0 + 0.5 * std::cos(2.0 * std::numbers::pi * 1000.0 * t));
        const double Phase = 2.0 * std::numbers::pi * 12000.0 * t;
        I[static_cast<size_t>(n)] = static_cast<int16_t>(std::nearbyint(Env * std::cos(Phase)));
        Q[static_cast<size_t>(n)] = IQ ? static_cast<int16_t>(std::nearbyint(-Env * std::sin(Phase))) : 0;
    }
}

void RunChain(benchmark::State& State, int32_t DemodMode, bool IQ, bool Heaviest, bool LMS = true) {
    Configure(DemodMode, IQ, Heaviest, LMS);
    const size_t Size = static_cast<size_t>(PublicConstants::BlockSize) + 1;
    SampleBlock I(Size), Q(Size), InI(Size), InQ(Size);
    int64_t Count = 0;
    Fill(InI, InQ, Count, IQ);
    // Warm-up: the filters' overlaps fill and SAM locks.
    for (int b = 0; b < 20; ++b) {
        I = InI;
        Q = InQ;
        if (IQ) ReceiveChain::DoDSPIQ(I, Q, PublicConstants::BlockSize);
        else ReceiveChain::DoDSP(I, Q, PublicConstants::BlockSize);
    }
    for (auto _ : State) {
        // The chain leaves audio in I: each block starts from the same input (a 4 KB copy,
        // far below the chain's cost; pausing the clock would cost more).
        I = InI;
        Q = InQ;
        if (IQ) ReceiveChain::DoDSPIQ(I, Q, PublicConstants::BlockSize);
        else ReceiveChain::DoDSP(I, Q, PublicConstants::BlockSize);
        benchmark::DoNotOptimize(I.data());
    }
    // Block periods processed per second of processing: the real-time factor.
    State.counters["RealTimeFactor"] =
        benchmark::Counter(static_cast<double>(PublicConstants::BlockTime), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_IQChainAM(benchmark::State& S) { RunChain(S, AM, true, false); }
void BM_IQChainUSB(benchmark::State& S) { RunChain(S, USB, true, false); }
void BM_IQChainLSB(benchmark::State& S) { RunChain(S, LSB, true, false); }
void BM_IQChainFM(benchmark::State& S) { RunChain(S, FM, true, false); }
void BM_IQChainHeaviest(benchmark::State& S) { RunChain(S, SAM, true, true); }
// The heaviest setting less the two LMS stages: shows their share.
void BM_IQChainHeaviestWithoutLMS(benchmark::State& S) { RunChain(S, SAM, true, true, false); }
void BM_AudioChainAM(benchmark::State& S) { RunChain(S, AM, false, false); }
void BM_AudioChainUSB(benchmark::State& S) { RunChain(S, USB, false, false); }
void BM_AudioChainHeaviest(benchmark::State& S) { RunChain(S, SAM, false, true); }

BENCHMARK(BM_IQChainAM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IQChainUSB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IQChainLSB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IQChainFM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IQChainHeaviest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IQChainHeaviestWithoutLMS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioChainAM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioChainUSB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioChainHeaviest)->Unit(benchmark::kMicrosecond);

}  // namespace
