#include "hardware/clsAD9851.h"

clsAD9851::clsAD9851() : OscillatorStandIn("clsAD9851", 100000000) {}
