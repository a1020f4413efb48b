#include "receive/Demodulators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"

namespace Demodulators {

namespace {

using ProcessingObjects::AudioFilter;

// DemodBC: the latest squared samples, newest first; runs on across blocks.
std::array<float, 6> BCHistory{};
// DemodFM: phase of the last sample of the previous block.
float FMLastPhase = 0.0f;
// Scratch, made on first use.
std::vector<float> SAMScratch;
std::vector<float> FMMagnitude, FMPhase;

int32_t Block() { return PublicConstants::BlockSize; }

// A phase difference of two angles in [-pi, pi], brought into (-pi, pi].
float WrapPhase(float Step) {
    constexpr float Pi = std::numbers::pi_v<float>;
    if (Step > Pi) return Step - 2.0f * Pi;
    if (Step <= -Pi) return Step + 2.0f * Pi;
    return Step;
}

bool Holds(std::span<const float> A, int32_t Count) {
    return Count >= 0 && A.size() >= static_cast<size_t>(Count);
}

void Filter(const std::unique_ptr<clsFFTFilter>& F, std::span<float> Samples) {
    if (F) F->Filter_FFT_S_1(Samples);
}

void Size(std::vector<float>& V, size_t Count) {
    if (V.size() < Count) V.assign(Count, 0.0f);
}

}  // namespace

void DemodAM(std::span<float> I, std::span<float> Q, std::span<float> Out) {
    const int32_t N = Block();
    if (!Holds(I, N) || !Holds(Q, N) || !Holds(Out, N)) return;
    Orvik::MagnitudeS(I.data(), Q.data(), Out.data(), N);
    Filter(AudioFilter, Out);
}

void DemodSSB(std::span<float> I, std::span<float> Q, std::span<float> Out, bool Upper) {
    const int32_t N = Block();
    if (!Holds(I, N) || !Holds(Q, N) || !Holds(Out, N)) return;
    Filter(ProcessingObjects::SSBFilterI, I);
    Filter(ProcessingObjects::SSBFilterQ, Q);
    if (Upper)
        Orvik::DllCall(&Orvik::DllRoutines::Add_S_3, static_cast<const float*>(I.data()),
                       static_cast<const float*>(Q.data()), Out.data(), N);
    else
        Orvik::DllCall(&Orvik::DllRoutines::Sub_S_3, static_cast<const float*>(I.data()),
                       static_cast<const float*>(Q.data()), Out.data(), N);
}

void DemodSAM(std::span<float> I, std::span<float> Q, std::span<float> Out) {
    const int32_t N = Block();
    if (!Holds(I, N) || !Holds(Q, N) || !Holds(Out, N)) return;
    Size(SAMScratch, static_cast<size_t>(N) + 1);
    Filter(ProcessingObjects::SSBFilterI, I);
    Filter(ProcessingObjects::SSBFilterQ, Q);
    // The difference first, so an Out that is also I or Q still gives 2 x I.
    const auto* PI = static_cast<const float*>(I.data());
    const auto* PQ = static_cast<const float*>(Q.data());
    Orvik::DllCall(&Orvik::DllRoutines::Sub_S_3, PI, PQ, SAMScratch.data(), N);
    Orvik::DllCall(&Orvik::DllRoutines::Add_S_3, PI, PQ, Out.data(), N);
    Orvik::AddS2(SAMScratch.data(), Out.data(), N);
}

void DemodBC(std::span<float> In, std::span<float> Out, int32_t& Count) {
    const int32_t N = Block();
    if (!Holds(In, N) || !Holds(Out, N)) return;
    // The count never reaches past either array.
    const int32_t C = std::clamp<int32_t>(Count, 0, N);
    Filter(ProcessingObjects::IFFilter, In);
    if (!Orvik::DllCall(&Orvik::DllRoutines::Sqr_S_1, In.data(), C)) return;
    for (int32_t k = 0; k < C; ++k) {
        // In[k] is read before Out[k] is written, so In and Out may be one array.
        for (size_t h = BCHistory.size() - 1; h > 0; --h) BCHistory[h] = BCHistory[h - 1];
        BCHistory[0] = In[static_cast<size_t>(k)];
        float Sum = 0.0f;
        for (float E : BCHistory) Sum += E;
        Out[static_cast<size_t>(k)] = std::sqrt(Sum) / 6.0f;
    }
    Filter(AudioFilter, Out);
}

void DemodFM(std::span<float> I, std::span<float> Q, std::span<float> Out) {
    const int32_t N = Block();
    if (!Holds(I, N) || !Holds(Q, N) || !Holds(Out, N) || N < 1) return;
    Size(FMMagnitude, 2 * static_cast<size_t>(N) + 1);
    Size(FMPhase, 2 * static_cast<size_t>(N) + 1);
    if (!Orvik::CartToPolarS(I.data(), Q.data(), FMMagnitude.data(), FMPhase.data(), N)) return;
    // The step is brought into (-pi, pi] first: taken as it is, a step across -pi/+pi reads
    // 2 pi too far, which at a 12 kHz IF distorts every fourth sample.
    Out[0] = std::fabs(WrapPhase(FMPhase[0] - FMLastPhase)) * 256.0f;
    for (size_t k = 1; k < static_cast<size_t>(N); ++k)
        Out[k] = std::fabs(WrapPhase(FMPhase[k] - FMPhase[k - 1])) * 256.0f;
    FMLastPhase = FMPhase[static_cast<size_t>(N) - 1];
    Filter(AudioFilter, Out);
}

void ResetState() {
    BCHistory.fill(0.0f);
    FMLastPhase = 0.0f;
}

}  // namespace Demodulators
