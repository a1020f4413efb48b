/*
 * Tests short waits that spin on the performance counter. InitTiming turns the counter's frequency
 * into whole ticks per microsecond, and DelayMicroseconds uses that global to work out how many
 * ticks to wait. Longer waits also run a message pump, which the fixture replaces with a counter.
 * The tests simulate frequencies to check the rounding and use the real one to check the time
 * spent.
 */
#include "frame/modTiming.h"

#include <QTimer>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "platform/process/PerfCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so the measurement does not depend on the counter under test.
double MicrosecondsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - Start).count();
}

class Timing : public testing::Test {
protected:
    void SetUp() override {
        // Zero is the state before InitTiming, in which waits are empty.
        modTiming::TicksPerMicrosecond = 0;
        modTiming::SetMessagePump([this] { ++Pumps; });
    }
    void TearDown() override {
        modTiming::SetMessagePump({});
        modTiming::TicksPerMicrosecond = 0;
        plat::ResetPerformanceCounter();
    }
    void InitAt(int64_t Hz) {
        // The frequency must be set first, since InitTiming reads it.
        plat::SimulatePerformanceCounter(Hz);
        modTiming::InitTiming();
    }
    int Pumps = 0;
};

TEST_F(Timing, TicksPerMicrosecondIsTheRoundedFrequency) {
    struct Case { int64_t Hz; int32_t Ticks; };
    const Case Cases[] = {
        {10'000'000, 10}, {3'579'545, 4}, {1'000'000, 1},
        {2'500'000, 2}, {3'500'000, 4},  // halves go to the even neighbour
        {499'999, 0},                    // slower than a tick per microsecond: every wait empty
        {0, 0},                          // no counter
    };
    for (const Case& C : Cases) {
        // A marker no case expects, so the cases that give 0 prove that InitTiming wrote it.
        modTiming::TicksPerMicrosecond = -1;
        InitAt(C.Hz);
        EXPECT_EQ(modTiming::TicksPerMicrosecond, C.Ticks) << C.Hz;
    }
}

TEST_F(Timing, WaitSpansTheRoundedTicks) {
    struct Case { int64_t Hz; float Microseconds; int64_t Ticks; };
    // Ticks are microseconds times the rounded rate, rounded again: 0.26 x 10 = 2.6 gives 3. At
    // 3'579'545 Hz the rate is 4, so 5 microseconds take 5 x 4 = 20 ticks.
    const Case Cases[] = {
        {10'000'000, 5.0f, 50}, {10'000'000, 0.26f, 3}, {10'000'000, 0.25f, 2},  // 2.5 ticks: to even
        {3'579'545, 5.0f, 20},  // 4 ticks per microsecond
    };
    for (const Case& C : Cases) {
        InitAt(C.Hz);
        for (int Round = 0; Round < 5; ++Round) {
            int64_t Before = 0, After = 0;
            plat::QueryPerformanceCounter(Before);
            modTiming::DelayMicroseconds(C.Microseconds);
            plat::QueryPerformanceCounter(After);
            // The two readings enclose the wait, so their distance may exceed its ticks but not
            // fall below them.
            EXPECT_GE(After - Before, C.Ticks) << C.Hz << " Hz, " << C.Microseconds << " us";
        }
    }
}

TEST_F(Timing, WaitLastsAtLeastTheTimeAsked) {
    InitAt(plat::PerformanceCounterHz);
    for (const float Microseconds : {1.0f, 50.0f, 400.0f, 2000.0f}) {
        for (int Round = 0; Round < 3; ++Round) {
            const Clock::time_point Start = Clock::now();
            modTiming::DelayMicroseconds(Microseconds);
            // Both ends of the wait are whole 100 ns ticks: the wait may be one tick short.
            EXPECT_GE(MicrosecondsSince(Start), Microseconds - 0.1) << Microseconds;
        }
    }
}

TEST_F(Timing, OnlyWaitsOver500MicrosecondsPump) {
    InitAt(plat::PerformanceCounterHz);
    // Exactly 500 is still a short wait; the limit itself does not pump.
    modTiming::DelayMicroseconds(500.0f);
    EXPECT_EQ(Pumps, 0);
    modTiming::DelayMicroseconds(500.5f);
    EXPECT_GT(Pumps, 0);
}

TEST_F(Timing, EmptyWaitsReturnAtOnceWithoutPumping) {
    const float Long = 200'000.0f;  // 200 ms: far beyond how long an empty wait may take
    const auto ExpectEmpty = [&](float Microseconds, const char* Why) {
        const Clock::time_point Start = Clock::now();
        modTiming::DelayMicroseconds(Microseconds);
        // Half of Long, 100 ms, separates an immediate return from a wait of 200 ms.
        EXPECT_LT(MicrosecondsSince(Start), Long / 2) << Why;
        EXPECT_EQ(Pumps, 0) << Why;
    };
    // Must run before the first InitAt, while the rate is still zero from SetUp.
    ExpectEmpty(Long, "before InitTiming");
    InitAt(0);
    ExpectEmpty(Long, "no counter");
    InitAt(plat::PerformanceCounterHz);
    ExpectEmpty(-Long, "negative time");
    ExpectEmpty(std::numeric_limits<float>::quiet_NaN(), "not a number");
    // InitTiming is not run again, so the rate stays at 10 and only reading the counter fails.
    plat::SimulatePerformanceCounter(0);  // counter gone after InitTiming: must not spin forever
    ExpectEmpty(Long, "counter unreadable");
}

TEST_F(Timing, WaitInsideThePumpDoesNotShortenTheOuterWait) {
    InitAt(plat::PerformanceCounterHz);
    int Depth = 0;
    double InnerMicroseconds = 0;
    modTiming::SetMessagePump([&] {
        ++Pumps;
        // Lets one inner wait run: Depth stops the nested pump calls, and a measured time stops
        // the later calls from the outer wait.
        if (Depth > 0 || InnerMicroseconds > 0) return;
        ++Depth;
        const Clock::time_point Start = Clock::now();
        modTiming::DelayMicroseconds(700.0f);  // pumps too, re-entering this hook
        InnerMicroseconds = MicrosecondsSince(Start);
        --Depth;
    });
    const Clock::time_point Start = Clock::now();
    modTiming::DelayMicroseconds(1500.0f);
    // Fails if the inner wait overwrites the start or end the outer wait relies on.
    EXPECT_GE(MicrosecondsSince(Start), 1500.0 - 0.1);
    EXPECT_GE(InnerMicroseconds, 700.0 - 0.1);
    EXPECT_GT(Pumps, 1);
}

TEST_F(Timing, LongWaitRunsPendingEventsThroughTheRealPump) {
    // Removing the hook brings back the real pump, which alone can fire the zero timer below; 5000
    // microseconds is well above the limit for pumping.
    modTiming::SetMessagePump({});
    InitAt(plat::PerformanceCounterHz);
    bool Ran = false;
    QTimer::singleShot(0, [&] { Ran = true; });
    modTiming::DelayMicroseconds(5000.0f);
    EXPECT_TRUE(Ran);
}

}  // namespace
