// The oscillator routines, the quarter-rate mixer and the call-back.
#include <cmath>
#include <cstdint>

#include "platform/dsplib/OrvikDsp.h"

namespace {

constexpr double TwoPi = 6.283185307179586476925286766559;

// What InitDDS was given, and the mixer's sample counter modulo 4: the only state the library
// keeps between calls, so consecutive mixer blocks stay phase-continuous.
struct OscillatorState {
    int32_t A = 0;
    int32_t B = 0;
    int32_t C = 0;
    bool Initialised = false;
    uint32_t MixerPhase = 0;
};

OscillatorState Oscillator;

// sin(pi*n/2) and cos(pi*n/2) for n modulo 4.
constexpr float QuarterSin[4] = {0.0f, 1.0f, 0.0f, -1.0f};
constexpr float QuarterCos[4] = {1.0f, 0.0f, -1.0f, 0.0f};

}  // namespace

extern "C" void InitDDS(int32_t A, int32_t B, int32_t C) {
    Oscillator.A = A;
    Oscillator.B = B;
    Oscillator.C = C;
    Oscillator.Initialised = true;
    Oscillator.MixerPhase = 0;
}

extern "C" void GenFreq_S(double* Phase, double PhaseStep, float* IOut, float* QOut, int32_t Count) {
    if (Count <= 0) return;
    const double Start = *Phase;
    // A rotation per sample, restarted from the exact phase every Chunk samples so that its
    // rounding cannot build up over a block.
    constexpr int32_t Chunk = 64;
    const double StepCos = std::cos(PhaseStep), StepSin = std::sin(PhaseStep);
    for (int32_t n0 = 0; n0 < Count; n0 += Chunk) {
        const double At = Start + PhaseStep * n0;
        double C = std::cos(At), S = std::sin(At);
        const int32_t End = n0 + Chunk < Count ? n0 + Chunk : Count;
        for (int32_t n = n0; n < End; ++n) {
            IOut[n] = static_cast<float>(C);
            QOut[n] = static_cast<float>(S);
            const double Next = C * StepCos - S * StepSin;
            S = S * StepCos + C * StepSin;
            C = Next;
        }
    }
    // Kept within one turn, so a phase that runs for hours keeps its precision.
    *Phase = std::remainder(Start + PhaseStep * Count, TwoPi);
}

extern "C" void MixerIQ_S_S_1(const float* Signal, float* IOut, float* QOut, int32_t Count) {
    if (Count <= 0) return;
    uint32_t P = Oscillator.MixerPhase;
    for (int32_t n = 0; n < Count; ++n) {
        const float S = Signal[n];  // read first: Signal may be one of the outputs
        IOut[n] = S * QuarterSin[P];
        QOut[n] = S * QuarterCos[P];
        P = (P + 1) & 3u;
    }
    Oscillator.MixerPhase = P;
}

extern "C" void CallBack(void (*Routine)(void)) {
    if (Routine) Routine();
}
