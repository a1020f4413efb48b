// The statistics timer: panel texts and colours, the S-meter and its noise floor, deferral
// while the chain is busy below the run, the dynamic filter and the automatic notch, and the
// controls that follow the receiver model.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "mainwindow/ReceiveBlocks.h"
#include "mainwindow/StatisticsTimer.h"
#include "mainwindow/tests/MainWindowFixture.h"

namespace {

using ST = StatisticsTimer;

struct PeakCase {
    float Mean;
    uint32_t Colour;
};

TEST(StatisticsTexts, PeakColourBandsAreComparedUnrounded) {
    // The values sit on the band edges. 2047.5 must stay yellow, although rounding it first would
    // give 2048 and green; a negative mean counts as red.
    const PeakCase Cases[] = {{0.0f, ST::Yellow},     {2047.5f, ST::Yellow}, {2048.0f, ST::Green},
                              {16383.0f, ST::Green},  {16383.5f, ST::Red},   {32767.0f, ST::Red},
                              {-1.0f, ST::Red}};
    for (const PeakCase& C : Cases) EXPECT_EQ(ST::PeakColour(C.Mean), C.Colour) << C.Mean;
}

TEST(StatisticsTexts, CaptionsShowValuesAndDecibels) {
    // Decibels are relative to 32767: 3276.7 is a tenth of that, so 20 x log10(0.1) = -20, while
    // the number beside it is rounded to 3,277. Gain is relative to 1, so 10 gives 20.0 dB.
    EXPECT_EQ(ST::PeakCaption(32767.0f), "32,767  0 dB");
    EXPECT_EQ(ST::PeakCaption(0.0f), "0  0 dB") << "the logarithm of 0 counts as 0";
    EXPECT_EQ(ST::PeakCaption(3276.7f), "3,277  -20 dB");
    EXPECT_EQ(ST::GainCaption(10.0f), "10  20.0 dB");
    EXPECT_EQ(ST::LoadCaption(0.89f), "89%");
    EXPECT_EQ(ST::LoadCaption(0.9f), "90%");
    EXPECT_EQ(ST::LoadColour(0.89f), ST::Green);
    // The limit itself is already red: 0.89 is green, 0.9 is not.
    EXPECT_EQ(ST::LoadColour(0.9f), ST::Red);
    EXPECT_EQ(ST::TimeCaption(12345.4f), "12,345 uS");
    EXPECT_EQ(ST::OscillatorCaption(7055000.0), "7 055 000 Hz");
    // The megahertz group is written even when it is 0, and the lower groups keep three digits.
    EXPECT_EQ(ST::OscillatorCaption(455000.0), "0 455 000 Hz");
    EXPECT_EQ(ST::OscillatorCaption(14255000.0), "14 255 000 Hz");
}

// Runs the timer against real processing objects but with every display hook replaced by a
// recorder, so a test sees what would have been drawn and how often filters were rebuilt. The
// hooks capture the fixture, which therefore has to outlive each run.
class StatisticsTimerTest : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        ProcessingObjects::CreateProcessingObjects();
        Timer = std::make_unique<StatisticsTimer>(Blocks);
        ST::Hooks& On = Timer->On;
        On.UpdateSMeter = [this](float& Level) { Levels.push_back(Level); };
        On.SetStat = [this](int I, const std::string& C) { Captions[I] = C; };
        On.SetStatColour = [this](int I, uint32_t C) { Colours[I] = C; };
        On.MakeFilters = [this] { ++Rebuilds; };
        On.UpdateShpScopeTune = [this] { ++MarkerMoves; };
        // The count is taken before the action, and the action runs inside the timer's own run.
        // That lets a test call back into the timer at the point where window events would be
        // handled.
        On.Pump = [this] {
            ++Pumps;
            if (PumpAction) PumpAction();
        };
        On.ShowIQSelectUpper = [this](bool V) { Shown["IQ Upper"] = V; };
        On.ShowTuneLo = [this](bool V) { Shown["Low Side LO"] = V; };
        On.ShowSAM = [this](bool V) { Shown["SAM"] = V; };
        On.ShowCorrectedIF = [this](bool V) { Shown["Corrected IF"] = V; };
        ReceiverRunning = true;  // FiltersChanged only records the request
    }
    // The receiver state is global and outlives the fixture, so every flag a test may have raised
    // is put back here. The processing objects go before the base fixture is torn down.
    void TearDown() override {
        ReceiverRunning = false;
        PublicVars::SetFiltersChanged(false);
        DspBusy = SMeterZeroRequest = PerfStatsOn = NotchChanged = DynFilterActive = NotchMirror = false;
        NotchMode = 0;
        NoiseFloor = 10.0f;
        AudioPeakFrequency = 0;
        VFOControl = LowSideLOOption = IQInput = false;
        ReceiverObjects::VFO.reset();
        ProcessingObjects::ReleaseProcessingObjects();
        ProgramFolderFixture::TearDown();
    }

    ReceiveBlocks Blocks;
    std::unique_ptr<StatisticsTimer> Timer;
    std::vector<float> Levels;
    std::map<int, std::string> Captions;
    std::map<int, uint32_t> Colours;
    std::map<std::string, bool> Shown;
    int Rebuilds = 0, MarkerMoves = 0, Pumps = 0;
    std::function<void()> PumpAction;
};

TEST_F(StatisticsTimerTest, StoredNoiseFloorStaysAndZeroSMeasuresANewOne) {
    std::fill(RMSHistory.begin(), RMSHistory.end(), 0.0f);
    // The entries run from 30 to 35, so the meter level is 32.5 - 12.5 = 20. The second run must
    // give the same, which shows that the first did not replace the stored floor.
    for (int I = 0; I < PublicConstants::RMSHistoryLength; ++I) RMSHistory[I] = 30.0f + I;  // mean 32.5
    NoiseFloor = 12.5f;
    Timer->Run();
    Timer->Run();
    ASSERT_EQ(Levels.size(), 2u);
    EXPECT_FLOAT_EQ(Levels[1], 20.0f) << "the stored floor is subtracted on every run";
    EXPECT_FLOAT_EQ(NoiseFloor, 12.5f);

    // "ZeroS": the floor from the power history, sqrt(sum of 234 entries / (234 x BlockSize)).
    std::fill(PowerHistory.begin(), PowerHistory.end(), 0.0f);
    // Each entry is 100 x BlockSize, so the quotient is 100 and the new floor is its root, 10. The
    // level of the same run already uses it: 32.5 - 10 = 22.5. Were entry 234 included, its 1e12
    // would push the floor far away.
    for (int I = 0; I < 234; ++I) PowerHistory[I] = 100.0f * PublicConstants::BlockSize;
    PowerHistory[234] = 1.0e12f;  // beyond the measured span
    SMeterZeroRequest = true;
    Timer->Run();
    EXPECT_FALSE(SMeterZeroRequest);
    EXPECT_NEAR(NoiseFloor, 10.0f, 1e-3);
    EXPECT_NEAR(Levels.back(), 22.5f, 1e-3);

    // 32.5 - 40 would be -7.5; the level is held at 0 instead of going negative.
    NoiseFloor = 40.0f;
    Timer->Run();
    EXPECT_EQ(Levels.back(), 0.0f) << "a level below the floor shows 0";
}

TEST_F(StatisticsTimerTest, PanelFillsOnlyWhileStatisticsAreOnAndTheWindowIsShown) {
    // Constant histories make each average equal its entry, so the captions can be worked out by
    // hand: 20 x log10(4000 / 32767) is about -18 dB, and 1000 gives about -30 dB.
    for (int I = 0; I < ReceiveBlocks::HistoryUpper; ++I) {
        Blocks.PeakInHistory[I] = 4000;
        Blocks.PeakOutHistory[I] = 1000;
        Blocks.DspTimeHistory[I] = 21333;  // half a block period
    }
    Blocks.PeakInHistory[47] = 32000;  // not among the 47 entries averaged
    AGCGain = 2.0f;
    ReceiverObjects::VFO = std::make_unique<clsVFO>();

    Timer->Run();
    EXPECT_EQ(Captions.count(0), 0u);
    EXPECT_EQ(Captions.count(3), 1u) << "the oscillator readout runs whether or not the statistics are on";

    PerfStatsOn = true;
    // The lambda refers to this local, so changing it later restores the window without setting
    // the hook again.
    bool Minimised = true;
    Timer->On.Minimised = [&] { return Minimised; };
    Timer->Run();
    EXPECT_EQ(Captions.count(0), 0u);
    Minimised = false;
    Timer->Run();
    EXPECT_EQ(Captions[0], "4,000  -18 dB");
    EXPECT_EQ(Colours[0], ST::Green);
    EXPECT_EQ(Captions[1], "1,000  -30 dB");
    EXPECT_EQ(Colours.count(1), 0u) << "the output peak keeps its colour";
    EXPECT_EQ(Captions[2], "2  6.0 dB");
    EXPECT_EQ(Captions[4], "50%");
    EXPECT_EQ(Captions[5], "21,333 uS");
    EXPECT_EQ(Colours[4], ST::Green);
    EXPECT_EQ(Colours[5], ST::Green);
}

TEST_F(StatisticsTimerTest, FilterRebuildWaitsForAnIdleChainAndNeverSpinsBelowIt) {
    PublicVars::SetFiltersChanged(true);
    NotchChanged = true;
    // The chain is suspended below this run (the run came from a pump inside a block): it
    // cannot finish before the run returns.
    DspBusy = true;
    // With the chain busy the run pumps once and gives up. Looping until the chain is idle would
    // hang here, because nothing can clear DspBusy before this call returns.
    Timer->Run();
    EXPECT_TRUE(Timer->Deferred);
    EXPECT_EQ(Pumps, 1);
    EXPECT_EQ(Rebuilds, 0);
    EXPECT_TRUE(PublicVars::FiltersChanged()) << "the request waits for the next run";
    EXPECT_TRUE(NotchChanged);

    DspBusy = false;
    // Both requests are pending, yet a single rebuild serves them and clears both flags.
    Timer->Run();
    EXPECT_FALSE(Timer->Deferred);
    EXPECT_EQ(Rebuilds, 1);
    EXPECT_EQ(MarkerMoves, 1);
    EXPECT_FALSE(PublicVars::FiltersChanged());
    EXPECT_FALSE(NotchChanged);
    Timer->Run();
    EXPECT_EQ(Rebuilds, 1) << "nothing pending, nothing rebuilt";
}

TEST_F(StatisticsTimerTest, NestedRunReturnsAtOnce) {
    // The inner run comes from the outer run's pump. It must return before it reports a level, so
    // one level is recorded, not two; without that guard the pump would call the timer again
    // without end.
    PumpAction = [this] { Timer->Run(); };
    Timer->Run();
    EXPECT_EQ(Levels.size(), 1u);
    PumpAction = nullptr;
    Timer->Run();
    EXPECT_EQ(Levels.size(), 2u);
}

TEST_F(StatisticsTimerTest, DynamicFilterMovesOnlyForPeaksMovingMoreThan100Hz) {
    clsFFTFilter& F = *ProcessingObjects::DynamicFilter;
    DynFilterActive = true;
    F.Active = false;
    F.FLow = 300;
    F.FHigh = 2700;
    // A move of exactly 100 Hz is not enough. The reference stays at 1000, so the next peak, 1101,
    // counts as a move of 101 and shifts both edges by that much: 300 to 401 and 2700 to 2801.
    Timer->LastDynFilterPeak = 1000;
    AudioPeakFrequency = 1100;
    Timer->Run();
    EXPECT_EQ(F.FLow, 300);
    EXPECT_EQ(NotchCentre, 1100) << "the notch centre follows the peak";
    AudioPeakFrequency = 1101;
    Timer->Run();
    EXPECT_EQ(F.FLow, 401);
    EXPECT_EQ(F.FHigh, 2801);
    EXPECT_EQ(Timer->LastDynFilterPeak, 1101);

    // Active, the edges stay within the top fifth and the bottom tenth of the audio band.
    F.Active = true;
    CurFilterLo = 300;
    CurFilterHi = 3300;  // width 3000
    F.FLow = 300;
    F.FHigh = 3300;
    // A peak 2000 Hz lower would drag the upper edge to 1300. It stops at 3300 - 3000 / 5 = 2700,
    // and the lower edge stops at the band's own 300.
    AudioPeakFrequency = 1101 - 2000;
    Timer->Run();
    EXPECT_EQ(F.FHigh, 2700);
    EXPECT_EQ(F.FLow, 300);
    // Upwards the limits are reversed: the upper edge stops at the band's 3300 and the lower one
    // at 300 + 3000 / 10 = 600.
    AudioPeakFrequency = 1101 + 4000;
    Timer->Run();
    EXPECT_EQ(F.FHigh, 3300);
    EXPECT_EQ(F.FLow, 600);
    CurFilterLo = CurFilterHi = 0;
}

TEST_F(StatisticsTimerTest, AutomaticNotchRebuildsOnlyForMovesBeyondOneBin) {
    clsFFTFilter& N1 = *ProcessingObjects::NotchFilter;
    clsFFTFilter& N2 = *ProcessingObjects::NotchFilter2;
    N1.Active = true;
    NotchMode = 1;
    LastNotchCentre = 1000;
    const double Bin = N1.HzPerBin;
    ASSERT_GT(Bin, 1.0);
    // One less than the whole part of the bin width is surely inside the bin, and one more, used
    // further down, is surely outside it. The published edge NotchLo follows the peak even while
    // the filter is left alone.
    AudioPeakFrequency = 1000 + static_cast<int32_t>(Bin) - 1;
    N1.FLow = N1.FHigh = 0;
    Timer->Run();
    EXPECT_EQ(N1.FLow, 0) << "a move within one bin leaves the notch alone";
    EXPECT_EQ(NotchLo, AudioPeakFrequency - 100);

    AudioPeakFrequency = 1000 + static_cast<int32_t>(Bin) + 1;
    Timer->Run();
    // The notch reaches 100 Hz to either side of the peak, and the second notch filter is switched
    // on with the same edges.
    EXPECT_EQ(N1.FLow, AudioPeakFrequency - 100);
    EXPECT_EQ(N1.FHigh, AudioPeakFrequency + 100);
    EXPECT_TRUE(N1.BandReject);
    EXPECT_TRUE(N2.Active);
    EXPECT_EQ(N2.FLow, N1.FLow);
    EXPECT_EQ(N2.FHigh, N1.FHigh);
    EXPECT_EQ(LastNotchCentre, AudioPeakFrequency);

    // Mirrored: the rebuilt notch passes the band instead.
    NotchMirror = true;
    // The peak has not moved since the last run, so this request is what brings about the rebuild
    // that picks up the mirror setting.
    NotchChanged = true;
    Timer->Run();
    EXPECT_FALSE(N1.BandReject);
    EXPECT_FALSE(N2.BandReject);
    N1.Active = N2.Active = false;
}

struct ModelCase {
    bool VFOControl, LowSideLO, IQ;
};

// "Low Side LO" shows for every model with VFO control, its own option or not. The timer never
// sets it: a VFO model without the option keeps a low-side LO it was given, and a fixed LO's
// hidden box keeps the side its tuned frequency lies on.
TEST_F(StatisticsTimerTest, ControlsFollowTheReceiverModel) {
    // Neighbouring cases differ in at least one setting and share the Shown map, so a hook that is
    // not called leaves a stale value for the checks to find. The third case has VFO control
    // without the low-side option and must still show the box.
    const ModelCase Cases[] = {{false, false, true}, {true, true, false}, {true, false, true}, {false, true, false}};
    for (const ModelCase& C : Cases) {
        VFOControl = C.VFOControl;
        LowSideLOOption = C.LowSideLO;
        IQInput = C.IQ;
        Timer->Run();
        EXPECT_EQ(Shown["IQ Upper"], !C.VFOControl);
        EXPECT_EQ(Shown["Low Side LO"], C.VFOControl);
        EXPECT_EQ(Shown["SAM"], !C.IQ);
        EXPECT_EQ(Shown["Corrected IF"], C.IQ);
    }
}

}  // namespace
