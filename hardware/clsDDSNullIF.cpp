#include "hardware/clsDDSNullIF.h"

clsDDSNullIF::clsDDSNullIF() = default;
