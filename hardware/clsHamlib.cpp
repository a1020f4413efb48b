#include "hardware/clsHamlib.h"

clsHamlib::clsHamlib() = default;
