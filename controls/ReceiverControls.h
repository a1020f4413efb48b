#pragma once
// The receive controls of the main window: mode, audio filter presets with "&Music" and
// "Dyn", IF filter, AGC, mute, notch, LMS noise reducer and notch with their adjust panel,
// noise blanker, and the mouse on the readout labels, sliders and dials of those frames.
// Every handler works on the shared receiver variables (frame/core/SharedVars.h), the
// processing objects and the readout table, and requests filter rebuilds through
// PublicVars::SetFiltersChanged; none designs a filter itself.
//
// The handlers reach the window's controls through the set the window hands Install at load
// (tests hand controls of a test form); Install also connects the controls' events to the
// handlers, so a program that sets a button's Value runs the same handler as a click. Calls up
// into the window (the DRM decoder start, the readout highlight) go through Hooks.
// Stored receiver states are applied through these same handlers. User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Slider.h"

class clsLMSFilter_S;

namespace ReceiverControls {

// The audio filter choices, index for index, as the "Filters" frame and the preset editor name them.
inline constexpr const char* FilterCaptions[] = {"5.0 KHz", "400 Hz", "2.4 KHz", "3.2 KHz", "4.0 KHz"};

// The window's controls the handlers use; every member must be set. Readout labels are
// reached through their CtlArray entries.
struct Controls {
    // "Mode" and "Filters"
    ui::OptionButtonArray* optMode = nullptr;
    ui::Shape* shpSAMLock = nullptr;
    ui::OptionButtonArray* optFilter = nullptr;
    ui::CheckBox* chkMusic = nullptr;
    ui::CheckBox* chkDynFilter = nullptr;
    ui::CheckBox* chkLMSNotch = nullptr;
    ui::ControlArray<ui::Slider>* sldBW = nullptr;  // (0) low edge, (1) high edge
    ui::Label* lblFLo = nullptr;
    ui::Label* lblFloDesc = nullptr;
    ui::Label* lblFHi = nullptr;
    ui::Label* lblFHiDesc = nullptr;
    // "IF Filtr", "AGC", "AF"
    ui::OptionButtonArray* optIFFilter = nullptr;
    ui::CheckBox* chkIFFilter = nullptr;
    ui::OptionButtonArray* optAGC = nullptr;
    ui::CheckBox* chkAGC = nullptr;
    ui::Slider* sldAGCAttack = nullptr;
    ui::Slider* sldAGCDecay = nullptr;
    ui::CheckBox* chkMute = nullptr;
    // "Notch"
    ui::CheckBox* chkNotchOn = nullptr;
    ui::OptionButtonArray* optNotch = nullptr;
    ui::CheckBox* chkNotchAuto = nullptr;
    ui::CheckBox* chkNotchType = nullptr;
    ui::CheckBox* chkNotchMirror = nullptr;
    ui::Label* lblNotchCDesc = nullptr;
    ui::Label* lblNotchWDesc = nullptr;
    ui::Slider* sldNotch = nullptr;
    ui::Slider* sldNotchWidth = nullptr;
    ui::Label* lblNotchWidth = nullptr;
    // Noise reducer, blanker, "NR"
    ui::Frame* frNoiseReducer = nullptr;
    ui::OptionButtonArray* optNR = nullptr;
    ui::CheckBox* chkNoiseReducer = nullptr;
    ui::Slider* sldNoiseReducer = nullptr;
    ui::Frame* frNoiseBlanker = nullptr;
    ui::OptionButtonArray* optNBlanker = nullptr;
    ui::CheckBox* chkNBlanker = nullptr;
    ui::Slider* sldNBlanker = nullptr;
    ui::CheckBox* chkNB = nullptr;
    ui::Slider* sldNB = nullptr;
    // The floating LMS adjust panel
    ui::Frame* frLMSAdjust = nullptr;
    ui::PictureBox* picLMSNotchAdjustCaption = nullptr;
    ui::Label* lblLMSNotchAdjustCaption = nullptr;
    ui::Label* lblLMSNotchAdjustDismiss = nullptr;
    ui::CheckBox* chkLMSAlgorithmB = nullptr;
    ui::CheckBox* chkLMSNormaliseGain = nullptr;
    ui::CommandButton* cmdLMSNotchAdjustDefaults = nullptr;
    ui::CommandButton* cmdLMSNotchAdjustQuit = nullptr;
    // The label of readout entry Index (null when it has none of its own).
    std::function<ui::Label*(int Index)> ReadoutLabel;
};

// Calls up into the main window; an empty member is skipped.
struct Hooks {
    std::function<void()> RunDREAM;
    std::function<void()> DarkenControls;
    std::function<void(int16_t&)> HighlightReadout;
    std::function<void()> Pump;  // one pass of the message pump
};

// Takes the controls and hooks and connects the controls' events (clicks, changes, the mouse
// on the sliders, the frames, the readout labels and the panel); Remove forgets them.
void Install(const Controls& Set, Hooks On);
void Remove();
bool Installed();

// Option-button colours of the selection handlers.
inline constexpr uint32_t ChosenColour = 0xFFFF00;    // cyan
inline constexpr uint32_t UnchosenColour = 0xC0C000;  // dark cyan

// ---- Mode and audio filter ----
void optMode_Click(int Index);  // 0 .. 8; others change nothing
// 0 .. 4 a preset, above 4 the current preset again, -1 only refreshes from the current
// edges, -2 restores the edges kept in the bandwidth sliders' tags; below -2 nothing.
void optFilter_Click(int16_t Index);
void chkMusic_Click();
void chkDynFilter_Click();
// Both bandwidth sliders, their captions and tooltips, and readouts 7 and 8 from the edges.
void UpdateBandwidthSliders();

// ---- IF filter, AGC, mute ----
void optIFFilter_Click(int Index);  // 0 "Off", 1 "Man", 2 "Track"
void chkIFFilter_Click();
void optAGC_Click(int Index);  // above 3 acts as 3; below 0 nothing
void chkAGC_Click();
void chkMute_Click();

// ---- Notch ----
void chkNotchOn_Click();
void optNotch_Click(int Index);  // 0 "Man", 1 "Auto"
void chkNotchAuto_Click();
void chkNotchType_Click();
void chkNotchMirror_Click();
// Which range the centre readout shows: 0 the audio range, 1 the IF range.
int NotchRangeShown();

// ---- Noise reducer, blanker, LMS notch and the adjust panel ----
void optNR_Click(int Index);  // 0 .. 2
void chkNoiseReducer_Click();
void chkNoiseReducer_MouseUp(int Button);
void frNoiseReducer_MouseUp(int Button);
void optNBlanker_Click(int Index);  // 0 .. 2
void chkNBlanker_Click();
void frNoiseBlanker_MouseUp(int Button);
void chkNB_Click();  // "Experimental Noise Reducer": no action
void chkLMSNotch_Click();
void chkLMSNotch_MouseUp(int Button);
void chkLMSAlgorithmB_Click();
void chkLMSNormaliseGain_Click();
void cmdLMSNotchAdjustDefaults_Click();
void cmdLMSNotchAdjustQuit_Click();
void ShowLmsParameters(clsLMSFilter_S& Filter);

// ---- Readout labels, sliders and dials ----
// The right button restores readout Index's default (with the table rules of the filter, IF,
// AGC, RIT and noise-reduction readouts); the left button on the AGC attack readout focuses
// it. Other entries and buttons do nothing.
void ReadoutLabel_MouseDown(int16_t Index, int Button);
// The right button on the RIT readout: BFO back to its default, the RIT line to Fs / 4.
void lblBFO_MouseDown(int Button);
void sldBW_Change(int Index);
void sldBW_MouseDown(int Index, int Button);
void sldBW_MouseMove(int Index, double X, double Y);
void sldBW_LostFocus(int Index);
void sldNotch_Change();
void sldNotchWidth_Change();
void sldNotchWidth_MouseDown(int Button);
void sldAGCAttack_Change();
void sldAGCDecay_Change();
void sldNoiseReducer_Change();
void sldNoiseReducer_MouseDown(int Button);
void sldNBlanker_Change();
void sldNBlanker_MouseDown(int Button);
void sldNB_MouseDown(int Button);
// The panel's caption strip drags it; "X" hides it.
void LMSPanelCaption_MouseDown(double X, double Y);
void LMSPanelCaption_MouseMove(double X, double Y);
void LMSPanelCaption_MouseUp();
void lblLMSNotchAdjustDismiss_Click();

}  // namespace ReceiverControls
