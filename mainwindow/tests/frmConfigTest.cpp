// The configuration window as the main window opens it: real receiver objects, simulated
// ports and the built-in sound devices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigNumbers.h"
#include "config/frmConfig.h"
#include "cy27ee16/clsCY27EE16.h"
#include "cy27ee16/tests/RecordingTransport.h"
#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/BFOReadout.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/frmCalibrate.h"
#include "hardware/modRigList.h"
#include "hardware/modSetupRX.h"
#include "mainwindow/ReceiveBlocks.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "frame/core/CFileVersionInfo.h"
#include "frame/frmSupervisor.h"
#include "platform/version/VersionInfo.h"
#include "tests/support/ProgramRunner.h"
#include "platform/serial/SerialSim.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "receive/OrvikDX8.h"
#include "tests/support/ParportFrames.h"
#include "tests/support/SliderGroove.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPicture.h"

namespace {

// One message box as the program asked for it. Both texts are kept because some tests check the
// title as well as the prompt, while the Boxes list filled beside it holds the prompt alone.
struct Box {
    std::string Title, Prompt;
};

class frmConfigTest : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        // Set after the base class's SetUp so that this responder is the one in force. It answers
        // every box with vbOK at once, so a refused Apply returns to the test instead of waiting
        // for a person, and the test then counts and reads the entries in Shown.
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Shown.push_back({R.Title, R.Prompt});
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
    }
    void TearDown() override {
        // The window is a single shared instance, so one left open by a test that stopped at a
        // failed assertion would still be loaded in the next test. It is closed while the main
        // window and the receiver objects of the base fixture still exist.
        if (Win.IsLoaded()) Win.Unload();
        // Widgets released with deleteLater are destroyed only when their deferred-delete events
        // are delivered. Sending these here ends the old widgets before the base fixture is taken
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // These are process-wide variables that outlive a test: ConfigLastTabShown would choose
        // the first tab of the next test, and a DspBusy left true would hold up its device change.
        ConfigOpen = false;
        ConfigLastTabShown = 1;
        DspBusy = false;
        // Forgets the ports that a test marked absent with SetAbsent, so that later tests find the
        // simulated ports in their initial state.
        plat::SerialSim::Reset();
        StartedProgramFixture::TearDown();
    }
    // Opens the window as the main window's "Config" does.
    void OpenConfig() {
        // Goes through the button's own handler, not straight to the window, so the check against
        // opening twice and the setting of ConfigOpen are exercised too.
        K().cmdConfig.OnClick();
        ASSERT_TRUE(Win.IsLoaded());
    }
    // Position counts from 0, with -1 for no selection. The selection also runs the list's
    // handler: after a choice in the model list the boxes are refilled and NewSDRModelNo is set,
    // as the tests below rely on.
    void Choose(ui::ComboBox& List, int Position) { List.SetListIndex(Position); }
    // The model list's position of model number Model.
    int ModelPosition(int32_t Model) {
        // A model's place in the list need not equal its number, so the number is looked up in the
        // item data. The result is -1 when no entry carries it.
        for (int I = 0; I < Win.cboSDRModel.ListCount(); ++I)
            if (Win.cboSDRModel.ItemData(I) == Model) return I;
        return -1;
    }
    // Finds a model's number by its exact name in the definition table, so that the tests do not
    // depend on the numbering. A name that is not in the table gives -1.
    int ModelNamed(const std::string& Name) {
        for (const RxDefinition& R : RXDefinitions::Table)
            if (R.Name == Name) return R.Index;
        return -1;
    }
    static void PumpFor(int Ms) {
        // Keeps the event loop turning for at least Ms milliseconds. A plain sleep would not do,
        // as timers and queued calls of the program run on this same thread and would stand still.
        QElapsedTimer T;
        T.start();
        while (T.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Reads the pointer afresh on each call. An Apply that changes the model puts a new object in
    // ReceiverObjects::VFO, so a reference taken before such an Apply must not be used after it.
    static clsVFO& Core() { return *ReceiverObjects::VFO; }
    // A user's drag of a slider to Value.
    static void Drag(ui::Slider& S, int Value) { qobject_cast<QSlider*>(S.Widget())->setValue(Value); }

    frmConfig& Win = frmConfig::Instance();
    std::vector<Box> Shown;
};

TEST_F(frmConfigTest, OpensOnceWithItsCaptionAndTabs) {
    Open();
    OpenConfig();
    EXPECT_TRUE(ConfigOpen);
    EXPECT_EQ(Win.Caption(), "OrvikSDR - Configuration");
    EXPECT_EQ(Win.TabStrip1.TabCount(), frmConfig::TabCount);
    EXPECT_EQ(Win.TabStrip1.TabToolTip(2), "Configure Soundcard Items");
    EXPECT_EQ(Win.SoundCard, Main.Sound());
    // The widget's address identifies the window: an unchanged address after the second click
    // shows that the window was neither rebuilt nor doubled.
    QWidget* First = Win.Widget();
    K().cmdConfig.OnClick();
    EXPECT_EQ(Win.Widget(), First) << "a second click opens nothing";
    Win.cmdCancel_Click();
    EXPECT_FALSE(Win.IsLoaded());
    EXPECT_FALSE(ConfigOpen);

    // A close request from the window manager acts as "&Cancel".
    OpenConfig();
    Win.Widget()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Win.IsLoaded());
    EXPECT_FALSE(ConfigOpen);
    OpenConfig();
    Main.Unload();
    EXPECT_FALSE(Win.IsLoaded()) << "the main window takes it along";
}

// A picture of each tab, for a person to look at.
TEST_F(frmConfigTest, PicturesOfEachTab) {
    Open();
    OpenConfig();
    for (int Tab = 1; Tab <= frmConfig::TabCount; ++Tab) {
        // Tabs count from 1 and the frames from 0, so tab 3 belongs to frConfigs[2]. Exactly one
        // frame may be visible at a time.
        Win.TabStrip1.SetSelectedItem(Tab);
        QCoreApplication::processEvents();
        for (int I = 0; I < frmConfig::TabCount; ++I) EXPECT_EQ(Win.frConfigs[I].Visible(), I == Tab - 1);
        std::string Name = Win.TabStrip1.TabCaption(Tab);
        // The caption becomes part of a file name, where a slash would be taken for a directory.
        // "A/B C" becomes "A_B_C".
        for (char& C : Name)
            if (C == ' ' || C == '/') C = '_';
        EXPECT_TRUE(testsupport::SaveWindowPicture(
            Win.Widget(), testsupport::ScreenshotDir() / ("Config_" + std::to_string(Tab) + "_" + Name + ".png")));
    }
}

TEST_F(frmConfigTest, OpensOnTheLastTabShown) {
    Open();
    struct Case {
        int32_t Stored, Shown;
    };
    // Numbers outside the tabs, here 0, -3 and 11, fall back to the first tab, while 4 and the
    // highest one, 10, are taken as stored.
    for (const Case& C : {Case{0, 1}, Case{-3, 1}, Case{11, 1}, Case{4, 4}, Case{10, 10}}) {
        ConfigLastTabShown = C.Stored;
        OpenConfig();
        EXPECT_EQ(Win.TabStrip1.SelectedItem(), C.Shown) << C.Stored;
        for (int I = 0; I < frmConfig::TabCount; ++I) EXPECT_EQ(Win.frConfigs[I].Visible(), I == C.Shown - 1);
        Win.cmdCancel_Click();
    }
    // Kept by the main window across a restart.
    OpenConfig();
    Win.TabStrip1.SetSelectedItem(6);
    Win.cmdCancel_Click();
    // The tab shown is remembered even when the window is left with "Cancel", since it is no
    // setting that the user has to apply.
    EXPECT_EQ(ConfigLastTabShown, 6);
    Main.Unload();
    EXPECT_EQ(Stored("ConfigLastTabShown"), "6");
    // Overwrites the value in memory, so the 6 expected below can only come from the settings that
    // the main window reads when it is shown again.
    ConfigLastTabShown = 1;
    Main.Show();
    OpenConfig();
    EXPECT_EQ(Win.TabStrip1.SelectedItem(), 6);
}

TEST_F(frmConfigTest, LoadShowsTheLiveValues) {
    Open();
    // The values are put into the running objects before the window opens, so the boxes can show
    // them only if loading reads the live objects. The port address 888 is 378 in hexadecimal, and
    // the wait time of 5 microseconds appears with nine decimals.
    Core().LetIFFrequency(455000);
    Core().LetOscMultiplier(3);
    Core().LetPLLMultiplier(4);
    ReceiverObjects::DDSParallelIF->LetPortAddress(888);
    ReceiverObjects::DDSParallelIF->LetWaitTime(0.000005);
    OpenConfig();
    EXPECT_EQ(Win.txtIFFrequency.Text(), "0 455 000");
    EXPECT_EQ(Win.txtPortAddress.Text(), "&H378");
    EXPECT_EQ(Win.txtParallelPortBitPeriod.Text(), "0.000005000");
    EXPECT_EQ(Win.cboVFOMult.Text(), "4") << "3 shows the nearest power of two";
    EXPECT_EQ(Win.cboPLLMultiplier.Text(), "4");
    EXPECT_EQ(Win.cboSDRModel.ItemData(Win.cboSDRModel.ListIndex()), 13);
    // Device numbers count from 1 and list positions from 0, so device 1 stands at position 0.
    EXPECT_EQ(Win.cboPlayDevices.ListIndex(), Main.Sound()->CurrentPlaybackDevice() - 1);
    // Apply writes back what the lists and boxes show, not what was loaded. The multiplier 3 was
    // shown as 4 and therefore becomes 4 in the running object, while values shown exactly come
    // back unchanged.
    Win.cmdApply_Click();
    EXPECT_EQ(Core().OscMultiplier(), 4);
    EXPECT_EQ(Core().PLLMultiplier(), 4);
    EXPECT_EQ(ReceiverObjects::DDSParallelIF->PortAddress().Value(), 888);
    Win.cmdCancel_Click();

    // Frequencies are shown in groups of three digits, padded with zeros to seven digits: 455000
    // gives "0 455 000". This eight-digit value needs no padding.
    Core().LetIFFrequency(45000000);
    // The box rounds 48000.6 to 48001, and since Apply reads the box, the fraction is gone from
    // the running clock afterwards.
    ASSERT_TRUE(Core().OscType->LetClkIn(48000.6).Ok());
    OpenConfig();
    EXPECT_EQ(Win.txtIFFrequency.Text(), "45 000 000");
    EXPECT_EQ(Win.txtDDSClkin.Text(), "0 048 001") << "a calibrated clock in whole hertz";
    Win.cmdApply_Click();
    EXPECT_EQ(Core().OscType->ClkIn().Value(), 48001.0);
    Win.cmdCancel_Click();
}

// A stored value that no list can show leaves the list without selection; Apply keeps the
// setting as it was.
TEST_F(frmConfigTest, ValuesNoListCanShowAreKept) {
    Open();
    Core().LetPLLMultiplier(0);
    // Read back instead of assumed, because the setter need not take a zero as given. The empty
    // selection is expected only if the value really is zero or less; that Apply keeps the value
    // is checked in either case.
    const int32_t Pll = Core().PLLMultiplier();
    ReceiverObjects::DDSSerialIF->LetPortNo(17);
    OpenConfig();
    if (Pll <= 0) {
        EXPECT_EQ(Win.cboPLLMultiplier.ListIndex(), -1);
    }
    EXPECT_EQ(Win.cboComPort.ListIndex(), -1);
    // Picks the serial transport, so Apply has to deal with the serial port while its list has no
    // selection. Port 17 must survive that.
    Win.optIF[0].SetValue(true);
    Win.cmdApply_Click();
    EXPECT_EQ(Core().PLLMultiplier(), Pll);
    EXPECT_EQ(ReceiverObjects::DDSSerialIF->PortNo().Value(), 17);
}

TEST_F(frmConfigTest, ChoosingAModelShowsItsValuesAndChangesNothingYet) {
    Open();
    OpenConfig();
    const int Halden = ModelNamed("Elektor DRM - Halden");
    const RxDefinition& R = *RXDefinitions::Model(Halden);
    // The running chip and model number are compared after the choice: choosing fills boxes and
    // the New... fields, and the receiver changes only with Apply.
    const int32_t ChipBefore = modSetupRX::DDSChip;
    Win.txtBitPeriod.SetText("0.000007000");
    Choose(Win.cboSDRModel, ModelPosition(Halden));
    EXPECT_EQ(Win.NewSDRModelNo, Halden);
    EXPECT_EQ(Win.txtIFFrequency.Text(), "0 455 000");
    EXPECT_EQ(Win.txtDDSClkin.Text(), "50 000 000");
    EXPECT_EQ(Win.cboIOUPDBitNo.ListIndex(), R.IOUPDBitNo);
    EXPECT_EQ(Win.cboSDATABitNo.ListIndex(), R.SDATABitNo);
    // The model's interface type is itself the index of its option button, so the order of optIF
    // must match the type numbers.
    EXPECT_TRUE(Win.optIF[R.DDSInterfaceType].Value());
    EXPECT_EQ(Win.txtBitPeriod.Text(), "0.000007000") << "boxes outside the refill keep their edits";
    EXPECT_EQ(SDRModelNo, 13);
    EXPECT_EQ(modSetupRX::DDSChip, ChipBefore);

    // Stored values win over the table's.
    plat::SaveSetting("OrvikSDR", "RXModel.Elektor DRM - Halden", "OscMultiplier", "8");
    // Goes by way of model 13 so that the Halden model is chosen anew. Its boxes are filled at the
    // moment of choosing, and only then can the multiplier 8 saved above be picked up.
    Choose(Win.cboSDRModel, ModelPosition(13));
    Choose(Win.cboSDRModel, ModelPosition(Halden));
    EXPECT_EQ(Win.cboVFOMult.Text(), "8");

    // The rig list only for the Hamlib model; leaving it keeps the rig chosen.
    EXPECT_FALSE(Win.cboHamLibModel.Enabled());
    Choose(Win.cboSDRModel, ModelPosition(ModelNamed("Hamlib")));
    EXPECT_TRUE(Win.cboHamLibModel.Enabled());
    // The rig list's position is not the rig number either, so the number is taken from the item
    // data of the chosen entry.
    Choose(Win.cboHamLibModel, 3);
    const int32_t Rig = Win.NewHamLibRigNo;
    EXPECT_EQ(Rig, Win.cboHamLibModel.ItemData(3));
    Choose(Win.cboSDRModel, ModelPosition(Halden));
    EXPECT_FALSE(Win.cboHamLibModel.Enabled());
    EXPECT_EQ(Win.cboHamLibModel.ListIndex(), 3);
    EXPECT_EQ(Win.NewHamLibRigNo, Rig);

    // "Defaults" take the chosen model's record, not the running one's.
    const int Drb = ModelNamed("NTI DRB 30");
    const RxDefinition& D = *RXDefinitions::Model(Drb);
    Choose(Win.cboSDRModel, ModelPosition(Drb));
    // Spoils a bit number and the port address first, so that the button has something to put
    // back. The New... fields are checked as well as the lists, because both must follow the
    // refill.
    Win.cboIOUPDBitNo.SetListIndex(7);
    Win.txtPortAddress.SetText("&H278");
    Win.cmdParallelPortDefaults_Click();
    EXPECT_EQ(Win.txtPortAddress.Text(), "&H378");
    EXPECT_EQ(Win.txtParallelPortBitPeriod.Text(), "0.000005000");
    EXPECT_EQ(Win.cboIOUPDBitNo.ListIndex(), D.IOUPDBitNo);
    EXPECT_EQ(Win.NewIOUPDBitNo, D.IOUPDBitNo);
    EXPECT_EQ(Win.NewSCLCKBitNo, D.SCLCKBitNo);
    EXPECT_EQ(Win.chkInvertingIF.Value(), D.Inverting ? 1 : 0);
    // The serial bit period has its own button. Until now the box still held the 0.000007000 typed
    // at the start, which neither the model changes nor the parallel port's defaults touched.
    Win.cmdBitPeriodDefault_Click();
    EXPECT_EQ(Win.txtBitPeriod.Text(), "0.000005000");
}

// A model that resets its hardware gets the main window's reset timer when the
// configuration window changes to it, not only at the next start; a model that cannot
// reset stops it.
TEST_F(frmConfigTest, AModelChangeArmsOrStopsTheResetTimer) {
    const int Drb = ModelNamed("NTI DRB 32");
    // The reset ability is stored in the model's own section before the program starts. It must
    // take effect when Apply sets up that model, while the program starts on model 13 with the
    // timer off.
    plat::SaveSetting("OrvikSDR", "RXModel.NTI DRB 32", "CanDoRxHWReset", "True");
    Open();
    ASSERT_FALSE(K().tmrRxReset.Enabled());
    OpenConfig();
    Choose(Win.cboSDRModel, ModelPosition(Drb));
    Win.cmdApply_Click();
    ASSERT_EQ(SDRModelNo, Drb);
    // The receiver core refers to the main window's timer through this pointer, and a null pointer
    // stands for a model without reset. Interval and time-out must agree, here at 10000 ms or ten
    // seconds.
    ASSERT_NE(ReceiverObjects::VFO->RXResetTimer, nullptr);
    EXPECT_TRUE(K().tmrRxReset.Enabled());
    EXPECT_EQ(K().tmrRxReset.Interval(), 10000);
    EXPECT_EQ(ReceiverObjects::VFO->RxResetTimeOut, 10000);
    EXPECT_EQ(K().chkHWResetOnFrequChange.Value(), ui::CheckBox::vbChecked);

    Choose(Win.cboSDRModel, ModelPosition(13));
    Win.cmdApply_Click();
    ASSERT_EQ(SDRModelNo, 13);
    EXPECT_FALSE(K().tmrRxReset.Enabled());
    EXPECT_EQ(ReceiverObjects::VFO->RXResetTimer, nullptr);
}

TEST_F(frmConfigTest, IFAndClockChecks) {
    Open();
    // IF "-1" in an Apply that also changes the model, the devices, the transport and the port.
    OpenConfig();
    const int32_t Play = Main.Sound()->CurrentPlaybackDevice();
    const int32_t TypeBefore = Core().DDSInterfaceType;
    Choose(Win.cboSDRModel, ModelPosition(12));
    // Picks a device that differs from the current one whatever that is: with device 1 in use
    // position 1 means device 2, otherwise position 0 means device 1. The later tests use the same
    // expression.
    Choose(Win.cboPlayDevices, Play == 1 ? 1 : 0);
    Win.optIF[1].SetValue(true);
    Win.txtIFFrequency.SetText("-1");
    Shown.clear();
    // Apply works in steps and stops at the first refused value without undoing earlier steps. The
    // model is therefore already 12, while the playback device and the transport, which come after
    // the check, stay as they were.
    Win.cmdApply_Click();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Prompt, "IF Frequency must be greater than 0.0 MHZ");
    EXPECT_EQ(Shown[0].Title, "OrvikSDR - Configuration CLKIN - ERROR");
    EXPECT_EQ(SDRModelNo, 12) << "the model change comes before the check";
    EXPECT_EQ(Main.Sound()->CurrentPlaybackDevice(), Play);
    EXPECT_NE(Core().DDSInterfaceType, 1);
    (void)TypeBefore;
    // "&OK" shows it again and still closes.
    Shown.clear();
    Win.cmdOK_Click();
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_FALSE(Win.IsLoaded());
    EXPECT_FALSE(ConfigOpen);

    // Clock "1": steps 4 and 5 have taken effect.
    OpenConfig();
    const bool AutoBefore = Core().AutoUpdate;
    const int32_t MultBefore = Core().OscMultiplier();
    Win.txtIFFrequency.SetText("0 012 345");
    // The tick and the multiplier are set to something other than their present values, so it
    // shows which of them took effect. List position 3 is the multiplier 8, so a present 8 is
    // replaced by the entry at position 0.
    Win.chkAutoDDSRefresh.SetValue(AutoBefore ? 0 : 1);
    Win.cboVFOMult.SetListIndex(MultBefore == 8 ? 0 : 3);
    Win.txtDDSClkin.SetText("1");
    Shown.clear();
    Win.cmdApply_Click();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Prompt, "CLKIN must be greater than 1.0000 MHZ");
    EXPECT_EQ(Shown[0].Title, "OrvikSDR - Configuration CLKIN - ERROR");
    EXPECT_EQ(Core().IFFrequency(), 12345);
    EXPECT_NE(Core().AutoUpdate, AutoBefore);
    // The multiplier belongs to the same step as the clock, so a refused clock keeps it from being
    // written, although the IF and the refresh option went through.
    EXPECT_EQ(Core().OscMultiplier(), MultBefore);

    struct Case {
        const char* IF;
        const char* Clock;
        bool Refused;
    };
    // Covers what the text conversion can give: "abc" reads as 0 and spaces between digits are
    // skipped, so both of these are taken. 1e999 overflows a double to infinity, and 1e10 is
    // finite but more than a 32-bit integer can hold.
    const Case Cases[] = {
        {"0", "0 048 000", false}, {"abc", "48000", false}, {"1e999", "48000", true},
        {"0", "1e999", true},      {"1e10", "48000", true}, {"0", "0", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.IF) + " / " + C.Clock);
        Win.txtIFFrequency.SetText(C.IF);
        Win.txtDDSClkin.SetText(C.Clock);
        Shown.clear();
        Win.cmdApply_Click();
        EXPECT_EQ(Shown.size(), C.Refused ? 1u : 0u);
        if (!C.Refused) {
            EXPECT_EQ(Core().IFFrequency(), 0);
            EXPECT_EQ(Core().OscType->ClkIn().Value(), 48000.0);
        }
    }
}

TEST_F(frmConfigTest, CalibrationFillsTheClockBoxOnlyWhenApplied) {
    Open(ModelNamed("IQ,AD9850 DDS"));
    // The tuned frequency is in tenths of a hertz, so this is 7 055 000 Hz. The official frequency
    // 7055010 typed below, in whole hertz, is thus 10 Hz higher and must move the clock.
    Core().LetTunedFrequency(70550000);
    OpenConfig();
    const std::string Before = Win.txtDDSClkin.Text();
    // The dialog is modal: answer it from the event loop it runs.
    auto Answer = [](bool Apply) {
        // Has to be queued before the click, since cmdCalDDS_Click does not return until the
        // dialog is closed. The zero timer fires in the dialog's event loop, where the dialog is
        // found among the open forms by its type.
        QTimer::singleShot(0, [Apply] {
            for (ui::Form* F : ui::Forms())
                if (auto* Dialog = dynamic_cast<frmCalibrate*>(F)) {
                    if (!Apply) {
                        Dialog->cmdCancel.OnClick();
                        return;
                    }
                    Dialog->txtOfficialFreq.SetText("7055010");
                    Dialog->cmdApply.OnClick();
                }
        });
    };
    Answer(false);
    Win.cmdCalDDS_Click();
    EXPECT_EQ(Win.txtDDSClkin.Text(), Before);
    Answer(true);
    Win.cmdCalDDS_Click();
    const double Clock = Core().OscType->ClkIn().Value();
    // The box is compared with the clock of the running chip put through the same formatting
    // function, so no particular clock value is assumed. That it also differs from the earlier
    // text shows that the calibration had an effect.
    EXPECT_EQ(Win.txtDDSClkin.Text(), ConfigNumbers::FrequencyText(Clock));
    EXPECT_NE(Win.txtDDSClkin.Text(), Before);
}

// Model 2 ("IQ,AD9850 DDS") runs its chip at four times the LO. Calibrating on a station
// heard exactly where it is shown keeps the clock; with the station 100 Hz above the shown
// 999 kHz, the clock moves by the chip's own error, so the word sent after Apply makes, at
// the clock the chip really runs on, the 4 x (999000 + 12000) Hz the display asks for.
TEST_F(frmConfigTest, CalibratingAFourTimesModelMovesTheClockByTheChipsError) {
    const std::filesystem::path Log = Config.Path() / "sim.log";
    // Set before the program starts, so that the simulated ports have their log in place from the
    // first transfer.
    testsupport::ScopedEnv LogEnv("ORVIKSDR_SIMULATE_LOG", Log.string());
    Open(ModelNamed("IQ,AD9850 DDS"));
    const std::string Section = "RXModel.IQ,AD9850 DDS";
    auto Calibrate = [&](const char* Official) {
        // 9 990 000 tenths of a hertz are the 999 kHz shown. It is set again before each
        // calibration so that both start from the same station.
        Core().LetTunedFrequency(9990000);
        OpenConfig();
        QTimer::singleShot(0, [Official] {
            for (ui::Form* F : ui::Forms())
                if (auto* Dialog = dynamic_cast<frmCalibrate*>(F)) {
                    Dialog->txtOfficialFreq.SetText(Official);
                    Dialog->cmdApply.OnClick();
                }
        });
        Win.cmdCalDDS_Click();
        // Drops what was logged so far. The frame found afterwards must then come from the "&OK"
        // below, which applies the new clock and closes the window for the next round.
        std::filesystem::remove(Log);
        Win.cmdOK_Click();
        ASSERT_FALSE(Win.IsLoaded());
    };

    Calibrate("999000");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "CLKIn", ""), "100000000") << "no error keeps the clock";

    Calibrate("999100");
    // The chip's output is proportional to its clock. A station heard 100 Hz off means an LO of 1
    // 011 100 Hz where 1 011 000 Hz was meant, so the true clock is 100 MHz x 1011100 / 1011000,
    // about 100 009 891 Hz.
    const double TrueClock = 100e6 * (999100.0 + 12000) / (999000.0 + 12000);
    EXPECT_NEAR(Core().OscType->ClkIn().Value(), TrueClock, 1.0);
    const auto Word = testsupport::LastAD9850Word(testsupport::ParportBytes(testsupport::ReadFile(Log)));
    ASSERT_TRUE(Word.has_value()) << "no frame after Apply";
    // The chip makes word x clock / 2^32 Hz, and 4294967296 is 2^32. At about 100 MHz one step of
    // the word is 0.023 Hz, so the tolerance of 0.05 Hz around 4 044 000 Hz leaves room for the
    // rounding of the word and of the clock to whole hertz.
    EXPECT_NEAR(*Word * TrueClock / 4294967296.0, 4 * (999000.0 + 12000), 0.05);
}

// "Calibrate" is for a DDS chip's clock: with a crystal-controlled model or a clock generator
// it is off, and it follows the model applied.
TEST_F(frmConfigTest, CalibrateIsOnlyForADDSChip) {
    Open(ModelNamed("IQ,AD9850 DDS"));
    OpenConfig();
    EXPECT_TRUE(Win.cmdCalDDS.Enabled());
    struct Case {
        const char* Model;
        bool Enabled;
    };
    // The cases alternate, so the button is switched both off and on again within one opening of
    // the window. The Apply matters: the state is taken from the model that is running.
    for (const Case& C : {Case{"Soft Rock 40-7.055MHz", false}, Case{"Fenwa-M", true}, Case{"IQ,CY27EE16 Clock Gen", false},
                          Case{"Sat Schneider DRT1", true}}) {
        SCOPED_TRACE(C.Model);
        Choose(Win.cboSDRModel, ModelPosition(ModelNamed(C.Model)));
        Win.cmdApply_Click();
        EXPECT_EQ(Win.cmdCalDDS.Enabled(), C.Enabled);
    }
}

// A DDS clock typed beyond what the chip's word serves, or below what the bottom of the
// model's range needs ("Sat Schneider DRT1": LO = RF + 45 MHz from 10 kHz up), is refused at
// once, with the range.
TEST_F(frmConfigTest, AClockBeyondTheChipIsRefusedWhereItIsTyped) {
    Open(ModelNamed("Sat Schneider DRT1"));
    OpenConfig();
    // The list runs from a clock with one zero too many down to nearly nothing, and holds the two
    // values just outside the range: 429 496 730 above it and 90 020 000 below it. The latter is
    // exactly twice the 45 010 000 Hz LO needed at 10 kHz.
    for (const char* Typed : {"3600960000", "500000000", "429496730", "90020000", "50000000", "2"}) {
        SCOPED_TRACE(Typed);
        Win.txtDDSClkin.SetText(Typed);
        Shown.clear();
        const auto Begin = std::chrono::steady_clock::now();
        Win.cmdApply_Click();
        // The refusal has to come promptly, so the time is part of the check: an Apply that gets
        // busy with an unusable clock before it complains fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - Begin, std::chrono::seconds(2));
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_NE(Shown[0].Prompt.find("from 90 020 001 to 429 496 729 Hz"), std::string::npos) << Shown[0].Prompt;
        // A refusal leaves the running clock at the model's 360 096 000 Hz. It is checked after
        // each value, because a single one let through would change the starting point of the
        // rest.
        EXPECT_EQ(Core().OscType->ClkIn().Value(), 360096000.0);
    }
    // Both ends named in the message belong to the range. Each must be accepted without a box and
    // arrive in the chip object exactly.
    Win.txtDDSClkin.SetText("90020001");
    Shown.clear();
    Win.cmdApply_Click();
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(Core().OscType->ClkIn().Value(), 90020001.0);
    Win.txtDDSClkin.SetText("429496729");
    Shown.clear();
    Win.cmdApply_Click();
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(Core().OscType->ClkIn().Value(), 429496729.0);
}

TEST_F(frmConfigTest, CorrectionSlidersActAtOnceAndOutliveCancel) {
    Open();
    // Set before the window opens, as loading positions the sliders from these variables. The
    // balance slider counts in ten-thousandths, so 0.25 is position 2500.
    SoundcardCorrection = 0.1;
    SoundcardCorrectionAmpBalance = 0.25;
    OpenConfig();
    EXPECT_EQ(Win.sldPhaseAngle.Value(), 573);  // 0.1 rad in hundredths of a degree
    EXPECT_EQ(Win.lblPhaseAngle.Caption(), "05.73 Degrees");
    EXPECT_EQ(Win.lblAmplitudeGain.Caption(), "0.2500");

    int Rebuilds = Main.MakeFiltersCount();
    Win.sldPhaseAngle_MouseDown(1);  // only the right button resets
    EXPECT_EQ(Win.sldPhaseAngle.Value(), 573);
    QWidget* Phase = Win.sldPhaseAngle.Widget();
    // A real mouse event is sent to the Qt widget here, so that the way from the widget to the
    // reset is tested and not just the handler, which the line above called directly with the left
    // button.
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(5, 5), Phase->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Phase, &Press);
    EXPECT_EQ(Win.sldPhaseAngle.Value(), 0);
    EXPECT_EQ(Win.lblPhaseAngle.Caption(), "00.00 Degrees");
    EXPECT_EQ(Win.sldPhaseAngle.ToolTipText(), "0.0000 Radians");
    EXPECT_EQ(SoundcardCorrection, 0.0);
    EXPECT_EQ(Main.MakeFiltersCount(), Rebuilds + 1) << "receiver off: rebuilt at once";

    struct Case {
        int Position;
        const char* Degrees;
        const char* Radians;
    };
    for (const Case& C : {Case{9000, "90.00 Degrees", "1.5708 Radians"}, Case{-1250, "-12.50 Degrees", "-0.2182 Radians"},
                          Case{-9000, "-90.00 Degrees", "-1.5708 Radians"}}) {
        Rebuilds = Main.MakeFiltersCount();
        Drag(Win.sldPhaseAngle, C.Position);
        EXPECT_EQ(Win.lblPhaseAngle.Caption(), C.Degrees);
        EXPECT_EQ(Win.sldPhaseAngle.ToolTipText(), C.Radians);
        // The expected value must use the same 15-digit pi as the program. EXPECT_DOUBLE_EQ allows
        // four units in the last place, and at 90 degrees a full-precision pi would already be
        // about seven away.
        EXPECT_DOUBLE_EQ(SoundcardCorrection, C.Position / 100.0 * 3.14159265358979 / 180.0);
        EXPECT_EQ(Main.MakeFiltersCount(), Rebuilds + 1);
    }

    Rebuilds = Main.MakeFiltersCount();
    Drag(Win.sldAmpBalance, 10000);
    EXPECT_EQ(Win.lblAmplitudeGain.Caption(), "1.0000");
    EXPECT_EQ(SoundcardCorrectionAmpBalance, 1.0);
    // Called directly with 2, the right button, which puts the slider back to zero as on the phase
    // slider.
    Win.sldAmpBalance_MouseDown(2);
    EXPECT_EQ(Win.lblAmplitudeGain.Caption(), "0.0000");
    EXPECT_EQ(SoundcardCorrectionAmpBalance, 0.0);
    Drag(Win.sldAmpBalance, -2500);
    EXPECT_EQ(Main.MakeFiltersCount(), Rebuilds) << "the balance needs no rebuild";

    Win.cmdCancel_Click();
    // The sliders write to the variables while they move, so "Cancel" has nothing to hold back:
    // the last positions, -90 degrees and -0.25, stay in force.
    EXPECT_DOUBLE_EQ(SoundcardCorrection, -9000 / 100.0 * 3.14159265358979 / 180.0);
    EXPECT_EQ(SoundcardCorrectionAmpBalance, -0.25);
}

// A tap on a correction slider's groove, press and release queued together as a touchpad or
// a fast click gives them, steps one page and stops: the update pumps nothing inside the
// slider's press, and the slider holds a release back until its press is handled.
TEST_F(frmConfigTest, AGrooveTapStepsOncePage) {
    Open();
    SoundcardCorrection = 0.0;
    SoundcardCorrectionAmpBalance = 0.0;
    OpenConfig();
    // The sliders have to be on the visible tab, since the taps are aimed with the widgets'
    // laid-out size and at the place of the groove. The isVisible check below guards this.
    Win.TabStrip1.SetSelectedItem(2);  // "Soundcard"
    QCoreApplication::processEvents();
    struct Case {
        ui::Slider& S;
        int Page;
    };
    // The page steps are in slider units: 50 is half a degree of phase, and 10 is 0.001 of
    // balance. Both sliders start at zero, so these are also the values expected in the variables
    // at the end.
    for (const Case& C : {Case{Win.sldPhaseAngle, 50}, Case{Win.sldAmpBalance, 10}}) {
        QWidget* W = C.S.Widget();
        ASSERT_TRUE(W);
        ASSERT_TRUE(W->isVisible()) << C.S.Name();
        const int Start = C.S.Value();
        const QPointF At(W->width() * 0.9, testsupport::SliderGroove(*qobject_cast<QSlider*>(W)).center().y());  // right of the handle
        // Both events are in the queue before either is handled. Posted events must come from new,
        // because Qt takes them over and deletes them after delivery. The release names the left
        // button as its cause, but no button as still held.
        for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(W, new QMouseEvent(T, At, W->mapToGlobal(At), Qt::LeftButton,
                                                           T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                           Qt::NoModifier));
        // Well past the slider's repeat delay.
        QElapsedTimer Clock;
        // Waits long enough for a wrongly held press to show itself: the slider would then repeat
        // its page step, and the value would end more than one page from the start.
        Clock.start();
        while (Clock.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(C.S.Value(), Start + C.Page) << C.S.Name();
    }
    EXPECT_DOUBLE_EQ(SoundcardCorrection, 50 / 100.0 * 3.14159265358979 / 180.0);
    EXPECT_DOUBLE_EQ(SoundcardCorrectionAmpBalance, 0.001);
    Win.cmdCancel_Click();
}

// The About tab shows the copyright and comments of the program's own version information,
// which carries the name and numbers the program uses.
TEST_F(frmConfigTest, AboutShowsTheProgramsVersionTexts) {
    const std::filesystem::path Exe = testsupport::ProgramExecutable();
    ASSERT_TRUE(std::filesystem::exists(Exe));
    CFileVersionInfo Info;
    Info.FullPathName(Exe.string());
    ASSERT_TRUE(Info.Available());
    EXPECT_EQ(Info.ProductName(), frmSupervisor::ProductName);
    // The numeric version is read through the platform functions, separately from the texts above,
    // so that both halves of the version information are compared with the program's constants.
    std::vector<uint8_t> Blob;
    ASSERT_TRUE(plat::GetFileVersionInfo(Exe, Blob));
    const auto Fixed = plat::QueryFixedFileInfo(Blob);
    ASSERT_TRUE(Fixed);
    // The upper word holds the major and the lower word the minor number: version 1.0 is 1 x 65536
    // + 0.
    EXPECT_EQ(Fixed->FileVersionMS, static_cast<uint32_t>(frmSupervisor::AppMajor << 16 | frmSupervisor::AppMinor));
    EXPECT_EQ(Fixed->FileVersionLS, static_cast<uint32_t>(frmSupervisor::AppRevision));
    // Asked first, because the comparisons with the program's constants would also hold if both
    // sides were empty.
    EXPECT_FALSE(Info.LegalCopyright().empty());
    EXPECT_FALSE(Info.Comments().empty());
    EXPECT_EQ(Info.LegalCopyright(), plat::ProgramCopyright);
    EXPECT_EQ(Info.Comments(), plat::ProgramComments);
    const std::string Text = frmConfig::AboutText(Exe);
    EXPECT_NE(Text.find("\r\n\r\n" + Info.LegalCopyright() + "\r\n\r\n" + Info.Comments() + "\r\n\r\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("OrvikSDR Executable="), std::string::npos);
    EXPECT_NE(Text.find(",  Ver=1.0.256"), std::string::npos);
}

TEST_F(frmConfigTest, CapacitanceSliderOnlyStoresUntilTheClockGeneratorIsSetUp) {
    clsCY27EE16 Generator;
    // The global pointer refers to an object on this test's stack. It therefore has to be cleared
    // before the test returns, after everything that may use the generator has been shut down.
    ReceiverObjects::CY27EE16Oscillator = &Generator;
    RecordingI2C Bus;
    Open();
    Generator.LetIFHandler(&Bus);
    OpenConfig();
    Drag(Win.sldCY27EE16XtalCap, 77);
    EXPECT_EQ(Generator.XtalCap().Value(), 77);
    EXPECT_TRUE(Bus.Writes().empty()) << "nothing reaches a chip that was never set up";
    Win.cmdCancel_Click();
    EXPECT_EQ(Generator.XtalCap().Value(), 77) << "Cancel undoes nothing";

    // Set up a clock-generator model, then move the slider again.
    OpenConfig();
    Choose(Win.cboSDRModel, ModelPosition(ModelNamed("IQ,CY27EE16 Clock Gen")));
    // Setting up the model initialises the generator, and from then on a slider move is sent to
    // the chip as well as stored.
    Win.cmdApply_Click();
    ASSERT_TRUE(Generator.Initialised().Value());
    // Set again because setting up the model may have wired another handler. The recording is then
    // cleared, so the one write expected below is the slider's own.
    Generator.LetIFHandler(&Bus);
    Bus.Clear();
    Drag(Win.sldCY27EE16XtalCap, 90);
    // One move gives exactly one write, and its last byte carries the slider's position: 90 is 5A
    // in hexadecimal.
    EXPECT_EQ(Bus.Writes(), (std::vector<std::string>{"D2 13 5A"}));
    Win.cmdCancel_Click();
    // The order matters: first the main window goes, then the receiver is released, and only then
    // is the pointer cleared, so that no part still working reaches for the generator or the bus
    // after they are gone.
    Main.Unload();
    modSetupRX::ReleaseRX();
    ReceiverObjects::CY27EE16Oscillator = nullptr;
}

// A device change while sound runs stops, releases, selects, prepares and restarts; while
// it is off the new devices are only prepared.
TEST_F(frmConfigTest, SoundDeviceChange) {
    // Sends the playback to a file in the test's own folder, and is set before the program starts
    // so that the sound object finds it.
    testsupport::ScopedEnv Out("ORVIKSDR_PLAYBACK_FILE", (Config.Path() / "out.wav").string());
    Open();
    OrvikDX8& Sound = *Main.Sound();
    for (bool Running : {true, false}) {
        SCOPED_TRACE(Running ? "running" : "off");
        if (Running) K().optPwr.Item(0).SetValue(true);
        // Waits up to one second for four captured blocks. The count must have reached 4 here, so
        // that a smaller count after the device change shows that it began again from zero.
        for (int I = 0; I < 20 && Sound.Health().BlocksCaptured < 4; ++I) PumpFor(50);
        ASSERT_EQ(Sound.InAction(), Running);
        const int32_t Play = Sound.CurrentPlaybackDevice();
        OpenConfig();
        ASSERT_GE(Win.cboPlayDevices.ListCount(), 2);
        Choose(Win.cboPlayDevices, Play == 1 ? 1 : 0);
        Win.cmdApply_Click();
        EXPECT_EQ(Sound.CurrentPlaybackDevice(), Play == 1 ? 2 : 1);
        EXPECT_EQ(Sound.InAction(), Running);
        EXPECT_TRUE(Sound.Prepared);
        if (Running) {
            EXPECT_LT(Sound.Health().BlocksCaptured, 4) << "prepared afresh";
        }
        // The next Apply finds nothing to change.
        const int64_t Starts = Sound.Health().DeviceStarts;
        Win.cmdApply_Click();
        EXPECT_EQ(Sound.Health().DeviceStarts, Starts);
        Win.cmdOK_Click();
        // Switches the receiver off, so the second round begins with the sound stopped.
        if (Running) K().optPwr.Item(1).SetValue(true);
    }
}

TEST_F(frmConfigTest, SerialTransportThatWillNotOpenIsWiredAllTheSame) {
    Open();
    ReceiverObjects::DDSSerialIF->LetPortNo(5);
    // COM5 is the device /dev/ttyS4 in the simulation, as COM numbers count from 1 and the device
    // names from 0. Marked absent, it makes opening fail.
    plat::SerialSim::SetAbsent("/dev/ttyS4", true);
    OpenConfig();
    Win.optIF[0].SetValue(true);
    Shown.clear();
    Win.cmdApply_Click();
    ASSERT_FALSE(Shown.empty());
    const std::vector<std::string> Lines = testsupport::SplitLines(Shown.back().Prompt);
    ASSERT_EQ(Lines.size(), 4u) << Shown.back().Prompt;
    EXPECT_EQ(Lines[0], "Unable to open Serial Interface COM5");
    // A search with rfind from position 0 can match only at the start, so this tests for a prefix.
    // The rest of the line is the number after the colon, which the next check reads and wants
    // above zero.
    EXPECT_EQ(Lines[1].rfind("frmConfig.cmdApply_Click():", 0), 0u) << Lines[1];
    EXPECT_GT(std::stoi(Lines[1].substr(Lines[1].find(':') + 1)), 0);
    EXPECT_EQ(Lines[2].rfind("Error Code=", 0), 0u);
    EXPECT_EQ(Lines[3].rfind("Error Desc=", 0), 0u);
    EXPECT_GT(Lines[3].size(), std::string("Error Desc=").size());
    EXPECT_EQ(Shown.back().Title, "OrvikSDR");
    // The failure is reported but does not stop the transport change: the oscillator gets the
    // serial interface as its handler and the type is recorded, so a port that works later needs
    // no new wiring.
    EXPECT_EQ(Core().OscType->IFHandler().Value(), ReceiverObjects::DDSSerialIF.get());
    EXPECT_EQ(Core().DDSInterfaceType, 0);
}

TEST_F(frmConfigTest, HamlibRigIsStoredAtOnceAndNamedInTheCaption) {
    // From a rig outside the catalogue to Hamlib's dummy rig, which answers at once.
    const std::string Section = RXDefinitions::SectionName(*RXDefinitions::Model(ModelNamed("Hamlib")));
    plat::SaveSetting("OrvikSDR", Section, "RigNo", "102");
    Open(ModelNamed("Hamlib"));
    OpenConfig();
    ASSERT_TRUE(Win.cboHamLibModel.Enabled());
    EXPECT_EQ(Win.cboHamLibModel.ListIndex(), -1) << "no entry for an unknown rig";
    int Dummy = -1;
    // Looks for the entry with rig number 1 by its item data, since its position depends on what
    // the rig list holds.
    for (int I = 0; I < Win.cboHamLibModel.ListCount(); ++I)
        if (Win.cboHamLibModel.ItemData(I) == 1) Dummy = I;
    ASSERT_GE(Dummy, 0);
    Choose(Win.cboHamLibModel, Dummy);
    const int32_t Rig = 1;
    Win.cmdApply_Click();
    auto StoredRig = [&] {
        // Drops the settings held in memory and reads them again, so the value returned is one
        // that really was stored.
        plat::ReloadSettings();
        return plat::GetSetting("OrvikSDR", Section, "RigNo", "");
    };
    EXPECT_EQ(StoredRig(), std::to_string(Rig));
    EXPECT_EQ(Main.Caption(), "OrvikSDR - Hamlib (" + modRigList::GetRigName(Rig) + ")");
    EXPECT_EQ(Main.Caption(), "OrvikSDR - Hamlib (Hamlib:Dummy)");
    plat::SaveSetting("OrvikSDR", Section, "RigNo", "1");
    Win.cmdApply_Click();
    EXPECT_EQ(StoredRig(), std::to_string(Rig)) << "a later Apply of the same opening stores it again";

    // With a model other than Hamlib the caption goes back to the bare model name without a rig in
    // brackets.
    Choose(Win.cboSDRModel, ModelPosition(13));
    Win.cmdApply_Click();
    EXPECT_EQ(Main.Caption(), "OrvikSDR - " + RXDefinitions::Model(13)->Name);
}

// One Apply that leaves the plug-in model for a crystal-controlled one, changes the playback
// device and picks the serial transport. What each step needs done before it, and what must
// still wait, is looked at where the program calls out: the BFO readout (model change) and
// the main window's caption (after the ports, before the FTDI option).
TEST_F(frmConfigTest, ApplyRunsItsStepsInOrder) {
    testsupport::ScopedEnv Calls("ORVIK_EXTIO_TEST_LOG", (Config.Path() / "calls.log").string());
    testsupport::ScopedEnv Out("ORVIKSDR_PLAYBACK_FILE", (Config.Path() / "out.wav").string());
    // The test plug-in is put in place under the name the program loads, before the program opens
    // on model 33. It logs each call, so the log tells in which order it was stopped, closed and
    // unloaded.
    std::filesystem::copy_file(testsupport::BuildProgramDir() / "ExtIO_Test.so", Home.Path() / "EXTIO_Generic.so");
    // Reads the log anew on each call, as it grows while Apply is running and is looked at in the
    // middle of it.
    auto PluginCalls = [&] { return testsupport::SplitLines(testsupport::ReadFile(Config.Path() / "calls.log")); };
    Open(33);
    OpenConfig();
    const int Crystal = ModelNamed("IQ,Crystal Controlled");
    ASSERT_FALSE(RXDefinitions::Model(Crystal)->VFOControl);
    // Copied, because the current section name changes with the model, and the hook below has to
    // look into the section of the model that was left.
    const std::string OldSection = modSetupRX::RxSection;
    // Serves only for comparing addresses. The object may no longer exist after the model change,
    // so it must not be used through this pointer.
    clsVFO* const OldCore = ReceiverObjects::VFO.get();
    OrvikDX8& Sound = *Main.Sound();
    const int32_t Play = Sound.CurrentPlaybackDevice();

    // The model has to be chosen first: the choice refills frequency, clock and port boxes, and
    // would overwrite the values typed below.
    Choose(Win.cboSDRModel, ModelPosition(Crystal));
    Win.txtIFFrequency.SetText("0 012 000");
    Win.txtXtalFrequency.SetText("28 220 000");
    Win.txtDDSClkin.SetText("0 048 000");
    Win.cboVFOMult.SetListIndex(3);
    Choose(Win.cboPlayDevices, Play == 1 ? 1 : 0);
    Win.chkADCDelayBitCorrection.SetValue(1);
    Win.optIF[0].SetValue(true);
    // The transport change opens the serial port as it stands (COM5, absent); the serial
    // step then moves it to COM3.
    ReceiverObjects::DDSSerialIF->LetPortNo(5);
    plat::SerialSim::SetAbsent("/dev/ttyS4", true);
    // Position 2 is COM3, as the list counts from 0.
    Win.cboComPort.SetListIndex(2);
    Win.txtBitPeriod.SetText("0.000009000");
    Win.txtPortAddress.SetText("&H278");
    // Set to the opposite of the present option, so that the hook in the caption step can tell
    // that this change has not happened yet.
    Win.chkCloseUSBPortAlways.SetValue(ReceiverObjects::FTDIUSB->CloseUSBPortAlways().Value() ? 0 : 1);
    const bool CloseWanted = Win.chkCloseUSBPortAlways.Value() == 1;

    std::vector<std::string> Seen;
    const auto SetBFO = BFOReadout::SetValue;
    // Takes the place of the program's function but still passes the value on, so the program runs
    // as usual. It uses local variables of this test by reference, which is why the original is
    // put back right after Apply.
    BFOReadout::SetValue = [&](float Value) {
        // The first call is the model change's; the software oscillator of the new model
        // moves the readout itself afterwards.
        const bool First = std::find(Seen.begin(), Seen.end(), "BFO 0") == Seen.end();
        if (!First) {
            if (SetBFO) SetBFO(Value);
            return;
        }
        Seen.push_back("BFO " + std::to_string(static_cast<int>(Value)));
        const std::vector<std::string> Plugin = PluginCalls();
        EXPECT_NE(std::find(Plugin.begin(), Plugin.end(), "StopHW"), Plugin.end());
        EXPECT_NE(std::find(Plugin.begin(), Plugin.end(), "CloseHW"), Plugin.end());
        EXPECT_NE(ReceiverObjects::VFO.get(), OldCore);
        EXPECT_EQ(ReceiverObjects::VFO->Name, "") << "a new core with its class defaults, not yet set up";
        EXPECT_EQ(ReceiverObjects::VFO->OscType, nullptr);
        EXPECT_EQ(SDRModelNo, Crystal);
        plat::ReloadSettings();
        EXPECT_NE(plat::GetSetting("OrvikSDR", OldSection, "IFFrequency", "<none>"), "<none>") << "saved first";
        if (SetBFO) SetBFO(Value);
    };
    // Stands in for the fixture's responder in this test. The message about COM5 serves as the
    // moment for looking at the transport step: what came before must be finished and the port
    // steps still open. Other boxes are just answered.
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        if (R.Prompt.rfind("Unable to open Serial Interface COM5", 0) != 0) return ui::vbOK;
        Seen.push_back("port message");
        EXPECT_EQ(Sound.CurrentPlaybackDevice(), Play == 1 ? 2 : 1) << "devices before the transport";
        EXPECT_TRUE(PhaseBitCorrection);
        EXPECT_NE(ReceiverObjects::DDSParallelIF->PortAddress().Value(), 0x278) << "parallel port after it";
        EXPECT_EQ(ReceiverObjects::DDSSerialIF->PortNo().Value(), 5);
        EXPECT_EQ(ReceiverObjects::VFO->OscMultiplier(), 8) << "the clock step before it";
        return ui::vbOK;
    });
    const auto SetCaption = frmConfig::MainHooks.SetMainCaption;
    // By the time the caption is set, all steps but the FTDI option are done, so the final values
    // of model, clock, devices and ports can be checked together.
    frmConfig::MainHooks.SetMainCaption = [&](const std::string& Text) {
        Seen.push_back("caption");
        clsVFO& V = *ReceiverObjects::VFO;
        EXPECT_EQ(V.Name, RXDefinitions::SectionName(*RXDefinitions::Model(Crystal)));
        EXPECT_EQ(V.IFFrequency(), 12000);
        EXPECT_EQ(ReceiverObjects::SoftDDS->BaseFrequency().Value(), 28220000);
        EXPECT_EQ(V.OscType->ClkIn().Value(), 48000.0);
        EXPECT_EQ(V.OscMultiplier(), 8);
        EXPECT_EQ(Sound.CurrentPlaybackDevice(), Play == 1 ? 2 : 1);
        EXPECT_TRUE(PhaseBitCorrection);
        EXPECT_EQ(V.OscType->IFHandler().Value(), ReceiverObjects::DDSSerialIF.get());
        EXPECT_EQ(ReceiverObjects::DDSParallelIF->PortAddress().Value(), 0x278);
        EXPECT_EQ(ReceiverObjects::DDSSerialIF->PortNo().Value(), 3);
        EXPECT_DOUBLE_EQ(ReceiverObjects::DDSSerialIF->WaitTime().Value(), 0.000009);
        // The Initial... fields must already have moved on to the applied state. The next Apply
        // compares against them, and with the old values it would carry out the same changes a
        // second time.
        EXPECT_EQ(Win.InitialSDRModelNo, Crystal);
        EXPECT_EQ(Win.InitialDDSInterfaceType, 0);
        EXPECT_NE(ReceiverObjects::FTDIUSB->CloseUSBPortAlways().Value(), CloseWanted) << "the last step";
        if (SetCaption) SetCaption(Text);
    };
    Win.cmdApply_Click();
    BFOReadout::SetValue = SetBFO;
    frmConfig::MainHooks.SetMainCaption = SetCaption;
    EXPECT_EQ(Seen, (std::vector<std::string>{"BFO 0", "port message", "caption"}));
    EXPECT_EQ(ReceiverObjects::FTDIUSB->CloseUSBPortAlways().Value(), CloseWanted);
    const std::vector<std::string> AfterFirst = PluginCalls();
    // Needed before the next line, which goes back three entries from the end of the list.
    ASSERT_GE(AfterFirst.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(AfterFirst.end() - 3, AfterFirst.end()),
              (std::vector<std::string>{"StopHW", "CloseHW", "Unload"}))
        << "stopped, closed and unloaded, then nothing more";

    // A second Apply without changes repeats none of the three changes.
    clsVFO* const Core2 = ReceiverObjects::VFO.get();
    const int32_t Handle = ReceiverObjects::DDSSerialIF->hComm().Value();
    const int32_t Play2 = Sound.CurrentPlaybackDevice();
    Win.cmdApply_Click();
    EXPECT_EQ(ReceiverObjects::VFO.get(), Core2);
    EXPECT_EQ(ReceiverObjects::DDSSerialIF->hComm().Value(), Handle) << "the port stays open";
    EXPECT_EQ(Sound.CurrentPlaybackDevice(), Play2);
    EXPECT_EQ(PluginCalls(), AfterFirst);
}

TEST_F(frmConfigTest, LeavingAModelWithoutThePluginCallsNoPlugin) {
    testsupport::ScopedEnv Calls("ORVIK_EXTIO_TEST_LOG", (Config.Path() / "calls.log").string());
    // The plug-in is made available although neither model uses it. A missing log then means that
    // it was never called, and not that there was nothing to load.
    std::filesystem::copy_file(testsupport::BuildProgramDir() / "ExtIO_Test.so", Home.Path() / "EXTIO_Generic.so");
    Open(13);
    OpenConfig();
    Choose(Win.cboSDRModel, ModelPosition(12));
    Win.cmdApply_Click();
    EXPECT_EQ(SDRModelNo, 12);
    EXPECT_FALSE(std::filesystem::exists(Config.Path() / "calls.log"));
}

// While the device change waits for a busy receive chain, the window's buttons and "Config"
// do nothing; the Apply then finishes and the window closes normally.
TEST_F(frmConfigTest, ClicksDuringApplyDoNothing) {
    testsupport::ScopedEnv Out("ORVIKSDR_PLAYBACK_FILE", (Config.Path() / "out.wav").string());
    Open();
    OrvikDX8& Sound = *Main.Sound();
    OpenConfig();
    const int32_t Play = Sound.CurrentPlaybackDevice();
    Choose(Win.cboPlayDevices, Play == 1 ? 1 : 0);
    Sound.LetInAction(true);  // as if running: the change waits for the chain
    DspBusy = true;
    QWidget* Window = Win.Widget();
    int Rounds = 0;
    std::vector<std::string> During;
    // Runs from a timer while Apply waits in its own event loop, and queues itself again every
    // millisecond. It acts on the third round, when Apply is surely waiting. It is a std::function
    // because the lambda has to name itself.
    std::function<void()> Poke = [&] {
        if (++Rounds == 3) {
            EXPECT_TRUE(Win.ApplyBusy());
            EXPECT_FALSE(Win.cmdApply.Enabled());
            EXPECT_FALSE(Win.cmdOK.Enabled());
            EXPECT_FALSE(Win.cmdCancel.Enabled());
            Win.cmdApply_Click();
            Win.cmdOK_Click();
            Win.cmdCancel_Click();
            K().cmdConfig.OnClick();
            Win.Widget()->close();  // a close request from the window manager
            // The results are noted while Apply is still waiting: none of the calls above may have
            // closed the window, and the device must still be the old one.
            During.push_back(Win.IsLoaded() ? "loaded" : "gone");
            During.push_back(Sound.CurrentPlaybackDevice() == Play ? "old device" : "new device");
            // Frees the receive chain, which is what the waiting Apply needs in order to go on. No
            // new round is queued, so the test's local variables are not used after it ends.
            DspBusy = false;
            return;
        }
        QTimer::singleShot(1, Poke);
    };
    QTimer::singleShot(1, Poke);
    Win.cmdApply_Click();
    EXPECT_EQ(During, (std::vector<std::string>{"loaded", "old device"}));
    EXPECT_EQ(Sound.CurrentPlaybackDevice(), Play == 1 ? 2 : 1);
    EXPECT_EQ(Win.Widget(), Window) << "no second window";
    EXPECT_TRUE(Win.cmdApply.Enabled());
    Win.cmdOK_Click();
    EXPECT_FALSE(Win.IsLoaded());
    EXPECT_FALSE(ConfigOpen);
    // The sound was marked as running by hand, and the device change restarts what it finds
    // running, so it is stopped here before the fixture goes down.
    Sound.StopSound();
}

// An Apply clicked from the pump of a heavy block (one that takes more than 90 % of its
// period) would stop and release the sound under that block: it waits until the block
// handler has returned.
TEST_F(frmConfigTest, ApplyClickedInsideABlockHandlerWaitsForIt) {
    testsupport::ScopedEnv Out("ORVIKSDR_PLAYBACK_FILE", (Config.Path() / "out.wav").string());
    Open();
    OrvikDX8& Sound = *Main.Sound();
    OpenConfig();
    const int32_t Play = Sound.CurrentPlaybackDevice();
    Choose(Win.cboPlayDevices, Play == 1 ? 1 : 0);
    ReceiveBlocks& Blocks = *Main.Blocks();
    const auto Chain = Blocks.IQChain;
    const auto Pump = Blocks.Pump;
    // Makes each block take 1.2 times its period, which is above the limit, so the block handler
    // calls Pump before it returns.
    Blocks.IQChain = [](SampleBlock&, SampleBlock&, int32_t) {
        std::this_thread::sleep_for(std::chrono::duration<double>(PublicConstants::BlockTime * 1.2));
    };
    std::vector<int32_t> DeviceInPump;
    // Clicks Apply and then runs the event loop, both inside the block handler. An Apply that was
    // merely queued as an ordinary event would be carried out by DoEvents here, and the device
    // noted afterwards would show it.
    Blocks.Pump = [&] {
        Win.cmdApply_Click();
        ui::DoEvents();
        DeviceInPump.push_back(Sound.CurrentPlaybackDevice());
    };
    SampleBlock I(static_cast<size_t>(PublicConstants::BlockSize) + 1, 0), Q = I;
    Blocks.ProcessIqBlock(I, Q, PublicConstants::BlockSize);
    // The original functions are put back before events run again, otherwise a further heavy block
    // would click Apply once more.
    Blocks.IQChain = Chain;
    Blocks.Pump = Pump;
    EXPECT_EQ(DeviceInPump, std::vector<int32_t>{Play}) << "held back inside the block";
    // The device is still the old one right after the block, since the postponed Apply needs the
    // event loop, which PumpFor then provides.
    EXPECT_EQ(Sound.CurrentPlaybackDevice(), Play);
    PumpFor(30);
    EXPECT_EQ(Sound.CurrentPlaybackDevice(), Play == 1 ? 2 : 1) << "run once the block has returned";
}

}  // namespace
