#pragma once
// The I/Q phase correction as the main window's load and the configuration window's slider
// set it.
namespace ReceiveSetup {

// SoundcardCorrection (radians), the quadrature Hilbert filter's phase angle, and a filter
// rebuild (at once with the receiver off, else between blocks).
void ApplySoundcardCorrection(double Radians);

}  // namespace ReceiveSetup
