#pragma once
// AGC, signal measurement and audio levelling near the end of the receive chains. All routines
// work on BlockSize samples; arrays passed to a filter hold at least SegmentSize elements.
#include <cstdint>
#include <span>

namespace AudioLevel {

// Appends the block's power to PowerHistory and its RMS to RMSHistory.
void MeasureSignalPower(std::span<const float> Samples);
// AGC of the I/Q chain: scales Samples by the AGC gain (ramped over AGCAttackSamples); sets AGCGain.
void ApplyAgc(std::span<float> Samples);
// Measures In, then AGC, output level and limiter on Out. In and Out may be the same array.
void ApplyAudioLevel(std::span<const float> In, std::span<float> Out);
// LMS noise reducer and notch at 12 kHz, back to 48 kHz, output level and limiter, in place.
void AudioLC(std::span<float> Samples);
// Follows the strongest audio component (AudioPeakFrequency) and applies NotchFilter when
// NotchType is 0.
void AutoNotch(std::span<float> Samples, int32_t Count);

// Clamp and store the AGC parameters. SetAGCHistoryLength also refills AGCPeakWeights
// (1 down to 0 over the length). Use these instead of writing the variables directly.
void SetAGCHistoryLength(int32_t Length);   // clamped to 1 .. BlockSize
void SetAGCAttackSamples(int32_t Samples);  // clamped to 0 .. BlockSize

// Previous gains to 0, AutoNotch's averaged spectrum cleared and its window recomputed (tests).
void ResetState();

}  // namespace AudioLevel
