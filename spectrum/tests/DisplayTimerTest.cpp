/*
 * Checks when the spectrum display is redrawn: arming the timer leads to a redraw from the Qt
 * event loop, seen as a step in the analyser's FrameCount. The fixture starts each test with the
 * analyser active and not frozen, and LoadTone supplies samples whose peak bin is known. The tests
 * wait by processing events through RunUntil and RunFor, then compare counts taken before and
 * after.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <functional>
#include <vector>

#include "spectrum/tests/ReadoutTestRig.h"

namespace {

namespace Timer = frmUpDateScopeDisplay;

// Runs events until Done or Ms have passed; true when Done.
bool RunUntil(const std::function<bool()>& Done, int Ms) {
    QElapsedTimer Clock;
    Clock.start();
    // Done is tested before the deadline, so a condition that already holds gives true even with
    // Ms at 0.
    while (!Done()) {
        if (Clock.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void RunFor(int Ms) { RunUntil([] { return false; }, Ms); }

class DisplayTimer : public readouttest::ReadoutRig {
protected:
    void SetUp() override {
        ReadoutRig::SetUp();
        if (HasFatalFailure()) return;
        A->Active = true;
        A->Freeze = false;
    }
    // A block with a tone in bin Bin of the analyser's transform.
    void LoadTone(int Bin) {
        std::vector<int16_t> I(static_cast<size_t>(A->Points)), Q(I.size());
        // Bin whole cycles fit into Points samples, which lines the tone up with one bin, and a
        // peak of 8000 stays within int16_t.
        for (size_t K = 0; K < I.size(); ++K)
            I[K] = Q[K] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * Bin * double(K) / A->Points)));
        A->LoadSamples_INT16(I, Q);
    }
};

TEST_F(DisplayTimer, EachPlayedBlockGivesOneRedraw) {
    for (int Block = 1; Block <= 3; ++Block) {
        const int32_t Before = A->FrameCount();
        ASSERT_TRUE(Timer::ArmTimer(1));
        ASSERT_TRUE(Timer::ArmTimer(1)) << "a second block while one is pending moves its due time";
        ASSERT_TRUE(RunUntil([] { return !Timer::TimerPending(); }, 2000));
        // A surplus redraw would come after the first one, so events run a little longer before
        // the count is compared.
        RunFor(40);
        EXPECT_EQ(A->FrameCount(), Before + 1) << "block " << Block;
        EXPECT_FALSE(Timer::TimerPending()) << "off until the next block arms it";
    }
}

TEST_F(DisplayTimer, FrozenDisplayKeepsRedrawingFromItsHeldTraces) {
    LoadTone(100);
    Timer::UpdateScopeDisplay();
    // A copy, so that later redraws cannot change what the frozen trace is compared with.
    const std::vector<float> Held(A->Trace1().begin(), A->Trace1().end());
    ASSERT_GT(Held[100], Held[300]) << "the live frame shows the tone";

    A->Freeze = true;  // receiver switched off
    LoadTone(300);
    const int32_t Before = A->FrameCount();
    QElapsedTimer Clock;
    Clock.start();
    ASSERT_TRUE(Timer::ArmTimer(50));
    RunFor(300);
    const int32_t Redraws = A->FrameCount() - Before;
    EXPECT_GE(Redraws, 2) << "it re-arms itself";
    // The 1 ms re-arm is held to the timer's minimum period.
    EXPECT_LE(Redraws, Clock.elapsed() / Timer::MinimumPeriodMs + 1);
    EXPECT_TRUE(Timer::TimerPending());
    const std::vector<float> Now(A->Trace1().begin(), A->Trace1().end());
    EXPECT_EQ(Now, Held) << "a frozen redraw does not compute a new frame";

    // The frozen display keeps re-arming its timer, so it must be stopped before the count can
    // stand still.
    Timer::StopTimer();  // the main window's unload
    const int32_t Stopped = A->FrameCount();
    RunFor(60);
    EXPECT_EQ(A->FrameCount(), Stopped);
}

TEST_F(DisplayTimer, NothingIsDrawnWhileMinimised) {
    bool Minimised = true;
    // The hook reads the local by reference, so setting Minimised later takes effect without
    // installing it again.
    Timer::MainWindowMinimised = [&] { return Minimised; };
    for (const bool Frozen : {false, true}) {
        A->Freeze = Frozen;
        const int32_t Before = A->FrameCount();
        ASSERT_TRUE(Timer::ArmTimer(1));
        RunFor(80);
        EXPECT_EQ(A->FrameCount(), Before);
        EXPECT_FALSE(Timer::TimerPending()) << "stays off until armed again";
    }
    Minimised = false;  // restored: the next played block draws again
    A->Freeze = false;
    const int32_t Before = A->FrameCount();
    Timer::ArmTimer(1);
    ASSERT_TRUE(RunUntil([&] { return A->FrameCount() == Before + 1; }, 2000));
}

TEST_F(DisplayTimer, WithoutAnAnalyserNothingHappens) {
    // A still owns the analyser while the global pointer is null, so the pointer can be put back
    // below.
    SpectrumAnalyser = nullptr;
    Timer::ArmTimer(1);
    RunFor(40);
    EXPECT_FALSE(Timer::TimerPending());
    SpectrumAnalyser = A.get();
}

}  // namespace
