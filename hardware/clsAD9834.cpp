#include "hardware/clsAD9834.h"

clsAD9834::clsAD9834() : OscillatorStandIn("clsAD9834", 75000000) {}
