// The main window with its receiver: settings of the receive side, the power switch running
// the built-in signal generator through the chain to the null output, and the automatic start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modSetupRX.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/ui/MsgBox.h"
#include "receive/OrvikDX8.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace {

using namespace std::chrono_literals;

// The tests below load the window from stored settings, switch its power through the option
// buttons, and compare the globals and the saved settings with what went in. Blocks, timers and a
// postponed unload need the event loop, which runs only while a test pumps it here. This returns
// as soon as Done holds and otherwise at the limit, with one last look at the condition so that a
// change during the final sleep still counts.
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        QCoreApplication::processEvents();
        if (Done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return Done();
}

// The program's start-up as far as the main window needs it, with the crystal I/Q receiver
// "Soft Rock 40-7.055MHz" stored as the model.
class ReceivingMainWindow : public ProgramFolderFixture {
protected:
    // The order matters: the constants come before the offset copied from them, and the receiver
    // definitions before the objects built for a model.
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        RXDefinitions::Initialise();
        modSetupRX::CurrentModelNo = 0;
        SDRModelNo = 0;
        ReceiverObjects::Create();
        ProcessingObjects::CreateProcessingObjects();
        // Answers every message box with OK, so that no test waits for a hand, and keeps the
        // prompts for tests that check what was reported.
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
        // The model variables above stay at 0; 13 stands only in the settings, for the window to
        // read when it loads.
        Store("SDRModelNo", "13");
        ReceiverRunning = false;
    }
    // The window goes first, while the receiver objects it works with still exist. Some tests have
    // already unloaded it, hence the question.
    void TearDown() override {
        if (frmMain::Instance().IsLoaded()) frmMain::Instance().Unload();
        modSetupRX::ReleaseRX();
        ReceiverObjects::Release();
        // The responder holds a pointer to this fixture and must not outlast it.
        ui::SetMsgBoxResponder(nullptr);
        frmLog::Reset();
        ReceiverRunning = false;
        // Loads and tests write these globals, and the next test must not start from what this one
        // left behind.
        IQInput = VFOControl = PerfStatsOn = MuteAf = MuteAFOnDRM = PhaseBitCorrection = false;
        SoundcardCorrection = SoundcardCorrectionAmpBalance = 0.0;
        NoiseFloor = 10.0f;
        RITOffset = 0;
        ProgramFolderFixture::TearDown();
    }
    void Store(const char* Key, const char* Value) { plat::SaveSetting("OrvikSDR", "frmMain", Key, Value); }
    std::string Stored(const char* Key) { return plat::GetSetting("OrvikSDR", "frmMain", Key, "<none>"); }

    frmMain& Main = frmMain::Instance();
    std::vector<std::string> Boxes;
};

TEST_F(ReceivingMainWindow, FirstStartDefaultsMeanNoCorrectionAndTheStripCentre) {
    // Starts from a wrong balance, to show that the load really sets it when nothing is stored.
    SoundcardCorrectionAmpBalance = 0.5;
    RITOffset = 0;
    Main.Show();
    EXPECT_EQ(SoundcardCorrectionAmpBalance, 0.0) << "a balance of 1 would silence the corrected channel";
    EXPECT_EQ(SoundcardCorrection, 0.0);
    EXPECT_EQ(RITOffset, 12000);
    EXPECT_FLOAT_EQ(NoiseFloor, 10.0f);
    ASSERT_NE(SoundCard, nullptr);
    EXPECT_EQ(SoundCard->CurrentPlaybackDevice(), 1);
    EXPECT_EQ(SoundCard->CurrentCaptureDevice(), 1);
    EXPECT_FALSE(ReceiverRunning);
    EXPECT_TRUE(IQInput) << "the crystal receiver delivers I/Q";
    ASSERT_NE(SpectrumAnalyser, nullptr);
    EXPECT_TRUE(SpectrumAnalyser->Freeze);
    EXPECT_EQ(NotchCentre, 1000);
    EXPECT_EQ(NotchWidth, 200);
    Main.Unload();
    EXPECT_EQ(SoundCard, nullptr);
    EXPECT_EQ(SpectrumAnalyser, nullptr);
    // Reads the settings afresh, so the values checked below are those that were really saved.
    plat::ReloadSettings();
    EXPECT_EQ(Stored("SoundcardCorrectionAmpBalance"), "0");
    // The noise floor is stored as a whole number of hundred-thousandths: 10.0 * 100000 = 1000000.
    EXPECT_EQ(Stored("NoiseFloor"), "1000000");
    EXPECT_EQ(Stored("RITSetting"), "12000");
    EXPECT_EQ(Stored("AutoStartSDR"), "False");
}

TEST_F(ReceivingMainWindow, StoredValuesAreUsedAsTheyAreAndSavedBack) {
    Store("NoiseFloor", "2500000");
    Store("SoundcardCorrection", "0.1");
    Store("SoundcardCorrectionAmpBalance", "0.25");
    Store("RITSetting", "30000");
    Store("CurrentPlaybackDevice", "2");
    Store("CurrentCaptureDevice", "2");
    Store("PerfStatsOn", "True");
    Store("MuteAf", "True");
    Store("DRM.MuteAFOnDRM", "True");
    Store("PhaseBitCorrection", "True");
    Main.Show();
    // The same factor on the way in: 2500000 / 100000 = 25.0.
    EXPECT_FLOAT_EQ(NoiseFloor, 25.0f);
    EXPECT_DOUBLE_EQ(SoundcardCorrection, 0.1);
    EXPECT_DOUBLE_EQ(ProcessingObjects::HilbertFilter1->PhaseAngle, 0.1) << "the phase slider's effect";
    EXPECT_DOUBLE_EQ(SoundcardCorrectionAmpBalance, 0.25);
    // The default model's LO is fixed: it has no RIT of its own, and the tuned frequency (here
    // a quarter of the sample rate below the LO) puts the RIT line, whatever was stored.
    EXPECT_EQ(RITOffset, 12000);
    EXPECT_EQ(SoundCard->CurrentPlaybackDevice(), 2);
    EXPECT_EQ(SoundCard->CurrentCaptureDevice(), 2);
    EXPECT_TRUE(PerfStatsOn && MuteAf && MuteAFOnDRM && PhaseBitCorrection);
    EXPECT_EQ(Main.chkPerfStatsOn()->Value(), ui::CheckBox::vbChecked);
    EXPECT_EQ(Main.chkMute()->Value(), ui::CheckBox::vbChecked);

    // Times 100000 this is about 1234567.9; cutting off the fraction would save 1234567.
    NoiseFloor = 12.3456789f;
    Main.chkMute()->SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_FALSE(MuteAf);
    Main.Unload();
    plat::ReloadSettings();
    EXPECT_EQ(Stored("NoiseFloor"), "1234568") << "whole, rounded to the nearest";
    EXPECT_EQ(Stored("MuteAf"), "False");
    EXPECT_EQ(Stored("SoundcardCorrection"), "0.1");
    EXPECT_EQ(Stored("RITSetting"), "12000") << "a fixed LO stores no RIT";
    EXPECT_EQ(Stored("CurrentCaptureDevice"), "2");
    EXPECT_EQ(Stored("DRM.MuteAFOnDRM"), "True");
}

TEST_F(ReceivingMainWindow, ZeroSRequestsAMeasurementOnlyWhenNoneIsPending) {
    Main.Show();
    // Lowered first, so that the request found after the click is the click's own.
    SMeterZeroRequest = false;
    Main.cmdCalibrateSMeter()->OnClick();
    EXPECT_TRUE(SMeterZeroRequest);
    SMeterZeroRequest = false;
}

// The switch shows what is true: a start that failed leaves it at "Off" with "&Close" shown
// and, under "Title Bar Off", the title bar in place; the box names the device and the file.
TEST_F(ReceivingMainWindow, ADeviceThatCannotOpenIsReportedAndTheSwitchStaysOff) {
    Store("FormCaptionOffOnPwrOn", "True");
    // The path lies in the test's own folder, and no file is ever made there.
    const std::string Missing = (Config.Path() / "missing.wav").string();
    // Held by pointer so that the variable can be withdrawn halfway through the test, and
    // withdrawn all the same if an assertion ends the test early.
    auto Capture = std::make_unique<testsupport::ScopedEnv>("ORVIKSDR_CAPTURE_FILE", Missing);
    Main.Show();
    EXPECT_TRUE(Main.TitleBar()) << "the power is off at start: the title bar stays";
    // Drops whatever the load reported, so that the count below is of the switch's boxes alone.
    Boxes.clear();
    Main.optPwr()->Item(0).SetValue(true);
    EXPECT_FALSE(SoundCard->InAction());
    EXPECT_FALSE(ReceiverRunning);
    EXPECT_FALSE(Main.optPwr()->Item(0).Value());
    EXPECT_TRUE(Main.optPwr()->Item(1).Value());
    EXPECT_TRUE(Main.optPwr()->Item(2).Visible()) << "\"&Close\" is back";
    EXPECT_TRUE(Main.TitleBar());
    EXPECT_FALSE(TitleBarHidden);
    ASSERT_EQ(Boxes.size(), 1u);
    // Finding the text at position 0 means that the prompt begins with it; the device's name
    // follows and is left open.
    EXPECT_EQ(Boxes[0].rfind("Unable to read the capture file\ncapture device ", 0), 0u) << Boxes[0];
    EXPECT_NE(Boxes[0].find(", File: " + Missing + ": "), std::string::npos) << Boxes[0];

    // With a device that opens, "On" takes the title bar away as the option says.
    Capture.reset();
    Main.optPwr()->Item(0).SetValue(true);
    EXPECT_TRUE(ReceiverRunning);
    EXPECT_FALSE(Main.TitleBar());
    Main.optPwr()->Item(1).SetValue(true);
    EXPECT_TRUE(Main.TitleBar());
    // TearDown does not lower this flag, so it is done here.
    FormCaptionOffOnPwrOn = false;
}

// A display size outside the four is read as the nearest one and saved so.
TEST_F(ReceivingMainWindow, AStoredDisplayModeOutOfRangeIsReadIntoRange) {
    // 7 comes down to 3 and -2 up to 0. The name Stored hides the fixture's reader inside the
    // loop, which is why the check below goes through this.
    for (const auto& [Stored, Used] : {std::pair{"7", 3}, std::pair{"-2", 0}}) {
        Store("DisplayMode", Stored);
        Main.Show();
        EXPECT_EQ(DisplayMode, Used) << Stored;
        Main.Unload();
        plat::ReloadSettings();
        EXPECT_EQ(this->Stored("DisplayMode"), std::to_string(Used));
    }
}

TEST_F(ReceivingMainWindow, PowerOnRunsTheGeneratorThroughTheChainAndOffStopsIt) {
    // Without the statistics switched on the panel would stay empty and the wait below would run
    // out.
    Store("PerfStatsOn", "True");
    Main.Show();
    ReceiveBlocks& Blocks = *Main.Blocks();
    Main.optPwr()->Item(0).SetValue(true);
    EXPECT_TRUE(ReceiverRunning);
    ASSERT_TRUE(SoundCard->InAction()) << "the signal generator and the null output open";
    EXPECT_FALSE(SpectrumAnalyser->Freeze);

    // Each block leaves its peaks in the histories; each played block arms the statistics
    // timer, which fills the panel.
    ASSERT_TRUE(PumpUntil([&] { return Blocks.PeakInIndex >= 6 && !Main.lblStatsVal()->Item(4).Caption().empty(); }, 10s));
    EXPECT_GT(Blocks.PeakInHistory[0], 0) << "the generator's band reached the handler";
    EXPECT_GT(Blocks.PeakOutHistory[2], 0) << "the chain put audio out";
    EXPECT_NE(Main.lblStatsVal()->Item(0).Caption().find(" dB"), std::string::npos);
    EXPECT_NE(Main.lblStatsVal()->Item(5).Caption().find(" uS"), std::string::npos);
    const std::string LO = Main.lblStatsVal()->Item(3).Caption();
    // The length is tested first: on a shorter text the subtraction would wrap round and compare
    // would throw.
    EXPECT_TRUE(LO.size() > 3 && LO.compare(LO.size() - 3, 3, " Hz") == 0) << LO;
    EXPECT_TRUE(Main.chkIQSelectUpper()->Visible()) << "a fixed LO offers the I/Q half";
    EXPECT_FALSE(Main.optMode()->Item(6).Visible()) << "no SAM for I/Q input";
    EXPECT_TRUE(Main.optSpectrumSource()->Item(4).Visible());

    Main.optPwr()->Item(1).SetValue(true);
    EXPECT_FALSE(ReceiverRunning);
    EXPECT_FALSE(SoundCard->InAction());
    EXPECT_TRUE(SpectrumAnalyser->Freeze);
    EXPECT_FALSE(Main.tmrPerfStats()->Enabled());
    const int32_t Index = Blocks.PeakInIndex;
    // A condition that never holds makes this a plain wait of 300 ms, time for a late block to
    // show itself in the index.
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Blocks.PeakInIndex, Index) << "no block after Off";
    EXPECT_FALSE(Main.tmrPerfStats()->Enabled());
}

TEST_F(ReceivingMainWindow, EachPlayedBlockArmsOneStatisticsRun) {
    Main.Show();
    ASSERT_FALSE(Main.tmrPerfStats()->Enabled());
    std::vector<int16_t> Ring;
    // Reports a played block by hand. The power is off and the ring is empty, so nothing but the
    // arming of the timer is at work.
    SoundCard->DataOut(Ring, 0, 0);
    EXPECT_TRUE(Main.tmrPerfStats()->Enabled());
    EXPECT_EQ(Main.tmrPerfStats()->Interval(), 10);
    // Called directly instead of waiting out the 10 ms; the run must switch off its own timer, or
    // it would repeat without a new block.
    Main.tmrPerfStats_Timer();
    EXPECT_FALSE(Main.tmrPerfStats()->Enabled()) << "the run switches its timer off";
}

TEST_F(ReceivingMainWindow, UnloadAskedForInsideABlockWaitsUntilTheBlockIsDone) {
    Main.Show();
    bool StillLoaded = false;
    // A termination request or "&Close" handled in a pump inside the chain.
    Main.Blocks()->IQChain = [&](SampleBlock&, SampleBlock&, int32_t) {
        // Takes the place of the receive chain, so the unload is asked for while
        // SoundCard_DataReady is still on the stack. Whether the window is loaded has to be noted
        // here, inside the block.
        Main.Unload();
        StillLoaded = Main.IsLoaded();
    };
    SampleBlock A(static_cast<size_t>(PublicConstants::BlockSize) + 1, 0), B = A;
    // Returns with the unload still owed; it is carried out once events are run again, which the
    // wait below does.
    Main.SoundCard_DataReady(A, B, PublicConstants::BlockSize);
    EXPECT_TRUE(StillLoaded) << "the handler still uses what the unload releases";
    EXPECT_TRUE(PumpUntil([&] { return !Main.IsLoaded(); }, 2s)) << "the unload follows once the block is done";
    EXPECT_EQ(SoundCard, nullptr);
}

TEST_F(ReceivingMainWindow, AutoStartSwitchesTheReceiverOnAtTheEndOfTheLoad) {
    Store("AutoStartSDR", "True");
    Main.Show();
    // Nothing is pumped after Show, so the start has to have happened before the load returns.
    EXPECT_TRUE(ReceiverRunning);
    EXPECT_TRUE(Main.optPwr()->Item(0).Value());
    EXPECT_TRUE(SoundCard->InAction());
    // Unloads with the power still on, so the unload itself has to stop the receiver.
    Main.Unload();
    EXPECT_FALSE(ReceiverRunning);
}

}  // namespace
