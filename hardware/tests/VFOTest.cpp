/*
 * Exercises the tuning core, clsVFO, against a recording oscillator, transport and timer, so that
 * tests can compare the frequencies sent as well as the order of the calls. Tuned and oscillator
 * frequencies, tuning steps and oscillator limits count tenths of a hertz, while the IF, the
 * calibration offset and the receive range are given in whole hertz. The fixture wires the core to
 * the oscillator and keeps its settings in a temporary directory. The recorders write to one
 * shared log, which a test clears between phases when it compares a whole sequence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsTransport.h"
#include "hardware/UiResetTimer.h"
#include "hardware/clsVFO.h"
#include "platform/ui/Form.h"
#include "platform/ui/Pump.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

// Everything the tuning core does to its oscillator, transport and timer, in order.
using EventLog = std::vector<std::string>;

// Shares the log by reference, so the log has to outlive it. The entry lets a test see where the
// device reset falls among the oscillator and timer calls.
class RecordingTransport : public clsDDSInterface {
public:
    explicit RecordingTransport(EventLog& L) : Log(L) {}
    Reply<int32_t> ResetDevice() override {
        Log.push_back("ResetDevice");
        return Member::Done(0);
    }
    EventLog& Log;
};

// Accepts each frequency as it is and answers with the same number, so limits and rounding seen in
// the tests come from the tuning core and not from here.
class RecordingOscillator : public clsOscillator {
public:
    explicit RecordingOscillator(EventLog& L) : Log(L), Transport(L) {}

    Reply<float> FreqScaling() const override { return Member::Done(Scaling); }
    Reply<> LetFreqScaling(float Value) override {
        Scaling = Value;
        return Member::Done();
    }
    Reply<double> MaxFreq() const override { return Member::Done(Max); }
    Reply<double> MinFreq() const override { return Member::Done(Min); }
    Reply<clsDDSInterface*> IFHandler() const override {
        // IFHandler is const but hands out a pointer through which the device can be reset, hence
        // the const_cast. The transport is a member, so the pointer is good for as long as the
        // oscillator lives.
        return Member::Done(static_cast<clsDDSInterface*>(const_cast<RecordingTransport*>(&Transport)));
    }
    Reply<> Initialise() override {
        Log.push_back("Initialise");
        return Member::Done();
    }
    // The hook runs last, after the call has been recorded. If a nested request got through, its
    // frequency would follow the outer one in Sent and would show up in Sent.back().
    Reply<std::optional<int32_t>> SetFrequency(int32_t FrequencyToSet) override {
        Log.push_back("SetFrequency " + std::to_string(FrequencyToSet));
        Sent.push_back(FrequencyToSet);
        // AutoUpdate has to be sampled during the call: the core puts it back once the step is
        // over, so a look afterwards could not tell that it had been held.
        if (Owner != nullptr) AutoUpdateSeen.push_back(Owner->AutoUpdate);
        if (OnSetFrequency) OnSetFrequency();
        return Member::Done(std::optional<int32_t>(FrequencyToSet));
    }

    EventLog& Log;
    RecordingTransport Transport;
    float Scaling = 1.0f;
    // In tenths of a hertz. 4.0e9 is above the largest int32_t, 2147483647, so by default no
    // frequency that can be sent is cut by the upper limit.
    double Max = 4.0e9, Min = 0;
    std::vector<int32_t> Sent;
    clsVFO* Owner = nullptr;
    std::vector<bool> AutoUpdateSeen;
    std::function<void()> OnSetFrequency;
};

// No time passes here. A test that uses it sets DoRxReset itself to play the part of the timer
// firing.
class RecordingTimer : public VFOResetTimer {
public:
    explicit RecordingTimer(EventLog& L) : Log(L) {}
    void SetEnabled(bool Value) override { Log.push_back(Value ? "Enable" : "Disable"); }
    void SetInterval(int32_t Ms) override { Log.push_back("Interval " + std::to_string(Ms)); }
    EventLog& Log;
};

// The order of the members matters. ConfigEnv needs the path of Config, and the oscillator needs
// the log. Destruction runs backwards, so the VFO, which saves its settings when it is released,
// goes first, while the oscillator and the temporary directory still exist.
class VFOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The members are built before SetUp runs, so the settings are reloaded with the
        // environment variable already set to the temporary directory.
        plat::ReloadSettings();
        // Shared by the whole program, not part of the fixture: it is cleared before and after
        // each test so that a rounding set in one cannot reach the next.
        TuneResolution = 0;
        Osc.Owner = &VFO;
        VFO.OscType = &Osc;
        VFO.LetRXMinFreq(10000);
        VFO.LetRxMaxFreq(30000000);
    }
    void TearDown() override {
        TuneResolution = 0;
        plat::ReloadSettings();
    }
    // A crystal-style I/Q receiver: oscillator at four times the LO, LO 12 kHz above.
    void WireIQReceiver() {
        // With these values a tuned 70430000 gives (70430000 + 120000) * 4 = 282200000, the 12000
        // Hz of IF counting as 120000 tenths.
        VFO.LetOscMultiplier(4);
        VFO.LetPLLMultiplier(1);
        VFO.LetIFFrequency(12000);
        VFO.HiSideLo = true;
    }

    testsupport::TempDir Config{"orvik-vfo"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    EventLog Log;
    RecordingOscillator Osc{Log};
    clsVFO VFO;
};

TEST(VFODefaults, AsCreated) {
    clsVFO VFO;
    EXPECT_EQ(VFO.OscMultiplier(), 1);
    EXPECT_EQ(VFO.PLLMultiplier(), 1);
    EXPECT_TRUE(VFO.HiSideLo);
    // Tenths of a hertz, so a new core stands at 10 MHz.
    EXPECT_EQ(VFO.TunedFrequency(), 100000000);
    EXPECT_EQ(VFO.RxResetTimeOut, 5000);
    EXPECT_FALSE(VFO.DoRxReset);
    EXPECT_EQ(VFO.OscType, nullptr);
}

// IFHz and CalibHz are whole hertz; Tuned and ExpectedOscOut are tenths of a hertz. A calibration
// of 100 therefore moves the result by 1000.
struct OscCase {
    int32_t OscMul, PLLMul, IFHz, CalibHz;
    bool HiSide;
    int32_t Tuned, ExpectedOscOut;
};

TEST_F(VFOTest, OscillatorFrequencyFromIFCalibrationSideAndMultipliers) {
    const OscCase Cases[] = {
        {4, 1, 12000, 0, true, 70430000, 282200000},   // 7.043 MHz -> 28.22 MHz
        {4, 1, 12000, 0, false, 70430000, 281240000},  // low side: 28.124 MHz
        {1, 1, 0, 100, true, 70430000, 70431000},      // calibration adds whole hertz
        {1, 1, 45000000, 0, false, 100000000, 350000000},  // LO below zero: magnitude
        {1, 2, 12000, 0, true, 70430000, 35275000},    // divided after the oscillator
        {1, 2, 0, 0, true, 70430001, 35215000},        // half to even: 35215000.5
        {1, 2, 0, 0, true, 70430003, 35215002},        // half to even: 35215001.5
    };
    // One core serves all the rows, so each row sets every input again. The frequency comes last,
    // so that the send it causes is worked out from the complete row.
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.OscMul << "/" << C.PLLMul << " IF " << C.IFHz << " cal "
                                        << C.CalibHz << (C.HiSide ? " high" : " low") << " " << C.Tuned);
        VFO.LetOscMultiplier(C.OscMul);
        VFO.LetPLLMultiplier(C.PLLMul);
        VFO.LetIFFrequency(C.IFHz);
        VFO.LetCalibOffset(C.CalibHz);
        VFO.HiSideLo = C.HiSide;
        VFO.LetTunedFrequency(C.Tuned);
        EXPECT_EQ(VFO.OscOut(), C.ExpectedOscOut);
        ASSERT_FALSE(Osc.Sent.empty());
        EXPECT_EQ(Osc.Sent.back(), C.ExpectedOscOut);
        // The oscillator is told the net factor, for example 4 / 1 = 4 or 1 / 2 = 0.5.
        EXPECT_FLOAT_EQ(Osc.Scaling, static_cast<float>(C.OscMul) / static_cast<float>(C.PLLMul));
        // Rounding on the way to the oscillator must not creep back into the tuned value: 70430001
        // stays, although 35215000 * 2 is 70430000.
        EXPECT_EQ(VFO.TunedFrequency(), C.Tuned);
    }
}

TEST_F(VFOTest, OscillatorLimitsMoveTheTunedFrequency) {
    WireIQReceiver();
    // The request needs 282200000, which is above this limit. The oscillator is held at the limit
    // and the tuned frequency is worked back from it, so the display agrees with what is really
    // received.
    Osc.Max = 282000000;
    VFO.LetTunedFrequency(70430000);
    EXPECT_EQ(Osc.Sent.back(), 282000000);
    EXPECT_EQ(VFO.TunedFrequency(), 70380000);  // 282000000 / 4 - 120000

    Osc.Max = 4.0e9;
    Osc.Min = 281720000;
    VFO.LetTunedFrequency(70000000);
    EXPECT_EQ(Osc.Sent.back(), 281720000);
    EXPECT_EQ(VFO.TunedFrequency(), 70310000);

    Osc.Min = 281720000;
    VFO.HiSideLo = false;  // inverse of the low-side sum: + IF
    VFO.LetTunedFrequency(70000000);
    EXPECT_EQ(Osc.Sent.back(), 281720000);
    EXPECT_EQ(VFO.TunedFrequency(), 70550000);
}

// An IF beyond the oscillator's reach (45 MHz from one that makes at most 25 MHz): no tuned
// frequency of the range is within it, and the hold stays at the range's bottom instead of
// showing 25 MHz - 45 MHz.
TEST_F(VFOTest, AHoldNeverLeavesTheModelsRange) {
    VFO.LetIFFrequency(45000000);
    VFO.HiSideLo = true;
    Osc.Max = 250000000;
    VFO.LetTunedFrequency(100000000);
    EXPECT_EQ(Osc.Sent.back(), 250000000);
    EXPECT_EQ(VFO.TunedFrequency(), 100000);
}

// The fixture's range of 10000 to 30000000 Hz is 100000 to 300000000 in tenths. The smallest
// int32_t has no positive counterpart in 32 bits, so dropping its sign must not overflow: it has
// to count as a huge value and end at the top.
TEST_F(VFOTest, TunedFrequencyIsHeldWithinTheModelsLimits) {
    struct LimitCase {
        int32_t Request, Stored;
    };
    const LimitCase Cases[] = {
        {400000000, 300000000},  // above 30 MHz
        {-70550000, 70550000},   // the sign is dropped
        {50000, 100000},         // below 10 kHz
        {std::numeric_limits<int32_t>::min(), 300000000},
        {300000000, 300000000},
    };
    for (const auto& C : Cases) {
        VFO.LetTunedFrequency(C.Request);
        EXPECT_EQ(VFO.TunedFrequency(), C.Stored) << C.Request;
    }
    EXPECT_EQ(VFO.RXMinFreq(), 10000);
    EXPECT_EQ(VFO.RxMaxFreq(), 30000000);
}

TEST_F(VFOTest, SumNearTheTopOfTheRangeDoesNotWrap) {
    // 214748364 Hz is 2147483640 tenths, just 7 below the largest int32_t, so the request itself
    // passes the range check and only the added IF goes beyond 32 bits.
    VFO.LetRxMaxFreq(214748364);
    VFO.LetIFFrequency(45000000);
    VFO.LetTunedFrequency(2147483640);
    // 2147483640 + 450000000 does not fit 32 bits: the oscillator gets the highest value,
    // not a wrapped-round negative sum.
    EXPECT_EQ(VFO.OscOut(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Osc.Sent.back(), std::numeric_limits<int32_t>::max());
}

TEST_F(VFOTest, StepsSnapToTheGridUpAndDown) {
    struct StepCase {
        double Argument;
        bool Down;
        int32_t Expected;
    };
    const StepCase Cases[] = {
        {0, false, 70552000},     // base 70551000 + TuneStep
        {0, true, 70550000},      // base 70551000 - TuneStep
        {2500, false, 70553500},  // an explicit increment replaces the step
        {-300, true, 70550700},   // a decrement counts by its size only
        {300, true, 70550700},
    };
    VFO.LetTuneStep(1000);
    for (const auto& C : Cases) {
        // Each case starts off the grid again. With a step of 1000 the grid is 1000 too, so
        // 70551234 first drops to 70551000 and the increment counts from there.
        VFO.LetTunedFrequency(70551234);
        const double Result = C.Down ? VFO.Dec_Freq(C.Argument) : VFO.Inc_Freq(C.Argument);
        EXPECT_EQ(VFO.TunedFrequency(), C.Expected) << C.Argument << (C.Down ? " down" : " up");
        EXPECT_EQ(Result, C.Expected);
    }
}

TEST_F(VFOTest, DownStepLeavesTheCallersStepAlone) {
    // The tuning timer passes its shared step for both directions: after a step down the
    // next step up must still go up.
    double TuneRequestStep = 1000;
    VFO.LetTuneStep(1000);
    VFO.LetTunedFrequency(70550000);
    VFO.Dec_Freq(TuneRequestStep);
    EXPECT_EQ(VFO.TunedFrequency(), 70549000);
    VFO.Inc_Freq(TuneRequestStep);
    EXPECT_EQ(VFO.TunedFrequency(), 70550000);
    EXPECT_EQ(TuneRequestStep, 1000);
}

TEST_F(VFOTest, ZeroGridStepsFromTheTunedFrequency) {
    VFO.LetTuneStep(1000);
    // A grid of 0 switches the snapping off, so the 234 at the end survives a step up and the step
    // back down.
    VFO.LetTuneStepLSD(0);
    VFO.LetTunedFrequency(70551234);
    EXPECT_EQ(VFO.Inc_Freq(0), 70552234);
    EXPECT_EQ(VFO.Dec_Freq(0), 70551234);
}

TEST_F(VFOTest, AutomaticResendIsHeldWhileStepping) {
    VFO.AutoUpdate = true;
    VFO.LetTuneStep(100);
    VFO.Inc_Freq(0);
    ASSERT_FALSE(Osc.AutoUpdateSeen.empty());
    // False was seen during the send and true is found after it: the step suspends the automatic
    // resend and then restores the caller's setting.
    EXPECT_FALSE(Osc.AutoUpdateSeen.back());
    EXPECT_TRUE(VFO.AutoUpdate);
}

TEST_F(VFOTest, StepLockKeepsTheSteps) {
    VFO.LetTuneStep(50000);
    EXPECT_EQ(VFO.TuneStep(), 50000);
    EXPECT_EQ(VFO.TuneStepLSD(), 10000);  // the grid is at most 1 kHz
    VFO.LetTuneStep(2500);
    EXPECT_EQ(VFO.TuneStepLSD(), 2500);
    // The lock covers both the step and the grid; the two calls below are ignored without an
    // error.
    VFO.TuneStepLock = true;
    VFO.LetTuneStep(100);
    VFO.LetTuneStepLSD(10);
    EXPECT_EQ(VFO.TuneStep(), 2500);
    EXPECT_EQ(VFO.TuneStepLSD(), 2500);
}

TEST_F(VFOTest, TuningResolutionRoundsTheReportDown) {
    WireIQReceiver();
    VFO.LetTunedFrequency(70551234);
    // The resolution is in hertz, so 1000 cuts the report to multiples of 10000 tenths. The stored
    // frequency keeps its full value, as the reading after the return to 0 shows.
    TuneResolution = 1000;
    EXPECT_EQ(VFO.TunedFrequency(), 70550000);
    EXPECT_EQ(VFO.FormattedTunedFreq(), "070550000");
    EXPECT_EQ(VFO.OscOut(), 282680000);  // 282684936 to whole kilohertz
    TuneResolution = 0;
    EXPECT_EQ(VFO.TunedFrequency(), 70551234);
    EXPECT_EQ(VFO.OscOut(), 282684936);
}

TEST_F(VFOTest, HardwareResetCycle) {
    RecordingTimer Timer(Log);
    VFO.RXResetTimer = &Timer;
    VFO.RxResetTimeOut = 10000;

    VFO.LetTunedFrequency(70000000);  // no reset due: the countdown starts again
    // The log has not been cleared, so this also shows that the fixture's range setters send
    // nothing and leave the oscillator alone.
    EXPECT_EQ(Log, (EventLog{"Disable", "Interval 10000", "Enable", "SetFrequency 70000000"}));

    Log.clear();
    VFO.DoRxReset = true;  // the timer fired after a pause in tuning
    VFO.LetTunedFrequency(70010000);
    // With a reset due, the device is reset and initialised before the new frequency goes out. The
    // timer gets its interval and is enabled without the Disable of the ordinary sequence.
    EXPECT_EQ(Log, (EventLog{"ResetDevice", "Initialise", "Interval 10000", "Enable", "SetFrequency 70010000"}));
    EXPECT_FALSE(VFO.DoRxReset);

    Log.clear();
    VFO.Refresh();  // a refresh alone leaves the reset timer alone
    EXPECT_EQ(Log, (EventLog{"SetFrequency 70010000"}));
}

TEST_F(VFOTest, WindowTimerFiresAfterAPauseInTuning) {
    // The main window's timer handler: it stops itself and asks for the reset.
    ui::Form Window("frmResetTimer");
    ui::Timer tmrRxReset(Window, "tmrRxReset");
    tmrRxReset.OnTimer = [&] {
        tmrRxReset.SetEnabled(false);
        VFO.DoRxReset = true;
    };
    ASSERT_TRUE(Window.Load());
    UiResetTimer Timer(tmrRxReset);
    VFO.RXResetTimer = &Timer;
    VFO.RxResetTimeOut = 20;

    VFO.LetTunedFrequency(70000000);
    EXPECT_TRUE(tmrRxReset.Enabled());
    EXPECT_EQ(tmrRxReset.Interval(), 20);
    // The timer fires from the event loop, so events are pumped until the flag is set. The
    // deadline turns a timer that never fires into a failed test instead of an endless loop.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!VFO.DoRxReset && std::chrono::steady_clock::now() < Deadline) ui::DoEvents();
    ASSERT_TRUE(VFO.DoRxReset);

    Log.clear();
    VFO.LetTunedFrequency(70010000);
    EXPECT_EQ(Log, (EventLog{"ResetDevice", "Initialise", "SetFrequency 70010000"}));
    EXPECT_TRUE(tmrRxReset.Enabled());  // armed again for the next pause
    VFO.RXResetTimer = nullptr;
    Window.Unload();
}

TEST_F(VFOTest, NestedRequestsAreDropped) {
    VFO.LetTuneStep(1000);
    VFO.LetTunedFrequency(70000000);
    // Starts at -1 so that the 0 expected from a dropped step cannot be confused with a hook that
    // never ran.
    double Nested = -1;
    Osc.OnSetFrequency = [&] {
        VFO.LetTunedFrequency(100000);
        Nested = VFO.Inc_Freq(0);
    };
    VFO.Inc_Freq(0);
    Osc.OnSetFrequency = nullptr;
    EXPECT_EQ(VFO.TunedFrequency(), 70001000);
    EXPECT_EQ(Nested, 0);
    EXPECT_EQ(Osc.Sent.back(), 70001000);
}

TEST_F(VFOTest, SettingsSurviveSaveAndRestore) {
    VFO.Name = "RXModel.Test";
    WireIQReceiver();
    VFO.LetCalibOffset(100);
    VFO.HiSideLo = false;
    VFO.AutoUpdate = true;
    VFO.LetTuneStep(2500);
    VFO.DDSInterfaceType = 6;
    VFO.CanDoRxHWReset = true;
    VFO.LetTunedFrequency(70431234);

    // Several rounds bring out a conversion that is not undone exactly: a calibration of 100 Hz
    // that came back in tenths would grow with each cycle.
    for (int Cycle = 0; Cycle < 5; ++Cycle) {
        VFO.SaveSettings();
        plat::ReloadSettings();
        EXPECT_TRUE(VFO.RestoreSettings());
    }
    clsVFO Copy;
    Copy.Name = "RXModel.Test";
    EXPECT_TRUE(Copy.RestoreSettings());
    EXPECT_EQ(Copy.CalibOffset(), 100);
    EXPECT_EQ(Copy.IFFrequency(), 12000);
    EXPECT_FALSE(Copy.HiSideLo);
    EXPECT_TRUE(Copy.AutoUpdate);
    EXPECT_EQ(Copy.TunedFrequency(), 70431234);
    EXPECT_EQ(Copy.TuneStep(), 2500);
    EXPECT_EQ(Copy.TuneStepLSD(), 0);  // the grid is not a stored setting
    EXPECT_EQ(Copy.OscMultiplier(), 4);
    EXPECT_EQ(Copy.PLLMultiplier(), 1);
    EXPECT_EQ(Copy.DDSInterfaceType, 6);
    EXPECT_TRUE(Copy.CanDoRxHWReset);

    auto Stored = [](const char* Key) { return plat::GetSetting("OrvikSDR", "RXModel.Test", Key, "<none>"); };
    EXPECT_EQ(Stored("TunedFrequency"), "70431234");
    EXPECT_EQ(Stored("CalibOffset"), "100");
    EXPECT_EQ(Stored("HiSideLo"), "False");
    EXPECT_EQ(Stored("TuneStep"), "2500");
}

TEST_F(VFOTest, RestoreTakesTheStoredFrequencyAsItIs) {
    plat::SaveSetting("OrvikSDR", "RXModel.Test", "TunedFrequency", "900000000");
    VFO.Name = "RXModel.Test";
    // The restore must not reach the hardware, so the number of sends is compared. The
    // out-of-range value is cut to 300000000 by the Refresh below.
    const size_t SentBefore = Osc.Sent.size();
    EXPECT_TRUE(VFO.RestoreSettings());
    EXPECT_EQ(VFO.TunedFrequency(), 900000000);  // no clamp, nothing sent
    EXPECT_EQ(Osc.Sent.size(), SentBefore);
    VFO.Refresh();
    EXPECT_EQ(VFO.TunedFrequency(), 300000000);
}

TEST_F(VFOTest, UnreadableStoredValueKeepsTheCurrentOneAndTheRestoreGoesOn) {
    VFO.Name = "RXModel.Test";
    VFO.LetTunedFrequency(70430000);
    plat::SaveSetting("OrvikSDR", "RXModel.Test", "TunedFrequency", "seven MHz");
    plat::SaveSetting("OrvikSDR", "RXModel.Test", "CalibOffset", "-250");
    plat::SaveSetting("OrvikSDR", "RXModel.Test", "CanDoRxHWReset", "True");
    // The false result reports the one unreadable key; it does not mean that nothing was restored.
    EXPECT_FALSE(VFO.RestoreSettings());
    EXPECT_EQ(VFO.TunedFrequency(), 70430000);
    EXPECT_EQ(VFO.CalibOffset(), -250);  // keys after the bad one are still read
    EXPECT_TRUE(VFO.CanDoRxHWReset);
}

TEST_F(VFOTest, ReleasedTuningCoreSavesItsSettings) {
    {
        // The inner scope ends the object's life before the setting is read, so the value can only
        // come from the save on destruction.
        clsVFO Temporary;
        Temporary.Name = "RXModel.Released";
        Temporary.LetTuneStep(500);
    }
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.Released", "TuneStep", "<none>"), "500");
}

}  // namespace
