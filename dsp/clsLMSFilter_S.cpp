#include "dsp/clsLMSFilter_S.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVIK_LMS_WIDE 1
#endif

#include "dsp/NspLibrary.h"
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
    ReserveWork();
}

void clsLMSFilter_S::DelayLineLen(int32_t D) {
    D = ClampDelay(D, MaxDelayLine);
    DelayLen = D;
    DelayLine.assign(static_cast<size_t>(D) + static_cast<size_t>(Taps) + 1, 0.0f);
    if (Update.size() < DelayLine.size()) Update.resize(DelayLine.size(), 0.0f);
    ReserveWork();
}

void clsLMSFilter_S::DefDelayLineLen(int32_t D) { DefDelayLen = ClampDelay(D, MaxDelayLine); }

void clsLMSFilter_S::Grow(int32_t T, int32_t D) {
    const size_t Line = static_cast<size_t>(T) + static_cast<size_t>(D) + 1;
    if (Coefficients.size() < static_cast<size_t>(T) + 1) Coefficients.resize(static_cast<size_t>(T) + 1, 0.0f);
    if (DelayLine.size() < Line) DelayLine.resize(Line, 0.0f);
    if (Update.size() < Line) Update.resize(Line, 0.0f);
    ReserveWork();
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

namespace {

// The per-sample arithmetic is done here rather than through the library, with the library's
// own operations in its own order, so the results stay bit for bit what the routines give:
// MAC_S_2 and SumSqrs_S_1 keep four double running sums over the index mod 4 (the remainder
// goes to the first) and return (S0 + S1) + (S2 + S3); the update rounds each product and
// the sum to float, as Copy_S, Mpy_S_1 twice and Add_S_2 do. Nothing may fuse a multiply
// with an add here: the build's ISO mode keeps contraction off, and the bit-for-bit test
// against the library route would catch it.
struct TapSums {
    double Mac = 0.0;  // Next[k] * Coeffs[k]
    double Sqr = 0.0;  // Next[k]^2
};

// The taps left over after the groups of four (their sums go to the first running sum), and
// the sums combined in the library's order.
template <bool Adapt, bool Sum, bool Squares>
TapSums Finish(int32_t k, const float* Taps, const float* Next, float* Coeffs, int32_t T, float Leak, float Step,
               double (&M)[4], double (&Q)[4]) {
    for (; k < T; ++k) {
        if constexpr (Adapt) {
            const float Up = Taps[k] * Step;
            const float Kept = Coeffs[k] * Leak;
            Coeffs[k] = Kept + Up;
        }
        if constexpr (Sum) {
            M[0] += double(Next[k]) * Coeffs[k];
            if constexpr (Squares) Q[0] += double(Next[k]) * Next[k];
        }
    }
    return {(M[0] + M[1]) + (M[2] + M[3]), (Q[0] + Q[1]) + (Q[2] + Q[3])};
}

// One pass over the T coefficients. Adapt: Coeffs[k] = Coeffs[k] * Leak + Taps[k] * Step.
// Sum: then the sums over Next and the coefficients as they now are (Squares: the power too).
// Fusing the update of one sample with the prediction of the next halves the passes.
template <bool Adapt, bool Sum, bool Squares>
TapSums Pass(const float* Taps, const float* Next, float* Coeffs, int32_t T, float Leak, float Step) {
    double M[4] = {0.0, 0.0, 0.0, 0.0}, Q[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t k = 0;
#if defined(__SSE2__)
    __m128d M01 = _mm_setzero_pd(), M23 = _mm_setzero_pd(), Q01 = _mm_setzero_pd(), Q23 = _mm_setzero_pd();
    const __m128 Leak4 = _mm_set1_ps(Leak), Step4 = _mm_set1_ps(Step);
    for (; k + 4 <= T; k += 4) {
        __m128 c = _mm_loadu_ps(Coeffs + k);
        if constexpr (Adapt) {
            c = _mm_add_ps(_mm_mul_ps(c, Leak4), _mm_mul_ps(_mm_loadu_ps(Taps + k), Step4));
            _mm_storeu_ps(Coeffs + k, c);
        }
        if constexpr (Sum) {
            const __m128 x = _mm_loadu_ps(Next + k);
            const __m128d x01 = _mm_cvtps_pd(x), x23 = _mm_cvtps_pd(_mm_movehl_ps(x, x));
            M01 = _mm_add_pd(M01, _mm_mul_pd(x01, _mm_cvtps_pd(c)));
            M23 = _mm_add_pd(M23, _mm_mul_pd(x23, _mm_cvtps_pd(_mm_movehl_ps(c, c))));
            if constexpr (Squares) {
                Q01 = _mm_add_pd(Q01, _mm_mul_pd(x01, x01));
                Q23 = _mm_add_pd(Q23, _mm_mul_pd(x23, x23));
            }
        }
    }
    _mm_storeu_pd(M, M01);
    _mm_storeu_pd(M + 2, M23);
    _mm_storeu_pd(Q, Q01);
    _mm_storeu_pd(Q + 2, Q23);
#else
    for (; k + 4 <= T; k += 4) {
        for (int32_t j = 0; j < 4; ++j) {
            if constexpr (Adapt) {
                const float Up = Taps[k + j] * Step;
                const float Kept = Coeffs[k + j] * Leak;
                Coeffs[k + j] = Kept + Up;
            }
            if constexpr (Sum) {
                M[j] += double(Next[k + j]) * Coeffs[k + j];
                if constexpr (Squares) Q[j] += double(Next[k + j]) * Next[k + j];
            }
        }
    }
#endif
    return Finish<Adapt, Sum, Squares>(k, Taps, Next, Coeffs, T, Leak, Step, M, Q);
}

#if defined(ORVIK_LMS_WIDE)
// The same pass with the four running sums in one 256-bit register, for processors that have
// it (no fused multiply-add: each product and sum is rounded as above).
template <bool Adapt, bool Sum, bool Squares>
__attribute__((target("avx2"))) TapSums PassWide(const float* Taps, const float* Next, float* Coeffs, int32_t T,
                                                 float Leak, float Step) {
    double M[4], Q[4];
    __m256d M4 = _mm256_setzero_pd(), Q4 = _mm256_setzero_pd();
    const __m128 Leak4 = _mm_set1_ps(Leak), Step4 = _mm_set1_ps(Step);
    int32_t k = 0;
    for (; k + 4 <= T; k += 4) {
        __m128 c = _mm_loadu_ps(Coeffs + k);
        if constexpr (Adapt) {
            c = _mm_add_ps(_mm_mul_ps(c, Leak4), _mm_mul_ps(_mm_loadu_ps(Taps + k), Step4));
            _mm_storeu_ps(Coeffs + k, c);
        }
        if constexpr (Sum) {
            const __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(Next + k));
            M4 = _mm256_add_pd(M4, _mm256_mul_pd(x, _mm256_cvtps_pd(c)));
            if constexpr (Squares) Q4 = _mm256_add_pd(Q4, _mm256_mul_pd(x, x));
        }
    }
    _mm256_storeu_pd(M, M4);
    _mm256_storeu_pd(Q, Q4);
    return Finish<Adapt, Sum, Squares>(k, Taps, Next, Coeffs, T, Leak, Step, M, Q);
}

bool WideAvailable() {
    static const bool Has = __builtin_cpu_supports("avx2");
    return Has;
}
#else
bool WideAvailable() { return false; }
#endif

// The per-routine route, used when a routine of the one-pass route is missing: the newest
// sample (non-finite taken as 0) shifted into the delay line of Length values ...
float ShiftIn(float* Line, int32_t Length, float Sample) {
    const float x = std::isfinite(Sample) ? Sample : 0.0f;
    Orvik::ShiftRightS(Line, 1, Length);
    Line[0] = x;
    return x;
}

// ... and the coefficient update Coeffs = Coeffs * Keep + Taps * Step, one routine at a time.
void StepThroughLibrary(const float* Taps, float* Upd, float* Coeffs, int32_t T, float Step, float Keep) {
    Orvik::DllCall(&DllRoutines::Copy_S, Taps, Upd, T);
    Orvik::MpyS1(Step, Upd, T);
    Orvik::MpyS1(Keep, Coeffs, T);
    Orvik::AddS2(Upd, Coeffs, T);
}

template <bool Adapt, bool Sum, bool Squares>
TapSums RunPass(bool Wide, const float* Taps, const float* Next, float* Coeffs, int32_t T, float Leak, float Step) {
#if defined(ORVIK_LMS_WIDE)
    if (Wide) return PassWide<Adapt, Sum, Squares>(Taps, Next, Coeffs, T, Leak, Step);
#endif
    (void)Wide;
    return Pass<Adapt, Sum, Squares>(Taps, Next, Coeffs, T, Leak, Step);
}

// Whether every routine the per-sample steps stand for is there on its route. When one is
// missing the block takes the steps through the library, so it degrades as it always did.
bool StepRoutinesBound() {
    if (!Orvik::LoadDspLibrary()) return false;
    const DllRoutines& R = Orvik::Dll();
    if (!R.MAC_S_2 || !R.SumSqrs_S_1 || !R.Copy_S || !R.ShiftRight_S_1) return false;
    if (Orvik::SPLEnabled) return Orvik::LoadNspLibrary() && Orvik::Nsp().nspsbMpy1 && Orvik::Nsp().nspsbAdd2;
    return R.Mpy_S_1 && R.Add_S_2;
}

}  // namespace

void clsLMSFilter_S::Filter(std::span<float> Samples, int32_t Count) {
    if (!Active) return;
    if (Algorithm == 0) DoLMSFilterA(Samples, Count);
    else if (Algorithm == 1) DoLMSNoiseReducer(Samples, Count);
}

void clsLMSFilter_S::ResetCoeffs() { std::fill_n(Coefficients.begin(), Taps, 1.0f); }

void clsLMSFilter_S::ClrBuffer() { std::fill_n(DelayLine.begin(), Taps, 0.0f); }

void clsLMSFilter_S::ReserveWork() {
    Work.reserve(static_cast<size_t>(std::max(PublicConstants::BlockSize, 0)) + DelayLine.size());
}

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

// Both algorithms sample by sample: the same steps as the library route below, without a
// shift of the delay line per sample. The block's samples go newest first in front of the
// delay line in Work, so the line at sample i simply starts one element earlier than at
// sample i - 1; the line is written back at the end of the block.
template <bool NoiseReducer>
void clsLMSFilter_S::AdaptBlock(std::span<float> Samples, int32_t n, float Leak) {
    const int32_t T = Taps, D = DelayLen;
    // The elements the shift moves (T + D), or the one element written when it moves none.
    const int32_t Live = std::max(T + D, 1);
    Work.resize(static_cast<size_t>(n) + static_cast<size_t>(Live));
    float* History = Work.data();
    std::copy_n(DelayLine.data(), Live, History + n);
    for (int32_t i = 0; i < n; ++i) {
        const float x = Samples[i];
        History[n - 1 - i] = std::isfinite(x) ? x : 0.0f;
    }
    float* Coeffs = Coefficients.data();
    const bool Wide = WideAvailable();

    TapSums Next = RunPass<false, true, NoiseReducer>(Wide, nullptr, History + (n - 1) + D, Coeffs, T, 0.0f, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        const float* Line = History + (n - 1 - i);
        const float x = Line[0];
        double y = Next.Mac;
        if (!std::isfinite(y)) {
            ResetCoeffs();
            y = 0.0;
        }
        float s;
        bool Adapt;
        if constexpr (NoiseReducer) {
            const double p = Next.Sqr;
            const double e = x - y;
            if (FilterMode == 0) Samples[i] = FiniteFloat(y);
            else if (FilterMode == 1) Samples[i] = FiniteFloat(e);
            s = static_cast<float>(e * Mu / (p + 1e-10));
            Adapt = std::isfinite(p) && std::isfinite(s);
        } else {
            double e = x - y / 32768.0;
            if (e > ErrorLimit) e = ErrorClamp;
            else if (e < -ErrorLimit) e = -ErrorClamp;
            if (FilterMode == 1) Samples[i] = FiniteFloat(e);
            else if (FilterMode == 0) Samples[i] = FiniteFloat(y / 8192.0);  // four times the prediction
            s = static_cast<float>(e * Mu / 32768.0);
            Adapt = std::isfinite(s);
        }

        const float* TapsNow = Line + D;
        if (i + 1 < n) {
            const float* TapsNext = TapsNow - 1;
            Next = Adapt ? RunPass<true, true, NoiseReducer>(Wide, TapsNow, TapsNext, Coeffs, T, Leak, s)
                         : RunPass<false, true, NoiseReducer>(Wide, nullptr, TapsNext, Coeffs, T, 0.0f, 0.0f);
        } else if (Adapt) {
            RunPass<true, false, false>(Wide, TapsNow, nullptr, Coeffs, T, Leak, s);
        }
    }
    std::copy_n(History, Live, DelayLine.data());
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

    if (StepRoutinesBound()) {
        AdaptBlock<false>(Samples, n, Leak);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const float x = ShiftIn(Line, T + D, Samples[i]);

            const double y = Predict(Line + D);
            double e = x - y / 32768.0;
            if (e > ErrorLimit) e = ErrorClamp;
            else if (e < -ErrorLimit) e = -ErrorClamp;

            if (FilterMode == 1) Samples[i] = FiniteFloat(e);
            else if (FilterMode == 0) Samples[i] = FiniteFloat(y / 8192.0);  // four times the prediction

            const float s = static_cast<float>(e * Mu / 32768.0);
            if (!std::isfinite(s)) continue;
            StepThroughLibrary(Line + D, Upd, Coeffs, T, s, Leak);
        }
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

    if (StepRoutinesBound()) {
        AdaptBlock<true>(Samples, n, r);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const float x = ShiftIn(Line, T + D, Samples[i]);

            const double y = Predict(Line + D);
            const double p = Orvik::DllCall(&DllRoutines::SumSqrs_S_1, Line + D, T).value_or(0.0);
            const double e = x - y;

            if (FilterMode == 0) Samples[i] = FiniteFloat(y);
            else if (FilterMode == 1) Samples[i] = FiniteFloat(e);

            // Step normalised by the power in the taps.
            const float s = static_cast<float>(e * Mu / (p + 1e-10));
            if (!std::isfinite(p) || !std::isfinite(s)) continue;
            StepThroughLibrary(Line + D, Upd, Coeffs, T, s, r);
        }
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
