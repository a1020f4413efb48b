/* libOrvik.so: the numeric library the program loads from its folder at start-up.
 * Every routine has C linkage and is bound by name; vectors are passed as the address of
 * their first element with a 32-bit element count. */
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

/* Prepares the library's own oscillator and work areas; the program calls it once at
 * start-up with 30, 16 and its block size. */
ORVIK_DSP_API void InitDDS(int32_t A, int32_t B, int32_t C);

#ifdef __cplusplus
}
#endif

#endif
