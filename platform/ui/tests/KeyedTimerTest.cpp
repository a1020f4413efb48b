/*
 * Tests a timer that holds one pending one-shot call per string key. Each test arms keys with
 * callbacks that write to locals captured by reference, then pumps the Qt event loop through
 * RunUntil or RunFor, since nothing else here runs it. Waits for an expected call end early, while
 * waits that prove silence run their full time.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/KeyedTimer.h"

namespace {

// Runs events until Done or the time is up; true when Done.
bool RunUntil(const std::function<bool()>& Done, int Ms) {
    QElapsedTimer Clock;
    Clock.start();
    // Done is asked before the clock, so a condition that already holds gives true even when Ms is
    // 0.
    while (!Done()) {
        if (Clock.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void RunFor(int Ms) { RunUntil([] { return false; }, Ms); }

TEST(KeyedTimerTest, RearmingReplacesThePendingCall) {
    ui::KeyedTimer T;
    std::vector<std::string> Calls;
    ASSERT_TRUE(T.Arm("scope", 30, [&] { Calls.push_back("first"); }));
    ASSERT_TRUE(T.Arm("scope", 30, [&] { Calls.push_back("second"); }));
    ASSERT_TRUE(T.Arm("other", 30, [&] { Calls.push_back("other"); }));  // keys are apart
    EXPECT_TRUE(T.Pending("scope"));
    ASSERT_TRUE(RunUntil([&] { return Calls.size() >= 2; }, 3000));
    // Outlasts the 30 ms periods, so a replaced "first" that was still pending would show up as a
    // third call.
    RunFor(100);
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "second"), Calls.end());
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "other"), Calls.end());
    EXPECT_FALSE(T.Pending("scope"));  // one shot
}

TEST(KeyedTimerTest, RearmingMovesTheDueTime) {
    ui::KeyedTimer T;
    QElapsedTimer Clock;
    Clock.start();
    qint64 FiredAt = -1;
    bool FirstRan = false;
    T.Arm("scope", 300, [&] { FirstRan = true; });
    RunFor(50);
    const qint64 Rearmed = Clock.elapsed();
    T.Arm("scope", 300, [&] { FiredAt = Clock.elapsed(); });
    ASSERT_TRUE(RunUntil([&] { return FiredAt >= 0; }, 5000));
    EXPECT_FALSE(FirstRan);
    // The second arming comes at about 50 ms and is due near 350; a kept first due time would fire
    // near 300 and fail. The bound of 299 leaves 1 ms for rounding.
    EXPECT_GE(FiredAt, Rearmed + 299);
}

TEST(KeyedTimerTest, DisarmDropsThePendingCall) {
    ui::KeyedTimer T;
    int Calls = 0;
    T.Arm("scope", 10, [&] { ++Calls; });
    T.Disarm("scope");
    T.Disarm("never armed");
    EXPECT_FALSE(T.Pending("scope"));
    RunFor(80);
    EXPECT_EQ(Calls, 0);
    // Arming again after a disarm works.
    T.Arm("scope", 1, [&] { ++Calls; });
    EXPECT_TRUE(RunUntil([&] { return Calls == 1; }, 3000));
}

TEST(KeyedTimerTest, CallbackMayArmItsOwnKeyAgain) {
    ui::KeyedTimer T;
    int Calls = 0;
    std::function<void()> Tick = [&] {
        EXPECT_FALSE(T.Pending("scope"));  // off during its own call
        // The count rises before the check, so calls 1 and 2 arm again and call 3 ends the chain.
        if (++Calls < 3) T.Arm("scope", 1, Tick);
    };
    T.Arm("scope", 1, Tick);
    ASSERT_TRUE(RunUntil([&] { return Calls == 3; }, 3000));
    RunFor(30);
    EXPECT_EQ(Calls, 3);
}

TEST(KeyedTimerTest, MinimumPeriodHoldsBackShortArmings) {
    ui::KeyedTimer T(40);
    EXPECT_EQ(T.MinimumPeriod(), 40);
    QElapsedTimer Clock;
    int Calls = 0;
    qint64 Elapsed = -1;
    std::function<void()> Tick = [&] {
        ++Calls;
        if (Calls == 1) {
            T.Arm("scope", 1, Tick);  // a frozen display's 1 ms re-arm
            Clock.start();
        } else {
            Elapsed = Clock.elapsed();
        }
    };
    T.Arm("scope", 1, Tick);
    ASSERT_TRUE(RunUntil([&] { return Calls == 2; }, 3000));
    // The clock started inside the first call, so this covers only the second arming: 1 ms asked,
    // 40 held, 2 allowed as slack.
    EXPECT_GE(Elapsed, 38);
    // Longer armings are untouched; negative minimums count as none.
    T.SetMinimumPeriod(-5);
    EXPECT_EQ(T.MinimumPeriod(), 0);
}

TEST(KeyedTimerTest, DestroyedTimerCallsNothing) {
    int Calls = 0;
    {
        ui::KeyedTimer T;
        T.Arm("scope", 1, [&] { ++Calls; });
    }
    RunFor(50);
    EXPECT_EQ(Calls, 0);
    ui::KeyedTimer T;
    EXPECT_FALSE(T.Arm("scope", 1, nullptr));
}

}  // namespace
