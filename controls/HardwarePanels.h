#pragma once
// The receiver panels of the main window: the Elektor IQ SDR's RF input, IF attenuator and
// USB-port switch, the NTI DRB32's hardware reset and IP3 mode, the TinySCR preselector's
// labels, the ExtIO plug-in's window button and the serial port's line events for the shaft
// encoder. The main window hands its controls over at load (Install). UI thread only.
#include <cstdint>
#include <functional>

#include "platform/ui/Controls.h"

class MSComm;
class VFOResetTimer;

namespace HardwarePanels {

struct Controls {
    ui::ControlArray<ui::OptionButton>& optRFInSel;        // 0 "Wide" .. 7 "CAL"
    ui::ControlArray<ui::OptionButton>& optIFAttenuation;  // 0 "0dB", 1 "-10dB", 2 "-20dB"
    ui::CheckBox& chkCloseUSB;
    ui::CheckBox& chkHWResetOnFrequChange;
    ui::ControlArray<ui::CommandButton>& cmdDRB32HWReset;  // element 10
    ui::ControlArray<ui::OptionButton>& optDRB32IPMode;    // 0 "Standard", 1 "High"
    ui::Label& lbllblTinySCR;
    ui::Label& lblTinySCRCapPF;
    ui::CommandButton& cmdExtioShowGUI;
    ui::Timer& tmrRxReset;
    VFOResetTimer& RxResetTimer;  // the tuning core's view of tmrRxReset
    MSComm& MSComm1;
};

// The settings section of the Elektor receiver, as the panel's handlers compare it.
inline constexpr const char* ElektorSection = "RXModel.Elektor 2007-05 IQ SDR";

void Install(const Controls& C);
void Remove();

void optRFInSel_Click(int Index);
void optIFAttenuation_Click(int Index);
void chkHWResetOnFrequChange_Click();
void cmdDRB32HWReset_Click();
void optDRB32IPMode_Click(int Index);
void cmdExtioShowGUI_Click();
// The serial port's communication event.
void MSComm1_OnComm();

}  // namespace HardwarePanels
