// clsFFTFilter: kernel and window design. Every design leaves the windowed kernel in
// CoeffsD[0 .. N-1] and its single-precision copy in CoeffsS[0 .. N-1], with position N-1
// zero so the kernel fits the filter's N-2 sample overlap.
//
// Quadrature forms (QPhase) have the response -j*sgn(w) in the band, taps
// (cos(b*wL) - cos(b*wH))/(pi*b), the same sign as the library's: the receive chain pairs an
// in-phase and a quadrature filter, and a design that flipped the sign would swap the
// sidebands it separates.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "dsp/Orvik.h"
#include "dsp/clsFFTFilter.h"

namespace {

constexpr double Pi = 3.14159265358979;
constexpr double HalfPi = 1.570796326794895;
constexpr double TwoPi = 6.28318530717958;
constexpr double FourPi = 12.56637061435916;

}  // namespace

// Edges in radians, lower first: edges given the wrong way round are swapped, so a design
// never comes out empty or inverted.
void clsFFTFilter::Edges(double& WL, double& WH) const {
    WL = std::min(FLRadians, FHRadians);
    WH = std::max(FLRadians, FHRadians);
}

bool clsFFTFilter::CalcWindowCoeffs(int32_t lWindowType) {
    if (!Sized()) return false;
    return Orvik::DllCall(&Orvik::DllRoutines::CalcWindowCoeffs_D, Size, WindowD.data(), lWindowType);
}

bool clsFFTFilter::CalcWindowCoeffs_Own(std::span<double> WindowCoeffs, int32_t NumPoints, int32_t lWindowType) {
    // One point has no span to spread a window over.
    if (NumPoints < 2 || WindowCoeffs.size() < static_cast<size_t>(NumPoints)) return false;
    if (lWindowType != 1 && lWindowType != 2) return true;
    const double M = NumPoints - 1;
    for (int32_t I = 0; I < NumPoints; ++I) {
        WindowCoeffs[static_cast<size_t>(I)] =
            lWindowType == 1 ? 0.54 - 0.46 * std::cos(TwoPi * I / M)
                             : 0.42 - 0.5 * std::cos(TwoPi * I / M) + 0.08 * std::cos(FourPi * I / M);
    }
    return true;
}

// ---- Library designs -------------------------------------------------------------------------

bool clsFFTFilter::CalcBandPass() {
    if (PhaseAngle != 0.0) return CalcBandPass_VarPhase();
    if (!Sized()) return false;
    double WL = 0.0, WH = 0.0;
    Edges(WL, WH);
    using Orvik::DllRoutines;
    if (!Orvik::DllCall(&DllRoutines::CalcBPFilterCoeffs, Size, CoeffsD.data(), WH, WL, QPhase ? -1 : 0))
        return false;
    if (!Orvik::DllCall(&DllRoutines::Mpy_D_2, WindowD.data(), CoeffsD.data(), Size)) return false;
    if (NormaliseGain) {
        // One plus the mean tap, not the reciprocal of the sum: near 1 for a band away from
        // 0 Hz, whose taps sum to about zero.
        const auto Sum = Orvik::DllCall(&DllRoutines::Sum_D_1, CoeffsD.data(), Size);
        if (!Sum) return false;
        if (!Orvik::DllCall(&DllRoutines::Mpy_D_1, 1.0 + *Sum / Size, CoeffsD.data(), Size)) return false;
    }
    return Orvik::DllCall(&DllRoutines::DoubleToSingle_D_2, CoeffsD.data(), CoeffsS.data(), Size);
}

bool clsFFTFilter::CalcBandStop_Lib() {
    if (!Sized()) return false;
    double WL = 0.0, WH = 0.0;
    Edges(WL, WH);
    return Orvik::DllCall(&Orvik::DllRoutines::CalcBSFilterCoeffs, Size, CoeffsD.data(), CoeffsS.data(),
                          static_cast<const double*>(WindowD.data()), WH, WL, QPhase ? -1 : 0);
}

// ---- Designs computed here -------------------------------------------------------------------

// Taps b = -K .. K, K = (N-1)\2, at positions b + K; for even N position N-1 is no tap and
// holds 0. Windowed, scaled by 1 + sum/(N-1) when NormaliseGain, copied to single precision.
bool clsFFTFilter::VarPhaseKernel(double Phi) {
    if (!Sized()) return false;
    double WL = 0.0, WH = 0.0;
    Edges(WL, WH);
    const int32_t M = Size - 1;
    const int32_t K = M / 2;
    for (int32_t B = -K; B <= K; ++B) {
        double Tap = 0.0;
        if (!QPhase) {
            Tap = B != 0 ? (std::sin(B * WH) - std::sin(B * WL)) / (Pi * B) : (WH - WL) / Pi;
        } else if (B != 0) {
            // With Phi 0 this is (cos(b*wL) - cos(b*wH))/(pi*b).
            Tap = (std::sin(Phi + HalfPi - B * (Phi + WL)) - std::sin(Phi + HalfPi - B * (Phi + WH))) /
                  (B * (Phi + Pi));
        }
        CoeffsD[static_cast<size_t>(B + K)] = Tap;
    }
    for (int32_t I = 2 * K + 1; I < Size; ++I) CoeffsD[static_cast<size_t>(I)] = 0.0;
    for (int32_t I = 0; I <= M; ++I) CoeffsD[static_cast<size_t>(I)] *= WindowD[static_cast<size_t>(I)];
    if (NormaliseGain && M > 0) {
        const double Sum = std::accumulate(CoeffsD.begin(), CoeffsD.begin() + Size, 0.0);
        const double Gain = 1.0 + Sum / M;
        for (int32_t I = 0; I <= M; ++I) CoeffsD[static_cast<size_t>(I)] *= Gain;
    }
    for (int32_t I = 0; I <= M; ++I) CoeffsS[static_cast<size_t>(I)] = static_cast<float>(CoeffsD[static_cast<size_t>(I)]);
    return true;
}

bool clsFFTFilter::CalcBandPass_VarPhase() { return VarPhaseKernel(PhaseAngle); }

bool clsFFTFilter::CalcBandPass_Own() { return VarPhaseKernel(0.0); }

// Windowed low-pass kernel at edge W over positions i = 0 .. N-1 centred on N/2: unity gain at
// 0 Hz, sin(W*x)/(pi*x); the quadrature form -cos(W*x)/(pi*x) with 0 at the centre, so that
// the low edge's kernel minus the high edge's is the quadrature band-pass.
void clsFFTFilter::LowPassKernel(std::vector<double>& Dest, double W, bool Quadrature) const {
    const int32_t Half = Size / 2;
    for (int32_t I = 0; I < Size; ++I) {
        const double X = I - Half;
        double Tap = 0.0;
        if (!Quadrature) Tap = X != 0.0 ? std::sin(W * X) / (Pi * X) : W / Pi;
        else if (X != 0.0) Tap = -std::cos(W * X) / (Pi * X);
        Dest[static_cast<size_t>(I)] = Tap * WindowD[static_cast<size_t>(I)];
    }
}

// All N positions negated, then 1 added at the centre N\2: the complement of the response.
void clsFFTFilter::SpectralInversion(std::vector<double>& Kernel) const {
    for (int32_t I = 0; I < Size; ++I) Kernel[static_cast<size_t>(I)] = -Kernel[static_cast<size_t>(I)];
    Kernel[static_cast<size_t>(Size / 2)] += 1.0;
}

void clsFFTFilter::FinishInClassKernel() {
    CoeffsD[SizeN() - 1] = 0.0;
    for (size_t I = 0; I < SizeN(); ++I) CoeffsS[I] = static_cast<float>(CoeffsD[I]);
}

namespace {

// Scales a kernel to unity gain at 0 Hz; a kernel summing to 0 is left as it is.
void UnityAtDc(std::vector<double>& Kernel, size_t Count) {
    const double Sum = std::accumulate(Kernel.begin(), Kernel.begin() + static_cast<std::ptrdiff_t>(Count), 0.0);
    if (Sum == 0.0) return;
    for (size_t I = 0; I < Count; ++I) Kernel[I] /= Sum;
}

}  // namespace

bool clsFFTFilter::CalcBandStop() {
    if (!Sized() || Size < 2) return false;
    double WL = 0.0, WH = 0.0;
    Edges(WL, WH);
    LowPassKernel(CoeffsD, WH, false);
    LowPassKernel(LowPassD, WL, false);
    if (NormaliseGain) {
        UnityAtDc(LowPassD, SizeN());
        UnityAtDc(CoeffsD, SizeN());
    }
    // Unit impulse minus the high-edge low-pass plus the low-edge low-pass.
    SpectralInversion(CoeffsD);
    for (size_t I = 0; I < SizeN(); ++I) CoeffsD[I] += LowPassD[I];
    FinishInClassKernel();
    return true;
}

bool clsFFTFilter::CalcBandStop_Varnel() {
    if (!Sized() || Size < 2) return false;
    double WL = 0.0, WH = 0.0;
    Edges(WL, WH);
    LowPassKernel(LowPassD, WL, QPhase);
    LowPassKernel(CoeffsD, WH, QPhase);
    // A quadrature kernel has no gain at 0 Hz to normalise: its near-zero sum would blow the
    // taps up.
    if (NormaliseGain && !QPhase) {
        UnityAtDc(LowPassD, SizeN());
        UnityAtDc(CoeffsD, SizeN());
    }
    SpectralInversion(CoeffsD);
    for (size_t I = 0; I < SizeN(); ++I) CoeffsD[I] += LowPassD[I];
    FinishInClassKernel();
    return true;
}

bool clsFFTFilter::CalcBandPass_Varnel() {
    if (!Sized() || Size < 2) return false;
    double WL = 0.0, WH = 0.0;
    Edges(WL, WH);
    const size_t N = SizeN();
    auto ScaleByMean = [this, N](std::vector<double>& Kernel) {
        const double Sum = std::accumulate(Kernel.begin(), Kernel.begin() + static_cast<std::ptrdiff_t>(N), 0.0);
        const double Gain = 1.0 + Sum / Size;
        for (size_t I = 0; I < N; ++I) Kernel[I] *= Gain;
    };
    LowPassKernel(LowPassD, WL, QPhase);
    LowPassKernel(CoeffsD, WH, QPhase);
    if (NormaliseGain) {
        ScaleByMean(LowPassD);
        ScaleByMean(CoeffsD);
    }
    // Band-stop from the two low-passes, then its complement: the band-pass.
    SpectralInversion(CoeffsD);
    for (size_t I = 0; I < N; ++I) CoeffsD[I] += LowPassD[I];
    SpectralInversion(CoeffsD);
    for (size_t I = 0; I < N; ++I) CoeffsD[I] *= WindowD[I];
    if (NormaliseGain) ScaleByMean(CoeffsD);
    FinishInClassKernel();
    return true;
}
