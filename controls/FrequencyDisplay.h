#pragma once
// The frequency display of the main window: the seven-segment digits, the tuning step chosen
// by pointing at a digit, from the step list or from the "VFO Control" menu, the two step
// locks, clearing a digit group, and the LO-side and I/Q input switches beside the digits.
// The main window hands its controls over at load (Install) and takes them back at unload
// (Remove); every routine does nothing while none are installed. UI thread only.
//
// The digits show tenths of a hertz: nine step digits, lbl7Seg(0) tens of MHz .. lbl7Seg(8)
// tenths, and a tenth digit for hundreds of MHz left of them, shown from 100 MHz on. A text
// is laid onto the digits from its right end.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextControls.h"

namespace FrequencyDisplay {

struct Controls {
    ui::PictureBox& picFreqDisp;
    ui::ControlArray<ui::Label>& lbl7Seg;  // 0..8
    ui::Label& lbl7Seg100MHz;               // the hundreds of MHz
    ui::ControlArray<ui::Label>& lblScale;  // "MHz", "KHz", "Hz"
    ui::Shape& shpTuneStep;
    ui::Label& lblTuningRate;
    ui::Image& imgTuneStepLock;
    ui::ComboBox& cboTuningSteps;
    ui::PictureBox& picTuneDial;
    ui::Dial& dialtuner;
    ui::Label& lblTuneDialRate;
    ui::CheckBox& chkTuneLo;
    ui::CheckBox& chkIQSelectUpper;
    ui::CheckBox& chkFlipIQ;
    ui::Label& lblStatsVal3;  // the oscillator frequency of the statistics panel
};

// Takes the controls and connects their events; the window state starts afresh.
void Install(const Controls& C);
void Remove();

// Shows Text (normally nine digits, 0.1 Hz); its leading zeros become blanks in place. The
// same text as last time changes nothing, the oscillator readout included.
void Display7Seg(std::string& Text);
// Shows Frequency (0.1 Hz) as at least nine digits.
void Display7SegInt32(int32_t& Frequency);

// The core's step = 10^(8 - Digit) x Multiplier (0.1 Hz), its caption and marker.
void SetTuningStepDigit(int32_t& Digit, float& Multiplier);
// Step Position of the step list (the one after the current one when omitted, going round),
// locking the core's step. Without Force a locked core's step stays as it is.
void SetTuningStepFromList(std::optional<int32_t> Position, bool Force);
// The step list's choice of position P: stored in the active sub-band, then taken.
void cboTuningSteps_Click();

// Where the step list opens.
enum class StepListPlace { BesideRate, BesideDial, UnderDigit };
void ShowTuningSteps(StepListPlace Place, int32_t Digit = 0);
// Closes the tuning-step list (a click elsewhere in the window).
void CloseTuningSteps();
// The "VFO Control" pop-up over digit Digit, and its entries: 0 "Cancel", 2 "Set Tuning
// Rate", 3 "Lock Tune Rate", 4 "Unlock Tune rate" (1 is the separator).
void ShowVFOControlMenu(int32_t Digit);
void mnuVFOControlSub_Click(int Index);

// The digit handlers, for the window's own key and mouse routing.
void lbl7Seg_MouseMove(int Index);
void lbl7Seg_Click(int Index);
void lblTuningRate_Click();
void imgTuneStepLock_DblClick();
void lblScale_Click(int Index);

// The switches. "Low Side LO" re-tunes on the new side and re-applies the BFO and notch.
void chkTuneLo_Click();
void chkIQSelectUpper_Click();
void chkFlipIQ_Click();

// The caption of a step (0.1 Hz) marked on Digit: "x 2.5 KHz", "x 100 Hz", "x 5 dHz".
std::string StepCaption(int32_t Digit, double Step);

}  // namespace FrequencyDisplay
