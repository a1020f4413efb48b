#include "hardware/clsAD9951.h"

clsAD9951::clsAD9951() = default;
