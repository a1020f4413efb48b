#pragma once
// Receive-side values the main window sets at load and its configuration controls change.
#include <cstdint>

#include "receive/SoundcardCorrection.h"

namespace ReceiveSetup {

// Fills the first AGCHistoryLength entries of AGCPeakHistory with 16383; the length is
// first brought into 1 .. BlockSize, the part of the history that exists.
void FillAGCDelayLine();

}  // namespace ReceiveSetup
