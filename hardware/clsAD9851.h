#pragma once
// The AD9851 oscillator: the AD9850 design with the control bit that switches on the chip's
// 6 x reference-clock multiplier (ClkIn is the multiplied clock), a range held in 32-bit
// floats, and the settings restored at every Initialise.
#include "hardware/clsAD9850.h"

class clsAD9851 : public AD985xOscillator {
public:
    clsAD9851();
};
