/*
 * Makes test tones and noise, and measures signals by direct sums. Level readings share one scale:
 * amplitude 1 is 0 dB, and -400 dB stands for nothing at all. The free functions keep no state
 * between calls; ToneSource alone carries a sample count onward, so its blocks join up. The breaks
 * that ToneBreaks finds are in the form and order LongestUnbroken takes to pick the longest intact
 * stretch.
 */
#include "tests/support/Signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace testsupport {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// 4-term Blackman-Harris window over Count samples (symmetric form).
double WindowAt(size_t N, size_t Count) {
    // Count - 1 is a divisor below, so a single sample simply gets weight 1.
    if (Count < 2) return 1.0;
    const double X = TwoPi * static_cast<double>(N) / static_cast<double>(Count - 1);
    // The four terms add up to 1 in the middle of the span and to 0.00006 at both ends.
    return 0.35875 - 0.48829 * std::cos(X) + 0.14128 * std::cos(2.0 * X) - 0.01168 * std::cos(3.0 * X);
}

// Windowed single-frequency DFT of I + jQ (Q may be empty), and the window's sum.
std::complex<double> OneBin(std::span<const float> I, std::span<const float> Q, double SampleRateHz,
                            double FrequencyHz, double& WindowSum) {
    const double W = TwoPi * FrequencyHz / SampleRateHz;
    std::complex<double> Acc = 0.0;
    WindowSum = 0.0;
    for (size_t N = 0; N < I.size(); ++N) {
        const double Win = WindowAt(N, I.size());
        WindowSum += Win;
        // With Q present, +f and -f are different bins; without it a real tone shows equally in
        // both. A Q that is not empty must be at least as long as I.
        const std::complex<double> X(I[N], Q.empty() ? 0.0 : static_cast<double>(Q[N]));
        // The phase from the sample index each time: no drift over long spans.
        Acc += Win * X * std::polar(1.0, -W * static_cast<double>(N));
    }
    return Acc;
}

// Zero has no logarithm, so it gets a finite floor that still compares and prints normally.
double ToDb(double Amplitude) { return Amplitude > 0.0 ? 20.0 * std::log10(Amplitude) : -400.0; }

}  // namespace

ToneSource::ToneSource(double FrequencyHz, double SampleRateHz, double Amplitude, double PhaseRad)
    : Frequency(FrequencyHz), SampleRate(SampleRateHz), Amp(Amplitude), Phase0(PhaseRad) {}

double ToneSource::PhaseAt(int64_t N) const {
    // Reduce the cycle count first so the angle stays small for long runs.
    const double Cycles = Frequency * static_cast<double>(N) / SampleRate;
    // For 1000 Hz at 48000 samples per second, N = 100 is 2.0833 cycles; only 0.0833 is kept, an
    // angle of 0.5236. floor keeps the fraction in 0 to 1 for negative frequencies too.
    return TwoPi * (Cycles - std::floor(Cycles)) + Phase0;
}

void ToneSource::Fill(std::span<float> Out) {
    // Count lives on after the call, so the next block, from here or from FillIQ, continues the
    // phase without a jump.
    for (float& S : Out) S = static_cast<float>(Amp * std::cos(PhaseAt(Count++)));
}

void ToneSource::FillIQ(std::span<float> I, std::span<float> Q) {
    const size_t Len = std::min(I.size(), Q.size());
    for (size_t N = 0; N < Len; ++N) {
        const double P = PhaseAt(Count++);
        I[N] = static_cast<float>(Amp * std::cos(P));
        Q[N] = static_cast<float>(Amp * std::sin(P));
    }
}

double PowerDbAt(std::span<const float> X, double SampleRateHz, double FrequencyHz) {
    double WindowSum = 0.0;
    const std::complex<double> Bin = OneBin(X, {}, SampleRateHz, FrequencyHz, WindowSum);
    // An empty span leaves the window sum at 0, which must not become a divisor.
    if (WindowSum <= 0.0) return -400.0;
    // A real tone puts half its amplitude at +f and half at -f, hence the 2: amplitude 1 gives a
    // bin of 0.5 times the window sum and reads 0 dB. This holds for frequencies well away from 0
    // and from half the sample rate.
    return ToDb(2.0 * std::abs(Bin) / WindowSum);
}

double PowerDbAtIQ(std::span<const float> I, std::span<const float> Q, double SampleRateHz, double FrequencyHz) {
    const size_t Len = std::min(I.size(), Q.size());
    double WindowSum = 0.0;
    const std::complex<double> Bin = OneBin(I.first(Len), Q.first(Len), SampleRateHz, FrequencyHz, WindowSum);
    if (WindowSum <= 0.0) return -400.0;
    // No doubling here: a complex tone has its whole amplitude in one bin.
    return ToDb(std::abs(Bin) / WindowSum);
}

double RmsDb(std::span<const float> X) {
    if (X.empty()) return -400.0;
    double Sum = 0.0;
    for (float S : X) Sum += static_cast<double>(S) * S;
    // A sine of amplitude 1 reads about -3 dB here, against 0 dB from PowerDbAt.
    return ToDb(std::sqrt(Sum / static_cast<double>(X.size())));
}

double ToneFrequencyHz(std::span<const float> X, double SampleRateHz) {
    if (X.empty()) return 0.0;
    double Mean = 0.0;
    for (const float V : X) Mean += V;
    Mean /= static_cast<double>(X.size());
    double First = -1.0, Last = -1.0;
    int64_t Crossings = 0;
    for (size_t N = 1; N < X.size(); ++N) {
        const double A = X[N - 1] - Mean, B = X[N] - Mean;
        // Only rising crossings count, and a sample exactly on the mean counts once, as the end of
        // its step.
        if (!(A < 0.0 && B >= 0.0)) continue;
        // Straight-line interpolation between the two samples: A = -0.25 and B = 0.75 put the
        // crossing 0.25 of a sample after N - 1.
        const double At = static_cast<double>(N - 1) + A / (A - B);
        if (First < 0.0) First = At;
        Last = At;
        ++Crossings;
    }
    if (Crossings < 2 || Last <= First) return 0.0;
    // Crossings enclose one period fewer than their number: 11 of them spread over 480 samples at
    // 48000 per second give 10 * 48000 / 480 = 1000 Hz.
    return static_cast<double>(Crossings - 1) * SampleRateHz / (Last - First);
}

std::vector<ToneBreak> ToneBreaks(std::span<const float> X, double SampleRateHz, double FrequencyHz, double Tolerance) {
    std::vector<ToneBreak> Out;
    if (X.size() < 3 || SampleRateHz <= 0.0) return Out;
    double Peak = 0.0;
    for (const float V : X) Peak = std::max(Peak, std::fabs(static_cast<double>(V)));
    if (Peak == 0.0) return {{0, X.size(), true}};
    // The amplitude: the level most samples near the tone's crests reach (a lone spike does
    // not set it): the root-mean-square of the samples above a tenth of the peak, times sqrt 2.
    double Sum = 0.0;
    size_t Count = 0;
    for (const float V : X)
        if (std::fabs(static_cast<double>(V)) > 0.1 * Peak) {
            Sum += static_cast<double>(V) * V;
            ++Count;
        }
    const double Amplitude = std::sqrt(2.0 * Sum / static_cast<double>(std::max<size_t>(Count, 1)));
    auto Add = [&Out](size_t At, size_t Length, bool Silent) {
        // One bad sample also spoils the predictions for the two after it. Hits that close are
        // merged: a spike at 100 flagged at 100, 101 and 102 becomes one break of length 3.
        if (!Out.empty() && Out.back().Silent == Silent && At <= Out.back().At + Out.back().Length + 2) {
            Out.back().Length = std::max(Out.back().Length, At + Length - Out.back().At);
            return;
        }
        Out.push_back({At, Length, Silent});
    };
    // Silence first: a jump at its edges belongs to it.
    std::vector<bool> InSilence(X.size(), false);
    for (size_t N = 0; N < X.size();) {
        size_t End = N;
        while (End < X.size() && std::fabs(static_cast<double>(X[End])) < 0.02 * Amplitude) ++End;
        // A tone passes through this quiet band at each zero crossing, so only a run of 24 samples
        // or more counts as silence.
        if (End - N >= 24) {
            for (size_t K = N; K < End; ++K) InSilence[K] = true;
        }
        N = End == N ? N + 1 : End;
    }
    // A steady sine obeys x[n] = 2 cos(w) x[n-1] - x[n-2] whatever its amplitude and phase, so
    // neither has to be fitted before looking for breaks.
    const double TwoCos = 2.0 * std::cos(2.0 * std::numbers::pi * FrequencyHz / SampleRateHz);
    for (size_t N = 0; N < X.size(); ++N) {
        if (InSilence[N]) {
            size_t End = N;
            while (End < X.size() && InSilence[End]) ++End;
            Add(N, End - N, true);
            N = End;  // the sample after the silence starts the tone again
            // Together with the loop's own step this resumes at End + 2, the first sample with two
            // predecessors after the silence to predict from.
            ++N;
            continue;
        }
        if (N < 2 || InSilence[N - 1] || InSilence[N - 2]) continue;
        const double Predicted = TwoCos * X[N - 1] - X[N - 2];
        if (std::fabs(X[N] - Predicted) > Tolerance * Amplitude) Add(N, 1, false);
    }
    return Out;
}

std::pair<size_t, size_t> LongestUnbroken(size_t Size, const std::vector<ToneBreak>& Breaks) {
    std::pair<size_t, size_t> Best{0, 0};
    size_t From = 0;
    for (const ToneBreak& B : Breaks) {
        if (B.At > From && B.At - From > Best.second) Best = {From, B.At - From};
        // Breaks must come in ascending order of At; max copes with overlaps. For Size 100 and one
        // break at 30 of length 10, the runs are 0 to 29 and 40 to 99, and the result is {40, 60}.
        From = std::max(From, B.At + B.Length);
    }
    if (Size > From && Size - From > Best.second) Best = {From, Size - From};
    return Best;
}

std::vector<double> ConvolveDirect(std::span<const float> X, std::span<const float> H) {
    // Without this the length below would be wrong for empty input; 3 and 2 samples give 4.
    if (X.empty() || H.empty()) return {};
    std::vector<double> Y(X.size() + H.size() - 1, 0.0);
    for (size_t N = 0; N < X.size(); ++N) {
        const double Xn = X[N];
        if (Xn == 0.0) continue;
        for (size_t K = 0; K < H.size(); ++K) Y[N + K] += Xn * static_cast<double>(H[K]);
    }
    return Y;
}

// Neither windowed nor normalised, so a kernel whose taps sum to 1 has gain 0 dB at 0 Hz.
std::complex<double> KernelResponseAt(std::span<const float> Kernel, double SampleRateHz, double FrequencyHz) {
    const double W = TwoPi * FrequencyHz / SampleRateHz;
    std::complex<double> Acc = 0.0;
    for (size_t N = 0; N < Kernel.size(); ++N)
        Acc += static_cast<double>(Kernel[N]) * std::polar(1.0, -W * static_cast<double>(N));
    return Acc;
}

double KernelGainDbAt(std::span<const float> Kernel, double SampleRateHz, double FrequencyHz) {
    return ToDb(std::abs(KernelResponseAt(Kernel, SampleRateHz, FrequencyHz)));
}

std::vector<std::complex<double>> NaiveDft(std::span<const std::complex<double>> In, bool Inverse) {
    const size_t Count = In.size();
    std::vector<std::complex<double>> Out(Count);
    if (Count == 0) return Out;
    // Twiddles by index: k*n taken modulo N keeps every angle exact to one rounding.
    std::vector<std::complex<double>> Twiddle(Count);
    const double Sign = Inverse ? 1.0 : -1.0;
    for (size_t M = 0; M < Count; ++M)
        Twiddle[M] = std::polar(1.0, Sign * TwoPi * static_cast<double>(M) / static_cast<double>(Count));
    for (size_t K = 0; K < Count; ++K) {
        std::complex<double> Acc = 0.0;
        size_t Index = 0;
        for (size_t N = 0; N < Count; ++N) {
            Acc += In[N] * Twiddle[Index];
            Index += K;
            // Index and K are both below Count, so one subtraction is enough to wrap. For Count 8
            // and K 3 the indices run 0, 3, 6, 1, 4, 7, 2, 5.
            if (Index >= Count) Index -= Count;
        }
        // Only the inverse divides by Count, so forward followed by inverse gives the input back.
        Out[K] = Inverse ? Acc / static_cast<double>(Count) : Acc;
    }
    return Out;
}

std::vector<std::complex<double>> NaiveDft(std::span<const float> Re, std::span<const float> Im, bool Inverse) {
    std::vector<std::complex<double>> In(Re.size());
    // Re sets the length; a shorter or empty Im is filled up with zeros.
    for (size_t N = 0; N < Re.size(); ++N) In[N] = {Re[N], N < Im.size() ? static_cast<double>(Im[N]) : 0.0};
    return NaiveDft(In, Inverse);
}

std::vector<float> UniformNoise(size_t Count, uint32_t Seed, float Amplitude) {
    // A generator seeded afresh on each call makes equal arguments give equal noise. Amplitude
    // must not be negative, as it forms both ends of the range.
    std::mt19937 Gen(Seed);
    std::uniform_real_distribution<float> Dist(-Amplitude, Amplitude);
    std::vector<float> Out(Count);
    for (float& S : Out) S = Dist(Gen);
    return Out;
}

}  // namespace testsupport
