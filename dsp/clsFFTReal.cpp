#include "dsp/clsFFTReal.h"

#include <cmath>

#include "dsp/NspLibrary.h"
#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"

void clsFFTReal::UseSPL(bool Value) {
    SPLValue = Value;
    Orvik::SPLEnabled = Value;
}

bool clsFFTReal::FFTInit(int32_t NumPoints) {
    IsInitialised = false;
    const int32_t NewOrder = FFTOrderOf(NumPoints);
    // The split stage works on quarters of the spectrum: four points at least.
    if (NewOrder < 2) {
        Even.clear();
        Odd.clear();
        ImagWork.clear();
        return false;
    }
    Inner.Points = NumPoints / 2;
    Inner.Order = NewOrder - 1;
    const bool Built = Inner.FFTInit(NumPoints / 2);
    Points = NumPoints;
    Order = NewOrder;
    Even.assign(static_cast<size_t>(Points) + 1, 0.0f);
    Odd.assign(static_cast<size_t>(Points) + 1, 0.0f);
    ImagWork.assign(static_cast<size_t>(Points) + 1, 0.0f);
    IsInitialised = true;
    return Built;
}

bool clsFFTReal::Ready(std::span<const float> A, std::span<const float> B, std::span<const float> C) const {
    // Before FFTInit there are no work arrays to use: the message of the other transforms.
    if (!IsInitialised) {
        ShowFFTNotInitialised();
        return false;
    }
    const size_t N = static_cast<size_t>(Points);
    return A.size() >= N && B.size() >= N && C.size() >= N;
}

// Steps shared by both forward transforms: even and odd samples, then the complex transform
// of N/2 points into entries 0 .. N/2-1 of the outputs.
bool clsFFTReal::HalfTransform(std::span<const float> SamplesIn, std::span<float> SamplesIOut,
                               std::span<float> SamplesQOut) {
    if (!Orvik::DllCall(&Orvik::DllRoutines::DeInterlace_S_2, SamplesIn.data(), Even.data(), Odd.data(), Points))
        return false;
    const size_t Half = static_cast<size_t>(Inner.Points);
    return Inner.FFT_S_2(std::span<const float>(Even).first(Half), std::span<const float>(Odd).first(Half),
                         SamplesIOut, SamplesQOut);
}

bool clsFFTReal::FFT_Real_S_2(std::span<const float> SamplesIn, std::span<float> SamplesIOut,
                              std::span<float> SamplesQOut) {
    if (!Ready(SamplesIn, SamplesIOut, SamplesQOut)) return false;
    if (Orvik::SPLEnabled) {
        if (!Orvik::DllCall(&Orvik::DllRoutines::DeInterlace_S_2, SamplesIn.data(), Even.data(), Odd.data(), Points))
            return false;
        if (!Orvik::NspFftS(Even.data(), Odd.data(), SamplesIOut.data(), SamplesQOut.data(), Inner.Order))
            return false;
    } else if (!HalfTransform(SamplesIn, SamplesIOut, SamplesQOut)) {
        return false;
    }
    // The split stage always runs in the numeric library.
    return Orvik::FFTRealS1(SamplesIOut.data(), SamplesQOut.data(), Points, Order);
}

bool clsFFTReal::FFT_Real_S_2_Own(std::span<const float> SamplesIn, std::span<float> SamplesIOut,
                                  std::span<float> SamplesQOut) {
    if (!Ready(SamplesIn, SamplesIOut, SamplesQOut)) return false;
    if (!HalfTransform(SamplesIn, SamplesIOut, SamplesQOut)) return false;

    float* Re = SamplesIOut.data();
    float* Im = SamplesQOut.data();
    const int32_t N = Points;
    const int32_t M = N / 2;
    const int32_t Quarter = N / 4;
    // Separate Z[k] = E[k] + j*O[k] into E (entries 0 .. M-1) and O (entries M .. N-1):
    // E[k] = (Z[k] + conj Z[M-k])/2, O[k] = (Z[k] - conj Z[M-k])/(2j).
    for (int32_t I = 1; I <= Quarter - 1; ++I) {
        Re[M + I] = (Im[M - I] + Im[I]) / 2.0f;
        Re[N - I] = Re[M + I];
        Im[M + I] = -(Re[I] - Re[M - I]) / 2.0f;
        Im[N - I] = -Im[M + I];
        Re[I] = (Re[M - I] + Re[I]) / 2.0f;
        Re[M - I] = Re[I];
        Im[I] = (Im[I] - Im[M - I]) / 2.0f;
        Im[M - I] = -Im[I];
    }
    // Bins 0 and N/4 pair with themselves; the copies read the imaginary parts before they
    // are cleared.
    Re[3 * N / 4] = Im[Quarter];
    Re[M] = Im[0];
    Im[3 * N / 4] = 0.0f;
    Im[M] = 0.0f;
    Im[Quarter] = 0.0f;
    Im[0] = 0.0f;

    // X[k] = E[k] + W^k O[k], X[k+M] = E[k] - W^k O[k], W = e^(-j*pi/M), advanced in single
    // precision step by step.
    const float Delta = static_cast<float>(3.14159265358979 / M);
    const float CosD = std::cos(Delta);
    const float SinD = std::sin(Delta);
    float WRe = 1.0f, WIm = 0.0f;
    for (int32_t K = 0; K < M; ++K) {
        const float ORe = Re[M + K], OIm = Im[M + K];
        const float TRe = WRe * ORe - WIm * OIm;
        const float TIm = WRe * OIm + WIm * ORe;
        const float ERe = Re[K], EIm = Im[K];
        Re[M + K] = ERe - TRe;
        Im[M + K] = EIm - TIm;
        Re[K] = ERe + TRe;
        Im[K] = EIm + TIm;
        const float NextRe = WRe * CosD + WIm * SinD;  // W * (cos d - j sin d)
        WIm = WIm * CosD - WRe * SinD;
        WRe = NextRe;
    }
    return true;
}

bool clsFFTReal::IFFT_Real_S_2(std::span<float> SamplesIin, std::span<float> SamplesQin,
                               std::span<float> SamplesIOut) {
    if (!Ready(SamplesIin, SamplesQin, SamplesIOut)) return false;
    // For a conjugate-symmetric X, the forward transform of the real sequence Re X + Im X
    // has real plus imaginary parts equal to N*x[n].
    if (!Orvik::DllCall(&Orvik::DllRoutines::MakeNegFreq_S_1_P, SamplesIin.data(), SamplesQin.data(), Order))
        return false;
    if (!Orvik::AddS2(SamplesQin.data(), SamplesIin.data(), Points)) return false;
    if (!FFT_Real_S_2(SamplesIin, SamplesIOut, ImagWork)) return false;
    if (!Orvik::AddS2(ImagWork.data(), SamplesIOut.data(), Points)) return false;
    return Orvik::MpyS1(1.0f / static_cast<float>(Points), SamplesIOut.data(), Points);
}
