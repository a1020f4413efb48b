#include "hardware/clsDDSParallelIF.h"

#include "frame/modTiming.h"

clsDDSParallelIF::clsDDSParallelIF() { modTiming::InitTiming(); }
