// The manual notch set by the receive controls, redesigned by the statistics timer between
// blocks, on two tones played through the real chain.
#include <gtest/gtest.h>

#include "controls/tests/ReceiverControlsFixture.h"
#include "frame/ProcessingObjects.h"
#include "mainwindow/ReceiveBlocks.h"
#include "mainwindow/StatisticsTimer.h"

namespace {

using namespace rxtest;
using namespace chaintest;

constexpr double Tuned = -12000.0;  // the tuned frequency on the I/Q baseband

class ReceiverNotchChain : public ReceiverControlsTest {
protected:
    // The 1 kHz tone's level over the 2 kHz tone's, in dB.
    double OneOverTwo() {
        const IQSignal Two = Sum(IQTone(Tuned + 1000.0, 3000.0), IQTone(Tuned + 2000.0, 3000.0));
        const std::vector<float> Audio = RunIQ(Two, 10, 4);
        return LevelDb(Audio, 1000.0) - LevelDb(Audio, 2000.0);
    }
    ReceiveBlocks Blocks;
    StatisticsTimer Timer{Blocks};
};

TEST_F(ReceiverNotchChain, ManualNotchTakesOutOneToneAndMirrorPassesIt) {
    PublicVars::MakeFiltersHook = [] { FilterRebuild::MakeFilters(); };
    Timer.On.MakeFilters = [] { FilterRebuild::MakeFilters(); };
    IQInput = true;
    W.chkIFFilter.SetValue(ui::CheckBox::vbChecked);
    W.optFilter.Item(3).SetValue(true);
    W.optMode.Item(1).SetValue(true);
    AGCOn = false;
    PublicVars::OutputAttenuation = 0.001f;
    const double Without = OneOverTwo();
    EXPECT_NEAR(Without, 0.0, 3.0);

    ReceiverRunning = true;  // from here the timer rebuilds between blocks
    W.optNotch.Item(0).SetValue(true);
    W.chkNotchOn.SetValue(ui::CheckBox::vbChecked);
    W.optNotch.Item(0).SetValue(false);
    W.optNotch.Item(0).SetValue(true);
    W.chkNotchType.SetValue(ui::CheckBox::vbChecked);
    W.chkNotchType.SetValue(ui::CheckBox::vbUnchecked);  // the audio notch
    W.sldNotchWidth.SetValue(1010 - 100);
    W.sldNotch.SetValue(1000);
    ASSERT_EQ(NotchCentre, 1000);
    ASSERT_TRUE(NotchChanged);
    Timer.Run();
    EXPECT_FALSE(NotchChanged);
    EXPECT_LE(OneOverTwo(), Without - 30.0);

    W.chkNotchMirror.SetValue(ui::CheckBox::vbChecked);
    Timer.Run();
    EXPECT_GE(OneOverTwo(), Without) << "mirrored, the notch passes the tone at its centre";
}

}  // namespace
