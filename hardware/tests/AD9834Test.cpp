#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsAD9834.h"
#include "hardware/tests/OscillatorTestFixture.h"
#include "platform/settings/Settings.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

// The chip's side of the three-wire interface with the bits of creation (clock bit 0, data
// bit 1, FSYNC bit 2): while FSYNC is low, each falling clock edge takes the data bit; FSYNC
// rising ends the word. A word of other than 16 bits is reported as 0xFFFF.
Words ChipWords(const Bytes& Stream) {
    Words Out;
    uint8_t Last = 0x05;  // FSYNC and clock high, at rest
    uint32_t Word = 0;
    int Bits = 0;
    for (uint8_t B : Stream) {
        const bool FSync = (B & 4) != 0, WasFSync = (Last & 4) != 0;
        const bool ClockFell = (Last & 1) != 0 && (B & 1) == 0;
        if (!FSync && ClockFell) {
            Word = (Word << 1) | ((B >> 1) & 1U);
            ++Bits;
        }
        if (FSync && !WasFSync) {
            Out.push_back(Bits == 16 ? static_cast<uint16_t>(Word) : uint16_t{0xFFFF});
            Word = 0;
            Bits = 0;
        }
        Last = B;
    }
    return Out;
}

using AD9834Test = OscillatorTest<clsAD9834>;

TEST_F(AD9834Test, InitialiseResetsTheChipInOneStreamOf176Bytes) {
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_TRUE(Osc.Initialised().Value());
    EXPECT_EQ(Transport.DeviceName, "FT245R USB FIFO");
    ASSERT_EQ(Transport.Streams.size(), 1u);
    const Bytes& S = Transport.Streams[0];
    EXPECT_EQ(S.size(), 176u);
    EXPECT_EQ(Transport.Calls.back(), "UpdateDeviceEX 176");
    // Control word with RESET, both phase registers 0, RESET released.
    EXPECT_EQ(ChipWords(S), (Words{0x2138, 0xC000, 0xE000, 0x2038}));

    // The frame of 0x2038 and the gap after it, byte for byte.
    Bytes Frame = {0x01, 0x01, 0x00, 0x01, 0x00, 0x03, 0x02, 0x01, 0x00};
    for (int I = 0; I < 6; ++I) Frame.insert(Frame.end(), {0x01, 0x00});
    for (int I = 0; I < 3; ++I) Frame.insert(Frame.end(), {0x03, 0x02});
    for (int I = 0; I < 3; ++I) Frame.insert(Frame.end(), {0x01, 0x00});
    Frame.push_back(0x05);
    ASSERT_EQ(Frame.size(), 34u);
    Frame.insert(Frame.end(), 8, 0x05);
    EXPECT_EQ(Bytes(S.end() - 42, S.end()), Frame);
}

TEST_F(AD9834Test, AFrequencyIsAControlWordAndTwoFourteenBitHalves) {
    Ready();
    const auto Applied = Osc.SetFrequency(70880000);
    EXPECT_EQ(Applied.Value(), std::optional<int32_t>(70880000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 25368940);
    ASSERT_EQ(Transport.Streams.size(), 1u);
    EXPECT_EQ(Transport.Streams[0].size(), 134u);
    EXPECT_EQ(ChipWords(Transport.Streams[0]), (Words{0x2038, 0x596C, 0x460C}));
    // What the chip makes of the word: within one word step of 7.088 MHz.
    EXPECT_NEAR(25368940 * 75000000.0 / 268435456.0, 7088000.0, 75000000.0 / 268435456.0);
}

TEST_F(AD9834Test, TheRangeClampsBothWays) {
    Ready();
    Osc.LetMaxFreq(300000000);
    Osc.LetMinFreq(1000000);
    EXPECT_EQ(Osc.SetFrequency(350000000).Value(), std::optional<int32_t>(300000000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 107374182);  // 30 MHz
    EXPECT_EQ(Osc.SetFrequency(0).Value(), std::optional<int32_t>(1000000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 357914);  // 100 kHz
}

TEST_F(AD9834Test, WithoutATransportOnlyTheWordChanges) {
    Ready();
    Osc.LetIFHandler(nullptr);
    EXPECT_EQ(Osc.SetFrequency(70880000).Value(), std::nullopt);
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 25368940);
    EXPECT_TRUE(Transport.Calls.empty());
}

TEST_F(AD9834Test, AFailedTransferGivesAnEmptyResultAndReleasesTheCall) {
    Ready();
    Transport.Fails = {"UpdateDeviceEX"};
    EXPECT_EQ(Osc.SetFrequency(70880000).Value(), std::nullopt);
    Transport.Fails.clear();
    EXPECT_EQ(Osc.SetFrequency(70880000).Value(), std::optional<int32_t>(70880000));
    EXPECT_EQ(Transport.Streams.size(), 2u);
}

TEST_F(AD9834Test, ATransportThatNamesNoAdapterLeavesItUninitialised) {
    // Only the FTDI USB transport opens its adapter by name.
    Transport.Lacks = {"USB_Device_Name"};
    EXPECT_TRUE(Osc.Initialise().Failed());
    EXPECT_FALSE(Osc.Initialised().Value());
    EXPECT_TRUE(Transport.Streams.empty());
    Transport.Lacks = {"UpdateDeviceEX"};
    EXPECT_TRUE(Osc.Initialise().Failed());
    EXPECT_FALSE(Osc.Initialised().Value());
}

TEST_F(AD9834Test, ANestedSetFrequencyReturnsItsArgument) {
    Ready();
    EXPECT_EQ(testsupport::NestedSetFrequency(Osc, Transport, 70880000, 12345), std::optional<int32_t>(12345));
    EXPECT_EQ(Transport.Streams.size(), 1u);
}

TEST_F(AD9834Test, RefreshWritesTheTuningCoresOscillatorFrequency) {
    Ready();
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    ReceiverObjects::VFO->LetOscOut(70880000);
    ASSERT_TRUE(Osc.Refresh().Ok());
    ASSERT_EQ(Transport.Streams.size(), 1u);
    EXPECT_EQ(ChipWords(Transport.Streams[0]), (Words{0x2038, 0x596C, 0x460C}));
    Osc.LetCMDOutActive(true);
    EXPECT_TRUE(Osc.Refresh().Ok());
    EXPECT_EQ(Transport.Streams.size(), 1u);
}

TEST_F(AD9834Test, PortBitsAndTheLineImage) {
    EXPECT_TRUE(Osc.LetSDATABitNo(9).Ok());
    EXPECT_EQ(Osc.SDATABitNo().Value(), 1);  // 9 AND 7
    Osc.LetFSyncBitNo(5);
    Osc.LetSCLKBitNo(4);
    // The frames follow the bits; the gap stays fixed.
    Ready();
    Osc.SetFrequency(70880000);
    const Bytes& S = Transport.Streams.at(0);
    EXPECT_EQ(Bytes(S.begin(), S.begin() + 9), (Bytes{0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x10}));
    EXPECT_EQ(S.at(8 + 33), 0x30);  // FSYNC and clock high: the word ends

    // Each line change appends the image to the buffer, up to its size.
    Osc.LetPortState(0);
    EXPECT_TRUE(Osc.FSYNC(1).Ok());
    EXPECT_EQ(Osc.PortState().Value(), 0x20);
    EXPECT_TRUE(Osc.SCLK(7).Ok());
    EXPECT_TRUE(Osc.sData(1).Ok());
    EXPECT_TRUE(Osc.FSYNC(0).Ok());
    EXPECT_EQ(Osc.PortState().Value(), 0x12);
    int Appended = 4 + 134;
    while (Osc.UpdatePortState().Ok()) ++Appended;
    EXPECT_EQ(Appended, 2049);
}

TEST_F(AD9834Test, EveryInitialiseRestoresTheStoredClock) {
    const std::string Section = "RXModel.Fenwa-M";
    plat::SaveSetting("OrvikSDR", Section, "CLKIn", "75000250");
    Osc.LetRxName(Section);
    Osc.LetClkIn(75000000);
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 75000250.0);
    EXPECT_EQ(Osc.WordFactor(), 268435456.0 / 750002500.0);
    Osc.LetClkIn(75000000);
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 75000250.0);
}

TEST_F(AD9834Test, AClockOfZeroIsRefused) {
    EXPECT_TRUE(Osc.LetClkIn(0).Failed());
    EXPECT_EQ(Osc.ClkIn().Value(), 75000000.0);
    EXPECT_EQ(Osc.MaxFreq().Value(), 374999998.0);  // the last with a word below 2^27
    Ready();
    EXPECT_EQ(Osc.SetFrequency(70880000).Value(), std::optional<int32_t>(70880000));
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 25368940);
}

}  // namespace
