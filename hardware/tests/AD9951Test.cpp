/*
 * Drives the AD9951 oscillator object against a recording transport and compares the text of each
 * bus call, in order, with the expected sequence. Tuning requests and frequency limits are in 0.1
 * Hz while clocks are in Hz, so 70000000 is 7 MHz but 360096000 is 360.096 MHz. A request is
 * clamped to the limits, turned into a 32-bit tuning word relative to the clock, sent as one
 * register frame and made effective by UpdateDevice. Tests that look only at later traffic call
 * Ready first, which leaves the call record empty, so indexes into it count from the test's own
 * first write.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/clsAD9951.h"
#include "hardware/tests/OscillatorTestFixture.h"
#include "platform/settings/Settings.h"

namespace {

using Lines = std::vector<std::string>;

// Lines at rest, chip reset, CFR1, CFR2 with the VCO's high range.
const Lines InitialiseCalls = {
    "sData 0", "SCLCK 0", "IOUPD 1", "ResetDevice", "SendSeqMSB 00 00 00 02 02", "UpdateDevice",
    "SendSeqMSB 01 00 00 47", "UpdateDevice",
};

using AD9951Test = OscillatorTest<clsAD9951>;

TEST_F(AD9951Test, InitialiseResetsTheChipAndWritesTheControlRegisters) {
    EXPECT_FALSE(Osc.Initialised().Value());
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_TRUE(Osc.Initialised().Value());
    EXPECT_EQ(Transport.Calls, InitialiseCalls);

    Transport.Clear();
    ASSERT_TRUE(Osc.InitialiseChip().Ok());
    // InitialiseChip starts at the reset: the three calls that put the lines at rest belong to
    // Initialise alone.
    EXPECT_EQ(Transport.Calls, Lines(InitialiseCalls.begin() + 3, InitialiseCalls.end()));
}

// The switch is exact to the hertz: 250000000 still takes the low range (0x43), and one hertz more
// takes the high one (0x47).
TEST_F(AD9951Test, TheVCORangeFollowsTheClock) {
    struct Case {
        double ClockHz;
        uint8_t LastByte;
    };
    // The chip's VCO runs 100 to 250 MHz in its low range, 250 to 400 MHz in its high one.
    const Case Cases[] = {{360096000, 0x47}, {300000000, 0x47}, {250000001, 0x47}, {250000000, 0x43},
                          {200000000, 0x43}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.ClockHz);
        EXPECT_EQ(clsAD9951::CFR2LastByte(C.ClockHz), C.LastByte);
    }
    Osc.LetClkIn(200000000);
    Ready();
    ASSERT_TRUE(Osc.InitialiseChip().Ok());
    // Index 3 is the CFR2 frame, after the reset, the CFR1 frame and its update.
    EXPECT_EQ(Transport.Calls.at(3), "SendSeqMSB 01 00 00 43");
}

// The word is 7 MHz * 2^32 / 360.096 MHz = 83490988.71, rounded to 83490989, which is 04 F9 F8 AD
// in hex; the leading 04 of the frame is the register address.
TEST_F(AD9951Test, SevenMegahertzGoesIntoFTW0MostSignificantFirst) {
    Ready();
    const auto Applied = Osc.SetFrequency(70000000);
    EXPECT_EQ(Applied.Value(), std::optional<int32_t>(70000000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 83490989);
    EXPECT_EQ(Transport.Calls, (Lines{"SendSeqMSB 04 04 F9 F8 AD", "UpdateDevice"}));
}

TEST_F(AD9951Test, TheRangeClampsBothWays) {
    EXPECT_EQ(Osc.MaxFreq().Value(), 1800479999.0);  // just below half the clock
    EXPECT_EQ(Osc.MinFreq().Value(), 0.0);
    Ready();
    Osc.LetMaxFreq(300000000);
    EXPECT_EQ(Osc.SetFrequency(400000000).Value(), std::optional<int32_t>(300000000));
    EXPECT_EQ(Osc.SetFrequency(-5).Value(), std::optional<int32_t>(0));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 0);
    // Calls 0 and 1 belong to the 30 MHz word, so the frame for the request clamped to 0 is at
    // index 2.
    EXPECT_EQ(Transport.Calls.at(2), "SendSeqMSB 04 00 00 00 00");

    // A negative lower limit is accepted without an error but is held at 0.
    EXPECT_TRUE(Osc.LetMinFreq(-5).Ok());
    EXPECT_EQ(Osc.MinFreq().Value(), 0.0);
}

TEST_F(AD9951Test, LimitsThatDoNotFitKeepTheirValues) {
    // "IQ,AD9951 DDS": 300 MHz with FreqScaling 4 gives limits beyond 32 bits.
    Osc.LetFreqScaling(4.0F);
    // Half of 300 MHz is 1500000000 in 0.1 Hz; times 4 that is 6000000000, past the int32_t top of
    // 2147483647.
    EXPECT_TRUE(Osc.LetClkIn(300000000).Ok());
    EXPECT_TRUE(Osc.LetBaseFrequency(0).Ok());
    EXPECT_EQ(Osc.MaxFreq().Value(), 1499999999.0);  // the chip's top, whatever the scaling
    EXPECT_EQ(Osc.MinFreq().Value(), 0.0);

    Osc.LetFreqScaling(1.0F);
    Osc.LetBaseFrequency(45000000);
    EXPECT_EQ(Osc.MaxFreq().Value(), 1499999999.0);
    EXPECT_EQ(Osc.MinFreq().Value(), 0.0);  // (45 - 150) MHz, raised to 0
}

// Half the clock is beyond the chip: its range ends just below it, and that word goes out,
// also for a model whose multipliers once let a frequency past the chip.
TEST_F(AD9951Test, AtHalfTheClockOrAboveTheTopWordIsWritten) {
    Ready();
    Osc.SetFrequency(70000000);
    Transport.Clear();
    EXPECT_EQ(Osc.SetFrequency(1800480000).Value(), std::optional<int32_t>(1800479999));
    // Half the clock would need the word 2^31 = 2147483648, one more than a signed 32-bit value
    // holds; stopping 0.1 Hz lower keeps the word just under it.
    EXPECT_GT(Osc.CurrentTuningWord().Value(), 2147483000);
    Osc.LetFreqScaling(4.0F);
    Osc.LetClkIn(300000000);
    EXPECT_EQ(Osc.SetFrequency(1600000000).Value(), std::optional<int32_t>(1499999999));
    EXPECT_GT(Osc.CurrentTuningWord().Value(), 2147483000);
    EXPECT_EQ(Transport.Calls.size(), 4u);  // two frames, each with its update
    EXPECT_EQ(Osc.SetFrequency(70000000).Value(), std::optional<int32_t>(70000000));
}

TEST_F(AD9951Test, RefreshReprogramsTheChipAndTheLastRequest) {
    Ready();
    // Refresh repeats the whole Initialise sequence, line levels included, and only then writes
    // the frequency.
    ASSERT_TRUE(Osc.Refresh().Ok());  // before any frequency: the word for 0
    Lines Want = InitialiseCalls;
    Want.insert(Want.end(), {"SendSeqMSB 04 00 00 00 00", "UpdateDevice"});
    EXPECT_EQ(Transport.Calls, Want);

    // The request as made, before the clamp, is what Refresh repeats.
    Osc.LetMaxFreq(60000000);
    Osc.SetFrequency(70000000);
    Osc.LetMaxFreq(1800480000);
    Transport.Clear();
    ASSERT_TRUE(Osc.Refresh().Ok());
    EXPECT_EQ(Transport.Calls.back(), "UpdateDevice");
    EXPECT_EQ(Transport.Calls.at(Transport.Calls.size() - 2), "SendSeqMSB 04 04 F9 F8 AD");
    EXPECT_FALSE(Osc.CMDOutActive().Value());
}

// The failed frame neither stops the update that follows nor changes the returned frequency. The
// transport records a call even when it fails, so both appear.
TEST_F(AD9951Test, AFailingWriteInSetFrequencyIsSkipped) {
    Ready();
    Transport.Fails = {"SendSeqMSB"};
    EXPECT_EQ(Osc.SetFrequency(70000000).Value(), std::optional<int32_t>(70000000));
    EXPECT_EQ(Transport.Calls, (Lines{"SendSeqMSB 04 04 F9 F8 AD", "UpdateDevice"}));

    // Without a transport the word is still worked out.
    Osc.LetIFHandler(nullptr);
    EXPECT_EQ(Osc.SetFrequency(35000000).Value(), std::optional<int32_t>(35000000));
    // Half of the 7 MHz word before rounding: 83490988.71 / 2 = 41745494.36, rounded down.
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 41745494);
}

// Unlike SetFrequency, Initialise stops at the first failing call, so no control register is
// written after the failed reset.
TEST_F(AD9951Test, AFailingWriteInInitialiseLeavesItUninitialised) {
    Transport.Fails = {"ResetDevice"};
    EXPECT_TRUE(Osc.Initialise().Failed());
    EXPECT_FALSE(Osc.Initialised().Value());
    EXPECT_EQ(Transport.Calls, (Lines{"sData 0", "SCLCK 0", "IOUPD 1", "ResetDevice"}));

    Transport.Fails.clear();
    Transport.Clear();
    EXPECT_TRUE(Osc.Initialise().Ok());  // the guard was released
    EXPECT_EQ(Transport.Calls, InitialiseCalls);
}

// The inner call is made from inside a transport call of the outer one. It reports success but
// adds nothing to the record, so the chip sees a single uninterrupted sequence.
TEST_F(AD9951Test, ANestedInitialiseOrSetFrequencyReturnsAtOnce) {
    Ready();
    Transport.OnCall = [&](const std::string& Call) {
        if (Call != "ResetDevice") return;
        Transport.OnCall = nullptr;
        EXPECT_TRUE(Osc.Initialise().Ok());
    };
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Transport.Calls, InitialiseCalls);

    Transport.Clear();
    EXPECT_EQ(testsupport::NestedSetFrequency(Osc, Transport, 70000000, 12345), std::optional<int32_t>(12345));
    // Just the outer request's 7 MHz word reaches the bus; 12345 gets no frame of its own.
    EXPECT_EQ(Transport.Calls, (Lines{"SendSeqMSB 04 04 F9 F8 AD", "UpdateDevice"}));
}

// The stored 360.1 MHz replaces the model's 360.096 MHz during the Initialise that ends a set-up.
// A later Refresh or Initialise without a new set-up must not load it again, or it would undo a
// clock set in between.
TEST_F(AD9951Test, TheStoredClockIsRestoredOncePerSetUp) {
    const std::string Section = "RXModel.NTI DRB 32";
    plat::SaveSetting("OrvikSDR", Section, "CLKIn", "360100000");
    auto SetUp = [&] {
        Osc.LetRxName(Section);
        Osc.LetClkIn(360096000);
        Osc.LetBaseFrequency(0);
        return Osc.Initialise();
    };
    ASSERT_TRUE(SetUp().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 360100000.0);

    // A clock tried from the calibration dialog outlives the periodic refresh.
    Osc.LetClkIn(360099000);
    ASSERT_TRUE(Osc.Refresh().Ok());
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 360099000.0);

    ASSERT_TRUE(SetUp().Ok());
    // The trial clock of 360.099 MHz was never saved, so a new set-up brings back the stored
    // value.
    EXPECT_EQ(Osc.ClkIn().Value(), 360100000.0);
    Osc.SaveSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "BaseFrequency", ""), "0");
    // The default comes back, which shows that SaveSettings wrote no AutoRefresh entry.
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "AutoRefresh", "(none)"), "(none)");
}

// The clock divides in the tuning word, so zero can't be accepted. The refusal leaves the old
// clock, the limit derived from it and the 7 MHz word unchanged.
TEST_F(AD9951Test, AClockOfZeroIsRefused) {
    EXPECT_TRUE(Osc.LetClkIn(0).Failed());
    EXPECT_EQ(Osc.ClkIn().Value(), 360096000.0);
    EXPECT_EQ(Osc.MaxFreq().Value(), 1800479999.0);
    Ready();
    EXPECT_EQ(Osc.SetFrequency(70000000).Value(), std::optional<int32_t>(70000000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 83490989);
}

}  // namespace
