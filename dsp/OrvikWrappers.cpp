/*
 * Carries out each vector operation by reading the global SPLEnabled on entry and passing the
 * arguments on through NspCall or DllCall. With the flag off, copies and fills are done right here
 * by MoveMemory and FillZero, so they need no library. MagnitudeS and MaxS need two calls on the
 * fast route to arrive at what the other library gives in one. Apart from that flag nothing is
 * remembered between calls, so the wrappers may be called in any order.
 */
#include "dsp/OrvikWrappers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/NspLibrary.h"
#include "dsp/Orvik.h"

namespace Orvik {

namespace {

// A negative count would turn into a huge byte count for the memory move or fill.
template <class T>
bool MoveMemory(const T* Src, T* Dst, int32_t Count) {
    // memmove rather than memcpy, because callers may pass overlapping arrays. The product is
    // formed in size_t: 300,000,000 doubles are 2,400,000,000 bytes, more than an int32_t holds.
    if (Count > 0) std::memmove(Dst, Src, static_cast<size_t>(Count) * sizeof(T));
    return true;
}

template <class T>
bool FillZero(T* Vec, int32_t Count) {
    // All-zero bytes are 0 for the integers and +0.0 for float and double, so one byte fill serves
    // every element type used here.
    if (Count > 0) std::memset(Vec, 0, static_cast<size_t>(Count) * sizeof(T));
    return true;
}

}  // namespace

bool Copy16(const int16_t* Src, int16_t* Dst, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspwbCopy, Src, Dst, Count);
    return MoveMemory(Src, Dst, Count);
}

bool CopyS(const float* Src, float* Dst, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspsbCopy, Src, Dst, Count);
    return MoveMemory(Src, Dst, Count);
}

bool CopyD(const double* Src, double* Dst, int32_t Count) { return MoveMemory(Src, Dst, Count); }

bool Zero16(int16_t* Vec, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspwbZero, Vec, Count);
    return FillZero(Vec, Count);
}

bool ZeroS(float* Vec, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspsbZero, Vec, Count);
    return FillZero(Vec, Count);
}

bool ZeroD(double* Vec, int32_t Count) { return FillZero(Vec, Count); }

bool CartToPolarS(const float* Re, const float* Im, float* Mag, float* Phase, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspsbrCartToPolar, Re, Im, Mag, Phase, Count);
    return DllCall(&DllRoutines::CartToPolar_S_2, Re, Im, Mag, Phase, Count);
}

bool CartToPolarD(const double* Re, const double* Im, double* Mag, double* Phase, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspdbrCartToPolar, Re, Im, Mag, Phase, Count);
    return DllCall(&DllRoutines::CartToPolar_D_2, Re, Im, Mag, Phase, Count);
}

bool MagnitudeS(const float* Re, const float* Im, float* Dst, int32_t Count) {
    // The fast library gives squared magnitudes; the root makes both routes agree.
    if (SPLEnabled)
        return NspCall(&NspRoutines::nspsbrPowerSpectr, Re, Im, Dst, Count) &&
               NspCall(&NspRoutines::nspsbSqrt1, Dst, Count);
    // No root follows on this route, since the routine already delivers magnitudes: 3 and 4 give 5
    // here, and 25 and then 5 on the route above.
    return DllCall(&DllRoutines::PowerSpectrum_S_2, Re, Im, Dst, Count);
}

bool MpyS1(float Value, float* Vec, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspsbMpy1, Value, Vec, Count);
    return DllCall(&DllRoutines::Mpy_S_1, Value, Vec, Count);
}

bool MpyS2(const float* Src, float* Dst, int32_t Count) {
    // Tested ahead of the flag, so an empty product counts as done even when the chosen library is
    // missing. MpyS1 and AddS2 have no such test and leave the count to the routine.
    if (Count <= 0) return true;
    if (SPLEnabled) return NspCall(&NspRoutines::nspsbMpy2, Src, Dst, Count);
    return DllCall(&DllRoutines::Mpy_S_2, Src, Dst, Count);
}

bool MpyS3(const float* A, const float* B, float* Dst, int32_t Count) {
    if (Count <= 0) return true;
    if (SPLEnabled) return NspCall(&NspRoutines::nspsbMpy3, A, B, Dst, Count);
    return DllCall(&DllRoutines::Mpy_S_3, A, B, Dst, Count);
}

bool AddS2(const float* Src, float* Dst, int32_t Count) {
    if (SPLEnabled) return NspCall(&NspRoutines::nspsbAdd2, Src, Dst, Count);
    return DllCall(&DllRoutines::Add_S_2, Src, Dst, Count);
}

std::optional<float> MaxS(const float* Vec, int32_t Count) {
    if (SPLEnabled) {
        // The largest absolute value is the larger of the top value and the negated bottom one.
        const std::optional<float> Max = NspCall(&NspRoutines::nspsMax, Vec, Count);
        // Each result is tested before it is dereferenced, and the second search is skipped once
        // the first has failed.
        if (!Max) return std::nullopt;
        const std::optional<float> Min = NspCall(&NspRoutines::nspsMin, Vec, Count);
        if (!Min) return std::nullopt;
        // With extremes 0.3 and -0.8 this is max(0.3, 0.8) = 0.8. It also holds when all values
        // share a sign: -0.5 to -0.2 gives max(-0.2, 0.5) = 0.5.
        return std::max(*Max, -*Min);
    }
    return DllCall(&DllRoutines::MaxValueAbs_S, Vec, Count);
}

bool FFTS(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Points, int32_t Order,
          const int32_t* BitRevTable, const float* CosTable, const float* SinTable) {
    // Points is dropped here and the length follows from Order alone, so callers must keep Points
    // equal to 2^Order (1024 for 10) or the two routes would transform different lengths.
    if (SPLEnabled) return NspFftS(InRe, InIm, OutRe, OutIm, Order);
    return DllCall(&DllRoutines::FFT_S_2, InRe, InIm, OutRe, OutIm, Points, Order, BitRevTable, CosTable,
                   SinTable);
}

bool FFTD(const double* InRe, const double* InIm, double* OutRe, double* OutIm, int32_t Points, int32_t Order,
          const int32_t* BitRevTable, const double* CosTable, const double* SinTable) {
    if (SPLEnabled) return NspFftD(InRe, InIm, OutRe, OutIm, Order);
    return DllCall(&DllRoutines::FFT_D_2, InRe, InIm, OutRe, OutIm, Points, Order, BitRevTable, CosTable,
                   SinTable);
}

bool FFTRealS1(float* Re, float* Im, int32_t Points, int32_t Order) {
    return DllCall(&DllRoutines::FFT_Real_S_1, Re, Im, Points, Order);
}

bool ConvolveCartS(const float* FilterRe, const float* FilterIm, float* DataRe, float* DataIm, int32_t Count) {
    return DllCall(&DllRoutines::Convolve_Cart_S_2, FilterRe, FilterIm, DataRe, DataIm, Count);
}

bool ShiftRightS(float* Vec, int32_t Shift, int32_t Count) {
    return DllCall(&DllRoutines::ShiftRight_S_1, Vec, Shift, Count);
}

double Log10Abs(double Value) {
    // The logarithm of 0 would be minus infinity. The 0 returned instead is also the result for a
    // magnitude of 1, so a caller cannot tell the two apart.
    if (Value == 0.0 || !std::isfinite(Value)) return 0.0;
    // Dividing by ln 10 changes the base: 1000 gives 6.9078 / 2.3026 = 3, and -0.01 gives -2
    // because the sign is removed first.
    return std::log(std::fabs(Value)) / 2.30258509299405;
}

}  // namespace Orvik
