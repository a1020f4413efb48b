#pragma once
// The main window from the keyboard, the tuning dial and the quick-tune buttons. The window
// previews every key: its key-down handler steps the focused readout and moves the focus
// between readouts, its character handler is a table of shortcuts (tuning, filter edges,
// notch, IF shift, volume, the mode, filter, AGC and IF-filter selections, notch, mute, the
// keypad), and the frequency display has keys of its own. Keys tune later: they leave a
// request for the next tick of tmrTune. The dial and "+"/"-" tune at once.
//
// The shortcuts select buttons and boxes by setting their Value; whatever handler the window
// installed on them does the rest. The window's own routines arrive as hooks at Install.
// UI thread only.
#include <cstdint>
#include <functional>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Slider.h"

namespace KeyboardShortcuts {

struct Controls {
    ui::Form& frmMain;
    ui::PictureBox& picFreqDisp;
    ui::Dial& dialtuner;
    ui::CommandButton& cmdTune24Up;
    ui::CommandButton& cmdTune24Down;
    ui::CommandButton& cmdEnterFreq;
    ui::Label& lblTuningRate;
    ui::Timer& tmrTune;
    ui::ControlArray<ui::OptionButton>& optAGC;
    ui::ControlArray<ui::OptionButton>& optFilter;
    ui::ControlArray<ui::OptionButton>& optMode;
    ui::ControlArray<ui::OptionButton>& optIFFilter;
    ui::CheckBox& chkIFFilter;
    ui::CheckBox& chkNotchOn;
    ui::CheckBox& chkNotchAuto;
    ui::CheckBox& chkMute;
};

// The main window's readout and frame routines.
struct Hooks {
    std::function<void(int16_t& Index)> HighlightReadout;
    std::function<void(int16_t Index)> UnhighlightReadout;  // also leaves no readout focused
    std::function<void()> DarkenControls;
    std::function<void()> UnFocusFrames;
};

// Connects the window's key preview, the display's keys and mouse, the dial and "+"/"-".
void Install(const Controls& C, Hooks H);
void Remove();

void frmMain_KeyDown(int KeyCode, int Shift);
void frmMain_KeyPress(int KeyAscii);
void picFreqDisp_KeyDown(int KeyCode, int Shift);
// The dial's change: one step per movement, round the knob the shorter way.
void DialTuner_Changing();
// "+" (Up) and "-": the sample rate with I/Q input, half of it with audio input.
void QuickTune(bool Up);

// The shortcut target of Ctrl+F (0..9) and the step of "s" (0.1 Hz).
int ShortcutTarget();
int32_t ShortcutStep();

}  // namespace KeyboardShortcuts
