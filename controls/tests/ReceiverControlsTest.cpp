// The receive controls on a test form: mode and audio filter, IF filter, AGC and mute, notch,
// noise reducer, blanker and LMS panel, and the mouse on their readouts and sliders. The
// sideband and IF-filter cases run generated I/Q through the real chain and filter rebuild.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/tests/ReceiverControlsFixture.h"
#include "dsp/clsLMSFilter_S.h"
#include "dsp/clsNoiseBlanker.h"
#include "frame/ProcessingObjects.h"

namespace {

using namespace rxtest;
using namespace chaintest;
using ProcessingObjects::IFFilter;
namespace RC = ReceiverControls;

constexpr double Tuned = -12000.0;  // the tuned frequency on the I/Q baseband (RIT line at Fs/4)

// ---- Mode and audio filter ------------------------------------------------------------------

struct ModeFilters {
    int Mode;
    bool Audio, Hilbert, SSB;
};

TEST_F(ReceiverControlsTest, EachModeSwitchesItsFilters) {
    const ModeFilters Rows[] = {{0, true, true, false}, {1, true, true, true},   {2, true, true, true},
                                {3, false, false, false}, {4, true, true, false}, {5, true, true, false},
                                {6, true, true, false}, {7, true, true, false}, {8, false, false, false}};
    using namespace ProcessingObjects;
    for (const ModeFilters& R : Rows) {
        W.optMode.Item(R.Mode).SetValue(true);
        SCOPED_TRACE(R.Mode);
        EXPECT_EQ(CurDemodMode, R.Mode);
        EXPECT_EQ(AudioFilter->Active, R.Audio);
        EXPECT_EQ(HilbertFilter0->Active, R.Hilbert);
        EXPECT_EQ(HilbertFilter1->Active, R.Hilbert);
        EXPECT_EQ(SSBFilterI->Active, R.SSB);
        EXPECT_EQ(SSBFilterQ->Active, R.SSB);
        EXPECT_EQ(W.optMode.Item(R.Mode).ForeColor(), RC::ChosenColour);
    }
    RC::optMode_Click(9);
    RC::optMode_Click(-1);
    EXPECT_EQ(CurDemodMode, 8) << "a mode outside the group changes nothing";
}

TEST_F(ReceiverControlsTest, UpperAndLowerSidebandThroughTheChain) {
    PublicVars::MakeFiltersHook = [] { FilterRebuild::MakeFilters(); };
    IQInput = true;
    W.chkIFFilter.SetValue(ui::CheckBox::vbChecked);
    W.optFilter.Item(3).SetValue(true);  // 150 .. 3300 Hz
    W.optMode.Item(1).SetValue(true);
    ASSERT_TRUE(IFFilter->Active);
    AGCOn = false;                           // fixed gain, so the levels compare
    PublicVars::OutputAttenuation = 0.001f;  // below the limiter
    const IQSignal Above = IQTone(Tuned + 1000.0, 4000.0);
    const double Usb = LevelDb(RunIQ(Above, 10, 4), 1000.0);

    // With the receiver on, the choice only asks for a rebuild: the filters stay as they are
    // until the statistics timer rebuilds between blocks.
    ReceiverRunning = true;
    const int32_t Before = IFFilter->FLow;
    W.optMode.Item(2).SetValue(true);
    EXPECT_TRUE(PublicVars::FiltersChanged());
    EXPECT_EQ(IFFilter->FLow, Before);
    PublicVars::SetFiltersChanged(false);
    FilterRebuild::MakeFilters();
    const double Lsb = LevelDb(RunIQ(Above, 10, 4), 1000.0);
    EXPECT_GT(Usb, 20.0 * std::log10(4000.0));
    EXPECT_LE(Lsb, Usb - 40.0);
}

TEST_F(ReceiverControlsTest, DRMStartsTheDecoderOnceAndLeavingItReselectsThePreset) {
    W.optFilter.Item(2).SetValue(true);
    W.optMode.Item(3).SetValue(true);
    EXPECT_EQ(DreamStarts, 1);
    PublicVars::SetFiltersChanged(false);
    RC::optMode_Click(3);  // the same mode again: filters again, decoder untouched
    EXPECT_EQ(DreamStarts, 1);
    EXPECT_TRUE(PublicVars::FiltersChanged());
    CurFilterLo = 999;
    W.optMode.Item(8).SetValue(true);
    EXPECT_EQ(CurFilterLo, 150) << "leaving DRM re-selects the preset";
    EXPECT_FALSE(ProcessingObjects::AudioFilter->Active) << "\"&Pass\" keeps DRM's filters off";
    EXPECT_EQ(DreamStarts, 1);
}

TEST_F(ReceiverControlsTest, TrackingReadoutsShowThePassbandAroundTheCarrier) {
    W.optMode.Item(2).SetValue(true);
    W.optFilter.Item(1).SetValue(true);  // "400 Hz": 200 .. 600
    EXPECT_EQ(CaptionOf(7), "-600");
    EXPECT_EQ(CaptionOf(8), "-200");
    EXPECT_EQ(CurFilterLo, 200);
    EXPECT_EQ(CurFilterHi, 600);
}

TEST_F(ReceiverControlsTest, MusicRuleRestoresEachPresetsOwnLowEdge) {
    W.optFilter.Item(2).SetValue(true);  // 150 .. 2300
    W.chkMusic.SetValue(ui::CheckBox::vbChecked);
    EXPECT_EQ(CurFilterLo, 50);
    EXPECT_TRUE(MusicOn);
    W.chkMusic.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_EQ(CurFilterLo, 150);

    W.chkMusic.SetValue(ui::CheckBox::vbChecked);
    W.optFilter.Item(0).SetValue(true);
    EXPECT_EQ(W.chkMusic.Value(), ui::CheckBox::vbUnchecked) << "preset 0 has no music";
    EXPECT_EQ(CurFilterLo, 50);
    W.optFilter.Item(2).SetValue(true);
    EXPECT_EQ(CurFilterLo, 50) << "the preset comes back with music";
    EXPECT_EQ(W.chkMusic.Value(), ui::CheckBox::vbChecked);
    W.chkMusic.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_EQ(CurFilterLo, 150);
}

TEST_F(ReceiverControlsTest, RefreshRestoreAndReapplyIndexes) {
    W.optFilter.Item(3).SetValue(true);
    CurFilterLo = 300;
    CurFilterHi = 2700;
    RC::optFilter_Click(-1);
    EXPECT_EQ(CurFilterMode, 3);
    EXPECT_EQ(CurFilterLo, 300);
    EXPECT_EQ(CurFilterWidth, 2400);
    EXPECT_EQ(W.sldBW.Item(0).Tag, "300");
    EXPECT_EQ(W.sldBW.Item(1).Tag, "2700");
    EXPECT_EQ(ProcessingObjects::DynamicFilter->FLow, 540);
    EXPECT_EQ(ProcessingObjects::DynamicFilter->FHigh, 2460);
    EXPECT_EQ(W.sldBW.Item(0).Value(), 1999 - 300);
    EXPECT_EQ(W.sldBW.Item(1).Value(), 5000 - 2700);

    W.chkDynFilter.SetValue(ui::CheckBox::vbChecked);
    EXPECT_TRUE(DynFilterActive);
    CurFilterLo = 777;
    W.chkDynFilter.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_FALSE(ProcessingObjects::DynamicFilter->Active);
    EXPECT_EQ(CurFilterLo, 300) << "clearing \"Dyn\" puts back the tags' edges";

    RC::optFilter_Click(5);
    EXPECT_EQ(CurFilterMode, 3);
    EXPECT_EQ(CurFilterLo, 150) << "an index above 4 applies the current preset again";
    RC::optFilter_Click(-3);
    EXPECT_EQ(CurFilterLo, 150);
}

TEST_F(ReceiverControlsTest, BandwidthSlidersRunInverted) {
    W.sldBW.Item(0).SetValue(1000);
    EXPECT_EQ(CurFilterLo, 999);
    W.sldBW.Item(0).SetValue(1949);
    EXPECT_EQ(CurFilterLo, 50);
    EXPECT_EQ(Entry(8).Value, 50.0f);
    W.sldBW.Item(1).SetValue(4000);
    EXPECT_EQ(CurFilterHi, 1000);
    EXPECT_EQ(W.sldBW.Item(1).ToolTipText(), "Fhi : 1,000 Hz");
    EXPECT_EQ(W.lblFHi.Caption(), "1000");
    EXPECT_EQ(CaptionOf(7), "1000");
    W.sldBW.Item(1).OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(CurFilterHi, 5000) << "the right button returns to the tag's edge";
}

// After a preset is chosen with the IF filter off or manual, the high-edge readout, the slider
// captions and tooltips show the new filter, and a step on the readout moves that filter's
// edge: the passband measured through the chain keeps its tones and gains 10 Hz at the top.
TEST_F(ReceiverControlsTest, PresetShownOnTheEdgeReadoutsAndAStepKeepsThePassband) {
    PublicVars::MakeFiltersHook = [] { FilterRebuild::MakeFilters(); };
    IQInput = true;
    AGCOn = false;
    PublicVars::OutputAttenuation = 0.001f;
    Entry(7).Step = 10;
    W.optMode.Item(2).SetValue(true);    // "&LSB"
    W.optFilter.Item(1).SetValue(true);  // "400 Hz", shown around the carrier while tracking
    ASSERT_EQ(CaptionOf(7), "-600");
    W.chkIFFilter.SetValue(ui::CheckBox::vbChecked);
    W.optIFFilter.Item(1).SetValue(true);  // "Man"
    EXPECT_EQ(CaptionOf(7), "600") << "leaving \"Track\" shows the edges themselves";
    W.optFilter.Item(2).SetValue(true);  // "2.4 KHz": 150 .. 2300 Hz
    ASSERT_EQ(CurFilterHi, 2300);
    EXPECT_EQ(CaptionOf(7), "2300");
    EXPECT_EQ(CaptionOf(8), "150");
    EXPECT_EQ(W.lblFHi.Caption(), "2300");
    EXPECT_EQ(W.lblFLo.Caption(), "150");
    EXPECT_EQ(W.sldBW.Item(1).ToolTipText(), "Fhi : 2,300 Hz");
    EXPECT_EQ(W.sldBW.Item(0).ToolTipText(), "Flo : 150 Hz");

    // Lower sideband: a tone below the carrier is heard at the distance from it.
    const auto Level = [&](double Hz) { return LevelDb(RunIQ(IQTone(Tuned - Hz, 3000.0), 10, 4), Hz); };
    const double Before = Level(1000.0);
    MouseOverS::IncrementReadout(7);
    EXPECT_EQ(CurFilterHi, 2310);
    EXPECT_EQ(CaptionOf(7), "2310");
    for (const double Hz : {400.0, 1000.0, 2000.0}) EXPECT_NEAR(Level(Hz), Before, 3.0) << Hz << " Hz";
    EXPECT_LE(Level(3500.0), Before - 30.0) << "above the edge";

    // "Off" shows them as they are as well.
    W.optIFFilter.Item(2).SetValue(true);
    W.optFilter.Item(1).SetValue(true);
    ASSERT_EQ(CaptionOf(7), "-600");
    W.optIFFilter.Item(0).SetValue(true);
    W.optFilter.Item(4).SetValue(true);
    EXPECT_EQ(CaptionOf(7), std::to_string(CurFilterHi));
    EXPECT_EQ(W.lblFHi.Caption(), std::to_string(CurFilterHi));
}

// With the IF filter tracking in "&LSB" the edge readouts show the passband below the
// carrier (-600, -200); a step moves the edge by one step there too instead of to 0 Hz.
TEST_F(ReceiverControlsTest, StepsOnEdgesShownBelowTheCarrierKeepThePassband) {
    PublicVars::MakeFiltersHook = [] { FilterRebuild::MakeFilters(); };
    IQInput = true;
    AGCOn = false;
    PublicVars::OutputAttenuation = 0.001f;
    Entry(7).Step = Entry(8).Step = 10;
    W.optMode.Item(2).SetValue(true);
    W.optFilter.Item(2).SetValue(true);  // "2.4 KHz": 150 .. 2300 Hz
    ASSERT_EQ(CurIFFilterMode, 2);
    ASSERT_EQ(CaptionOf(7), "-2300");
    const auto Level = [&](double Hz) { return LevelDb(RunIQ(IQTone(Tuned - Hz, 3000.0), 10, 4), Hz); };
    const double Before = Level(1000.0);

    MouseOverS::IncrementReadout(7);  // towards the carrier: a narrower filter
    EXPECT_EQ(CurFilterHi, 2290);
    EXPECT_EQ(CaptionOf(7), "-2290");
    MouseOverS::DecrementReadout(8);  // away from it
    EXPECT_EQ(CurFilterLo, 160);
    EXPECT_EQ(CaptionOf(8), "-160");
    for (const double Hz : {400.0, 1000.0, 2000.0}) EXPECT_NEAR(Level(Hz), Before, 3.0) << Hz << " Hz";
    EXPECT_LE(Level(3500.0), Before - 30.0) << "above the edge";
}

// ---- IF filter, AGC, mute ------------------------------------------------------------------

TEST_F(ReceiverControlsTest, IFFilterModeIsRefusedWhileOffAndOffClearsTheBox) {
    W.optIFFilter.Item(1).SetValue(true);
    EXPECT_EQ(CurIFFilterMode, 2);
    EXPECT_TRUE(W.optIFFilter.Item(2).Value());
    W.chkIFFilter.SetValue(ui::CheckBox::vbChecked);
    EXPECT_TRUE(IFFilterOn);
    EXPECT_FALSE(Entry(17).Disabled);
    W.optIFFilter.Item(0).SetValue(true);
    EXPECT_EQ(W.chkIFFilter.Value(), ui::CheckBox::vbUnchecked);
    EXPECT_FALSE(IFFilterOn);
    EXPECT_FALSE(IFFilter->Active);
    EXPECT_TRUE(Entry(17).Disabled);
    EXPECT_TRUE(Entry(18).Disabled);
}

TEST_F(ReceiverControlsTest, TickingTheBoxInOffTracksOnTheCurrentSideband) {
    PublicVars::MakeFiltersHook = [] { FilterRebuild::MakeFilters(); };
    IQInput = true;
    W.optMode.Item(1).SetValue(true);
    W.chkIFFilter.SetValue(ui::CheckBox::vbChecked);
    W.optIFFilter.Item(0).SetValue(true);
    W.optMode.Item(2).SetValue(true);
    W.chkIFFilter.SetValue(ui::CheckBox::vbChecked);
    EXPECT_EQ(CurIFFilterMode, 2);
    EXPECT_EQ(W.chkIFFilter.Value(), ui::CheckBox::vbChecked);
    EXPECT_TRUE(IFFilter->Active);
    EXPECT_TRUE(W.optIFFilter.Item(2).Value());
    // Lower sideband of an I/Q receiver: above the IF centre.
    EXPECT_GT(IFFilter->FLow, IFCentre);
    EXPECT_GT(IFFilter->FHigh, IFFilter->FLow);
}

TEST_F(ReceiverControlsTest, TrackingIFReadoutsInLowerSideband) {
    W.chkIFFilter.SetValue(ui::CheckBox::vbChecked);
    W.optFilter.Item(3).SetValue(true);
    W.optMode.Item(2).SetValue(true);
    EXPECT_EQ(Entry(17).Value, 150.0f);
    EXPECT_EQ(Entry(17).Default, -150.0f);
}

TEST_F(ReceiverControlsTest, AGCModesSwitchAndStoredTimes) {
    RC::optAGC_Click(4);
    EXPECT_EQ(AGCMode, 3);
    EXPECT_TRUE(W.optAGC.Item(3).Value());
    EXPECT_EQ(Entry(13).Value, 100.0f);
    AGCPresets[2].Attack = 2;
    W.optAGC.Item(2).SetValue(true);
    EXPECT_EQ(Entry(13).Value, 5.0f) << "raised to the readout's minimum";
    W.chkAGC.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_FALSE(AGCOn);
    EXPECT_TRUE(Entry(13).Disabled);
    W.chkAGC.SetValue(ui::CheckBox::vbChecked);
    EXPECT_TRUE(AGCOn);
    EXPECT_EQ(AGCMode, 2);
    EXPECT_TRUE(W.optAGC.Item(2).Value());
    RC::optAGC_Click(-1);
    EXPECT_EQ(AGCMode, 2);
    W.optAGC.Item(0).SetValue(true);
    EXPECT_FALSE(AGCOn);
    EXPECT_EQ(W.chkAGC.Value(), ui::CheckBox::vbUnchecked);
}

TEST_F(ReceiverControlsTest, MuteFollowsTheBox) {
    W.chkMute.SetValue(ui::CheckBox::vbChecked);
    EXPECT_TRUE(MuteAf);
    EXPECT_EQ(W.chkMute.ForeColor(), RC::ChosenColour);
    W.chkMute.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_FALSE(MuteAf);
}

}  // namespace
