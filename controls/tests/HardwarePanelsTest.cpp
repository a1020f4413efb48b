// The receiver panels: the Elektor port byte, the DRB32 reset and IP3 mode, the TinySCR
// labels, the ExtIO window button and the serial encoder's line events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/HardwarePanels.h"
#include "frame/core/SharedVars.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/UiResetTimer.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsTinySCR.h"
#include "hardware/clsVFO.h"
#include "hardware/modSetupRX.h"
#include "hardware/tests/ExtioFixture.h"
#include "platform/serial/MSComm.h"
#include "platform/serial/SerialSim.h"
#include "platform/ui/Form.h"
#include "platform/ui/Pump.h"
#include "spectrum/ReadoutTable.h"
#include "tests/support/TestSupport.h"

namespace {

using Log = std::vector<std::string>;

// Stands in for the device link and writes each reset into a log it does not own, so the log must
// outlive it.
class LoggingTransport : public clsDDSInterface {
public:
    explicit LoggingTransport(Log& L) : Events(L) {}
    Reply<int32_t> ResetDevice() override {
        Events.push_back("reset");
        return Member::Done(0);
    }
    Log& Events;
};

// Shares one log with its transport, so calls on two objects land in one vector and their relative
// order can be compared. SetFrequency answers with the requested value unchanged, as if the
// hardware hit it exactly.
class LoggingOscillator : public clsOscillator {
public:
    explicit LoggingOscillator(Log& L) : Events(L), Transport(L) {}
    Reply<clsDDSInterface*> IFHandler() const override {
        // The method is const but has to hand out a mutable pointer. The cast is valid because the
        // fixture's oscillator is not itself a const object.
        return Member::Done(static_cast<clsDDSInterface*>(const_cast<LoggingTransport*>(&Transport)));
    }
    Reply<> Initialise() override {
        Events.push_back("initialise");
        return Member::Done();
    }
    Reply<std::optional<int32_t>> SetFrequency(int32_t F) override {
        Events.push_back("tune " + std::to_string(F));
        return Member::Done(std::optional<int32_t>(F));
    }
    Reply<bool> CalibMode() const override { return Member::Done(Calibrating); }
    Reply<> LetCalibMode(bool Value) override {
        Calibrating = Value;
        return Member::Done();
    }
    Log& Events;
    LoggingTransport Transport;
    bool Calibrating = false;
};

// Searches the model table by name and returns the first match, or -1 when no row has it.
// LastIndex is itself a valid index, hence the <=, and an index without a row is skipped.
int ModelNumber(const std::string& Name) {
    for (int I = 0; I <= RXDefinitions::LastIndex; ++I)
        if (const RxDefinition* Row = RXDefinitions::Model(I); Row && Row->Name == Name) return I;
    return -1;
}

// The main window's controls the panels drive, and the panels installed on them.
struct PanelWidgets {
    // Declared first because the controls below are built on it; members are destroyed in reverse
    // order, so the form also outlives them.
    ui::Form Window{"frmMain"};
    ui::OptionButtonArray RFInput{Window, "optRFInSel"};
    ui::OptionButtonArray Attenuator{Window, "optIFAttenuation"};
    ui::CheckBox CloseUSB{Window, "chkCloseUSB"};
    ui::CheckBox HWReset{Window, "chkHWResetOnFrequChange"};
    ui::CommandButtonArray Reset{Window, "cmdDRB32HWReset"};
    ui::OptionButtonArray IPMode{Window, "optDRB32IPMode"};
    ui::Label TinySCR{Window, "lbllblTinySCR"};
    ui::Label CapPF{Window, "lblTinySCRCapPF"};
    ui::CommandButton ExtIO{Window, "cmdExtioShowGUI"};
    ui::Timer RxTimer{Window, "tmrRxReset"};
    // Built from RxTimer, so it has to stay below it.
    UiResetTimer RxResetTimer{RxTimer};
    MSComm Serial;

    void InstallPanels() {
        // The braced list is positional: a control added to the panels' argument type must be
        // inserted here at the same place.
        HardwarePanels::Install({RFInput, Attenuator, CloseUSB, HWReset, Reset, IPMode, TinySCR, CapPF, ExtIO, RxTimer,
                                 RxResetTimer, Serial});
    }
};

// Many of the objects under test are globals, so SetUp fills them and TearDown empties them for
// each test. The widgets sit in a base class and therefore exist before the fixture's own members
// and are destroyed after them.
class Panels : public ::testing::Test, protected PanelWidgets {
protected:
    void SetUp() override {
        ASSERT_TRUE(Window.Load());
        // The array indexes are the choices the tests pick by number, so eight inputs make 0 to 7
        // valid, with 7 the calibration input.
        for (int I = 0; I < 8; ++I) RFInput.Add(I);
        for (int I = 0; I < 3; ++I) Attenuator.Add(I);
        for (int I = 0; I < 2; ++I) IPMode.Add(I);
        // This array has a single element, at index 10 rather than 0; the reset test clicks it by
        // that index.
        Reset.Add(10);
        RXDefinitions::Initialise();
        ResetCtlArray();
        ReceiverObjects::VFO = std::make_unique<clsVFO>();
        V().LetRxMaxFreq(60000000);
        // The VFO keeps a plain pointer to a fixture member. TearDown destroys the VFO before that
        // member goes, so the pointer does not dangle.
        V().OscType = &Oscillator;
        ReceiverObjects::FT232IF = std::make_unique<clsFT232IF>();
        ReceiverObjects::DDSParallelIF = std::make_unique<clsDDSParallelIF>();
        ReceiverObjects::FTDIDRB30 = std::make_unique<clsFTDIDRB30>();
        InstallPanels();
    }
    void TearDown() override {
        // Goes first, while the widgets and receiver objects the panels were installed on still
        // exist.
        HardwarePanels::Remove();
        ReceiverObjects::VFO.reset();
        ReceiverObjects::FT232IF.reset();
        ReceiverObjects::DDSParallelIF.reset();
        ReceiverObjects::FTDIDRB30.reset();
        // Created by just one test each, as is the serial interface below; resetting an empty
        // pointer does nothing, so this suits the other tests too.
        ReceiverObjects::TinySCR.reset();
        ReceiverObjects::DDSSerialIF.reset();
        ResetCtlArray();
        EnableShaftEncoder = false;
        modSetupRX::CurrentModelNo = 0;
        Window.Unload();
        // Qt runs deferred deletions from its event loop, and none is running between tests, so
        // they are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    clsVFO& V() { return *ReceiverObjects::VFO; }
    uint8_t PortByte() { return ReceiverObjects::FT232IF->PortState().Value(); }
    void Elektor() { V().Name = HardwarePanels::ElektorSection; }

    Log Events;
    LoggingOscillator Oscillator{Events};
    // The data folder (the TinySCR calibration file) is the test's own, not the build's.
    testsupport::TempDir Data{"orvik-panels"};
    // Takes its path from Data, so it must follow it. Both members outlive TearDown, so a TinySCR
    // destroyed there still sees the test's own folder.
    testsupport::ScopedEnv DataEnv{"ORVIKSDR_HOME", Data.Path().string()};
};

// Starts from known port bytes, picks options and checks that the bits belonging to the other
// controls survive.
TEST_F(Panels, ElektorChoicesWriteTheirBitsOfThePortByte) {
    Elektor();
    ReceiverObjects::FT232IF->LetPortState(0x43);  // lines high, -20 dB
    // Choice 5 lands in the byte shifted left by two: 5 << 2 is 0x14, and 0x43 | 0x14 is 0x57.
    RFInput.Item(5).SetValue(true);                // "AUX2"
    EXPECT_EQ(PortByte(), 0x57);
    // Choice 0 clears bit 6, taking 0x57 to 0x17, and leaves the input bits from the step before.
    Attenuator.Item(0).SetValue(true);  // "0dB"
    EXPECT_EQ(PortByte(), 0x17);
    EXPECT_EQ(Events.back(), "tune " + std::to_string(V().OscOut())) << "re-sent with the oscillator's next transfer";
    // The byte is reloaded with bit 7 set before each choice, so both kinds of option are shown to
    // clear that bit on their own.
    for (int Choice : {0, 1}) {
        ReceiverObjects::FT232IF->LetPortState(0xC3);  // bit 7 restored from the settings
        if (Choice == 0) RFInput.Item(2).SetValue(true);
        else Attenuator.Item(1).SetValue(true);
        EXPECT_EQ(PortByte() & 0x80, 0) << Choice;
    }
    V().Name = "RXModel.Softrock";
    ReceiverObjects::FT232IF->LetPortState(0x43);
    Events.clear();
    // Inputs 4 and attenuation 2 both differ from what is selected at this point, so these are
    // real changes that the panel has to ignore.
    RFInput.Item(4).SetValue(true);
    Attenuator.Item(2).SetValue(true);
    EXPECT_EQ(PortByte(), 0x43) << "another model changes nothing";
    EXPECT_TRUE(Events.empty());
}

// The calibration input must remember the frequency it displaced: 71000000 gives way to 50000000,
// and choosing another input brings 71000000 back and ends calibration mode.
TEST_F(Panels, CalibrationInputTunesToItsSignalAndBack) {
    Elektor();
    V().LetTunedFrequency(71000000);
    RFInput.Item(7).SetValue(true);  // "CAL"
    EXPECT_TRUE(Oscillator.Calibrating);
    EXPECT_EQ(V().TunedFrequency(), 50000000);
    RFInput.Item(2).SetValue(true);  // "SW"
    EXPECT_FALSE(Oscillator.Calibrating);
    EXPECT_EQ(V().TunedFrequency(), 71000000);
}

TEST_F(Panels, ResetOnFrequencyChangeRunsOnlyAfterAQuietPeriod) {
    modSetupRX::CurrentModelNo = ModelNumber("NTI DRB 32");
    ASSERT_GE(modSetupRX::CurrentModelNo, 0);
    // Ticking the box does three things together: it permits the reset, sets the time-out and
    // starts the timer with that same interval.
    HWReset.SetValue(ui::CheckBox::vbChecked);
    EXPECT_TRUE(V().CanDoRxHWReset);
    EXPECT_EQ(V().RxResetTimeOut, 10000);
    EXPECT_EQ(RxTimer.Interval(), 10000);
    EXPECT_TRUE(RxTimer.Enabled());
    Events.clear();
    V().LetTunedFrequency(70000000);
    EXPECT_EQ(Events, (Log{"tune 70000000"})) << "before the timer ran out: no reset";
    // Setting the flag by hand avoids waiting out the 10000 interval.
    V().DoRxReset = true;  // what the window's timer does when it runs out
    Events.clear();
    V().LetTunedFrequency(70100000);
    // The order is part of the check: the frequency has to reach a device that has already been
    // reset and initialised.
    EXPECT_EQ(Events, (Log{"reset", "initialise", "tune 70100000"}));
    HWReset.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_FALSE(V().CanDoRxHWReset);
    EXPECT_FALSE(RxTimer.Enabled());
    // A model without the reset leaves everything as it was.
    modSetupRX::CurrentModelNo = ModelNumber("Sat Schneider DRT1");
    // An arbitrary value that differs from the 10000 set earlier, so a write by the panel would
    // show.
    V().RxResetTimeOut = 1234;
    HWReset.SetValue(ui::CheckBox::vbChecked);
    EXPECT_FALSE(V().CanDoRxHWReset);
    EXPECT_EQ(V().RxResetTimeOut, 1234);
    EXPECT_FALSE(RxTimer.Enabled());
    Events.clear();
    // The button depends on neither the box nor the timer. CanDoRxHWReset is false here, yet the
    // click resets, initialises and sends the present oscillator frequency again.
    Reset.Item(10).OnClick();
    EXPECT_EQ(Events, (Log{"reset", "initialise", "tune " + std::to_string(V().OscOut())}));
}

// The same two options drive a different bit depending on DDSInterfaceType: bit 5 of the parallel
// byte for type 1, bit 4 of the USB byte for type 4. "High" is the cleared state in both.
TEST_F(Panels, IP3ModeOnEitherInterface) {
    clsDDSParallelIF& Parallel = *ReceiverObjects::DDSParallelIF;
    V().DDSInterfaceType = 1;
    Parallel.LetPortState(0x30);
    IPMode.Item(1).SetValue(true);  // "High"
    EXPECT_EQ(Parallel.PortState().Value(), 0x10) << "bit 5 cleared, bit 4 left";
    IPMode.Item(0).SetValue(true);
    EXPECT_EQ(Parallel.PortState().Value(), 0x30);
    V().DDSInterfaceType = 4;
    clsFTDIDRB30& Usb = *ReceiverObjects::FTDIDRB30;
    Usb.LetPortState(0x10);
    // Put back to 0x30 so that a stray write to the parallel byte would be visible after the next
    // choice.
    Parallel.LetPortState(0x30);
    IPMode.Item(1).SetValue(true);
    EXPECT_EQ(Usb.PortState().Value() & 0x10, 0);
    EXPECT_EQ(Parallel.PortState().Value(), 0x30) << "the parallel byte is not this interface's";
}

// Mouse release and click are separate steps on one label: the release stores the capacitance
// shown as a calibration point, the click switches automatic tuning on.
TEST_F(Panels, TinySCRLabelCalibratesThenGoesAutomatic) {
    ReceiverObjects::TinySCR = std::make_unique<clsTinySCR>();
    clsTinySCR& Scr = *ReceiverObjects::TinySCR;
    Scr.LetAutoTuneCap(false);
    Scr.LetFrequency(7100000);  // the band the clock timer chose
    V().LetTunedFrequency(71000000);
    // The release takes its capacitance from this control value, so it has to be set first.
    CtlArray[lblTinySCRCapPFIndex].Value = 127;
    TinySCR.OnMouseUp(1, 0, 10, 10);
    EXPECT_EQ(Scr.Ccalib(), 127);
    EXPECT_FALSE(Scr.AutoTuneCap()) << "the release only calibrates";
    TinySCR.OnClick();
    EXPECT_TRUE(Scr.AutoTuneCap());
    EXPECT_EQ(CapPF.ToolTipText(), "Automatic Capacitance Adjust");
    // The stored point, 127 pF at 7.1 MHz, gives 127 pF there.
    Scr.LetFrequency(7100000);
    EXPECT_EQ(Scr.CapPF(), 127);
    // The file is written on destruction, so the object must go before the check below; the reset
    // in TearDown then finds nothing left to do.
    ReceiverObjects::TinySCR.reset();  // stores the calibrations
    EXPECT_TRUE(std::filesystem::exists(Data / "TinySCR.cal")) << "stored in the test's data folder";
}

TEST_F(Panels, EncoderLineChangesDecodeOneStepEach) {
    EnableShaftEncoder = true;
    ReceiverObjects::DDSSerialIF = std::make_unique<clsDDSSerialIF>();
    clsDDSSerialIF& Port = *ReceiverObjects::DDSSerialIF;
    Port.LetMSCommCtl(&Serial);
    Port.LetPortNo(1);
    // A result above zero means the port opened. Without it no line events would arrive and the
    // rest would prove nothing.
    ASSERT_GT(Port.OpenPort(true).Value(), 0);
    const std::string Device = plat::SerialDevicePath("COM1").value_or("");
    ASSERT_FALSE(Device.empty());
    // The counters are global, so counts left from earlier would end the first wait at once.
    ShaftStepsUp = ShaftStepsDown = 0;
    // Quadrature on CTS and DSR (active low): each change is one event and one step.
    int Steps = 0;
    // Neighbouring states differ in one line, as a quadrature encoder's do. The first state may
    // equal the one the port opened with and give no step, so three of the four passes are enough.
    for (const int32_t Status : {plat::MS_CTS_ON | plat::MS_DSR_ON, plat::MS_DSR_ON, 0, plat::MS_CTS_ON}) {
        plat::SerialSim::SetModemStatus(Device, Status);
        QElapsedTimer Clock;
        // Line events arrive through the event queue, so the loop pumps it until a step is counted
        // or 500 ms pass.
        Clock.start();
        while (ShaftStepsUp + ShaftStepsDown == 0 && Clock.elapsed() < 500) ui::DoEvents();
        Steps += ShaftStepsUp + ShaftStepsDown;
        // Cleared after each pass, or the next wait would end on the old step.
        ShaftStepsUp = ShaftStepsDown = 0;
    }
    EXPECT_GE(Steps, 3) << "every line change after the first decodes one step";
    EnableShaftEncoder = false;
    // The last state had CTS alone, so this changes one line and would count as a step if the
    // encoder were on.
    plat::SerialSim::SetModemStatus(Device, plat::MS_CTS_ON | plat::MS_DSR_ON);
    ui::DoEvents();
    EXPECT_EQ(ShaftStepsUp + ShaftStepsDown, 0) << "the encoder off: nothing";
    Port.ClosePort();
}

// Builds the button on a real plugin load: the base class supplies the folder, the installed
// library and the list of calls the plugin received.
class ExtioButton : public extiotest::PluginFolder, protected PanelWidgets {
protected:
    void SetUp() override {
        ASSERT_TRUE(Window.Load());
        Install("EXTIO_X.so");
        ReceiverObjects::EXTIODDS = std::make_unique<clsEXTIODDS>();
        ReceiverObjects::EXTIODDS->Initialise();
        // The library is asked for by its Windows name although the installed file ends in .so;
        // the calls the test sees depend on that name finding the file.
        ReceiverObjects::EXTIODDS->LetLibraryName("EXTIO_X.dll");
        // Drops whatever loading has logged, so the lists in the test hold just the button's
        // calls.
        ForgetCalls();
        InstallPanels();
    }
    void TearDown() override {
        HardwarePanels::Remove();
        ReceiverObjects::EXTIODDS.reset();
        Window.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(ExtioButton, ShowsThenHidesThePluginWindow) {
    ExtIO.OnClick();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowGUI"}));
    // The tip names what the next click will do, so it changes together with the window's state.
    EXPECT_EQ(ExtIO.ToolTipText(), "Click to Hide EXTIO GUI");
    ExtIO.OnClick();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowGUI", "HideGUI"}));
    EXPECT_EQ(ExtIO.ToolTipText(), "Click to Show EXTIO GUI");
}

}  // namespace
