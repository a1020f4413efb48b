#include "hardware/clsAD9834.h"

clsAD9834::clsAD9834() = default;
