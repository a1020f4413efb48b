#include "dsp/clHilbert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/core/PublicConstants.h"

namespace {

// True when a count is within 0 .. Limit.
bool Within(int32_t Count, size_t Limit) { return Count >= 0 && static_cast<size_t>(Count) <= Limit; }

// The copies go through a memory move that does not promise to handle overlap, so the
// delays refuse overlapping arrays.
template <class T>
bool Overlap(const T* A, const T* B, int32_t Count) {
    const auto a = reinterpret_cast<std::uintptr_t>(A);
    const auto b = reinterpret_cast<std::uintptr_t>(B);
    const auto Bytes = static_cast<std::uintptr_t>(Count) * sizeof(T);
    return Count > 0 && a < b + Bytes && b < a + Bytes;
}

}  // namespace

void clHilbert::GetCoefs(std::span<double> Coefficients, int32_t Taps) const {
    if (!Within(Taps, Coefficients.size()) || !Within(Taps, dCoeffs.size())) return;
    Orvik::CopyD(dCoeffs.data(), Coefficients.data(), Taps);
}

void clHilbert::sGetCoefs(std::span<float> Coefficients, int32_t Taps) const {
    if (!Within(Taps, Coefficients.size()) || !Within(Taps, sCoeffs.size())) return;
    Orvik::CopyS(sCoeffs.data(), Coefficients.data(), Taps);
}

void clHilbert::sSetCoefs(std::span<const float> Coefficients, int32_t Taps) {
    if (!Within(Taps, Coefficients.size()) || !Within(Taps, sCoeffs.size())) return;
    Orvik::CopyS(Coefficients.data(), sCoeffs.data(), Taps);
}

void clHilbert::dSetCoefs(std::span<const double> Coefficients, int32_t Taps) {
    if (!Within(Taps, Coefficients.size()) || !Within(Taps, dCoeffs.size())) return;
    Orvik::CopyD(Coefficients.data(), dCoeffs.data(), Taps);
}

int32_t clHilbert::Load(int32_t Taps, int32_t NumSamples) {
    if (Taps < 1 || NumSamples < 1) return -1;
    std::vector<double> Design(static_cast<size_t>(Taps) + 1, 0.0);
    double DesignGain = 0.0;
    CalcCoefficients(Taps, Design, DesignGain);
    // Without a gain there is nothing to normalise: 1/0 would make every output infinite.
    if (DesignGain == 0.0 || !std::isfinite(DesignGain)) return -1;

    dCoeffs = std::move(Design);
    sCoeffs.assign(dCoeffs.size(), 0.0f);
    WorkBuffer.assign(static_cast<size_t>(Taps) + static_cast<size_t>(NumSamples) + 2, 0.0f);
    MaxSamples = NumSamples;
    Nzeros = Taps;
    Delay = static_cast<int32_t>(std::nearbyint(Taps / 2.0));
    Gain = 1.0 / DesignGain;
    sGain = static_cast<float>(Gain);
    Orvik::DllCall(&Orvik::DllRoutines::DoubleToSingle_D_2, dCoeffs.data(), sCoeffs.data(), Taps);
    return 0;
}

void clHilbert::CalcCoefficients(int32_t Points, std::span<double> HCoeffs, double& OutGain) const {
    OutGain = 0.0;
    if (Points < 1 || !Within(Points, HCoeffs.size())) return;
    for (int32_t i = 0; i < Points; ++i) HCoeffs[i] = 0.0;

    const int32_t a = Points - 1;
    const int32_t M = static_cast<int32_t>(std::nearbyint(a / 2.0));  // centre index
    // Odd offsets only; one window value for both sides keeps the set exactly antisymmetric.
    for (int32_t i = 1; i <= M - 1; i += 2) {
        const double w = 0.54 - 0.46 * std::cos((M + i) * 6.28318530717958 / a);
        const double c = 1.0 / i;
        HCoeffs[M + i] = -c * w;
        HCoeffs[M - i] = c * w;
    }

    // Response at a quarter of the sample rate: the odd taps with alternating signs. The
    // indexes are absolute, which matches the odd offsets only for an even centre; an odd
    // centre sums even offsets, all zero.
    double g = 0.0;
    bool s = false;
    for (int32_t i = 1; i <= M - 1; i += 2) {
        if (s) g += HCoeffs[i];
        else g -= HCoeffs[i];
        s = !s;
    }
    if (s) g = -g;
    OutGain = 2.0 * g;
}

void clHilbert::sTransform(std::span<const float> SamplesIn, std::span<float> SamplesOut, int32_t NumSamples) {
    const int32_t n = NumSamples;
    if (Nzeros <= 0 || n < Nzeros || n > MaxSamples) return;
    if (!Within(n, SamplesIn.size()) || !Within(n, SamplesOut.size())) return;

    float* Work = WorkBuffer.data();
    Orvik::CopyS(SamplesIn.data(), Work + Nzeros, n);
    Orvik::DllCall(&Orvik::DllRoutines::sHilbert, Work, sCoeffs.data(), SamplesOut.data(), Nzeros, n);
    // The block's last Nzeros inputs become the next block's history. They are taken from
    // the work buffer, so an output written over the input does not disturb them.
    Orvik::CopyS(Work + n, Work, Nzeros);
    Orvik::MpyS1(sGain, SamplesOut.data(), n);
}

void clHilbert::DelaySamples(std::span<const double> SamplesIn, std::span<double> SamplesOut, int32_t NumSamples) {
    const int32_t n = NumSamples, d = Delay;
    if (d < 0 || n < d || !Within(n, SamplesIn.size()) || !Within(n, SamplesOut.size())) return;
    if (Overlap(SamplesIn.data(), SamplesOut.data(), n)) return;
    if (dHistory.size() < static_cast<size_t>(d)) dHistory.resize(d, 0.0);

    Orvik::CopyD(dHistory.data(), SamplesOut.data(), d);
    Orvik::CopyD(SamplesIn.data(), SamplesOut.data() + d, n - d);
    Orvik::CopyD(SamplesIn.data() + (n - d), dHistory.data(), d);
}

void clHilbert::sDelaySamples(std::span<const float> SamplesIn, std::span<float> SamplesOut, int32_t NumSamples) {
    const int32_t n = NumSamples, d = Delay;
    if (d < 0 || n < d || !Within(n, SamplesIn.size()) || !Within(n, SamplesOut.size())) return;
    if (Overlap(SamplesIn.data(), SamplesOut.data(), n)) return;
    const size_t Need = std::max<size_t>(static_cast<size_t>(d), 2 * static_cast<size_t>(std::max(PublicConstants::BlockSize, 0)) + 1);
    if (sHistory.size() < Need) sHistory.resize(Need, 0.0f);

    Orvik::CopyS(sHistory.data(), SamplesOut.data(), d);
    Orvik::CopyS(SamplesIn.data(), SamplesOut.data() + d, n - d);
    Orvik::CopyS(SamplesIn.data() + (n - d), sHistory.data(), d);
}
