#pragma once
// The application's widget style: the desktop's own, with the round and square boxes of option
// buttons and check boxes as small and as close to their captions as on the desktop the
// windows were designed for, so that captions fit the designed widths.
namespace ui {

// Call once, after the QApplication is made and before any window is shown.
void InstallStyle();

}  // namespace ui
