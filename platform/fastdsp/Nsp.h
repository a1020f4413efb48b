/* libnsp.so: the optional fast route ("nsp.dll" to the program), over FFTW3.
 *
 * Every routine has C linkage and is bound by name. Vectors are passed as the address of
 * their first element with a 32-bit element count; a count of 0 or less does nothing (a
 * reduction then returns 0). Copies allow overlapping source and destination; the element-wise
 * routines allow the destination to be one of the sources.
 *
 * The transforms use plans made by nspInitPlans, which the loader of the library calls once
 * right after loading it: planning and the plans' work areas are kept off the transform path,
 * and a transform allocates nothing. Only one thread may use the library at a time. */
#ifndef ORVIK_NSP_H
#define ORVIK_NSP_H

#include <stdint.h>

#if defined(ORVIK_NSP_BUILDING)
#define ORVIK_NSP_API __attribute__((visibility("default")))
#else
#define ORVIK_NSP_API
#endif

/* The largest transform order nspInitPlans prepares (65536 points). */
#define NSP_MAX_ORDER 16
/* The transform flag: forward, unscaled. No other flag is served. */
#define NSP_FORWARD 1

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the single and double transform plans for orders 0 to MaxOrder (at most
 * NSP_MAX_ORDER), keeping those made before. Returns the highest order ready for both
 * precisions, -1 when none is. */
ORVIK_NSP_API int32_t nspInitPlans(int32_t MaxOrder);

ORVIK_NSP_API void nspwbCopy(const int16_t* Src, int16_t* Dst, int32_t Count);
ORVIK_NSP_API void nspsbCopy(const float* Src, float* Dst, int32_t Count);
ORVIK_NSP_API void nspwbZero(int16_t* Vec, int32_t Count);
ORVIK_NSP_API void nspsbZero(float* Vec, int32_t Count);

/* Mag = sqrt(Re^2 + Im^2), Phase = atan2(Im, Re) in radians. */
ORVIK_NSP_API void nspsbrCartToPolar(const float* Re, const float* Im, float* Mag, float* Phase, int32_t Count);
ORVIK_NSP_API void nspdbrCartToPolar(const double* Re, const double* Im, double* Mag, double* Phase,
                                     int32_t Count);
/* Dst = Re^2 + Im^2, the squared magnitude. */
ORVIK_NSP_API void nspsbrPowerSpectr(const float* Re, const float* Im, float* Dst, int32_t Count);
/* Vec = sqrt(Vec). */
ORVIK_NSP_API void nspsbSqrt1(float* Vec, int32_t Count);

/* Vec *= Value; Dst *= Src; Dst = A * B; Dst += Src. */
ORVIK_NSP_API void nspsbMpy1(float Value, float* Vec, int32_t Count);
ORVIK_NSP_API void nspsbMpy2(const float* Src, float* Dst, int32_t Count);
ORVIK_NSP_API void nspsbMpy3(const float* A, const float* B, float* Dst, int32_t Count);
ORVIK_NSP_API void nspsbAdd2(const float* Src, float* Dst, int32_t Count);

/* The largest and the smallest value. */
ORVIK_NSP_API float nspsMax(const float* Vec, int32_t Count);
ORVIK_NSP_API float nspsMin(const float* Vec, int32_t Count);

/* Complex transform of 2^Order points held as separate real and imaginary arrays:
 * Out[k] = sum In[n] e^(-j 2 pi k n / N), unscaled, inputs unchanged. The outputs may be the
 * inputs. Returns 0 when done; nonzero, with the outputs untouched, when Flag is not
 * NSP_FORWARD or no plan is ready for Order. */
ORVIK_NSP_API int32_t nspcrFftNip(const float* InRe, const float* InIm, float* OutRe, float* OutIm,
                                  int32_t Order, int32_t Flag);
ORVIK_NSP_API int32_t nspzrFftNip(const double* InRe, const double* InIm, double* OutRe, double* OutIm,
                                  int32_t Order, int32_t Flag);

#ifdef __cplusplus
}
#endif

#endif
