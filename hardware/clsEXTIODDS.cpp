#include "hardware/clsEXTIODDS.h"

clsEXTIODDS::clsEXTIODDS() = default;
