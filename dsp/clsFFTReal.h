#pragma once
// clsFFTReal: FFT of Points = N real samples into the full N-bin spectrum (the convention of
// clsFFT), by one complex transform of N/2 points (even samples + j*odd samples) and a split
// stage; and the inverse. Sized once by FFTInit; a transform allocates nothing.
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/clsFFT.h"

class clsFFTReal {
public:
    bool IsInitialised = false;
    int32_t Points = 0;  // N real samples, a power of two (4 or more)
    int32_t Order = 0;   // log2 N

    // As clsFFT::UseSPL; the inner object's own stored value is not touched.
    void UseSPL(bool Value);
    bool UseSPL() const { return SPLValue; }

    // Sizes the object and its inner N/2-point complex object. A length that is not a power
    // of two of at least 4 is refused: false, and the object is left uninitialised.
    bool FFTInit(int32_t NumPoints);

    // Inverse of a spectrum of N bins, scaled by 1/N, into N real samples. Both inputs are
    // used as work space: on return SamplesIin holds Re X + Im X (its upper half rebuilt as
    // the mirror of the lower) and SamplesQin the rebuilt Im X. SamplesIOut must not alias
    // the inputs.
    bool IFFT_Real_S_2(std::span<float> SamplesIin, std::span<float> SamplesQin, std::span<float> SamplesIOut);

    // Forward transform of N real samples; all N bins are written. SamplesIn is unchanged and
    // must not alias the outputs. The split stage runs in the numeric library.
    bool FFT_Real_S_2(std::span<const float> SamplesIn, std::span<float> SamplesIOut, std::span<float> SamplesQOut);

    // The same spectrum with the split stage computed here instead of by the library.
    bool FFT_Real_S_2_Own(std::span<const float> SamplesIn, std::span<float> SamplesIOut,
                          std::span<float> SamplesQOut);

private:
    bool Ready(std::span<const float> A, std::span<const float> B, std::span<const float> C) const;
    bool HalfTransform(std::span<const float> SamplesIn, std::span<float> SamplesIOut, std::span<float> SamplesQOut);

    clsFFT Inner;               // N/2 points
    std::vector<float> Even;    // N + 1 entries, the first N/2 used: the inner transform's input
    std::vector<float> Odd;
    std::vector<float> ImagWork;  // the inverse transform's imaginary output
    bool SPLValue = false;
};
