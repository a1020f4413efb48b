// The presets panel on the loaded main window: a stored state applied through the window's
// controls and captured back, and the band-plan, sub-band and preset selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QKeyEvent>
#include <QWidget>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "controls/PresetsPanel.h"
#include "controls/clsINIFile.h"
#include "controls/frmEditUserPreset.h"
#include "controls/frmPresetDesc.h"
#include "frame/frmSplash1.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextControls.h"
#include "spectrum/ReadoutTable.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/WindowPicture.h"

namespace {

class PresetsPanelTest : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        PresetsPanel::RememberedAGCMode = 0;
        PresetsPanel::LastChosenPreset = -1;
        Open(0);  // a tunable receiver
    }
    void TearDown() override {
        PresetsPanel::RememberedAGCMode = 0;
        PresetsPanel::LastChosenPreset = -1;
        PresetsPanel::PresetDescVisible = false;
        StartedProgramFixture::TearDown();
        // What an apply leaves in the shared receiver variables.
        BFOOffset = 0;
        IFCentre = 12000;
        NRLevelIndex = 0;
        AGCMode = 0;
        AGCPresets = {};
        CurDemodMode = CurFilterMode = CurFilterLo = CurFilterHi = CurFilterWidth = CurIFFilterMode = 0;
        IFFilterOn = NotchActive = NotchMirror = DynFilterActive = false;
        NotchMode = NotchType = 0;
    }
    void TuneTo(int32_t Hz) { ReceiverObjects::VFO->LetTunedFrequency(Hz * 10); }
    int32_t Tuned() const { return ReceiverObjects::VFO->TunedFrequency(); }
    // A record as the live receiver gives it.
    RadioSettings Live() {
        RadioSettings R;
        PresetsPanel::CaptureRadioSettings(R);
        return R;
    }
};

TEST_F(PresetsPanelTest, ApplyTunesAndSetsTheControls) {
    RadioSettings R = Live();
    R.FreqCurrent = 7055000;
    R.FilterMode = 0;
    R.FilterHi = R.FilterLo = -1;
    R.NotchFilterWidth = 250;
    R.AGCMode = 2;
    R.AGCAttack = 150;  // above readout 13's maximum
    R.AGCDecay = 40;
    R.NoiseBlankerActive = !ProcessingObjects::NoiseBlanker->Active;
    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_EQ(Tuned(), 70550000);
    EXPECT_EQ(Main.DisplayedFrequency(), 70550000);
    EXPECT_FLOAT_EQ(CtlArray[lblFilterHiIndex].Value, 5000);
    EXPECT_FLOAT_EQ(CtlArray[lblFilterLoIndex].Value, 50);
    EXPECT_FLOAT_EQ(CtlArray[lblNotchWIndex].Value, 250);
    EXPECT_FLOAT_EQ(CtlArray[lblAGCAttackIndex].Value, 100);
    EXPECT_FLOAT_EQ(R.AGCAttack, 100);
    EXPECT_EQ(AGCMode, 2);
    EXPECT_TRUE(K().optAGC.Item(2).Value());
    EXPECT_EQ(AGCPresets[2].Attack, 100);  // the stored times replace the mode's
    EXPECT_NE(ProcessingObjects::NoiseBlanker->Active, R.NoiseBlankerActive) << "the blanker is not applied";
    EXPECT_FALSE(ApplyingRadioSettings);

    // -1 keeps the notch width; an unused record keeps the tuning.
    R.NotchFilterWidth = -1;
    R.FreqCurrent = -1;
    TuneTo(7100000);
    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_FLOAT_EQ(CtlArray[lblNotchWIndex].Value, 250);
    EXPECT_EQ(Tuned(), 71000000);
}

TEST_F(PresetsPanelTest, AGCModeOfTheRecordOrTheOneInForce) {
    RadioSettings R = Live();
    R.FreqCurrent = 7055000;
    R.AGCMode = -1;  // first apply of the run: "Fast"
    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_EQ(AGCMode, 1);
    EXPECT_TRUE(K().optAGC.Item(1).Value());

    const struct {
        int32_t InForce;
        int32_t Expected;
    } Cases[] = {{2, 2}, {0, 1}};
    for (const auto& C : Cases) {
        PresetsPanel::RememberedAGCMode = 0;
        AGCMode = C.InForce;
        R.AGCMode = 3;
        PresetsPanel::ApplyRadioSettings(R);
        EXPECT_EQ(AGCMode, 3);
        R.AGCMode = -1;
        PresetsPanel::ApplyRadioSettings(R);
        EXPECT_EQ(AGCMode, C.Expected) << "in force before: " << C.InForce;
    }
    R.AGCMode = 5;
    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_EQ(AGCMode, 3);
}

TEST_F(PresetsPanelTest, NestedApplyAndValuesOutsideTheGroupsChangeNothing) {
    RadioSettings R = Live();
    const int32_t Mode = CurDemodMode;
    R.DemodMode = 12;
    R.FreqCurrent = 300000000;  // above what the tuning core holds
    TuneTo(7100000);
    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_EQ(CurDemodMode, Mode);
    EXPECT_EQ(Tuned(), 71000000);
    EXPECT_FALSE(ApplyingRadioSettings);

    // An apply from inside an apply (a handler's pump) returns at once.
    RadioSettings Inner = Live();
    Inner.FreqCurrent = 3600000;
    bool Ran = false;
    CtlArray[lblTinySCRCapPFIndex].Handler = [&] {
        if (Ran) return;
        Ran = true;
        EXPECT_TRUE(ApplyingRadioSettings);
        PresetsPanel::ApplyRadioSettings(Inner);
    };
    R.FreqCurrent = 7055000;
    PresetsPanel::ApplyRadioSettings(R);
    CtlArray[lblTinySCRCapPFIndex].Handler = nullptr;
    EXPECT_TRUE(Ran);
    EXPECT_EQ(Tuned(), 70550000);
}

TEST_F(PresetsPanelTest, CaptureRoundsAndAppliedRecordCapturesTheSame) {
    const std::pair<int32_t, int32_t> Cases[] = {{70550005, 7055000}, {70550015, 7055002}};
    for (const auto& [Tenths, Hz] : Cases) {
        ReceiverObjects::VFO->LetTunedFrequency(Tenths);
        ASSERT_EQ(Tuned(), Tenths);
        EXPECT_EQ(Live().FreqCurrent, Hz);
    }
    RadioSettings Blanker = Live();
    EXPECT_EQ(Blanker.NoiseBlankerAlgorithm, ProcessingObjects::NoiseBlanker->BlankerAlgorithm);
    EXPECT_TRUE(Blanker.Changed);

    for (int Strength = 0; Strength <= 2; ++Strength) {
        TuneTo(7055000);
        RadioSettings R = Live();
        R.LMSNRStrength = Strength;
        R.Loaded = true;
        PresetsPanel::ApplyRadioSettings(R);
        RadioSettings Again = R;
        PresetsPanel::CaptureRadioSettings(Again);
        Again.Loaded = R.Loaded;
        EXPECT_EQ(Again.FreqCurrent, R.FreqCurrent) << Strength;
        EXPECT_EQ(Again.DemodMode, R.DemodMode) << Strength;
        EXPECT_EQ(Again.LMSNRMu, R.LMSNRMu) << Strength;
        EXPECT_EQ(Again.LMSNotchMu, R.LMSNotchMu) << Strength;
        EXPECT_EQ(Again.AGCAttack, R.AGCAttack) << Strength;
        EXPECT_EQ(Again.NotchFilterWidth, R.NotchFilterWidth) << Strength;
    }
}

// The noise reducer keeps its own values, whatever the adjust panel is set to, and runs the
// stored strength with the record's values.
TEST_F(PresetsPanelTest, NoiseReducerAndNotchEachTakeTheirOwnValues) {
    K().frLMSAdjust.Tag = "1";  // the panel last set to the noise reducer
    clsLMSFilter_S& NR = *ProcessingObjects::LMSNoiseReducer;
    clsLMSFilter_S& Notch = *ProcessingObjects::LMSNotchFilter;
    NR.Strength(0);
    const double LowMu = NR.Mu;
    NR.Strength(1);
    RadioSettings R = Live();
    R.LMSNRStrength = 1;
    R.LMSNRMu = 0.003;
    R.LMSNRFilterTaps = 40;
    R.LMSNRDelayLineLen = 20;
    R.LMSNRLeakageFactor = 0.9;
    R.LMSNotchMu = 0.0004;
    R.LMSNotchFilterTaps = 90;
    R.LMSNotchDelayLineLen = 30;
    PresetsPanel::ApplyRadioSettings(R);
    EXPECT_EQ(NR.Strength(), 1);
    EXPECT_DOUBLE_EQ(NR.Mu, 0.003);
    EXPECT_EQ(NR.FilterTaps(), 40);
    EXPECT_EQ(NR.DelayLineLen(), 20);
    EXPECT_DOUBLE_EQ(NR.LeakageFactor, 0.9);
    EXPECT_DOUBLE_EQ(Notch.Mu, 0.0004);
    EXPECT_EQ(Notch.FilterTaps(), 90);
    EXPECT_EQ(NRLevelIndex, 1);
    EXPECT_TRUE(K().optNR.Item(1).Value());
    NR.Strength(0);
    EXPECT_DOUBLE_EQ(NR.Mu, LowMu) << "the L set keeps its values";
    K().frLMSAdjust.Tag = "0";
}

// ---- Selection --------------------------------------------------------------------------------

class PanelSelection : public PresetsPanelTest {
protected:
    void SetUp() override {
        testsupport::WriteFile(Home / "Test.bpl",
                               "[MainBand]\r\nActive=True\r\nActiveSubBand=1\r\nNumSubBands=2\r\n"
                               "[SubBand.0]\r\nCaption=Low\r\nFreqMin=1000000\r\nFreqMax=2000000\r\nFreqCurrent=1500000\r\n"
                               "TuneStep=1200\r\n"
                               "[SubBand.1]\r\nCaption=40m\r\nFreqMin=7000000\r\nFreqMax=7200000\r\nFreqCurrent=7100000\r\n"
                               "DemodMode=2\r\nTuneStep=1000\r\n"
                               "[Preset.1.3]\r\nCaption=7055\r\nDescription=Net\r\nFreqCurrent=7055000\r\nDemodMode=1\r\n");
        StartedProgramFixture::SetUp();
        PresetsPanel::RememberedAGCMode = 0;
        PresetsPanel::LastChosenPreset = -1;
        modBandPlan::RegisterBandPlan((Home / "Test.bpl").string(), "Test.bpl");
        Open(ModelNo());
    }
    virtual int ModelNo() const { return 0; }
    BandPlan& Plan() { return modBandPlan::BandPlans[0]; }
    // The main window active with nothing pending (the offscreen platform activates every
    // window it shows, the load's hidden pop-up too).
    bool ActivateMain() {
        QCoreApplication::processEvents();
        Main.SetFocus();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == Main.Widget(); }, 2000);
    }
    SubBand& Sub(int N) { return Plan().SubBands[static_cast<size_t>(N)]; }
};

TEST_F(PanelSelection, LoadSelectsThePlanAndAppliesItsActiveSubBand) {
    ASSERT_TRUE(Plan().Loaded);
    EXPECT_EQ(Plan().ActiveSubBand, 1);
    EXPECT_EQ(Tuned(), 71000000);
    EXPECT_TRUE(K().optMode.Item(2).Value());
    EXPECT_EQ(K().optSubBand.Item(1).Caption(), "40m");
    EXPECT_TRUE(K().optSubBand.Item(0).Visible());
    EXPECT_FALSE(K().optSubBand.Item(2).Visible());
    EXPECT_EQ(K().optPreset.Item(3).Caption(), "7055");
    EXPECT_EQ(K().optPreset.Item(0).Caption(), "P1");
    EXPECT_EQ(K().optPreset.Item(0).ToolTipText(), "Unused - Shift + Right Click to set");
    EXPECT_EQ(K().lstSubBandSelect.ListCount(), 3);
    EXPECT_EQ(K().frPresets.Caption(), "Test");
}

TEST_F(PanelSelection, PresetReleases) {
    // A first release on an unused preset changes nothing on the receiver.
    TuneTo(7123000);
    PresetsPanel::optPreset_MouseUp(0, 1, 0);
    EXPECT_EQ(Tuned(), 71230000);
    EXPECT_EQ(Sub(1).ActivePreset, 0);

    // A used one becomes the only active preset and is applied.
    Sub(1).Presets[7].Active = true;
    PresetsPanel::optPreset_MouseUp(3, 1, 0);
    EXPECT_TRUE(Sub(1).Presets[3].Active);
    EXPECT_FALSE(Sub(1).Presets[7].Active);
    EXPECT_EQ(Tuned(), 70550000);
    EXPECT_TRUE(K().optPreset.Item(3).Value());
    EXPECT_EQ(K().lblPresetDesc.Caption(), "Net");

    // On an unused one the last used is applied again.
    TuneTo(7123000);
    PresetsPanel::optPreset_MouseUp(5, 1, 0);
    EXPECT_EQ(Sub(1).ActivePreset, 3);
    EXPECT_EQ(Tuned(), 70550000);

    // A right click makes the preset the active one even when its menu is dismissed.
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) { return 0; });
    PresetsPanel::optPreset_MouseUp(5, 2, 0);
    ui::SetMsgBoxResponder(nullptr);
    EXPECT_EQ(Sub(1).ActivePreset, 5);
}

TEST_F(PanelSelection, ShiftRightClickStoresTheLiveState) {
    TuneTo(7055000);
    PresetsPanel::optPreset_MouseUp(9, 2, 1);
    const Preset& P = Sub(1).Presets[9];
    EXPECT_EQ(P.Settings.FreqCurrent, 7055000);
    EXPECT_TRUE(P.Settings.Changed);
    EXPECT_EQ(P.Caption, "7055");
    EXPECT_EQ(P.Description, "7,055,000 Hz");
    ASSERT_EQ(P.When.size(), 19u);
    EXPECT_EQ(K().optPreset.Item(9).Caption(), "7055");
    EXPECT_EQ(K().optPreset.Item(9).ToolTipText(), "7,055,000 Hz");

    // The stored caption is the one the button shows, and shows again at the next start.
    for (const int32_t Hz : {7055600, 7055999, 7055500}) {
        TuneTo(Hz);
        PresetsPanel::optPreset_MouseUp(10, 2, 1);
        const Preset& Q = Sub(1).Presets[10];
        EXPECT_EQ(Q.Caption, "7055") << Hz;
        EXPECT_EQ(K().optPreset.Item(10).Caption(), Q.Caption) << Hz;
        EXPECT_EQ(PresetsPanel::PresetButtonCaption(Q), Q.Caption) << Hz;
    }
}

// The load shows the tuning core's step in the list without storing it into the active
// sub-band, and leaves its records and its active preset as the file has them.
TEST_F(PanelSelection, TheLoadStoresNothingIntoThePlan) {
    EXPECT_EQ(Sub(1).Settings.TuneStep, 1000);
    EXPECT_EQ(Sub(0).Settings.TuneStep, 1200);
    EXPECT_EQ(Sub(1).ActivePreset, -1);
    EXPECT_FALSE(Sub(1).Settings.Changed);
    // The sub-band timer has nothing to take while the receiver is left alone ...
    for (int I = 0; I < 3; ++I) Main.tmrSubBands_Timer();
    EXPECT_FALSE(Sub(1).Settings.Changed);
    // ... and follows the user's own change into the sub-band in use.
    K().optFilter.Item(3).SetValue(true);
    Main.tmrSubBands_Timer();
    EXPECT_TRUE(Sub(1).Settings.Changed);
    EXPECT_EQ(Sub(1).Settings.FilterMode, 3);
}

TEST_F(PanelSelection, SubBandSetsItsStepAndAppliesItsActivePreset) {
    int32_t Position = -1;
    PresetsPanel::Installed().SetTuningStepFromList = [&](int32_t P, bool) { Position = P; };
    K().optSubBand.Item(0).SetValue(true);
    EXPECT_EQ(Position, 8) << "1200 takes the 1000 step";
    EXPECT_EQ(Tuned(), 15000000);

    Sub(1).ActivePreset = 3;
    Sub(1).Presets[3].Active = true;
    Position = -1;
    K().optSubBand.Item(1).SetValue(true);
    EXPECT_EQ(Position, 8);
    EXPECT_EQ(Tuned(), 70550000) << "the active preset, not the sub-band's own state";
}

TEST_F(PanelSelection, HoverDescribesPresetsAndSubBands) {
    frmPresetDesc& Popup = frmPresetDesc::Instance();
    PresetsPanel::PresetDescVisible = false;
    PresetsPanel::optPreset_MouseMove(3, 100, 50);
    EXPECT_EQ(K().lblPresetDesc.Caption(), " Net");
    EXPECT_FALSE(Popup.Visible());

    // Ctrl on a preset button: the pop-up from the next hover on, until the next Ctrl. It does
    // not take the keys from the main window.
    ASSERT_TRUE(ActivateMain());
    const auto MainKeepsTheKeys = [&] {
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == Main.Widget(); }, 2000);
    };
    PresetsPanel::optPreset_KeyDown(17, 2);
    PresetsPanel::optPreset_MouseMove(3, 100, 50);
    EXPECT_TRUE(Popup.Visible());
    EXPECT_TRUE(Popup.Widget()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(MainKeepsTheKeys());
    EXPECT_EQ(Popup.lblCaption.Caption(), "Net");
    EXPECT_EQ(Popup.lblPresetDesc.Caption().rfind("Frequency=7.055 MHz\r\nModulation=", 0), 0u);
    EXPECT_TRUE(testsupport::SaveWindowPicture(Popup.Widget(), testsupport::ScreenshotDir() / "preset-description.png"));
    PresetsPanel::optSubBand_MouseMove(2, 10, 10);
    EXPECT_EQ(Popup.lblPresetDesc.Caption(), "Band=S3\r\nFreq Lo=-1\r\nFreq Hi=-1");
    EXPECT_TRUE(MainKeepsTheKeys());
    PresetsPanel::optPreset_KeyDown(17, 2);
    EXPECT_FALSE(Popup.Visible());

    // Clicked, the pop-up has the keys: Ctrl there switches the descriptions off.
    PresetsPanel::optPreset_KeyDown(17, 2);
    PresetsPanel::optPreset_MouseMove(3, 100, 50);
    ASSERT_TRUE(Popup.Visible());
    // As the X server reports a Ctrl press: the state before it, which Qt turns into Ctrl.
    QKeyEvent Ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(Popup.Widget(), &Ctrl);
    EXPECT_FALSE(Popup.Visible());
    EXPECT_FALSE(PresetsPanel::PresetDescVisible);
    PresetsPanel::optPreset_KeyDown(17, 1);  // Shift alone does nothing
    EXPECT_FALSE(PresetsPanel::PresetDescVisible);

    Preset P;
    P.Settings.FreqCurrent = 7055000;
    P.Settings.DemodMode = 1;
    P.Settings.FilterMode = 2;
    P.When = "2004-05-05 13:45:09";
    EXPECT_EQ(PresetsPanel::PresetDescText(P), "Frequency=7.055 MHz\r\nModulation=" + K().optMode.Item(1).Caption() +
                                                   "\r\nFilter=" + K().optFilter.Item(2).Caption() +
                                                   "\r\nDate=2004/05/05\r\nTime=13:45");
    EXPECT_EQ(K().optMode.Item(1).Caption(), "&USB");
    EXPECT_EQ(K().optFilter.Item(2).Caption(), "2.4 KHz");
    P.When = "yesterday, about noon";
    EXPECT_NE(PresetsPanel::PresetDescText(P).find("Date=yesterday,\r\nTime=about"), std::string::npos);

    // A plan not loaded describes nothing.
    Plan().Loaded = false;
    K().lblPresetDesc.SetCaption("");
    PresetsPanel::optPreset_MouseMove(3, 0, 0);
    EXPECT_EQ(K().lblPresetDesc.Caption(), "");
    Plan().Loaded = true;
    PresetsPanel::PresetDescVisible = false;
    Popup.Hide();
}

TEST_F(PanelSelection, PointerBetweenTheButtonsHidesDescriptionsAndLists) {
    // The buttons leave next to nothing of the pictures free: their own handlers as wired.
    const auto MoveOver = [](ui::Control& Over) {
        ASSERT_TRUE(Over.OnMouseMove);
        Over.OnMouseMove(0, 0, 0, 0);
    };
    frmPresetDesc& Popup = frmPresetDesc::Instance();
    PresetsPanel::optPreset_MouseMove(3, 0, 0);
    EXPECT_TRUE(K().lblPresetDesc.Visible()) << "a preset's hover shows the panel's description";
    MoveOver(K().picPresets);
    EXPECT_FALSE(K().lblPresetDesc.Visible());

    PresetsPanel::PresetDescVisible = true;
    PresetsPanel::optSubBand_MouseMove(1, 0, 0);
    ASSERT_TRUE(Popup.Visible());
    K().cboBandSelect.SetVisible(true);
    K().lstSubBandSelect.SetVisible(true);
    MoveOver(K().picSubBands);
    EXPECT_FALSE(Popup.Visible());
    EXPECT_FALSE(K().cboBandSelect.Visible());
    EXPECT_FALSE(K().lstSubBandSelect.Visible());
    PresetsPanel::PresetDescVisible = false;
}

TEST_F(PanelSelection, FrameHoverRevealsTheListsOnlyOverTheirPlace) {
    ui::ComboBox& Plans = K().cboBandSelect;
    ui::ComboBox& SubBands = K().cboSubBandSelect;
    const double Inside = Plans.Left() + Plans.Width() / 2.0;
    struct Case {
        const char* Where;
        double X, Y;
        bool Shown;
    } Cases[] = {
        {"over its upper half", Inside, Plans.Height() / 4.0, true},
        {"on the frame below it", Inside, Plans.Height() * 2.0, false},
        {"at its lower half", Inside, Plans.Height() * 0.75, false},
        {"left of it", Plans.Left() - 10.0, 0, false},
        {"on its left edge", static_cast<double>(Plans.Left()), 0, false},
        {"right of it", Plans.Left() + Plans.Width() + 10.0, 0, false},
    };
    for (const Case& C : Cases) {
        PresetsPanel::frPresets_MouseMove(C.X, C.Y);
        EXPECT_EQ(Plans.Visible(), C.Shown) << C.Where;
        EXPECT_TRUE(K().lblSubBand.Visible()) << C.Where;
        EXPECT_FALSE(K().lstSubBandSelect.Visible()) << C.Where;
    }

    // The sub-band combo shows over its place only once the label's hover has enabled it.
    const double SubX = SubBands.Left() + SubBands.Width() / 2.0;
    SubBands.SetEnabled(false);
    PresetsPanel::frPresets_MouseMove(SubX, 0);
    EXPECT_FALSE(SubBands.Visible());
    PresetsPanel::lblSubBand_MouseMove();
    EXPECT_TRUE(SubBands.Enabled());
    PresetsPanel::frPresets_MouseMove(SubX, 0);
    EXPECT_TRUE(SubBands.Visible());
    EXPECT_FALSE(K().lblSubBand.Visible());
    PresetsPanel::frPresets_MouseMove(SubX, SubBands.Height() * 2.0);
    EXPECT_FALSE(SubBands.Visible());
    EXPECT_TRUE(K().lblSubBand.Visible());

    // The frame hover takes the pop-up away; the plan list goes when it loses the focus.
    frmPresetDesc& Popup = frmPresetDesc::Instance();
    PresetsPanel::PresetDescVisible = true;
    PresetsPanel::optPreset_MouseMove(3, 0, 0);
    ASSERT_TRUE(Popup.Visible());
    PresetsPanel::frPresets_MouseMove(Inside, 0);
    EXPECT_FALSE(Popup.Visible());
    EXPECT_TRUE(Plans.Visible());
    PresetsPanel::cboSubBandSelect_LostFocus();
    EXPECT_FALSE(Plans.Visible());
    PresetsPanel::PresetDescVisible = false;
}

TEST_F(PanelSelection, OnlyTheKeyboardsFocusAppliesAPreset) {
    const auto FocusIn = [&](int Index, Qt::FocusReason Why) {
        QFocusEvent In(QEvent::FocusIn, Why);
        QCoreApplication::sendEvent(K().optPreset.Item(Index).Widget(), &In);
    };
    // Tab onto a used preset applies it as a left click would.
    TuneTo(7123000);
    FocusIn(3, Qt::TabFocusReason);
    EXPECT_EQ(Tuned(), 70550000);
    EXPECT_TRUE(Sub(1).Presets[3].Active);

    // A right click on an unfocused preset: its press gives the focus without applying, and
    // Shift+right stores the live state, not the preset's old one.
    Sub(1).Presets[3].Active = false;
    TuneTo(7123000);
    FocusIn(3, Qt::MouseFocusReason);
    FocusIn(3, Qt::OtherFocusReason);  // nor the program's own focus
    EXPECT_EQ(Tuned(), 71230000);
    EXPECT_FALSE(Sub(1).Presets[3].Active);
    PresetsPanel::optPreset_MouseUp(3, 2, 1);
    EXPECT_EQ(Sub(1).Presets[3].Settings.FreqCurrent, 7123000);
}

TEST_F(PanelSelection, ArrowKeysBetweenPresetsApplyTheOneReached) {
    Sub(1).Presets[4].Settings = Sub(1).Presets[3].Settings;
    Sub(1).Presets[4].Settings.FreqCurrent = 7074000;
    Sub(1).Presets[4].Settings.Loaded = true;
    ASSERT_TRUE(ActivateMain());
    K().optPreset.Item(3).SetFocus();  // the program's focus applies nothing
    ASSERT_EQ(QApplication::focusWidget(), K().optPreset.Item(3).Widget());
    TuneTo(7123000);
    QTest::keyClick(K().optPreset.Item(3).Widget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), K().optPreset.Item(4).Widget());
    EXPECT_EQ(Tuned(), 70740000);
    EXPECT_TRUE(Sub(1).Presets[4].Active);
    QTest::keyClick(K().optPreset.Item(4).Widget(), Qt::Key_Left);
    EXPECT_EQ(Tuned(), 70550000);
    EXPECT_TRUE(Sub(1).Presets[3].Active);
    EXPECT_FALSE(Sub(1).Presets[4].Active);
}

TEST_F(PanelSelection, PressesChooseAndRenameSubBandsAndInsertRenamesThePlan) {
    // A left press on the selected sub-band chooses it again.
    TuneTo(7123000);
    PresetsPanel::optSubBand_MouseDown(1, 1, 0);
    EXPECT_EQ(Tuned(), 71000000);

    std::vector<std::string> Prompts;
    std::string Typed;
    int Answer = ui::vbOK;
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Prompts.push_back(R.Prompt);
        ui::TypeIntoInputBox(Typed);
        return Answer;
    });
    Typed = "Broad\r\ncast";
    PresetsPanel::optSubBand_MouseDown(0, 2, 0);
    EXPECT_EQ(Prompts, std::vector<std::string>{"Enter SubBand Name"});
    EXPECT_EQ(Plan().ActiveSubBand, 1) << "a rename chooses no sub-band";
    EXPECT_EQ(Tuned(), 71000000);
    EXPECT_EQ(Sub(0).Caption, "Broad cast") << "typed line breaks stay on one line";
    const std::string Shown = K().optSubBand.Item(0).Caption();
    EXPECT_FALSE(Shown.empty());
    EXPECT_EQ(std::string("Broad cast").rfind(Shown, 0), 0u) << "the button shows what fits of it: " << Shown;
    EXPECT_EQ(K().lstSubBandSelect.List(0), "Low") << "the lists keep the old caption until redrawn";
    EXPECT_EQ(K().cboSubBandSelect.List(0), "Low");

    const struct {
        const char* Typed;
        int Answer;
    } NoName[] = {{"", ui::vbOK}, {"Other", ui::vbCancel}};
    for (const auto& C : NoName) {
        Typed = C.Typed;
        Answer = C.Answer;
        PresetsPanel::optSubBand_MouseDown(0, 2, 0);
        PresetsPanel::cboBandSelect_KeyDown(45, 0);
        EXPECT_EQ(Sub(0).Caption, "Broad cast") << C.Typed;
        EXPECT_EQ(Plan().Caption, "Test") << C.Typed;
    }

    Typed = "Mine";
    Answer = ui::vbOK;
    Prompts.clear();
    PresetsPanel::cboBandSelect_KeyDown(46, 0);  // Delete: nothing
    EXPECT_TRUE(Prompts.empty());
    PresetsPanel::cboBandSelect_KeyDown(45, 0);
    EXPECT_EQ(Prompts, std::vector<std::string>{"Enter New Band Plan Name"});
    EXPECT_EQ(Plan().Caption, "Mine");
    EXPECT_EQ(K().cboBandSelect.List(0), "Mine");
    EXPECT_EQ(K().cboBandSelect.ListIndex(), 0);
    EXPECT_EQ(K().frPresets.Caption(), "Mine") << "the plan is shown again";
    ui::SetMsgBoxResponder(nullptr);
}

// Saved at unload and read again: the stored preset survives.
TEST_F(PanelSelection, StoredPresetSurvivesARestart) {
    TuneTo(7077000);
    PresetsPanel::optPreset_MouseUp(0, 2, 1);
    Main.Unload();
    modBandPlan::BandPlans.clear();
    modBandPlan::RegisterBandPlan((Home / "Test.bpl").string(), "Test.bpl");
    BandPlan& Again = modBandPlan::BandPlans[0];
    modBandPlan::InitSubBands(Again);
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Again));
    const Preset& P = Again.SubBands[1].Presets[0];
    EXPECT_EQ(P.Caption, "7077");
    EXPECT_EQ(P.Settings.FreqCurrent, 7077000);
    modBandPlan::LoadPresetRadioSettings(0, 1, 0);
    EXPECT_EQ(P.Settings.FreqCurrent, 7077000);
    EXPECT_EQ(Again.ActiveSubBand, 1);
}

// ---- The user-preset menu and editor ----

class PresetMenu : public PanelSelection {
protected:
    void TearDown() override {
        ui::SetMsgBoxResponder(nullptr);
        PanelSelection::TearDown();
    }
    // A right click on preset Index choosing menu entry Entry (0 "Save to Preset", 1 "Edit
    // Preset"); Act answers the editor from the loop its modal show runs. False when no editor
    // opened.
    bool RightClick(int32_t Index, int Entry, std::function<void(frmEditUserPreset&)> Act) {
        ui::SetMsgBoxResponder([this, Entry](const ui::MsgBoxRequest& R) {
            if (R.Buttons != ui::vbPopupMenu) {
                Boxes.push_back(R.Prompt);
                return static_cast<int>(ui::vbOK);
            }
            Menus.push_back(R.Prompt);
            return Entry + 1;
        });
        bool Opened = false;
        QTimer::singleShot(0, [&Opened, Act] {
            for (ui::Form* F : ui::Forms())
                if (auto* D = dynamic_cast<frmEditUserPreset*>(F)) {
                    Opened = true;
                    Act(*D);
                    if (D->IsLoaded()) D->cmdCancel_Click();  // never left hanging
                    return;
                }
        });
        PresetsPanel::optPreset_MouseUp(Index, 2, 0);
        QCoreApplication::processEvents();  // the answer, when no editor took it
        return Opened;
    }
    std::vector<std::string> Menus, Boxes;
};

TEST(EditorFrequency, ReadAndGroupedAsTheBoxShowsIt) {
    const struct {
        const char* Text;
        std::optional<int32_t> Hz;
    } Cases[] = {{"7 055 000", 7055000}, {"7055.5", 7056},         {"7054.5", 7054},       {"abc", 0},
                 {"", 0},                {"\t7 055\n001 Hz", 7055001}, {"214748364", 214748364}, {"300000000", std::nullopt},
                 {"99999999999", std::nullopt}};
    for (const auto& C : Cases) EXPECT_EQ(frmEditUserPreset::ReadFrequency(C.Text), C.Hz) << '"' << C.Text << '"';
    EXPECT_EQ(frmEditUserPreset::GroupedFrequency(7055000), "7 055 000");
    EXPECT_EQ(frmEditUserPreset::GroupedFrequency(214748364), "214 748 364");
}

TEST_F(PresetMenu, EditShowsThePresetAndAnUnchangedSaveKeepsIt) {
    Sub(1).Presets[3].When = "2004-05-05 13:45:09";
    Sub(1).Presets[7].Active = true;
    TuneTo(7123000);
    const bool Opened = RightClick(3, 1, [this](frmEditUserPreset& D) {
        // Named as its button "P4" names it, with the main window's filter captions.
        EXPECT_EQ(D.Caption(), "OrvikSDR - Edit Preset 4");
        EXPECT_EQ(D.cmdSave.Caption(), "&Update");
        EXPECT_EQ(D.lblPresetIndex.Caption(), "4");
        for (int I = 0; I < 5; ++I)
            EXPECT_EQ(D.optFilteringValues.Item(I).Caption(), K().optFilter.Item(I).Caption()) << I;
        EXPECT_EQ(D.txtPresetValues.Item(0).Text(), "Net");
        EXPECT_EQ(D.txtPresetValues.Item(1).Text(), "7 055 000");
        EXPECT_EQ(D.txtPresetValues.Item(2).Text(), "2004-05-05");
        EXPECT_EQ(D.txtPresetValues.Item(3).Text(), "13:45:09");
        EXPECT_TRUE(D.optDemodulationValue.Item(1).Value());
        EXPECT_FALSE(D.txtPresetValues.Item(4).Visible());
        EXPECT_TRUE(testsupport::SaveWindowPicture(D.Widget(), testsupport::ScreenshotDir() / "edit-user-preset.png"));
        D.cmdSave_Click();
    });
    ASSERT_TRUE(Opened);
    ASSERT_EQ(Menus.size(), 1u);
    EXPECT_EQ(Menus[0], "Save to Preset\nEdit Preset");
    const Preset& P = Sub(1).Presets[3];
    EXPECT_EQ(P.Settings.FreqCurrent, 7055000);
    EXPECT_EQ(P.Caption, "7055");
    EXPECT_EQ(P.When, "2004-05-05 13:45:09");
    EXPECT_EQ(P.Settings.DemodMode, 1);
    EXPECT_TRUE(P.Active) << "an edited preset is the one in use";
    EXPECT_FALSE(Sub(1).Presets[7].Active);
    EXPECT_TRUE(P.Settings.Changed) << "else the exit save leaves its receiver state out";
    EXPECT_EQ(Tuned(), 70550000) << "a saved preset goes on the receiver";
    EXPECT_TRUE(K().optPreset.Item(3).Value());
}

TEST_F(PresetMenu, AModeTheDialogHasNoOptionForIsKept) {
    PresetsPanel::optPreset_MouseUp(3, 1, 0);  // read from the file first
    Sub(1).Presets[3].Settings.DemodMode = 4;  // FM
    ASSERT_TRUE(RightClick(3, 1, [](frmEditUserPreset& D) {
        for (int I = 0; I < 4; ++I) EXPECT_FALSE(D.optDemodulationValue.Item(I).Value()) << I;
        D.cmdSave_Click();
    }));
    EXPECT_EQ(Sub(1).Presets[3].Settings.DemodMode, 4);

    ASSERT_TRUE(RightClick(3, 1, [](frmEditUserPreset& D) {
        D.optDemodulationValue.Item(2).SetValue(true);  // the user picks one
        D.cmdSave_Click();
    }));
    EXPECT_EQ(Sub(1).Presets[3].Settings.DemodMode, 2);
}

TEST_F(PresetMenu, FrequencyTooLargeIsRefusedAndTheDialogStaysOpen) {
    ASSERT_TRUE(RightClick(3, 1, [this](frmEditUserPreset& D) {
        for (const char* Text : {"300000000", "99999999999"}) {
            D.txtPresetValues.Item(1).SetText(Text);
            D.cmdSave_Click();
            EXPECT_TRUE(D.IsLoaded()) << Text;
            EXPECT_FALSE(EditPresetSaved);
        }
        ASSERT_EQ(Boxes.size(), 2u);
        EXPECT_NE(Boxes[0].find("214,748,364 Hz"), std::string::npos) << Boxes[0];
        D.txtPresetValues.Item(1).SetText("abc");
        D.cmdSave_Click();
    }));
    EXPECT_EQ(Sub(1).Presets[3].Settings.FreqCurrent, 0) << "stored as typed: the preset is unused";
    EXPECT_EQ(K().optPreset.Item(3).Caption(), "P4");
}

TEST_F(PresetMenu, EnterOrEscCancels) {
    for (const int Key : {Qt::Key_Return, Qt::Key_Escape}) {
        ASSERT_TRUE(RightClick(3, 1, [Key](frmEditUserPreset& D) {
            D.txtPresetValues.Item(1).SetText("7100000");
            QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
            QCoreApplication::sendEvent(D.txtPresetValues.Item(1).Widget(), &Press);
            EXPECT_FALSE(D.IsLoaded()) << Key;
        }));
        EXPECT_EQ(Sub(1).Presets[3].Settings.FreqCurrent, 7055000) << Key;
    }
}

TEST_F(PresetMenu, SaveToPresetTakesTheLiveStateAndKeepsTheLOSide) {
    Preset& P = Sub(1).Presets[9];
    P.Settings.LowSideLO = true;
    // "Edit Preset" cannot be chosen on an unused preset.
    EXPECT_FALSE(RightClick(9, 1, [](frmEditUserPreset&) {}));
    EXPECT_LE(P.Settings.FreqCurrent, 0);

    ReceiverObjects::VFO->LetTunedFrequency(71234565);  // 7,123,456.5 Hz: halves to even
    const int32_t Mode = CurDemodMode, Filter = CurFilterMode;
    ASSERT_TRUE(RightClick(9, 0, [](frmEditUserPreset& D) {
        EXPECT_EQ(D.Caption(), "OrvikSDR - Save Current Settings to Preset 10");
        EXPECT_EQ(D.lblPresetIndex.Caption(), "10");
        EXPECT_EQ(D.cmdSave.Caption(), "&Save");
        EXPECT_EQ(D.txtPresetValues.Item(1).Text(), "7 123 456");
        EXPECT_EQ(D.chkPresetTuneImage.Value(), ui::CheckBox::vbChecked);
        D.cmdSave_Click();
    }));
    EXPECT_EQ(P.Settings.FreqCurrent, 7123456);
    EXPECT_EQ(P.Settings.DemodMode, Mode);
    EXPECT_EQ(P.Settings.FilterMode, Filter);
    EXPECT_TRUE(P.Settings.LowSideLO);
    EXPECT_FALSE(P.Active);
    EXPECT_EQ(P.When.size(), 19u);
    EXPECT_EQ(K().optPreset.Item(9).Caption(), "7123");

    // Dismissed: the preset stays as it is, yet it is the active one.
    ASSERT_TRUE(RightClick(9, 0, [](frmEditUserPreset& D) { D.cmdCancel_Click(); }));
    EXPECT_EQ(P.Settings.FreqCurrent, 7123456);
}

// The edited receiver state reaches the file at exit (it is marked Changed).
TEST_F(PresetMenu, SavedEditSurvivesARestart) {
    ASSERT_TRUE(RightClick(3, 1, [](frmEditUserPreset& D) {
        D.txtPresetValues.Item(0).SetText("Net\nevening");
        D.txtPresetValues.Item(1).SetText("7 060 000");
        D.optDemodulationValue.Item(2).SetValue(true);
        D.optFilteringValues.Item(3).SetValue(true);
        D.cmdSave_Click();
    }));
    Main.Unload();
    modBandPlan::BandPlans.clear();
    modBandPlan::RegisterBandPlan((Home / "Test.bpl").string(), "Test.bpl");
    BandPlan& Again = modBandPlan::BandPlans[0];
    modBandPlan::InitSubBands(Again);
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Again));
    modBandPlan::LoadPresetRadioSettings(0, 1, 3);
    const Preset& P = Again.SubBands[1].Presets[3];
    EXPECT_EQ(P.Caption, "7060");
    EXPECT_EQ(P.Description, "Net evening");
    EXPECT_EQ(P.Settings.FreqCurrent, 7060000);
    EXPECT_EQ(P.Settings.DemodMode, 2);
    EXPECT_EQ(P.Settings.FilterMode, 3);
}

// ---- What a stored preset keeps ----

// The times of the four AGC modes as the user has them.
std::vector<std::pair<int32_t, int32_t>> AGCTimes() {
    std::vector<std::pair<int32_t, int32_t>> Times;
    for (int M = 0; M < 4; ++M) Times.emplace_back(AGCPresets[static_cast<size_t>(M)].Attack, AGCPresets[static_cast<size_t>(M)].Decay);
    return Times;
}

// "Save to Preset" and "Edit Preset" store the AGC in force with its times; choosing a preset,
// one saved so or one whose file holds no AGC times, leaves every mode's times as they were.
TEST_F(PresetMenu, SavedAndEditedPresetsKeepTheAGCAndLeaveEveryModesTimes) {
    K().optAGC.Item(3).SetValue(true);  // "Slow"
    ASSERT_EQ(AGCMode, 3);
    const auto Times = AGCTimes();
    ASSERT_NE(Times[2], Times[3]);
    TuneTo(7077000);
    ASSERT_TRUE(RightClick(1, 0, [](frmEditUserPreset& D) { D.cmdSave_Click(); }));
    ASSERT_TRUE(RightClick(1, 1, [](frmEditUserPreset& D) { D.cmdSave_Click(); }));
    const Preset& P = Sub(1).Presets[1];
    EXPECT_EQ(P.Settings.AGCMode, 3);
    EXPECT_EQ(P.Settings.AGCAttack, static_cast<float>(Times[3].first));
    EXPECT_EQ(P.Settings.AGCDecay, static_cast<float>(Times[3].second));
    EXPECT_EQ(AGCTimes(), Times);

    const struct {
        int32_t Preset;
        const char* What;
    } Chosen[] = {{1, "the saved preset"}, {3, "a preset whose file holds no AGC times"}, {1, "the saved one again"}};
    for (const auto& C : Chosen) {
        PresetsPanel::optPreset_MouseUp(C.Preset, 1, 0);
        EXPECT_EQ(AGCTimes(), Times) << C.What;
    }
    EXPECT_EQ(AGCMode, 3);
    EXPECT_EQ(CtlArray[lblAGCAttackIndex].Value, static_cast<float>(Times[3].first));

    // The file keeps them, and the next start reads them back.
    Main.Unload();
    const std::string Text = testsupport::ReadFile(Home / "Test.bpl");
    const std::string Section = Text.substr(Text.find("[Preset.1.1]"));
    EXPECT_NE(Section.find("AGCMode=3\r\n"), std::string::npos) << Section;
    EXPECT_NE(Section.find("AGCAttack=" + std::to_string(Times[3].first) + "\r\n"), std::string::npos) << Section;
    EXPECT_NE(Section.find("AGCDecay=" + std::to_string(Times[3].second) + "\r\n"), std::string::npos) << Section;
    modBandPlan::BandPlans.clear();
    modBandPlan::RegisterBandPlan((Home / "Test.bpl").string(), "Test.bpl");
    Open(0);
    EXPECT_EQ(AGCTimes(), Times);
    PresetsPanel::optPreset_MouseUp(1, 1, 0);
    EXPECT_EQ(AGCMode, 3);
    EXPECT_EQ(AGCTimes(), Times);
}

// A plan that a save would take past the size its reader refuses keeps its old file, and
// the user is told why.
TEST_F(PanelSelection, SaveThatWouldPassTheSizeLimitKeepsTheOldFile) {
    std::string Text = testsupport::ReadFile(Home / "Test.bpl");
    Main.Unload();
    Text += ";" + std::string(clsINIFile::MaxFileBytes - 4 - Text.size(), 'x') + "\r\n";
    ASSERT_EQ(Text.size(), clsINIFile::MaxFileBytes - 1);
    testsupport::WriteFile(Home / "Test.bpl", Text);
    modBandPlan::BandPlans.clear();
    modBandPlan::RegisterBandPlan((Home / "Test.bpl").string(), "Test.bpl");
    Open(0);
    ASSERT_TRUE(Plan().Loaded);
    Boxes.clear();
    PresetsPanel::optPreset_MouseUp(3, 1, 0);
    PresetsPanel::optPreset_MouseUp(5, 1, 0);
    Main.Unload();
    EXPECT_TRUE(testsupport::ReadFile(Home / "Test.bpl") == Text) << "the old file stays whole";
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find("The band plan " + (Home / "Test.bpl").string() + " could not be saved: it would grow to "),
              std::string::npos)
        << Boxes[0];
    EXPECT_NE(Boxes[0].find("more than a band plan can be (16777216 bytes)"), std::string::npos) << Boxes[0];
}

// A plan file replaced by a huge one during the run is refused unread at the next preset that
// needs it, and left as it is at the exit.
TEST_F(PanelSelection, PlanReplacedPastTheSizeLimitIsRefusedAtTheNextPreset) {
    const std::filesystem::path File = Home / "Test.bpl";
    const uintmax_t Huge = 200u << 20;
    std::filesystem::resize_file(File, Huge);  // sparse
    Boxes.clear();
    const auto Start = std::chrono::steady_clock::now();
    PresetsPanel::optPreset_MouseUp(3, 1, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "The band plan " + File.string() +
                            " cannot be read: it is 200 MB, more than a band plan can be (16 MB).\nThe preset starts "
                            "from its defaults and the file is left as it is.");
    PresetsPanel::optPreset_MouseUp(4, 1, 0);
    const auto Save = std::chrono::steady_clock::now();
    EXPECT_TRUE(modBandPlan::SaveBandPlan(Plan()));  // as the exit does
    EXPECT_LT(std::chrono::steady_clock::now() - Save, std::chrono::seconds(1));
    Main.Unload();
    EXPECT_EQ(std::filesystem::file_size(File), Huge);
    EXPECT_EQ(Boxes.size(), 1u) << "told once";
}

// A renamed sub-band's button shows the same text during the run and after a restart, and
// that text shows whole on its button; the file keeps the whole name.
TEST_F(PanelSelection, RenamedSubBandShowsTheSameFittingCaptionAfterARestart) {
    for (const char* Name : {"Ten Metres Band", "WWWWWWWWWW", "Zehn Meter B\xC3\xA4nder", "10m"}) {
        ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest&) {
            ui::TypeIntoInputBox(Name);
            return static_cast<int>(ui::vbOK);
        });
        PresetsPanel::optSubBand_MouseDown(0, 2, 0);
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return static_cast<int>(ui::vbOK);
        });
        const std::string During = K().optSubBand.Item(0).Caption();
        EXPECT_FALSE(During.empty()) << Name;
        EXPECT_EQ(std::string(Name).rfind(During, 0), 0u) << Name << ": " << During;
        EXPECT_EQ(testsupport::CutCaptions(K().picSubBands), std::vector<std::string>{}) << Name;

        Main.Unload();
        EXPECT_NE(testsupport::ReadFile(Home / "Test.bpl").find(std::string("Caption=") + Name + "\r\n"), std::string::npos)
            << Name;
        modBandPlan::BandPlans.clear();
        modBandPlan::RegisterBandPlan((Home / "Test.bpl").string(), "Test.bpl");
        Open(0);
        EXPECT_EQ(K().optSubBand.Item(0).Caption(), During) << Name;
        EXPECT_EQ(Sub(0).Caption, Name);
        EXPECT_EQ(testsupport::CutCaptions(K().picSubBands), std::vector<std::string>{}) << Name;
    }
}

// A receiver whose LO stays put (a crystal-controlled I/Q model, "Soft Rock 40").
class PresetsOnFixedLO : public PanelSelection {
protected:
    int ModelNo() const override { return 13; }
    // What the RIT, IF-shift and IF-edge readouts show.
    std::vector<std::string> Readouts() const {
        std::vector<std::string> Shown;
        for (const int16_t N : {lblBFOIndex, lblIFShiftIndex, lblIFHiIndex, lblIFLoIndex})
            Shown.push_back(CtlArray[static_cast<size_t>(N)].Control->Caption());
        return Shown;
    }
};

// Stored with Shift + right click and chosen again, a preset shows the offsets and IF filter
// edges it was stored with, on either LO side, and the file holds them.
TEST_F(PresetsOnFixedLO, ShiftRightClickBringsBackTheOffsetsAndIFEdges) {
    K().optIFFilter.Item(2).SetValue(true);  // "Track"
    const struct {
        int Mode;  // 0 "AM", 1 "USB", 2 "LSB"
        bool LowSide;
        float Rit;
    } Cases[] = {{2, false, 0}, {0, false, 0}, {0, true, 0}, {2, true, 300}, {1, false, -250}};
    for (const auto& C : Cases) {
        K().optMode.Item(C.Mode).SetValue(true);
        K().chkTuneLo.SetValue(C.LowSide ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
        // A fixed LO has no RIT: the offset in its band is where the tuning puts it, and its
        // side is the one the frequency lies on (low: above the 7,055,000 Hz LO).
        ReceiverObjects::VFO->LetTunedFrequency((C.LowSide ? 70670000 : 70430000) + static_cast<int32_t>(C.Rit * 10));
        Main.ShowTuning();
        const std::vector<std::string> Stored = Readouts();
        const int32_t Rit = RITOffset;
        PresetsPanel::optPreset_MouseUp(0, 2, 1);
        EXPECT_EQ(Readouts(), Stored) << "stored, mode " << C.Mode << ", low side " << C.LowSide << ", RIT " << C.Rit;
        PresetsPanel::optPreset_MouseUp(3, 1, 0);
        PresetsPanel::optPreset_MouseUp(0, 1, 0);
        EXPECT_EQ(Readouts(), Stored) << "chosen again, mode " << C.Mode << ", low side " << C.LowSide << ", RIT " << C.Rit;
        EXPECT_EQ(RITOffset, Rit) << C.Mode << " " << C.LowSide << " " << C.Rit;
    }
    const std::vector<std::string> Last = Readouts();
    Main.Unload();
    const std::string Text = testsupport::ReadFile(Home / "Test.bpl");
    const std::string Section = Text.substr(Text.find("[Preset.1.0]"));
    EXPECT_NE(Section.find("IFFilterHi=" + Last[2] + "\r\n"), std::string::npos) << Section;
    EXPECT_NE(Section.find("IFFilterLo=" + Last[3] + "\r\n"), std::string::npos) << Section;
}

}  // namespace
