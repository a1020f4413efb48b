// SetFrequency and TuneHz: the bytes on the bus for each kind of request, the split into the
// chip's whole kHz and the fine part for the receive offset, and what the readouts receive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cy27ee16/tests/CY27EE16Fixture.h"

namespace {

using Lines = std::vector<std::string>;

class FrequencySettingTest : public CY27EE16Test {
protected:
    void SetUp() override {
        CY27EE16Test::SetUp();
        Wire(Osc, &Bus);
    }
    clsCY27EE16 Osc;
};

struct BusCase {
    const char* What;
    int32_t FrequencyToSet;  // 0.1 Hz
    bool CalibMode;
    Lines Writes;
    bool Traced;  // outside the chip's settings
};

TEST_F(FrequencySettingTest, BytesOnTheBus) {
    const BusCase Cases[] = {
        {"28.048 MHz: table entry 6900", 280480000, false,
         {"D2 09 20", "D2 40 D3 68 FB", "D2 0C 05", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"calibration output on", 280480000, true,
         {"D2 09 24", "D2 40 D3 68 FB", "D2 0C 05", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"coarse 2000: last by formula", 80000000, false,
         {"D2 09 20", "D2 40 D3 E4 30", "D2 0C 32", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"coarse 2001: first from the table", 80040000, false,
         {"D2 09 20", "D2 40 D3 E4 E2", "D2 0C 19", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"coarse 59: divider from the reference", 2360000, false,
         {"D2 09 20", "D2 40 D1 F0 26", "D2 0C AA", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"coarse 60", 2400000, false,
         {"D2 09 20", "D2 40 C4 38 26", "D2 0C 7D", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"coarse 800", 32000000, false,
         {"D2 09 20", "D2 40 D3 1C 26", "D2 0C 7D", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"coarse 801", 32040000, false,
         {"D2 09 20", "D2 40 D1 8C B0", "D2 0C 32", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"coarse 20: lowest setting", 800000, false,
         {"D2 09 20", "D2 40 D1 F0 26", "D2 0C FD", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        {"divider 2: last entry", 1200480000, false,
         {"D2 09 20", "D2 40 D3 F8 D3", "D2 0C 04", "D2 45 8E 87", "D2 44 02", "D2 47 80"}, false},
        {"divider 3: entry 12073", 487400000, false,
         {"D2 09 20", "D2 40 D2 53 D0", "D2 0C 06", "D2 45 8E C7", "D2 44 02", "D2 47 80"}, false},
        {"divider 4: entry 6143", 250200000, false,
         {"D2 09 20", "D2 40 D2 6D FB", "D2 0C 04", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, false},
        // No PLL setting below 80 kHz: the PLL and divider keep what they had.
        {"coarse 19", 760000, false, {"D2 09 20", "D2 44 02", "D2 47 80"}, true},
        {"refresh before any request", 0, false, {"D2 09 20", "D2 44 02", "D2 47 80"}, true},
        // Above the table's last setting the last one is used.
        {"coarse 30013", 1200520000, false,
         {"D2 09 20", "D2 40 D3 F8 D3", "D2 0C 04", "D2 45 8E 87", "D2 44 02", "D2 47 80"}, true},
        {"the tuning core's upper limit", 2147483647, false,
         {"D2 09 20", "D2 40 D3 F8 D3", "D2 0C 04", "D2 45 8E 87", "D2 44 02", "D2 47 80"}, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Bus.Clear();
        TraceLines.clear();
        Osc.LetCalibMode(C.CalibMode);
        const auto Reply = Osc.SetFrequency(C.FrequencyToSet);
        EXPECT_TRUE(Reply.Ok());
        EXPECT_FALSE(Reply.Value().has_value());
        EXPECT_EQ(Bus.Writes(), C.Writes);
        // One group: every write, then one UpdateDevice.
        ASSERT_FALSE(Bus.Calls.empty());
        EXPECT_EQ(Bus.Calls.back(), "Update");
        EXPECT_EQ(Bus.Calls.size(), C.Writes.size() + 1);
        for (size_t Size : Bus.BufferSizes) EXPECT_EQ(Size, 33u);
        EXPECT_EQ(TraceLines.size(), C.Traced ? 1u : 0u);
        EXPECT_EQ(Osc.LastFrequencyToSet(), C.FrequencyToSet);
    }
}

TEST_F(FrequencySettingTest, TableIndexFollowsTheCoarseFrequency) {
    // 28.048 MHz is coarse 7012, entry 6900.
    EXPECT_EQ(static_cast<uint32_t>(Osc.PLLTable(6900)), 0x051368FBu);
    EXPECT_EQ(static_cast<uint32_t>(Osc.PLLTable(6143)), 0x04126DFBu);
}

struct SplitCase {
    const char* What;
    int32_t Resolution;       // the model's TuneResolution
    int32_t FrequencyToSet;   // 0.1 Hz
    int32_t Fine;             // Hz to the receive offset
    int32_t SameChipAs;       // a request with the same coarse value and no fine part
};

// The chip gets whole kHz of the quarter frequency and TuneHz the rest; halves round to even.
TEST_F(FrequencySettingTest, SplitIntoChipAndReceiveOffset) {
    const SplitCase Cases[] = {
        {"no remainder", 1000, 280480000, 0, 280480000},
        {"F 14,001,234 (half to even), fine 308.5 to 308", 1000, 140012345, 308, 140000000},
        {"remainder 3999 Hz gives 1000", 1000, 80039990, 1000, 80000000},
        {"remainder 3998 Hz gives 1000", 1000, 80039980, 1000, 80000000},
        {"remainder 2 Hz gives 0", 1000, 80000020, 0, 80000000},
        {"remainder 6 Hz gives 2", 1000, 80000060, 2, 80000000},
        {"resolution 0 counts as 1000", 0, 140012345, 308, 140000000},
        {"resolution 500 counts as 1000", 500, 140012345, 308, 140000000},
        {"negative resolution counts as 1000", -1000, 140012345, 308, 140000000},
        {"resolution 10000: whole 10 kHz to the chip", 10000, 280480000, 2000, 280400000},
        {"resolution 10000 with a remainder", 10000, 140112345, 2808, 140000000},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TuneResolution = C.Resolution;
        Bus.Clear();
        Readouts.RIT = 0;
        Osc.SetFrequency(C.FrequencyToSet);
        EXPECT_EQ(Readouts.RIT, C.Fine);
        const Lines Got = Bus.Writes();

        Bus.Clear();
        Readouts.RIT = 0;
        Osc.SetFrequency(C.SameChipAs);
        EXPECT_EQ(Got, Bus.Writes());
        EXPECT_EQ(Readouts.RIT, 0);
    }
}

TEST_F(FrequencySettingTest, ReceiveOffsetMovesBeforeTheChipIsWritten) {
    Bus.OnSend = [this] { Readouts.Events.push_back("first write"); };
    Osc.SetFrequency(140012345);
    const std::vector<std::string> Want = {"RIT", "ScopeTune", "BFO", "lblBFO_Wheel", "UpdateShpScopeTune",
                                           "first write"};
    EXPECT_EQ(Readouts.Events, Want);
}

struct TuneCase {
    const char* What;
    int32_t Resolution, RIT, Fine;
    bool IQMode, IQUpper;
    int32_t NewRIT;
    float BFO;
};

// The whole multiple of the resolution stays in the RIT offset; the BFO readout sits a
// quarter of the sample rate below it, half a sample rate further with the upper half.
TEST_F(FrequencySettingTest, TuneHzKeepsTheRITAboveTheResolution) {
    const TuneCase Cases[] = {
        {"part below 1 kHz replaced", 1000, 12345, 250, false, false, 12250, 250.0f},
        {"I/Q upper half", 1000, 36345, 250, true, true, 36250, 250.0f},
        {"upper half selected, analyser not in I/Q mode", 1000, 12345, 250, false, true, 12250, 250.0f},
        {"I/Q mode, lower half", 1000, 12345, 250, true, false, 12250, 250.0f},
        {"negative RIT truncates toward zero", 1000, -12345, 250, false, false, -11750, -23750.0f},
        {"fine part of 1000", 1000, 3999, 1000, false, false, 4000, -8000.0f},
        {"resolution 10000", 10000, 12345, 250, false, false, 10250, -1750.0f},
        {"resolution 0 counts as 1000", 0, 12345, 250, false, false, 12250, 250.0f},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TuneResolution = C.Resolution;
        Readouts.RIT = C.RIT;
        Readouts.IQMode = C.IQMode;
        Readouts.IQUpper = C.IQUpper;
        Readouts.Events.clear();
        EXPECT_TRUE(Osc.TuneHz(C.Fine).Ok());
        EXPECT_EQ(Readouts.RIT, C.NewRIT);
        EXPECT_EQ(Readouts.ScopeTune, static_cast<float>(C.NewRIT));
        EXPECT_EQ(Readouts.BFO, C.BFO);
        const std::vector<std::string> Order = {"RIT", "ScopeTune", "BFO", "lblBFO_Wheel", "UpdateShpScopeTune"};
        EXPECT_EQ(Readouts.Events, Order);
    }
}

// A handler that recomputes the RIT offset from the BFO readout, as the BFO readout's own
// handler does with the LO on the high side and the IF at a quarter of the sample rate,
// leaves the offset where TuneHz put it.
TEST_F(FrequencySettingTest, BFOHandlerSeesTheNewReadout) {
    BFOReadout::lblBFO_Wheel = [this] {
        const int32_t BfoOffset = static_cast<int32_t>(std::nearbyint(Readouts.BFO));
        Readouts.RIT = BfoOffset + 12000;
    };
    Readouts.RIT = 7300;
    Osc.SetFrequency(140012345);
    EXPECT_EQ(Readouts.RIT, 7308);
    Osc.SetFrequency(140000000);
    EXPECT_EQ(Readouts.RIT, 7000);
}

TEST_F(FrequencySettingTest, RITOutOfRangeEndsTuneHzButTheChipIsStillWritten) {
    Readouts.RIT = 2147483000;
    TraceLines.clear();
    Osc.SetFrequency(80039990);  // fine 1000 on top of 2,147,483,000
    EXPECT_EQ(Readouts.RIT, 2147483000);
    EXPECT_EQ(Readouts.WheelRuns, 0);
    EXPECT_EQ(TraceLines.size(), 1u);
    EXPECT_EQ(Bus.Writes().size(), 6u);
}

TEST_F(FrequencySettingTest, RefreshSendsTheLastRequestAgain) {
    Osc.SetFrequency(280480000);
    const Lines First = Bus.Writes();
    Bus.Clear();
    EXPECT_TRUE(Osc.Refresh().Ok());
    EXPECT_EQ(Bus.Writes(), First);
}

TEST_F(FrequencySettingTest, ANullTransportAfterInitialiseWritesNothingButStillTunes) {
    NoI2CTransport Null;
    Osc.LetIFHandler(&Null);
    Readouts.RIT = 0;
    EXPECT_TRUE(Osc.SetFrequency(140012345).Ok());
    EXPECT_EQ(Readouts.RIT, 308);
    EXPECT_EQ(Osc.LastFrequencyToSet(), 140012345);
    EXPECT_EQ(Null.Calls, (std::vector<std::string>{"Update"}));
    Osc.LetIFHandler(nullptr);
    EXPECT_TRUE(Osc.SetFrequency(280480000).Ok());
    EXPECT_EQ(Osc.LastFrequencyToSet(), 280480000);
}

}  // namespace
