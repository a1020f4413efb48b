#pragma once
// The presets panel: a stored receiver state put on the receiver through the main window's
// own controls, the live state captured back into a record, and the band-plan, sub-band and
// preset selection. The main window installs its controls and handlers at load (Install) and
// removes them at unload; without them every operation does nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "controls/modBandPlan.h"

class clsVFO;
namespace ui {
class CheckBox;
class ComboBox;
class Form;
class Frame;
class Label;
class ListBox;
class Slider;
class OptionButton;
template <class T>
class ControlArray;
using OptionButtonArray = ControlArray<OptionButton>;
}  // namespace ui

namespace PresetsPanel {

// The main window's parts the panel works on. Setting a control from code runs its Click
// handler as a user's click does (when the state changes), so a handler wired later is run
// by the same steps. A handler hook left empty is skipped.
struct Window {
    ui::Form* Main = nullptr;
    ui::CheckBox *chkTuneLo = nullptr, *chkMusic = nullptr, *chkDynFilter = nullptr, *chkIFFilter = nullptr;
    ui::CheckBox *chkNotchOn = nullptr, *chkNotchType = nullptr, *chkNotchAuto = nullptr, *chkNotchMirror = nullptr;
    ui::CheckBox *chkAGC = nullptr, *chkNB = nullptr, *chkNoiseReducer = nullptr, *chkLMSNotch = nullptr;
    ui::CheckBox *chkLMSNormaliseGain = nullptr, *chkLMSAlgorithmB = nullptr;
    ui::OptionButtonArray *optMode = nullptr, *optFilter = nullptr, *optIFFilter = nullptr, *optNotch = nullptr;
    ui::OptionButtonArray *optAGC = nullptr, *optNR = nullptr, *optSubBand = nullptr, *optPreset = nullptr;
    ui::Slider* sldNoiseReducer = nullptr;
    ui::Frame *frNoiseReducer = nullptr, *frPresets = nullptr, *frLMSAdjust = nullptr;
    ui::ComboBox *cboBandSelect = nullptr, *cboSubBandSelect = nullptr;
    ui::ListBox* lstSubBandSelect = nullptr;
    ui::Label *lblSubBand = nullptr, *lblPresetDesc = nullptr;

    std::function<clsVFO*()> TuningCore;
    std::function<void(int32_t Frequency)> Display7Seg;  // 0.1 Hz
    std::function<void()> chkTuneLo_Click;
    std::function<void(int32_t Position, bool Force)> SetTuningStepFromList;
    std::function<void(int32_t Frequency)> NewLogRecord;  // 0.1 Hz, the recorder's track log
    std::function<void(int32_t Index)> PopupPresetMenu;   // the user-preset menu for preset Index
    std::function<bool()> Loading;                        // the main window's load is running
    // Where a sub-band's or preset's description pops up: its anchor in the window (twips).
    std::function<std::pair<float, float>(bool IsPreset, int32_t Index)> Anchor;
    std::function<void()> UnFocusFrames;                  // every frame back to the normal colour
    std::function<void(int32_t Index)> UnhighlightReadout;
};

void Install(Window W);
void Remove();
Window& Installed();

// The stored state onto the receiver. A nested apply does nothing. A FreqCurrent below 1 (no
// frequency stored) or above 214748364 Hz leaves the tuning as it is; a mode, filter, IF
// filter or notch mode outside its group leaves that control as it is.
void ApplyRadioSettings(RadioSettings& R);
// The live state into R, marked Changed; Loaded, TuneStep and the LMS strengths stay.
void CaptureRadioSettings(RadioSettings& R);
void SelectPreset(Preset& P);

// The live state as it stands after an apply, the window's load or a capture: the sub-band
// timer keeps records in step only with what changed after that, so a start or a selection
// the user then leaves alone changes no stored record.
void NoteLiveState();
bool LiveStateMoved();

// The AGC mode in force when a record with its own AGC mode was last applied (0 at start).
inline int32_t RememberedAGCMode = 0;
// The last used preset released with the left button; -1 before the first release.
inline int32_t LastChosenPreset = -1;

// Shows plan Index: loads it on first use (under the splash window), fills the panel and puts
// its active preset or sub-band on the receiver.
void SelectBandPlan(int32_t Index);
void optSubBand_Click(int32_t Index);
// A press chooses the sub-band (again); a right press asks for its new caption.
void optSubBand_MouseDown(int32_t Index, int Button, int Shift);
// Insert renames the selected plan.
void cboBandSelect_KeyDown(int KeyCode, int Shift);
// Button 1 left, 2 right; Shift 1 Shift, 2 Ctrl, 4 Alt.
void optPreset_MouseUp(int32_t Index, int Button, int Shift);
void StorePresetFromCurrent(Preset& P);

// The user-preset menu for preset Index (the right click's): "Save to Preset", and "Edit
// Preset" for a used preset. Both open the editor on the sub-band's ActivePreset; a saved
// edit is marked Changed and put on the receiver.
void PopupUserPresets(int32_t Index);
void mnuUserPresets_Save_Click();
void mnuUserPresets_Edit_Click();

// The caption and tooltip a preset button shows; the caption is the whole kilohertz of the
// frequency, rounded down (7055 for 7,055,999 Hz), and a stored preset keeps the same text.
std::string PresetButtonCaption(const Preset& P);
std::string PresetButtonToolTip(const Preset& P);
// A sub-band's name as button B shows it, by one rule whenever it is put there (plan load or
// rename): whole when it fits the face, else its longest start that does. The record and the
// file keep the whole name.
std::string SubBandButtonCaption(const ui::OptionButton& B, std::string_view Name);

// ---- Descriptions ----
// The user switched the floating description on (Ctrl on a preset button); not stored.
inline bool PresetDescVisible = false;
// The pop-up's lines (CR LF between them) for a preset and for a sub-band.
std::string PresetDescText(const Preset& P);
std::string SubBandDescText(const SubBand& S);
void optPreset_MouseMove(int32_t Index, double X, double Y);
void optSubBand_MouseMove(int32_t Index, double X, double Y);
// Ctrl alone (Shift state exactly Ctrl) switches the pop-up on or off.
void optPreset_KeyDown(int KeyCode, int Shift);

// ---- Hover and focus ----
// The pointer over the frame (X, Y within it): the plan list shows only over the upper half of
// its place, the sub-band combo only while enabled; everything else hides them.
void frPresets_MouseMove(double X, double Y);
void lblSubBand_MouseMove();
// Between the sub-band buttons the pop-up and the lists go; between the preset buttons the
// panel's description goes.
void picSubBands_MouseMove();
void picPresets_MouseMove();
void lstSubBandSelect_MouseMove(double X, double Y);
void cboBandSelect_LostFocus();
void cboSubBandSelect_LostFocus();
// The focus reached preset Index: only a keyboard move (Tab, arrows) applies it as a left
// release would; a mouse press or the program's own focus does not, so that a right click
// stores or edits the preset without applying it first.
void optPreset_GotFocus(int32_t Index, bool ByKeyboard);

}  // namespace PresetsPanel
