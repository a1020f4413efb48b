#pragma once
// The running program's tuning relation: the tuning core, the model's effective values, the
// chain's BFO and LO correction, the readouts and the analyser's view, read into one value.
#include "hardware/Tuning.h"

Tuning TuningNow();
