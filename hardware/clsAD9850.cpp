#include "hardware/clsAD9850.h"

clsAD9850::clsAD9850() : OscillatorStandIn("clsAD9850", 100000000) {}
