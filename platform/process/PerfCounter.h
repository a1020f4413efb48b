#pragma once
// The high-resolution performance counter: a monotonic clock reported in ticks of a fixed
// frequency. 10 MHz gives 100 ns resolution and keeps a 32-bit tick difference valid for
// about three and a half minutes.
#include <cstdint>

namespace plat {

inline constexpr int64_t PerformanceCounterHz = 10'000'000;

// The current count. False (and Count 0) when the machine has no counter.
bool QueryPerformanceCounter(int64_t& Count);

// Ticks per second. False (and Frequency 0) when the machine has no counter.
bool QueryPerformanceFrequency(int64_t& Frequency);

// Test seam: run the counter at FrequencyHz instead (0 simulates a machine without a
// counter; at most 1 GHz) and add Offset ticks to every count (to reach counts beyond 32 bits early).
void SimulatePerformanceCounter(int64_t FrequencyHz, int64_t Offset = 0);
// Back to the real 10 MHz counter.
void ResetPerformanceCounter();

}  // namespace plat
