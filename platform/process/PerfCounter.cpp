/*
 * Converts the monotonic clock into ticks of an adjustable frequency. Both queries read the same
 * atomic frequency, where 0 means no counter, so they succeed or fail alike.
 */
#include "platform/process/PerfCounter.h"

#include <atomic>
#include <ctime>

namespace plat {

namespace {

constexpr int64_t MaxHz = 1'000'000'000;
std::atomic<int64_t> CounterHz{PerformanceCounterHz};
std::atomic<int64_t> CounterOffset{0};

// Whole seconds and the nanosecond remainder are scaled apart, so no product overflows for
// frequencies up to 1 GHz.
int64_t MonotonicTicks(int64_t Hz) {
    timespec Ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &Ts);
    // At 10 MHz, 2 s and 500 ns give 20,000,000 + 5 ticks. The second product stays below 10^18
    // even at MaxHz, within int64_t.
    return static_cast<int64_t>(Ts.tv_sec) * Hz + static_cast<int64_t>(Ts.tv_nsec) * Hz / 1'000'000'000;
}

}  // namespace

bool QueryPerformanceCounter(int64_t& Count) {
    const int64_t Hz = CounterHz.load(std::memory_order_relaxed);
    if (Hz <= 0) {
        Count = 0;
        return false;
    }
    Count = MonotonicTicks(Hz) + CounterOffset.load(std::memory_order_relaxed);
    return true;
}

bool QueryPerformanceFrequency(int64_t& Frequency) {
    const int64_t Hz = CounterHz.load(std::memory_order_relaxed);
    Frequency = Hz > 0 ? Hz : 0;
    return Hz > 0;
}

void SimulatePerformanceCounter(int64_t FrequencyHz, int64_t Offset) {
    // Zero and negative values become 0, which makes both queries return false; 5 GHz would be cut
    // to 1 GHz.
    const int64_t Hz = FrequencyHz <= 0 ? 0 : (FrequencyHz > MaxHz ? MaxHz : FrequencyHz);
    CounterHz.store(Hz, std::memory_order_relaxed);
    CounterOffset.store(Offset, std::memory_order_relaxed);
}

void ResetPerformanceCounter() { SimulatePerformanceCounter(PerformanceCounterHz, 0); }

}  // namespace plat
