#pragma once
// The AD9835 oscillator.
// Stand-in: the members this oscillator offers keep their values and write nothing to the
// chip; its chip operations come later.
#include "hardware/StandIns.h"

class clsAD9835 : public OscillatorStandIn {
public:
    clsAD9835();
};
