#include "hardware/clsDDSParallelIF.h"

#include "frame/modTiming.h"

clsDDSParallelIF::clsDDSParallelIF() : BitBangTransportStandIn("clsDDSParallelIF", 0, 1, 2) {
    modTiming::InitTiming();
}
