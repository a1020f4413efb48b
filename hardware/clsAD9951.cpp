#include "hardware/clsAD9951.h"

#include <cmath>

clsAD9951::clsAD9951() : OscillatorStandIn("clsAD9951", 360096000) {
    MaxFreqValue = std::nearbyint(ClkInValue / 2);  // the chip's Nyquist limit
    MinFreqValue = 0;
}
