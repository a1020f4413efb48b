#pragma once
// The window-message pump: handlers that wait run pending events through it, so timers,
// sound notifications and other handlers can run inside the wait.
namespace ui {

// Processes the pending events once; does nothing when no application object exists.
void DoEvents();

}  // namespace ui
