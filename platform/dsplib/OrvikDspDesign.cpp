// Windows, band-pass and band-stop kernels, and the Hilbert FIR.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/dsplib/OrvikDsp.h"

namespace {

constexpr double Pi = 3.141592653589793238462643383280;
constexpr double TwoPi = 2.0 * Pi;

// Ideal band-pass tap at distance b from the kernel's centre (b may be a half-integer when the
// kernel length is odd). The quadrature form has H(w) = -j*sgn(w) in the band.
double BandPassTap(double b, double WL, double WH, bool Quadrature) {
    if (b == 0.0) return Quadrature ? 0.0 : (WH - WL) / Pi;
    if (Quadrature) return (std::cos(b * WL) - std::cos(b * WH)) / (Pi * b);
    return (std::sin(b * WH) - std::sin(b * WL)) / (Pi * b);
}

// The band-pass from 0 to pi, with exact zeros at whole distances where the library sine
// leaves a residue.
double AllPassTap(double b, bool Quadrature) {
    if (b == 0.0) return Quadrature ? 0.0 : 1.0;
    if (b == std::floor(b)) {
        if (!Quadrature) return 0.0;
        return std::fmod(std::fabs(b), 2.0) == 1.0 ? 2.0 / (Pi * b) : 0.0;
    }
    return BandPassTap(b, 0.0, Pi, Quadrature);
}

// N-1 taps centred on (N-2)/2 at positions 0 .. N-2: the kernel then spans no more than the
// N-2 samples that the FFT filter carries from block to block.
double TapDistance(int32_t i, int32_t Points) { return i - (Points - 2) / 2.0; }

}  // namespace

extern "C" void CalcWindowCoeffs_D(int32_t Points, double* Dst, int32_t WindowType) {
    if (Points <= 0 || WindowType < 1 || WindowType > 3) return;
    if (Points == 1) {  // M = 0: a single point passes unchanged
        Dst[0] = 1.0;
        return;
    }
    const double M = Points - 1;
    for (int32_t i = 0; i < Points; ++i) {
        const double X = TwoPi * i / M;
        switch (WindowType) {
            case 1: Dst[i] = 0.54 - 0.46 * std::cos(X); break;                               // Hamming
            case 2: Dst[i] = 0.42 - 0.5 * std::cos(X) + 0.08 * std::cos(2.0 * X); break;     // Blackman
            default: Dst[i] = 0.5 - 0.5 * std::cos(X); break;                                // Hann
        }
    }
}

extern "C" void CalcBPFilterCoeffs(int32_t Points, double* Coeffs, double FHRadians, double FLRadians,
                                   int32_t QPhase) {
    if (Points <= 0) return;
    // Edges the wrong way round would give the negated kernel, a filter that inverts its band.
    if (FLRadians > FHRadians) std::swap(FLRadians, FHRadians);
    for (int32_t i = 0; i < Points - 1; ++i)
        Coeffs[i] = BandPassTap(TapDistance(i, Points), FLRadians, FHRadians, QPhase != 0);
    Coeffs[Points - 1] = 0.0;
}

extern "C" void CalcBSFilterCoeffs(int32_t Points, double* CoeffsD, float* CoeffsS, const double* Window,
                                   double FHRadians, double FLRadians, int32_t QPhase) {
    if (Points <= 0) return;
    if (FLRadians > FHRadians) std::swap(FLRadians, FHRadians);
    const bool Quadrature = QPhase != 0;
    for (int32_t i = 0; i < Points - 1; ++i) {
        const double b = TapDistance(i, Points);
        const double Tap = AllPassTap(b, Quadrature) - BandPassTap(b, FLRadians, FHRadians, Quadrature);
        CoeffsD[i] = Tap * Window[i];
        CoeffsS[i] = static_cast<float>(CoeffsD[i]);
    }
    CoeffsD[Points - 1] = 0.0;
    CoeffsS[Points - 1] = 0.0f;
}

extern "C" void sHilbert(const float* Work, const float* Coeffs, float* Out, int32_t Nzeros, int32_t Count) {
    if (Count <= 0) return;
    const int32_t Taps = std::max(Nzeros, 0);
    // A chunk of outputs at a time, tap by tap: contiguous loops in double without reordering
    // any sum.
    constexpr int32_t Chunk = 64;
    double Acc[Chunk];
    for (int32_t n0 = 0; n0 < Count; n0 += Chunk) {
        const int32_t Len = std::min(Chunk, Count - n0);
        for (int32_t r = 0; r < Len; ++r) Acc[r] = 0.0;
        for (int32_t k = 0; k < Taps; ++k) {
            const double C = Coeffs[k];
            const float* X = Work + (Taps + n0 - k);
            for (int32_t r = 0; r < Len; ++r) Acc[r] += C * X[r];
        }
        for (int32_t r = 0; r < Len; ++r) Out[n0 + r] = static_cast<float>(Acc[r]);
    }
}
