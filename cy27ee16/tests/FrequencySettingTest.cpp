// SetFrequency and TuneHz: the bytes on the bus for each kind of request, the split into the
// chip's whole kHz and the remainder, and the LO error the chain makes up.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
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

// The oscillator frequency the chip makes once it has taken the writes, Hz, as the chip
// reads them: 10 MHz x P / (Q x divider), or 10 MHz / divider when the divider's bit 7 takes
// the reference straight; the /2 and /3 paths of register 0x46 replace the divider.
// Nothing before a PLL setting.
std::optional<double> ChipHz(const Lines& Writes) {
    std::optional<unsigned> R40, R41, R42, R0C, R46;
    for (const std::string& W : Writes) {
        std::istringstream In(W);
        std::vector<unsigned> B;
        unsigned Byte = 0;
        while (In >> std::hex >> Byte) B.push_back(Byte);
        if (B.size() == 5 && B[1] == 0x40) R40 = B[2], R41 = B[3], R42 = B[4];
        if (B.size() == 3 && B[1] == 0x0C) R0C = B[2];
        if (B.size() == 4 && B[1] == 0x45) R46 = B[3];
    }
    if (!R40 || !R0C) return std::nullopt;
    if ((*R0C & 0x80) != 0) return 1e7 / (*R0C & 0x7F);
    const unsigned Divider = R46 == 0x87u ? 2u : R46 == 0xC7u ? 3u : *R0C;
    const unsigned P = 2 * ((((*R40 & 3u) << 8) | *R41) + 4) + (*R42 >> 7);
    const unsigned Q = (*R42 & 0x7Fu) + 2;
    return 1e7 * P / (static_cast<double>(Q) * Divider);
}

struct LOCase {
    const char* What;
    int32_t Resolution;       // the model's TuneResolution
    int32_t SampleRate;       // the chain's reach is a quarter of it
    int32_t FrequencyToSet;   // 0.1 Hz
    int32_t SameChipAs;       // a request the chip is set alike for
    int32_t LOError;          // Hz of tuning (a quarter of the oscillator's Hz)
    int32_t LOCorrection;
};

// Whatever the chip does not make of a request - the remainder below its whole kHz of the
// quarter frequency and what its PLL misses - is the LO error the chain makes up, reckoned
// from the settings on the bus; the user's RIT and the BFO readout stay as they are.
TEST_F(FrequencySettingTest, TheChainMakesUpWhatTheChipDoesNotMake) {
    const LOCase Cases[] = {
        // 28,248,000 Hz: the PLL makes 10 MHz x 1048 / (53 x 7) = 28,247,978.4 Hz.
        {"PLL error alone", 1000, 48000, 282480000, 282480000, -5, -5},
        {"200 Hz of tuning above the step", 1000, 48000, 282488000, 282480000, -205, -205},
        {"999.75 Hz above the step", 1000, 48000, 282519990, 282480000, -1005, -1005},
        // 28,048,000 Hz: table entry 6900 is exact.
        {"an exact setting", 1000, 48000, 280480000, 280480000, 0, 0},
        {"F 14,001,234 (half to even): 308.6 Hz above the step", 1000, 48000, 140012345, 140000000, -309, -309},
        {"the formula's last setting, exact", 1000, 48000, 80000000, 80000000, 0, 0},
        {"3999 Hz above it", 1000, 48000, 80039990, 80000000, -1000, -1000},
        {"resolution 0 counts as 1000", 0, 48000, 140012345, 140000000, -309, -309},
        {"resolution 10000: whole 10 kHz to the chip", 10000, 48000, 280480000, 280400000, -2000, -2000},
        {"resolution 10000 with a remainder", 10000, 48000, 140112345, 140000000, -2809, -2809},
        // A quarter of 8000 Hz cannot make up 2809 Hz: the chip takes whole kHz instead (as
        // for 2000.25 Hz, but not for 2000).
        {"resolution 10000 beyond the chain's reach", 10000, 8000, 140112345, 140080010, -809, -809},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TuneResolution = C.Resolution;
        PublicConstants::SampleRate = C.SampleRate;
        RITOffset = 12345;
        Readouts.BFO = 250.0f;
        Bus.Clear();
        Osc.SetFrequency(C.FrequencyToSet);
        const Lines Got = Bus.Writes();
        const std::optional<double> Made = ChipHz(Got);
        ASSERT_TRUE(Made.has_value());
        ASSERT_TRUE(Osc.MadeHz().has_value());
        EXPECT_DOUBLE_EQ(*Osc.MadeHz(), *Made);
        EXPECT_EQ(LOError, std::lround((*Made - C.FrequencyToSet / 10.0) / 4)) << "the bus and the error disagree";
        EXPECT_EQ(LOError, C.LOError);
        EXPECT_EQ(LOCorrection, C.LOCorrection);
        EXPECT_EQ(ReportedLO, std::lround(*Made));
        EXPECT_EQ(RITOffset, 12345) << "the user's RIT moved";
        EXPECT_EQ(Readouts.BFO, 250.0f) << "the BFO readout moved";

        Bus.Clear();
        Osc.SetFrequency(C.SameChipAs);
        EXPECT_EQ(Got, Bus.Writes());
    }
}

// Below the lowest PLL setting the chip keeps its last one, and above the highest it makes
// the highest: the scale shows the LO it makes, the chain makes up what its band reaches,
// and the trace log tells why.
TEST_F(FrequencySettingTest, AnErrorBeyondTheChainsReachIsMadeUpAsFarAsItGoes) {
    Osc.SetFrequency(800000);  // coarse 20: 80 kHz, exact
    EXPECT_EQ(LOError, 0);
    TraceLines.clear();
    Osc.SetFrequency(200000);  // coarse 5: the PLL keeps 80 kHz
    EXPECT_EQ(LOError, 15000);
    EXPECT_EQ(LOCorrection, 12000);
    EXPECT_EQ(ReportedLO, 80000);
    EXPECT_EQ(TraceLines.size(), 1u);
    Osc.SetFrequency(1300480000);  // 10 MHz above the last setting
    ASSERT_TRUE(Osc.MadeHz().has_value());
    EXPECT_NEAR(*Osc.MadeHz(), 120048000.0, 20000.0);
    EXPECT_EQ(LOError, std::lround((*Osc.MadeHz() - 130048000.0) / 4));
    EXPECT_EQ(LOCorrection, -12000);
    EXPECT_EQ(ReportedLO, std::lround(*Osc.MadeHz()));
}

TEST_F(FrequencySettingTest, NothingKnownBeforeTheFirstSetting) {
    LOError = 77;
    LOCorrection = 77;
    ReportedLO = 77;
    Osc.SetFrequency(0);  // a refresh before any request
    EXPECT_FALSE(Osc.MadeHz().has_value());
    EXPECT_EQ(LOError, 0);
    EXPECT_EQ(LOCorrection, 0);
    EXPECT_EQ(ReportedLO, 0);
}

// The chain takes the new correction before the chip is written, once per change: the
// handlers a transfer's waits run find the two in step.
TEST_F(FrequencySettingTest, TheCorrectionMovesBeforeTheChipIsWritten) {
    Bus.OnSend = [this] { Readouts.Events.push_back("first write"); };
    Osc.SetFrequency(140012345);
    EXPECT_EQ(Readouts.Events, (std::vector<std::string>{"lblBFO_Wheel", "first write"}));
    EXPECT_EQ(Readouts.Corrections, (std::vector<int32_t>{-309}));
    Readouts.Events.clear();
    Osc.SetFrequency(140012345);
    EXPECT_TRUE(Readouts.Events.empty()) << "the chain was rebuilt for the same correction";
}

struct TuneCase {
    const char* What;
    int32_t Fine;  // Hz above the step
    int32_t LOError;
};

// TuneHz moves the tuning below the step the chip was last set to, without writing it.
TEST_F(FrequencySettingTest, TuneHzMovesTheCorrectionNotTheRIT) {
    Osc.SetFrequency(280480000);  // 7,012 kHz of the quarter frequency, exact
    const TuneCase Cases[] = {
        {"none", 0, 0},
        {"250 Hz", 250, -250},
        {"999 Hz", 999, -999},
        {"below the step", -250, 250},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        RITOffset = 12345;
        Bus.Clear();
        EXPECT_TRUE(Osc.TuneHz(C.Fine).Ok());
        EXPECT_EQ(LOError, C.LOError);
        EXPECT_EQ(LOCorrection, C.LOError);
        EXPECT_EQ(RITOffset, 12345);
        EXPECT_TRUE(Bus.Calls.empty());
    }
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
    EXPECT_TRUE(Osc.SetFrequency(140012345).Ok());
    // The chip is taken to make what it was set to.
    EXPECT_EQ(LOError, -309);
    EXPECT_EQ(Osc.LastFrequencyToSet(), 140012345);
    EXPECT_EQ(Null.Calls, (std::vector<std::string>{"Update"}));
    Osc.LetIFHandler(nullptr);
    EXPECT_TRUE(Osc.SetFrequency(280480000).Ok());
    EXPECT_EQ(Osc.LastFrequencyToSet(), 280480000);
}

}  // namespace
