// Notch, noise reducer, blanker and LMS panel controls, and the mouse on the readouts and
// sliders of the receive frames, on a test form.
#include <gtest/gtest.h>

#include "controls/tests/ReceiverControlsFixture.h"
#include "dsp/clsLMSFilter_S.h"
#include "dsp/clsNoiseBlanker.h"
#include "frame/ProcessingObjects.h"

namespace {

using namespace rxtest;
namespace RC = ReceiverControls;
using namespace ProcessingObjects;

// Turns a bool into the check-box constants, so that setting and comparing use the same values.
int Box(bool On) { return On ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked; }

// ---- Notch ---------------------------------------------------------------------------------

TEST_F(ReceiverControlsTest, NotchControlsRefuseWhileTheNotchIsOff) {
    W.optNotch.Item(0).SetValue(true);
    W.chkNotchAuto.SetValue(Box(true));
    W.chkNotchMirror.SetValue(Box(true));
    W.chkNotchType.SetValue(Box(true));
    // Option 0 was selected first, so this is a real change that has to be undone.
    W.optNotch.Item(1).SetValue(true);
    EXPECT_EQ(W.chkNotchAuto.Value(), Box(false));
    EXPECT_EQ(W.chkNotchMirror.Value(), Box(false));
    EXPECT_EQ(W.chkNotchType.Value(), Box(false));
    EXPECT_TRUE(W.optNotch.Item(0).Value());
    EXPECT_EQ(NotchMode, 0);
    EXPECT_FALSE(NotchMirror);
    EXPECT_EQ(NotchType, 0);
    EXPECT_FALSE(NotchFilter->Active);
    EXPECT_EQ(Entry(11).Max, 36000.0f) << "the centre readout keeps its range";
}

TEST_F(ReceiverControlsTest, SwitchingOnTakesTheSelectedModeAndEnablesTheReadouts) {
    W.optNotch.Item(0).SetValue(true);
    // Switching on must take the mode from the selected option; the wrong value planted here shows
    // that the old global is not used.
    NotchMode = 1;  // stale
    W.chkNotchOn.SetValue(Box(true));
    EXPECT_TRUE(NotchActive);
    EXPECT_EQ(NotchMode, 0);
    EXPECT_TRUE(NotchFilter->Active);
    EXPECT_TRUE(NotchChanged);
    EXPECT_FALSE(Entry(11).Disabled);
    EXPECT_FALSE(Entry(12).Disabled);
    W.chkNotchOn.SetValue(Box(false));
    EXPECT_FALSE(NotchFilter->Active);
    // Switching off disables the readout but does not hide it, so disabled and invisible are
    // separate states.
    EXPECT_TRUE(Entry(11).Disabled);
    EXPECT_TRUE(Entry(11).Control->Visible()) << "the labels stay";
}

// Entry 11 serves two ranges in turn, audio from 0 to 6000 and IF from -12000 to 36000. Each swap
// has to save the centre being left and show the one stored for the other range.
TEST_F(ReceiverControlsTest, TypeBoxSwapsRangesAndKeepsEachCentre) {
    W.chkNotchOn.SetValue(Box(true));
    W.optNotch.Item(0).SetValue(true);
    ASSERT_EQ(RC::NotchRangeShown(), 0) << "the manual notch shows its type's range";
    EXPECT_EQ(Entry(11).Max, 6000.0f);
    EXPECT_EQ(Entry(11).Min, 0.0f);
    EXPECT_EQ(Entry(11).Value, 1000.0f);
    // Changed while the audio range is shown, so ticking the box must store 1500 there and show
    // the IF range's own 1000.
    Entry(11).Value = 1500;
    W.chkNotchType.SetValue(Box(true));
    EXPECT_EQ(NotchType, 1);
    EXPECT_EQ(Entry(11).Max, 36000.0f);
    EXPECT_EQ(Entry(11).Min, -12000.0f);
    EXPECT_EQ(Entry(11).Value, 1000.0f);
    Entry(11).Value = -3000;
    W.chkNotchType.SetValue(Box(false));
    EXPECT_EQ(Entry(11).Value, 1500.0f);
    W.chkNotchType.SetValue(Box(true));
    EXPECT_EQ(Entry(11).Value, -3000.0f);
    // Planted while the IF range is shown, so the swap back does not overwrite it with the
    // readout's value.
    NotchCentreRanges[0].Centre = -700;
    W.chkNotchType.SetValue(Box(false));
    EXPECT_EQ(Entry(11).Value, 700.0f) << "the audio centre comes back as its absolute value";
}

TEST_F(ReceiverControlsTest, ManualAgainAndAutomaticRoundTripLeaveBothRanges) {
    W.chkNotchOn.SetValue(Box(true));
    W.optNotch.Item(0).SetValue(true);
    W.chkNotchType.SetValue(Box(true));
    Entry(11).Value = -3000;
    W.chkNotchType.SetValue(Box(false));  // audio shown, IF centre -3000 kept
    Entry(11).Value = 1500;
    // Manual is already selected, so the handler is called directly. Choosing it again must not
    // reload an older centre over the 1500.
    RC::optNotch_Click(0);
    EXPECT_EQ(Entry(11).Value, 1500.0f);
    // The automatic notch works in the audio range and hides the type box. Going there and back
    // must not write audio figures into the stored IF range, which the checks on slot 1 below
    // confirm.
    W.optNotch.Item(1).SetValue(true);
    EXPECT_EQ(NotchMode, 1);
    EXPECT_FALSE(W.chkNotchType.Visible());
    EXPECT_EQ(Entry(11).Value, 1500.0f);
    EXPECT_EQ(Entry(11).Max, 6000.0f);
    W.optNotch.Item(0).SetValue(true);
    EXPECT_EQ(Entry(11).Value, 1500.0f);
    EXPECT_EQ(NotchCentreRanges[1].Centre, -3000.0f);
    EXPECT_EQ(NotchCentreRanges[1].Max, 36000.0f);
    W.chkNotchType.SetValue(Box(true));
    EXPECT_EQ(Entry(11).Value, -3000.0f);
    EXPECT_EQ(Entry(11).Min, -12000.0f);
}

TEST_F(ReceiverControlsTest, WidthSliderEdges) {
    struct Row {
        int32_t Centre, Width, Lo, Hi;
    };
    // Half the width, in whole numbers, goes to each side: 101 around 1000 gives 950 and 1050. The
    // lower edge stops at 0, so 1000 around 100 gives 0 and 600, while 800 around 400 just reaches
    // 0.
    for (const Row& R : {Row{1000, 101, 950, 1050}, Row{100, 1000, 0, 600}, Row{400, 800, 0, 800}}) {
        NotchCentre = R.Centre;
        // The slider runs backwards: its position is 1010 minus the width, so a width of 101 is
        // position 909.
        W.sldNotchWidth.SetValue(1010 - R.Width);
        EXPECT_EQ(NotchLo, R.Lo) << R.Centre << " " << R.Width;
        EXPECT_EQ(NotchHi, R.Hi);
    }
    // The right button brings back the default width of 200.
    W.sldNotchWidth.OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(NotchWidth, 200);
    EXPECT_EQ(W.sldNotchWidth.ToolTipText(), "Notch Width : 200 Hz");
}

TEST_F(ReceiverControlsTest, CentreSliderSetsTheAudioCentre) {
    W.chkNotchOn.SetValue(Box(true));
    W.optNotch.Item(0).SetValue(true);
    W.chkNotchType.SetValue(Box(true));
    W.chkNotchType.SetValue(Box(false));
    // A width of 100 puts the edges 50 either side of the centre, hence 1450 and 1550.
    NotchWidth = 100;
    W.sldNotch.SetValue(1500);
    EXPECT_EQ(NotchCentre, 1500);
    EXPECT_EQ(NotchLo, 1450);
    EXPECT_EQ(NotchHi, 1550);
    // The readout shows plain digits, while the slider's tip uses a thousands separator.
    EXPECT_EQ(CaptionOf(11), "1500");
    EXPECT_EQ(W.sldNotch.ToolTipText(), "Notch Centre : 1,500 Hz");
}

// ---- Noise reducer, blanker, LMS notch and panel ------------------------------------------

TEST_F(ReceiverControlsTest, NoiseReducerStrengthsMoveTheSliderOrKeepMu) {
    clsLMSFilter_S& NR = *LMSNoiseReducer;
    W.optNR.Item(1).SetValue(true);
    const int32_t Medium = W.sldNoiseReducer.Value();
    EXPECT_EQ(Medium, static_cast<int32_t>(std::nearbyint(NR.Mu * 100000.0)));
    W.optNR.Item(2).SetValue(true);
    EXPECT_EQ(NRLevelIndex, 2);
    EXPECT_EQ(Medium, 200);
    EXPECT_EQ(W.sldNoiseReducer.Value(), 20);
    W.optNR.Item(0).SetValue(true);
    // 0.02 would need position 2000, so the slider stops at 1000. If that move were treated as the
    // user's, it would write 0.01 back into Mu.
    EXPECT_EQ(W.sldNoiseReducer.Value(), 1000) << "0.02 lies past the slider's end";
    EXPECT_DOUBLE_EQ(NR.Mu, 0.02) << "and is not rewritten";
    W.sldNoiseReducer.SetValue(500);
    EXPECT_DOUBLE_EQ(NR.Mu, 0.005) << "a user's move writes position / 100000";
}

TEST_F(ReceiverControlsTest, BlankerStrengthsSetSliderAndThreshold) {
    const int32_t Positions[] = {-35, -25, -15};
    // Counts down so that strength 0 is selected at the end; the right-click check below relies on
    // its position, -35.
    for (int I = 2; I >= 0; --I) {
        W.optNBlanker.Item(I).SetValue(true);
        EXPECT_EQ(W.sldNBlanker.Value(), Positions[I]);
        // The slider holds the threshold with its sign reversed.
        EXPECT_FLOAT_EQ(NoiseBlanker->Threshold(), static_cast<float>(-Positions[I]));
        EXPECT_EQ(NoiseBlanker->BlankingOpt, I);
    }
    W.sldNBlanker.SetValue(-48);
    EXPECT_FLOAT_EQ(NoiseBlanker->Threshold(), 48.0f);
    W.sldNBlanker.OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(W.sldNBlanker.Value(), -35) << "the right button returns to the strength's threshold";
}

TEST_F(ReceiverControlsTest, FrameClicksToggleTheAlgorithms) {
    // Starting from 1, the first click gives 0 with caption (a) and the second gives 1 with (b).
    // The start is set here so that the result does not hang on a default.
    NoiseBlanker->BlankerAlgorithm = 1;
    W.frNoiseBlanker.OnMouseUp(1, 0, 0, 0);
    EXPECT_EQ(W.frNoiseBlanker.Caption(), "NB(a)");
    W.frNoiseBlanker.OnMouseUp(1, 0, 0, 0);
    EXPECT_EQ(W.frNoiseBlanker.Caption(), "NB(b)");
    W.frNoiseBlanker.OnMouseUp(2, 0, 0, 0);
    EXPECT_EQ(NoiseBlanker->BlankerAlgorithm, 1) << "only the left button";
    LMSNoiseReducer->Algorithm = 0;
    W.frNoiseReducer.OnMouseUp(1, 0, 0, 0);
    EXPECT_EQ(W.frNoiseReducer.Caption(), "NR(b)");
    W.frNoiseReducer.OnMouseUp(1, 0, 0, 0);
    EXPECT_EQ(W.frNoiseReducer.Caption(), "NR(a)");
    EXPECT_EQ(LMSNoiseReducer->Algorithm, 0);
}

// The notch and the noise reducer share LMSFilter, which has to stay active while either is on and
// stop when the last one goes off.
TEST_F(ReceiverControlsTest, LMSSwitches) {
    W.chkNoiseReducer.SetValue(Box(true));
    EXPECT_TRUE(NoiseReducerOn);
    EXPECT_TRUE(LMSNoiseReducer->Active);
    W.chkLMSNotch.SetValue(Box(true));
    EXPECT_TRUE(LMSNotchFilter->Active);
    EXPECT_TRUE(LMSFilter->Active);
    W.chkLMSNotch.SetValue(Box(false));
    EXPECT_FALSE(LMSNotchFilter->Active);
    EXPECT_TRUE(LMSFilter->Active) << "the noise reducer still needs it";
    // With the reducer off, the notch is now the sole user, so switching it on and off must stop
    // the shared filter.
    W.chkNoiseReducer.SetValue(Box(false));
    W.chkLMSNotch.SetValue(Box(true));
    W.chkLMSNotch.SetValue(Box(false));
    EXPECT_FALSE(LMSFilter->Active);

    const bool Blanking = NoiseBlanker->Active;
    const double Mu = LMSNoiseReducer->Mu;
    // Ticking this box must leave the blanker, the reducer's Mu and its on state as they were.
    W.chkNB.SetValue(Box(true));
    EXPECT_EQ(NoiseBlanker->Active, Blanking);
    EXPECT_EQ(LMSNoiseReducer->Mu, Mu);
    EXPECT_FALSE(NoiseReducerOn);
}

// One panel serves both filters, and its Tag tells which: "1" for the noise reducer, "0" for the
// notch. A right click on the other box moves the open panel; one on the box it already belongs to
// closes it.
TEST_F(ReceiverControlsTest, RightClicksMoveThePanelBetweenTheBoxes) {
    W.chkNoiseReducer.OnMouseUp(2, 0, 0, 0);
    EXPECT_TRUE(W.frLMSAdjust.Visible());
    EXPECT_EQ(W.frLMSAdjust.Tag, "1");
    EXPECT_EQ(W.lblLMSNotchAdjustCaption.Caption(), "LMS NoiseReducer");
    EXPECT_EQ(W.frLMSAdjust.Left(), 6000 + 700 + 500);
    EXPECT_EQ(W.frLMSAdjust.Top(), 75 + 150);
    W.chkLMSNotch.OnMouseUp(2, 0, 0, 0);
    EXPECT_TRUE(W.frLMSAdjust.Visible());
    EXPECT_EQ(W.frLMSAdjust.Tag, "0");
    EXPECT_EQ(W.lblLMSNotchAdjustCaption.Caption(), "LMS Notch");
    EXPECT_EQ(W.frLMSAdjust.Left(), 1300 + 930 + 720);
    EXPECT_EQ(W.frLMSAdjust.Top(), 1300 + 1230);
    // Entry 26 is reloaded when the panel moves and shows the notch filter's Mu times 100000.
    EXPECT_EQ(Entry(26).Value, static_cast<float>(LMSNotchFilter->Mu * 100000.0));
    W.chkLMSNotch.OnMouseUp(1, 0, 0, 0);
    EXPECT_TRUE(W.frLMSAdjust.Visible()) << "the left button only ticks the box";
    W.chkLMSNotch.OnMouseUp(2, 0, 0, 0);
    EXPECT_FALSE(W.frLMSAdjust.Visible());
}

// The panel's algorithm box acts on whichever filter is shown, so a click on the reducer's frame
// may update it only while the panel shows the reducer.
TEST_F(ReceiverControlsTest, PanelFollowsTheNoiseReducerOnlyWhileShowingIt) {
    LMSNoiseReducer->Algorithm = 0;
    LMSNotchFilter->Algorithm = 0;
    W.chkLMSNotch.OnMouseUp(2, 0, 0, 0);
    W.frNoiseReducer.OnMouseUp(1, 0, 0, 0);
    EXPECT_EQ(LMSNoiseReducer->Algorithm, 1);
    EXPECT_EQ(LMSNotchFilter->Algorithm, 0) << "the notch keeps its own algorithm";
    W.chkNoiseReducer.OnMouseUp(2, 0, 0, 0);
    // The reducer's algorithm is 1 from the earlier click, so this one returns it to 0 and the box
    // in the panel must follow.
    W.frNoiseReducer.OnMouseUp(1, 0, 0, 0);
    EXPECT_EQ(W.chkLMSAlgorithmB.Value(), Box(false));
    EXPECT_EQ(LMSNoiseReducer->Algorithm, 0);
}

TEST_F(ReceiverControlsTest, DefaultsKeepDelayLineAndAlgorithm) {
    W.chkLMSNotch.OnMouseUp(2, 0, 0, 0);
    clsLMSFilter_S& L = *LMSNotchFilter;
    Entry(29).Value = 40;
    // Writing Value changes just the readout; the handler is what passes the number on to the
    // filter.
    Entry(29).Handler();
    Entry(26).Value = 777;
    Entry(26).Handler();
    W.chkLMSAlgorithmB.SetValue(Box(true));
    W.chkLMSNormaliseGain.SetValue(Box(false));
    // The defaults restore Mu, the taps and gain normalising, but must leave the delay line of 40
    // and algorithm B as set above.
    W.cmdLMSNotchAdjustDefaults.OnClick();
    EXPECT_EQ(L.DelayLineLen(), 40);
    EXPECT_EQ(L.Algorithm, 1);
    EXPECT_TRUE(L.NormaliseGain);
    EXPECT_DOUBLE_EQ(L.Mu, static_cast<double>(Entry(26).Default) / 100000.0);
    EXPECT_EQ(L.FilterTaps(), static_cast<int32_t>(Entry(28).Default));
}

// Caption box and label share one grab point, (100, 50). Each move shifts the panel by the
// pointer's distance from it: 300 and -30 for the first, 350 and -30 for the second, so 650 and
// -60 in total.
TEST_F(ReceiverControlsTest, PanelDragsByItsCaptionAndCloses) {
    W.chkLMSNotch.OnMouseUp(2, 0, 0, 0);
    const int Left = W.frLMSAdjust.Left(), Top = W.frLMSAdjust.Top();
    W.picLMSNotchAdjustCaption.OnMouseDown(1, 0, 100, 50);
    W.picLMSNotchAdjustCaption.OnMouseMove(1, 0, 400, 20);
    W.lblLMSNotchAdjustCaption.OnMouseMove(1, 0, 450, 20);
    W.lblLMSNotchAdjustCaption.OnMouseUp(1, 0, 450, 20);
    // Comes after the release with no button held, so it must not move the panel.
    W.picLMSNotchAdjustCaption.OnMouseMove(0, 0, 900, 900);
    EXPECT_EQ(W.frLMSAdjust.Left(), Left + 300 + 350);
    EXPECT_EQ(W.frLMSAdjust.Top(), Top - 30 - 30);
    W.lblLMSNotchAdjustDismiss.OnClick();
    EXPECT_FALSE(W.frLMSAdjust.Visible());
}

// ---- Readout labels and sliders -------------------------------------------------------------

TEST_F(ReceiverControlsTest, RightButtonRestoresDefaults) {
    W.optAGC.Item(0).SetValue(true);
    // Wrong defaults are planted here and below, so the click has to set the entry's default from
    // the selected AGC strength before restoring it.
    Entry(13).Default = 0;
    Entry(14).Default = -1;
    W.Readouts[13]->OnMouseDown(2, 0, 0, 0);
    W.Readouts[14]->OnMouseDown(2, 0, 0, 0);
    EXPECT_FLOAT_EQ(Entry(13).Value, 47.5f);
    EXPECT_FLOAT_EQ(Entry(13).Default, 47.5f);
    EXPECT_FLOAT_EQ(Entry(14).Value, 95.0f);
    EXPECT_FLOAT_EQ(Entry(14).Default, 95.0f);

    W.chkMusic.SetValue(Box(true));
    CurFilterLo = 300;
    W.Readouts[8]->OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(CurFilterLo, 50);
    W.chkMusic.SetValue(Box(false));
    W.Readouts[8]->OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(CurFilterLo, 50) << "preset 0's own low edge";

    W.chkIFFilter.SetValue(Box(true));
    W.optIFFilter.Item(1).SetValue(true);
    W.optMode.Item(3).SetValue(true);
    const float Own = Entry(17).Default;
    // A value planted in the table for DRM, so that taking the default from there would show as
    // 4000.
    IFFilterTable[1][3].DefHi = 4000;
    Entry(17).Value = 100;
    W.Readouts[17]->OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(Entry(17).Value, Own) << "DRM: the entry's own default, not the table's";
    W.optMode.Item(1).SetValue(true);  // leaving DRM re-selects preset 0, the "Man" default
    Entry(17).Value = 100;
    W.Readouts[17]->OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(Entry(17).Value, 5000.0f) << "\"&USB\": the table's";

    // The right button clears the BFO offset and also sets RITOffset, which was zeroed just above
    // to make that visible.
    Entry(20).Value = 500;
    RITOffset = 0;
    W.Readouts[20]->OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(BFOOffset, 0);
    EXPECT_EQ(RITOffset, 12000);
}

// A left click on readout 14 leaves the focus where it was; the same click on 13 takes it.
TEST_F(ReceiverControlsTest, LeftButtonFocusesOnlyTheAttackReadout) {
    HotReadout = 0;
    W.Readouts[14]->OnMouseDown(1, 0, 0, 0);
    EXPECT_EQ(HotReadout, 0);
    W.Readouts[13]->OnMouseDown(1, 0, 0, 0);
    EXPECT_EQ(HotReadout, 13);
}

TEST_F(ReceiverControlsTest, HoverSkipsDisabledReadouts) {
    // Readout 11 is the notch centre, disabled while the notch is off, so hovering over it must
    // not select it.
    W.Readouts[11]->OnMouseMove(0, 0, 0, 0);
    EXPECT_EQ(HotReadout, 0);
    W.Readouts[7]->OnMouseMove(0, 0, 0, 0);
    EXPECT_EQ(HotReadout, 7);
}

TEST_F(ReceiverControlsTest, AGCSlidersApplyTheirTimes) {
    struct Row {
        ui::Slider* S;
        int32_t Position;
        const char* Tip;
    };
    // Moving to 31 first makes the step to 30 a real change whatever the slider's starting
    // position.
    W.sldAGCAttack.SetValue(31);
    W.sldAGCAttack.SetValue(30);
    EXPECT_EQ(AGCHistoryLength, 70);
    // The names cross over: the attack slider sets AGCDecayTime, and the decay slider sets
    // AGCAttackTime further down.
    EXPECT_FLOAT_EQ(AGCDecayTime, 3.0f);
    EXPECT_EQ(W.sldAGCAttack.ToolTipText(), "AGC Attack=3 S");
    const float Attack13 = Entry(13).Value;
    // Positions are tenths, and halves round to the even number: 8.5 becomes 8 and 9.5 becomes 10.
    // Rounding halves up would give 9 for the first, cutting off would give 9 for the second.
    for (const Row& R : {Row{&W.sldAGCDecay, 85, "AGC Decay=8 mS"}, Row{&W.sldAGCDecay, 95, "AGC Decay=10 mS"}}) {
        R.S->SetValue(R.Position);
        EXPECT_EQ(R.S->ToolTipText(), R.Tip);
    }
    EXPECT_EQ(AGCAttackTime, 10);
    // 10 ms at 48 samples per millisecond.
    EXPECT_EQ(AGCAttackSamples, 480);
    EXPECT_EQ(Entry(13).Value, Attack13) << "the sliders leave the readouts alone";
    EXPECT_EQ(AGCPresets[1].Attack, 25) << "and the AGC table";
}

TEST_F(ReceiverControlsTest, BandwidthSliderLabelsLightWhileThePointerIsWellInside) {
    ui::Slider& S = W.sldBW.Item(0);
    S.OnMouseMove(0, 0, 100, 100);
    EXPECT_EQ(W.lblFLo.ForeColor(), 0xFFFF00u);
    EXPECT_EQ(W.lblFloDesc.ForeColor(), 0xFFFF00u);
    // An x of 40 counts as too near the edge, so the labels go dim although the pointer is still
    // over the slider.
    S.OnMouseMove(0, 0, 40, 100);
    EXPECT_EQ(W.lblFLo.ForeColor(), 0xC0C000u);
    // Lights the labels again, so that losing the focus has something to switch off.
    S.OnMouseMove(0, 0, 100, 100);
    S.OnLostFocus();
    EXPECT_EQ(W.lblFLo.ForeColor(), 0xC0C000u);
}

}  // namespace
