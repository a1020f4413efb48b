/*
 * Checks the software DDS, which turns a requested frequency into an offset on the BFO readout.
 * Frequencies are in tenths of a hertz; clock, crystal and offset are in hertz. A request is
 * clamped to a range built from clock, crystal and scaling, and its distance from the crystal,
 * divided by the scaling, goes to the readout before the handler runs. Further tests cover
 * requests that leave the readout alone and settings kept per receiver name. The readout hooks and
 * the message box responder are global, so the fixture installs and clears them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/PublicConstants.h"
#include "hardware/BFOReadout.h"
#include "hardware/clsSoftDDS.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

namespace {

// Stands in for the readout table's BFO entry and its handler.
struct BFORecorder {
    // Far outside the +/-12000 Hz these tests reach, so an untouched readout stands out.
    float Value = -99999.0f;
    int HandlerRuns = 0;
    std::vector<float> ValuesAtHandler;
    // The hooks point to this recorder, so they have to be cleared before it is destroyed, which
    // TearDown does.
    void Install() {
        BFOReadout::SetValue = [this](float V) { Value = V; };
        BFOReadout::lblBFO_Wheel = [this] {
            ++HandlerRuns;
            ValuesAtHandler.push_back(Value);
        };
    }
};

class SoftDDSTest : public ::testing::Test {
protected:
    void SetUp() override {
        PublicConstants::InitConstants();
        // The environment variable is already set, as members are built before SetUp, so settings
        // come from the temporary directory.
        plat::ReloadSettings();
        Readout.Install();
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
    }
    void TearDown() override {
        BFOReadout::SetValue = nullptr;
        BFOReadout::lblBFO_Wheel = nullptr;
        ui::SetMsgBoxResponder(nullptr);
        plat::ReloadSettings();
    }
    // "Soft Rock 40-7.055MHz": crystal 28.22 MHz, quadrature divider by four.
    void SoftRock40(clsSoftDDS& Dds) {
        // Setting the scaling does not update the range but setting the crystal does, so the
        // crystal comes last.
        Dds.LetFreqScaling(4.0f);
        Dds.LetClkIn(48000);
        Dds.LetBaseFrequency(28220000);
    }

    // Declared before ConfigEnv, which needs its path; on destruction the variable goes first,
    // then the directory.
    testsupport::TempDir Config{"orvik-softdds"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    BFORecorder Readout;
    std::vector<std::string> Boxes;
};

TEST_F(SoftDDSTest, DefaultsComeFromTheSampleRate) {
    clsSoftDDS Dds;
    EXPECT_EQ(Dds.Name().Value(), "clsSoftDDS");
    EXPECT_EQ(Dds.ClkIn().Value(), 48000);
    EXPECT_EQ(Dds.BaseFrequency().Value(), 28304000);
    // The range was worked out before the default crystal was stored.
    EXPECT_EQ(Dds.MaxFreq().Value(), 120000);
    EXPECT_EQ(Dds.MinFreq().Value(), -120000);
    EXPECT_FLOAT_EQ(Dds.FreqScaling().Value(), 1.0f);
    EXPECT_FALSE(Dds.Initialised().Value());
    EXPECT_FALSE(Dds.CMDOutActive().Value());
    EXPECT_FALSE(Dds.AutoRefresh().Offered());
}

TEST_F(SoftDDSTest, RangeFollowsClockCrystalAndScaling) {
    clsSoftDDS Dds;
    SoftRock40(Dds);
    // The centre is 28220000 Hz, or 282200000 units, and the half width is 48000 / 4 x 4 x 10 =
    // 480000. With scaling 1 the half width is 120000, hence 282320000 below.
    EXPECT_EQ(Dds.MaxFreq().Value(), 282680000);
    EXPECT_EQ(Dds.MinFreq().Value(), 281720000);
    Dds.LetFreqScaling(1.0f);  // stored only
    EXPECT_EQ(Dds.MaxFreq().Value(), 282680000);
    Dds.LetBaseFrequency(28220000);
    EXPECT_EQ(Dds.MaxFreq().Value(), 282320000);
}

// Request and Applied are not yet divided by the scaling of 4, so 40 units make 1 Hz of Offset:
// (282400000 - 282200000) / 40 = 5000.
struct OffsetCase {
    int32_t Request;
    int32_t Applied;
    float Offset;  // Hz
};

class SoftDDSOffset : public SoftDDSTest, public testing::WithParamInterface<OffsetCase> {};

TEST_P(SoftDDSOffset, FrequencyBecomesTheBFOOffset) {
    const OffsetCase C = GetParam();
    clsSoftDDS Dds;
    SoftRock40(Dds);
    const auto Applied = Dds.SetFrequency(C.Request);
    ASSERT_TRUE(Applied.Ok());
    EXPECT_EQ(Applied.Value(), std::optional<int32_t>(C.Applied));
    EXPECT_EQ(Readout.HandlerRuns, 1);
    ASSERT_EQ(Readout.ValuesAtHandler.size(), 1u);
    EXPECT_EQ(Readout.ValuesAtHandler[0], C.Offset);  // the value is in place before the handler
}

INSTANTIATE_TEST_SUITE_P(SoftRock40, SoftDDSOffset, testing::Values(
    OffsetCase{282200000, 282200000, 0},        // tuned 7.043 MHz, LO 12 kHz above
    OffsetCase{282400000, 282400000, 5000},
    OffsetCase{282680000, 282680000, 12000},    // the top of the range
    OffsetCase{281720000, 281720000, -12000},   // the bottom
    OffsetCase{300000000, 282680000, 12000},    // clamped
    OffsetCase{100000000, 281720000, -12000},
    OffsetCase{282200020, 282200020, 0}));      // 0.5 Hz rounds to even

TEST_F(SoftDDSTest, TuningWordOutOfRangeMarksTheWord) {
    clsSoftDDS Dds;
    Dds.LetBaseFrequency(0);  // range +/-120000
    Dds.SetFrequency(100000);
    EXPECT_EQ(Dds.CurrentTuningWord().Value(), 894784853);  // 100000 x 2^32 / 480000, rounded
    SoftRock40(Dds);
    Dds.SetFrequency(282200000);  // far beyond 32 bits of tuning word
    // The readout does not depend on this marker: the offset tests use the same frequency and
    // still get their offset.
    EXPECT_EQ(Dds.CurrentTuningWord().Value(), 2);
}

TEST_F(SoftDDSTest, ClockWithoutStepIsReported) {
    clsSoftDDS Dds;
    SoftRock40(Dds);
    Dds.SetFrequency(282400000);
    // The request above already ran the handler once.
    Readout.HandlerRuns = 0;
    EXPECT_TRUE(Dds.LetClkIn(0).Failed());  // no step from a clock of 0; the old one stays
    EXPECT_GT(Dds.TuningWordStep(), 0);

    // A negative clock shows up at SetFrequency, which reports it in a box and does not run the
    // handler.
    clsSoftDDS NoClock;
    NoClock.LetClkIn(-48000);
    NoClock.SetFrequency(0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "Clkin is not set correctly, Clkin=-48000");
    EXPECT_EQ(Readout.HandlerRuns, 0);
}

TEST_F(SoftDDSTest, ZeroScalingLeavesTheReadoutAlone) {
    clsSoftDDS Dds;
    SoftRock40(Dds);
    // The range keeps its old limits, so the request comes back unclamped, but no offset can be
    // formed with a divisor of 0.
    Dds.LetFreqScaling(0.0f);
    const auto Applied = Dds.SetFrequency(282400000);
    EXPECT_EQ(Applied.Value(), std::optional<int32_t>(282400000));
    EXPECT_EQ(Readout.HandlerRuns, 0);
}

TEST_F(SoftDDSTest, NestedRequestIsDropped) {
    clsSoftDDS Dds;
    SoftRock40(Dds);
    std::optional<int32_t> Nested;
    // Tunes again from inside the handler, which would recurse if it were let through. Had the
    // nested request been applied, the readout would show (282600000 - 282200000) / 40 = 10000.
    BFOReadout::lblBFO_Wheel = [&] {
        ++Readout.HandlerRuns;
        Nested = Dds.SetFrequency(282600000).Value();
    };
    Dds.SetFrequency(282400000);
    EXPECT_EQ(Readout.HandlerRuns, 1);
    EXPECT_EQ(Nested, std::optional<int32_t>(282600000));  // handed back untouched
    EXPECT_EQ(Readout.Value, 5000);
}

TEST_F(SoftDDSTest, OnlySetFrequencyMovesTheReadout) {
    clsSoftDDS Dds;
    SoftRock40(Dds);
    Dds.Refresh();
    Dds.Initialise();
    EXPECT_EQ(Readout.HandlerRuns, 0);
    EXPECT_TRUE(Dds.Initialised().Value());
}

TEST_F(SoftDDSTest, SettingsRoundTripInTheModelSection) {
    {
        clsSoftDDS Dds;
        // The receiver name selects the settings section, so it is set before Initialise reads
        // from it.
        Dds.LetRxName("RXModel.Soft Rock 40-7.055MHz");
        Dds.LetClkIn(96000);
        Dds.LetBaseFrequency(28220000);
        Dds.Initialise();  // nothing stored yet: keeps what it was given
        EXPECT_EQ(Dds.ClkIn().Value(), 96000);
    }  // an initialised object saves when it goes
    plat::ReloadSettings();
    auto Stored = [](const char* Key) {
        return plat::GetSetting("OrvikSDR", "RXModel.Soft Rock 40-7.055MHz", Key, "<none>");
    };
    EXPECT_EQ(Stored("CLKIn"), "96000");
    EXPECT_EQ(Stored("BaseFrequency"), "28220000");

    // A new object starts with 48000 and 28304000, so the values checked below must come from the
    // settings.
    clsSoftDDS Again;
    Again.LetRxName("RXModel.Soft Rock 40-7.055MHz");
    Again.Initialise();
    EXPECT_EQ(Again.ClkIn().Value(), 96000);
    EXPECT_EQ(Again.BaseFrequency().Value(), 28220000);
}

TEST_F(SoftDDSTest, NoSectionNoSettings) {
    plat::SaveSetting("OrvikSDR", "", "CLKIn", "96000");
    clsSoftDDS Dds;
    Dds.RestoreSettings();
    EXPECT_EQ(Dds.ClkIn().Value(), 48000);
    Dds.Initialise();
    Dds.SaveSettings();
    plat::ReloadSettings();
    // Dds is still alive here, so this covers the explicit SaveSettings and not the save on
    // destruction.
    EXPECT_FALSE(std::filesystem::exists(Config / "OrvikSDR.ini"));
}

// The two values are read independently: bad text for the clock stops neither the crystal from
// loading nor Initialise from completing.
TEST_F(SoftDDSTest, UnreadableStoredClockKeepsTheCurrentOne) {
    plat::SaveSetting("OrvikSDR", "RXModel.X", "CLKIn", "fast");
    plat::SaveSetting("OrvikSDR", "RXModel.X", "BaseFrequency", "14108000");
    clsSoftDDS Dds;
    Dds.LetRxName("RXModel.X");
    Dds.Initialise();
    EXPECT_EQ(Dds.ClkIn().Value(), 48000);
    EXPECT_EQ(Dds.BaseFrequency().Value(), 14108000);
    EXPECT_TRUE(Dds.Initialised().Value());
}

}  // namespace
