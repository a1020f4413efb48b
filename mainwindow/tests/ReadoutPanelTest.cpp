/*
 * Checks what the readout panel leaves behind once it has filled the global CtlArray: limits,
 * steps, formats, captions, trace lines and the globals its handlers derive. The fixture builds a
 * form, the analyser and the panel in that order, so a test starts from a freshly filled table,
 * then drives it through wheel handlers, sliders, dials or hooks and reads the result at the other
 * end. Because much of that state is global, teardown has to detach and clear it before the
 * objects behind it go. The last three tests call the ReceiveTables helpers directly, without form
 * or fixture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "dsp/Orvik.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/BFOReadout.h"
#include "mainwindow/ReadoutPanel.h"
#include "mainwindow/ReceiveTables.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Form.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "tests/support/TestSupport.h"

namespace {

class ReadoutPanelTest : public testing::Test {
protected:
    // A failed ASSERT in here makes gtest skip the test body but still run TearDown, so TearDown
    // has to cope with P and Analyser being null.
    void SetUp() override {
        // The error code overload turns a failed copy into an assertion with a message; the other
        // overload would throw.
        std::error_code Ec;
        std::filesystem::copy_file(testsupport::BuildProgramDir() / "libOrvik.so", Home / "libOrvik.so", Ec);
        ASSERT_FALSE(Ec) << Ec.message();
        // The loaded library is process-wide, so one left by an earlier test is dropped before
        // this test starts with its own home folder.
        Orvik::UnloadDspLibrary();
        plat::ReloadSettings();
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        ResetCtlArray();
        HiSideLoFlag = true;
        IQInput = false;
        VFOControl = true;  // a tunable LO: the BFO readout is the user's RIT
        AGCMode = 0;
        ASSERT_TRUE(F.Load());
        // The analyser has to exist before Fill, because the entries take their normal and focus
        // colours from it.
        Analyser = std::make_unique<clsSpectrumAnalyser>();
        // The global is a plain pointer that owns nothing; the fixture's unique_ptr keeps the
        // object alive.
        SpectrumAnalyser = Analyser.get();
        P = std::make_unique<ReadoutPanel::Panel>(F);
        P->InstallControls();
        P->Fill();
    }
    void TearDown() override {
        VFOControl = false;
        // The panel was built on F and has hooks and table entries pointing into it, so it goes
        // first, while the form and the analyser still exist.
        P.reset();
        // Cleared before the analyser is destroyed, so that the global never points at a dead
        // object.
        SpectrumAnalyser = nullptr;
        Analyser.reset();
        ResetCtlArray();
        F.Unload();
        // No event loop runs between tests, so objects handed to deleteLater would linger; this
        // call carries out their deletion now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Done here and not left to a destructor: the members, and with them the folder holding
        // the library copy, outlive TearDown.
        Orvik::UnloadDspLibrary();
    }

    // Declaration order matters: the environment guards below read these paths when they are
    // built, and are destroyed before the folders are.
    testsupport::TempDir Home{"orvik-panel"};
    testsupport::TempDir Config{"orvik-panel-cfg"};
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Home.Path().string()};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    ui::Form F{"frmMain"};
    std::unique_ptr<clsSpectrumAnalyser> Analyser;
    std::unique_ptr<ReadoutPanel::Panel> P;
};

// One expected CtlArray entry. Max comes before Min, and Fine, Step and Coarse are the three step
// sizes; a negative step, as in entry 24, makes a decrement raise the value.
struct Row {
    int Index;
    float Max, Min, Default, Value, Fine, Step, Coarse;
    const char* Format;
    bool ShowCaption;
    // Name of the control the entry must be tied to; entries 1, 16 and 25 share Label1.
    const char* Label;
};

// The readout table as the load leaves it (before presets, band plans and stored settings
// give entries 7, 8, 10, 17, 18, 20 and 30 their values).
const Row Rows[] = {
    {1, 0, 0, 0, 0, 0.1f, 1, 10, "", false, "Label1"},
    {2, 999, 0, 1, 1, 0.01f, 0.1f, 1, "#0.0", true, "lblScopeChn1Gain"},
    {3, 100, -100, 0, 0, 0.1f, 1, 10, "#0", true, "lblScopeChn1Shift"},
    {4, 999, 0, 1, 1, 0.01f, 0.1f, 1, "#0.0", true, "lblScopeChn2Gain"},
    {5, 100, -100, 0, 0, 0.1f, 1, 10, "#0", true, "lblScopeChn2Shift"},
    {6, 1024, 10, 1024, 1024, 1, 10, 50, "#,###", false, "lblScopeXWidth"},
    {7, 12000, 0, 0, 0, 1, 10, 50, "#0", true, "lblFilterHi"},
    {8, 1999, 0, 0, 0, 1, 10, 50, "#0", true, "lblFilterLo"},
    {9, 10000, 0, 0, 0, 1, 10, 50, "#0.00", false, "lblNB"},
    {10, 8000, -10000, 0, 0, 10, 50, 200, "0.0", false, "lblOutVol"},
    {11, 36000, -12000, 1000, 1000, 1, 10, 50, "#0", false, "lblNotchC"},
    {12, 5000, 0, 100, 100, 1, 10, 50, "#0", false, "lblNotchW"},
    {13, 100, 5, 5, 5, 1, 1, 10, "#0.0", false, "lblAGCAttack"},
    {14, 200, 10, 5, 5, 1, 10, 50, "#0.0", false, "lblAGCDecay"},  // below Min until an AGC option
    {15, 1024, 0, 512, 512, 1, 10, 50, "#,###", false, "lblScopeXCentre"},
    {16, 0, 0, 0, 0, 0, 0, 0, "", false, "Label1"},
    {17, 6000, 0, 6000, 6000, 1, 10, 50, "#0", true, "lblIFHi"},
    {18, 6000, 0, 0, 0, 1, 10, 50, "#0", true, "lblIFLo"},
    {19, 24, 1, 8, 8, 1, 1, 4, "#0", true, "lblSpectrumSmooth"},
    // Entry 25's handler runs last but one and moves the BFO to its strip position.
    {20, 12000, -12000, 0, 12000, 1, 10, 100, "#0", true, "lblBFO"},
    {21, 100, 1, 100, 100, 1, 2, 10, "#0", true, "lblY1Bright"},
    {22, 100, 1, 100, 100, 1, 2, 10, "#0", true, "lblY2Bright"},
    {23, 12000, -12000, 0, 12000, 1, 20, 100, "#0", true, "lblIFShift"},
    {24, 23.4375f, 1, 1, 1, -1, -1, -2, "#0", false, "lblFrameRate"},
    {25, 48000, 0, 24000, 24000, 1, 10, 100, "#0", false, "Label1"},
    {26, 100000, 1, 2000, 2000, 1, 10, 100, "0.00000", false, "lblLMSMu"},
    {27, 100000, 1, 99990, 99990, 1, 10, 100, "0.00000", false, "lblLMSLeakageFactor"},
    {28, 512, 17, 49, 49, 1, 2, 5, "#0", true, "lblLMSFilterTaps"},
    {29, 511, 0, 128, 128, 1, 2, 5, "#0", true, "lblLMSDelayLineLen"},
    {30, 255, 0, 127, 127, 1, 1, 5, "#0", true, "lblTinySCRCapPF"},
};

// Rows covers entries 1 to 30, and entry 0 is checked on its own after the loop.
TEST_F(ReadoutPanelTest, FillsEveryEntry) {
    for (const Row& R : Rows) {
        SCOPED_TRACE("entry " + std::to_string(R.Index));
        const CtlArrayEntry& E = CtlArray[static_cast<size_t>(R.Index)];
        EXPECT_FLOAT_EQ(E.Max, R.Max);
        EXPECT_FLOAT_EQ(E.Min, R.Min);
        EXPECT_FLOAT_EQ(E.Default, R.Default);
        EXPECT_FLOAT_EQ(E.Value, R.Value);
        EXPECT_FLOAT_EQ(E.FineStep, R.Fine);
        EXPECT_FLOAT_EQ(E.Step, R.Step);
        EXPECT_FLOAT_EQ(E.CoarseStep, R.Coarse);
        EXPECT_EQ(E.Format, R.Format);
        EXPECT_EQ(E.ShowCaption, R.ShowCaption);
        // An ASSERT because the next line dereferences the pointer; a null ends the whole test,
        // not just this row.
        ASSERT_NE(E.Control, nullptr);
        EXPECT_EQ(E.Control->Name(), R.Label);
        EXPECT_TRUE(static_cast<bool>(E.Handler));
        // The two notch readouts and the two IF filter edges start disabled; the other rows must
        // be enabled.
        const bool Off = R.Index == 11 || R.Index == 12 || R.Index == 17 || R.Index == 18;
        EXPECT_EQ(E.Disabled, Off);
    }
    EXPECT_FALSE(static_cast<bool>(CtlArray[0].Handler));
    EXPECT_EQ(CtlArray[2].NormalColour, Analyser->ControlColourNormal);
    EXPECT_EQ(CtlArray[2].FocusColour, Analyser->ControlColourFocused);
}

TEST_F(ReadoutPanelTest, LoadAppliesTheStartingValues) {
    // The captions prove that the handlers ran during the fill: a value of 1 under the format
    // "#0.0" reads "1.0".
    EXPECT_EQ(P->lblScopeChn1Gain.Caption(), "1.0");
    EXPECT_EQ(P->lblIFHi.Caption(), "6000");
    EXPECT_EQ(P->lblBFO.Caption(), "12000") << "24000 on the strip less a quarter of the sample rate";
    EXPECT_EQ(P->lblLMSFilterTaps.Caption(), "49");
    EXPECT_EQ(P->lblTinySCRCapPF.Caption(), "127");
    EXPECT_EQ(P->lblTinySCRCapPF.ToolTipText(), "Manual Capacitance Adjust");
    EXPECT_EQ(P->lblOutVol.Caption(), "0.0");
    // Readouts 13 and 14 hold tenths, so their starting value of 5 means 0.5 in each.
    EXPECT_EQ(AGCHistoryLength, 12) << "readout 13 starts at 0.5 s";
    EXPECT_EQ(AGCAttackTime, 0) << "readout 14 starts at 0.5 ms, which rounds to the even 0";
    EXPECT_EQ(IFCentre, CurrentIFOffset + 12000);
    EXPECT_EQ(RITOffset, 24000);
    // The same upper limit as entry 11 has in the table above.
    EXPECT_EQ(NotchCentreRanges[1].Max, 36000);
    EXPECT_EQ(P->Label1.Caption(), "24000") << "the strip readout's caption goes to the shared label";
}

// The trace of the load names each entry as it is filled, in the load's order: entry 6 after
// 15 (it copies 15's Max), 24 before 23 and 20, the LMS and preselector entries untraced.
TEST_F(ReadoutPanelTest, TracesEachEntryInTheLoadOrder) {
    // SetUp has already filled the table once; the log is emptied and the table reset so that the
    // second fill alone is recorded.
    frmLog::Reset();
    TraceOn = true;
    ResetCtlArray();
    P->Fill();
    TraceOn = false;
    std::vector<std::string> Lines;
    const std::string Prefix = "frmMain.frm:frmMain:Form_Load";
    ui::ListBox* List = frmLog::Instance().lstLog();
    ASSERT_NE(List, nullptr);
    // Finding the prefix at position 0 is a starts-with test. Lines from elsewhere are dropped,
    // and the rest are copied without the prefix, so Lines stays valid after the log is reset.
    for (int I = 0; I < List->ListCount(); ++I)
        if (List->List(I).rfind(Prefix, 0) == 0) Lines.push_back(List->List(I).substr(Prefix.size()));
    frmLog::Reset();
    const std::vector<std::string> Want = {
        ":Initialising 7Segment Display Tuning",
        ":Initialising dialtuner",
        ":Initialising CtlArray(2)",
        ":Initialising CtlArray(3)",
        ":Initialising CtlArray(4)",
        ":Initialising CtlArray(5)",
        ":Initialising CtlArray(7)",
        ":Initialising CtlArray(8)",
        ":Initialising CtlArray(9)",
        ":Initialising sldNB",
        ":Initialising dialNB",
        ":Initialising ctlArray(10)",
        ":Initialising dialOutVol",
        ":Initialising sldOutVolume",
        ":Initialising ctlArray(11)",
        ":Initialising ctlArray(12)",
        ":Initialising ctlArray(13)",
        ":Initialising ctlArray(14)",
        ":Initialising ctlArray(15)",
        ":Initialising CtlArray(6)",
        ":Initialising ctlArray(PicScopeIndex)",
        ":Initialising ctlArray(17)",
        ":Initialising ctlArray(18)",
        ":Initialising Spectrum Analyser Averaging - ctlArray(lblSpectrumSmoothIndex)",
        ":Initialising Spectrum Analyser FrameRate - ctlArray(lblFrameRateIndex)",
        ":Initialising lblIFShift - ctlArray(lblIFShiftIndex)",
        ":Initialising lblBFO - ctlArray(lblBFOIndex)",
        ":Initialising lblY1Bright - ctlArray(lblY1BrightIndex)",
        ":Initialising lblY2Bright - ctlArray(lblY2BrightIndex)",
        ":Initialising picSldScopeTune - ctlArray(picSldScopeTuneIndex)",
    };
    // Comparing whole vectors catches a missing, extra or swapped line, and also a change of case
    // between CtlArray and ctlArray.
    EXPECT_EQ(Lines, Want);
    EXPECT_FLOAT_EQ(CtlArray[6].Max, CtlArray[15].Max);
}

TEST_F(ReadoutPanelTest, CompanionDialsAndSliders) {
    EXPECT_EQ(P->dialtuner.Max(), 100);
    EXPECT_EQ(P->dialtuner.Min(), 0);
    EXPECT_EQ(P->sldNB.Max(), 10000);
    // Equal to the Step of entry 9, as the output slider's 50 below is to the Step of entry 10.
    EXPECT_EQ(P->sldNB.LargeChange(), 10);
    EXPECT_EQ(P->sldNB.TickFrequency(), 1000);
    EXPECT_EQ(P->sldNB.Tag, "#0.00");
    EXPECT_EQ(P->dialNB.Max(), 10000);
    EXPECT_EQ(P->dialOutVol.Min(), -10000);
    // A tenth of entry 10's span: 8000 - (-10000) = 18000, and 18000 / 10 = 1800. The 1000 of
    // sldNB is likewise a tenth of 10000.
    EXPECT_EQ(P->sldOutVolume.TickFrequency(), 1800);
    EXPECT_EQ(P->sldOutVolume.LargeChange(), 50);

    // The readouts move their mirrors.
    CtlArray[lblNBIndex].Value = 2500;
    // Writing Value moves nothing by itself; the wheel handler passes it on to the slider and the
    // dial.
    MouseOverS::lblNB_Wheel();
    EXPECT_EQ(P->sldNB.Value(), 2500);
    EXPECT_EQ(P->dialNB.Value(), 2500);
    CtlArray[lblOutVolIndex].Value = -2000;
    MouseOverS::lblOutVol_Wheel();
    EXPECT_EQ(P->dialOutVol.Value(), -2000);
    EXPECT_EQ(P->sldOutVolume.Value(), -2000);
    EXPECT_FLOAT_EQ(PublicVars::OutputAttenuation, -2000);

    // The output slider moves the readout, its dial and the level.
    P->sldOutVolume.SetValue(1000);
    EXPECT_FLOAT_EQ(CtlArray[lblOutVolIndex].Value, 1000);
    EXPECT_EQ(P->dialOutVol.Value(), 1000);
    // Below zero the level equals the readout, as with -2000 above; at +1000 it is the gain factor
    // 2, and 20 log10(2) = 6.02 gives the caption "+6.0".
    EXPECT_FLOAT_EQ(PublicVars::OutputAttenuation, 2);
    EXPECT_EQ(P->lblOutVol.Caption(), "+6.0");

    // The dials move their sliders, except the level dial while the level readout moves both.
    P->dialOutVol.SetValue(-500);
    EXPECT_FLOAT_EQ(CtlArray[lblOutVolIndex].Value, -500);
    EXPECT_EQ(P->sldOutVolume.Value(), -500);
    P->dialNB.SetValue(3000);
    EXPECT_EQ(P->sldNB.Value(), 3000);
    CtlArray[lblNBIndex].Busy = true;
    // While the entry is marked Busy the dial's change is not passed on, so the slider keeps the
    // 3000 set just before.
    P->dialNB.SetValue(4000);
    EXPECT_EQ(P->sldNB.Value(), 3000);
    CtlArray[lblNBIndex].Busy = false;

    // The frequency-display wheel turns the tuning dial round.
    CtlArray[lbl7SegIndex].LastMessage.WParam = -(120 << 16);
    // The high word of WParam carries the wheel delta, 120 to a notch, so this is one notch
    // backwards. The dial runs from 0 to 100 and comes round to its maximum.
    MouseOverS::lbl7Seg_Wheel();
    EXPECT_EQ(P->dialtuner.Value(), 100);
}

TEST_F(ReadoutPanelTest, OscillatorsMoveTheBFOThroughItsHooks) {
    // The hooks are callables that the panel installs; asserting them first avoids calling an
    // empty one.
    ASSERT_TRUE(static_cast<bool>(BFOReadout::SetValue));
    ASSERT_TRUE(static_cast<bool>(BFOReadout::lblBFO_Wheel));
    // Takes two calls: the first hands over the value, the second runs the handler that applies it
    // to BFOOffset and the caption.
    BFOReadout::SetValue(-700);
    BFOReadout::lblBFO_Wheel();
    EXPECT_EQ(BFOOffset, -700);
    EXPECT_EQ(P->lblBFO.Caption(), "-700");
    // A fixed LO's software oscillator puts its in-band offset there: the chain takes it, the
    // "RIT" and "IF Shift" readouts show none, since the user set none.
    VFOControl = false;
    BFOReadout::SetValue(11990);
    BFOReadout::lblBFO_Wheel();
    EXPECT_EQ(BFOOffset, 11990);
    EXPECT_EQ(P->lblBFO.Caption(), "0");
    EXPECT_EQ(P->lblIFShift.Caption(), "0");
    EXPECT_EQ(IFCentre, CurrentIFOffset + 11990) << "plain audio input: the IF centre moves up with the offset";
    // Destroyed early to see what it leaves behind. Hooks or a Control pointer still set would
    // lead into a dead panel; the reset in TearDown then has nothing to do.
    P.reset();
    EXPECT_FALSE(static_cast<bool>(BFOReadout::SetValue)) << "removed with the panel";
    EXPECT_EQ(CtlArray[lblBFOIndex].Control, nullptr);
}

TEST_F(ReadoutPanelTest, FrameRateDividerStepsFromOneToTwentyThree) {
    // Each call subtracts a step of -1, so the value climbs 1, 2, 3 up to 23, and the next is held
    // at the Max of 23.4375. Forty calls go well past that point.
    for (int I = 0; I < 40; ++I) MouseOverS::DecrementReadout(lblFrameRateIndex);  // negative step: up
    EXPECT_FLOAT_EQ(CtlArray[lblFrameRateIndex].Value, 23.4375f);
    // The analyser takes a whole number, so the limit of 23.4375 arrives as 23.
    EXPECT_EQ(Analyser->FrameRate(), 23);
}

// Presets 1 to 3 get a quarter, a half and the whole of each maximum: 25, 50 and 100 from 100, and
// 50, 100 and 200 from 200. The arguments equal the Max of entries 13 and 14.
TEST(ReceiveTables, AGCPresetsFromTheReadoutMaxima) {
    ReceiveTables::InitAGCPresets(100, 200);
    EXPECT_EQ(AGCPresets[0].Attack, 0);
    EXPECT_EQ(AGCPresets[4].Decay, 0);
    // The leading zeros are only padding, so that R indexes these arrays and AGCPresets alike.
    const int Attack[] = {0, 25, 50, 100}, Decay[] = {0, 50, 100, 200};
    for (int R = 1; R <= 3; ++R) {
        const AGCSetting& S = AGCPresets[static_cast<size_t>(R)];
        EXPECT_EQ(S.DefaultAttack, Attack[R]);
        EXPECT_EQ(S.Attack, Attack[R]);
        EXPECT_EQ(S.InitialAttack, Attack[R]);
        EXPECT_EQ(S.DefaultDecay, Decay[R]);
        EXPECT_EQ(S.Decay, Decay[R]);
        EXPECT_EQ(S.InitialDecay, Decay[R]);
    }
}

TEST(ReceiveTables, NotchDefaults) {
    // There is no fixture here, so the constants are set up before the ranges are made.
    PublicConstants::InitConstants();
    ReceiveTables::InitNotchCentreRanges();
    EXPECT_FLOAT_EQ(NotchCentreRanges[0].Max, 6000);
    EXPECT_FLOAT_EQ(NotchCentreRanges[0].Min, 0);
    EXPECT_FLOAT_EQ(NotchCentreRanges[0].Centre, 1000);
    EXPECT_FLOAT_EQ(NotchCentreRanges[1].Max, 36000);
    EXPECT_FLOAT_EQ(NotchCentreRanges[1].Min, -12000);
    ReceiveTables::InitNotchValues();
    EXPECT_EQ(NotchWidth, 200);
    EXPECT_EQ(LastNotchWidth, 200);
    EXPECT_EQ(NotchCentre, 1000);
    EXPECT_EQ(LastNotchCentre, 1000);
}

// Steps count tenths of a hertz: 25 is 2.5 Hz and 100000 is 10 KHz. Numbers are padded to three
// characters so the units line up, and a step outside the known set, such as -5 or 200000, comes
// back as the bare number.
TEST(ReceiveTables, TuningStepTexts) {
    const std::pair<double, const char*> Cases[] = {
        {100000, " 10 KHz"}, {25000, "2.5 KHz"}, {10000, "  1 KHz"}, {5000, "500 Hz"},
        {500, " 50 Hz"},     {25, "2.5 Hz"},     {10, "  1 Hz"},     {5, "  5 dHz"},
        {1, "  1 dHz"},      {-5, "-5"},         {200000, "200000"},
    };
    for (const auto& [Step, Text] : Cases) EXPECT_EQ(ReceiveTables::TuningStepText(Step), Text) << Step;
    // Builds the step table first, since the list and the index lookup below depend on it.
    BuildTuningStepArray();
    const auto Items = ReceiveTables::TuningStepItems();
    // An ASSERT because front and back are undefined on an empty list.
    ASSERT_EQ(Items.size(), 18u);
    EXPECT_EQ(Items.front(), " 10 KHz");
    EXPECT_EQ(Items.back(), "  1 dHz");
    // 2500 is 250 Hz, at zero-based position 7; a step that is not in the table gives -1.
    EXPECT_EQ(ReceiveTables::TuningStepIndex(2500), 7);
    EXPECT_EQ(ReceiveTables::TuningStepIndex(3), -1);
}

}  // namespace
