#pragma once
// The display timer: the spectrum is redrawn from a one-shot timer, not from the sound
// notification itself. The block handler arms it after each played block (1 ms), the main
// window's load and the power switch's "Off" at 50 ms; arming it again replaces a pending
// arming, so every arming gives at most one redraw. While the display is frozen each redraw
// arms the next one. UI thread only.
#include <functional>

namespace frmUpDateScopeDisplay {

inline constexpr int ScopeTimerId = 1;
// A frozen display re-arms itself at 1 ms; this keeps it near 60 redraws a second.
inline constexpr int MinimumPeriodMs = 15;

// Whether the main window is minimised, installed by the main window; empty: not minimised.
inline std::function<bool()> MainWindowMinimised;

// Arms timer 1 (replacing a pending arming). False without an application object.
bool ArmTimer(int Milliseconds);
void StopTimer();
bool TimerPending();

// Stops the timer and draws one frame: nothing while the main window is minimised; the
// frozen display is redrawn from its held traces and the timer armed again; otherwise a
// frame is computed from the last block.
void UpdateScopeDisplay();

// The timer's procedure.
void ScopeTimerProc();

}  // namespace frmUpDateScopeDisplay
