#pragma once
// Starting values of the receive controls' tables that the main window's load rebuilds at
// every start (none is stored): the AGC option rows, the notch-centre ranges with the notch
// values, and the items of the tuning-step selector.
#include <string>
#include <vector>

namespace ReceiveTables {

// AGC rows 1 "Fast", 2 "Normal", 3 "Slow" from the maxima of readouts 13 and 14 (a quarter,
// a half, all of them); rows 0 "Off" and 4 (applied presets) are zeroed.
void InitAGCPresets(float AttackReadoutMax, float DecayReadoutMax);
// The same from the readout table's entries 13 and 14.
void InitAGCPresets();

// Row 0 the audio notch (6000 .. 0, centre 1000), row 1 the IF notch (3 x IF offset ..
// -IF offset, centre 1000).
void InitNotchCentreRanges();
// NotchWidth 200, NotchCentre 1000 and their "Last" copies.
void InitNotchValues();

// The selector's text of one tuning step (0.1 Hz units): " KHz", " Hz" or " dHz", right
// aligned to 7, 6 or 7 characters; other values as plain text.
std::string TuningStepText(double Step);
// One item per entry of TuningStepArray, in order.
std::vector<std::string> TuningStepItems();
// Index of the first TuningStepArray entry equal to Step; -1 when none is.
int TuningStepIndex(double Step);

}  // namespace ReceiveTables
