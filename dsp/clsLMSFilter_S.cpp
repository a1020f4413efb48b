#include "dsp/clsLMSFilter_S.h"

#include <algorithm>
#include <cmath>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";
using Orvik::DllRoutines;

// Algorithm 0's prediction error beyond the limit, either way, is held at the clamp.
constexpr double ErrorLimit = 1e35;
constexpr double ErrorClamp = 1e30;

// A value that does not fit a float would leave as infinity.
float FiniteFloat(double Value) {
    const float F = static_cast<float>(Value);
    return std::isfinite(F) ? F : 0.0f;
}

bool Fits(int32_t Count, size_t Size) { return Count >= 0 && static_cast<size_t>(Count) <= Size; }

// Delay lengths: below 0 becomes 0, above the limit the limit; a negative limit must not
// size an array, so the result is never below 0.
int32_t ClampDelay(int32_t D, int32_t Max) { return std::max(std::min(std::max(D, 0), Max), 0); }

}  // namespace

clsLMSFilter_S::clsLMSFilter_S() {
    // The plain properties start at their member defaults; these build the arrays.
    FilterTaps(127);
    DelayLineLen(64);
    Mu = DefMu;
    Sets.assign(1, ParameterSet{});
    Ramp.assign(static_cast<size_t>(std::max(PublicConstants::BlockSize, 0)) + 1, 0.0f);
    IsInitialised = true;
}

clsLMSFilter_S::~clsLMSFilter_S() { SaveSettings(); }

// ---- Setters -------------------------------------------------------------------------------

void clsLMSFilter_S::FilterTaps(int32_t T) {
    if (T < 17) T = 17;
    if (T > MaxFilterTaps) T = MaxFilterTaps;
    if (T < 0) T = 0;  // a negative limit must not size an array
    Taps = T;
    Coefficients.assign(static_cast<size_t>(T) + 1, 0.0f);
    std::fill_n(Coefficients.begin(), T, 1.0f);
    const size_t Line = static_cast<size_t>(T) + static_cast<size_t>(DelayLen) + 1;
    DelayLine.assign(Line, 0.0f);
    Update.assign(Line, 0.0f);
}

void clsLMSFilter_S::DelayLineLen(int32_t D) {
    D = ClampDelay(D, MaxDelayLine);
    DelayLen = D;
    DelayLine.assign(static_cast<size_t>(D) + static_cast<size_t>(Taps) + 1, 0.0f);
    if (Update.size() < DelayLine.size()) Update.resize(DelayLine.size(), 0.0f);
}

void clsLMSFilter_S::DefDelayLineLen(int32_t D) { DefDelayLen = ClampDelay(D, MaxDelayLine); }

void clsLMSFilter_S::Grow(int32_t T, int32_t D) {
    const size_t Line = static_cast<size_t>(T) + static_cast<size_t>(D) + 1;
    if (Coefficients.size() < static_cast<size_t>(T) + 1) Coefficients.resize(static_cast<size_t>(T) + 1, 0.0f);
    if (DelayLine.size() < Line) DelayLine.resize(Line, 0.0f);
    if (Update.size() < Line) Update.resize(Line, 0.0f);
}

void clsLMSFilter_S::Strength(int32_t n) {
    if (n == CurrentStrength || n < 0) return;
    if (static_cast<size_t>(n) >= Sets.size()) Sets.resize(static_cast<size_t>(n) + 1);
    if (CurrentStrength >= 0) {
        ParameterSet& S = Sets[CurrentStrength];
        S.Mu = Mu;
        S.DefMu = DefMu;
        S.FilterTaps = Taps;
        S.DefFilterTaps = DefFilterTaps;
        S.DelayLineLen = DelayLen;
        S.DefDelayLineLen = DefDelayLen;
        S.LeakageFactor = LeakageFactor;
        S.DefLeakageFactor = DefLeakageFactor;
        S.Algorithm = Algorithm;
        S.DefAlgorithm = DefAlgorithm;
        S.NormaliseGain = NormaliseGain;
        S.DefNormaliseGain = DefNormaliseGain;
    }
    CurrentStrength = n;
    const ParameterSet& S = Sets[n];
    Mu = S.Mu;
    DefMu = S.DefMu;
    DefFilterTaps = S.DefFilterTaps;
    DefDelayLen = S.DefDelayLineLen;
    LeakageFactor = S.LeakageFactor;
    DefLeakageFactor = S.DefLeakageFactor;
    NormaliseGain = S.NormaliseGain;
    Algorithm = S.Algorithm;
    // Taken as stored: the coefficients and the delay line keep what they hold.
    Grow(S.FilterTaps, S.DelayLineLen);
    Taps = S.FilterTaps;
    DelayLen = S.DelayLineLen;
}

// ---- Processing ----------------------------------------------------------------------------

void clsLMSFilter_S::Filter(std::span<float> Samples, int32_t Count) {
    if (!Active) return;
    if (Algorithm == 0) DoLMSFilterA(Samples, Count);
    else if (Algorithm == 1) DoLMSNoiseReducer(Samples, Count);
}

void clsLMSFilter_S::ResetCoeffs() { std::fill_n(Coefficients.begin(), Taps, 1.0f); }

void clsLMSFilter_S::ClrBuffer() { std::fill_n(DelayLine.begin(), Taps, 0.0f); }

// The prediction from the T delayed samples starting at Taps0. The delay line only ever holds
// finite samples, so a sum that is not finite means the coefficients ran away: they restart
// from 1.0 and the prediction counts as 0. A missing routine gives 0 as well.
double clsLMSFilter_S::Predict(const float* Taps0) {
    const auto y = Orvik::DllCall(&DllRoutines::MAC_S_2, Taps0, Coefficients.data(), Taps);
    if (!y) return 0.0;
    if (!std::isfinite(*y)) {
        ResetCoeffs();
        return 0.0;
    }
    return *y;
}

// Each prediction checks the previous update; this checks the block's last one, so no
// coefficient leaves a block non-finite.
void clsLMSFilter_S::DropRunawayCoefficients() {
    const auto Power = Orvik::DllCall(&DllRoutines::SumSqrs_S_1, Coefficients.data(), Taps);
    if (Power && !std::isfinite(*Power)) ResetCoeffs();
}

void clsLMSFilter_S::DoLMSFilterA(std::span<float> Samples, int32_t Count) {
    const int32_t n = Count;
    if (n <= 0 || !Fits(n, Samples.size())) return;
    const int32_t T = Taps, D = DelayLen;
    float* Line = DelayLine.data();
    float* Coeffs = Coefficients.data();
    float* Upd = Update.data();
    const float Leak = static_cast<float>(LeakageFactor);

    double InPeak = 0.0;
    if (NormaliseGain) InPeak = Orvik::DllCall(&DllRoutines::MaxValue_S, Samples.data(), n).value_or(0.0f);

    for (int32_t i = 0; i < n; ++i) {
        float x = Samples[i];
        if (!std::isfinite(x)) x = 0.0f;
        Orvik::ShiftRightS(Line, 1, T + D);
        Line[0] = x;

        const double y = Predict(Line + D);
        double e = x - y / 32768.0;
        if (e > ErrorLimit) e = ErrorClamp;
        else if (e < -ErrorLimit) e = -ErrorClamp;

        if (FilterMode == 1) Samples[i] = FiniteFloat(e);
        else if (FilterMode == 0) Samples[i] = FiniteFloat(y / 8192.0);  // four times the prediction

        const float s = static_cast<float>(e * Mu / 32768.0);
        if (!std::isfinite(s)) continue;
        Orvik::DllCall(&DllRoutines::Copy_S, Line + D, Upd, T);
        Orvik::MpyS1(s, Upd, T);
        Orvik::MpyS1(Leak, Coeffs, T);
        Orvik::AddS2(Upd, Coeffs, T);
    }

    DropRunawayCoefficients();
    if (NormaliseGain) NormaliseBlock(GainA, Samples, n, InPeak);
}

void clsLMSFilter_S::DoLMSNoiseReducer(std::span<float> Samples, int32_t Count) {
    const int32_t n = Count;
    if (n <= 0 || !Fits(n, Samples.size())) return;
    const int32_t T = Taps, D = DelayLen;
    float* Line = DelayLine.data();
    float* Coeffs = Coefficients.data();
    float* Upd = Update.data();

    double InPeak = 0.0;
    if (NormaliseGain) InPeak = Orvik::DllCall(&DllRoutines::MaxValue_S, Samples.data(), n).value_or(0.0f) + 1e-10;
    const float r = static_cast<float>(1.0 - Mu * LeakageFactor);

    for (int32_t i = 0; i < n; ++i) {
        float x = Samples[i];
        if (!std::isfinite(x)) x = 0.0f;
        Orvik::ShiftRightS(Line, 1, T + D);
        Line[0] = x;

        const double y = Predict(Line + D);
        const double p = Orvik::DllCall(&DllRoutines::SumSqrs_S_1, Line + D, T).value_or(0.0);
        const double e = x - y;

        if (FilterMode == 0) Samples[i] = FiniteFloat(y);
        else if (FilterMode == 1) Samples[i] = FiniteFloat(e);

        // Step normalised by the power in the taps.
        const float s = static_cast<float>(e * Mu / (p + 1e-10));
        if (!std::isfinite(p) || !std::isfinite(s)) continue;
        Orvik::DllCall(&DllRoutines::Copy_S, Line + D, Upd, T);
        Orvik::MpyS1(s, Upd, T);
        Orvik::MpyS1(r, Coeffs, T);
        Orvik::AddS2(Upd, Coeffs, T);
    }

    DropRunawayCoefficients();
    if (NormaliseGain) NormaliseBlock(GainNR, Samples, n, InPeak);
}

// Scales the block by half the mean in/out peak ratio of the last 64 blocks, ramping from
// the previous block's gain so the level never steps.
void clsLMSFilter_S::NormaliseBlock(GainState& State, std::span<float> Samples, int32_t Count, double InPeak) {
    const double OutPeak = Orvik::DllCall(&DllRoutines::MaxValue_S, Samples.data(), Count).value_or(0.0f) + 1e-10;
    const float Ratio = static_cast<float>(InPeak / OutPeak);
    // A block that held non-finite samples has no meaningful ratio; it must not poison the
    // history for the next 64 blocks.
    if (std::isfinite(Ratio)) {
        State.History[State.Position] = Ratio;
        State.Position = (State.Position + 1) % static_cast<int32_t>(State.History.size());
    }
    double Sum = 0.0;
    for (float h : State.History) Sum += h;
    const double g = Sum / static_cast<double>(State.History.size()) / 2.0;

    if (Ramp.size() < static_cast<size_t>(Count)) Ramp.resize(Count);
    Orvik::DllCall(&DllRoutines::VectorRamp_S_1, static_cast<float>(State.PreviousGain), static_cast<float>(g),
                   Ramp.data(), Count);
    Orvik::MpyS2(Ramp.data(), Samples.data(), Count);
    State.PreviousGain = g;
    // A large gain on a large sample can still overflow.
    for (int32_t i = 0; i < Count; ++i)
        if (!std::isfinite(Samples[i])) Samples[i] = 0.0f;
}

// ---- Settings ------------------------------------------------------------------------------

void clsLMSFilter_S::SaveSettings() const {
    auto Save = [this](const std::string& Key, const std::string& Value) { plat::SaveSetting(App, Name, Key, Value); };
    for (size_t i = 0; i < Sets.size(); ++i) {
        const ParameterSet& S = Sets[i];
        const std::string Index = "(" + std::to_string(i) + ")";
        Save("FilterTaps" + Index, Str(S.FilterTaps));
        Save("DelayLineLen" + Index, Str(S.DelayLineLen));
        Save("Mu" + Index, Str(S.Mu));
        Save("LeakageFactor" + Index, Str(S.LeakageFactor));
        Save("NormaliseGain" + Index, BoolText(S.NormaliseGain));
        Save("Algorithm" + Index, BoolText(S.Algorithm != 0));
    }
    Save("FilterTaps", Str(Taps));
    Save("DelayLineLen", Str(DelayLen));
    Save("Mu", Str(Mu));
    Save("LeakageFactor", Str(LeakageFactor));
    Save("NormaliseGain", BoolText(NormaliseGain));
    Save("Algorithm", Str(Algorithm));
    Save("FilterMode", Str(FilterMode));
    Save("Active", BoolText(Active));
}

void clsLMSFilter_S::RestoreSettings() {
    auto Get = [this](const char* Key, const std::string& Default) { return plat::GetSetting(App, Name, Key, Default); };
    if (auto V = ToLong(Get("FilterTaps", Str(Taps)))) FilterTaps(*V);
    if (auto V = ToLong(Get("DelayLineLen", Str(DelayLen)))) DelayLineLen(*V);
    if (auto V = ToDouble(Get("Mu", Str(Mu)))) Mu = *V;
    if (auto V = ToDouble(Get("LeakageFactor", Str(LeakageFactor)))) LeakageFactor = *V;
    if (auto V = ToBool(Get("NormaliseGain", BoolText(NormaliseGain)))) NormaliseGain = *V;
    if (auto V = ToLong(Get("Algorithm", Str(Algorithm)))) Algorithm = *V;
    if (auto V = ToLong(Get("FilterMode", Str(FilterMode)))) FilterMode = *V;
    if (auto V = ToBool(Get("Active", BoolText(Active)))) Active = *V;
}
