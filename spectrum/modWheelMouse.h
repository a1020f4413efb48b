#pragma once
// The mouse-wheel hook: while a readout has the focus (HotReadout), the wheel steps it
// wherever the pointer is, by its fine (Ctrl), coarse (Shift) or normal step, clamps it,
// writes its caption and runs its change handler.
//
// The hook sees messages in the form of the window system it was designed for; the
// application-wide event filter turns each physical wheel event into such messages, two per
// notch of 120 units (the hook moves the readout on every second message it sees), with the
// high-resolution deltas of smooth wheels and touchpads added up to whole notches. UI thread
// only.
#include <cstdint>
#include <functional>

#include "spectrum/ReadoutTable.h"

namespace ui {
class Form;
class Frame;
class Label;
class PictureBox;
}  // namespace ui

namespace modWheelMouse {

inline constexpr int32_t WM_KEYDOWN = 0x100;
inline constexpr int32_t WM_MOUSEMOVE = 0x200;
inline constexpr int32_t WM_MOUSEWHEEL = 0x20A;
inline constexpr int32_t MK_SHIFT = 4;
inline constexpr int32_t MK_CONTROL = 8;
inline constexpr int32_t WheelDelta = 120;  // one notch

// The hook's state: counts wheel messages (every second one steps), guards re-entry, and
// the step kind of the current message (0 normal, 1 coarse, 2 fine).
struct HookState {
    int32_t WheelCount = 0;
    bool Busy = false;
    int32_t StepKind = 0;
};
inline HookState Hook;

// The rest of the hook chain: what "pass the message on" returns. Empty: 0.
inline std::function<int32_t(int32_t Code, int32_t WParam, const WheelMessage& Msg)> NextHook;

// The hook procedure, for one message the thread retrieves. The message itself is never
// altered; the result is the next hook's, or 0 where the message is not passed on.
int32_t WheelHookProc(int32_t Code, int32_t WParam, const WheelMessage& Msg);

// Builds the wheel message of one half notch: Distance in the high word of WParam (+120 away
// from the user), the key flags in its low word.
WheelMessage MakeWheelMessage(int32_t Distance, bool Shift, bool Control, int32_t PtX = 0, int32_t PtY = 0);

// Installs the event filter on the application (again: nothing). False without an application.
bool InstallWheelHook();
void RemoveWheelHook();
bool WheelHookInstalled();

// Gives every entry of CtlArray, 0 to 30, that label as its control.
void SetCtlArrayLabels(ui::Label* Label);

// Keeps the frequency frame, the frequency display, the tuning-rate label and the main
// window for the rest of the run.
bool init(ui::Frame* frFreqCtl, ui::PictureBox* picFreqDisp, ui::Label* lblTuningRate, ui::Form* MainForm);

struct InitControls {
    ui::Frame* frFreqCtl = nullptr;
    ui::PictureBox* picFreqDisp = nullptr;
    ui::Label* lblTuningRate = nullptr;
    ui::Form* MainForm = nullptr;
};
inline InitControls Controls;

}  // namespace modWheelMouse
