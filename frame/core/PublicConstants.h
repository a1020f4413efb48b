#pragma once
// The block, segment and bin sizes every stage of the receiver derives from, and the scratch
// buffers the signal-measurement and AGC stages share. InitConstants runs once at start-up,
// before any object is created: the FFT filters, the noise blanker and the oscillator read
// these values while they are constructed.
#include <cstdint>
#include <vector>

namespace PublicConstants {

inline int32_t SampleRate = 0;        // input sample rate, Hz
inline int32_t OutputSampleRate = 0;  // playback sample rate, Hz
inline int32_t IFOffset = 0;          // Hz
inline int32_t SampleBits = 0;        // bits per sample
inline int16_t FFTOrder = 0;          // BlockSize = 2^FFTOrder
inline int32_t BlockSize = 0;         // samples per channel in one block
inline int32_t SegmentSize = 0;       // segment of the FFT fast-convolution filters
inline float BinWidth = 0.0f;         // Hz per FFT bin, and equally blocks per second
inline float BlockTime = 0.0f;        // seconds per block
inline int32_t RMSHistoryLength = 0;  // blocks in about a quarter second (S-meter average)

// Sets every constant and makes the shared buffers anew, zero-filled. Safe to call again:
// the values come out the same and the buffers are zeroed.
void InitConstants();

}  // namespace PublicConstants

// ---- Shared scratch buffers (made by PublicConstants::InitConstants) -------------------------
// Program-wide, touched only by the user-interface thread.
// Sum of squares per block; indices 0 .. BinWidth x 10 rounded (the index wraps at the upper one).
inline std::vector<float> PowerHistory;
inline std::vector<float> AGCPeakHistory;    // peak of each recent block, newest first
inline std::vector<float> AGCPeakWeights;    // weights falling from 1 to 0 over the kept peaks
inline std::vector<float> AGCWeightedPeaks;  // AGCPeakHistory x AGCPeakWeights, element by element
inline std::vector<float> RMSHistory;        // RMS per block; index wraps at RMSHistoryLength
// AGCPeakHistory, AGCPeakWeights, AGCWeightedPeaks and RMSHistory have BlockSize entries.
