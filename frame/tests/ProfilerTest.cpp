/*
 * Tests the stopwatch against the performance counter, both the real one and a simulated one with
 * a chosen frequency and start value. A timing runs from StartTiming to StopTiming, which turns
 * the tick difference into microseconds. The fixture answers message boxes itself and records
 * them, so the tests can check when a missing counter is reported.
 */
#include "frame/Profiler.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "platform/process/PerfCounter.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr const char* NoCounterText = "Your hardware doesn't support a high-resolution performance counter!";

void SleepMs(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

class ProfilerTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Shown.push_back(R);
            return static_cast<int>(ui::vbOK);
        });
    }
    void TearDown() override {
        // The responder captures this fixture and the simulated counter is global, so both are
        // undone before the next test.
        ui::SetMsgBoxResponder({});
        plat::ResetPerformanceCounter();
    }
    std::vector<ui::MsgBoxRequest> Shown;
};

TEST_F(ProfilerTest, MeasuresASleep) {
    Profiler P;
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(P.TicksPerSec, plat::PerformanceCounterHz);
    P.StartTiming();
    SleepMs(20);
    P.StopTiming();
    EXPECT_EQ(P.DurationInTicks, P.StopTick - P.StartTick);
    EXPECT_DOUBLE_EQ(P.Duration, P.DurationInTicks / 10.0);  // 10 ticks per microsecond
    // A sleep is never shorter than asked; the upper bound only allows for a busy machine.
    EXPECT_GE(P.Duration, 20'000.0);
    EXPECT_LT(P.Duration, 500'000.0);
}

TEST_F(ProfilerTest, DifferenceBeyond32BitsKeepsThePreviousValues) {
    // Starting at 2^40 leaves room for a difference that no 32-bit tick count can hold once
    // StartTick is set to 0.
    plat::SimulatePerformanceCounter(plat::PerformanceCounterHz, int64_t{1} << 40);
    Profiler P;
    P.StartTiming();
    SleepMs(2);
    P.StopTiming();
    const int32_t Ticks = P.DurationInTicks;
    const double Duration = P.Duration;
    ASSERT_GT(Ticks, 0);

    P.StartTick = 0;  // as if StartTiming had never run
    P.StopTiming();
    EXPECT_GT(P.StopTick, int64_t{1} << 40);
    EXPECT_EQ(P.DurationInTicks, Ticks);
    EXPECT_EQ(P.Duration, Duration);

    Profiler Fresh;
    // Without an earlier measurement, the values kept are the initial zeros.
    Fresh.StopTiming();
    EXPECT_EQ(Fresh.DurationInTicks, 0);
    EXPECT_EQ(Fresh.Duration, 0.0);
}

TEST_F(ProfilerTest, TwoInstancesTimeIndependently) {
    Profiler Outer, Inner;
    Outer.StartTiming();
    SleepMs(5);
    Inner.StartTiming();
    SleepMs(5);
    Inner.StopTiming();
    SleepMs(5);
    Outer.StopTiming();
    // Outer spans three sleeps of 5 ms and Inner only the middle one, so they differ by at least
    // two sleeps, 10 ms.
    EXPECT_GE(Outer.Duration, 15'000.0);
    EXPECT_GE(Inner.Duration, 5'000.0);
    EXPECT_GE(Outer.Duration - Inner.Duration, 10'000.0);
}

TEST_F(ProfilerTest, MissingCounterIsReportedAtCreation) {
    // Has to come before the profiler is made, because its creation checks the counter and shows
    // the message.
    plat::SimulatePerformanceCounter(0);
    Profiler P;
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Prompt, NoCounterText);
    EXPECT_EQ(Shown[0].Buttons, ui::vbInformation + ui::vbOKOnly);
    EXPECT_EQ(P.TicksPerSec, 0);

    // A marker value: it survives only if StopTiming leaves Duration alone.
    P.Duration = 123.0;
    P.StartTiming();
    P.StopTiming();
    EXPECT_EQ(P.Duration, 123.0);  // no division by a zero frequency
    EXPECT_EQ(Shown.size(), 1u);   // only creation and CPUFreq report

    EXPECT_EQ(P.CPUFreq(), 0.0);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].Prompt, NoCounterText);
}

TEST_F(ProfilerTest, CPUFreqReadsTheFrequency) {
    plat::SimulatePerformanceCounter(3'579'545);
    Profiler P;
    EXPECT_EQ(P.CPUFreq(), 3'579'545.0);
    EXPECT_EQ(P.cuFrequency, 3'579'545);
    EXPECT_TRUE(Shown.empty());
}

TEST_F(ProfilerTest, StartAndStoppGiveZero) {
    Profiler P;
    P.Start();
    SleepMs(2);
    P.Stopp();
    // Start and Stopp do record ticks, but the times in seconds and the duration text stay at
    // zero.
    EXPECT_GT(P.StopTick, P.StartTick);
    EXPECT_GT(P.DurationInTicks, 0);
    EXPECT_EQ(P.StartTime, 0.0);
    EXPECT_EQ(P.EndTime, 0.0);
    EXPECT_EQ(P.Duration, 0.0);
    EXPECT_EQ(P.DurationMS, "0.000 ms");
}

}  // namespace
