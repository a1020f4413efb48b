/*
 * Turns clicks on the receiver panels into hardware changes: a port byte read, masked and written
 * back, a setting on a transport object, or flags on the tuning core, mostly followed by the
 * core's Refresh. S holds the controls, the calibration memory and two flags against re-entry. The
 * hardware objects live in ReceiverObjects and can be null, so handlers fetch them at each event
 * and skip what is absent. Serial line events travel the other way, from the port to the shaft
 * encoder's decoder.
 */
#include "controls/HardwarePanels.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "frame/core/SharedVars.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsTinySCR.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/modSetupRX.h"
#include "platform/serial/MSComm.h"
#include "platform/ui/MsgBox.h"
#include "spectrum/ReadoutTable.h"

namespace HardwarePanels {

namespace {

constexpr int CalibrationInput = 7;
constexpr int32_t CalibrationSignal = 50000000;  // 5 MHz, 0.1 Hz
constexpr int32_t ResetDelayMs = 10000;
constexpr int ParallelInterface = 1, NTIUSBInterface = 4;

struct State {
    explicit State(const Controls& Given) : K(Given) {}
    Controls K;
    // Set while optRFInSel_Click works, so a click event raised by its own tuning calls is
    // ignored.
    bool InputBusy = false;
    int PreviousInput = 0;
    // Meaningful only while PreviousInput is CalibrationInput.
    int32_t SavedFrequency = 0;
    // Follows the button's clicks, not the plug-in's window.
    bool GuiShown = false;
    bool CommBusy = false;
    std::string LastRead;
};
std::unique_ptr<State> S;

clsVFO* TuningCore() { return ReceiverObjects::VFO.get(); }

// A true result also proves that the tuning core exists; callers rely on this when they use it
// untested.
bool Elektor() {
    const clsVFO* V = TuningCore();
    return V && V->Name == ElektorSection;
}

bool Ticked(const ui::CheckBox& Box) { return Box.Value() == ui::CheckBox::vbChecked; }

// The Elektor port byte of the FT232 I2C transport, changed by Change.
template <class F>
void ChangePortByte(F Change) {
    clsFT232IF* T = ReceiverObjects::FT232IF.get();
    if (!T) return;
    const auto Byte = T->PortState();
    // Without a readable byte nothing is written, since the bits to be kept are unknown.
    if (!Byte) return;
    T->LetPortState(static_cast<uint8_t>(Change(Byte.Value())));
}

// A model number without a definition counts as unable to reset.
bool ModelCanReset() {
    const RxDefinition* Row = RXDefinitions::Model(modSetupRX::CurrentModelNo);
    return Row && RXDefinitions::Effective(*Row).CanDoHWReset;
}

}  // namespace

void Install(const Controls& C) {
    S = std::make_unique<State>(C);
    Controls& K = S->K;
    K.optRFInSel.OnClick = [](int I) { optRFInSel_Click(I); };
    K.optIFAttenuation.OnClick = [](int I) { optIFAttenuation_Click(I); };
    K.chkCloseUSB.OnClick = [] {
        if (S && ReceiverObjects::FT232IF) ReceiverObjects::FT232IF->LetCloseUSBPortAlways(Ticked(S->K.chkCloseUSB));
    };
    K.chkHWResetOnFrequChange.OnClick = [] { chkHWResetOnFrequChange_Click(); };
    K.cmdDRB32HWReset.OnClick = [](int) { cmdDRB32HWReset_Click(); };
    K.optDRB32IPMode.OnClick = [](int I) { optDRB32IPMode_Click(I); };
    K.lbllblTinySCR.OnMouseUp = [](int, int, double, double) {
        clsTinySCR* Scr = ReceiverObjects::TinySCR.get();
        clsVFO* V = TuningCore();
        if (!Scr || !V) return;
        // The core tunes in tenths of a hertz: 71000000 is passed on as 7100000.
        Scr->LetFcalib(V->TunedFrequency() / 10.0);
        Scr->LetCcalib(static_cast<int32_t>(std::nearbyint(CtlArray[lblTinySCRCapPFIndex].Value)));
    };
    // Captures nothing, so the same lambda can serve both labels.
    auto Automatic = [] {
        if (clsTinySCR* Scr = ReceiverObjects::TinySCR.get()) Scr->LetAutoTuneCap(true);
        if (S) S->K.lblTinySCRCapPF.SetToolTipText("Automatic Capacitance Adjust");
    };
    K.lbllblTinySCR.OnClick = Automatic;
    K.lblTinySCRCapPF.OnDblClick = Automatic;
    K.cmdExtioShowGUI.OnClick = [] { cmdExtioShowGUI_Click(); };
    K.MSComm1.OnComm = [] { MSComm1_OnComm(); };
}

void Remove() { S.reset(); }

void optRFInSel_Click(int Index) {
    if (!S || !Elektor() || S->InputBusy) return;
    S->InputBusy = true;
    clsVFO* V = TuningCore();
    // The input number goes into bits 2 to 4; bits 0, 1, 5 and 6 are kept and bit 7 is cleared.
    // Input 5 is 0x14, so 0x61 becomes 0x75.
    ChangePortByte([Index](uint8_t B) { return (B & 0x63) | ((Index * 4) & 0x1C); });
    // Must come before the save below: choosing the calibration input twice in a row first brings
    // the listening frequency back, so that the calibration signal is not saved in its place.
    if (S->PreviousInput == CalibrationInput) V->LetTunedFrequency(S->SavedFrequency);
    if (Index == CalibrationInput) {
        if (V->OscType) V->OscType->LetCalibMode(true);
        // Read before tuning to the calibration signal, which would otherwise be what gets
        // restored.
        S->SavedFrequency = V->TunedFrequency();
        V->LetTunedFrequency(CalibrationSignal);
    } else {
        if (V->OscType) V->OscType->LetCalibMode(false);
        V->Refresh();
    }
    // Tuning may have let other events run, Remove among them.
    if (!S) return;
    S->PreviousInput = Index;
    S->InputBusy = false;
}

void optIFAttenuation_Click(int Index) {
    if (!S || !Elektor()) return;
    // The attenuator step goes into bits 5 and 6 and leaves the input bits alone; bit 7 is
    // cleared. Step 2 is 0x40, so 0x75 becomes 0x55.
    ChangePortByte([Index](uint8_t B) { return (B & 0x1F) | ((Index * 32) & 0x60); });
    TuningCore()->Refresh();
}

void chkHWResetOnFrequChange_Click() {
    clsVFO* V = TuningCore();
    if (!S || !V) return;
    const bool On = Ticked(S->K.chkHWResetOnFrequChange);
    // A model that cannot reset its hardware is left alone, box and all.
    if (On && !ModelCanReset()) return;
    V->CanDoRxHWReset = On;
    // Drops a reset request still pending from the earlier setting.
    V->DoRxReset = false;
    const int32_t Delay = On ? ResetDelayMs : 0;
    // The core keeps a pointer into the window's controls, so the timer object must outlive its
    // use there.
    V->RXResetTimer = &S->K.RxResetTimer;
    V->RxResetTimeOut = Delay;
    // The interval is set before the timer is enabled, so its first period is already the full
    // delay; unticked, both delays are 0 and the timer stops.
    S->K.tmrRxReset.SetInterval(Delay);
    S->K.tmrRxReset.SetEnabled(On);
}

void cmdDRB32HWReset_Click() {
    clsVFO* V = TuningCore();
    if (!V) return;
    if (V->OscType) {
        // A failed handler lookup counts as no transport: the device reset is skipped, but the
        // oscillator is still initialised. The reset comes first so that initialising works on the
        // restarted device.
        if (clsDDSInterface* T = V->OscType->IFHandler().ValueOr(nullptr)) T->ResetDevice();
        V->OscType->Initialise();
    }
    V->Refresh();
}

void optDRB32IPMode_Click(int Index) {
    clsVFO* V = TuningCore();
    if (!V || (Index != 0 && Index != 1)) return;
    const bool High = Index == 1;
    if (V->DDSInterfaceType == ParallelInterface && ReceiverObjects::DDSParallelIF) {
        clsDDSParallelIF& P = *ReceiverObjects::DDSParallelIF;
        // Bit 5 is inverted: high mode clears it and standard mode sets it, so 0x28 becomes 0x08
        // for high and 0x08 becomes 0x28 for standard.
        if (const auto Byte = P.PortState())
            P.LetPortState(static_cast<uint8_t>(High ? Byte.Value() & 0xDF : Byte.Value() | 0x20));
    }
    if (V->DDSInterfaceType == NTIUSBInterface && ReceiverObjects::FTDIDRB30) ReceiverObjects::FTDIDRB30->LetHighIPMode(High);
    V->Refresh();
}

void cmdExtioShowGUI_Click() {
    if (!S) return;
    clsEXTIODDS* Plugin = ReceiverObjects::EXTIODDS.get();
    if (S->GuiShown) {
        if (Plugin) Plugin->HideGUI();
        S->K.cmdExtioShowGUI.SetToolTipText("Click to Show EXTIO GUI");
    } else {
        if (Plugin) Plugin->ShowGui();
        S->K.cmdExtioShowGUI.SetToolTipText("Click to Hide EXTIO GUI");
    }
    // Toggles even without a plug-in, so the tooltip and the flag stay in step.
    S->GuiShown = !S->GuiShown;
}

void MSComm1_OnComm() {
    if (!S || !EnableShaftEncoder || S->CommBusy) return;
    // With the serial transport in use the event is ignored, so no received bytes are read away
    // here. A transport whose name cannot be had counts as another kind.
    if (modSetupRX::Transport) {
        const auto Name = modSetupRX::Transport->Name();
        if (Name && Name.Value() == "clsDDSSerialIF") return;
    }
    // Events arriving while this one is handled, or while its message box is open, are dropped.
    S->CommBusy = true;
    MSComm& Port = S->K.MSComm1;
    try {
        switch (Port.CommEvent()) {
        case MSComm::comEvReceive:
            // Nothing is expected from the encoder's port: whatever came is read away.
            S->LastRead = Port.Input();
            (void)Port.InBufferCount();
            S->LastRead = Port.Input();
            break;
        case MSComm::comEvCTS:
        // A change on either line runs the same decoder, which is not told which line it was.
        case MSComm::comEvDSR: MouseOverS::DecodeSerialEncoder(); break;
        default: break;
        }
    } catch (const std::exception&) {
        // Told, and the handler stays ready for the next event.
        ui::MsgBox("frmMain:frmMain:MSComm1_OnComm:0", ui::vbOKOnly, "Error");
    }
    // The message box lets events run, so S may be gone by now.
    if (S) S->CommBusy = false;
}

}  // namespace HardwarePanels
