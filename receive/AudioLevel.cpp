#include "receive/AudioLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "platform/ui/MsgBox.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveWork.h"

namespace AudioLevel {

namespace {

constexpr float AgcTarget = 16383.0f;   // peak the AGC aims at
constexpr float LimiterPeak = 16384.0f;  // no output sample goes past this
constexpr float AgcOffGain = 1000.0f;

float AgcPreviousGain = 0.0f;    // ApplyAgc
float LevelPreviousGain = 0.0f;  // ApplyAudioLevel

// Scratch, made on first use and kept.
std::vector<float> PowerScratch;   // BlockSize + 1: squares of MeasureSignalPower
std::vector<float> LevelGainRamp;  // SegmentSize + 1
std::vector<float> NotchAverage, NotchWork, NotchRe, NotchIm;  // SegmentSize + 1 each
std::vector<double> NotchWindowD;  // BlockSize + 1
std::vector<float> NotchWindow;    // BlockSize + 1
bool NotchWindowReady = false;

int32_t Block() { return PublicConstants::BlockSize; }

bool Holds(std::span<const float> A, int32_t Count) {
    return Count >= 0 && A.size() >= static_cast<size_t>(Count);
}

void Size(std::vector<float>& V, size_t Count) {
    if (V.size() < Count) V.assign(Count, 0.0f);
}

// The shared peak arrays may be shorter than a block if start-up has not sized them.
int32_t HistoryCapacity() {
    const size_t Shortest = std::min({AGCPeakHistory.size(), AGCPeakWeights.size(), AGCWeightedPeaks.size()});
    return static_cast<int32_t>(std::min<size_t>(Shortest, static_cast<size_t>(std::max(Block(), 0))));
}

// AGCHistoryLength as used: 1 .. BlockSize (written back). 0 when the arrays do not exist.
int32_t HistoryLength() {
    const int32_t Capacity = HistoryCapacity();
    if (Capacity < 1) return 0;
    AGCHistoryLength = std::clamp<int32_t>(AGCHistoryLength, 1, Capacity);
    return AGCHistoryLength;
}

// AGCAttackSamples as used: 0 .. BlockSize (written back); the ramps hold BlockSize + 1.
int32_t AttackSamples() {
    AGCAttackSamples = std::clamp<int32_t>(AGCAttackSamples, 0, std::max(Block(), 0));
    return AGCAttackSamples;
}

// Stores a block power in both rings and advances their indexes.
void RecordPower(float P) {
    if (PowerHistory.size() >= 2) {
        // Element size - 1 is never written: the index wraps at the highest index.
        const auto Wrap = static_cast<int32_t>(PowerHistory.size() - 1);
        if (PowerHistoryIndex < 0 || PowerHistoryIndex >= Wrap) PowerHistoryIndex = 0;
        PowerHistory[static_cast<size_t>(PowerHistoryIndex)] = P;
        PowerHistoryIndex = (PowerHistoryIndex + 1) % Wrap;
    }
    const int32_t RmsWrap = std::min<int32_t>(PublicConstants::RMSHistoryLength, static_cast<int32_t>(RMSHistory.size()));
    if (RmsWrap >= 1 && Block() > 0) {
        if (RMSHistoryIndex < 0 || RMSHistoryIndex >= RmsWrap) RMSHistoryIndex = 0;
        RMSHistory[static_cast<size_t>(RMSHistoryIndex)] = std::sqrt(P / static_cast<float>(Block()));
        RMSHistoryIndex = (RMSHistoryIndex + 1) % RmsWrap;
    }
}

// Puts a block peak into the history (a silent block leaves it as it is) and returns
// 16383 / the largest weighted peak, or nothing when that is 0 or cannot be had.
std::optional<float> PeakGain(const float* Samples, int32_t N) {
    const int32_t L = HistoryLength();
    if (L < 1) return std::nullopt;
    const std::optional<float> Peak = Orvik::MaxS(Samples, N);
    // A non-finite peak would stay in the history and silence the AGC for its whole length.
    if (Peak && *Peak != 0.0f && std::isfinite(*Peak)) {
        Orvik::ShiftRightS(AGCPeakHistory.data(), 1, L);
        AGCPeakHistory[0] = *Peak;
    }
    Orvik::MpyS3(AGCPeakWeights.data(), AGCPeakHistory.data(), AGCWeightedPeaks.data(), L);
    const std::optional<float> Largest = Orvik::MaxS(AGCWeightedPeaks.data(), L);
    if (!Largest || !(*Largest > 0.0f)) return std::nullopt;
    const float Gain = AgcTarget / *Largest;
    if (!std::isfinite(Gain)) return std::nullopt;
    return Gain;
}

// Ramp from the previous gain over the attack samples, then the gain for the rest.
void ApplyGain(std::span<float> Samples, std::vector<float>& Ramp, float Previous, float Gain) {
    const int32_t N = Block();
    const int32_t A = AttackSamples();
    Size(Ramp, static_cast<size_t>(N) + 1);
    if (A > 0 && Orvik::DllCall(&Orvik::DllRoutines::VectorRamp_S_1, Previous, Gain, Ramp.data(), A))
        Orvik::MpyS2(Ramp.data(), Samples.data(), A);
    if (N - A > 0) Orvik::MpyS1(Gain, Samples.data() + A, N - A);
}

// Nearest integer, ties to even; NaN gives 0, out-of-range values saturate.
int32_t SaturatingRound(float Value) {
    if (std::isnan(Value)) return 0;
    const double R = std::nearbyint(static_cast<double>(Value));
    if (R <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (R >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(R);
}

// Above 0 the output level is a gain on the samples; otherwise a playback attenuation.
bool OutputLevel(std::span<float> Samples) {
    const float Level = PublicVars::OutputAttenuation;
    bool Ran = true;
    if (Level > 0.0f) {
        Ran = Orvik::MpyS1(Level, Samples.data(), Block());
        if (SoundCard) SoundCard->LetOutputAttenuation(0);
    } else if (SoundCard) {
        SoundCard->LetOutputAttenuation(SaturatingRound(Level));
    }
    return Ran;
}

bool Limiter(std::span<float> Samples) {
    const std::optional<float> Peak = Orvik::MaxS(Samples.data(), Block());
    if (!Peak) return false;
    if (*Peak > LimiterPeak) {
        float Scale = LimiterPeak / *Peak;
        // Rounding of the quotient must not leave the peak a step above the limit.
        while (Scale > 0.0f && *Peak * Scale > LimiterPeak) Scale = std::nextafter(Scale, 0.0f);
        return Orvik::MpyS1(Scale, Samples.data(), Block());
    }
    return true;
}

// Development runs only: stop the sound, report the failing step, start the sound again.
void ReportAudioLCFailure(int32_t ErrNo, const char* Description, int32_t Line) {
    if (SoundCard) SoundCard->StopSound();
    ui::MsgBox("Error in AudioLC, ErrNo=" + std::to_string(ErrNo) + "ErrDesc=" + Description + " Line=" +
               std::to_string(Line));
    if (SoundCard) SoundCard->StartSound();
}

constexpr int32_t ErrRoutineMissing = 453;
constexpr const char* ErrRoutineMissingText = "Specified DLL function not found";
constexpr int32_t ErrNoObject = 91;
constexpr const char* ErrNoObjectText = "Object variable or With block variable not set";

}  // namespace

void MeasureSignalPower(std::span<const float> Samples) {
    const int32_t N = Block();
    if (N < 1 || !Holds(Samples, N)) return;
    Size(PowerScratch, static_cast<size_t>(N) + 1);
    if (!Orvik::DllCall(&Orvik::DllRoutines::Sqr_S_2, Samples.data(), PowerScratch.data(), N)) return;
    const std::optional<float> P = Orvik::DllCall(&Orvik::DllRoutines::Sum_S_1,
                                                  static_cast<const float*>(PowerScratch.data()), N);
    if (!P) return;
    RecordPower(*P);
}

void ApplyAgc(std::span<float> Samples) {
    const int32_t N = Block();
    if (N < 1 || !Holds(Samples, N)) return;
    float Gain = AgcOffGain;
    if (!AGCOn) {
        Orvik::MpyS1(Gain, Samples.data(), N);
    } else {
        // When no gain can be had, the previous one stays in use.
        Gain = PeakGain(Samples.data(), N).value_or(AgcPreviousGain);
        ApplyGain(Samples, ReceiveWork::AgcGainRamp, AgcPreviousGain, Gain);
    }
    AgcPreviousGain = Gain;
    AGCGain = Gain;
}

void ApplyAudioLevel(std::span<const float> In, std::span<float> Out) {
    const int32_t N = Block();
    if (N < 1 || !Holds(In, N) || !Holds(Out, N)) return;
    // In is read completely before Out is written, so both may be one array.
    const std::optional<double> P = Orvik::DllCall(&Orvik::DllRoutines::SumSqrs_S_1, In.data(), N);
    if (P) RecordPower(static_cast<float>(*P));
    const std::optional<float> NewGain = PeakGain(In.data(), N);

    float Gain = AgcOffGain;
    if (AGCOn) {
        Gain = NewGain.value_or(LevelPreviousGain);
        ApplyGain(Out, LevelGainRamp, LevelPreviousGain, Gain);
    } else {
        Orvik::MpyS1(Gain, Out.data(), N);
    }
    LevelPreviousGain = Gain;
    AGCGain = Gain;

    OutputLevel(Out);
    Limiter(Out);
}

void AudioLC(std::span<float> Samples) {
    using namespace ProcessingObjects;
    const int32_t N = Block();
    if (N < 1 || !Holds(Samples, N)) return;
    // True when the block is to end here (development runs only).
    auto Failed = [](int32_t ErrNo, const char* Description, int32_t Line) {
        if (!RunningInIDE) return false;
        ReportAudioLCFailure(ErrNo, Description, Line);
        return true;
    };

    const bool NoiseReducerOn = LMSNoiseReducer && LMSNoiseReducer->Active;
    const bool NotchOn = LMSNotchFilter && LMSNotchFilter->Active;
    if (NoiseReducerOn || NotchOn) {
        // The LMS stages run at 12 kHz: keep one sample in D and stuff zeros back in after.
        const int32_t D = PublicConstants::SampleRate / 12000;
        if (D < 1) {
            if (Failed(ErrRoutineMissing, ErrRoutineMissingText, 1)) return;
        } else {
            const int32_t M = N / D;
            auto& Decimated = ReceiveWork::SamplesDecimated;
            Size(Decimated, static_cast<size_t>(PublicConstants::SegmentSize) + 1);
            if (!Orvik::DllCall(&Orvik::DllRoutines::Decimate_S_2, D, static_cast<const float*>(Samples.data()),
                                Decimated.data(), N) &&
                Failed(ErrRoutineMissing, ErrRoutineMissingText, 2))
                return;
            if (LMSNoiseReducer) LMSNoiseReducer->Filter(Decimated, M);
            if (LMSNotchFilter) LMSNotchFilter->Filter(Decimated, M);
            std::fill_n(Samples.begin(), N, 0.0f);
            for (int32_t i = 0; i < M; ++i)
                Samples[static_cast<size_t>(D) * static_cast<size_t>(i)] = Decimated[static_cast<size_t>(i)];
            if (!LMSFilter) {
                if (Failed(ErrNoObject, ErrNoObjectText, 5)) return;
            } else {
                LMSFilter->Active = true;
                if (!LMSFilter->Filter_FFT_S_1(Samples) && Failed(ErrRoutineMissing, ErrRoutineMissingText, 5))
                    return;
            }
        }
    } else if (LMSFilter) {
        LMSFilter->Active = false;
    }

    if (!OutputLevel(Samples) && Failed(ErrRoutineMissing, ErrRoutineMissingText, 6)) return;
    if (!Limiter(Samples)) Failed(ErrRoutineMissing, ErrRoutineMissingText, 7);
}

void AutoNotch(std::span<float> Samples, int32_t Count) {
    using ProcessingObjects::NotchFilter;
    if (!NotchFilter) return;
    if (!NotchFilter->Active && !DynFilterActive) return;
    const int32_t N = Block();
    const int32_t Segment = PublicConstants::SegmentSize;
    clsFFTReal* FFT = ReceiveWork::AutoNotchFFT.get();
    const double HzPerBin = NotchFilter->HzPerBin;
    if (N < 1 || Segment < 2 * N || !FFT || !(HzPerBin > 0.0)) return;

    const size_t SegmentArray = static_cast<size_t>(Segment) + 1;
    Size(NotchAverage, SegmentArray);
    Size(NotchWork, SegmentArray);
    Size(NotchRe, SegmentArray);
    Size(NotchIm, SegmentArray);
    if (!NotchWindowReady) {
        if (NotchWindowD.size() < static_cast<size_t>(N) + 1) NotchWindowD.assign(static_cast<size_t>(N) + 1, 0.0);
        Size(NotchWindow, static_cast<size_t>(N) + 1);
        if (!Orvik::DllCall(&Orvik::DllRoutines::CalcWindowCoeffs_D, N, NotchWindowD.data(), int32_t{3})) return;
        for (size_t k = 0; k < static_cast<size_t>(N); ++k) NotchWindow[k] = static_cast<float>(NotchWindowD[k]);
        NotchWindowReady = true;
    }

    // Windowed block, zero padded to the segment.
    const int32_t C = std::clamp<int32_t>(Count, 0, std::min<int32_t>(N, static_cast<int32_t>(Samples.size())));
    std::copy_n(Samples.begin(), C, NotchWork.begin());
    std::fill(NotchWork.begin() + C, NotchWork.begin() + Segment, 0.0f);
    Orvik::MpyS2(NotchWindow.data(), NotchWork.data(), C);
    if (!FFT->FFT_Real_S_2(std::span<const float>(NotchWork).first(static_cast<size_t>(Segment)), NotchRe, NotchIm))
        return;

    // Bins counted on the exact bin width throughout, so the peak maps back to its frequency.
    const int32_t Half = Segment / 2;
    const int32_t Bins = std::clamp<int32_t>(static_cast<int32_t>(std::floor(CurFilterHi / HzPerBin)), 0, Half);
    Orvik::MagnitudeS(NotchRe.data(), NotchIm.data(), NotchWork.data(), Bins);
    const int32_t Decay = std::clamp<int32_t>(static_cast<int32_t>(std::nearbyint(CurFilterHi / HzPerBin + 1.0)), 0,
                                              Segment);
    Orvik::MpyS1(0.05f, NotchWork.data(), Decay);
    Orvik::MpyS1(0.95f, NotchAverage.data(), Decay);
    Orvik::AddS2(NotchWork.data(), NotchAverage.data(), Bins);

    const int32_t First = std::clamp<int32_t>(static_cast<int32_t>(std::floor(CurFilterLo / HzPerBin)), 0, Bins);
    const int32_t Searched =
        std::min<int32_t>(static_cast<int32_t>(std::floor((CurFilterHi - CurFilterLo) / HzPerBin)), Bins - First);
    if (Searched > 0) {
        // The position is counted from 1 at the first searched bin.
        const std::optional<int32_t> M = Orvik::DllCall(&Orvik::DllRoutines::MaxIndex_S,
                                                        static_cast<const float*>(NotchAverage.data() + First), Searched);
        if (M && *M >= 1)
            AudioPeakFrequency = SaturatingRound(static_cast<float>((First + *M - 1) * HzPerBin));
    }

    if (NotchFilter->Active && NotchType == 0) NotchFilter->Filter_FFT_S_1(Samples);
}

void SetAGCHistoryLength(int32_t Length) {
    AGCHistoryLength = std::clamp<int32_t>(Length, 1, std::max(Block(), 1));
    const int32_t L = std::min(AGCHistoryLength, HistoryCapacity());
    if (L < 1) return;
    // 1 at the newest peak falling linearly towards 0 over the kept peaks.
    for (int32_t i = 0; i < L; ++i)
        AGCPeakWeights[static_cast<size_t>(i)] = 1.0f - static_cast<float>(i) / static_cast<float>(L);
    std::fill(AGCPeakWeights.begin() + L, AGCPeakWeights.end(), 0.0f);
}

void SetAGCAttackSamples(int32_t Samples) {
    AGCAttackSamples = std::clamp<int32_t>(Samples, 0, std::max(Block(), 0));
}

void ResetState() {
    AgcPreviousGain = 0.0f;
    LevelPreviousGain = 0.0f;
    std::fill(NotchAverage.begin(), NotchAverage.end(), 0.0f);
    NotchWindowReady = false;
}

}  // namespace AudioLevel
