#include "hardware/clsAD9835.h"

clsAD9835::clsAD9835() = default;
