#pragma once
// State shared by the receive controls' source files: the installed controls and hooks.
#include "controls/ReceiverControls.h"
#include "frame/core/BusyGuard.h"

namespace ReceiverControls::detail {

inline Controls K;     // valid while Have is set
inline Hooks On;
inline bool Have = false;

// Nearest integer, halves to even.
int32_t RoundEven(double Value);
bool Ticked(const ui::CheckBox& Box);
void ColourGroup(ui::OptionButtonArray& Group, int Chosen);
void Pump();
// Sets a box without running its handler (the handler is running or its work is done).
void SetQuietly(ui::CheckBox& Box, int Value);
void SelectQuietly(ui::OptionButtonArray& Group, int Index);
void CaptionOf(int Index);  // the entry's label shows its Value in its Format
void ConnectNoiseControls();
void ConnectReadoutMouse();

}  // namespace ReceiverControls::detail
