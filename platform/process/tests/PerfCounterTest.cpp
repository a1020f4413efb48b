/*
 * Checks the tick counter against real sleeps, at its own rate and at simulated ones. The
 * simulated rate and offset outlive a single call, so the fixture resets them after every test.
 */
#include "platform/process/PerfCounter.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

class PerfCounter : public testing::Test {
protected:
    void TearDown() override { plat::ResetPerformanceCounter(); }
};

// Ticks counted across a real sleep, at whatever frequency is simulated.
int64_t TicksAcross(std::chrono::milliseconds Sleep) {
    int64_t Before = 0, After = 0;
    EXPECT_TRUE(plat::QueryPerformanceCounter(Before));
    std::this_thread::sleep_for(Sleep);
    EXPECT_TRUE(plat::QueryPerformanceCounter(After));
    return After - Before;
}

TEST_F(PerfCounter, RunsAtTheReportedFrequency) {
    struct Case { int64_t Hz; };
    for (const Case C : {Case{plat::PerformanceCounterHz}, Case{3'579'545}}) {
        SCOPED_TRACE(C.Hz);
        // The built-in rate is left unsimulated, so the first round measures the counter as the
        // program normally uses it.
        if (C.Hz != plat::PerformanceCounterHz) plat::SimulatePerformanceCounter(C.Hz);
        int64_t Hz = 0;
        ASSERT_TRUE(plat::QueryPerformanceFrequency(Hz));
        EXPECT_EQ(Hz, C.Hz);
        // A sleep lasts at least as long as asked; the upper bound only allows for a busy machine.
        const int64_t Ticks = TicksAcross(std::chrono::milliseconds(20));
        // 20 ms is a fiftieth of a second: at 3579545 Hz that is 71590 whole ticks, so 71589
        // passes, one tick being left for rounding. The upper bound is half a second.
        EXPECT_GE(Ticks, Hz / 50 - 1);
        EXPECT_LT(Ticks, Hz / 2);
    }
}

TEST_F(PerfCounter, NeverRunsBackwards) {
    int64_t Last = 0;
    ASSERT_TRUE(plat::QueryPerformanceCounter(Last));
    for (int I = 0; I < 10000; ++I) {
        int64_t Now = 0;
        plat::QueryPerformanceCounter(Now);
        ASSERT_GE(Now, Last);
        Last = Now;
    }
}

TEST_F(PerfCounter, MissingCounterFailsWithZeroes) {
    plat::SimulatePerformanceCounter(0);
    // Non-zero starting values show that a failing call writes the zeroes itself.
    int64_t Hz = 123, Count = 456;
    EXPECT_FALSE(plat::QueryPerformanceFrequency(Hz));
    EXPECT_FALSE(plat::QueryPerformanceCounter(Count));
    EXPECT_EQ(Hz, 0);
    EXPECT_EQ(Count, 0);
}

TEST_F(PerfCounter, OffsetMovesTheCountBeyond32Bits) {
    constexpr int64_t Offset = int64_t{1} << 52;  // years of uptime at 10 MHz
    plat::SimulatePerformanceCounter(plat::PerformanceCounterHz, Offset);
    int64_t Count = 0;
    ASSERT_TRUE(plat::QueryPerformanceCounter(Count));
    EXPECT_GE(Count, Offset);
    plat::ResetPerformanceCounter();
    ASSERT_TRUE(plat::QueryPerformanceCounter(Count));
    // Holds while the real count is below 2^52, about 14 years at 10 MHz.
    EXPECT_LT(Count, Offset);
}

}  // namespace
