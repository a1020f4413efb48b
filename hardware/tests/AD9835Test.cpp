/*
 * Drives the clsAD9835 oscillator against a transport that records its calls and compares them, in
 * order, with expected lists. Frequencies are passed in tenths of a hertz but the clock in hertz;
 * the tuning word is the frequency in hertz times 2^32 over the clock. Ready hands over an
 * initialised oscillator with an empty call list, so later comparisons see just the calls under
 * test. Faults are staged through the transport's Fails and Lacks lists, which are cleared before
 * recovery is checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsAD9835.h"
#include "hardware/tests/OscillatorTestFixture.h"
#include "platform/settings/Settings.h"

namespace {

using Lines = std::vector<std::string>;

// The two Out8 bytes between IOUPD 0 and IOUPD 1 form one 16-bit word: F800, C000, then 8000. The
// list is compared whole, so an extra or reordered line change fails the test.
const Lines InitialiseCalls = {
    // Lines low, one FSYNC pulse, clock left high.
    "sData 0", "SCLCK 0", "IOUPD 0", "IOUPD 1", "sData 0", "SCLCK 1",
    // Reset and clear, run, FREQ0 and PHASE0 selected.
    "IOUPD 0", "Out8 F8", "Out8 00", "IOUPD 1",
    "IOUPD 0", "Out8 C0", "Out8 00", "IOUPD 1",
    "IOUPD 0", "Out8 80", "Out8 00", "IOUPD 1",
};

// 4.55 MHz at a 50 MHz clock: W = 390842024 = 0x174BC6A8.
const Lines Frame455 = {"Out16 8000", "Out16 C000", "Out16 3317", "Out16 224B", "Out16 31C6", "Out16 20A8",
                        "UpdateDevice"};

class AD9835Test : public OscillatorTest<clsAD9835> {
protected:
    void SetUp() override {
        OscillatorTest::SetUp();
        // The expected words assume this clock; at another one 4.55 MHz gives a different word and
        // Frame455 no longer matches.
        Osc.LetClkIn(50000000);
    }
};

TEST_F(AD9835Test, InitialiseWritesTheThreeControlWords) {
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_TRUE(Osc.Initialised().Value());
    EXPECT_EQ(Transport.Calls, InitialiseCalls);
}

// The word 0x174BC6A8 travels top byte first: 17, 4B, C6 and A8 are the low bytes of the last four
// Out16 values, whose second hex digit counts down from 3 to 0.
TEST_F(AD9835Test, AFrequencyLoadsFREQ0ThroughTheDeferRegister) {
    Ready();
    const auto Applied = Osc.SetFrequency(45500000);
    EXPECT_EQ(Applied.Value(), std::optional<int32_t>(45500000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 390842024);
    EXPECT_EQ(Transport.Calls, Frame455);
}

TEST_F(AD9835Test, TheRangeClampsBothWays) {
    Ready();
    Osc.LetMaxFreq(40000000);
    Osc.LetMinFreq(1000000);
    EXPECT_EQ(Osc.SetFrequency(45500000).Value(), std::optional<int32_t>(40000000));
    // 4000000 x 2^32 / 50000000 is 343597383.68, so the word is rounded to nearest, not cut off.
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 343597384);  // 4 MHz
    EXPECT_EQ(Osc.SetFrequency(10).Value(), std::optional<int32_t>(1000000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 8589935);  // 100 kHz
}

// Half the clock is beyond the chip: its range ends just below, and that word goes out.
TEST_F(AD9835Test, HalfTheClockIsHeldJustBelowIt) {
    Ready();
    Osc.SetFrequency(45500000);
    Transport.Clear();
    // 2^31 does not fit a signed 32-bit word. One tenth of a hertz lower gives 2147483639.4, which
    // does.
    const auto Applied = Osc.SetFrequency(250000000);  // W would be 2^31
    EXPECT_EQ(Applied.Value(), std::optional<int32_t>(249999999));
    EXPECT_FALSE(Transport.Calls.empty());
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 2147483639);
    EXPECT_EQ(Osc.SetFrequency(45500000).Value(), std::optional<int32_t>(45500000));  // not busy
}

TEST_F(AD9835Test, WithoutATransportOnlyTheWordChanges) {
    Ready();
    Osc.LetIFHandler(nullptr);
    const auto Applied = Osc.SetFrequency(45500000);
    EXPECT_EQ(Applied.Value(), std::nullopt);
    // The word is updated even though the empty result tells the caller that nothing was sent.
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 390842024);
    EXPECT_TRUE(Transport.Calls.empty());
}

TEST_F(AD9835Test, AFailingWordEndsTheFrame) {
    Ready();
    Transport.Fails = {"Out16"};
    EXPECT_EQ(Osc.SetFrequency(45500000).Value(), std::nullopt);
    // The failing call is itself recorded; neither the remaining words nor UpdateDevice may follow
    // it.
    EXPECT_EQ(Transport.Calls, Lines{"Out16 8000"});

    Transport.Fails.clear();
    Transport.Clear();
    EXPECT_EQ(Osc.SetFrequency(45500000).Value(), std::optional<int32_t>(45500000));
    EXPECT_EQ(Transport.Calls, Frame455);
}

TEST_F(AD9835Test, ATransportWithoutOut8LeavesItUninitialised) {
    // As the FT232 I2C transport, which has no line members at all.
    Transport.Lacks = {"Out8"};
    EXPECT_TRUE(Osc.Initialise().Failed());
    EXPECT_FALSE(Osc.Initialised().Value());
    EXPECT_EQ(Osc.SetFrequency(45500000).Value(), std::nullopt);
    Transport.Lacks.clear();
    EXPECT_TRUE(Osc.Initialise().Ok());  // the guard was released
}

TEST_F(AD9835Test, RefreshWritesTheTuningCoresOscillatorFrequency) {
    Ready();
    // Needs the shared VFO pointer still empty, so it has to come before the core is created
    // below.
    EXPECT_TRUE(Osc.Refresh().Ok());  // no tuning core: nothing
    EXPECT_TRUE(Transport.Calls.empty());

    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    ReceiverObjects::VFO->LetOscOut(45500000);
    // A different value from the core's, so that a refresh from the wrong source would show up in
    // the frame.
    Osc.LetOscOut(1000000);  // its own is not the one
    ASSERT_TRUE(Osc.Refresh().Ok());
    EXPECT_EQ(Transport.Calls, Frame455);
    EXPECT_FALSE(Osc.CMDOutActive().Value());

    Transport.Clear();
    // With the flag set, Refresh counts as busy: it succeeds without writing.
    Osc.LetCMDOutActive(true);
    EXPECT_TRUE(Osc.Refresh().Ok());
    EXPECT_TRUE(Transport.Calls.empty());
}

TEST_F(AD9835Test, EveryInitialiseRestoresTheStoredClock) {
    const std::string Section = "RXModel.Elektor DRM - Halden";
    plat::SaveSetting("OrvikSDR", Section, "CLKIn", "50000123");
    plat::SaveSetting("OrvikSDR", Section, "BaseFrequency", "0");
    Osc.LetRxName(Section);
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 50000123.0);
    // Half of 50000123 Hz is 250000615 tenths, and the range ends one tenth below.
    EXPECT_EQ(Osc.MaxFreq().Value(), 250000614.0);  // just below half the clock

    // Overwrites the restored clock, so the next Initialise has to read the setting again to pass.
    Osc.LetClkIn(50000000);
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 50000123.0);

    // The fraction shows that the clock is saved rounded to whole hertz.
    Osc.LetClkIn(49999999.6);
    Osc.LetBaseFrequency(455000);
    Osc.SaveSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "CLKIn", ""), "50000000");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "BaseFrequency", ""), "455000");
}

TEST_F(AD9835Test, AClockOfZeroIsRefusedAndANegativeOneIsReported) {
    EXPECT_TRUE(Osc.LetClkIn(0).Failed());
    EXPECT_EQ(Osc.ClkIn().Value(), 50000000.0);
    EXPECT_EQ(Osc.MaxFreq().Value(), 249999999.0);
    Ready();
    EXPECT_EQ(Osc.SetFrequency(45500000).Value(), std::optional<int32_t>(45500000));

    // Unlike zero, a negative clock is kept, as the prompt shows, and is reported only when a
    // frequency is set.
    Osc.LetClkIn(-50000000);
    Osc.LetMinFreq(-1000000000);
    Transport.Clear();
    EXPECT_TRUE(Osc.SetFrequency(45500000).Ok());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Prompt, "Clkin is not set correctly, Clkin=-50000000");
    EXPECT_TRUE(Transport.Calls.empty());
}

}  // namespace
