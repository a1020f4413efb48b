#include "hardware/clsAD9835.h"

clsAD9835::clsAD9835() : OscillatorStandIn("clsAD9835", 5000000) {}
