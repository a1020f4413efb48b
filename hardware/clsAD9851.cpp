#include "hardware/clsAD9851.h"

clsAD9851::clsAD9851() = default;
