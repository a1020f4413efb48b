#pragma once
// The demodulators of the receive chains. Each processes BlockSize samples of arrays that hold
// at least SegmentSize elements (the FFT filters use the upper half as scratch) and ends with the
// shared filters of ProcessingObjects, which must exist.
#include <cstdint>
#include <span>

namespace Demodulators {

// Out := |(I, Q)|, then AudioFilter on Out.
void DemodAM(std::span<float> I, std::span<float> Q, std::span<float> Out);
// SSBFilterI on I, SSBFilterQ on Q (in place); Out := I + Q when Upper, else I - Q.
void DemodSSB(std::span<float> I, std::span<float> Q, std::span<float> Out, bool Upper);
// SSBFilterI on I, SSBFilterQ on Q (in place); Out := (I + Q) + (I - Q).
void DemodSAM(std::span<float> I, std::span<float> Q, std::span<float> Out);
// IFFilter on In, In squared in place, running 6-sample root sum / 6 into Out, then AudioFilter.
// In and Out may be the same array.
void DemodBC(std::span<float> In, std::span<float> Out, int32_t& Count);
// Out := 256 x |phase step| of (I, Q), then AudioFilter on Out.
void DemodFM(std::span<float> I, std::span<float> Q, std::span<float> Out);

// Clears the DemodBC history and the remembered DemodFM phase (tests; the program never resets them).
void ResetState();

}  // namespace Demodulators
