// The receive controls in the loaded main window: the DRM hand-over of the sound card, the
// starting state the load selects through the handlers, the readout hover, and a picture of
// the window with the LMS panel open.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "controls/ReceiverControls.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/SharedVars.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "receive/OrvikDX8.h"
#include "spectrum/ReadoutTable.h"
#include "tests/support/WindowPicture.h"

namespace {

// The three DRM options are globals that outlive a test, so the teardown clears them ahead of the
// base fixture's own teardown; one left true could change how the next test's mode changes treat
// the sound card.
class MainReceiverControls : public StartedProgramFixture {
protected:
    void TearDown() override {
        CloseSoundcardOnDRM = DreamCloseOnModeChange = RunDreamOnDRM = false;
        StartedProgramFixture::TearDown();
    }
    // Goes through the option control so that the window's own handler does the switching, then
    // lets Qt deliver the queued events before the caller looks at the result. 0 turns the
    // receiver on and 1 turns it off.
    void Power(int Index) {
        K().optPwr.Item(Index).SetValue(true);
        QCoreApplication::processEvents();
    }
};

TEST_F(MainReceiverControls, LoadSelectsAMWithTheFirstPresetThroughTheHandlers) {
    Open();
    EXPECT_EQ(CurDemodMode, 0);
    EXPECT_TRUE(K().optMode.Item(0).Value());
    EXPECT_EQ(CurFilterMode, 0);
    EXPECT_EQ(CurFilterLo, 50);
    EXPECT_EQ(CurFilterHi, 5000);
    EXPECT_EQ(K().sldBW.Item(1).Value(), 0) << "the high-edge slider sits at 5000 Hz";
    EXPECT_EQ(K().sldBW.Item(1).GetOrientation(), ui::Slider::Orientation::Vertical);
    EXPECT_EQ(AGCMode, 1);
    EXPECT_FALSE(AGCOn);
    EXPECT_FALSE(IFFilterOn);
    EXPECT_EQ(K().optMode.Item(1).ToolTipText(), "Single Sideband - Upper Sideband");
    EXPECT_EQ(K().Readouts.lblFilterHi.ToolTipText(), " HF Cutoff");
}

TEST_F(MainReceiverControls, DRMHandsTheSoundCardToTheDecoderAndBack) {
    // Stored before Open, because the flag is taken from the settings during the load.
    Store("DRM.CloseSoundcardOnDRM", "True");
    Open();
    ASSERT_TRUE(CloseSoundcardOnDRM);
    Power(0);
    ASSERT_TRUE(ReceiverRunning);
    ASSERT_NE(SoundCard, nullptr);
    ASSERT_TRUE(SoundCard->Prepared);
    ReceiverControls::optMode_Click(0);  // the same mode again
    EXPECT_TRUE(SoundCard->Prepared);

    K().optFilter.Item(2).SetValue(true);
    K().optMode.Item(3).SetValue(true);
    EXPECT_FALSE(SoundCard->Prepared) << "the decoder gets the sound card";
    // 999 is a marker: it turns into 150 below because the change out of DRM loads the preset
    // again.
    CurFilterLo = 999;
    K().optMode.Item(8).SetValue(true);
    EXPECT_TRUE(SoundCard->Prepared) << "the receiver is on: the sound card comes back";
    EXPECT_EQ(CurFilterLo, 150) << "the preset again";
    EXPECT_FALSE(ProcessingObjects::AudioFilter->Active);
    EXPECT_FALSE(ProcessingObjects::HilbertFilter0->Active);

    K().optMode.Item(3).SetValue(true);
    EXPECT_FALSE(SoundCard->Prepared);
    // The power goes off while the decoder holds the card, so leaving DRM finds no running
    // receiver to reopen it for.
    Power(1);
    K().optMode.Item(0).SetValue(true);
    EXPECT_FALSE(SoundCard->Prepared) << "with the receiver off nothing is reopened";
}

TEST_F(MainReceiverControls, HoverFocusesOnlyEnabledReadouts) {
    Open();
    // The notch box is still unticked and its readout disabled, so this hover leaves HotReadout at
    // 0; the same move after the tick focuses it.
    K().Readouts.lblNotchC.OnMouseMove(0, 0, 10, 10);
    EXPECT_EQ(HotReadout, 0);
    K().Readouts.lblFilterHi.OnMouseMove(0, 0, 10, 10);
    EXPECT_EQ(HotReadout, lblFilterHiIndex);
    K().chkNotchOn.SetValue(ui::CheckBox::vbChecked);
    K().Readouts.lblNotchC.OnMouseMove(0, 0, 10, 10);
    EXPECT_EQ(HotReadout, lblNotchCIndex);
}

TEST_F(MainReceiverControls, PictureWithTheLMSPanelBesideTheNotchBox) {
    Open();
    int16_t Full = 3;
    Main.optDisplaySize_Click(Full);
    K().chkLMSNotch.OnMouseUp(2, 0, 0, 0);
    ASSERT_TRUE(K().frLMSAdjust.Visible());
    // The check box's Left counts from its frame, so the frame's Left is added to get the edge the
    // panel must meet.
    EXPECT_EQ(K().frLMSAdjust.Left(), K().frFilters.Left() + K().chkLMSNotch.Left() + K().chkLMSNotch.Width());
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::SaveWindowPicture(Main.Widget(), testsupport::ScreenshotDir() / "main-LMS-panel.png"));
}

}  // namespace
