/*
 * Checks an oscillator that tunes its receiver by text: a frequency leaves through the transport
 * as one FRQ line in whole hertz, while the caller gets the applied value back in tenths of a
 * hertz. The fixture supplies the oscillator and a transport that records line changes and sent
 * text, and that can be told to lack a member or to fail in it. Tests that tune straight away call
 * Ready() first, since SetFrequency gives no value before Initialise. Clearing the transport
 * between steps keeps one step's text out of the next check.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/clsWJ8712.h"
#include "hardware/tests/OscillatorTestFixture.h"
#include "platform/settings/Settings.h"

namespace {


using TextOscTest = OscillatorTest<clsWJ8712>;

TEST_F(TextOscTest, AFrequencyGoesOutAsOneCommandLine) {
    Ready();
    struct Case {
        int32_t Frequency;  // 0.1 Hz
        const char* Text;
        // Also in 0.1 Hz. The returned value keeps the tenths the text loses: 70000009 comes back
        // whole although 7000000 Hz was sent.
        int32_t Applied;
    };
    const Case Cases[] = {
        {70000000, "FRQ 7000000\r\n", 70000000},
        {70000009, "FRQ 7000000\r\n", 70000009},  // the fraction of a hertz is dropped
        {9, "FRQ 0\r\n", 9},
        {600000000, "FRQ 50000000\r\n", 500000000},  // clamped to half the clock
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Frequency);
        Transport.Clear();
        const auto Applied = Osc.SetFrequency(C.Frequency);
        EXPECT_EQ(Applied.Value(), std::optional<int32_t>(C.Applied));
        EXPECT_EQ(Transport.Text, C.Text);
    }
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 0);  // a text receiver has no word
}

TEST_F(TextOscTest, InitialiseRestsTheLinesAndSendsZeroFromTheSecondCallOn) {
    EXPECT_EQ(Osc.SetFrequency(70000000).Value(), std::nullopt);  // before Initialise
    ASSERT_TRUE(Osc.Initialise().Ok());
    // The whole list is compared, so the order counts too: data and clock go low before IOUPD is
    // pulsed.
    EXPECT_EQ(Transport.Calls, (std::vector<std::string>{"sData 0", "SCLCK 0", "IOUPD 0", "IOUPD 1", "IOUPD 0"}));
    EXPECT_TRUE(Transport.Text.empty());
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Transport.Text, "FRQ 0\r\n");

    // A transport with no synthesiser lines serves as well.
    Transport.Clear();
    Transport.Lacks = {"sData", "SCLCK", "IOUPD"};
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Transport.Text, "FRQ 0\r\n");
}

TEST_F(TextOscTest, RefreshSendsTheLastCommandAgain) {
    Ready();
    EXPECT_TRUE(Osc.Refresh().Ok());  // nothing sent yet: nothing to repeat
    EXPECT_TRUE(Transport.Calls.empty());
    Osc.SetFrequency(70000000);
    Transport.Clear();
    ASSERT_TRUE(Osc.Refresh().Ok());
    EXPECT_EQ(Transport.Text, "FRQ 7000000\r\n");
    Osc.LetCMDOutActive(true);
    Transport.Clear();
    // With command output active, Refresh still reports success but sends nothing, although there
    // is a command to repeat.
    EXPECT_TRUE(Osc.Refresh().Ok());
    EXPECT_TRUE(Transport.Calls.empty());
}

TEST_F(TextOscTest, ATransportWithoutSendEndsTheCall) {
    Ready();
    Transport.Lacks = {"Send"};
    EXPECT_TRUE(Osc.SetFrequency(70000000).Failed());
    Transport.Lacks.clear();
    Transport.Fails = {"Send"};
    EXPECT_TRUE(Osc.SetFrequency(70000000).Failed());
    // The attempt without Send left no entry in Calls, so this one belongs to the failing
    // transport.
    EXPECT_EQ(Transport.Calls.size(), 1u);  // stopped at the first byte
    Transport.Fails.clear();
    Transport.Clear();
    // The failed attempts do not make this frequency count as sent: asking for it again sends the
    // full line.
    EXPECT_EQ(Osc.SetFrequency(70000000).Value(), std::optional<int32_t>(70000000));
    EXPECT_EQ(Transport.Text, "FRQ 7000000\r\n");
}

TEST_F(TextOscTest, ANestedSetFrequencyReturnsItsArgument) {
    Ready();
    // The inner call gets 12345 back but sends nothing: Text holds the outer command alone.
    EXPECT_EQ(testsupport::NestedSetFrequency(Osc, Transport, 70000000, 12345), std::optional<int32_t>(12345));
    EXPECT_EQ(Transport.Text, "FRQ 7000000\r\n");
}

TEST_F(TextOscTest, TheRangeAndSettingsFollowTheAD9851Design) {
    EXPECT_EQ(Osc.Name().Value(), "clsWJ8712");
    EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
    EXPECT_EQ(Osc.MaxFreq().Value(), 500000000.0);
    Osc.LetFreqScaling(4.0F);
    Osc.LetClkIn(180000000);
    Osc.LetBaseFrequency(0);
    // 180 MHz / 2 x 4 is 360 MHz, or 3,600,000,000 tenths of a hertz, more than an int32_t can
    // hold.
    EXPECT_EQ(Osc.MaxFreq().Value(), 3600000000.0);  // a float range
    // A zero clock is refused and the previous one stays in force.
    EXPECT_TRUE(Osc.LetClkIn(0).Failed());
    EXPECT_EQ(Osc.ClkIn().Value(), 180000000.0);

    // The members of the AD9851 oscillator, and no others.
    EXPECT_TRUE(Osc.AutoRefresh().Offered());
    EXPECT_FALSE(Osc.CalibMode().Offered());
    EXPECT_FALSE(Osc.InitialiseChip().Offered());
    EXPECT_FALSE(Osc.FSYNC(0).Offered());

    const std::string Section = "RXModel.WJ-8712";
    plat::SaveSetting("OrvikSDR", Section, "ClkIn", "200000000");
    plat::SaveSetting("OrvikSDR", Section, "AutoRefresh", "True");
    // The section has to be named before Initialise, which takes the stored clock and AutoRefresh
    // from it.
    Osc.LetRxName(Section);
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 200000000.0);
    EXPECT_TRUE(Osc.AutoRefresh().Value());
    Osc.LetAutoRefresh(false);
    Osc.SaveSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "AutoRefresh", ""), "False");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "CLKIn", ""), "200000000");
}

}  // namespace
