// A stored receiver state through the real I/Q chain of a crystal model (the LO fixed, the
// tuning an offset on the baseband): a tone heard when the state was captured is heard again
// once the record is applied after a retune and a mode change.
#include <gtest/gtest.h>

#include "controls/PresetsPanel.h"
#include "controls/tests/ReceiverControlsFixture.h"
#include "frame/ProcessingObjects.h"

namespace {

using namespace rxtest;
using namespace chaintest;

constexpr double Tuned = -12000.0;  // the tuned frequency on the I/Q baseband

class PresetsChain : public ReceiverControlsTest {
protected:
    void SetUp() override {
        ReceiverControlsTest::SetUp();
        if (HasFatalFailure()) return;
        PresetsPanel::RememberedAGCMode = 0;
        PresetsPanel::Window P;
        P.Main = &W.F;
        P.chkMusic = &W.chkMusic;
        P.chkDynFilter = &W.chkDynFilter;
        P.chkIFFilter = &W.chkIFFilter;
        P.chkNotchOn = &W.chkNotchOn;
        P.chkNotchType = &W.chkNotchType;
        P.chkNotchAuto = &W.chkNotchAuto;
        P.chkNotchMirror = &W.chkNotchMirror;
        P.chkAGC = &W.chkAGC;
        P.chkNB = &W.chkNB;
        P.chkNoiseReducer = &W.chkNoiseReducer;
        P.chkLMSNotch = &W.chkLMSNotch;
        P.chkLMSNormaliseGain = &W.chkLMSNormaliseGain;
        P.chkLMSAlgorithmB = &W.chkLMSAlgorithmB;
        P.optMode = &W.optMode;
        P.optFilter = &W.optFilter;
        P.optIFFilter = &W.optIFFilter;
        P.optNotch = &W.optNotch;
        P.optAGC = &W.optAGC;
        P.optNR = &W.optNR;
        P.sldNoiseReducer = &W.sldNoiseReducer;
        P.frNoiseReducer = &W.frNoiseReducer;
        P.frLMSAdjust = &W.frLMSAdjust;
        PresetsPanel::Install(std::move(P));
        PublicVars::MakeFiltersHook = [] { FilterRebuild::MakeFilters(); };
        IQInput = true;
        W.optAGC.Item(0).SetValue(true);  // AGC off: the levels compare directly
        // The volume readout a record carries, at its unity setting.
        CtlArray[lblOutVolIndex].Value = 0.0f;
        PublicVars::OutputAttenuation = 0.0f;
    }
    void TearDown() override {
        PresetsPanel::Remove();
        PresetsPanel::RememberedAGCMode = 0;
        ReceiverControlsTest::TearDown();
    }
    // The level in dB of the 1 kHz audio tone a carrier 1 kHz above the tuned frequency gives.
    double ToneDb() {
        FilterRebuild::MakeFilters();  // what the statistics timer does between blocks
        const std::vector<float> Audio = RunIQ(IQTone(Tuned + 1000.0, 300.0), 10, 4);
        return LevelDb(Audio, 1000.0);
    }
};

TEST_F(PresetsChain, CapturedStatePlaysTheToneAgainAndLSBTakesItOut) {
    W.optFilter.Item(3).SetValue(true);
    W.optMode.Item(1).SetValue(true);  // "&USB"
    const double Heard = ToneDb();
    RadioSettings R;
    PresetsPanel::CaptureRadioSettings(R);
    ASSERT_EQ(R.DemodMode, 1);
    ASSERT_EQ(R.RITCurrent, 12000);

    // Elsewhere on the baseband in AM the tone is gone.
    RITOffset = 3000;
    W.optMode.Item(0).SetValue(true);
    W.optFilter.Item(0).SetValue(true);
    ASSERT_LE(ToneDb(), Heard - 30.0);

    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_EQ(RITOffset, 12000);
    EXPECT_EQ(CurDemodMode, 1);
    EXPECT_NEAR(ToneDb(), Heard, 1.0);

    // The same record on the other sideband.
    R.DemodMode = 2;
    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_EQ(CurDemodMode, 2);
    EXPECT_LE(ToneDb(), Heard - 30.0);
}

}  // namespace
