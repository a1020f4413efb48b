#pragma once
// Receive-side values the main window sets at load and its configuration controls change.
#include <cstdint>

namespace ReceiveSetup {

// Fills the first AGCHistoryLength entries of AGCPeakHistory with 16383; the length is
// first brought into 1 .. BlockSize, the part of the history that exists.
void FillAGCDelayLine();

// The I/Q phase correction in radians: SoundcardCorrection, the quadrature Hilbert filter's
// phase angle, and a filter rebuild (at once with the receiver off, else between blocks).
void ApplySoundcardCorrection(double Radians);

}  // namespace ReceiveSetup
