#include "hardware/ShaftEncoder.h"

#include <algorithm>
#include <cmath>

#include "frame/ProcessingObjects.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsTransport.h"
#include "hardware/clsVFO.h"

EncoderMove QuadratureMove(int32_t TransitionCode) {
    switch (TransitionCode) {
    case 2: case 4: case 11: case 13: return EncoderMove::Up;
    case 1: case 7: case 8: case 14: return EncoderMove::Down;
    default: return EncoderMove::None;
    }
}

EncoderMove QuadratureDecoder::Decode(int32_t NewState) {
    if (NewState == LastState) return EncoderMove::None;
    LastState = NewState;
    TransitionCode = ((PreviousState * 4) & 12) | NewState;
    PreviousState = NewState;
    return QuadratureMove(TransitionCode);
}

namespace MouseOverS {

namespace {

constexpr int64_t FixedPointScale = 10000;  // four decimals
constexpr int AverageSpan = 5;              // newest intervals averaged
constexpr double MinimumStep = 1;           // 0.1 Hz: the tuning core's unit

// Steps for an average interval: TuneStep and TuneStepLSD as divisors of the base step. Fast
// turning takes big steps, slow turning fine ones.
struct RateBand {
    int64_t UpToMicroseconds;
    double StepDivisor, LSDDivisor;
};
constexpr RateBand RateBands[] = {
    {999, 1, 1},     {4999, 2, 10},   {5999, 10, 10},  {6999, 20, 10},
    {7999, 40, 10},  {8999, 80, 100}, {12000, 100, 100},
};
constexpr double SlowestDivisor = 1000;

int64_t ToFixedPoint(double Microseconds) {
    // A stopwatch without a counter, or an absurd reading, counts as a long pause.
    constexpr double Longest = 1e12;
    if (!std::isfinite(Microseconds) || Microseconds > Longest) Microseconds = Longest;
    if (Microseconds < 0) Microseconds = 0;
    return static_cast<int64_t>(std::nearbyint(Microseconds * FixedPointScale));
}

}  // namespace

void InitEncoderHistory() { EncoderIntervalHistory.fill(100000 * FixedPointScale); }

void DecodeSerialEncoder() {
    if (ReceiverObjects::DDSSerialIF) DecodeSerialEncoder(*ReceiverObjects::DDSSerialIF);
}

void DecodeSerialEncoder(clsDDSInterface& SerialTransport) {
    if (!EnableShaftEncoder) return;
    const auto Status = SerialTransport.GetEncoderBits();
    if (!Status.Ok()) return;
    // The lines are active low: CTS (16) is phase A, DSR (32) phase B.
    const int32_t Bits = Status.Value();
    const int32_t NewState = ((Bits & 16) ? 0 : 1) | ((Bits & 32) ? 0 : 2);
    switch (SerialEncoder.Decode(NewState)) {
    case EncoderMove::Down:
        ShaftStepsDown = 1;
        ShaftStepsUp = 0;
        break;
    case EncoderMove::Up:
        ShaftStepsUp = 1;
        ShaftStepsDown = 0;
        break;
    case EncoderMove::None:
        return;
    }
    if (ShaftAutoRate) AdjustTuneRate();
}

void AdjustTuneRate() {
    Profiler* Watch = ProcessingObjects::EncoderProfiler.get();
    clsVFO* VFO = ReceiverObjects::VFO.get();
    if (Watch == nullptr || VFO == nullptr) return;
    Watch->StopTiming();
    const double Interval = Watch->Duration;
    Watch->StartTiming();
    AdjustTuneRate(Interval, *VFO);
}

void AdjustTuneRate(double IntervalMicroseconds, clsVFO& VFO) {
    std::copy_backward(EncoderIntervalHistory.begin(), EncoderIntervalHistory.end() - 1,
                       EncoderIntervalHistory.end());
    EncoderIntervalHistory[0] = ToFixedPoint(IntervalMicroseconds);

    int64_t Sum = 0;
    for (int I = 0; I < AverageSpan; ++I) Sum += EncoderIntervalHistory[I];
    const auto Average = static_cast<int64_t>(std::nearbyint(static_cast<double>(Sum) / FixedPointScale)) / AverageSpan;

    // The base is the step the user chose, not one this routine wrote: a base that is
    // re-read after each accelerated step would shrink towards nothing.
    const double Current = VFO.TuneStep();
    if (EncoderBaseStep <= 0 || Current != LastRateStep) EncoderBaseStep = std::max(Current, MinimumStep);

    double StepDivisor = SlowestDivisor, LSDDivisor = SlowestDivisor;
    if (Average >= 0) {
        for (const RateBand& Band : RateBands) {
            if (Average <= Band.UpToMicroseconds) {
                StepDivisor = Band.StepDivisor;
                LSDDivisor = Band.LSDDivisor;
                break;
            }
        }
    }
    const double Step = std::max(EncoderBaseStep / StepDivisor, MinimumStep);
    const double StepLSD = std::max(EncoderBaseStep / LSDDivisor, MinimumStep);
    VFO.LetTuneStep(Step);
    VFO.LetTuneStepLSD(StepLSD);
    LastRateStep = Step;
}

}  // namespace MouseOverS
