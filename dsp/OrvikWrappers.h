#pragma once
// Module Orvik: the vector wrappers. Each takes the arguments of the library routine it
// stands for and routes the operation at every call: with SPLEnabled to the fast library
// (dsp/NspLibrary.h), otherwise to libOrvik.so (dsp/Orvik.h), or to a plain memory move or
// fill. A change of SPLEnabled applies from the next call on. CopyD, ZeroD, FFTRealS1,
// ConvolveCartS and ShiftRightS have one route whatever the flag says.
//
// Results: a wrapper of a routine without result returns true when the operation ran and
// false when its route's library or routine is missing (or, for the transforms, the fast
// library has no plan for the order); nothing is written then, and callers treat it as a
// skipped step. MaxS returns the value, or nothing in the same case.
//
// Counts of 0 or less do nothing on the memory-move routes; the others pass the count on to
// the routine, except MpyS2 and MpyS3, which return at once (true) without calling anything.
//
// The program keeps callables for its handlers where a routine's address would have been
// stored as a number, so the module has no address-to-value routine.
#include <cstdint>
#include <optional>

namespace Orvik {

// Dst[i] = Src[i]; source and destination may overlap.
bool Copy16(const int16_t* Src, int16_t* Dst, int32_t Count);
bool CopyS(const float* Src, float* Dst, int32_t Count);
bool CopyD(const double* Src, double* Dst, int32_t Count);  // always a memory move

// Vec[i] = 0.
bool Zero16(int16_t* Vec, int32_t Count);
bool ZeroS(float* Vec, int32_t Count);
bool ZeroD(double* Vec, int32_t Count);  // always a memory fill

// Mag = sqrt(Re^2 + Im^2), Phase = angle of Re + j Im in radians.
bool CartToPolarS(const float* Re, const float* Im, float* Mag, float* Phase, int32_t Count);
bool CartToPolarD(const double* Re, const double* Im, double* Mag, double* Phase, int32_t Count);
// Dst = sqrt(Re^2 + Im^2): magnitudes on both routes.
bool MagnitudeS(const float* Re, const float* Im, float* Dst, int32_t Count);

// Vec *= Value; Dst *= Src; Dst = A * B; Dst += Src.
bool MpyS1(float Value, float* Vec, int32_t Count);
bool MpyS2(const float* Src, float* Dst, int32_t Count);
bool MpyS3(const float* A, const float* B, float* Dst, int32_t Count);
bool AddS2(const float* Src, float* Dst, int32_t Count);

// The largest absolute value, on both routes.
std::optional<float> MaxS(const float* Vec, int32_t Count);

// Unscaled forward complex transform of Points = 2^Order samples, Out[k] = sum In[n]
// e^(-j2 pi k n / Points), inputs unchanged. The fast route uses only the arrays and Order:
// the three tables (bit reversal, cosine, sine, as built by the library's table makers for
// this Order) are read by the libOrvik route alone.
bool FFTS(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Points, int32_t Order,
          const int32_t* BitRevTable, const float* CosTable, const float* SinTable);
bool FFTD(const double* InRe, const double* InIm, double* OutRe, double* OutIm, int32_t Points, int32_t Order,
          const int32_t* BitRevTable, const double* CosTable, const double* SinTable);

// Always libOrvik.so: the split stage of the real transform (in place), the complex product
// Data[i] *= Filter[i] (in place), and Vec[i] = Vec[i - Shift] for i from Count - 1 down to
// Shift.
bool FFTRealS1(float* Re, float* Im, int32_t Points, int32_t Order);
bool ConvolveCartS(const float* FilterRe, const float* FilterIm, float* DataRe, float* DataIm, int32_t Count);
bool ShiftRightS(float* Vec, int32_t Shift, int32_t Count);

// The decimal logarithm of |Value|, as ln |Value| / 2.30258509299405; 0 for 0 and for values
// that are not finite. Used for decibel readouts.
double Log10Abs(double Value);

}  // namespace Orvik
