// The presets panel end to end: the loaded window on a DDS I/Q receiver with simulated devices
// and the signal generator as input, the shipped plan; a preset stored from the live state
// outlives the window and puts its state back on the receiver in the next one.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/PresetsPanel.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/process/AppPaths.h"
#include "spectrum/ReadoutTable.h"

namespace {

class PresetsRestart : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        PresetsPanel::RememberedAGCMode = 0;
        PresetsPanel::LastChosenPreset = -1;
        std::filesystem::create_directories(plat::DataDir());
        std::filesystem::copy_file(testsupport::ShippedFile("HF_Bands.bpl"), plat::DataDir() / "HF_Bands.bpl");
    }
    void TearDown() override {
        PresetsPanel::RememberedAGCMode = 0;
        PresetsPanel::LastChosenPreset = -1;
        StartedProgramFixture::TearDown();
        AGCMode = 0;
        AGCPresets = {};
        CurDemodMode = CurFilterMode = CurFilterLo = CurFilterHi = CurFilterWidth = CurIFFilterMode = 0;
        IFFilterOn = NotchActive = NotchMirror = DynFilterActive = false;
        NotchMode = NotchType = 0;
    }
    // The plans as start-up finds them in the data folder, then the window.
    void Start() {
        modBandPlan::BandPlans.clear();
        modBandPlan::RegisterBandPlan((plat::DataDir() / "HF_Bands.bpl").string(), "HF_Bands.bpl");
        Open(0);  // IQ, AD9850 DDS
    }
    BandPlan& Plan() { return modBandPlan::BandPlans[0]; }
    int32_t Tuned() const { return ReceiverObjects::VFO->TunedFrequency(); }
    int SubBandNamed(const std::string& Caption) {
        for (const SubBand& S : Plan().SubBands)
            if (S.Caption == Caption) return S.Index;
        return -1;
    }
};

TEST_F(PresetsRestart, StoredPresetComesBackInTheNextWindow) {
    Start();
    ASSERT_TRUE(Plan().Loaded);
    const int First = Plan().ActiveSubBand;
    ASSERT_GE(First, 0);
    EXPECT_TRUE(K().optSubBand.Item(First).Value());
    EXPECT_EQ(Tuned(), Plan().SubBands[static_cast<size_t>(First)].Settings.FreqCurrent * 10);

    const int Forty = SubBandNamed("40m");
    ASSERT_GE(Forty, 0);
    K().optSubBand.Item(Forty).SetValue(true);
    EXPECT_EQ(Tuned(), 71000000);
    EXPECT_TRUE(K().optMode.Item(2).Value());

    // Somewhere else in the band, with a narrower filter, before storing.
    ReceiverObjects::VFO->LetTunedFrequency(70740000);
    K().optFilter.Item(3).SetValue(true);
    PresetsPanel::optPreset_MouseUp(0, 2, 1);
    const RadioSettings Stored = Plan().SubBands[static_cast<size_t>(Forty)].Presets[0].Settings;
    ASSERT_EQ(Stored.FreqCurrent, 7074000);
    ASSERT_EQ(Stored.DemodMode, 2);

    Main.Unload();  // as at exit: the plan is saved, the receiver objects released
    ReceiverObjects::Create();
    Start();
    ASSERT_EQ(Plan().ActiveSubBand, Forty);
    EXPECT_EQ(K().optPreset.Item(0).Caption(), "7074");

    // Elsewhere and in another mode and filter, then the preset.
    ReceiverObjects::VFO->LetTunedFrequency(71500000);
    K().optMode.Item(1).SetValue(true);
    K().optFilter.Item(0).SetValue(true);
    PresetsPanel::optPreset_MouseUp(0, 1, 0);
    EXPECT_EQ(Tuned(), 70740000);
    EXPECT_EQ(CurDemodMode, 2);
    EXPECT_TRUE(K().optMode.Item(2).Value());
    EXPECT_EQ(CurFilterMode, Stored.FilterMode);
    EXPECT_TRUE(K().optFilter.Item(Stored.FilterMode).Value());
    EXPECT_FLOAT_EQ(CtlArray[lblFilterHiIndex].Value, static_cast<float>(Stored.FilterHi));
    EXPECT_FLOAT_EQ(CtlArray[lblFilterLoIndex].Value, static_cast<float>(Stored.FilterLo));
}

}  // namespace
