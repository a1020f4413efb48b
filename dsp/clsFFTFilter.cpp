/*
 * Filters signals by multiplying their 2N-point spectra with the response of a kernel of up to N
 * taps. After init has sized the arrays, a kernel comes from MakeFilter or a Put method, and
 * ComputeResponse turns it into the cartesian and polar responses that the filter methods read.
 * Filter_FFT_S_1 takes time samples and carries a tail from call to call, so it serves one
 * continuous signal. The other filter methods work on spectra the caller has already transformed
 * and keep nothing between calls.
 */
#include "dsp/clsFFTFilter.h"

#include <algorithm>
#include <cmath>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"

namespace {

constexpr double TwoPi = 6.28318530717958;

template <class T>
bool CopyOut(const std::vector<T>& From, std::span<T> To, size_t Count) {
    // Both lengths are tested before anything is written, so a destination that is too short stays
    // as it was.
    if (From.size() < Count || To.size() < Count) return false;
    std::copy_n(From.begin(), Count, To.begin());
    return true;
}

template <class T>
bool CopyIn(std::span<const T> From, std::vector<T>& To, size_t Count) {
    if (From.size() < Count || To.size() < Count) return false;
    std::copy_n(From.begin(), Count, To.begin());
    return true;
}

}  // namespace

void clsFFTFilter::UseSPL(bool Value) {
    SPLValue = Value;
    Orvik::SPLEnabled = Value;
}

bool clsFFTFilter::init(int32_t NumPoints) {
    const int32_t NewOrder = FFTOrderOf(NumPoints);
    // Refused before any member changes, so after a bad length the previous size and filter remain
    // in use.
    if (NewOrder < 1) return false;
    Points = NumPoints;
    Order = NewOrder;
    // The transforms are 2N long whatever the owner set, so the bin width follows them.
    SegmentSize = 2 * Points;
    // At 48000 Hz and 1024 points a bin is 48000 / 2048 = 23.4375 Hz wide. MakeFilter uses this
    // stored width and does not form it again from FSampling.
    HzPerBin = static_cast<double>(FSampling) / SegmentSize;
    Size = Points;

    const size_t N = SizeN(), N2 = 2 * SizeN();
    CoeffsD.assign(N2, 0.0);
    CoeffsS.assign(N2, 0.0f);
    ImagS.assign(N2, 0.0f);
    LowPassD.assign(N, 0.0);
    ResponseRe.assign(N2, 0.0f);
    ResponseIm.assign(N2, 0.0f);
    ResponseMag.assign(N2, 0.0f);
    ResponsePhase.assign(N2, 0.0f);
    SegmentRe.assign(N2, 0.0f);
    SegmentIm.assign(N2, 0.0f);
    // Like the response arrays, the tail restarts from zeros, so nothing of an earlier signal
    // reaches the first block after init.
    Overlap.assign(N2, 0.0f);
    WindowD.assign(N2, 0.0);

    ResponseFFT.Points = 2 * Size;
    const bool FFTReady = ResponseFFT.FFTInit(SegmentSize);
    SegmentFFT.Points = SegmentSize;
    const bool RealReady = SegmentFFT.FFTInit(SegmentSize);
    const bool WindowReady = CalcWindowCoeffs(WindowType);
    // The results are collected first and combined only here, so a failure in one step does not
    // keep the later ones from running.
    return FFTReady && RealReady && WindowReady;
}

bool clsFFTFilter::MakeFilter() {
    // The upper edge may not pass half the sample rate. At 11025 Hz the limit is 5512.5, and 5513
    // is brought down to 5512, as nearbyint by default takes halves to the even number.
    if (FHigh > FSampling / 2.0) FHigh = static_cast<int32_t>(std::nearbyint(FSampling / 2.0));
    if (FLow < 0.001) FLow = 0;
    // Before init there is no bin width (nor anything to design into); with FSampling 0 no
    // edge in radians. Either way the old kernel and response stay.
    if (!Sized() || HzPerBin == 0.0) return false;
    // The lower edge rounds down and the upper one to the nearest bin. With bins of 23.4375 Hz,
    // 300 Hz (12.8) gives 12 and 2700 Hz (115.2) gives 115, so BinFCount is 103.
    BinFLow = static_cast<int32_t>(std::floor(FLow / HzPerBin));
    BinFHigh = static_cast<int32_t>(std::floor(FHigh / HzPerBin + 0.5));
    BinFCount = BinFHigh - BinFLow;
    // HzPerBin may still hold the width from an earlier, nonzero rate, so the test above does not
    // protect the divisions below.
    if (FSampling == 0) return false;
    // Edges in radians per sample: 2700 Hz at 48000 Hz is 0.3534.
    FHRadians = FHigh * TwoPi / FSampling;
    FLRadians = FLow * TwoPi / FSampling;

    const bool Designed = BandReject ? CalcBandStop_Lib() : CalcBandPass();
    if (!Designed) return false;
    return ComputeResponse();
}

// The response of the kernel in CoeffsS[0 .. N-1]: zero padded to 2N, transformed, and its
// polar form for bins 0 .. N-1.
bool clsFFTFilter::ComputeResponse() {
    const int32_t N = Size, N2 = 2 * Size;
    // The zeros leave room for the convolution to run out; without them its tail would wrap round
    // onto the start of the block.
    if (!Orvik::ZeroS(CoeffsS.data() + N, N)) return false;
    if (!Orvik::ZeroS(ImagS.data(), N2)) return false;
    if (!ResponseFFT.FFT_S_2(CoeffsS, ImagS, ResponseRe, ResponseIm)) return false;
    return Orvik::CartToPolarS(ResponseRe.data(), ResponseIm.data(), ResponseMag.data(), ResponsePhase.data(), N);
}

bool clsFFTFilter::Filter_FFT_S_1(std::span<float> SamplesInOut) {
    // The array must hold 2N entries, but only the first N are input. The upper half is scratch
    // space, overwritten with zeros before the transform whatever it held.
    if (!Sized() || SamplesInOut.size() < 2 * SizeN()) return false;
    const int32_t N = Size, N2 = 2 * Size;
    float* Samples = SamplesInOut.data();
    if (!Orvik::ZeroS(Samples + N, N)) return false;
    if (!SegmentFFT.FFT_Real_S_2(SamplesInOut.first(SizeN() * 2), SegmentRe, SegmentIm)) return false;
    if (!Orvik::ConvolveCartS(ResponseRe.data(), ResponseIm.data(), SegmentRe.data(), SegmentIm.data(), N2))
        return false;
    if (!SegmentFFT.IFFT_Real_S_2(SegmentRe, SegmentIm, SamplesInOut)) return false;
    // N-2 tail samples carry over: results 2N-2 and 2N-1 of a segment are dropped, exact for
    // kernels within the first N-1 positions.
    if (!Orvik::AddS2(Overlap.data(), Samples, N - 2)) return false;
    // The old tail must have been added before this line replaces it. For N = 8, 8 samples and 7
    // taps give 14 results: 0 to 7 are this call's output, and 8 to 13 are saved for the start of
    // the next block.
    return Orvik::CopyS(Samples + N, Overlap.data(), N - 2);
}

bool clsFFTFilter::Filter_S_Cart_2_Own(std::span<const float> FSamplesInI, std::span<const float> FSamplesinQ,
                                       std::span<float> FSamplesOutI, std::span<float> FSamplesOutQ) const {
    const size_t N2 = 2 * SizeN();
    if (!Sized() || FSamplesInI.size() < N2 || FSamplesinQ.size() < N2 || FSamplesOutI.size() < N2 ||
        FSamplesOutQ.size() < N2)
        return false;
    for (size_t K = 0; K < N2; ++K) {
        // Both inputs read before either output is written: the outputs may be the inputs.
        const float InI = FSamplesInI[K], InQ = FSamplesinQ[K];
        // Complex product of input and response: 1 + 2j times 3 + 4j gives 3 - 8 = -5 here and 4 +
        // 6 = 10 below. An output may be exactly an input array, but not one shifted against it,
        // since later entries would then be overwritten before they are read.
        FSamplesOutI[K] = InI * ResponseRe[K] - InQ * ResponseIm[K];
        FSamplesOutQ[K] = ResponseIm[K] * InI + InQ * ResponseRe[K];
    }
    return true;
}

bool clsFFTFilter::Filter_S_Polar_2(std::span<const float> MagIn, std::span<const float> PhaseIn,
                                    std::span<float> MagOut, std::span<float> PhaseOut) {
    const size_t N2 = 2 * SizeN();
    if (!Sized() || MagIn.size() < N2 || PhaseIn.size() < N2 || MagOut.size() < N2 || PhaseOut.size() < N2)
        return false;
    const int32_t Count = 2 * Size;
    // In polar form a product multiplies the magnitudes and adds the phases. No wrapping step
    // follows, so 3.0 plus 0.5 radians stays 3.5, beyond pi.
    const bool Mag = Orvik::MpyS3(MagIn.data(), ResponseMag.data(), MagOut.data(), Count);
    const bool Phase = Orvik::DllCall(&Orvik::DllRoutines::Add_S_3, PhaseIn.data(), ResponsePhase.data(),
                                      PhaseOut.data(), Count);
    return Mag && Phase;
}

bool clsFFTFilter::Filter_S_Polar_1(std::span<float> MagInOut, std::span<float> PhaseInOut) {
    const size_t N2 = 2 * SizeN();
    if (!Sized() || MagInOut.size() < N2 || PhaseInOut.size() < N2) return false;
    const int32_t Count = 2 * Size;
    // The wrapper's first array is the factor and its second the target, so the response has to
    // come first or it would be overwritten by the signal.
    const bool Mag = Orvik::MpyS2(ResponseMag.data(), MagInOut.data(), Count);
    const bool Phase = Orvik::AddS2(ResponsePhase.data(), PhaseInOut.data(), Count);
    return Mag && Phase;
}

bool clsFFTFilter::Filter_S_Cart_2(std::span<const float> RealIn, std::span<const float> IMagIn,
                                   std::span<float> RealOut, std::span<float> IMagOut) {
    const size_t N2 = 2 * SizeN();
    if (!Sized() || RealIn.size() < N2 || IMagIn.size() < N2 || RealOut.size() < N2 || IMagOut.size() < N2)
        return false;
    return Orvik::DllCall(&Orvik::DllRoutines::Filter_S_Cart_2, RealIn.data(), IMagIn.data(), ResponseRe.data(),
                          ResponseIm.data(), RealOut.data(), IMagOut.data(), 2 * Size);
}

bool clsFFTFilter::Filter_S_Cart_1(std::span<float> RealInOut, std::span<float> IMagInOut) {
    const size_t N2 = 2 * SizeN();
    if (!Sized() || RealInOut.size() < N2 || IMagInOut.size() < N2) return false;
    return Orvik::ConvolveCartS(ResponseRe.data(), ResponseIm.data(), RealInOut.data(), IMagInOut.data(), 2 * Size);
}

bool clsFFTFilter::GetFilterCoeffs_F_S(std::span<float> Mag, std::span<float> Phase) const {
    return Sized() && CopyOut(ResponseMag, Mag, SizeN()) && CopyOut(ResponsePhase, Phase, SizeN());
}

bool clsFFTFilter::GetFilterCoeffs_T_S(std::span<float> Coeffs) const {
    return Sized() && CopyOut(CoeffsS, Coeffs, SizeN());
}

bool clsFFTFilter::GetFilterTCoeffs_D(std::span<double> Dest) const {
    return Sized() && CopyOut(CoeffsD, Dest, SizeN());
}

bool clsFFTFilter::GetFilterTCoeffs_S(std::span<float> Dest) const {
    return Sized() && CopyOut(CoeffsS, Dest, SizeN());
}

// The class keeps its response in single precision only: the first N bins, widened.
bool clsFFTFilter::GetFilterFCoeffs_D(std::span<double> DestI, std::span<double> DestQ) const {
    if (!Sized() || DestI.size() < SizeN() || DestQ.size() < SizeN()) return false;
    // Each float converts to double without rounding, so the wider copy is exact but no more
    // precise.
    std::copy_n(ResponseRe.begin(), SizeN(), DestI.begin());
    std::copy_n(ResponseIm.begin(), SizeN(), DestQ.begin());
    return true;
}

bool clsFFTFilter::GetFilterFCoeffs_S(std::span<float> DestI, std::span<float> DestQ) const {
    return Sized() && DestI.size() >= 2 * SizeN() && DestQ.size() >= 2 * SizeN() &&
           CopyOut(ResponseRe, DestI, 2 * SizeN()) && CopyOut(ResponseIm, DestQ, 2 * SizeN());
}

bool clsFFTFilter::GetFilterPCoeffs_S(std::span<float> DestI, std::span<float> DestQ) const {
    // Both destinations are measured before the first copy, so a short phase array does not leave
    // new magnitudes beside old phases.
    return Sized() && DestI.size() >= SizeN() && DestQ.size() >= SizeN() && CopyOut(ResponseMag, DestI, SizeN()) &&
           CopyOut(ResponsePhase, DestQ, SizeN());
}

bool clsFFTFilter::PutFilterPCoeffs_S(std::span<const float> SrcI, std::span<const float> SrcQ) {
    if (!Sized() || SrcI.size() < SizeN() || SrcQ.size() < SizeN()) return false;
    // Only the polar response changes. The two polar filters use it from the next call on, while
    // Filter_FFT_S_1 and the cartesian filters go on with ResponseRe and ResponseIm. The next
    // ComputeResponse overwrites it.
    return CopyIn(SrcI, ResponseMag, SizeN()) && CopyIn(SrcQ, ResponsePhase, SizeN());
}

bool clsFFTFilter::PutFilterTCoeffs_S(std::span<const float> Src) {
    // Replaces the single-precision kernel alone; CoeffsD keeps its values, and GetFilterTCoeffs_D
    // goes on returning them.
    if (!Sized() || !CopyIn(Src, CoeffsS, SizeN())) return false;
    ResponseFFT.Points = 2 * Size;
    ResponseFFT.FFTInit(2 * Size);
    return ComputeResponse();
}

bool clsFFTFilter::PutFilterFCoeffs_S(std::span<const float> SrcI, std::span<const float> SrcQ) {
    const size_t N2 = 2 * SizeN();
    // All 2N bins are required because Filter_FFT_S_1 multiplies the whole segment spectrum. Its
    // overlap-add is exact only if the response belongs to a kernel within the first N-1
    // positions.
    if (!Sized() || SrcI.size() < N2 || SrcQ.size() < N2) return false;
    CopyIn(SrcI, ResponseRe, N2);
    CopyIn(SrcQ, ResponseIm, N2);
    return Orvik::CartToPolarS(ResponseRe.data(), ResponseIm.data(), ResponseMag.data(), ResponsePhase.data(), Size);
}

bool clsFFTFilter::PutFilterTCoeffs_D(std::span<const double> Src) {
    if (!Sized() || !CopyIn(Src, CoeffsD, SizeN())) return false;
    // The response is computed from CoeffsS, so the new kernel must be narrowed into it first.
    // CoeffsD keeps the full precision for reading back.
    for (size_t I = 0; I < SizeN(); ++I) CoeffsS[I] = static_cast<float>(CoeffsD[I]);
    ResponseFFT.Points = 2 * Size;
    ResponseFFT.FFTInit(2 * Size);
    return ComputeResponse();
}
