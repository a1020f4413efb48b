/* libOrvik.so: the numeric library the program loads from its folder at start-up.
 *
 * Every routine has C linkage and is bound by name. A vector is passed as the address of its
 * first element to be used, with a 32-bit element count; a count of 0 or less does nothing
 * (a routine with a result then returns 0). Singles are floats, doubles doubles, Booleans
 * 32-bit values (True = -1; any nonzero value counts as True). No routine allocates, and none
 * keeps state between calls except the mixer phase that InitDDS resets.
 *
 * Aliasing: "_1" routines work in place. Element-wise "_2"/"_3" routines accept a destination
 * that is one of their sources (the same address, not a shifted one); other routines say what
 * they accept, and otherwise their arrays must not overlap. */
#ifndef ORVIK_DSP_H
#define ORVIK_DSP_H

#include <stdint.h>

#if defined(ORVIK_DSP_BUILDING)
#define ORVIK_DSP_API __attribute__((visibility("default")))
#else
#define ORVIK_DSP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Copy, fill and conversion ------------------------------------------------------------ */

/* Dst[i] = Src[i]; the two ranges may overlap. */
ORVIK_DSP_API void Copy_S(const float* Src, float* Dst, int32_t Count);
/* Dst[i] = Src[-i]: the source is read backwards from the element given. Dst may cover the
 * same elements as the source (an in-place reversal); other overlaps are not allowed. */
ORVIK_DSP_API void CopyRev_S(const float* Src, float* Dst, int32_t Count);
ORVIK_DSP_API void SetMemory_S(float* Dst, int32_t Count, float Value);
/* Dst[i] = From + (To - From) * i / Count: starts at From and stops one step short of To, so
 * a ramp continued from To in the next block joins without repeating a value. */
ORVIK_DSP_API void VectorRamp_S_1(float From, float To, float* Dst, int32_t Count);
ORVIK_DSP_API void Int16ToFloat_S_2(const int16_t* Src, float* Dst, int32_t Count);
/* Rounds to nearest, ties to even; saturates at -32768 and 32767; NaN gives 0. */
ORVIK_DSP_API void FloatToInt16_S_2(const float* Src, int16_t* Dst, int32_t Count);
ORVIK_DSP_API void DoubleToSingle_D_2(const double* Src, float* Dst, int32_t Count);
/* Dst[2i] = Left[i], Dst[2i+1] = Right[i] for Count frames. */
ORVIK_DSP_API void Interlace_16_2(const int16_t* Left, const int16_t* Right, int16_t* Dst, int32_t Count);
/* Left[i] = Src[2i], Right[i] = Src[2i+1] for Count frames; Left may be Src. */
ORVIK_DSP_API void DeInterlace_16_2(const int16_t* Src, int16_t* Left, int16_t* Right, int32_t Count);
/* Even[m] = Src[2m], Odd[m] = Src[2m+1] for m < Count/2 (Count counts source elements);
 * Even may be Src. */
ORVIK_DSP_API void DeInterlace_S_2(const float* Src, float* Even, float* Odd, int32_t Count);
ORVIK_DSP_API void DeInterlace_D_2(const double* Src, double* Even, double* Odd, int32_t Count);
/* Dst[m] = mean of Src[m*Factor .. m*Factor + Factor - 1] for m < Count/Factor; Dst may be Src.
 * A Factor below 1 does nothing. */
ORVIK_DSP_API void Decimate_S_2(int32_t Factor, const float* Src, float* Dst, int32_t Count);

/* ---- Arithmetic --------------------------------------------------------------------------- */

ORVIK_DSP_API void Add_S_1(float Value, float* Vec, int32_t Count);              /* Vec += Value */
ORVIK_DSP_API void Add_S_2(const float* Src, float* Dst, int32_t Count);         /* Dst += Src */
ORVIK_DSP_API void Add_S_3(const float* A, const float* B, float* Dst, int32_t Count);
ORVIK_DSP_API void Add_D_2(const double* Src, double* Dst, int32_t Count);
ORVIK_DSP_API void Sub_S_3(const float* A, const float* B, float* Dst, int32_t Count);  /* A - B */
ORVIK_DSP_API void Mpy_S_1(float Value, float* Vec, int32_t Count);
ORVIK_DSP_API void Mpy_S_2(const float* Src, float* Dst, int32_t Count);         /* Dst *= Src */
ORVIK_DSP_API void Mpy_S_3(const float* A, const float* B, float* Dst, int32_t Count);
ORVIK_DSP_API void Mpy_D_1(double Value, double* Vec, int32_t Count);
ORVIK_DSP_API void Mpy_D_2(const double* Src, double* Dst, int32_t Count);
ORVIK_DSP_API void Negate_S(float* Vec, int32_t Count);
ORVIK_DSP_API void NegateAndDiv_S_1(float Divisor, float* Vec, int32_t Count);   /* -Vec / Divisor */
ORVIK_DSP_API void Abs_S_1(float* Vec, int32_t Count);
ORVIK_DSP_API void Abs_S_2(const float* Src, float* Dst, int32_t Count);
ORVIK_DSP_API void Sqr_S_1(float* Vec, int32_t Count);
ORVIK_DSP_API void Sqr_S_2(const float* Src, float* Dst, int32_t Count);
ORVIK_DSP_API void Log10_S_1(float* Vec, int32_t Count);
/* Elements strictly greater (HiThresh) or strictly less (LowThresh) than Threshold become
 * Value. */
ORVIK_DSP_API void HiThresh_S_1(float* Vec, float Threshold, float Value, int32_t Count);
ORVIK_DSP_API void LowThresh_S_1(float* Vec, float Threshold, float Value, int32_t Count);

/* ---- Sums, extremes, shifts and averages --------------------------------------------------- */

/* Sums are accumulated in double (integer sums exactly); Sum_Int16_1 saturates to 32 bits. */
ORVIK_DSP_API float Sum_S_1(const float* Vec, int32_t Count);
ORVIK_DSP_API double Sum_D_1(const double* Vec, int32_t Count);
ORVIK_DSP_API int32_t Sum_Int16_1(const int16_t* Vec, int32_t Count);
ORVIK_DSP_API float Sum_Int32_1(const int32_t* Vec, int32_t Count);
ORVIK_DSP_API double SumSqrs_S_1(const float* Vec, int32_t Count);
ORVIK_DSP_API double MAC_S_2(const float* A, const float* B, int32_t Count);    /* sum A[i]*B[i] */
ORVIK_DSP_API float MaxValue_S(const float* Vec, int32_t Count);
ORVIK_DSP_API int16_t MaxValue_16(const int16_t* Vec, int32_t Count);
ORVIK_DSP_API float MaxValueAbs_S(const float* Vec, int32_t Count);
ORVIK_DSP_API float MinValueAbs_S(const float* Vec, int32_t Count);
/* Position of the first largest value, counted from 1 at the element given (0 for no
 * elements). */
ORVIK_DSP_API int32_t MaxIndex_S(const float* Vec, int32_t Count);
/* Vec[i] = Vec[i - Shift] for i from Count-1 down to Shift; a negative Shift does nothing. */
ORVIK_DSP_API void ShiftRight_S_1(float* Vec, int32_t Shift, int32_t Count);
/* Vec[i] = Vec[i-1] for i from Count down to 1: Count + 1 elements take part. */
ORVIK_DSP_API void ShiftVectorRight_S_1(float* Vec, int32_t Count);
/* Dst[k] = mean of Src[k*SrcCount/DstCount .. (k+1)*SrcCount/DstCount - 1] (at least that
 * share's first element). Dst may be Src when DstCount <= SrcCount. */
ORVIK_DSP_API void PointAverage_S_2(const float* Src, float* Dst, int32_t SrcCount, int32_t DstCount);
/* Dst[k] = sum over j < SlotCount of Weights[j] * History[j*Count + k], k < Count. */
ORVIK_DSP_API void WeightedAverage(const float* History, float* Dst, const float* Weights, int32_t SlotCount,
                                   int32_t Count);

/* ---- Transforms and spectra --------------------------------------------------------------- */
/* Orders run from 0 to 30; a routine given another order, or Points other than 2^Order, does
 * nothing. */

/* Table[i] = i with its Order low bits reversed, i < 2^Order. */
ORVIK_DSP_API void MakeReverseBitsLUT(int32_t* Table, int32_t Order);
/* Entries 0 to Order: the sine and cosine of 2*pi/2^s. */
ORVIK_DSP_API void MakeSinCosLUT_S(float* SinTable, float* CosTable, int32_t Order);
ORVIK_DSP_API void MakeSinCosLUT_D(double* SinTable, double* CosTable, int32_t Order);
/* Out[k] = sum In[n] * exp(-j*2*pi*k*n/Points), unscaled, inputs unchanged. Each output array
 * is either its own input array (in place) or shares no element with the inputs. */
ORVIK_DSP_API void FFT_S_2(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Points,
                           int32_t Order, const int32_t* BitRevTable, const float* CosTable, const float* SinTable);
ORVIK_DSP_API void FFT_D_2(const double* InRe, const double* InIm, double* OutRe, double* OutIm, int32_t Points,
                           int32_t Order, const int32_t* BitRevTable, const double* CosTable,
                           const double* SinTable);
/* The split stage: Re/Im[0 .. Points/2-1] hold the Points/2-point transform of
 * even[m] + j*odd[m]; on return Re/Im[0 .. Points-1] hold the Points-point spectrum of the
 * real sequence, in natural order. Points at least 2. */
ORVIK_DSP_API void FFT_Real_S_1(float* Re, float* Im, int32_t Points, int32_t Order);
ORVIK_DSP_API void FFT_Real_D_1(double* Re, double* Im, int32_t Points, int32_t Order);
/* With N = 2^Order: Re[N-k] = Re[k], Im[N-k] = -Im[k] for k = 1 .. N/2-1. */
ORVIK_DSP_API void MakeNegFreq_S_1_P(float* Re, float* Im, int32_t Order);
ORVIK_DSP_API void MakeNegFreq_D_1_P(double* Re, double* Im, int32_t Order);
/* Mag = sqrt(Re^2 + Im^2), Phase = atan2(Im, Re) in radians. */
ORVIK_DSP_API void CartToPolar_S_2(const float* Re, const float* Im, float* Mag, float* Phase, int32_t Count);
ORVIK_DSP_API void CartToPolar_D_2(const double* Re, const double* Im, double* Mag, double* Phase,
                                   int32_t Count);
ORVIK_DSP_API void PolarToCart_S_2(const float* Mag, const float* Phase, float* Re, float* Im, int32_t Count);
/* Dst = sqrt(Re^2 + Im^2), the magnitude. */
ORVIK_DSP_API void PowerSpectrum_S_2(const float* Re, const float* Im, float* Dst, int32_t Count);
/* Out[i] = In[i] * Filter[i], complex; the outputs may be the inputs. */
ORVIK_DSP_API void Filter_S_Cart_2(const float* RealIn, const float* IMagIn, const float* FilterRe,
                                   const float* FilterIm, float* RealOut, float* IMagOut, int32_t Count);
/* Data[i] *= Filter[i], complex. */
ORVIK_DSP_API void Convolve_Cart_S_2(const float* FilterRe, const float* FilterIm, float* DataRe, float* DataIm,
                                     int32_t Count);
ORVIK_DSP_API void Convolve_Cart_D_2(const double* FilterRe, const double* FilterIm, double* DataRe,
                                     double* DataIm, int32_t Count);

/* ---- Windows and filter design ------------------------------------------------------------ */

/* Points coefficients, M = Points - 1: type 1 Hamming, 2 Blackman, 3 Hann; one point is 1.
 * Any other type writes nothing. */
ORVIK_DSP_API void CalcWindowCoeffs_D(int32_t Points, double* Dst, int32_t WindowType);
/* Unwindowed band-pass kernel: N-1 taps centred on (N-2)/2 at positions 0 .. N-2, position
 * N-1 zero, so the kernel fits the N-2 sample overlap of the FFT filter. In phase:
 * (sin(b*wH) - sin(b*wL))/(pi*b), (wH-wL)/pi at b = 0. QPhase: the quadrature form with
 * H(w) = -j*sgn(w) in the band, (cos(b*wL) - cos(b*wH))/(pi*b), 0 at b = 0. Edges given the
 * wrong way round are swapped. */
ORVIK_DSP_API void CalcBPFilterCoeffs(int32_t Points, double* Coeffs, double FHRadians, double FLRadians,
                                      int32_t QPhase);
/* Band-stop kernel with unity pass-band gain (an all-pass minus the band-pass above, the
 * quadrature all-pass with QPhase), multiplied by Window[0 .. N-2], into CoeffsD and its
 * single-precision copy CoeffsS; position N-1 zero in both. */
ORVIK_DSP_API void CalcBSFilterCoeffs(int32_t Points, double* CoeffsD, float* CoeffsS, const double* Window,
                                      double FHRadians, double FLRadians, int32_t QPhase);

/* ---- Oscillator, mixer, Hilbert and call-back --------------------------------------------- */

/* Prepares the library's own oscillator: the mixer starts again at sample 0. The program calls
 * it once at start-up with 30, 16 and its block size. */
ORVIK_DSP_API void InitDDS(int32_t A, int32_t B, int32_t C);
/* IOut[n] = cos(Phase + n*PhaseStep), QOut[n] = sin(Phase + n*PhaseStep); *Phase is left at the
 * phase of the sample after the last one, reduced to [-pi, pi]. */
ORVIK_DSP_API void GenFreq_S(double* Phase, double PhaseStep, float* IOut, float* QOut, int32_t Count);
/* IOut[n] = Signal[n]*sin(pi*n/2), QOut[n] = Signal[n]*cos(pi*n/2), n counting on across calls
 * from the last InitDDS: mixes a quarter of the sample rate down to 0 Hz. Signal may be IOut or
 * QOut. */
ORVIK_DSP_API void MixerIQ_S_S_1(const float* Signal, float* IOut, float* QOut, int32_t Count);
/* FIR filter over a work buffer whose first Nzeros entries are the history before the block:
 * Out[n] = sum over k < Nzeros of Coeffs[k] * Work[Nzeros + n - k], n < Count. Reads Work[1 ..
 * Nzeros + Count - 1]; the delay of a set centred on k = c is c samples. */
ORVIK_DSP_API void sHilbert(const float* Work, const float* Coeffs, float* Out, int32_t Nzeros, int32_t Count);
/* Calls Routine and returns when it returns; a null Routine is not called. */
ORVIK_DSP_API void CallBack(void (*Routine)(void));

#ifdef __cplusplus
}
#endif

#endif
