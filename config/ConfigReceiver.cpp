// The receiver side of the configuration window: receiver model and Hamlib rig, sound
// devices, VFO, DDS, serial and parallel interfaces, the I/Q correction and crystal
// capacitance sliders, and their Apply steps.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "config/ConfigNumbers.h"
#include <QWidget>

#include "config/frmConfig.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/SharedVars.h"
#include "frame/frmSupervisor.h"
#include "hardware/BFOReadout.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/frmCalibrate.h"
#include "hardware/modRigList.h"
#include "hardware/modSetupRX.h"
#include "platform/serial/MSComm.h"
#include "platform/serial/SerialPort.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveChain.h"
#include "receive/SoundcardCorrection.h"

using namespace ConfigNumbers;

namespace {

// A label may be FieldLeft - LabelLeft - 120 = 2280 wide, which leaves a gap of 120 before its
// field. Rows are 315 high at a step of 480.
constexpr int LabelLeft = 240, FieldLeft = 2640, FieldWidth = 2895, RowHeight = 315, RowStep = 480;
// 5 microseconds, shown in the boxes as "0.000005000".
constexpr double BitPeriodDefault = 0.000005;
constexpr int32_t DefaultPortAddress = 0x378;

struct TransportText {
    const char* Caption;
    const char* ToolTip;
};
// The array position is the transport type number used throughout: in optIF, in DDSInterfaceType
// and in TransportOfType. The entries must keep this order.
constexpr TransportText Transports[8] = {
    {"Ser", "Serial Port DDS Control"},   {"Par", "Parallel Port DDS Control"},
    {"USB", "Reserved for future use"},   {"Null", "Null Port - used in IQXTAL RX Model"},
    {"NTI USB", "NTI ADP USB "},          {"FTDI US232C", "FTDI US232C USB"},
    {"FTDI FT232", "Generic FTDI"},       {"FTDI USB", "Generic FTDI"},
};

// Compares without regard to case. The lengths are checked first because std::equal walks B for
// the length of A, and the casts keep negative char values out of tolower, where they would be
// undefined.
bool SameText(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}

std::string Upper(std::string Text) {
    for (char& C : Text) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Text;
}

// A borrowed pointer, null when there is no tuning core. Step02 destroys and replaces the object,
// so call this again rather than keep the result across that step.
clsVFO* Core() { return ReceiverObjects::VFO.get(); }
clsOscillator* Oscillator() { return Core() ? Core()->OscType : nullptr; }
// Follows core, oscillator and interface handler in turn and gives null as soon as one is missing
// or the oscillator has no answer. Callers need a single null test.
clsDDSInterface* Transport() {
    clsOscillator* O = Oscillator();
    return O ? O->IFHandler().ValueOr(nullptr) : nullptr;
}

// The transport object of a transport type; null for "USB" and unknown types.
clsDDSInterface* TransportOfType(int32_t Type) {
    switch (Type) {
    case 0: return ReceiverObjects::DDSSerialIF.get();
    case 1: return ReceiverObjects::DDSParallelIF.get();
    case 3: return ReceiverObjects::DDSNullIF.get();
    case 4: return ReceiverObjects::FTDIDRB30.get();
    case 5: return ReceiverObjects::FTDIUS232C.get();
    case 6: return ReceiverObjects::FT232IF.get();
    case 7: return ReceiverObjects::FTDIUSB.get();
    default: return nullptr;
    }
}

// A stored value of a model's section as a number, the default when absent or unreadable.
double StoredNumber(const std::string& Section, const char* Key, double Default) {
    const std::string Text = plat::GetSetting(frmSupervisor::ProductName, Section, Key, "");
    return ToDouble(Text).value_or(Default);
}

// Works like StoredNumber: text that ToBool cannot read gives the model's table value, not false.
bool StoredBool(const std::string& Section, const char* Key, bool Default) {
    const std::string Text = plat::GetSetting(frmSupervisor::ProductName, Section, Key, "");
    return ToBool(Text).value_or(Default);
}

// The label sits 45 lower than its field, which brings its text level with the text in the box.
void Row(ui::Label& L, const char* Caption, ui::Control& Field, int Top, int Width = FieldWidth) {
    L.SetCaption(Caption);
    L.Move(LabelLeft, Top + 45, FieldLeft - LabelLeft - 120, RowHeight);
    Field.Move(FieldLeft, Top, Width, RowHeight);
}

// Why serial port Port did not open: the communications control's last error when the port
// was opened through it, else the system's answer to a second try.
plat::SerialError WhyPortFailed(int32_t Port) {
    // The first try leaves no reason behind when the port was opened directly, so it is opened
    // again just to learn the error. If that second try succeeds the handle is closed at once, so
    // the port does not stay occupied, and the error is whatever the call left.
    if (EnableShaftEncoder && modSetupRX::MSComm1) return modSetupRX::MSComm1->LastError();
    plat::SerialError Error = plat::SerialError::None;
    if (const int32_t Handle = plat::OpenSerialPort("COM" + Str(Port), &Error); Handle > 0) plat::CloseSerialPort(Handle);
    return Error;
}

// Position of a list, or -1 when Position lies outside it.
int InList(int Position, int Count) { return Position >= 0 && Position < Count ? Position : -1; }

}  // namespace

// ---- Layout ------------------------------------------------------------------------------

void frmConfig::BuildReceiverTabs() {
    // "General", receiver part.
    Row(lblSDRModel, "SDRModel", cboSDRModel, 240, 4095);
    cboSDRModel.SetToolTipText("Select SDR Model");
    Row(lblHamLibModel, "Hamlib Model", cboHamLibModel, 240 + RowStep, 4095);
    cboHamLibModel.SetToolTipText("Select HamLib Rig");
    // Sorting means that a position in this list says nothing about the rig. The rig number is
    // therefore carried as item data, and the load has to search for it.
    cboHamLibModel.SetSorted(true);
    // A fixed-width font is needed for the padded description and number columns built in the load
    // to line up.
    cboHamLibModel.SetFont("Monospace", 8, false);

    // "Soundcard"
    Row(lblPlayDevices, "AF OUT Device", cboPlayDevices, 240, 4095);
    cboPlayDevices.SetToolTipText("Select AF Output Device");
    Row(lblCapDevices, "IF IN Device", cboCapDevices, 240 + RowStep, 4095);
    cboCapDevices.SetToolTipText("Select Audio Input Device");
    chkADCDelayBitCorrection.SetCaption("1 Bit Correction for ADC");
    chkADCDelayBitCorrection.Move(FieldLeft, 240 + 2 * RowStep, 3495, RowHeight);
    lblPhaseCorrection.SetCaption("Phase Correction");
    lblPhaseCorrection.Move(LabelLeft, 2040, 2175, RowHeight);
    sldPhaseAngle.Move(LabelLeft, 2340, 5175, 495);
    // One slider step is a hundredth of a degree, so the range is -90.00 to 90.00 degrees. The
    // load and sldPhaseAngle_Update both rely on this scale.
    sldPhaseAngle.SetMin(-9000);
    sldPhaseAngle.SetMax(9000);
    sldPhaseAngle.SetSmallChange(1);
    sldPhaseAngle.SetLargeChange(50);
    sldPhaseAngle.SetTickFrequency(100);
    lblPhaseAngle.Move(5535, 2415, 1680, RowHeight);
    lblGainCorrection.SetCaption("Gain Correction");
    lblGainCorrection.Move(LabelLeft, 3000, 2175, RowHeight);
    sldAmpBalance.Move(LabelLeft, 3300, 5175, 495);
    // One step is a ten-thousandth, so the range is -1.0000 to 1.0000.
    sldAmpBalance.SetMin(-10000);
    sldAmpBalance.SetMax(10000);
    sldAmpBalance.SetSmallChange(1);
    sldAmpBalance.SetLargeChange(10);
    sldAmpBalance.SetTickFrequency(200);
    lblAmplitudeGain.Move(5535, 3375, 1680, RowHeight);

    // "VFO"
    Row(lblIFFrequency, "IF Offset (Hz)", txtIFFrequency, 240);
    txtIFFrequency.SetToolTipText("IF Frequency in Hz");
    chkLoLO.SetCaption("Lo Side LO ?");
    chkLoLO.SetToolTipText("Check if DDS tunes LOW side of tuned frequency");
    chkLoLO.Move(FieldLeft, 240 + RowStep, 2295, RowHeight);
    Row(lblVFOMult, "LO Divider", cboVFOMult, 240 + 2 * RowStep, 1215);
    cboVFOMult.SetToolTipText("LO will be set to tuned frequency x the LO Divider, eg IQ generation");
    Row(lblPLLMultiplier, "PLL Multiplier", cboPLLMultiplier, 240 + 3 * RowStep, 1215);
    cboPLLMultiplier.SetToolTipText("External Multiplier, eg PLL or Harmonic filter, normally set to 1");
    Row(lblXtalFrequency, "XTAL Frequ (Hz)", txtXtalFrequency, 240 + 4 * RowStep);
    txtXtalFrequency.SetToolTipText("Crystal Frequency in Hz - only use in IQXTAL RX model");
    Label1.SetCaption(
        "Local Oscillator Output Frequency = (Desired Tuned Frequency + IF Offset) * ( LO Divider / PLL Multiplier)");
    Label1.Move(LabelLeft, 240 + 5 * RowStep + 120, 6975, 615);

    // "DDS"
    Row(lblDDSClkin, "DDS Clock (Hz)", txtDDSClkin, 240);
    txtDDSClkin.SetToolTipText("DDS CLKIN Frequency");
    cmdCalDDS.SetCaption("Calibrate");
    cmdCalDDS.Move(FieldLeft + FieldWidth + 240, 240, 1215, 375);
    chkAutoDDSRefresh.SetCaption("DDS Auto Refresh");
    chkAutoDDSRefresh.SetToolTipText("Periodic Refresh DDS Settings");
    chkAutoDDSRefresh.Move(FieldLeft, 240 + RowStep, 2295, RowHeight);
    fraDDSIF.SetCaption("DDS I/F Control");
    fraDDSIF.Move(LabelLeft, 240 + 2 * RowStep, 6975, 1095);
    // Two rows of four: option 5 lands in column 1 of row 1, at 120 + 1695 = 1815 across and 270 +
    // 360 = 630 down.
    for (int I = 0; I < 8; ++I) {
        ui::OptionButton& O = optIF.Add(I);
        O.SetCaption(Transports[I].Caption);
        O.SetToolTipText(Transports[I].ToolTip);
        O.Move(120 + (I % 4) * 1695, 270 + (I / 4) * 360, 1575, RowHeight);
    }
    // Type 2 has no transport object behind it, so the user cannot choose it. A stored type of 2
    // can still select the option.
    optIF[2].SetEnabled(false);
    chkCloseUSBPortAlways.SetCaption("Close USB port always");
    chkCloseUSBPortAlways.SetToolTipText("Close the USB port after each transmission for quieter (QRN) operation");
    chkCloseUSBPortAlways.Move(LabelLeft, 2400, 3495, RowHeight);
    lblCY27EE16XtalCap.SetCaption("CY27EE16 Xtal Capacitance");
    lblCY27EE16XtalCap.Move(LabelLeft, 2880, 3495, RowHeight);
    sldCY27EE16XtalCap.Move(LabelLeft, 3180, 5175, 495);
    sldCY27EE16XtalCap.SetMin(0);
    sldCY27EE16XtalCap.SetMax(255);
    sldCY27EE16XtalCap.SetSmallChange(1);
    sldCY27EE16XtalCap.SetLargeChange(5);
    sldCY27EE16XtalCap.SetTickFrequency(8);

    // "Serial I/F"
    Row(lblComPort, "COM Port", cboComPort, 240, 1215);
    cboComPort.SetToolTipText("Select Serial Com Port");
    Row(lblBitPeriod, "Bit Period (s)", txtBitPeriod, 240 + RowStep, 1815);
    txtBitPeriod.SetToolTipText("Clocking Period in seconds");
    cmdBitPeriodDefault.SetCaption("Default");
    cmdBitPeriodDefault.Move(FieldLeft + 1935, 240 + RowStep - 30, 1095, 375);

    // "Parallel I/F"
    Row(lblPortAddress, "Port Address    Hex", txtPortAddress, 240, 1215);
    txtPortAddress.SetToolTipText("Parallel Port Address");
    Row(lblParallelPortBitPeriod, "Bit Period (s)", txtParallelPortBitPeriod, 240 + RowStep, 1815);
    txtParallelPortBitPeriod.SetToolTipText("Clocking Period in seconds");
    chkInvertingIF.SetCaption("Inverting I/F");
    chkInvertingIF.SetToolTipText("Inverting Interface, eg 7404, MC1489");
    chkInvertingIF.Move(FieldLeft, 240 + 2 * RowStep, 2295, RowHeight);
    Row(lblIOUPDBitNo, "IOUPD Bit Number", cboIOUPDBitNo, 240 + 3 * RowStep, 855);
    Row(lblSCLCKBitNo, "SCLCK Bit Number", cboSCLCKBitNo, 240 + 4 * RowStep, 855);
    Row(lblSDATABitNo, "SDIO Bit Number", cboSDATABitNo, 240 + 5 * RowStep, 855);
    cmdParallelPortDefaults.SetCaption("Defaults");
    cmdParallelPortDefaults.Move(FieldLeft + 1935, 240 - 30, 1095, 375);
    Text1.SetBorderStyle(1);
    Text1.SetBackColor(0x80000005u);
    Text1.SetCaption(
        "Wiring (25-pin connector): data bits D0-D7 on pins 2-9, ground on pins 18-25. "
        "Connect the IOUPD, SCLCK and SDIO lines of the receiver to the data bits chosen above.");
    Text1.Move(4080, 240 + 3 * RowStep, 3135, 1335);
}

void frmConfig::WireReceiverHandlers() {
    cboSDRModel.OnClick = [this] { cboSDRModel_Click(); };
    // This handler and the one for the models return early while Loading is set, so filling the
    // lists does not count as a user's choice.
    cboHamLibModel.OnClick = [this] { cboHamLibModel_Click(); };
    optIF.OnClick = [this](int Index) { optIF_Click(Index); };
    cboIOUPDBitNo.OnClick = [this] { cboIOUPDBitNo_Click(); };
    cboSCLCKBitNo.OnClick = [this] { cboSCLCKBitNo_Click(); };
    cboSDATABitNo.OnClick = [this] { cboSDATABitNo_Click(); };
    cmdBitPeriodDefault.OnClick = [this] { cmdBitPeriodDefault_Click(); };
    cmdParallelPortDefaults.OnClick = [this] { cmdParallelPortDefaults_Click(); };
    cmdCalDDS.OnClick = [this] { cmdCalDDS_Click(); };
    // The sliders act only on the user's moves; the load and the right button run the
    // updates themselves.
    sldPhaseAngle.OnValueChange = [this](bool ByUser) {
        if (ByUser) sldPhaseAngle_Update();
    };
    sldAmpBalance.OnValueChange = [this](bool ByUser) {
        if (ByUser) sldAmpBalance_Update();
    };
    sldCY27EE16XtalCap.OnValueChange = [this](bool ByUser) {
        if (ByUser) sldCY27EE16XtalCap_Change();
    };
    // The button number is passed on because a right click, button 2, resets the slider.
    sldPhaseAngle.OnMouseDown = [this](int Button, int, double, double) { sldPhaseAngle_MouseDown(Button); };
    sldAmpBalance.OnMouseDown = [this](int Button, int, double, double) { sldAmpBalance_MouseDown(Button); };
    // Moving the pointer over a slider gives it the keyboard focus, so keys act on it without a
    // click first.
    sldPhaseAngle.OnMouseMove = [this](int, int, double, double) { sldPhaseAngle.SetFocus(); };
    sldAmpBalance.OnMouseMove = [this](int, int, double, double) { sldAmpBalance.SetFocus(); };
}

// ---- Load --------------------------------------------------------------------------------

void frmConfig::LoadReceiverSettings() {
    // Both may be null while no receiver is set up. Each group below is then left blank,
    // unselected or as it was, so the window can still be opened.
    clsVFO* V = Core();
    clsOscillator* O = Oscillator();

    // Receiver model and Hamlib rig.
    InitialSDRModelNo = NewSDRModelNo = SDRModelNo;
    cboSDRModel.Clear();
    for (const RxDefinition& R : RXDefinitions::Table) {
        // Each model is inserted at its own index, so list position and model number agree and
        // SDRModelNo can serve directly as the position to select. The item data repeats the
        // number for the handlers.
        cboSDRModel.AddItem(R.Name, R.Index);
        cboSDRModel.SetItemData(cboSDRModel.NewIndex(), R.Index);
    }
    cboSDRModel.SetListIndex(InList(SDRModelNo, cboSDRModel.ListCount()));
    // The rig list matters only for the Hamlib model, recognised by its settings section in either
    // letter case.
    cboHamLibModel.SetEnabled(SameText(modSetupRX::RxSection, "RxModel.HamLib"));
    // 0 stands for "no rig number" when Hamlib is absent or does not answer. Step03 later compares
    // the two values to see whether the user chose another rig.
    InitialHamLibRigNo = NewHamLibRigNo =
        ReceiverObjects::Hamlib ? ReceiverObjects::Hamlib->RigNo().ValueOr(0) : 0;
    cboHamLibModel.Clear();
    for (const RigListEntry& Rig : modRigList::RigList) {
        std::string Text = Rig.Description;
        // Pads the description to 33 characters and right-aligns the number in 4: model 12 becomes
        // two blanks and "12". A longer description is not cut, it only pushes its number to the
        // right.
        if (Text.size() < 33) Text.resize(33, ' ');
        std::string Number = std::to_string(Rig.ModelNumber);
        if (Number.size() < 4) Number.insert(0, 4 - Number.size(), ' ');
        cboHamLibModel.AddItem(Text + Number);
        cboHamLibModel.SetItemData(cboHamLibModel.NewIndex(), Rig.ModelNumber);
    }
    int RigPosition = -1;
    // The list is sorted, so the rig is found by its item data. The loop stops at the first match,
    // and with none the selection stays empty.
    for (int I = 0; I < cboHamLibModel.ListCount() && RigPosition < 0; ++I)
        if (cboHamLibModel.ItemData(I) == InitialHamLibRigNo) RigPosition = I;
    cboHamLibModel.SetListIndex(RigPosition);

    // Multiplier lists.
    cboVFOMult.Clear();
    // The entries are 1, 2, 4 and 8, so the position is the exponent. MultiplierPosition computes
    // that position, and Step06 turns it back with a shift; the PLL list works alike up to 32768.
    for (int K = 0; K <= 3; ++K) cboVFOMult.AddItem(std::to_string(1 << K));
    cboPLLMultiplier.Clear();
    for (int K = 0; K <= 15; ++K) cboPLLMultiplier.AddItem(std::to_string(1 << K));
    cboVFOMult.SetListIndex(V ? MultiplierPosition(V->OscMultiplier(), 3) : -1);
    cboPLLMultiplier.SetListIndex(V ? MultiplierPosition(V->PLLMultiplier(), 15) : -1);

    // Sound devices.
    std::vector<std::string> Names;
    cboPlayDevices.Clear();
    cboCapDevices.Clear();
    // Device numbers count from 1, so 0 means none and becomes "no selection" in the lists below.
    InitialPlaybackDevice = InitialCaptureDevice = 0;
    if (SoundCard) {
        SoundCard->GetPlayDeviceNames(Names);
        for (const std::string& N : Names) cboPlayDevices.AddItem(N);
        // The same vector serves both lists and is emptied first, so that no playback name can
        // appear among the capture devices.
        Names.clear();
        SoundCard->GetCapDeviceNames(Names);
        for (const std::string& N : Names) cboCapDevices.AddItem(N);
        InitialPlaybackDevice = SoundCard->CurrentPlaybackDevice();
        InitialCaptureDevice = SoundCard->CurrentCaptureDevice();
    }
    cboPlayDevices.SetListIndex(InList(InitialPlaybackDevice - 1, cboPlayDevices.ListCount()));
    cboCapDevices.SetListIndex(InList(InitialCaptureDevice - 1, cboCapDevices.ListCount()));
    chkADCDelayBitCorrection.SetValue(PhaseBitCorrection ? 1 : 0);
    // Converts radians to hundredths of a degree: 0.01 radians is 57.3 and becomes position 57. A
    // value that does not fit 32 bits becomes 0.
    sldPhaseAngle.SetValue(CLng(SoundcardCorrection * 100 * 180 / 3.14159265358979).value_or(0));
    // Called directly because the slider's handler ignores changes made by the program. It also
    // writes the slider's value back, so the live correction takes on the slider's resolution of
    // 0.01 degree.
    sldPhaseAngle_Update();
    // A balance of 0.025 becomes position 250. The update that follows fills the label and stores
    // the balance as rounded to a ten-thousandth.
    sldAmpBalance.SetValue(CLng(SoundcardCorrectionAmpBalance * 10000).value_or(0));
    sldAmpBalance_Update();

    // VFO and DDS.
    for (ui::TextBox* Box : {&txtIFFrequency, &txtXtalFrequency, &txtDDSClkin}) Box->SetText("");
    if (V) {
        txtIFFrequency.SetText(FrequencyText(V->IFFrequency()));
        // The box asks for the low side while the core stores the high side, so the value is
        // turned round here and again in Step04.
        chkLoLO.SetValue(V->HiSideLo ? 0 : 1);
        chkAutoDDSRefresh.SetValue(V->AutoUpdate ? 1 : 0);
        // Step09 compares against this to decide whether the transport has to be exchanged.
        InitialDDSInterfaceType = V->DDSInterfaceType;
    }
    if (O) {
        if (auto Xtal = O->BaseFrequency()) txtXtalFrequency.SetText(Str(Xtal.Value()));
        if (auto Clk = O->ClkIn()) txtDDSClkin.SetText(FrequencyText(Clk.Value()));
    }
    ShowCalibrateEnabled();
    // All options are cleared first, so an interface type without an option shows none chosen
    // rather than the previous one.
    for (int I = 0; I < 8; ++I) optIF[I].SetValue(false);
    if (optIF.Exists(InitialDDSInterfaceType)) optIF[InitialDDSInterfaceType].SetValue(true);
    if (ReceiverObjects::FTDIUSB)
        if (auto Close = ReceiverObjects::FTDIUSB->CloseUSBPortAlways())
            chkCloseUSBPortAlways.SetValue(Close.Value() ? 1 : 0);
    if (clsOscillator* Clock = ReceiverObjects::CY27EE16Oscillator)
        if (auto Cap = Clock->XtalCap()) {
            // The program's own change does not reach the slider's handler, so the update is
            // called by hand; it passes the value just read to the oscillator again.
            sldCY27EE16XtalCap.SetValue(Cap.Value());
            sldCY27EE16XtalCap_Change();
        }

    // Serial interface.
    cboComPort.Clear();
    for (int P = 1; P <= ComPorts; ++P) cboComPort.AddItem(std::to_string(P));
    txtBitPeriod.SetText("");
    if (clsDDSSerialIF* S = ReceiverObjects::DDSSerialIF.get()) {
        // Port 3 is at position 2. A port that is not known reads 0 and leaves the list
        // unselected.
        cboComPort.SetListIndex(InList(S->PortNo().ValueOr(0) - 1, ComPorts));
        if (auto Wait = S->WaitTime()) txtBitPeriod.SetText(BitPeriodText(Wait.Value()));
    }

    // Parallel interface.
    txtPortAddress.SetText("");
    txtParallelPortBitPeriod.SetText("");
    for (ui::ComboBox* Bits : {&cboIOUPDBitNo, &cboSCLCKBitNo, &cboSDATABitNo}) {
        Bits->Clear();
        for (int B = 0; B <= 7; ++B) Bits->AddItem(std::to_string(B));
    }
    if (clsDDSParallelIF* P = ReceiverObjects::DDSParallelIF.get()) {
        if (auto Address = P->PortAddress()) txtPortAddress.SetText(PortAddressText(Address.Value()));
        if (auto Wait = P->WaitTime()) txtParallelPortBitPeriod.SetText(BitPeriodText(Wait.Value()));
        chkInvertingIF.SetValue(P->Inverting().ValueOr(false) ? 1 : 0);
        // The numbers are kept even when they lie outside 0 to 7. The list then shows nothing, and
        // Step10 writes a bit only when its list has a selection.
        NewIOUPDBitNo = P->IOUPDBitNo().ValueOr(0);
        NewSCLCKBitNo = P->SCLCKBitNo().ValueOr(0);
        NewSDATABitNo = P->SDATABitNo().ValueOr(0);
        cboIOUPDBitNo.SetListIndex(InList(NewIOUPDBitNo, 8));
        cboSCLCKBitNo.SetListIndex(InList(NewSCLCKBitNo, 8));
        cboSDATABitNo.SetListIndex(InList(NewSDATABitNo, 8));
    }
}

// ---- Handlers ----------------------------------------------------------------------------

// The chosen model's stored values (its table values where none are stored) into the VFO,
// DDS and parallel-interface fields; the running receiver is left alone.
void frmConfig::cboSDRModel_Click() {
    // During the load the selection is made by the program; going on would replace the running
    // receiver's values with the stored ones.
    if (Loading) return;
    const int Position = cboSDRModel.ListIndex();
    if (Position < 0) return;
    // Only noted here: Step02 compares it with the initial number and does the actual change.
    NewSDRModelNo = cboSDRModel.ItemData(Position);
    const RxDefinition* R = RXDefinitions::Model(NewSDRModelNo);
    if (!R) return;
    const std::string S = RXDefinitions::SectionName(*R);
    cboHamLibModel.SetEnabled(SameText(S, "RxModel.HamLib"));

    txtIFFrequency.SetText(FrequencyText(StoredNumber(S, "IFFrequency", R->LOOffset)));
    cboVFOMult.SetListIndex(MultiplierPosition(StoredNumber(S, "OscMultiplier", R->OscMultiplier), 3));
    cboPLLMultiplier.SetListIndex(MultiplierPosition(StoredNumber(S, "PLLMultiplier", R->PLLMultiplier), 15));
    const double Type = StoredNumber(S, "DDSInterfaceType", R->DDSInterfaceType);
    for (int I = 0; I < 8; ++I) optIF[I].SetValue(false);
    // Accepts whole numbers from 0 to 7. A stored 2.5 or 9 leaves no option chosen, and Step09
    // then keeps the type the core has. The range test comes before the cast, which would be
    // undefined for a huge value.
    if (Type >= 0 && Type <= 7 && Type == std::floor(Type)) optIF[static_cast<int>(Type)].SetValue(true);
    chkInvertingIF.SetValue(StoredBool(S, "Inverting", R->Inverting) ? 1 : 0);
    auto Bit = [&](ui::ComboBox& List, const char* Key, uint8_t Default) {
        const double B = StoredNumber(S, Key, Default);
        // An unusable bit number clears the selection instead of falling back to bit 0, so Step10
        // leaves that line's bit unchanged.
        List.SetListIndex(B >= 0 && B <= 7 && B == std::floor(B) ? static_cast<int>(B) : -1);
    };
    Bit(cboIOUPDBitNo, "IOUPDBitNo", R->IOUPDBitNo);
    Bit(cboSCLCKBitNo, "SCLCKBitNo", R->SCLCKBitNo);
    Bit(cboSDATABitNo, "SDATABitNo", R->SDATABitNo);

    // Clock and crystal values are stored under the chip's name, not the model's, so models with
    // the same chip share them.
    const std::string C = "DDSChip." + R->DDSChipName;
    txtDDSClkin.SetText(FrequencyText(StoredNumber(C, "DDSClock", R->DDSClock)));
    txtXtalFrequency.SetText(FrequencyText(StoredNumber(C, "BaseFrequency", R->XtalFrequency)));
}

// Remembers the rig's model number from the item data for Step03. Nothing is sent to Hamlib yet.
void frmConfig::cboHamLibModel_Click() {
    if (Loading) return;
    const int Position = cboHamLibModel.ListIndex();
    if (Position >= 0) NewHamLibRigNo = cboHamLibModel.ItemData(Position);
}

// Marks the choice only; ports are closed and opened in Step09.
void frmConfig::optIF_Click(int Index) {
    if (Loading || !optIF.Exists(Index)) return;
    optIF[Index].SetValue(true);
}

// The test keeps -1 out of the cast, which would turn it into bit 255. The two handlers below
// follow the same rule.
void frmConfig::cboIOUPDBitNo_Click() {
    if (cboIOUPDBitNo.ListIndex() >= 0) NewIOUPDBitNo = static_cast<uint8_t>(cboIOUPDBitNo.ListIndex());
}

void frmConfig::cboSCLCKBitNo_Click() {
    if (cboSCLCKBitNo.ListIndex() >= 0) NewSCLCKBitNo = static_cast<uint8_t>(cboSCLCKBitNo.ListIndex());
}

void frmConfig::cboSDATABitNo_Click() {
    if (cboSDATABitNo.ListIndex() >= 0) NewSDATABitNo = static_cast<uint8_t>(cboSDATABitNo.ListIndex());
}

void frmConfig::cmdBitPeriodDefault_Click() { txtBitPeriod.SetText(BitPeriodText(BitPeriodDefault)); }

// Address and period are fixed defaults and are filled in any case. Bits and inversion come from
// the table entry of the model chosen in the list, which may not be the running one yet. Nothing
// reaches the port before Step10.
void frmConfig::cmdParallelPortDefaults_Click() {
    txtPortAddress.SetText(PortAddressText(DefaultPortAddress));
    txtParallelPortBitPeriod.SetText(BitPeriodText(BitPeriodDefault));
    const RxDefinition* R = RXDefinitions::Model(NewSDRModelNo);
    if (!R) return;
    cboIOUPDBitNo.SetListIndex(InList(R->IOUPDBitNo, 8));
    cboSCLCKBitNo.SetListIndex(InList(R->SCLCKBitNo, 8));
    cboSDATABitNo.SetListIndex(InList(R->SDATABitNo, 8));
    chkInvertingIF.SetValue(R->Inverting ? 1 : 0);
}

// The dialog is modal and this window may be closed while it runs, hence the IsLoaded test before
// its box is touched. ApplyChanges is read before the dialog is unloaded. The oscillator is asked
// afresh for the calibrated clock, since otherwise the next Apply would put the old text back.
void frmConfig::cmdCalDDS_Click() {
    frmCalibrate Dialog(Core());
    Dialog.Show(true, this);
    const bool Applied = Dialog.ApplyChanges;
    if (Dialog.IsLoaded()) Dialog.Unload();
    if (!Applied || !IsLoaded()) return;
    if (clsOscillator* O = Oscillator())
        if (auto Clk = O->ClkIn()) txtDDSClkin.SetText(FrequencyText(Clk.Value()));
}

// Right button only: back to no phase correction. The update is called directly because a value
// set by the program is ignored by the slider's handler.
void frmConfig::sldPhaseAngle_MouseDown(int Button) {
    if (Button != 2) return;
    sldPhaseAngle.SetValue(0);
    sldPhaseAngle_Update();
}

void frmConfig::sldAmpBalance_MouseDown(int Button) {
    if (Button != 2) return;
    // The middle of the range: (-10000 + 10000) / 2 = 0, which means no balance correction.
    sldAmpBalance.SetValue(static_cast<int32_t>(std::nearbyint((sldAmpBalance.Min() + sldAmpBalance.Max()) / 2.0)));
    sldAmpBalance_Update();
}

// The label is repainted at once but no messages are pumped: these run inside the slider's own
// press, and a release handled there would leave the slider's page repeat running for ever.
void frmConfig::sldPhaseAngle_Update() {
    const int32_t Position = sldPhaseAngle.Value();
    // Position 4500 is 45.00 degrees, or 0.7854 radians. The correction is applied in radians and
    // takes effect at once, without Apply; the label shows degrees and the tip radians.
    const double Radians = Position / 100.0 * 3.14159265358979 / 180.0;
    ReceiveSetup::ApplySoundcardCorrection(Radians);
    sldPhaseAngle.SetToolTipText(Format(Radians, "0.0000") + " Radians");
    lblPhaseAngle.SetCaption(Format(Position / 100.0, "00.00") + " Degrees");
    if (lblPhaseAngle.Widget()) lblPhaseAngle.Widget()->repaint();
}

// Position 250 gives a balance of 0.0250, stored straight into the shared value. The change is
// live while the slider moves and is not undone by closing the window.
void frmConfig::sldAmpBalance_Update() {
    const double Balance = sldAmpBalance.Value() / 10000.0;
    SoundcardCorrectionAmpBalance = Balance;
    const std::string Text = Format(Balance, "0.0000");
    sldAmpBalance.SetToolTipText(Text);
    lblAmplitudeGain.SetCaption(Text);
    if (lblAmplitudeGain.Widget()) lblAmplitudeGain.Widget()->repaint();
}

// Acts on the clock generator at once if there is one; otherwise moving the slider has no effect.
void frmConfig::sldCY27EE16XtalCap_Change() {
    if (clsOscillator* Clock = ReceiverObjects::CY27EE16Oscillator) Clock->LetXtalCap(sldCY27EE16XtalCap.Value());
}

// ---- Apply -------------------------------------------------------------------------------

void frmConfig::Step01_SaveSettings() {
    // Asks the core, its oscillator and its transport to save what they hold. Values still waiting
    // in the window's boxes are not included.
    if (clsVFO* V = Core()) V->SaveSettings();
    if (clsOscillator* O = Oscillator()) O->SaveSettings();
    if (clsDDSInterface* T = Transport()) T->SaveSettings();
}

void frmConfig::Step02_ModelChange() {
    // Without a new model the tuning core stays in place; the later steps then adjust the existing
    // objects.
    if (InitialSDRModelNo == NewSDRModelNo) return;
    if (clsVFO* V = Core()) V->SaveSettings();
    if (clsDDSInterface* T = Transport()) T->SaveSettings();
    if (clsOscillator* O = Oscillator()) O->SaveSettings();
    // The external oscillator is shut down while the old core is still there, before the links
    // between them are cut.
    if (modSetupRX::DDSChip == 2 && ReceiverObjects::EXTIODDS) ReceiverObjects::EXTIODDS->Terminate();
    if (clsVFO* Old = Core()) {
        Old->OscType = nullptr;
        // Nothing may keep the old tuning core once it has gone.
        clsOscillator* const All[] = {
            ReceiverObjects::AD9834.get(), ReceiverObjects::AD9835.get(),  ReceiverObjects::AD9850.get(),
            ReceiverObjects::AD9851.get(), ReceiverObjects::AD9951.get(),  ReceiverObjects::SoftDDS.get(),
            ReceiverObjects::Hamlib.get(), ReceiverObjects::EXTIODDS.get(), ReceiverObjects::CY27EE16Oscillator};
        for (clsOscillator* O : All)
            if (O && O->Parent().ValueOr(nullptr) == Old) O->LetParent(nullptr);
    }
    // The assignment destroys the old core, so the oscillators' pointers to it had to be cleared
    // first. From here on a pointer obtained earlier from Core() is dangling.
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    const int Position = cboSDRModel.ListIndex();
    // The new number is in place before InitialiseRX runs. With nothing selected the old model is
    // set up again.
    if (Position >= 0) SDRModelNo = cboSDRModel.ItemData(Position);
    if (BFOReadout::SetValue) BFOReadout::SetValue(0.0f);
    if (BFOReadout::lblBFO_Wheel) BFOReadout::lblBFO_Wheel();
    modSetupRX::InitialiseRX(-1);
    // Told last, when the new core exists and has been initialised, so that holders of the old
    // pointer can take the new one.
    if (MainHooks.TuningCoreReplaced) MainHooks.TuningCoreReplaced();
}

void frmConfig::Step03_HamlibRig() {
    // Acts only if the number differs from the one the load found, so an unchanged rig is not set
    // again. The description is taken from the catalogue to match the new number, and both are
    // saved at once.
    if (InitialHamLibRigNo == NewHamLibRigNo || !ReceiverObjects::Hamlib) return;
    clsHamlib& H = *ReceiverObjects::Hamlib;
    H.LetRigNo(NewHamLibRigNo);
    H.LetRigDesc(modRigList::GetRigName(NewHamLibRigNo));
    H.SaveSettings();
}

bool frmConfig::Step04_IFOffset() {
    const double IF = LeadingNumber(txtIFFrequency.Text());
    // Text such as "1e999" reads as infinite and gives nullopt here, so it is refused together
    // with negative offsets. "455 000" reads as 455000 because blanks are ignored.
    const auto Hz = ToInt32(IF);
    if (IF < 0 || !Hz) {
        ui::MsgBox("IF Frequency must be greater than 0.0 MHZ", ui::vbOKOnly, Caption() + " CLKIN - ERROR");
        // False reports a refused entry. The core has not been touched at this point, so sideband
        // choice and offset both stay as they were.
        return false;
    }
    if (clsVFO* V = Core()) {
        V->HiSideLo = chkLoLO.Value() != 1;
        V->LetIFFrequency(*Hz);
    }
    return true;
}

void frmConfig::Step05_AutoRefresh() {
    if (clsVFO* V = Core()) V->AutoUpdate = chkAutoDDSRefresh.Value() == 1;
}

bool frmConfig::Step06_Clock() {
    const double Clk = LeadingNumber(txtDDSClkin.Text());
    // The negated comparison also catches NaN, and the second test an infinite reading such as
    // "1e999".
    if (!(Clk > 1) || !std::isfinite(Clk)) {
        ui::MsgBox("CLKIN must be greater than 1.0000 MHZ", ui::vbOKOnly, Caption() + " CLKIN - ERROR");
        return false;
    }
    // Refused before anything is set: the chip could not be tuned over its range, or not even
    // at its bottom. A clock left as it stands is not refused: the model's own may be below
    // what stored IF or multipliers need, and Apply must still take the other settings.
    if (clsOscillator* O = Oscillator()) {
        const auto Max = O->MaxClkIn();
        const auto Min = O->MinClkIn();
        // If the oscillator gives no lower limit, 1 serves, which the check above has already
        // ensured.
        const double Lowest = Min.Ok() ? Min.Value() : 1;
        const bool Kept = O->ClkIn().Ok() && Clk == O->ClkIn().Value();
        // The upper limit counts only where the oscillator offers one, and it holds even for an
        // unchanged clock. The exemption for a kept clock covers the lower limit alone.
        const bool High = Max.Offered() && Clk > Max.Value();
        if (High || (!Kept && Clk < Lowest)) {
            ui::MsgBox("DDS Clock " + FrequencyText(Clk) + " Hz is " + (High ? "more" : "less") +
                           " than this DDS chip can serve here: enter a clock from " + FrequencyText(Lowest) + " to " +
                           FrequencyText(Max.Ok() ? Max.Value() : Lowest) + " Hz.",
                       ui::vbOKOnly, Caption() + " CLKIN - ERROR");
            return false;
        }
    }
    // Everything from here on changes the receiver; all refusals are above, so a rejected clock
    // leaves it as it was.
    clsVFO* V = Core();
    // Initialised before the new clock is handed over, so the value set below is the one that
    // stands afterwards.
    if (clsOscillator* O = Oscillator()) O->Initialise();
    if (!VFOControl && ReceiverObjects::SoftDDS)
        if (const auto Xtal = ToInt32(LeadingNumber(txtXtalFrequency.Text())))
            ReceiverObjects::SoftDDS->LetBaseFrequency(*Xtal);
    if (clsOscillator* O = Oscillator()) O->LetClkIn(Clk);
    if (!V) return true;
    V->Refresh();
    // The position is the exponent: position 2 sets a multiplier of 4. Without a selection the
    // core keeps its multiplier.
    if (cboVFOMult.ListIndex() >= 0) V->LetOscMultiplier(1 << cboVFOMult.ListIndex());
    if (cboPLLMultiplier.ListIndex() >= 0) V->LetPLLMultiplier(1 << cboPLLMultiplier.ListIndex());
    // Refreshed a second time because the multipliers have changed since the first refresh.
    V->Refresh();
    return true;
}

void frmConfig::Step07_SoundDevices() {
    const int Play = cboPlayDevices.ListIndex(), Capture = cboCapDevices.ListIndex();
    // Both lists need a selection, since the two devices are set and prepared together.
    if (!SoundCard || Play < 0 || Capture < 0) return;
    // List positions count from 0 and devices from 1. With the same pair as before, the step ends
    // here and running sound is not interrupted.
    if (Play + 1 == InitialPlaybackDevice && Capture + 1 == InitialCaptureDevice) return;
    OrvikDX8& S = *SoundCard;
    if (S.InAction()) {
        // Never above a pass: Apply is held back while one is on the stack, so the pump
        // below lets the running block finish.
        while (!ReceiveChain::WaitWhileDspBusy([] { ui::DoEvents(); }) && !ReceiveChain::InPass()) {
        }
        // The order matters: sound is stopped before the devices are released, the new numbers are
        // set while nothing is held, and the devices are prepared again before sound restarts.
        S.StopSound();
        S.ReleaseDevices();
        S.LetCurrentPlaybackDevice(Play + 1);
        S.LetCurrentCaptureDevice(Capture + 1);
        S.PrepareDevices();
        S.StartSound();
    } else {
        // With no sound running the devices are exchanged the same way but not started, so Apply
        // does not switch the receiver on.
        S.ReleaseDevices();
        S.LetCurrentPlaybackDevice(Play + 1);
        S.LetCurrentCaptureDevice(Capture + 1);
        S.PrepareDevices();
    }
}

void frmConfig::Step08_ADCBitCorrection() { PhaseBitCorrection = chkADCDelayBitCorrection.Value() == 1; }

void frmConfig::Step09_TransportType() {
    clsVFO* V = Core();
    if (!V) return;
    // The first chosen option wins; with none chosen the core's present type stays.
    for (int I = 0; I < 8; ++I)
        if (optIF[I].Value()) {
            V->DDSInterfaceType = I;
            break;
        }
    const int32_t Type = V->DDSInterfaceType;
    // The comparison is with the type found at load or after the last Apply, because the core's
    // own field has just been overwritten.
    if (Type == InitialDDSInterfaceType) return;
    clsOscillator* O = Oscillator();
    // The old port is closed while the oscillator still leads to it; once the handler is cleared,
    // Transport() could no longer find it.
    if (clsDDSInterface* Old = Transport()) Old->ClosePort();
    if (!O) return;
    if (Type < 0 || Type > 7) return;
    // Both references are dropped before the new object is looked up. A type without an object,
    // such as 2, therefore leaves no transport rather than the closed old one.
    O->LetIFHandler(nullptr);
    modSetupRX::Transport = nullptr;
    if (Type == 2) return;
    clsDDSInterface* New = TransportOfType(Type);
    if (!New) return;
    // The serial interface is the only one that is named, given the communications control and
    // opened here; the others are attached as they are.
    if (Type == 0) {
        New->LetName("DDSInterface.Serial");
        New->LetMSCommCtl(modSetupRX::MSComm1);
        New->Initialise();
        // Gives the error message the position of the OpenPort call in the source, so that call
        // must stay directly below.
        const int Line = __LINE__ + 1;
        const auto Opened = New->OpenPort(EnableShaftEncoder);
        // A value of 0 means that the port did not open. If the object has no answer at all, no
        // message appears.
        if (Opened.Ok() && Opened.Value() == 0) {
            const plat::SerialError Error = WhyPortFailed(New->PortNo().ValueOr(0));
            ui::MsgBox("Unable to open Serial Interface COM" + Str(New->PortNo().ValueOr(0)) + "\r\n" +
                           "frmConfig.cmdApply_Click()" + ":" + Str(Line) + "\r\n" +
                           "Error Code=" + Str(static_cast<int>(Error)) + "\r\n" +
                           "Error Desc=" + std::string(plat::SerialErrorText(Error)),
                       ui::vbOKOnly, frmSupervisor::ProductName);
        }
    }
    // Attached even when the port did not open: the serial interface is then in place, and
    // choosing another port lets Step11 open that one.
    O->LetIFHandler(New);
    modSetupRX::Transport = New;
    // Comes last, so that the oscillator already has its new transport when it is initialised.
    O->Initialise();
}

void frmConfig::Step10_ParallelPort() {
    clsDDSParallelIF* P = ReceiverObjects::DDSParallelIF.get();
    if (!P) return;
    if (const auto Address = StrictNumber(txtPortAddress.Text()))
        if (const auto A = ToInt32(*Address)) P->LetPortAddress(*A);
    // Each box stands alone: "&H378" sets the address to 888, while unreadable text leaves its
    // value unchanged and does not stop the rest of the step.
    if (const auto Wait = StrictNumber(txtParallelPortBitPeriod.Text())) P->LetWaitTime(*Wait);
    P->LetInverting(chkInvertingIF.Value() == 1);
    // The New numbers count only when the list shows a selection; otherwise they may date from
    // another model or from a value that the list could not show.
    if (cboIOUPDBitNo.ListIndex() >= 0) P->LetIOUPDBitNo(NewIOUPDBitNo);
    if (cboSCLCKBitNo.ListIndex() >= 0) P->LetSCLCKBitNo(NewSCLCKBitNo);
    if (cboSDATABitNo.ListIndex() >= 0) P->LetSDATABitNo(NewSDATABitNo);
}

void frmConfig::Step11_SerialPort() {
    clsDDSSerialIF* S = ReceiverObjects::DDSSerialIF.get();
    // A port number is taken over only while "Ser" is the chosen transport, so no serial port is
    // opened for another interface.
    if (!S || !optIF[0].Value()) return;
    if (const int Position = cboComPort.ListIndex(); Position >= 0) {
        const int32_t Port = Position + 1;
        // A port already in use by the interface is not closed and reopened.
        if (Port != S->PortNo().ValueOr(0)) {
            // Closed before the number changes, so that the close applies to the old port and the
            // open to the new one.
            S->ClosePort();
            S->LetPortNo(Port);
            S->OpenPort(EnableShaftEncoder);
        }
    }
    // Set after a possible port change; unreadable text keeps the present period.
    if (const auto Wait = StrictNumber(txtBitPeriod.Text())) S->LetWaitTime(*Wait);
}

void frmConfig::Step17_InitialValues() {
    // Makes the applied state the new starting point. Without this a second Apply would see the
    // same differences again and rebuild the tuning core or reopen the devices.
    InitialSDRModelNo = NewSDRModelNo = SDRModelNo;
    if (SoundCard) {
        InitialPlaybackDevice = SoundCard->CurrentPlaybackDevice();
        InitialCaptureDevice = SoundCard->CurrentCaptureDevice();
    }
    if (clsVFO* V = Core()) InitialDDSInterfaceType = V->DDSInterfaceType;
    // The oscillator may have been exchanged with the model, so the button is judged again.
    ShowCalibrateEnabled();
}

void frmConfig::ShowCalibrateEnabled() {
    // Only a DDS chip's clock can be calibrated from its tuning word.
    clsOscillator* O = Oscillator();
    // An offered upper clock limit is the sign of a DDS chip, the same answer Step06 uses for its
    // range check. Without an oscillator the button is disabled.
    cmdCalDDS.SetEnabled(O != nullptr && O->MaxClkIn().Offered());
}

void frmConfig::Step18_MainCaption() {
    const RxDefinition* R = RXDefinitions::Model(SDRModelNo);
    if (!R || !MainHooks.SetMainCaption) return;
    // Builds the product name, " - " and the model name; for Hamlib the rig follows in brackets,
    // which stay empty if the rig number cannot be read.
    std::string Text = std::string(frmSupervisor::ProductName) + " - " + R->Name;
    // The rig as the catalogue names it, as the window's load does: a stored description may
    // be shorter.
    if (Upper(R->Name) == "HAMLIB" && ReceiverObjects::Hamlib) {
        const auto Rig = ReceiverObjects::Hamlib->RigNo();
        Text += " (" + (Rig.Ok() ? modRigList::GetRigName(Rig.Value()) : std::string()) + ")";
    }
    MainHooks.SetMainCaption(Text);
}

// The box is kept by the generic FTDI object alone, whichever transport is in use, and the load
// reads it back from there.
void frmConfig::Step20_FTDIClose() {
    if (ReceiverObjects::FTDIUSB) ReceiverObjects::FTDIUSB->LetCloseUSBPortAlways(chkCloseUSBPortAlways.Value() == 1);
}
