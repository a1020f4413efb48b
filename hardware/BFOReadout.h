#pragma once
// The BFO readout as the software oscillator moves it: entry lblBFOIndex of the main window's
// readout table CtlArray and its handler MouseOverS.lblBFO_Wheel, which moves the receive
// chain's mixing frequency, rebuilds the filters and moves the tuning marker. The readouts
// live above this folder, so their owner installs these hooks; unset hooks do nothing.
#include <functional>

namespace BFOReadout {

// CtlArray(lblBFOIndex).Value = Value (hertz).
inline std::function<void(float Value)> SetValue;
// MouseOverS.lblBFO_Wheel.
inline std::function<void()> lblBFO_Wheel;

}  // namespace BFOReadout
