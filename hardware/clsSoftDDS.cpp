#include "hardware/clsSoftDDS.h"

#include "frame/core/PublicConstants.h"

// Needs the shared constants: start-up makes them before any receiver object.
clsSoftDDS::clsSoftDDS() : ClkIn(PublicConstants::SampleRate) {}
