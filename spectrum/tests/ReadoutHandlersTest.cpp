/*
 * Checks the handlers in MouseOverS that turn a readout's value into receiver, filter, AGC, notch
 * and display settings. A test fills an entry of CtlArray with its limits, value and format, calls
 * a step function or the handler itself, and then compares the shared globals, the analyser and
 * the caption. The fixture replaces the main window's callbacks with recorders and supplies fresh
 * LMS filters and a tuner. Since the handlers write globals, the table tests set the state they
 * depend on before each case, and Fill must come before the call it prepares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "frame/ProcessingObjects.h"
#include "frame/core/Format.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsTinySCR.h"
#include "spectrum/TuningNow.h"
#include "spectrum/tests/ReadoutTestRig.h"

namespace {

using readouttest::ReadoutRig;

int32_t Round(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

// One readout with the main window's limits and what its handler must have applied once the
// value has been stepped to Value.
struct ReadoutCase {
    // The readout's place in CtlArray, which also selects the handler that a step runs.
    int Index;
    // The limits stand with Max first, in the order in which Fill takes them.
    float Max, Min, Start, Step;
    const char* Format;
    // Receives the value after clamping, not the requested one, so one check serves both ends of
    // the range.
    std::function<void(ReadoutRig& R, float Value)> Check;
};

// Adds the main-window callbacks, LMS filters and tuner that the handlers reach, and records what
// they send to the sliders and dials.
class ReadoutHandlers : public ReadoutRig {
protected:
    void SetUp() override {
        ReadoutRig::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before the rest builds on an incomplete rig.
        if (HasFatalFailure()) return;
        MouseOverS::MainControls.SetSldNB = [this](int32_t V) { SldNB = V; };
        MouseOverS::MainControls.SetDialNB = [this](int32_t V) { DialNB = V; };
        // Equal to the Max of readout 9, so the dial limit does not interfere with the table test;
        // a later test lowers it to 5000.
        MouseOverS::MainControls.DialNBMax = [] { return 10000; };
        MouseOverS::MainControls.SetSldOutVolume = [this](int32_t V) { SldOut = V; };
        MouseOverS::MainControls.SetDialOutVol = [this](int32_t V) { DialOut = V; };
        // The filters already in place are kept in the fixture and returned in TearDown, so step
        // sizes and lengths set by a test stay with its own filters.
        SavedNotch = std::move(ProcessingObjects::LMSNotchFilter);
        SavedReducer = std::move(ProcessingObjects::LMSNoiseReducer);
        ProcessingObjects::LMSNotchFilter = std::make_unique<clsLMSFilter_S>();
        ProcessingObjects::LMSNoiseReducer = std::make_unique<clsLMSFilter_S>();
        ReceiverObjects::TinySCR = std::make_unique<clsTinySCR>();
        // Starts as automatic so that the check on readout 30 can see the handler turn it off.
        ReceiverObjects::TinySCR->LetAutoTuneCap(true);
        VFOControl = true;  // a tunable LO: the BFO readout is the user's RIT
    }
    // Undoes the fixture's own changes first and leaves the base rig's state until last.
    void TearDown() override {
        VFOControl = false;
        ReceiverObjects::TinySCR.reset();
        ProcessingObjects::LMSNotchFilter = std::move(SavedNotch);
        ProcessingObjects::LMSNoiseReducer = std::move(SavedReducer);
        ReadoutRig::TearDown();
    }

public:
    // Public because the checks in Cases are lambdas outside the class. The start value of -1
    // differs from the bounds that are checked, so a callback that never ran shows up.
    int32_t SldNB = -1, DialNB = -1, SldOut = -1, DialOut = -1;
    std::unique_ptr<clsLMSFilter_S> SavedNotch, SavedReducer;
};

// One row for each readout stepped by the table test. Readouts 2 and 4 are gains whose lower bound
// of 0 is applied as 0.000001, so a gain never becomes exactly zero.
const ReadoutCase Cases[] = {
    {2, 999, 0, 1, 0.1f, "#0.0",
     [](ReadoutRig& R, float V) { EXPECT_FLOAT_EQ(R.A->Chn1Gain(), V == 0 ? 0.000001f : V); }},
    {3, 100, -100, 0, 1, "#0", [](ReadoutRig& R, float V) { EXPECT_FLOAT_EQ(R.A->Chn1Shift(), V); }},
    {4, 999, 0, 1, 0.1f, "#0.0",
     [](ReadoutRig& R, float V) { EXPECT_FLOAT_EQ(R.A->Chn2Gain(), V == 0 ? 0.000001f : V); }},
    {5, 100, -100, 0, 1, "#0", [](ReadoutRig& R, float V) { EXPECT_FLOAT_EQ(R.A->Chn2Shift(), V); }},
    {6, 1024, 10, 1024, 10, "#,###",
     [](ReadoutRig& R, float V) {
         // The span cannot exceed the screen: the lower bound gives 10 bins, while 1024 gives at
         // most ScreenWidth.
         EXPECT_EQ(R.A->StopBin() - R.A->StartBin(), std::min(Round(V), R.A->ScreenWidth));
         EXPECT_EQ(R.Caption.Caption(), Format(R.A->HzPerDiv(), "#,###"));
     }},
    {7, 12000, 0, 3000, 10, "#0",
     [](ReadoutRig& R, float V) {
         EXPECT_EQ(CurFilterHi, Round(V));
         // The count is cleared before each step, so a value above zero belongs to this step.
         EXPECT_GT(R.FilterRebuilds, 0) << "filters rebuilt at once while the receiver is off";
     }},
    {8, 1999, 0, 300, 10, "#0",
     [](ReadoutRig& R, float V) {
         EXPECT_EQ(CurFilterLo, Round(V));
         EXPECT_GT(R.FilterRebuilds, 0);
     }},
    {9, 10000, 0, 0, 10, "#0.00",
     [](ReadoutRig& R, float V) {
         // The divisor is 25000, so the upper bound of 10000 gives a level of 0.4.
         EXPECT_FLOAT_EQ(NBLevel, V / (10000 * 2.5f));
         // The check gets the base type but is called with the fixture itself, which makes the
         // downcast valid.
         EXPECT_EQ(static_cast<ReadoutHandlers&>(R).SldNB, Round(V));
         EXPECT_EQ(static_cast<ReadoutHandlers&>(R).DialNB, Round(V));
         // The entry must be released when the handler ends, or later changes would find it still
         // busy.
         EXPECT_FALSE(CtlArray[9].Busy);
     }},
    {10, 8000, -10000, 0, 50, "0.0",
     [](ReadoutRig& R, float V) {
         // Above 1 the value becomes a gain, so 8000 gives 1 + 8 = 9; the lower bound of -10000 is
         // passed on unchanged.
         EXPECT_FLOAT_EQ(PublicVars::OutputAttenuation, V > 1 ? 1 + V / 1000 : V);
         EXPECT_EQ(static_cast<ReadoutHandlers&>(R).SldOut, Round(V));
         EXPECT_EQ(static_cast<ReadoutHandlers&>(R).DialOut, Round(V));
     }},
    {11, 36000, -12000, 1000, 10, "#0",
     [](ReadoutRig&, float V) {
         EXPECT_EQ(NotchCentre, Round(V));
         // The test sets NotchWidth to 200, which puts each edge 100 from the centre.
         EXPECT_EQ(NotchLo, NotchCentre - 100);
         EXPECT_EQ(NotchHi, NotchCentre + 100);
     }},
    {12, 5000, 0, 100, 10, "#0",
     [](ReadoutRig&, float V) {
         EXPECT_EQ(NotchWidth, Round(V));
         // Half the width lies above the centre: a width of 5000 puts the upper edge 2500 above
         // it.
         EXPECT_EQ(NotchHi, NotchCentre + Round(V) / 2);
         EXPECT_TRUE(NotchChanged);
     }},
    {13, 100, 5, 50, 1, "#0.0",
     [](ReadoutRig&, float V) {
         EXPECT_FLOAT_EQ(AGCDecayTime, V / 10);
         // The readout counts tenths of a second: 100 is 10 s, and at 23.4375 blocks a second
         // 234.375 rounds to 234 blocks.
         EXPECT_EQ(AGCHistoryLength, Round(PublicConstants::BinWidth * (V / 10)));
         // The names cross over. This readout sets AGCDecayTime yet is stored in the preset's
         // Attack field, and readout 14 sets AGCAttackTime yet is stored in Decay. The index 2 is
         // the AGCMode chosen by the test.
         EXPECT_EQ(AGCPresets[2].Attack, Round(V));
         // The peak weights fall from 1 towards 0 over the history.
         EXPECT_FLOAT_EQ(AGCPeakWeights[0], 1.0f);
         EXPECT_LT(AGCPeakWeights[static_cast<size_t>(AGCHistoryLength - 1)], AGCPeakWeights[0]);
     }},
    {14, 200, 10, 50, 10, "#0.0",
     [](ReadoutRig&, float V) {
         EXPECT_EQ(AGCAttackTime, Round(V / 10));
         // The readout counts tenths of a millisecond: 200 is 20 ms, or 960 samples at 48000 a
         // second, and 10 is 1 ms, or 48 samples.
         EXPECT_EQ(AGCAttackSamples, Round(48000.0 * AGCAttackTime / 1000));
         EXPECT_EQ(AGCPresets[2].Decay, Round(V));
     }},
    {17, 6000, 0, 3000, 10, "#0",
     [](ReadoutRig& R, float V) {
         // The table is indexed by IF filter mode and then demodulation mode, both set to 1 by the
         // test.
         EXPECT_EQ(IFFilterTable[1][1].Hi, Round(V));
         EXPECT_EQ(IFFilterHi, Round(V));
         EXPECT_EQ(R.Caption.Caption(), std::to_string(Round(V)));
     }},
    {18, 6000, 0, 3000, 10, "#0",
     [](ReadoutRig&, float V) {
         EXPECT_EQ(IFFilterTable[1][1].Lo, Round(V));
         EXPECT_EQ(IFFilterLo, Round(V));
     }},
    {19, 24, 1, 8, 1, "#0", [](ReadoutRig& R, float V) { EXPECT_EQ(R.A->SpectrumSmooth(), Round(V)); }},
    {20, 12000, -12000, 0, 10, "#0",
     [](ReadoutRig&, float V) {
         EXPECT_EQ(BFOOffset, Round(V));
         // The BFO is an offset from CurrentIFOffset, so a readout of 0 leaves the IF centre
         // there.
         EXPECT_EQ(IFCentre, CurrentIFOffset + BFOOffset);
         EXPECT_EQ(RITOffset, BFOOffset + CurrentIFOffset);
         EXPECT_FLOAT_EQ(CtlArray[lblIFShiftIndex].Value, V) << "the IF shift follows the BFO";
     }},
    {21, 100, 1, 100, 2, "#0",
     [](ReadoutRig& R, float V) {
         // The percentage is scaled to one byte and placed in the second lowest: 100 gives 255,
         // and 1 gives 2.55, rounded to 3.
         const int32_t G = Round(255 * V / 100) & 0xFF;
         EXPECT_EQ(R.A->Y1Colour, G << 8);
     }},
    {22, 100, 1, 100, 2, "#0",
     [](ReadoutRig& R, float V) {
         // The shift binds tighter than the or, so the same level lands in both low bytes; 100
         // gives 0xFFFF.
         const int32_t C = Round(255 * V / 100) & 0xFF;
         EXPECT_EQ(R.A->Y2Colour, C | C << 8);
     }},
    {23, 12000, -12000, 0, 20, "#0",
     [](ReadoutRig&, float V) { EXPECT_EQ(IFCentre, Round(V + CurrentIFOffset)); }},
    {24, 23.4375f, 1, 1, -1, "#0", [](ReadoutRig& R, float V) { EXPECT_EQ(R.A->FrameRate(), Round(V)); }},
    {25, 48000, 0, 24000, 10, "#0",
     [](ReadoutRig& R, float V) {
         // USB: the marker's lower edge sits at the RIT frequency on the strip's scale.
         const double Right = R.A->HzPerBin() * (R.A->ScreenWidth - R.A->StopBin() - 1);
         // Right is the width in hertz of the screen bins beyond the span's last bin, and shifts
         // the strip's scale by that amount.
         const int32_t Rit = Round(V - R.Strip.ScaleLeft() + Right);
         EXPECT_EQ(RITOffset, Rit);
         // Moving the marker also moves the BFO readout, which counts from the 12000 Hz IF offset.
         EXPECT_FLOAT_EQ(CtlArray[lblBFOIndex].Value, Rit - 12000);
         EXPECT_EQ(BFOOffset, Rit - 12000);
     }},
    {26, 100000, 1, 2000, 10, "0.00000",
     [](ReadoutRig&, float V) { EXPECT_DOUBLE_EQ(ProcessingObjects::LMSNotchFilter->Mu, V / 100000.0); }},
    {27, 100000, 1, 99990, 10, "0.00000",
     [](ReadoutRig&, float V) {
         // Like Mu, the factor is kept in steps of 1/100000, so the upper bound means 1.0 and the
         // lower 0.00001.
         EXPECT_DOUBLE_EQ(ProcessingObjects::LMSNotchFilter->LeakageFactor, V / 100000.0);
     }},
    {28, 512, 17, 49, 2, "#0",
     [](ReadoutRig& R, float V) {
         // The filter may take fewer taps than were asked for, so the length is read back from it
         // and not from the readout.
         const int32_t Taps = ProcessingObjects::LMSNotchFilter->FilterTaps();
         EXPECT_EQ(Taps, std::min(Round(V), ProcessingObjects::LMSNotchFilter->MaxFilterTaps));
         EXPECT_EQ(R.Caption.Caption(), std::to_string(Taps)) << "the caption shows what the filter took";
     }},
    {29, 511, 0, 128, 2, "#0",
     [](ReadoutRig& R, float V) {
         const int32_t Len = ProcessingObjects::LMSNotchFilter->DelayLineLen();
         EXPECT_EQ(Len, std::min(Round(V), ProcessingObjects::LMSNotchFilter->MaxDelayLine));
         EXPECT_EQ(R.Caption.Caption(), std::to_string(Len));
     }},
    {30, 255, 0, 127, 1, "#0",
     [](ReadoutRig& R, float V) {
         EXPECT_FALSE(ReceiverObjects::TinySCR->AutoTuneCap());
         // A readout of 0 still selects 1, the lowest value the tuner is given.
         EXPECT_EQ(ReceiverObjects::TinySCR->CapPF(), std::clamp(Round(V), 1, 255));
         EXPECT_EQ(R.Caption.ToolTipText(), "Manual Capacitance Adjust");
     }},
};

// Every readout, stepped past each end: the value stops at the bound, the caption shows it
// and the handler has applied it.
TEST_F(ReadoutHandlers, SteppingPastEitherEndClampsAndApplies) {
    for (const ReadoutCase& C : Cases) {
        SCOPED_TRACE("readout " + std::to_string(C.Index));
        // The handlers leave their results in globals, so each row starts from the same state and
        // cannot pass on what an earlier row left.
        ResetShared();
        // These modes pick the table and preset entries that the checks look at: filter [1][1] and
        // AGC preset 2.
        CurIFFilterMode = 1;
        CurDemodMode = 1;
        AGCMode = 2;
        NotchWidth = 200;
        for (const bool Up : {true, false}) {
            SCOPED_TRACE(Up ? "up" : "down");
            FilterRebuilds = 0;
            // Filled again for each direction, so the step down begins at Start and not at the
            // bound just reached.
            Fill(C.Index, C.Max, C.Min, C.Start, C.Step, C.Format);
            Caption.SetCaption("x");  // RefreshReadout writes only a caption that is shown
            // An amount of 1e6 is larger than the widest range in the table. Readout 24 has a Step
            // of -1, yet a positive amount must still end at Max.
            MouseOverS::AddToReadout(C.Index, Up ? 1e6 : -1e6);
            const float V = CtlArray[static_cast<size_t>(C.Index)].Value;
            EXPECT_FLOAT_EQ(V, Up ? C.Max : C.Min);
            C.Check(*this, V);
        }
    }
}

TEST_F(ReadoutHandlers, KeyStepsEndExactlyAtMaxAndStillRunTheHandler) {
    // One step below Max, so the first increment lands exactly on 12000 and the second has nowhere
    // to go.
    Fill(lblIFShiftIndex, 12000, -12000, 11980, 20);
    Caption.SetCaption("11980");
    MouseOverS::IncrementReadout(lblIFShiftIndex);
    EXPECT_FLOAT_EQ(CtlArray[lblIFShiftIndex].Value, 12000);
    EXPECT_EQ(Caption.Caption(), "12000");
    // Cleared so that a second run of the handler can be seen, as the readout itself no longer
    // changes. The result is 12000 plus the IF offset of 12000.
    IFCentre = 0;
    MouseOverS::IncrementReadout(lblIFShiftIndex);
    EXPECT_FLOAT_EQ(CtlArray[lblIFShiftIndex].Value, 12000);
    EXPECT_EQ(IFCentre, 24000) << "the handler ran again at Max";
    MouseOverS::DecrementReadout(lblIFShiftIndex);
    EXPECT_FLOAT_EQ(CtlArray[lblIFShiftIndex].Value, 11980);
}

TEST_F(ReadoutHandlers, AnEmptyCaptionIsNotWrittenButTheHandlerRuns) {
    Fill(lblScopeChn1ShiftIndex, 100, -100, 0, 1);
    // An empty caption stands for a readout that is not shown.
    Caption.SetCaption("");
    MouseOverS::IncrementReadout(lblScopeChn1ShiftIndex);
    EXPECT_EQ(Caption.Caption(), "");
    EXPECT_FLOAT_EQ(A->Chn1Shift(), 1);
}

// A readout value with the attenuation or gain it must set and the decibel text it must show.
struct OutputCase {
    float Readout;
    float Attenuation;
    const char* Caption;
};

TEST_F(ReadoutHandlers, OutputLevelInDb) {
    // Values above 1 become a gain on the samples: 1000 gives 1 + 1000/1000 = 2, which is 6.02 dB.
    // Readouts of 1 and -1 count as zero.
    const OutputCase Cases2[] = {
        {-1000, -1000, "-20.0"},  // 1/100 dB attenuation of the playback volume
        {0, 0, "0.0"},
        {1000, 2, "+6.0"},        // a gain of 2 on the samples
        {1, 0, "0.0"},
        {-1, 0, "0.0"},
    };
    for (const OutputCase& C : Cases2) {
        SCOPED_TRACE(C.Readout);
        Fill(lblOutVolIndex, 8000, -10000, C.Readout, 50, "0.0");
        // No case expects 123, so a handler that leaves the attenuation alone is noticed.
        PublicVars::OutputAttenuation = 123;
        MouseOverS::ShowOutputVolumeDb();
        EXPECT_FLOAT_EQ(PublicVars::OutputAttenuation, C.Attenuation);
        EXPECT_EQ(Caption.Caption(), C.Caption);
    }
    // Between -50 and -1 nothing changes.
    Fill(lblOutVolIndex, 8000, -10000, -30, 50, "0.0");
    // The old text and the 123 below must both survive, which shows that neither the caption nor
    // the attenuation was written.
    Caption.SetCaption("kept");
    PublicVars::OutputAttenuation = 123;
    MouseOverS::ShowOutputVolumeDb();
    EXPECT_FLOAT_EQ(PublicVars::OutputAttenuation, 123);
    EXPECT_EQ(Caption.Caption(), "kept");
}

// Follows both AGC times from readout to stored length, and shows that each handler writes its own
// field of the preset for the current mode.
TEST_F(ReadoutHandlers, AGCTimesInBlocksAndSamples) {
    AGCMode = 1;
    Fill(lblAGCAttackIndex, 100, 5, 5, 1, "#0.0");
    MouseOverS::lblAGCAttack_Wheel();
    EXPECT_EQ(AGCHistoryLength, 12) << "0.5 s at 23.4375 blocks a second, 11.71875 rounded";
    EXPECT_EQ(AGCPresets[1].Attack, 5);
    EXPECT_EQ(AGCPresets[1].Decay, 0) << "one field each";

    Fill(lblAGCDecayIndex, 200, 10, 50, 10, "#0.0");
    MouseOverS::lblAGCDecay_Wheel();
    EXPECT_EQ(AGCAttackTime, 5);
    EXPECT_EQ(AGCAttackSamples, 240);
    // Writing Value directly and calling the handler skips the clamping done by the step
    // functions.
    CtlArray[lblAGCDecayIndex].Value = 25;
    MouseOverS::lblAGCDecay_Wheel();
    EXPECT_EQ(AGCAttackTime, 2) << "2.5 rounds to the even 2";
    // The samples come from the rounded time: 2 ms at 48 samples each is 96, where 2.5 ms would
    // have given 120.
    EXPECT_EQ(AGCAttackSamples, 96);
    EXPECT_EQ(AGCPresets[1].Decay, 25);
    EXPECT_EQ(AGCPresets[1].Attack, 5);
}

TEST_F(ReadoutHandlers, AGCLengthsAreClampedToOneBlock) {
    // Values from outside the readouts' own limits (a preset, a slider) must not let the AGC
    // read past its 2048-entry histories.
    Fill(lblAGCAttackIndex, 1e6f, 0, 1e6f, 1, "#0.0");
    MouseOverS::lblAGCAttack_Wheel();
    // 1e6 is 100000 s, which is over two million blocks, so the length stops at the size of the
    // history.
    EXPECT_EQ(AGCHistoryLength, 2048);
    CtlArray[lblAGCAttackIndex].Value = 0;
    MouseOverS::lblAGCAttack_Wheel();
    // The history keeps at least one block even for a time of zero.
    EXPECT_EQ(AGCHistoryLength, 1);
    Fill(lblAGCDecayIndex, 1e6f, -1e6f, 1e6f, 10, "#0.0");
    MouseOverS::lblAGCDecay_Wheel();
    EXPECT_EQ(AGCAttackSamples, 2048);
    CtlArray[lblAGCDecayIndex].Value = -1000;
    MouseOverS::lblAGCDecay_Wheel();
    // The attack has no such minimum: a negative time gives zero samples.
    EXPECT_EQ(AGCAttackSamples, 0);
}

// Covers the side of the LO, the busy flag and the lower limit of the notch, in that order; later
// steps build on the centre and width left by earlier ones.
TEST_F(ReadoutHandlers, NotchCentreAndWidth) {
    NotchType = 1;  // IF notch
    IQInput = true;
    auto SavedVFO = std::move(ReceiverObjects::VFO);
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    // With the LO on the high side the offset is subtracted from the IF: 12000 - 800 = 11200. On
    // the low side it is added, giving 12800.
    ReceiverObjects::VFO->HiSideLo = true;
    NotchWidth = 200;
    Fill(lblNotchCIndex, 36000, -12000, 800, 10);
    MouseOverS::lblNotchC_Wheel();
    EXPECT_EQ(NotchCentre, 11200);
    ReceiverObjects::VFO->HiSideLo = false;
    MouseOverS::lblNotchC_Wheel();
    EXPECT_EQ(NotchCentre, 12800);
    ReceiverObjects::VFO = std::move(SavedVFO);

    // While the flag is set the handler must change neither the centre nor the caption, otherwise
    // the slider and the readout would overwrite each other.
    NotchBusy = true;  // the notch slider is moving it
    Caption.SetCaption("kept");
    CtlArray[lblNotchCIndex].Value = 900;
    MouseOverS::lblNotchC_Wheel();
    EXPECT_EQ(NotchCentre, 12800);
    EXPECT_EQ(Caption.Caption(), "kept");
    NotchBusy = false;

    // A width of 300 around 100 would run from -50 to 250, so the lower edge is held at 0.
    NotchCentre = 100;
    Fill(lblNotchWIndex, 5000, 0, 300, 10);
    MouseOverS::lblNotchW_Wheel();
    EXPECT_EQ(NotchLo, 0);
    EXPECT_EQ(NotchHi, 250);
    // The width in force before this change, set at the start of the test.
    EXPECT_EQ(PreviousNotchWidth, 200);
}

// In this mode the audio filter edges also drive the IF filter, and the demodulation mode decides
// which edges follow.
TEST_F(ReadoutHandlers, FilterEdgesInTrackingMode) {
    CurIFFilterMode = 2;
    CurDemodMode = 0;  // AM: the IF passband is IFCentre +- FilterHi
    Fill(lblFilterHiIndex, 12000, 0, 4000, 10);
    MouseOverS::lblFilterHi_Wheel();
    EXPECT_EQ(IFFilterTable[2][0].Hi, 4000);
    EXPECT_EQ(IFFilterHi, 4000);
    Fill(lblFilterLoIndex, 1999, 0, 200, 10);
    MouseOverS::lblFilterLo_Wheel();
    EXPECT_EQ(IFFilterTable[2][0].Lo, 200);
    // In AM the passband is symmetrical, so the lower IF edge keeps the 4000 of the upper readout
    // although the table stores 200.
    EXPECT_EQ(IFFilterLo, 4000);

    CurDemodMode = 1;  // USB keeps its IF low edge
    // A value the handler would not produce from a readout of 200, so it shows whether the edge
    // was written.
    IFFilterLo = 7;
    MouseOverS::lblFilterLo_Wheel();
    EXPECT_EQ(IFFilterTable[2][1].Lo, 0);
    EXPECT_EQ(IFFilterLo, 7);
}

// The stations above a low-side LO lie in the upper half of the I/Q band, which the chain
// takes: the readout keeps its sign, and a RIT up moves the IF centre up.
TEST_F(ReadoutHandlers, BFOWithLowSideLOAndIQInput) {
    // With this side and I/Q input the offset is added: 12000 + 1500 = 13500.
    HiSideLoFlag = false;
    IQInput = true;
    Fill(lblBFOIndex, 12000, -12000, 1500, 10);
    MouseOverS::lblBFO_Wheel();
    EXPECT_EQ(BFOOffset, 1500);
    EXPECT_EQ(IFCentre, CurrentIFOffset + 1500);
    EXPECT_EQ(Caption.Caption(), "1500");
    EXPECT_GT(FilterRebuilds, 0);
}

// A radio whose LO lies above the one the tuning core reckons with puts the tuned station
// further below it: the IF centre and the RIT line follow, while the BFO and IF shift the user
// set (and presets keep) stay; resetting the IF shift keeps the station, and the tuning strip
// keeps the marker where it was put.
TEST_F(ReadoutHandlers, TheHardwaresLOErrorMovesTheIFCentreButNotTheUsersSettings) {
    struct Case {
        bool HiSide;
        float Readout;
        // The LO error put into LOCorrection, followed by the results expected for it.
        int32_t Correction, BFO, IFCentre, RIT;
        int32_t IFCentreAfterIFShiftReset;
    };
    // On the high side the centre is 12000 + correction - BFO, so 6390 and 500 give 17890, and the
    // RIT is 24000 minus that, 6110. On the low side the centre is 12000 + BFO - correction, also
    // 6110, and the RIT equals it.
    const Case LOCases[] = {
        {true, 0, 6390, 0, 18390, 5610, 18390},
        {true, 500, 6390, 500, 17890, 6110, 18390},
        {true, 500, 0, 500, 11500, 12500, 12000},
        {true, 0, -9000, 0, 3000, 21000, 3000},         // a grid point below the LO asked for
        // The station lies above a low-side LO, in the upper half, and an LO the radio put
        // higher brings it nearer the LO by as much.
        {false, 500, 6390, 500, 6110, 6110, 5610},
    };
    IQInput = true;
    for (const Case& C : LOCases) {
        HiSideLoFlag = C.HiSide;
        LOCorrection = C.Correction;
        Fill(lblBFOIndex, 12000, -12000, C.Readout, 10);
        // The BFO handler writes this readout as well, so it is set back to 0 for each case before
        // the call.
        Fill(lblIFShiftIndex, 12000, -12000, 0, 10);
        MouseOverS::lblBFO_Wheel();
        EXPECT_EQ(BFOOffset, C.BFO) << C.Correction;
        EXPECT_EQ(IFCentre, C.IFCentre) << C.Correction;
        EXPECT_EQ(RITOffset, C.RIT) << C.Correction;
        EXPECT_EQ(CtlArray[lblIFShiftIndex].Value, static_cast<float>(C.BFO)) << "IF Shift shows the correction";
        // The stored RIT leaves out the LO correction, so a preset saved on one radio does not
        // carry that radio's error.
        EXPECT_EQ(TuningNow().StoredRIT(), C.BFO + CurrentIFOffset) << "the user's RIT";

        // A right click on "IF Shift" puts the user's shift to 0; the correction stays.
        CtlArray[lblIFShiftIndex].Value = 0;
        MouseOverS::lblIFShift_Wheel();
        EXPECT_EQ(IFCentre, C.IFCentreAfterIFShiftReset) << C.Correction;
    }

    // The strip puts the RIT marker at 13000: the chain listens there, the BFO is the user's.
    HiSideLoFlag = true;
    LOCorrection = 6390;
    Fill(picSldScopeTuneIndex, 48000, 0, 13000, 10);
    // The BFO takes up the correction: 13000 + 6390 - 12000 = 7390. The centre is then 18390 -
    // 7390 = 11000, and 24000 - 11000 leads back to 13000.
    MouseOverS::picSldScopeTune_Wheel();
    EXPECT_EQ(RITOffset, 13000);
    EXPECT_EQ(BFOOffset, 13000 + 6390 - 12000);
    LOCorrection = 0;
}

// The marker is as wide as the audio passband, 3000 - 300 = 2700, and in USB the RIT lies half of
// that, 1350, below the converted strip position.
TEST_F(ReadoutHandlers, RITMarkerInUSBAccountsForTheStripAndMarker) {
    CurDemodMode = 1;
    CurFilterHi = 3000;
    CurFilterLo = 300;
    Strip.SetScaleLeft(1000);
    Fill(picSldScopeTuneIndex, 48000, 0, 13000, 10);
    MouseOverS::picSldScopeTune_Wheel();
    const double Right = A->HzPerBin() * (A->ScreenWidth - A->StopBin() - 1);
    EXPECT_DOUBLE_EQ(Marker.Width(), 2700);
    EXPECT_EQ(RITOffset, Round(13000 - 1000 + Right - 1350));
}

// A demodulation mode and strip position, with the side of the marker on which the RIT is
// expected.
struct RITCase {
    const char* Name;
    int32_t DemodMode;
    bool UpperIQHalf;  // the analyser shows I/Q and the upper half is selected
    float Readout;
    double MarkerOffset;  // of the RIT from the readout, in marker half-widths (LSB +1, USB -1)
};

// The strip readout puts the RIT line there and moves the BFO readout so that the BFO handler
// lands on the same RIT offset.
TEST_F(ReadoutHandlers, RITMarkerMovesTheBFOToTheSameOffset) {
    const RITCase Cases2[] = {
        {"AM", 0, false, 13000, 0},
        {"AM, upper I/Q half", 0, true, 40000, 0},
        {"LSB", 2, false, 13000, 1},
    };
    for (const RITCase& C : Cases2) {
        SCOPED_TRACE(C.Name);
        ResetShared();
        HiSideLoFlag = true;
        CurDemodMode = C.DemodMode;
        CurFilterHi = 3000;
        CurFilterLo = 300;
        // The selected half and the analyser's I/Q mode are set together, as the extra 24000 in
        // the expected BFO applies when both hold.
        IQSelectUpper = C.UpperIQHalf;
        A->LetIQMode(C.UpperIQHalf);
        Strip.SetScaleLeft(1000);
        Fill(lblBFOIndex, 12000, -12000, 0, 10);
        Fill(picSldScopeTuneIndex, 48000, 0, C.Readout, 10);
        MouseOverS::picSldScopeTune_Wheel();
        const double Right = A->HzPerBin() * (A->ScreenWidth - A->StopBin() - 1);
        // In AM the readout is already the RIT, so neither the strip's scale nor the marker's
        // width enters.
        const int32_t Rit = C.MarkerOffset == 0 ? Round(C.Readout)
                                                : Round(C.Readout - 1000 + Right + C.MarkerOffset * 1350);
        // In the upper half another 24000 is taken off: 40000 - 12000 - 24000 leaves a BFO of
        // 4000.
        const int32_t Bfo = Rit - 12000 - (C.UpperIQHalf ? 24000 : 0);
        EXPECT_FLOAT_EQ(CtlArray[lblBFOIndex].Value, Bfo);
        EXPECT_EQ(BFOOffset, Bfo);
        EXPECT_EQ(RITOffset, Rit);
    }
    A->LetIQMode(false);
}

// Only the tag "1" selects the noise reducer; other text, including an empty tag, falls back to
// the notch filter.
TEST_F(ReadoutHandlers, LMSPanelTagChoosesTheFilter) {
    const std::pair<const char*, bool> Tags[] = {{"1", true}, {"0", false}, {"2", false}, {"", false}};
    for (const auto& [Tag, Reducer] : Tags) {
        SCOPED_TRACE(Tag);
        // The callback holds its own copy of the text, so it does not depend on the loop variable.
        const std::string T = Tag;
        MouseOverS::MainControls.LMSPanelTag = [T] { return T; };
        // Both step sizes start at 0, so the check can tell that the filter not chosen was left
        // alone. A readout of 500 gives 500/100000 = 0.005.
        ProcessingObjects::LMSNoiseReducer->Mu = 0;
        ProcessingObjects::LMSNotchFilter->Mu = 0;
        Fill(lblLMSMuIndex, 100000, 1, 500, 10, "0.00000");
        MouseOverS::lblLMSMu_Wheel();
        EXPECT_DOUBLE_EQ((Reducer ? ProcessingObjects::LMSNoiseReducer : ProcessingObjects::LMSNotchFilter)->Mu,
                         0.005);
        EXPECT_DOUBLE_EQ((Reducer ? ProcessingObjects::LMSNotchFilter : ProcessingObjects::LMSNoiseReducer)->Mu, 0);
        EXPECT_EQ(Caption.Caption(), "0.00500");
    }
}

// The handler writes the dial's limit back into the readout before using it: 8000 becomes 5000, a
// level of 0.2, shown as 20.00.
TEST_F(ReadoutHandlers, NoiseReductionAboveTheDialLimitIsPulledDown) {
    MouseOverS::MainControls.DialNBMax = [] { return 5000; };
    Fill(lblNBIndex, 10000, 0, 8000, 10, "#0.00");
    MouseOverS::lblNB_Wheel();
    EXPECT_FLOAT_EQ(CtlArray[lblNBIndex].Value, 5000);
    EXPECT_FLOAT_EQ(NBLevel, 5000 / 25000.0f);
    EXPECT_EQ(Caption.Caption(), "20.00");
}

// The analyser stores the divider and the caption shows the resulting rate: 23.4375 / 2 =
// 11.71875, shown as 11.72.
TEST_F(ReadoutHandlers, FrameRateCaptionIsFramesPerSecond) {
    Fill(lblFrameRateIndex, 23.4375f, 1, 2, -1, "#0.00");
    MouseOverS::lblFrameRate_Wheel();
    EXPECT_EQ(A->FrameRate(), 2);
    EXPECT_EQ(Caption.Caption(), "11.72");
}

// Changing the span must keep its middle in place, so the handler moves the start by half the
// change and refreshes the limits of the centre readout.
TEST_F(ReadoutHandlers, SpanHandlerKeepsTheSpanCentred) {
    ui::Label Centre{F, "lblScopeXCentre"};
    Fill(lblScopeXCentreIndex, 1024, 0, 400, 10, "#,###");
    // The centre readout gets a label of its own, so its caption can be checked apart from the
    // shared one.
    CtlArray[lblScopeXCentreIndex].Control = &Centre;
    Fill(lblScopeXWidthIndex, 1024, 10, 300, 10, "#,###");
    // Equal to the width just filled in, so the first call sees no change in span and leaves the
    // start at 400.
    MouseOverS::PreviousScopeSpanBins = 300;
    MouseOverS::lblScopeXWidth_Wheel();
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXCentreIndex].Value, 400);
    // The readout counts bins from 1 and the analyser from 0, so 400 means bin 399, and a span of
    // 300 ends at 699.
    EXPECT_EQ(A->StartBin(), 399);
    EXPECT_EQ(A->StopBin(), 699);
    // The furthest start at which the span still fits: 1023 - 300 = 723, with the default halfway
    // at 361.5.
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXCentreIndex].Max, 1023 - 300);
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXCentreIndex].Default, (1023 - 300) / 2.0f);

    CtlArray[lblScopeXWidthIndex].Value = 200;  // shrink by 100: the start moves up by 50
    MouseOverS::lblScopeXWidth_Wheel();
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXCentreIndex].Value, 450);
    CtlArray[lblScopeXWidthIndex].Value = 300;  // and back
    MouseOverS::lblScopeXWidth_Wheel();
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXCentreIndex].Value, 400);
    // The strip's scale is the span in hertz.
    EXPECT_DOUBLE_EQ(Strip.ScaleLeft(), A->HzPerBin() * 399.0);
    // Both end bins count, so the strip covers 699 - 399 + 1 = 301 bins.
    EXPECT_DOUBLE_EQ(Strip.ScaleWidth(), A->HzPerBin() * 301.0);
    const double CentreHz = A->FOffset + A->HorizDivs() / 2.0 * A->HzPerDiv() +
                            A->HzPerBin() * (A->ScreenWidth - A->StopBin() - 1.0);
    EXPECT_EQ(Centre.Caption(), Format(CentreHz, "#,###"));

    CtlArray[lblScopeXWidthIndex].Value = 1024;  // wider than the screen
    MouseOverS::lblScopeXWidth_Wheel();
    // 1023 - 1024 gives a Max of -1, so the default is held at 0 and the value at 1, which is the
    // first bin.
    EXPECT_LT(CtlArray[lblScopeXCentreIndex].Max, 0);
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXCentreIndex].Default, 0);
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXCentreIndex].Value, 1);
}

// In the time view the number of points comes out ten below the readout, 500 for 510, with a floor
// of ten that applies to 15.
TEST_F(ReadoutHandlers, TimeViewSpanHasAtLeastTenPoints) {
    A->Letmode(1);
    ASSERT_EQ(A->mode(), 1);
    Fill(lblScopeXWidthIndex, 1024, 10, 15, 10, "#,###");
    MouseOverS::lblScopeXWidth_Wheel();
    EXPECT_EQ(A->ScreenWidth, 10);
    EXPECT_EQ(A->StartBin(), 0);
    EXPECT_EQ(A->StopBin(), 9);
    CtlArray[lblScopeXWidthIndex].Value = 510;
    // Applies the view without the wheel handler, and must arrive at the same kind of result.
    MouseOverS::ApplyScopeView();
    EXPECT_EQ(A->ScreenWidth, 500);
    EXPECT_EQ(A->StopBin(), 499);
}

// The view buttons switch the analyser's mode, which reloads that mode's span readouts and
// runs their handlers; each view keeps its own span.
TEST_F(ReadoutHandlers, PerModeViewsThroughTheSpanReadouts) {
    Fill(lblScopeXCentreIndex, 1024, 0, 512, 10, "#,###");
    Fill(lblScopeXWidthIndex, 1024, 10, 300, 10, "#,###");
    MouseOverS::PreviousScopeSpanBins = 300;
    MouseOverS::ApplyScopeView();
    const int32_t Start0 = A->StartBin(), Stop0 = A->StopBin();
    ASSERT_EQ(Stop0 - Start0, 300);

    // The mode change reloads the span readouts, so the time view's own limits and value are set
    // after it.
    A->Letmode(1);
    ASSERT_EQ(A->mode(), 1);
    CtlArray[lblScopeXWidthIndex].Min = 10;
    CtlArray[lblScopeXWidthIndex].Value = 210;
    MouseOverS::ApplyScopeView();
    EXPECT_EQ(A->ScreenWidth, 200);

    A->Letmode(0);
    ASSERT_EQ(A->mode(), 0);
    // No handler is called between the mode change and this check, so the value and the bins were
    // restored by Letmode itself.
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXWidthIndex].Value, 300) << "the frequency view's span came back";
    EXPECT_EQ(A->StopBin() - A->StartBin(), 300);
    A->Letmode(1);
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXWidthIndex].Value, 210);
    EXPECT_FLOAT_EQ(CtlArray[lblScopeXWidthIndex].Min, 10);
    EXPECT_EQ(A->ScreenWidth, 200) << "the time view's span came back";
}

TEST_F(ReadoutHandlers, SpectrumWheelSetsATuningRequestUnlessTheStepIsLocked) {
    auto SavedVFO = std::move(ReceiverObjects::VFO);
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    // A delta of 120 is one wheel notch, and its sign gives the direction.
    CtlArray[PicScopeIndex].LastMessage = modWheelMouse::MakeWheelMessage(120, false, false);
    MouseOverS::picScope_Wheel();
    EXPECT_TRUE(TuneUpRequest);
    CtlArray[PicScopeIndex].LastMessage = modWheelMouse::MakeWheelMessage(-120, false, false);
    MouseOverS::picScope_Wheel();
    EXPECT_TRUE(TuneDownRequest);
    // A new request clears the opposite one, so both are never pending together.
    EXPECT_FALSE(TuneUpRequest);
    // With the step locked the upward notch is ignored, and the downward request set before it
    // stays as it was.
    ReceiverObjects::VFO->TuneStepLock = true;
    CtlArray[PicScopeIndex].LastMessage = modWheelMouse::MakeWheelMessage(120, false, false);
    MouseOverS::picScope_Wheel();
    EXPECT_TRUE(TuneDownRequest);
    EXPECT_FALSE(TuneUpRequest);
    ReceiverObjects::VFO = std::move(SavedVFO);
}

// Each notch must turn the dial by one step in its own direction; the sum goes to -1 and back to
// 0.
TEST_F(ReadoutHandlers, FrequencyDisplayWheelTunesAndTurnsTheDial) {
    auto SavedVFO = std::move(ReceiverObjects::VFO);
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    int32_t Dial = 0;
    MouseOverS::MainControls.MoveDialTuner = [&](int32_t D) { Dial += D; };
    CtlArray[lbl7SegIndex].LastMessage = modWheelMouse::MakeWheelMessage(-120, false, false);
    MouseOverS::lbl7Seg_Wheel();
    EXPECT_EQ(Dial, -1);
    CtlArray[lbl7SegIndex].LastMessage = modWheelMouse::MakeWheelMessage(120, false, false);
    MouseOverS::lbl7Seg_Wheel();
    EXPECT_EQ(Dial, 0);
    ReceiverObjects::VFO = std::move(SavedVFO);
}

TEST_F(ReadoutHandlers, ANestedCallReturnsAtOnce) {
    // The output handler pumps messages; a change arriving meanwhile must not recurse.
    int Depth = 0, Calls = 0;
    Fill(lblOutVolIndex, 8000, -10000, 500, 50, "0.0");
    MouseOverS::MainControls.SetDialOutVol = [&](int32_t) {
        ++Calls;
        ++Depth;
        // The depth limit ends the recursion if the handler does enter itself again: the test
        // would then fail with three calls instead of never returning.
        if (Depth < 3) MouseOverS::lblOutVol_Wheel();
        --Depth;
    };
    MouseOverS::lblOutVol_Wheel();
    EXPECT_EQ(Calls, 1);
}

}  // namespace
