#pragma once
// Work arrays of the receive chains, made by the main window's load and kept until its
// unload. The FFT filters use the upper half of any array they filter as scratch, so every
// array handed to a filter has SegmentSize + 1 elements.
#include <memory>
#include <vector>

#include "dsp/clsFFTReal.h"

namespace ReceiveWork {

// SegmentSize + 1 floats each.
inline std::vector<float> SamplesI, SamplesQ, SamplesX, SamplesZ, SamplesXDisplay, BalanceScratch;
inline std::vector<float> NcoOutI, NcoOutQ, CarrierRefI, CarrierRefQ, SamplesDecimated;
inline std::vector<float> SamplesIn, SamplesInDisplay, MixI, MixQ, FFTRe, FFTIm, FFTMag, SamFFTIn;
// BlockSize + 1 each.
inline std::vector<float> AgcGainRamp, SamWindow;
inline std::vector<double> SamWindowD;
inline std::vector<float> SamCarrierHistory;  // 129
inline std::unique_ptr<clsFFTReal> AutoNotchFFT;  // SegmentSize points

// Sizes and zeroes every array and makes AutoNotchFFT; needs the shared constants.
void Allocate();
void Release();

}  // namespace ReceiveWork
