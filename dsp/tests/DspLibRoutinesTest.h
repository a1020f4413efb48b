#pragma once
// Shared pieces of the numeric-library routine tests: every routine is called through the
// binding table (dlsym on the libOrvik.so copied into a temporary program folder), so a row
// whose signature disagrees with the library shows up as wrong results.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/tests/DspLibraryFolder.h"

namespace dsplibtest {

using Routines = Orvik::DllRoutines;

// Odd lengths: a single element, less than a vector register, and more than a power of two.
inline constexpr int32_t Lengths[] = {1, 7, 1025};
// Counts that must change nothing.
inline constexpr int32_t EmptyCounts[] = {0, -1, -1025};
// Written after the elements a routine may touch, to catch overruns.
inline constexpr float Guard = 12345.0f;
inline constexpr int32_t GuardCount = 3;

class DspLib : public dsptest::DspLibraryFolder {};

// Calls a bound routine and returns its result; fails the test when the routine is not bound.
template <class Fn, class... Args>
auto Lib(Fn Routines::*Routine, Args... Arguments) {
    auto Result = Orvik::DllCall(Routine, Arguments...);
    if constexpr (std::is_same_v<decltype(Result), bool>) {
        EXPECT_TRUE(Result) << "routine not bound";
    } else {
        EXPECT_TRUE(Result.has_value()) << "routine not bound";
        return Result.value_or(typename decltype(Result)::value_type{});
    }
}

// Count values in [Low, High) from a fixed-state generator, followed by GuardCount guards.
inline std::vector<float> Random(int32_t Count, uint32_t Seed, float Low = -4.0f, float High = 4.0f) {
    std::mt19937 Gen(Seed);
    std::uniform_real_distribution<float> Dist(Low, High);
    std::vector<float> V(static_cast<size_t>(Count) + GuardCount, Guard);
    for (int32_t i = 0; i < Count; ++i) V[static_cast<size_t>(i)] = Dist(Gen);
    return V;
}

inline std::vector<double> RandomD(int32_t Count, uint32_t Seed, double Low = -4.0, double High = 4.0) {
    std::mt19937 Gen(Seed);
    std::uniform_real_distribution<double> Dist(Low, High);
    std::vector<double> V(static_cast<size_t>(Count) + GuardCount, Guard);
    for (int32_t i = 0; i < Count; ++i) V[static_cast<size_t>(i)] = Dist(Gen);
    return V;
}

}  // namespace dsplibtest
