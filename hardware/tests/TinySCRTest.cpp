/*
 * Drives the preselector class against a simulated device and compares the exact byte commands it
 * receives: {1, relay} selects a band, {2, pF} sets the capacitance. A frequency chooses the band
 * and, with automatic tuning on, the capacitance computed from that band's calibration. Nothing
 * goes out before the first frequency, and a value the device already took is not repeated until a
 * reconnect. Calibrations live in TinySCR.cal, which is loaded when an object is constructed and
 * written when it is destroyed, so tests use inner scopes to force a save before they read the
 * file or start a second object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/clsTinySCR.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "platform/tinyscr/TinySCR.h"
#include "tests/support/TestSupport.h"

namespace {

using Command = std::vector<uint8_t>;
using Commands = std::vector<Command>;

// Gives each test a freshly reset simulated device. The base SetUp runs first and the base
// TearDown last, so the device is reset while the base fixture is still in place.
class TinySCRTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        plat::ResetTinySCRDevice();
        Sim = plat::SimulatedTinySCRDevice();
        // A fatal failure here makes GoogleTest skip the test body, which would otherwise
        // dereference a null Sim.
        ASSERT_NE(Sim, nullptr);
    }
    void TearDown() override {
        plat::ResetTinySCRDevice();
        ReceiverTest::TearDown();
    }

    // The commands the device took since the last call.
    Commands Taken() {
        // Seen is an index into the device's growing log, so a test must not shorten Sim->Commands
        // itself: the start would then lie past the end.
        Commands Out(Sim->Commands.begin() + static_cast<std::ptrdiff_t>(Seen), Sim->Commands.end());
        Seen = Sim->Commands.size();
        return Out;
    }
    std::filesystem::path CalFile() const { return Dir / "home" / "TinySCR.cal"; }

    // As a member this is set during construction, before SetUp asks for the simulated device, and
    // it lasts until after TearDown.
    testsupport::ScopedEnv SimulateEnv{"ORVIKSDR_SIMULATE", "serial,tinyscr"};
    // Not owned here; it points at the device the platform layer hands out after the reset in
    // SetUp.
    plat::SimulatedTinySCR* Sim = nullptr;
    size_t Seen = 0;
};

TEST_F(TinySCRTest, BandBoundariesAndTheFirstBandCommand) {
    struct Case {
        double Hz;
        int32_t Band;  // -1: none
        uint8_t Relay;
    };
    // A band starts at its lower edge and ends 1 Hz below the next: 2999999 is still band 0 and
    // 3000000 is band 1. The top edge, 30000000, belongs to band 4.
    const Case Cases[] = {
        {1799999, -1, 0}, {1800000, 0, 1},  {2999999, 0, 1},   {3000000, 1, 8},  {5499999, 1, 8},
        {5500000, 2, 16}, {10499999, 2, 16}, {10500000, 3, 4}, {15999999, 3, 4}, {16000000, 4, 2},
        {30000000, 4, 2}, {30000001, -1, 0},
    };
    for (const Case& C : Cases) {
        {
            clsTinySCR Scr;
            Scr.LetFrequency(C.Hz);
            // The relays are in an unknown state at start: even band 0 is sent.
            if (C.Band < 0) {
                EXPECT_TRUE(Taken().empty()) << C.Hz;
            } else {
                EXPECT_EQ(Taken(), (Commands{{1, C.Relay}})) << C.Hz;
                EXPECT_EQ(Scr.CurrentBandNo(), C.Band) << C.Hz;
            }
        }
        // Runs after Scr is gone, so anything sent during its destruction cannot leak into the
        // next case.
        Taken();
    }
}

// The clock timer passes the frequency twice a second: leaving the bands and coming back are
// traced once each, not at every tick.
TEST_F(TinySCRTest, OutsideEveryBandTracesOnceAndKeepsTheBand) {
    TraceOn = true;
    clsTinySCR Scr;
    Scr.LetFrequency(7000000);
    // At two ticks a second this is a minute outside the bands, yet it may add only one trace
    // line.
    for (int Tick = 0; Tick < 120; ++Tick) Scr.LetFrequency(31000000);
    EXPECT_EQ(Scr.CurrentBandNo(), 2);
    for (int Tick = 0; Tick < 10; ++Tick) Scr.LetFrequency(7000000);
    for (int Tick = 0; Tick < 10; ++Tick) Scr.LetFrequency(999000);
    const std::vector<std::string> Expected{
        "clsTinySCR:Send.write_Dev returned 0",
        "clsTinySCR:New Frequency=7000000 Band Selected=2",
        "clsTinySCR:Frequency, Invalid Band Index 2 for Frequency=31000000",
        "clsTinySCR:Frequency=7000000 is in band 2 again",
        "clsTinySCR:Frequency, Invalid Band Index 2 for Frequency=999000",
    };
    EXPECT_EQ(TraceLines(), Expected);
    // Coming back to 7 MHz sends no second command, because band 2 stayed selected all along.
    EXPECT_EQ(Taken(), (Commands{{1, 16}}));
}

TEST_F(TinySCRTest, BandsSwitchOnlyAfter50kHzFromTheLastChange) {
    clsTinySCR Scr;
    struct Step {
        double Hz;
        Commands Sent;
    };
    // The distance is counted from the frequency of the last switch, and the limit is inclusive:
    // 3039999 - 2990000 = 49999 Hz keeps the band, one hertz more changes it.
    const Step Steps[] = {
        {2990000, {{1, 1}}},
        {3010000, {}},        // band 1, but only 20 kHz away
        {3039999, {}},
        {3040000, {{1, 8}}},  // 50 kHz: switches
        {2995000, {}},        // back in band 0 by 45 kHz only
        {3500000, {}},        // far, but the same band: nothing to send
        {2990000, {{1, 1}}},  // 50 kHz from the last change, which stayed at 3040000
    };
    for (const Step& S : Steps) {
        Scr.LetFrequency(S.Hz);
        EXPECT_EQ(Taken(), S.Sent) << S.Hz;
    }
}

TEST_F(TinySCRTest, AutomaticCapacitanceFollowsTheCalibrationLaw) {
    struct Case {
        double Hz;
        uint8_t PF;
    };
    // The law is C = Ccalib x (Fcalib / F)^2, rounded to the nearest whole pF. Each band has its
    // own calibration point, so 5 MHz is reckoned from band 1's 117 pF at 4 MHz.
    const Case Cases[] = {
        {4000000, 117},   // at the band's calibration point
        {5000000, 75},    // 117 x (4 / 5)^2 = 74.88
        {1900000, 229},   // 255 x (1.8 / 1.9)^2 = 228.86
        {1800000, 255},   // 254.9997
        {30000000, 73},   // 255 x (16 / 30)^2 = 72.53
    };
    for (const Case& C : Cases) {
        {
            clsTinySCR Scr;
            Scr.LetAutoTuneCap(true);
            Scr.LetFrequency(C.Hz);
            const Commands Sent = Taken();
            // The band command comes first and the capacitance second; the size check guards the
            // index below.
            ASSERT_EQ(Sent.size(), 2u) << C.Hz;
            EXPECT_EQ(Sent[1], (Command{2, C.PF})) << C.Hz;
            EXPECT_EQ(Scr.CapPF(), C.PF);
        }
        Taken();
    }
}

TEST_F(TinySCRTest, CapacitanceIsClampedAndNotResent) {
    clsTinySCR Scr;
    Scr.LetFrequency(999000);  // no band: the capacitance still goes out from here on
    Scr.LetCapPF(0);
    Scr.LetCapPF(1000);
    Scr.LetCapPF(1000);
    Scr.LetCapPF(255);
    Scr.LetCapPF(-5);
    // Values are clamped to 1..255 before they are compared with the last one sent: 1000 becomes
    // 255, so the second 1000 and the plain 255 add nothing.
    EXPECT_EQ(Taken(), (Commands{{2, 1}, {2, 255}, {2, 1}}));

    // Calibrations that push the law past either end.
    Scr.LetFrequency(3100000);  // band 1
    Scr.LetFcalib(5400000);
    Scr.LetCcalib(255);
    Scr.LetAutoTuneCap(true);
    // 255 x (5.4 / 3.1)^2 is about 774, which is clamped to 255.
    Scr.LetFrequency(3100000);
    Scr.LetFcalib(3100000);
    Scr.LetCcalib(1);
    // 1 x (3.1 / 5.4)^2 is about 0.33; it rounds to 0 and is raised to 1, the lowest value sent.
    Scr.LetFrequency(5400000);
    EXPECT_EQ(Taken(), (Commands{{1, 8}, {2, 255}, {2, 1}}));
}

// The main window's load sets the capacitance three times (the readout's default, the stored
// value, the band plan's state) before the clock timer's first tick: the device gets the band,
// then the value the load ended on, once.
TEST_F(TinySCRTest, NothingIsSentBeforeTheFirstFrequency) {
    struct Case {
        const char* Name;
        std::vector<int32_t> LoadValues;
        double Hz;
        Commands Sent;
    };
    const Case Cases[] = {
        {"in a band", {127, 128, 127}, 7000000, {{1, 16}, {2, 127}}},
        {"outside every band", {127, 128, 127}, 999000, {{2, 127}}},
        {"changed by the load", {127, 40}, 3500000, {{1, 8}, {2, 40}}},
        {"never set", {}, 3500000, {{1, 8}}},
    };
    for (const Case& C : Cases) {
        {
            clsTinySCR Scr;
            for (const int32_t V : C.LoadValues) Scr.LetCapPF(V);
            EXPECT_TRUE(Taken().empty()) << C.Name;
            Scr.LetFrequency(C.Hz);
            // The second tick at the same frequency must add nothing to the expected commands.
            Scr.LetFrequency(C.Hz);
            EXPECT_EQ(Taken(), C.Sent) << C.Name;
            Scr.LetCapPF(60);
            EXPECT_EQ(Taken(), (Commands{{2, 60}})) << C.Name << ": afterwards each change goes out at once";
        }
        Taken();
    }
}

// A device that keeps refusing is asked again at every tick; its failure is traced once.
TEST_F(TinySCRTest, ARefusingDeviceIsTracedOnce) {
    TraceOn = true;
    clsTinySCR Scr;
    // More failures than the ten ticks need at one write each, so the device is still refusing at
    // the last of them.
    Sim->FailWrites = 20;
    for (int Tick = 0; Tick < 10; ++Tick) Scr.LetFrequency(7000000);
    Sim->FailWrites = 0;
    Scr.LetFrequency(7000000);
    EXPECT_EQ(Taken(), (Commands{{1, 16}}));
    // The write result is traced when it changes, not at each attempt, and the band line follows
    // only once the device has accepted the command.
    const std::vector<std::string> Expected{
        "clsTinySCR:Send.write_Dev returned -1",
        "clsTinySCR:Send.write_Dev returned 0",
        "clsTinySCR:New Frequency=7000000 Band Selected=2",
    };
    EXPECT_EQ(TraceLines(), Expected);
}

TEST_F(TinySCRTest, ZeroHertzGetsNoAutomaticCapacitance) {
    clsTinySCR Scr;
    Scr.LetAutoTuneCap(true);
    // The law divides by the frequency, so zero must be left out; CapPF stays at its initial 0.
    Scr.LetFrequency(0);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(Scr.CapPF(), 0);
}

TEST_F(TinySCRTest, ACommandCountsAsSentOnlyWhenTheDeviceTookIt) {
    clsTinySCR Scr;
    Sim->FailWrites = 1;
    Scr.LetFrequency(7000000);
    EXPECT_TRUE(Taken().empty());
    Scr.LetFrequency(7000000);
    EXPECT_EQ(Taken(), (Commands{{1, 16}}));

    Sim->FailWrites = 1;
    Scr.LetCapPF(100);
    EXPECT_TRUE(Taken().empty());
    // CapPF reports the value asked for even though the device refused it; asking for the same
    // value again is what retries the write.
    EXPECT_EQ(Scr.CapPF(), 100);
    Scr.LetCapPF(100);
    EXPECT_EQ(Taken(), (Commands{{2, 100}}));
}

TEST_F(TinySCRTest, NoDeviceMeansNothingSentAndNoFailure) {
    Sim->Present = false;
    clsTinySCR Scr;
    Scr.LetFrequency(7000000);
    Scr.LetCapPF(50);
    EXPECT_TRUE(Taken().empty());
    // Initialise returns 0 without a device and a positive number with one.
    EXPECT_EQ(Scr.Initialise(), 0);
}

TEST_F(TinySCRTest, ReconnectResendsWhatWasSent) {
    clsTinySCR Scr;
    EXPECT_GT(Scr.Initialise(), 0);
    Scr.LetFrequency(12000000);
    Scr.LetCapPF(80);
    Taken();
    Sim->Present = false;
    EXPECT_FALSE(Scr.IsConnected());
    Sim->Present = true;
    // IsConnected does the recovery itself: once the device is back it sends the last band and
    // capacitance again, in that order.
    EXPECT_TRUE(Scr.IsConnected());
    EXPECT_EQ(Taken(), (Commands{{1, 4}, {2, 80}}));
}

TEST_F(TinySCRTest, AMissingFileGives300SlotsOf127) {
    { clsTinySCR Scr; }
    const auto Lines = testsupport::SplitLines(testsupport::ReadFile(CalFile()));
    ASSERT_EQ(Lines.size(), 300u);
    for (const auto& L : Lines) EXPECT_EQ(L, "0,127");
    // Checked on the raw text, since the split lines do not show that each ends in CR LF.
    EXPECT_NE(testsupport::ReadFile(CalFile()).find("0,127\r\n0,127\r\n"), std::string::npos);
    EXPECT_EQ(Sim->Closes, 1);
}

TEST_F(TinySCRTest, CalibrationSurvivesARestart) {
    {
        clsTinySCR Scr;
        Scr.LetFrequency(7000000);  // band 2
        Scr.LetFcalib(7000000);
        Scr.LetCcalib(100);
        EXPECT_EQ(Scr.Ccalib(), 100);
        // Fcalib() returns the capacitance held in the slot of the band's calibration frequency;
        // the frequency itself is in BandRow(2).Fcalib.
        EXPECT_EQ(Scr.Fcalib(), 100.0);
    }
    const auto Lines = testsupport::SplitLines(testsupport::ReadFile(CalFile()));
    ASSERT_EQ(Lines.size(), 300u);
    // Slots are 100 kHz wide, so 7000000 / 100000 gives slot 70. The fields are band, capacitance
    // and calibration frequency.
    EXPECT_EQ(Lines[70], "2,100,7000000");
    EXPECT_EQ(Lines[69], "0,127");
    {
        clsTinySCR Scr;
        EXPECT_EQ(Scr.BandRow(2).Fcalib, 7000000);
        EXPECT_EQ(Scr.BandRow(2).Ccalib, 100);
        Scr.LetAutoTuneCap(true);
        Scr.LetFrequency(8000000);  // 100 x (7 / 8)^2 = 76.56; uncalibrated it would be 74
        EXPECT_EQ(Taken().back(), (Command{2, 77}));

        // A new calibration of the same band replaces the old one.
        Scr.LetFrequency(9000000);
        Scr.LetFcalib(9000000);
        Scr.LetCcalib(90);
    }
    const auto After = testsupport::SplitLines(testsupport::ReadFile(CalFile()));
    // The old slot keeps its band and capacitance but loses its frequency, so a reload finds one
    // calibration point for band 2.
    EXPECT_EQ(After[70], "2,100");
    EXPECT_EQ(After[90], "2,90,9000000");
    clsTinySCR Scr;
    EXPECT_EQ(Scr.BandRow(2).Fcalib, 9000000);
    EXPECT_EQ(Scr.BandRow(2).Ccalib, 90);
}

TEST_F(TinySCRTest, OldFilesLoadTheirCapacitancesOnly) {
    std::string Text;
    // Two-field lines carry no frequency, so they fill slots but leave the band calibrations at
    // their defaults.
    for (int N = 0; N < 300; ++N) Text += (N == 17 ? "3,42" : "0,60") + std::string("\r\n");
    testsupport::WriteFile(CalFile(), Text);
    clsTinySCR Scr;
    EXPECT_EQ(Scr.CalibrationSlot(17).Capacitance, 42);
    EXPECT_EQ(Scr.CalibrationSlot(17).BandNo, 0) << "band numbers of old lines are not read";
    // No frequency has been set yet, so the current band is still 0.
    EXPECT_EQ(Scr.Fcalib(), 42.0) << "band 0 calibrates at 1799999 Hz, slot 17";
    EXPECT_EQ(Scr.BandRow(3).Ccalib, 255);
    EXPECT_EQ(Scr.BandRow(0).Ccalib, 255);
}

TEST_F(TinySCRTest, TheFileIsBounded) {
    std::vector<std::string> Lines(310, "0,60");
    Lines[1] = "0,256";             // out of range: slot keeps 0
    Lines[2] = "0,x";               // not a number
    Lines[3] = "7,80,7000000";      // no such band: capacitance only
    Lines[4] = "1,81,-5";           // no frequency: capacitance only
    Lines[5] = "1,200,4100000";     // band 1's calibration
    Lines[6] = "1,201,4200000";     // a later line of the same band wins
    Lines[305] = "2,99,7000000";    // past the last slot
    std::string Text;
    // Bare line feeds here, CR LF in the old-file test: the loader takes both.
    for (const auto& L : Lines) Text += L + "\n";
    testsupport::WriteFile(CalFile(), Text);
    {
        clsTinySCR Scr;
        EXPECT_EQ(Scr.CalibrationSlot(1).Capacitance, 0);
        EXPECT_EQ(Scr.CalibrationSlot(2).Capacitance, 0);
        EXPECT_EQ(Scr.CalibrationSlot(3).Capacitance, 80);
        EXPECT_FALSE(Scr.CalibrationSlot(3).FrequencyHz.has_value());
        EXPECT_EQ(Scr.CalibrationSlot(4).Capacitance, 81);
        EXPECT_EQ(Scr.BandRow(1).Ccalib, 201);
        EXPECT_EQ(Scr.BandRow(1).Fcalib, 4200000);
        EXPECT_EQ(Scr.BandRow(2).Ccalib, 123);
    }
    const auto Written = testsupport::SplitLines(testsupport::ReadFile(CalFile()));
    ASSERT_EQ(Written.size(), 300u);
    // The unknown band 7 was not kept: the slot is written back with band 0 and its capacitance
    // alone.
    EXPECT_EQ(Written[3], "0,80");
    EXPECT_EQ(Written[6], "1,201,4200000");
}

}  // namespace
